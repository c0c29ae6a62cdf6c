// The register at 100,000 entries (1,000,000 and other sizes by
// VELTRONA_BENCH_SIZES), grown as an office grows it: made by the program at
// its first start, then 50,000 entries a year up to this one added through
// its triggers (both directions, 15 sectors and 40 users registering four
// entries in turn, 20,000 case files, 50,000 contacts, one further
// recipient for every fifth entry), measured for four users: the
// administrator, a user of one sector holding 16 % of the entries, a user
// who sees only his own entries and a user whose only sector holds few
// entries, notified of three more. Searches are timed in the user's open
// register window: the filter's button clicked as a mouse does, from the
// button's release to the window's thread idle again for 50 ms ("click to
// idle", what the clerk waits for), beside the routine's own figure (until
// the release's handling returned).
//
// VELTRONA_BENCH_GENERATOR (bench/grow_register.py) makes the registers by an
// independent generator instead: other spreads, twenty years at any size.
//
// Each register is made once and kept in a cache folder
// (VELTRONA_BENCH_CACHE, else ~/.cache/veltrona-bench), as a user has it:
// the program's own upgrade runs at every start, no ANALYZE is run that the
// program does not run. Each step is timed beside its raw SQL in one loop
// (window, raw, window, raw...), medians printed with their ratio, then the
// growth from one size to the next. VELTRONA_BENCH_SIZES picks the sizes
// ("100000"; "100000,1000000" for the growth), VELTRONA_BENCH_PG ("host=... port=... user=...")
// adds the searches on PostgreSQL (a kept database per size on that server,
// named VELTRONA_BENCH_PG_NAME_<size>, else vlt_bench_register_grown_<size>),
// VELTRONA_BENCH_TRACE=ms prints the SQLite statements taking that long,
// VELTRONA_BENCH_STEPS ("window,saving") times only the steps whose names
// hold one of its words. VELTRONA_BENCH_UPGRADE=rounds times the upgrade of
// an old register instead (measureUpgrade). Sign-in to the first page is
// timed on a connection opened anew each round, on both backends
// (measureOpening); VELTRONA_BENCH_COLD="command" adds, on the server, the
// opening and first two searches after a cold start that command makes, and
// the own-entries user's slowest search as its first statement and from his
// open window, and the administrator's rare word over every year as his
// first search (measureColdStart); VELTRONA_BENCH_COLD_FILE="command" (one
// that drops the system's file cache) does the same on SQLite. Figures are
// the fastest round and the median.
//
// Before the figures each register gets its statistics as the program's
// main window brings them up to date (refreshStatistics): VELTRONA_BENCH_STALE=1
// first puts back on a file the figures its first day left (one user, one
// sector), as an earlier version kept them; VELTRONA_BENCH_BEFORE=1 measures
// once before the refresh too. On the server VELTRONA_BENCH_PG_RESTORED=1
// measures a copy restored by pg_restore (no statistics at all) in place of
// the register. Sign-in to the first page is timed from OK in the login
// window: the password checked at its real cost, the main window with its
// sections and the register's first page (measureSignIn), OK clicked and
// timed until the window is idle again, as "Salva" is in the saving steps
// and the searches after a cold start. A save also says how much of its
// wait came after its commit, the number known ("after the commit"), with
// the window thread's CPU time in it: the window's own work then.

#include "app/common/CachedIconStyle.h"
#include "app/login/frmLogin.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/register/PannelloFiltro.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/database/StatisticheDatabase.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/register/QueryRegistro.h"
#include "core/register/SceltaSettore.h"
#include "core/register/collDestinatari.h"
#include "core/register/collUtenti.h"
#include "core/signin/PasswordHash.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "platform/db/BackgroundCount.h"
#include "platform/db/Connection.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/db/ServerProbe.h"
#include "platform/dialogs/Dialogs.h"

#include "BenchSupport.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QToolBar>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

using vlt::db::Connection;
using vlt::db::Dialect;

constexpr int kScreen = 50;
const char *const kUserNames[] = {"administrator", "one sector", "own entries", "few entries"};
const int kUsers[] = {1, 2, 3, 4};

// Words of the subjects, spread as in an office: a common word in about one
// entry in five (more in some sectors and years), an accented one common in
// two sectors and scarce elsewhere, a rare one in one entry in 20,011.
const char *const kCommon = "richiesta";
const char *const kRare = "sopralluogo";
const char *const kAccented = "attività";

// An office registers about as many entries every year: a register grows
// by years (100,000 entries: two years, 1,000,000: twenty), each of them up
// to this one.
constexpr int kPerYear = 50000;
int firstYear(int entries) {
    return QDate::currentDate().year() - (entries + kPerYear - 1) / kPerYear + 1;
}

// The rows, in the dialect's own generator; the text index and the
// register's indexes come with the upgrade after them, as on an old file.
QStringList fillStatements(Dialect d) {
    if (d == Dialect::SQLite)
        return {
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
            "INSERT INTO Contatti (IDContatto, RagioneSociale, Comune) SELECT printf('C%06d', i), "
            "'Contatto ' || i, CASE i % 4 WHEN 0 THEN 'Bologna' WHEN 1 THEN 'Modena' WHEN 2 THEN 'Parma' "
            "ELSE 'Ferrara' END FROM n",
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO Pratiche (IDPratica, Titolo, IDSettore) SELECT i, 'Pratica ' || i, 1 + i % 7 FROM n",
            // :n entries, :y a year; sector 8 gets one entry in 2,000.
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :n) "
            "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, IDSettore, "
            "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDContatto, MittenteDestinatario, Comune, "
            "Oggetto, "
            "Note, DataDocumento, Annullato, PresenteCopiaCartacea, IDPratica) "
            "SELECT i, 1 + (i - 1) % :y, datetime(printf('%04d-01-01', :a + (i - 1) / :y), "
            "'+' || (((i - 1) % :y) * (31000000 / :y)) || ' seconds'), 1 + i % 2, "
            "CASE WHEN i % 2000 = 0 THEN 8 ELSE 1 + i % 7 END, 1 + i % 5, 1 + i % 4, 1 + (i / 4) % 40, "
            "printf('C%06d', 1 + i % 50000), 'Contatto ' || (1 + i % 50000), 'Bologna', "
            "'Richiesta ' || CASE i % 4 WHEN 0 THEN 'contributo' WHEN 1 THEN 'autorizzazione' "
            "WHEN 2 THEN 'certificato' ELSE 'accesso atti' END || ' n. ' || i "
            "|| CASE WHEN i % 97 = 0 THEN ' per attività produttiva' ELSE '' END "
            "|| CASE WHEN i % 20011 = 0 THEN ' con sopralluogo' ELSE '' END, "
            "CASE WHEN i % 10 = 0 THEN 'nota ' || i END, datetime(printf('%04d-01-01', :a + (i - 1) / :y)), "
            "CASE WHEN i % 500 = 0 THEN 1 ELSE 0 END, 0, CASE WHEN i % 3 = 0 THEN 1 + i % 20000 END FROM n",
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :n / 5) "
            "INSERT INTO DettaglioProtocolliClienti (IDProtocollo, IDContatto, MittenteDestinatario, Comune) "
            "SELECT i * 5, printf('C%06d', 1 + (i * 7) % 50000), 'Destinatario ' || i, 'Ferrara' FROM n",
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente, Letto) "
            "SELECT i * (:n / 3000), 2 + i % 3, 0 FROM n",
        };
    return {
        "INSERT INTO Contatti (IDContatto, RagioneSociale, Comune) SELECT 'C' || lpad(i::text, 6, '0'), "
        "'Contatto ' || i, CASE i % 4 WHEN 0 THEN 'Bologna' WHEN 1 THEN 'Modena' WHEN 2 THEN 'Parma' "
        "ELSE 'Ferrara' END FROM generate_series(1, 50000) AS i",
        "INSERT INTO Pratiche (IDPratica, Titolo, IDSettore) SELECT i, 'Pratica ' || i, 1 + i % 7 "
        "FROM generate_series(1, 20000) AS i",
        "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, IDSettore, "
        "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDContatto, MittenteDestinatario, Comune, Oggetto, "
        "Note, DataDocumento, Annullato, PresenteCopiaCartacea, IDPratica) "
        "SELECT i, 1 + (i - 1) % :y, make_timestamp(:a + (i - 1) / :y, 1, 1, 0, 0, 0) "
        "+ (((i - 1) % :y) * (31000000 / :y)) * interval '1 second', 1 + i % 2, "
        "CASE WHEN i % 2000 = 0 THEN 8 ELSE 1 + i % 7 END, 1 + i % 5, 1 + i % 4, 1 + (i / 4) % 40, "
        "'C' || lpad((1 + i % 50000)::text, 6, '0'), 'Contatto ' || (1 + i % 50000), 'Bologna', "
        "'Richiesta ' || CASE i % 4 WHEN 0 THEN 'contributo' WHEN 1 THEN 'autorizzazione' "
        "WHEN 2 THEN 'certificato' ELSE 'accesso atti' END || ' n. ' || i "
        "|| CASE WHEN i % 97 = 0 THEN ' per attività produttiva' ELSE '' END "
        "|| CASE WHEN i % 20011 = 0 THEN ' con sopralluogo' ELSE '' END, "
        "CASE WHEN i % 10 = 0 THEN 'nota ' || i END, make_timestamp(:a + (i - 1) / :y, 1, 1, 0, 0, 0), "
        "CASE WHEN i % 500 = 0 THEN 1 ELSE 0 END, 0, CASE WHEN i % 3 = 0 THEN 1 + i % 20000 END "
        "FROM generate_series(1, :n) AS i",
        "INSERT INTO DettaglioProtocolliClienti (IDProtocollo, IDContatto, MittenteDestinatario, Comune) "
        "SELECT i * 5, 'C' || lpad((1 + (i * 7) % 50000)::text, 6, '0'), 'Destinatario ' || i, 'Ferrara' "
        "FROM generate_series(1, :n / 5) AS i",
        "INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente, Letto) "
        "SELECT i * (:n / 3000), 2 + i % 3, 0 FROM generate_series(1, 3000) AS i",
    };
}

