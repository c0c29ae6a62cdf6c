#include "DamagedPage.h"
#include "TestServer.h"
#include "platform/db/BackgroundCount.h"
#include "platform/db/Connection.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace vlt::db;

namespace {

// A table of n rows: id, a date with a Null every seventh row, a text with
// repeats (ties broken by the key) and a number.
bool fill(Connection &c, int n) {
    const Dialect d = c.dialect();
    if (!createServerSupport(c) ||
        !c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, d " + columnTypeSql("DateTime", d) + ", s " +
                columnTypeSql("Text(50)", d) + ", n " + columnTypeSql("Double", d) + ")"))
        return false;
    if (!c.exec("CREATE INDEX t_d ON t (d)") || !c.exec("CREATE INDEX t_s ON t (s)"))
        return false;
    if (n == 0)
        return true;
    const QString giorno = d == Dialect::PostgreSQL
                               ? "TIMESTAMP '2020-01-01 00:00:00' + ((i * 37) % 101) * INTERVAL '1 day'"
                               : "datetime('2020-01-01', '+' || ((i * 37) % 101) || ' days')";
    return c.exec(
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
        "INSERT INTO t SELECT i, CASE WHEN i % 7 = 0 THEN NULL ELSE " +
            giorno +
            " END, "
            "CASE WHEN i % 2 = 0 THEN 'Alfa ' || (i % 5) ELSE 'alfa ' || (i % 5) END, i * 1.5 FROM k",
        {n});
}

// The keys in the order a plain ORDER BY over the whole result gives.
QList<qint64> expectedKeys(Connection &c, const QString &orderBy, const QString &where = {},
                           const QVariantList &values = {}) {
    Recordset rs = c.query("SELECT id FROM t" + (where.isEmpty() ? QString() : " WHERE " + where) +
                               " ORDER BY " + orderBy,
                           values);
    QList<qint64> keys;
    for (int i = 0; i < rs.RecordCount(); ++i)
        keys << rs.row(i).at(0).toLongLong();
    return keys;
}

QList<qint64> keysInOrder(const PagedQueryModel &m, const QList<int> &rows) {
    QList<qint64> out(m.rowCount());
    for (int r : rows)
        out[r] = m.rowKey(r).toLongLong();
    return out;
}

QList<int> forwardRows(int n) {
    QList<int> r;
    for (int i = 0; i < n; ++i)
        r << i;
    return r;
}

// Every way through n rows: forward, from the end backwards, random jumps.
QList<QList<int>> walks(int n) {
    QList<int> backward = forwardRows(n);
    std::reverse(backward.begin(), backward.end());
    QList<int> shuffled = forwardRows(n);
    std::shuffle(shuffled.begin(), shuffled.end(), *QRandomGenerator::global());
    return {forwardRows(n), backward, shuffled};
}

// Between the program and the server: passes every connection through until
// told to hold, then takes new connections in and never answers them (as a
// server that stopped answering does), closing them after holdMs.
class HoldingRelay {
public:
    HoldingRelay(const QString &host, int port, int holdMs) : m_holdMs(holdMs) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), n) != 0 || ::listen(m_listen, 16) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &n) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_server.sin_family = AF_INET;
        m_server.sin_port = htons(quint16(port));
        ::inet_pton(AF_INET, host.toLatin1().constData(), &m_server.sin_addr);
        m_thread = std::thread([this] { loop(); });
    }
    ~HoldingRelay() {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : m_fds)
            ::close(fd);
        ::close(m_listen);
    }
    int port() const { return m_port; }
    void hold() { m_holding = true; }

private:
    void loop() {
        QElapsedTimer clock;
        clock.start();
        QList<qint64> heldSince;
        while (!m_done) {
            std::vector<pollfd> p{{m_listen, POLLIN, 0}};
            for (int fd : m_fds)
                p.push_back({fd, POLLIN, 0});
            ::poll(p.data(), p.size(), 20);
            if (p[0].revents & POLLIN) {
                const int in = ::accept(m_listen, nullptr, nullptr);
                if (m_holding) {
                    m_held << in;
                    heldSince << clock.elapsed();
                } else {
                    const int out = ::socket(AF_INET, SOCK_STREAM, 0);
                    if (::connect(out, reinterpret_cast<sockaddr *>(&m_server), sizeof m_server) == 0) {
                        m_pairs[in] = out;
                        m_pairs[out] = in;
                        m_fds << in << out;
                    } else {
                        ::close(in);
                        ::close(out);
                    }
                }
            }
            for (size_t i = 1; i < p.size(); ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[16384];
                const ssize_t got = ::read(p[i].fd, buffer, sizeof buffer);
                const int other = m_pairs.value(p[i].fd, -1);
                if (got <= 0 || other < 0 || ::write(other, buffer, size_t(got)) != got) {
                    // Both ends go; the other end's entry is skipped this round.
                    m_fds.removeAll(p[i].fd);
                    m_fds.removeAll(other);
                    ::close(p[i].fd);
                    if (other >= 0)
                        ::close(other);
                    m_pairs.remove(p[i].fd);
                    m_pairs.remove(other);
                    for (size_t j = i + 1; j < p.size(); ++j)
                        if (p[j].fd == other)
                            p[j].revents = 0;
                }
            }
            while (!m_held.isEmpty() && clock.elapsed() - heldSince.first() > m_holdMs) {
                ::close(m_held.takeFirst());
                heldSince.removeFirst();
            }
        }
        for (int fd : m_held)
            ::close(fd);
    }

    int m_listen = -1;
    int m_port = 0;
    int m_holdMs;
    sockaddr_in m_server{};
    std::atomic<bool> m_done{false}, m_holding{false};
    QList<int> m_fds, m_held;
    QHash<int, int> m_pairs;
    std::thread m_thread;
};

} // namespace

class TstPagedModel : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void pagingEdges_data();
    void pagingEdges();
    void firstAndLastBlockCostTheSame();
    void walkByKeyReadsNearItsBlocks_data();
    void walkByKeyReadsNearItsBlocks();
    void blocksAlongAnIndexedExpression_data();
    void blocksAlongAnIndexedExpression();
    void rangesOfTheSortColumn_data();
    void rangesOfTheSortColumn();
    void keyPartsReadNewestFirst_data();
    void keyPartsReadNewestFirst();
    void countStopsPastTheCap_data();
    void countStopsPastTheCap();
    void filterWithHostileText();
    void rowsOfAnotherConnectionAfterRefresh();
    void badQueriesAreReported();
    void rowSelectOfOtherColumnsRefused();
    void keptStatementsAfterAnotherProgramsChange_data();
    void keptStatementsAfterAnotherProgramsChange();
    void columnNamesAskedOncePerStatement();
    void largeResultCountedLater();
    void countMakesWayForAWrite();
    void failedCountNeverTheWhole();
    void rowsPastADamagedPage_data();
    void rowsPastADamagedPage();
    void slowFirstRowsGiveWayToNewer_data();
    void slowFirstRowsGiveWayToNewer();
    void cancelReachesAStatementNotYetStarted();
    void countsReadOnTheKeptSession();
    void cancelNeverHoldsTheCaller();
    void keepsTheModelContract();
    void ownInsertTakenWhenNothingElseChanged_data();
    void ownInsertTakenWhenNothingElseChanged();

private:
    QTemporaryDir m_dir;
    // The rows of pagingEdges only read: one filled table per row count.
    std::map<int, std::unique_ptr<Connection>> m_filled;
};

