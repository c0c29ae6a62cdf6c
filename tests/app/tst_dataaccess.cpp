/*
 * Runs the database, list, combo and small text routines against a temporary database or
 * recordsets built in memory, and checks both what they return and which dialog boxes they raise.
 * Database tests build a Mondo, create their tables through its conn and pass c() to the routine,
 * so a test can swap in a connection that was not opened and still use conn for its own checks.
 * Failures are read from the dialog script, whose list grows until clear() is called, so a count
 * of boxes covers the calls since then. Table-driven tests take their rows from the _data function
 * of the same name and build a fresh database or widget for each row. Decimal texts depend on the
 * Italian default locale, which initTestCase sets before the tests run.
 */
#include "TestDatabase.h"
#include "TestWorld.h"
#include "app/common/ControlRoutines.h"
#include "core/database/DataAccess.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

using vlt::db::Recordset;
using vlt::dialogs::ShownBox;

namespace {

// A temporary database file, the connection the routines get, and a dialog script
// that records every box.
struct Mondo {
    // Declared before the connections because members are destroyed in reverse order: the
    // connections go first, then the world that supplied the path of the database file.
    TestWorld world;
    vlt::db::Connection conn;
    vlt::dialogs::Script script;
    vlt::db::Connection chiusa; // never opened
    // The connection handed out by c(). Pointing it at chiusa makes the routine under test meet a
    // closed connection, while conn stays open.
    vlt::db::Connection *usata = &conn;
    // A failed opening is not reported here, so a test has to check ok() before it uses the
    // connection.
    Mondo() { ApriDatabaseVuotaDiProva(conn, world.file("prova.sqlite")); }
    vlt::db::Connection &c() { return *usata; }
    bool ok() const { return world.isValid() && conn.isOpen(); }
    // Counts through conn and not through c(), so it still works after usata has been switched to
    // the closed connection. Table and condition are joined into the SQL text, while p fills the ?
    // marks; the default "1 = 1" keeps the WHERE clause valid when no condition is given. A null
    // result reads as 0.
    int count(const QString &table, const QString &where = "1 = 1", const QVariantList &p = {}) {
        return conn.scalar("SELECT COUNT(*) FROM " + table + " WHERE " + where, p).toInt();
    }
};

// A people table: three in Roma, one in Milano (Null name).
void creaPersone(Mondo &m) {
    // The ids are given by the rows below and not generated, so the tests can address a person by
    // a known id.
    QVERIFY(
        m.conn.exec("CREATE TABLE Persone (id INTEGER PRIMARY KEY, nome VARCHAR(50), citta VARCHAR(50))"));
    // Five rows in total, which is the count the tests compare with after passing SQL fragments as
    // names or values. The name in row 5 is itself such a fragment, so a lookup can show that it
    // is matched as plain text.
    const QList<QVariantList> rows{{1, "Anna", "Roma"},
                                   {2, "Bruno", "Roma"},
                                   {3, "Carla", "Roma"},
                                   {4, QVariant(), "Milano"},
                                   {5, "x' OR '1'='1", "Napoli"}};
    // Binding the values stores the invalid QVariant of row 4 as Null and the quotes of row 5
    // unchanged.
    for (const QVariantList &r : rows)
        QVERIFY(m.conn.exec("INSERT INTO Persone (id, nome, citta) VALUES (?, ?, ?)", r));
}

// The long report behind the details of the program's words: a usual
// failure of the database in its own, titled as one, any other as an
// operation that did not succeed.
bool isLongReport(const ShownBox &b, const QString &location) {
    // Title and text have to belong together: "0024" goes with "AG44", and "DE07" with one of the
    // four texts tried next. A mixed pair leaves words false.
    bool words = b.title == LeggiStringaLingua("0024") && b.text == LeggiStringaLingua("AG44");
    for (const char *k : {"DE01", "DE02", "DE03", "DE05"})
        words = words || (b.title == LeggiStringaLingua("DE07") && b.text == LeggiStringaLingua(k));
    // The location carries its own trailing space, as in "UpdateField ", so the detail has to
    // begin "UpdateField \rErr = ".
    return b.icon == vlt::dialogs::Critical && words && b.detail.startsWith(location + "\rErr = ");
}

// The program's words as the text, the short report behind the details.
bool isShortReport(const ShownBox &b, const QString &location) {
    // After the location the short report continues with an error number, perhaps negative, and a
    // space.
    static const QRegularExpression number("^-?\\d+ ");
    const QStringList parole{LeggiStringaLingua("AG44"), LeggiStringaLingua("DE01"),
                             LeggiStringaLingua("DE02"), LeggiStringaLingua("DE03"),
                             LeggiStringaLingua("DE04"), LeggiStringaLingua("DE05")};
    // The title is not looked at here, and "DE04" is accepted as well, unlike in isLongReport. The
    // ban on '\r' keeps the two forms apart, since the long one has a '\r' right after the
    // location.
    return parole.contains(b.text) && b.detail.startsWith(location) &&
           number.match(b.detail.mid(location.size())).hasMatch() && !b.detail.contains('\r');
}

QStringList comboTexts(const QComboBox &c) {
    QStringList l;
    for (int i = 0; i < c.count(); ++i)
        l << c.itemText(i);
    return l;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, except that initTestCase comes
// first and a slot ending in _data only supplies rows to its namesake. A test function is called
// once per row, so nothing held in its local variables passes from one row to the next.
class TstDataAccess : public QObject {
    Q_OBJECT
private slots:
    // Without a fixed default locale the expected "3,5" in riempiListView would depend on the
    // machine that runs the test.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }

    void generaID_data();
    void generaID();
    void generaIDFailures_data();
    void generaIDFailures();
    void nz_data();
    void nz();
    void smallTextRoutines();
    void dlookup();
    void dlookupRefusesWhatIsNotAName();
    void lostSessionOpenedAgain();
    void updateFieldChangesFirstMatchOnly();
    void updateFieldFailures_data();
    void updateFieldFailures();
    void usualFailureInTheProgramsWords();
    void riempiListView();
    void riempiListViewEdges();
    void fillCombo_data();
    void fillCombo();
    void fillComboEdges();
    void autoFindTypeAhead();
    void autoFindConsumedKeys_data();
    void autoFindConsumedKeys();
    void selezionaTestoAndCreaCartella();
};

// The width counts the prefix too: "C" with width 8 leaves seven digits. With a prefix the first
// candidate is the number of rows plus start, and it moves up while that key is taken.
void TstDataAccess::generaID_data() {
    QTest::addColumn<QVariantList>("keys");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty table") << QVariantList{} << "C" << 1 << 8 << "C0000001";
    QTest::newRow("default width") << QVariantList{} << "C" << 1 << 12 << "C00000000001";
    QTest::newRow("empty table, start") << QVariantList{} << "P" << 10 << 5 << "P0010";
    QVariantList fortyOne;
    // The keys are padded to seven digits so that they have the same form as the expected
    // "C0000042".
    for (int i = 1; i <= 41; ++i)
        fortyOne << QString("C%1").arg(i, 7, 10, QChar('0'));
    QTest::newRow("after 41") << fortyOne << "C" << 1 << 8 << "C0000042";
    // Three keys give 3 + 1 = 4, which is taken, so the result is 5; the missing 3 is not filled.
    QTest::newRow("count+1 taken, gap kept")
        << QVariantList{"C0000001", "C0000002", "C0000004"} << "C" << 1 << 8 << "C0000005";
    QTest::newRow("low gap not reused")
        << QVariantList{"C0000002", "C0000003"} << "C" << 1 << 8 << "C0000004";
    // Two keys give 2 + 1 = 3, which is free. The higher key 9 plays no part, because the count
    // decides and not the highest key.
    QTest::newRow("count+1 free") << QVariantList{"C0000001", "C0000009"} << "C" << 1 << 8 << "C0000003";
    // Two keys give 3 again, but the lower-case "c0000003" counts as the same key, so 4 follows.
    QTest::newRow("taken ignoring case") << QVariantList{"x", "c0000003"} << "C" << 1 << 8 << "C0000004";
    // Start is added to the count even when rows exist: 2 + 5 = 7.
    QTest::newRow("start added to count") << QVariantList{"C01", "C02"} << "C" << 5 << 3 << "C07";
    QTest::newRow("exact width fits") << QVariantList{} << "AB" << 99 << 4 << "AB99";
    // Empty prefix: the highest stored number + start, zero-padded.
    QTest::newRow("numeric") << QVariantList{3, 12, 7} << "" << 1 << 7 << "0000013";
    // With no rows the highest number counts as 0, so the result is start itself.
    QTest::newRow("numeric empty") << QVariantList{} << "" << 1 << 7 << "0000001";
    QTest::newRow("numeric start") << QVariantList{12} << "" << 5 << 7 << "0000017";
    // The highest number decides here, not the count: 40 + 1 = 41, although the table has only two
    // rows.
    QTest::newRow("numeric gap not filled") << QVariantList{1, 40} << "" << 1 << 4 << "0041";
}

void TstDataAccess::generaID() {
    QFETCH(QVariantList, keys);
    QFETCH(QString, prefix);
    QFETCH(int, start);
    QFETCH(int, width);
    QFETCH(QString, expected);
    Mondo m;
    QVERIFY(m.ok());
    // An empty prefix selects the numeric form, which needs an integer column so that the highest
    // key is found by value and not by text order.
    const bool numeric = prefix.isEmpty();
    QVERIFY(m.conn.exec(numeric ? "CREATE TABLE T (k INTEGER PRIMARY KEY)"
                                : "CREATE TABLE T (k VARCHAR(12) PRIMARY KEY)"));
    for (const QVariant &k : keys)
        QVERIFY(m.conn.exec("INSERT INTO T (k) VALUES (?)", {k}));

    QCOMPARE(GeneraID(m.c(), "T", "k", prefix, start, width), expected);
    // The numeric routine returns the same number without padding. toLongLong reads base 10 by
    // default, so the leading zeros of "0000013" do no harm and give 13.
    if (numeric)
        QCOMPARE(GeneraIDNumerico(m.c(), "T", "k", prefix, start, width), expected.toLongLong());
    QVERIFY(m.script.shown().isEmpty());
    QCOMPARE(m.count("T"), int(keys.size())); // computed, never written
}

// The location names the routine expected to report. With an empty prefix that is
// GeneraIDNumerico, even when the call came in through GeneraID.
void TstDataAccess::generaIDFailures_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("location");

    // Table T is empty in this test, so the first key would be "C100", four characters where three
    // are allowed.
    QTest::newRow("prefixed too long") << "T"
                                       << "C" << 100 << 3 << "GeneraID ";
    QTest::newRow("prefixed grows too long") << "Pieno"
                                             << "C" << 1 << 2 << "GeneraID "; // 9 taken, 10 too long
    // The highest number is 9, so the next one is 10, and two digits do not fit a width of 1.
    QTest::newRow("numeric too long") << "Pieno"
                                      << "" << 1 << 1 << "GeneraIDNumerico ";
    QTest::newRow("missing table") << "Missing"
                                   << "C" << 1 << 8 << "GeneraID ";
    QTest::newRow("missing table numeric") << "Missing"
                                           << "" << 1 << 8 << "GeneraIDNumerico ";
    QTest::newRow("hostile table") << "T; DROP TABLE T"
                                   << "C" << 1 << 8 << "GeneraID ";
    QTest::newRow("hostile table numeric") << "T WHERE 0; DROP TABLE T"
                                           << "" << 1 << 8 << "GeneraIDNumerico ";
}

void TstDataAccess::generaIDFailures() {
    QFETCH(QString, table);
    QFETCH(QString, prefix);
    QFETCH(int, start);
    QFETCH(int, width);
    QFETCH(QString, location);
    Mondo m;
    QVERIFY(m.ok());
    QVERIFY(m.conn.exec("CREATE TABLE T (k VARCHAR(12))"));
    // Pieno: eight keys up to 9, as C1..C9 or as numbers; the next one needs two digits.
    QVERIFY(m.conn.exec(prefix.isEmpty() ? "CREATE TABLE Pieno (k INTEGER)"
                                         : "CREATE TABLE Pieno (k VARCHAR(12))"));
    // Leaving out 8 makes eight keys, so the count plus 1 is 9, which is taken. The search must
    // then move on to 10, the first number that is too long.
    for (int i : {1, 2, 3, 4, 5, 6, 7, 9})
        QVERIFY(m.conn.exec("INSERT INTO Pieno (k) VALUES (?)",
                            {prefix.isEmpty() ? QVariant(i) : QVariant("C" + QString::number(i))}));

    QCOMPARE(GeneraID(m.c(), table, "k", prefix, start, width), QString());
    // Exactly one box, also for the numeric rows, where one routine works through the other: the
    // failure must not be reported twice.
    QCOMPARE(m.script.shown().size(), 1);
    QVERIFY2(isShortReport(m.script.shown().first(), location), qPrintable(m.script.shown().first().text));
    // A count can be read only if the table exists, so this shows that the DROP TABLE inside the
    // table names was not run.
    QVERIFY(m.conn.scalar("SELECT COUNT(*) FROM T").isValid()); // still there
    if (prefix.isEmpty()) {
        // Clearing the script first lets the next size check count only the box of the second
        // call.
        m.script.clear();
        // A failure of the numeric routine shows as -1, where GeneraID gives an empty text.
        QCOMPARE(GeneraIDNumerico(m.c(), table, "k", prefix, start, width), qint64(-1));
        QCOMPARE(m.script.shown().size(), 1);
    }
}

void TstDataAccess::nz_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("withDefault");
    QTest::addColumn<QVariant>("expected");

