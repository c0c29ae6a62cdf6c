// Filling the list page by page, the paging bar's window of links, loading
// all rows and back, and the failures the list reports itself.

#include "ListViewWorld.h"

#include "controls/list-view/ListRowsModel.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>

using namespace vlt;

namespace {

QStringList links(const Sorvane8_ML &c) {
    QStringList out;
    for (int i = 1; i <= 6; ++i)
        out << (c.lblPag[i]->isHidden() ? QString("-") : c.lblPag[i]->text());
    return out;
}

int boldLink(const Sorvane8_ML &c) {
    for (int i = 1; i <= 6; ++i)
        if (c.lblPag[i]->font().bold())
            return i;
    return -1;
}

// The page size once rows are shown; settles the size the later fills use.
int settle(Sorvane8_ML &c) {
    c.PopulateList();
    c.MoveToFirstPage();
    return c.PageSize();
}

} // namespace

class TstListViewPaging : public QObject {
    Q_OBJECT
private slots:
    void rowsThatFit_data();
    void rowsThatFit();
    void pagingEdges_data();
    void pagingEdges();
    void windowOfLinks();
    void loadAllAndBack();
    void largeResultCountedAfterItShows_data();
    void largeResultCountedAfterItShows();
    void largeResultCountedToItsCap_data();
    void largeResultCountedToItsCap();
    void iconsOfTheRowsOnScreen_data();
    void iconsOfTheRowsOnScreen();
    void refreshShowsRowsOfOthers();
    void lostSessionReopened();
    void failuresAreReportedNotThrown();
    void defaultQueryIsNeverRun();
    void rowsOnTheirWayAreNotNone();
};

void TstListViewPaging::rowsThatFit_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("columnsWidth");
    QTest::addColumn<int>("rows");
    QTest::newRow("empty list") << 3000 << 9000 << 0 << 0 << 0 << 11;
    QTest::newRow("rows of 255") << 3000 << 9000 << 255 << 2 << 4000 << 10;
    QTest::newRow("columns wider than the list") << 3000 << 4000 << 255 << 2 << 4000 << 9;
    QTest::newRow("never below one") << 500 << 9000 << 0 << 0 << 0 << 1;
}

void TstListViewPaging::rowsThatFit() {
    QFETCH(int, height);
    QFETCH(int, width);
    QFETCH(int, rowHeight);
    QFETCH(int, columns);
    QFETCH(int, columnsWidth);
    QFETCH(int, rows);
    QCOMPARE(sorvane::RigheVisibiliPer(height, width, rowHeight, columns, columnsWidth), rows);
}

void TstListViewPaging::pagingEdges_data() {
    QTest::addColumn<int>("extra"); // rows beyond whole pages: -1 none at all
    QTest::addColumn<int>("pages"); // whole pages
    QTest::newRow("empty") << -1 << 0;
    QTest::newRow("one row") << 1 << 0;
    QTest::newRow("one full page") << 0 << 1;
    QTest::newRow("last page partial") << 3 << 2;
}

void TstListViewPaging::pagingEdges() {
    QFETCH(int, extra);
    QFETCH(int, pages);
    ListViewWorld w;
    dialogs::Script boxes;
    QVERIFY(w.fill(3));
    auto c = w.list("sorvaneEdges");
    const int ps = settle(*c);
    QVERIFY(ps > 3);
    QVERIFY(w.conn.exec("DELETE FROM Voci"));
    const int n = extra < 0 ? 0 : pages * ps + extra;
    if (n > 0)
        QVERIFY(w.fill(n));
    QSignalSpy populated(c.get(), &Sorvane8_ML::PopulatedList);
    c->PopulateList();
    QCOMPARE(populated.count(), 1);
    QCOMPARE(c->RecordCount(), n);
    const int P = (n + ps - 1) / ps;
    QCOMPARE(c->PageCount(), P);
    QCOMPARE(c->righe()->rowCount(), std::min(n, ps));
    if (n == 0) {
        QCOMPARE(c->lblNumRecord->text(), QString("Nessun record"));
    } else if (n == 1) {
        QCOMPARE(c->lblNumRecord->text(), QString("Un record"));
        QCOMPARE(c->righe()->data(c->righe()->index(0, 0)).toString(), QString("Voce 1"));
        QCOMPARE(c->righe()->data(c->righe()->index(0, 0), sorvane::TagRole).toInt(), 1);
    }
    if (P < 2) {
        QVERIFY(c->lblCaricatutti->isHidden());
        QCOMPARE(links(*c), QStringList({"-", "-", "-", "-", "-", "-"}));
    } else {
        QCOMPARE(c->lblNumRecord->text(), QString("Sono presenti %1 record in %2 pagine").arg(n).arg(P));
        QVERIFY(!c->lblCaricatutti->isHidden());
    }
    // The last page holds what is left; a page past the end is the last one.
    c->GoToPage(P + 5);
    QCOMPARE(c->AbsolutePage(), std::max(P, 1));
    QCOMPARE(c->righe()->rowCount(), n == 0 ? 0 : n - (std::max(P, 1) - 1) * ps);
    if (n > 0)
        QCOMPARE(c->righe()->data(c->righe()->index(c->righe()->rowCount() - 1, 0)).toString(),
                 QString("Voce %1").arg(n));
    QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.texts().join(" | ")));
}

