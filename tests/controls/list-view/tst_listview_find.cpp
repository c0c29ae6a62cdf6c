// Find by pattern, sort by a header click, column statistics, and the texts
// the list shows for stored values.

#include "ListViewWorld.h"

#include "controls/list-view/SorvaneTesti.h"
#include "platform/db/Recordset.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QRadioButton>

using namespace vlt;

namespace {

// Rows in ascending order, whatever order the selection model gives them in, so that results can
// be compared with plain lists. selectedRows() reports only rows selected across all columns.
QList<int> selectedRows(const Sorvane8_ML &c) {
    QList<int> rows;
    for (const QModelIndex &i : c.lstv->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

class TstListViewFind : public QObject {
    Q_OBJECT
private slots:
    void patterns_data();
    void patterns();
    void shownTexts_data();
    void shownTexts();
    void findSelectsMatchingRows();
    void headerClickSortsInTheDatabase();
    void statistics();
};

// A pattern has to cover the whole text; a partial match needs stars. Letter case is left to
// findSelectsMatchingRows, as text and pattern agree in case here.
void TstListViewFind::patterns_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("match");
    QTest::newRow("plain word, whole cell") << "ROSSI"
                                            << "ROSSI" << true;
    QTest::newRow("plain word is not contains") << "MARIO ROSSI"
                                                << "ROSSI" << false;
    QTest::newRow("between stars") << "MARIO ROSSI SRL"
                                   << "*ROSSI*" << true;
    QTest::newRow("star at the end") << "ROSSI"
                                     << "RO*" << true;
    QTest::newRow("question mark one char") << "ROSSI"
                                            << "R?SSI" << true;
    // A question mark stands for exactly one character, so a text one letter short fails.
    QTest::newRow("question mark not zero chars") << "RSSI"
                                                  << "R?SSI" << false;
    QTest::newRow("number sign digit") << "PROT 12"
                                       << "PROT ##" << true;
    QTest::newRow("number sign not a letter") << "PROT 1A"
                                              << "PROT ##" << false;
    QTest::newRow("set") << "CASA"
                         << "[BC]ASA" << true;
    QTest::newRow("range") << "MASA"
                           << "[A-M]ASA" << true;
    QTest::newRow("range outside") << "PASA"
                                   << "[A-M]ASA" << false;
    // An exclamation mark, not a caret, negates a set.
    QTest::newRow("negated set") << "PASA"
                                 << "[!A-M]ASA" << true;
    QTest::newRow("negated set inside") << "CASA"
                                        << "[!A-M]ASA" << false;
    // The empty pattern is a way to find empty cells: it matches the empty text and nothing
    // longer.
    QTest::newRow("empty pattern, empty cell") << ""
                                               << "" << true;
    QTest::newRow("empty pattern, filled cell") << "X"
                                                << "" << false;
    // Number columns are padded on the left in the list, and the search sees that padding. Without
    // a leading star the blanks make the match fail.
    QTest::newRow("padded number needs a star") << "            12,50"
                                                << "12,50" << false;
    QTest::newRow("padded number with star") << "            12,50"
                                             << "*12,50" << true;
    // Dots and brackets of this kind must be taken literally; the next row shows the dot matching
    // no other character.
    QTest::newRow("regex characters are plain") << "A.B(C)"
                                                << "A.B(C)" << true;
    QTest::newRow("dot is not a wildcard") << "AXB"
                                           << "A.B" << false;
    // There is no C in the text, so a matcher that tries every way of sharing the letters among
    // the stars would take very long before it could say no.
    QTest::newRow("many stars") << "AAAAAAAAAAAAAAAAAAAAAAAAAAAAB"
                                << "*A*A*A*A*A*A*C" << false;
}

void TstListViewFind::patterns() {
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, match);
    QCOMPARE(sorvane::CorrispondeAlModello(text, pattern), match);
}

// The tipo values are those a column has in TipoCampo: 1 for numbers, 2 for dates, 0 when none is
// set.
void TstListViewFind::shownTexts_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("shown");
    // 19 blanks and the digit 5 make up the 20 characters of a number column.
    const QString pad19 = QString(19, ' ');
    QTest::newRow("number column pads to 20") << QVariant(5) << "" << 1 << pad19 + "5";
    // The 25 letters a to y are cut from the left: a to e go, and the 20 from f to y stay.
    QTest::newRow("long text keeps its last 20")
        << QVariant("abcdefghijklmnopqrstuvwxy") << "" << 1 << "fghijklmnopqrstuvwxy";
    // A Null gives an empty text, not 20 blanks, so an empty search pattern can still find it.
    QTest::newRow("null number shows nothing") << QVariant(QMetaType::fromType<double>()) << "" << 1 << "";
    QTest::newRow("plain double, Italian") << QVariant(1234.5) << "" << 0 << "1234,5";
    // Rounded to the mask's two decimals, with the locale's comma. Thousands are grouped only when
    // the mask asks for it, as in the next row.
    QTest::newRow("currency mask") << QVariant(1234.567) << "\"€\" 0.00" << 0 << "€ 1234,57";
    QTest::newRow("grouped") << QVariant(1234567.891) << "#,##0.00" << 0 << "1.234.567,89";
    // The minus sign goes before the currency sign, not between it and the digits.
    QTest::newRow("negative currency") << QVariant(-3.5) << "\"€\" 0.00" << 0 << "-€ 3,50";
    // Without a mask, a time of midnight is left out; the next row shows that any other time is
    // kept.
    QTest::newRow("stored date, plain") << QVariant("2024-02-29 00:00:00") << "" << 2 << "29/02/2024";
    QTest::newRow("stored date with time")
        << QVariant("2024-02-29 13:45:07") << "" << 2 << "29/02/2024 13:45:07";
    QTest::newRow("date pattern") << QVariant("2024-02-09 08:05:03") << "dd/mm/yyyy" << 2 << "09/02/2024";
    // Case matters here: mm after the year is the month, while MM after the hours is the minutes.
    QTest::newRow("sort key pattern")
        << QVariant("2024-02-09 08:05:03") << "yyyymmddHHMMSS" << 2 << "20240209080503";
    // With tipo 0 the date mask alone makes the stored text be read as a date; nn stands for
    // minutes.
    QTest::newRow("hours and minutes") << QVariant("2024-02-09 08:05:03") << "hh:nn" << 0 << "08:05";
    // A text made of digits must not turn into a number, or the code would show as 42.
    QTest::newRow("code keeps zeros") << QVariant("00042") << "" << 0 << "00042";
}

