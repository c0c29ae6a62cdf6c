/*
 * Exercises the autostart question, the splash and the information window through their public
 * widgets and handlers. Captions are compared with language keys, because the first step points
 * the program at an empty folder; the tests then share nothing but that folder, each building its
 * own windows. The question is driven by click sequences whose effects are read back from the
 * settings and the autostart entry. The splash is fed progress calls, and its layout, its bar's
 * range and its repainting are checked after each.
 */
#include "TestHome.h"
#include "TestWorld.h"
#include "app/main-window/frmEsecuzioneAutomatica.h"
#include "app/main-window/frmInformazioni.h"
#include "app/main-window/frmSplash.h"
#include "core/signin/LogOperazioni.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"
#include "platform/shell/Shell.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace vlt;

namespace {
// Counts the paints of the widget it watches.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(int *n) : m_n(n) {}
    // Returning false lets the event go on to the watched widget, which still paints itself;
    // returning true would swallow it.
    bool eventFilter(QObject *, QEvent *e) override {
        *m_n += e->type() == QEvent::Paint ? 1 : 0;
        return false;
    }

private:
    // Not owned: the counter must outlive this filter, so the test declares the int first.
    int *m_n;
};
} // namespace

class TstShellWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startQuestionCaptions();
    void startQuestionAnswers_data();
    void startQuestionAnswers();
    void whenToAsk_data();
    void whenToAsk();
    void splashAndAboutShowTheVersion();
    void splashShowsTheUpgradesProgress();
    void splashBarIsBusyDuringALongStep();
    void linksOpenTheWebSite();

private:
    // A member, so the folder lasts as long as the test object and stays valid for windows built
    // in later slots.
    QTemporaryDir m_lingua;
};

void TstShellWindows::initTestCase() {
    // No language files: every text shows as its key.
    ImpostaCartellaProgramma(m_lingua.path());
}

void TstShellWindows::startQuestionCaptions() {
    frmEsecuzioneAutomatica f;
    QCOMPARE(f.windowTitle(), QString("Veltrona - IM01"));
    QCOMPARE(f.cmdSi->text(), QString("0508"));
    QCOMPARE(f.cmdNo->text(), QString("0506"));
    QCOMPARE(f.lblDomanda->text(), QString("1941"));
    QCOMPARE(f.chkNonChiedereAncora->text(), QString("1942"));
    QVERIFY(!f.chkNonChiedereAncora->isChecked());
}

// Steps: t = click on the do-not-ask box, Y = Yes, N = No.
void TstShellWindows::startQuestionAnswers_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("autostart");
    QTest::addColumn<bool>("wasOn");
    // The click alone stores the choice: no button is pressed, so the window must still be open at
    // the end.
    QTest::newRow("tick only") << "t"
                               << "False" << false << false;
    // The second click undoes the first, so No ends with "True" and the question will be asked
    // again.
    QTest::newRow("tick, untick, No") << "ttN"
                                      << "True" << false << false;
    QTest::newRow("tick, Yes") << "tY"
                               << "False" << true << false;
    // Yes stores "False" even without the tick: once accepted, the question is not due again.
    QTest::newRow("Yes") << "Y"
                         << "False" << true << false;
    QTest::newRow("tick, No") << "tN"
                              << "False" << false << false;
    // Autostart is switched on before the window is built; N must remove both the file and the
    // current user's value.
    QTest::newRow("No switches an earlier Yes off") << "N"
                                                    << "True" << false << true;
}

void TstShellWindows::startQuestionAnswers() {
    QFETCH(QString, steps);
    QFETCH(QString, stored);
    QFETCH(bool, autostart);
    QFETCH(bool, wasOn);
    TestWorld w;
    TestHome h(w.path());
    // No answers are prepared, so the check at the end proves that no step opened a message box.
    dialogs::Script s;
    if (wasOn)
        QVERIFY(AttivaEsecuzioneAutomatica());
    frmEsecuzioneAutomatica f;
    f.show();
    for (QChar step : steps) {
        if (step == 't')
            f.chkNonChiedereAncora->click(); // a user's click: toggles, then the handler
        else if (step == 'Y')
            QTest::mouseClick(f.cmdSi, Qt::LeftButton);
        else
            QTest::mouseClick(f.cmdNo, Qt::LeftButton);
    }
    QCOMPARE(settings::machineValue("Settings", "EsecuzioneAutomatica"), stored);
    QCOMPARE(QFile::exists(FileEsecuzioneAutomatica()), autostart);
    // Autostart is held in two places, the file above and this value with the program's path; both
    // must agree with the expected state.
    QCOMPARE(LeggiValoreRegistro(RadiceRegistro::CurrentUser, kChiaveEsecuzioneAutomatica, kTitoloProgramma),
             autostart ? QCoreApplication::applicationFilePath() : QString());
    QCOMPARE(f.isVisible(), !steps.contains('Y') && !steps.contains('N'));
    QVERIFY(s.shown().isEmpty());
}

void TstShellWindows::whenToAsk_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("ask");
    QTest::newRow("missing") << "" << true;
    QTest::newRow("False") << "False" << false;
    // Surrounding blanks are ignored, but the next row shows that case is not: "false" still leads
    // to the question.
    QTest::newRow("False with blanks") << "  False " << false;
    QTest::newRow("lower case") << "false" << true;
    QTest::newRow("True") << "True" << true;
}

void TstShellWindows::whenToAsk() {
    QFETCH(QString, stored);
    QFETCH(bool, ask);
    QCOMPARE(ChiedereEsecuzioneAutomatica(stored), ask);
}

