/*
 * Checks the database layer by running SQL on a database made for the test and comparing what
 * comes back; the recordset cases alone work on rows held in memory. The other tests create a
 * TestWorld for the file path and then open a Connection, so at the end the connection is
 * destroyed before the world its file lives in. The opening helpers settle which engine is used,
 * and a test that depends on it asks dialect() and branches, skips or returns early. Where a
 * second program matters, a second connection to the same address plays it. Write transactions are
 * scoped objects, so the braces around them are part of what is tested.
 */
#include "ForeignSession.h"
#include "TestDatabase.h"
#include "TestWorld.h"
#include "platform/db/Connection.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace vlt::db;

// Qt Test runs the private slots one after another on a single object. There are no data members,
// so nothing passes from one test to the next and each can be run alone.
class TstDb : public QObject {
    Q_OBJECT
private slots:
    void boundValuesStayValues();
    // A slot with the test's name plus _data fills the table of rows, and the test then runs once
    // per row. The two names have to change together.
    void textFoldsBeyondAscii_data();
    void textFoldsBeyondAscii();
    void recordsetMoving();
    void recordsetPaging();
    void recordsetFindAndSort();
    void schemaReader();
    void schemaCacheReadsTheCatalogueOnce();
    void schemaCacheReadsOnlyTheTableAsked();
    void keptStatementsPlannedForTheirValues();
    void transactionRollsBack();
    void badFiles_data();
    void badFiles();
    void lockedByAnotherConnection();
    void reopenKeepsBackendAndAddress();
    void lostSessionOpenedAgain_data();
    void lostSessionOpenedAgain();
};

void TstDb::boundValuesStayValues() {
    TestWorld w;
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("a.sqlite")));
    QVERIFY(c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, s VARCHAR(50))"));
    // Pasted into the statement, the quote would close the literal and the rest would run as SQL.
    // Bound, it is stored character for character and the table survives.
    const QString hostile = "x'); DROP TABLE t; --";
    QVERIFY(c.exec("INSERT INTO t (id, s) VALUES (?, ?)", {1, hostile}));
    QCOMPARE(c.scalar("SELECT s FROM t WHERE id = ?", {1}).toString(), hostile);
    // count(*) gives a row even when nothing matches, so a valid value shows that the table still
    // exists, not that a match was found.
    QVERIFY(c.scalar("SELECT count(*) FROM t WHERE s = ?", {"nothing"}).isValid());
    // Dates and flags are stored in the one form statements compare against.
    QVERIFY(
        c.exec("INSERT INTO t (id, s) VALUES (?, ?)", {2, QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7))}));
    // The column is plain text, so this compares the exact form bound: a space between date and
    // time, two digits for each part.
    QCOMPARE(c.scalar("SELECT s FROM t WHERE id = 2").toString(), QString("2024-02-29 13:45:07"));
    QVERIFY(c.exec("INSERT INTO t (id, s) VALUES (?, ?)", {3, QDate(2024, 3, 1)}));
    // A date without a time is written as midnight, which lets it be compared as text with full
    // date-times.
    QCOMPARE(c.scalar("SELECT s FROM t WHERE id = 3").toString(), QString("2024-03-01 00:00:00"));
    QCOMPARE(c.scalar("SELECT ?", {true}).toInt(), 1);
    // A date column reads back in the same text form on both engines.
    QVERIFY(c.exec("CREATE TABLE d (id INTEGER, quando " + columnTypeSql("DateTime", c.dialect()) + ")"));
    QVERIFY(c.exec("INSERT INTO d VALUES (?, ?)", {1, QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7))}));
    QCOMPARE(c.scalar("SELECT quando FROM d").toString(), QString("2024-02-29 13:45:07"));
    // scalar() and query() must hand out the same text for a date column, so both ways of reading
    // are checked.
    QCOMPARE(c.query("SELECT quando FROM d").value(0).toString(), QString("2024-02-29 13:45:07"));
    // A day is sought as a half-open range: from 2024-02-29 00:00:00 up to but not including
    // 2024-03-01 00:00:00. The stored 13:45:07 falls inside, while midnight of the next day would
    // not.
    QCOMPARE(c.scalar("SELECT count(*) FROM d WHERE quando >= ? AND quando < ?",
                      {QDateTime(QDate(2024, 2, 29), QTime(0, 0)), QDate(2024, 3, 1)})
                 .toInt(),
             1);
    // Foreign keys are enforced on every connection.
    QVERIFY(c.exec("CREATE TABLE p (id INTEGER PRIMARY KEY)"));
    QVERIFY(c.exec("CREATE TABLE ch (id INTEGER, pid INTEGER REFERENCES p(id))"));
    // Table p is empty, so 99 has no parent row. SQLite by default enforces foreign keys only
    // where the connection has switched them on, so the refusal depends on what opening did.
    QVERIFY(!c.exec("INSERT INTO ch VALUES (1, 99)"));
}

