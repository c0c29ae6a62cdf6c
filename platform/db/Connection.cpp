#include "platform/db/Connection.h"

#include "platform/db/DbFailure.h"

#include "platform/db/KeptReaderName.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"
#include "platform/db/ServerProbe.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>
#include <utility>

namespace vlt::db {

namespace {
QAtomicInt g_counter;

// SQLite primary result codes (the low byte of the extended code).
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteNotADb = 26;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteCorrupt = 11;

// The one writer lock of a PostgreSQL database ("VLT" + 1).
constexpr qint64 kWriterLockKey = 0x564C5401;

int nativeCode(const QSqlError &e) {
    bool ok = false;
    int n = e.nativeErrorCode().toInt(&ok);
    return ok ? n : 0;
}

// vlt_fold(text) on SQLite: lower case beyond ASCII, as PostgreSQL's lower().
void foldFunction(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    QByteArray out(text, n);
    bool ascii = true;
    for (char &ch : out) {
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            break;
        }
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    }
    if (!ascii)
        out = QString::fromUtf8(text, n).toLower().toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

bool registerFold(const QSqlDatabase &db) {
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *handle = *static_cast<sqlite3 *const *>(h.constData());
    return handle && sqlite3_create_function(handle, kFoldFunction, 1,
                                             SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                             foldFunction, nullptr, nullptr) == SQLITE_OK;
}

// Dates go in as the one text form every statement compares against
// ("yyyy-MM-dd HH:mm:ss"); the driver's own ISO form with a "T" would sort
// apart from it.
QVariant bindable(const QVariant &v) {
    if (v.typeId() == QMetaType::Bool)
        return QVariant(v.toBool() ? 1 : 0);
    return storedValue(v);
}

bool bindAll(QSqlQuery &q, const QVariantList &params) {
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, bindable(params.at(i)));
    return true;
}

// SQLite's count of changed rows outlives the statement that made it, so only
// a statement that writes rows may claim it.
bool changesRows(const QString &sql) {
    const QString first = sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    return first == QLatin1String("INSERT") || first == QLatin1String("UPDATE") ||
           first == QLatin1String("DELETE") || first == QLatin1String("REPLACE");
}
} // namespace

Connection::Connection() : m_name(QStringLiteral("vlt-db-%1").arg(g_counter.fetchAndAddRelaxed(1))) {}

Connection::~Connection() {
    close();
}

QSqlDatabase Connection::database() const {
    return QSqlDatabase::database(m_name, false);
}

