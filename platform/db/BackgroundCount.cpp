#include "platform/db/BackgroundCount.h"

#include "platform/db/Recordset.h"

#include <QMetaObject>
#include <QPointer>
#include <QSqlDriver>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <optional>
#include <sqlite3.h>

namespace vlt::db {

struct BackgroundCount::Shared {
    std::atomic<bool> stopped{false};
};

namespace {
std::atomic<int> g_writes{0};    // write turns alive
std::atomic<quint64> g_turns{0}; // write turns ever begun

int stopWhenAsked(void *shared) {
    return static_cast<BackgroundCount::Shared *>(shared)->stopped.load() || g_writes.load() > 0 ? 1 : 0;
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
                                                        Done done, int delayMs) {
    if (!possible(c) || !receiver)
        return {};
    auto job = std::shared_ptr<BackgroundCount>(new BackgroundCount);
    job->m_shared = std::make_shared<Shared>();
    // The receiver is only reached through a queued call on its own thread,
    // where it is checked to be alive and the job not stopped.
    QPointer<QObject> guard(receiver);
    const std::optional<ServerAddress> server =
        c.dialect() == Dialect::PostgreSQL ? std::optional(c.serverAddress()) : std::nullopt;
    QThreadPool::globalInstance()->start([shared = job->m_shared, file = c.fileName(), server, sql, values,
                                          guard, done = std::move(done), thread = receiver->thread(),
                                          delayMs] {
        for (int waited = 0; waited < delayMs && !shared->stopped; waited += 10)
            QThread::msleep(10);
        QVariantList row;
        bool ok = false;
        QString error;
        {
            Connection own;
            if (!shared->stopped && (server ? own.openPostgres(*server) : own.openSqlite(file))) {
                const QVariant h = own.database().driver()->handle();
                if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
                    if (sqlite3 *db = *static_cast<sqlite3 *const *>(h.constData()))
                        sqlite3_progress_handler(db, 10000, stopWhenAsked, shared.get());
                for (;;) {
                    while (g_writes.load() > 0 && !shared->stopped)
                        QThread::msleep(10);
                    if (shared->stopped)
                        return;
                    const quint64 turns = g_turns.load();
                    Recordset rs = own.query(sql, values);
                    ok = rs.isOpen() && rs.RecordCount() > 0;
                    if (ok)
                        row = rs.row(0);
                    else
                        error = own.lastError();
                    // Stopped half-way for a write: again once it is done.
                    if (ok || g_turns.load() == turns || shared->stopped)
                        break;
                }
            } else {
                error = own.lastError();
            }
        }
        if (shared->stopped)
            return;
        // A context object living on the receiver's thread carries the call.
        auto *carrier = new QObject;
        carrier->moveToThread(thread);
        QMetaObject::invokeMethod(
            carrier,
            [carrier, shared, guard, done, ok, row, error] {
                carrier->deleteLater();
                if (!shared->stopped && guard)
                    done(ok, row, error);
            },
            Qt::QueuedConnection);
    });
    return job;
}

BackgroundCount::~BackgroundCount() {
    stop();
}

void BackgroundCount::stop() {
    if (m_shared)
        m_shared->stopped = true;
}

} // namespace vlt::db
