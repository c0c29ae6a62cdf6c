// The filing-scheme tree of 2,000 nodes (20 titles, 9 classes each, 10
// sub-classes each class): the nodes read (one query for the options and one
// per level), the tree widget filled, and the whole editor window opened,
// beside the three raw level queries read through QtSql.

#include "app/archives/frmTitolario.h"
#include "app/common/TitolarioAlbero.h"
#include "core/archives/Titolario.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// The connection is declared after the folder, so it is destroyed first and the file is closed
// before the folder is removed.
struct World {
    QTemporaryDir dir;
    vlt::db::Connection c;
    bool ok = false;
    World() {
        // Each step runs only if those before it succeeded. Integer division picks the parent and
        // the remainder the number under it: i = 25 makes class 26, number 8 of title 3, and i =
        // 1799 makes sub-class 1800, number 10 of class 180. That gives 20 + 180 + 1800 = 2000
        // nodes.
        ok =
            c.openSqlite(dir.filePath("VeltronaDB.sqlite"), true) && CreaDatabaseBase(c) &&
            EseguiPassiAggiornamento(c).completato &&
            c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
                   "INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) SELECT i, i, 'Titolo ' || i FROM n") &&
            c.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 179) "
                   "INSERT INTO Classi (IDClasse, IDTitolo, Classe, Descrizione) "
                   "SELECT i + 1, i / 9 + 1, i % 9 + 1, 'Classe ' || i FROM n") &&
            c.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1799) "
                   "INSERT INTO SottoClassi (IDSottoClasse, IDClasse, SottoClasse, Descrizione) "
                   "SELECT i + 1, i / 10 + 1, i % 10 + 1, 'Sottoclasse ' || i FROM n") &&
            c.exec("UPDATE Opzioni SET VisualizzazioneTitoli = 0, VisualizzazioneClassi = 1, "
                   "VisualizzazioneSottoClassi = 2");
        if (!ok)
            std::fprintf(stderr, "setup: %s\n", qPrintable(c.lastError()));
    }
};

// Held by pointer so that main() can make it once the application object exists and drop it before
// that object goes.
std::unique_ptr<World> g_world;

void BM_RawLevelQueries(benchmark::State &state) {
    static const char *sql[] = {
        "SELECT IDTitolo, Titolo, Descrizione FROM Titoli ORDER BY Titolo, IDTitolo",
        "SELECT IDClasse, IDTitolo, Classe, Descrizione FROM Classi ORDER BY Classe, IDClasse",
        "SELECT IDSottoClasse, IDClasse, SottoClasse, Descrizione FROM SottoClassi "
        "ORDER BY SottoClasse, IDSottoClasse"};
    for (auto _ : state) {
        qint64 n = 0;
        for (const char *s : sql) {
            QSqlQuery q(g_world->c.database());
            // Has to be set before exec(); it spares the driver from keeping rows already passed,
            // so the baseline stays lean.
            q.setForwardOnly(true);
            q.exec(QString::fromLatin1(s));
            while (q.next())
                n += q.value(3).toString().size() + q.value(0).toInt();
        }
        // Uses the sum, so the compiler cannot drop the reads that made it.
        benchmark::DoNotOptimize(n);
    }
}

void BM_NodiTitolario(benchmark::State &state) {
    qsizetype n = 0;
    for (auto _ : state)
        n = NodiTitolario(g_world->c).size();
    state.counters["nodes"] = double(n);
}

void BM_CaricaTitolario(benchmark::State &state) {
    // One widget serves all the iterations, so each load after the first meets a tree that is
    // already filled.
    QTreeWidget tv;
    for (auto _ : state)
        CaricaTitolario(g_world->c, &tv);
    // Counts the top-level items only, not their children, so it does not compare with the counter
    // of BM_NodiTitolario.
    state.counters["nodes"] = double(tv.topLevelItemCount());
}

void BM_EditorOpened(benchmark::State &state) {
    for (auto _ : state) {
        // The window is made and destroyed within each iteration, so both are in the time.
        frmTitolario f(g_world->c);
        benchmark::DoNotOptimize(&f);
    }
}

} // namespace

BENCHMARK(BM_RawLevelQueries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodiTitolario)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaricaTitolario)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorOpened)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vlt::dialogs::Script quiet; // no box may wait for a user
    benchmark::Initialize(&argc, argv);
    // Filled after the application object is made and before any benchmark runs, so the set-up is
    // in no measured time.
    g_world = std::make_unique<World>();
    if (!g_world->ok)
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the database and removes its folder while the application object is still alive.
    g_world.reset();
    return 0;
}