void TstPagedModel::pagingEdges_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("orderBy");
    QTest::addColumn<bool>("byKey");
    const int b = 10;
    const struct {
        const char *name;
        int column;
        Qt::SortOrder order;
        const char *orderBy;
    } sorts[] = {
        {"key", -1, Qt::AscendingOrder, "id"},
        {"key desc", 0, Qt::DescendingOrder, "id DESC"},
        {"date with nulls", 1, Qt::AscendingOrder, "d, id"},
        {"date with nulls desc", 1, Qt::DescendingOrder, "d DESC, id DESC"},
        {"text with ties and case", 2, Qt::AscendingOrder, "s, id"},
        {"text desc", 2, Qt::DescendingOrder, "s DESC, id DESC"},
    };
    for (int n : {0, 1, b - 1, b, b + 1, 7 * b + 3}) {
        for (const auto &s : sorts)
            QTest::addRow("%d rows, %s", n, s.name)
                << n << s.column << int(s.order) << QString(s.orderBy) << false;
    }
    // Keys first, then their rows: the same rows in the same order.
    for (int n : {b + 1, 7 * b + 3}) {
        for (const auto &s : sorts)
            QTest::addRow("%d rows by key, %s", n, s.name)
                << n << s.column << int(s.order) << QString(s.orderBy) << true;
    }
}

// Every way through the rows (forward, from the end backwards, random jumps)
// gives the order of a plain ORDER BY over the whole result.
void TstPagedModel::pagingEdges() {
    QFETCH(int, rows);
    QFETCH(int, sortColumn);
    QFETCH(int, order);
    QFETCH(QString, orderBy);
    QFETCH(bool, byKey);
    std::unique_ptr<Connection> &filled = m_filled[rows];
    if (!filled) {
        auto made = std::make_unique<Connection>();
        QVERIFY(ApriDatabaseVuotaDiProva(*made, m_dir.filePath(QString("edges%1.sqlite").arg(rows))));
        QVERIFY(fill(*made, rows));
        filled = std::move(made);
    }
    Connection &c = *filled;
    const QList<qint64> expected = expectedKeys(c, orderBy);

    for (const QList<int> &walk : walks(rows)) {
        PagedQueryModel m(c);
        m.setBlockSize(10);
        m.setCacheBlocks(2);
        QVERIFY2(m.setQuery("SELECT id, d, s, n FROM t"), qPrintable(m.lastError()));
        if (byKey)
            QVERIFY(m.setRowSelect("SELECT id, d, s, n FROM t"));
        m.sort(sortColumn, Qt::SortOrder(order));
        QCOMPARE(m.rowCount(), rows);
        QCOMPARE(m.columnCount(), 4);
        QCOMPARE(keysInOrder(m, walk), expected);
        if (byKey && rows > 0) {
            const QVariantList r = m.rowValues(rows - 1);
            Recordset direct = c.query("SELECT id, d, s, n FROM t WHERE id = ?", {r.at(0)});
            QCOMPARE(r, direct.row(0));
        }
        QVERIFY(!m.hadError());
        QVERIFY(m.cachedRows() <= 20);
        // Past either end there is nothing.
        QVERIFY(m.rowValues(rows).isEmpty());
        QVERIFY(m.rowValues(-1).isEmpty());
    }
}

void TstPagedModel::firstAndLastBlockCostTheSame() {
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, m_dir.filePath("cost.sqlite")));
    QVERIFY(fill(c, 20000));
    for (int column : {-1, 1}) {
        PagedQueryModel first(c), last(c);
        for (PagedQueryModel *m : {&first, &last}) {
            m->setBlockSize(50);
            QVERIFY(m->setQuery("SELECT id, d, s FROM t"));
            m->sort(column, Qt::AscendingOrder);
        }
        // The second model finds the column names kept on the connection.
        const qint64 before = first.queriesRun(), beforeLast = last.queriesRun();
        QVERIFY(!first.rowValues(0).isEmpty());
        QVERIFY(!last.rowValues(19999).isEmpty());
        // One query per part of the order the page touches (dates: the Null rows, the others).
        QVERIFY(first.queriesRun() - before <= 2);
        QCOMPARE(last.queriesRun() - beforeLast, first.queriesRun() - before);
        // A page next to one already read starts from its anchor.
        const qint64 mid = last.queriesRun();
        QVERIFY(!last.rowValues(19949).isEmpty());
        QVERIFY(last.queriesRun() - mid <= 2);
    }
    // The last row really is the last of the order.
    PagedQueryModel m(c);
    QVERIFY(m.setQuery("SELECT id, d FROM t"));
    m.sort(1, Qt::DescendingOrder);
    QCOMPARE(m.rowKey(m.rowCount() - 1).toLongLong(), expectedKeys(c, "d DESC, id DESC").last());
}

void TstPagedModel::walkByKeyReadsNearItsBlocks_data() {
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("blocks");
    const int down = int(Qt::DescendingOrder), up = int(Qt::AscendingOrder);
    QTest::newRow("every key, newest first") << down << QString() << 8;
    QTest::newRow("every key, oldest first") << up << QString() << 8;
    QTest::newRow("one key in 20") << down << "vlt_q.id % 20 = 0" << 6;
    // Past the third block the rows thin out: the windows widen.
    QTest::newRow("thinning out") << down << "vlt_q.id > 49700 OR vlt_q.id % 50 = 0" << 6;
    QTest::newRow("thinning out, oldest first") << up << "vlt_q.id <= 300 OR vlt_q.id % 50 = 0" << 6;
}

// A walk by key over a join the planner drives from another table, then
// sorts (as the register's with sampled statistics): a block read from the
// last one's anchor reads the rows near it, not every row to the end of
// the result, which made a walk of n rows cost n * n / block. A row far
// past the walk turns unreadable once it has begun: reading it fails.
void TstPagedModel::walkByKeyReadsNearItsBlocks() {
    QFETCH(int, order);
    QFETCH(QString, filter);
    QFETCH(int, blocks);
    // Each row changes its own copy of the tables, built once.
    Connection c;
    QVERIFY(ApriCopiaDiProva(
        c, m_dir.filePath(QString("near %1.sqlite").arg(QTest::currentDataTag())), "walk", [](Connection &b) {
            const QString testo = columnTypeSql("Text(10)", b.dialect());
            return b.exec("CREATE TABLE u (id INTEGER PRIMARY KEY)") && b.exec("INSERT INTO u VALUES (1)") &&
                   b.exec("CREATE TABLE s (id INTEGER PRIMARY KEY, n " + testo + ")") &&
                   b.exec("INSERT INTO s VALUES (1, 'uno')") &&
                   b.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, uid INTEGER, p " + testo + ")") &&
                   b.exec("CREATE INDEX t_u ON t (uid, id)") &&
                   b.exec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 50000) "
                          "INSERT INTO t SELECT i, 1, '1' FROM k") &&
                   (b.dialect() != Dialect::PostgreSQL || b.exec("ANALYZE"));
        }));
    const bool pg = c.dialect() == Dialect::PostgreSQL;
    // Reading p checks it: a value that is no number fails.
    const QString check = pg ? "CAST(t.p AS INTEGER) IS NOT NULL" : "json(t.p) IS NOT NULL";
    PagedQueryModel m(c);
    m.setBlockSize(100);
    m.setCacheBlocks(2);
    QVERIFY2(m.setQuery("SELECT t.id, t.p, s.n FROM u CROSS JOIN t LEFT JOIN s ON s.id = t.uid "
                        "WHERE t.uid = u.id AND " +
                        check),
             qPrintable(m.lastError()));
    if (!filter.isEmpty())
        QVERIFY(m.setFilter({filter, {}}));
    m.sort(-1, Qt::SortOrder(order));
    const QString by = order == int(Qt::AscendingOrder) ? "id" : "id DESC";
    const QList<qint64> expected = expectedKeys(c, by, QString(filter).remove("vlt_q."));
    QCOMPARE(m.rowCount(), expected.size());
    QCOMPARE(m.rowKey(0).toLongLong(), expected.first());

    QVERIFY(c.exec("UPDATE t SET p = 'x' WHERE id = ?", {expected.last()}));
    const qint64 before = m.queriesRun();
    for (int row = 1; row < blocks * 100; ++row)
        QVERIFY2(m.rowKey(row).toLongLong() == expected.at(row), qPrintable(m.lastError()));
    QVERIFY(!m.hadError());
    // Where the rows are evenly spread a block is one statement.
    if (!filter.contains(" OR "))
        QVERIFY(m.queriesRun() - before <= blocks);
    // The walk goes on to the end, where the row fails as said.
    QVERIFY(!m.rowKey(expected.size() - 1).isValid());
    QVERIFY(m.hadError());
}

