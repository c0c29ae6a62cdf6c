// The register on 1,000,000 entries (twenty years, both directions, eight
// sectors, 50,000 contacts, 200,000 further recipients) for four users: the
// administrator, a user of one sector, a user who sees only his own entries
// and a user whose only sector holds few entries. Side by side in one run:
// the register window opened with its first page (default filter: this
// year), the same page through the paged model alone, the raw SQL of that
// page; a subject search through the window's query and as raw SQL; the
// memory with the register open. The window and the search also time their
// raw query between their own steps (the "raw_ms" counter), so each pair is
// measured under the same conditions.

#include "app/common/CachedIconStyle.h"
#include "app/register/PannelloFiltro.h"
#include "app/register/frmProtocollo.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/QueryRegistro.h"
#include "core/startup/RunState.h"
#include "platform/db/Connection.h"
#include "platform/db/PagedQueryModel.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kEntries = 1000000;
constexpr int kContacts = 50000;
constexpr int kScreen = 50;
vlt::db::Connection *g_conn = nullptr;
const int kUsers[] = {1, 2, 3, 4};
const char *const kUserNames[] = {"administrator", "one sector", "own entries", "few entries"};

bool fill(vlt::db::Connection &c, const QString &path) {
    QString err;
    if (!c.openSqlite(path, true) || !CreaDatabaseBase(c, &err))
        return false;
    QElapsedTimer t;
    t.start();
    // The text index comes with the upgrade after the rows, as on an old file.
    if (!EseguiPassiAggiornamento(c, 114).completato)
        return false;
    const char *sql[] = {
        "INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES "
        "(2,'Ragioneria',0),(3,'Tecnico',0),(4,'Anagrafe',0),(5,'Tributi',0),(6,'Cultura',0),(7,'Polizia',0),"
        "(8,'Archivio storico',0)",
        "UPDATE Settori SET GestitoDaTuttiGliUtenti = 0",
        "INSERT INTO Utenti (IDUtente, UserID, VisualizzaSoloPropri) VALUES (2,'settore',0),(3,'propri',1),(4,'pochi',0)",
        "INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (1,2),(1,3),(2,3),(3,3),(8,4)",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
        "INSERT INTO Contatti (IDContatto, RagioneSociale, Comune) SELECT printf('C%06d', i), "
        "'Contatto ' || i, "
        "CASE i % 4 WHEN 0 THEN 'Bologna' WHEN 1 THEN 'Modena' WHEN 2 THEN 'Parma' ELSE 'Ferrara' END FROM n",
        // Sector 8 gets one entry in 2,000; the others share the rest.
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
        "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, IDSettore, "
        "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDContatto, MittenteDestinatario, Comune, Oggetto, Note, "
        "DataDocumento, Annullato, PresenteCopiaCartacea) "
        "SELECT i, 1 + (i - 1) % 50000, datetime('2007-01-01', '+' || ((i - 1) / 50000) || ' years', "
        "'+' || (((i - 1) % 50000) * 630) || ' seconds'), 1 + i % 2, "
        "CASE WHEN i % 2000 = 0 THEN 8 ELSE 1 + i % 7 END, 1 + i % 5, 1 + i % 4, 1 + i % 4, "
        "printf('C%06d', 1 + i % 50000), 'Contatto ' || (1 + i % 50000), 'Bologna', "
        "'Richiesta ' || CASE i % 4 WHEN 0 THEN 'contributo' WHEN 1 THEN 'autorizzazione' WHEN 2 THEN 'certificato' "
        "ELSE 'accesso atti' END || ' n. ' || i, "
        "CASE WHEN i % 10 = 0 THEN 'nota ' || i END, datetime('2007-01-01', '+' || ((i - 1) / 50000) || ' years'), "
        "CASE WHEN i % 500 = 0 THEN 1 ELSE 0 END, 0 FROM n",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
        "INSERT INTO DettaglioProtocolliClienti (IDProtocollo, IDContatto, MittenteDestinatario, Comune) "
        "SELECT i * 5, printf('C%06d', 1 + (i * 7) % 50000), 'Destinatario ' || i, 'Ferrara' FROM n",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente, Letto) SELECT i * 331, 2 + i % 3, 0 FROM n",
    };
    for (const char *s : sql)
        if (!c.exec(QString::fromLatin1(s))) {
            std::fprintf(stderr, "fill: %s\n", qPrintable(c.lastError()));
            return false;
        }
    std::fprintf(stderr, "%d entries made in %.1f s\n", kEntries, t.elapsed() / 1000.0);
    t.restart();
    if (!EseguiPassiAggiornamento(c).completato || !c.exec("ANALYZE"))
        return false;
    std::fprintf(stderr, "register indexes and text index made in %.1f s\n", t.elapsed() / 1000.0);
    c.close();
    return c.openSqlite(path);
}

