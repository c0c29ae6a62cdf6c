#pragma once
// The usual reasons a database refuses work, told apart from the driver's
// text and codes, so that a user reads the program's own words (the driver's
// text goes to the details). Also the one rule for text a user may store or
// search with.

#include <QString>
#include <QStringView>

namespace vlt::db {

class Connection;

enum class FailureKind {
    Other,    // none of the below: the driver's text is all there is
    DiskFull, // no space left for the database
    ReadOnly, // the file, its folder or the server's session cannot be written
    Damaged,  // the pages cannot be read as a database
    Locked,   // another writer held the database too long
    Refused,  // the server turned the connection away or did not answer
};

// From the driver's text, PostgreSQL's SQLSTATE (when known) and SQLite's
// result code (when known, else -1).
FailureKind classifyFailure(QStringView text, QStringView sqlState = {}, int sqliteCode = -1);
// The last failure of a connection.
FailureKind classifyFailure(const Connection &c);
// A failure met on c with the text given: by its text, else by the
// connection's state (a session lost and not opened again is refused).
FailureKind classifyFailure(const Connection &c, const QString &text);

// The language key of the program's own text for a kind; empty for Other.
QString failureTextKey(FailureKind kind);

// A read through c (null: none) that failed with the driver's text: the key
// of the program's words for it (*key, empty when of no known kind), and
// whether to tell it: a failure of the connection is told once by whichever
// control reading through it meets it first (Connection::failureToTell).
// With once false (a failed write) it is always told.
bool readFailureToTell(Connection *c, const QString &text, QString *key, bool once = true);

// Control characters (U+0000 to U+001F but tab, line feed and carriage
// return, and U+007F) are refused in stored and searched text on both
// engines: PostgreSQL refuses NUL, SQLite would store it. The language key
// of the message that says so.
bool holdsControlCharacters(QStringView text);
inline constexpr const char *kControlCharactersTextKey = "DE06";

// Characters as a column's length counts them (code points).
qsizetype storedLength(QStringView text);

} // namespace vlt::db
