// The spreadsheet export read back from the workbook's XML (cells, types,
// formats, widths) and handed to the desktop's opener.

#include "ListViewWorld.h"

#include "controls/list-view/SorvaneFoglio.h"
#include "platform/shell/Shell.h"

#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QXmlStreamReader>

using namespace vlt;

namespace {

// Runs the external unzip with -p, which writes the entry to standard output, so nothing is
// unpacked to disk. An entry that isn't in the workbook gives empty bytes, and the XML loops in
// readBook then find no elements.
QByteArray unzipped(const QString &zip, const QString &entry) {
    QProcess p;
    p.start("unzip", {"-p", zip, entry});
    p.waitForFinished(20000);
    return p.readAllStandardOutput();
}

// One c element of a sheet. For type "s" the value is an index into Book::strings, not the text
// itself; style is an index into Book::xfs.
struct Cell {
    QString type; // "s" shared string, "" number
    int style = 0;
    QString value;
};

// The lookups below go through value(), so asking for a cell that was not written gives an empty
// text and style 0 instead of a failure. To test that a cell is absent, use cells.contains().
struct Book {
    QMap<QString, Cell> cells;  // "A1" ->
    QStringList strings;        // shared strings
    QMap<int, double> widths;   // 1-based column -> width
    QList<QPair<int, int>> xfs; // style -> (numFmtId, fontId)
    QMap<int, QString> numFmts; // custom formats
    QList<bool> boldFonts;
    QString sheetName;
    QStringList sheetNames;

    QString text(const QString &ref) const {
        const Cell c = cells.value(ref);
        return c.type == "s" ? strings.value(c.value.toInt()) : c.value;
    }
    // Follows the chain a workbook uses: cell to style, style to fontId, fontId to the flag in
    // boldFonts. All three lists must therefore keep the order of styles.xml.
    bool bold(const QString &ref) const { return boldFonts.value(xfs.value(cells.value(ref).style).second); }
    // Ids 0 and 49 are built into the format and have no entry in numFmts, so they are named here.
    // Any other id without a custom code comes back as its number, for example "14".
    QString format(const QString &ref) const {
        const int id = xfs.value(cells.value(ref).style).first;
        return id == 49  ? QString("@")
               : id == 0 ? QString("General")
                         : numFmts.value(id, QString::number(id));
    }
};

// Reads four parts of the workbook, one after the other: the chosen sheet, the shared strings, the
// styles and the sheet names. Only the first depends on sheetNumber, which counts from 1.
Book readBook(const QString &path, int sheetNumber = 1) {
    Book b;
    QXmlStreamReader sheet(unzipped(path, QString("xl/worksheets/sheet%1.xml").arg(sheetNumber)));
    QString ref;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement())
            continue;
        const auto a = sheet.attributes();
        if (sheet.name() == u"c") {
            ref = a.value("r").toString();
            // The cell is entered when its start tag is met, before any value. A c element without
            // a v thus still counts for cells.contains(), so the "stays empty" checks demand that
            // no element was written at all.
            b.cells[ref] = Cell{a.value("t").toString(), a.value("s").toInt(), QString()};
        } else if (sheet.name() == u"v") {
            // A v belongs to the c opened last, which is why ref is kept outside the loop.
            b.cells[ref].value = sheet.readElementText();
        } else if (sheet.name() == u"col") {
            // One col element covers a span of columns, which may run to the sheet's last column.
            // The cap at 50 keeps such a span from filling the map: min 5, max 16384 adds only 5
            // to 50.
            for (int c = a.value("min").toInt(); c <= std::min(a.value("max").toInt(), 50); ++c)
                b.widths[c] = a.value("width").toDouble();
        }
    }
    // Cells refer to strings by position, so the order here must be the file's. This counts on one
    // t element for each shared string.
    QXmlStreamReader ss(unzipped(path, "xl/sharedStrings.xml"));
    while (!ss.atEnd()) {
        ss.readNext();
        if (ss.isStartElement() && ss.name() == u"t")
            b.strings << ss.readElementText();
    }
    QXmlStreamReader st(unzipped(path, "xl/styles.xml"));
    // The same tags occur in several places of styles.xml: xf also under cellStyleXfs, font also
    // in conditional styles. Only those inside cellXfs and fonts are numbered the way cells refer
    // to them, so the flags keep the others from shifting the indexes.
    bool inXfs = false, inFonts = false;
    while (!st.atEnd()) {
        st.readNext();
        if (st.isEndElement() && st.name() == u"cellXfs")
            inXfs = false;
        if (st.isEndElement() && st.name() == u"fonts")
            inFonts = false;
        if (!st.isStartElement())
            continue;
        const auto a = st.attributes();
        if (st.name() == u"numFmt")
            b.numFmts[a.value("numFmtId").toInt()] = a.value("formatCode").toString();
        else if (st.name() == u"cellXfs")
            inXfs = true;
        else if (st.name() == u"fonts")
            inFonts = true;
        else if (inXfs && st.name() == u"xf")
            b.xfs << qMakePair(a.value("numFmtId").toInt(), a.value("fontId").toInt());
        else if (inFonts && st.name() == u"font")
            b.boldFonts << false;
        else if (inFonts && st.name() == u"b")
            b.boldFonts.last() = true;
    }
    QXmlStreamReader wb(unzipped(path, "xl/workbook.xml"));
    while (!wb.atEnd()) {
        wb.readNext();
        if (wb.isStartElement() && wb.name() == u"sheet")
            b.sheetNames << wb.attributes().value("name").toString();
    }
    b.sheetName = b.sheetNames.value(0);
    return b;
}

} // namespace