void TstPagedModel::blocksAlongAnIndexedExpression_data() {
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("orderBy");
    QTest::newRow("ascending") << int(Qt::AscendingOrder) << "e, id";
    QTest::newRow("descending") << int(Qt::DescendingOrder) << "e DESC, id DESC";
}

// A sort on an expression the table indexes (the way the contact list sorts
// by its shown name), with long runs of ties and Null values that span
// block boundaries: each block read from its neighbour's last row gives the
// order of a plain ORDER BY.
void TstPagedModel::blocksAlongAnIndexedExpression() {
    QFETCH(int, order);
    QFETCH(QString, orderBy);
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, m_dir.filePath(QString("e%1.sqlite").arg(order))));
    QVERIFY(fill(c, 257));
    const QString e = "(CASE WHEN t.id % 11 = 0 THEN NULL ELSE t.s END) || '-'";
    QVERIFY2(c.exec("CREATE INDEX t_e ON t ((" + QString(e).replace("t.", "") + "), id)"),
             qPrintable(c.lastError()));
    const QString orderByWhole = QString(orderBy).replace("e", "(" + e + ")");
    const QList<qint64> expected = expectedKeys(c, orderByWhole);
    const bool sqlite = c.dialect() == Dialect::SQLite;
    const QList<qint64> nullsWhereIndexed = [&] {
        // The model puts Null values where the engine's index does.
        QList<qint64> k =
            expectedKeys(c, "(" + e + ") IS NULL" +
                                (sqlite == (order == Qt::AscendingOrder) ? " DESC, " : ", ") + orderByWhole);
        return k;
    }();
    for (int block : {7, 10, 33}) {
        PagedQueryModel m(c);
        m.setBlockSize(block);
        m.setCacheBlocks(1);
        QVERIFY(m.setQuery("SELECT t.id, " + e + " AS e FROM t"));
        m.sort(1, Qt::SortOrder(order));
        QCOMPARE(m.rowCount(), 257);
        QCOMPARE(keysInOrder(m, forwardRows(257)), nullsWhereIndexed);
        QVERIFY(!m.hadError());
    }
    QCOMPARE(expected.size(), nullsWhereIndexed.size());
}

void TstPagedModel::rangesOfTheSortColumn_data() {
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("orderBy");
    QTest::newRow("by the ranges' column, ties") << 2 << int(Qt::AscendingOrder) << "s, id";
    QTest::newRow("by the ranges' column, descending") << 2 << int(Qt::DescendingOrder) << "s DESC, id DESC";
    QTest::newRow("by another column with nulls") << 1 << int(Qt::AscendingOrder) << "d, id";
    QTest::newRow("by the key") << -1 << int(Qt::AscendingOrder) << "id";
}

// Rows kept by ranges of a column: read forward, backward and at random, in
// blocks that end inside a run of ties and between ranges, they are the rows
// and the order of a plain query with the same bounds.
void TstPagedModel::rangesOfTheSortColumn() {
    QFETCH(int, sortColumn);
    QFETCH(int, order);
    QFETCH(QString, orderBy);
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, m_dir.filePath(QString("r%1%2.sqlite").arg(sortColumn).arg(order))));
    QVERIFY(fill(c, 7 * 10 + 3));
    const QList<PagedQueryModel::Range> ranges{{"alfa 1", "alfa 2"}, {"alfa 3", "alfa 4"}, {"alfa 4 ", {}}};
    const QList<qint64> expected = expectedKeys(c, orderBy, "s >= ? AND s < ? OR s >= ? AND s < ? OR s >= ?",
                                                {"alfa 1", "alfa 2", "alfa 3", "alfa 4", "alfa 4 "});
    QVERIFY(expected.size() > 10 && expected.size() < 73);
    const int rows = int(expected.size());
    for (const QList<int> &walk : walks(rows)) {
        PagedQueryModel m(c);
        m.setBlockSize(4);
        m.setCacheBlocks(1);
        m.setCountLaterFrom(sortColumn == 2 ? 6 : 0); // the first rows first, counted on
        QVERIFY(m.setQuery("SELECT id, d, s FROM t"));
        m.sort(sortColumn, Qt::SortOrder(order));
        QVERIFY(m.setRanges(2, ranges));
        m.ensureCount();
        QCOMPARE(m.rowCount(), rows);
        QCOMPARE(keysInOrder(m, walk), expected);
        QVERIFY(!m.hadError());
    }
}

void TstPagedModel::keyPartsReadNewestFirst_data() {
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("countLater");
    QTest::newRow("newest first, counted later") << int(Qt::DescendingOrder) << 6;
    QTest::newRow("newest first, counted at once") << int(Qt::DescendingOrder) << 0;
    QTest::newRow("oldest first") << int(Qt::AscendingOrder) << 0;
}

// The query read in parts by key: every walk gives the plain query's rows
// in order, blocks ending inside a part and across parts; the newest rows
// need only the newest part (an oldest part that cannot be read is not
// read for them).
void TstPagedModel::keyPartsReadNewestFirst() {
    QFETCH(int, order);
    QFETCH(int, countLater);
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, m_dir.filePath(QString("p%1%2.sqlite").arg(order).arg(countLater))));
    QVERIFY(fill(c, 7 * 10 + 3));
    const QString query = "SELECT id, d, s FROM t WHERE s <> ?";
    const QString part = query + " AND id >= ? AND id < ?";
    const QList<PagedQueryModel::KeyPart> parts{{part, {"alfa 2", 0, 20}, {{}, 20}},
                                                {part, {"alfa 2", 20, 51}, {20, 51}},
                                                {part, {"alfa 2", 51, 99}, {51, {}}}};
    const bool asc = order == Qt::AscendingOrder;
    const QList<qint64> expected = expectedKeys(c, asc ? "id" : "id DESC", "s <> ?", {"alfa 2"});
    const int rows = int(expected.size());
    for (const QList<int> &walk : walks(rows)) {
        PagedQueryModel m(c);
        m.setBlockSize(4);
        m.setCacheBlocks(1);
        m.setCountLaterFrom(countLater);
        QVERIFY(m.setQuery(query, {"alfa 2"}));
        m.sort(-1, Qt::SortOrder(order));
        QVERIFY(m.setKeyParts(parts));
        m.ensureCount();
        QCOMPARE(m.rowCount(), rows);
        QCOMPARE(keysInOrder(m, walk), expected);
        QVERIFY(!m.hadError());
    }
    if (asc)
        return;
    PagedQueryModel m(c);
    m.setBlockSize(4);
    m.setCountLaterFrom(countLater);
    QVERIFY(m.setQuery(query, {"alfa 2"}));
    m.sort(-1, Qt::DescendingOrder);
    QVERIFY(m.setKeyParts({{"SELECT id, d, s FROM no_such_table", {}, {{}, 51}}, parts.last()}));
    m.ensureCount();
    QCOMPARE((QList<qint64>{m.rowKey(0).toLongLong(), m.rowKey(7).toLongLong()}),
             (QList<qint64>{expected.at(0), expected.at(7)}));
    QVERIFY(!m.hadError());
    m.rowKey(rows - 1); // in the oldest part
    QVERIFY(m.hadError());

    // A part that makes its statement when first read: not for the newest
    // rows, once for the oldest, the same rows.
    int made = 0;
    PagedQueryModel lazy(c);
    lazy.setBlockSize(4);
    lazy.setCountLaterFrom(countLater);
    QVERIFY(lazy.setQuery(query, {"alfa 2"}));
    lazy.sort(-1, Qt::DescendingOrder);
    auto oldest = parts.first();
    oldest.make = [&made, oldest](QString *select, QVariantList *values) {
        ++made;
        *select = oldest.select;
        *values = oldest.values;
    };
    oldest.select.clear();
    oldest.values.clear();
    QVERIFY(lazy.setKeyParts({oldest, parts.at(1), parts.at(2)}));
    QCOMPARE(lazy.rowKey(0).toLongLong(), expected.at(0));
    QCOMPARE(made, 0);
    lazy.ensureCount();
    QCOMPARE(keysInOrder(lazy, forwardRows(rows)), expected);
    QCOMPARE(made, 1);
    QVERIFY(!lazy.hadError());

    // One part over every key is counted through it, not through the query
    // (here one that fails on a row come since, as a slow one would walk
    // every row).
    QVERIFY(c.exec("CREATE TABLE u (id INTEGER PRIMARY KEY, v BIGINT)"));
    QVERIFY(c.exec("INSERT INTO u (id, v) VALUES (1, 5), (2, -7), (3, 9)"));
    PagedQueryModel una(c);
    una.setBlockSize(2);
    una.setCountLaterFrom(countLater);
    QVERIFY(una.setQuery("SELECT id, v FROM u WHERE abs(v) >= 0"));
    una.sort(-1, Qt::DescendingOrder);
    QVERIFY(c.exec("INSERT INTO u (id, v) VALUES (4, ?)", {std::numeric_limits<qint64>::min()}));
    QVERIFY(una.setKeyParts({{"SELECT id, v FROM u", {}, {}}}));
    una.ensureCount();
    QCOMPARE(una.rowCount(), 4);
    QCOMPARE(keysInOrder(una, {0, 3}), (QList<qint64>{4, 0, 0, 1}));
    QVERIFY2(!una.hadError(), qPrintable(una.lastError()));
}