    // A null that still carries the type QString, as opposed to the QVariant() of the first row,
    // which has no type at all.
    const QVariant dbNull = QVariant(QMetaType::fromType<QString>());
    QTest::newRow("null, no default") << QVariant() << false << QVariant(QString(""));
    QTest::newRow("typed null, default") << dbNull << true << QVariant(7);
    QTest::newRow("empty text kept") << QVariant(QString("")) << true << QVariant(QString(""));
    QTest::newRow("zero kept") << QVariant(0) << true << QVariant(0);
    QTest::newRow("text kept") << QVariant("abc") << false << QVariant("abc");
}

void TstDataAccess::nz() {
    QFETCH(QVariant, value);
    QFETCH(bool, withDefault);
    QFETCH(QVariant, expected);
    const QVariant r = withDefault ? Nz(value, 7) : Nz(value);
    QCOMPARE(r, expected);
    // A null QString compares equal to an empty one, so the comparison above could accept a null
    // result where "" is expected. This line rules that out.
    QVERIFY(!r.isNull() || expected.isNull());
}

void TstDataAccess::smallTextRoutines() {
    // Blanks alone count as empty, but a text with other characters keeps its outer blanks, as " x
    // " shows.
    QVERIFY(VuotoANull("   ").isNull());
    QVERIFY(VuotoANull("").isNull());
    QCOMPARE(VuotoANull(" x ").toString(), QString(" x "));

    // The cases ask for an "@" and a dot, neither of them in first place: "@esempio.it" and
    // ".mario@esempio" fail although both characters are present.
    QVERIFY(VerificaEmail("mario@esempio.it"));
    QVERIFY(!VerificaEmail("@esempio.it"));
    QVERIFY(!VerificaEmail("mario@esempio"));
    QVERIFY(!VerificaEmail(".mario@esempio"));
    QVERIFY(VerificaEmail("m.rossi@esempio")); // order of the two plays no part

    // Month comes before day, so 5 January is "01/05/2013". A time of midnight is left out; other
    // times follow with dots between two-digit parts.
    QCOMPARE(FormattaDataSQL(QDateTime(QDate(2013, 1, 5), QTime(0, 0))), QString("01/05/2013"));
    QCOMPARE(FormattaDataSQL(QDateTime(QDate(2013, 1, 5), QTime(9, 7, 3))), QString("01/05/2013 09.07.03"));
    QCOMPARE(FormattaDataSQL(QDateTime(QDate(2012, 3, 7), QTime(14, 5, 9))), QString("03/07/2012 14.05.09"));
    QCOMPARE(Apice(), QString("'"));
}

