/*
 * Checks that a database failure is sorted into the right FailureKind, whichever engine reports
 * it. One group provokes real failures and classifies the connection's last error; another feeds
 * message, SQLSTATE and SQLite code straight to the classifier and also checks the text key that
 * belongs to the kind. Two further checks cover control characters in text and a table page
 * damaged in the middle of a file. The real failures change files, permissions or mounts, so those
 * branches take down the result and undo the change before they assert.
 */
#include "DamagedPage.h"
#include "TestServer.h"
#include "TestWorld.h"
#include "platform/db/Connection.h"
#include "platform/db/DbFailure.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <unistd.h>

using namespace vlt::db;

// Lets the enum be a column of the test tables and be read back by QFETCH. It has to stand before
// the first such use.
Q_DECLARE_METATYPE(FailureKind)

// The usual failures are told apart on both engines, from real failures made
// on the test's own database where that is cheap, from the drivers' texts
// and codes elsewhere.
class TstDbFailures : public QObject {
    Q_OBJECT
private slots:
    void realFailures_data();
    void realFailures();
    void driverTexts_data();
    void driverTexts();
    void controlCharacters_data();
    void controlCharacters();
    void innerPageDamage();
};

void TstDbFailures::realFailures_data() {
    QTest::addColumn<QString>("cause");
    QTest::addColumn<FailureKind>("kind");
    // The cause picks the branch in realFailures(). A cause without a branch leaves "failed" false
    // and the test fails, so a new row needs its own branch.
    QTest::newRow("disk full") << "full" << FailureKind::DiskFull;
    QTest::newRow("read-only") << "readonly" << FailureKind::ReadOnly;
    QTest::newRow("folder made read-only while open") << "folder" << FailureKind::ReadOnly;
    QTest::newRow("file system made read-only while open") << "mount" << FailureKind::ReadOnly;
    QTest::newRow("damaged") << "damaged" << FailureKind::Damaged;
    QTest::newRow("locked by another writer") << "locked" << FailureKind::Locked;
    QTest::newRow("nothing listens at the server's address") << "refused" << FailureKind::Refused;
    QTest::newRow("a statement the database refuses") << "constraint" << FailureKind::Other;
}

