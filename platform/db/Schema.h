#pragma once
// Reads the schema of the open database: tables, columns with ADO type codes
// and lengths, primary and foreign keys. Also maps the column type words the
// upgrade statements are written in to the dialect's own types.

#include "platform/db/Connection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace vlt::db {

// ADO type codes the program compares against.
namespace ado {
constexpr int SmallInt = 2;
constexpr int Integer = 3;
constexpr int Single = 4;
constexpr int Double = 5;
constexpr int Currency = 6;
constexpr int Date = 7;
constexpr int Boolean = 11;
constexpr int UnsignedTinyInt = 17;
constexpr int BigInt = 20;
constexpr int WChar = 130;
constexpr int LongVarBinary = 205;
} // namespace ado

struct ColumnInfo {
    QString table;
    QString name;
    int ordinal = 0;      // 1-based, in table order
    int adoType = 0;      // DATA_TYPE
    int maxLength = 0;    // CHARACTER_MAXIMUM_LENGTH; 0 for memo and non-text
    bool nullable = true; // IS_NULLABLE
    bool autoIncrement = false;
    bool primaryKey = false;
    QString declaredType;
};

struct ForeignKeyInfo {
    QString name;    // constraint name when declared, else a made-up one
    QString pkTable; // referenced table
    QString pkColumn;
    QString fkTable; // referencing table
    QString fkColumn;
};

struct TableSchema;

class SchemaReader {
public:
    explicit SchemaReader(Connection &c) : m_conn(c) {}

    QStringList tables(); // base tables, in creation order
    QStringList views();
    bool hasTable(const QString &name); // tables and views, ignoring case
    bool hasColumn(const QString &table, const QString &column);
    QList<ColumnInfo> columns(const QString &table);
    QStringList primaryKey(const QString &table);
    // Foreign keys declared on a table (empty table name: on every table).
    QList<ForeignKeyInfo> foreignKeys(const QString &table = {});
    // True name of a table as stored (for a name given in another case).
    QString tableName(const QString &name);
    // A table or view by a name in any case, with its keys; on a server in
    // one statement. An empty name when there is none; false when the read
    // failed.
    bool table(const QString &name, TableSchema *out);

private:
    Connection &m_conn;
};

// A table's schema as the record bar binds to it.
struct TableSchema {
    QString name; // as stored
    QStringList primaryKey;
    QList<ColumnInfo> columns;
    QList<ForeignKeyInfo> foreignKeys; // declared on this table
};

// The tables' schema as read on one connection, held by the connection
// (Connection::schemaCache()). Read again once the connection's schema
// generation moved, and on SQLite once the file's schema version did (an
// upgrade by another program). Each table is read when first asked, alone:
// the whole database's catalogue costs a server far more than the few
// tables a window binds.
class SchemaCache {
public:
    // A table by a name in any case; none when there is no such table (or
    // it could not be read: that is not kept).
    std::optional<TableSchema> table(Connection &c, const QString &name);

private:
    qint64 m_generation = -1;
    QVariant m_version;
    QHash<QString, TableSchema> m_tables; // by the name asked, lower case
};

// On PostgreSQL a flag column is of this domain (a SMALLINT holding 0 or 1),
// so the schema reader can tell it from a number.
inline constexpr const char *kFlagDomain = "vlt_flag";

// The SQL functions and types a new PostgreSQL database needs before its
// tables: the flag domain and vlt_fold(). Nothing to do on SQLite (the
// connection gives vlt_fold itself). Safe to run again.
bool createServerSupport(Connection &c);

// Maps "Integer", "Bit", "Text(n)", "Memo", "DateTime", "Double",
// "AutoIncrement" (and "Long", "Short", "Byte", "Currency", "Single") to the
// dialect's column type. "Null"/"NULL" after a word is dropped (columns accept
// Null unless they are flags). On SQLite text and memo columns compare
// without case (COLLATE NOCASE, ASCII only); searches that must ignore case
// beyond ASCII compare vlt_fold() of both sides, on either engine. Empty
// when the word is not known.
QString columnTypeSql(const QString &typeWord, Dialect d);

// The ADO type code and length of a declared column type.
void adoTypeOf(const QString &declaredType, int *adoType, int *maxLength);

} // namespace vlt::db