void TstDataAccess::dlookup() {
    Mondo m;
    QVERIFY(m.ok());
    creaPersone(m);

    // No condition is given, so the first row answers: id 1, Anna.
    QCOMPARE(DLookup(m.c(), "nome", "Persone").toString(), QString("Anna"));
    QCOMPARE(DLookup(m.c(), "nome", "Persone", "citta = ?", {"Roma"}).toString(), QString("Anna"));
    // The condition text may carry its own ORDER BY, which turns the first match in Roma from id 1
    // into id 3.
    QCOMPARE(DLookup(m.c(), "nome", "Persone", "citta = ? ORDER BY id DESC", {"Roma"}).toString(),
             QString("Carla"));
    // The values fill the ? marks from left to right.
    QCOMPARE(DLookup(m.c(), "id", "Persone", "nome = ? AND citta = ?", {"Bruno", "Roma"}).toInt(), 2);

    QVERIFY(DLookup(m.c(), "nome", "Persone", "citta = ?", {"Torino"}).isNull()); // no match
    QVERIFY(DLookup(m.c(), "nome", "Persone", "citta = ?", {"Milano"}).isNull()); // stored Null
    // A missing table or column gives the same Null as no match or a stored Null, so a caller
    // cannot tell these cases apart from the result.
    QVERIFY(DLookup(m.c(), "nome", "Missing").isNull());
    QVERIFY(DLookup(m.c(), "nome", "Persone", "no_column = 1").isNull());

    // A bound value is a value, whatever it holds.
    QVERIFY(DLookup(m.c(), "nome", "Persone", "nome = ?", {"zz' OR '1'='1"}).isNull());
    QCOMPARE(DLookup(m.c(), "citta", "Persone", "nome = ?", {"x' OR '1'='1"}).toString(), QString("Napoli"));

    // From here c() returns the connection that was not opened; the lookup must still answer Null
    // without a box.
    m.usata = &m.chiusa;
    QVERIFY(DLookup(m.c(), "nome", "Persone").isNull());
    QVERIFY(m.script.shown().isEmpty()); // never reports
}

