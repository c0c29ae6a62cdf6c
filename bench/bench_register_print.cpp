// The register list printed over the whole register: the entries turned into
// units through the paged reader and composed page by page, with the time
// and the process's memory at each quarter of the run, for registers of
// 10,000 and 100,000 entries (VELTRONA_BENCH_SIZES), beside the raw statement
// reading every row at once; no ANALYZE is run that the program does not run.
// VELTRONA_BENCH_NO_COMPOSE: the units only, to see what composing costs.
// Each size is composed VELTRONA_BENCH_RUNS times (5), with the units' height
// keys and, with VELTRONA_BENCH_LAID_OUT, laying out every unit as well.
// On SQLite, or on PostgreSQL with VELTRONA_BENCH_PG.

#include "controls/html-report/ReportComposer.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/register/QueryRegistro.h"
#include "core/register/StampeRegistro.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/ServerProbe.h"
#include "platform/dialogs/Dialogs.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// The entries and their recipients, then the rest of the upgrade, as an old
// file gets its indexes.
bool fill(vlt::db::Connection &c, int n) {
    QString err;
    if (!CreaDatabaseBase(c, &err) || !EseguiPassiAggiornamento(c, 114).completato) {
        std::fprintf(stderr, "fill: %s %s\n", qPrintable(err), qPrintable(c.lastError()));
        return false;
    }
    const bool sqlite = c.dialect() == vlt::db::Dialect::SQLite;
    const QString serie = sqlite ? QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                                  "FROM n WHERE i < ?) ")
                                 : QString();
    const QString da = sqlite ? QStringLiteral("n") : QStringLiteral("generate_series(1, ?) AS n(i)");
    const QString data = sqlite ? QStringLiteral("datetime('2026-01-01', '+' || (i % 300) || ' days')")
                                : QStringLiteral("TIMESTAMP '2026-01-01' + (i % 300) * INTERVAL '1 day'");
    return c.exec(
               serie +
                   QStringLiteral(
                       "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                       "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, MittenteDestinatario, "
                       "Indirizzo, Comune, CAP, Provincia, Oggetto, Note) "
                       "SELECT i, i, %1, 1 + i % 2, 1, 1 + i % 5, 1 + i % 4, 1, 'Contatto ' || i, "
                       "'Via Roma ' || i, 'Bologna', '40100', 'BO', 'Richiesta di autorizzazione n. ' || i, "
                       "CASE WHEN i % 10 = 0 THEN 'nota ' || i END FROM %2")
                       .arg(data, da),
               {n}) &&
           c.exec(serie + QStringLiteral("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, "
                                         "MittenteDestinatario, Comune) SELECT i * 5, 'Destinatario ' || i, "
                                         "'Ferrara' FROM %1")
                              .arg(da),
                  {n / 5}) &&
           // The register's indexes come with the rest of the upgrade, as on an old file.
           EseguiPassiAggiornamento(c).completato; // and no ANALYZE: the program runs none
}

// The register of n entries: on the server named by VELTRONA_BENCH_PG
// ("host=... port=... dbname=... user=...") in a database of the run's own,
// dropped at the end; else an SQLite file, kept in VELTRONA_BENCH_DATA_DIR
// (when set) and used again by the next run.
struct Registro {
    QTemporaryDir dir;
    vlt::db::Connection server, c;
    QString database;
    bool ok = false;
    explicit Registro(int n) {
        const QString pg = qEnvironmentVariable("VELTRONA_BENCH_PG");
        if (!pg.isEmpty()) {
            vlt::db::ServerAddress a = vlt::db::serverAddressFromText(pg);
            database = QStringLiteral("vlt_bench_print_%1_%2").arg(QCoreApplication::applicationPid()).arg(n);
            ok = server.openPostgres(a) && server.exec(QStringLiteral("CREATE DATABASE ") + database);
            a.database = database;
            ok = ok && c.openPostgres(a) && fill(c, n);
            return;
        }
        const QString cartella = qEnvironmentVariable("VELTRONA_BENCH_DATA_DIR");
        const QString nome = QStringLiteral("registro-%1.sqlite").arg(n);
        if (cartella.isEmpty()) {
            ok = c.openSqlite(dir.filePath(nome), true) && fill(c, n);
            return;
        }
        const QString file = cartella + QLatin1Char('/') + nome;
        if (!QFile::exists(file)) {
            if (!c.openSqlite(file + QStringLiteral(".new"), true) || !fill(c, n))
                return;
            c.close();
            if (!QFile::rename(file + QStringLiteral(".new"), file))
                return;
        }
        ok = c.openSqlite(file, false);
    }
    ~Registro() {
        c.close();
        if (!database.isEmpty())
            server.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    }
};

// Minimum and median of a run's figures.
QString minMediana(QList<qint64> v) {
    std::sort(v.begin(), v.end());
    return QStringLiteral("min %1 ms, median %2 ms (%3 runs)")
        .arg(v.first())
        .arg(v.at(v.size() / 2))
        .arg(v.size());
}

