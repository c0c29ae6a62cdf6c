// The contacts section on VELTRONA_BENCH_ROWS contacts (default 100,000):
// the window opened with its first page, the filter by the name's initial
// (a letter button: a fifth of the contacts), and a text typed into its free
// text box (found anywhere in 17 columns), each beside the raw SQL it stands on;
// a typed text as the window takes it (its rows read aside: the time the
// keystroke holds the window and the time until its rows show), the last
// key of a text sent as a key event and timed until its rows are painted,
// and a key pressed while the previous filter's rows are still being read;
// and the printed list of its first 10,000 and 100,000 contacts: every row
// read through the paged model as the report reads it, each made into its
// HTML unit and laid out into pages (no printer), beside one raw statement
// for the same rows and the same page composition.
//
// The file is measured as a user has it: no ANALYZE the program does not run.
//
// On SQLite, or with VELTRONA_BENCH_PG ("host=... port=... dbname=...
// user=...") on a database of its own made on that server and dropped at the
// end.
//
// Run: QT_QPA_PLATFORM=offscreen ./bench_contacts --benchmark_repetitions=5

#include "app/common/CachedIconStyle.h"
#include "app/contacts/FiltroContatti.h"
#include "app/contacts/ReportContatti.h"
#include "app/contacts/frmAnagrafica.h"
#include "controls/html-report/ReportComposer.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/contacts/RicercaContatti.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/db/Recordset.h"
#include "platform/db/ServerProbe.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

int rowCount() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("VELTRONA_BENCH_ROWS", &ok);
    return ok && n > 0 ? n : 100000;
}

const QString kTesto = QStringLiteral("Bianchi 004");

// The stored search text filled as the upgrade fills it.
bool AggiornaTuttiITestiRicerca(vlt::db::Connection &c) {
    return c.exec(IstruzioniTestoRicerca(c.dialect()).last());
}

struct World {
    QTemporaryDir dir;
    QTemporaryDir lingua;
    QTemporaryDir impostazioni;
    vlt::db::Connection server; // PostgreSQL: the connection that made the database
    QString database;
    vlt::db::Connection conn;
    vlt::dialogs::Script quiet; // no box may stop a run
    bool ok = false;

    World() {
        // The list keeps its layout per user: in a folder of the run's own.
        qputenv("VELTRONA_CONFIG_DIR", impostazioni.path().toLocal8Bit());
        ImpostaCartellaProgramma(lingua.path());
        const QString pg = qEnvironmentVariable("VELTRONA_BENCH_PG");
        if (pg.isEmpty()) {
            ok = conn.openSqlite(dir.filePath(QStringLiteral("bench.sqlite")), true) &&
                 conn.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        } else {
            vlt::db::ServerAddress a = vlt::db::serverAddressFromText(pg);
            database = QStringLiteral("vlt_bench_contacts_%1").arg(QCoreApplication::applicationPid());
            ok = server.openPostgres(a) && server.exec(QStringLiteral("CREATE DATABASE ") + database);
            a.database = database;
            ok = ok && conn.openPostgres(a);
        }
        ok = ok && CreaDatabaseBase(conn) && AggiornaDBAVersioneCorrente(conn);
        const bool sqlite = conn.dialect() == vlt::db::Dialect::SQLite;
        const QString righe = sqlite
                                  ? QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                                                   "FROM c WHERE x < ?) SELECT x FROM c")
                                  : QStringLiteral("SELECT x FROM generate_series(1, ?) AS x");
        const QString chiave =
            sqlite ? QStringLiteral("printf('C%07d', x)") : QStringLiteral("'C' || lpad(x::text, 7, '0')");
        const QString numero =
            sqlite ? QStringLiteral("printf(' %06d', x)") : QStringLiteral("' ' || lpad(x::text, 6, '0')");
        // Surnames cycle over five families; every tenth contact has a referent.
        ok =
            ok &&
            conn.exec(
                QStringLiteral("INSERT INTO Contatti (IDContatto, IDStatoGiuridico, RagioneSociale, Nome, "
                               "Indirizzo, Comune, CAP, Provincia, IDCountry, Telefono, Email, Note) "
                               "SELECT %1, 1 + x % 5, CASE x % 5 WHEN 0 THEN 'Rossi' WHEN 1 THEN 'Bianchi' "
                               "WHEN 2 THEN 'Verdi' WHEN 3 THEN 'Neri' ELSE 'Gialli' END || %2, 'Nome' || x, "
                               "'Via Roma ' || x, 'Comune ' || (x % 800), '40100', 'BO', 1 + x % 10, "
                               "'051' || x, 'c' || x || '@example.it', 'nota ' || x FROM (%3) AS c")
                    .arg(chiave, numero, righe),
                {rowCount()}) &&
            conn.exec(
                QStringLiteral("INSERT INTO Referenti (IDContatto, Cognome, Nome, Posizione, Email) "
                               "SELECT IDContatto, 'Ref', Nome, 'Ufficio', 'r@example.it' FROM Contatti "
                               "WHERE CAST(substr(IDContatto, 2) AS INTEGER) % 10 = 0")) &&
            conn.exec(
                QStringLiteral("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (1, 'Fornitori')")) &&
            conn.exec(QStringLiteral("INSERT INTO DettaglioGruppiContatti (IDGruppo, IDContatto) "
                                     "SELECT 1, IDContatto FROM Contatti WHERE CAST(substr(IDContatto, 2) AS "
                                     "INTEGER) % 7 = 0")) &&
            // As a user's file holds it: the upgrade folds the contacts it
            // finds, the program's saves the ones it writes.
            AggiornaTuttiITestiRicerca(conn);
        if (!ok)
            std::fprintf(stderr, "fill: %s %s\n", qPrintable(server.lastError()),
                         qPrintable(conn.lastError()));
    }
    ~World() {
        conn.close();
        if (!database.isEmpty())
            server.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    }
};

