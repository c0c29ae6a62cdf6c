// The main window as a user meets it: section menus and jumps, the title,
// rights applied again, the exit with pending edits and the backup folder,
// the geometry, the document-file menus; and the two small shell dialogs.

#include "TestDatabase.h"
#include "TestWorld.h"
#include "app/common/frmDettagliTrattativa.h"
#include "app/main-window/frmCopiaSposta.h"
#include "app/main-window/frmInformazioni.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "core/files/DocumentiRecord.h"
#include "core/shell/GeometriaFinestra.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/clipboard/ClipboardFiles.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"
#include <QGuiApplication>
#include <QScreen>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

using namespace vlt;

namespace {
// Every call the main window makes into a section, in order.
QStringList g_chiamate;

// An edit bar whose state the tests set by hand. Each save or drop goes into g_chiamate with the
// bar's key, so one list shows the order of calls across several bars.
struct Barra : BarraInSospeso {
    QString chiave;
    bool modifica = false;
    bool rifiuta = false;
    QString ChiaveDomandaUscita() const override { return chiave; }
    bool ModificaInCorso() const override { return modifica; }
    bool Salva() override {
        g_chiamate << "save " + chiave;
        // A refused save leaves the edit pending: with rifiuta true, modifica stays true and the
        // result is false. Otherwise the edit ends and the save reports success.
        modifica = rifiuta;
        return !rifiuta;
    }
    void Annulla() override {
        g_chiamate << "drop " + chiave;
        modifica = false;
    }
};

class SezioneDiProva : public FinestraSezione, public SezioneConCartellaBackup {
public:
    // The bar is a member, so it is built before this body runs and can be registered here. It is
    // registered as an object, not by its key: exitAsksEveryRegisteredBar changes chiave
    // afterwards and expects the new key in the question. Apart from the register, all sections
    // start with "1773".
    explicit SezioneDiProva(const QString &k) : FinestraSezione(k) {
        barra.chiave = k == kSezioneProtocollo ? "1771" : "1773";
        RegistraBarra(barra);
    }
    Barra barra;
    void frmActivate() override { g_chiamate << "activate " + ChiaveSezione(); }
    void frmResize() override { g_chiamate << "resize " + ChiaveSezione(); }
    void ImpostaLimitazioniInBaseAPermessi() override { g_chiamate << "rights " + ChiaveSezione(); }
    void FuocoSuPercorsoBackup() override { g_chiamate << "backup folder " + ChiaveSezione(); }
};

// Every section but the about box gets a test window.
RegistroSezioni registroDiProva() {
    RegistroSezioni r;
    // Positions run from 1, and the last one, kNumeroSezioni, is left out because it opens a modal
    // box instead of a page.
    for (int i = 1; i < kNumeroSezioni; ++i) {
        const QString k = NomeSezioneDaPosizione(i);
        // k is captured by value because the factory runs later, when the loop's own string is
        // gone.
        r.Registra(k, [k](OspiteSezioni &) { return new SezioneDiProva(k); });
    }
    return r;
}

// Closes the modal window that opens next (the about box).
void chiudiProssimaModale(QString *titolo) {
    // Call this before the modal window opens: the zero timer fires inside that window's own event
    // loop, while the caller is still blocked. The string pointed to must outlive the timer. If no
    // modal window is active when it fires, nothing is closed and the string stays as it was.
    QTimer::singleShot(0, [titolo] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            *titolo = m->metaObject()->className();
            m->close();
        }
    });
}

// The record behind the documents panel, with its folder, selection and template set by the test.
// The menu commands work on CartellaCorrente, so pointing cartella at a temporary folder lets a
// test check the results on disk.
struct Pannello : DocumentiRecord {
    QString cartella;
    QStringList selezionati;
    QString modello;
    QStringList selezioni;
    QString CartellaCorrente() const override { return cartella; }
    QStringList FileSelezionati() const override { return selezionati; }
    void AggiornaElenco() override {}
    void SelezionaVoce(const QString &n, bool) override { selezioni << n; }
    void CreaSottoCartella() override { QDir(cartella).mkdir("Nuova Cartella"); }
    QString PercorsoModello() const override { return modello; }
    int invii = 0; // the record sends with its own contact
    // Counts the call and reports success in one expression: the first call makes invii 1, and 1 >
    // 0 is true.
    bool InviaEmail() override { return ++invii > 0; }
};
} // namespace

class TstMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sectionMenus_data();
    void sectionMenus();
    void jumpsAndReopening();
    void focusFollowsTheSection();
    void emptyPagesForSectionsNotBuilt();
    void aboutBoxLeavesMenusAndTitle();
    void customTitle();
    void rightsAppliedAgainToLoadedSections();
    void exitWithPendingEdits_data();
    void exitWithPendingEdits();
    void exitAsksEveryRegisteredBar();
    void exitWithBackupFolderMissing();
    void geometryStoredAndRestored();
    void documentMenus();
    void documentMenuWorkedByKeys();
    void copyOrMove();
    void recordDetails();
    void plannerStatisticsRefreshedOnceShown();

private:
    QTemporaryDir m_lingua;
    std::unique_ptr<TestWorld> m_mondo;
    // Declared last, so destroyed first: the connection is gone before the world that gave the
    // path of its database file.
    db::Connection m_conn;
};

void TstMainWindow::initTestCase() {
    ImpostaCartellaProgramma(m_lingua.path()); // texts show as their keys
    // The world comes before the database because it supplies the file's path. If the check below
    // fails, Qt Test skips the test functions, which could not work without the connection.
    m_mondo = std::make_unique<TestWorld>();
    QVERIFY(CreaDatabaseDiProva(m_conn, m_mondo->file("db.sqlite")));
}

// Qt Test runs this before every test function and every data row. User, settings, call list and
// termination flag are shared by the whole process, so what one test leaves there would change the
// next one's result.
void TstMainWindow::init() {
    Stato().IDUtenteCorrente = 1;
    Stato().UserIDCorrente = "admin";
    // The window keeps its width and height under this section, so clearing it makes each test
    // begin as a first start.
    settings::DeleteSetting(kTitoloProgramma, "Settings");
    // customTitle sets this value and exitWithBackupFolderMissing the next one. Left in place,
    // they would alter the titles compared elsewhere and add a backup step to later exits.
    settings::removeMachineValue("Settings", "Titolo");
    settings::removeMachineValue("Settings", "BackupAutomatico");
    g_chiamate.clear();
    AzzeraTerminazione();
}

void TstMainWindow::cleanup() {
    AzzeraTerminazione();
}

// Position, the section key it opens, and the menu caption in the title.
void TstMainWindow::sectionMenus_data() {
    QTest::addColumn<int>("posizione");
    QTest::addColumn<QString>("chiave");
    QTest::addColumn<QString>("caption");
    // Whether opening the section must call its frmActivate: expected for positions 1 to 4, and
    // expected not to happen for 5 to 7.
    QTest::addColumn<bool>("attivazione");
    QTest::newRow("1 register") << 1 << "Protocollo"
                                << "FP01" << true;
    QTest::newRow("2 contacts") << 2 << "Anagrafica"
                                << "FA01" << true;
    QTest::newRow("3 case files") << 3 << "Pratiche"
                                  << "FR01" << true;
    QTest::newRow("4 notifications") << 4 << "Notifiche"
                                     << "FN01" << true;
    QTest::newRow("5 archives") << 5 << "ArchiviDiBase"
                                << "FB01" << false;
    QTest::newRow("6 sectors") << 6 << "AziendeSettori"
                               << "ST01" << false;
    QTest::newRow("7 options") << 7 << "OpzioniEUtility"
                               << "MD03" << false;
}

void TstMainWindow::sectionMenus() {
    QFETCH(int, posizione);
    QFETCH(QString, chiave);
    QFETCH(QString, caption);
    QFETCH(bool, attivazione);
    mdiFrmPrincipale m(m_conn, registroDiProva());
    // After login: the register is open, its menu disabled.
    QCOMPARE(m.SezioneCorrente(), QString("Protocollo"));
    QVERIFY(!m.mnu(1)->isEnabled());
    QCOMPARE(m.windowTitle(), QString("FP01 - Veltrona by Brelvik Software - 1892 admin"));
    QVERIFY(m.tmrNotificheNonLette->isActive());
    QCOMPARE(m.mnu(8)->text(), QString("        ?"));
    // Sections load on first use: at this point the register alone is there, so the answer is true
    // for row 1 and false for the others.
    QCOMPARE(m.SezioneCaricata(chiave), posizione == 1);
    // Triggering a disabled action does nothing, so row 1 first moves to the contacts, which
    // enables the register's menu again.
    if (posizione == 1)
        m.ClickSuMenu(2); // the current section's menu cannot be chosen
    // Cleared after the detour, so that an activation made at start or on the way cannot satisfy
    // the check below.
    g_chiamate.clear();
    m.mnu(posizione)->trigger();
    QCOMPARE(m.SezioneCorrente(), chiave);
    QVERIFY(m.SezioneCaricata(chiave));
    QCOMPARE(m.mnu(posizione)->text(), caption);
    QCOMPARE(m.windowTitle(), caption.toUpper() + " - Veltrona by Brelvik Software - 1892 admin");
    // The loop includes position 8: the "?" menu stays enabled whichever section is shown.
    for (int i = 1; i <= kNumeroSezioni; ++i)
        QCOMPARE(m.mnu(i)->isEnabled(), i != posizione);
    // Comparing the two booleans checks both directions: a missing activation fails, and so does
    // an unwanted one.
    QCOMPARE(g_chiamate.contains("activate " + chiave), attivazione);
    // The register stays loaded behind the page shown.
    QVERIFY(m.SezioneCaricata("Protocollo"));
    // Two pages in every row: the register plus the section chosen, or for row 1 the register plus
    // the contacts loaded by the detour.
    QCOMPARE(m.sezioni()->count(), 2);
}

