// The planner's statistics follow the data: a new database carries none
// that would mislead it once the office has grown, and a grown or restored
// one gets them, off the window's thread too.

#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/database/StatisticheDatabase.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/QueryRegistro.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QThread>
#include <QtTest>

using namespace vlt::db;

namespace {

bool suFile(Connection &c) {
    return c.dialect() == Dialect::SQLite;
}

// The tables holding planner statistics (sqlite_stat1, pg_stats), lower case, sorted.
QStringList conStatistiche(Connection &c) {
    QStringList out;
    const Recordset r = c.query(
        suFile(c) ? QStringLiteral("SELECT DISTINCT lower(tbl) FROM sqlite_stat1 WHERE EXISTS "
                                   "(SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1')")
                  : QStringLiteral("SELECT DISTINCT lower(tablename) FROM pg_stats WHERE schemaname = "
                                   "current_schema()"));
    for (int i = 0; i < r.RecordCount(); ++i)
        out << r.row(i).value(0).toString();
    out.sort();
    return out;
}

// An office's users and sectors, then n entries, each by one of them.
bool cresci(Connection &c, int primo, int n) {
    if (primo == 1) {
        for (int id = 2; id <= 40; ++id)
            if (!c.exec("INSERT INTO Utenti (IDUtente, UserID, Password, IDGruppo) VALUES (?, ?, 'x', 2)",
                        {id, QStringLiteral("utente%1").arg(id)}))
                return false;
        for (int id = 2; id <= 12; ++id)
            if (!c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (?, ?)",
                        {id, QStringLiteral("Settore %1").arg(id)}))
                return false;
    }
    const QDateTime data(QDate(QDate::currentDate().year(), 3, 1), QTime(10, 0));
    // The server's counters of changes otherwise reach its statistics view
    // at their own pace, between one look and the next.
    return c.exec(
               "WITH RECURSIVE n(i) AS (SELECT CAST(? AS INTEGER) UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
               "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, Oggetto, "
               "IDUtente, IDSettore, IDTipoCorrispondenza, IDTipoDocumento) "
               "SELECT i, i, ?, 1 + i % 2, 'Richiesta', 1 + i % 40, 1 + i % 12, 1, 1 FROM n",
               {primo, primo + n - 1, data}) &&
           (suFile(c) || c.exec("SELECT pg_stat_force_next_flush()"));
}

// The rows the server's planner counts in a table.
int righeStimate(Connection &c, const char *tabella) {
    return c.scalar("SELECT reltuples FROM pg_class WHERE oid = to_regclass(?)", {QString(tabella)}).toInt();
}

// How SQLite would read the administrator's first page of `righe` rows: the
// plan's lines.
QStringList pianoPrimaPagina(Connection &c, int righe) {
    FiltroProtocolli f;
    IntervalloPredefinito(QDate::currentDate(), false, &f.DataProtDa, &f.DataProtA);
    SqlCondition q;
    QueryRegistro(c.dialect(), f, {CondizioneBarraProtocolli(c, 1), 1, false}, &q);
    QStringList out;
    const Recordset r =
        c.query("EXPLAIN QUERY PLAN " + q.sql + " ORDER BY Protocolli.IDProtocollo DESC LIMIT ?",
                q.values + QVariantList{righe});
    for (int i = 0; i < r.RecordCount(); ++i)
        out << r.row(i).value(3).toString();
    return out;
}

} // namespace

class TstPlannerStatistics : public QObject {
    Q_OBJECT
    CostoHashMinimo m_costoHash;

private slots:
    void newDatabaseCarriesNone();
    void grownDatabaseGetsThemOnce();
    void staleFiguresOfANewFileAreMended();
    void refreshRunsOffTheCallingThread();
    void serverTextIndexKeepsMoreValues();
    void serverSmallTablesFollowTheOffice();
};

void TstPlannerStatistics::newDatabaseCarriesNone() {
    TestWorld w;
    Connection c;
    QVERIFY(CreaDatabaseDiProva(c, w.file("nuovo.sqlite")));
    if (suFile(c)) {
        // Figures of one user and one sector would still be read at a million entries.
        QCOMPARE(conStatistiche(c), QStringList());
    }
    // Nothing it holds is worth analysing yet.
    QStringList analizzare, dimenticare;
    QVERIFY(TabelleDaAnalizzare(c, &analizzare, &dimenticare));
    if (suFile(c))
        QCOMPARE(analizzare, QStringList());
    QCOMPARE(dimenticare, QStringList());
}