void TstDb::textFoldsBeyondAscii_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("sought");
    QTest::addColumn<bool>("equal");
    QTest::addColumn<bool>("like");
    // "equal" compares the whole folded strings, in which % is an ordinary character; "like" uses
    // the sought text as a pattern. So "ROSSI%" matches only as a pattern.
    QTest::newRow("ascii") << "Rossi Mario"
                           << "ROSSI%" << false << true;
    // À lies outside ASCII, where SQLite's built-in lower() changes nothing by default.
    QTest::newRow("accented capital") << "CITTÀ DI CASTELLO"
                                      << "città%" << false << true;
    QTest::newRow("whole word") << "Forlì"
                                << "FORLÌ" << true << true;
    // Folding removes the difference in case but keeps accents: i and ì stay different letters.
    QTest::newRow("accent is no other letter") << "Forli"
                                               << "FORLÌ" << false << false;
    // After C++ unescaping the pattern is 100\%%, that is "100", a literal percent sign, then
    // anything. "100% sicuro" fits; the next row's "1000 sicuro" has a 0 where the percent sign
    // must be.
    QTest::newRow("escaped wildcard") << "100% sicuro"
                                      << "100\\%%" << false << true;
    QTest::newRow("wildcard kept literal") << "1000 sicuro"
                                           << "100\\%%" << false << false;
    // The backslash belongs to the pattern only. Compared for equality it is one more character,
    // so a\_b is not equal to a_b.
    QTest::newRow("underscore escaped") << "a_b"
                                        << "a\\_b" << false << true;
    // An unescaped underscore would match the x; escaped, it stands for itself alone.
    QTest::newRow("underscore is one letter") << "axb"
                                              << "a\\_b" << false << false;
}

// vlt_fold() lower-cases the same way on both engines, so searches that fold
// both sides find the same rows.
void TstDb::textFoldsBeyondAscii() {
    QFETCH(QString, stored);
    QFETCH(QString, sought);
    QFETCH(bool, equal);
    QFETCH(bool, like);
    TestWorld w;
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("f.sqlite")));
    QVERIFY(createServerSupport(c));
    QVERIFY(c.exec("CREATE TABLE t (s " + columnTypeSql("Text(50)", c.dialect()) + ")"));
    QVERIFY(c.exec("INSERT INTO t VALUES (?)", {stored}));
    // The table holds a single row, so the count is 0 or 1 and can be compared with the flag
    // turned into an int.
    QCOMPARE(c.scalar("SELECT count(*) FROM t WHERE vlt_fold(s) = vlt_fold(?)", {sought}).toInt(),
             int(equal));
    // SQLite has no escape character for LIKE unless one is named, while PostgreSQL takes the
    // backslash by default. Naming it makes the two agree. The C++ literal '\\' reaches SQL as one
    // backslash.
    QCOMPARE(
        c.scalar("SELECT count(*) FROM t WHERE vlt_fold(s) LIKE vlt_fold(?) ESCAPE '\\'", {sought}).toInt(),
        int(like));
    // The null carries the string type instead of being an untyped QVariant. Folding it must give
    // null, not an empty string.
    QCOMPARE(c.scalar("SELECT vlt_fold(?)", {QVariant(QMetaType::fromType<QString>())}).isNull(), true);
}

void TstDb::recordsetMoving() {
    Recordset empty = Recordset::fromRows({"a"}, {});
    // With no rows, both ends are true at once, and the position reported is the one before the
    // first row.
    QVERIFY(empty.isBOF() && empty.isEOF());
    QCOMPARE(empty.RecordCount(), 0);
    QCOMPARE(empty.AbsolutePosition(), kPosBOF);

    Recordset rs = Recordset::fromRows({"Id", "Name"}, {{1, "a"}, {2, "b"}, {3, "c"}});
    // A new recordset stands on its first row, and positions count from 1.
    QCOMPARE(rs.AbsolutePosition(), 1);
    QCOMPARE(rs.value("id").toInt(), 1); // names ignore case
    rs.MovePrevious();
    QVERIFY(rs.isBOF());
    // Before the first row there is no current record, so a read gives an invalid QVariant and not
    // the value of the row just left.
    QVERIFY(!rs.value(0).isValid());
    // From before the first row, one step forward lands on row 1, not on row 2.
    rs.MoveNext();
    QCOMPARE(rs.value("Name").toString(), QString("a"));
    rs.MoveLast();
    // MoveLast stops on row 3, which is still a record; it takes one more step to reach the end.
    rs.MoveNext();
    QVERIFY(rs.isEOF());
    QCOMPARE(rs.AbsolutePosition(), kPosEOF);
    rs.MoveNext(); // stays at EOF
    QVERIFY(rs.isEOF());
    rs.setAbsolutePosition(2);
    // Columns given by number count from 0 although positions count from 1: position 2, column 1
    // is the name in the second row.
    QCOMPARE(rs.value(1).toString(), QString("b"));
    rs.setAbsolutePosition(9); // out of range: unchanged
    QCOMPARE(rs.AbsolutePosition(), 2);
}