void TstShellWindows::splashAndAboutShowTheVersion() {
    frmSplash splash;
    QCOMPARE(splash.lblVersione->text(), QString("Vers. 4.1.0"));
    QCOMPARE(splash.y(), splash.screen()->availableGeometry().y());
    ImpostaElencoSchedeRete([] {
        return QList<SchedaRete>{{"eth0", true, false, QByteArray::fromHex("0a1b2c3d4e5f")}};
    });
    // The window reads the card list while it is being built, so the fake card is set just before
    // and cleared just after. Its bytes 0a 1b 2c 3d 4e 5f show as upper-case hex without
    // separators.
    frmInformazioni about;
    ImpostaElencoSchedeRete({});
    QCOMPARE(about.lblMacAddress->text(), QString("0A1B2C3D4E5F"));
    QCOMPARE(about.lblVersione->text(), QString("0984 4.1.0 0986"));
    QCOMPARE(about.windowTitle(), QString("II01"));
    QCOMPARE(about.lblAssistenza->text(), QString("II06"));
    QCOMPARE(about.lblLingua->text(), QString("english"));
    QCOMPARE(about.lblNote->text(), QString("II07"));
    QCOMPARE(about.cmdOK->text(), QString("FL03"));
    about.show();
    QTest::mouseClick(about.cmdOK, Qt::LeftButton);
    QVERIFY(!about.isVisible());
    QCOMPARE(about.result(), int(QDialog::Accepted));
}

void TstShellWindows::splashShowsTheUpgradesProgress() {
    frmSplash splash;
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QVERIFY(!splash.lblAvanzamento->isVisible());
    QVERIFY(!splash.prgAvanzamento->isVisible());
    // Taken before any text is set, to prove later that the long message wraps instead of widening
    // the window.
    const int larghezza = splash.width();

    // The count passed is of finished steps: during step 3 of 7 the bar stands at 2.
    splash.MostraAvanzamento("Aggiornamento del database in corso: passo 3 di 7.", 2, 7);
    QVERIFY(splash.lblAvanzamento->isVisible());
    QVERIFY(splash.prgAvanzamento->isVisible());
    QCOMPARE(splash.prgAvanzamento->maximum(), 7);
    QCOMPARE(splash.prgAvanzamento->value(), 2);

    // Waiting for another computer: the same line, no bar; a long text wraps
    // inside the window and shows whole.
    const QString attesa = "Il database è in corso di aggiornamento da un altro computer: attendere.";
    // A total of 0 means there is nothing to count, which hides the bar but keeps the text line.
    splash.MostraAvanzamento(attesa, 0, 0);
    QCOMPARE(splash.lblAvanzamento->text(), attesa);
    QVERIFY(!splash.prgAvanzamento->isVisible());
    QCOMPARE(splash.width(), larghezza);
    QVERIFY(splash.lblAvanzamento->height() >=
            splash.lblAvanzamento->heightForWidth(splash.lblAvanzamento->width()));
    // The window grew for it: nothing above is squeezed.
    QVERIFY(splash.height() >= splash.layout()->totalHeightForWidth(splash.width()));
    QVERIFY(splash.imgLogo->height() >= splash.imgLogo->sizeHint().height());
    // The label's geometry is relative to its parent, so it is shifted by the parent's position in
    // the splash before being compared with the splash's own rectangle.
    QVERIFY(splash.rect().contains(splash.lblAvanzamento->geometry().translated(
        splash.lblAvanzamento->parentWidget()->mapTo(&splash, QPoint(0, 0)))));
}

void TstShellWindows::splashBarIsBusyDuringALongStep() {
    frmSplash splash;
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    splash.MostraAvanzamento("Aggiornamento del database in corso: passo 3 di 7.", 2, 7);
    QCOMPARE(splash.prgAvanzamento->maximum(), 7);
    // No word from the step for a while: the bar moves by itself.
    QTRY_COMPARE_WITH_TIMEOUT(splash.prgAvanzamento->maximum(), 0, 5 * frmSplash::kAttesaOccupato);
    // A maximum of 0, equal to the minimum, puts a QProgressBar in its busy state. The filter goes
    // in only after that change, and three paints are required, so that a single repaint does not
    // pass for movement.
    int dipinti = 0;
    PaintCounter contatore(&dipinti);
    splash.prgAvanzamento->installEventFilter(&contatore);
    QTRY_VERIFY_WITH_TIMEOUT(dipinti >= 3, 3000);
    // The next step shows its count again.
    splash.MostraAvanzamento("Aggiornamento del database in corso: passo 4 di 7.", 3, 7);
    // A new progress call must restore the real range, not just the value, or the bar would stay
    // busy.
    QCOMPARE(splash.prgAvanzamento->maximum(), 7);
    QCOMPARE(splash.prgAvanzamento->value(), 3);
    // Waiting for another computer has no bar to turn busy.
    splash.MostraAvanzamento("attesa", 0, 0);
    // Waits 200 ms past the busy delay, so a timer left running from the previous step would have
    // fired and shown its effect.
    QTest::qWait(frmSplash::kAttesaOccupato + 200);
    QVERIFY(!splash.prgAvanzamento->isVisible());
}

void TstShellWindows::linksOpenTheWebSite() {
    // Must exist before the clicks: it collects the addresses they open, three in all, one for
    // each handler called.
    shell::Recorder r;
    frmSplash splash;
    frmInformazioni about;
    splash.imgLogo_Click();
    about.lblWeb_Click();
    about.imgLogo_Click();
    QCOMPARE(r.opened, QList<QUrl>(3, QUrl("http://www.veltrona.example")));
}

QTEST_MAIN(TstShellWindows)
#include "tst_shell_windows.moc"