// The process's CPU time in ms: beside the wall clock on a loaded machine.
qint64 cpuMs() {
    return qint64(std::clock()) * 1000 / CLOCKS_PER_SEC;
}

// One composition of the whole register; the units' height keys used or
// every unit laid out. *cpu: the CPU time it took.
qint64 componi(vlt::db::Connection &c, const vlt::db::SqlCondition &q, const OpzioniStampaRegistro &o,
               bool chiavi, bool stampa, QList<qint64> *cpu) {
    const qint64 cpu0 = cpuMs();
    const StileReport s = StileStampaRegistro(o);
    QElapsedTimer t;
    t.start();
    SorgenteStampaRegistro sorgente(c, q, o);
    if (!sorgente.apri()) {
        std::fprintf(stderr, "%s\n", qPrintable(sorgente.errore()));
        return -1;
    }
    vlt::quorvel::ReportComposer composer;
    composer.intestazione = s.intestazione;
    composer.intestazionePagina = s.intestazionePagina;
    composer.intestazionePaginaInf = s.intestazionePaginaInf;
    composer.intestazioneInf = s.intestazioneInf;
    composer.separatorePagina = s.separatorePagina;
    const int n = sorgente.totale();
    if (stampa)
        std::printf("  %9s %10s %9s %12s\n", "units", "ms", "RSS MB", "rows held");
    QString unita, chiave;
    int fatte = 0;
    while (sorgente.prossimaUnita(&unita, &chiave)) {
        if (!qEnvironmentVariableIsSet("VELTRONA_BENCH_NO_COMPOSE"))
            composer.add(unita, chiavi ? chiave : QString());
        if (stampa && ++fatte % (n / 4) == 0)
            std::printf("  %9d %10lld %9ld %12d\n", fatte, t.elapsed(), statusKb("VmRSS:") / 1024,
                        sorgente.righeInMemoria());
    }
    composer.assemble();
    const qint64 ms = t.elapsed();
    *cpu << cpuMs() - cpu0;
    if (stampa)
        std::printf(
            "  composed and assembled: %d units, %d pages, %lld ms, %d heights by key, peak RSS %ld MB\n",
            composer.units(), composer.pages(), ms, composer.unitsByKey(), statusKb("VmHWM:") / 1024);
    return ms;
}

void run(int n) {
    Registro r(n);
    if (!r.ok) {
        std::fprintf(stderr, "register of %d entries not made: %s\n", n, qPrintable(r.c.lastError()));
        return;
    }
    vlt::db::Connection &c = r.c;
    vlt::db::SqlCondition q;
    QueryRegistro(c.dialect(), {}, {}, &q);
    OpzioniStampaRegistro o;
    o.conNote = true;
    o.larghezzaVista = vlt::quorvel::ReportComposer::kLarghezzaVista;
    const int volte = qEnvironmentVariableIntValue("VELTRONA_BENCH_RUNS") > 0
                          ? qEnvironmentVariableIntValue("VELTRONA_BENCH_RUNS")
                          : 5;
    std::printf("register of %d entries\n", n);
    QList<qint64> chiavi, misurate, grezze, cpuChiavi, cpuMisurate;
    for (int i = 0; i < volte; ++i) {
        chiavi << componi(c, q, o, true, i == 0, &cpuChiavi);
        // Every unit laid out, as before the height keys (VELTRONA_BENCH_LAID_OUT).
        if (qEnvironmentVariableIsSet("VELTRONA_BENCH_LAID_OUT"))
            misurate << componi(c, q, o, false, false, &cpuMisurate);
        // The raw statement beside it: every row in the printed order, read at once.
        QElapsedTimer t;
        t.start();
        const vlt::db::Recordset rs =
            c.query(q.sql + QStringLiteral(" ORDER BY Protocolli.IDProtocollo DESC"), q.values);
        grezze << t.elapsed();
        if (rs.RecordCount() != n)
            std::fprintf(stderr, "raw SQL read %d rows\n", rs.RecordCount());
    }
    std::printf("  composed with height keys:   %s; CPU %s\n", qPrintable(minMediana(chiavi)),
                qPrintable(minMediana(cpuChiavi)));
    if (!misurate.isEmpty())
        std::printf("  composed, every unit laid out: %s; CPU %s\n", qPrintable(minMediana(misurate)),
                    qPrintable(minMediana(cpuMisurate)));
    std::printf("  raw SQL, every row read at once: %s\n\n", qPrintable(minMediana(grezze)));
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vlt::dialogs::Script quiet;
    for (const QString &s : qEnvironmentVariable("VELTRONA_BENCH_SIZES", "10000,100000").split(','))
        if (s.toInt() >= 4)
            run(s.toInt());
    return 0;
}