// The routines open a session the server ended again, also after the
// server refused them for a while.
void TstDataAccess::lostSessionOpenedAgain() {
    if (!DatabaseDiProvaSuServer())
        QSKIP("an SQLite file has no server session to lose");
    Mondo m;
    QVERIFY(m.ok());
    creaPersone(m);
    // The session is ended behind the back of the routine, so the next lookup succeeds only if it
    // connects again by itself.
    QVERIFY(PerdiSessioneDiProva(m.conn));
    QCOMPARE(DLookup(m.c(), "nome", "Persone", "id = ?", {2}).toString(), QString("Bruno"));

    // Refusal is switched on before the session is dropped. In the other order the lookup could
    // find a moment in which the server accepts it again.
    QVERIFY(RifiutaSessioniDiProva(m.conn, true));
    QVERIFY(PerdiSessioneDiProva(m.conn));
    QVERIFY(DLookup(m.c(), "nome", "Persone", "id = ?", {2}).isNull());
    // Once the server accepts sessions again, the first lookup must already work; the failure
    // before it may not leave the connection given up.
    QVERIFY(RifiutaSessioniDiProva(m.conn, false));
    QCOMPARE(DLookup(m.c(), "nome", "Persone", "id = ?", {3}).toString(), QString("Carla"));
    // A write after the recovery shows that the new session serves updates as well as lookups.
    QVERIFY(UpdateField(m.c(), "Persone", "citta", "Torino", "id = ?", {3}));
    QCOMPARE(m.count("Persone", "citta = ?", {"Torino"}), 1);
    QVERIFY(m.script.shown().isEmpty());
}

