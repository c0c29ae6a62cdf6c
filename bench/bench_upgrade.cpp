// The schema work at start: the check on a current database that holds
// 100,000 entries (it must stay well under 100 ms), and a new database made
// and brought up to date (under a second).

#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/dialogs/Dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Points at a local of main(), which sets it before the benchmarks run; it is valid only while
// main() runs.
QTemporaryDir *g_cartella = nullptr;

// Makes the filled database on the first call and gives the same path afterwards, so both
// benchmarks that use it share one file. An empty result means failure; it is not remembered, so
// the next call tries again.
QString databaseCorrente() {
    static QString path;
    if (!path.isEmpty())
        return path;
    const QString p = g_cartella->filePath(QStringLiteral("current.sqlite"));
    vlt::db::Connection c;
    if (!c.openSqlite(p, true) || !CreaDatabaseBase(c) || !EseguiPassiAggiornamento(c).completato)
        return {};
    vlt::db::QueuedWriteTransaction tx(c);
    // The year and the number turn over together: entry 4999 is number 5000 of 2000, entry 5000 is
    // number 1 of 2001. Entry 12345 gets number 2346 and the date 2002-10-26. Days stop at 28, so
    // the date exists in every month.
    const bool ok =
        c.exec(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                "DataDocumento, Oggetto, IDContatto, MittenteDestinatario, Indirizzo, CAP, Comune, "
                "Provincia, "
                "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, FileAssociato, IDSettore, Annullato) "
                "SELECT i, 1 + i % 5000, printf('%04d-%02d-%02d 10:00:00', 2000 + i / 5000, 1 + i % 12, "
                "1 + i % 28), 1 + i % 2, NULL, 'Richiesta di documentazione numero ' || i, NULL, "
                "'Mittente ' || i, 'Via Roma ' || (i % 200), '00100', 'Roma', 'RM', 1 + i % 5, 1 + i % 4, 1, "
                "CAST(i AS TEXT), 1, 0 FROM n"),
            {100000}) &&
        tx.commit();
    // Kept only once the commit has succeeded, so a half-made file is never handed out.
    if (ok)
        path = p;
    return path;
}

// The connection already open, as start-up hands it over.
void BM_ControlloDatabaseCorrente(benchmark::State &state) {
    const QString path = databaseCorrente();
    vlt::db::Connection c;
    if (path.isEmpty() || !c.openSqlite(path)) {
        state.SkipWithError("cannot prepare the database");
        return;
    }
    for (auto _ : state) {
        // A true result ends the run with an error, since the time would then include changes and
        // not just the check.
        if (AggiornaDBAVersioneCorrente(c)) {
            state.SkipWithError("a current database was changed");
            return;
        }
    }
}
BENCHMARK(BM_ControlloDatabaseCorrente)->Unit(benchmark::kMillisecond);

// Opening the file included.
void BM_AperturaEControllo(benchmark::State &state) {
    const QString path = databaseCorrente();
    if (path.isEmpty()) {
        state.SkipWithError("cannot prepare the database");
        return;
    }
    for (auto _ : state) {
        // A new connection for each iteration, so closing it is timed as well.
        vlt::db::Connection c;
        // The check runs only when the open succeeded.
        if (ApriDatabase(c, path) != vlt::db::OpenError::None || AggiornaDBAVersioneCorrente(c)) {
            state.SkipWithError("open or check failed");
            return;
        }
    }
}
BENCHMARK(BM_AperturaEControllo)->Unit(benchmark::kMillisecond);

void BM_NuovoDatabase(benchmark::State &state) {
    // Gives each iteration a file name of its own. The library may call this function several
    // times and the count then starts again at 1, which works because each file is removed after
    // use.
    int n = 0;
    for (auto _ : state) {
        const QString path = g_cartella->filePath(QStringLiteral("new-%1.sqlite").arg(++n));
        vlt::db::Connection c;
        if (!c.openSqlite(path, true) || !CreaDatabaseBase(c) || !EseguiPassiAggiornamento(c).completato) {
            state.SkipWithError("cannot make the database");
            return;
        }
        // Clean-up is kept out of the time. The connection is closed first, so the file is no
        // longer in use when it is removed.
        state.PauseTiming();
        c.close();
        QFile::remove(path);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NuovoDatabase)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // On the disk the program's data would live on, not in memory; settings
    // kept apart from the user's own.
    QTemporaryDir cartella(QCoreApplication::applicationDirPath() + QStringLiteral("/bench-XXXXXX"));
    g_cartella = &cartella;
    // Set before the benchmarks run, so that it is in place when they first open a database.
    qputenv("VELTRONA_CONFIG_DIR", cartella.filePath(QStringLiteral("config")).toUtf8());
    vlt::dialogs::Script script; // no box may wait for an answer
    benchmark::Initialize(&argc, argv);
    // Initialize() has already taken out the options it knows; whatever is left stops the program
    // before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