// VELTRONA_BENCH_TRACE=ms: statements taking ms - 1 or longer, on stderr.
int traceSlow(unsigned, void *limit, void *stmt, void *ns) {
    const qint64 ms = *static_cast<qint64 *>(ns) / 1000000;
    if (ms >= *static_cast<qint64 *>(limit)) {
        char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(stmt));
        std::fprintf(stderr, "%5lld ms  %.300s\n", static_cast<long long>(ms), sql ? sql : "?");
        sqlite3_free(sql);
    }
    return 0;
}

void traceStatements(vlt::db::Connection &c) {
    static qint64 limit = qEnvironmentVariableIntValue("VELTRONA_BENCH_TRACE") - 1;
    const QVariant h = c.database().driver()->handle();
    if (limit >= 0 && h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        sqlite3_trace_v2(*static_cast<sqlite3 *const *>(h.constData()), SQLITE_TRACE_PROFILE, traceSlow, &limit);
}

void signIn(int user) {
    Stato().IDUtenteCorrente = user;
    Stato().PermessiUtente = PermessiUtenteT();
    Stato().PermessiUtente.VisualizzaSoloPropri = user == 3;
}

FiltroProtocolli defaultFilter() {
    FiltroProtocolli f;
    IntervalloPredefinito(QDate::currentDate(), false, &f.DataProtDa, &f.DataProtA);
    return f;
}

UtenteRegistro who(int user) { return {CondizioneBarraProtocolli(*g_conn, user), user, user == 3}; }

qint64 readPage(vlt::db::PagedQueryModel &m) {
    qint64 sum = 0;
    for (int r = 0; r < std::min(kScreen, m.rowCount()); ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            sum += m.data(m.index(r, c)).toString().size();
    return sum;
}

qint64 rawPage(const vlt::db::SqlCondition &q) {
    QSqlQuery s(g_conn->database());
    s.setForwardOnly(true);
    s.prepare(q.sql + " ORDER BY Protocolli.IDProtocollo DESC LIMIT 50");
    for (const QVariant &v : q.values)
        s.addBindValue(vlt::db::storedValue(v));
    s.exec();
    qint64 sum = 0;
    while (s.next())
        for (int c = 0; c < s.record().count(); ++c)
            sum += s.value(c).toString().size();
    return sum;
}

// The raw page timed between the steps measured, so that each figure has
// its raw query beside it under the same conditions ("raw_ms").
qint64 timedRawPage(const vlt::db::SqlCondition &q) {
    QElapsedTimer t;
    t.start();
    benchmark::DoNotOptimize(rawPage(q));
    return t.nsecsElapsed();
}

void reportRaw(benchmark::State &state, qint64 rawNs) {
    state.counters["raw_ms"] = benchmark::Counter(double(rawNs) / 1e6, benchmark::Counter::kAvgIterations);
}

// A count left running in the background by the step measured (it stops
// when its window or list goes, at its next check) is let end before the
// next step, so that steps are not measured against each other's counts.
void letCountsEnd(benchmark::State &state) {
    state.PauseTiming();
    QThreadPool::globalInstance()->waitForDone();
    state.ResumeTiming();
}

// The register query through the paged model as the list reads it: the
// keys of the first screen and one row more, then their rows (the rest
// counted in the background).
qint64 modelPage(const FiltroProtocolli &f, int user) {
    vlt::db::SqlCondition q;
    QueryRegistro(g_conn->dialect(), f, who(user), &q);
    vlt::db::PagedQueryModel m(*g_conn);
    m.setCountLaterFrom(1000);
    m.setBlockSize(kScreen);
    m.setQuery(q.sql, q.values);
    m.setRowSelect(RigheRegistro());
    m.setSort(-1, Qt::DescendingOrder);
    return readPage(m);
}

// The whole window: load, visibility, combo boxes, filing tree, first page.
void BM_WindowOpen(benchmark::State &state) {
    const int user = kUsers[state.range(0)];
    signIn(user);
    vlt::db::SqlCondition q;
    QueryRegistro(g_conn->dialect(), defaultFilter(), who(user), &q);
    qint64 rawNs = 0;
    for (auto _ : state) {
        auto w = std::make_unique<frmProtocollo>(*g_conn, user);
        benchmark::DoNotOptimize(w->PrimoProtocollo());
        // Closing (the list's layout written to the settings) is not opening.
        state.PauseTiming();
        w.reset();
        QThreadPool::globalInstance()->waitForDone();
        rawNs += timedRawPage(q);
        state.ResumeTiming();
    }
    reportRaw(state, rawNs);
    state.SetLabel(kUserNames[state.range(0)]);
}

// The window opened and left to settle: the list's count, which comes after
// the first page for a large result, and the record box's position.
void BM_WindowSettled(benchmark::State &state) {
    const int user = kUsers[state.range(0)];
    signIn(user);
    for (auto _ : state) {
        auto w = std::make_unique<frmProtocollo>(*g_conn, user);
        QElapsedTimer t;
        t.start();
        while ((!w->lista()->rst()->countKnown() || w->BarraNavigazioneRecord()->recordBox()->text().isEmpty()) &&
               t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        benchmark::DoNotOptimize(w->lista()->RecordCount());
        state.PauseTiming();
        w.reset();
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
    state.SetLabel(kUserNames[state.range(0)]);
}

void BM_FirstPage(benchmark::State &state) {
    const int user = kUsers[state.range(0)];
    signIn(user);
    for (auto _ : state) {
        benchmark::DoNotOptimize(modelPage(defaultFilter(), user));
        letCountsEnd(state);
    }
    state.SetLabel(kUserNames[state.range(0)]);
}

void BM_FirstPageRaw(benchmark::State &state) {
    const int user = kUsers[state.range(0)];
    signIn(user);
    vlt::db::SqlCondition q;
    QueryRegistro(g_conn->dialect(), defaultFilter(), who(user), &q);
    for (auto _ : state)
        benchmark::DoNotOptimize(rawPage(q));
    state.SetLabel(kUserNames[state.range(0)]);
}

// A subject search over every year: a word of three letters or more.
void BM_SubjectSearch(benchmark::State &state) {
    const int user = kUsers[state.range(0)];
    signIn(user);
    FiltroProtocolli f;
    f.Testo = QStringLiteral("autorizzazione");
    vlt::db::SqlCondition q;
    QueryRegistro(g_conn->dialect(), f, who(user), &q);
    qint64 rawNs = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(modelPage(f, user));
        letCountsEnd(state);
        state.PauseTiming();
        rawNs += timedRawPage(q);
        state.ResumeTiming();
    }
    reportRaw(state, rawNs);
    state.SetLabel(kUserNames[state.range(0)]);
}

void BM_SubjectSearchRaw(benchmark::State &state) {
    const int user = kUsers[state.range(0)];
    signIn(user);
    FiltroProtocolli f;
    f.Testo = QStringLiteral("autorizzazione");
    vlt::db::SqlCondition q;
    QueryRegistro(g_conn->dialect(), f, who(user), &q);
    for (auto _ : state)
        benchmark::DoNotOptimize(rawPage(q));
    state.SetLabel(kUserNames[state.range(0)]);
}

void users(benchmark::internal::Benchmark *b) {
    for (int i = 0; i < 4; ++i)
        b->Arg(i);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_WindowOpen)->Apply(users);
BENCHMARK(BM_WindowSettled)->Apply(users);
BENCHMARK(BM_FirstPage)->Apply(users);
BENCHMARK(BM_FirstPageRaw)->Apply(users);
BENCHMARK(BM_SubjectSearch)->Apply(users);
BENCHMARK(BM_SubjectSearchRaw)->Apply(users);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CachedIconStyle::install(); // as the program does
    benchmark::Initialize(&argc, argv);
    // The register takes minutes to make: VELTRONA_BENCH_REGISTER names a file
    // kept between runs (made when missing).
    QTemporaryDir dir;
    const QString kept = qEnvironmentVariable("VELTRONA_BENCH_REGISTER");
    auto conn = std::make_unique<vlt::db::Connection>();
    if (!kept.isEmpty() && QFileInfo::exists(kept)) {
        if (!conn->openSqlite(kept))
            return 1;
    } else if (!fill(*conn, kept.isEmpty() ? dir.filePath("register.sqlite") : kept)) {
        return 1;
    }
    g_conn = conn.get();
    traceStatements(*g_conn);
    benchmark::RunSpecifiedBenchmarks();
    {
        signIn(1);
        const long before = statusKb("VmRSS:");
        frmProtocollo w(*g_conn, 1);
        w.resize(1280, 900);
        w.show();
        QApplication::processEvents();
        std::fprintf(stderr, "memory with the register open: RSS %ld MB (before the window %ld MB), peak %ld MB\n",
                     statusKb("VmRSS:") / 1024, before / 1024, statusKb("VmHWM:") / 1024);
    }
    benchmark::Shutdown();
    g_conn = nullptr;
    return 0;
}
