#pragma once
// One database connection over QtSql. Every value reaches the database as a
// bound parameter; callers never paste values into statement text.

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>

class QSqlQuery;
struct pg_conn;

namespace vlt::db {

class Recordset;
class SchemaCache;

enum class Dialect { SQLite, PostgreSQL };

// Why opening failed, so the caller can pick the right message. The last
// three come from a database server: nothing answers at the address, the
// server turned the connection away, or it refused the password.
enum class OpenError {
    None,
    Missing,
    NotADatabase,
    ReadOnly,
    Locked,
    CannotOpen,
    Damaged,
    NoPermission,
    NoServer,
    Refused,
    WrongPassword
};

// Where a PostgreSQL database is. An empty password lets the client library
// look in ~/.pgpass (or $PGPASSFILE).
struct ServerAddress {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;
    int connectTimeoutS = 10;
};

// The SQL function every connection provides: the text in lower case, the
// same on both engines, for comparisons that ignore case beyond ASCII.
inline constexpr const char *kFoldFunction = "vlt_fold";

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens (or, with create, creates) an SQLite file: foreign keys on, busy
    // timeout set, and the file checked to be a writable database.
    bool openSqlite(const QString &path, bool create = false, int busyTimeoutMs = 5000);
    // Opens a database on a PostgreSQL server; a lock held longer than
    // busyTimeoutMs fails the statement that waits for it. On failure
    // openError() says which of NoServer, Refused, WrongPassword, Missing
    // (no such database) or CannotOpen, and lastError() gives the server's text.
    bool openPostgres(const ServerAddress &address, int busyTimeoutMs = 5000);
    void close();
    bool isOpen() const;
    // Opens the connection again as it was last opened: the same file, or the
    // same server, database and login, with the same busy timeout. Never
    // changes the backend; false when it was never opened or inside a
    // transaction.
    bool reopen();
    // The server ended this session (a restart, a dropped network, an
    // administrator's termination). The next statement outside a transaction
    // opens it again first; a read that finds it lost is run once more on
    // the new session. A transaction the session took with it stays failed
    // until its owner rolls it back.
    bool sessionLost() const { return m_sessionLost; }

    // The server's address as last opened, its password included (for a
    // client program's environment, never for its arguments or a log).
    ServerAddress serverAddress() const { return m_server; }

    // The SQLite file, or "host:port/database" of a server.
    QString fileName() const { return m_fileName; }
    Dialect dialect() const { return m_dialect; }
    QSqlDatabase database() const;
    QString connectionName() const { return m_name; }

    OpenError openError() const { return m_openError; }
    QString lastError() const { return m_lastError; }
    // Native error code of the last failure (SQLite's extended result code;
    // on PostgreSQL the SQLSTATE when it is all digits, else 0).
    int lastNativeError() const { return m_lastNative; }
    // The server session's own handle (libpq's); null on SQLite or closed.
    pg_conn *serverSession();
    // PostgreSQL's five-character SQLSTATE of the last failure ("" on SQLite).
    QString lastSqlState() const { return m_sqlState; }
    // The last failure was a wait for another writer that ran out.
    bool lastErrorWasBusy() const;
    // The file's pages cannot be read as a database (SQLITE_CORRUPT).
    bool lastErrorWasCorrupt() const;
    // A statement kept prepared met tables or types a restore replaced
    // (PostgreSQL); every kept statement has been dropped, so trying the
    // work again prepares them afresh.
    bool lastErrorWasOutdatedPlan() const;
    // Whether a failure met reading through this connection is still to be
    // told: true the first time, false while the same failure goes on, so
    // that the record bar and the lists reading the same rows tell it once.
    // A damaged database is told once for the life of this object, across
    // its closings and reopenings: the program keeps one for its whole run,
    // and the lists' count lines say it again. Any other failure (the same
    // kind, or the same text when of no known kind) until a statement of the
    // connection succeeds.
    bool failureToTell(const QString &text);
    // A damaged database was met through this object (a read of its own,
    // or one told through it), for the life of the object as above: any
    // read since may have come short with no failure at all, so no count
    // read through it is the whole.
    bool damageMet() const { return m_damageMet; }