void TstDbFailures::realFailures() {
    QFETCH(QString, cause);
    QFETCH(FailureKind, kind);
    TestWorld w;
    const QString path = w.file("f.sqlite");
    Connection c;
    // Handled before the test database is opened, as it needs none.
    if (cause == "refused") {
        ServerAddress a;
        a.host = "127.0.0.1";
        a.port = 1; // nothing listens there
        a.database = "nessuno";
        a.user = "nessuno";
        // Limits the wait should the address give no answer at all instead of a prompt refusal.
        a.connectTimeoutS = 2;
        QVERIFY(!c.openPostgres(a));
        // Compared with == inside QVERIFY2 so that a mismatch prints the driver's message.
        QVERIFY2(classifyFailure(c) == kind, qPrintable(c.lastError()));
        return;
    }
    QVERIFY(ApriDatabaseVuotaDiProva(c, path));
    QVERIFY(c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, s VARCHAR(2000))"));
    QVERIFY(c.exec("INSERT INTO t VALUES (1, 'uno')"));
    const bool server = c.dialect() == Dialect::PostgreSQL;
    bool failed = false;
    Connection other;
    if (cause == "full") {
        if (server)
            QSKIP("a full disk is not cheap to make on a server: its codes are in driverTexts");
        // Capping the file at its present number of pages makes SQLite report a full database as
        // soon as a row needs a new page, with no need to fill a disk.
        QVERIFY(c.exec("PRAGMA max_page_count = " + c.scalar("PRAGMA page_count").toString()));
        // Rows of 1500 characters soon use up the room left. The loop stops at the first refusal,
        // so the connection's last error is the one to classify.
        for (int i = 2; i < 200 && !failed; ++i)
            failed = !c.exec("INSERT INTO t VALUES (?, ?)", {i, QString(1500, QLatin1Char('x'))});
    } else if (cause == "readonly") {
        // Each engine has its own switch. PostgreSQL's applies to transactions begun after it,
        // which includes the insert that follows.
        QVERIFY(c.exec(server ? "SET default_transaction_read_only = on" : "PRAGMA query_only = 1"));
        failed = !c.exec("INSERT INTO t VALUES (2, 'due')");
    } else if (cause == "folder") {
        if (server)
            QSKIP("files only");
        // No journal can be made beside the file any more.
        const QString folder = QFileInfo(path).absolutePath();
        // Kept to be restored afterwards: a folder without write permission could not be emptied
        // when the test's files are removed.
        const auto permissions = QFile::permissions(folder);
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const bool ignored = QFileInfo(folder).isWritable();
        // Where the permissions have no effect the insert is not tried, and the test is skipped
        // once they are restored.
        failed = !ignored && !c.exec("INSERT INTO t VALUES (2, 'due')");
        // The kind and the message are taken down first, the permissions put back next, and only
        // then checked. A failed check leaves the function at once and would skip the restoring.
        const FailureKind found = classifyFailure(c);
        const QString error = c.lastError();
        QFile::setPermissions(folder, permissions);
        if (ignored)
            QSKIP("running with rights that ignore file permissions");
        QVERIFY(failed);
        QVERIFY2(found == kind, qPrintable(error));
        return;
    } else if (cause == "mount") {
        if (server)
            QSKIP("files only");
        // A share or disk that turns read-only under an open file: only root
        // can make one, in a mount namespace of its own.
        if (qEnvironmentVariableIsEmpty("VLT_TEST_MOUNT_NS")) {
            if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
                QSKIP("needs root to make a read-only file system");
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VLT_TEST_MOUNT_NS"), QStringLiteral("1"));
            p.setProcessEnvironment(env);
            // The argument is the test's name and the current row's tag, so the inner run carries
            // out this one case only.
            p.start(QStringLiteral("unshare"),
                    {QStringLiteral("-m"), QCoreApplication::applicationFilePath(),
                     QStringLiteral("realFailures:%1").arg(QTest::currentDataTag())});
            QVERIFY(p.waitForFinished(60000));
            const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
            // An inner run that skipped also exits with 0 and would count as passed; its output is
            // searched so that the skip is reported here too.
            if (out.contains("SKIP   :"))
                QSKIP("no read-only file system could be made here");
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, out.constData());
            return;
        }
        const QString folder = QFileInfo(path).absolutePath();
        auto mount = [](const QStringList &args) {
            return QProcess::execute(QStringLiteral("mount"), args) == 0;
        };
        // Binding the folder onto itself makes it a mount of its own, which can then be turned
        // read-only without touching the file system around it.
        if (!mount({QStringLiteral("--bind"), folder, folder}) ||
            !mount({QStringLiteral("-o"), QStringLiteral("remount,ro,bind"), folder, folder}))
            QSKIP("no read-only file system could be made here");
        failed = !c.exec("INSERT INTO t VALUES (2, 'due')");
        // As with the folder, the result is noted before closing and unmounting, since a failed
        // check would return and leave the mount in place.
        const FailureKind found = classifyFailure(c);
        const QString error = c.lastError();
        c.close();
        QProcess::execute(QStringLiteral("umount"), {folder});
        QVERIFY(failed);
        QVERIFY2(found == kind, qPrintable(error));
        return;
    } else if (cause == "damaged") {
        if (server)
            QSKIP("a damaged server database is not cheap to make: its codes are in driverTexts");
        // Adds 98 rows of 1500 characters, some 147,000 in all, so that the table covers many
        // pages.
        for (int i = 2; i < 100; ++i)
            QVERIFY(c.exec("INSERT INTO t VALUES (?, ?)", {i, QString(1500, QLatin1Char('y'))}));
        // Closed first, so that the file is complete and the later read cannot be answered from
        // pages held in memory.
        c.close();
        // Junk over every page but the first: the file opens, its tables do not read.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        QVERIFY(size > 8192);
        // The first 4096 bytes are left whole: they hold the header and the start of the list of
        // tables, which opening needs.
        f.seek(4096);
        f.write(QByteArray(int(size - 4096), '\x5a'));
        f.close();
        QVERIFY(c.openSqlite(path));
        // The condition is on the text column, so the query has to read the rows themselves. The
        // failure shows as a recordset that is not open.
        failed = !c.query("SELECT count(*) FROM t WHERE s LIKE 'y%'").isOpen();
    } else if (cause == "locked") {
        QVERIFY(ApriDatabaseDiProva(other, IndirizzoDatabaseDiProva(c), 100));
        QueuedWriteTransaction first(c);
        QVERIFY(first.active());
        QVERIFY(c.exec("INSERT INTO t VALUES (2, 'due')"));
        QueuedWriteTransaction second(other, 100);
        // The error belongs to the second connection and not to c, so this branch checks it here
        // and returns instead of reaching the common check at the end.
        failed = !second.active();
        QVERIFY(failed);
        QCOMPARE(classifyFailure(other), kind);
        return;
    } else if (cause == "constraint") {
        // Id 1 was inserted at the start. The refusal is a true failure but none of the special
        // kinds.
        failed = !c.exec("INSERT INTO t VALUES (1, 'doppio')");
    }
    QVERIFY(failed);
    QVERIFY2(classifyFailure(c) == kind, qPrintable(c.lastError()));
}

