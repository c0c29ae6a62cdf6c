#pragma once
// One row of counts read on a connection of its own in the thread pool, so
// that a window shows before a large table is counted. Only an SQLite file
// or a server's database outside a transaction can be read that way (another
// connection sees what this one has committed); otherwise the caller counts
// at once. The answer comes on the receiver's thread, and never once the
// receiver or the job is gone; dropping the job stops its statement (on a
// server, by asking the server to cancel it).
//
// A reader keeps a writer of the same file from committing (rollback
// journal), so counts give way while a WriteTurn lives: their statement
// stops and starts again once no write is under way in this program.

#include "platform/db/Connection.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QVariantList>
#include <functional>
#include <memory>

namespace vlt::db {

class BackgroundCount {
public:
    struct Shared;
    // ok false: error holds the reason (a stopped job never answers).
    using Done = std::function<void(bool ok, const QVariantList &row, const QString &error)>;

    static bool possible(Connection &c);
    // Starts the statement (one row of values) after delayMs, unless stopped
    // by then; empty when not possible. On a server it runs in turn with the
    // other counts on the session the connection keeps, or on reader's
    // (Reader below) when given: a long count then holds up no other.
    class Reader;
    static std::shared_ptr<BackgroundCount> start(Connection &c, const QString &sql,
                                                  const QVariantList &values, QObject *receiver, Done done,
                                                  int delayMs = 0, Reader *reader = nullptr);

    // Any reading on the job's own connection (rows and a tag for each),
    // stopped and started again as a count is; false with error set when a
    // statement failed. It must not touch what lives on the receiver's thread.
    struct Rows {
        QList<QVariantList> rows;
        QList<int> tags;
    };
    using Read = std::function<bool(Connection &own, Rows *out, QString *error)>;
    using RowsDone = std::function<void(bool ok, const Rows &rows, const QString &error)>;
    // A thread of its own that keeps its connection to a server between
    // reads (a new session costs a connection and the server's cold caches
    // each time); its reads run one after the other. Dropping it stops the
    // last read given to it.
    class Reader {
    public:
        Reader();
        ~Reader();
        Reader(const Reader &) = delete;
        Reader &operator=(const Reader &) = delete;

    private:
        friend class BackgroundCount;
        struct State;
        void post(const std::shared_ptr<Shared> &job,
                  std::function<void(std::unique_ptr<Connection> &kept)> step);
        std::shared_ptr<State> m_state;
        QThread m_thread;
        QObject m_context;
    };
    // In the thread pool, or on reader's thread when given.
    static std::shared_ptr<BackgroundCount> startRead(Connection &c, Read read, QObject *receiver,
                                                      RowsDone done, Reader *reader = nullptr);
    ~BackgroundCount();
    void stop();

    // Held around a write by this program: background counts wait for it.
    class WriteTurn {
    public:
        WriteTurn();
        ~WriteTurn();
        WriteTurn(const WriteTurn &) = delete;
        WriteTurn &operator=(const WriteTurn &) = delete;
    };

private:
    static std::shared_ptr<BackgroundCount> run(Connection &c, Read read, QObject *receiver, RowsDone done,
                                                int delayMs, Reader *reader = nullptr);
    static void work(Connection *own, const QString &openError, const std::shared_ptr<Shared> &shared,
                     const Read &read, const QPointer<QObject> &guard, const RowsDone &done, QThread *thread);
    std::shared_ptr<Shared> m_shared;
};

} // namespace vlt::db
