// Notifications among 200 users, 1,000,000 rows (900,000 about entries,
// 100,000 about case files): the main window's due count and the
// notifications section's first screen, each beside the bare SQL that does
// the same work. SQLite by default; VELTRONA_BENCH_PG names a server.

#include "BenchSupport.h"
#include "app/common/CachedIconStyle.h"
#include "app/common/FinestraSezione.h"
#include "app/notifications/frmNotifiche.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/notifications/ImpostazioniUtente.h"
#include "core/notifications/NotificheDovute.h"
#include "core/options/OpzioniInstallazione.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/db/ServerProbe.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/support/ControlByName.h"
#include "tests/support/OspiteDiProva.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The fill gives the users ids 2 to 201, x + 1 for x from 1 to 200. Notifications go to user 2 + x
// % 199, so they spread evenly over ids 2 to 200.
constexpr int kUtenti = 200;
constexpr int kNotificheProtocolli = 900'000;
constexpr int kNotifichePratiche = 100'000;
// User 2 gets the rows whose x is a multiple of 199: exactly 4,522 and 502. The unread ones among
// them are the multiples of 1,990: 452 entry and 50 case notifications.
constexpr int kUtente = 2; // the signed-in user: 4,500 entry and 500 case notifications

// The constructor makes and fills the database, the destructor takes it down. Member order
// matters: ospite is built from conn and so follows it, and members are destroyed in reverse, so
// the connections go before the temporary folder that holds the SQLite file.
struct World {
    QTemporaryDir dir, lingua, impostazioni;
    QString database;
    vlt::db::Connection server;
    vlt::db::Connection conn;
    vlt::dialogs::Script quiet;
    OspiteDiProva ospite{conn};
    bool ok = false;

