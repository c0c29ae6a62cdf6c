// The case files at 100,000 cases with 1,000,000 entries linked among them,
// for the administrator and a user of one sector (of eight): the case window
// opened to its first page, the case list's first page, a text filter and the
// save of a new case, each timed beside its raw SQL in one loop (program, raw,
// program, raw...), medians with their ratio. The raw side runs the list's own
// statement (its columns, the user's visibility, its order) for the rows the
// list reads first. The database is made once and kept in a cache folder
// (VELTRONA_BENCH_CACHE, else ~/.cache/veltrona-bench); the program's upgrade
// runs at every start, as on a user's computer.

#include "app/cases/frmPratiche.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/cases/Pratiche.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/dialogs/Dialogs.h"

#include "BenchSupport.h"
#include "tests/support/ControlByName.h"
#include "tests/support/OspiteDiProva.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using vlt::db::Connection;

constexpr int kCases = 100000;
constexpr int kEntries = 1000000;
constexpr int kRounds = 15;

QString cacheFolder() {
    QString dir = qEnvironmentVariable("VELTRONA_BENCH_CACHE");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/veltrona-bench";
    QDir().mkpath(dir);
    return dir;
}

bool fill(Connection &c) {
    QElapsedTimer t;
    t.start();
    QString err;
    // The rows before the text indexes, as on an old file; the upgrade at
    // the start makes them.
    if (!CreaDatabaseBase(c, &err) || !EseguiPassiAggiornamento(c, 114).completato) {
        std::fprintf(stderr, "fill: %s\n", qPrintable(err));
        return false;
    }
    const QStringList sql{
        "INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES "
        "(2,'Ragioneria',0),(3,'Tecnico',0),(4,'Anagrafe',0),(5,'Tributi',0),(6,'Cultura',0),(7,'Polizia',0),"
        "(8,'Archivio storico',0)",
        "UPDATE Settori SET GestitoDaTuttiGliUtenti = 0",
        "INSERT INTO Utenti (IDUtente, UserID) VALUES (2,'settore')",
        "INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (1,2)",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Descrizione, IDSettore, IDUtente, Chiusa) "
        "SELECT i, 'Pratica ' || i || CASE i % 4 WHEN 0 THEN ' contributo' WHEN 1 THEN ' autorizzazione' "
        "WHEN 2 THEN ' certificato' ELSE ' accesso atti' END || CASE WHEN i % 997 = 0 THEN ' sopralluogo' "
        "ELSE '' END, datetime('2020-01-01', '+' || (i * 1700) || ' seconds'), "
        "'01/01/2020 10:00 - admin' || char(13, 10) || 'nota della pratica ' || i, "
        "CASE WHEN i % 50 = 0 THEN NULL ELSE 1 + i % 8 END, 1, CASE WHEN i % 3 = 0 THEN 1 ELSE 0 END FROM n",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
        "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, IDSettore, "
        "IDUtente, "
        "Oggetto, IDPratica) SELECT i, i, datetime('2020-01-01', '+' || (i * 170) || ' seconds'), 1 + i % 2, "
        "1 + i % 8, 1, 'Richiesta n. ' || i, 1 + i % 100000 FROM n",
    };
    for (const QString &s : sql)
        if (!c.exec(s)) {
            std::fprintf(stderr, "fill: %s\n", qPrintable(c.lastError()));
            return false;
        }
    std::fprintf(stderr, "%d cases, %d entries made in %.1f s\n", kCases, kEntries, t.elapsed() / 1000.0);
    return true;
}

