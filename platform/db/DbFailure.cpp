/*
 * Sorts database failures into the few kinds a user can be told about, and holds two rules for
 * stored text. The overloads taking a connection feed its last error and codes to the overload
 * that works on plain text and codes, then fall back on the reason its opening failed.
 * readFailureToTell joins that result to a text key and to the connection's own record of what was
 * told. No state is kept here, so ask about a failure before the connection's last error is
 * replaced by another statement's.
 */
#include "platform/db/DbFailure.h"

#include "platform/db/Connection.h"

#include <QFileInfo>

#include <initializer_list>

namespace vlt::db {

namespace {

bool containsAny(QStringView text, std::initializer_list<const char *> parts) {
    for (const char *p : parts)
        if (text.contains(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}

// Compares the whole state, unlike containsAny, so a code never matches inside a longer one.
bool isAny(QStringView state, std::initializer_list<const char *> states) {
    for (const char *s : states)
        if (state.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// The first match wins, from the most exact source to the least: SQLSTATE, SQLite code, then
// wording. A state that is not listed decides nothing and falls through to the later checks, while
// "08006" is Refused by its first two characters.
FailureKind classifyFailure(QStringView text, QStringView sqlState, int sqliteCode) {
    if (!sqlState.isEmpty()) {
        if (isAny(sqlState, {"53100"}))
            return FailureKind::DiskFull;
        if (isAny(sqlState, {"25006"}))
            return FailureKind::ReadOnly;
        if (isAny(sqlState, {"XX001", "XX002"}))
            return FailureKind::Damaged;
        if (isAny(sqlState, {"55P03"}))
            return FailureKind::Locked;
        // connection failures, authorisation refused, server starting or
        // stopping, too many clients
        if (sqlState.startsWith(QLatin1String("08")) || sqlState.startsWith(QLatin1String("28")) ||
            isAny(sqlState, {"57P01", "57P02", "57P03", "53300"}))
            return FailureKind::Refused;
    }
    // The low byte of an extended SQLite code is its primary code: 261 & 0xff is 5, so it counts
    // as Locked. Negative values are kept out first, because masking could turn one into a real
    // code (-251 would also give 5).
    switch (sqliteCode >= 0 ? sqliteCode & 0xff : -1) {
    case 13:
        return FailureKind::DiskFull; // SQLITE_FULL
    case 8:
        return FailureKind::ReadOnly; // SQLITE_READONLY
    case 11:                          // SQLITE_CORRUPT
    case 26:
        return FailureKind::Damaged; // SQLITE_NOTADB
    case 5:                          // SQLITE_BUSY
    case 6:
        return FailureKind::Locked; // SQLITE_LOCKED
    default:
        break;
    }
    // The drivers' texts, where no code came along.
    if (containsAny(text, {"database or disk is full", "no space left on device", "could not extend file",
                           "disk full"}))
        return FailureKind::DiskFull;
    if (containsAny(text, {"readonly database", "read-only transaction", "read-only: "}))
        return FailureKind::ReadOnly;
    if (containsAny(text, {"disk image is malformed", "file is not a database", "invalid page in block"}))
        return FailureKind::Damaged;
    if (containsAny(text, {"database is locked", "database table is locked", "lock timeout",
                           "could not obtain lock"}))
        return FailureKind::Locked;
    // Kept last because "connection to server at" can open a longer message whose remainder names
    // a more exact cause, which the checks above must get to see first.
    if (containsAny(text, {"pg_hba.conf", "connection refused", "no server answers at",
                           "could not connect to server", "connection to server at",
                           "password authentication failed", "no route to host",
                           "server closed the connection", "could not translate host name", "timeout expired",
                           "too many clients", "the database system is starting up",
                           "the database system is shutting down", "terminating connection"}))
        return FailureKind::Refused;
    return FailureKind::Other;
}

FailureKind classifyFailure(const Connection &c, const QString &text) {
    // The connection's codes belong to its last error, so they are used only when the text is that
    // same error. Any other text is judged by its wording alone.
    if (text == c.lastError())
        return classifyFailure(c);
    const FailureKind k = classifyFailure(text);
    // A statement's own text on a connection that is not there (a session
    // the server ended and could not give again): the connection's reason.
    if (k != FailureKind::Other || (c.isOpen() && !c.sessionLost()))
        return k;
    return c.openError() != OpenError::None ? classifyFailure(c) : k;
}

FailureKind classifyFailure(const Connection &c) {
    const bool sqlite = c.dialect() == Dialect::SQLite;
    // Another engine's native number must not be read as a SQLite code, where a 5 would mean
    // Locked, so -1 is passed instead.
    const FailureKind k = classifyFailure(c.lastError(), c.lastSqlState(), sqlite ? c.lastNativeError() : -1);
    if (k == FailureKind::Other && sqlite && (c.lastNativeError() & 0xff) == 14 && !c.fileName().isEmpty()) {
        // SQLITE_CANTOPEN on a file that opened: the journal beside it could
        // not be made, which a file or folder made read-only since explains.
        const QFileInfo file(c.fileName());
        if (!file.isWritable() || !QFileInfo(file.absolutePath()).isWritable())
            return FailureKind::ReadOnly;
    }
    // The open error is consulted only for a closed connection; past this point k is Other.
    if (k != FailureKind::Other || c.isOpen())
        return k;
    // A failed opening has told the reason already.
    switch (c.openError()) {
    case OpenError::ReadOnly:
        return FailureKind::ReadOnly;
    case OpenError::Locked:
        return FailureKind::Locked;
    case OpenError::Damaged:
    case OpenError::NotADatabase:
        return FailureKind::Damaged;
    case OpenError::NoServer:
    case OpenError::Refused:
    case OpenError::WrongPassword:
        return FailureKind::Refused;
    default:
        return k;
    }
}

QString failureTextKey(FailureKind kind) {
    switch (kind) {
    case FailureKind::DiskFull:
        return QStringLiteral("DE01");
    case FailureKind::ReadOnly:
        return QStringLiteral("DE02");
    case FailureKind::Damaged:
        return QStringLiteral("DE03");
    case FailureKind::Locked:
        return QStringLiteral("DE04");
    case FailureKind::Refused:
        return QStringLiteral("DE05");
    case FailureKind::Other:
        break;
    }
    // Other gives an empty key, which readFailureToTell tests for.
    return {};
}

bool readFailureToTell(Connection *c, const QString &text, QString *key, bool once) {
    const bool ofConnection = c && text == c->lastError();
    *key = failureTextKey(c ? classifyFailure(*c, text) : classifyFailure(text));
    // failureToTell is asked last, only when the earlier conditions leave the answer open. A
    // statement's own error of no known kind is thus told each time, without consulting the
    // connection.
    return !once || !c || (!ofConnection && key->isEmpty()) || c->failureToTell(text);
}

bool holdsControlCharacters(QStringView text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7f)
            return true;
    }
    return false;
}

// A surrogate pair advances i twice but n once: a letter, U+1F600 and a letter are 4 units and
// give 3. An unpaired surrogate counts as one.
qsizetype storedLength(QStringView text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    return n;
}

} // namespace vlt::db