// The rows of a register grown by the program: added after its first start
// (tables, indexes, text-index triggers and numbers ledger in place), each
// row through the triggers. Of each entry (r: i its key, s its sector, h a
// hash of the key, anno its year): sector 1 holds 16 %, sector 8 one entry
// in 2,000, the others share the rest; users register in turn; the common
// word's share depends on the sector and the year, the accented word is
// common in sectors 3 and 5 and scarce in the others. User 4 is notified of
// three entries.
QStringList grownStatements(Dialect d) {
    const QString sector = QStringLiteral("CASE WHEN i % 2000 = 0 THEN 8 WHEN (i * 37) % 100 < 16 THEN 1 "
                                          "ELSE 2 + i % 13 + CASE WHEN i % 13 >= 6 THEN 1 ELSE 0 END END");
    const QString subject =
        QStringLiteral("CASE WHEN h % 100 < 14 + 8 * (s % 3) + anno % 4 THEN 'Richiesta di ' ELSE CASE h % 5 "
                       "WHEN 0 THEN 'Comunicazione di ' WHEN 1 THEN 'Trasmissione ' WHEN 2 THEN 'Invio ' "
                       "WHEN 3 THEN 'Convocazione per ' ELSE 'Parere su ' END END "
                       "|| CASE (h / 10) % 4 WHEN 0 THEN 'contributo' WHEN 1 THEN 'autorizzazione' "
                       "WHEN 2 THEN 'certificato' ELSE 'accesso atti' END || ' n. ' || i "
                       "|| CASE WHEN (s IN (3, 5) AND h % 20 = 7) OR ((i % 1009) * 7919) % 1009 < 4 THEN ' "
                       "per attività produttiva' "
                       "ELSE '' "
                       "END || CASE WHEN i % 20011 = 0 THEN ' con sopralluogo' ELSE '' END");
    const QString columns = QStringLiteral(
        "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, IDSettore, "
        "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDContatto, MittenteDestinatario, Comune, Oggetto, "
        "Note, DataDocumento, Annullato, PresenteCopiaCartacea, IDPratica) ");
    const QString notified = QStringLiteral(
        "INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente, Letto) VALUES (:n / 3, 4, 0), "
        "(:n / 2, 4, 0), (:n - 10, 4, 0)");
    QStringList l = fillStatements(d);
    if (d == Dialect::SQLite) {
        l[2] = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :n), "
               "r AS (SELECT i, " +
               sector +
               " AS s, (i * 2654435761) % 1000 AS h, :a + (i - 1) / :y AS anno "
               "FROM n) " +
               columns +
               "SELECT i, 1 + (i - 1) % :y, datetime(printf('%04d-01-01', anno), "
               "'+' || (((i - 1) % :y) * (31000000 / :y)) || ' seconds'), 1 + i % 2, s, 1 + i % 5, "
               "1 + i % 4, 1 + (i / 4) % 40, printf('C%06d', 1 + i % 50000), 'Contatto ' || (1 + i % 50000), "
               "'Bologna', " +
               subject +
               ", CASE WHEN i % 10 = 0 THEN 'nota ' || i END, "
               "datetime(printf('%04d-01-01', anno)), CASE WHEN i % 500 = 0 THEN 1 ELSE 0 END, 0, "
               "CASE WHEN i % 3 = 0 THEN 1 + i % 20000 END FROM r";
        l[4] = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
               "INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente, Letto) "
               "SELECT i * (:n / 2000), 2 + i % 2, 0 FROM n";
    } else {
        l[2] = columns +
               "SELECT i, 1 + (i - 1) % :y, make_timestamp(anno, 1, 1, 0, 0, 0) "
               "+ (((i - 1) % :y) * (31000000 / :y)) * interval '1 second', 1 + i % 2, s, 1 + i % 5, "
               "1 + i % 4, 1 + (i / 4) % 40, 'C' || lpad((1 + i % 50000)::text, 6, '0'), "
               "'Contatto ' || (1 + i % 50000), 'Bologna', " +
               subject +
               ", CASE WHEN i % 10 = 0 THEN 'nota ' || i END, make_timestamp(anno, 1, 1, 0, 0, 0), "
               "CASE WHEN i % 500 = 0 THEN 1 ELSE 0 END, 0, CASE WHEN i % 3 = 0 THEN 1 + i % 20000 END "
               "FROM (SELECT i, " +
               sector +
               " AS s, (i::bigint * 2654435761) % 1000 AS h, "
               ":a + (i - 1) / :y AS anno FROM generate_series(1, :n) AS i) AS r";
        l[4] = "INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente, Letto) "
               "SELECT i * (:n / 2000), 2 + i % 2, 0 FROM generate_series(1, 2000) AS i";
    }
    l << notified;
    return l;
}

// grown: the register the program made at its first start, then grown to
// `entries` through its triggers; else the rows of an old file, before the
// upgrade's steps from 115 on.
bool fill(Connection &c, int entries, bool grown) {
    QElapsedTimer t;
    t.start();
    QString err;
    if (!CreaDatabaseBase(c, &err) ||
        !(grown ? EseguiPassiAggiornamento(c) : EseguiPassiAggiornamento(c, 114)).completato) {
        std::fprintf(stderr, "fill: %s\n", qPrintable(err));
        return false;
    }
    QStringList sql{
        "INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES "
        "(2,'Ragioneria',0),(3,'Tecnico',0),(4,'Anagrafe',0),(5,'Tributi',0),(6,'Cultura',0),(7,'Polizia',0),"
        "(8,'Archivio storico',0)",
        "UPDATE Settori SET GestitoDaTuttiGliUtenti = 0",
        "INSERT INTO Utenti (IDUtente, UserID, VisualizzaSoloPropri) VALUES (2,'settore',0),(3,'propri',1),"
        "(4,'pochi',0)",
        "INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (1,2),(1,3),(2,3),(3,3),(8,4)",
        // An office of 40 users and 15 sectors: the others each in one sector.
        "INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (9,'Urbanistica',0),"
        "(10,'Lavori pubblici',0),(11,'Servizi sociali',0),(12,'Scuola',0),(13,'Commercio',0),"
        "(14,'Personale',0),(15,'Segreteria',0)",
    };
    for (int u = 5; u <= 40; ++u)
        sql << QStringLiteral(
                   "INSERT INTO Utenti (IDUtente, UserID, VisualizzaSoloPropri) VALUES (%1, 'utente%1', 0)")
                   .arg(u)
            << QStringLiteral("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (%1, %2)")
                   .arg(1 + u % 15)
                   .arg(u);
    sql << (grown ? grownStatements(c.dialect()) : fillStatements(c.dialect()));
    for (QString s : sql) {
        // Whole numbers of the generator, never outside input.
        s.replace(":n", QString::number(entries))
            .replace(":y", QString::number(kPerYear))
            .replace(":a", QString::number(firstYear(entries)));
        if (!c.exec(s)) {
            std::fprintf(stderr, "fill: %s\n", qPrintable(c.lastError()));
            return false;
        }
    }
    std::fprintf(stderr, "%d entries made in %.1f s\n", entries, t.elapsed() / 1000.0);
    return true;
}

// VELTRONA_BENCH_GENERATOR=path of bench/grow_register.py: the registers are
// made by that independent generator instead (the program's first start,
// then the rows added from outside through the database's triggers), kept
// under names of their own.
QString generator() {
    return qEnvironmentVariable("VELTRONA_BENCH_GENERATOR");
}

bool fillIndependent(Connection &c, int entries, const QString &target) {
    QElapsedTimer t;
    t.start();
    QString err;
    if (!CreaDatabaseBase(c, &err) || !EseguiPassiAggiornamento(c).completato) {
        std::fprintf(stderr, "fill: %s\n", qPrintable(err));
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("python3"), {generator(), c.dialect() == Dialect::SQLite ? "--sqlite" : "--pg",
                                        target, "--entries", QString::number(entries)});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "fill: the generator failed\n");
        return false;
    }
    std::fprintf(stderr, "%d entries made by the generator in %.1f s\n", entries, t.elapsed() / 1000.0);
    return true;
}

QString cacheFolder() {
    QString dir = qEnvironmentVariable("VELTRONA_BENCH_CACHE");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/veltrona-bench";
    QDir().mkpath(dir);
    return dir;
}