void TstDataAccess::dlookupRefusesWhatIsNotAName() {
    Mondo m;
    QVERIFY(m.ok());
    creaPersone(m);
    // None of these is accepted as a name, not even the qualified "Persone.nome", the bracketed
    // "[nome]", the empty text or "città" with its accented letter.
    const QStringList hostile{"nome FROM Persone --", "*", "Persone.nome", "[nome]",
                              "nome,citta",           "",  "città"};
    for (const QString &h : hostile) {
        // Each text is tried as the column and then as the table, since both are names that cannot
        // be bound as values. The text itself is the failure message, to show which one got
        // through.
        QVERIFY2(DLookup(m.c(), h, "Persone").isNull(), qPrintable(h));
        QVERIFY2(DLookup(m.c(), "nome", h).isNull(), qPrintable(h));
    }
    QVERIFY(DLookup(m.c(), "nome", "Persone; DELETE FROM Persone").isNull());
    // All five rows are still there, so the DELETE joined to the table name was not run.
    QCOMPARE(m.count("Persone"), 5);
    QVERIFY(m.script.shown().isEmpty());
}

void TstDataAccess::updateFieldChangesFirstMatchOnly() {
    Mondo m;
    QVERIFY(m.ok());
    creaPersone(m);

    QVERIFY(UpdateField(m.c(), "Persone", "nome", "Zeno", "citta = ?", {"Roma"}));
    // Three people live in Roma, so a count of 1 shows that the update stopped at the first match.
    QCOMPARE(m.count("Persone", "nome = ?", {"Zeno"}), 1);
    QCOMPARE(DLookup(m.c(), "nome", "Persone", "id = 1").toString(), QString("Zeno"));

    // An ORDER BY in the condition decides which row is first.
    QVERIFY(UpdateField(m.c(), "Persone", "nome", "Ultimo", "citta = ? ORDER BY id DESC", {"Roma"}));
    QCOMPARE(DLookup(m.c(), "nome", "Persone", "id = 3").toString(), QString("Ultimo"));
    // Id 2 also matches Roma but is first in neither order, so it keeps its name through both
    // updates.
    QCOMPARE(DLookup(m.c(), "nome", "Persone", "id = 2").toString(), QString("Bruno"));

    // Values stay values: quotes stored as typed, a Null stored as Null.
    const QString hostile = "O'Brien'); DELETE FROM Persone; --";
    // The whole text, quote and DELETE included, has to come back unchanged, and the row count
    // below has to stay at 5.
    QVERIFY(UpdateField(m.c(), "Persone", "nome", hostile, "id = ?", {2}));
    QCOMPARE(DLookup(m.c(), "nome", "Persone", "id = 2").toString(), hostile);
    QVERIFY(UpdateField(m.c(), "Persone", "citta", QVariant(), "id = ?", {2}));
    QVERIFY(DLookup(m.c(), "citta", "Persone", "id = 2").isNull());
    QCOMPARE(m.count("Persone"), 5);

    // No match: false, nothing changed, nothing shown.
    QVERIFY(!UpdateField(m.c(), "Persone", "nome", "Nessuno", "citta = ?", {"Torino"}));
    QVERIFY(!UpdateField(m.c(), "Persone", "nome", "Nessuno", "nome = ?", {"zz' OR '1'='1"}));
    QCOMPARE(m.count("Persone", "nome = ?", {"Nessuno"}), 0);
    QVERIFY(m.script.shown().isEmpty());
}

// The first five rows hold a name or condition that does not work. The last holds good ones and
// fails only because the test, knowing it by its tag, switches the connection.
void TstDataAccess::updateFieldFailures_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("where");

    QTest::newRow("missing column") << "Persone"
                                    << "cognome"
                                    << "id = ?";
    QTest::newRow("missing table") << "Missing"
                                   << "nome"
                                   << "id = ?";
    QTest::newRow("bad condition") << "Persone"
                                   << "nome"
                                   << "id = = ?";
    QTest::newRow("hostile column") << "Persone"
                                    << "nome = 'x', citta"
                                    << "id = ?";
    QTest::newRow("hostile table") << "Persone SET nome = 'x' --"
                                   << "nome"
                                   << "id = ?";
    QTest::newRow("no connection") << "Persone"
                                   << "nome"
                                   << "id = ?";
}

void TstDataAccess::updateFieldFailures() {
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, where);
    Mondo m;
    QVERIFY(m.ok());
    creaPersone(m);
    // The tag and the text here must stay equal; if either changes, the row runs on the open
    // connection and the update succeeds.
    if (QByteArray(QTest::currentDataTag()) == "no connection")
        m.usata = &m.chiusa;

    QVERIFY(!UpdateField(m.c(), table, column, "x", where, {1}));
    QCOMPARE(m.script.shown().size(), 1);
    QVERIFY2(isLongReport(m.script.shown().first(), "UpdateField "),
             qPrintable(m.script.shown().first().text));
    // Both columns are checked because the column text "nome = 'x', citta" would change both if it
    // reached the SQL statement. The count goes through conn, so it also works for the row with
    // the closed connection.
    QCOMPARE(m.count("Persone", "nome = ? OR citta = ?", {"x", "x"}), 0);
}

