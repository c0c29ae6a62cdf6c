// Saving a new register entry on a register of 1,000,000 entries (25 years,
// both directions, three sectors): the whole save as the clerk runs it
// (new entry on the register's bar, fields typed, save: checks, row,
// number, commit, the bar moving to the stored entry), the checks and the
// write alone, and the raw statements side by side.
// On SQLite by default; VELTRONA_BENCH_PG="host=... port=... dbname=...
// user=..." runs it on that server, in a database of its own made for the
// run and dropped after it.

#include "app/register/entry/PannelloProtocollo.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/database/DataAccess.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/register/SalvataggioProtocollo.h"
#include "core/register/collDestinatari.h"
#include "core/register/collUtenti.h"
#include "core/startup/RunState.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/ServerProbe.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kVoci = 1000000;
// Entry i falls in year 2000 + i / 40000, so a million entries cover 2000 to 2024. A change to
// either constant moves the last year, and a larger year also needs a shorter time step in the
// fill.
constexpr int kPerAnno = 40000;

// Borrowed pointers: main owns the objects and sets all three before the benchmarks run, because a
// benchmark function receives nothing but its State.
vlt::db::Connection *g_c = nullptr;
PannelloProtocollo *g_pannello = nullptr;
vlt::rekalon::Rekalon8_ML *g_bar = nullptr;

// One fixed name, so a run can find and drop the database that an interrupted run left behind.
const QString kDatabaseServer = QStringLiteral("vlt_bench_entry_save");

bool apri(vlt::db::Connection &c, const QString &path) {
    const QString server = qEnvironmentVariable("VELTRONA_BENCH_PG");
    if (server.isEmpty())
        return c.openSqlite(path, true);
    vlt::db::ServerAddress a = vlt::db::serverAddressFromText(server);
    // A second connection, to the database named in the variable, since PostgreSQL cannot create
    // or drop a database from inside that same database. The drop comes first because CREATE
    // DATABASE fails on a name that exists.
    vlt::db::Connection admin;
    if (!admin.openPostgres(a) ||
        !admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(kDatabaseServer)) ||
        !admin.exec(QStringLiteral("CREATE DATABASE %1").arg(kDatabaseServer)))
        return false;
    a.database = kDatabaseServer;
    return c.openPostgres(a);
}

// The run's own connection is closed before the drop, so that it does not hold the database open.
// On SQLite the variable is empty and the test stops before any server is contacted.
void chiudi(vlt::db::Connection &c) {
    const QString server = qEnvironmentVariable("VELTRONA_BENCH_PG");
    c.close();
    vlt::db::Connection admin;
    if (!server.isEmpty() && admin.openPostgres(vlt::db::serverAddressFromText(server)))
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(kDatabaseServer));
}

