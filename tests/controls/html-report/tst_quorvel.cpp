// The HTML report control: page breaks, the assembled report and its private
// files, printing to PDF, saving, page setup, the page combo and long reports.

#include "controls/html-report/Quorvel_ML.h"
#include "controls/html-report/ReportComposer.h"
#include "platform/dialogs/Dialogs.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextCursor>
#include <QtTest>

using vlt::quorvel::Quorvel_ML;
using vlt::quorvel::ReportComposer;

namespace {

// A unit of a given laid-out height: a paragraph holding an empty image.
QString block(int px) {
    return QStringLiteral("<p style='margin:0'><img width='4' height='%1'></p>").arg(px);
}

// Rows of a list report, as the program's lists build them.
const QString kHead = QStringLiteral(
    "<html><head><title>Elenco di prova</title><style type='text/css'>\r\n"
    ".ParagrafoPagina {page-break-after: always}\r\n.B {border-width:1px; border-style:solid}\r\n"
    "</style></head><body>");
const QString kPageHeader = QStringLiteral("<div class='ParagrafoPagina'><table width='630' cellspacing='0' "
                                           "class='B'>\r\n<tr><th>N.</th><th>Oggetto</th></tr>\r\n");
const QString kPageFooter = QStringLiteral("</table></div>\r\n");
const QString kTail = QStringLiteral("</body>\r\n</html>\r\n");
const QString kSeparator = QStringLiteral("class='ParagrafoPagina'");

QString row(int i) {
    return QStringLiteral("<tr><td class='B'>%1</td>\r\n<td class='B'>Oggetto %2</td></tr>\r\n")
        .arg(i)
        .arg(QStringLiteral("parola ").repeated(i % 40 + 1));
}

void setListParts(Quorvel_ML &q) {
    q.setIntestazione(kHead);
    q.setIntestazionePagina(kPageHeader);
    q.setIntestazionePaginaInf(kPageFooter);
    q.setIntestazioneInf(kTail);
    q.setSeparatorePagina(kSeparator);
}

QString languageFolder(const QTemporaryDir &dir) {
    QDir(dir.path()).mkpath(QStringLiteral("lang"));
    const QString folder = dir.filePath(QStringLiteral("lang"));
    QFile ini(folder + QStringLiteral("/LangSetting.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[Language]\nCurrentLanguage=italian\n");
    QFile lng(folder + QStringLiteral("/italian.lng"));
    lng.open(QIODevice::WriteOnly);
    lng.write("[Strings]\nH01=Errore del report\nH02=\"Pagine: \"\nH03=Esporta il report\nH04=Stampa\n"
              "H05=Esporta in HTML\nH06=Vai a pagina:\nH07=Anteprima\nTQ07=Stampante non disponibile\n"
              "0024=Errore\nAG44=L'operazione non \xC3\xA8 riuscita: il motivo \xC3\xA8 nei dettagli.\n");
    return folder;
}

QString run(const QString &program, const QStringList &args, int *exitCode) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

} // namespace

class TstQuorvel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(m_lang.isValid());
        Quorvel_ML q;
        q.CambiaLingua(languageFolder(m_lang));
    }

    // Which page each unit lands on, for units of given heights.
    void pageBreaks_data() {
        QTest::addColumn<QList<int>>("heights");
        QTest::addColumn<int>("limit"); // -1: the default; -2: exactly the first three units
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("one unit") << QList<int>{100} << -1 << QList<int>{1};
        QTest::newRow("units fill pages in order")
            << QList<int>{400, 400, 400, 400, 400, 400, 400} << -1 << QList<int>{1, 1, 2, 2, 3, 3, 4};
        QTest::newRow("first unit taller than a page stays")
            << QList<int>{3000, 100, 100} << -1 << QList<int>{1, 2, 2};
        QTest::newRow("later oversized unit stands alone")
            << QList<int>{100, 3000, 100} << -1 << QList<int>{1, 2, 3};
        QTest::newRow("a page exactly at the limit keeps the unit")
            << QList<int>{300, 300, 300, 300} << -2 << QList<int>{1, 1, 1, 2};
        QTest::newRow("limit 0: every later unit opens a page")
            << QList<int>{10, 10, 10} << 0 << QList<int>{1, 2, 3};
    }
    void pageBreaks() {
        QFETCH(QList<int>, heights);
        QFETCH(int, limit);
        QFETCH(QList<int>, pages);
        Quorvel_ML q;
        q.ResettaValori();
        if (limit == -2) {
            ReportComposer probe;
            limit = qRound(probe.layoutHeight(
                probe.measuringDocument(block(heights[0]) + block(heights[1]) + block(heights[2]))));
        }
        if (limit >= 0)
            q.setAltezzaMaxPagina(limit);
        QList<int> got;
        for (int h : heights) {
            q.AggiungiUnita(block(h));
            got << q.NumPagineGenerate();
        }
        QCOMPARE(got, pages);
        QCOMPARE(q.NumRecordAggiunti(), heights.size());
        QCOMPARE(q.ComboPagine()->count(), pages.last());
    }

    // The height kept unit by unit is the height of the whole page laid out
    // at once, for rows of a table, paragraphs and tables side by side, on
    // the first page and on the pages after it.
    void unitHeightsAddUpToThePage_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("table rows") << "rows";
        QTest::newRow("paragraphs") << "paras";
        QTest::newRow("tables") << "tables";
    }
    void unitHeightsAddUpToThePage() {
        QFETCH(QString, kind);
        ReportComposer c;
        if (kind == QLatin1String("rows")) {
            c.intestazione = kHead;
            c.intestazionePagina = kPageHeader;
            c.intestazionePaginaInf = kPageFooter;
            c.intestazioneInf = kTail;
            c.separatorePagina = kSeparator;
        }
        c.altezzaMaxPagina = 500;
        for (int i = 0; i < 60; ++i) {
            QString unit;
            if (kind == QLatin1String("rows"))
                unit = row(i);
            else if (kind == QLatin1String("paras"))
                unit = QStringLiteral("<p>Paragrafo %1 %2</p>")
                           .arg(i)
                           .arg(QStringLiteral("testo ").repeated(i * 3));
            else
                unit =
                    QStringLiteral("<table border='1' width='100%'><tr><td>%1</td></tr></table><br>").arg(i);
            c.add(unit);
            QVERIFY2(qAbs(c.pageHeight() - c.layoutHeight(c.measuringDocument(c.corpo()))) < 0.5,
                     qPrintable(QStringLiteral("unit %1").arg(i)));
        }
        QVERIFY(c.pages() >= 3);
    }

    // Units of one height key take the height laid out for the key's first
    // unit; the check now and then that finds a unit of the key laid out
    // otherwise turns the keys off, and from it on every unit is laid out.
    void heightKeysUntilACheckDisagrees() {
        ReportComposer c;
        c.altezzaMaxPagina = 100000;
        for (int i = 0; i < 64; ++i)
            c.add(block(10), QStringLiteral("k"));
        QVERIFY(c.keysTrusted());
        QCOMPARE(c.unitsByKey(), 63);
        c.add(block(50), QStringLiteral("k")); // checked: not the key's height
        QVERIFY(!c.keysTrusted());
        c.add(block(30), QStringLiteral("k"));
        QCOMPARE(c.unitsByKey(), 63);
        QVERIFY(qAbs(c.pageHeight() - c.layoutHeight(c.measuringDocument(c.corpo()))) < 0.5);
    }

    // The assembled report: one page without break marker; several pages
    // with a break after every page but the last; pages kept in the private
    // folder, which ResettaValori empties and the control's end removes.
    void assembledReportAndItsFiles() {
        QString folder;
        {
            Quorvel_ML q;
            folder = q.CartellaTemporanea();
            QVERIFY(!folder.isEmpty());
            QVERIFY(QFileInfo(folder).absoluteFilePath().startsWith(QDir::tempPath()));
            QCOMPARE(QFile::permissions(folder) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                     QFileDevice::Permissions());

            setListParts(q);
            q.AggiungiUnita(row(1));
            q.VisualizzaContenuto();
            QVERIFY(!QFile::exists(folder + "/Corpo.htm"));
            QCOMPARE(q.Composizione().reportText(), kHead + QString(kPageHeader).remove(kSeparator) +
                                                        "<a name='1'></a>" + row(1) + kPageFooter + kTail +
                                                        "\r\n");

            q.ResettaValori();
            QVERIFY(!QFile::exists(folder + "/Stampa.htm"));
            setListParts(q);
            for (int i = 0; i < 120; ++i)
                q.AggiungiUnita(row(i));
            const int pages = q.NumPagineGenerate();
            QVERIFY(pages >= 3);
            QVERIFY(QFile::exists(folder + "/Corpo.htm"));
            q.VisualizzaContenuto();
            const QString report = q.Composizione().reportText();
            QCOMPARE(QFile(folder + "/Stampa.htm").size() > 0, true);
            QCOMPARE(report.count(kSeparator), pages - 1);
            for (int p = 2; p <= pages; ++p)
                QVERIFY(report.contains(QStringLiteral("<a name='%1'></a>").arg(p)));
            // Lines of the closed pages are trimmed and joined.
            QVERIFY(report.contains(QStringLiteral("<tr><td class='B'>0</td><td class='B'>Oggetto")));
            QVERIFY(report.endsWith(kPageFooter + kTail + "\r\n"));
            QCOMPARE(q.PaginaMostrata(), 1);
            q.ResettaValori();
            QVERIFY(!QFile::exists(folder + "/Corpo.htm"));
        }
        QVERIFY(!QFileInfo::exists(folder));
    }

    // The preview is read as the text it shows: the marks Qt's document keeps
    // where a table begins and ends never reach a screen reader, and each
    // offset stays the position of the character shown.
    void previewReadWithoutMarkers() {
        Quorvel_ML q;
        setListParts(q);
        for (int i = 0; i < 3; ++i)
            q.AggiungiUnita(row(i));
        q.VisualizzaContenuto();
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(q.Vista());
        QVERIFY(i && i->textInterface());
        QAccessibleTextInterface *t = i->textInterface();
        const int n = t->characterCount();
        const QString letto = t->text(0, n);
        QCOMPARE(letto.size(), n);
        QVERIFY(letto.contains(QStringLiteral("Oggetto parola")));
        for (const QChar segno : {QChar(0xFDD0), QChar(0xFDD1), QChar(QChar::ParagraphSeparator)})
            QVERIFY2(!letto.contains(segno), qPrintable(QString::number(segno.unicode(), 16)));
        const int dove = letto.indexOf(QStringLiteral("Oggetto parola"));
        QTextCursor c(q.Vista()->document());
        c.setPosition(dove);
        c.setPosition(dove + 14, QTextCursor::KeepAnchor);
        QCOMPARE(c.selectedText(), QStringLiteral("Oggetto parola"));
        int da = 0, a = 0;
        QVERIFY(t->textAtOffset(dove, QAccessible::LineBoundary, &da, &a)
                    .contains(QStringLiteral("Oggetto parola")));
        QVERIFY(!t->textAtOffset(dove, QAccessible::LineBoundary, &da, &a).contains(QChar(0xFDD0)));
        QCOMPARE(i->role(), QAccessible::StaticText);
    }

    // The page combo jumps to a page; typing selects only listed pages.
    void ComboPagine() {
        Quorvel_ML q;
        setListParts(q);
        for (int i = 0; i < 200; ++i)
            q.AggiungiUnita(row(i));
        q.VisualizzaContenuto();
        const int pages = q.NumPagineGenerate();
        QVERIFY(pages >= 4);
        q.VaiAPagina(3);
        QCOMPARE(q.PaginaMostrata(), 3);
        QVERIFY(q.Composizione().pageDocument(3).contains(QStringLiteral("<a name='3'></a>")));
        QVERIFY(!q.Composizione().pageDocument(3).contains(kSeparator));

        QLineEdit *edit = q.ComboPagine()->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_2);
        QCOMPARE(q.PaginaMostrata(), 2);
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(q.PaginaMostrata(), 2);
    }

    void autoFind_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("typed over a selection") << "1" << 0 << 1 << int('1') << 0 << false;
        QTest::newRow("completes a longer number") << "1" << 0 << 1 << int('1') << 0 << false;
        QTest::newRow("appended to the text") << "1" << 1 << 0 << int('2') << 11 << false;
        QTest::newRow("no page begins so") << "3" << 1 << 0 << int('9') << -1 << false;
        QTest::newRow("backspace at the start empties") << "12" << 1 << 0 << 8 << -1 << true;
        QTest::newRow("backspace shortens") << "12" << 2 << 0 << 8 << 0 << false;
        QTest::newRow("enter is swallowed") << "1" << 1 << 0 << 13 << -1 << false;
    }
    void autoFind() {
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(int, key);
        QFETCH(int, index);
        QFETCH(bool, cleared);
        QStringList items;
        for (int i = 1; i <= 12; ++i)
            items << QString::number(i);
        const auto r = vlt::quorvel::AutoFind(items, text, selStart, selLength, key);
        QCOMPARE(r.index, index);
        QCOMPARE(r.clear, cleared);
    }

    // Page setup: millimetres become inch texts; setting one value applies
    // all six; a later report that sets none keeps what is applied.
    void pageSetup() {
        QCOMPARE(vlt::quorvel::PollicieDaMillimetri(19), QStringLiteral("0.74803"));
        QCOMPARE(vlt::quorvel::PollicieDaMillimetri(0), QStringLiteral("0"));
        QCOMPARE(vlt::quorvel::PollicieDaMillimetri(254), QStringLiteral("10"));

        Quorvel_ML q;
        QCOMPARE(q.ImpostazioniApplicate().header, QStringLiteral("&w&bPage &p of &P"));
        QCOMPARE(q.ImpostazioniApplicate().marginTop, QStringLiteral("0.75"));
        q.setMargineSuperioreIE(19);
        q.AggiungiUnita(block(10));
        q.VisualizzaContenuto();
        auto s = q.ImpostazioniApplicate();
        QCOMPARE(s.marginTop, QStringLiteral("0.74803"));
        QCOMPARE(s.marginLeft, QStringLiteral("0"));
        QCOMPARE(s.header, QString());
        q.ResettaValori();
        q.AggiungiUnita(block(10));
        q.VisualizzaContenuto();
        QCOMPARE(q.ImpostazioniApplicate().marginTop, QStringLiteral("0.74803"));

        vlt::quorvel::ContestoPagina ctx;
        ctx.title = QStringLiteral("Registro");
        ctx.page = 2;
        ctx.pages = 5;
        auto t = vlt::quorvel::EspandiCodici(QStringLiteral("&w&bPage &p of &P"), ctx);
        QCOMPARE(t.left, QStringLiteral("Registro"));
        QCOMPARE(t.centre, QStringLiteral("Page 2 of 5"));
        t = vlt::quorvel::EspandiCodici(QStringLiteral("a && b&b&bp. &p"), ctx);
        QCOMPARE(t.left, QStringLiteral("a & b"));
        QCOMPARE(t.right, QStringLiteral("p. 2"));
    }

    // A report printed to a PDF file: one sheet per composed page, an
    // oversized unit running on over two sheets; the file is well formed.
    void printsToPdf() {
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("report.pdf"));
        Quorvel_ML q;
        q.setPreparaStampante([&](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            p.setPageSize(QPageSize(QPageSize::A4));
        });
        setListParts(q);
        for (int i = 0; i < 90; ++i)
            q.AggiungiUnita(row(i));
        q.AggiungiUnita(QStringLiteral("<tr><td colspan='2'><img width='4' height='1800'></td></tr>"));
        q.AggiungiUnita(row(90));
        q.VisualizzaContenuto();
        const int pages = q.NumPagineGenerate();
        QVERIFY(pages >= 4);
        q.StampaSuPredefinita();
        QVERIFY(QFileInfo(pdf).size() > 0);

        if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("qpdf or pdfinfo missing");
        int code = 0;
        const QString check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &code);
        QVERIFY2(code == 0, qPrintable(check));
        const QString info = run(QStringLiteral("pdfinfo"), {pdf}, &code);
        QCOMPARE(code, 0);
        const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        QVERIFY(m.hasMatch());
        QCOMPARE(m.captured(1).toInt(), pages + 1); // the oversized unit takes two sheets
    }

    // A printer that cannot be opened is told in the program's words, not
    // as an error report.
    void noPrinterToldInTheProgramsWords() {
        Quorvel_ML q;
        q.setPreparaStampante([&](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(QStringLiteral("/nessuna/cartella/report.pdf"));
        });
        setListParts(q);
        q.AggiungiUnita(row(1));
        q.VisualizzaContenuto();
        vlt::dialogs::Script script;
        q.StampaSuPredefinita();
        QCOMPARE(script.texts(), QStringList{QStringLiteral("Stampante non disponibile")});
        QCOMPARE(script.shown().first().icon, int(vlt::dialogs::Exclamation));
    }

    // Saving writes the report in the pages' code page, keeping the rest as
    // references; nothing is saved before anything was composed.
    void savesAsHtm() {
        QTemporaryDir out;
        vlt::dialogs::Script script;
        Quorvel_ML q;
        q.SalvaPaginaConNome();
        QCOMPARE(script.shown().size(), 0);

        q.AggiungiUnita(QStringLiteral("<p>Caffè 5 € Ω</p>"));
        q.VisualizzaContenuto();
        const QString path = out.filePath(QStringLiteral("report"));
        script.text(path);
        q.SalvaPaginaConNome();
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().text, QStringLiteral("Esporta il report"));
        QFile f(path + ".htm");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.contains("Caff\xE8 5 \x80 &#937;"));

        script.text(out.filePath(QStringLiteral("no/such/folder/x.htm")));
        q.SalvaPaginaConNome();
        QCOMPARE(script.shown().size(), 3);
        // Titled as every routine's failure, the report behind the details.
        QCOMPARE(script.shown().last().title, QStringLiteral("Errore"));
        QCOMPARE(script.shown().last().text,
                 QStringLiteral("L'operazione non è riuscita: il motivo è nei dettagli."));
        QVERIFY(!script.shown().last().detail.isEmpty());
    }

    // Long reports tell their progress and can be cancelled.
    void progressAndCancel() {
        Quorvel_ML q;
        QSignalSpy progress(&q, &Quorvel_ML::Avanzamento);
        QVERIFY(q.AggiungiUnita(block(10)));
        QCOMPARE(progress.size(), 1);
        q.AnnullaComposizione();
        QVERIFY(!q.AggiungiUnita(block(10)));
        QCOMPARE(q.NumRecordAggiunti(), 1);
        q.ResettaValori();
        QVERIFY(q.AggiungiUnita(block(10)));
    }

    // A report's titles are units, not records: its count is the rows it
    // prints, until the next report.
    void titlesNotCounted() {
        Quorvel_ML q;
        q.ResettaValori();
        q.setUnitaDiTitolo(2);
        for (int i = 0; i < 5; ++i)
            QVERIFY(q.AggiungiUnita(block(10)));
        QCOMPARE(q.NumRecordAggiunti(), 3);
        q.VisualizzaContenuto();
        QCOMPARE(q.findChild<QLabel *>("lblRecord")->text(), QStringLiteral("Record: 3"));
        q.ResettaValori();
        QVERIFY(q.AggiungiUnita(block(10)));
        QCOMPARE(q.NumRecordAggiunti(), 1);
    }

    // Labels and commands follow the language and the composing state.
    void captionsAndCommands() {
        Quorvel_ML q;
        q.CambiaLingua(m_lang.filePath(QStringLiteral("lang")));
        q.AggiungiUnita(block(10));
        q.AggiungiUnita(block(10));
        q.DisabilitaComandi();
        QVERIFY(!q.ComboPagine()->isEnabled());
        q.AbilitaComandi();
        QVERIFY(q.ComboPagine()->isEnabled());
        QCOMPARE(q.findChild<QLabel *>(QStringLiteral("lblRecord"))->text(), QStringLiteral("Record: 2"));
        QCOMPARE(q.findChild<QLabel *>(QStringLiteral("lblNumPagineGenerate"))->text(),
                 QStringLiteral("Pagine: 1"));
        QCOMPARE(q.findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Vai a pagina:"));
    }

private:
    QTemporaryDir m_lang;
};

QTEST_MAIN(TstQuorvel)
#include "tst_quorvel.moc"
