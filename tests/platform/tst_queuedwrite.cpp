#include "ForeignSession.h"
#include "TestWorld.h"
#include "platform/db/Connection.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <optional>

using vlt::db::Connection;
using vlt::db::QueuedWriteTransaction;

class TstQueuedWrite : public QObject {
    Q_OBJECT
private slots:
    void busyPastTheBound();
    void turnsInOrderOfArrival();
    void writeInTurnKeepsAllOrNothing();
    void writesOnlyInTurn();
};

// Waiting in the queue or on a writer outside it ends at the bound, with
// nothing begun; once the writer is done the turn comes.
void TstQueuedWrite::busyPastTheBound() {
    TestWorld w;
    Connection a, b;
    QVERIFY(a.openSqlite(w.file("q.sqlite"), true) && a.exec("CREATE TABLE t (x INTEGER)"));
    QVERIFY(b.openSqlite(a.fileName(), false, 50));
    for (int caso = 0; caso < 2; ++caso) {
        std::optional<QueuedWriteTransaction> primo;
        ForeignSession fuori(a); // a program that knows nothing of the queue
        if (caso == 0)
            QVERIFY(primo.emplace(a).active());
        else
            QVERIFY(fuori.exec("BEGIN IMMEDIATE"));
        QueuedWriteTransaction secondo(b, 200);
        QVERIFY(secondo.busy());
        QVERIFY(secondo.waitedMs() >= 200);
        QVERIFY(!b.inTransaction());
        if (caso == 0)
            QVERIFY(primo->commit());
        else
            QVERIFY(fuori.exec("COMMIT"));
        QueuedWriteTransaction terzo(b, 200);
        QVERIFY(terzo.active());
        QVERIFY(b.exec("INSERT INTO t VALUES (1)") && terzo.commit());
    }
    QCOMPARE(a.scalar("SELECT COUNT(*) FROM t").toInt(), 2);
}

// A write in turn commits what its body wrote, or nothing: a body that fails,
// or a turn that does not come, leaves the table as it was.
void TstQueuedWrite::writeInTurnKeepsAllOrNothing() {
    TestWorld w;
    Connection a, b;
    QVERIFY(a.openSqlite(w.file("q.sqlite"), true) && a.exec("CREATE TABLE t (x INTEGER)"));
    QVERIFY(b.openSqlite(a.fileName(), false, 50));
    bool busy = true;
    QVERIFY(vlt::db::writeInTurn(
        b, [&] { return b.exec("INSERT INTO t VALUES (1)"); }, &busy));
    QVERIFY(!busy);
    QVERIFY(!vlt::db::writeInTurn(
        b, [&] { return b.exec("INSERT INTO t VALUES (2)") && false; }, &busy));
    QVERIFY(!busy);
    {
        QueuedWriteTransaction primo(a);
        QVERIFY(primo.active());
        bool ran = false;
        QVERIFY(!vlt::db::writeInTurn(
            b,
            [&] {
                ran = true;
                return b.exec("INSERT INTO t VALUES (3)");
            },
            &busy, 200));
        QVERIFY(busy);
        QVERIFY(!ran);
    }
    QVERIFY(!b.inTransaction());
    QCOMPARE(a.scalar("SELECT COUNT(*) FROM t").toInt(), 1);
    // Within a save that holds the turn, the write joins its transaction.
    {
        QueuedWriteTransaction salvataggio(b);
        QVERIFY(salvataggio.active());
        QVERIFY(vlt::db::writeInTurn(
            b, [&] { return b.exec("INSERT INTO t VALUES (4)"); }, &busy));
        QVERIFY(!busy);
        QVERIFY(b.inTransaction());
        salvataggio.rollback();
    }
    QCOMPARE(a.scalar("SELECT COUNT(*) FROM t").toInt(), 1);
}

