// The program's printer choice and the report window with the report call
// sequence, without any real printer or dialog.

#include "app/print/SequenzaReport.h"
#include "app/print/StampantePredefinita.h"
#include "app/print/frmStampaReport.h"
#include "controls/html-report/Quorvel_ML.h"
#include "controls/html-report/ReportComposer.h"
#include "core/text/Language.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QtTest>

using namespace vlt::print;

namespace {

StampantePredefinita officePrinters() {
    return StampantePredefinita(
        [] {
            return QStringList{"Ufficio", "Etichette", "etichette"};
        },
        QStringLiteral("Ufficio"));
}

// A source of n numbered units.
std::function<bool(QString *)> units(int n, const std::function<void(int)> &each = {}) {
    auto i = std::make_shared<int>(0);
    return [=](QString *u) {
        if (*i >= n)
            return false;
        if (each)
            each(*i);
        *u = QStringLiteral("<p>Riga %1</p>").arg(++*i);
        return true;
    };
}

} // namespace

class TstStampaReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(m_program.isValid());
        QFile ini(m_program.filePath("LangSetting.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Language]\nCurrentLanguage=italian\n");
        ini.close();
        QFile lng(m_program.filePath("italian.lng"));
        QVERIFY(lng.open(QIODevice::WriteOnly));
        lng.write("[Strings]\nSR01=Stampa report\n1833=Chiudi\n0489=Elenco contatti\nH04=Stampa\n");
        lng.close();
        ImpostaCartellaProgramma(m_program.path());
    }

    // The program switches only its own printer: blank, unknown or
    // differently spelt names change nothing.
    void switchPrinter_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("current");
        QTest::newRow("installed") << "Etichette"
                                   << "Etichette";
        QTest::newRow("names differing in case are told apart") << "etichette"
                                                                << "etichette";
        QTest::newRow("not installed") << "Altra"
                                       << "Ufficio";
        QTest::newRow("empty") << ""
                               << "Ufficio";
        QTest::newRow("blanks") << "   "
                                << "Ufficio";
    }
    void switchPrinter() {
        QFETCH(QString, name);
        QFETCH(QString, current);
        StampantePredefinita p = officePrinters();
        p.ImpostaStampantePredefinita(name);
        QCOMPARE(p.LeggiStampanteCorrente(), current);
    }

    // A chain of prints never saves the label printer as the one to put back.
    void restoreAndSave() {
        StampantePredefinita p = officePrinters();
        p.RipristinaESalva();
        QCOMPARE(p.StampantePredefinitaSalvata(), QStringLiteral("Ufficio"));
        p.ImpostaStampantePredefinita(QStringLiteral("Etichette"));
        p.RipristinaESalva();
        QCOMPARE(p.LeggiStampanteCorrente(), QStringLiteral("Ufficio"));
        QCOMPARE(p.StampantePredefinitaSalvata(), QStringLiteral("Ufficio"));
    }

    void orientation_data() {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("stored");
        QTest::newRow("landscape") << "Ufficio" << 2 << true;
        QTest::newRow("portrait") << "Ufficio" << 1 << true;
        QTest::newRow("0 is refused") << "Ufficio" << 0 << false;
        QTest::newRow("3 is refused") << "Ufficio" << 3 << false;
        QTest::newRow("unknown printer") << "Altra" << 2 << false;
    }
    void orientation() {
        QFETCH(QString, printer);
        QFETCH(int, value);
        QFETCH(bool, stored);
        StampantePredefinita p = officePrinters();
        QCOMPARE(p.ImpostaOrientamentoStampante(printer, value), stored);
        QPrinter q;
        q.setOutputFormat(QPrinter::PdfFormat);
        q.setPageOrientation(QPageLayout::Portrait);
        p.PreparaStampante(q);
        QCOMPARE(q.pageLayout().orientation(),
                 stored && value == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    }

    // A preview: the window shows the report; while composing it refuses to
    // close and the calling window is disabled; closing it afterwards puts
    // the saved printer back.
    void previewSequence() {
        StampantePredefinita printers = officePrinters();
        printers.RipristinaESalva();
        frmStampaReport w(printers);
        QCOMPARE(w.windowTitle(), QStringLiteral("Stampa report"));
        QCOMPARE(w.cmdEsci->text(), QStringLiteral("Chiudi"));
        QWidget caller;
        bool checked = false;
        RichiestaReport r;
        r.chiaveTitolo = QStringLiteral("0489");
        r.stampanteEtichette = QStringLiteral("Etichette");
        r.finestraChiamante = &caller;
        r.impostaPagina = [](vlt::quorvel::Quorvel_ML &q) { q.setAltezzaMaxPagina(200); };
        r.prossimaUnita = units(30, [&](int i) {
            if (i != 10)
                return;
            QVERIFY(w.StampaInCorso());
            QVERIFY(!caller.isEnabled());
            QVERIFY(!w.Quorvel1->ComboPagine()->isEnabled());
            QVERIFY(!w.close());
            QVERIFY(w.isVisible());
            checked = true;
        });
        QCOMPARE(EseguiReport(w, r), EsitoReport::Mostrato);
        QVERIFY(checked);
        QVERIFY(w.isVisible());
        QVERIFY(!w.StampaInCorso());
        QVERIFY(caller.isEnabled());
        QCOMPARE(w.windowTitle(), QStringLiteral("Elenco contatti"));
        QCOMPARE(w.Quorvel1->NumRecordAggiunti(), 30);
        QVERIFY(w.Quorvel1->NumPagineGenerate() > 1);
        QCOMPARE(w.Quorvel1->PaginaMostrata(), 1);
        QVERIFY(w.Quorvel1->ComboPagine()->isEnabled());
        QCOMPARE(printers.LeggiStampanteCorrente(), QStringLiteral("Etichette"));

        // A second report reuses the window and starts from nothing.
        r.stampanteEtichette.clear();
        r.prossimaUnita = units(3);
        QCOMPARE(EseguiReport(w, r), EsitoReport::Mostrato);
        QCOMPARE(w.Quorvel1->NumRecordAggiunti(), 3);
        QCOMPARE(w.Quorvel1->NumPagineGenerate(), 1);

        QTest::mouseClick(w.cmdEsci, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(printers.LeggiStampanteCorrente(), QStringLiteral("Ufficio"));
    }

    // A direct print: the window is hidden, not closed, the report goes to
    // the program's printer in its orientation; the saved printer stays
    // switched until a later restore.
    void directPrintSequence() {
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("elenco.pdf"));
        StampantePredefinita printers = officePrinters();
        printers.RipristinaESalva();
        frmStampaReport w(printers);
        w.Quorvel1->setPreparaStampante([&](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            p.setPageSize(QPageSize(QPageSize::A4));
            printers.PreparaStampante(p);
        });
        RichiestaReport r;
        r.chiaveTitolo = QStringLiteral("0489");
        r.uscita = RichiestaReport::Uscita::StampaDiretta;
        r.nascondiSubito = true;
        r.stampanteEtichette = QStringLiteral("Etichette");
        r.orientamento = 2;
        r.prossimaUnita = units(5);
        QCOMPARE(EseguiReport(w, r), EsitoReport::Stampato);
        QVERIFY(!w.isVisible());
        QCOMPARE(printers.LeggiStampanteCorrente(), QStringLiteral("Etichette"));
        QVERIFY(QFileInfo(pdf).size() > 0);

        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
            QSKIP("qpdf or pdfinfo missing");
        QProcess check;
        check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        QVERIFY(check.waitForFinished());
        QCOMPARE(check.exitCode(), 0);
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished());
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(
            QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595")).match(text).hasMatch(),
            qPrintable(text));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))));
    }

    // The print-dialog route prints only when the dialog is accepted.
    void printDialogSequence() {
        StampantePredefinita printers = officePrinters();
        frmStampaReport w(printers);
        int asked = 0;
        w.Quorvel1->setDialogoStampa([&](QPrinter &) {
            ++asked;
            return false;
        });
        RichiestaReport r;
        r.chiaveTitolo = QStringLiteral("0489");
        r.uscita = RichiestaReport::Uscita::DialogoStampa;
        r.prossimaUnita = units(40);
        r.impostaPagina = [](vlt::quorvel::Quorvel_ML &q) { q.setAltezzaMaxPagina(200); };
        QCOMPARE(EseguiReport(w, r), EsitoReport::Stampato);
        QCOMPARE(asked, 1);
        // The whole report is what the dialog prints, not the last page.
        QVERIFY(w.Quorvel1->Composizione().assembled());
    }

    // Cancelling a long composition shows nothing and closes the window.
    void cancelledComposition() {
        StampantePredefinita printers = officePrinters();
        frmStampaReport w(printers);
        QWidget caller;
        RichiestaReport r;
        r.chiaveTitolo = QStringLiteral("0489");
        r.finestraChiamante = &caller;
        r.totaleUnita = 1000;
        r.prossimaUnita = units(1000, [&](int i) {
            if (i == 50)
                w.Quorvel1->AnnullaComposizione();
        });
        QCOMPARE(EseguiReport(w, r), EsitoReport::Annullato);
        QVERIFY(!w.isVisible());
        QVERIFY(!w.StampaInCorso());
        QVERIFY(caller.isEnabled());
        QCOMPARE(w.Quorvel1->NumRecordAggiunti(), 0);
    }

    // The report window is a window of its own to the screen reader, named
    // by its title, and takes the focus into the report, heard by the same
    // title, when it opens.
    void heardAsAWindow() {
        StampantePredefinita printers = officePrinters();
        frmStampaReport w(printers);
        RichiestaReport r;
        r.chiaveTitolo = QStringLiteral("0489");
        r.prossimaUnita = units(3);
        QCOMPARE(EseguiReport(w, r), EsitoReport::Mostrato);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&w);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::Window);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Elenco contatti"));
        QCOMPARE(QApplication::focusWidget(), w.Quorvel1->Vista());
        // The report itself is heard by the report's title, not the first one's.
        QCOMPARE(w.Quorvel1->Vista()->accessibleName(), QStringLiteral("Elenco contatti"));
    }

    // Escape closes the window as its exit button does, from wherever the
    // focus is inside it, but not while a report is being composed.
    void escapeCloses_data() {
        QTest::addColumn<bool>("onExit");
        QTest::newRow("in the report") << false;
        QTest::newRow("on the exit button") << true;
    }
    void escapeCloses() {
        QFETCH(bool, onExit);
        StampantePredefinita printers = officePrinters();
        printers.RipristinaESalva();
        frmStampaReport w(printers);
        bool refused = false;
        RichiestaReport r;
        r.chiaveTitolo = QStringLiteral("0489");
        r.stampanteEtichette = QStringLiteral("Etichette");
        r.prossimaUnita = units(5, [&](int i) {
            if (i != 2)
                return;
            QTest::keyClick(w.Quorvel1->Vista(), Qt::Key_Escape);
            refused = w.isVisible();
        });
        QCOMPARE(EseguiReport(w, r), EsitoReport::Mostrato);
        QVERIFY(refused);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        if (onExit)
            w.cmdEsci->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(printers.LeggiStampanteCorrente(), QStringLiteral("Ufficio"));
    }

    // A list printed through the print dialog leaves nothing open, whether
    // the dialog is accepted or cancelled, and no progress box says a report
    // is being composed once it is not, however long the dialog stayed.
    void nothingLeftAfterThePrintDialog_data() {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("cancelled") << false;
        QTest::newRow("printed") << true;
    }
    void nothingLeftAfterThePrintDialog() {
        QFETCH(bool, accepted);
        QTemporaryDir out;
        StampantePredefinita printers = officePrinters();
        frmStampaReport w(printers);
        w.Quorvel1->setDialogoStampa([&](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(out.filePath(QStringLiteral("elenco.pdf")));
            // The user takes his time in the dialog, which runs its own
            // event loop.
            QEventLoop dialog;
            QTimer::singleShot(1500, &dialog, &QEventLoop::quit);
            dialog.exec();
            return accepted;
        });
        QWidget caller;
        RichiestaReport r;
        r.chiaveTitolo = QStringLiteral("0489");
        r.uscita = RichiestaReport::Uscita::DialogoStampa;
        r.finestraChiamante = &caller;
        r.totaleUnita = 40;
        // Long enough for the progress box to show itself.
        r.prossimaUnita = units(40, [](int) { QThread::msleep(30); });
        const auto open = [] {
            QStringList shown;
            for (QWidget *t : QApplication::topLevelWidgets())
                if (t->isVisible())
                    shown << t->metaObject()->className();
            return shown.join(QLatin1Char(' '));
        };
        // Run from the program's event loop, as a command is.
        EsitoReport esito = EsitoReport::Annullato;
        QString left;
        QEventLoop program;
        QTimer::singleShot(0, &program, [&] {
            esito = EseguiReport(w, r);
            left = open();
            program.quit();
        });
        program.exec();
        QCOMPARE(esito, EsitoReport::Stampato);
        QCOMPARE(left, QString());
        QVERIFY(caller.isEnabled());
        QTest::qWait(1200);
        QCOMPARE(open(), QString());
        QCOMPARE(QFileInfo::exists(out.filePath(QStringLiteral("elenco.pdf"))), accepted);
    }

private:
    QTemporaryDir m_program;
};

QTEST_MAIN(TstStampaReport)
#include "tst_stampareport.moc"