// The kept register of this size, made when missing; then the program's
// upgrade, as at every start.
bool openRegister(Connection &c, int entries, const QString &pgOptions) {
    bool made = false;
    const bool independent = !generator().isEmpty();
    if (pgOptions.isEmpty()) {
        const QString path = cacheFolder() + (independent ? QStringLiteral("/register-independent-%1.sqlite")
                                                          : QStringLiteral("/register-grown-%1.sqlite"))
                                                 .arg(entries);
        const bool exists = QFileInfo::exists(path);
        if (!c.openSqlite(path, !exists))
            return false;
        if (!exists && !(made = independent ? fillIndependent(c, entries, path) : fill(c, entries, true))) {
            c.close();
            QFile::remove(path);
            return false;
        }
    } else {
        vlt::db::ServerAddress a = vlt::db::serverAddressFromText(pgOptions);
        const QString name =
            qEnvironmentVariable("VELTRONA_BENCH_PG_NAME", independent ? "vlt_bench_register_independent"
                                                                       : "vlt_bench_register_grown") +
            QStringLiteral("_%1").arg(entries);
        Connection admin;
        if (!admin.openPostgres(a))
            return false;
        const bool exists = admin.scalar("SELECT 1 FROM pg_database WHERE datname = ?", {name}).isValid();
        if (!exists && !admin.exec(QStringLiteral("CREATE DATABASE %1").arg(name)))
            return false;
        a.database = name;
        if (!c.openPostgres(a))
            return false;
        if (!exists && !(made = independent ? fillIndependent(c, entries, pgOptions + " dbname=" + name)
                                            : fill(c, entries, true))) {
            c.close();
            admin.exec(QStringLiteral("DROP DATABASE %1").arg(name));
            return false;
        }
    }
    QElapsedTimer t;
    t.start();
    const EsitoAggiornamento e = EseguiPassiAggiornamento(c);
    if (!e.completato) {
        std::fprintf(stderr, "upgrade: %s\n", qPrintable(e.errore));
        return false;
    }
    AllineaNumerazione(c);
    if (t.elapsed() > 100 || made)
        std::fprintf(stderr, "upgrade of the register of %d entries: %.1f s\n", entries,
                     t.elapsed() / 1000.0);
    // The entries an earlier run's saving step added (keys beyond the grown
    // ones) go again: the newest entries are the office's, not a pile of
    // "Nuovo" that tells the searches a word is rare among the newest.
    vlt::db::QueuedWriteTransaction tx(c);
    for (const char *table : {"DettaglioProtocolliClienti", "DettaglioProtocolliUtenti", "Protocolli"})
        if (!c.exec(QStringLiteral("DELETE FROM %1 WHERE IDProtocollo > ?").arg(QLatin1String(table)),
                    {entries}))
            return false;
    return tx.commit();
}

// VELTRONA_BENCH_TRACE=ms: statements taking ms - 1 or longer, on stderr.
int traceSlow(unsigned, void *limit, void *stmt, void *ns) {
    const qint64 ms = *static_cast<qint64 *>(ns) / 1000000;
    if (ms >= *static_cast<qint64 *>(limit)) {
        char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(stmt));
        std::fprintf(stderr, "%5lld ms  %s\n", static_cast<long long>(ms), sql ? sql : "?");
        sqlite3_free(sql);
    }
    return 0;
}

void traceStatements(Connection &c) {
    static qint64 limit = qEnvironmentVariableIntValue("VELTRONA_BENCH_TRACE") - 1;
    if (limit < 0)
        return;
    const QVariant h = c.database().driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
        sqlite3_trace_v2(*static_cast<sqlite3 *const *>(h.constData()), SQLITE_TRACE_PROFILE, traceSlow,
                         &limit);
        return;
    }
    // The server's statements as the connection sends them (values apart).
    // VELTRONA_BENCH_TRACE_WHOLE=1: each statement whole, with its values, for EXPLAIN.
    static const bool whole = qEnvironmentVariableIntValue("VELTRONA_BENCH_TRACE_WHOLE") != 0;
    c.setStatementObserver([](const QString &sql, const QVariantList &values, qint64 ns) {
        if (ns / 1000000 < limit)
            return;
        std::fprintf(stderr, "%8.2f ms  %s\n", ns / 1e6,
                     qPrintable(whole ? sql.simplified() : sql.simplified().left(300)));
        if (whole) {
            QStringList shown;
            for (const QVariant &v : values)
                shown << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            std::fprintf(stderr, "          values: %s\n", qPrintable(shown.join(QStringLiteral(" | "))));
        }
    });
}

void signIn(Connection &c, int user) {
    Stato().IDUtenteCorrente = user;
    Stato().UserIDCorrente = user == 1 ? QStringLiteral("admin") : QStringLiteral("u%1").arg(user);
    Stato().PermessiUtente = PermessiUtenteT();
    Stato().PermessiUtente.VisualizzaSoloPropri = user == 3;
    Stato().NumeroPratiche = ContaPratiche(c); // as the sign-in does
}

FiltroProtocolli defaultFilter(const QString &text = {}) {
    FiltroProtocolli f;
    IntervalloPredefinito(QDate::currentDate(), false, &f.DataProtDa, &f.DataProtA);
    f.Testo = text;
    return f;
}

// The user as the register window reads for him: his sectors read first.
UtenteRegistro registerUser(Connection &c, int user) {
    UtenteRegistro u{CondizioneBarraProtocolli(c, user), user, user == 3};
    LeggiSettoriVisibili(c, &u);
    return u;
}

vlt::db::SqlCondition registerQuery(Connection &c, const FiltroProtocolli &f, int user) {
    vlt::db::SqlCondition q;
    QueryRegistro(c.dialect(), f, registerUser(c, user), &q);
    return q;
}

qint64 readPage(vlt::db::PagedQueryModel &m) {
    qint64 sum = 0;
    for (int r = 0; r < std::min(kScreen, m.rowCount()); ++r)
        for (int col = 0; col < m.columnCount(); ++col)
            sum += m.data(m.index(r, col)).toString().size();
    return sum;
}

// The raw page: the same statement, ordered and limited by hand.
qint64 rawPage(Connection &c, const vlt::db::SqlCondition &q) {
    QSqlQuery s(c.database());
    s.setForwardOnly(true);
    s.prepare(q.sql + " ORDER BY Protocolli.IDProtocollo DESC LIMIT 51");
    for (const QVariant &v : q.values)
        s.addBindValue(vlt::db::storedValue(v));
    s.exec();
    qint64 sum = 0;
    while (s.next())
        for (int col = 0; col < s.record().count(); ++col)
            sum += s.value(col).toString().size();
    return sum;
}