void TstDb::recordsetPaging() {
    QList<QVariantList> rows;
    for (int i = 1; i <= 25; ++i)
        rows << QVariantList{i};
    Recordset rs = Recordset::fromRows({"n"}, rows);
    rs.setPageSize(10);
    // 25 rows in pages of 10 make three pages, the last with five rows.
    QCOMPARE(rs.PageCount(), 3);
    rs.setAbsolutePage(3);
    // Setting a page moves to its first row: (3 - 1) * 10 + 1 = 21.
    QCOMPARE(rs.value(0).toInt(), 21);
    QCOMPARE(rs.AbsolutePage(), 3);
    // Changing the page size leaves the current row alone and only the page number follows. Row 21
    // in pages of 5 is on page (21 - 1) / 5 + 1 = 5.
    rs.setPageSize(5);
    QCOMPARE(rs.PageCount(), 5);
    QCOMPARE(rs.AbsolutePage(), 5);
}

void TstDb::recordsetFindAndSort() {
    Recordset rs = Recordset::fromRows(
        {"k", "s"}, {{"C1", "Rossi"}, {"C2", "bianchi"}, {"C3", QVariant()}, {"C4", "Bianco"}});
    // The search begins with the current row and ignores case, so "BIANCHI" stops at C2.
    QVERIFY(rs.Find("s", FindOp::Equal, "BIANCHI"));
    QCOMPARE(rs.value("k").toString(), QString("C2"));
    // The star is the wildcard here. Without skipping a row the search would stop at C2 again, as
    // "bianchi" fits too; it goes on past the null of C3, which matches nothing, to C4.
    QVERIFY(rs.Find("s", FindOp::Like, "bianc*", 1)); // skip the current row
    QCOMPARE(rs.value("k").toString(), QString("C4"));
    QVERIFY(!rs.Find("s", FindOp::Equal, "Verdi"));
    // A failed search does not stay where it began but leaves the recordset at the end, so it must
    // be moved before the next search.
    QVERIFY(rs.isEOF());
    rs.MoveLast();
    // The last argument turns the search backward, here from row 4 up to row 1.
    QVERIFY(rs.Find("s", FindOp::Equal, "Rossi", 0, false));
    QCOMPARE(rs.AbsolutePosition(), 1);

    rs.setAbsolutePosition(2); // C2 stays current through the sort
    // The order ignores case: Rossi, Bianco, bianchi, null, or C1, C4, C2, C3. Comparing character
    // codes would put "bianchi" first, since small letters come after capitals.
    QVERIFY(rs.Sort("s DESC"));
    QCOMPARE(rs.value("k").toString(), QString("C2"));
    rs.MoveFirst();
    QCOMPARE(rs.value("k").toString(), QString("C1"));
    rs.MoveLast();
    QCOMPARE(rs.value("k").toString(), QString("C3")); // null last when descending
    // An unknown column is refused with false, whereas an empty sort string is accepted.
    QVERIFY(!rs.Sort("nosuch"));
    QVERIFY(rs.Sort(""));
    rs.MoveFirst();
    QCOMPARE(rs.value("k").toString(), QString("C1"));
}

