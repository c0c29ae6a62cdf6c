// The list control on a result of 1,000,000 rows: a fresh list's first page
// (prepared, filled and drawn), a move to the first and to the last page of a
// list whose rows were just read anew, beside the bare page query that reads
// the same rows. Then the process memory with every row loaded and scrolled
// through to the end.

#include "controls/list-view/Sorvane8_ML.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/Dialogs.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRows = 1000000;
constexpr int kPage = 50;
vlt::db::Connection *g_conn = nullptr;
const char *kSelect = "SELECT IDVoce, Oggetto, DataVoce, Importo, Note FROM Voci";

// A list as a host window makes it, sized so that 50 rows fit.
std::unique_ptr<vlt::sorvane::Sorvane8_ML> makeList() {
    auto c = std::make_unique<vlt::sorvane::Sorvane8_ML>();
    c->setObjectName("sorvaneBench");
    const int rowPx = c->lstv->verticalHeader()->defaultSectionSize();
    const int listPx = (400 + kPage * rowPx * 15) / 15 + 2;
    c->resize(1000, listPx + 7 + 16);
    c->show();
    c->setRst(*g_conn, kSelect);
    c->Init_class("Bench", true);
    c->Columns(1)->Intestazione = "Oggetto";
    c->Columns(2)->TipoCampo = 2;
    c->Columns(2)->Formattazione = "dd/mm/yyyy";
    c->Columns(3)->TipoCampo = 1;
    c->Columns(3)->Formattazione = "\"€\" 0.00";
    c->setPaged(true);
    return c;
}

void draw(vlt::sorvane::Sorvane8_ML &c) {
    benchmark::DoNotOptimize(c.grab().size());
}

void BM_ListFirstPage(benchmark::State &state) {
    int rows = 0;
    for (auto _ : state) {
        auto c = makeList();
        c->PopulateList();
        draw(*c);
        rows = c->righe()->rowCount();
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

// range(0): 0 = move to the first page, 1 = to the last.
void BM_ListMove(benchmark::State &state) {
    auto c = makeList();
    c->PopulateList();
    c->MoveToFirstPage();
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c->rst()->refresh(); // nothing read before: the move reads its page
        state.ResumeTiming();
        if (state.range(0))
            c->MoveToLastPage();
        else
            c->MoveToFirstPage();
        draw(*c);
        rows = c->righe()->rowCount();
    }
    state.counters["rows"] = rows;
    state.counters["page"] = c->AbsolutePage();
}

void BM_RawPage(benchmark::State &state) {
    const QString sql =
        QString(kSelect) + (state.range(0) ? " ORDER BY IDVoce DESC LIMIT ?" : " ORDER BY IDVoce LIMIT ?");
    for (auto _ : state) {
        benchmark::DoNotOptimize(readRawPage(g_conn->database(), sql, kPage));
    }
}

void BM_RawCountAndPage(benchmark::State &state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_conn->scalar("SELECT COUNT(*) FROM Voci").toInt());
        benchmark::DoNotOptimize(
            readRawPage(g_conn->database(), QString(kSelect) + " ORDER BY IDVoce DESC LIMIT ?", kPage));
    }
}

BENCHMARK(BM_ListFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListMove)->ArgName("last")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawPage)->ArgName("last")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCountAndPage)->Unit(benchmark::kMillisecond);

// Every row loaded in the list, scrolled to the end and drawn.
void memoryWithAllRows() {
    auto c = makeList();
    c->PopulateList();
    QElapsedTimer t;
    t.start();
    c->lblCaricatutti_Click();
    draw(*c);
    const qint64 loadMs = t.elapsed();
    QScrollBar *bar = c->lstv->verticalScrollBar();
    for (int step = 0; step <= 20; ++step) {
        bar->setValue(bar->maximum() * step / 20);
        draw(*c);
    }
    const long hwm = statusKb("VmHWM:") / 1024;
    std::fprintf(stderr,
                 "all %d rows in the list: loaded and drawn in %lld ms; scrolled to the end; %d rows held; "
                 "RSS %ld MB, peak %ld MB (limit 200 MB)%s\n",
                 c->righe()->rowCount(), loadMs, c->rst()->cachedRows(), statusKb("VmRSS:") / 1024, hwm,
                 hwm < 200 ? "" : "  OVER");
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    vlt::dialogs::Script quiet; // any box is recorded, not shown
    QTemporaryDir dir;
    qputenv("VELTRONA_CONFIG_DIR", dir.filePath("config").toUtf8());
    auto conn = std::make_unique<vlt::db::Connection>();
    if (!creaVoci(*conn, dir.filePath("voci.sqlite"), kRows))
        return 1;
    g_conn = conn.get();
    std::fprintf(stderr, "RSS at start: %ld MB\n", statusKb("VmRSS:") / 1024);
    benchmark::RunSpecifiedBenchmarks();
    memoryWithAllRows();
    if (!quiet.shown().isEmpty())
        std::fprintf(stderr, "boxes shown: %s\n", qPrintable(quiet.texts().join(" | ")));
    benchmark::Shutdown();
    g_conn = nullptr;
    return 0;
}