// The query through the paged model as the list reads it: the date range's
// key bounds read once, the keys of the first screen and one row more, then
// their rows (the rest counted later).
qint64 modelPage(Connection &c, const FiltroProtocolli &f, int user) {
    vlt::db::SqlCondition q;
    const UtenteRegistro u = registerUser(c, user);
    const ChiaviDateRegistro keys = LeggiChiaviDate(c, f);
    QueryRegistro(c.dialect(), f, u, keys, &q);
    vlt::db::PagedQueryModel m(c);
    m.setCountLaterFrom(1000);
    m.setBlockSize(kScreen);
    m.setQuery(q.sql, q.values);
    m.setRowSelect(RigheRegistro());
    m.setSort(-1, Qt::DescendingOrder);
    // A search over every year from the newest keys, as the window reads it.
    const qint64 newest = c.scalar("SELECT MAX(IDProtocollo) FROM Protocolli").toLongLong();
    const auto parts = PartiRicercaUtente(c, f, u, newest, &keys);
    if (!parts.isEmpty())
        m.setKeyParts(parts);
    return readPage(m);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Figure {
    double program = 0, raw = 0;       // medians
    double programMin = 0, rawMin = 0; // and the fastest rounds
    int rows = -1;                     // a search's whole answer, in rows
    // From the mouse button's release to the window's thread idle again
    // (a step made by a click; 0 otherwise): median and fastest.
    double idle = 0, idleMin = 0;
    // Of a save: from its commit to the window's thread idle again, and the
    // thread's CPU time in it (medians).
    double afterCommit = -1, afterCommitCpu = -1;
};

// What the clerk waits for after a click: the button pressed, then released
// (each as the mouse's event, delivered to the button), until the window's
// thread has dispatched nothing for 50 ms: every posted event, paint, timer
// and answer of a background read that comes meanwhile counts. `released`:
// until the release's own handling returned; `routine`: with `then` (what
// the program does next on its own: the main window made after the sign-in).
struct Click {
    double released = 0, routine = 0, idle = 0;
};
constexpr qint64 kQuietNs = 50000000;

// The clock of the click going on, from the button's release.
const QElapsedTimer *g_clickClock = nullptr;

double untilIdle(const QElapsedTimer &t) {
    QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance();
    qint64 last = t.nsecsElapsed();
    while (t.nsecsElapsed() - last < kQuietNs) {
        if (d->processEvents(QEventLoop::AllEvents))
            last = t.nsecsElapsed();
        else
            QThread::usleep(200);
    }
    return last / 1e6;
}

// The clicks of the rounds sideBySide runs, when its step clicks.
struct Clicks {
    std::vector<double> routine, idle;
} g_clicks;

Click clickToIdle(QWidget *w, const std::function<void()> &then = {}) {
    Click c;
    if (!w) {
        std::fprintf(stderr, "nothing to click\n");
        return c;
    }
    QTest::mousePress(w, Qt::LeftButton);
    QElapsedTimer t;
    t.start();
    g_clickClock = &t;
    QTest::mouseRelease(w, Qt::LeftButton);
    c.released = t.nsecsElapsed() / 1e6;
    if (then)
        then();
    c.routine = t.nsecsElapsed() / 1e6;
    c.idle = untilIdle(t);
    g_clickClock = nullptr;
    g_clicks.routine.push_back(c.routine);
    g_clicks.idle.push_back(c.idle);
    return c;
}

double minimum(const std::vector<double> &v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// step -> user -> figure, per size and backend.
using Figures = QMap<QString, Figure>;

// Work the program left in the background ends, and its answers land, as
// the event loop would take them: the thread pool's, and the counts on the
// session a server's connection keeps (they run in turn, so a read posted
// last answers last).
void settleCounts(Connection &c) {
    QThreadPool::globalInstance()->waitForDone();
    QObject receiver;
    bool answered = false;
    auto last = vlt::db::BackgroundCount::start(
        c, "SELECT 1", {}, &receiver, [&](bool, const QVariantList &, const QString &) { answered = true; });
    QElapsedTimer t;
    t.start();
    while (last && !answered && t.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
}

// Program step and raw step in turns; counts left running in the
// background are let end outside the timings.
// untimed, when given, runs after each program round off the clock (a window
// closed once its first page showed: the user does not wait for its closing).
Figure sideBySide(Connection &c, int rounds, const std::function<void()> &program,
                  const std::function<void()> &raw, const std::function<void()> &untimed = {}) {
    std::vector<double> p, r;
    g_clicks = {};
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        program();
        p.push_back(t.nsecsElapsed() / 1e6);
        if (untimed)
            untimed();
        settleCounts(c);
        t.restart();
        raw();
        r.push_back(t.nsecsElapsed() / 1e6);
    }
    Figure f{median(p), median(r), minimum(p), minimum(r)};
    // A step made by a click: the routine until its handling returned, and
    // the wait until the window was free.
    if (g_clicks.idle.size() == size_t(rounds)) {
        f.program = median(g_clicks.routine);
        f.programMin = minimum(g_clicks.routine);
        f.idle = median(g_clicks.idle);
        f.idleMin = minimum(g_clicks.idle);
    }
    return f;
}

// An old register's copy to upgrade: the rows without the upgrade's steps
// from 115 on, made once and kept beside the others, copied (a file copy, or
// a database made from it on the server) under the name copy.
bool openOldCopy(Connection &c, int entries, const QString &pgOptions, const QString &copy) {
    if (pgOptions.isEmpty()) {
        const QString old = cacheFolder() + QStringLiteral("/register-old-%1.sqlite").arg(entries);
        if (!QFileInfo::exists(old)) {
            Connection make;
            if (!make.openSqlite(old, true) || !fill(make, entries, false)) {
                make.close();
                QFile::remove(old);
                return false;
            }
        }
        const QString path = cacheFolder() + "/" + copy + ".sqlite";
        QFile::remove(path);
        return QFile::copy(old, path) && c.openSqlite(path);
    }
    vlt::db::ServerAddress a = vlt::db::serverAddressFromText(pgOptions);
    const QString old = QStringLiteral("vlt_bench_register_old_%1").arg(entries);
    {
        Connection admin;
        if (!admin.openPostgres(a))
            return false;
        if (!admin.scalar("SELECT 1 FROM pg_database WHERE datname = ?", {old}).isValid()) {
            if (!admin.exec(QStringLiteral("CREATE DATABASE %1").arg(old)))
                return false;
            vlt::db::ServerAddress o = a;
            o.database = old;
            Connection make;
            if (!make.openPostgres(o) || !fill(make, entries, false))
                return false;
        }
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(copy));
        if (!admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(copy, old)))
            return false;
    }
    a.database = copy;
    return c.openPostgres(a);
}

qint64 databaseBytes(Connection &c) {
    if (c.dialect() == Dialect::SQLite)
        return QFileInfo(c.fileName()).size();
    return c.scalar("SELECT pg_database_size(current_database())").toLongLong();
}

// VELTRONA_BENCH_UPGRADE=rounds: an old register of each size upgraded
// rounds times, each on a fresh copy, each step timed through the reports
// the splash shows; beside it the text index's statements replayed raw on
// another copy brought to the step before.
void measureUpgrade(int entries, const QString &pgOptions, int rounds) {
    const bool pg = !pgOptions.isEmpty();
    QMap<int, std::vector<double>> steps;
    std::vector<double> total, raw;
    qint64 sizeBefore = 0, sizeAfter = 0;
    for (int r = 0; r < rounds; ++r) {
        const QString copy = QStringLiteral("vlt_bench_upgrade_%1").arg(entries);
        Connection c;
        if (!openOldCopy(c, entries, pgOptions, copy)) {
            std::fprintf(stderr, "cannot copy the old register: %s\n", qPrintable(c.lastError()));
            return;
        }
        sizeBefore = databaseBytes(c);
        QElapsedTimer all, one;
        int current = 0;
        auto report = [&](const AvanzamentoAggiornamento &a) {
            if (current)
                steps[current].push_back(one.nsecsElapsed() / 1e6);
            current = a.passo == 0 ? -1 : a.passo; // -1: the analysis
            one.start();
        };
        all.start();
        const EsitoAggiornamento e = EseguiPassiAggiornamento(c, kNumeroPassiAggiornamento, report);
        if (current)
            steps[current].push_back(one.nsecsElapsed() / 1e6);
        total.push_back(all.nsecsElapsed() / 1e6);
        if (!e.completato) {
            std::fprintf(stderr, "upgrade: %s\n", qPrintable(e.errore));
            return;
        }
        sizeAfter = databaseBytes(c);
        c.close();

        // The raw statements of the text index on a copy at step 115.
        Connection d;
        if (!openOldCopy(d, entries, pgOptions, copy) || !EseguiPassiAggiornamento(d, 115).completato)
            return;
        QSqlQuery q(d.database());
        all.restart();
        for (const QString &sql : IstruzioniIndiceTesto(d.dialect()))
            if (!q.exec(sql)) {
                std::fprintf(stderr, "raw: %s\n", qPrintable(q.lastError().text()));
                return;
            }
        raw.push_back(all.nsecsElapsed() / 1e6);
        d.close();
    }
    auto minOf = [](std::vector<double> v) {
        return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
    };
    std::printf("\nupgrade of an old register of %d entries on %s, %d rounds (ms, min / median)\n", entries,
                pg ? "PostgreSQL" : "SQLite", rounds);
    for (auto it = steps.cbegin(); it != steps.cend(); ++it)
        std::printf(
            "  %-24s %9.0f %9.0f\n",
            qPrintable(it.key() < 0 ? QStringLiteral("analysis") : QStringLiteral("step %1").arg(it.key())),
            minOf(it.value()), median(it.value()));
    std::printf("  %-24s %9.0f %9.0f\n", "whole upgrade", minOf(total), median(total));
    std::printf("  %-24s %9.0f %9.0f\n", "raw text index (116)", minOf(raw), median(raw));
    std::printf("  size %.0f MB before, %.0f MB after\n", sizeBefore / 1048576.0, sizeAfter / 1048576.0);
}

bool wanted(const QString &step) {
    static const QStringList words =
        qEnvironmentVariable("VELTRONA_BENCH_STEPS").split(',', Qt::SkipEmptyParts);
    return words.isEmpty() ||
           std::any_of(words.cbegin(), words.cend(), [&](const QString &w) { return step.contains(w); });
}

void printRow(const QString &step, const Figure &f) {
    std::printf("  %-44s %7.1f/%7.1f %7.1f/%7.1f %7.2fx", qPrintable(step), f.programMin, f.program, f.rawMin,
                f.raw, f.raw > 0 ? f.program / f.raw : 0.0);
    if (f.idle > 0)
        std::printf("   click to idle %7.1f/%7.1f", f.idleMin, f.idle);
    if (f.afterCommit >= 0)
        std::printf("   after the commit %7.1f (CPU %5.1f)", f.afterCommit, f.afterCommitCpu);
    std::printf("\n");
    std::fflush(stdout);
}

// Saving a new entry through the register's bar and entry panel, in two
// steps as the user meets them: pressing "Nuovo record" (beside what the
// press must read: the next key and number) and saving the filled boxes
// (beside the raw statements: key, number, row and ledger line in one
// transaction). Filling the boxes is the user's typing, timed in neither.
// The raw rows are another writer's for the register, which the window
// must then read again at the next save: every other round the window reads
// them at once, outside the timings, so that saves are timed both from a
// list that is current (as when nobody else writes) and after another
// writer's entry. Each new entry is then edited and saved again (its
// subject), beside the raw UPDATE.
struct SavingFigures {
    Figure press, save, saveAfterOther, edit;
};

