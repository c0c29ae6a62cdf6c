/*
 * Turns typed letters into a LIKE query with bound values and runs it, with one retry.
 * BuildPrefixStatement places the pattern from PrefixPattern among the parameters; RunPrefixQuery
 * sends both parts to the connection and, after a failure, lets ConnessioneAttiva decide whether a
 * second attempt makes sense.
 */
#include "controls/type-ahead/PrefixQuery.h"

#include "platform/db/Connection.h"

namespace vlt::miravex {

QString PrefixPattern(const QString &typed) {
    QString out;
    out.reserve(typed.size() + 4);
    for (const QChar c : typed) {
        // Typed 5%_a becomes 5\%\_a%, where only the last % is a wildcard.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('%');
    return out;
}

PrefixStatement BuildPrefixStatement(const QString &fields, const QString &table, const QString &searchField,
                                     const QString &typed, int maxRows, const QString &condition,
                                     const QVariantList &conditionValues) {
    PrefixStatement st;
    st.sql =
        QStringLiteral("SELECT ") + fields + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ");
    if (!condition.isEmpty()) {
        st.sql += QLatin1Char('(') + condition + QStringLiteral(") AND ");
        // The condition's placeholders stand first in the SQL, so its values must precede the
        // pattern and the limit.
        st.params = conditionValues;
    }
    st.sql += QStringLiteral("lower(") + searchField +
              QStringLiteral(") LIKE lower(?) ESCAPE '\\' ORDER BY ") + searchField +
              QStringLiteral(" LIMIT ?");
    st.params << PrefixPattern(typed) << maxRows;
    return st;
}

bool ConnessioneAttiva(db::Connection &conn) {
    if (conn.probe())
        return true;
    // Open it again as it was opened: the same file, or the same server.
    conn.reopen();
    return conn.isOpen() && conn.probe();
}

db::Recordset RunPrefixQuery(db::Connection &conn, const PrefixStatement &st, QString *error,
                             int *errorNumber, bool *connectionLost) {
    *connectionLost = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        db::Recordset rs = conn.query(st.sql, st.params);
        if (rs.isOpen())
            return rs;
        *error = conn.lastError();
        *errorNumber = conn.lastNativeError();
        // *error keeps the first failure's text even when the second attempt succeeds, so callers
        // must judge by the recordset.
        if (!ConnessioneAttiva(conn)) {
            *connectionLost = true;
            return {};
        }
    }
    return {};
}

} // namespace vlt::miravex
