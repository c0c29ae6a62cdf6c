#include "platform/db/Schema.h"

#include "platform/db/Recordset.h"

#include <QMap>
#include <QRegularExpression>

namespace vlt::db {

namespace {

bool onServer(Connection &c) {
    return c.dialect() == Dialect::PostgreSQL;
}

// Relations of the connection's schema on PostgreSQL, by kind ('r' table,
// 'v' view), in creation order.
const char *const kPgRelations =
    "SELECT c.relname FROM pg_class AS c JOIN pg_namespace AS n ON n.oid = c.relnamespace "
    "WHERE n.nspname = current_schema() AND c.relkind = ? ORDER BY c.oid";

// A server's columns after "SELECT": name, the declared type in the words
// adoTypeOf reads (a flag is a column of the flag domain, bound first), not
// null, in the primary key, numbered by the server (pgColumn reads them).
// A number the server gives is an identity column or one fed by a sequence
// it owns (a serial column): told by the catalogue alone, as reading each
// default's text would open every table with a default, from disk on a
// freshly started server.
const char *const kPgColumnList =
    "a.attname, CASE WHEN t.typname = ? THEN 'BOOLEAN' "
    "ELSE format_type(a.atttypid, a.atttypmod) END, a.attnotnull, "
    "COALESCE(a.attnum = ANY (i.indkey), false), a.attidentity <> '' OR (a.atthasdef AND EXISTS "
    "(SELECT 1 FROM pg_depend AS dep JOIN pg_class AS s ON s.oid = dep.objid WHERE s.relkind = 'S' "
    "AND dep.classid = 'pg_class'::regclass AND dep.refobjid = c.oid AND dep.refobjsubid = a.attnum "
    "AND dep.deptype = 'a')) ";
// Where they come from; the caller may join more before its "WHERE".
const char *const kPgColumnsFrom =
    "FROM pg_attribute AS a JOIN pg_class AS c ON c.oid = a.attrelid "
    "JOIN pg_namespace AS n ON n.oid = c.relnamespace JOIN pg_type AS t ON t.oid = a.atttypid "
    "LEFT JOIN pg_index AS i ON i.indrelid = c.oid AND i.indisprimary ";
// Narrowed by the caller with "AND ...".
const char *const kPgColumnsWhere =
    "WHERE n.nspname = current_schema() AND a.attnum > 0 AND NOT a.attisdropped ";

// A server's one-column foreign keys after "SELECT", as the program declares
// them: name, referenced table and column, referencing column. Narrowed by
// the caller with "AND ...".
const char *const kPgForeignKeys =
    "k.conname, p.relname, pa.attname, fa.attname FROM pg_constraint AS k "
    "JOIN pg_class AS f ON f.oid = k.conrelid JOIN pg_class AS p ON p.oid = k.confrelid "
    "JOIN pg_namespace AS n ON n.oid = f.relnamespace "
    "JOIN pg_attribute AS fa ON fa.attrelid = f.oid AND fa.attnum = k.conkey[1] "
    "JOIN pg_attribute AS pa ON pa.attrelid = p.oid AND pa.attnum = k.confkey[1] "
    "WHERE k.contype = 'f' AND n.nspname = current_schema() ";

// The row's kPgColumnList from column at on.
ColumnInfo pgColumn(const Recordset &rs, int at, const QString &table, int ordinal) {
    ColumnInfo c;
    c.table = table;
    c.ordinal = ordinal;
    c.name = rs.value(at).toString();
    c.declaredType = rs.value(at + 1).toString();
    adoTypeOf(c.declaredType, &c.adoType, &c.maxLength);
    c.primaryKey = rs.value(at + 3).toBool();
    c.nullable = !rs.value(at + 2).toBool() && !c.primaryKey;
    c.autoIncrement = rs.value(at + 4).toBool();
    return c;
}

QStringList names(Recordset rs) {
    QStringList out;
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext())
        out << rs.value(0).toString();
    return out;
}

// A SQLite table's columns by its stored name and CREATE statement; its
// primary key too, in key order, when asked.
QList<ColumnInfo> sqliteColumns(Connection &conn, const QString &real, const QString &sql,
                                QStringList *primaryKey = nullptr) {
    QList<ColumnInfo> out;
    QMap<int, QString> key; // place in the primary key -> column
    bool autoinc = sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    // pragma_table_info as a table-valued function takes the table as a bound value.
    Recordset rs = conn.query(
        QStringLiteral("SELECT cid, name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid"),
        {real});
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) {
        ColumnInfo c;
        c.table = real;
        c.ordinal = rs.value(0).toInt() + 1;
        c.name = rs.value(1).toString();
        c.declaredType = rs.value(2).toString();
        adoTypeOf(c.declaredType, &c.adoType, &c.maxLength);
        c.primaryKey = rs.value(4).toInt() > 0;
        c.nullable = rs.value(3).toInt() == 0 && !c.primaryKey;
        c.autoIncrement = c.primaryKey && autoinc &&
                          c.declaredType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        if (c.primaryKey)
            key.insert(rs.value(4).toInt(), c.name);
        out << c;
    }
    if (primaryKey)
        *primaryKey = key.values();
    return out;
}