// Builds the schema one upgrade step short, fills the register, then runs the rest of the upgrade,
// so the last step works on a million stored rows instead of an empty table.
bool crea(vlt::db::Connection &c, const QString &path) {
    if (!apri(c, path) || !CreaDatabaseBase(c) ||
        !EseguiPassiAggiornamento(c, kNumeroPassiAggiornamento - 1).completato)
        return false;
    if (!c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria'), (3, 'Tecnico')"))
        return false;
    QElapsedTimer t;
    t.start();
    const bool server = c.dialect() == vlt::db::Dialect::PostgreSQL;
    // Both statements make the same rows. With k = i % 40000, entry 40000 gets key 40001, number 1
    // and year 2001. The step of 788 seconds keeps a year's entries inside it: 39999 * 788 =
    // 31,519,212 seconds, just under the 31,536,000 of 365 days. Direction is k % 2 + 1 and sector
    // (k / 2) % 3 + 1, so six entries in a row cover all six pairs. The server form binds the year
    // size five times, once for each question mark.
    const bool ok =
        server
            ? c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                     "IDSettore, Oggetto, MittenteDestinatario, IDTipoDocumento, IDTipoCorrispondenza, "
                     "IDUtente) "
                     "SELECT i + 1, i % ? + 1, make_timestamp(2000 + i / ?, 1, 1, 0, 0, 0) + "
                     "(i % ?) * 788 * interval '1 second', (i % ?) % 2 + 1, ((i % ?) / 2) % 3 + 1, "
                     "'Oggetto ' || i, 'Contatto ' || (i % 50000), 1, 1, 1 "
                     "FROM generate_series(0, ?) AS g(i)",
                     {kPerAnno, kPerAnno, kPerAnno, kPerAnno, kPerAnno, kVoci - 1})
            : c.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?), "
                     "v(i, anno, k) AS (SELECT i, 2000 + i / ?, i % ? FROM n) "
                     "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                     "IDSettore, Oggetto, MittenteDestinatario, IDTipoDocumento, IDTipoCorrispondenza, "
                     "IDUtente) "
                     "SELECT i + 1, k + 1, datetime(printf('%04d-01-01', anno), '+' || (k * 788) || "
                     "' seconds'), k % 2 + 1, (k / 2) % 3 + 1, 'Oggetto ' || i, 'Contatto ' || (i % 50000), "
                     "1, 1, 1 FROM v",
                     {kVoci - 1, kPerAnno, kPerAnno});
    if (!ok) {
        std::fprintf(stderr, "fill: %s\n", qPrintable(c.lastError()));
        return false;
    }
    const EsitoAggiornamento e = EseguiPassiAggiornamento(c);
    if (!e.completato) {
        std::fprintf(stderr, "upgrade: %s\n", qPrintable(e.errore));
        return false;
    }
    // Run after the fill and the upgrade, so the planner's statistics describe the full tables and
    // their indexes.
    c.exec(QStringLiteral("ANALYZE"));
    std::fprintf(stderr, "register of %d entries made in %.1f s\n", kVoci, t.elapsed() / 1000.0);
    return true;
}

// The last entry is always this year's (kept after every run's new rows).
QString oggi() {
    return QDate::currentDate().toString("dd/MM/yyyy");
}

