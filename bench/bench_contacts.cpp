// The contacts section on VELTRONA_BENCH_ROWS contacts (default 100,000):
// the window opened with its first page, and a filter by a name's first
// letters typed into its text box, each beside the raw SQL it stands on.
//
// Run: QT_QPA_PLATFORM=offscreen ./bench_contacts

#include "app/contacts/FiltroContatti.h"
#include "app/contacts/frmAnagrafica.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

int rowCount() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("VELTRONA_BENCH_ROWS", &ok);
    return ok && n > 0 ? n : 100000;
}

const QString kPrefisso = QStringLiteral("Bianchi 004");

struct World {
    QTemporaryDir dir;
    QTemporaryDir lingua;
    vlt::db::Connection conn;
    vlt::dialogs::Script quiet; // no box may stop a run

    World() {
        ImpostaCartellaProgramma(lingua.path());
        conn.openSqlite(dir.filePath(QStringLiteral("bench.sqlite")), true);
        CreaDatabaseBase(conn);
        AggiornaDBAVersioneCorrente(conn);
        conn.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        // Surnames cycle over five families; every tenth contact has a referent.
        conn.exec(QStringLiteral(
                      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?) "
                      "INSERT INTO Contatti (IDContatto, IDStatoGiuridico, RagioneSociale, Nome, Indirizzo, Comune, "
                      "CAP, Provincia, IDCountry, Telefono, Email, Note) "
                      "SELECT printf('C%07d', x), 1 + x % 5, "
                      "CASE x % 5 WHEN 0 THEN 'Rossi' WHEN 1 THEN 'Bianchi' WHEN 2 THEN 'Verdi' WHEN 3 THEN 'Neri' "
                      "ELSE 'Gialli' END || printf(' %06d', x), 'Nome' || x, 'Via Roma ' || x, 'Comune ' || (x % 800), "
                      "'40100', 'BO', 1 + x % 10, '051' || x, 'c' || x || '@example.it', 'nota ' || x FROM c"),
                  {rowCount()});
        conn.exec(QStringLiteral("INSERT INTO Referenti (IDContatto, Cognome, Nome, Posizione, Email) "
                                 "SELECT IDContatto, 'Ref', Nome, 'Ufficio', 'r@example.it' FROM Contatti "
                                 "WHERE CAST(substr(IDContatto, 2) AS INTEGER) % 10 = 0"));
        conn.exec(QStringLiteral("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (1, 'Fornitori')"));
        conn.exec(QStringLiteral("INSERT INTO DettaglioGruppiContatti (IDGruppo, IDContatto) "
                                 "SELECT 1, IDContatto FROM Contatti WHERE CAST(substr(IDContatto, 2) AS INTEGER) % "
                                 "7 = 0"));
        conn.exec(QStringLiteral("ANALYZE"));
    }
};

std::unique_ptr<World> g_world;

// The raw work of one list screen: count the rows, read the first 50 in name order.
void leggiPrimaPagina(vlt::db::Connection &c, const SelectContatti &s) {
    benchmark::DoNotOptimize(
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) r").arg(s.sql), s.valori).toInt());
    vlt::db::Recordset rs =
        c.query(QStringLiteral("SELECT * FROM (%1) r ORDER BY Contatto, IDContatto LIMIT 50").arg(s.sql), s.valori);
    benchmark::DoNotOptimize(rs.RecordCount());
}

void BM_RawFirstPage(benchmark::State &state) {
    const SelectContatti s = SelectElencoContatti({});
    for (auto _ : state)
        leggiPrimaPagina(g_world->conn, s);
}

void BM_WindowOpenWithFirstPage(benchmark::State &state) {
    int righe = 0;
    for (auto _ : state) {
        frmAnagrafica f(g_world->conn);
        f.resize(1000, 700);
        f.show();
        f.frmActivate();
        righe = f.SorvaneClienti->RecordCount();
        state.PauseTiming();
        f.hide();
        state.ResumeTiming();
    }
    if (righe != rowCount())
        state.SkipWithError("the list does not show every contact");
}

void BM_RawFilterByNamePrefix(benchmark::State &state) {
    const SelectContatti s = SelectElencoContatti({kPrefisso, {}, {}});
    for (auto _ : state)
        leggiPrimaPagina(g_world->conn, s);
}

void BM_WindowFilterByNamePrefix(benchmark::State &state) {
    frmAnagrafica f(g_world->conn);
    f.resize(1000, 700);
    f.show();
    f.frmActivate();
    int righe = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.txtAnagraficaTesto->blockSignals(true);
        f.txtAnagraficaTesto->clear();
        f.txtAnagraficaTesto->blockSignals(false);
        state.ResumeTiming();
        f.txtAnagraficaTesto->setText(kPrefisso); // one keystroke's refresh
        righe = f.SorvaneClienti->RecordCount();
    }
    if (righe == 0 || righe == rowCount())
        state.SkipWithError("the filter did not narrow the list");
}

} // namespace

BENCHMARK(BM_RawFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowOpenWithFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFilterByNamePrefix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFilterByNamePrefix)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_world = std::make_unique<World>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_world.reset();
    return 0;
}