// The foreign keys declared on a SQLite table, by its stored name and CREATE
// statement.
QList<ForeignKeyInfo> sqliteForeignKeys(Connection &conn, const QString &t, QString sql) {
    QList<ForeignKeyInfo> out;
    // Constraint names are not kept by SQLite's pragma: read them back from the
    // table's CREATE statement ("col ... CONSTRAINT name REFERENCES t(c)" or
    // "CONSTRAINT name FOREIGN KEY (col) REFERENCES t(c)").
    static const QRegularExpression colLevel(
        QStringLiteral("[\"(,\\s](\\w+)\\s+[^,]*?CONSTRAINT\\s+(\\w+)\\s+REFERENCES\\s+\"?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tableLevel(
        QStringLiteral("CONSTRAINT\\s+(\\w+)\\s+FOREIGN\\s+KEY\\s*\\(\\s*\"?(\\w+)\"?\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    // Only the column list: "CREATE TABLE x(" must not pass for a column.
    sql = sql.mid(sql.indexOf(QLatin1Char('(')));
    QHash<QString, QString> constraintOf; // column (lower case) -> name
    for (auto it = tableLevel.globalMatch(sql); it.hasNext();) {
        auto m = it.next();
        constraintOf.insert(m.captured(2).toLower(), m.captured(1));
    }
    for (auto it = colLevel.globalMatch(sql); it.hasNext();) {
        auto m = it.next();
        constraintOf.insert(m.captured(1).toLower(), m.captured(2));
    }
    Recordset rs = conn.query(
        QStringLiteral("SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(?) ORDER BY id, seq"),
        {t});
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) {
        ForeignKeyInfo fk;
        fk.fkTable = t;
        fk.pkTable = rs.value(0).toString();
        fk.fkColumn = rs.value(1).toString();
        fk.pkColumn = rs.value(2).toString();
        if (fk.pkColumn.isEmpty()) {
            QStringList pk = SchemaReader(conn).primaryKey(fk.pkTable);
            fk.pkColumn = pk.value(0);
        }
        fk.name =
            constraintOf.value(fk.fkColumn.toLower(), QStringLiteral("%1%2").arg(fk.pkTable, fk.fkTable));
        out << fk;
    }
    return out;
}

} // namespace

QStringList SchemaReader::tables() {
    if (onServer(m_conn))
        return names(m_conn.query(QString::fromLatin1(kPgRelations), {QStringLiteral("r")}));
    // Virtual tables (text indexes) and their shadow tables are no data tables.
    return names(m_conn.query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "AND name IN (SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table') ORDER BY "
        "rowid")));
}