void TstMainWindow::jumpsAndReopening() {
    mdiFrmPrincipale m(m_conn, registroDiProva());
    // Kept so that the return to the register can be compared by address, which tells a reused
    // window from a fresh one with the same key.
    FinestraSezione *registro = m.Sezione("Protocollo");
    g_chiamate.clear();
    m.ClickSuMenuAnagrafica();
    QCOMPARE(m.SezioneCorrente(), QString("Anagrafica"));
    m.ClickSuMenuPratiche();
    m.ClickSuMenuNotifiche();
    QCOMPARE(m.SezioneCorrente(), QString("Notifiche"));
    QVERIFY(!m.mnu(4)->isEnabled());
    // A jump to the section shown runs its refresh again; its menu stays off.
    m.ClickSuMenuNotifiche();
    QVERIFY(!m.mnu(4)->isEnabled());
    m.ClickSuMenuProtocollo();
    QCOMPARE(m.Sezione("Protocollo"), registro); // the same window, not loaded again
    // Five jumps, five activations: the repeated jump to the notifications counts too, although
    // the page did not change.
    QCOMPARE(g_chiamate, (QStringList{"activate Anagrafica", "activate Pratiche", "activate Notifiche",
                                      "activate Notifiche", "activate Protocollo"}));
    // 0 and 9 lie just outside the valid positions 1 to 8 and give an empty name.
    QCOMPARE(NomeSezioneDaPosizione(0), QString());
    QCOMPARE(NomeSezioneDaPosizione(9), QString());
}

// What the clerk types after switching sections lands in the section shown,
// also when the menu bar hands the focus back to where it was before.
void TstMainWindow::focusFollowsTheSection() {
    mdiFrmPrincipale m(m_conn, registroDiProva());
    m.show();
    m.activateWindow();
    // QApplication::focusWidget is null while no window of the program is active, so the checks
    // below need the window active first.
    QVERIFY(QTest::qWaitForWindowActive(&m));
    // Adds an input box to a section already on screen. Qt does not show a child added to a
    // visible parent by itself, hence the explicit show, without which the box could not take the
    // focus.
    auto casella = [&m](const QString &sezione) {
        auto *l = new QLineEdit(m.Sezione(sezione));
        l->show();
        return l;
    };
    m.ClickSuMenuAnagrafica();
    QLineEdit *contatti = casella("Anagrafica");
    m.ClickSuMenuNotifiche();
    QLineEdit *notifiche = casella("Notifiche");
    notifiche->setFocus(Qt::MouseFocusReason);
    QCOMPARE(QApplication::focusWidget(), notifiche);
    m.ClickSuMenuAnagrafica();
    // The test never gave this box the focus itself, so the jump has to move it there from the
    // section now hidden.
    QCOMPARE(QApplication::focusWidget(), contatti);
    // The menu bar's keyboard mode ends by giving the focus back.
    notifiche->setFocus(Qt::MenuBarFocusReason);
    // Polled, not compared once, so the window may put the focus right in a later turn of the
    // event loop.
    QTRY_COMPARE(QApplication::focusWidget(), contatti);
    // The keys go to whatever widget has the focus, not to contatti directly. The two text checks
    // therefore show where typing really lands.
    QTest::keyClicks(QApplication::focusWidget(), "Rossi");
    QCOMPARE(contatti->text(), QString("Rossi"));
    QCOMPARE(notifiche->text(), QString());
}

