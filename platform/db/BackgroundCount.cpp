#include "platform/db/BackgroundCount.h"

#include "platform/db/KeptReaderName.h"
#include "platform/db/Recordset.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QPointer>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <libpq-fe.h>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vlt::db {

struct BackgroundCount::Shared {
    std::atomic<bool> stopped{false};
    // A server's statement running, to cancel when stopped.
    std::mutex lock;
    PGcancel *cancel = nullptr;
    std::atomic<bool> cancelTaken{false}; // read without the lock
};

namespace {
std::atomic<int> g_writes{0};    // write turns alive
std::atomic<quint64> g_turns{0}; // write turns ever begun

int stopWhenAsked(void *shared) {
    return static_cast<BackgroundCount::Shared *>(shared)->stopped.load() || g_writes.load() > 0 ? 1 : 0;
}

// Asks the server to stop the job's statement, on a thread of its own: the
// request opens a connection of its own to the server, which would hold the
// caller (a window) as long as the server does not answer. A request that
// comes before the statement has started is lost, so it is sent again
// until the job lets its statement go. Sent under the job's lock, so that
// it never reaches a later statement of the same session.
void cancelOnServer(const std::shared_ptr<BackgroundCount::Shared> &shared) {
    if (!shared->cancelTaken)
        return;
    try {
        std::thread([shared] {
            using namespace std::chrono_literals;
            for (int tries = 0; tries < 200; ++tries) {
                {
                    const std::lock_guard<std::mutex> hold(shared->lock);
                    if (!shared->cancel)
                        return;
                    char reason[256];
                    PQcancel(shared->cancel, reason, sizeof reason);
                }
                std::this_thread::sleep_for(50ms);
            }
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: the statement runs to its end, unanswered.
    }
}

// The reader a server's connection keeps for its counts, so that they run
// on one session of their own rather than a new one each (its opening and
// the server's cold catalogue every time). It hangs on the connection's
// driver, which the connection owns: it lives while that session does, and
// the connection drops it before its driver when it closes.
class KeptReader : public QObject {
public:
    explicit KeptReader(QObject *driver) : QObject(driver) { setObjectName(QLatin1String(kKeptReaderName)); }
    BackgroundCount::Reader reader;
};

BackgroundCount::Reader *keptReader(Connection &c) {
    if (!c.isOpen())
        return nullptr;
    QSqlDriver *driver = c.database().driver();
    auto *kept = driver->findChild<KeptReader *>(QLatin1String(kKeptReaderName), Qt::FindDirectChildrenOnly);
    if (!kept)
        kept = new KeptReader(driver);
    return &kept->reader;
}

} // namespace

BackgroundCount::WriteTurn::WriteTurn() {
    ++g_turns;
    ++g_writes;
}
BackgroundCount::WriteTurn::~WriteTurn() {
    --g_writes;
}

bool BackgroundCount::possible(Connection &c) {
    if (!c.isOpen() || c.inTransaction())
        return false;
    // A server counts on a session of its own; its readers never hold a writer.
    if (c.dialect() == Dialect::PostgreSQL)
        return true;
    return !c.fileName().isEmpty() && c.fileName() != QLatin1String(":memory:");
}

std::shared_ptr<BackgroundCount> BackgroundCount::start(Connection &c, const QString &sql,
                                                        const QVariantList &values, QObject *receiver,
                                                        Done done, int delayMs, Reader *reader) {
    Read read = [sql, values](Connection &own, Rows *out, QString *error) {
        Recordset rs = own.query(sql, values);
        if (!rs.isOpen() || rs.RecordCount() == 0) {
            *error = own.lastError();
            return false;
        }
        out->rows << rs.row(0);
        return true;
    };
    Reader *kept = c.dialect() != Dialect::PostgreSQL ? nullptr : reader ? reader : keptReader(c);
    return run(
        c, std::move(read), receiver,
        [done = std::move(done)](bool ok, const Rows &rows, const QString &error) {
            done(ok, rows.rows.value(0), error);
        },
        delayMs, kept);
}

std::shared_ptr<BackgroundCount> BackgroundCount::startRead(Connection &c, Read read, QObject *receiver,
                                                            RowsDone done, Reader *reader) {
    return run(c, std::move(read), receiver, std::move(done), 0, reader);
}

namespace {

bool openLike(Connection &own, const QString &file, const std::optional<ServerAddress> &server) {
    return server ? own.openPostgres(*server) : own.openSqlite(file);
}

} // namespace

// The job's work on an open connection (or the reason it could not open),
// on the thread that runs it; the answer goes to the receiver's thread.
void BackgroundCount::work(Connection *own, const QString &openError, const std::shared_ptr<Shared> &shared,
                           const Read &read, const QPointer<QObject> &guard, const RowsDone &done,
                           QThread *thread) {
    Rows rows;
    bool ok = false;
    QString error = openError;
    if (own) {
        // Before the statement ends, on every way out.
        const auto forget = qScopeGuard([&shared] {
            const std::lock_guard<std::mutex> hold(shared->lock);
            if (shared->cancel)
                PQfreeCancel(std::exchange(shared->cancel, nullptr));
        });
        const QVariant h = own->database().driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            if (sqlite3 *db = *static_cast<sqlite3 *const *>(h.constData()))
                sqlite3_progress_handler(db, 10000, stopWhenAsked, shared.get());
        if (PGconn *pg = own->serverSession()) {
            const std::lock_guard<std::mutex> hold(shared->lock);
            shared->cancel = PQgetCancel(pg);
            shared->cancelTaken = shared->cancel != nullptr;
        }
        for (;;) {
            while (g_writes.load() > 0 && !shared->stopped)
                QThread::msleep(10);
            if (shared->stopped)
                return;
            const quint64 turns = g_turns.load();
            rows = {};
            error.clear();
            ok = read(*own, &rows, &error);
            // Stopped half-way for a write: again once it is done.
            if (ok || g_turns.load() == turns || shared->stopped)
                break;
        }
    }
    if (shared->stopped)
        return;
    // A context object living on the receiver's thread carries the call.
    auto *carrier = new QObject;
    carrier->moveToThread(thread);
    QMetaObject::invokeMethod(
        carrier,
        [carrier, shared, guard, done, ok, rows, error] {
            carrier->deleteLater();
            if (!shared->stopped && guard)
                done(ok, rows, error);
        },
        Qt::QueuedConnection);
}

std::shared_ptr<BackgroundCount> BackgroundCount::run(Connection &c, Read read, QObject *receiver,
                                                      RowsDone done, int delayMs, Reader *reader) {
    if (!possible(c) || !receiver)
        return {};
    auto job = std::shared_ptr<BackgroundCount>(new BackgroundCount);
    job->m_shared = std::make_shared<Shared>();
    // The receiver is only reached through a queued call on its own thread,
    // where it is checked to be alive and the job not stopped.
    QPointer<QObject> guard(receiver);
    const std::optional<ServerAddress> server =
        c.dialect() == Dialect::PostgreSQL ? std::optional(c.serverAddress()) : std::nullopt;
    if (reader) {
        auto step = [shared = job->m_shared, file = c.fileName(), server, read = std::move(read), guard,
                     done = std::move(done), thread = receiver->thread()](std::unique_ptr<Connection> &kept) {
            if (shared->stopped)
                return;
            if (!kept) {
                kept = std::make_unique<Connection>();
                if (!openLike(*kept, file, server)) {
                    const QString error = kept->lastError();
                    kept.reset();
                    work(nullptr, error, shared, read, guard, done, thread);
                    return;
                }
            }
            work(kept.get(), {}, shared, read, guard, done, thread);
            // A file is opened anew each time (it may be replaced); a
            // session that failed is not kept.
            bool alive = server && kept->isOpen();
            if (alive && kept->lastNativeError() != 0)
                kept->scalar(QStringLiteral("SELECT 1"), {}, &alive);
            if (!alive)
                kept.reset();
        };
        if (delayMs <= 0)
            reader->post(job->m_shared, std::move(step));
        else
            // Other reads run in turn meanwhile; once the reader's thread
            // has ended, its timers never fire.
            reader->post(job->m_shared, [step = std::move(step), delayMs](std::unique_ptr<Connection> &kept) {
                QTimer::singleShot(delayMs, QAbstractEventDispatcher::instance(),
                                   [step, &kept] { step(kept); });
            });
        return job;
    }
    QThreadPool::globalInstance()->start([shared = job->m_shared, file = c.fileName(), server,
                                          read = std::move(read), guard, done = std::move(done),
                                          thread = receiver->thread(), delayMs] {
        for (int waited = 0; waited < delayMs && !shared->stopped; waited += 10)
            QThread::msleep(10);
        if (shared->stopped)
            return;
        Connection own;
        if (openLike(own, file, server))
            work(&own, {}, shared, read, guard, done, thread);
        else
            work(nullptr, own.lastError(), shared, read, guard, done, thread);
    });
    return job;
}

// The reader's thread runs its jobs one after the other, keeping the
// connection in between; the jobs not yet done are stopped when the reader
// goes (a connection's reader may hold several counts waiting their turn).
struct BackgroundCount::Reader::State {
    std::mutex lock;
    std::vector<std::weak_ptr<Shared>> jobs;
    std::unique_ptr<Connection> kept; // only touched on the thread
};

BackgroundCount::Reader::Reader() : m_state(std::make_shared<State>()) {
    m_context.moveToThread(&m_thread);
    m_thread.start();
}

BackgroundCount::Reader::~Reader() {
    {
        const std::lock_guard<std::mutex> hold(m_state->lock);
        for (const std::weak_ptr<Shared> &job : m_state->jobs)
            if (auto running = job.lock()) {
                running->stopped = true;
                cancelOnServer(running);
            }
    }
    // The connection is closed on the thread that opened it.
    QMetaObject::invokeMethod(
        &m_context,
        [state = m_state] {
            state->kept.reset();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_thread.wait();
}

void BackgroundCount::Reader::post(const std::shared_ptr<Shared> &job,
                                   std::function<void(std::unique_ptr<Connection> &kept)> step) {
    {
        const std::lock_guard<std::mutex> hold(m_state->lock);
        std::erase_if(m_state->jobs, [](const std::weak_ptr<Shared> &j) { return j.expired(); });
        m_state->jobs.push_back(job);
    }
    QMetaObject::invokeMethod(
        &m_context, [state = m_state, step = std::move(step)] { step(state->kept); }, Qt::QueuedConnection);
}

BackgroundCount::~BackgroundCount() {
    stop();
}

void BackgroundCount::stop() {
    if (!m_shared)
        return;
    m_shared->stopped = true;
    // The server stops the statement rather than running it to its end.
    cancelOnServer(m_shared);
}

} // namespace vlt::db