std::unique_ptr<World> g_world;

// The raw work of one list screen: count the rows, read the first 50 in name order.
void leggiPrimaPagina(vlt::db::Connection &c, const SelectContatti &s) {
    benchmark::DoNotOptimize(
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) r").arg(s.sql), s.valori).toInt());
    vlt::db::Recordset rs = c.query(
        QStringLiteral("SELECT * FROM (%1) r ORDER BY Contatto, IDContatto LIMIT 50").arg(s.sql), s.valori);
    benchmark::DoNotOptimize(rs.RecordCount());
}

void BM_RawFirstPage(benchmark::State &state) {
    const SelectContatti s = SelectElencoContatti(g_world->conn.dialect(), {});
    for (auto _ : state)
        leggiPrimaPagina(g_world->conn, s);
}

// Closing the window (it stores the list's layout) is not timed.
void BM_WindowOpenWithFirstPage(benchmark::State &state) {
    int righe = 0;
    for (auto _ : state) {
        auto f = std::make_unique<frmAnagrafica>(g_world->conn);
        f->resize(1000, 700);
        f->show();
        f->frmActivate();
        state.PauseTiming();
        f->SorvaneClienti->rst()->ensureCount(); // the count comes after the first page
        righe = f->SorvaneClienti->RecordCount();
        f.reset();
        state.ResumeTiming();
    }
    if (righe != rowCount())
        state.SkipWithError("the list does not show every contact");
}

void BM_RawFilterByNamePrefix(benchmark::State &state) {
    const SelectContatti s = SelectElencoContatti(g_world->conn.dialect(), {{}, {}, QStringLiteral("B")});
    for (auto _ : state)
        leggiPrimaPagina(g_world->conn, s);
}

// Each click chooses another letter, so each is one refresh of the list.
void BM_WindowFilterByNamePrefix(benchmark::State &state) {
    frmAnagrafica f(g_world->conn);
    f.resize(1000, 700);
    f.show();
    f.frmActivate();
    int righe = 0;
    bool b = false;
    for (auto _ : state) {
        b = !b;
        f.cmdLettera_Click(b ? 'B' : 'V');
        righe = f.SorvaneClienti->RecordCount();
    }
    if (righe == 0 || righe == rowCount())
        state.SkipWithError("the letter did not narrow the list");
}