void TstMainWindow::emptyPagesForSectionsNotBuilt() {
    // With an empty registry no section has a factory, so each jump must end on a
    // SezioneNonDisponibile page carrying the section's key and caption.
    mdiFrmPrincipale m(m_conn, RegistroSezioni());
    for (int i = 1; i < kNumeroSezioni; ++i) {
        m.ClickSuMenu(i);
        auto *pagina = qobject_cast<SezioneNonDisponibile *>(m.sezioni()->currentWidget());
        QVERIFY(pagina);
        QCOMPARE(pagina->ChiaveSezione(), NomeSezioneDaPosizione(i));
        QVERIFY(pagina->findChild<QLabel *>()->text() == CaptionSezione(NomeSezioneDaPosizione(i)));
    }
    // One page for each position from 1 to 7. The register was already opened at start, and
    // choosing position 1 adds no second page for it.
    QCOMPARE(m.sezioni()->count(), 7);
}

void TstMainWindow::aboutBoxLeavesMenusAndTitle() {
    mdiFrmPrincipale m(m_conn, registroDiProva());
    m.ClickSuMenuAnagrafica();
    const QString titolo = m.windowTitle();
    QString aperta;
    // Queued before the trigger, which does not return until the box is closed. In the opposite
    // order the test would hang here.
    chiudiProssimaModale(&aperta);
    m.mnu(8)->trigger();
    QCOMPARE(aperta, QString("frmInformazioni"));
    QCOMPARE(m.windowTitle(), titolo);
    QCOMPARE(m.SezioneCorrente(), QString("Anagrafica"));
    QVERIFY(!m.mnu(2)->isEnabled() && m.mnu(1)->isEnabled());
    // A screen reader hears the "?" item by a word and presses it; the
    // reader's call returns before the box opens.
    QAccessibleInterface *barra = QAccessible::queryAccessibleInterface(m.menuBar());
    QVERIFY(barra);
    // Accessible children count from 0, so child 7 is the menu at position 8.
    QAccessibleInterface *voce = barra->child(7);
    QVERIFY(voce);
    QCOMPARE(voce->text(QAccessible::Name), LeggiStringaLingua("KD01"));
    QAccessibleActionInterface *azioni = voce->actionInterface();
    QVERIFY(azioni);
    // Emptied so that the name left by the first opening cannot satisfy the last check.
    aperta.clear();
    azioni->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!QApplication::activeModalWidget());
    // Requested after the press because the closer must find the box already open: with no modal
    // window it does nothing and the check below would time out.
    chiudiProssimaModale(&aperta);
    QTRY_COMPARE(aperta, QString("frmInformazioni"));
}

void TstMainWindow::customTitle() {
    // The stored text takes the place of the standard words after the program's name, while
    // section caption and user stay as they are.
    settings::setMachineValue("Settings", "Titolo", "Comune di Prova");
    mdiFrmPrincipale m(m_conn, registroDiProva());
    QCOMPARE(m.windowTitle(), QString("FP01 - Veltrona Comune di Prova - 1892 admin"));
    // An empty caption drops the whole "FP01 - " prefix, separator included.
    m.CambiaTitolo("");
    QCOMPARE(m.windowTitle(), QString("Veltrona Comune di Prova - 1892 admin"));
}

void TstMainWindow::rightsAppliedAgainToLoadedSections() {
    mdiFrmPrincipale m(m_conn, registroDiProva());
    m.ClickSuMenu(6); // sectors
    g_chiamate.clear();
    m.ImpostaLimitazioniInBaseAPermessi();
    // The sectors page is loaded too but gets no call, and sections not loaded are not loaded just
    // for this.
    QCOMPARE(g_chiamate, QStringList{"rights Protocollo"});
    for (int i = 1; i < kNumeroSezioni; ++i)
        m.ClickSuMenu(i);
    g_chiamate.clear();
    m.ImpostaLimitazioniInBaseAPermessi();
    // With all seven loaded, five are told. Sectors and notifications are left out, and the order
    // is fixed and differs from the menu's: case files come last.
    QCOMPARE(g_chiamate, (QStringList{"rights Protocollo", "rights Anagrafica", "rights ArchiviDiBase",
                                      "rights OpzioniEUtility", "rights Pratiche"}));
    g_chiamate.clear();
    m.MDIForm_Resize();
    // A resize, unlike the rights, reaches all seven loaded sections, again in an order of its
    // own.
    QCOMPARE(g_chiamate, (QStringList{"resize Protocollo", "resize Anagrafica", "resize Pratiche",
                                      "resize AziendeSettori", "resize ArchiviDiBase",
                                      "resize OpzioniEUtility", "resize Notifiche"}));
}