QStringList SchemaReader::views() {
    if (onServer(m_conn))
        return names(m_conn.query(QString::fromLatin1(kPgRelations), {QStringLiteral("v")}));
    return names(
        m_conn.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view' ORDER BY rowid")));
}

QString SchemaReader::tableName(const QString &name) {
    if (onServer(m_conn))
        return m_conn
            .scalar(QStringLiteral(
                        "SELECT c.relname FROM pg_class AS c JOIN pg_namespace AS n ON n.oid = "
                        "c.relnamespace WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'v') "
                        "AND lower(c.relname) = lower(?)"),
                    {name})
            .toString();
    return m_conn
        .scalar(
            QStringLiteral(
                "SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE"),
            {name})
        .toString();
}

std::optional<TableSchema> SchemaCache::table(Connection &c, const QString &name) {
    const QVariant version =
        c.dialect() == Dialect::SQLite ? c.scalar(QStringLiteral("PRAGMA schema_version")) : QVariant();
    if (m_generation != c.schemaGeneration() || version != m_version) {
        m_tables.clear();
        m_generation = c.schemaGeneration();
        m_version = version;
    }
    const QString key = name.toLower();
    const auto it = m_tables.constFind(key);
    if (it != m_tables.constEnd())
        return *it;
    TableSchema t;
    if (!SchemaReader(c).table(name, &t) || t.name.isEmpty())
        return std::nullopt;
    if (!t.columns.isEmpty())
        m_tables.insert(key, t);
    return t;
}

bool SchemaReader::table(const QString &name, TableSchema *out) {
    *out = TableSchema();
    if (!onServer(m_conn)) {
        // The stored name and its statement in one look: the columns, key and
        // foreign keys then read by that name.
        const Recordset rs = m_conn.query(
            QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type IN ('table','view') AND "
                           "name = ? COLLATE NOCASE"),
            {name});
        if (!rs.isOpen())
            return false;
        const QString stored = rs.hasCurrent() ? rs.value(0).toString() : QString();
        if (stored.isEmpty())
            return true;
        const QString sql = rs.value(1).toString();
        out->name = stored;
        out->columns = sqliteColumns(m_conn, stored, sql, &out->primaryKey);
        out->foreignKeys = sqliteForeignKeys(m_conn, stored, sql);
        return true;
    }
    // One statement for the table alone: its columns, each with its place in
    // the primary key and the one-column foreign key it carries.
    Recordset rs = m_conn.query(
        QStringLiteral("SELECT c.relname, array_position(i.indkey::int2[], a.attnum), k.oid, k.conname, "
                       "p.relname, pa.attname, a.attnum, ") +
            QLatin1String(kPgColumnList) + QLatin1String(kPgColumnsFrom) +
            QStringLiteral(
                "LEFT JOIN pg_constraint AS k ON k.conrelid = c.oid AND k.contype = 'f' "
                "AND k.conkey[1] = a.attnum LEFT JOIN pg_class AS p ON p.oid = k.confrelid "
                "LEFT JOIN pg_attribute AS pa ON pa.attrelid = p.oid AND pa.attnum = k.confkey[1] ") +
            QLatin1String(kPgColumnsWhere) +
            QStringLiteral(
                "AND c.relkind IN ('r', 'v') AND lower(c.relname) = lower(?) ORDER BY a.attnum, k.oid"),
        {QString::fromLatin1(kFlagDomain), name});
    if (!rs.isOpen())
        return false;
    QMap<int, QString> key;          // place in the primary key -> column
    QMap<qint64, ForeignKeyInfo> fk; // in the order they were declared
    int last = 0;
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) {
        // Names that differ only in case (quoted): the first one found, as by name.
        if (!out->name.isEmpty() && rs.value(0).toString() != out->name)
            continue;
        out->name = rs.value(0).toString();
        const int attnum = rs.value(6).toInt();
        // A column with two foreign keys comes once per key.
        if (attnum != last)
            out->columns << pgColumn(rs, 7, out->name, int(out->columns.size()) + 1);
        last = attnum;
        if (!rs.value(1).isNull())
            key.insert(rs.value(1).toInt(), rs.value(7).toString());
        if (!rs.value(2).isNull())
            fk.insert(rs.value(2).toLongLong(),
                      ForeignKeyInfo{rs.value(3).toString(), rs.value(4).toString(), rs.value(5).toString(),
                                     out->name, rs.value(7).toString()});
    }
    out->primaryKey = key.values();
    out->foreignKeys = fk.values();
    return true;
}

bool SchemaReader::hasTable(const QString &name) {
    return !tableName(name).isEmpty();
}