    // Runs one statement; false on failure (lastError() tells why).
    bool exec(const QString &sql, const QVariantList &params = {});
    // Rows changed by the last successful exec().
    int rowsAffected() const { return m_rowsAffected; }
    // SQLite's row id of the last insert (invalid on PostgreSQL).
    QVariant lastInsertId() const { return m_lastInsertId; }

    // Runs a query and holds its rows in memory; a closed recordset on failure.
    Recordset query(const QString &sql, const QVariantList &params = {});
    // First column of the first row, or a null QVariant when there is none
    // (ok, when given, tells a failure from an empty result).
    QVariant scalar(const QString &sql, const QVariantList &params = {}, bool *ok = nullptr);

    // "SELECT 1;" probe, as the controls do before using the connection.
    bool probe();

    // Transactions open only through the queued writer
    // (QueuedWriteTransaction): BEGIN, COMMIT, ROLLBACK and SAVEPOINT given
    // here are refused, and a statement that writes (INSERT, UPDATE, DELETE,
    // REPLACE, CREATE, ALTER, DROP) run outside a transaction takes its turn
    // in a queued transaction of its own, committed when it succeeds. Past
    // the bound nothing is written and lastErrorWasBusy() says why.
    bool inTransaction() const { return m_inTransaction; }

    // Moves at every opening and closing, at every statement that may change
    // the schema (CREATE, ALTER, DROP) run here, and on SQLite when another
    // connection's change of the schema is seen.
    qint64 schemaGeneration() const { return m_schemaGeneration; }
    // What was read of the tables' schema on this connection (Schema.h).
    SchemaCache &schemaCache();
    // The result column names of a query as last read on this connection,
    // by its text: a list need not ask the server again at every refresh.
    // Forgotten with the kept statements (a change of the schema, a restore,
    // a closing).
    const QStringList *keptColumns(const QString &sql);
    void keepColumns(const QString &sql, const QStringList &names);
    void forgetColumns(const QString &sql);

    // Statements run since opening (the upgrade's "nothing to do" check).
    qint64 statementsRun() const { return m_statements; }
    // Told of every statement once it has run: its text, its values and how
    // long the database took (nanoseconds). Kept across openings; for traces
    // and for tests of what a routine sends.
    using StatementObserver = std::function<void(const QString &sql, const QVariantList &values, qint64 ns)>;
    void setStatementObserver(StatementObserver observer) { m_observer = std::move(observer); }
    // Writes made durable since opening: each commit, and each statement
    // outside a transaction that changed rows (one sync of the disk each).
    qint64 commitsMade() const { return m_commits; }

    // How long a write outside a transaction waits for its turn.
    void setWriteWaitMs(int ms) { m_writeWaitMs = ms; }
    int writeWaitMs() const { return m_writeWaitMs; }

    // The end of a whole piece of work's bound (a save with the checks read
    // before it); forever when none. Until it passes, no statement waits
    // for another program's lock beyond it, so that waits in a row add up
    // to the bound at most. Set through WaitDeadlineScope.
    QDeadlineTimer waitDeadline() const { return m_waitDeadline; }
    // ms, or less when the deadline comes sooner (never below 0).
    int waitLeft(int ms) const;

private:
    friend class QueuedWriteTransaction;
    friend class WaitDeadlineScope;
    // Lowers the wait for a lock of the next statement to what the deadline
    // leaves, and puts the connection's own back once it is gone.
    void applyLockWait();
    // beginImmediate() makes this connection the one writer of the database
    // until commit or rollback: BEGIN IMMEDIATE on SQLite, BEGIN and a
    // transaction-level advisory lock on PostgreSQL (granted in the order
    // asked). lockWaitMs (>= 0) bounds the wait for the lock within this
    // transaction on PostgreSQL, in place of the connection's busy timeout.
    bool beginImmediate(int lockWaitMs = -1);
    bool commit();
    bool rollback();
    // Runs sql in a queued transaction of its own (a write outside one).
    bool inTurn(const std::function<bool()> &write);
    bool execStatement(const QString &sql, const QVariantList &params);
    Recordset queryStatement(const QString &sql, const QVariantList &params);
    QVariant scalarStatement(const QString &sql, const QVariantList &params, bool *ok);
    // False (with the reason set) for a statement that opens or ends a
    // transaction; only the queued writer does that.
    bool allowed(const QString &sql);

