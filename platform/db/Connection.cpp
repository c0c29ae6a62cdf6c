#include "platform/db/Connection.h"

#include "platform/db/Recordset.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vlt::db {

namespace {
QAtomicInt g_counter;

// SQLite primary result codes (the low byte of the extended code).
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteNotADb = 26;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteCorrupt = 11;

int nativeCode(const QSqlError &e) {
    bool ok = false;
    int n = e.nativeErrorCode().toInt(&ok);
    return ok ? n : 0;
}

// Dates go in as the one text form every statement compares against
// ("yyyy-MM-dd HH:mm:ss"); the driver's own ISO form with a "T" would sort
// apart from it.
QVariant bindable(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.isNull() ? QVariant(QMetaType::fromType<QString>())
                          : QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case QMetaType::QDate:
        return v.isNull() ? QVariant(QMetaType::fromType<QString>())
                          : QVariant(v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    case QMetaType::Bool:
        return QVariant(v.toBool() ? 1 : 0);
    default:
        return v;
    }
}

bool bindAll(QSqlQuery &q, const QVariantList &params) {
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, bindable(params.at(i)));
    return true;
}
} // namespace

Connection::Connection() : m_name(QStringLiteral("vlt-db-%1").arg(g_counter.fetchAndAddRelaxed(1))) {}

Connection::~Connection() { close(); }

QSqlDatabase Connection::database() const { return QSqlDatabase::database(m_name, false); }

bool Connection::isOpen() const { return QSqlDatabase::contains(m_name) && database().isOpen(); }

void Connection::setError(const QString &text, int native) {
    m_lastError = text;
    m_lastNative = native;
}

bool Connection::lastErrorWasBusy() const {
    int primary = m_lastNative & 0xff;
    return primary == kSqliteBusy || primary == kSqliteLocked;
}

bool Connection::lastErrorWasCorrupt() const { return (m_lastNative & 0xff) == kSqliteCorrupt; }

bool Connection::openSqlite(const QString &path, bool create, int busyTimeoutMs) {
    close();
    m_openError = OpenError::None;
    m_fileName = path;
    m_dialect = Dialect::SQLite;
    QFileInfo fi(path);
    if (!fi.exists() && !create) {
        m_openError = OpenError::Missing;
        setError(QStringLiteral("file not found: %1").arg(path), 0);
        return false;
    }
    if (fi.exists() && !fi.isFile()) {
        m_openError = OpenError::CannotOpen;
        setError(QStringLiteral("not a file: %1").arg(path), 0);
        return false;
    }
    if (fi.exists()) {
        // Opening tells a permission problem from the rest, as the user's own
        // rights (and ACLs) decide it.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const int e = errno;
            m_openError = (e == EACCES || e == EPERM) ? OpenError::NoPermission : OpenError::CannotOpen;
            setError(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(e))), 0);
            return false;
        }
        ::close(fd);
    }
    // A read-only file (or folder, which SQLite needs for its journal) would
    // open but fail at the first write, half-way through some work.
    if (fi.exists() && (!fi.isWritable() || !QFileInfo(fi.absolutePath()).isWritable())) {
        m_openError = OpenError::ReadOnly;
        setError(QStringLiteral("read-only: %1").arg(path), kSqliteReadOnly);
        return false;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        if (!db.open()) {
            m_openError = OpenError::CannotOpen;
            setError(db.lastError().text(), nativeCode(db.lastError()));
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            return false;
        }
    }
    // The first read tells whether the file is a database at all, and whether
    // another process holds it locked.
    bool ok = exec(QStringLiteral("PRAGMA foreign_keys = ON")) &&
              scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, nullptr).isValid();
    if (!ok) {
        int primary = m_lastNative & 0xff;
        if (primary == kSqliteNotADb || m_lastError.contains(QLatin1String("not a database")))
            m_openError = OpenError::NotADatabase;
        else if (primary == kSqliteCorrupt)
            m_openError = OpenError::Damaged;
        else if (primary == kSqliteBusy || primary == kSqliteLocked)
            m_openError = OpenError::Locked;
        else
            m_openError = OpenError::CannotOpen;
        QString err = m_lastError;
        int native = m_lastNative;
        close();
        setError(err, native);
        return false;
    }
    exec(QStringLiteral("PRAGMA synchronous = FULL"));
    m_statements = 0;
    return true;
}

