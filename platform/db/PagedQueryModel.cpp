#include "platform/db/PagedQueryModel.h"

#include "platform/db/Recordset.h"

#include "platform/db/BackgroundCount.h"
#include "platform/db/DbFailure.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace vlt::db {

namespace {
constexpr int kMaxAnchors = 1024;
const QString kAlias = QStringLiteral("vlt_q");

QString stripped(QString sql) {
    sql = sql.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.chopped(1).trimmed();
    return sql;
}

// An integer key's value.
bool integral(const QVariant &v, qint64 *out) {
    switch (v.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        *out = v.toLongLong();
        return true;
    default:
        return false;
    }
}
} // namespace

PagedQueryModel::PagedQueryModel(Connection &conn, QObject *parent)
    : QAbstractTableModel(parent), m_conn(conn) {}

PagedQueryModel::~PagedQueryModel() = default;

QString PagedQueryModel::quoteIdentifier(const QString &name) {
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

int PagedQueryModel::fieldIndex(const QString &name) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void PagedQueryModel::fail(const QString &what) const {
    m_lastError = what;
    m_hadError = true;
}

PagedQueryModel::KeyPart PagedQueryModel::KeyPart::made() const {
    KeyPart p = *this;
    if (p.make) {
        p.make(&p.select, &p.values);
        p.make = {};
    }
    return p;
}

const PagedQueryModel::KeyPart &PagedQueryModel::part(int i) const {
    KeyPart &p = m_parts[i];
    if (p.make) {
        p = p.made();
        p.select = stripped(p.select);
    }
    return p;
}

QString PagedQueryModel::baseFrom(int part) const {
    const QString &select = part >= 0 ? this->part(part).select : m_select;
    return QStringLiteral(" FROM (") + select + QStringLiteral(") AS ") + kAlias;
}

// The whole result's count; its values (the query's, the filter's) go in params.
// A result read in one part over every key is counted through that part:
// it finds its rows through its own indexes, where the query may walk
// every key for them.
QString PagedQueryModel::countSql(QVariantList *params, int cap) const {
    const bool unaParte =
        m_parts.size() == 1 && m_parts.first().keys.from.isNull() && m_parts.first().keys.to.isNull();
    *params = unaParte ? part(0).values : m_values;
    const QString rows = baseFrom(unaParte ? 0 : -1) + whereClause({}, params);
    if (cap <= 0)
        return QStringLiteral("SELECT COUNT(*)") + rows;
    // Stops one row past the cap, whatever the result's size.
    *params << cap + 1;
    return QStringLiteral("SELECT COUNT(*) FROM (SELECT 1") + rows + QStringLiteral(" LIMIT ?) AS vlt_n");
}

QString PagedQueryModel::whereClause(const Segment &s, QVariantList *params) const {
    QStringList parts;
    if (!m_filter.isEmpty()) {
        parts << QLatin1Char('(') + m_filter.sql + QLatin1Char(')');
        *params << m_filter.values;
    }
    if (!m_ranges.isEmpty() && s.range < 0) {
        // Not a part walking one range: any of them.
        const QString c = kAlias + QLatin1Char('.') + quoteIdentifier(m_fields.at(m_rangeColumn));
        QStringList any;
        for (const Range &r : m_ranges) {
            QStringList bounds;
            if (!r.from.isNull()) {
                bounds << c + QStringLiteral(" >= ?");
                *params << r.from;
            }
            if (!r.to.isNull()) {
                bounds << c + QStringLiteral(" < ?");
                *params << r.to;
            }
            any << (bounds.isEmpty() ? c + QStringLiteral(" IS NOT NULL")
                                     : bounds.join(QStringLiteral(" AND ")));
        }
        parts << QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    if (!s.where.isEmpty()) {
        parts << QLatin1Char('(') + s.where + QLatin1Char(')');
        *params << s.values;
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

bool PagedQueryModel::setQuery(const QString &select, const QVariantList &values, int keyColumn) {
    beginResetModel();
    m_select = stripped(select);
    m_values = values;
    m_rowSelect.clear();
    m_keyRows = {};
    m_keySelect.clear();
    m_keySelectValues.clear();
    m_filter = {};
    m_rangeColumn = -1;
    m_ranges.clear();
    m_parts.clear();
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_fields.clear();
    m_columnsMoved = false;
    m_count = 0;
    m_valid = false;
    m_hadError = false;
    m_lastError.clear();
    forgetRows();
    if (!readColumns(QStringLiteral("SELECT *") + baseFrom() + QStringLiteral(" LIMIT 0"), m_values,
                     &m_fields)) {
        fail(m_conn.lastError());
    } else {
        if (keyColumn < 0 || keyColumn >= m_fields.size())
            fail(QStringLiteral("no key column %1").arg(keyColumn));
        else {
            m_keyColumn = keyColumn;
            // The caller may sort before the first read: the rows are read then.
            m_valid = recount(true);
        }
    }
    endResetModel();
    return m_valid;
}

bool PagedQueryModel::setRowSelect(const QString &select) {
    m_rowSelect.clear();
    const QString rows = stripped(select);
    QStringList names;
    if (!readColumns(QStringLiteral("SELECT * FROM (") + rows + QStringLiteral(") AS vlt_r LIMIT 0"), {},
                     &names) ||
        names != m_fields)
        return false;
    m_rowSelect = rows;
    forgetRows();
    return true;
}

// A statement's column names, as the connection keeps them or read with no
// row: planning the whole statement for them costs a server more than the
// page itself.
bool PagedQueryModel::readColumns(const QString &sql, const QVariantList &values, QStringList *names) {
    if (const QStringList *kept = m_conn.keptColumns(sql)) {
        *names = *kept;
        return true;
    }
    Recordset head = m_conn.query(sql, values);
    ++m_queries;
    if (!head.isOpen())
        return false;
    for (int i = 0; i < head.fieldCount(); ++i)
        *names << head.fieldName(i);
    m_conn.keepColumns(sql, *names);
    return true;
}

bool PagedQueryModel::sameColumns(const Recordset &rs) const {
    if (rs.fieldCount() != m_fields.size())
        return false;
    for (int i = 0; i < m_fields.size(); ++i)
        if (rs.fieldName(i) != m_fields.at(i))
            return false;
    return true;
}

bool PagedQueryModel::recount(bool lazily) {
    // Before any row is read: a commit after this shows in what is read.
    m_othersSeen = commitMark();
    m_ownCommits = m_ownCommitsRead = m_conn.commitsMade();
    m_countKnown = true;
    m_countFailed = false;
    m_countCapped = false;
    m_pending = false;
    m_readingAside = false;
    m_job.reset(); // its answer is no longer wanted
    if (m_countLaterFrom > 0 && BackgroundCount::possible(m_conn)) {
        // The first rows tell whether the result passes the bound: a slow
        // condition (a text search) runs once for them, not for a count too.
        m_countKnown = false;
        m_count = 0;
        m_pending = true;
        return lazily || readHead();
    }
    QVariantList params;
    qint64 n = 0;
    if (!runCount(countSql(&params), params, &n)) {
        m_count = 0;
        return readPastDamage(m_lastError);
    }
    m_count = int(n);
    return true;
}

// A read of the rows met a damaged page: the result's keys are read alone
// (an index may hold them whole where the rows are not), then their rows a
// few keys at a time, and one by one where a few fail, so that every row off
// the damaged pages is listed, in the shown order. The rows stay a part
// (hadError), never the whole. False, with nothing changed,
// when the failure is no damage, or the keys cannot be read or are too many
// to read one by one.
bool PagedQueryModel::readPastDamage(const QString &error) {
    constexpr int kMostKeys = 10000;
    if (m_fields.isEmpty() || classifyFailure(m_conn, error) != FailureKind::Damaged)
        return false;
    QVariantList params = m_keySelect.isEmpty() ? m_values : m_keySelectValues;
    const QString sql = m_keySelect.isEmpty() ? QStringLiteral("SELECT ") + kAlias + QLatin1Char('.') +
                                                    quoteIdentifier(m_fields.at(m_keyColumn)) + baseFrom() +
                                                    whereClause({}, &params) + QStringLiteral(" LIMIT ?")
                                              : QStringLiteral("SELECT * FROM (") + stripped(m_keySelect) +
                                                    QStringLiteral(") AS vlt_k LIMIT ?");
    params << kMostKeys + 1;
    const Recordset rs = m_conn.query(sql, params);
    ++m_queries;
    if (!rs.isOpen() || rs.RecordCount() > kMostKeys)
        return false;
    QVariantList keys;
    for (int i = 0; i < rs.RecordCount(); ++i)
        keys << rs.row(i).value(0);
    QList<QVariantList> rows;
    if (!rowsOfKeysApart(keys, &rows))
        return false;
    if (!putInOrder(&rows))
        sortAsShown(&rows);
    forgetRows();
    m_job.reset();
    m_pending = false;
    m_readingAside = false;
    m_head = rows;
    m_headRanges = QList<int>(rows.size(), -1);
    m_count = int(rows.size());
    m_countKnown = true;
    m_countFailed = false;
    m_countCapped = false;
    m_valid = true;
    fail(error);
    return true;
}

// The result's rows of the keys, in any order, read a few keys at a time
// and, where a few fail on a damaged page, one by one: a key whose row fails
// or is not in the result is left out. False on any other failure.
bool PagedQueryModel::rowsOfKeysApart(const QVariantList &keys, QList<QVariantList> *rows) const {
    constexpr int kFew = 50;
    const QString k = kAlias + QLatin1Char('.') + quoteIdentifier(m_fields.at(m_keyColumn));
    const auto read = [&](const QVariantList &some, bool *damaged) {
        QVariantList params = m_values;
        QString where = whereClause({}, &params);
        QStringList marks;
        for (const QVariant &key : some) {
            marks << QStringLiteral("?");
            params << key;
        }
        where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + k +
                 QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        const Recordset rs = m_conn.query(QStringLiteral("SELECT *") + baseFrom() + where, params);
        ++m_queries;
        *damaged = !rs.isOpen() && classifyFailure(m_conn) == FailureKind::Damaged;
        if (!rs.isOpen() || (rs.RecordCount() > 0 && !sameColumns(rs)))
            return false;
        for (int i = 0; i < rs.RecordCount(); ++i)
            rows->append(rs.row(i));
        return true;
    };
    for (qsizetype at = 0; at < keys.size(); at += kFew) {
        const QVariantList some = keys.mid(at, kFew);
        bool damaged = false;
        if (read(some, &damaged))
            continue;
        if (!damaged)
            return false;
        for (const QVariant &key : some) {
            if (read({key}, &damaged))
                continue;
            if (!damaged)
                return false;
        }
    }
    return true;
}

// Rows read apart put in the shown order by SQL, among their own keys alone
// (each sort value in its column's own collation); false when that read
// too meets the damage.
bool PagedQueryModel::putInOrder(QList<QVariantList> *rows) const {
    if (rows->isEmpty())
        return true;
    const QString k = kAlias + QLatin1Char('.') + quoteIdentifier(m_fields.at(m_keyColumn));
    const QString dir = m_sortOrder == Qt::AscendingOrder ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    QVariantList params = m_values;
    QString where = whereClause({}, &params);
    QStringList marks;
    QHash<QString, qsizetype> at;
    for (qsizetype i = 0; i < rows->size(); ++i) {
        marks << QStringLiteral("?");
        params << rows->at(i).value(m_keyColumn);
        at.insert(rows->at(i).value(m_keyColumn).toString(), i);
    }
    where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + k +
             QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    // Each dialect puts Null sort values where its index has them.
    const QString order = hasSortColumn()
                              ? kAlias + QLatin1Char('.') + quoteIdentifier(m_fields.at(m_sortColumn)) + dir +
                                    QStringLiteral(", ")
                              : QString();
    const Recordset rs = m_conn.query(QStringLiteral("SELECT ") + k + baseFrom() + where +
                                          QStringLiteral(" ORDER BY ") + order + k + dir,
                                      params);
    ++m_queries;
    if (!rs.isOpen() || rs.RecordCount() != rows->size())
        return false;
    QList<QVariantList> ordered;
    for (int i = 0; i < rs.RecordCount(); ++i) {
        const auto found = at.constFind(rs.row(i).value(0).toString());
        if (found == at.cend())
            return false;
        ordered << rows->at(*found);
    }
    *rows = ordered;
    return true;
}

// Rows in the shown order where SQL cannot give it: by the sort column
// (Null where the dialect's index puts them; text by code point), then by
// key.
void PagedQueryModel::sortAsShown(QList<QVariantList> *rows) const {
    const bool nullSmallest = m_conn.dialect() == Dialect::SQLite;
    const auto order = [nullSmallest](const QVariant &a, const QVariant &b) {
        if (a.isNull() || b.isNull())
            return a.isNull() == b.isNull() ? 0 : (a.isNull() == nullSmallest ? -1 : 1);
        const QPartialOrdering o = QVariant::compare(a, b);
        if (o == QPartialOrdering::Less)
            return -1;
        if (o == QPartialOrdering::Greater)
            return 1;
        if (o == QPartialOrdering::Equivalent)
            return 0;
        return QString::compare(a.toString(), b.toString()) < 0 ? -1 : 1;
    };
    const bool desc = m_sortOrder == Qt::DescendingOrder;
    std::stable_sort(rows->begin(), rows->end(), [&](const QVariantList &a, const QVariantList &b) {
        int c = hasSortColumn() ? order(a.value(m_sortColumn), b.value(m_sortColumn)) : 0;
        if (c == 0)
            c = order(a.value(m_keyColumn), b.value(m_keyColumn));
        return desc ? c > 0 : c < 0;
    });
}

void PagedQueryModel::settle() const {
    if (m_pending)
        const_cast<PagedQueryModel *>(this)->readHead();
}

// The first block and one row past it, in the shown order (no further than
// the bound): a result that goes on is counted on a connection of its own.
// A larger first read would have to find every row of a sparse result.
bool PagedQueryModel::readHead(bool aside) {
    m_pending = false;
    QList<QVariantList> rows;
    const int limit = std::min(m_blockSize, m_countLaterFrom);
    if (aside && m_firstAside && readHeadAside(limit))
        return true;
    QList<int> ranges;
    m_valid = fetch(segments(nullptr, true), 0, limit + 1, &rows, &ranges);
    if (!m_valid && readPastDamage(m_lastError))
        return true;
    if (!m_valid) {
        rows.clear();
        ranges.clear();
    }
    m_head = rows;
    m_headRanges = ranges;
    m_count = int(rows.size());
    m_countKnown = !m_valid || m_count <= limit;
    if (m_countKnown)
        return m_valid;
    countLater(m_countCap);
    return true;
}

void PagedQueryModel::countLater(int cap) {
    QVariantList params;
    const QString sql = countSql(&params, cap);
    m_job = BackgroundCount::start(m_conn, sql, params, this,
                                   [this, cap](bool done, const QVariantList &row, const QString &error) {
                                       counted(row.value(0).toLongLong(), done, error, cap);
                                   });
}

void PagedQueryModel::countWholeLater() {
    if (m_countCapped && !m_countKnown && !m_job)
        countLater();
}

// The statements of the first rows are made here and run on the job's
// connection, part after part, until limit rows and one more are read.
bool PagedQueryModel::readHeadAside(int limit) {
    if (!m_rowSelect.isEmpty() || !BackgroundCount::possible(m_conn))
        return false;
    struct Step {
        QString sql;
        QVariantList values;
        int range;
    };
    QList<Step> steps;
    for (const Segment &s : segments(nullptr, true)) {
        Step step{{}, {}, s.range};
        step.sql = segmentSql(s, &step.values);
        steps << step;
    }
    auto read = [steps, limit](Connection &own, BackgroundCount::Rows *out, QString *error) {
        for (const Step &step : steps) {
            const int want = limit + 1 - int(out->rows.size());
            if (want <= 0)
                break;
            Recordset rs = own.query(step.sql, QVariantList(step.values) << want << 0);
            if (!rs.isOpen()) {
                *error = own.lastError();
                return false;
            }
            for (int i = 0; i < rs.RecordCount(); ++i) {
                out->rows << rs.row(i);
                out->tags << step.range;
            }
        }
        return true;
    };
    m_job = BackgroundCount::startRead(
        m_conn, read, this,
        [this, limit](bool ok, const BackgroundCount::Rows &r, const QString &error) {
            headCame(ok, r.rows, r.tags, error, limit);
        },
        m_reader.get());
    if (!m_job)
        return false;
    ++m_queries;
    m_readingAside = true;
    m_count = 0;
    m_countKnown = false;
    return true;
}

void PagedQueryModel::headCame(bool ok, const QList<QVariantList> &rows, const QList<int> &ranges,
                               const QString &error, int limit) {
    m_readingAside = false;
    m_job.reset();
    m_valid = ok;
    if (!ok && readPastDamage(error)) {
        // The model held no row while they were read.
        const int read = m_count;
        m_count = 0;
        if (read > 0) {
            beginInsertRows({}, 0, read - 1);
            m_count = read;
            endInsertRows();
        }
        emit firstRowsRead();
        return;
    }
    if (!ok)
        fail(error);
    const QList<QVariantList> got = ok ? rows : QList<QVariantList>{};
    m_head = got;
    m_headRanges = ok ? ranges : QList<int>{};
    m_countKnown = !ok || got.size() <= limit;
    if (!got.isEmpty()) {
        beginInsertRows({}, 0, int(got.size()) - 1);
        m_count = int(got.size());
        endInsertRows();
    }
    if (!m_countKnown)
        countLater(m_countCap);
    emit firstRowsRead();
}

// A caller that needs the rows now: read them here, the one aside dropped.
void PagedQueryModel::finishAsideNow() {
    if (!m_readingAside)
        return;
    m_job.reset();
    m_readingAside = false;
    beginResetModel();
    readHead(false);
    endResetModel();
}

// SQLite's count of the other connections' commits, PostgreSQL's snapshot;
// empty where not told.
QString PagedQueryModel::commitMark() const {
    if (m_conn.inTransaction())
        return {};
    QString sql;
    if (m_conn.dialect() == Dialect::SQLite)
        sql = QStringLiteral("SELECT data_version FROM pragma_data_version");
    else if (m_conn.dialect() == Dialect::PostgreSQL)
        sql = QStringLiteral("SELECT txid_current_snapshot()::text");
    else
        return {};
    bool ok = false;
    const QVariant v = m_conn.scalar(sql, {}, &ok);
    return ok && !v.isNull() ? v.toString() : QString();
}

namespace {

// Between two snapshots "xmin:xmax:xip,...": how many transactions ended,
// those in progress at the first that are no longer, and those begun after
// it that are not in progress at the second; -1 when they cannot be compared.
qint64 transactionsEnded(const QString &before, const QString &now) {
    struct Snapshot {
        qint64 xmax = 0;
        QSet<qint64> inProgress;
    };
    auto parse = [](const QString &text, Snapshot *s) {
        const QStringList parts = text.split(QLatin1Char(':'));
        bool ok = parts.size() == 3;
        s->xmax = ok ? parts.at(1).toLongLong(&ok) : 0;
        for (const QString &x : parts.value(2).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool one = false;
            s->inProgress.insert(x.toLongLong(&one));
            ok = ok && one;
        }
        return ok;
    };
    Snapshot a, b;
    if (!parse(before, &a) || !parse(now, &b) || b.xmax < a.xmax)
        return -1;
    qint64 ended = b.xmax - a.xmax;
    for (qint64 x : std::as_const(b.inProgress))
        if (x >= a.xmax && x < b.xmax)
            --ended;
    for (qint64 x : std::as_const(a.inProgress))
        if (!b.inProgress.contains(x))
            ++ended;
    return ended;
}

} // namespace

QString PagedQueryModel::onlyOwnCommitSince() const {
    settle();
    if (m_readingAside || !m_valid || (!m_countKnown && !m_countCapped) || m_job || m_othersSeen.isEmpty() ||
        m_ownCommitsRead != m_ownCommits || m_conn.commitsMade() != m_ownCommits + 1)
        return {};
    // On a server this connection's own commit ends one transaction: any
    // other ended meanwhile may have changed the rows.
    const QString mark = commitMark();
    if (mark.isEmpty() ||
        (m_conn.dialect() == Dialect::PostgreSQL ? transactionsEnded(m_othersSeen, mark) != 1
                                                 : mark != m_othersSeen))
        return {};
    return mark;
}

bool PagedQueryModel::takeOwnInsert(const QVariant &key) {
    if (!key.isValid())
        return false;
    // A count stopped at its cap stays "more than" it, one row more.
    const QString mark = onlyOwnCommitSince();
    if (mark.isEmpty())
        return false;
    // The result's first rows, read as its first block is: the new one,
    // then the one that was first. (A walk back from the first row's anchor
    // would be one index seek too, but a lower bound in the query competes
    // with the anchor's.)
    Cursor first;
    const bool some = m_count > 0;
    if (some) {
        const auto a = m_anchors.constFind(0);
        if (a == m_anchors.cend())
            return false;
        first = *a;
    }
    QVariantList row;
    int range = -1;
    bool numero = false, primoNumero = !some;
    const qint64 nuova = key.toLongLong(&numero);
    const qint64 primo = some ? first.key.toLongLong(&primoNumero) : 0;
    if (!hasSortColumn() && m_ranges.isEmpty() && m_sortOrder == Qt::DescendingOrder && numero &&
        primoNumero && (!some || nuova > primo)) {
        // Newest first by an integer key, and nothing but this row came
        // since the rows were read: a key above the first row's is the new
        // first row. Its row alone is read, within the result: one round
        // trip where the first two rows' keys, then their rows, were two.
        QVariantList params;
        const Recordset rs = m_conn.query(QStringLiteral("SELECT *") + fromAtKey(key, &params), params);
        ++m_queries;
        if (!rs.isOpen()) {
            fail(m_conn.lastError());
            return false;
        }
        if (rs.RecordCount() != 1 || !sameColumns(rs))
            return false;
        row = rs.row(0);
    } else {
        QList<QVariantList> rows;
        QList<int> ranges;
        if (!fetch(segments(nullptr, true), 0, 2, &rows, &ranges))
            return false;
        auto keyOf = [this](const QVariantList &r) { return r.value(m_keyColumn).toString(); };
        if (rows.size() != (some ? 2 : 1) || keyOf(rows.first()) != key.toString() ||
            (some && keyOf(rows.at(1)) != first.key.toString()))
            return false;
        row = rows.first();
        range = ranges.value(0, -1);
    }
    // The whole blocks read from the first row on, one after the other.
    QList<QVariantList> lead;
    for (bool more = true; more;) {
        more = false;
        const int start = int(lead.size());
        for (const Block &b : std::as_const(m_blocks))
            if (b.start == start && b.rows.size() == std::min(m_blockSize, m_count - start)) {
                lead += b.rows;
                more = start + b.rows.size() < m_count;
            }
    }
    beginInsertRows({}, 0, 0);
    // Every row read moves down by one: the anchors with it, and the rows
    // read from the first one make whole blocks again.
    QMap<int, Cursor> anchors;
    for (auto it = m_anchors.cbegin(); it != m_anchors.cend(); ++it)
        anchors.insert(it.key() + 1, it.value());
    anchors.insert(
        0, Cursor{hasSortColumn() ? row.value(m_sortColumn) : QVariant(), row.value(m_keyColumn), range});
    m_anchors = anchors;
    if (!m_head.isEmpty()) {
        m_head.prepend(row);
        m_headRanges.prepend(range);
    }
    ++m_count;
    lead.prepend(row);
    m_blocks.clear();
    for (int start = 0; start < m_count; start += m_blockSize) {
        const int want = std::min(m_blockSize, m_count - start);
        if (start + want > lead.size() || m_blocks.size() >= m_maxBlocks)
            break;
        m_blocks.append(Block{start, lead.mid(start, want)});
    }
    endInsertRows();
    m_ownCommits = m_ownCommitsRead = m_conn.commitsMade();
    m_othersSeen = mark;
    return true;
}

bool PagedQueryModel::takeOwnUpdate(const QVariant &key) {
    if (!key.isValid())
        return false;
    const QString mark = onlyOwnCommitSince();
    if (mark.isEmpty())
        return false;
    const int at = readRowOf(key);
    if (at < 0)
        return false;
    // The row by its key within the result (the query's, whatever parts read
    // it): gone from it, the rows are read again.
    QVariantList params;
    const Recordset rs = m_conn.query(QStringLiteral("SELECT *") + fromAtKey(key, &params), params);
    ++m_queries;
    m_ownCommitsRead = m_conn.commitsMade();
    if (!rs.isOpen()) {
        fail(m_conn.lastError());
        return false;
    }
    if (rs.RecordCount() != 1 || !sameColumns(rs))
        return false;
    const QVariantList row = rs.row(0);
    auto sameSort = [&](const QVariantList &was) {
        return !hasSortColumn() || was.value(m_sortColumn) == row.value(m_sortColumn);
    };
    if (at < m_head.size() && !sameSort(m_head.at(at)))
        return false;
    for (const Block &b : std::as_const(m_blocks))
        if (at >= b.start && at < b.start + b.rows.size() && !sameSort(b.rows.at(at - b.start)))
            return false;
    for (Block &b : m_blocks)
        if (at >= b.start && at < b.start + b.rows.size())
            b.rows[at - b.start] = row;
    if (at < m_head.size())
        m_head[at] = row;
    m_ownCommits = m_ownCommitsRead = m_conn.commitsMade();
    m_othersSeen = mark;
    emit dataChanged(index(at, 0), index(at, columnCount() - 1));
    return true;
}

bool PagedQueryModel::runCount(const QString &sql, const QVariantList &params, qint64 *n) {
    bool ok = false;
    const QVariant v = m_conn.scalar(sql, params, &ok);
    ++m_queries;
    ++m_counts;
    m_ownCommitsRead = m_conn.commitsMade();
    if (!ok) {
        fail(m_conn.lastError());
        return false;
    }
    *n = v.toLongLong();
    return true;
}

void PagedQueryModel::counted(qint64 n, bool ok, const QString &error, int cap) {
    if (m_countKnown)
        return;
    m_job.reset();
    if (ok && cap > 0 && n > cap) {
        // More than the cap: its rows are reachable, the rest once counted.
        m_countCapped = true;
        m_blocks.clear();
        if (n > m_count) {
            beginInsertRows({}, m_count, int(n) - 1);
            m_count = int(n);
            endInsertRows();
        }
        emit countReady();
        return;
    }
    if (!ok) {
        // The rows read so far are a part of the result, never its whole:
        // the count stays unknown (the rows are read on from the start, not
        // back from an end that was never found).
        m_countFailed = true;
        fail(error);
        emit countReady();
        return;
    }
    m_countKnown = true;
    m_countFailed = false;
    m_countCapped = false;
    // The count may hold what this connection wrote meanwhile.
    m_ownCommitsRead = m_conn.commitsMade();
    const int total = int(n);
    // Blocks read at the provisional end may be short.
    m_blocks.clear();
    if (total > m_count) {
        beginInsertRows({}, m_count, total - 1);
        m_count = total;
        endInsertRows();
    } else if (total < m_count) {
        // Rows went meanwhile: what was shown may be gone.
        beginResetModel();
        forgetRows();
        m_count = total;
        endResetModel();
    }
    emit countReady();
}

bool PagedQueryModel::ensureCount() {
    settle();
    finishAsideNow();
    if (m_countKnown)
        return m_valid;
    QVariantList params;
    qint64 n = 0;
    if (!runCount(countSql(&params), params, &n)) {
        m_countFailed = true;
        return false;
    }
    m_job.reset(); // the background answer is no longer wanted
    counted(n, true, {});
    return true;
}

void PagedQueryModel::forgetRows() {
    m_blocks.clear();
    m_anchors.clear();
    m_head.clear();
    m_headRanges.clear();
}

bool PagedQueryModel::refresh() {
    if (m_fields.isEmpty())
        return false;
    beginResetModel();
    forgetRows();
    m_hadError = false;
    m_lastError.clear();
    m_valid = (!m_columnsMoved || takeColumnsAgain()) && recount(false);
    endResetModel();
    return m_valid;
}

// After rows of other columns were refused (another program changed the
// tables), the list takes the columns its statement has now.
bool PagedQueryModel::takeColumnsAgain() {
    QStringList names;
    if (!readColumns(QStringLiteral("SELECT *") + baseFrom() + QStringLiteral(" LIMIT 0"), m_values,
                     &names)) {
        fail(m_conn.lastError());
        return false;
    }
    if (m_keyColumn >= names.size() || names.at(m_keyColumn) != m_fields.at(m_keyColumn)) {
        fail(QStringLiteral("no key column %1").arg(m_keyColumn));
        return false;
    }
    m_columnsMoved = false;
    if (names == m_fields)
        return true;
    m_fields = names;
    m_rowSelect.clear(); // made for the old columns
    if (m_sortColumn >= m_fields.size())
        m_sortColumn = -1;
    if (m_rangeColumn >= m_fields.size()) {
        m_rangeColumn = -1;
        m_ranges.clear();
    }
    return true;
}

bool PagedQueryModel::setRanges(int column, const QList<Range> &ranges) {
    const bool valid = column >= 0 && column < m_fields.size();
    m_rangeColumn = valid ? column : -1;
    m_ranges = valid ? ranges : QList<Range>{};
    return refresh();
}

bool PagedQueryModel::setKeyParts(const QList<KeyPart> &parts) {
    m_parts = parts;
    for (KeyPart &p : m_parts)
        if (!p.make)
            p.select = stripped(p.select);
    return refresh();
}

bool PagedQueryModel::setFilter(const SqlCondition &condition) {
    m_filter = condition;
    return refresh();
}

void PagedQueryModel::sort(int column, Qt::SortOrder order) {
    setSort(column, order);
}

bool PagedQueryModel::setSort(int column, Qt::SortOrder order) {
    m_sortColumn = (column >= 0 && column < m_fields.size()) ? column : -1;
    m_sortOrder = order;
    // The anchors hold the old order's positions; the count stays.
    beginResetModel();
    forgetRows();
    if (m_readingAside) {
        // Those rows come in the old order: read them again when asked.
        m_job.reset();
        m_readingAside = false;
        m_pending = true;
    }
    endResetModel();
    return m_valid;
}

void PagedQueryModel::setBlockSize(int rows) {
    rows = std::max(1, rows);
    if (rows == m_blockSize)
        return;
    m_blockSize = rows;
    m_blocks.clear(); // anchors are row positions and stay good
}

void PagedQueryModel::setCacheBlocks(int blocks) {
    m_maxBlocks = std::max(1, blocks);
    while (m_blocks.size() > m_maxBlocks)
        m_blocks.removeLast();
}

int PagedQueryModel::cachedRows() const {
    int n = 0;
    for (const Block &b : m_blocks)
        n += int(b.rows.size());
    return n;
}

// The parts of the result from a row on (or the whole result, in order),
// walking forward or backward in the shown order. Rows with a Null sort value
// form their own part, so that every part is one index range.
QList<PagedQueryModel::Segment> PagedQueryModel::segments(const Cursor *after, bool forward) const {
    const bool shownAsc = m_sortOrder == Qt::AscendingOrder;
    const bool asc = shownAsc == forward;
    const QString dir = asc ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    const QString op = asc ? QStringLiteral(" >= ") : QStringLiteral(" <= ");
    const QString k = kAlias + QLatin1Char('.') + quoteIdentifier(m_fields.at(m_keyColumn));
    if (!hasSortColumn() && !m_parts.isEmpty())
        return keyPartSegments(after, asc);
    if (!hasSortColumn()) {
        Segment s;
        s.orderBy = k + dir;
        if (after) {
            s.where = k + op + QLatin1Char('?');
            s.values << after->key;
        }
        return {s};
    }
    if (byRanges())
        return rangeSegments(after, asc);
    const QString c = kAlias + QLatin1Char('.') + quoteIdentifier(m_fields.at(m_sortColumn));
    // SQLite's indexes hold Null as the smallest value, PostgreSQL's as the largest.
    const bool nullSmallest = m_conn.dialect() == Dialect::SQLite;
    const bool nullsFirst = nullSmallest == asc;

    Segment nulls;
    nulls.where = c + QStringLiteral(" IS NULL");
    nulls.orderBy = k + dir;
    Segment filled;
    filled.where = c + QStringLiteral(" IS NOT NULL");
    filled.orderBy = c + dir + QStringLiteral(", ") + k + dir;

    if (!after)
        return nullsFirst ? QList<Segment>{nulls, filled} : QList<Segment>{filled, nulls};
    if (after->sort.isNull()) {
        nulls.where += QStringLiteral(" AND ") + k + op + QLatin1Char('?');
        nulls.values << after->key;
        return nullsFirst ? QList<Segment>{nulls, filled} : QList<Segment>{nulls};
    }
    // "(c, k) >= (?, ?)" spelt out: SQLite seeks an index on an expression
    // only through a plain comparison of the column, not through a row value.
    const QString strict = asc ? QStringLiteral(" > ") : QStringLiteral(" < ");
    filled.where += QStringLiteral(" AND ") + c + op + QStringLiteral("? AND (") + c + strict +
                    QStringLiteral("? OR ") + k + op + QStringLiteral("?)");
    filled.values << after->sort << after->sort << after->key;
    return nullsFirst ? QList<Segment>{filled} : QList<Segment>{filled, nulls};
}

// The part a walk starts from: the anchor's, else the first or the last.
int PagedQueryModel::firstPart(const Cursor *after, bool asc, int parts) {
    if (after && after->range >= 0 && after->range < parts)
        return after->range;
    return asc ? 0 : parts - 1;
}

// One part a range, from the anchor's range on: inside it the anchor is the
// only bound on the side the walk comes from, so the index is sought there.
QList<PagedQueryModel::Segment> PagedQueryModel::rangeSegments(const Cursor *after, bool asc) const {
    const QString dir = asc ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    const QString k = kAlias + QLatin1Char('.') + quoteIdentifier(m_fields.at(m_keyColumn));
    const QString c = kAlias + QLatin1Char('.') + quoteIdentifier(m_fields.at(m_sortColumn));
    const int n = int(m_ranges.size());
    const int step = asc ? 1 : -1;
    const int first = firstPart(after, asc, n);
    QList<Segment> out;
    for (int i = first; i >= 0 && i < n; i += step) {
        const Range &r = m_ranges.at(i);
        Segment s;
        s.range = i;
        s.orderBy = c + dir + QStringLiteral(", ") + k + dir;
        QStringList where;
        const bool fromAnchor = after && i == first;
        if (fromAnchor) {
            where << c + (asc ? QStringLiteral(" >= ?") : QStringLiteral(" <= ?"));
            where << QLatin1Char('(') + c + (asc ? QStringLiteral(" > ? OR ") : QStringLiteral(" < ? OR ")) +
                         k + (asc ? QStringLiteral(" >= ?)") : QStringLiteral(" <= ?)"));
            s.values << after->sort << after->sort << after->key;
        }
        if (!r.from.isNull() && !(fromAnchor && asc)) {
            where << c + QStringLiteral(" >= ?");
            s.values << r.from;
        }
        if (!r.to.isNull() && !(fromAnchor && !asc)) {
            where << c + QStringLiteral(" < ?");
            s.values << r.to;
        }
        if (where.isEmpty())
            where << c + QStringLiteral(" IS NOT NULL");
        s.where = where.join(QStringLiteral(" AND "));
        out << s;
    }
    return out;
}

// One part a key part, from the anchor's on, each within its keys.
QList<PagedQueryModel::Segment> PagedQueryModel::keyPartSegments(const Cursor *after, bool asc) const {
    const QString dir = asc ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    const QString k = kAlias + QLatin1Char('.') + quoteIdentifier(m_fields.at(m_keyColumn));
    const int n = int(m_parts.size());
    const int step = asc ? 1 : -1;
    const int first = firstPart(after, asc, n);
    QList<Segment> out;
    for (int i = first; i >= 0 && i < n; i += step) {
        const Range &r = m_parts.at(i).keys;
        Segment s;
        s.range = i;
        s.part = i;
        s.orderBy = k + dir;
        QStringList where;
        if (after && i == first) {
            where << k + (asc ? QStringLiteral(" >= ?") : QStringLiteral(" <= ?"));
            s.values << after->key;
        }
        if (!r.from.isNull()) {
            where << k + QStringLiteral(" >= ?");
            s.values << r.from;
        }
        if (!r.to.isNull()) {
            where << k + QStringLiteral(" < ?");
            s.values << r.to;
        }
        s.where = where.join(QStringLiteral(" AND "));
        out << s;
    }
    return out;
}

// A part's statement, its limit and offset still to bind.
QString PagedQueryModel::segmentSql(const Segment &s, QVariantList *params) const {
    *params = s.part >= 0 ? part(s.part).values : m_values;
    const QString what = m_rowSelect.isEmpty() ? QStringLiteral("SELECT *")
                                               : QStringLiteral("SELECT ") + kAlias + QLatin1Char('.') +
                                                     quoteIdentifier(m_fields.at(m_keyColumn));
    return what + baseFrom(s.part) + whereClause(s, params) + QStringLiteral(" ORDER BY ") + s.orderBy +
           QStringLiteral(" LIMIT ? OFFSET ?");
}

// Reads limit rows after skipping offset, walking the parts in order; the
// range of each row read goes in ranges.
bool PagedQueryModel::fetch(const QList<Segment> &segs, int offset, int limit, QList<QVariantList> *rows,
                            QList<int> *ranges) const {
    for (const Segment &s : segs) {
        if (limit <= 0)
            break;
        QVariantList params;
        const QString sql = segmentSql(s, &params);
        params << limit << offset;
        Recordset rs = m_conn.query(sql, params);
        ++m_queries;
        m_ownCommitsRead = m_conn.commitsMade();
        if (!rs.isOpen()) {
            fail(m_conn.lastError());
            return false;
        }
        if (m_rowSelect.isEmpty() && rs.RecordCount() > 0 && !sameColumns(rs)) {
            // Names from before another program changed the tables: no row
            // is shown under them; the next showing reads them again.
            m_conn.forgetColumns(QStringLiteral("SELECT *") + baseFrom() + QStringLiteral(" LIMIT 0"));
            m_columnsMoved = true;
            fail(QStringLiteral("the columns of the rows changed; read them again"));
            return false;
        }
        const int got = rs.RecordCount();
        const qsizetype before = rows->size();
        if (got > 0) {
            if (m_rowSelect.isEmpty()) {
                for (int i = 0; i < got; ++i)
                    rows->append(rs.row(i));
            } else {
                QVariantList keys;
                for (int i = 0; i < got; ++i)
                    keys << rs.row(i).value(0);
                if (!rowsOfKeys(keys, rows))
                    return false;
            }
            if (ranges)
                ranges->insert(ranges->size(), rows->size() - before, s.range);
            limit -= got;
            offset = 0;
        } else if (offset > 0) {
            // The skip may have passed over this whole part: count it.
            QVariantList cparams = s.part >= 0 ? part(s.part).values : m_values;
            const QString csql =
                QStringLiteral("SELECT COUNT(*)") + baseFrom(s.part) + whereClause(s, &cparams);
            bool ok = false;
            const int n = m_conn.scalar(csql, cparams, &ok).toInt();
            ++m_queries;
            if (!ok) {
                fail(m_conn.lastError());
                return false;
            }
            offset = std::max(0, offset - n);
        }
    }
    return true;
}

// The rows of the keys, in the keys' order; a row gone meanwhile is left out.
bool PagedQueryModel::rowsOfKeys(const QVariantList &keys, QList<QVariantList> *rows) const {
    const QString k = QStringLiteral("vlt_r.") + quoteIdentifier(m_fields.at(m_keyColumn));
    QStringList marks;
    marks.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i)
        marks << QStringLiteral("?");
    Recordset rs =
        m_conn.query(QStringLiteral("SELECT * FROM (") + m_rowSelect + QStringLiteral(") AS vlt_r WHERE ") +
                         k + QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                     keys);
    ++m_queries;
    if (!rs.isOpen()) {
        fail(m_conn.lastError());
        return false;
    }
    QHash<QString, int> at;
    for (int i = 0; i < rs.RecordCount(); ++i)
        at.insert(rs.row(i).value(m_keyColumn).toString(), i);
    for (const QVariant &key : keys) {
        const auto found = at.constFind(key.toString());
        if (found != at.cend())
            rows->append(rs.row(*found));
    }
    return true;
}

// Keys per row (at least 1) between the anchor at a row and the one behind
// it in the walk; 0 when unknown or the rows are not read by integer key alone.
qint64 PagedQueryModel::keysPerRow(int row, bool forward) const {
    const auto it = m_anchors.constFind(row);
    if (hasSortColumn() || !m_parts.isEmpty() || it == m_anchors.cend())
        return 0;
    const auto behind =
        forward ? (it == m_anchors.cbegin() ? m_anchors.cend() : std::prev(it)) : std::next(it);
    qint64 key = 0, other = 0;
    if (behind == m_anchors.cend() || !integral(it->key, &key) || !integral(behind->key, &other))
        return 0;
    const qint64 rows = std::abs(behind.key() - row);
    return std::max<qint64>(1, (std::abs(key - other) + rows - 1) / rows);
}

// A block read from an anchor by integer key within a window of keys past
// it, twice as wide as the rows behind it spread over, widened until the
// block is full: a statement whose plan does not follow the key (a join
// driven from another table, then sorted) so reads the window, not every
// row to the end of the result, and a walk costs the rows it reads. After
// a few windows the rest is read without a far bound, as before.
bool PagedQueryModel::fetchNear(const Cursor &from, bool forward, bool past, int want, qint64 perRow,
                                QList<QVariantList> *rows, QList<int> *ranges) const {
    constexpr int kWindows = 12;
    const bool asc = (m_sortOrder == Qt::AscendingOrder) == forward;
    const QString k = kAlias + QLatin1Char('.') + quoteIdentifier(m_fields.at(m_keyColumn));
    qint64 key = 0;
    integral(from.key, &key);
    constexpr qint64 kMax = std::numeric_limits<qint64>::max() / 4;
    qint64 width = perRow > kMax / 2 / (want + 1) ? kMax : perRow * (want + 1) * 2;
    for (int tries = 0; rows->size() < want; ++tries) {
        // Past the integers' room (a window of half their range): no far bound.
        const bool last = tries == kWindows || width >= kMax || std::abs(key) >= kMax;
        const qint64 far = asc ? key + width : key - width;
        Segment s;
        s.orderBy = k + (asc ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
        s.where = k + (asc ? (past ? QStringLiteral(" > ?") : QStringLiteral(" >= ?"))
                           : (past ? QStringLiteral(" < ?") : QStringLiteral(" <= ?")));
        s.values << key;
        if (!last) {
            s.where +=
                QStringLiteral(" AND ") + k + (asc ? QStringLiteral(" <= ?") : QStringLiteral(" >= ?"));
            s.values << far;
        }
        const qsizetype before = rows->size();
        if (!fetch({s}, 0, want - int(rows->size()), rows, ranges))
            return false;
        if (last)
            break;
        // On from the last row read, or past the window when it held none.
        if (rows->size() == before || !integral(rows->last().value(m_keyColumn), &key))
            key = far;
        past = true;
        width = std::min(kMax, width * 2);
    }
    return true;
}

bool PagedQueryModel::loadBlock(int start) const {
    const int end = std::min(start + m_blockSize, m_count);
    const int want = end - start;
    if (want <= 0)
        return false;
    const bool inHead = end <= m_head.size();

    // The cheapest way in: from the start, from the end, or from an anchor.
    bool forward = true;
    int skip = start;
    const Cursor *from = nullptr;
    int fromRow = -1;
    if (m_countKnown && m_count - end < skip) {
        forward = false;
        skip = m_count - end;
    }
    // Anchors are read again themselves (the walk includes its first row).
    auto above = m_anchors.lowerBound(end - 1);
    if (above != m_anchors.end() && above.key() - (end - 1) < skip) {
        forward = false;
        skip = above.key() - (end - 1);
        from = &above.value();
        fromRow = above.key();
    }
    auto below = m_anchors.upperBound(start);
    if (below != m_anchors.begin()) {
        --below;
        if (start - below.key() <= skip) {
            forward = true;
            skip = start - below.key();
            from = &below.value();
            fromRow = below.key();
        }
    }

    QList<QVariantList> rows;
    QList<int> ranges;
    if (inHead) {
        rows = m_head.mid(start, want);
        ranges = m_headRanges.mid(start, want);
    } else {
        const qint64 keys = from && skip <= 1 ? keysPerRow(fromRow, forward) : 0;
        if (keys > 0 ? !fetchNear(*from, forward, skip == 1, want, keys, &rows, &ranges)
                     : !fetch(segments(from, forward), skip, want, &rows, &ranges))
            return false;
        if (!forward) {
            std::reverse(rows.begin(), rows.end());
            std::reverse(ranges.begin(), ranges.end());
        }
    }

    Block b;
    b.start = start;
    b.rows = rows;
    if (rows.size() == want) {
        auto cursorOf = [this](const QVariantList &r, int range) {
            return Cursor{hasSortColumn() ? r.value(m_sortColumn) : QVariant(), r.value(m_keyColumn), range};
        };
        if (m_anchors.size() > kMaxAnchors) {
            // Keep the anchors nearest to where the reading goes on.
            QList<int> keys = m_anchors.keys();
            std::sort(keys.begin(), keys.end(),
                      [start](int a, int b) { return std::abs(a - start) > std::abs(b - start); });
            for (int i = 0; i < keys.size() / 2; ++i)
                m_anchors.remove(keys.at(i));
        }
        m_anchors.insert(start, cursorOf(rows.first(), ranges.value(0, -1)));
        m_anchors.insert(end - 1, cursorOf(rows.last(), ranges.value(ranges.size() - 1, -1)));
    }
    m_blocks.prepend(b);
    while (m_blocks.size() > m_maxBlocks)
        m_blocks.removeLast();
    return true;
}

const PagedQueryModel::Block *PagedQueryModel::block(int row) const {
    settle();
    if (row < 0 || row >= m_count)
        return nullptr;
    const int start = row - row % m_blockSize;
    for (int i = 0; i < m_blocks.size(); ++i) {
        if (m_blocks.at(i).start == start) {
            if (i > 0)
                m_blocks.move(i, 0);
            return &m_blocks.first();
        }
    }
    if (!loadBlock(start))
        return nullptr;
    return &m_blocks.first();
}

bool PagedQueryModel::holdsKey(const QVariant &key) const {
    if (!m_valid || m_keyColumn < 0 || m_keyColumn >= m_fields.size() || !key.isValid())
        return false;
    // A row read already answers without a statement.
    if (readRowOf(key) >= 0)
        return true;
    QVariantList params;
    bool ok = false;
    const QVariant v = m_conn.scalar(
        QStringLiteral("SELECT 1") + fromAtKey(key, &params) + QStringLiteral(" LIMIT 1"), params, &ok);
    return ok && v.isValid() && !v.isNull();
}

// The row of a key among the rows read; -1 when none holds it.
int PagedQueryModel::readRowOf(const QVariant &key) const {
    const QString k = key.toString();
    for (int i = 0; i < m_head.size(); ++i)
        if (m_head.at(i).value(m_keyColumn).toString() == k)
            return i;
    for (const Block &b : std::as_const(m_blocks))
        for (int i = 0; i < b.rows.size(); ++i)
            if (b.rows.at(i).value(m_keyColumn).toString() == k)
                return b.start + i;
    return -1;
}

// The query's rows at one key, from the list's own one-key statement where it
// has one, else from the query with the key compared on its result.
QString PagedQueryModel::fromAtKey(const QVariant &key, QVariantList *params) const {
    QString select = m_select;
    *params = m_values;
    if (m_keyRows) {
        QString own;
        QVariantList values;
        if (m_keyRows(key, &own, &values)) {
            select = stripped(own);
            *params = values;
        }
    }
    QString where = whereClause({}, params);
    where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + kAlias +
             QLatin1Char('.') + quoteIdentifier(m_fields.at(m_keyColumn)) + QStringLiteral(" = ?");
    *params << key;
    return QStringLiteral(" FROM (") + select + QStringLiteral(") AS ") + kAlias + where;
}

QVariantList PagedQueryModel::rowValues(int row) const {
    const Block *b = block(row);
    if (!b)
        return {};
    return b->rows.value(row - b->start);
}

QVariant PagedQueryModel::value(int row, int column) const {
    const Block *b = block(row);
    if (!b)
        return {};
    const int i = row - b->start;
    if (i >= b->rows.size())
        return {};
    return b->rows.at(i).value(column);
}

int PagedQueryModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    settle();
    return m_count;
}

int PagedQueryModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant PagedQueryModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return value(index.row(), index.column());
}

QVariant PagedQueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_fields.value(section);
    return section + 1;
}

} // namespace vlt::db
