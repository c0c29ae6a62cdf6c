#pragma once
// The type-ahead's prefix query, without widgets. The host's field list, table
// and search expression are its own SQL fragments; the typed text is only ever
// a bound value, with the LIKE wildcards escaped so every character matches
// itself. Letter case is ignored with lower() on both sides, which SQLite and
// PostgreSQL read alike.

#include "platform/db/Recordset.h"

#include <QString>
#include <QVariantList>

namespace vlt::db {
class Connection;
}

namespace vlt::miravex {

// The typed text as a LIKE pattern that matches every row beginning with it:
// "\", "%" and "_" escaped with "\", then "%".
QString PrefixPattern(const QString &typed);

struct PrefixStatement {
    QString sql;
    QVariantList params;
};

// SELECT fields FROM table WHERE lower(search) LIKE lower(?) ESCAPE '\'
// ORDER BY search LIMIT ?; a host's condition (its values bound) is added
// to the WHERE.
PrefixStatement BuildPrefixStatement(const QString &fields, const QString &table, const QString &searchField,
                                     const QString &typed, int maxRows, const QString &condition = {},
                                     const QVariantList &conditionValues = {});

// Runs the statement; when it fails, probes the connection (reopening it when
// it was closed) and tries again once. On failure *error tells why and
// *connectionLost whether the connection could not be made to work.
db::Recordset RunPrefixQuery(db::Connection &conn, const PrefixStatement &st, QString *error,
                             int *errorNumber, bool *connectionLost);

// The probe: "SELECT 1;", reopening the connection when it fails.
bool ConnessioneAttiva(db::Connection &conn);

} // namespace vlt::miravex