// Salva clicked on the bar: its routine, the wait until the window is free
// and the part of it after the save's commit (the number known): what the
// window does then.
struct SaveClicks {
    std::vector<double> routine, idle, afterCommit, afterCommitCpu;
};
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
void clickSave(Connection &c, vlt::rekalon::Rekalon8_ML *bar, SaveClicks &into) {
    double committed = -1, cpuAtCommit = 0;
    const bool traced = qEnvironmentVariableIsSet("VELTRONA_BENCH_TRACE");
    if (!traced)
        c.setStatementObserver([&](const QString &sql, const QVariantList &, qint64) {
            if (g_clickClock && sql.startsWith(QLatin1String("COMMIT"))) {
                committed = g_clickClock->nsecsElapsed() / 1e6;
                cpuAtCommit = threadCpuMs();
            }
        });
    const Click k = clickToIdle(bar->toolbar()->widgetForAction(bar->button(vlt::rekalon::Pulsante::Salva)));
    // The idle wait polls every 0.2 ms: its own CPU is the bench's, small.
    const double cpuAtIdle = threadCpuMs();
    if (!traced)
        c.setStatementObserver({});
    into.routine.push_back(k.routine);
    into.idle.push_back(k.idle);
    if (committed >= 0) {
        into.afterCommit.push_back(k.idle - committed);
        into.afterCommitCpu.push_back(cpuAtIdle - cpuAtCommit);
    }
}
Figure withIdle(Figure f, const SaveClicks &clicks) {
    f.idle = median(clicks.idle);
    f.idleMin = minimum(clicks.idle);
    if (!clicks.afterCommit.empty()) {
        f.afterCommit = median(clicks.afterCommit);
        f.afterCommitCpu = median(clicks.afterCommitCpu);
    }
    return f;
}
Figure withIdle(Figure f, const std::vector<double> &idle) {
    f.idle = median(idle);
    f.idleMin = minimum(idle);
    return f;
}

SavingFigures saving(Connection &c, frmProtocollo &w, int user, int rounds) {
    PannelloProtocollo *p = w.fraProtocolloCont();
    vlt::rekalon::Rekalon8_ML *bar = w.BarraNavigazioneRecord();
    bar->setMessaggioConfermaNuovoDisabilitato(true);
    p->ImpostaDialogoDuplicato([](int) { return true; });
    // A user of several sectors picks the first.
    p->ImpostaSelettoreSettore([](QComboBox *settori) { settori->setCurrentIndex(0); });
    // The made register's year runs to late December.
    c.exec(QStringLiteral("UPDATE Opzioni SET DataProtocolloNonSequenziale = 1"));
    const int year = QDate::currentDate().year();
    bool failed = false;
    std::vector<double> press, rawPress, rawSave, rawEdit;
    SaveClicks save, saveAfterOther, edit;
    settleCounts(c);
    QApplication::processEvents();
    bool current = true;
    auto timed = [](std::vector<double> &into, const std::function<void()> &step) {
        QElapsedTimer t;
        t.start();
        step();
        into.push_back(t.nsecsElapsed() / 1e6);
    };
    for (int i = 0; i < rounds; ++i) {
        timed(press, [&] { bar->Addnew(); });
        timed(rawPress, [&] {
            c.scalar("SELECT MAX(IDProtocollo) FROM Protocolli");
            c.scalar("SELECT MAX(Number) FROM IssuedNumbers WHERE IssueYear = ? AND Series = 'N'", {year});
        });
        p->cmbTipoCorrispondenza->setCurrentIndex(0);
        p->cmbTipiDocumento->setCurrentIndex(0);
        // One of the user's sectors (the administrator has none), else the
        // register does not list it.
        const QStringList own = SettoriUtente(c, user);
        p->cmbSettori->setCurrentIndex(own.isEmpty() ? 0 : p->cmbSettori->findText(own.first()));
        p->optEntrataUscita[i % 2]->click();
        p->impostaCasella(11, QStringLiteral("Nuovo oggetto %1").arg(i));
        ContattoProtocollo contatto;
        contatto.MittenteDestinatario = QStringLiteral("Rossi %1").arg(i);
        p->ImpostaContattoPrincipale(contatto);
        if (qEnvironmentVariableIsSet("VELTRONA_BENCH_TRACE"))
            std::fprintf(stderr, "== Salva, round %d\n", i);
        const qint64 sent = c.statementsRun();
        clickSave(c, bar, current ? save : saveAfterOther);
        if (qEnvironmentVariableIsSet("VELTRONA_BENCH_TRACE"))
            std::fprintf(stderr, "== Salva: %lld statements\n",
                         static_cast<long long>(c.statementsRun() - sent));
        failed = failed || p->InModifica();
        // Work left in the background ends, and its answer lands, outside
        // the timings, as the event loop would take it.
        settleCounts(c);
        QApplication::processEvents();
        // The entry just saved, its subject changed and saved again (nothing
        // else stored meanwhile), beside the raw UPDATE of one row.
        bar->Edit();
        p->impostaCasella(11, QStringLiteral("Oggetto cambiato %1").arg(i));
        if (qEnvironmentVariableIsSet("VELTRONA_BENCH_TRACE"))
            std::fprintf(stderr, "== Salva of an edit, round %d\n", i);
        const qint64 editSent = c.statementsRun();
        clickSave(c, bar, edit);
        if (qEnvironmentVariableIsSet("VELTRONA_BENCH_TRACE"))
            std::fprintf(stderr, "== Salva of an edit: %lld statements\n",
                         static_cast<long long>(c.statementsRun() - editSent));
        failed = failed || p->InModifica();
        settleCounts(c);
        QApplication::processEvents();
        timed(rawEdit, [&] {
            failed =
                failed || !c.exec("UPDATE Protocolli SET Oggetto = ? WHERE IDProtocollo = ?",
                                  {QStringLiteral("Oggetto cambiato %1").arg(i), p->IDProtocolloCorrente()});
        });
        timed(rawSave, [&] {
            vlt::db::QueuedWriteTransaction tx(c);
            const int id = c.scalar("SELECT COALESCE(MAX(IDProtocollo), 0) + 1 FROM Protocolli").toInt();
            const int n =
                c.scalar("SELECT COALESCE(MAX(Number), 0) + 1 FROM IssuedNumbers WHERE IssueYear = ? "
                         "AND Series = 'N'",
                         {year})
                    .toInt();
            failed =
                failed ||
                !(c.exec(
                      "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                      "Oggetto, IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente) "
                      "VALUES (?, ?, ?, 1, 'Nuovo', 1, 1, 1, 1)",
                      {id, n, QDateTime::currentDateTime().toString("yyyy-MM-dd 00:00:00")}) &&
                  c.exec("INSERT INTO IssuedNumbers (IssueYear, Series, Number, IDProtocollo) "
                         "VALUES (?, 'N', ?, ?)",
                         {year, n, id}) &&
                  tx.commit());
        });
        current = i % 2 == 0;
        if (current) {
            w.VisualizzaProtocolli();
            settleCounts(c);
            QApplication::processEvents();
        }
    }
    if (failed)
        std::fprintf(stderr, "saving: an entry was not saved\n");
    return {{median(press), median(rawPress), minimum(press), minimum(rawPress)},
            withIdle({median(save.routine), median(rawSave), minimum(save.routine), minimum(rawSave)}, save),
            withIdle({median(saveAfterOther.routine), median(rawSave), minimum(saveAfterOther.routine),
                      minimum(rawSave)},
                     saveAfterOther),
            withIdle({median(edit.routine), median(rawEdit), minimum(edit.routine), minimum(rawEdit)}, edit)};
}

// The register window made on the connection as the main window opens the
// section, until its first page is shown.
std::unique_ptr<frmProtocollo> openWindow(Connection &c, int user) {
    signIn(c, user);
    auto window = std::make_unique<frmProtocollo>(c, user);
    window->resize(1280, 900);
    window->frmActivate();
    window->show();
    QApplication::processEvents();
    return window;
}

