// Composing a list report of 10,000 and 100,000 rows with the report control
// (each row measured on its own, the page never laid out again), beside the
// way that lays out the whole page being filled for every row, on 2,000 rows.
// The contact-list parts: a styled head, a table per page, one row a contact.
// Also: printing the 10,000-row report to a PDF file.

#include "controls/html-report/Quorvel_ML.h"

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>

using vlt::quorvel::Quorvel_ML;

namespace {

// The body is left open here and closed by kTail. The ParagrafoPagina rule gives a page break
// after each block that carries this class, which is the div kPageHeader opens.
const QString kHead = QStringLiteral(
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html>\r\n<head>\r\n"
    "<title>Elenco contatti</title>\r\n<style type=\"text/css\">\r\n<!--\r\n"
    ".TestoIntestazioni {\r\n   font-family: Arial, Helvetica, sans-serif;\r\n   font-size: 9px;\r\n}\r\n"
    ".BordoDXInf {\r\n   border-top-width: 1px;\r\n   border-right-width: 1px;\r\n   border-bottom-width: "
    "1px;\r\n"
    "   border-right-style: solid;\r\n   border-bottom-style: solid;\r\n   border-color: #000000;\r\n}\r\n"
    ".TabEsterna {\r\n   border: 1px solid #000000;\r\n   font-family: Arial, Helvetica, sans-serif;\r\n"
    "   font-size: 9px;\r\n}\r\n.ParagrafoPagina {page-break-after: "
    "always}\r\n-->\r\n</style>\r\n</head>\r\n<body>");
// Opens the div and the table that kPageFooter closes, so the rows set between the two make one
// complete page. The class attribute keeps its single quotes because compose() hands over exactly
// this text as the page separator; change one and the other must follow.
const QString kPageHeader =
    QStringLiteral("<div class='ParagrafoPagina'><table width='630' border='0' cellspacing='0' "
                   "cellpadding='0' class='TabEsterna'>\r\n"
                   "<tr align='center' bordercolor='#000000' bgcolor='#CCCCCC'>\r\n<td class='BordoDXInf' "
                   "width='175'>Nominativo</td>\r\n"
                   "<td class='BordoDXInf'>Indirizzo</td><td class='BordoDXInf'>Telefono</td><td "
                   "class='BordoDXInf'>E-mail</td>"
                   "<td class='BordoDXInf'>Codice fiscale</td></tr>\r\n");
const QString kPageFooter = QStringLiteral("</table></div>\r\n");
const QString kTail = QStringLiteral("</body>\r\n</html>\r\n");

QString row(int i) {
    return QStringLiteral("<tr><td class='BordoDXInf'>Contatto numero %1 S.r.l.</td>\r\n"
                          "<td class='BordoDXInf' nowrap>Via Roma %2<br>00100 Roma (RM) Italia</td>\r\n"
                          "<td class='BordoDXInf' nowrap> 06 %1</td>\r\n<td "
                          "class='BordoDXInf'>info%1@esempio.it</td>\r\n"
                          "<td class='BordoDXInf'>RSSMRA80A01H501U</td></tr>\r\n")
        .arg(i)
        .arg(i % 200 + 1);
}

// Builds the whole report from a reset control. The fixed parts and the separator are in place
// before the first row is added, and the content is shown once, after the last row.
void compose(Quorvel_ML &q, int rows) {
    q.ResettaValori();
    q.DisabilitaComandi();
    q.setIntestazione(kHead);
    q.setIntestazionePagina(kPageHeader);
    q.setIntestazionePaginaInf(kPageFooter);
    q.setIntestazioneInf(kTail);
    q.setSeparatorePagina(QStringLiteral("class='ParagrafoPagina'"));
    for (int i = 0; i < rows; ++i)
        q.AggiungiUnita(row(i));
    q.VisualizzaContenuto();
    q.AbilitaComandi();
}

void BM_ReportControl(benchmark::State &state) {
    const int rows = int(state.range(0));
    // Made outside the loop, so the time covers compose() and not the making of the control.
    Quorvel_ML q;
    for (auto _ : state)
        compose(q, rows);
    state.counters["pages"] = q.NumPagineGenerate();
    // The value is the rows of one iteration; the library multiplies it by the iterations and
    // divides by the time, so 10,000 rows in 2 seconds show as 5,000 per second.
    state.counters["rows_per_s"] =
        benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReportControl)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The whole page being filled laid out again for every row, the page closed
// when it grows past 1170 pixels.
void BM_WholePageEachRow(benchmark::State &state) {
    const int rows = int(state.range(0));
    QTextDocument doc;
    doc.setTextWidth(808);
    // Starts at 1 because the page being filled counts before any page is closed.
    int pages = 1;
    for (auto _ : state) {
        QString page;
        for (int i = 0; i < rows; ++i) {
            const QString unit = row(i);
            // The row is tried on the page before it is accepted. A page that takes 30 rows has
            // laid out 1 + 2 + ... + 30 = 465 of them by the time it is full.
            doc.setHtml(kHead + kPageHeader + page + unit + kPageFooter + kTail);
            // The first row is kept whatever its height, so no empty page is ever closed. A later
            // row that overflows is left out of the closed page and becomes the first of the next.
            if (i > 0 && doc.size().height() > 1170) {
                ++pages;
                page = unit;
            } else {
                page += unit;
            }
        }
    }
    state.counters["pages"] = pages;
    state.counters["rows_per_s"] =
        benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WholePageEachRow)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PrintToPdf(benchmark::State &state) {
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    Quorvel_ML q;
    // The callback sends the output to a file, so no real printer is needed. It holds dir by
    // reference, which is why dir is declared before q and outlives it.
    q.setPreparaStampante([&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(dir.filePath(QStringLiteral("report.pdf")));
    });
    // Composed before the loop, so only the printing is timed.
    compose(q, rows);
    for (auto _ : state)
        q.StampaSuPredefinita();
    state.counters["pages"] = q.NumPagineGenerate();
}
BENCHMARK(BM_PrintToPdf)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // Must come before QApplication, which picks its platform plugin when it is made. A platform
    // the user has chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
