#pragma once
// A read-only table over a SELECT that reads only the rows it is asked for.
//
// Rows are read in blocks along the sort order plus a unique key (keyset
// pagination: "WHERE sort >= ? AND (sort > ? OR key > ?) ORDER BY sort, key
// LIMIT n", spelt so that an index on an expression is sought too). The
// first and last row of every block read are kept as anchors, so a block is
// reached from the nearest anchor, the start or the end of the result: the
// first and the last block cost the same. Read by an integer key alone, a
// block from an anchor is bounded on its far side too, by a window of keys
// widened until the block is full: its cost does not hang on the plan
// following the key. Only a few blocks stay in memory.
//
// The SELECT is program text (no ORDER BY) whose values are bound; sorting and
// filtering are done in SQL on the SELECT's own result columns, quoted, with
// every value bound. Rows whose sort value is Null come where the dialect's
// index puts them (first ascending on SQLite, last on PostgreSQL). Result
// column names must not hold a double quote (Qt's SQLite driver drops it).

#include "platform/db/BackgroundCount.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlCondition.h"

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <memory>

namespace vlt::db {

class PagedQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PagedQueryModel(Connection &conn, QObject *parent = nullptr);
    ~PagedQueryModel() override;

    // The rows: a SELECT without ORDER BY, with ? placeholders for values.
    // keyColumn is a result column of unique, non-null values (the row key).
    // Reads the column names and the row count; false when the query fails.
    bool setQuery(const QString &select, const QVariantList &values = {}, int keyColumn = 0);
    QString query() const { return m_select; }
    QVariantList queryValues() const { return m_values; }

    // The same columns as the SELECT for any row, without its conditions
    // (program text, no values): a block's keys are then read first, in
    // order, and only their rows are made through this SELECT, each by key.
    // A sort over many rows so holds keys, not whole rows. False (and rows
    // read directly) when its columns are not the query's. setQuery drops it.
    bool setRowSelect(const QString &select);

    // A range of a result column's values, in the order of the index on it:
    // from included, to left out; a Null bound leaves that side open.
    struct Range {
        QVariant from;
        QVariant to;
    };
    // Keeps only the rows whose value in column lies in one of the ranges
    // (ascending, apart; none: no such condition). Sorted by that column,
    // each range is read as a part of its own, along the index, and a block
    // seeks past its anchor inside its range: a condition that is a few
    // ranges of the sort order is best given here, not in the SELECT, where
    // its lower bound would compete with the anchor's. Reads again at once.
    bool setRanges(int column, const QList<Range> &ranges);

    // The query's rows again, in parts by key, read one after the other when
    // the rows are sorted by key alone: each part a SELECT of the query's
    // columns holding at least the query's rows whose key lies in its range
    // (from included, to left out; ranges ascending and apart, together
    // covering every key). A part may so bound what the query finds through
    // a costly index (a text index walked only within its keys), and a
    // block needs only the parts up to its last row. The count stays the
    // query's, but for one part over every key: counted through it. Reads
    // again at once.
    // A part may leave its statement to `make`, called the first time the
    // part is read or counted (a part that reads of its own to choose its
    // statement, so that a page of the newest rows pays for none of the older
    // parts).
    struct KeyPart {
        QString select;
        QVariantList values;
        Range keys;
        std::function<void(QString *select, QVariantList *values)> make = {};
        // This part with its statement made.
        KeyPart made() const;
    };
    bool setKeyParts(const QList<KeyPart> &parts);

    // An extra condition on the result columns (quote names that need it);
    // the model reads again at once.
    bool setFilter(const SqlCondition &condition);
    SqlCondition filter() const { return m_filter; }

    // Sorts by a result column (-1: by the key), in SQL; reads again at once.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    bool setSort(int column, Qt::SortOrder order);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Counts again and forgets every row read, so that rows written meanwhile
    // (by this or another connection) are seen.
    bool refresh();

    // The row this connection has just added (its key), put first without
    // reading the result again, when the rows read tell that is all that
    // changed: no other connection has committed since they were read, this
    // one has committed once (the write that added the row, which changed
    // no other row of the result), the count was known (or stopped at its cap), and the row comes
    // before the first one in the shown order. SQLite tells of other
    // connections' commits on the file; PostgreSQL of every transaction
    // ended on the server (one elsewhere, even in another database, costs a
    // read). Rows sorted newest first by an integer key have the new row
    // alone read (its key above the first row's); otherwise the first two.
    // False, with nothing changed, when that cannot be told: the caller
    // reads again (refresh()).
    bool takeOwnInsert(const QVariant &key);
    // The row of a key this connection has just changed, read again by that
    // key alone, when the same tells that is all that changed and the row
    // stays where it was: among the rows read, still in the result, its sort
    // value the same. False, with nothing changed, otherwise: the caller
    // reads again.
    bool takeOwnUpdate(const QVariant &key);