// A usual failure of the database (here a database that cannot be written)
// reads in the program's words; the routine's report goes to the details.
void TstDataAccess::usualFailureInTheProgramsWords() {
    Mondo m;
    QVERIFY(m.ok());
    creaPersone(m);
    // Reading stays possible and writing is refused from here on, so the table has to be filled
    // before this line. The two dialects need different statements for it.
    QVERIFY(m.conn.exec(m.conn.dialect() == vlt::db::Dialect::SQLite
                            ? "PRAGMA query_only = 1"
                            : "SET default_transaction_read_only = on"));
    QVERIFY(!UpdateField(m.c(), "Persone", "nome", "x", "id = ?", {1}));
    QCOMPARE(m.script.shown().size(), 1);
    const ShownBox &b = m.script.shown().first();
    // Narrower than isLongReport, which accepts several texts: this failure must give exactly
    // "DE02" under the title "DE07".
    QCOMPARE(b.text, LeggiStringaLingua("DE02"));
    QCOMPARE(b.title, LeggiStringaLingua("DE07"));
    QVERIFY2(b.detail.startsWith("UpdateField \rErr = "), qPrintable(b.detail));
}

void TstDataAccess::riempiListView() {
    Mondo m;
    QVERIFY(m.ok());
    // Type names for numbers and dates differ between dialects, so they are taken from
    // columnTypeSql for the connection in use.
    QVERIFY(m.conn.exec("CREATE TABLE Doc (id INTEGER PRIMARY KEY, Titolo VARCHAR(50), Importo " +
                        vlt::db::columnTypeSql("Double", m.conn.dialect()) + ", Data " +
                        vlt::db::columnTypeSql("DateTime", m.conn.dialect()) + ")"));
    QVERIFY(m.conn.exec("INSERT INTO Doc VALUES (7, 'Verbale', NULL, '2013-01-05 09:07:03')"));
    QVERIFY(m.conn.exec("INSERT INTO Doc VALUES (3, 'Delibera', 3.5, '2013-01-05 00:00:00')"));
    QVERIFY(m.conn.exec("INSERT INTO Doc VALUES (9, 'Atto', 1234.25, NULL)"));
    // Quoted names keep their letter case on the server too.
    Recordset rs = m.conn.query("SELECT id, Titolo AS \"Titolo\", Importo AS \"Importo\", Data AS \"Data\" "
                                "FROM Doc ORDER BY id");
    QVERIFY(rs.isOpen());

    QTreeWidget lv;
    lv.resize(600, 300);
    // The old header and item must both be gone after the filling, replaced by the field names and
    // the rows of the recordset.
    lv.setHeaderLabels({"old"});
    new QTreeWidgetItem(&lv, QStringList{"stale"});
    QVERIFY(RiempiListView(rs, &lv));

    QVERIFY(rs.isEOF()); // left after its last row, still open
    QVERIFY(rs.isOpen());
    // Four fields give three columns: the first field, id, is not shown but kept as data on the
    // item.
    QCOMPARE(lv.columnCount(), 3);
    QCOMPARE(lv.headerItem()->text(0), QString("Titolo"));
    QCOMPARE(lv.headerItem()->text(2), QString("Data"));
    // The 600 pixels are shared by three columns, 200 each, and the last gives up a margin that
    // follows the screen resolution: at 96 dpi it is 300 * 96 / 1440 = 20, leaving 180.
    const int margin = qRound(300.0 * lv.logicalDpiX() / 1440.0);
    QCOMPARE(lv.columnWidth(0), 200);
    QCOMPARE(lv.columnWidth(1), 200);
    QCOMPARE(lv.columnWidth(2), 200 - margin);

    // The query delivers ids 3, 7 and 9, that is Delibera, Verbale, Atto. The order checked below
    // is by title, so it comes from the list and not from the query.
    QCOMPARE(lv.topLevelItemCount(), 3);
    // Sorted by the first shown column.
    const QTreeWidgetItem *a = lv.topLevelItem(0), *d = lv.topLevelItem(1), *v = lv.topLevelItem(2);
    QCOMPARE(a->text(0), QString("Atto"));
    QCOMPARE(d->text(0), QString("Delibera"));
    QCOMPARE(v->text(0), QString("Verbale"));
    // The hidden id travels in Qt::UserRole of the first column, so it stays with its row when the
    // list is sorted.
    QCOMPARE(a->data(0, Qt::UserRole).toInt(), 9);
    QCOMPARE(v->data(0, Qt::UserRole).toInt(), 7);
    QCOMPARE(v->text(1), QString()); // Null shows empty
    QCOMPARE(a->text(2), QString());
    QCOMPARE(d->text(1), QString("3,5"));     // locale's decimal comma
    QCOMPARE(a->text(1), QString("1234,25")); // no grouping
    // As the time is midnight, only the date is shown; the other date has a time and shows it in
    // full.
    QCOMPARE(d->text(2), QString("05/01/2013"));
    QCOMPARE(v->text(2), QString("05/01/2013 09:07:03"));
    QVERIFY(m.script.shown().isEmpty());
}

