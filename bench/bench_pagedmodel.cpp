// The paged model over a result of 1,000,000 rows: the first and the last
// screen (50 rows) of a fresh model, in key order and in date order, beside
// the bare page query that reads the same rows. The model's time includes
// reading the column names and counting the rows.
// Then the process memory after walking every row through the model.

#include "platform/db/Connection.h"
#include "platform/db/PagedQueryModel.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRows = 1000000;
constexpr int kScreen = 50;
vlt::db::Connection *g_conn = nullptr;

const char *kSelect = "SELECT IDVoce, DataVoce, Oggetto, Importo, Note FROM Voci";

// state.range(0): 0 = first screen, 1 = last; range(1): sort column (-1 key, 1 date).
void BM_Model(benchmark::State &state) {
    const bool last = state.range(0) == 1;
    const int column = int(state.range(1));
    for (auto _ : state) {
        vlt::db::PagedQueryModel m(*g_conn);
        m.setBlockSize(kScreen);
        if (!m.setQuery(kSelect)) {
            state.SkipWithError("query");
            return;
        }
        if (column >= 0)
            m.sort(column, Qt::AscendingOrder);
        const int from = last ? m.rowCount() - kScreen : 0;
        qint64 sum = 0;
        for (int r = from; r < from + kScreen; ++r)
            for (int c = 0; c < m.columnCount(); ++c)
                sum += m.data(m.index(r, c)).toString().size();
        benchmark::DoNotOptimize(sum);
        if (sum == 0)
            state.SkipWithError("no rows");
    }
}

// The bare page query reading the same values (no count).
void BM_Raw(benchmark::State &state) {
    const bool last = state.range(0) == 1;
    const int column = int(state.range(1));
    QString order = column < 0 ? QString("IDVoce") : QString("DataVoce, IDVoce");
    if (last)
        order = column < 0 ? QString("IDVoce DESC") : QString("DataVoce DESC, IDVoce DESC");
    const QString sql = QString(kSelect) + " ORDER BY " + order + " LIMIT ?";
    for (auto _ : state) {
        benchmark::DoNotOptimize(readRawPage(g_conn->database(), sql, kScreen));
    }
}

void BM_RawCount(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(g_conn->scalar("SELECT COUNT(*) FROM Voci").toInt());
}

void args(benchmark::internal::Benchmark *b) {
    b->ArgNames({"last", "sort"});
    for (int sort : {-1, 1})
        for (int last : {0, 1})
            b->Args({last, sort});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Model)->Apply(args);
BENCHMARK(BM_Raw)->Apply(args);
BENCHMARK(BM_RawCount)->Unit(benchmark::kMillisecond);

// Walks every row in date order, screen by screen, as a scrolling view would.
void walkAll() {
    const long before = statusKb("VmRSS:");
    vlt::db::PagedQueryModel m(*g_conn);
    m.setBlockSize(kScreen);
    m.setQuery(kSelect);
    m.sort(1, Qt::AscendingOrder);
    QElapsedTimer t;
    t.start();
    qint64 sum = 0;
    for (int r = 0; r < m.rowCount(); ++r)
        sum += m.value(r, 2).toString().size();
    const long after = statusKb("VmRSS:");
    std::fprintf(stderr,
                 "walk of %d rows: %.1f s, %lld queries, %d rows held; RSS %ld MB before, %ld MB after, "
                 "peak %ld MB (limit 100 MB)%s\n",
                 m.rowCount(), t.elapsed() / 1000.0, m.queriesRun(), m.cachedRows(), before / 1024,
                 after / 1024, statusKb("VmHWM:") / 1024, statusKb("VmHWM:") / 1024 < 100 ? "" : "  OVER");
    benchmark::DoNotOptimize(sum);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    auto conn = std::make_unique<vlt::db::Connection>();
    if (!creaVoci(*conn, dir.filePath("voci.sqlite"), kRows))
        return 1;
    g_conn = conn.get();
    std::fprintf(stderr, "RSS at start: %ld MB\n", statusKb("VmRSS:") / 1024);
    benchmark::RunSpecifiedBenchmarks();
    walkAll();
    benchmark::Shutdown();
    g_conn = nullptr;
    return 0;
}