void TstListViewFind::shownTexts() {
    // No ListViewWorld is made here, so the test sets the locale itself. Otherwise the commas and
    // points expected would depend on the machine and on which tests ran before.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(int, tipo);
    QFETCH(QString, shown);
    QCOMPARE(sorvane::TestoMostrato(value, format, tipo), shown);
}

void TstListViewFind::findSelectsMatchingRows() {
    ListViewWorld w;
    dialogs::Script boxes;
    // Rows 1 and 3 differ only in letter case, row 2 merely contains the word, and row 5 has a
    // Null text for the empty pattern.
    QVERIFY(w.conn.exec("INSERT INTO Voci (IDVoce, Oggetto, Importo, Codice) VALUES "
                        "(1, 'Rossi', 10, 'A1'), (2, 'Mario Rossi', 20, 'B2'), (3, 'rossi', 30.5, NULL), "
                        "(4, 'Bianchi', 12.5, 'A2'), (5, NULL, 40, 'C9')"));
    auto c = w.list("sorvaneFind", 400, false);
    c->PopulateList();
    QCOMPARE(c->righe()->rowCount(), 5);
    // Works the search as a user would, through the combo box, the text field and the button.
    // Column indexes count from 0 without the key: 0 is Oggetto, 2 Importo, 3 Codice.
    auto find = [&](int column, const QString &pattern) {
        c->cmbCercaIn->setCurrentIndex(column);
        c->txtRicerca->setText(pattern);
        c->cmdTrova_Click();
        return selectedRows(*c);
    };
    // Case is ignored, so both spellings match, but "Mario Rossi" needs the stars of the next
    // search. Each search replaces the selection of the one before.
    QCOMPARE(find(0, "rossi"), QList<int>({0, 2}));
    QCOMPARE(find(0, "*ROSSI*"), QList<int>({0, 1, 2}));
    // A Null cell is shown as empty text and so matches the empty pattern.
    QCOMPARE(find(0, ""), QList<int>({4}));
    // The cell shows blanks, the currency sign and then 12,50, so only the pattern with a star
    // reaches it.
    QCOMPARE(find(2, "*12,50"), QList<int>({3}));
    QCOMPARE(find(2, "12,50"), QList<int>());
    // A1, B2 and A2 match; C9 lies outside the range and the Null code has no character to match.
    QCOMPARE(find(3, "[a-b]#"), QList<int>({0, 1, 3}));
    // No column chosen: nothing changes.
    find(0, "Bianchi");
    c->cmbCercaIn->setCurrentIndex(-1);
    c->txtRicerca->setText("Rossi");
    c->cmdTrova_Click();
    // Row 3, "Bianchi", is still selected from the search before.
    QCOMPARE(selectedRows(*c), QList<int>({3}));
    QCOMPARE(boxes.shown().size(), 0);
}