// Each iteration: the untimed step before, the window's step, then the raw
// SQL it stands on; the counters give both times and their ratio.
void inTurno(benchmark::State &state, const std::function<void()> &prima,
             const std::function<void()> &finestra, const std::function<void()> &grezzo) {
    double msFinestra = 0, msGrezzo = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        prima();
        t.start();
        finestra();
        msFinestra += t.nsecsElapsed() / 1e6;
        t.start();
        grezzo();
        msGrezzo += t.nsecsElapsed() / 1e6;
    }
    const double n = double(state.iterations());
    state.counters["window_ms"] = msFinestra / n;
    state.counters["raw_ms"] = msGrezzo / n;
    state.counters["ratio"] = msGrezzo > 0 ? msFinestra / msGrezzo : 0;
}

// Letters one by one (the first, the last families and one with no name),
// the window's click and its raw SQL taken in turn in the same loop.
const char kLettere[] = {'A', 'B', 'G', 'N', 'R', 'V', 'Z'};

void BM_LetterEachWindowVsRaw(benchmark::State &state) {
    const char lettera = kLettere[state.range(0)];
    frmAnagrafica f(g_world->conn);
    f.resize(1000, 700);
    f.show();
    f.frmActivate();
    const SelectContatti s = SelectElencoContatti(g_world->conn.dialect(), {{}, {}, QString(QChar(lettera))});
    inTurno(
        state,
        [&] {
            f.cmdLettera_Click(lettera == 'A' ? 'Z' : 'A');
        }, // another letter first: the click is a change
        [&] {
            f.cmdLettera_Click(lettera);
            benchmark::DoNotOptimize(f.SorvaneClienti->RecordCount());
        },
        [&] { leggiPrimaPagina(g_world->conn, s); });
    state.SetLabel(std::string(1, lettera));
}

void apri(frmAnagrafica &f) {
    f.resize(1000, 700);
    f.show();
    f.frmActivate();
}

// Texts typed into the filter (a common one, one found in a few contacts,
// one found in none), the window's refresh and its raw SQL taken in turn.
const char *const kTesti[] = {"Bianchi 004", "c1234@", "nessuno"};

void BM_TextEachWindowVsRaw(benchmark::State &state) {
    const QString testo = QString::fromLatin1(kTesti[state.range(0)]);
    frmAnagrafica f(g_world->conn);
    apri(f);
    const SelectContatti s = SelectElencoContatti(g_world->conn.dialect(), {testo, {}, {}});
    inTurno(
        state,
        [&] {
            f.txtAnagraficaTesto->blockSignals(true);
            f.txtAnagraficaTesto->clear();
            f.txtAnagraficaTesto->blockSignals(false);
        },
        [&] {
            f.txtAnagraficaTesto->setText(testo); // one keystroke's refresh
            benchmark::DoNotOptimize(f.SorvaneClienti->RecordCount());
        },
        [&] { leggiPrimaPagina(g_world->conn, s); });
    state.SetLabel(kTesti[state.range(0)]);
}

// A text typed into the filter as the window takes it once keys pause.
void digita(frmAnagrafica &f, const QString &testo) {
    f.txtAnagraficaTesto->blockSignals(true);
    f.txtAnagraficaTesto->setText(testo);
    f.txtAnagraficaTesto->setModified(true);
    f.txtAnagraficaTesto->blockSignals(false);
    f.cmdVisualizzaClienti_Click();
}

// Until the rows read aside are shown.
void attendiRighe(frmAnagrafica &f) {
    while (f.SorvaneClienti->rst()->readingAside())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Each iteration: the keystroke (window_ms, what the window waits), its rows
// shown (shown_ms, from the keystroke), then the raw SQL it stands on.
void digitatoInTurno(benchmark::State &state, frmAnagrafica &f, const std::function<void()> &prima,
                     const QString &testo, const SelectContatti &s) {
    double msTasto = 0, msRighe = 0, msGrezzo = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        prima();
        t.start();
        digita(f, testo);
        msTasto += t.nsecsElapsed() / 1e6;
        attendiRighe(f);
        msRighe += t.nsecsElapsed() / 1e6;
        if (f.SorvaneClienti->rst()->hadError())
            state.SkipWithError("the typed text's rows were not read");
        t.start();
        leggiPrimaPagina(g_world->conn, s);
        msGrezzo += t.nsecsElapsed() / 1e6;
    }
    const double n = double(state.iterations());
    state.counters["window_ms"] = msTasto / n;
    state.counters["shown_ms"] = msRighe / n;
    state.counters["raw_ms"] = msGrezzo / n;
    state.counters["ratio"] = msGrezzo > 0 ? msRighe / msGrezzo : 0;
}

