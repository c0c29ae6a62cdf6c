#pragma once
// A write transaction that waits its turn. SQLite's own busy wait polls, so
// under load one program can lose the race again and again while others go
// ahead. Here programs writing to one SQLite file first queue up, first come
// first served, on a side file next to it ("<database>-writers"), then start
// with BEGIN IMMEDIATE. SQLite's lock still guards the data; the queue only
// orders the writers. The whole wait is bounded: past it the transaction is
// not started and busy() says why, so the caller can keep its values and
// offer to try again.

#include <QElapsedTimer>
#include <QString>

#include <functional>

namespace vlt::db {

class Connection;

class QueuedWriteTransaction {
public:
    // How long a person waits for a save before being told the database is busy.
    static constexpr int kDefaultMaxWaitMs = 30000;

    enum class State { Active, Busy, Failed, Ended };

    // maxWaitMs < 0: the connection's writeWaitMs(). lockTable: on
    // PostgreSQL, the table locked IN EXCLUSIVE MODE inside the transaction
    // in place of the side file (empty: plain BEGIN).
    explicit QueuedWriteTransaction(Connection &c, int maxWaitMs = -1, const QString &lockTable = {});
    ~QueuedWriteTransaction();
    QueuedWriteTransaction(const QueuedWriteTransaction &) = delete;
    QueuedWriteTransaction &operator=(const QueuedWriteTransaction &) = delete;

    State state() const { return m_state; }
    bool active() const { return m_state == State::Active; }
    // The turn or the lock did not come within the bound.
    bool busy() const { return m_state == State::Busy; }
    // Time spent waiting for the turn and the database lock.
    qint64 waitedMs() const { return m_waited; }

    // Rolls back and leaves the queue when the commit fails.
    bool commit();
    void rollback();

private:
    enum class Turn { Taken, NoQueue, TimedOut };
    Turn takeTurn(const QString &file, const QElapsedTimer &clock, int maxWaitMs);
    void leaveQueue();
    static void markBusy(Connection &c);

    Connection &m_conn;
    State m_state = State::Failed;
    int m_fd = -1;
    qint64 m_waited = 0;
};

// The side file next to an SQLite database where its writers queue.
QString writersQueueFile(const QString &databaseFile);

// One write in its turn: write() runs inside a queued transaction that is
// committed when it returns true. False when the turn did not come within the
// bound (*busy set), write() failed or the commit failed: nothing is written.
// Inside a transaction already open, write() runs in it and the transaction's
// owner commits or rolls back.
bool writeInTurn(Connection &c, const std::function<bool()> &write, bool *busy = nullptr, int maxWaitMs = -1);

} // namespace vlt::db