void TstDb::schemaReader() {
    TestWorld w;
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("s.sqlite")));
    QVERIFY(createServerSupport(c));
    // Turns a type word into the dialect's own column type, so that one CREATE TABLE text serves
    // both engines.
    auto t = [&c](const char *word) { return columnTypeSql(word, c.dialect()); };
    // Settori has to exist before Prot, whose foreign key names it.
    QVERIFY(c.exec("CREATE TABLE Settori (IDSettore INTEGER PRIMARY KEY, Settore " + t("Text(50)") + ")"));
    QVERIFY(c.exec("CREATE TABLE Prot (IDProt " + t("AutoIncrement") + ", Note " + t("Memo NULL") +
                   ", Fatto " + t("Bit") + ", Data " + t("DateTime") + ", Costo " + t("Double") +
                   ", IDSettore INTEGER NULL CONSTRAINT linksto REFERENCES Settori(IDSettore))"));
    SchemaReader s(c);
    // The server keeps names in lower case.
    QCOMPARE(s.tables().join(',').toLower(), QString("settori,prot"));
    // Table and column names are found whatever their case, on either engine.
    QVERIFY(s.hasTable("prot"));
    QVERIFY(s.hasColumn("PROT", "note"));
    QVERIFY(!s.hasColumn("Prot", "Nope"));
    auto cols = s.columns("Prot");
    QCOMPARE(cols.size(), 6);
    QCOMPARE(cols[0].adoType, ado::Integer);
    // The statement has no PRIMARY KEY clause for this column: the AutoIncrement word brings both
    // the key and the numbering.
    QVERIFY(cols[0].primaryKey && cols[0].autoIncrement);
    QCOMPARE(cols[1].adoType, ado::WChar);
    // A length of 0 stands for text without a limit, in contrast to the 50 of Settore below.
    QCOMPARE(cols[1].maxLength, 0); // memo
    QCOMPARE(cols[2].adoType, ado::Boolean);
    // The Bit word makes the column NOT NULL by itself, as the statement does not say so.
    QVERIFY(!cols[2].nullable);
    QCOMPARE(cols[3].adoType, ado::Date);
    QCOMPARE(cols[4].adoType, ado::Double);
    auto scols = s.columns("Settori");
    QCOMPARE(scols[1].maxLength, 50);
    QCOMPARE(s.primaryKey("Prot").join(',').toLower(), QString("idprot"));
    auto fks = s.foreignKeys("Prot");
    QCOMPARE(fks.size(), 1);
    QCOMPARE(fks[0].name.toLower(), QString("linksto"));
    QCOMPARE(fks[0].pkTable.toLower(), QString("settori"));
    QCOMPARE(fks[0].pkColumn.toLower(), QString("idsettore"));
    QCOMPARE(fks[0].fkColumn.toLower(), QString("idsettore"));
    QCOMPARE(fks[0].fkTable.toLower(), QString("prot"));
    // A flag added to a table with rows holds False in them.
    QVERIFY(c.exec("INSERT INTO Settori VALUES (1, 'a')"));
    // A column that takes no nulls can be added to a table with rows only if it has a default. The
    // row inserted just before is the one that shows which value it gets.
    QVERIFY(c.exec("ALTER TABLE Settori ADD COLUMN Attivo " + t("Bit")));
    QCOMPARE(c.scalar("SELECT Attivo FROM Settori").toInt(), 0);
}

// The schema of every table asked, as the record bar binds it: what the
// cache holds is what the reader gives table by table, the catalogue is read
// once for all tables (on a server in one go, not seven statements a
// table), and a table another connection made later is still found.
// A statement the connection keeps prepared is planned anew for each run's
// values: after five runs the server would keep one plan for any values
// (a search's text or dates can make it read the whole register).
void TstDb::keptStatementsPlannedForTheirValues() {
    TestWorld w;
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("plans.sqlite")));
    // QSKIP leaves the test at once, so from here on the SQL may be PostgreSQL's own.
    if (c.dialect() != Dialect::PostgreSQL)
        QSKIP("the server's plan cache");
    if (c.scalar("SELECT current_setting('server_version_num')::int").toInt() < 140000)
        QSKIP("the plan counts need a server of version 14 or later");
    QVERIFY(c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, s VARCHAR(20))"));
    QVERIFY(c.exec("INSERT INTO t (id, s) SELECT i, 'x' || i FROM generate_series(1, 200) AS i"));
    // Eight runs of the same text with values 0, 20, up to 140. The server can turn to one general
    // plan after five, so the last three runs are the ones that could show it.
    for (int i = 0; i < 8; ++i)
        QVERIFY(c.scalar("SELECT COUNT(*) FROM t WHERE id > ?", {i * 20}).isValid());
    // The server sees $1 where the code wrote a question mark. This query contains the sought text
    // itself, so the last condition keeps it out of its own result.
    const vlt::db::Recordset r = c.query("SELECT generic_plans, custom_plans FROM pg_prepared_statements "
                                         "WHERE statement LIKE '%FROM t WHERE id > $1%' "
                                         "AND statement NOT LIKE '%pg_prepared_statements%'");
    // Without a current row value() is invalid and reads as 0, which would pass the next check for
    // the wrong reason.
    QVERIFY2(r.isOpen() && r.hasCurrent(), qPrintable(c.lastError()));
    QCOMPARE(r.value(0).toInt(), 0);
    QCOMPARE(r.value(1).toInt(), 8);
}