void TstDbFailures::driverTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sqlState");
    QTest::addColumn<int>("sqliteCode");
    QTest::addColumn<FailureKind>("kind");
    QTest::addColumn<QString>("key");
    // An empty SQLSTATE and a SQLite code of -1 mean that the driver gave none. The rows marked
    // "text only" have neither, so the wording alone must decide.
    QTest::newRow("sqlite full") << "database or disk is full Unable to fetch row"
                                 << "" << 13 << FailureKind::DiskFull << "DE01";
    QTest::newRow("sqlite full, text only") << "database or disk is full"
                                            << "" << -1 << FailureKind::DiskFull << "DE01";
    QTest::newRow("sqlite read-only, text only") << "attempt to write a readonly database Unable to fetch row"
                                                 << "" << -1 << FailureKind::ReadOnly << "DE02";
    QTest::newRow("sqlite malformed, text only") << "database disk image is malformed"
                                                 << "" << -1 << FailureKind::Damaged << "DE03";
    QTest::newRow("sqlite locked, text only") << "database is locked"
                                              << "" << -1 << FailureKind::Locked << "DE04";
    // A server may answer in another language, where the English wording is no help; the SQLSTATE
    // 53100 must be enough.
    QTest::newRow("server disk full, its own language") << "ERRORE: spazio su disco esaurito"
                                                        << "53100" << -1 << FailureKind::DiskFull << "DE01";
    QTest::newRow("server data corrupted") << "ERROR: invalid page in block 7 of relation base/16384/2619"
                                           << "XX001" << -1 << FailureKind::Damaged << "DE03";
    QTest::newRow("server read-only transaction") << "ERROR: cannot execute INSERT in a read-only transaction"
                                                  << "25006" << -1 << FailureKind::ReadOnly << "DE02";
    QTest::newRow("server lock wait ran out") << "ERROR: canceling statement due to lock timeout"
                                              << "55P03" << -1 << FailureKind::Locked << "DE04";
    QTest::newRow("no pg_hba.conf entry") << "Unable to connect\nFATAL:  no pg_hba.conf entry for host "
                                             "\"10.0.0.5\", user \"u\", database \"d\", "
                                             "no encryption"
                                          << "" << -1 << FailureKind::Refused << "DE05";
    QTest::newRow("server refused the password") << "FATAL:  password authentication failed for user \"u\""
                                                 << "28P01" << -1 << FailureKind::Refused << "DE05";
    QTest::newRow("connection refused")
        << "connection to server at \"10.0.0.5\", port 5432 failed: Connection "
           "refused"
        << "" << -1 << FailureKind::Refused << "DE05";
    // A code is present here and still must not lead to a special kind. Other has an empty text
    // key.
    QTest::newRow("a unique key, not one of them") << "UNIQUE constraint failed: t.id Unable to fetch row"
                                                   << "" << 19 << FailureKind::Other << "";
    QTest::newRow("server foreign key, not one of them")
        << "ERROR: insert or update on table \"t\" violates foreign key constraint"
        << "23503" << -1 << FailureKind::Other << "";
}

