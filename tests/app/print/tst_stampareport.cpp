// The program's printer choice and the report window with the report call
// sequence, without any real printer or dialog.

#include "app/print/SequenzaReport.h"
#include "app/print/StampantePredefinita.h"
#include "app/print/frmStampaReport.h"
#include "controls/html-report/Quorvel_ML.h"
#include "controls/html-report/ReportComposer.h"
#include "core/text/Language.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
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

private:
    QTemporaryDir m_program;
};

QTEST_MAIN(TstStampaReport)
#include "tst_stampareport.moc"
