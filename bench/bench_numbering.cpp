// The yearly number and the neighbouring dates on a register of 1,000,000
// entries: 25 years of 40,000 entries each, three sectors, both directions.
// Two registers: one numbered as a single yearly sequence, one numbered
// separately by direction and sector. Each is an old file brought up to date
// by the upgrade, which files its numbers into the ledger of issued numbers.

#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/startup/Startup.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/dialogs/Dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// The two constants give 1,000,000 / 40,000 = 25 years, 2000 to 2024. The benchmarks ask about
// 2024 by literal dates, so changed values must still leave it a full last year.
constexpr int kVoci = 1000000;
constexpr int kPerAnno = 40000;

// A connection with the numbering it was filled under; the benchmarks read separato to choose the
// expected numbers and the series name.
struct Registro {
    vlt::db::Connection c;
    bool separato = false;
};

// Borrowed pointers: main owns the objects and sets these before the benchmarks run.
QTemporaryDir *g_dir = nullptr;
Registro *g_unico = nullptr;
Registro *g_separato = nullptr;

// Brings a new file to the step just before the ledger, fills it, then runs the remaining steps,
// so the ledger is made from stored entries. Returns false at the first failure.
bool crea(Registro &r, const QString &path, bool separato) {
    r.separato = separato;
    if (!r.c.openSqlite(path, true) || !CreaDatabaseBase(r.c) ||
        !EseguiPassiAggiornamento(r.c, kPassoNumeriEmessi - 1).completato)
        return false;
    // The fill uses sectors 1 to 3 and adds just 2 and 3 here. The numbering options are stored
    // before the remaining upgrade steps, so those steps find the setting that matches the
    // numbers.
    if (!r.c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria'), (3, 'Tecnico')") ||
        !r.c.exec("UPDATE Opzioni SET ProtocolloSeparatoEntrataUscita = ?, ProtocolloSeparatoPerSettori = ?",
                  {separato ? 1 : 0, separato ? 1 : 0}))
        return false;
    // k is the entry's place in its year; one entry every 788 seconds.
    const QString numero = separato ? "k / 6 + 1" : "k + 1";
    QElapsedTimer t;
    t.start();
    // The values bind in the order of the question marks: i runs from 0 to 999,999, then the year
    // and k are split off. For i = 40,001 that is year 2001, k = 1, at 00:13:08 on 1 January. The
    // largest k, 39,999, lands 364.8 days in, so no entry slips into the next year.
    bool ok = r.c.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?), "
                       "v(i, anno, k) AS (SELECT i, 2000 + i / ?, i % ? FROM n) "
                       "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                       "IDSettore, Oggetto) "
                       "SELECT i + 1, " +
                           numero +
                           ", datetime(printf('%04d-01-01', anno), '+' || (k * 788) || ' seconds'), "
                           "k % 2 + 1, (k / 2) % 3 + 1, 'Oggetto ' || i FROM v",
                       {kVoci - 1, kPerAnno, kPerAnno});
    if (!ok) {
        std::fprintf(stderr, "fill: %s\n", qPrintable(r.c.lastError()));
        return false;
    }
    const double riempito = t.elapsed() / 1000.0;
    t.restart();
    const EsitoAggiornamento e = EseguiPassiAggiornamento(r.c);
    // A warning counts as a failure too, since the benchmarks rely on a ledger that agrees with
    // the entries.
    if (!e.completato || !e.avvisi.isEmpty()) {
        std::fprintf(stderr, "upgrade: %s\n", qPrintable(e.errore + e.avvisi.join(' ')));
        return false;
    }
    const double aggiornato = t.elapsed() / 1000.0;
    // Gives SQLite's planner statistics on the filled tables before anything is measured.
    r.c.exec("ANALYZE");
    std::fprintf(stderr, "%s register of %d entries made in %.1f s; upgrade filing the ledger %.1f s\n",
                 separato ? "separate" : "single", kVoci, riempito, aggiornato);
    return true;
}

// Stored entries go on to the end of 2024, past this date. The next number still follows the whole
// year's highest, not the highest up to June.
const QDateTime kGiugno2024(QDate(2024, 6, 1), QTime(9, 0));