void adoTypeOf(const QString &declaredType, int *adoType, int *maxLength) {
    static const QRegularExpression sized(QStringLiteral("^\\s*(\\w+)\\s*\\(\\s*(\\d+)"));
    // PostgreSQL's own words for VARCHAR(n).
    QString t = declaredType.trimmed().toUpper().replace(QLatin1String("CHARACTER VARYING"),
                                                         QLatin1String("VARCHAR"));
    int len = 0;
    auto m = sized.match(t);
    QString word = t.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('('), 0, 0);
    if (m.hasMatch())
        len = m.captured(2).toInt();
    int type = ado::WChar;
    if (word == QLatin1String("INTEGER") || word == QLatin1String("INT") || word == QLatin1String("LONG") ||
        word == QLatin1String("SERIAL") || word == QLatin1String("COUNTER"))
        type = ado::Integer;
    else if (word == QLatin1String("SMALLINT") || word == QLatin1String("SHORT"))
        type = ado::SmallInt;
    else if (word == QLatin1String("TINYINT") || word == QLatin1String("BYTE"))
        type = ado::UnsignedTinyInt;
    else if (word == QLatin1String("BIGINT"))
        type = ado::BigInt;
    else if (word == QLatin1String("BOOLEAN") || word == QLatin1String("BIT"))
        type = ado::Boolean;
    else if (word == QLatin1String("DATETIME") || word == QLatin1String("TIMESTAMP") ||
             word == QLatin1String("DATE"))
        type = ado::Date;
    else if (word == QLatin1String("DOUBLE") || word == QLatin1String("FLOAT") ||
             word == QLatin1String("REAL"))
        type = t.startsWith(QLatin1String("REAL")) ? ado::Single : ado::Double;
    else if (word == QLatin1String("CURRENCY") || word == QLatin1String("NUMERIC") ||
             word == QLatin1String("DECIMAL"))
        type = ado::Currency;
    else if (word == QLatin1String("BLOB") || word == QLatin1String("BYTEA"))
        type = ado::LongVarBinary;
    else
        type = ado::WChar; // VARCHAR(n), CHAR(n), TEXT (memo: length 0)
    if (type != ado::WChar)
        len = 0;
    *adoType = type;
    *maxLength = len;
}

QList<ColumnInfo> SchemaReader::columns(const QString &table) {
    QList<ColumnInfo> out;
    QString real = tableName(table);
    if (real.isEmpty())
        return out;
    if (onServer(m_conn)) {
        Recordset rs = m_conn.query(QStringLiteral("SELECT ") + QLatin1String(kPgColumnList) +
                                        QLatin1String(kPgColumnsFrom) + QLatin1String(kPgColumnsWhere) +
                                        QStringLiteral("AND c.relname = ? ORDER BY a.attnum"),
                                    {QString::fromLatin1(kFlagDomain), real});
        for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext())
            out << pgColumn(rs, 0, real, int(out.size()) + 1);
        return out;
    }
    return sqliteColumns(
        m_conn, real,
        m_conn.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {real}).toString());
}

bool SchemaReader::hasColumn(const QString &table, const QString &column) {
    QString real = tableName(table);
    if (real.isEmpty())
        return false;
    if (onServer(m_conn)) {
        for (const ColumnInfo &c : columns(real))
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    return m_conn
               .scalar(
                   QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"),
                   {real, column})
               .toInt() > 0;
}

QStringList SchemaReader::primaryKey(const QString &table) {
    QStringList out;
    QString real = tableName(table);
    if (real.isEmpty())
        return out;
    Recordset rs =
        onServer(m_conn)
            ? m_conn.query(QStringLiteral(
                               "SELECT a.attname FROM pg_index AS i JOIN pg_class AS c ON c.oid = i.indrelid "
                               "JOIN pg_namespace AS n ON n.oid = c.relnamespace "
                               "JOIN pg_attribute AS a ON a.attrelid = c.oid AND a.attnum = ANY (i.indkey) "
                               "WHERE i.indisprimary AND n.nspname = current_schema() AND c.relname = ? "
                               "ORDER BY array_position(i.indkey::int2[], a.attnum)"),
                           {real})
            : m_conn.query(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"),
                           {real});
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext())
        out << rs.value(0).toString();
    return out;
}