void TstDb::schemaCacheReadsTheCatalogueOnce() {
    TestWorld w;
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("once.sqlite")));
    QVERIFY(createServerSupport(c));
    auto t = [&c](const char *word) { return columnTypeSql(word, c.dialect()); };
    QVERIFY(c.exec("CREATE TABLE Settori (IDSettore INTEGER PRIMARY KEY, Settore " + t("Text(50)") + ")"));
    QVERIFY(c.exec("CREATE TABLE Tipi (IDTipo " + t("AutoIncrement") + ", Tipo " + t("Text(20)") + ")"));
    QVERIFY(c.exec("CREATE TABLE Prot (IDProt " + t("AutoIncrement") + ", Note " + t("Memo NULL") +
                   ", Fatto " + t("Bit") +
                   ", IDSettore INTEGER NULL CONSTRAINT linksto REFERENCES "
                   "Settori(IDSettore), IDTipo INTEGER NULL CONSTRAINT ditipo REFERENCES Tipi(IDTipo))"));
    QVERIFY(c.exec("CREATE TABLE Righe (IDProt INTEGER NOT NULL, Riga INTEGER NOT NULL, Testo " +
                   t("Text(80)") + ", PRIMARY KEY (IDProt, Riga))"));
    QVERIFY(c.exec("CREATE VIEW VistaProt AS SELECT IDProt, Note FROM Prot"));
    // The spelling differs from the CREATE statements on purpose, and the order matters: the
    // checks below use positions, 0 for Prot, 2 for Tipi, 3 for Righe.
    const QStringList names{"PROT", "settori", "Tipi", "righe", "VistaProt"};

    // The cache is reached through the connection and reads with it, so the connection's own
    // statement counter measures what each lookup costs.
    SchemaCache &cache = c.schemaCache();
    QList<TableSchema> first;
    for (const QString &n : names) {
        const qint64 before = c.statementsRun();
        const std::optional<TableSchema> got = cache.table(c, n);
        QVERIFY2(got, qPrintable(n));
        // A copy is kept of what the first lookup gave; it is compared with the reader after the
        // counting is over.
        first << *got;
        // On a server each catalogue statement is a round trip and a plan.
        // SQLite looks at its schema version, then the table's name with its
        // statement, its columns and its foreign keys once each.
        QVERIFY2(c.statementsRun() - before <= (c.dialect() == Dialect::PostgreSQL ? 1 : 4),
                 qPrintable(n + ": " + QString::number(c.statementsRun() - before)));
    }
    // Read again: at most SQLite's look at the schema version, each time.
    const qint64 again = c.statementsRun();
    for (const QString &n : names)
        QVERIFY(cache.table(c, n));
    // The allowance is for the whole round, one statement for each of the five names, and not five
    // per name.
    QVERIFY2(c.statementsRun() - again <= names.size(),
             qPrintable(QString::number(c.statementsRun() - again)));

    // The reader queries the catalogue on the same connection, so it is used only now, when its
    // statements can no longer disturb the counts.
    SchemaReader r(c);
    for (const TableSchema &s : std::as_const(first)) {
        // The name held must be the catalogue's spelling and not the one asked with, such as
        // "PROT".
        QCOMPARE(s.name, r.tableName(s.name));
        QCOMPARE(s.primaryKey, r.primaryKey(s.name));
        const QList<ColumnInfo> cols = r.columns(s.name);
        // The sizes are compared first because a failed QCOMPARE leaves the test, so at(i) below
        // stays within both lists.
        QCOMPARE(s.columns.size(), cols.size());
        for (qsizetype i = 0; i < cols.size(); ++i) {
            const ColumnInfo &a = s.columns.at(i), &b = cols.at(i);
            QCOMPARE(a.table, b.table);
            QCOMPARE(a.name, b.name);
            QCOMPARE(a.ordinal, b.ordinal);
            QCOMPARE(a.adoType, b.adoType);
            QCOMPARE(a.maxLength, b.maxLength);
            QCOMPARE(a.nullable, b.nullable);
            QCOMPARE(a.autoIncrement, b.autoIncrement);
            QCOMPARE(a.primaryKey, b.primaryKey);
            QCOMPARE(a.declaredType, b.declaredType);
        }
        const QList<ForeignKeyInfo> fks = r.foreignKeys(s.name);
        QCOMPARE(s.foreignKeys.size(), fks.size());
        for (qsizetype i = 0; i < fks.size(); ++i) {
            QCOMPARE(s.foreignKeys.at(i).name, fks.at(i).name);
            QCOMPARE(s.foreignKeys.at(i).pkTable, fks.at(i).pkTable);
            QCOMPARE(s.foreignKeys.at(i).pkColumn, fks.at(i).pkColumn);
            QCOMPARE(s.foreignKeys.at(i).fkTable, fks.at(i).fkTable);
            QCOMPARE(s.foreignKeys.at(i).fkColumn, fks.at(i).fkColumn);
        }
    }
    QCOMPARE(first.at(0).foreignKeys.size(), 2);
    // A key over two columns keeps the order of its declaration, IDProt before Riga.
    QCOMPARE(first.at(3).primaryKey.join(',').toLower(), QString("idprot,riga"));
    // A name the database does not know gives an empty optional.
    QVERIFY(!cache.table(c, "Nessuna"));
    QVERIFY(first.at(2).columns.at(0).autoIncrement);
    if (c.dialect() == Dialect::PostgreSQL) {
        // A serial column of a database made elsewhere is numbered by the
        // server too; a plain default is not.
        QVERIFY(c.exec("CREATE TABLE Seriale (IDSeriale SERIAL PRIMARY KEY, Conta INTEGER DEFAULT 0)"));
        // The table was made after the cache had already answered for others, so this name has to
        // be looked up anew.
        const std::optional<TableSchema> seriale = cache.table(c, "Seriale");
        QVERIFY(seriale);
        QVERIFY(seriale->columns.at(0).autoIncrement);
        QVERIFY(!seriale->columns.at(1).autoIncrement);
    }

    // Made by another program after the whole read.
    Connection other;
    QVERIFY(ApriDatabaseDiProva(other, IndirizzoDatabaseDiProva(c), 100));
    // The cache of c is told nothing of this table; the lookup that follows has to find it by
    // asking the database.
    QVERIFY(other.exec("CREATE TABLE Nuova (IDNuova INTEGER PRIMARY KEY, Nome " + t("Text(10)") + ")"));
    const std::optional<TableSchema> nuova = cache.table(c, "nuova");
    QVERIFY(nuova);
    QCOMPARE(nuova->primaryKey.join(',').toLower(), QString("idnuova"));
    QCOMPARE(nuova->columns.size(), 2);
}

