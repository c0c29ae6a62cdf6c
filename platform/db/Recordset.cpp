/*
 * Holds the rows of a query in memory and moves a cursor over them. Both factories fill the same
 * state: field names, rows, a second list in query order, and m_pos, which runs from -1 (before
 * the first row) to the row count (past the last). Moves, pages, Find and Sort work on that state
 * without going back to the database. A value is read from the row at m_pos; off either end it is
 * null.
 */
#include "platform/db/Recordset.h"

#include "platform/db/Connection.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace vlt::db {

// Reads the query from its present place to its end, so the caller's query is used up afterwards.
// A result without rows still counts as open.
Recordset Recordset::fromQuery(QSqlQuery &q) {
    Recordset rs;
    rs.m_open = true;
    QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        rs.m_fields << rec.fieldName(i);
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << storedValue(q.value(i));
        rs.m_rows << row;
    }
    // The lists share their data until Sort reorders m_rows; this one keeps the order to return
    // to.
    rs.m_queryOrder = rs.m_rows;
    rs.m_pos = rs.m_rows.isEmpty() ? -1 : 0;
    return rs;
}

// Each row needs at least as many values as there are fields: value() checks its index against the
// field names, not against the row.
Recordset Recordset::fromRows(const QStringList &fields, const QList<QVariantList> &rows) {
    Recordset rs;
    rs.m_open = true;
    rs.m_fields = fields;
    rs.m_rows = rows;
    rs.m_queryOrder = rows;
    rs.m_pos = rows.isEmpty() ? -1 : 0;
    return rs;
}

void Recordset::close() {
    m_open = false;
    m_rows.clear();
    m_queryOrder.clear();
    m_fields.clear();
    m_pos = -1;
}

int Recordset::fieldIndex(const QString &name) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Recordset::value(int field) const {
    if (!hasCurrent() || field < 0 || field >= m_fields.size())
        return {};
    return m_rows.at(m_pos).at(field);
}

QVariant Recordset::value(const QString &field) const {
    return value(fieldIndex(field));
}

void Recordset::MoveFirst() {
    m_pos = m_rows.isEmpty() ? -1 : 0;
}

void Recordset::MoveLast() {
    m_pos = m_rows.isEmpty() ? -1 : int(m_rows.size()) - 1;
}

void Recordset::MoveNext() {
    if (m_rows.isEmpty())
        return;
    if (m_pos < m_rows.size())
        ++m_pos;
}

void Recordset::MovePrevious() {
    if (m_rows.isEmpty())
        return;
    // From EOF this lands on the last row; from the first row it goes to BOF and stays there.
    if (m_pos >= 0)
        --m_pos;
}

int Recordset::AbsolutePosition() const {
    if (!m_open)
        return kPosUnknown;
    if (m_rows.isEmpty() || m_pos < 0)
        return kPosBOF;
    if (m_pos >= m_rows.size())
        return kPosEOF;
    return m_pos + 1;
}

void Recordset::setAbsolutePosition(int pos) {
    if (pos >= 1 && pos <= m_rows.size())
        m_pos = pos - 1;
}

void Recordset::setPageSize(int size) {
    if (size > 0)
        m_pageSize = size;
}

int Recordset::PageCount() const {
    if (!m_open)
        return kPosUnknown;
    // Rounds up: 25 rows at 10 a page give (25 + 9) / 10 = 3.
    return int((m_rows.size() + m_pageSize - 1) / m_pageSize);
}

int Recordset::AbsolutePage() const {
    int p = AbsolutePosition();
    if (p < 1)
        return p;
    return (p - 1) / m_pageSize + 1;
}

void Recordset::setAbsolutePage(int page) {
    // Page 3 at 10 a page puts the cursor at index 20, its first row. A closed recordset has a
    // page count of -1, so no page is accepted.
    if (page >= 1 && page <= PageCount())
        m_pos = (page - 1) * m_pageSize;
}