class TstListViewExport : public QObject {
    Q_OBJECT
private slots:
    // A skip in initTestCase skips every test of the class, so a machine without unzip reports a
    // skip and not a row of failures.
    void initTestCase() {
        if (QStandardPaths::findExecutable("unzip").isEmpty())
            QSKIP("unzip is not installed");
    }
    void exportedWorkbookReadBack();
    void selectedRowsOnly();
    void openerFailureIsReported();
    void rowsBeyondASheetGoOnInFurtherSheets();
};

void TstListViewExport::exportedWorkbookReadBack() {
    ListViewWorld w;
    // Must come before the export, since it points TMPDIR at the world's folder; the startsWith
    // check below relies on it.
    w.useTempFolder();
    dialogs::Script boxes;
    shell::Recorder opener;
    // Row 1 fills every column, row 2 has a Null date and amount beside the longest text, and row
    // 3 has a negative amount, a date with a time of day and a Null code.
    QVERIFY(w.conn.exec("INSERT INTO Voci VALUES (1, 'Voce uno', '2024-03-02 00:00:00', 1234.5, '00042'), "
                        "(2, 'Una voce con un oggetto lungo', NULL, NULL, '7'), "
                        "(3, 'Tre', '2024-12-31 13:45:07', -3, NULL)"));
    // The key IDVoce gets no column in the sheet: the list's columns 1 to 4 land in A to D.
    auto c = w.list("sorvaneExport", 400, false);
    c->PopulateList();
    c->cmdEsportaInExcel_Click();
    // Checked before the opener, so that a failed export prints the text of its error box.
    QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.texts().join(" | ")));
    QCOMPARE(opener.opened.size(), 1);
    const QString file = opener.opened.first().toLocalFile();
    QVERIFY(file.startsWith(w.path("tmp")));
    QVERIFY(file.endsWith(".xlsx"));

    const Book b = readBook(file);
    QCOMPARE(b.sheetName, QString("Foglio1"));
    // Header: bold, right-aligned where the column is; texts as the list shows them.
    QCOMPARE(b.text("A1"), QString("Oggetto"));
    QCOMPARE(b.text("B1"), QString("Data"));
    QCOMPARE(b.text("C1"), QString("Importo"));
    QCOMPARE(b.text("D1"), QString("Codice"));
    QVERIFY(b.bold("A1") && b.bold("D1"));
    QVERIFY(!b.bold("A2"));
    // Texts stay text, leading zeros included.
    QCOMPARE(b.cells["A2"].type, QString("s"));
    QCOMPARE(b.text("A2"), QString("Voce uno"));
    QCOMPARE(b.text("D2"), QString("00042"));
    QCOMPARE(b.format("D2"), QString("@"));
    // Numbers are numbers, without the list's padding.
    QCOMPARE(b.cells["C2"].type, QString());
    // The list shows this amount as a padded text in its currency mask; the sheet must hold the
    // bare stored value.
    QCOMPARE(b.cells["C2"].value.toDouble(), 1234.5);
    QCOMPARE(b.cells["C4"].value.toDouble(), -3.0);
    QVERIFY(!b.cells.contains("C3")); // an empty amount stays empty
    // Dates are dates: serial day numbers with a date format.
    QCOMPARE(b.cells["B2"].type, QString());
    // Serial days: 1 January 2024 is 45292, and 2 March comes 31 + 29 + 1 = 61 days later, which
    // makes 45353.
    QCOMPARE(b.cells["B2"].value.toDouble(), 45353.0); // 2 March 2024
    QCOMPARE(b.format("B2"), QString("dd/mm/yyyy"));
    // The time is a fraction of the day: 13:45:07 is 49507 seconds, about 0.573. The tolerance of
    // 1e-6 days is under a tenth of a second, so a value one second off fails.
    QVERIFY(std::abs(b.cells["B4"].value.toDouble() - (45657.0 + (13 * 3600 + 45 * 60 + 7) / 86400.0)) <
            1e-6);
    // The column's own format has no time. A value with a time of day gets the longer format,
    // while B2, at midnight, keeps the short one.
    QCOMPARE(b.format("B4"), QString("dd/mm/yyyy hh:mm:ss"));
    // Widths follow the longest text of each column.
    QVERIFY(b.widths.value(1) >= QString("Una voce con un oggetto lungo").size());
    QVERIFY(b.widths.value(4) < b.widths.value(1));
    // 19 is the length of "31/12/2024 13:45:07", the longest date text in the column.
    QVERIFY(b.widths.value(2) >= 19);
    QVERIFY(!b.cells.contains("A5"));
}