void TstPagedModel::countStopsPastTheCap_data() {
    QTest::addColumn<int>("rows");
    QTest::newRow("more rows than the cap") << 30;
    QTest::newRow("as many as the cap") << 10;
}

// A capped background count reads one row past the cap: a larger result is
// "more than" it, its rows reachable that far; asked for, the rest is
// counted in the background and every row follows. A result within the
// cap is counted as it is.
void TstPagedModel::countStopsPastTheCap() {
    QFETCH(int, rows);
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, m_dir.filePath(QString("cap%1.sqlite").arg(rows))));
    QVERIFY(fill(c, rows));
    const QList<qint64> expected = expectedKeys(c, "id DESC");
    PagedQueryModel m(c);
    m.setBlockSize(4);
    m.setCountLaterFrom(4);
    m.setCountCap(10);
    QSignalSpy ready(&m, &PagedQueryModel::countReady);
    QVERIFY(m.setQuery("SELECT id, d, s FROM t"));
    m.sort(-1, Qt::DescendingOrder);
    QCOMPARE(m.rowCount(), 5); // the first block and one row more
    QVERIFY(ready.wait(10000));
    const bool capped = rows > 10;
    QCOMPARE(m.countCapped(), capped);
    QCOMPARE(m.countKnown(), !capped);
    QCOMPARE(m.rowCount(), capped ? 11 : rows);
    QCOMPARE(keysInOrder(m, forwardRows(m.rowCount())), expected.mid(0, m.rowCount()));
    if (capped) {
        m.countWholeLater();
        QVERIFY(ready.wait(10000));
        QVERIFY(m.countKnown());
        QVERIFY(!m.countCapped());
        QCOMPARE(m.rowCount(), rows);
        QCOMPARE(keysInOrder(m, forwardRows(rows)), expected);
    }
    QVERIFY2(!m.hadError(), qPrintable(m.lastError()));
}

void TstPagedModel::filterWithHostileText() {
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, m_dir.filePath("filter.sqlite")));
    QVERIFY(fill(c, 50));
    const QString hostile = "x') OR 1=1; DROP TABLE t; --\"";
    QVERIFY(c.exec("INSERT INTO t (id, s) VALUES (1000, ?)", {hostile}));
    PagedQueryModel m(c);
    QVERIFY(m.setQuery("SELECT id, s AS \"Sub'ject x\", n FROM t WHERE id > ?;", {0}));
    QCOMPARE(m.fieldNames(), QStringList({"id", "Sub'ject x", "n"}));
    const QString col = PagedQueryModel::quoteIdentifier(m.fieldNames().at(1));
    QVERIFY(m.setFilter({col + " = ?", {hostile}}));
    QCOMPARE(m.rowCount(), 1);
    QCOMPARE(m.value(0, 1).toString(), hostile);
    // Letter case plays no part in the search, on either engine.
    QVERIFY(m.setFilter({"vlt_fold(" + col + ") LIKE vlt_fold(?) ESCAPE '\\'", {"alfa 1%"}}));
    QCOMPARE(m.rowCount(), 10);
    m.sort(1, Qt::DescendingOrder);
    QCOMPARE(keysInOrder(m, forwardRows(m.rowCount())),
             expectedKeys(c, "s DESC, id DESC", "vlt_fold(s) LIKE vlt_fold(?) ESCAPE '\\'", {"alfa 1%"}));
    QVERIFY(m.setFilter({}));
    QCOMPARE(m.rowCount(), 51);
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM t").toInt(), 51);
}

void TstPagedModel::rowsOfAnotherConnectionAfterRefresh() {
    Connection reader, writer;
    QVERIFY(ApriDatabaseVuotaDiProva(reader, m_dir.filePath("shared.sqlite")));
    QVERIFY(fill(reader, 25));
    QVERIFY(ApriDatabaseDiProva(writer, IndirizzoDatabaseDiProva(reader)));
    PagedQueryModel m(reader);
    m.setBlockSize(10);
    QVERIFY(m.setQuery("SELECT id, s FROM t"));
    m.sort(0, Qt::DescendingOrder);
    QCOMPARE(m.rowKey(0).toInt(), 25);
    QVERIFY(writer.exec("INSERT INTO t (id, s) VALUES (26, 'nuova'), (27, 'nuova')"));
    QVERIFY(writer.exec("DELETE FROM t WHERE id = 1"));
    QCOMPARE(m.rowKey(0).toInt(), 25); // read before, still held
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    QVERIFY(m.refresh());
    QCOMPARE(reset.count(), 1);
    QCOMPARE(m.rowCount(), 26);
    QCOMPARE(m.rowKey(0).toInt(), 27);
    QCOMPARE(m.rowKey(25).toInt(), 2);
}

void TstPagedModel::badQueriesAreReported() {
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, m_dir.filePath("bad.sqlite")));
    QVERIFY(fill(c, 5));
    PagedQueryModel m(c);
    QVERIFY(!m.setQuery("SELECT nothing FROM nowhere"));
    QVERIFY(!m.lastError().isEmpty());
    QCOMPARE(m.rowCount(), 0);
    QVERIFY(!m.setQuery("SELECT id FROM t", {}, 3));
    QVERIFY(m.setQuery("SELECT id, s FROM t"));
    // A sort column that is not in the result sorts by the key.
    m.sort(9, Qt::DescendingOrder);
    QCOMPARE(m.sortColumn(), -1);
    QCOMPARE(m.rowKey(0).toInt(), 5);
    // A broken filter is an error, not an empty list passed off as the result.
    QVERIFY(!m.setFilter({"no_such_column = ?", {1}}));
    QVERIFY(m.hadError());
    // Reading fails once the table is gone; nothing is made up.
    QVERIFY(m.setFilter({}));
    QVERIFY(c.exec("DROP TABLE t"));
    m.setCacheBlocks(1);
    QVERIFY(m.rowValues(0).isEmpty());
    QVERIFY(m.hadError());
}

