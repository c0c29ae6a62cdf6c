// Backup of a database of 1,000,000 entries: the program's copy (online
// backup, integrity check, sync, rename) beside the sqlite3 shell's
// ".backup" of the same file, and the integrity check on its own.

#include "core/backup/Backup.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/Dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Points to a local of main, set before the benchmarks run; the folder and the files in it are
// removed when main returns.
QTemporaryDir *g_cartella = nullptr;

// Fills the file at the first call and returns the remembered path afterwards. The path is kept
// only when every statement succeeded; a failure gives an empty string, which each benchmark tests
// before its loop, so the filling is never timed.
QString database() {
    static QString path;
    if (!path.isEmpty())
        return path;
    const QString p = g_cartella->filePath(QStringLiteral("big.sqlite"));
    vlt::db::Connection c;
    // Dates follow from the row number: row 50,000 gets 2001-09-21 and the last row falls in 2020.
    // Days stop at 28, so they exist in every month.
    if (c.openSqlite(p, true) &&
        c.exec(QStringLiteral("CREATE TABLE Voci (ID INTEGER PRIMARY KEY, DataProtocollo TEXT, Oggetto TEXT, "
                              "Mittente TEXT)")) &&
        c.exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "INSERT INTO Voci SELECT i, printf('%04d-%02d-%02d 10:00:00', 2000 + i / 50000, "
                           "1 + i % 12, 1 + i % 28), 'Richiesta di documentazione numero ' || i, "
                           "'Mittente ' || i FROM n"),
            {1000000}) &&
        c.exec(QStringLiteral("CREATE INDEX VociData ON Voci (DataProtocollo)")))
        path = p;
    return path;
}

// The program's whole copy (integrity check included), or the copy alone.
void BM_CopiaDatabase(benchmark::State &state) {
    const bool verifica = state.range(0) != 0;
    vlt::db::Connection c;
    if (database().isEmpty() || !c.openSqlite(database())) {
        state.SkipWithError("cannot prepare the database");
        return;
    }
    const QString target = g_cartella->filePath(QStringLiteral("copy.sqlite"));
    // The target keeps its name, so from the second round on the previous copy is already there.
    for (auto _ : state) {
        QString err;
        OpzioniBackup o;
        o.verificaIntegrita = verifica;
        if (CopiaDatabase(c, target, o, &err) != EsitoCopia::Riuscita) {
            state.SkipWithError(qPrintable(err));
            return;
        }
    }
    state.counters["MB"] = double(QFile(target).size()) / 1e6;
}
BENCHMARK(BM_CopiaDatabase)
    ->ArgName("verifica")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Sqlite3ShellBackup(benchmark::State &state) {
    if (database().isEmpty()) {
        state.SkipWithError("cannot prepare the database");
        return;
    }
    const QString target = g_cartella->filePath(QStringLiteral("shell.sqlite"));
    for (auto _ : state) {
        // Removed first, so that each round writes a new file; the removal and the start of the
        // process are part of the time.
        QFile::remove(target);
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {database(), QStringLiteral(".backup '%1'").arg(target)});
        // -1 waits without a limit; the call also returns false when sqlite3 cannot be started.
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError("sqlite3 failed");
            return;
        }
    }
}
// The work happens in a child process, whose CPU time is not this one's, so wall time is measured.
BENCHMARK(BM_Sqlite3ShellBackup)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IntegrityCheck(benchmark::State &state) {
    if (database().isEmpty()) {
        state.SkipWithError("cannot prepare the database");
        return;
    }
    for (auto _ : state)
        if (!VerificaIntegritaDatabase(database(), nullptr)) {
            state.SkipWithError("integrity check failed");
            return;
        }
}
BENCHMARK(BM_IntegrityCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Made beside the program, not in the system's temporary folder, which may be held in memory
    // and would hide the cost of the disk.
    QTemporaryDir cartella(QCoreApplication::applicationDirPath() + QStringLiteral("/bench-XXXXXX"));
    g_cartella = &cartella;
    qputenv("VELTRONA_CONFIG_DIR", cartella.filePath(QStringLiteral("config")).toUtf8());
    vlt::dialogs::Script script;
    // Takes out the arguments the library knows; whatever is left is reported below and ends the
    // run with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