void TstListViewPaging::windowOfLinks() {
    ListViewWorld w;
    dialogs::Script boxes;
    QVERIFY(w.fill(3));
    auto c = w.list("sorvaneLinks");
    const int ps = settle(*c);
    QVERIFY(w.fill(20 * ps - 3, 4));
    c->PopulateList();
    c->MoveToFirstPage();
    QCOMPARE(c->PageCount(), 20);
    QCOMPARE(links(*c), QStringList({"1", "2", "3", "4", "5", "6"}));
    QCOMPARE(boldLink(*c), 1);
    QVERIFY(!c->lblPagine->isHidden());
    QVERIFY(c->imgPrecedente->isHidden() && c->imgPrimaPagina->isHidden());
    QVERIFY(!c->imgSuccessiva->isHidden() && !c->imgUltimaPagina->isHidden());

    c->lblPag_Click(7); // next window
    QCOMPARE(c->AbsolutePage(), 7);
    QCOMPARE(links(*c), QStringList({"7", "8", "9", "10", "11", "12"}));
    QCOMPARE(boldLink(*c), 1);
    QVERIFY(!c->imgPrecedente->isHidden() && !c->imgPrimaPagina->isHidden());
    QCOMPARE(c->righe()->data(c->righe()->index(0, 0)).toString(), QString("Voce %1").arg(6 * ps + 1));

    c->lblPag_Click(4); // a link: the page and the highlight move, the window stays
    QCOMPARE(c->AbsolutePage(), 10);
    QCOMPARE(links(*c), QStringList({"7", "8", "9", "10", "11", "12"}));
    QCOMPARE(boldLink(*c), 4);

    c->GoToPage(13);
    c->lblPag_Click(7); // from the window 13 to 18: the last six pages
    QCOMPARE(c->AbsolutePage(), 19);
    QCOMPARE(links(*c), QStringList({"15", "16", "17", "18", "19", "20"}));
    QCOMPARE(boldLink(*c), 5);
    QVERIFY(c->imgSuccessiva->isHidden() && c->imgUltimaPagina->isHidden());

    c->lblPag_Click(0); // previous window: the page before link 1, shown last
    QCOMPARE(c->AbsolutePage(), 14);
    QCOMPARE(links(*c), QStringList({"9", "10", "11", "12", "13", "14"}));
    QCOMPARE(boldLink(*c), 6);

    c->GoToPage(3);
    c->lblPag_Click(0);
    QCOMPARE(c->AbsolutePage(), 2);
    QCOMPARE(links(*c), QStringList({"-", "-", "-", "-", "1", "2"}));
    QVERIFY(c->imgPrecedente->isHidden());
    QVERIFY(!c->lblPagine->isHidden());

    c->imgUltimaPagina_Click();
    QCOMPARE(c->AbsolutePage(), 20);
    c->imgPrimaPagina_Click();
    QCOMPARE(c->AbsolutePage(), 1);
    QCOMPARE(boxes.shown().size(), 0);
}

void TstListViewPaging::loadAllAndBack() {
    ListViewWorld w;
    dialogs::Script boxes;
    QVERIFY(w.fill(3));
    auto c = w.list("sorvaneAll");
    const int ps = settle(*c);
    QVERIFY(w.fill(2 * ps + 5, 4));
    c->PopulateList();
    c->lblCaricatutti_Click();
    QVERIFY(!c->Paged());
    QCOMPARE(c->righe()->rowCount(), 2 * ps + 8);
    QCOMPARE(c->lblNumRecord->text(), QString("Sono presenti %1 record").arg(2 * ps + 8));
    QVERIFY(!c->lblPaginaRisultati->isHidden());
    QVERIFY(c->lblCaricatutti->isHidden());
    c->lblPaginaRisultati_Click();
    QVERIFY(c->Paged());
    QCOMPARE(c->AbsolutePage(), 1);
    QCOMPARE(c->righe()->rowCount(), c->PageSize());
    QVERIFY(c->lblPaginaRisultati->isHidden());
    QVERIFY(!c->lblCaricatutti->isHidden());
    // Only the shown rows' blocks are held, whatever the result's size.
    c->lblCaricatutti_Click();
    QVERIFY(c->rst()->cachedRows() <= c->rst()->blockSize() * c->rst()->cacheBlocks());
    QCOMPARE(boxes.shown().size(), 0);
}