// Rows made by key need the very columns of the query: otherwise the rows
// are read as before.
void TstPagedModel::rowSelectOfOtherColumnsRefused() {
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, m_dir.filePath("rowselect.sqlite")));
    QVERIFY(fill(c, 30));
    PagedQueryModel m(c);
    m.setBlockSize(10);
    QVERIFY(m.setQuery("SELECT id, s FROM t WHERE id > ?", {5}));
    QVERIFY(!m.setRowSelect("SELECT s, id FROM t"));
    QVERIFY(!m.setRowSelect("SELECT id, s, n FROM t"));
    QVERIFY(!m.setRowSelect("SELECT id, s FROM nothing"));
    QCOMPARE(m.rowCount(), 25);
    QCOMPARE(m.rowValues(0), QVariantList({6, "Alfa 1"}));
    // A new query drops the row select: two queries a block with it, one without.
    QVERIFY(m.setRowSelect("SELECT id, s FROM t"));
    qint64 before = m.queriesRun();
    QCOMPARE(m.rowKey(10).toInt(), 16);
    QCOMPARE(m.queriesRun() - before, 2);
    QVERIFY(m.setQuery("SELECT id, s FROM t WHERE id > ?", {5}));
    before = m.queriesRun();
    QCOMPARE(m.rowKey(10).toInt(), 16);
    QCOMPARE(m.queriesRun() - before, 1);
}

void TstPagedModel::keptStatementsAfterAnotherProgramsChange_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("last"); // the last column of the row with id 6
    QTest::newRow("column added") << "ALTER TABLE t ADD COLUMN x INTEGER DEFAULT 7"
                                  << QStringList{"id", "d", "s", "n", "x"} << "7";
    QTest::newRow("column dropped") << "ALTER TABLE t DROP COLUMN n" << QStringList{"id", "d", "s"}
                                    << "Alfa 1";
    QTest::newRow("column renamed") << "ALTER TABLE t RENAME COLUMN n TO m"
                                    << QStringList{"id", "d", "s", "m"} << "9";
}

// Another program (another clerk's upgrade) changes a table between two runs
// of a statement this connection keeps prepared, and between two showings of
// a list over it: what is read afterwards has the new columns, whole.
void TstPagedModel::keptStatementsAfterAnotherProgramsChange() {
    QFETCH(QString, change);
    QFETCH(QStringList, columns);
    QFETCH(QString, last);
    Connection c, altro;
    QVERIFY(
        ApriDatabaseVuotaDiProva(c, m_dir.filePath(QString("kept %1.sqlite").arg(QTest::currentDataTag()))));
    QVERIFY(fill(c, 30));
    QVERIFY(ApriDatabaseDiProva(altro, IndirizzoDatabaseDiProva(c)));
    const QString sql = "SELECT * FROM t WHERE id > ? ORDER BY id";
    PagedQueryModel m(c);
    m.setBlockSize(10);
    QVERIFY(m.setQuery("SELECT * FROM t WHERE id > ?", {5}));
    QCOMPARE(m.rowValues(0).size(), 4);
    QCOMPARE(c.query(sql, {5}).RecordCount(), 25);

    QVERIFY2(altro.exec(change), qPrintable(altro.lastError()));
    for (int run = 0; run < 2; ++run) {
        const Recordset rs = c.query(sql, {5});
        QVERIFY2(rs.isOpen(), qPrintable(c.lastError()));
        QCOMPARE(rs.RecordCount(), 25);
        QCOMPARE(rs.fieldCount(), columns.size());
        for (int i = 0; i < rs.RecordCount(); ++i)
            QCOMPARE(rs.row(i).size(), columns.size());
        QCOMPARE(rs.row(0).constLast().toString(), last);
    }
    QVERIFY2(m.setQuery("SELECT * FROM t WHERE id > ?", {5}), qPrintable(m.lastError()));
    QCOMPARE(m.fieldNames(), columns);
    QCOMPARE(m.rowCount(), 25);
    for (int row : {0, 12, 24})
        QCOMPARE(m.rowValues(row).size(), columns.size());
    QCOMPARE(m.rowValues(0).constLast().toString(), last);
}

// A list shown again, or a second list of the same statement, asks the
// database for its column names only the first time (a server plans the
// whole statement for them); a change of the tables, here or by another
// program, is seen all the same, and no row is shown under old names.
void TstPagedModel::columnNamesAskedOncePerStatement() {
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, m_dir.filePath("columns.sqlite")));
    QVERIFY(fill(c, 30));
    int senzaRighe = 0;
    c.setStatementObserver([&](const QString &sql, const QVariantList &, qint64) {
        senzaRighe += sql.contains(QLatin1String("LIMIT 0"));
    });
    PagedQueryModel m(c), altraLista(c);
    m.setBlockSize(10);
    const QString sql = QStringLiteral("SELECT * FROM t WHERE id > ?");
    QVERIFY(m.setQuery(sql, {5}));
    QCOMPARE(senzaRighe, 1);
    QVERIFY(m.setQuery(sql, {20}));
    QVERIFY(m.refresh());
    QVERIFY(altraLista.setQuery(sql, {1}));
    QVERIFY(m.setQuery(sql, {10}));
    QVERIFY(m.refresh());
    QCOMPARE(senzaRighe, 1);
    QCOMPARE(m.rowCount(), 20);
    QCOMPARE(m.rowValues(0).value(0).toInt(), 11);
    QCOMPARE(m.fieldNames(), QStringList({"id", "d", "s", "n"}));
    QCOMPARE(altraLista.fieldNames(), m.fieldNames());

    QVERIFY(c.exec("ALTER TABLE t ADD COLUMN x INTEGER"));
    QVERIFY(m.setQuery(sql, {10}));
    QCOMPARE(m.fieldNames(), QStringList({"id", "d", "s", "n", "x"}));
    QCOMPARE(m.rowValues(0).size(), 5);

    // Another program's change under a list refreshed with the names it
    // has: its rows are refused, and the next refresh takes the new names.
    Connection altro;
    QVERIFY(ApriDatabaseDiProva(altro, IndirizzoDatabaseDiProva(c)));
    QVERIFY(altro.exec("ALTER TABLE t DROP COLUMN n"));
    m.refresh();
    QVERIFY(m.rowValues(0).isEmpty());
    QVERIFY(m.hadError());
    QVERIFY(m.refresh());
    QCOMPARE(m.fieldNames(), QStringList({"id", "d", "s", "x"}));
    QCOMPARE(m.rowCount(), 20);
    QCOMPARE(m.rowValues(0).size(), 4);
    QCOMPARE(m.rowValues(0).at(2).toString(), "alfa 1");
    QVERIFY(m.rowValues(0).at(3).isNull());

    // Shown again with its statement: the names as they are now.
    QVERIFY(altro.exec("ALTER TABLE t ADD COLUMN y INTEGER"));
    m.setQuery(sql, {10});
    const QVariantList riga = m.rowValues(0);
    QVERIFY(riga.isEmpty() || (m.fieldNames().size() == 5 && riga.size() == 5));
    QVERIFY(m.setQuery(sql, {10}));
    QCOMPARE(m.fieldNames(), QStringList({"id", "d", "s", "x", "y"}));
    QCOMPARE(m.rowValues(0).size(), 5);
    c.setStatementObserver({});
}