void Connection::close() {
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    m_inTransaction = false;
}

bool Connection::exec(const QString &sql, const QVariantList &params) {
    m_rowsAffected = 0;
    if (!isOpen()) {
        setError(QStringLiteral("connection closed"), 0);
        return false;
    }
    ++m_statements;
    QSqlQuery q(database());
    if (!q.prepare(sql) || !bindAll(q, params) || !q.exec()) {
        setError(q.lastError().text(), nativeCode(q.lastError()));
        return false;
    }
    m_rowsAffected = q.numRowsAffected();
    m_lastInsertId = q.lastInsertId();
    m_lastError.clear();
    m_lastNative = 0;
    return true;
}

Recordset Connection::query(const QString &sql, const QVariantList &params) {
    if (!isOpen()) {
        setError(QStringLiteral("connection closed"), 0);
        return Recordset();
    }
    ++m_statements;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql) || !bindAll(q, params) || !q.exec()) {
        setError(q.lastError().text(), nativeCode(q.lastError()));
        return Recordset();
    }
    Recordset rs = Recordset::fromQuery(q);
    if (q.lastError().isValid()) {
        setError(q.lastError().text(), nativeCode(q.lastError()));
        return Recordset();
    }
    m_lastError.clear();
    m_lastNative = 0;
    return rs;
}

QVariant Connection::scalar(const QString &sql, const QVariantList &params, bool *ok) {
    if (ok)
        *ok = false;
    if (!isOpen()) {
        setError(QStringLiteral("connection closed"), 0);
        return {};
    }
    ++m_statements;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql) || !bindAll(q, params) || !q.exec()) {
        setError(q.lastError().text(), nativeCode(q.lastError()));
        return {};
    }
    QVariant v;
    if (q.next())
        v = q.value(0);
    if (q.lastError().isValid()) {
        setError(q.lastError().text(), nativeCode(q.lastError()));
        return {};
    }
    if (ok)
        *ok = true;
    m_lastError.clear();
    m_lastNative = 0;
    return v;
}

bool Connection::probe() {
    bool ok = false;
    scalar(QStringLiteral("SELECT 1;"), {}, &ok);
    return ok;
}

bool Connection::beginImmediate() {
    if (m_inTransaction) {
        setError(QStringLiteral("a transaction is already open"), 0);
        return false;
    }
    bool ok = exec(m_dialect == Dialect::SQLite ? QStringLiteral("BEGIN IMMEDIATE")
                                                : QStringLiteral("BEGIN"));
    m_inTransaction = ok;
    return ok;
}

bool Connection::commit() {
    if (!m_inTransaction)
        return false;
    bool ok = exec(QStringLiteral("COMMIT"));
    if (ok)
        m_inTransaction = false;
    return ok;
}

bool Connection::rollback() {
    if (!m_inTransaction)
        return false;
    QString err = m_lastError;
    int native = m_lastNative;
    bool ok = exec(QStringLiteral("ROLLBACK"));
    m_inTransaction = false;
    // Keep the failure that made us roll back.
    if (!err.isEmpty())
        setError(err, native);
    return ok;
}

WriteTransaction::WriteTransaction(Connection &c) : m_conn(c) { m_active = m_conn.beginImmediate(); }

WriteTransaction::~WriteTransaction() { rollback(); }

bool WriteTransaction::commit() {
    if (!m_active)
        return false;
    if (!m_conn.commit()) {
        rollback();
        return false;
    }
    m_active = false;
    return true;
}

void WriteTransaction::rollback() {
    if (m_active)
        m_conn.rollback();
    m_active = false;
}

} // namespace vlt::db