    void setError(const QString &text, int native, const QString &sqlState = {});
    void setError(const QSqlError &e);
    // Drops the pages SQLite keeps in memory (after a damaged one was met).
    void forgetCachedPages();
    // Runs a statement; the query holds its results until finish(), nullptr
    // on failure. Statements with values are prepared once per connection
    // and kept, by their text.
    QSqlQuery *run(const QString &sql, const QVariantList &params);
    QSqlQuery *runOnce(const QString &sql, const QVariantList &params, bool preparedAgain = false);
    // Notes a server session found dead after a failure.
    bool checkSessionLost();
    void forgetPrepared();
    void forgetPreparedIfSchemaMoved();

    QString m_name;
    QString m_fileName;
    Dialect m_dialect = Dialect::SQLite;
    // How the connection was last opened, for reopen().
    bool m_opened = false;
    bool m_sessionLost = false;
    int m_busyTimeoutMs = 5000;
    QDeadlineTimer m_waitDeadline{QDeadlineTimer::Forever};
    int m_sessionLockWait = 5000;   // as set on the session
    int m_localLockWait = -1;       // as set for the open transaction (PostgreSQL), -1: none
    int m_writerLockWait = 0;       // the transaction's own wait, as its writer asked
    bool m_lockWaitJustSet = false; // the next statement waits with it as it is
    ServerAddress m_server;
    OpenError m_openError = OpenError::None;
    QString m_lastError;
    int m_lastNative = 0;
    QString m_sqlState;
    bool m_damageTold = false;
    bool m_damageMet = false;
    bool m_failureTold = false;
    int m_toldKind = 0; // FailureKind
    QString m_toldText;
    int m_rowsAffected = 0;
    QVariant m_lastInsertId;
    bool m_inTransaction = false;
    int m_writeWaitMs = 30000; // QueuedWriteTransaction::kDefaultMaxWaitMs
    qint64 m_statements = 0;
    qint64 m_commits = 0;
    StatementObserver m_observer;
    std::map<QString, std::unique_ptr<QSqlQuery>> m_prepared;
    std::unique_ptr<QSqlQuery> m_direct;
    std::map<QString, QStringList> m_columns; // keptColumns()
    qint64 m_schemaGeneration = 0;
    qint64 m_preparedSchemaVersion = -1; // SQLite's, when the kept statements were prepared
    std::unique_ptr<SchemaCache> m_schemaCache;
};

// A value as read back, the same on both engines: a date or date-time the
// server returns as such becomes the stored text "yyyy-MM-dd HH:mm:ss".
QVariant storedValue(const QVariant &v);

// Bounds the statements of a connection, for as long as it lives, by a
// deadline ms from now (or the one already set, when sooner).
class WaitDeadlineScope {
public:
    WaitDeadlineScope(Connection &c, int ms) : m_conn(c), m_previous(c.m_waitDeadline) {
        const QDeadlineTimer d(qMax(0, ms));
        if (d < m_previous)
            c.m_waitDeadline = d;
    }
    ~WaitDeadlineScope() { m_conn.m_waitDeadline = m_previous; }
    WaitDeadlineScope(const WaitDeadlineScope &) = delete;
    WaitDeadlineScope &operator=(const WaitDeadlineScope &) = delete;

private:
    Connection &m_conn;
    QDeadlineTimer m_previous;
};

} // namespace vlt::db