QList<ForeignKeyInfo> SchemaReader::foreignKeys(const QString &table) {
    QList<ForeignKeyInfo> out;
    QStringList names = table.isEmpty() ? tables() : QStringList{tableName(table)};
    if (onServer(m_conn)) {
        // One-column keys, as the program declares them.
        for (const QString &t : names) {
            if (t.isEmpty())
                continue;
            Recordset rs = m_conn.query(QStringLiteral("SELECT ") + QLatin1String(kPgForeignKeys) +
                                            QStringLiteral("AND f.relname = ? ORDER BY k.oid"),
                                        {t});
            for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext())
                out << ForeignKeyInfo{rs.value(0).toString(), rs.value(1).toString(), rs.value(2).toString(),
                                      t, rs.value(3).toString()};
        }
        return out;
    }
    for (const QString &t : names) {
        if (t.isEmpty())
            continue;
        out << sqliteForeignKeys(
            m_conn, t,
            m_conn.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {t}).toString());
    }
    return out;
}

QString columnTypeSql(const QString &typeWord, Dialect d) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\w+)\\s*(?:\\(\\s*(\\d+)\\s*\\))?\\s*(NULL)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    auto m = re.match(typeWord);
    if (!m.hasMatch())
        return {};
    QString w = m.captured(1).toUpper();
    QString n = m.captured(2);
    const bool pg = d == Dialect::PostgreSQL;
    if (w == QLatin1String("INTEGER") || w == QLatin1String("LONG"))
        return QStringLiteral("INTEGER");
    if (w == QLatin1String("SHORT") || w == QLatin1String("SMALLINT"))
        return QStringLiteral("SMALLINT");
    if (w == QLatin1String("BYTE"))
        return pg ? QStringLiteral("SMALLINT") : QStringLiteral("TINYINT");
    if (w == QLatin1String("BIT") || w == QLatin1String("YESNO"))
        // A flag is never Null: rows that exist when it is added hold False.
        return pg ? QStringLiteral("%1 NOT NULL DEFAULT 0").arg(QLatin1String(kFlagDomain))
                  : QStringLiteral("BOOLEAN NOT NULL DEFAULT 0");
    // Text compares without regard to case, as the program expects everywhere.
    const QString nocase = pg ? QString() : QStringLiteral(" COLLATE NOCASE");
    if (w == QLatin1String("TEXT") && !n.isEmpty())
        return QStringLiteral("VARCHAR(%1)").arg(n) + nocase;
    if (w == QLatin1String("TEXT") || w == QLatin1String("MEMO"))
        return QStringLiteral("TEXT") + nocase;
    if (w == QLatin1String("DATETIME") || w == QLatin1String("DATE"))
        return pg ? QStringLiteral("TIMESTAMP(0)") : QStringLiteral("DATETIME");
    if (w == QLatin1String("DOUBLE"))
        return QStringLiteral("DOUBLE PRECISION");
    if (w == QLatin1String("SINGLE"))
        return QStringLiteral("REAL");
    if (w == QLatin1String("CURRENCY"))
        return QStringLiteral("NUMERIC(19,4)");
    if (w == QLatin1String("AUTOINCREMENT") || w == QLatin1String("COUNTER"))
        return pg ? QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                  : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    return {};
}

} // namespace vlt::db

namespace vlt::db {

bool createServerSupport(Connection &c) {
    if (c.dialect() != Dialect::PostgreSQL)
        return true;
    bool ok = false;
    const int domains =
        c.scalar(QStringLiteral(
                     "SELECT count(*) FROM pg_type AS t JOIN pg_namespace AS n ON n.oid = t.typnamespace "
                     "WHERE t.typname = ? AND n.nspname = current_schema()"),
                 {QString::fromLatin1(kFlagDomain)}, &ok)
            .toInt();
    if (!ok || (domains == 0 &&
                !c.exec(QStringLiteral("CREATE DOMAIN %1 AS SMALLINT").arg(QLatin1String(kFlagDomain)))))
        return false;
    // ICU's lower case does not depend on the database's character type
    // (a database made with the C locale folds ASCII only).
    const int icu = c.scalar(QStringLiteral("SELECT count(*) FROM pg_collation WHERE collname = ?"),
                             {QStringLiteral("und-x-icu")}, &ok)
                        .toInt();
    if (!ok)
        return false;
    const QString body = icu > 0 ? QStringLiteral("SELECT lower($1 COLLATE \"und-x-icu\")")
                                 : QStringLiteral("SELECT lower($1)");
    return c.exec(
        QStringLiteral("CREATE OR REPLACE FUNCTION %1(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT "
                       "PARALLEL SAFE AS $fold$%2$fold$")
            .arg(QLatin1String(kFoldFunction), body));
}

} // namespace vlt::db