void TstDataAccess::riempiListViewEdges() {
    vlt::dialogs::Script script;
    QTreeWidget lv;
    lv.setHeaderLabels({"Uno", "Due"});
    new QTreeWidgetItem(&lv, QStringList{"stale"});

    // No rows: false, items gone, headers kept.
    Recordset empty = Recordset::fromRows({"id", "Nome"}, {});
    QVERIFY(!RiempiListView(empty, &lv));
    QCOMPARE(lv.topLevelItemCount(), 0);
    QCOMPARE(lv.columnCount(), 2);
    QCOMPARE(lv.headerItem()->text(1), QString("Due"));

    // A recordset that was not opened also gives false, but with a report; that box is what sets
    // it apart from one without rows.
    Recordset closed;
    QVERIFY(!RiempiListView(closed, &lv));
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(isLongReport(script.shown().first(), "RiempiListView "));

    // A Null item text stops the filling with the report; rows so far stay.
    script.clear();
    Recordset withNull = Recordset::fromRows({"id", "Nome"}, {{1, "Uno"}, {2, QVariant()}, {3, "Tre"}});
    // The result is true although the filling stopped at the second row, so here the box is the
    // only sign of the failure.
    QVERIFY(RiempiListView(withNull, &lv));
    QCOMPARE(lv.topLevelItemCount(), 1);
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(isLongReport(script.shown().first(), "RiempiListView "));

    // One field leaves nothing to show: reported, not a crash.
    script.clear();
    Recordset oneField = Recordset::fromRows({"id"}, {{1}});
    QVERIFY(RiempiListView(oneField, &lv));
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(isLongReport(script.shown().first(), "RiempiListView "));
}

// Column numbers start at 1, and zero or less means the second column. Name and number exclude
// each other, so giving both expects an empty combo and a message.
void TstDataAccess::fillCombo_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("by name") << "Descrizione" << 0 << QStringList{"Lettera", "Fax"};
    QTest::newRow("by name, any case") << "descrizione" << 0 << QStringList{"Lettera", "Fax"};
    QTest::newRow("default second") << "" << 0 << QStringList{"L", "F"};
    QTest::newRow("negative second") << "" << -3 << QStringList{"L", "F"};
    QTest::newRow("first") << "" << 1 << QStringList{"10", "20"};
    QTest::newRow("third") << "" << 3 << QStringList{"Lettera", "Fax"};
    QTest::newRow("both given") << "Descrizione" << 3 << QStringList{};
}

void TstDataAccess::fillCombo() {
    QFETCH(QString, column);
    QFETCH(int, number);
    QFETCH(QStringList, expected);
    vlt::dialogs::Script script;
    Recordset rs =
        Recordset::fromRows({"ID", "Sigla", "Descrizione"}, {{10, "L", "Lettera"}, {20, "F", "Fax"}});
    QComboBox cbo;
    cbo.addItem("stale");

    FillComboWhitRecordset(&cbo, rs, column, number);
    QCOMPARE(comboTexts(cbo), expected);
    // An empty expected list marks the row in which both were given. The old entry must be gone
    // there too, since the combo texts were compared before this branch.
    if (expected.isEmpty()) {
        QCOMPARE(script.shown().size(), 1);
        const ShownBox &b = script.shown().first();
        QCOMPARE(b.text, LeggiStringaLingua("0030"));
        QCOMPARE(b.title, LeggiStringaLingua("0024"));
        QCOMPARE(b.buttons, int(vlt::dialogs::OKOnly));
    } else {
        QVERIFY(script.shown().isEmpty());
        QVERIFY(rs.isEOF());
        // The first field is the key whichever column is shown, so code that reads the combo can
        // find the record from the entry.
        QCOMPARE(cbo.itemData(0).toInt(), 10); // the key of each entry
        QCOMPARE(cbo.itemData(1).toInt(), 20);
    }
}

void TstDataAccess::fillComboEdges() {
    vlt::dialogs::Script script;
    QComboBox cbo;
    cbo.addItem("stale");

    Recordset empty = Recordset::fromRows({"ID", "Nome"}, {});
    FillComboWhitRecordset(&cbo, empty, "", 0);
    QCOMPARE(cbo.count(), 0);
    QVERIFY(script.shown().isEmpty()); // an empty recordset is not a failure

    Recordset withNull = Recordset::fromRows({"ID", "Nome"}, {{1, "Uno"}, {2, QVariant()}, {3, "Tre"}});
    FillComboWhitRecordset(&cbo, withNull, "", 0);
    // The entry before the Null stays and the ones after it are not added, as in the list view,
    // but here the report is the short one.
    QCOMPARE(comboTexts(cbo), QStringList{"Uno"});
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(isShortReport(script.shown().first(), "FillComboWhitRecordset "));

    script.clear();
    Recordset rs = Recordset::fromRows({"ID", "Nome"}, {{1, "Uno"}});
    // The combo still holds "Uno" from the step before, so a count of 0 shows that it is emptied
    // even when the column name is not found.
    FillComboWhitRecordset(&cbo, rs, "Cognome", 0);
    QCOMPARE(cbo.count(), 0);
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(isShortReport(script.shown().first(), "FillComboWhitRecordset "));
}