void TstListViewFind::headerClickSortsInTheDatabase() {
    ListViewWorld w;
    dialogs::Script boxes;
    QVERIFY(w.fill(3));
    auto c = w.list("sorvaneSort");
    c->PopulateList();
    c->MoveToFirstPage();
    // The page size is known only once a list is shown, so three rows are loaded first. The next
    // fill adds 3 * ps rows from key 4 on, 3 * ps + 3 in all, which spill over onto a fourth page.
    const int ps = c->PageSize();
    QVERIFY(w.fill(3 * ps, 4));
    c->PopulateList();
    const int n = c->RecordCount();
    // A header click on an empty list changes nothing.
    {
        auto empty = w.list("sorvaneEmptySort", 400, true, "SELECT IDVoce, Oggetto FROM Voci WHERE 1 = 0");
        empty->PopulateList();
        empty->lstv_ColumnClick(0);
        // -1 means that no sort column was set.
        QCOMPARE(empty->rst()->sortColumn(), -1);
    }
    // The first click sorts descending, every click flips the one direction.
    c->lstv_ColumnClick(2); // amount
    // TagRole holds the row's key. The amount is 2.5 times the key, so the largest amount belongs
    // to row n. That row was not on the page shown before, so finding it first proves that the
    // whole result was sorted.
    QCOMPARE(c->righe()->data(c->righe()->index(0, 0), sorvane::TagRole).toInt(), n);
    c->lstv_ColumnClick(2);
    QCOMPARE(c->righe()->data(c->righe()->index(0, 0), sorvane::TagRole).toInt(), 1);
    // Empty dates sort where the backend's index holds Null: smallest on
    // SQLite, largest on the server.
    c->lstv_ColumnClick(1); // date, descending: latest first, empty dates last on SQLite
    // This is the third click overall, so the shared direction is descending again although the
    // column is new.
    QCOMPARE(c->rst()->sortOrder(), Qt::DescendingOrder);
    QStringList dates = ListViewWorld::column(*c, 1);
    QCOMPARE(dates.first(), c->righe()->data(c->righe()->index(0, 1)).toString());
    // Every tenth row has no date. In descending order those rows come first on the server and
    // last on SQLite, which the last page confirms below.
    QCOMPARE(dates.first().isEmpty(), !w.sqlite());
    c->imgUltimaPagina_Click();
    dates = ListViewWorld::column(*c, 1);
    QCOMPARE(dates.last().isEmpty(), w.sqlite());
    c->lstv_ColumnClick(1); // ascending: empty dates first, then in date order across pages
    c->GoToPage(2);
    QList<int> keys;
    for (int r = 0; r < c->righe()->rowCount(); ++r)
        keys << c->righe()->data(c->righe()->index(r, 0), sorvane::TagRole).toInt();
    QList<int> expected;
    // The same database gives the expected order, so Null dates fall in the right place on either
    // backend. IDVoce settles the order among rows without a date, and the limit and offset cut
    // out exactly page 2.
    const auto rs =
        w.conn.query("SELECT IDVoce FROM Voci ORDER BY DataVoce, IDVoce LIMIT ? OFFSET ?", {ps, ps});
    for (int i = 0; i < rs.RecordCount(); ++i)
        expected << rs.row(i).at(0).toInt();
    QCOMPARE(keys, expected);
    c->imgPrimaPagina_Click();
    QCOMPARE(ListViewWorld::column(*c, 1).first().isEmpty(), w.sqlite());
    // Sorting keeps the page shown and sorts the whole result, not just the page.
    c->GoToPage(2);
    c->lstv_ColumnClick(0);
    QCOMPARE(c->AbsolutePage(), 2);
    const QStringList page2 = ListViewWorld::column(*c, 0);
    // Skipping ps rows of the descending order leads to the first row of page 2. The texts sort as
    // texts, so the database is asked instead of working out a number.
    const QVariant firstOnPage2 =
        w.conn.scalar("SELECT Oggetto FROM Voci ORDER BY Oggetto DESC, IDVoce DESC LIMIT 1 OFFSET ?", {ps});
    QCOMPARE(page2.first(), firstOnPage2.toString());
    QCOMPARE(boxes.shown().size(), 0);
}