    // Counting in the background (outside a transaction; 0:
    // count at once). No count runs before the first rows show: the first
    // block (at most countLaterFrom rows) and one row more are read when the
    // rows are first asked for, in the order set by then; if the row more is
    // there, the row count is the rows read until countReady. The rows read
    // stay while the query and its order do.
    void setCountLaterFrom(int rows) { m_countLaterFrom = std::max(0, rows); }
    int countLaterFrom() const { return m_countLaterFrom; }
    // The background count stops past this many rows (0: it counts every
    // row): a larger result is then "more than" it (countCapped), its rows
    // reached up to one past the cap, until the whole count is asked for
    // (ensureCount, or countWholeLater).
    void setCountCap(int rows) { m_countCap = std::max(0, rows); }
    int countCap() const { return m_countCap; }
    bool countCapped() const {
        settle();
        return m_countCapped;
    }
    // A capped count counted whole in the background (nothing when not capped).
    void countWholeLater();
    // The row count is the whole result's (not a lower bound).
    bool countKnown() const {
        settle();
        return m_countKnown;
    }
    // Counts now if the background count has not come yet.
    bool ensureCount();
    // The count could not be read (lastError says why): the rows held are
    // the ones read so far, and the count stays unknown.
    bool countFailed() const { return m_countFailed; }

    // The first rows too are read on a connection of their own (where a
    // background count is possible, else at once): until they come the
    // model holds no row, a newer read drops the one running, and the rows
    // come as inserted, then firstRowsRead. For a list whose reads may be
    // slow and are started again at each keystroke.
    // Given a reader, they are read on its thread, on the connection it keeps.
    void setFirstRowsAside(bool on, std::shared_ptr<BackgroundCount::Reader> reader = {}) {
        m_firstAside = on;
        m_reader = std::move(reader);
    }
    // The first rows are being read aside.
    bool readingAside() const {
        settle();
        return m_readingAside;
    }

    // Rows read by one query; blocks start at multiples of it.
    int blockSize() const { return m_blockSize; }
    void setBlockSize(int rows);
    // Blocks kept in memory.
    int cacheBlocks() const { return m_maxBlocks; }
    void setCacheBlocks(int blocks);

    bool isValid() const {
        settle();
        return m_valid;
    }
    QString lastError() const { return m_lastError; }
    // True when some read failed since the last setQuery/refresh.
    bool hadError() const { return m_hadError; }
    // The rows may be fewer than the result's: a read failed, or the
    // connection has met a damaged database, which may read short with no
    // failure. Never a count to tell as the whole.
    bool readInPart() const { return m_hadError || m_conn.damageMet(); }
    Connection &connection() const { return m_conn; }

    QStringList fieldNames() const { return m_fields; }
    int fieldIndex(const QString &name) const;
    int keyColumn() const { return m_keyColumn; }

    // The values of one row (empty when out of range or the read failed).
    QVariantList rowValues(int row) const;
    QVariant value(int row, int column) const;
    QVariant rowKey(int row) const { return value(row, m_keyColumn); }
    // Whether the result holds the row of a key: true at once for a row
    // read already, else read by that key alone (false too when the read
    // fails).
    bool holdsKey(const QVariant &key) const;
    // The query's rows of one key as a statement of their own, the key in
    // its own conditions (program text, values bound; false: none), for
    // holdsKey and takeOwnUpdate: a key compared on the query's result reaches no index
    // inside its subqueries (SQLite reads every row of an IN list first).
    // setQuery drops it.
    using KeyRows = std::function<bool(const QVariant &key, QString *select, QVariantList *values)>;
    void setKeyRows(KeyRows rows) { m_keyRows = std::move(rows); }
    // The keys of at least the query's rows, one column (program text,
    // values bound), for a read past a damaged page: a statement that needs
    // no column but the key may read them from an index where the rows of
    // the query cannot be read. setQuery drops it.
    void setKeySelect(const QString &select, const QVariantList &values = {}) {
        m_keySelect = select;
        m_keySelectValues = values;
    }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // What the model holds and has done (tests, benchmarks).
    int cachedRows() const;
    qint64 queriesRun() const { return m_queries; }
    // Of those, the counts of the whole result.
    qint64 countsRun() const { return m_counts; }

    // A name as a quoted SQL identifier.
    static QString quoteIdentifier(const QString &name);

signals:
    // The background count came: the rows past the first ones were inserted.
    void countReady();
    // The first rows read aside came (or their read failed: hadError).
    void firstRowsRead();

private:
    struct Block {
        int start = 0;
        QList<QVariantList> rows;
    };
    struct Cursor {
        QVariant sort;
        QVariant key;
        int range = -1; // the range it was read from, when read by ranges
    };
    struct Segment {
        QString where;
        QVariantList values;
        QString orderBy;
        int range = -1; // the range this part walks, or -1
        int part = -1;  // the key part it reads, or -1: the query
    };