bool openCases(Connection &c) {
    const QString path = cacheFolder() + QStringLiteral("/cases-%1.sqlite").arg(kCases);
    const bool exists = QFileInfo::exists(path);
    if (!c.openSqlite(path, !exists))
        return false;
    if (!exists && !fill(c)) {
        c.close();
        QFile::remove(path);
        return false;
    }
    return EseguiPassiAggiornamento(c).completato;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Program and raw alternated; prints the two medians and their ratio. A
// count the program left running in the background ends, untimed, before
// the raw side runs.
void compare(const char *what, const std::function<void()> &program, const std::function<void()> &raw) {
    std::vector<double> p, r;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        program();
        p.push_back(t.nsecsElapsed() / 1e6);
        QThreadPool::globalInstance()->waitForDone();
        t.restart();
        raw();
        r.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("%-44s program %8.2f ms   raw %8.2f ms   x%.2f\n", what, median(p), median(r),
                median(p) / std::max(median(r), 0.001));
}

// The rows the list reads first: its first block and the one row that tells
// whether more follow.
constexpr int kFirstRows = 101;

// A statement's first rows read bare, every value as text.
qint64 rawRows(const QSqlDatabase &db, const vlt::db::SqlCondition &s, int limit) {
    return readRawPage(db, s.sql + QStringLiteral(" LIMIT ?"), limit, s.values);
}

// The case list as the window fills it: the statement, the list's model,
// its first screen.
void fillList(Connection &c, vlt::sorvane::Sorvane8_ML &list, const vlt::db::SqlCondition &s) {
    list.setRst(c, s.sql, s.values);
    list.Init_class(kTitoloProgramma, true);
    list.PopulateList();
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The window keeps its splitter and list settings in a folder of its own.
    QTemporaryDir settings;
    qputenv("VELTRONA_CONFIG_DIR", settings.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    vlt::dialogs::Script script;
    Connection c;
    if (!openCases(c)) {
        std::fprintf(stderr, "cannot open the cases: %s\n", qPrintable(c.lastError()));
        return 1;
    }
    const QSqlDatabase raw = c.database();
    OspiteDiProva host(c);
    vlt::sorvane::Sorvane8_ML list;
    list.resize(1000, 600);
    list.setCountLaterFrom(1000); // as the case window
    for (int utente : {1, 2}) {
        Stato().IDUtenteCorrente = utente;
        Stato().UserIDCorrente = utente == 1 ? QStringLiteral("admin") : QStringLiteral("settore");
        Stato().PermessiUtente = PermessiUtenteT();
        Stato().PermessiUtente.GestionePratiche = true;
        Stato().NumeroPratiche = kCases;
        const char *chi = utente == 1 ? "administrator" : "sector user";
        std::printf("--- %s\n", chi);
        const CondizioneSQL vis = CondizioneBarraPratiche(c, utente);
        // What the window opens on: open cases (its filter's default).
        FiltroPratiche aperte;
        aperte.ApertaChiusa = 1;
        vlt::db::SqlCondition kAperte;
        QString why;
        CondizioneFiltroPratiche(aperte, &kAperte, &why);
        const vlt::db::SqlCondition prima = SelectListaPratiche(c.dialect(), vis, kAperte, false);
        compare(
            "case window opened to its first page",
            [&] {
                frmPratiche w(host);
                w.resize(1280, 900);
                w.show();
                w.frmActivate();
                QApplication::processEvents();
                if (ctl<vlt::sorvane::Sorvane8_ML>(w, "sorvanePratiche")->RecordCount() == 0)
                    std::fprintf(stderr, "no case shown\n");
            },
            [&] { rawRows(raw, prima, kFirstRows); });
        compare(
            "case list's first page",
            [&] {
                fillList(
                    c, list,
                    SelectListaPratiche(c.dialect(), CondizioneBarraPratiche(c, utente), kAperte, false));
            },
            [&] { rawRows(raw, prima, kFirstRows); });
        FiltroPratiche f;
        f.Testo = QStringLiteral("sopralluogo");
        f.ApertaChiusa = 0;
        vlt::db::SqlCondition k;
        CondizioneFiltroPratiche(f, &k, &why);
        const vlt::db::SqlCondition testo = SelectListaPratiche(c.dialect(), vis, k, false);
        compare(
            "text filter \"sopralluogo\"",
            [&] {
                fillList(c, list,
                         SelectListaPratiche(c.dialect(), CondizioneBarraPratiche(c, utente), k, false));
            },
            [&] { rawRows(raw, testo, kFirstRows); });
    }
    // Saving: the program's one write transaction (number, row, log row)
    // beside a bare INSERT of max + 1 in a transaction of its own; both wait
    // for the disk's sync.
    DatiNuovaPratica d;
    d.Titolo = QStringLiteral("Nuova pratica di prova");
    d.DataApertura = QDateTime::currentDateTime();
    d.Descrizione = QStringLiteral("nota");
    d.IDUtente = 1;
    compare(
        "save of a new case (with sync)", [&] { CreaNuovaPratica(c, d); },
        [&] {
            vlt::db::QueuedWriteTransaction tx(c);
            c.exec("INSERT INTO Pratiche (IDPratica, Titolo, Descrizione, IDUtente) "
                   "SELECT MAX(IDPratica) + 1, 'raw', 'nota', 1 FROM Pratiche");
            tx.commit();
        });
    c.exec("DELETE FROM Pratiche WHERE IDPratica > ?", {kCases});
    c.exec("DELETE FROM LogOperazioni WHERE IDPratica > ?", {kCases});
    return 0;
}