void TstListViewExport::selectedRowsOnly() {
    ListViewWorld w;
    w.useTempFolder();
    dialogs::Script boxes;
    shell::Recorder opener;
    QVERIFY(w.fill(10));
    auto c = w.list("sorvaneExportSel", 400, false);
    c->PopulateList();
    c->optSelezionati->setChecked(true);
    // Select without Clear adds each row to those already selected. The indexes count from 0, so
    // 1, 4 and 7 are "Voce 2", "Voce 5" and "Voce 8", which must follow one another in the sheet
    // without gaps.
    for (int r : {1, 4, 7})
        c->lstv->selectionModel()->select(c->righe()->index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    c->cmdEsportaInExcel_Click();
    QCOMPARE(opener.opened.size(), 1);
    Book b = readBook(opener.opened.first().toLocalFile());
    QCOMPARE(b.text("A2"), QString("Voce 2"));
    QCOMPARE(b.text("A3"), QString("Voce 5"));
    QCOMPARE(b.text("A4"), QString("Voce 8"));
    QVERIFY(!b.cells.contains("A5"));
    // None selected: the header row alone.
    c->lstv->selectionModel()->clearSelection();
    // With the option still on "selected", an empty selection must not fall back to exporting the
    // whole list.
    c->cmdEsportaInExcel_Click();
    // The recorder keeps the first file too, so the second export is the last entry.
    b = readBook(opener.opened.last().toLocalFile());
    QCOMPARE(b.text("A1"), QString("Oggetto"));
    QVERIFY(!b.cells.contains("A2"));
    QCOMPARE(boxes.shown().size(), 0);
}

void TstListViewExport::openerFailureIsReported() {
    ListViewWorld w;
    w.useTempFolder();
    dialogs::Script boxes;
    shell::Recorder opener;
    // The workbook is still written; only the step of handing it to the desktop reports failure.
    opener.result = false;
    QVERIFY(w.fill(2));
    auto c = w.list("sorvaneExportKo", 400, false);
    c->PopulateList();
    c->cmdEsportaInExcel_Click();
    QCOMPARE(boxes.shown().size(), 1);
    // Only the start is compared, so the error number and its wording stay free.
    QVERIFY(boxes.shown()[0].detail.startsWith("Sorvane6 cmdEsportaInExcel \rErr = "));
    // This text and the title below come from the world's language file, keys AG44 and 0024.
    QCOMPARE(boxes.shown()[0].text, QString("Non riuscito"));
    QCOMPARE(boxes.shown()[0].icon, int(dialogs::Critical));
    QCOMPARE(boxes.shown()[0].title, QString("Errore"));
}

// A sheet holds a limited number of rows: the rest goes on in further
// sheets, each under its own header, and the progress reaches the end.
void TstListViewExport::rowsBeyondASheetGoOnInFurtherSheets() {
    ListViewWorld w;
    w.useTempFolder();
    QVERIFY(w.fill(2500));
    auto c = w.list("sorvaneExportSheets", 400, false);
    c->PopulateList();
    // ScriviFoglio takes the rows to write as a list of indexes, so all 2500 are named here, in
    // the order shown.
    QList<int> rows;
    for (int r = 0; r < c->righe()->rowCount(); ++r)
        rows << r;
    QCOMPARE(rows.size(), 2500);
    QList<QPair<qint64, qint64>> told;
    QString error;
    const QString file = w.path("tmp/fogli.xlsx");
    // Called directly and not through the button, because the last argument lowers the limit to
    // 1000 rows a sheet. With 2500 rows that gives sheets of 1000, 1000 and 500.
    QVERIFY2(vlt::sorvane::ScriviFoglio(
                 file, *c->righe(), rows, &error,
                 [&](qint64 done, qint64 total) { told << qMakePair(done, total); }, 1000),
             qPrintable(error));

    const Book first = readBook(file, 1);
    QCOMPARE(first.sheetNames, QStringList({"Foglio1", "Foglio2", "Foglio3"}));
    // lastRef is the last filled cell of column A and pastEnd the one just below it, which must
    // not exist.
    struct Expected {
        int sheet;
        QString lastRef, lastText, pastEnd;
    };
    // The limit counts data rows only: with the header, 1000 rows end at A1001 and the remaining
    // 500 at A501.
    for (const Expected &e :
         {Expected{1, "A1001", "Voce 1000", "A1002"}, Expected{2, "A1001", "Voce 2000", "A1002"},
          Expected{3, "A501", "Voce 2500", "A502"}}) {
        const Book b = readBook(file, e.sheet);
        QCOMPARE(b.text("A1"), QString("Oggetto"));
        QVERIFY(b.bold("A1"));
        // Numbering runs on across sheets: the third one starts at (3 - 1) * 1000 + 1, "Voce
        // 2001".
        QCOMPARE(b.text("A2"), QString("Voce %1").arg((e.sheet - 1) * 1000 + 1));
        QCOMPARE(b.text(e.lastRef), e.lastText);
        QVERIFY(!b.cells.contains(e.pastEnd));
        // Formats and widths are checked on each sheet, since a further sheet has to set them up
        // again.
        QCOMPARE(b.format("D2"), QString("@"));
        QVERIFY(b.widths.value(1) >= QString("Voce 2500").size());
    }
    QVERIFY(told.size() >= 2);
    QCOMPARE(told.last(), qMakePair(qint64(2500), qint64(2500)));
    // Progress may repeat a figure but must not go back.
    for (int i = 1; i < told.size(); ++i)
        QVERIFY(told[i].first >= told[i - 1].first);
}

// The list is a widget, so the test needs the application object this macro makes. The moc file is
// included below because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TstListViewExport)
#include "tst_listview_export.moc"
