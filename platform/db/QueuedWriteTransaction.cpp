#include "platform/db/QueuedWriteTransaction.h"

#include "platform/db/Connection.h"

#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlt::db {

namespace {

// The side file: bytes 0-7 hold the next ticket; each waiting or writing
// program holds a one-byte lock on the slot of its ticket. A program waits
// for the slot of the ticket before its own to be free, so the queue runs in
// ticket order. A program that ends or dies frees its slot with its file.
constexpr off_t kTicket = 0;
constexpr off_t kFirstSlot = 4096;
constexpr qint64 kSlots = 1 << 20; // far more than programs ever waiting at once

// Open-file-description locks belong to the open file, not the process, so
// two connections of one program queue apart as well.
#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
#else
constexpr int kSetLock = F_SETLK;
#endif

// Opens the side file, made with the database file's own mode and group
// (private to the user or to the office's group): every program that may
// write the database must be able to queue, and nobody else.
int openSideFile(const QString &file, const QString &databaseFile) {
    const QByteArray path = QFile::encodeName(file);
    struct stat db {};
    if (::stat(QFile::encodeName(databaseFile).constData(), &db) != 0)
        return ::open(path.constData(), O_RDWR | O_CLOEXEC);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, db.st_mode & 0666);
    if (fd < 0)
        return errno == EEXIST ? ::open(path.constData(), O_RDWR | O_CLOEXEC) : -1;
    struct stat made {};
    if (::fstat(fd, &made) == 0 && made.st_gid != db.st_gid && ::fchown(fd, uid_t(-1), db.st_gid) != 0) {
        // Not a member of the database's group: none of it for the user's own.
        ::fchmod(fd, db.st_mode & 0606);
        return fd;
    }
    ::fchmod(fd, db.st_mode & 0666); // past the umask
    return fd;
}

