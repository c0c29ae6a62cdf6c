// The record bar on a table of VELTRONA_BENCH_ROWS rows (default 1,000,000):
// opening a source and showing its first record, moving to the last record
// and to a given key, each beside the raw SQLite work it stands on.
//
// Run: QT_QPA_PLATFORM=offscreen ./bench_recordbar

#include "controls/record-bar/Rekalon8_ML.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using vlt::rekalon::Rekalon8_ML;

// Unset, non-numeric, zero and negative values all give 1,000,000, so the table has at least one
// row. The fill, the random key ranges and the expected last key all call this, so they agree only
// while the variable stays unchanged during a run.
int rowCount() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("VELTRONA_BENCH_ROWS", &ok);
    return ok && n > 0 ? n : 1000000;
}

// Members are destroyed in reverse order: the bar goes before the window and connection it was
// given, and the temporary directory goes last.
struct World {
    QTemporaryDir dir;
    QString path;
    vlt::db::Connection conn;
    sqlite3 *raw = nullptr;
    QWidget window;
    QLineEdit *id = nullptr;
    QLineEdit *nome = nullptr;
    QLineEdit *valore = nullptr;
    Rekalon8_ML bar;
    vlt::dialogs::Script quiet; // no box may stop a run

    World() {
        path = dir.filePath(QStringLiteral("bench.sqlite"));
        conn.openSqlite(path, true);
        conn.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        conn.exec(
            QStringLiteral("CREATE TABLE Grande (ID INTEGER PRIMARY KEY, Nome VARCHAR(50), Valore DOUBLE)"));
        // Keys run from 1 to the row count without gaps: row 3 is 'nome 3' with 1.5. The
        // benchmarks rely on this when they draw random keys and when they expect the last key to
        // equal the row count.
        conn.exec(
            QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?) "
                           "INSERT INTO Grande SELECT x, 'nome ' || x, x * 0.5 FROM c"),
            {rowCount()});
        sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        window.setObjectName(QStringLiteral("frmGrande"));
        auto *layout = new QVBoxLayout(&window);
        for (auto [box, tag] : {std::pair{&id, "ID"}, {&nome, "Nome"}, {&valore, "Valore"}}) {
            *box = new QLineEdit(&window);
            (*box)->setProperty("Tag", QString::fromLatin1(tag));
            layout->addWidget(*box);
        }
    }
    ~World() { sqlite3_close(raw); }

    bool open() {
        const bool ok = bar.AddFonteDati(conn, QStringLiteral("Grande"), &window, QStringLiteral("ID"));
        bar.SetFonteDatiAttiva(QStringLiteral("frmGrande"));
        return ok;
    }
};

std::unique_ptr<World> g_world; // made and dropped while the application lives

// Valid only between the creation and the reset of g_world in main.
World &world() {
    return *g_world;
}

// Raw SQLite: the key column into memory.
void BM_RawReadKeyColumn(benchmark::State &state) {
    World &w = world();
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(w.raw, "SELECT ID FROM Grande ORDER BY ID", -1, &st, nullptr);
        std::vector<qint64> keys;
        while (sqlite3_step(st) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(keys.data());
        state.counters["rows"] = double(keys.size());
    }
}

// Raw SQLite: one row by its key, as a move needs it.
void BM_RawReadRowByKey(benchmark::State &state) {
    World &w = world();
    // The fixed seed draws the same sequence of keys in every run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(1, rowCount());
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(w.raw, "SELECT * FROM Grande WHERE ID = ?", -1, &st, nullptr);
    for (auto _ : state) {
        sqlite3_bind_int64(st, 1, pick(rng));
        sqlite3_step(st);
        benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
        // Without the reset, the next bind on the stepped statement would be refused. The text
        // pointer above is valid only until here.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// The bar: add the source (reads schema and keys, shows the last record as
// it always does) and show the first record.
void BM_BarOpenAndShowFirst(benchmark::State &state) {
    World &w = world();
    for (auto _ : state) {
        state.PauseTiming();
        // Removed off the clock, so that each timed round adds the source anew.
        w.bar.RemoveFonteDati(QStringLiteral("frmGrande"));
        state.ResumeTiming();
        w.open();
        w.bar.button(vlt::rekalon::Pulsante::Primo)->trigger();
        benchmark::DoNotOptimize(w.id->text());
    }
    if (w.id->text() != QLatin1String("1"))
        state.SkipWithError("first record not shown");
}

void BM_BarMoveLast(benchmark::State &state) {
    World &w = world();
    // The source stays in the shared bar from one benchmark to the next; it is added here when
    // none is left, as when a filter runs this benchmark alone.
    if (!w.bar.FonteDati())
        w.open();
    for (auto _ : state) {
        state.PauseTiming();
        // Back to the first record off the clock; otherwise every round after the first would
        // start on the last record already.
        w.bar.button(vlt::rekalon::Pulsante::Primo)->trigger();
        state.ResumeTiming();
        w.bar.button(vlt::rekalon::Pulsante::Ultimo)->trigger();
    }
    if (w.id->text() != QString::number(rowCount()))
        state.SkipWithError("last record not shown");
}

void BM_BarMoveToKey(benchmark::State &state) {
    World &w = world();
    if (!w.bar.FonteDati())
        w.open();
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> pick(1, rowCount());
    // Declared outside the loop so that the check below can compare the box with the last key
    // drawn.
    QString key;
    for (auto _ : state) {
        key = QString::number(pick(rng));
        w.bar.MoveTo(key);
    }
    if (w.id->text() != key)
        state.SkipWithError("key not shown");
}

// A move after another program added a row: the key list is read again.
void BM_BarMoveAfterOutsideChange(benchmark::State &state) {
    World &w = world();
    if (!w.bar.FonteDati())
        w.open();
    vlt::db::Connection other;
    other.openSqlite(w.path);
    other.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    // The counter also holds reads made before this benchmark, so only the difference is checked:
    // 10 rounds must add exactly 10 reads.
    const int readsBefore = w.bar.FonteDati()->keyReads();
    qint64 next = rowCount() + 1;
    for (auto _ : state) {
        state.PauseTiming();
        other.exec(QStringLiteral("INSERT INTO Grande (ID, Nome) VALUES (?, 'nuovo')"), {next++});
        state.ResumeTiming();
        w.bar.FonteDati()->MoveFirst();
    }
    if (w.bar.FonteDati()->keyReads() - readsBefore != int(state.iterations()))
        state.SkipWithError("the key list was not read again after each change");
    // Takes the added rows away again, since BM_BarMoveLast expects the last key to equal the row
    // count.
    other.exec(QStringLiteral("DELETE FROM Grande WHERE ID > ?"), {rowCount()});
}

} // namespace

BENCHMARK(BM_RawReadKeyColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarOpenAndShowFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadRowByKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BarMoveLast)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BarMoveToKey)->Unit(benchmark::kMicrosecond);
// The count is fixed because every round adds a row: with the default size, keys 1,000,001 to
// 1,000,010.
BENCHMARK(BM_BarMoveAfterOutsideChange)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv) {
    // Must come before QApplication, which picks its platform when constructed; a value already
    // set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_world = std::make_unique<World>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The widgets must go before the application does; left to static destruction, they would
    // outlive it.
    g_world.reset();
    return 0;
}