void TstDbFailures::driverTexts() {
    QFETCH(QString, text);
    QFETCH(QString, sqlState);
    QFETCH(int, sqliteCode);
    QFETCH(FailureKind, kind);
    QFETCH(QString, key);
    // This overload takes the three parts directly, so messages can be tested that would be hard
    // to provoke for real.
    QCOMPARE(classifyFailure(text, sqlState, sqliteCode), kind);
    QCOMPARE(failureTextKey(kind), key);
}

void TstDbFailures::controlCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("length");
    QTest::newRow("plain") << "Rossi Mario" << false << 11;
    // Tab, carriage return and line feed are allowed, and each counts as one character: 4 + 1 + 3
    // + 2 + 8 = 18.
    QTest::newRow("lines and tabs of a note") << "riga\tuno\r\nriga due" << false << 18;
    // The length counts whole characters: six letters, a space and the emoji make 8, though
    // QString holds the emoji as two units and has size 9.
    QTest::newRow("accents and a character beyond 16 bits") << QString::fromUtf8("Perché 😀") << false << 8;
    // Put together from pieces because a plain C string would end at the NUL. The character is
    // refused but still counted: 2 + 1 + 3 = 6.
    QTest::newRow("NUL") << QString("Ro") + QChar(0) + "ssi" << true << 6;
    QTest::newRow("escape") << QString("a") + QChar(0x1b) + "[0m" << true << 5;
    QTest::newRow("delete") << QString("a") + QChar(0x7f) << true << 2;
}

void TstDbFailures::controlCharacters() {
    QFETCH(QString, text);
    QFETCH(bool, refused);
    QFETCH(int, length);
    QCOMPARE(holdsControlCharacters(text), refused);
    QCOMPARE(int(storedLength(text)), length);
}

QTEST_GUILESS_MAIN(TstDbFailures)
#include "tst_db_failures.moc" // A leaf page damaged inside, its header kept: every row sought by its key
// on that page is a failure of a damaged database, never "no such row",
// while the keys themselves still read from an index.
void TstDbFailures::innerPageDamage() {
    TestWorld w;
    const QString path = w.file("f.sqlite");
    {
        Connection c;
        // Opened directly as SQLite, since the damage is done to pages of a file. The braces close
        // this connection before the file is altered.
        QVERIFY(c.openSqlite(path, true));
        QVERIFY(c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER, s VARCHAR(200))"));
        QVERIFY(c.exec("CREATE INDEX t_n ON t (n)"));
        // The inserts run as one piece of work, and returning false at the first failure passes it
        // on to QVERIFY.
        QVERIFY(writeInTurn(c, [&] {
            for (int i = 1; i <= 3001; ++i)
                if (!c.exec("INSERT INTO t VALUES (?, ?, ?)",
                            {i, i, QStringLiteral("Voce %1 ").arg(i) + QString(60, u'x')}))
                    return false;
            return true;
        }));
    }
    QVERIFY(damageMiddleLeaf(path, QStringLiteral("t"), true));
    Connection c;
    QVERIFY(c.openSqlite(path));
    // The index on n also holds each row's id, because an INTEGER PRIMARY KEY is SQLite's row
    // number. This query can therefore be answered without the damaged table page.
    const Recordset keys = c.query("SELECT id FROM t WHERE n > 0 ORDER BY n");
    QVERIFY2(keys.isOpen(), qPrintable(c.lastError()));
    QCOMPARE(keys.RecordCount(), 3001);
    int damaged = 0;
    for (int i = 0; i < keys.RecordCount(); ++i) {
        bool ok = false;
        // ok tells a failed read from one that found nothing; the value alone would be empty in
        // both cases.
        const QVariant v = c.scalar("SELECT s FROM t WHERE id = ?", {keys.row(i).value(0)}, &ok);
        if (ok) {
            // Every row was given a text, so a read that succeeds with null means that the row was
            // taken as missing.
            QVERIFY2(!v.isNull(), qPrintable(QStringLiteral("row %1 read as missing").arg(i + 1)));
        } else {
            QCOMPARE(classifyFailure(c), FailureKind::Damaged);
            ++damaged;
        }
    }
    // Without this the loop would also pass if no read had met the damaged page.
    QVERIFY(damaged > 0);
}