int Recordset::compare(const QVariant &a, const QVariant &b) {
    // Nulls sort first, as the database does.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    auto isNumber = [](const QVariant &v) {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Bool:
        case QMetaType::Short:
        case QMetaType::UShort:
            return true;
        default:
            return false;
        }
    };
    if (isNumber(a) && isNumber(b)) {
        double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isNumber(a) != isNumber(b)) {
        // A number compared with text that holds a number (a key typed in a box).
        bool okA = false, okB = false;
        double x = a.toDouble(&okA), y = b.toDouble(&okB);
        if (okA && okB)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Two texts are compared as texts even when both hold digits, so "10" sorts before "9"; the
    // number 10 against the text "9" was settled above by value.
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

bool Recordset::Find(const QString &field, FindOp op, const QVariant &value, int skip, bool forward) {
    int f = fieldIndex(field);
    if (f < 0 || m_rows.isEmpty())
        return false;
    int start = m_pos;
    // From BOF the search begins at the first row, from EOF at the last; skip is applied after
    // that.
    if (start < 0)
        start = 0;
    if (start >= m_rows.size())
        start = int(m_rows.size()) - 1;
    start += forward ? skip : -skip;
    QRegularExpression like;
    if (op == FindOp::Like) {
        // Escaping first keeps other punctuation literal, so the wildcard * has to be looked for
        // in its escaped form: ab* becomes ab\* and then ab.*
        QString pattern = QRegularExpression::escape(value.toString());
        pattern.replace(QLatin1String("\\*"), QLatin1String(".*"))
            .replace(QLatin1String("%"), QLatin1String(".*"));
        pattern.replace(QLatin1String("\\?"), QLatin1String("."))
            .replace(QLatin1String("_"), QLatin1String("."));
        like = QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                  QRegularExpression::CaseInsensitiveOption |
                                      QRegularExpression::DotMatchesEverythingOption);
    }
    // A skip that leads off either end makes the loop do nothing, and the search counts as a miss.
    for (int i = start; i >= 0 && i < m_rows.size(); i += forward ? 1 : -1) {
        const QVariant &v = m_rows.at(i).at(f);
        bool hit = false;
        // A null on either side matches nothing, not even with NotEqual.
        if (op == FindOp::Like) {
            hit = !v.isNull() && like.match(v.toString()).hasMatch();
        } else if (!v.isNull() && !value.isNull()) {
            int c = compare(v, value);
            switch (op) {
            case FindOp::Equal:
                hit = c == 0;
                break;
            case FindOp::NotEqual:
                hit = c != 0;
                break;
            case FindOp::Less:
                hit = c < 0;
                break;
            case FindOp::LessEqual:
                hit = c <= 0;
                break;
            case FindOp::Greater:
                hit = c > 0;
                break;
            case FindOp::GreaterEqual:
                hit = c >= 0;
                break;
            case FindOp::Like:
                break;
            }
        }
        if (hit) {
            m_pos = i;
            return true;
        }
    }
    m_pos = forward ? int(m_rows.size()) : -1;
    return false;
}

bool Recordset::Sort(const QString &order) {
    struct Key {
        int field;
        bool desc;
    };
    QList<Key> keys;
    for (const QString &part : order.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QStringList words = part.simplified().split(QLatin1Char(' '));
        if (words.isEmpty() || words.first().isEmpty())
            continue;
        int f = fieldIndex(words.first());
        // An unknown field stops here, before the rows or the stored order text are touched.
        if (f < 0)
            return false;
        bool desc = words.size() > 1 && words.at(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        keys.append({f, desc});
    }
    // The row is remembered by its values because its index changes with the sort; among identical
    // rows, the first becomes current.
    QVariantList current;
    bool hadCurrent = hasCurrent();
    if (hadCurrent)
        current = m_rows.at(m_pos);
    if (keys.isEmpty()) {
        m_rows = m_queryOrder;
    } else {
        // Stable, and run on the present order: rows equal on all keys stay as the previous sort
        // left them.
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](const QVariantList &a, const QVariantList &b) {
            for (const Key &k : keys) {
                int c = compare(a.at(k.field), b.at(k.field));
                if (c != 0)
                    return k.desc ? c > 0 : c < 0;
            }
            return false;
        });
    }
    m_sort = order;
    if (hadCurrent) {
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows.at(i) == current) {
                m_pos = i;
                break;
            }
    }
    return true;
}

} // namespace vlt::db