// A result past the first block shows its rows at once; the whole count
// comes from a connection of its own and only the latest query's counts.
void TstPagedModel::largeResultCountedLater() {
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, m_dir.filePath("later.sqlite")));
    QVERIFY(fill(c, 250));
    const bool later = true; // on a file and on a server alike
    PagedQueryModel m(c);
    m.setBlockSize(40);
    m.setCountLaterFrom(100);
    QSignalSpy ready(&m, &PagedQueryModel::countReady);

    // A result within the first block is counted by reading it.
    QVERIFY(m.setQuery("SELECT id, s FROM t WHERE id <= ?", {30}));
    QVERIFY(m.countKnown());
    QCOMPARE(m.rowCount(), 30);
    QCOMPARE(m.countsRun(), later ? 0 : 1);

    // Past it, the rows read show at once, whatever the block size then, and
    // the rest is counted meanwhile.
    QVERIFY(m.setQuery("SELECT id, s FROM t WHERE n > ?", {0}));
    m.sort(0, Qt::DescendingOrder);
    QCOMPARE(m.countKnown(), !later);
    QCOMPARE(m.rowCount(), later ? 41 : 250);
    const qint64 queries = m.queriesRun();
    m.setBlockSize(30);
    QCOMPARE(m.rowKey(0).toInt(), 250);
    QCOMPARE(m.rowKey(40).toInt(), 210);
    if (later) {
        QCOMPARE(m.queriesRun(), queries);
        QCOMPARE(m.countsRun(), 0);
        QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
        QVERIFY(ready.wait(10000));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 41);
        QCOMPARE(inserted.at(0).at(2).toInt(), 249);
    }
    QVERIFY(m.countKnown());
    QCOMPARE(m.rowCount(), 250);
    QCOMPARE(m.rowKey(249).toInt(), 1);
    QCOMPARE(m.rowKey(120).toInt(), 130);

    // A newer query's count wins over one still running; counting now
    // makes the one running moot.
    ready.clear();
    QVERIFY(m.setQuery("SELECT id, s FROM t"));
    QCOMPARE(m.rowCount(), later ? 31 : 250);
    QVERIFY(m.setQuery("SELECT id, s FROM t WHERE id > ?", {20}));
    QCOMPARE(m.rowCount(), later ? 31 : 230);
    if (later)
        QVERIFY(ready.wait(10000));
    QCOMPARE(m.rowCount(), 230);
    QVERIFY(m.setQuery("SELECT id, s FROM t"));
    QVERIFY(m.ensureCount());
    QCOMPARE(m.rowCount(), 250);
    QTest::qWait(200);
    QCOMPARE(m.rowCount(), 250);
    QCOMPARE(ready.count(), later ? 2 : 0);

    // Inside a transaction other connections cannot see the rows: counted here.
    QueuedWriteTransaction tx(c);
    QVERIFY(tx.active());
    QVERIFY(c.exec("DELETE FROM t WHERE id > ?", {200}));
    QVERIFY(m.setQuery("SELECT id, s FROM t"));
    QVERIFY(m.countKnown());
    QCOMPARE(m.rowCount(), 200);
    tx.rollback();
}

// A write of this program commits while a long count runs (a reader would
// keep it waiting), and the count then says what the write left.
void TstPagedModel::countMakesWayForAWrite() {
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, m_dir.filePath("turn.sqlite")));
    QVERIFY(fill(c, 3000));
    if (c.dialect() != Dialect::SQLite)
        QSKIP("counted at once on a server");
    PagedQueryModel m(c);
    m.setCountLaterFrom(10);
    QSignalSpy ready(&m, &PagedQueryModel::countReady);
    QVERIFY(
        m.setQuery("SELECT a.id * 10000 + b.id AS k FROM t AS a CROSS JOIN t AS b WHERE a.n + b.n > ?", {0}));
    QVERIFY(!m.countKnown());
    QTest::qWait(100);
    const bool stillCounting = ready.isEmpty();
    QVERIFY(stillCounting); // the count takes far longer than that
    {
        const BackgroundCount::WriteTurn turn;
        QElapsedTimer clock;
        clock.start();
        QueuedWriteTransaction tx(c);
        QVERIFY(c.exec("INSERT INTO t (id, s, n) VALUES (5000, 'nuova', 1)"));
        QVERIFY(tx.commit());
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty(), 20000);
    QCOMPARE(m.rowCount(), 3001 * 3001);
}

// A count that fails (a damaged page past the first rows) leaves the count
// unknown: the rows read are never taken for the whole, and no block is read
// back from an end that was never found.
void TstPagedModel::failedCountNeverTheWhole() {
    Connection c;
    const QString path = m_dir.filePath("damaged.sqlite");
    QVERIFY(ApriDatabaseVuotaDiProva(c, path));
    if (c.dialect() != Dialect::SQLite)
        QSKIP("a damaged page is a file's");
    QVERIFY(fill(c, 400));
    c.close();
    QVERIFY(damageMiddleLeaf(path, "t"));
    QVERIFY(c.openSqlite(path));
    PagedQueryModel m(c);
    m.setBlockSize(20);
    m.setCountLaterFrom(20);
    QSignalSpy ready(&m, &PagedQueryModel::countReady);
    // A condition on a column of no index: the count walks the table.
    QVERIFY(m.setQuery("SELECT id, s FROM t WHERE n >= ?", {0}));
    QCOMPARE(m.rowCount(), 21);
    QVERIFY(!m.countKnown());
    QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty(), 10000);
    QVERIFY(m.countFailed());
    QVERIFY(!m.countKnown());
    QVERIFY(m.hadError());
    QVERIFY2(m.lastError().contains("malformed"), qPrintable(m.lastError()));
    QCOMPARE(m.rowCount(), 21);
    QCOMPARE(m.value(20, 0).toInt(), 21); // the row past the first block, read on from the start
    QVERIFY(!m.ensureCount());
    QVERIFY(!m.countKnown());
}

// A first read that meets a damaged page: the result's keys are read alone
// through an index, then their rows, so that every row off the page is
// listed in the order asked for; a part, never the whole.
void TstPagedModel::rowsPastADamagedPage_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("orderBy");
    QTest::newRow("by a text column") << "s" << false << "s, id";
    QTest::newRow("by a date with Nulls, newest first") << "d" << true << "d DESC, id DESC";
    QTest::newRow("by key") << "id" << false << "id";
}

