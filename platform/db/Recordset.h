#pragma once
// Rows of a query held in memory, moved through like a client-side cursor:
// BOF/EOF, Move*, absolute position, pages, Find and Sort.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QSqlQuery;

namespace vlt::db {

// Special values of AbsolutePosition, as a client cursor reports them.
constexpr int kPosUnknown = -1;
constexpr int kPosBOF = -2;
constexpr int kPosEOF = -3;

enum class FindOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Like };

class Recordset {
public:
    Recordset() = default;
    static Recordset fromQuery(QSqlQuery &q);
    // A recordset over given rows (tests, computed lists).
    static Recordset fromRows(const QStringList &fields, const QList<QVariantList> &rows);

    bool isOpen() const { return m_open; }
    void close();

    int fieldCount() const { return int(m_fields.size()); }
    QString fieldName(int i) const { return m_fields.value(i); }
    // Index of a field by name, ignoring case; -1 when absent.
    int fieldIndex(const QString &name) const;

    // Values of the current row; null when there is no current row.
    QVariant value(int field) const;
    QVariant value(const QString &field) const;
    QVariant operator[](const QString &field) const { return value(field); }
    const QVariantList &row(int index) const { return m_rows.at(index); }

    bool isBOF() const { return m_rows.isEmpty() || m_pos < 0; }
    bool isEOF() const { return m_rows.isEmpty() || m_pos >= m_rows.size(); }
    bool hasCurrent() const { return !isBOF() && !isEOF(); }

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();

    int RecordCount() const { return m_open ? int(m_rows.size()) : -1; }
    // 1-based position, or kPosBOF / kPosEOF / kPosUnknown.
    int AbsolutePosition() const;
    void setAbsolutePosition(int pos);

    int PageSize() const { return m_pageSize; }
    void setPageSize(int size);
    int PageCount() const;
    // Page of the current row (1-based), or a kPos* value.
    int AbsolutePage() const;
    void setAbsolutePage(int page);

    // Searches from the current row (moved by skip first) for the first row
    // whose field compares true; leaves the cursor there, or at EOF (BOF when
    // searching backwards) and returns false. Like takes * or % wildcards and
    // ignores case, as text comparisons here do.
    bool Find(const QString &field, FindOp op, const QVariant &value, int skip = 0, bool forward = true);

    // "Field [ASC|DESC], Field2 ..." ; an empty text restores the query order.
    // The current row stays current.
    bool Sort(const QString &order);
    QString sortOrder() const { return m_sort; }

private:
    static int compare(const QVariant &a, const QVariant &b);

    bool m_open = false;
    QStringList m_fields;
    QList<QVariantList> m_rows;
    QList<QVariantList> m_queryOrder;
    int m_pos = -1; // -1 = BOF, size() = EOF
    int m_pageSize = 10;
    QString m_sort;
};

} // namespace vlt::db