// A large result shows its first rows before it is counted; once the count
// comes, rows, count text and page links are those of a list that counted
// first. Going to the last page does not wait for it.
// A count capped below the result says "more than" the cap, and reads no
// further; going past the rows it reached (the last page, or the list
// scrolled to its end) counts the rest, and every row follows.
void TstListViewPaging::largeResultCountedToItsCap_data() {
    QTest::addColumn<bool>("paged");
    QTest::newRow("all rows, scrolled to the end") << false;
    QTest::newRow("pages, the last one") << true;
}
void TstListViewPaging::largeResultCountedToItsCap() {
    QFETCH(bool, paged);
    ListViewWorld w;
    dialogs::Script boxes;
    QVERIFY(w.fill(700));
    const QString select = "SELECT IDVoce, Oggetto, DataVoce, Importo, Codice FROM Voci";
    auto whole = w.list(paged ? "sorvaneInteraP" : "sorvaneInteraT", 400, paged, select);
    auto capped = w.list(paged ? "sorvaneTettoP" : "sorvaneTettoT", 400, paged, select, 300);
    capped->setCountCap(300);
    QVERIFY(capped->setRst(w.conn, select));
    whole->PopulateList();
    capped->PopulateList();
    QSignalSpy ready(capped->rst(), &db::PagedQueryModel::countReady);
    if (!capped->rst()->countKnown() && !capped->rst()->countCapped())
        QVERIFY(ready.wait(10000));
    if (capped->rst()->countKnown()) {
        // The count was not put off (no second connection to count on), nor capped.
        QVERIFY(!w.sqlite());
        QCOMPARE(capped->RecordCount(), 700);
        return;
    }
    QVERIFY(capped->rst()->countCapped());
    QCOMPARE(capped->RecordCount(), 301);
    QCOMPARE(capped->lblNumRecord->text().left(31), QString::fromUtf8("Sono presenti più di 300 record"));
    QCOMPARE(ListViewWorld::column(*capped, 0).first(), ListViewWorld::column(*whole, 0).first());
    if (paged) {
        whole->MoveToLastPage();
        capped->MoveToLastPage();
    } else {
        QScrollBar *bar = capped->lstv->verticalScrollBar();
        bar->setValue(bar->maximum());
        QVERIFY(ready.wait(10000));
    }
    QVERIFY(capped->rst()->countKnown());
    QCOMPARE(capped->RecordCount(), 700);
    QCOMPARE(capped->righe()->rowCount(), whole->righe()->rowCount());
    QCOMPARE(ListViewWorld::column(*capped, 0), ListViewWorld::column(*whole, 0));
    QCOMPARE(capped->lblNumRecord->text(), whole->lblNumRecord->text());
    QCOMPARE(boxes.shown().size(), 0);
}

void TstListViewPaging::largeResultCountedAfterItShows_data() {
    QTest::addColumn<bool>("paged");
    QTest::addColumn<bool>("toLastPage");
    QTest::newRow("all rows") << false << false;
    QTest::newRow("pages") << true << false;
    QTest::newRow("last page at once") << true << true;
}
void TstListViewPaging::largeResultCountedAfterItShows() {
    QFETCH(bool, paged);
    QFETCH(bool, toLastPage);
    ListViewWorld w;
    dialogs::Script boxes;
    QVERIFY(w.fill(700));
    const QString select = "SELECT IDVoce, Oggetto, DataVoce, Importo, Codice FROM Voci";
    auto first = w.list(paged ? "sorvanePrimaP" : "sorvanePrimaT", 400, paged, select);
    auto later = w.list(paged ? "sorvaneDopoP" : "sorvaneDopoT", 400, paged, select, 300);
    // The rows shown grow when the count comes: both models keep their contract.
    using Tester = QAbstractItemModelTester;
    Tester rowsTester(later->righe(), Tester::FailureReportingMode::QtTest);
    first->PopulateList();
    later->PopulateList();
    QVERIFY(first->rst()->countKnown());
    // Loading all rows lets events run first: the count may be in already.
    if (!later->rst()->countKnown()) {
        // The model's first block (100 rows) and one more were read.
        QCOMPARE(later->RecordCount(), 101);
        QVERIFY(later->lblNumRecord->text().startsWith("Sono presenti 100+ record"));
    } else {
        // On the server the count is not put off (it has no second connection to count on).
        QVERIFY(!paged || !w.sqlite());
    }
    QCOMPARE(ListViewWorld::column(*later, 0).first(), ListViewWorld::column(*first, 0).first());
    if (toLastPage || later->rst()->countKnown()) {
        first->MoveToLastPage();
        later->MoveToLastPage();
        QVERIFY(later->rst()->countKnown());
    } else {
        QSignalSpy ready(later->rst(), &db::PagedQueryModel::countReady);
        QVERIFY(ready.wait(10000));
    }
    QCOMPARE(later->RecordCount(), 700);
    QCOMPARE(later->righe()->rowCount(), first->righe()->rowCount());
    QCOMPARE(ListViewWorld::column(*later, 0), ListViewWorld::column(*first, 0));
    QCOMPARE(later->lblNumRecord->text(), first->lblNumRecord->text());
    QCOMPARE(links(*later), links(*first));
    QCOMPARE(later->AbsolutePage(), first->AbsolutePage());
    QCOMPARE(boxes.shown().size(), 0);
}