    const Block *block(int row) const;
    bool loadBlock(int start) const;
    qint64 keysPerRow(int row, bool forward) const;
    bool fetchNear(const Cursor &from, bool forward, bool past, int want, qint64 perRow,
                   QList<QVariantList> *rows, QList<int> *ranges) const;
    QList<Segment> segments(const Cursor *after, bool forward) const;
    bool fetch(const QList<Segment> &segs, int offset, int limit, QList<QVariantList> *rows,
               QList<int> *ranges = nullptr) const;
    QList<Segment> rangeSegments(const Cursor *after, bool asc) const;
    QList<Segment> keyPartSegments(const Cursor *after, bool asc) const;
    static int firstPart(const Cursor *after, bool asc, int parts);
    bool byRanges() const { return hasSortColumn() && m_rangeColumn == m_sortColumn && !m_ranges.isEmpty(); }
    bool rowsOfKeys(const QVariantList &keys, QList<QVariantList> *rows) const;
    bool readPastDamage(const QString &error);
    bool rowsOfKeysApart(const QVariantList &keys, QList<QVariantList> *rows) const;
    bool putInOrder(QList<QVariantList> *rows) const;
    void sortAsShown(QList<QVariantList> *rows) const;
    QString baseFrom(int part = -1) const;
    QString countSql(QVariantList *params, int cap = 0) const;
    QString whereClause(const Segment &s, QVariantList *params) const;
    bool hasSortColumn() const { return m_sortColumn >= 0 && m_sortColumn != m_keyColumn; }
    bool readColumns(const QString &sql, const QVariantList &values, QStringList *names);
    bool sameColumns(const Recordset &rs) const;
    int readRowOf(const QVariant &key) const;
    QString fromAtKey(const QVariant &key, QVariantList *params) const;
    bool takeColumnsAgain();
    bool recount(bool lazily);
    QString commitMark() const;
    // The commit mark now, when this connection's one commit is all that
    // ended since the rows were read; empty otherwise.
    QString onlyOwnCommitSince() const;
    void settle() const;
    bool readHead(bool aside = true);
    bool readHeadAside(int limit);
    void headCame(bool ok, const QList<QVariantList> &rows, const QList<int> &ranges, const QString &error,
                  int limit);
    void finishAsideNow();
    void countLater(int cap = 0);
    QString segmentSql(const Segment &s, QVariantList *params) const;
    bool runCount(const QString &sql, const QVariantList &params, qint64 *n);
    void counted(qint64 n, bool ok, const QString &error, int cap = 0);
    void forgetRows();
    void fail(const QString &what) const;

    Connection &m_conn;
    QString m_select;
    QVariantList m_values;
    QString m_rowSelect; // rows made by key, when set
    KeyRows m_keyRows;
    QString m_keySelect;
    QVariantList m_keySelectValues;
    SqlCondition m_filter;
    QStringList m_fields;
    int m_keyColumn = 0;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_count = 0;
    bool m_valid = false;
    int m_countLaterFrom = 0;
    bool m_countKnown = true;
    bool m_countFailed = false;
    int m_countCap = 0;
    bool m_countCapped = false;     // the count stopped past m_countCap
    mutable bool m_pending = false; // the first rows and the count are still to read
    bool m_firstAside = false;
    std::shared_ptr<BackgroundCount::Reader> m_reader;
    bool m_readingAside = false; // the first rows are on their way (m_job)
    QList<QVariantList> m_head;  // the first rows, read in place of a count
    QList<int> m_headRanges;     // the range each of them was read from
    int m_rangeColumn = -1;
    QList<Range> m_ranges;
    mutable QList<KeyPart> m_parts; // their statements made as they are needed
    const KeyPart &part(int i) const;
    std::shared_ptr<BackgroundCount> m_job; // the background count running, if any
    // Since the rows were last read again: the database's commit mark (empty:
    // not told) and this connection's commits, then and at the last read.
    QString m_othersSeen;
    qint64 m_ownCommits = 0;
    mutable qint64 m_ownCommitsRead = 0;
    int m_blockSize = 100;
    int m_maxBlocks = 8;

    mutable QList<Block> m_blocks;       // most recently used first
    mutable QMap<int, Cursor> m_anchors; // row -> its sort value and key
    mutable QString m_lastError;
    mutable bool m_hadError = false;
    mutable bool m_columnsMoved = false; // rows of other columns were refused
    mutable qint64 m_queries = 0;
    qint64 m_counts = 0;
};

} // namespace vlt::db
