// The register list printed over the whole register: the entries turned into
// units through the paged reader and composed page by page, with the time
// and the process's memory at each quarter of the run, for registers of
// 10,000 and 100,000 entries (VELTRONA_BENCH_SIZES), beside the raw statement
// reading every row at once; no ANALYZE is run that the program does not run.

#include "controls/html-report/ReportComposer.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/register/QueryRegistro.h"
#include "core/register/StampeRegistro.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

bool fill(vlt::db::Connection &c, const QString &path, int n) {
    QString err;
    if (!c.openSqlite(path, true) || !CreaDatabaseBase(c, &err) ||
        !EseguiPassiAggiornamento(c, 114).completato) {
        std::fprintf(stderr, "fill: %s %s\n", qPrintable(err), qPrintable(c.lastError()));
        return false;
    }
    return c.exec(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
               "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
               "IDSettore, "
               "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, MittenteDestinatario, Indirizzo, Comune, "
               "CAP, "
               "Provincia, Oggetto, Note) "
               "SELECT i, i, datetime('2026-01-01', '+' || (i % 300) || ' days'), 1 + i % 2, 1, 1 + i % 5, "
               "1 + i % 4, 1, 'Contatto ' || i, 'Via Roma ' || i, 'Bologna', '40100', 'BO', "
               "'Richiesta di autorizzazione n. ' || i, CASE WHEN i % 10 = 0 THEN 'nota ' || i END FROM n",
               {n}) &&
           c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                  "INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario, Comune) "
                  "SELECT i * 5, 'Destinatario ' || i, 'Ferrara' FROM n",
                  {n / 5}) &&
           // The register's indexes come with the rest of the upgrade, as on an old file.
           EseguiPassiAggiornamento(c).completato; // and no ANALYZE: the program runs none
}

void run(int n) {
    QTemporaryDir dir;
    vlt::db::Connection c;
    if (!fill(c, dir.filePath("registro.sqlite"), n))
        return;
    vlt::db::SqlCondition q;
    QueryRegistro(c.dialect(), {}, {}, &q);
    OpzioniStampaRegistro o;
    o.conNote = true;
    const StileReport s = StileStampaRegistro(o);
    QElapsedTimer t;
    t.start();
    SorgenteStampaRegistro sorgente(c, q, o);
    if (!sorgente.apri()) {
        std::fprintf(stderr, "%s\n", qPrintable(sorgente.errore()));
        return;
    }
    vlt::quorvel::ReportComposer composer;
    composer.intestazione = s.intestazione;
    composer.intestazionePagina = s.intestazionePagina;
    composer.intestazionePaginaInf = s.intestazionePaginaInf;
    composer.intestazioneInf = s.intestazioneInf;
    composer.separatorePagina = s.separatorePagina;
    std::printf("register of %d entries\n  %9s %10s %9s %12s\n", n, "units", "ms", "RSS MB", "rows held");
    QString unita;
    int fatte = 0;
    while (sorgente.prossimaUnita(&unita)) {
        if (!qEnvironmentVariableIsSet("VELTRONA_BENCH_NO_COMPOSE"))
            composer.add(unita);
        if (++fatte % (n / 4) == 0)
            std::printf("  %9d %10lld %9ld %12d\n", fatte, t.elapsed(), statusKb("VmRSS:") / 1024,
                        sorgente.righeInMemoria());
    }
    composer.assemble();
    std::printf("  composed and assembled: %d units, %d pages, %lld ms, peak RSS %ld MB\n", composer.units(),
                composer.pages(), t.elapsed(), statusKb("VmHWM:") / 1024);
    // The raw statement beside it: every row in the printed order, read at once.
    t.start();
    const vlt::db::Recordset rs =
        c.query(q.sql + QStringLiteral(" ORDER BY Protocolli.IDProtocollo DESC"), q.values);
    std::printf("  raw SQL, every row read at once: %d rows, %lld ms\n\n", rs.RecordCount(), t.elapsed());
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