void TstPlannerStatistics::grownDatabaseGetsThemOnce() {
    TestWorld w;
    Connection c;
    QVERIFY(CreaDatabaseDiProva(c, w.file("cresciuto.sqlite")));
    // Grown by use, or restored: rows and no statistics for them.
    QVERIFY2(cresci(c, 1, 3000), qPrintable(c.lastError()));
    QVERIFY(!conStatistiche(c).contains("protocolli"));

    EsitoStatistiche e = AggiornaStatistiche(c);
    QVERIFY2(e.ok, qPrintable(e.errore));
    QVERIFY(e.analizzate.contains("Protocolli", Qt::CaseInsensitive));
    QVERIFY(conStatistiche(c).contains("protocolli"));
    if (suFile(c)) {
        // The small tables keep the planner's defaults.
        QVERIFY(!conStatistiche(c).contains("utenti"));
        QVERIFY(!conStatistiche(c).contains("settori"));
    }
    // Once current, another look changes nothing.
    e = AggiornaStatistiche(c);
    QVERIFY2(e.ok, qPrintable(e.errore));
    QCOMPARE(e.analizzate, QStringList());
    QCOMPARE(e.dimenticate, QStringList());

    // Grown by half: still close enough. Doubled: analysed again.
    QVERIFY(cresci(c, 3001, 1500));
    QStringList analizzare, dimenticare;
    QVERIFY(TabelleDaAnalizzare(c, &analizzare, &dimenticare));
    QVERIFY(!analizzare.contains("Protocolli", Qt::CaseInsensitive));
    QVERIFY(cresci(c, 4501, 4000));
    if (!suFile(c))
        QSKIP("the server's autovacuum may have analysed it first");
    analizzare.clear();
    QVERIFY(TabelleDaAnalizzare(c, &analizzare, &dimenticare));
    QCOMPARE(analizzare, QStringList{"Protocolli"});
    e = AggiornaStatistiche(c);
    QVERIFY2(e.ok, qPrintable(e.errore));
    // A sample's estimate of the 8,500 rows.
    const int stimate =
        c.scalar("SELECT MAX(CAST(stat AS INTEGER)) FROM sqlite_stat1 WHERE tbl = 'Protocolli'").toInt();
    QVERIFY2(stimate > 6000 && stimate < 12000, qPrintable(QString::number(stimate)));
}

void TstPlannerStatistics::staleFiguresOfANewFileAreMended() {
    TestWorld w;
    Connection c;
    QVERIFY(CreaDatabaseDiProva(c, w.file("vecchio.sqlite")));
    if (!suFile(c))
        QSKIP("the server's statistics are its autovacuum's once made");
    // A file an earlier version made: figures of its first day, one user and
    // one sector, kept as the office grew.
    QVERIFY(c.exec("ANALYZE Utenti") && c.exec("ANALYZE Settori"));
    QVERIFY2(cresci(c, 1, 3000), qPrintable(c.lastError()));
    QVERIFY(c.exec("ANALYZE Protocolli"));
    Connection programma;
    QVERIFY(programma.openSqlite(c.fileName()));
    QVERIFY(pianoPrimaPagina(programma, 51).first().startsWith("SCAN Utenti"));

    const EsitoStatistiche e = AggiornaStatistiche(c);
    QVERIFY2(e.ok, qPrintable(e.errore));
    // Even true figures of 40 users would drive the register from them.
    QCOMPARE(e.dimenticate, (QStringList{"Settori", "Utenti"}));
    QCOMPARE(conStatistiche(c), QStringList{"protocolli"});
    // The program plans without them from its next start.
    Connection nuova;
    QVERIFY(nuova.openSqlite(c.fileName()));
    const QStringList piano = pianoPrimaPagina(nuova, 51);
    QVERIFY2(piano.first().startsWith("SCAN Protocolli") || piano.first().startsWith("SEARCH Protocolli"),
             qPrintable(piano.join(" / ")));
}