// Every step for every user on one register; returns the figures by name.
Figures measure(Connection &c, int entries, bool windows, vlt::dialogs::Script &boxes) {
    Figures all;
    const int rounds = qEnvironmentVariableIntValue("VELTRONA_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("VELTRONA_BENCH_ROUNDS")
                           : 7;
    std::printf("\n%s, %d entries%s\n  %-44s %15s %15s %8s\n",
                c.dialect() == Dialect::SQLite ? "SQLite" : "PostgreSQL", entries,
                windows ? "" : " (searches only)", "step (ms, min/median)", "program", "raw", "ratio");
    const struct {
        const char *name;
        const char *text;
    } searches[] = {
        {"common-word search", kCommon}, {"rare-word search", kRare}, {"accented-word search", kAccented}};
    for (int u = 0; u < 4; ++u) {
        const int user = kUsers[u];
        signIn(c, user);
        auto add = [&](const QString &step, const std::function<void()> &program,
                       const std::function<void()> &raw, const std::function<void()> &untimed = {},
                       const std::function<int()> &rows = {}) {
            if (!wanted(step))
                return;
            const QString key = step + " / " + kUserNames[u];
            if (qEnvironmentVariableIsSet("VELTRONA_BENCH_TRACE"))
                std::fprintf(stderr, "== %s\n", qPrintable(key));
            all[key] = sideBySide(c, rounds, program, raw, untimed);
            if (rows)
                all[key].rows = rows();
            printRow(key, all[key]);
        };
        const vlt::db::SqlCondition first = registerQuery(c, defaultFilter(), user);
        if (windows) {
            // From the section's opening (made, then activated, as the main
            // window opens a section) to its first page shown; the window is
            // closed after the clock stops.
            std::unique_ptr<frmProtocollo> window;
            add(
                "window opened to first page",
                [&] {
                    window = std::make_unique<frmProtocollo>(c, user);
                    window->resize(1280, 900);
                    window->frmActivate();
                    window->show();
                    QApplication::processEvents();
                },
                [&] { rawPage(c, first); },
                [&] {
                    if (window->PrimoProtocollo() == 0 && user != 4)
                        std::fprintf(stderr, "no first entry\n");
                    window.reset();
                });
            add(
                "first page (paged model)", [&] { modelPage(c, defaultFilter(), user); },
                [&] { rawPage(c, first); });
        }
        // Each search as the user makes it in his open window: the word
        // typed (the dates emptied for every year) and the filter pressed,
        // timed until the window's thread is quiet; the counts it leaves
        // running end outside the timings.
        std::unique_ptr<frmProtocollo> window = windows ? openWindow(c, user) : nullptr;
        const QString from = window ? window->filtro()->txtDataProtDa->text() : QString();
        const QString to = window ? window->filtro()->txtDataProtA->text() : QString();
        for (const bool everyYear : {false, true})
            for (const auto &s : searches) {
                FiltroProtocolli f = everyYear ? FiltroProtocolli() : defaultFilter();
                f.Testo = QString::fromUtf8(s.text);
                const vlt::db::SqlCondition q = registerQuery(c, f, user);
                const QString step =
                    QString::fromLatin1(s.name) + (everyYear ? QStringLiteral(", every year") : QString());
                if (!window) {
                    add(
                        step, [&] { modelPage(c, f, user); }, [&] { rawPage(c, q); });
                    continue;
                }
                window->filtro()->txtDataProtDa->setText(everyYear ? QString() : from);
                window->filtro()->txtDataProtA->setText(everyYear ? QString() : to);
                window->filtro()->txtTesto->setText(f.Testo);
                add(
                    step, [&] { clickToIdle(window->filtro()->cmdFiltraProtocollo); }, [&] { rawPage(c, q); },
                    [&] { settleCounts(c); }, [&] { return window->lista()->righe()->rowCount(); });
            }
    }
    // Saving for each kind of user, each in a register window of his own.
    for (int u = 0; windows && u < 4 && wanted(QStringLiteral("saving a new entry")); ++u) {
        const int user = kUsers[u];
        signIn(c, user);
        frmProtocollo w(c, user);
        w.show();
        QApplication::processEvents();
        boxes.clear();
        const SavingFigures f = saving(c, w, user, rounds);
        for (const vlt::dialogs::ShownBox &b : boxes.shown())
            std::fprintf(stderr, "box while saving: %s\n", qPrintable(b.text));
        const QString who = QStringLiteral(" / ") + kUserNames[u];
        for (const auto &[step, figure] :
             {std::pair{"saving a new entry: Nuovo record pressed", f.press},
              std::pair{"saving a new entry: saved", f.save},
              std::pair{"saving a new entry: saved after another's", f.saveAfterOther},
              std::pair{"saving a new entry: its edit saved", f.edit}}) {
            all[step + who] = figure;
            printRow(step + who, figure);
        }
    }
    return all;
}

// From the smallest register to the largest, on one backend.
void printGrowth(const QMap<int, Figures> &bySize) {
    if (bySize.size() < 2)
        return;
    const int small = bySize.firstKey(), large = bySize.lastKey();
    // A search's whole answer at each size: one shorter than a page grows
    // with the register, and so does the work of finding all of it. The
    // fastest rounds' ratio beside the medians': on a shared machine a
    // median of a few milliseconds moves by half from one run to the next.
    std::printf("\ngrowth (program, ms, medians; fastest rounds; rows found)\n  %-44s %9d %9d %8s %8s %13s\n",
                "step", small, large, "ratio", "fastest", "found");
    const Figures &a = bySize.first(), &b = bySize.last();
    auto ratio = [](double from, double to) { return from > 0 ? to / from : 0.0; };
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (b.contains(it.key())) {
            const Figure &x = it.value(), &y = b[it.key()];
            const QString rows = x.rows < 0 ? QString() : QStringLiteral("%1 -> %2").arg(x.rows).arg(y.rows);
            std::printf("  %-44s %9.1f %9.1f %7.2fx %7.2fx %13s\n", qPrintable(it.key()), x.program,
                        y.program, ratio(x.program, y.program), ratio(x.programMin, y.programMin),
                        qPrintable(rows));
        }
    std::fflush(stdout);
}

// A connection as a program has it at sign-in: opened anew, nothing of the
// schema read, no session kept beside it.
bool openAgain(Connection &fresh, const Connection &like) {
    return like.dialect() == Dialect::SQLite ? fresh.openSqlite(like.fileName())
                                             : fresh.openPostgres(like.serverAddress());
}

int rounds() {
    const int n = qEnvironmentVariableIntValue("VELTRONA_BENCH_ROUNDS");
    return n > 0 ? n : 7;
}

// The page's raw statement on a session opened anew (ms; -1 when it cannot open).
double rawPageAnew(const Connection &c, const vlt::db::SqlCondition &first) {
    Connection fresh;
    if (!openAgain(fresh, c))
        return -1;
    QElapsedTimer t;
    t.start();
    rawPage(fresh, first);
    return t.nsecsElapsed() / 1e6;
}

// From sign-in to the register's first page shown, each round on a
// connection opened anew (as at a program's start), beside the page's raw
// statement on a session opened anew; with the statements the opening ran
// on the program's connection.
void measureOpening(Connection &c, int entries) {
    std::printf("\n%s, %d entries, a new connection each round\n  %-44s %15s %15s %8s %6s\n",
                c.dialect() == Dialect::SQLite ? "SQLite" : "PostgreSQL", entries, "step (ms, min/median)",
                "program", "raw", "ratio", "stmts");
    for (int u = 0; u < 4; ++u) {
        const int user = kUsers[u];
        signIn(c, user);
        const vlt::db::SqlCondition first = registerQuery(c, defaultFilter(), user);
        std::vector<double> p, r;
        std::vector<double> statements;
        for (int i = 0; i < rounds(); ++i) {
            {
                Connection fresh;
                if (!openAgain(fresh, c)) {
                    std::fprintf(stderr, "cannot open again: %s\n", qPrintable(fresh.lastError()));
                    return;
                }
                const qint64 before = fresh.statementsRun();
                QElapsedTimer t;
                t.start();
                std::unique_ptr<frmProtocollo> window = openWindow(fresh, user);
                p.push_back(t.nsecsElapsed() / 1e6);
                statements.push_back(double(fresh.statementsRun() - before));
                window.reset();
                settleCounts(fresh);
            }
            const double raw = rawPageAnew(c, first);
            if (raw < 0)
                return;
            r.push_back(raw);
        }
        const Figure f{median(p), median(r), minimum(p), minimum(r)};
        std::printf("  %-44s %7.1f/%7.1f %7.1f/%7.1f %7.2fx %6.0f\n",
                    qPrintable(QStringLiteral("sign-in to first page / ") + kUserNames[u]), f.programMin,
                    f.program, f.rawMin, f.raw, f.raw > 0 ? f.program / f.raw : 0.0, median(statements));
        std::fflush(stdout);
    }
}

// The figures a file's first day left in it before statistics followed the
// data: one user, one sector, the seed rows.
bool putBackFirstDayFigures(Connection &c) {
    // Analysing the one-row options table makes sqlite_stat1 where there is none.
    return c.exec("ANALYZE Opzioni") &&
           c.exec("DELETE FROM sqlite_stat1 WHERE tbl IN ('Utenti', 'Settori', 'Opzioni', 'TipiDocumento', "
                  "'StatoProtocollo')") &&
           c.exec("INSERT INTO sqlite_stat1 VALUES ('Utenti', NULL, '1'), ('Settori', NULL, '1'), "
                  "('Opzioni', NULL, '1'), ('TipiDocumento', NULL, '4'), ('StatoProtocollo', NULL, '9')") &&
           c.exec("ANALYZE sqlite_schema");
}

// The refresh the main window starts once it shows, run here on a connection
// of its own, as the window does; then the program as at its next start.
void refreshStatistics(Connection &c, const QString &where) {
    QElapsedTimer t;
    t.start();
    EsitoStatistiche e;
    {
        Connection own;
        if (!openAgain(own, c)) {
            std::fprintf(stderr, "statistics: cannot open again\n");
            return;
        }
        e = AggiornaStatistiche(own);
    }
    const double ms = t.nsecsElapsed() / 1e6;
    // A file's connection plans with them from the program's next start.
    if (c.dialect() == Dialect::SQLite && !c.reopen())
        std::fprintf(stderr, "statistics: cannot open again: %s\n", qPrintable(c.lastError()));
    std::printf("\n%s: statistics refreshed in %.0f ms%s; analysed: %s; taken away: %s\n", qPrintable(where),
                ms, e.ok ? "" : qPrintable(" (failed: " + e.errore + ")"),
                qPrintable(e.analizzate.isEmpty() ? QStringLiteral("none") : e.analizzate.join(", ")),
                qPrintable(e.dimenticate.isEmpty() ? QStringLiteral("none") : e.dimenticate.join(", ")));
    std::fflush(stdout);
}

// A copy of the server's register restored by pg_restore from the dump the
// program's backup makes: rows and indexes, no statistics.
bool openRestored(Connection &c, const Connection &from, int entries) {
    const vlt::db::ServerAddress a = from.serverAddress();
    const QString name = qEnvironmentVariable("VELTRONA_BENCH_PG_NAME", "vlt_bench_register_grown") +
                         QStringLiteral("_restored_%1").arg(entries);
    const QString dump = cacheFolder() + QStringLiteral("/%1.dump").arg(a.database);
    QStringList login{"-h", a.host, "-p", QString::number(a.port), "-U", a.user};
    if (!QFileInfo::exists(dump) &&
        QProcess::execute("pg_dump", login + QStringList{"-Fc", "-f", dump, a.database}) != 0)
        return false;
    {
        vlt::db::ServerAddress b = a;
        b.database = "postgres";
        Connection admin;
        if (!admin.openPostgres(b) || !admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name)) ||
            !admin.exec(QStringLiteral("CREATE DATABASE %1").arg(name)))
            return false;
    }
    QElapsedTimer t;
    t.start();
    if (QProcess::execute("pg_restore", login + QStringList{"--no-owner", "-d", name, dump}) != 0)
        return false;
    std::fprintf(stderr, "restored %d entries in %.1f s\n", entries, t.elapsed() / 1000.0);
    vlt::db::ServerAddress r = a;
    r.database = name;
    return c.openPostgres(r) && EseguiPassiAggiornamento(c).completato;
}

