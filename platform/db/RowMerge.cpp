/*
 * Settles whether an edited row can be saved next to changes made elsewhere, and does the reads
 * this needs. readStoredRow fetches the row, mergeRow sorts the typed columns into those to write
 * and those in conflict, and conflictText words a refusal from the fields it is given.
 * sameStoredValue is the one test of equality behind mergeRow's choices. Names go into the SQL
 * text through quoted(), while keys are bound as values.
 */
#include "platform/db/RowMerge.h"

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace vlt::db {

namespace {

// A plain name goes unquoted, so the server folds its case as it folded the
// schema's; any other is quoted.
QString quoted(const QString &name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (plain.match(name).hasMatch())
        return name;
    QString n = name;
    // A quote inside the name is doubled: a"b becomes "a""b".
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

bool blank(const QVariant &v) {
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

bool isText(const QVariant &v) {
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

QString asText(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        // Midnight is added so that a date equals a date and time at 00:00:00 of that day.
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

} // namespace

bool sameStoredValue(const QVariant &a, const QVariant &b) {
    if (blank(a) || blank(b))
        return blank(a) && blank(b);
    // Two texts skip the numeric test, so "01" and "1" differ, while the number 1 and the text
    // "1.0" are equal.
    if (!(isText(a) && isText(b))) {
        bool okA = false, okB = false;
        const double x = asText(a).toDouble(&okA);
        const double y = asText(b).toDouble(&okB);
        if (okA && okB)
            return x == y;
    }
    return asText(a) == asText(b);
}

RowMerge mergeRow(const QVariantMap &typed, const QVariantMap &shown, const QVariantMap &before,
                  const QVariantMap &now) {
    RowMerge m;
    for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
        const QString &c = it.key();
        if (shown.contains(c) && sameStoredValue(it.value(), shown.value(c)))
            continue;
        const bool othersChange =
            before.contains(c) && now.contains(c) && !sameStoredValue(before.value(c), now.value(c));
        // Shown A, typed B: if the stored value went from A to C, this is a conflict; if it went
        // from A to B, both agree and the column is written.
        if (othersChange && !sameStoredValue(it.value(), now.value(c)))
            m.conflicts << c;
        else
            m.write << c;
    }
    return m;
}

bool readStoredRow(Connection &c, const QString &table, const QString &keyColumn, const QVariant &key,
                   const QStringList &columns, QVariantMap *row, bool *found) {
    row->clear();
    *found = false;
    QStringList names;
    for (const QString &col : columns)
        names << quoted(col);
    // With no columns asked for, the key is selected so the statement stays valid and *found is
    // still answered; *row stays empty.
    if (names.isEmpty())
        names << quoted(keyColumn);
    const Recordset rs = c.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                     .arg(names.join(QStringLiteral(", ")), quoted(table), quoted(keyColumn)),
                                 {key});
    if (!rs.isOpen())
        return false;
    if (rs.RecordCount() < 1)
        return true;
    *found = true;
    const QVariantList &r = rs.row(0);
    for (int i = 0; i < columns.size() && i < r.size(); ++i)
        row->insert(columns.at(i), r.at(i));
    return true;
}

bool referencedRowExists(Connection &c, const QString &table, const QString &column, const QVariant &key,
                         bool *exists) {
    QList<bool> exist;
    if (!referencedRowsExist(c, {{table, column, key}}, &exist))
        return false;
    *exists = exist.value(0);
    return true;
}

bool referencedRowsExist(Connection &c, const QList<ReferencedRow> &rows, QList<bool> *exist) {
    QStringList counts;
    QVariantList keys;
    for (const ReferencedRow &r : rows)
        if (!blank(r.key)) {
            counts << QStringLiteral("(SELECT COUNT(*) FROM %1 WHERE %2 = ?)")
                          .arg(quoted(r.table), quoted(r.column));
            keys << r.key;
        }
    exist->clear();
    // Only blank keys, or no rows at all: all pass without a query.
    if (counts.isEmpty()) {
        exist->fill(true, rows.size());
        return true;
    }
    const Recordset rs = c.query(QStringLiteral("SELECT ") + counts.join(QStringLiteral(", ")), keys);
    // The list was emptied above, so a failed read leaves no answers in it.
    if (!rs.isOpen() || !rs.hasCurrent())
        return false;
    int i = 0;
    // Blank keys added no count, and i moves on only for the others: for keys 5, blank, 7 the
    // third row reads the second count.
    for (const ReferencedRow &r : rows)
        exist->append(blank(r.key) || rs.value(i++).toLongLong() > 0);
    return true;
}

QString conflictText(const QString &header, const QList<StoredField> &fields, const QString &closing) {
    QString t = header;
    for (const StoredField &f : fields)
        t += QStringLiteral("\n- ") + f.caption + QStringLiteral(": ") + f.storedNow;
    if (!closing.isEmpty())
        t += QStringLiteral("\n\n") + closing;
    return t;
}

} // namespace vlt::db