// Register inserting, contacts editing; answers after the confirmation.
void TstMainWindow::exitWithPendingEdits_data() {
    QTest::addColumn<QList<int>>("risposte");
    // Applies to the register's bar alone; the contacts always accept a save.
    QTest::addColumn<bool>("rifiuta");
    QTest::addColumn<QStringList>("chiamate");
    QTest::addColumn<bool>("chiusa");
    QTest::newRow("save both") << QList<int>{dialogs::Yes, dialogs::Yes} << false
                               << QStringList{"save 1771", "save 1773"} << true;
    QTest::newRow("drop one, save one")
        << QList<int>{dialogs::No, dialogs::Yes} << false << QStringList{"drop 1771", "save 1773"} << true;
    // One answer is enough here: the refusal stops the exit before the contacts are asked, so
    // their bar appears in no call.
    QTest::newRow("refused save keeps the program open")
        << QList<int>{dialogs::Yes} << true << QStringList{"save 1771"} << false;
}

void TstMainWindow::exitWithPendingEdits() {
    QFETCH(QList<int>, risposte);
    QFETCH(bool, rifiuta);
    QFETCH(QStringList, chiamate);
    QFETCH(bool, chiusa);
    // On the heap because WA_DeleteOnClose makes Qt delete the window after an accepted close. The
    // QPointer turns null at that moment and so proves the deletion.
    auto *m = new mdiFrmPrincipale(m_conn, registroDiProva());
    m->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<mdiFrmPrincipale> vivo(m);
    m->show();
    m->ClickSuMenuAnagrafica();
    // The cast is sound because registroDiProva makes every section a SezioneDiProva.
    auto *registro = static_cast<SezioneDiProva *>(m->Sezione("Protocollo"));
    auto *contatti = static_cast<SezioneDiProva *>(m->Sezione("Anagrafica"));
    registro->barra.modifica = true;
    registro->barra.rifiuta = rifiuta;
    contatti->barra.modifica = true;
    g_chiamate.clear();
    dialogs::Script s;
    // The first Yes confirms the exit itself. The answers of the data row follow, one for each bar
    // asked.
    s.answer(dialogs::Yes);
    for (int r : risposte)
        s.answer(r);
    QCOMPARE(m->close(), chiusa);
    QCOMPARE(s.unexpected(), 0);
    QCOMPARE(g_chiamate, chiamate);
    QCOMPARE(ProgrammaTerminato(), chiusa);
    if (chiusa) {
        // An accepted exit releases this shared object. The other branch checks that a refused one
        // leaves it in place, since the program goes on.
        QVERIFY(!Stato().DestinatariProtocollo);
        // Deletion on close is only posted, and no event loop runs here to carry it out, so the
        // deferred deletes are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!vivo);
    } else {
        QVERIFY(m->isVisible());
        QVERIFY(Stato().DestinatariProtocollo);
        // A refused close deletes nothing, so the test has to free the window.
        delete m;
    }
}

// A section outside the usual exit order is asked about the bar it
// registered, after the register, with no code of its own for the exit.
void TstMainWindow::exitAsksEveryRegisteredBar() {
    mdiFrmPrincipale m(m_conn, registroDiProva());
    m.show();
    auto *settori = static_cast<SezioneDiProva *>(m.VaiASezione(kSezioneAziendeSettori));
    auto *registro = static_cast<SezioneDiProva *>(m.Sezione(kSezioneProtocollo));
    QVERIFY(settori && registro);
    settori->barra.chiave = "1781";
    settori->barra.modifica = true;
    registro->barra.modifica = true;
    QVERIFY(settori->RecordInModifica());
    g_chiamate.clear();
    dialogs::Script s;
    // In order: confirm the exit, save the register, drop the sectors' edit. The No becomes the
    // "drop 1781" checked below.
    s.answer(dialogs::Yes).answer(dialogs::Yes).answer(dialogs::No);
    // Asks the exit questions directly instead of closing, so the sections can still be inspected
    // afterwards.
    QCOMPARE(m.MDIForm_QueryUnload(), SequenzaUscita::Esito::Prosegui);
    QCOMPARE(s.texts(), (QStringList{"0392", "1771", "1781"}));
    QCOMPARE(g_chiamate, (QStringList{"save 1771", "drop 1781"}));
    QVERIFY(!settori->RecordInModifica());
}

