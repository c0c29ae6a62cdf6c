#pragma once
// One database connection over QtSql. Every value reaches the database as a
// bound parameter; callers never paste values into statement text.

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace vlt::db {

class Recordset;

enum class Dialect { SQLite, PostgreSQL };

// Why opening failed, so the caller can pick the right message.
enum class OpenError { None, Missing, NotADatabase, ReadOnly, Locked, CannotOpen, Damaged, NoPermission };

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens (or, with create, creates) an SQLite file: foreign keys on, busy
    // timeout set, and the file checked to be a writable database.
    bool openSqlite(const QString &path, bool create = false, int busyTimeoutMs = 5000);
    void close();
    bool isOpen() const;

    QString fileName() const { return m_fileName; }
    Dialect dialect() const { return m_dialect; }
    QSqlDatabase database() const;
    QString connectionName() const { return m_name; }

    OpenError openError() const { return m_openError; }
    QString lastError() const { return m_lastError; }
    // Native error code of the last failure (SQLite's extended result code).
    int lastNativeError() const { return m_lastNative; }
    bool lastErrorWasBusy() const;
    // The file's pages cannot be read as a database (SQLITE_CORRUPT).
    bool lastErrorWasCorrupt() const;

    // Runs one statement; false on failure (lastError() tells why).
    bool exec(const QString &sql, const QVariantList &params = {});
    // Rows changed by the last successful exec().
    int rowsAffected() const { return m_rowsAffected; }
    QVariant lastInsertId() const { return m_lastInsertId; }

    // Runs a query and holds its rows in memory; a closed recordset on failure.
    Recordset query(const QString &sql, const QVariantList &params = {});
    // First column of the first row, or a null QVariant when there is none
    // (ok, when given, tells a failure from an empty result).
    QVariant scalar(const QString &sql, const QVariantList &params = {}, bool *ok = nullptr);

    // "SELECT 1;" probe, as the controls do before using the connection.
    bool probe();

    // Transaction control; prefer WriteTransaction.
    bool beginImmediate();
    bool commit();
    bool rollback();
    bool inTransaction() const { return m_inTransaction; }

    // Statements run since opening (the upgrade's "nothing to do" check).
    qint64 statementsRun() const { return m_statements; }

private:
    void setError(const QString &text, int native);

    QString m_name;
    QString m_fileName;
    Dialect m_dialect = Dialect::SQLite;
    OpenError m_openError = OpenError::None;
    QString m_lastError;
    int m_lastNative = 0;
    int m_rowsAffected = 0;
    QVariant m_lastInsertId;
    bool m_inTransaction = false;
    qint64 m_statements = 0;
};

// A write transaction that starts with BEGIN IMMEDIATE (so two programs that
// read then write never interleave) and rolls back unless committed.
class WriteTransaction {
public:
    explicit WriteTransaction(Connection &c);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    bool active() const { return m_active; }
    bool commit();
    void rollback();

private:
    Connection &m_conn;
    bool m_active = false;
};

} // namespace vlt::db