bool tryLock(int fd, short type, off_t start, off_t len) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    for (;;) {
        if (::fcntl(fd, kSetLock, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Polls the lock until it is taken or the clock passes limitMs. The holder of
// a slot is the one program ahead, so the polls contend with nobody; they
// start short, as a turn usually comes within milliseconds.
bool waitLock(int fd, off_t start, off_t len, const QElapsedTimer &clock, qint64 limitMs) {
    qint64 pauseUs = 20;
    for (;;) {
        if (tryLock(fd, F_WRLCK, start, len))
            return true;
        if (errno != EAGAIN && errno != EACCES)
            return false;
        if (clock.elapsed() >= limitMs)
            return false;
        QThread::usleep(static_cast<unsigned long>(pauseUs));
        pauseUs = qMin<qint64>(pauseUs * 2, 500);
    }
}

off_t slotOf(qint64 ticket) {
    return kFirstSlot + static_cast<off_t>(ticket % kSlots);
}

} // namespace

// The turn did not come: the failure reads as busy, as the wait for the
// side file's queue leaves no error of the driver's.
void QueuedWriteTransaction::markBusy(Connection &c) {
    if (c.lastErrorWasBusy())
        return;
    if (c.dialect() == Dialect::PostgreSQL)
        c.setError(QStringLiteral("the turn to write did not come in time"), 0, QStringLiteral("55P03"));
    else
        c.setError(QStringLiteral("database is locked: the turn to write did not come in time"), 5);
}

QueuedWriteTransaction::QueuedWriteTransaction(Connection &c, int maxWaitMs, const QString &lockTable)
    : m_conn(c) {
    QElapsedTimer clock;
    clock.start();
    if (maxWaitMs < 0)
        maxWaitMs = c.writeWaitMs();
    maxWaitMs = c.waitLeft(maxWaitMs);
    // A session the server ended is opened again by the first statement.
    if ((!m_conn.isOpen() && !m_conn.sessionLost()) || m_conn.inTransaction()) {
        m_state = State::Failed;
        m_conn.beginImmediate(); // sets the reason
        return;
    }
    if (m_conn.dialect() == Dialect::PostgreSQL) {
        // The server queues lock requests itself, first come first served;
        // the writer lock is held to the end of the transaction.
        if (!m_conn.beginImmediate(maxWaitMs)) {
            m_state = m_conn.lastErrorWasBusy() ? State::Busy : State::Failed;
            m_waited = clock.elapsed();
            return;
        }
        if (!lockTable.isEmpty() &&
            !m_conn.exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(lockTable))) {
            m_state = clock.elapsed() >= maxWaitMs ? State::Busy : State::Failed;
            m_conn.rollback();
            if (m_state == State::Busy)
                markBusy(m_conn);
            m_waited = clock.elapsed();
            return;
        }
        m_state = State::Active;
        m_waited = clock.elapsed();
        return;
    }

    // Without the side file (a folder that refuses it) the writers still
    // exclude one another through SQLite, only in no particular order.
    const Turn turn = takeTurn(writersQueueFile(m_conn.fileName()), clock, maxWaitMs);
    if (turn == Turn::TimedOut) {
        leaveQueue();
        m_state = State::Busy;
        markBusy(m_conn);
        m_waited = clock.elapsed();
        return;
    }
    if (turn == Turn::NoQueue)
        leaveQueue();
    // Writers outside the queue (or a reader finishing) may still hold the
    // file: SQLite's busy wait covers them, retried up to the bound, and
    // no try waits past it.
    const WaitDeadlineScope limite(m_conn, int(maxWaitMs - clock.elapsed()));
    for (;;) {
        if (m_conn.beginImmediate()) {
            m_state = State::Active;
            break;
        }
        if (!m_conn.lastErrorWasBusy()) {
            m_state = State::Failed;
            break;
        }
        if (clock.elapsed() >= maxWaitMs) {
            m_state = State::Busy;
            break;
        }
    }
    if (m_state != State::Active)
        leaveQueue();
    if (m_state == State::Busy)
        markBusy(m_conn);
    m_waited = clock.elapsed();
}

QueuedWriteTransaction::~QueuedWriteTransaction() {
    rollback();
}

QueuedWriteTransaction::Turn QueuedWriteTransaction::takeTurn(const QString &file, const QElapsedTimer &clock,
                                                              int maxWaitMs) {
    m_fd = openSideFile(file, m_conn.fileName());
    if (m_fd < 0)
        return Turn::NoQueue;
    // The ticket counter is locked only to read and bump it.
    if (!waitLock(m_fd, kTicket, 8, clock, maxWaitMs))
        return clock.elapsed() >= maxWaitMs ? Turn::TimedOut : Turn::NoQueue;
    qint64 ticket = 0;
    if (::pread(m_fd, &ticket, sizeof ticket, kTicket) != static_cast<ssize_t>(sizeof ticket))
        ticket = 0;
    const qint64 next = ticket + 1;
    const bool counted = ::pwrite(m_fd, &next, sizeof next, kTicket) == static_cast<ssize_t>(sizeof next);
    const bool ownSlot = counted && tryLock(m_fd, F_WRLCK, slotOf(ticket), 1);
    tryLock(m_fd, F_UNLCK, kTicket, 8);
    if (!ownSlot)
        return Turn::NoQueue;
    if (ticket == 0)
        return Turn::Taken;
    // The one ahead leaves its slot when it has committed, given up or died.
    const off_t ahead = slotOf(ticket - 1);
    if (!waitLock(m_fd, ahead, 1, clock, maxWaitMs))
        return clock.elapsed() >= maxWaitMs ? Turn::TimedOut : Turn::NoQueue;
    tryLock(m_fd, F_UNLCK, ahead, 1);
    return Turn::Taken;
}

void QueuedWriteTransaction::leaveQueue() {
    if (m_fd >= 0) {
        ::close(m_fd); // drops every lock this file holds
        m_fd = -1;
    }
}

bool QueuedWriteTransaction::commit() {
    if (m_state != State::Active)
        return false;
    const bool ok = m_conn.commit();
    if (!ok)
        m_conn.rollback();
    m_state = State::Ended;
    leaveQueue();
    return ok;
}

void QueuedWriteTransaction::rollback() {
    if (m_state == State::Active)
        m_conn.rollback();
    if (m_state == State::Active)
        m_state = State::Ended;
    leaveQueue();
}

QString writersQueueFile(const QString &databaseFile) {
    return databaseFile + QStringLiteral("-writers");
}

bool writeInTurn(Connection &c, const std::function<bool()> &write, bool *busy, int maxWaitMs) {
    if (busy)
        *busy = false;
    // Inside a transaction the turn is already held; its owner commits.
    if (c.inTransaction())
        return write();
    QueuedWriteTransaction tx(c, maxWaitMs);
    if (busy)
        *busy = tx.busy();
    if (!tx.active())
        return false;
    if (!write()) {
        tx.rollback();
        return false;
    }
    return tx.commit();
}

} // namespace vlt::db