void TstPagedModel::rowsPastADamagedPage() {
    QFETCH(QString, column);
    QFETCH(bool, descending);
    QFETCH(QString, orderBy);
    Connection c;
    const QString path = m_dir.filePath(QStringLiteral("damaged-%1.sqlite").arg(QTest::currentDataTag()));
    QVERIFY(ApriDatabaseVuotaDiProva(c, path));
    if (c.dialect() != Dialect::SQLite)
        QSKIP("a damaged page is a file's");
    QVERIFY(fill(c, 400));
    c.close();
    const QString whole = path + ".whole";
    QVERIFY(QFile::copy(path, whole));
    QVERIFY(damageMiddleLeaf(path, "t"));
    QVERIFY(c.openSqlite(path));
    QVariantList intact;
    for (int id = 1; id <= 400; ++id) {
        const Recordset rs = c.query("SELECT d, s, n FROM t WHERE id = ?", {id});
        if (rs.isOpen() && rs.RecordCount() == 1)
            intact << id;
    }
    QVERIFY2(intact.size() > 200 && intact.size() < 400, qPrintable(QString::number(intact.size())));
    QList<qint64> expected;
    {
        Connection w;
        QVERIFY(w.openSqlite(whole));
        QStringList marks;
        for (int i = 0; i < intact.size(); ++i)
            marks << "?";
        expected = expectedKeys(w, orderBy, "s >= ? AND id IN (" + marks.join(',') + ")",
                                QVariantList{"A"} + intact);
    }

    PagedQueryModel m(c);
    m.setBlockSize(500);
    m.setCountLaterFrom(1000);
    // The text index holds the keys of the condition: they read where the rows do not.
    QVERIFY(m.setQuery("SELECT id, d, s FROM t WHERE s >= ?", {"A"}));
    m.setSort(m.fieldIndex(column), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QCOMPARE(m.rowCount(), int(intact.size()));
    QVERIFY(m.countKnown());
    QVERIFY(m.hadError());
    QVERIFY(m.readInPart());
    QCOMPARE(keysInOrder(m, forwardRows(m.rowCount())), expected);
    const int last = m.rowCount() - 1;
    const Recordset row = c.query("SELECT s FROM t WHERE id = ?", {m.rowKey(last)});
    QCOMPARE(m.value(last, 2), row.row(0).value(0));
}

// Rows read aside: a slow read never holds the caller up, a newer one drops
// it (on a server the statement is cancelled), and the rows shown are the
// newest read's.
void TstPagedModel::slowFirstRowsGiveWayToNewer_data() {
    QTest::addColumn<bool>("kept");
    QTest::newRow("a connection each time") << false;
    QTest::newRow("a reader's connection, kept") << true;
}

void TstPagedModel::slowFirstRowsGiveWayToNewer() {
    QFETCH(bool, kept);
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, m_dir.filePath(kept ? "kept.sqlite" : "aside.sqlite")));
    QVERIFY(fill(c, 400));
    const bool server = c.dialect() == Dialect::PostgreSQL;
    // Several seconds on either engine.
    const SqlCondition slow =
        server ? SqlCondition{"(SELECT 1 FROM pg_sleep(?)) = 1", {10}}
               : SqlCondition{"(SELECT COUNT(*) FROM t AS a CROSS JOIN t AS b CROSS JOIN t AS x "
                              "WHERE a.n + b.n + x.n > ?) > 0",
                              {0}};
    PagedQueryModel m(c);
    m.setBlockSize(50);
    m.setCountLaterFrom(1000);
    m.setFirstRowsAside(true, kept ? std::make_shared<BackgroundCount::Reader>() : nullptr);
    QSignalSpy came(&m, &PagedQueryModel::firstRowsRead);
    QVERIFY(m.setQuery("SELECT id, s FROM t"));
    m.sort(1, Qt::AscendingOrder);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(m.setFilter(slow));
    QVERIFY(m.readingAside());
    QCOMPARE(m.rowCount(), 0);
    QVERIFY(m.setFilter({"id <= ?", {30}}));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(came.wait(5000));
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    const QList<qint64> want = expectedKeys(c, "s, id", "id <= ?", {30});
    QCOMPARE(want.size(), 30);
    QCOMPARE(keysInOrder(m, forwardRows(m.rowCount())), want);
    QVERIFY(!m.hadError());

    // A result past the first block: its count comes later, the rows read
    // then go on from the ones read aside.
    came.clear();
    QSignalSpy ready(&m, &PagedQueryModel::countReady);
    QVERIFY(m.setFilter({"id > ?", {100}}));
    QVERIFY(came.wait(5000));
    QCOMPARE(m.rowCount(), 51);
    QVERIFY(ready.wait(5000));
    QCOMPARE(keysInOrder(m, forwardRows(m.rowCount())), expectedKeys(c, "s, id", "id > ?", {100}));

    // Counting now takes over a read still aside.
    QVERIFY(m.setFilter({"id <= ?", {60}}));
    QVERIFY(m.ensureCount());
    QCOMPARE(m.rowCount(), 60);
    QCOMPARE(keysInOrder(m, forwardRows(60)), expectedKeys(c, "s, id", "id <= ?", {60}));

    // Nothing of the dropped reads comes later.
    came.clear();
    QTest::qWait(300);
    QCOMPARE(came.count(), 0);
    QCOMPARE(m.rowCount(), 60);
}

// A job stopped after its cancel was taken but before its statement reached
// the server: the statement is stopped all the same, and the next read on
// the kept session does not wait for it.
void TstPagedModel::cancelReachesAStatementNotYetStarted() {
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, m_dir.filePath("late.sqlite")));
    if (c.dialect() != Dialect::PostgreSQL)
        QSKIP("a server's cancel");
    BackgroundCount::Reader reader;
    QObject receiver;
    std::atomic<bool> slept{false};
    auto slow = BackgroundCount::startRead(
        c,
        [&slept](Connection &own, BackgroundCount::Rows *, QString *error) {
            QThread::msleep(300);
            slept = true;
            Recordset r = own.query("SELECT pg_sleep(?)", {10});
            *error = own.lastError();
            return r.isOpen();
        },
        &receiver, [](bool, const BackgroundCount::Rows &, const QString &) {}, &reader);
    QVERIFY(slow);
    QThread::msleep(100);
    QVERIFY(!slept);
    QElapsedTimer clock;
    clock.start();
    slow.reset();
    QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
    bool answered = false;
    QVariant one;
    auto next = BackgroundCount::startRead(
        c,
        [](Connection &own, BackgroundCount::Rows *out, QString *error) {
            Recordset r = own.query("SELECT 1");
            if (!r.isOpen() || r.RecordCount() != 1) {
                *error = own.lastError();
                return false;
            }
            out->rows << r.row(0);
            return true;
        },
        &receiver,
        [&](bool ok, const BackgroundCount::Rows &rows, const QString &error) {
            answered = true;
            QVERIFY2(ok, qPrintable(error));
            one = rows.rows.value(0).value(0);
        },
        &reader);
    QVERIFY(next);
    QTRY_VERIFY_WITH_TIMEOUT(answered, 15000);
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(one.toInt(), 1);
}

namespace {

// A count's row as it came, waited for on this thread (empty when it failed).
QVariantList countNow(Connection &c, const QString &sql, QString *error) {
    QObject receiver;
    bool answered = false;
    QVariantList got;
    auto job = BackgroundCount::start(c, sql, {}, &receiver,
                                      [&](bool ok, const QVariantList &row, const QString &e) {
                                          answered = true;
                                          got = ok ? row : QVariantList();
                                          *error = e;
                                      });
    if (job && !QTest::qWaitFor([&] { return answered; }, 10000))
        *error = QStringLiteral("no answer in 10 s");
    return got;
}

} // namespace

// A server's counts run one after the other on the session the connection
// keeps for them (a new one each time cost its opening and the server's
// cold catalogue); once the connection opens another database they read
// that one. A count dropped while it waits to start never answers.
void TstPagedModel::countsReadOnTheKeptSession() {
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, m_dir.filePath("counts-kept.sqlite")));
    QVERIFY(fill(c, 10));
    const bool pg = c.dialect() == Dialect::PostgreSQL;
    const QString sql = pg ? "SELECT count(*), pg_backend_pid() FROM t" : "SELECT count(*), 0 FROM t";
    QString error;
    const QVariantList first = countNow(c, sql, &error);
    QVERIFY2(first.size() == 2, qPrintable(error));
    const QVariantList second = countNow(c, sql, &error);
    QVERIFY2(second.size() == 2, qPrintable(error));
    QCOMPARE(first.at(0).toInt(), 10);
    QCOMPARE(second.at(0).toInt(), 10);
    if (pg) {
        QCOMPARE(second.at(1), first.at(1));
        QVERIFY(first.at(1) != c.scalar("SELECT pg_backend_pid()"));
    }

    QObject receiver;
    bool dropped = false;
    auto late = BackgroundCount::start(
        c, sql, {}, &receiver, [&](bool, const QVariantList &, const QString &) { dropped = true; }, 300);
    QVERIFY(late);
    late.reset();

    Connection other;
    QVERIFY(ApriDatabaseVuotaDiProva(other, m_dir.filePath("counts-other.sqlite")));
    QVERIFY(fill(other, 3));
    const QString address = IndirizzoDatabaseDiProva(other);
    other.close();
    QVERIFY(ApriDatabaseDiProva(c, address));
    const QVariantList moved = countNow(c, sql, &error);
    QVERIFY2(moved.size() == 2, qPrintable(error));
    QCOMPARE(moved.at(0).toInt(), 3);
    QTest::qWait(400);
    QVERIFY(!dropped);
}