    // Steps are chained through ok: the first failure skips the rest of the fill, and main then
    // runs no benchmark.
    World() {
        // Both folders are redirected to empty temporary ones before the database or a form is
        // made, so a run does not depend on what is installed on the machine.
        qputenv("VELTRONA_CONFIG_DIR", impostazioni.path().toLocal8Bit());
        ImpostaCartellaProgramma(lingua.path());
        const QString pg = qEnvironmentVariable("VELTRONA_BENCH_PG");
        if (pg.isEmpty()) {
            // With synchronous off SQLite does not wait for the disk at each commit. A crash could
            // damage the file, which does not matter for one thrown away at the end.
            ok = conn.openSqlite(dir.filePath(QStringLiteral("bench.sqlite")), true) &&
                 conn.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        } else {
            vlt::db::ServerAddress a = vlt::db::serverAddressFromText(pg);
            // The process id keeps two runs on one server from using the same database name. A
            // name left empty marks the SQLite case for the destructor.
            database = QStringLiteral("vlt_bench_notifications_%1").arg(QCoreApplication::applicationPid());
            // The server connection stays on the database named in the address, because PostgreSQL
            // cannot drop a database from a session connected to it. The second connection, conn,
            // does the measured work.
            ok = server.openPostgres(a) && server.exec(QStringLiteral("CREATE DATABASE ") + database);
            a.database = database;
            ok = ok && conn.openPostgres(a);
        }
        ok = ok && CreaDatabaseBase(conn) && AggiornaDBAVersioneCorrente(conn);
        // Besides dates and row series, the dialects differ on x % 3 = 0: SQLite yields 0 or 1,
        // PostgreSQL a boolean, which the fill of Pratiche casts to an integer.
        const bool sqlite = conn.dialect() == vlt::db::Dialect::SQLite;
        // Either form yields one column x running from 1 to the bound value, both ends included,
        // so each insert below binds just its row count.
        const QString righe = sqlite
                                  ? QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                                                   "FROM c WHERE x < ?) SELECT x FROM c")
                                  : QStringLiteral("SELECT x FROM generate_series(1, ?) AS x");
        // Rows are 97 seconds apart, so a higher x is newer and no two rows of a table share a
        // time. The last one, x = 900,000, falls about 1,010 days on, in October 2022.
        const QString quando = sqlite
                                   ? QStringLiteral("datetime('2020-01-01', '+' || (x * 97) || ' seconds')")
                                   : QStringLiteral("TIMESTAMP '2020-01-01' + x * 97 * INTERVAL '1 second'");
        // Every tenth row unread; every hundredth with a reminder, half of them ahead.
        const QString avviso =
            sqlite
                ? QStringLiteral("CASE WHEN x % 100 = 0 THEN datetime('now', CASE WHEN x % 200 = 0 THEN "
                                 "'+30 days' ELSE '-30 days' END) END")
                : QStringLiteral("CASE WHEN x % 100 = 0 THEN LOCALTIMESTAMP(0) + CASE WHEN x % 200 = 0 THEN "
                                 "INTERVAL '30 days' ELSE INTERVAL '-30 days' END END");
        // Users, entries and cases come first because the notifications refer to their ids. In the
        // templates the space after a modulo sign matters: without it arg() would read the sign
        // and the digits as a place marker. For example, x = 1990 among the entry notifications
        // gives entry 1991, user 2 + 0 = 2, sender 2 + 284 % 199 = 87, unread, no reminder.
        ok = ok &&
             conn.exec(
                 QStringLiteral("INSERT INTO Utenti (IDUtente, UserID) SELECT x + 1, 'utente' || x FROM (%1) "
                                "AS c")
                     .arg(righe),
                 {kUtenti}) &&
             conn.exec(
                 QStringLiteral("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, "
                                "EntrataUscita, IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, "
                                "Oggetto, MittenteDestinatario, Comune) SELECT x, x, %2, 1 + x % 2, 1, 1, 1, "
                                "1, 'Oggetto ' || x, 'Contatto ' || x, 'Bologna' FROM (%1) AS c")
                     .arg(righe, quando),
                 {20'000}) &&
             conn.exec(
                 QStringLiteral("INSERT INTO Pratiche (IDPratica, Titolo, Chiusa) SELECT x, 'Pratica ' || "
                                "x, x % 3 = 0 FROM (%1) AS c")
                     .arg(righe)
                     .replace(QStringLiteral("x % 3 = 0"), sqlite ? QStringLiteral("x % 3 = 0")
                                                                  : QStringLiteral("CAST(x % 3 = 0 AS INT)")),
                 {1'000}) &&
             conn.exec(
                 QStringLiteral("INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, "
                                "IDUtenteSegnalante, Letto, DataOraSegnalazione, DataAvviso) SELECT x, "
                                "1 + x % 20000, 2 + x % %3, 2 + (x / 7) % %3, CASE WHEN x % 10 = 0 THEN 0 "
                                "ELSE 1 END, %2, %4 FROM (%1) AS c")
                     .arg(righe, quando, QString::number(kUtenti - 1), avviso),
                 {kNotificheProtocolli}) &&
             conn.exec(
                 QStringLiteral("INSERT INTO DettaglioPraticheUtenti (IDDettaglio, IDPratica, IDUtente, "
                                "IDUtenteSegnalante, Letto, DataOraSegnalazione, DataAvviso, Priorita) "
                                "SELECT x, 1 + x % 1000, 2 + x % %3, 2 + (x / 7) % %3, CASE WHEN x % 10 = 0 "
                                "THEN 0 ELSE 1 END, %2, %4, CASE WHEN x % 4 = 0 THEN 1 + x % 4 END FROM (%1) "
                                "AS c")
                     .arg(righe, quando, QString::number(kUtenti - 1), avviso),
                 {kNotifichePratiche});
        // The failure may lie on either connection, so both messages are printed; with SQLite the
        // server connection was never opened.
        if (!ok)
            std::fprintf(stderr, "fill: %s %s\n", qPrintable(server.lastError()),
                         qPrintable(conn.lastError()));
        // The counting functions receive the user as an argument, but the form is built from the
        // host alone, so the user is also set in the shared state.
        Stato().IDUtenteCorrente = kUtente;
    }
    ~World() {
        // The benchmark's own session must end before its database is dropped. FORCE ends sessions
        // still open, and IF EXISTS covers a CREATE DATABASE that failed after the name was set.
        conn.close();
        if (!database.isEmpty())
            server.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    }
};

// Made in main once the QApplication exists and reset before it goes, since the host and
// connections rely on Qt.
std::unique_ptr<World> g_world;

// The bare due count: two counts on the notification tables alone.
void BM_RawPollCount(benchmark::State &state) {
    vlt::db::Connection &c = g_world->conn;
    // The text has the same layout as SQLite's datetime(), so comparing as text orders by time.
    // The fill's reminders lie 30 days either side of now, so the gap between local time and
    // SQLite's UTC does not change which are due.
    const QString adesso = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    int n = 0;
    for (auto _ : state) {
        // Reset in each pass, so the counter reports one pass and not a running total.
        n = 0;
        for (const char *t : {"DettaglioProtocolliUtenti", "DettaglioPraticheUtenti"})
            n += c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IDUtente = ? AND Letto = 0 AND "
                                         "(DataAvviso IS NULL OR DataAvviso <= ?)")
                              .arg(QLatin1String(t)),
                          {kUtente, adesso})
                     .toInt();
    }
    // From the fill, 478 rows are due: 452 + 50 unread, less the 22 + 2 whose reminder lies ahead
    // (x a multiple of 39,800).
    state.counters["rows"] = n;
}

// The main window's count: the same, on the received lists' joins.
void BM_PollCount(benchmark::State &state) {
    int n = 0;
    for (auto _ : state)
        n = NumeroProtocolliNonLetti(g_world->conn, kUtente) + NumeroPraticheNonLette(g_world->conn, kUtente);
    state.counters["rows"] = n;
}

// The bare first screen: count the user's unread (or all) received entries and
// read the first 50, newest first, with their lookups; the same for cases.
void BM_RawFirstPage(benchmark::State &state) {
    vlt::db::Connection &c = g_world->conn;
    // Argument 0 keeps the unread rows, 1 takes them all: 452 or 4,522 entries, 50 or 502 cases.
    // Unlike the poll, reminders are not looked at.
    const QString letto = state.range(0) ? QString() : QStringLiteral(" AND d.Letto = 0");
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            c.scalar("SELECT COUNT(*) FROM DettaglioProtocolliUtenti d WHERE d.IDUtente = ?" + letto,
                     {kUtente})
                .toInt());
        // The inner join needs the entry itself; the left joins keep a notification whose lookup
        // row is absent. IDDettaglio settles ties in time, so the 50 rows are well defined.
        vlt::db::Recordset r = c.query(
            "SELECT d.IDDettaglio, p.NumProtocollo, p.MittenteDestinatario, p.Oggetto, p.DataProtocollo, "
            "tc.Descrizione, td.Descrizione, s.Settore, u.UserID, d.Letto, d.DataOraSegnalazione, "
            "d.DataAvviso "
            "FROM DettaglioProtocolliUtenti d JOIN Protocolli p ON p.IDProtocollo = d.IDProtocollo "
            "LEFT JOIN TipiCorrispondenza tc ON tc.IDTipoCorrispondenza = p.IDTipoCorrispondenza "
            "LEFT JOIN TipiDocumento td ON td.IDTipoDocumento = p.IDTipoDocumento "
            "LEFT JOIN Settori s ON s.IDSettore = p.IDSettore LEFT JOIN Utenti u ON u.IDUtente = "
            "d.IDUtenteSegnalante WHERE d.IDUtente = ?" +
                letto + " ORDER BY d.DataOraSegnalazione DESC, d.IDDettaglio DESC LIMIT 50",
            {kUtente});
        benchmark::DoNotOptimize(r.RecordCount());
        benchmark::DoNotOptimize(
            c.scalar("SELECT COUNT(*) FROM DettaglioPraticheUtenti d WHERE d.IDUtente = ?" + letto, {kUtente})
                .toInt());
        vlt::db::Recordset q =
            c.query("SELECT d.IDDettaglio, p.IDPratica, p.Titolo, p.DataApertura, u.UserID, "
                    "d.Letto, d.DataOraSegnalazione, d.DataAvviso FROM DettaglioPraticheUtenti d "
                    "JOIN Pratiche p ON p.IDPratica = d.IDPratica LEFT JOIN Utenti u ON "
                    "u.IDUtente = d.IDUtenteSegnalante WHERE d.IDUtente = ?" +
                        letto + " ORDER BY d.DataOraSegnalazione DESC, d.IDDettaglio DESC LIMIT 50",
                    {kUtente});
        benchmark::DoNotOptimize(q.RecordCount());
    }
}