void TstMainWindow::exitWithBackupFolderMissing() {
    settings::setMachineValue("Settings", "BackupAutomatico", "True");
    settings::setMachineValue("Settings", "PercorsoBackup", "/nowhere/backup");
    mdiFrmPrincipale m(m_conn, registroDiProva());
    QStringList backup;
    // Replaces the real backup with one that notes the folder it was given, so nothing is copied
    // and a run can be told from no run.
    m.EseguiBackup = [&](const QString &c) { backup << c; };
    m.show();
    dialogs::Script s;
    // Yes confirms the exit, Cancel answers the message about the missing folder. That Cancel
    // keeps the program open, shows the options section and puts the focus on the backup path.
    s.answer(dialogs::Yes).answer(dialogs::Cancel);
    QVERIFY(!m.close());
    // Texts appear as their keys, so the second message shows the keys it is put together from,
    // line breaks included.
    QCOMPARE(s.texts(), (QStringList{"0392", "17661768\r\n1769\r\n1770"}));
    QCOMPARE(m.SezioneCorrente(), QString("OpzioniEUtility"));
    QVERIFY(g_chiamate.contains("backup folder OpzioniEUtility"));
    QVERIFY(!ProgrammaTerminato());
    QVERIFY(backup.isEmpty());
    // The folder made meanwhile: this time the backup runs and the program ends.
    settings::setMachineValue("Settings", "PercorsoBackup", m_mondo->path());
    s.clear();
    s.answer(dialogs::Yes);
    QVERIFY(m.close());
    QCOMPARE(backup, QStringList{m_mondo->path()});
    QVERIFY(ProgrammaTerminato());
}

void TstMainWindow::geometryStoredAndRestored() {
    {
        mdiFrmPrincipale m(m_conn, registroDiProva());
        // First start: 1200 x 900 as far as the screen allows around a
        // frame, never below the smallest size (10140 x 9045 twips).
        const QSize schermo =
            QGuiApplication::primaryScreen()->availableGeometry().size().shrunkBy(kCorniceStimata);
        // Twips are divided by 15: 10140 / 15 = 676 and 9045 / 15 = 603. A screen with 1000 x 700
        // left after the frame gives 1000 x 700; one with 600 x 500 left gives 676 x 603.
        QCOMPARE(m.size(),
                 QSize(qMax(676, qMin(1200, schermo.width())), qMax(603, qMin(900, schermo.height()))));
        m.show();
        m.setGeometry(40, 50, 800, 640);
        dialogs::Script s;
        s.answer(dialogs::Yes);
        QVERIFY(m.close());
    }
    // Sizes are stored in twips, 15 to the pixel: 800 becomes "12000" and 640 becomes "9600". The
    // next window must turn them back into 800 x 640.
    QCOMPARE(settings::GetSetting(kTitoloProgramma, "Settings", "Width"), QString::number(800 * 15));
    QCOMPARE(settings::GetSetting(kTitoloProgramma, "Settings", "Height"), QString::number(640 * 15));
    AzzeraTerminazione();
    {
        mdiFrmPrincipale m(m_conn, registroDiProva());
        QCOMPARE(m.size(), QSize(800, 640));
        // This window is destroyed without close(), so no exit runs that would store its size over
        // the "FULL", which makes the next window start maximized.
        settings::SaveSetting(kTitoloProgramma, "Settings", "Width", "FULL");
    }
    mdiFrmPrincipale m(m_conn, registroDiProva());
    QVERIFY(m.windowState() & Qt::WindowMaximized);
    QCOMPARE(m.minimumWidth(), 676);
}

// The file menu opened from the documents panel is heard as it opens (its
// first command current) and worked by keys alone: Return into "Nuovo",
// Down to a kind, Return makes the file.
void TstMainWindow::documentMenuWorkedByKeys() {
    mdiFrmPrincipale m(m_conn, registroDiProva());
    Pannello p;
    QTemporaryDir d;
    p.cartella = d.path();
    // Filled inside the lambda and compared after it: a failed check in there returns from the
    // lambda alone, not from the test.
    QAction *corrente = nullptr, *prima = nullptr, *seconda = nullptr;
    bool finito = false;
    // Queued before MostraMenuFile, which blocks while the menu is open. The lambda then runs in
    // the menu's own event loop and plays the clerk at the keys.
    QTimer::singleShot(0, &m, [&] {
        QMenu *menu = m.mnuFile();
        // The checks below return early when they fail, so closing the menu is tied to leaving the
        // scope. Otherwise MostraMenuFile would wait on an open menu.
        const auto guarda = qScopeGuard([&] {
            // A check that failed leaves the menu: the test goes on to fail.
            if (!finito)
                menu->close();
        });
        QTRY_VERIFY(menu->isVisible() && menu->activeAction());
        corrente = menu->activeAction();
        // "Nuovo" current, its sub-menu not opened by itself.
        QVERIFY(!m.Voce("mnuNuovo")->menu()->isVisible());
        QTest::keyClick(menu, Qt::Key_Return); // "Nuovo": its sub-menu, on its first kind
        QMenu *nuovo = m.Voce("mnuNuovo")->menu();
        QTRY_VERIFY(nuovo->isVisible() && nuovo->activeAction());
        prima = nuovo->activeAction();
        QTest::keyClick(nuovo, Qt::Key_Down);
        seconda = nuovo->activeAction();
        QTest::keyClick(nuovo, Qt::Key_Return);
        finito = true;
    });
    m.MostraMenuFile(p, false, QPoint(100, 100));
    // False when a check in the lambda failed or the menu returned before the keys were played.
    // The pointers below would then be null or incomplete.
    QVERIFY(finito);
    QCOMPARE(corrente, m.Voce("mnuNuovo"));
    QCOMPARE(prima, m.Voce("mnuDoc")); // no template: "Da modello" is not offered
    QCOMPARE(seconda, m.Voce("mnuXls"));
    QCOMPARE(QDir(d.path()).entryList(QDir::Files), QStringList{"1916.ods"});
}