void TstListViewFind::statistics() {
    ListViewWorld w;
    QVERIFY(w.conn.exec("INSERT INTO Voci (IDVoce, Oggetto, DataVoce, Importo) VALUES "
                        "(1, 'a', '2024-01-01 00:00:00', 10), (2, 'b', NULL, NULL), "
                        "(3, 'c', '2024-01-03 00:00:00', 2.5), (4, 'd', NULL, 7.25)"));
    auto c = w.list("sorvaneStats", 400, false);
    c->PopulateList();
    dialogs::Script boxes;
    // Clears the boxes first, so value(0) is the box of this call, or an empty one if none
    // appeared. The edit text is set as well, because findText gives -1 for a name not in the
    // list.
    auto stats = [&](const QString &column) {
        boxes.clear();
        c->cmbCercaIn->setCurrentIndex(c->cmbCercaIn->findText(column));
        c->cmbCercaIn->setEditText(column);
        c->cmdSomma_Click();
        return boxes.shown().value(0);
    };
    // Numbers: sum, count of filled cells, average over them, min and max, in the column's format.
    dialogs::ShownBox b = stats("Importo");
    // In the world's language file most texts are just T and their number, so the expected strings
    // show which entry was used: T28 is LE28.
    QCOMPARE(b.title, QString("T28"));
    QCOMPARE(b.icon, int(dialogs::Information));
    // 10 + 2.5 + 7.25 = 19.75 over three filled cells; the Null is not counted, so the average is
    // 19.75 / 3 = 6.58 and not 19.75 / 4.
    QCOMPARE(b.text,
             QString("T20 Importo T21 € 19,75\r\nT22\r\nT23 3\r\nT24 € 6,58\r\nT25 € 2,50\r\nT26 € 10,00"));
    // Only the selected rows.
    c->optSelezionati->setChecked(true);
    // Row index 2 is key 3, with the amount 2.5.
    c->lstv->selectionModel()->select(c->righe()->index(2, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    b = stats("Importo");
    // For a selection the heading uses T27 in place of T21, and the T22 line is dropped.
    QCOMPARE(b.text, QString("T20 Importo T27 € 2,50\r\nT23 1\r\nT24 € 2,50\r\nT25 € 2,50\r\nT26 € 2,50"));
    c->lstv->selectionModel()->clearSelection();
    b = stats("Importo");
    // With nothing selected the count is 0, and the average must come out as zero without a
    // division by it.
    QCOMPARE(b.text, QString("T20 Importo T27 € 0,00\r\nT23 0\r\nT24 € 0,00\r\nT25 € 0,00\r\nT26 € 0,00"));
    c->optTutti->setChecked(true);
    // Dates and texts are no numbers.
    b = stats("Data");
    QCOMPARE(b.icon, int(dialogs::Exclamation));
    QCOMPARE(b.title, QString("T02"));
    // The second line is put together from LE06, the number of rows and LE07.
    QCOMPARE(b.text, QString("T04\r\nSono presenti 4 record"));
    b = stats("Oggetto");
    QCOMPARE(b.text, QString("T04\r\nSono presenti 4 record"));
    // No column chosen.
    b = stats("");
    QCOMPARE(b.text, QString("T05\r\nSono presenti 4 record"));
    // A header name nobody has: an error box, no statistics.
    c->cmbCercaIn->setCurrentIndex(-1);
    // The text is typed in with no item chosen, which leads to another path than the empty text
    // above.
    c->cmbCercaIn->setEditText("Nessuna");
    boxes.clear();
    c->cmdSomma_Click();
    QCOMPARE(boxes.shown().size(), 1);
    QVERIFY(boxes.shown()[0].detail.startsWith("Sorvane6 cmdSomma_Click \rErr = 9  "));
    QCOMPARE(boxes.shown()[0].text, QString("Non riuscito"));
    QCOMPARE(boxes.shown()[0].icon, int(dialogs::Critical));
    // A number column holding a text that is no number (which only SQLite
    // stores) stops with a type mismatch.
    if (!w.sqlite())
        return;
    // SQLite keeps a text in a numeric column when it can't convert it; the server would refuse
    // the update, hence the return above.
    QVERIFY(w.conn.exec("UPDATE Voci SET Importo = 'molto' WHERE IDVoce = 4"));
    // The list has to be filled again to pick up the changed value.
    c->PopulateList();
    b = stats("Importo");
    QVERIFY(b.detail.startsWith("Sorvane6 cmdSomma_Click \rErr = 13  "));
}

// Makes the application object the list widgets need and runs the slots, feeding each _data table
// to the test of the same name.
QTEST_MAIN(TstListViewFind)
#include "tst_listview_find.moc"