// The section opened and both received lists filled (unread, or all with no
// reminder bound), as the poll's "yes" does.
void BM_WindowFirstPage(benchmark::State &state) {
    int righe = 0;
    for (auto _ : state) {
        // A new window per pass, so building it is part of the measured time.
        frmNotifiche w(g_world->ospite);
        w.resize(1200, 800);
        // The button ending in 0 shows all rows, the one ending in 1 the unread, the reverse of
        // the benchmark's argument. It and the emptied date are set before AggiornaVista so that
        // the refresh works with them.
        ctl<QRadioButton>(w, state.range(0) ? "optProtocolliNotificati0" : "optProtocolliNotificati1")
            ->setChecked(true);
        ctl<QLineEdit>(w, "txtDataSegnalazione")->clear();
        w.AggiornaVista();
        righe = ctl<vlt::sorvane::Sorvane8_ML>(w, "sorvaneProtocolliNotificati")->RecordCount() +
                ctl<vlt::sorvane::Sorvane8_ML>(w, "sorvanePraticheNotificate")->RecordCount();
        // Only close() is left out of the time; the window's destructor runs at the end of the
        // pass, after timing has resumed.
        state.PauseTiming();
        w.close();
        state.ResumeTiming();
    }
    state.counters["rows"] = righe;
}

} // namespace

BENCHMARK(BM_RawPollCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PollCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    // Qt picks its platform when QApplication is constructed, so this must come first. A value
    // already set wins, which lets the windows be shown on a real screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CachedIconStyle::install();
    benchmark::Initialize(&argc, argv);
    // The whole fill happens here, outside any measured loop.
    g_world = std::make_unique<World>();
    const bool ok = g_world->ok;
    if (ok)
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_world.reset();
    return ok ? 0 : 1;
}