void BM_TypedTextEachWindowVsRaw(benchmark::State &state) {
    const QString testo = QString::fromLatin1(kTesti[state.range(0)]);
    frmAnagrafica f(g_world->conn);
    apri(f);
    const SelectContatti s = SelectElencoContatti(g_world->conn.dialect(), {testo, {}, {}});
    digitatoInTurno(
        state, f,
        [&] {
            digita(f, QStringLiteral("z"));
            attendiRighe(f);
        },
        testo, s);
    state.SetLabel(kTesti[state.range(0)]);
}

// A key pressed while the rows of a rare text (a scan of every contact) are
// still being read: the new text's keystroke and rows, beside its raw SQL.
void BM_KeyWhileReadingWindowVsRaw(benchmark::State &state) {
    const QString testo = QString::fromLatin1(kTesti[0]);
    frmAnagrafica f(g_world->conn);
    apri(f);
    const SelectContatti s = SelectElencoContatti(g_world->conn.dialect(), {testo, {}, {}});
    digitatoInTurno(
        state, f, [&] { digita(f, QString::fromLatin1(kTesti[1])); }, testo, s);
    const int righe = f.SorvaneClienti->RecordCount();
    const QString primo = f.SorvaneClienti->rst()->rowKey(0).toString();
    vlt::db::Recordset rs = g_world->conn.query(
        QStringLiteral("SELECT IDContatto FROM (%1) r ORDER BY Contatto, IDContatto LIMIT 1").arg(s.sql),
        s.valori);
    if (righe == 0 || rs.RecordCount() != 1 || rs.row(0).value(0).toString() != primo)
        state.SkipWithError("the list does not show the newest text's rows");
}

// Paint events of the list's rows once the awaited rows are in the list.
struct Pittura : QObject {
    bool attesa = false;
    bool dipinto = false;
    bool eventFilter(QObject *, QEvent *e) override {
        if (attesa && e->type() == QEvent::Paint)
            dipinto = true;
        return false;
    }
};

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Texts typed to their last key: a common one, a rare one, a referent's name.
const char *const kTestiDipinti[] = {"Bianchi 004", "c1234@", "ref nome1234"};

// The last key of a text sent to the box as a key event, timed until the
// list has painted that text's rows; then the raw SQL of those rows. The
// text but its last key is typed first, and its rows shown, untimed.
void BM_KeyToRowsPaintedVsRaw(benchmark::State &state) {
    const QString testo = QString::fromLatin1(kTestiDipinti[state.range(0)]);
    frmAnagrafica f(g_world->conn);
    apri(f);
    QTableView *v = f.SorvaneClienti->ListView();
    const SelectContatti s = SelectElencoContatti(g_world->conn.dialect(), {testo, {}, {}});
    const QString primo =
        g_world->conn
            .scalar(QStringLiteral("SELECT IDContatto FROM (%1) r ORDER BY Contatto, IDContatto LIMIT 1")
                        .arg(s.sql),
                    s.valori)
            .toString();
    Pittura p;
    v->viewport()->installEventFilter(&p);
    auto arrivate = [&] {
        if (v->model()->rowCount() > 0 &&
            v->model()->index(0, 0).data(vlt::sorvane::TagRole).toString() == primo)
            p.attesa = true;
    };
    QObject::connect(v->model(), &QAbstractItemModel::modelReset, &p, arrivate);
    QObject::connect(v->model(), &QAbstractItemModel::rowsInserted, &p, arrivate);
    std::vector<double> tasti, grezzi;
    QElapsedTimer t;
    for (auto _ : state) {
        digita(f, testo.chopped(1));
        attendiRighe(f);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        p.attesa = p.dipinto = false;
        const QChar ultimo = testo.back();
        QKeyEvent giu(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ultimo));
        QKeyEvent su(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ultimo));
        t.start();
        QApplication::sendEvent(f.txtAnagraficaTesto, &giu);
        QApplication::sendEvent(f.txtAnagraficaTesto, &su);
        while (!p.dipinto && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        tasti.push_back(t.nsecsElapsed() / 1e6);
        if (!p.dipinto)
            state.SkipWithError("the rows were never painted");
        t.start();
        leggiPrimaPagina(g_world->conn, s);
        grezzi.push_back(t.nsecsElapsed() / 1e6);
    }
    state.counters["painted_min_ms"] = *std::min_element(tasti.begin(), tasti.end());
    state.counters["painted_med_ms"] = mediana(tasti);
    state.counters["raw_min_ms"] = *std::min_element(grezzi.begin(), grezzi.end());
    state.counters["raw_med_ms"] = mediana(grezzi);
    state.SetLabel(kTestiDipinti[state.range(0)]);
}