// A server that stops answering while a read runs: dropping the read (as a
// newer key in a filter does) returns at once; the cancel waits elsewhere.
void TstPagedModel::cancelNeverHoldsTheCaller() {
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, m_dir.filePath("held.sqlite")));
    if (c.dialect() != Dialect::PostgreSQL)
        QSKIP("a server's cancel");
    ServerAddress a = c.serverAddress();
    HoldingRelay relay(a.host, a.port, 1500);
    QVERIFY(relay.port() > 0);
    a.host = QStringLiteral("127.0.0.1");
    a.port = relay.port();
    Connection relayed;
    QVERIFY2(relayed.openPostgres(a), qPrintable(relayed.lastError()));
    QObject receiver;
    std::atomic<bool> running{false};
    auto job = BackgroundCount::startRead(
        relayed,
        [&running](Connection &own, BackgroundCount::Rows *, QString *) {
            running = true;
            own.query("SELECT pg_sleep(?)", {2});
            return true;
        },
        &receiver, [](bool, const BackgroundCount::Rows &, const QString &) {});
    QVERIFY(job);
    QTRY_VERIFY_WITH_TIMEOUT(running.load(), 10000);
    QThread::msleep(200);
    relay.hold();
    QElapsedTimer clock;
    clock.start();
    job.reset();
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    // The relay lets the statement end before it goes.
    QThreadPool::globalInstance()->waitForDone(15000);
}

QTEST_GUILESS_MAIN(TstPagedModel)
#include "tst_pagedmodel.moc"

// Qt's model tester watches every reset, sort, block change and the rows
// added when a count comes later (it reads rows itself, so no query counts).
void TstPagedModel::keepsTheModelContract() {
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, m_dir.filePath("contract.sqlite")));
    QVERIFY(fill(c, 250));
    PagedQueryModel m(c);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setBlockSize(40);
    m.setCountLaterFrom(100);
    QSignalSpy ready(&m, &PagedQueryModel::countReady);
    QVERIFY(m.setQuery("SELECT id, s FROM t WHERE n > ?", {0}));
    m.sort(1, Qt::AscendingOrder);
    m.setBlockSize(30);
    if (!m.countKnown())
        QVERIFY(ready.wait(10000));
    QCOMPARE(m.rowCount(), 250);
    m.sort(0, Qt::DescendingOrder);
    QCOMPARE(m.rowKey(249).toInt(), 1);
    QVERIFY(m.setFilter(SqlCondition{"id <= ?", {20}}));
    QCOMPARE(m.rowCount(), 20);
    QVERIFY(c.exec("DELETE FROM t WHERE id > ?", {10}));
    QVERIFY(m.refresh());
    QCOMPARE(m.rowCount(), 10);
    QVERIFY(m.setQuery("SELECT id, s FROM t WHERE id < ?", {0}));
    QCOMPARE(m.rowCount(), 0);
}

void TstPagedModel::ownInsertTakenWhenNothingElseChanged_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("taken"); // where the backend tells of other writers
    QTest::newRow("this connection's row alone") << "own" << true;
    QTest::newRow("into an empty result") << "empty" << true;
    QTest::newRow("another connection's row too") << "other" << false;
    QTest::newRow("another connection's row, written before the read, committed after") << "open" << false;
    QTest::newRow("a second write of this connection") << "twice" << false;
    QTest::newRow("a row the query leaves out") << "outside" << false;
    QTest::newRow("a row at the end of the order") << "ascending" << false;
    QTest::newRow("count still running") << "counting" << false;
    QTest::newRow("counted after the write") << "counted" << false;
    QTest::newRow("counted up to a cap") << "capped" << true;
}

// A row this connection has just added goes first without the result read
// again only when nothing else can have changed; otherwise the caller reads
// again. Either way the rows are then exactly the result's.
void TstPagedModel::ownInsertTakenWhenNothingElseChanged() {
    QFETCH(QString, what);
    QFETCH(bool, taken);
    // A server tells of every transaction ended on it, in other databases
    // too: a row to be taken is tried again while other work there hides it.
    // On a server that stayed quiet it is taken.
    for (int attempt = 1;; ++attempt) {
        QTemporaryDir dir;
        Connection c, other;
        QVERIFY(ApriDatabaseVuotaDiProva(c, dir.filePath("own.sqlite")));
        QVERIFY(fill(c, what == "empty" ? 0 : 250));
        QVERIFY(ApriDatabaseDiProva(other, IndirizzoDatabaseDiProva(c)));
        const bool ascending = what == "ascending";
        const QString quiet = IstantaneaDiProva(other);
        std::optional<QueuedWriteTransaction> open;
        if (what == "open") {
            open.emplace(other);
            QVERIFY(open->active());
            QVERIFY(other.exec("INSERT INTO t (id, s) VALUES (300, 'altra')"));
        }
        PagedQueryModel m(c);
        m.setBlockSize(40);
        const bool capped = what == "capped";
        m.setCountLaterFrom(what == "counting" || what == "counted" || capped ? 100 : 0);
        m.setCountCap(capped ? 100 : 0);
        QSignalSpy ready(&m, &PagedQueryModel::countReady);
        QVERIFY(m.setQuery("SELECT id, s FROM t WHERE s <> ?", {"fuori"}));
        m.sort(0, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        if (capped && !m.countKnown())
            QVERIFY(ready.wait(10000));
        // Two blocks read, as a list shows them.
        for (int r = 0; r < std::min(m.rowCount(), 80); ++r)
            QVERIFY(m.rowKey(r).isValid());
        QCOMPARE(m.countKnown(), what != "counting" && what != "counted" && !(capped && m.countCapped()));

        if (what == "other")
            QVERIFY(other.exec("INSERT INTO t (id, s) VALUES (300, 'altra')"));
        if (open)
            QVERIFY(open->commit());
        if (what == "twice")
            QVERIFY(c.exec("INSERT INTO t (id, s) VALUES (300, 'prima')"));
        QVERIFY(c.exec("INSERT INTO t (id, s) VALUES (400, ?)", {what == "outside" ? "fuori" : "nuova"}));
        if (what == "counted")
            QVERIFY(m.ensureCount());
        const qint64 queries = m.queriesRun(), counts = m.countsRun();
        QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
        const bool took = m.takeOwnInsert(400);
        // This connection's writes, and the other's where it writes.
        const int written = what == "twice" || what == "other" || what == "open" ? 2 : 1;
        if (!took && taken && !SoloTransazioniConcluse(quiet, IstantaneaDiProva(other), written)) {
            if (attempt < 10)
                continue;
            QSKIP("the shared server was never quiet");
        }
        QCOMPARE(took, taken);
        if (took) {
            QCOMPARE(inserted.count(), 1);
            QCOMPARE(m.rowCount(), what == "empty" ? 1 : capped ? 102 : 251);
            // The first rows only, and the blocks read before stay.
            QCOMPARE(m.queriesRun(), queries + 1);
            for (int r = 0; r < std::min(m.rowCount(), 80); ++r)
                QVERIFY(m.rowKey(r).isValid());
            QCOMPARE(m.queriesRun(), queries + 1);
            QCOMPARE(m.countsRun(), counts);
        } else {
            QCOMPARE(inserted.count(), 0);
            QVERIFY(m.refresh());
        }
        QVERIFY(m.ensureCount());
        const QList<qint64> expected = expectedKeys(c, ascending ? "id" : "id DESC", "s <> ?", {"fuori"});
        QCOMPARE(keysInOrder(m, forwardRows(m.rowCount())), expected);
        QCOMPARE(m.rowValues(0).value(1), c.scalar("SELECT s FROM t WHERE id = ?", {expected.first()}));
        // Taken or read again, the next own row is told apart the same way.
        QVERIFY(c.exec("INSERT INTO t (id, s) VALUES (401, 'nuova')"));
        const bool tookAgain = m.takeOwnInsert(401);
        if (!tookAgain && !ascending &&
            !SoloTransazioniConcluse(quiet, IstantaneaDiProva(other), written + 1)) {
            if (attempt < 10)
                continue;
            QSKIP("the shared server was never quiet");
        }
        QCOMPARE(tookAgain, !ascending);
        return;
    }
}