void BM_ProssimoNumero(benchmark::State &state) {
    Registro &r = state.range(0) ? *g_separato : *g_unico;
    // The last stored number of 2024 is 40,000, or 6,666 for direction 2 and sector 3, so 40,001
    // or 6,667 is expected. This holds while no entry has been added, so the benchmark must stay
    // registered ahead of BM_Registra.
    const int atteso = r.separato ? kPerAnno / 6 + 1 : kPerAnno + 1;
    for (auto _ : state) {
        int n = GeneraProgressivoProtocollo(r.c, kGiugno2024, {2, 3});
        if (n != atteso)
            state.SkipWithError("wrong number");
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ProssimoNumero)->ArgName("separate")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Per-sector numbering with no sector chosen counts over every sector's sequence.
void BM_ProssimoNumeroSenzaSettore(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(GeneraProgressivoProtocollo(g_separato->c, kGiugno2024, {2, 0}));
}
BENCHMARK(BM_ProssimoNumeroSenzaSettore)->Unit(benchmark::kMillisecond);

// The raw statements side by side: the ledger, and the highest number among
// the stored entries of the year (what the ledger replaced).
void BM_ProssimoNumeroSQL(benchmark::State &state) {
    Registro &r = state.range(0) ? *g_separato : *g_unico;
    const bool registro = state.range(1) == 0;
    // The ledger's series names: one for the single sequence, one for direction 2 with sector 3.
    const QString serie = r.separato ? "E2S3" : "N";
    const QString sql =
        registro ? "SELECT MAX(Number) FROM IssuedNumbers WHERE IssueYear = ? AND Series = ?"
                 : QString("SELECT MAX(NumProtocollo) FROM Protocolli WHERE DataProtocollo >= ? AND "
                           "DataProtocollo < ?") +
                       (r.separato ? " AND EntrataUscita = 2 AND IDSettore = 3" : "");
    // The year is a half-open range, so an entry late on 31 December is still included.
    const QVariantList p = registro
                               ? QVariantList{2024, serie}
                               : QVariantList{QString("2024-01-01 00:00:00"), QString("2025-01-01 00:00:00")};
    for (auto _ : state)
        benchmark::DoNotOptimize(r.c.scalar(sql, p));
}
// Four runs: each register, once through the ledger (0) and once through the stored entries (1).
BENCHMARK(BM_ProssimoNumeroSQL)
    ->ArgNames({"separate", "stored_entries"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_DataUltimo(benchmark::State &state) {
    Registro &r = state.range(0) ? *g_separato : *g_unico;
    for (auto _ : state)
        benchmark::DoNotOptimize(DataUltimoProtocolloDellAnno(r.c, kGiugno2024, {2, 3}));
}
BENCHMARK(BM_DataUltimo)->ArgName("separate")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Neighbouring dates of the first, a middle and the last number of 2024.
void BM_DateVicine(benchmark::State &state) {
    Registro &r = state.range(0) ? *g_separato : *g_unico;
    const int ultimo = r.separato ? kPerAnno / 6 : kPerAnno;
    // The places asked for are 1, 20,000 and 40,000 in the single register, and 1, 3,333 and 6,666
    // in the separate one.
    const int numero = state.range(1) == 0 ? 1 : (state.range(1) == 1 ? ultimo / 2 : ultimo);
    for (auto _ : state) {
        // The call's result is not returned but left in a variable outside it, which is read on
        // the next line.
        DataProtocolliPrecedenteESuccessivo(r.c, numero, "01/06/2024", {2, 3});
        benchmark::DoNotOptimize(DataProtocolloPrecedente);
    }
}
BENCHMARK(BM_DateVicine)
    ->ArgNames({"separate", "where"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

void BM_UltimoDellAnno(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(UltimoProtocolloDellAnno(g_unico->c, kGiugno2024));
}
BENCHMARK(BM_UltimoDellAnno)->Unit(benchmark::kMillisecond);

// The start-up count, and the key-column count it replaced.
void BM_ContaProtocolli(benchmark::State &state) {
    for (auto _ : state) {
        const int n = state.range(0)
                          ? g_unico->c.scalar("SELECT COUNT(Protocolli.IDProtocollo) FROM Protocolli").toInt()
                          : ContaProtocolli(g_unico->c);
        // The fill's total is expected, so this too has to run before the registering benchmarks
        // add entries.
        if (n != kVoci)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_ContaProtocolli)->ArgName("count_key_column")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Taking the number and writing the entry and its ledger line in one
// transaction (a disk write), and the same statements by hand.
void BM_Registra(benchmark::State &state) {
    // Each pass leaves a new entry behind, so the register grows during the run and the benchmarks
    // registered after this one start from higher numbers.
    Registro &r = state.range(0) ? *g_separato : *g_unico;
    for (auto _ : state) {
        EsitoRegistrazione e = RegistraProtocollo(
            r.c,
            {{"DataProtocollo", kGiugno2024}, {"EntrataUscita", 2}, {"IDSettore", 3}, {"Oggetto", "Nuova"}});
        if (!e.ok)
            state.SkipWithError("not registered");
    }
}
BENCHMARK(BM_Registra)->ArgName("separate")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RegistraSQL(benchmark::State &state) {
    Registro &r = state.range(0) ? *g_separato : *g_unico;
    const QString serie = r.separato ? "E2S3" : "N";
    for (auto _ : state) {
        // Opened before the two reads, so the key and number they yield are used within the same
        // transaction.
        vlt::db::QueuedWriteTransaction tx(r.c);
        bool ok = tx.active();
        // COALESCE turns the NULL that MAX gives on an empty table into 0, making the first value
        // 1.
        const int id = r.c.scalar("SELECT COALESCE(MAX(IDProtocollo), 0) + 1 FROM Protocolli").toInt();
        const int n = r.c.scalar("SELECT COALESCE(MAX(Number), 0) + 1 FROM IssuedNumbers WHERE IssueYear = ? "
                                 "AND Series = ?",
                                 {2024, serie})
                          .toInt();
        // The chain stops at the first failed statement and commits last, so an entry is never
        // committed without its ledger line; any failure leads to the rollback.
        ok = ok &&
             r.c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                      "IDSettore, Oggetto) VALUES (?, ?, ?, ?, ?, ?)",
                      {id, n, kGiugno2024, 2, 3, QString("Nuova")}) &&
             r.c.exec(
                 "INSERT INTO IssuedNumbers (IssueYear, Series, Number, IDProtocollo) VALUES (?, ?, ?, ?)",
                 {2024, serie, n, id}) &&
             tx.commit();
        if (!ok) {
            tx.rollback();
            state.SkipWithError("not registered");
        }
    }
}
BENCHMARK(BM_RegistraSQL)->ArgName("separate")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    vlt::dialogs::Script quiet; // the upgrade's notice
    // The folder is declared before the registers, so it is destroyed after them, when their files
    // are closed.
    auto dir = std::make_unique<QTemporaryDir>();
    auto unico = std::make_unique<Registro>();
    auto separato = std::make_unique<Registro>();
    g_dir = dir.get();
    g_unico = unico.get();
    g_separato = separato.get();
    // Both registers are filled before any benchmark runs; a failure ends the program with 1.
    if (!crea(*unico, dir->filePath("unico.sqlite"), false) ||
        !crea(*separato, dir->filePath("separato.sqlite"), true))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