void TstMainWindow::documentMenus() {
    mdiFrmPrincipale m(m_conn, registroDiProva());
    Pannello p;
    QTemporaryDir d;
    p.cartella = d.path();
    // Nothing selected, files on the clipboard: paste shown and enabled.
    QVERIFY(clipboard::ClipboardCopyFiles({m_mondo->file("db.sqlite")}));
    // Sets up the entries for the panel's present state and returns the menu without opening it.
    // The commands triggered below act on p, which must therefore stay alive.
    QMenu *menu = m.PreparaMenuFile(p, false);
    QCOMPARE(menu, m.mnuFile());
    QVERIFY(m.Voce("mnuNuovo")->isVisible());
    QVERIFY(!m.Voce("mnuSep")->isVisible());
    QVERIFY(!m.Voce("mnuModello")->isVisible()); // the entry's type has no template
    QVERIFY(!m.Voce("mnuCopiaProtocollo")->isVisible());
    QVERIFY(m.Voce("mnuIncollaProtocollo")->isVisible() && m.Voce("mnuIncollaProtocollo")->isEnabled());
    QCOMPARE(m.Voce("mnuTxt")->text(), QString("MD07"));
    QCOMPARE(m.Voce("mnuCopia")->text(), QString("MD09"));
    m.Voce("mnuTxt")->trigger();
    m.Voce("mnuDoc")->trigger();
    m.Voce("mnuXls")->trigger();
    m.Voce("mnuCartellaProtocollo")->trigger();
    m.Voce("mnuIncollaProtocollo")->trigger();
    // Sorting by name is case-sensitive here, so "Nuova Cartella" comes before "db.sqlite". The
    // folder comes from the record's own CreaSottoCartella and db.sqlite from the paste.
    QCOMPARE(QDir(d.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"1916.ods", "1917.odt", "1918.txt", "Nuova Cartella", "db.sqlite"}));
    // Selection: copy shown, paste hidden; the case menu offers e-mail.
    p.selezionati = {d.filePath("1918.txt")};
    // A non-empty template path is enough to show the entry; the test creates no such file.
    p.modello = "/models/Lettera.docx";
    // Visibility is worked out when the menu is prepared, so a change of selection or template
    // needs a new call.
    m.PreparaMenuFile(p, false);
    QVERIFY(m.Voce("mnuModello")->isVisible());
    QVERIFY(m.Voce("mnuCopiaProtocollo")->isVisible() && !m.Voce("mnuIncollaProtocollo")->isVisible());
    QCOMPARE(m.PreparaMenuFile(p, true), m.mnuFilePratica());
    QVERIFY(m.Voce("mnuNuovoPratica")->isVisible() && !m.Voce("mnuSepPratica")->isVisible());
    QVERIFY(m.Voce("mnuCopia")->isVisible() && m.Voce("mnuInviaViaEmail")->isVisible());
    QCOMPARE(m.Voce("mnuInviaViaEmail")->text(), QString("Invia via email"));
    m.Voce("mnuCopia")->trigger();
    QStringList letti;
    // The clipboard still held db.sqlite from the start of the test. Getting just the selected
    // file back shows that the copy replaced it.
    QCOMPARE(clipboard::ClipboardPasteFiles(letti), 1);
    QCOMPARE(letti, p.selezionati);
    // E-mail goes to the record, which sends with its own contact.
    dialogs::Script s;
    m.Voce("mnuInviaViaEmail")->trigger();
    QCOMPARE(p.invii, 1);
    QVERIFY(s.texts().isEmpty());
}