bool Connection::isOpen() const {
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

void Connection::setError(const QString &text, int native, const QString &sqlState) {
    m_lastError = text;
    m_lastNative = native;
    m_sqlState = sqlState;
    if (text.isEmpty())
        m_failureTold = false;
    else if (classifyFailure(text, sqlState, m_dialect == Dialect::SQLite ? native : -1) ==
             FailureKind::Damaged)
        m_damageMet = true;
}

bool Connection::failureToTell(const QString &text) {
    const FailureKind kind = classifyFailure(*this, text);
    if (kind == FailureKind::Damaged) {
        const bool told = m_damageTold;
        m_damageTold = m_damageMet = true;
        return !told;
    }
    if (m_failureTold && m_toldKind == int(kind) && (kind != FailureKind::Other || m_toldText == text))
        return false;
    m_failureTold = true;
    m_toldKind = int(kind);
    m_toldText = text;
    return true;
}

void Connection::setError(const QSqlError &e) {
    setError(e.text(), nativeCode(e), m_dialect == Dialect::PostgreSQL ? e.nativeErrorCode() : QString());
    if (lastErrorWasCorrupt())
        forgetCachedPages();
}

void Connection::forgetCachedPages() {
    // A damaged page's cells are checked as it is read into the cache, and
    // only then: kept there, a key sought on it would next read as no row.
    const QVariant h = isOpen() ? database().driver()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        if (sqlite3 *db = *static_cast<sqlite3 *const *>(h.constData()))
            sqlite3_db_release_memory(db);
}

bool Connection::lastErrorWasBusy() const {
    if (m_dialect == Dialect::PostgreSQL)
        // lock wait ran out, serialization failure, deadlock
        return m_sqlState == QLatin1String("55P03") || m_sqlState == QLatin1String("40001") ||
               m_sqlState == QLatin1String("40P01");
    int primary = m_lastNative & 0xff;
    return primary == kSqliteBusy || primary == kSqliteLocked;
}

bool Connection::lastErrorWasCorrupt() const {
    return m_dialect == Dialect::SQLite && (m_lastNative & 0xff) == kSqliteCorrupt;
}

bool Connection::openSqlite(const QString &path, bool create, int busyTimeoutMs) {
    close();
    m_openError = OpenError::None;
    m_fileName = path;
    m_dialect = Dialect::SQLite;
    m_opened = true;
    m_busyTimeoutMs = busyTimeoutMs;
    m_sessionLockWait = busyTimeoutMs;
    m_server = {};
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
            setError(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            return false;
        }
        if (!registerFold(db)) {
            m_openError = OpenError::CannotOpen;
            setError(QStringLiteral("cannot register %1()").arg(QLatin1String(kFoldFunction)), 0);
            db.close();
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
    // A page whose header is intact but whose cells are broken is otherwise
    // read as holding no row where a key is sought in it: a record looked up
    // there would read as deleted and a list as shorter, with no failure.
    exec(QStringLiteral("PRAGMA cell_size_check = ON"));
    m_statements = 0;
    return true;
}

bool Connection::openPostgres(const ServerAddress &a, int busyTimeoutMs) {
    const ServerAddress address = a; // a may be m_server itself
    close();
    m_openError = OpenError::None;
    m_dialect = Dialect::PostgreSQL;
    m_fileName = QStringLiteral("%1:%2/%3").arg(a.host).arg(a.port).arg(a.database);
    m_opened = true;
    m_busyTimeoutMs = busyTimeoutMs;
    m_sessionLockWait = qMax(1, busyTimeoutMs);
    m_server = address;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(a.host);
        db.setPort(a.port);
        db.setDatabaseName(a.database);
        db.setUserName(a.user);
        if (!a.password.isEmpty())
            db.setPassword(a.password);
        db.setConnectOptions(
            QStringLiteral("connect_timeout=%1;application_name=Veltrona").arg(a.connectTimeoutS));
        if (!db.open()) {
            const QString driverText = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            // The driver gives one text for every failure: ask the server
            // again to tell them apart.
            QString serverText;
            m_openError = probeServer(a, &serverText);
            if (m_openError == OpenError::None)
                m_openError = OpenError::CannotOpen;
            setError(serverText.isEmpty() ? driverText : serverText, 0);
            return false;
        }
    }
    // A writer waits for another at most busyTimeoutMs, as on SQLite.
    // Statements are kept prepared: each run is planned for its values (a
    // search's best plan hangs on its text and dates; the plan the server
    // keeps after five runs does not), where the server has the setting.
    if (!exec(QStringLiteral("SET lock_timeout = %1").arg(qMax(1, busyTimeoutMs))) ||
        !exec(QStringLiteral("SET client_min_messages = warning")) ||
        !exec(QStringLiteral("SELECT set_config('plan_cache_mode', 'force_custom_plan', false) "
                             "WHERE current_setting('server_version_num')::int >= 120000"))) {
        const QString err = m_lastError;
        close();
        m_openError = OpenError::CannotOpen;
        setError(err, 0);
        return false;
    }
    m_statements = 0;
    return true;
}

bool Connection::reopen() {
    if (!m_opened || m_inTransaction) {
        setError(
            QStringLiteral("cannot reopen: %1")
                .arg(m_opened ? QStringLiteral("a transaction is open") : QStringLiteral("never opened")),
            0);
        return false;
    }
    const bool lost = m_sessionLost;
    const bool ok = m_dialect == Dialect::SQLite ? openSqlite(m_fileName, false, m_busyTimeoutMs)
                                                 : openPostgres(m_server, m_busyTimeoutMs);
    // Still unreachable: the next statement tries again.
    m_sessionLost = lost && !ok;
    return ok;
}

bool Connection::checkSessionLost() {
    if (m_sessionLost)
        return true;
    if (PGconn *pg = serverSession())
        m_sessionLost = PQstatus(pg) == CONNECTION_BAD;
    return m_sessionLost;
}

pg_conn *Connection::serverSession() {
    if (m_dialect != Dialect::PostgreSQL || !QSqlDatabase::contains(m_name))
        return nullptr;
    const QVariant h = database().driver()->handle();
    // Qt names the type by its struct ("pg_conn*") or by its typedef.
    if (h.isValid() && (qstrcmp(h.typeName(), "pg_conn*") == 0 || qstrcmp(h.typeName(), "PGconn*") == 0))
        return *static_cast<PGconn *const *>(h.constData());
    return nullptr;
}

SchemaCache &Connection::schemaCache() {
    if (!m_schemaCache)
        m_schemaCache = std::make_unique<SchemaCache>();
    return *m_schemaCache;
}

void Connection::close() {
    ++m_schemaGeneration;
    m_preparedSchemaVersion = -1;
    m_failureTold = false;
    m_sessionLost = false;
    forgetPrepared();
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            // The counts' reader kept on the driver ends its thread first: that
            // thread may be opening its session, which needs the list of
            // connections that removeDatabase holds.
            if (QSqlDriver *driver = db.driver())
                delete driver->findChild<QObject *>(QLatin1String(kKeptReaderName),
                                                    Qt::FindDirectChildrenOnly);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    m_inTransaction = false;
}

namespace {

constexpr std::size_t kMaxPrepared = 200;

bool startsWithWord(const QString &sql, std::initializer_list<const char *> words) {
    const QStringView t = QStringView(sql).trimmed();
    for (const char *w : words)
        if (t.startsWith(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    return false;
}

// A statement that changes rows or the schema: outside a transaction it
// waits its turn. A server's databases are no data of one, and no
// transaction may hold their creation.
bool writesData(const QString &sql) {
    if (!startsWithWord(sql, {"INSERT", "UPDATE", "DELETE", "REPLACE", "CREATE", "ALTER", "DROP"}))
        return false;
    const QString second = sql.simplified().section(QLatin1Char(' '), 1, 1);
    return second.compare(QLatin1String("DATABASE"), Qt::CaseInsensitive) != 0;
}

} // namespace

void Connection::forgetPrepared() {
    m_prepared.clear();
    m_direct.reset();
    m_columns.clear();
}

const QStringList *Connection::keptColumns(const QString &sql) {
    // Kept names of a statement another program's change made stale are
    // forgotten here (SQLite; a server's kept statement fails instead).
    if (isOpen())
        forgetPreparedIfSchemaMoved();
    const auto it = m_columns.find(sql);
    return it == m_columns.end() ? nullptr : &it->second;
}

void Connection::keepColumns(const QString &sql, const QStringList &names) {
    // A handful of lists each keep a few statements; bounded all the same.
    if (m_columns.size() >= 256)
        m_columns.clear();
    m_columns[sql] = names;
}

void Connection::forgetColumns(const QString &sql) {
    m_columns.erase(sql);
}

// Another program's change of the schema (another clerk's program upgrading
// the database) makes SQLite prepare a kept statement again inside its next
// step, after Qt's driver has sized that step's row for the old columns: it
// then writes past the row. So the kept statements go first. Read with
// SQLite's own calls: neither a statement of the connection nor observed.
void Connection::forgetPreparedIfSchemaMoved() {
    if (m_dialect != Dialect::SQLite)
        return;
    qint64 version = -1;
    const QVariant h = database().driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        if (sqlite3 *db = *static_cast<sqlite3 *const *>(h.constData())) {
            // No wait for a writer's lock here: the statement itself waits.
            sqlite3_busy_timeout(db, 0);
            const auto firstValue = [db](const char *sql) {
                sqlite3_stmt *st = nullptr;
                qint64 v = -1;
                if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
                    sqlite3_step(st) == SQLITE_ROW)
                    v = sqlite3_column_int64(st, 0);
                sqlite3_finalize(st);
                return v;
            };
            version = firstValue("PRAGMA schema_version");
            // A statement prepared now would still be compiled against the
            // schema this connection read before: a read of a table has
            // SQLite see the change and read the schema again.
            if (version >= 0 && version != m_preparedSchemaVersion &&
                firstValue("SELECT EXISTS (SELECT 1 FROM sqlite_schema)") < 0)
                version = -1;
            sqlite3_busy_timeout(db, m_sessionLockWait);
        }
    if (version >= 0 && version == m_preparedSchemaVersion)
        return;
    // Unread (a lock, a damaged page): nothing kept is trusted either.
    forgetPrepared();
    if (version < 0)
        return;
    if (m_preparedSchemaVersion >= 0)
        ++m_schemaGeneration;
    m_preparedSchemaVersion = version;
}

int Connection::waitLeft(int ms) const {
    if (m_waitDeadline.isForever())
        return qMax(0, ms);
    return int(qBound<qint64>(qint64(0), m_waitDeadline.remainingTime(), qint64(qMax(0, ms))));
}

namespace {
// A writer's turn on the server gives each statement what is left of its
// bound to wait for a lock. It is set a little short (a 32nd, at most 50 ms)
// and set again only once the time since has used that margin: no statement
// waits past the bound, and the turn's statements, milliseconds apart, do
// not each pay a round trip to the server for it.
int shortOfBound(int ms) {
    return qMax(1, ms - qMin(ms / 32, 50));
}
} // namespace

void Connection::applyLockWait() {
    if (!isOpen())
        return;
    const bool local = m_inTransaction && m_dialect == Dialect::PostgreSQL && m_localLockWait >= 0;
    // 0 turns the server's lock wait off: the shortest is 1 ms.
    int want = qMax(1, waitLeft(local ? m_writerLockWait : m_busyTimeoutMs));
    const int now = local ? m_localLockWait : m_sessionLockWait;
    if (local) {
        if (now <= want || std::exchange(m_lockWaitJustSet, false))
            return;
        want = shortOfBound(want);
    } else if (want == now) {
        return;
    }
    QSqlQuery q(database());
    if (m_dialect == Dialect::SQLite) {
        if (q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(want)))
            m_sessionLockWait = want;
        return;
    }
    // Inside a transaction the setting ends with it.
    const QString sql =
        QStringLiteral("SET %1lock_timeout = %2").arg(local ? QStringLiteral("LOCAL ") : QString()).arg(want);
    QElapsedTimer clock;
    clock.start();
    const bool set = q.exec(sql);
    // A round trip of its own: what a routine sends includes it.
    if (m_observer)
        m_observer(sql, {}, clock.nsecsElapsed());
    if (set) {
        if (local)
            m_localLockWait = want;
        else
            m_sessionLockWait = want;
    }
}

QSqlQuery *Connection::run(const QString &sql, const QVariantList &params) {
    // A failure told stays told while the statements' own tries to open the
    // session again fail: one stopped server is one message.
    const auto reopenLostSession = [this] {
        const bool told = m_failureTold;
        const int toldKind = m_toldKind;
        const QString toldText = m_toldText;
        const bool ok = reopen();
        if (!ok && told) {
            m_failureTold = true;
            m_toldKind = toldKind;
            m_toldText = toldText;
        }
        return ok;
    };
    applyLockWait();
    // Nothing of this statement was sent yet: open the lost session again.
    if (m_sessionLost && !m_inTransaction && !reopenLostSession())
        return nullptr;
    QSqlQuery *q = runOnce(sql, params);
    if (q)
        return q;
    if (!checkSessionLost() || m_inTransaction)
        return nullptr;
    // A read (or the start of a transaction) is safe to run again; a change
    // may have reached the server before the session ended, so it is
    // reported as failed.
    if (!startsWithWord(sql, {"SELECT", "VALUES", "BEGIN", "SET"}))
        return nullptr;
    const QString err = m_lastError, state = m_sqlState;
    const int native = m_lastNative;
    if (!reopenLostSession()) {
        setError(err, native, state);
        return nullptr;
    }
    return runOnce(sql, params);
}

bool Connection::lastErrorWasOutdatedPlan() const {
    return m_dialect == Dialect::PostgreSQL &&
           ((m_sqlState == QLatin1String("0A000") &&
             m_lastError.contains(QLatin1String("cached plan must not change result type"))) ||
            (m_sqlState == QLatin1String("XX000") &&
             m_lastError.contains(QLatin1String("cache lookup failed for type"))));
}

QSqlQuery *Connection::runOnce(const QString &sql, const QVariantList &params, bool preparedAgain) {
    if (!isOpen()) {
        setError(QStringLiteral("connection closed"), 0);
        return nullptr;
    }
    ++m_statements;
    struct Observed {
        const StatementObserver &observer;
        const QString &sql;
        const QVariantList &values;
        QElapsedTimer clock;
        ~Observed() {
            if (observer)
                observer(sql, values, clock.nsecsElapsed());
        }
    } observed{m_observer, sql, params, {}};
    if (m_observer)
        observed.clock.start();
    // A kept statement may read columns a change of the schema has moved.
    if (startsWithWord(sql, {"CREATE", "ALTER", "DROP"})) {
        forgetPrepared();
        ++m_schemaGeneration;
    }
    forgetPreparedIfSchemaMoved();
    // PostgreSQL prepares only queries and changes of rows: statements
    // without values (BEGIN, CREATE, ALTER, SET) run as they are.
    if (m_dialect == Dialect::PostgreSQL && params.isEmpty() &&
        !startsWithWord(sql, {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH", "VALUES"})) {
        m_direct = std::make_unique<QSqlQuery>(database());
        if (!m_direct->exec(sql)) {
            setError(m_direct->lastError());
            return nullptr;
        }
        return m_direct.get();
    }
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        if (m_prepared.size() >= kMaxPrepared)
            forgetPrepared();
        auto q = std::make_unique<QSqlQuery>(database());
        q->setForwardOnly(true);
        if (!q->prepare(sql)) {
            setError(q->lastError());
            return nullptr;
        }
        it = m_prepared.emplace(sql, std::move(q)).first;
    }
    QSqlQuery *q = it->second.get();
    bindAll(*q, params);
    if (!q->exec()) {
        setError(q->lastError());
        m_prepared.erase(it); // prepared again next time
        if (lastErrorWasOutdatedPlan()) {
            // A restore replaced the tables and types under every statement
            // kept before it; this one is prepared again once at once (inside
            // a transaction the server refuses more: its owner tries again).
            forgetPrepared();
            if (!m_inTransaction && !preparedAgain)
                return runOnce(sql, params, true);
        }
        return nullptr;
    }
    return q;
}

bool Connection::execStatement(const QString &sql, const QVariantList &params) {
    m_rowsAffected = 0;
    QSqlQuery *q = run(sql, params);
    if (!q)
        return false;
    m_rowsAffected = q->numRowsAffected();
    if (!m_inTransaction && m_rowsAffected > 0 && changesRows(sql))
        ++m_commits;
    // PostgreSQL's driver asks the server for lastval(), whose failure
    // would spoil an open transaction.
    m_lastInsertId = m_dialect == Dialect::SQLite ? q->lastInsertId() : QVariant();
    q->finish();
    setError(QString(), 0);
    return true;
}

Recordset Connection::queryStatement(const QString &sql, const QVariantList &params) {
    QSqlQuery *q = run(sql, params);
    if (!q)
        return Recordset();
    Recordset rs = Recordset::fromQuery(*q);
    const QSqlError e = q->lastError();
    q->finish();
    if (e.isValid()) {
        setError(e);
        return Recordset();
    }
    setError(QString(), 0);
    return rs;
}

QVariant Connection::scalarStatement(const QString &sql, const QVariantList &params, bool *ok) {
    if (ok)
        *ok = false;
    QSqlQuery *q = run(sql, params);
    if (!q)
        return {};
    QVariant v;
    if (q->next())
        v = storedValue(q->value(0));
    const QSqlError e = q->lastError();
    q->finish();
    if (e.isValid()) {
        setError(e);
        return {};
    }
    if (ok)
        *ok = true;
    setError(QString(), 0);
    return v;
}

bool Connection::allowed(const QString &sql) {
    if (!startsWithWord(sql, {"BEGIN", "COMMIT", "ROLLBACK", "END", "SAVEPOINT", "RELEASE", "START"}))
        return true;
    setError(QStringLiteral("a transaction opens only through the queued writer: %1").arg(sql.left(40)), 0);
    return false;
}

bool Connection::inTurn(const std::function<bool()> &write) {
    QueuedWriteTransaction tx(*this, m_writeWaitMs);
    if (!tx.active())
        return false;
    if (!write()) {
        tx.rollback();
        return false;
    }
    // The commit is a statement of its own: what the write did stays readable.
    const int rows = m_rowsAffected;
    const QVariant id = m_lastInsertId;
    if (!tx.commit())
        return false;
    // A write that changed nothing made nothing durable.
    if (rows <= 0)
        --m_commits;
    m_rowsAffected = rows;
    m_lastInsertId = id;
    setError(QString(), 0);
    return true;
}

bool Connection::exec(const QString &sql, const QVariantList &params) {
    m_rowsAffected = 0;
    if (!allowed(sql))
        return false;
    if (m_inTransaction || !writesData(sql))
        return execStatement(sql, params);
    return inTurn([&] { return execStatement(sql, params); });
}

Recordset Connection::query(const QString &sql, const QVariantList &params) {
    if (!allowed(sql))
        return Recordset();
    if (m_inTransaction || !writesData(sql))
        return queryStatement(sql, params);
    Recordset rs;
    if (!inTurn([&] {
            rs = queryStatement(sql, params);
            return rs.isOpen();
        }))
        return Recordset();
    return rs;
}

QVariant Connection::scalar(const QString &sql, const QVariantList &params, bool *ok) {
    if (ok)
        *ok = false;
    if (!allowed(sql))
        return {};
    if (m_inTransaction || !writesData(sql))
        return scalarStatement(sql, params, ok);
    QVariant v;
    const bool stored = inTurn([&] {
        bool read = false;
        v = scalarStatement(sql, params, &read);
        return read;
    });
    if (ok)
        *ok = stored;
    return stored ? v : QVariant();
}

bool Connection::probe() {
    bool ok = false;
    scalar(QStringLiteral("SELECT 1;"), {}, &ok);
    return ok;
}

bool Connection::beginImmediate(int lockWaitMs) {
    if (m_inTransaction) {
        setError(QStringLiteral("a transaction is already open"), 0);
        return false;
    }
    if (m_dialect == Dialect::SQLite) {
        m_inTransaction = execStatement(QStringLiteral("BEGIN IMMEDIATE"), {});
        return m_inTransaction;
    }
    if (!execStatement(QStringLiteral("BEGIN"), {}))
        return false;
    m_inTransaction = true;
    m_localLockWait = -1;
    bool ok = lockWaitMs < 0 || exec(QStringLiteral("SET LOCAL lock_timeout = %1").arg(qMax(1, lockWaitMs)));
    if (ok && lockWaitMs >= 0) {
        m_localLockWait = m_writerLockWait = qMax(1, lockWaitMs);
        // The writers' lock waits the whole bound, set just before it.
        m_lockWaitJustSet = true;
    }
    // Statements after the lock see what the writer before committed (each
    // statement reads afresh at READ COMMITTED).
    if (ok)
        scalar(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kWriterLockKey), {}, &ok);
    m_lockWaitJustSet = false;
    if (!ok)
        rollback();
    return ok;
}

bool Connection::commit() {
    if (!m_inTransaction)
        return false;
    bool ok = execStatement(QStringLiteral("COMMIT"), {});
    if (ok) {
        m_inTransaction = false;
        ++m_commits;
    }
    return ok;
}

bool Connection::rollback() {
    if (!m_inTransaction)
        return false;
    const QString err = m_lastError, state = m_sqlState;
    const int native = m_lastNative;
    // A lost session took its transaction with it: nothing to roll back.
    bool ok = checkSessionLost() || execStatement(QStringLiteral("ROLLBACK"), {});
    m_inTransaction = false;
    // Keep the failure that made us roll back.
    if (!err.isEmpty())
        setError(err, native, state);
    return ok;
}

QVariant storedValue(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.isNull() ? QVariant(QMetaType::fromType<QString>())
                          : QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case QMetaType::QDate:
        return v.isNull() ? QVariant(QMetaType::fromType<QString>())
                          : QVariant(v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    default:
        return v;
    }
}

} // namespace vlt::db