const QString kPassword = QStringLiteral("Segreta-2024");

// The four users' password, hashed at the cost a real sign-in checks.
void preparePasswords(Connection &c) {
    const PasswordHashCost before = passwordHashCost();
    setPasswordHashCost(PasswordHashCost::interactive());
    const QString hash = HashPassword(kPassword);
    setPasswordHashCost(before);
    for (int user : kUsers)
        c.exec("UPDATE Utenti SET Password = ? WHERE IDUtente = ?", {hash, user});
}

// OK clicked in the login window of `user` on `fresh`, as the program goes
// on after it: the main window made and shown, in *principale (empty when
// the sign-in was refused).
Click signInByClick(Connection &fresh, int user, std::unique_ptr<mdiFrmPrincipale> *principale) {
    Stato().IDUtenteCorrente = 0;
    Stato().PermessiUtente = PermessiUtenteT();
    const QString name = fresh.scalar("SELECT UserID FROM Utenti WHERE IDUtente = ?", {user}).toString();
    frmLogin login(fresh);
    login.cmbUtente->setCurrentIndex(login.cmbUtente->findText(name));
    login.txtPassword->setText(kPassword);
    login.show();
    QApplication::processEvents();
    return clickToIdle(login.cmdOK, [&] {
        if (login.result() != QDialog::Accepted || Stato().IDUtenteCorrente != user)
            return;
        *principale = std::make_unique<mdiFrmPrincipale>(fresh);
        (*principale)->EseguiBackup = [](const QString &) {};
        (*principale)->show();
    });
}

// From OK pressed in the login window to the register's first page shown,
// each round on a connection opened anew: the user's row read and his
// password checked against its hash at the real cost, the sign-in logged,
// then the main window made with its first section, shown. Beside it the
// password's check alone and the page's raw statement on a session opened anew.
void measureSignIn(Connection &c, int entries) {
    preparePasswords(c);
    std::printf("\n%s, %d entries, from OK in the login window\n  %-44s %15s %15s %15s %15s\n",
                c.dialect() == Dialect::SQLite ? "SQLite" : "PostgreSQL", entries, "step (ms, min/median)",
                "program", "password", "raw page", "click to idle");
    for (int u = 0; u < 4; ++u) {
        const int user = kUsers[u];
        signIn(c, user);
        const vlt::db::SqlCondition first = registerQuery(c, defaultFilter(), user);
        const QString name = c.scalar("SELECT UserID FROM Utenti WHERE IDUtente = ?", {user}).toString();
        std::vector<double> p, h, r, idle;
        for (int i = 0; i < rounds(); ++i) {
            {
                Connection fresh;
                if (!openAgain(fresh, c))
                    return;
                traceStatements(fresh);
                if (qEnvironmentVariableIsSet("VELTRONA_BENCH_TRACE"))
                    std::fprintf(stderr, "== sign-in / %s\n", kUserNames[u]);
                Stato().IDUtenteCorrente = 0;
                Stato().PermessiUtente = PermessiUtenteT();
                std::unique_ptr<mdiFrmPrincipale> principale;
                const Click k = signInByClick(fresh, user, &principale);
                if (!principale) {
                    std::fprintf(stderr, "sign-in refused for %s\n", qPrintable(name));
                    return;
                }
                h.push_back(k.released);
                p.push_back(k.routine);
                idle.push_back(k.idle);
                principale.reset();
                settleCounts(fresh);
            }
            const double raw = rawPageAnew(c, first);
            if (raw < 0)
                return;
            r.push_back(raw);
        }
        std::printf("  %-44s %7.1f/%7.1f %7.1f/%7.1f %7.1f/%7.1f %7.1f/%7.1f\n",
                    qPrintable(QStringLiteral("sign-in to first page / ") + kUserNames[u]), minimum(p),
                    median(p), minimum(h), median(h), minimum(r), median(r), minimum(idle), median(idle));
        std::fflush(stdout);
    }
}