// A table's first read reads that table alone: the whole database's
// catalogue cost a server's sign-in more than the window it was read for.
// So another program's change to a table not yet asked is seen when it is.
void TstDb::schemaCacheReadsOnlyTheTableAsked() {
    TestWorld w;
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("alone.sqlite")));
    QVERIFY(createServerSupport(c));
    auto t = [&c](const char *word) { return columnTypeSql(word, c.dialect()); };
    QVERIFY(c.exec("CREATE TABLE Settori (IDSettore INTEGER PRIMARY KEY, Settore " + t("Text(50)") + ")"));
    QVERIFY(c.exec("CREATE TABLE Gruppi (IDGruppo INTEGER PRIMARY KEY)"));
    // One column with two keys: it is one column all the same.
    QVERIFY(c.exec("CREATE TABLE Prot (IDProt INTEGER PRIMARY KEY, IDSettore INTEGER NULL CONSTRAINT "
                   "asettore REFERENCES Settori(IDSettore) CONSTRAINT agruppo REFERENCES Gruppi(IDGruppo), "
                   "Note " +
                   t("Memo NULL") + ")"));
    // Only Prot is asked for at first. Settori must stay unasked until the other connection has
    // altered it, or its later lookup would no longer be a first read.
    SchemaCache &cache = c.schemaCache();
    const std::optional<TableSchema> prot = cache.table(c, "prot");
    QVERIFY(prot);
    // Pairing columns with their keys would list IDSettore twice and give 4. The ordinal of Note
    // below shows the same thing: it stays 3.
    QCOMPARE(prot->columns.size(), 3);
    QCOMPARE(prot->columns.at(2).ordinal, 3);
    QCOMPARE(prot->primaryKey, QStringList{prot->columns.at(0).name});
    QCOMPARE(prot->foreignKeys.size(), 2);
    QStringList linked;
    for (const ForeignKeyInfo &fk : prot->foreignKeys)
        linked << fk.pkTable.toLower() + '.' + fk.pkColumn.toLower() + '<' + fk.fkColumn.toLower();
    // The order in which the two keys are returned is not relied on, so they are sorted before
    // comparing.
    linked.sort();
    QCOMPARE(linked, QStringList({"gruppi.idgruppo<idsettore", "settori.idsettore<idsettore"}));

    Connection other;
    QVERIFY(ApriDatabaseDiProva(other, IndirizzoDatabaseDiProva(c), 100));
    QVERIFY(other.exec("ALTER TABLE Settori ADD COLUMN Codice " + t("Text(10)")));
    const std::optional<TableSchema> settori = cache.table(c, "Settori");
    QVERIFY(settori);
    // Two columns at creation plus the one added through the other connection.
    QCOMPARE(settori->columns.size(), 3);
    QCOMPARE(settori->columns.at(2).name.toLower(), QString("codice"));

    // Returns rather than skips, because the checks above have already run on this engine. SQLite
    // ignores case in table names and could not hold both tables that follow.
    if (c.dialect() != Dialect::PostgreSQL)
        return;
    // Two tables whose names differ only in case: one of them, whole.
    QVERIFY(c.exec("CREATE TABLE \"DOPPIA\" (a INTEGER, b INTEGER, d INTEGER)"));
    QVERIFY(c.exec("CREATE TABLE doppia (x INTEGER PRIMARY KEY)"));
    const std::optional<TableSchema> doppia = cache.table(c, "Doppia");
    QVERIFY(doppia);
    // Either table may be the answer, but with its own columns only: 1 for doppia, 3 for DOPPIA. A
    // mixture of the two would have 4.
    QCOMPARE(doppia->columns.size(), doppia->name == "doppia" ? 1 : 3);
    for (const ColumnInfo &col : doppia->columns)
        QCOMPARE(col.table, doppia->name);
}

