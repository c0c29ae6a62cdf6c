/*
 * Checks how the sector of a new register entry is chosen and which sectors a user gets. Two
 * table-driven tests call the position parser and the rule built on a sector list, a stored
 * position and the user's own sectors, with no database. The last test fills a fresh test database
 * and compares the user's sector names, then runs the same selection as a raw query to check its
 * row count and a long text.
 */
#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/register/SceltaSettore.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QtTest>

class TstEntrySector : public QObject {
    Q_OBJECT
private slots:
    void storedPosition_data();
    void storedPosition();
    void rule_data();
    void rule();
    void sectorsOfTheUser();
};

// Qt Test calls this before storedPosition() and runs that slot once per row; QFETCH there finds a
// column by the name and type given here.
void TstEntrySector::storedPosition_data() {
    QTest::addColumn<QString>("salvato");
    QTest::addColumn<int>("posizione");
    QTest::newRow("first") << "0" << 0;
    QTest::newRow("last") << "2" << 2;
    QTest::newRow("past the list") << "3" << -1;
    QTest::newRow("nothing chosen") << "-1" << -1;
    QTest::newRow("missing") << "" << -1;
    // A failed QString::toInt() yields 0, which would pass for the first sector, so text must give
    // -1 instead.
    QTest::newRow("no number") << "Protocollo" << -1;
}

void TstEntrySector::storedPosition() {
    QFETCH(QString, salvato);
    QFETCH(int, posizione);
    // The list length is fixed at 3, so positions 0 to 2 are valid and 3 is the first one refused.
    QCOMPARE(PosizioneUltimoSettore(salvato, 3), posizione);
}

void TstEntrySector::rule_data() {
    QTest::addColumn<QStringList>("settori");
    QTest::addColumn<QString>("ultimo");
    QTest::addColumn<QStringList>("utente");
    QTest::addColumn<int>("posizione");
    QTest::addColumn<bool>("selettore");
    QTest::addColumn<bool>("etichetta");
    const QStringList tre{"Anagrafe", "Ragioneria", "Tributi"};
    QTest::newRow("one sector, no question")
        << QStringList{"Anagrafe"} << "2" << QStringList{} << 0 << false << false;
    // Stored position 1 is Ragioneria, which this user does not have, yet it is still the one
    // preselected.
    QTest::newRow("user sees two: picker, stored preselected")
        << tre << "1" << QStringList{"Anagrafe", "Tributi"} << 1 << true << true;
    // Tributi is at index 2 of the full list, and that wins over the stored 0.
    QTest::newRow("user sees one: taken by name")
        << tre << "0" << QStringList{"Tributi"} << 2 << false << true;
    QTest::newRow("user's one sector not listed: stored stays")
        << tre << "1" << QStringList{"Altro"} << 1 << false << true;
    QTest::newRow("user sees none: stored decides") << tre << "2" << QStringList{} << 2 << false << true;
    QTest::newRow("stored past the list: nothing") << tre << "7" << QStringList{} << -1 << false << true;
    QTest::newRow("stored -1: nothing")
        << tre << "-1" << QStringList{"Anagrafe", "Tributi"} << -1 << true << true;
    // With an empty list even position 0 is out of range, and unlike the single-sector case the
    // label is still shown.
    QTest::newRow("no sectors at all") << QStringList{} << "0" << QStringList{} << -1 << false << true;
}

void TstEntrySector::rule() {
    QFETCH(QStringList, settori);
    QFETCH(QString, ultimo);
    QFETCH(QStringList, utente);
    QFETCH(int, posizione);
    QFETCH(bool, selettore);
    QFETCH(bool, etichetta);
    const RegolaSettore r = RegolaSettoreNuovoProtocollo(settori, ultimo, utente);
    QCOMPARE(r.posizione, posizione);
    QCOMPARE(r.apriSelettore, selettore);
    QCOMPARE(r.mostraSettore, etichetta);
}

// Linked sectors and those every user handles, each once even when several
// users are linked to it.
void TstEntrySector::sectorsOfTheUser() {
    TestWorld w;
    vlt::db::Connection c;
    QVERIFY(CreaDatabaseDiProva(c, w.file("VeltronaDB.sqlite")));
    QVERIFY(
        c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (10, 'mario'), (11, 'luisa'), (12, 'gino')"));
    QVERIFY(c.exec("DELETE FROM DettaglioSettoriUtenti"));
    QVERIFY(c.exec("DELETE FROM Settori"));
    for (const auto &[id, nome, tutti] : {std::tuple{1, "Anagrafe", 0}, std::tuple{2, "Ragioneria", 0},
                                          std::tuple{3, "Tributi", 1}, std::tuple{4, "Urbanistica", 0}})
        QVERIFY(c.exec(
            "INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti, Note) VALUES (?, ?, ?, ?)",
            {id, QString::fromLatin1(nome), tutti, QString(120, QLatin1Char('n'))}));
    // User 10 is linked to sector 3, which every user handles anyway, and sector 2 has two users:
    // both could yield duplicate rows.
    for (const auto &[utente, settore] :
         {std::pair{10, 2}, std::pair{11, 2}, std::pair{10, 3}, std::pair{11, 4}})
        QVERIFY(c.exec("INSERT INTO DettaglioSettoriUtenti (IDUtente, IDSettore) VALUES (?, ?)",
                       {utente, settore}));
    QCOMPARE(SettoriUtente(c, 10), (QStringList{"Ragioneria", "Tributi"}));
    QCOMPARE(SettoriUtente(c, 11), (QStringList{"Ragioneria", "Tributi", "Urbanistica"}));
    // User 12 has no links, so only the sector flagged for every user comes back.
    QCOMPARE(SettoriUtente(c, 12), (QStringList{"Tributi"}));
    const vlt::db::Recordset rs = c.query(SelectSettoriUtente(), ValoriSettoriUtente(10));
    QCOMPARE(rs.RecordCount(), 2);
    // The notes were stored with 120 characters; the query hands back 100.
    QCOMPARE(rs.row(0).value(2).toString().size(), 100);
}

QTEST_GUILESS_MAIN(TstEntrySector)
#include "tst_entry_sector.moc"