// Composes the pages of the printed list from units made one row at a time.
qint64 componi(const std::function<bool(QVariantList *)> &prossima) {
    vlt::quorvel::ReportComposer q;
    q.intestazione = IntestazioneReportContatti(QStringLiteral("bench"), QStringLiteral("bench"));
    q.intestazionePagina = IntestazionePaginaReportContatti();
    q.intestazionePaginaInf = PiePaginaReportContatti();
    q.intestazioneInf = FineReportContatti();
    q.separatorePagina = SeparatorePaginaReportContatti();
    QVariantList riga;
    while (prossima(&riga))
        q.add(UnitaReportContatto(RigaContatto::daValori(riga)));
    q.assemble();
    return q.units();
}

// The printed list of the first N contacts in name order: through the paged
// model (as the report reads it), then through one raw statement, in turn.
void BM_PrintedListModelVsRaw(benchmark::State &state) {
    const int n = int(std::min<qint64>(state.range(0), rowCount()));
    const SelectContatti s = SelectReportContatti(g_world->conn.dialect(), {});
    double modello = 0, grezzo = 0;
    qint64 unita = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        vlt::db::PagedQueryModel m(g_world->conn);
        m.setQuery(s.sql, s.valori);
        m.setSort(1, Qt::AscendingOrder);
        int i = 0;
        unita = componi([&](QVariantList *r) {
            if (i >= n || i >= m.rowCount())
                return false;
            *r = m.rowValues(i++);
            return true;
        });
        modello += t.nsecsElapsed() / 1e6;
        t.start();
        vlt::db::Recordset rs = g_world->conn.query(
            QStringLiteral("SELECT * FROM (%1) r ORDER BY Contatto, IDContatto LIMIT ?").arg(s.sql),
            s.valori + QVariantList{n});
        int j = 0;
        const qint64 unitaGrezze = componi([&](QVariantList *r) {
            if (j >= rs.RecordCount())
                return false;
            *r = rs.row(j++);
            return true;
        });
        grezzo += t.nsecsElapsed() / 1e6;
        if (unitaGrezze != unita)
            state.SkipWithError("the raw statement printed other rows");
    }
    if (unita != n)
        state.SkipWithError("the list did not print every contact");
    const double it = double(state.iterations());
    state.counters["model_ms"] = modello / it;
    state.counters["raw_ms"] = grezzo / it;
    state.counters["ratio"] = grezzo > 0 ? modello / grezzo : 0;
}

void BM_RawTextFilter(benchmark::State &state) {
    const SelectContatti s = SelectElencoContatti(g_world->conn.dialect(), {kTesto, {}, {}});
    for (auto _ : state)
        leggiPrimaPagina(g_world->conn, s);
}

void BM_WindowTextFilter(benchmark::State &state) {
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
        f.txtAnagraficaTesto->setText(kTesto); // one keystroke's refresh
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
BENCHMARK(BM_LetterEachWindowVsRaw)->DenseRange(0, 6)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextEachWindowVsRaw)->DenseRange(0, 2)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedTextEachWindowVsRaw)->DenseRange(0, 2)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyToRowsPaintedVsRaw)->DenseRange(0, 2)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyWhileReadingWindowVsRaw)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintedListModelVsRaw)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawTextFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowTextFilter)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CachedIconStyle::install(); // as the program does
    benchmark::Initialize(&argc, argv);
    g_world = std::make_unique<World>();
    const bool ok = g_world->ok;
    if (ok)
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_world.reset();
    return ok ? 0 : 1;
}