void TstDb::transactionRollsBack() {
    TestWorld w;
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("t.sqlite")));
    QVERIFY(c.exec("CREATE TABLE t (id INTEGER)"));
    {
        // The inner braces end the transaction: leaving them without commit() undoes the insert,
        // and the count comes after the closing brace for that reason.
        QueuedWriteTransaction tx(c);
        QVERIFY(tx.active());
        QVERIFY(c.exec("INSERT INTO t VALUES (1)"));
    } // no commit
    QCOMPARE(c.scalar("SELECT count(*) FROM t").toInt(), 0);
    {
        // Beginning again on the same connection also shows that the abandoned transaction left
        // nothing open.
        QueuedWriteTransaction tx(c);
        QVERIFY(c.exec("INSERT INTO t VALUES (2)"));
        QVERIFY(tx.commit());
    }
    QCOMPARE(c.scalar("SELECT count(*) FROM t").toInt(), 1);
}

void TstDb::badFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("expected");
    // SQLite takes an empty file for a new database, so the text must be long enough to be judged:
    // 37 bytes 200 times, 7400 in all, well past the 100-byte header.
    QTest::newRow("text file") << QByteArray("this is no database, just some words\n").repeated(200) << false
                               << int(OpenError::NotADatabase);
    QTest::newRow("missing") << QByteArray() << false << int(OpenError::Missing);
    // The content is not used in this row. A real database is made first, so that the permissions
    // are the only thing wrong with it.
    QTest::newRow("read-only") << QByteArray("") << true << int(OpenError::ReadOnly);
}

void TstDb::badFiles() {
    if (DatabaseDiProvaSuServer())
        QSKIP("files only");
    QFETCH(QByteArray, content);
    QFETCH(bool, readOnly);
    QFETCH(int, expected);
    TestWorld w;
    QString path = w.file("db.sqlite");
    if (expected != int(OpenError::Missing)) {
        if (readOnly) {
            Connection make;
            // The second argument is true here because the file has yet to be made; the opening
            // under test passes false.
            QVERIFY(make.openSqlite(path, true));
            QVERIFY(make.exec("CREATE TABLE t (id INTEGER)"));
            make.close();
            QFile::setPermissions(path, QFileDevice::ReadOwner);
            // Root can write whatever the permission bits say, and the case could not arise.
            if (QFileInfo(path).isWritable())
                QSKIP("running with rights that ignore file permissions");
        } else {
            w.write("db.sqlite", content);
        }
    }
    // The bytes are kept to show that a refused opening leaves the file exactly as it was. For the
    // missing file they stay empty and the comparison is skipped.
    QByteArray before;
    if (QFile::exists(path)) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        before = f.readAll();
    }
    Connection c;
    QVERIFY(!c.openSqlite(path, false));
    QCOMPARE(int(c.openError()), expected);
    QVERIFY(!c.isOpen());
    if (!before.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
}

void TstDb::lockedByAnotherConnection() {
    TestWorld w;
    QString path = w.file("l.sqlite");
    Connection a;
    QVERIFY(ApriDatabaseVuotaDiProva(a, path));
    QVERIFY(a.exec("CREATE TABLE t (id INTEGER)"));
    if (a.dialect() == Dialect::PostgreSQL) {
        // One writer at a time: the second waits for the lock, then gives up.
        QueuedWriteTransaction first(a);
        QVERIFY(first.active());
        // Written but not committed while the second writer waits; the third must see it at the
        // end.
        QVERIFY(a.exec("INSERT INTO t VALUES (1)"));
        Connection b;
        QVERIFY(ApriDatabaseDiProva(b, IndirizzoDatabaseDiProva(a), 100));
        {
            QueuedWriteTransaction second(b, 100);
            QVERIFY(!second.active());
            QVERIFY(b.lastErrorWasBusy());
            // Giving up must not leave b half inside a transaction, since the third transaction is
            // begun on that same connection.
            QVERIFY(!b.inTransaction());
        }
        QVERIFY(first.commit());
        QueuedWriteTransaction third(b);
        QVERIFY(third.active());
        QCOMPARE(b.scalar("SELECT count(*) FROM t").toInt(), 1); // sees the first writer's row
        return;
    }
    // On SQLite the lock is held by a session outside the Connection class.
    ForeignSession fuori(a);
    QVERIFY(fuori.exec("BEGIN EXCLUSIVE"));
    QVERIFY(fuori.exec("INSERT INTO t VALUES (1)"));
    Connection b;
    // An exclusive lock can stop even the reading that opening needs, depending on the journal
    // mode. Both outcomes are accepted: an opening refused as locked, or one that works and a
    // writer that then finds the database busy.
    bool opened = b.openSqlite(path, false, 100);
    if (opened) {
        QueuedWriteTransaction tx(b, 100);
        QVERIFY(!tx.active());
        QVERIFY(b.lastErrorWasBusy());
    } else {
        QCOMPARE(int(b.openError()), int(OpenError::Locked));
    }
    QVERIFY(fuori.exec("COMMIT"));
}