// Row pictures are checked on the rows on screen only: a large result
// counted after it shows must not be read further for them; a bad index on
// screen is still reported.
void TstListViewPaging::iconsOfTheRowsOnScreen_data() {
    QTest::addColumn<QString>("index");
    QTest::addColumn<bool>("reported");
    QTest::newRow("indexes of the list") << "1 + IDVoce % 2" << false;
    QTest::newRow("an index past the pictures") << "3" << true;
}
void TstListViewPaging::iconsOfTheRowsOnScreen() {
    QFETCH(QString, index);
    QFETCH(bool, reported);
    ListViewWorld w;
    dialogs::Script boxes;
    QVERIFY(w.fill(700));
    auto c =
        w.list("sorvaneIcone", 400, false,
               "SELECT IDVoce, Oggetto, DataVoce, Importo, Codice, " + index + " AS Verso FROM Voci", 300);
    QPixmap p(8, 8);
    p.fill(Qt::red);
    c->setImageList({QIcon(p), QIcon(p)});
    c->setColonnaIndiceImmagine(4); // the fifth shown column, Verso
    c->PopulateList();
    if (!c->rst()->countKnown()) {
        QSignalSpy ready(c->rst(), &db::PagedQueryModel::countReady);
        QVERIFY(ready.wait(10000));
    }
    QCOMPARE(c->righe()->rowCount(), 700);
    QVERIFY2(c->rst()->cachedRows() <= c->rst()->blockSize() + 1,
             qPrintable(QString::number(c->rst()->cachedRows())));
    // Once, though the rows are checked again when the count comes.
    QCOMPARE(boxes.shown().size(), reported ? 1 : 0);
    const QVariant picture = c->righe()->data(c->righe()->index(0, 0), Qt::DecorationRole);
    QCOMPARE(picture.isValid(), !reported);
}

void TstListViewPaging::refreshShowsRowsOfOthers() {
    ListViewWorld w;
    dialogs::Script boxes;
    QVERIFY(w.fill(5));
    auto c = w.list("sorvaneRefresh", 400, false);
    c->PopulateList();
    QCOMPARE(c->righe()->rowCount(), 5);
    vlt::db::Connection other;
    QVERIFY(w.openOther(other));
    QVERIFY(other.exec("INSERT INTO Voci (IDVoce, Oggetto) VALUES (100, 'Nuova')"));
    c->PopulateList();
    QCOMPARE(c->righe()->rowCount(), 6);
    QCOMPARE(ListViewWorld::column(*c, 0).last(), QString("Nuova"));
}

// A session the server ended (on SQLite: a closed connection) is opened
// again by the next page asked for, on the same backend and database.
void TstListViewPaging::lostSessionReopened() {
    ListViewWorld w;
    dialogs::Script boxes;
    QVERIFY(w.fill(60));
    auto c = w.list("sorvaneLost", 200, true);
    c->setDBConnection(&w.conn);
    c->PopulateList();
    const QStringList firstPage = ListViewWorld::column(*c, 0);
    QVERIFY(!firstPage.isEmpty());
    const QString where = w.conn.fileName();
    const vlt::db::Dialect dialect = w.conn.dialect();
    QVERIFY(PerdiSessioneDiProva(w.conn));
    c->lblPag_Click(7);
    QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.texts().join('\n')));
    const QStringList secondPage = ListViewWorld::column(*c, 0);
    QCOMPARE(secondPage.size(), firstPage.size());
    QVERIFY(secondPage.first() != firstPage.first());
    QCOMPARE(w.conn.dialect(), dialect);
    QCOMPARE(w.conn.fileName(), where);
}

