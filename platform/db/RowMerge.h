#pragma once
// Two clerks on one record. An edit keeps the row as it was read when the
// edit began; its save, holding the write turn, reads the row again and
// writes only the columns its clerk changed. A column both this clerk and
// another program changed since then, to different values, stops the save:
// writing it would undo the other's change without anyone being told.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace vlt::db {

class Connection;

// Whether two values of one column say the same: a Null and an empty text
// are one blank, numbers compare by value unless both are texts, a date
// compares by its stored text.
bool sameStoredValue(const QVariant &a, const QVariant &b);

struct RowMerge {
    QStringList write;     // changed by this clerk: to be written
    QStringList conflicts; // changed by another program too, to another value
};

// typed: the clerk's values at the save; shown: the same columns as the
// window held them when the edit began (a column missing there counts as
// changed); before: the stored row when the edit began; now: the stored row
// under the write turn. A column missing from before or now has no check.
RowMerge mergeRow(const QVariantMap &typed, const QVariantMap &shown, const QVariantMap &before,
                  const QVariantMap &now);

// Reads the named columns of one row by its key into *row (keyed by the
// names as given). False on a failed read; *found says whether the row is
// there. Table and column names come from the schema, never from a user.
bool readStoredRow(Connection &c, const QString &table, const QString &keyColumn, const QVariant &key,
                   const QStringList &columns, QVariantMap *row, bool *found);

// Whether a key names a row of table (a blank key names none and passes).
// False on a failed read, with *exists untouched.
bool referencedRowExists(Connection &c, const QString &table, const QString &column, const QVariant &key,
                         bool *exists);

// The same for several keys at once, in one statement (one round trip to a
// server): (*exist)[i] for rows[i]. False on a failed read.
struct ReferencedRow {
    QString table, column;
    QVariant key;
};
bool referencedRowsExist(Connection &c, const QList<ReferencedRow> &rows, QList<bool> *exist);

// One refusal for the conflicting fields: the header, one line per field
// with the value stored now, then the closing words.
struct StoredField {
    QString caption;
    QString storedNow;
};
QString conflictText(const QString &header, const QList<StoredField> &fields, const QString &closing);

} // namespace vlt::db