void TstPlannerStatistics::refreshRunsOffTheCallingThread() {
    TestWorld w;
    Connection c;
    QVERIFY(CreaDatabaseDiProva(c, w.file("disparte.sqlite")));
    QVERIFY2(cresci(c, 1, 3000), qPrintable(c.lastError()));
    QObject ricevente;
    QThread *dove = nullptr;
    EsitoStatistiche esito;
    std::unique_ptr<QThread> lavoro =
        AvviaAggiornamentoStatistiche(c, &ricevente, [&](const EsitoStatistiche &e) {
            dove = QThread::currentThread();
            esito = e;
        });
    QVERIFY(lavoro);
    QTRY_VERIFY_WITH_TIMEOUT(dove != nullptr, 30000);
    QVERIFY(lavoro->wait(30000));
    QCOMPARE(dove, QThread::currentThread());
    QVERIFY2(esito.ok, qPrintable(esito.errore));
    QVERIFY(esito.analizzate.contains("Protocolli", Qt::CaseInsensitive));
    QVERIFY(conStatistiche(c).contains("protocolli"));
}

// On the server the register's text index keeps a thousand values, on a
// new database as on one restored or made before (the default hundred):
// with a hundred, a word of one entry in a hundred looks ten times rarer
// than it is and the own-entries user's search reads every one of its
// matches.
void TstPlannerStatistics::serverTextIndexKeepsMoreValues() {
    TestWorld w;
    Connection c;
    QVERIFY(CreaDatabaseDiProva(c, w.file("valori.sqlite")));
    if (suFile(c))
        QSKIP("a file's text index is not the planner's");
    auto valori = [&c] {
        return c
            .scalar("SELECT a.attstattarget FROM pg_attribute AS a JOIN pg_class AS i ON i.oid = a.attrelid "
                    "JOIN pg_namespace AS n ON n.oid = i.relnamespace WHERE i.relname = 'protocollitesto' "
                    "AND n.nspname = current_schema() AND a.attnum = 1")
            .toInt();
    };
    QVERIFY2(cresci(c, 1, 3000), qPrintable(c.lastError()));
    for (const char *stato : {"new", "made before"}) {
        if (QByteArray(stato) == "made before")
            QVERIFY(c.exec("ALTER INDEX ProtocolliTesto ALTER COLUMN 1 SET STATISTICS -1"));
        EsitoStatistiche e = AggiornaStatistiche(c);
        QVERIFY2(e.ok, qPrintable(e.errore));
        QVERIFY2(valori() == 1000, stato);
        // Analysed for them at once.
        QVERIFY2(e.analizzate.contains("Protocolli", Qt::CaseInsensitive), stato);
        e = AggiornaStatistiche(c);
        QVERIFY2(e.ok, qPrintable(e.errore));
        QCOMPARE(e.analizzate, QStringList());
    }
}

// A server database analysed on its first day (the administrator alone, one
// sector) has its users and sectors analysed again once the office has
// grown: the server's autovacuum waits for 50 changes, and with "one user"
// the planner drove a search from the users, 134 ms for 24.
void TstPlannerStatistics::serverSmallTablesFollowTheOffice() {
    TestWorld w;
    Connection c;
    QVERIFY(CreaDatabaseDiProva(c, w.file("ufficio.sqlite")));
    if (suFile(c))
        QSKIP("a file keeps no figures for tables of few rows");
    QVERIFY(c.exec("ANALYZE Utenti") && c.exec("ANALYZE Settori"));
    QCOMPARE(righeStimate(c, "utenti"), 1);
    QVERIFY2(cresci(c, 1, 100), qPrintable(c.lastError()));

    QStringList analizzare, dimenticare;
    QVERIFY(TabelleDaAnalizzare(c, &analizzare, &dimenticare));
    QVERIFY2(analizzare.contains("utenti") && analizzare.contains("settori"),
             qPrintable(analizzare.join(' ')));
    EsitoStatistiche e = AggiornaStatistiche(c);
    QVERIFY2(e.ok, qPrintable(e.errore));
    QCOMPARE(righeStimate(c, "utenti"), 40);
    QCOMPARE(righeStimate(c, "settori"), 12);
    e = AggiornaStatistiche(c);
    QVERIFY2(e.ok, qPrintable(e.errore));
    QCOMPARE(e.analizzate, QStringList());
    // A few changes more are no reason.
    QVERIFY(
        c.exec("INSERT INTO Utenti (IDUtente, UserID, Password, IDGruppo) VALUES (41, 'utente41', 'x', 2)") &&
        c.exec("SELECT pg_stat_force_next_flush()"));
    QVERIFY(AggiornaStatistiche(c).analizzate.isEmpty());
}

QTEST_MAIN(TstPlannerStatistics)
#include "tst_planner_statistics.moc"