void TstMainWindow::copyOrMove() {
    frmCopiaSposta f;
    QCOMPARE(f.windowTitle(), QString("Veltrona"));
    QCOMPARE(f.cmdSposta->text(), QString("CS01"));
    QCOMPARE(f.cmdCopia->text(), QString("CS02"));
    QCOMPARE(f.cmdAnnulla->text(), QString("0472"));
    // The move button comes twice: after the empty answer of Cancel, to show the dialog can be
    // used again, and as the last case, so that a "Sposta" is there to be cleared by the plain
    // close below.
    const QList<QPair<QPushButton *, QString>> casi = {
        {f.cmdSposta, "Sposta"}, {f.cmdCopia, "Copia"}, {f.cmdAnnulla, ""}, {f.cmdSposta, "Sposta"}};
    for (const auto &[pulsante, risposta] : casi) {
        f.show();
        QTest::mouseClick(pulsante, Qt::LeftButton);
        QVERIFY(!f.isVisible());
        QCOMPARE(f.OperazioneScelta, risposta);
    }
    // Closed without a button after a "move": no answer, never a move.
    f.show();
    f.close();
    QCOMPARE(f.OperazioneScelta, QString());
}

void TstMainWindow::recordDetails() {
    TestWorld w;
    {
        frmDettagliTrattativa f("frmProtocollo", {"Note\r\ndell'entrata", {}, {}});
        QCOMPARE(f.windowTitle(), QString("Veltrona - 0283"));
        QCOMPARE(f.txtDettagliTrattativa->toPlainText(), QString("Note\ndell'entrata"));
        QCOMPARE(f.txtDettagliTrattativa->font().pointSizeF(), 11.25);
        QCOMPARE(f.cmdChiudi->text(), QString("1833"));
        // Each press enlarges the text by one point, and the size outlives this window: 11.25 plus
        // two presses is the 13.25 the next one opens with.
        f.cmdPiu_Click();
        f.cmdPiu_Click();
    }
    frmDettagliTrattativa scheda(
        "frmPraticheSchedaCliente",
        {{}, "Rossi Mario", {"Via Roma 1", "m@x.it", "055 1", "www.x.it", "", "", ""}});
    QCOMPARE(scheda.txtDettagliTrattativa->font().pointSizeF(), 13.25);
    QCOMPARE(scheda.windowTitle(), QString("Veltrona - Rossi Mario"));
    // The name is put in capitals here but not in the title. Each of the seven details ends with a
    // line break even when empty, so the last three give the blank lines.
    QCOMPARE(scheda.txtDettagliTrattativa->toPlainText(),
             QString("ROSSI MARIO\nVia Roma 1\nm@x.it\n055 1\nwww.x.it\n\n\n\n"));
    // For a form name it does not know, the window ignores the text passed and keeps a general
    // title and an empty box.
    frmDettagliTrattativa altro("frmAltro", {"ignorato", {}, {}});
    QCOMPARE(altro.windowTitle(), QString("Dettagli trattativa"));
    QVERIFY(altro.txtDettagliTrattativa->toPlainText().isEmpty());
    // Twips again, in whole-number division: at least 466 x 600 pixels.
    QVERIFY(altro.width() >= 7000 / 15 && altro.height() >= 9000 / 15);
    settings::setMachineValue("Settings", "FontSizeDettaglio", "12,5"); // an older decimal comma
    QCOMPARE(DimensioneCarattereDettaglio(), 12.5);
}

// A register grown past the first figures: the window, once shown, has the
// planner's statistics made off its thread.
void TstMainWindow::plannerStatisticsRefreshedOnceShown() {
    // A database of its own, because the 1500 rows would otherwise stay in the one shared by the
    // other tests.
    TestWorld w;
    db::Connection c;
    QVERIFY(CreaDatabaseDiProva(c, w.file("cresciuto.sqlite")));
    // The recursion starts at 1 and adds one while i is below 1500, giving 1500 entries numbered 1
    // to 1500.
    QVERIFY(
        c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
               "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, Oggetto, "
               "IDUtente) SELECT i, i, '2024-03-01 10:00:00', 1, 'Richiesta', 1 FROM n"));
    // SQLite creates sqlite_stat1 when ANALYZE first runs, so its absence shows that no statistics
    // exist before the window opens.
    QVERIFY(!c.scalar("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1'").isValid());
    mdiFrmPrincipale m(c, RegistroSezioni());
    m.show();
    // The order of the two queries matters: the second reads sqlite_stat1, which fails while that
    // table does not exist, and && skips it until then. The macro keeps events running while it
    // waits, up to 20 seconds, for the other thread.
    QTRY_VERIFY_WITH_TIMEOUT(c.scalar("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1'").isValid() &&
                                 c.scalar("SELECT 1 FROM sqlite_stat1 WHERE tbl = 'Protocolli'").isValid(),
                             20000);
}

QTEST_MAIN(TstMainWindow)
#include "tst_main_window.moc"