void TstListViewPaging::failuresAreReportedNotThrown() {
    ListViewWorld w;
    QVERIFY(w.fill(5));
    {
        // No rows were handed over: the list says so and stays as it was.
        dialogs::Script boxes;
        Sorvane8_ML c;
        c.setObjectName("sorvaneNone");
        c.CambiaLingua(w.langDir());
        c.Init_class("Prova");
        c.PopulateList();
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY(boxes.shown()[0].detail.startsWith("Sorvane6 PopulateList Err=3704\r\n"));
        QCOMPARE(boxes.shown()[0].text, QString("Non riuscito"));
        QCOMPARE(boxes.shown()[0].title, QString("Errore"));
        QCOMPARE(boxes.shown()[0].icon, int(dialogs::Critical));
    }
    {
        // Columns of an older query: the fill stops with its message, the rest goes on.
        dialogs::Script boxes;
        auto c = w.list("sorvaneFewer", 400, true, "SELECT IDVoce, Oggetto FROM Voci");
        QVERIFY(c->setRst(w.conn, "SELECT IDVoce, Oggetto, DataVoce, Importo, Codice FROM Voci"));
        QSignalSpy populated(c.get(), &Sorvane8_ML::PopulatedList);
        c->PopulateList();
        bool detto = false;
        for (const auto &b : boxes.shown())
            detto =
                detto || (b.text == "Non riuscito" && b.detail.contains("Sorvane6 RiempiListView \rErr = 9"));
        QVERIFY(detto);
        QVERIFY(populated.count() >= 1);
    }
    {
        // A table gone under the list: a message, no crash, no exception.
        dialogs::Script boxes;
        auto c = w.list("sorvaneGone", 400, true);
        c->PopulateList();
        QVERIFY(w.conn.exec("DROP TABLE Voci"));
        c->rst()->setCacheBlocks(1);
        c->MoveToLastPage();
        c->PopulateList();
        QVERIFY(!boxes.shown().isEmpty());
    }
}

void TstListViewPaging::defaultQueryIsNeverRun() {
    ListViewWorld w;
    dialogs::Script boxes;
    QVERIFY(w.fill(3));
    Sorvane8_ML c;
    QVERIFY(c.Query().isEmpty());
    c.setQuery("Inserire la query");
    c.setDBConnection(&w.conn);
    QVERIFY(c.setRst(w.conn, "SELECT IDVoce, Oggetto FROM Voci"));
    const qint64 before = w.conn.statementsRun();
    c.Init_class("Prova");
    QCOMPARE(w.conn.statementsRun(), before);
    QCOMPARE(c.Columns().Count(), 2);
    // A real query on the list's own connection replaces the host's rows.
    c.setQuery("SELECT IDVoce, Codice, Importo FROM Voci WHERE IDVoce > 1");
    c.Init_class("Prova");
    QCOMPARE(c.Columns().Count(), 3);
    QCOMPARE(c.RecordCount(), 2);
    QCOMPARE(boxes.shown().size(), 0);
}

// While the first rows are read aside the count says nothing; once read, it
// tells the rows found or that there are none.
void TstListViewPaging::rowsOnTheirWayAreNotNone() {
    ListViewWorld w;
    dialogs::Script boxes;
    QVERIFY(w.fill(20));
    const struct {
        int upTo;
        const char *count;
    } cases[] = {{5, "Sono presenti 5 record"}, {0, "Nessun record"}};
    for (const auto &k : cases) {
        auto c = w.list("sorvaneAParte", 400, true,
                        "SELECT IDVoce, Oggetto, DataVoce, Importo, Codice FROM Voci", 1000);
        QVERIFY(c->setRst(w.conn,
                          "SELECT IDVoce, Oggetto, DataVoce, Importo, Codice FROM Voci WHERE IDVoce <= ?",
                          {k.upTo}));
        c->rst()->setFirstRowsAside(true);
        c->PopulateList();
        QVERIFY(c->rst()->readingAside());
        QCOMPARE(c->lblNumRecord->text(), QString());
        QTRY_VERIFY(!c->rst()->readingAside());
        QTRY_COMPARE(c->lblNumRecord->text(), QString::fromUtf8(k.count));
        QCOMPARE(c->RecordCount(), k.upTo);
    }
}

QTEST_MAIN(TstListViewPaging)
#include "tst_listview_paging.moc"
