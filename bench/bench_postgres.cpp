// The next yearly number and the registering of one entry on a register of
// 1,000,000 entries (25 years of 40,000, one yearly sequence), on a
// PostgreSQL server and on an SQLite file side by side, each beside the raw
// statements. The server is the one named by VELTRONA_BENCH_PG or
// VELTRONA_TEST_PG ("host=... port=... dbname=... user=..."); a database of
// its own is made there and dropped at the end.

#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/register/NumerazioneProtocolli.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/ServerProbe.h"
#include "platform/dialogs/Dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using vlt::db::Connection;
using vlt::db::Dialect;

namespace {

// As 1,000,000 / 40,000 = 25, the years run from 2000 to 2024, and 2024, the year the benchmarks
// ask about, is full.
constexpr int kVoci = 1000000;
constexpr int kPerAnno = 40000;

// The benchmark argument is the index, so the order must match the "postgres" name given to it: 0
// no, 1 yes. main fills both places before the benchmarks run.
Connection *g_registri[2] = {}; // 0 SQLite, 1 PostgreSQL

// VELTRONA_BENCH_PG wins when both variables are set; main checks for an address without a
// database name.
vlt::db::ServerAddress serverDaAmbiente() {
    const QString testo = qEnvironmentVariable("VELTRONA_BENCH_PG");
    return vlt::db::serverAddressFromText(testo.isEmpty() ? qEnvironmentVariable("VELTRONA_TEST_PG") : testo);
}

// Base schema, the upgrade up to the ledger, a million entries (k is the
// entry's place in its year, one every 788 seconds), then the rest of the
// upgrade, which files their numbers into the ledger.
bool riempi(Connection &c) {
    const bool pg = c.dialect() == Dialect::PostgreSQL;
    // Stopping one step short of the ledger lets the later steps build it from the stored entries.
    // The fill uses sectors 1 to 3, of which 2 and 3 are added here.
    if (!CreaDatabaseBase(c) || !EseguiPassiAggiornamento(c, kPassoNumeriEmessi - 1).completato ||
        !c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria'), (3, 'Tecnico')"))
        return false;
    QElapsedTimer t;
    t.start();
    // Both queries give the same i, anno and k, but their question marks stand in a different
    // order.
    const QString righe = pg ? "SELECT i, 2000 + i / ? AS anno, i % ? AS k FROM generate_series(0, ?) AS i"
                             : "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                               "SELECT i, 2000 + i / ? AS anno, i % ? AS k FROM n";
    // Both forms add k times 788 seconds to 1 January: k = 1 gives 00:13:08. The largest k,
    // 39,999, comes to 364.8 days and stays within its year.
    const QString data = pg ? "make_timestamp(v.anno, 1, 1, 0, 0, 0) + v.k * 788 * interval '1 second'"
                            : "datetime(printf('%04d-01-01', v.anno), '+' || (v.k * 788) || ' seconds')";
    // Follows the order of the marks above: PostgreSQL takes the upper bound last, SQLite first.
    // Swapping them would still run, but would make the wrong rows.
    const QVariantList p =
        pg ? QVariantList{kPerAnno, kPerAnno, kVoci - 1} : QVariantList{kVoci - 1, kPerAnno, kPerAnno};
    if (!c.exec(
            "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, IDSettore, "
            "Oggetto) SELECT v.i + 1, v.k + 1, " +
                data +
                ", v.k % 2 + 1, (v.k / 2) % 3 + 1, 'Oggetto ' || v.i "
                "FROM (" +
                righe + ") AS v",
            p)) {
        std::fprintf(stderr, "fill: %s\n", qPrintable(c.lastError()));
        return false;
    }
    const double riempito = t.elapsed() / 1000.0;
    t.restart();
    const EsitoAggiornamento e = EseguiPassiAggiornamento(c);
    // The numbering must also be brought into line after the upgrade before the register counts as
    // ready.
    if (!e.completato || !AllineaNumerazione(c)) {
        std::fprintf(stderr, "upgrade: %s\n", qPrintable(e.errore));
        return false;
    }
    // Refreshes the planner's statistics after the bulk insert. PostgreSQL refuses VACUUM inside a
    // transaction block, so this has to stay a statement of its own.
    c.exec(pg ? "VACUUM ANALYZE" : "ANALYZE");
    std::fprintf(stderr, "%s: %d entries made in %.1f s; upgrade filing the ledger %.1f s\n",
                 pg ? "PostgreSQL" : "SQLite", kVoci, riempito, t.elapsed() / 1000.0);
    return true;
}

const QDateTime kGiugno2024(QDate(2024, 6, 1), QTime(9, 0));

// Accepts 0 or 1 as the first argument; there is no check on the range.
Connection &registro(const benchmark::State &state) {
    return *g_registri[state.range(0)];
}

void BM_ProssimoNumero(benchmark::State &state) {
    Connection &c = registro(state);
    // Asked once outside the loop, so the check costs no measured time. Numbers for 2024 were
    // filled up to 40,000; the test is a lower bound, so 40,001 passes and so does a higher number
    // once entries have been registered. Direction and sector are passed, yet the register has one
    // sequence for both.
    const int primo = GeneraProgressivoProtocollo(c, kGiugno2024, {2, 3});
    if (primo <= kPerAnno)
        state.SkipWithError("wrong number");
    for (auto _ : state)
        benchmark::DoNotOptimize(GeneraProgressivoProtocollo(c, kGiugno2024, {2, 3}));
}
BENCHMARK(BM_ProssimoNumero)->ArgName("postgres")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The bare read of the highest issued number, without the + 1 that makes it the next.
void BM_ProssimoNumeroSQL(benchmark::State &state) {
    Connection &c = registro(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            c.scalar("SELECT MAX(Number) FROM IssuedNumbers WHERE IssueYear = ? AND Series = ?",
                     {2024, QStringLiteral("N")}));
}
BENCHMARK(BM_ProssimoNumeroSQL)->ArgName("postgres")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Taking the key and the number and writing the entry and its ledger line in
// one write transaction (with the disk flush each engine does at a commit).
void BM_Registra(benchmark::State &state) {
    // The entries stay in the register, so each pass takes a higher number and the statements by
    // hand below carry on from there.
    Connection &c = registro(state);
    for (auto _ : state) {
        const EsitoRegistrazione e = RegistraProtocollo(
            c,
            {{"DataProtocollo", kGiugno2024}, {"EntrataUscita", 2}, {"IDSettore", 3}, {"Oggetto", "Nuova"}});
        if (!e.ok)
            state.SkipWithError("not registered");
    }
}
BENCHMARK(BM_Registra)->ArgName("postgres")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RegistraSQL(benchmark::State &state) {
    Connection &c = registro(state);
    for (auto _ : state) {
        // The transaction is opened before the key and the number are read, so the reads and both
        // inserts belong together.
        vlt::db::QueuedWriteTransaction tx(c);
        bool ok = tx.active();
        const int id = c.scalar("SELECT COALESCE(MAX(IDProtocollo), 0) + 1 FROM Protocolli").toInt();
        const int n = c.scalar("SELECT COALESCE(MAX(Number), 0) + 1 FROM IssuedNumbers WHERE IssueYear = ? "
                               "AND Series = ?",
                               {2024, QStringLiteral("N")})
                          .toInt();
        // Commit is the last link of the chain: if either insert fails, neither row is kept and
        // the pass is reported as an error.
        ok = ok &&
             c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                    "IDSettore, "
                    "Oggetto) VALUES (?, ?, ?, ?, ?, ?)",
                    {id, n, kGiugno2024, 2, 3, QStringLiteral("Nuova")}) &&
             c.exec("INSERT INTO IssuedNumbers (IssueYear, Series, Number, IDProtocollo) VALUES (?, ?, ?, ?)",
                    {2024, QStringLiteral("N"), n, id}) &&
             tx.commit();
        if (!ok) {
            tx.rollback();
            state.SkipWithError("not registered");
        }
    }
}
BENCHMARK(BM_RegistraSQL)->ArgName("postgres")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const vlt::db::ServerAddress server = serverDaAmbiente();
    // Without a server there is nothing to compare, so the program ends before making anything,
    // with 2 to tell this from a failed fill, which gives 1.
    if (server.database.isEmpty()) {
        std::fprintf(stderr, "give the server in VELTRONA_BENCH_PG or VELTRONA_TEST_PG\n");
        return 2;
    }
    vlt::dialogs::Script quiet;
    // Declared before the connections, so it is destroyed after them and the SQLite file is closed
    // when its folder is removed.
    QTemporaryDir dir;
    // The first connection stays on the named database to create and drop the benchmark's own; the
    // other two hold the registers being measured.
    Connection manutenzione, file, pg;
    const QString nome = QStringLiteral("vlt_bench_%1").arg(QCoreApplication::applicationPid());
    // Same server and sign-in details, with only the database name replaced.
    vlt::db::ServerAddress suo = server;
    suo.database = nome;
    // Order matters: the database must be created before pg can connect to it. The first failure
    // skips the rest, including the long fills.
    bool ok = manutenzione.openPostgres(server) && manutenzione.exec("CREATE DATABASE " + nome) &&
              pg.openPostgres(suo) && file.openSqlite(dir.filePath("registro.sqlite"), true) &&
              riempi(file) && riempi(pg);
    if (ok) {
        g_registri[0] = &file;
        g_registri[1] = &pg;
        benchmark::RunSpecifiedBenchmarks();
    } else {
        // The chain can break on any of the three connections, so all their messages are printed.
        std::fprintf(stderr, "%s %s %s\n", qPrintable(manutenzione.lastError()), qPrintable(pg.lastError()),
                     qPrintable(file.lastError()));
    }
    benchmark::Shutdown();
    // PostgreSQL will not drop a database in use, so the session is closed first and FORCE ends
    // others. This also runs after a failure; IF EXISTS covers a database that was never created.
    pg.close();
    manutenzione.exec("DROP DATABASE IF EXISTS " + nome + " WITH (FORCE)");
    return ok ? 0 : 1;
}