void TstDb::reopenKeepsBackendAndAddress() {
    TestWorld w;
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("r.sqlite")));
    Connection same;
    QVERIFY(ApriDatabaseDiProva(same, IndirizzoDatabaseDiProva(c), 100));
    QVERIFY(same.exec("CREATE TABLE t (id INTEGER)"));
    QVERIFY(same.exec("INSERT INTO t VALUES (1)"));
    const QString where = same.fileName();
    const Dialect dialect = same.dialect();
    // Each engine has its own name for how long to wait on a lock. Comparing it before and after
    // shows that the waiting time given at opening is applied again.
    const QString busy = dialect == Dialect::SQLite ? "PRAGMA busy_timeout" : "SHOW lock_timeout";
    const QString busyBefore = same.scalar(busy).toString();
    same.close();
    QVERIFY(same.reopen());
    QCOMPARE(same.dialect(), dialect);
    QCOMPARE(same.fileName(), where);
    QCOMPARE(same.scalar(busy).toString(), busyBefore);
    // The row shows that the same database came back and not a new, empty one.
    QCOMPARE(same.scalar("SELECT count(*) FROM t").toInt(), 1);
    // Never inside a transaction, nor before any opening.
    {
        QueuedWriteTransaction tx(same);
        QVERIFY(tx.active());
        // A new session would lose the work of the open transaction, so the request is refused.
        QVERIFY(!same.reopen());
    }
    Connection never;
    QVERIFY(!never.reopen());
    QVERIFY(!never.isOpen());
}

void TstDb::lostSessionOpenedAgain_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("rows");
    // The number is the rows expected at the end. The table starts with one, and only a change or
    // a committed transaction adds another.
    QTest::newRow("read") << "read" << 1;
    QTest::newRow("change") << "change" << 2;
    QTest::newRow("transaction after") << "transaction after" << 2;
    QTest::newRow("transaction during") << "transaction during" << 1;
    QTest::newRow("server refusing a while") << "refusing" << 1;
}

// A session the server ended is opened again, with the same address, by the
// next statement: a read runs on the new session; a change that found it
// lost is reported failed and not run twice; a transaction it took stays
// failed until rolled back.
void TstDb::lostSessionOpenedAgain() {
    QFETCH(QString, action);
    QFETCH(int, rows);
    if (!DatabaseDiProvaSuServer())
        QSKIP("an SQLite file has no server session to lose");
    TestWorld w;
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("s.sqlite")));
    QVERIFY(c.exec("CREATE TABLE t (id INTEGER)"));
    QVERIFY(c.exec("INSERT INTO t VALUES (1)"));
    const QString where = c.fileName();
    bool ok = false;
    // Each call sets ok afresh, so the last check speaks of the last read and not of an earlier
    // failure.
    auto count = [&c, &ok] { return c.scalar("SELECT count(*) FROM t", {}, &ok).toInt(); };
    if (action == "transaction during") {
        QueuedWriteTransaction tx(c);
        QVERIFY(tx.active());
        QVERIFY(PerdiSessioneDiProva(c));
        QVERIFY(!c.exec("INSERT INTO t VALUES (2)"));
        QVERIFY(c.sessionLost());
        // If this ran on a new session it would be committed by itself and stay, and the final
        // count would be 2 instead of 1.
        QVERIFY(!c.exec("INSERT INTO t VALUES (3)")); // never outside the transaction
        QVERIFY(!tx.commit());
    } else if (action == "refusing") {
        // New sessions are refused before the present one is ended; in the other order the
        // connection could get a new one in between.
        QVERIFY(RifiutaSessioniDiProva(c, true));
        QVERIFY(PerdiSessioneDiProva(c));
        // Two attempts, because a failed reopening must leave the session marked as lost and the
        // next statement free to try again.
        for (int i = 0; i < 2; ++i) {
            count();
            QVERIFY(!ok);
            QVERIFY(c.sessionLost());
        }
        QVERIFY(RifiutaSessioniDiProva(c, false));
    } else {
        QVERIFY(PerdiSessioneDiProva(c));
    }
    if (action == "change") {
        // A change outside a transaction takes its turn first: the turn's
        // BEGIN finds the session lost and opens it again, and the change
        // runs once on the new session.
        QVERIFY2(c.exec("INSERT INTO t VALUES (3)"), qPrintable(c.lastError()));
        // The ids add up to 1 + 3 = 4; a change run twice would give 7.
        QCOMPARE(c.scalar("SELECT sum(id) FROM t").toInt(), 4);
    } else if (action == "transaction after") {
        QueuedWriteTransaction tx(c);
        QVERIFY2(tx.active(), qPrintable(c.lastError()));
        QVERIFY(c.exec("INSERT INTO t VALUES (2)"));
        QVERIFY(tx.commit());
    }
    // In the plain read case this is the first statement after the loss, so it is the one that
    // reopens the session.
    QCOMPARE(count(), rows);
    QVERIFY2(ok, qPrintable(c.lastError()));
    QVERIFY(!c.sessionLost());
    QCOMPARE(c.dialect(), Dialect::PostgreSQL);
    QCOMPARE(c.fileName(), where);
}

// Supplies a main() without a graphical interface. The moc output is included below because the
// Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TstDb)
#include "tst_db.moc"