// VELTRONA_BENCH_COLD="command" (a shell command that restarts the server
// and may drop the system's file cache): the administrator signs in after a
// cold start, the register opens and he runs his first two searches (a
// common word, then a rare one); beside them the same statements raw after
// another cold start.
void measureColdStart(Connection &c, int entries, const QString &restart) {
    preparePasswords(c);
    signIn(c, 1);
    const vlt::db::SqlCondition first = registerQuery(c, defaultFilter(), 1);
    const vlt::db::SqlCondition common = registerQuery(c, defaultFilter(kCommon), 1);
    const vlt::db::SqlCondition rare = registerQuery(c, defaultFilter(kRare), 1);
    // The server started cold, then fresh opened on it as soon as it answers.
    auto openCold = [&c, &restart](Connection &fresh) {
        if (QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), restart}) != 0)
            std::fprintf(stderr, "the cold start's command failed\n");
        for (int tries = 0; tries < 100; ++tries) {
            if (openAgain(fresh, c)) {
                traceStatements(fresh);
                return true;
            }
            QThread::msleep(100);
        }
        return false;
    };
    std::vector<double> open, one, two, twoCounted, rawOpen, rawOne, rawTwo;
    auto timed = [](std::vector<double> &into, const std::function<void()> &step) {
        QElapsedTimer t;
        t.start();
        step();
        into.push_back(t.nsecsElapsed() / 1e6);
    };
    // A word typed in the window's filter and the filter pressed, timed;
    // the counts it starts let end after the clock.
    // counted, when given: from the click until the count line is written
    // (the list's count of the matches, on a connection of its own).
    // Each click's wait until the window was free, by the step's figures.
    std::map<const std::vector<double> *, std::vector<double>> idleOf;
    auto search = [&idleOf](Connection &fresh, frmProtocollo &window, const char *word,
                            std::vector<double> &into, std::vector<double> *counted = nullptr) {
        window.filtro()->txtTesto->setText(QString::fromUtf8(word));
        QElapsedTimer t;
        t.start();
        const Click k = clickToIdle(window.filtro()->cmdFiltraProtocollo);
        into.push_back(k.routine);
        idleOf[&into].push_back(k.idle);
        settleCounts(fresh);
        if (counted)
            counted->push_back(t.nsecsElapsed() / 1e6);
    };
    for (int i = 0; i < rounds(); ++i) {
        {
            Connection fresh;
            if (!openCold(fresh))
                return;
            // Signed in by OK on the cold start, the register on screen.
            std::unique_ptr<mdiFrmPrincipale> principale;
            const Click k = signInByClick(fresh, 1, &principale);
            auto *window =
                principale ? dynamic_cast<frmProtocollo *>(principale->Sezione(kSezioneProtocollo)) : nullptr;
            if (!window) {
                std::fprintf(stderr, "cold sign-in refused\n");
                return;
            }
            open.push_back(k.routine);
            idleOf[&open].push_back(k.idle);
            search(fresh, *window, kCommon, one);
            search(fresh, *window, kRare, two, &twoCounted);
            principale.reset();
            settleCounts(fresh);
        }
        Connection fresh;
        if (!openCold(fresh))
            return;
        timed(rawOpen, [&] { rawPage(fresh, first); });
        timed(rawOne, [&] { rawPage(fresh, common); });
        timed(rawTwo, [&] { rawPage(fresh, rare); });
    }
    // The own-entries user's accented word over every year, as the first
    // statement of a cold server: the slowest search of a warm one.
    FiltroProtocolli everyYear;
    everyYear.Testo = QString::fromUtf8(kAccented);
    // The administrator's rare word over every year as his first search:
    // its few trigram lists read from disk.
    FiltroProtocolli rareEveryYear;
    rareEveryYear.Testo = QString::fromUtf8(kRare);
    const vlt::db::SqlCondition rareAll = registerQuery(c, rareEveryYear, 1);
    signIn(c, 3);
    const vlt::db::SqlCondition own = registerQuery(c, everyYear, 3);
    std::vector<double> ownFirst, rawOwnFirst, ownWindow, ownCommon, rareWindow, rawRare;
    for (int i = 0; i < rounds(); ++i) {
        {
            Connection fresh;
            if (!openCold(fresh))
                return;
            timed(ownFirst, [&] { modelPage(fresh, everyYear, 3); });
        }
        // The same search as he makes it: his register opened, the dates
        // emptied, the word typed and the filter pressed.
        {
            Connection fresh;
            if (!openCold(fresh))
                return;
            std::unique_ptr<frmProtocollo> window = openWindow(fresh, 3);
            // The window's own counts (the bar's start once it has rested
            // on a row) end while he types.
            QElapsedTimer typing;
            typing.start();
            while (typing.elapsed() < 500)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            settleCounts(fresh);
            window->filtro()->txtDataProtDa->clear();
            window->filtro()->txtDataProtA->clear();
            search(fresh, *window, kAccented, ownWindow);
            if (window->PrimoProtocollo() == 0)
                std::fprintf(stderr, "own entries: no entry found in the window\n");
            window.reset();
            settleCounts(fresh);
        }
        // A user's first search over every year, in a window opened on a
        // cold server: his common word, the administrator's rare one.
        const auto firstEveryYear = [&](int user, const char *word, std::vector<double> &into) {
            Connection fresh;
            if (!openCold(fresh))
                return false;
            std::unique_ptr<frmProtocollo> window = openWindow(fresh, user);
            settleCounts(fresh);
            window->filtro()->txtDataProtDa->clear();
            window->filtro()->txtDataProtA->clear();
            search(fresh, *window, word, into);
            window.reset();
            settleCounts(fresh);
            return true;
        };
        if (!firstEveryYear(3, kCommon, ownCommon) || !firstEveryYear(1, kRare, rareWindow))
            return;
        signIn(c, 3); // the next round's first step is his
        {
            Connection fresh;
            if (!openCold(fresh))
                return;
            timed(rawRare, [&] { rawPage(fresh, rareAll); });
        }
        Connection fresh;
        if (!openCold(fresh))
            return;
        timed(rawOwnFirst, [&] { rawPage(fresh, own); });
    }
    std::printf("\n%s, %d entries, after a cold start\n  %-44s %15s %15s %8s\n",
                c.dialect() == Dialect::SQLite ? "SQLite" : "PostgreSQL", entries, "step (ms, min/median)",
                "program", "raw", "ratio");
    printRow("sign-in by OK to first page",
             withIdle({median(open), median(rawOpen), minimum(open), minimum(rawOpen)}, idleOf[&open]));
    printRow("first search (common word)",
             withIdle({median(one), median(rawOne), minimum(one), minimum(rawOne)}, idleOf[&one]));
    printRow("second search (rare word)",
             withIdle({median(two), median(rawTwo), minimum(two), minimum(rawTwo)}, idleOf[&two]));
    printRow("the same until its count line",
             {median(twoCounted), median(rawTwo), minimum(twoCounted), minimum(rawTwo)});
    printRow("own entries, accented word, every year",
             {median(ownFirst), median(rawOwnFirst), minimum(ownFirst), minimum(rawOwnFirst)});
    printRow("the same in his open window",
             withIdle({median(ownWindow), median(rawOwnFirst), minimum(ownWindow), minimum(rawOwnFirst)},
                      idleOf[&ownWindow]));
    printRow("own entries, common word, every year, window",
             withIdle({median(ownCommon), 0, minimum(ownCommon), 0}, idleOf[&ownCommon]));
    printRow("administrator, rare word, every year, window",
             withIdle({median(rareWindow), median(rawRare), minimum(rareWindow), minimum(rawRare)},
                      idleOf[&rareWindow]));
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CachedIconStyle::install(); // as the program does
    vlt::dialogs::Script quiet;
    QTemporaryDir documents;
    Stato().CartellaDocumenti = documents.filePath("documenti");
    Stato().DestinatariProtocollo = std::make_shared<collDestinatari>();
    Stato().UtentiDaSegnalare = std::make_shared<collUtenti>();
    QList<int> sizes;
    for (const QString &s : qEnvironmentVariable("VELTRONA_BENCH_SIZES", "100000").split(','))
        if (s.toInt() >= 3000)
            sizes << s.toInt();
    const QString pg = qEnvironmentVariable("VELTRONA_BENCH_PG");
    const long before = statusKb("VmRSS:");
    QMap<int, Figures> bySize, pgBySize;
    if (const int rounds = qEnvironmentVariableIntValue("VELTRONA_BENCH_UPGRADE"); rounds > 0) {
        for (int n : sizes) {
            if (qEnvironmentVariableIntValue("VELTRONA_BENCH_PG_ONLY") == 0)
                measureUpgrade(n, {}, rounds);
            if (!pg.isEmpty())
                measureUpgrade(n, pg, rounds);
        }
        return 0;
    }
    // VELTRONA_BENCH_PG_ONLY=1: the server's figures alone.
    const bool sqlite = qEnvironmentVariableIntValue("VELTRONA_BENCH_PG_ONLY") == 0;
    for (int n : sqlite ? sizes : QList<int>()) {
        Connection c;
        if (!openRegister(c, n, {})) {
            std::fprintf(stderr, "cannot make or open the register of %d entries: %s\n", n,
                         qPrintable(c.lastError()));
            return 1;
        }
        traceStatements(c);
        if (qEnvironmentVariableIntValue("VELTRONA_BENCH_STALE") && !putBackFirstDayFigures(c))
            std::fprintf(stderr, "first day's figures: %s\n", qPrintable(c.lastError()));
        if (qEnvironmentVariableIntValue("VELTRONA_BENCH_BEFORE")) {
            std::printf("\nbefore the statistics' refresh:");
            measure(c, n, true, quiet);
        }
        refreshStatistics(c, QStringLiteral("SQLite, %1 entries").arg(n));
        traceStatements(c); // the refresh opened the file again
        if (const QString drop = qEnvironmentVariable("VELTRONA_BENCH_COLD_FILE"); !drop.isEmpty())
            measureColdStart(c, n, drop);
        if (wanted(QStringLiteral("sign-in"))) {
            measureSignIn(c, n);
            measureOpening(c, n);
        }
        bySize[n] = measure(c, n, true, quiet);
    }
    std::printf("\nmemory: RSS %ld MB (before the registers %ld MB), peak %ld MB\n",
                statusKb("VmRSS:") / 1024, before / 1024, statusKb("VmHWM:") / 1024);
    printGrowth(bySize);
    if (!pg.isEmpty())
        for (int n : sizes) {
            Connection kept;
            if (!openRegister(kept, n, pg)) {
                std::fprintf(stderr, "PostgreSQL register of %d entries: %s\n", n,
                             qPrintable(kept.lastError()));
                return 1;
            }
            Connection restored;
            const bool restore = qEnvironmentVariableIntValue("VELTRONA_BENCH_PG_RESTORED") != 0;
            if (restore && !openRestored(restored, kept, n)) {
                std::fprintf(stderr, "PostgreSQL register of %d entries not restored\n", n);
                return 1;
            }
            Connection &c = restore ? restored : kept;
            traceStatements(c);
            // The statistics a user's server has: whatever autovacuum made.
            const vlt::db::Recordset st = c.query(
                "SELECT relname, COALESCE(CAST(GREATEST(last_analyze, last_autoanalyze) AS TEXT), "
                "'not recorded'), n_mod_since_analyze, CASE WHEN EXISTS (SELECT 1 FROM pg_stats WHERE "
                "pg_stats.tablename = relname) THEN 'held' ELSE 'none' END FROM pg_stat_user_tables "
                "WHERE relname IN ('protocolli', 'dettaglioprotocolliclienti', 'settori') ORDER BY relname");
            for (int i = 0; i < st.RecordCount(); ++i)
                std::printf(
                    "  %s: analysed %s, changes since %s, statistics %s\n",
                    qPrintable(st.row(i).value(0).toString()), qPrintable(st.row(i).value(1).toString()),
                    qPrintable(st.row(i).value(2).toString()), qPrintable(st.row(i).value(3).toString()));
            if (qEnvironmentVariableIntValue("VELTRONA_BENCH_BEFORE")) {
                std::printf("\nbefore the statistics' refresh:");
                if (wanted(QStringLiteral("sign-in")))
                    measureOpening(c, n);
                measure(c, n, false, quiet);
            }
            refreshStatistics(c, QStringLiteral("PostgreSQL, %1 entries").arg(n));
            if (const QString restart = qEnvironmentVariable("VELTRONA_BENCH_COLD"); !restart.isEmpty())
                measureColdStart(c, n, restart);
            if (wanted(QStringLiteral("sign-in"))) {
                measureSignIn(c, n);
                measureOpening(c, n);
            }
            pgBySize[n] = measure(c, n, true, quiet);
        }
    printGrowth(pgBySize);
    return 0;
}