void TstDataAccess::autoFindTypeAhead() {
    vlt::dialogs::Script script;
    QComboBox cbo;
    cbo.setEditable(true);
    cbo.addItems({"Roma", "Rovigo", "Ragusa"});
    // With entries in place the combo may already show the first one; -1 gives the search an empty
    // box to start from.
    cbo.setCurrentIndex(-1);
    QLineEdit *le = cbo.lineEdit();
    QVERIFY(le->text().isEmpty());

    // Text, selection and caret together: the part before the caret is what was typed, the
    // selected rest is the completion that the next key replaces.
    auto state = [&] {
        return QStringList{le->text(), le->selectedText(), QString::number(le->cursorPosition())};
    };

    QCOMPARE(AutoFind(&cbo, 'r'), 0);
    QCOMPARE(state(), (QStringList{"Roma", "oma", "1"}));
    QCOMPARE(cbo.currentIndex(), 0);
    // The search text is what stands before the caret plus the key, so "R" and 'o' give "Ro". Roma
    // and Rovigo both fit, and the first in the list wins.
    QCOMPARE(AutoFind(&cbo, 'o'), 0);
    QCOMPARE(state(), (QStringList{"Roma", "ma", "2"}));
    QCOMPARE(AutoFind(&cbo, 'V'), 0); // case plays no part
    QCOMPARE(state(), (QStringList{"Rovigo", "igo", "3"}));
    QCOMPARE(cbo.currentIndex(), 1);

    // Nothing starts with "Rovx": consumed, box unchanged; passed on when
    // the text need not be a list entry.
    QCOMPARE(AutoFind(&cbo, 'x'), 0);
    QCOMPARE(state(), (QStringList{"Rovigo", "igo", "3"}));
    // With the third argument false the key comes back unchanged, so the caller can let the box
    // type it; 0 means the key was consumed.
    QCOMPARE(AutoFind(&cbo, 'x', false), int('x'));
    QCOMPARE(state(), (QStringList{"Rovigo", "igo", "3"}));

    // Backspace with a selection searches the text before the caret less one.
    QCOMPARE(AutoFind(&cbo, 8), 0);
    QCOMPARE(state(), (QStringList{"Roma", "ma", "2"}));
    // Without a selection: the whole text less its last character.
    le->setText("Rovig");
    le->setCursorPosition(5);
    QCOMPARE(AutoFind(&cbo, 8), 0);
    QCOMPARE(state(), (QStringList{"Rovigo", "go", "4"}));
    // The whole entry typed: nothing left to select.
    le->setText("Rovig");
    le->setCursorPosition(5);
    QCOMPARE(AutoFind(&cbo, 'o'), 0);
    QCOMPARE(state(), (QStringList{"Rovigo", "", "6"}));

    // Backspace with the caret below 2 empties the box.
    le->setSelection(1, 5);
    QCOMPARE(AutoFind(&cbo, 8), 0);
    QCOMPARE(le->text(), QString());
    QCOMPARE(cbo.currentIndex(), -1);
    QVERIFY(script.shown().isEmpty());
}

void TstDataAccess::autoFindConsumedKeys_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("enter") << 13;
    QTest::newRow("escape") << 27;
    QTest::newRow("tab") << 9;
    // 0xE0 is the character à and 0x20AC the sign €, the first letters of two entries in the test,
    // so a key that was let through would select one of them.
    QTest::newRow("a grave") << 0xE0;
    QTest::newRow("above 255") << 0x20AC;
}

void TstDataAccess::autoFindConsumedKeys() {
    QFETCH(int, key);
    QComboBox cbo;
    cbo.setEditable(true);
    // Entries that such keys would match if they were typed.
    cbo.addItems({QString::fromUtf8("àncora"), QString::fromUtf8("€uro"), "\r", "\t"});
    cbo.setCurrentIndex(-1);
    // Consumed and without effect: the result is 0, the text stays empty and no entry becomes
    // current.
    QCOMPARE(AutoFind(&cbo, key), 0);
    QCOMPARE(cbo.lineEdit()->text(), QString());
    QCOMPARE(cbo.currentIndex(), -1);
}

void TstDataAccess::selezionaTestoAndCreaCartella() {
    TestWorld w;
    QLineEdit le;
    le.setText("Protocollo");
    // The caret is put inside the text first, so the selection must cover the whole text and not
    // just the part after the caret.
    le.setCursorPosition(4);
    SelezionaTesto(&le);
    QCOMPARE(le.selectedText(), QString("Protocollo"));
    QLineEdit empty;
    SelezionaTesto(&empty);
    QVERIFY(!empty.hasSelectedText());
    // A null pointer has to be accepted; the test gets past this line only if the call returns.
    SelezionaTesto(nullptr);

    const QString dir = w.file("nuova");
    CreaCartella(dir);
    QVERIFY(QDir(dir).exists());
    CreaCartella(dir); // already there: ignored
    // The parent "manca" does not exist, so nothing may be created, neither the folder nor its
    // parent.
    CreaCartella(w.file("manca/sotto"));
    QVERIFY(!QDir(w.file("manca")).exists()); // one level only
}

// Supplies main() and the application object, which the tree, combo and line edit widgets need
// before they can be created.
QTEST_MAIN(TstDataAccess)
#include "tst_dataaccess.moc"