// The whole save through the register's bar and the entry panel.
void BM_SalvaNuovoProtocollo(benchmark::State &state) {
    // Starts from 0 again whenever the library calls the function anew, so the same subjects and
    // contacts can come back within one run.
    int i = 0;
    for (auto _ : state) {
        g_bar->Addnew();
        g_pannello->cmbTipoCorrispondenza->setCurrentIndex(0);
        g_pannello->cmbTipiDocumento->setCurrentIndex(0);
        // Alternates the two direction buttons: even entries click index 0, odd ones index 1.
        g_pannello->optEntrataUscita[i % 2]->click();
        g_pannello->impostaCasella(11, QStringLiteral("Nuovo oggetto %1").arg(i));
        ContattoProtocollo contatto;
        // The counter moves on only here, after the direction and the subject have used it, so all
        // three belong to the same entry.
        contatto.MittenteDestinatario = QStringLiteral("Rossi %1").arg(i++);
        g_pannello->ImpostaContattoPrincipale(contatto);
        g_bar->Update();
        // A panel still in edit after Update means the entry was not stored, and the time would be
        // that of a refused save.
        if (g_pannello->InModifica())
            state.SkipWithError("not saved");
    }
}
BENCHMARK(BM_SalvaNuovoProtocollo)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The checks and the register's save routine, without the windows.
void BM_ControlliEScrittura(benchmark::State &state) {
    int i = 0;
    for (auto _ : state) {
        // The draft holds texts, as the checks take them, while the row below holds ids and column
        // values. They are filled separately, so a new mandatory field has to be added to both.
        BozzaProtocollo b;
        b.DataProtocollo = oggi();
        b.TipoCorrispondenza = "Posta";
        b.TipoDocumento = "Lettera";
        b.EntrataUscita = "1";
        b.Oggetto = "Oggetto";
        b.MittenteDestinatario = "Rossi";
        // The result is not used, so DoNotOptimize keeps the compiler from dropping it.
        benchmark::DoNotOptimize(ControllaCampiObbligatori(b, {}));
        VoceProtocollo v;
        v.valori = {{"DataProtocollo", QDateTime::currentDateTime().toString("yyyy-MM-dd 00:00:00")},
                    {"EntrataUscita", 1},
                    {"Oggetto", QStringLiteral("Oggetto %1").arg(i++)},
                    {"MittenteDestinatario", "Rossi"},
                    {"IDTipoDocumento", 1},
                    {"IDTipoCorrispondenza", 1},
                    {"IDUtente", 1}};
        if (!RegistraProtocollo(*g_c, v).ok)
            state.SkipWithError("not saved");
    }
}
BENCHMARK(BM_ControlliEScrittura)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The raw statements: key, number, row and ledger line in one transaction.
void BM_SalvaSQL(benchmark::State &state) {
    const int anno = QDate::currentDate().year();
    for (auto _ : state) {
        vlt::db::Connection &c = *g_c;
        // Opened before the two MAX reads, so that the key and the number are read in the same
        // transaction that stores them.
        vlt::db::QueuedWriteTransaction tx(c);
        bool ok = tx.active();
        const int id = c.scalar("SELECT COALESCE(MAX(IDProtocollo), 0) + 1 FROM Protocolli").toInt();
        // With no number issued yet this year, MAX is null, COALESCE makes it 0 and the first
        // number is 1.
        const int n =
            c.scalar("SELECT COALESCE(MAX(Number), 0) + 1 FROM IssuedNumbers WHERE IssueYear = ? AND "
                     "Series = 'N'",
                     {anno})
                .toInt();
        // The chain stops at the first failure and commit comes last, so a false result from any
        // step, commit included, leads to the rollback below.
        ok = ok &&
             c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                    "Oggetto) "
                    "VALUES (?, ?, ?, 1, 'Nuovo')",
                    {id, n, QDateTime::currentDateTime().toString("yyyy-MM-dd 00:00:00")}) &&
             c.exec(
                 "INSERT INTO IssuedNumbers (IssueYear, Series, Number, IDProtocollo) VALUES (?, 'N', ?, ?)",
                 {anno, n, id}) &&
             tx.commit();
        if (!ok) {
            tx.rollback();
            state.SkipWithError("not saved");
        }
    }
}
// Saved entries are not removed between benchmarks, so each one works on a register lengthened by
// those run before it.
BENCHMARK(BM_SalvaSQL)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv) {
    // Must come before QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    vlt::dialogs::Script quiet;
    // Declared before the connection and therefore destroyed after it: the database file is closed
    // by the time its folder is removed.
    auto dir = std::make_unique<QTemporaryDir>();
    auto c = std::make_unique<vlt::db::Connection>();
    if (!crea(*c, dir->filePath("registro.sqlite")))
        return 1;
    g_c = c.get();
    // The program's shared state is filled in before the panel is built and the first entry is
    // saved.
    StatoProgramma &s = Stato();
    s.IDUtenteCorrente = 1;
    s.UserIDCorrente = "admin";
    s.CartellaDocumenti = dir->filePath("documenti");
    s.DestinatariProtocollo = std::make_shared<collDestinatari>();
    s.UtentiDaSegnalare = std::make_shared<collUtenti>();
    AllineaNumerazione(*c);
    // Parent of the bar and the panel, which it deletes with itself. It is never shown; the
    // benchmark drives the controls by calls.
    QWidget finestra;
    auto *bar = new vlt::rekalon::Rekalon8_ML(&finestra);
    bar->setMessaggioConfermaNuovoDisabilitato(true);
    auto *pannello = new PannelloProtocollo(*c, bar, &finestra);
    c->exec(QStringLiteral("UPDATE Opzioni SET DataProtocolloNonSequenziale = 1"));
    // Answers true at once, so a repeated subject or contact cannot leave the run waiting for a
    // clerk.
    pannello->ImpostaDialogoDuplicato([](int) { return true; });
    if (!pannello->CollegaBarra())
        return 1;
    g_bar = bar;
    g_pannello = pannello;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    chiudi(*c);
    return 0;
}