// Writers that arrive while the file is held write in the order they came.
void TstQueuedWrite::turnsInOrderOfArrival() {
    TestWorld w;
    Connection a;
    QVERIFY(a.openSqlite(w.file("q.sqlite"), true) && a.exec("CREATE TABLE t (x INTEGER)"));
    QMutex m;
    QList<int> ordine;
    std::optional<QueuedWriteTransaction> primo;
    QVERIFY(primo.emplace(a).active());
    QList<QThread *> fili;
    for (int i = 1; i <= 4; ++i) {
        QThread *t = QThread::create([&, i] {
            Connection c;
            if (!c.openSqlite(a.fileName()))
                return;
            QueuedWriteTransaction tx(c, 10000);
            if (!tx.active())
                return;
            QMutexLocker l(&m);
            ordine << i;
            c.exec("INSERT INTO t VALUES (?)", {i});
            tx.commit();
        });
        t->start();
        fili << t;
        QTest::qWait(100); // this one is in the queue before the next comes
    }
    QVERIFY(primo->commit());
    for (QThread *t : fili) {
        QVERIFY(t->wait(20000));
        delete t;
    }
    QCOMPARE(ordine, QList<int>({1, 2, 3, 4}));
    QCOMPARE(a.scalar("SELECT COUNT(*) FROM t").toInt(), 4);
}

// Another program of ours holding the turn for holdMs, from a thread with a
// connection of its own; it writes x = 1 before it commits.
class TurnHolder {
public:
    TurnHolder(const QString &file, int holdMs)
        : m_thread(QThread::create([this, file, holdMs] {
              Connection c;
              std::optional<QueuedWriteTransaction> tx;
              m_held = c.openSqlite(file) && tx.emplace(c).active() ? 1 : -1;
              if (m_held < 0)
                  return;
              QThread::msleep(static_cast<unsigned long>(holdMs));
              c.exec("INSERT INTO t VALUES (1)");
              tx->commit();
          })) {
        m_thread->start();
        while (m_held == 0)
            QThread::msleep(2);
    }
    ~TurnHolder() {
        m_thread->wait();
        delete m_thread;
    }
    bool held() const { return m_held == 1; }

private:
    std::atomic<int> m_held{0};
    QThread *m_thread;
};

// Only the queued writer opens a transaction: the statements that would open
// or end one are refused on the connection. A write outside a transaction
// takes its turn: behind another writer it waits past the connection's own
// busy wait and goes in after it, or past its bound is refused whole.
void TstQueuedWrite::writesOnlyInTurn() {
    TestWorld w;
    Connection a, b;
    QVERIFY(a.openSqlite(w.file("q.sqlite"), true) && a.exec("CREATE TABLE t (x INTEGER)"));
    QVERIFY(b.openSqlite(a.fileName(), false, 50));
    for (const char *sql : {"BEGIN", "begin immediate", " BEGIN EXCLUSIVE", "COMMIT", "END", "ROLLBACK",
                            "SAVEPOINT s", "RELEASE s"}) {
        QVERIFY2(!b.exec(sql), sql);
        QVERIFY(!b.query(sql).isOpen());
        bool ok = true;
        b.scalar(sql, {}, &ok);
        QVERIFY(!ok);
        QVERIFY(!b.inTransaction());
    }
    {
        TurnHolder altro(a.fileName(), 400);
        QVERIFY(altro.held());
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(b.exec("INSERT INTO t VALUES (2)"), qPrintable(b.lastError()));
        QVERIFY(clock.elapsed() >= 300);
        QCOMPARE(b.rowsAffected(), 1);
        QVERIFY(!b.inTransaction());
    }
    QCOMPARE(a.scalar("SELECT group_concat(x) FROM t").toString(), QString("1,2"));
    {
        TurnHolder altro(a.fileName(), 600);
        QVERIFY(altro.held());
        b.setWriteWaitMs(150);
        QVERIFY(!b.exec("UPDATE t SET x = 3"));
        QVERIFY(b.lastErrorWasBusy());
        QVERIFY(!b.inTransaction());
        bool ok = true;
        b.scalar("INSERT INTO t VALUES (4) RETURNING x", {}, &ok);
        QVERIFY(!ok && b.lastErrorWasBusy());
    }
    QCOMPARE(a.scalar("SELECT group_concat(x) FROM t").toString(), QString("1,2,1"));
    b.setWriteWaitMs(1000);
    QCOMPARE(b.scalar("INSERT INTO t VALUES (5) RETURNING x").toInt(), 5);
    QCOMPARE(a.scalar("SELECT count(*) FROM t").toInt(), 4);
}

QTEST_GUILESS_MAIN(TstQueuedWrite)
#include "tst_queuedwrite.moc"
