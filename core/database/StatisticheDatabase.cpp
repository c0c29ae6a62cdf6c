#include "core/database/StatisticheDatabase.h"

#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"

#include <QHash>
#include <QMetaObject>
#include <QThread>

#include <algorithm>

using vlt::db::Connection;
using vlt::db::Dialect;

namespace {

// A table's name, from the catalogue or the program's own, quoted for a
// statement (never outside input). The server keeps unquoted names in lower case.
QString nomeQuotato(const Connection &c, const QString &nome) {
    const QString n = c.dialect() == Dialect::PostgreSQL ? nome.toLower() : nome;
    return QLatin1Char('"') + QString(n).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The file's own tables: neither SQLite's nor a text index with the tables
// that hold it, whose statistics the planner never reads.
bool tabelleDelFile(Connection &c, QStringList *out) {
    const vlt::db::Recordset rs = c.query(QStringLiteral(
        "SELECT name, COALESCE(sql, '') FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
        "ORDER BY name"));
    if (!rs.isOpen())
        return false;
    QStringList virtuali, tutte;
    for (int i = 0; i < rs.RecordCount(); ++i) {
        const QString nome = rs.row(i).value(0).toString();
        if (rs.row(i).value(1).toString().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
            virtuali << nome + QLatin1Char('_');
        else
            tutte << nome;
    }
    for (const QString &t : std::as_const(tutte))
        if (std::none_of(virtuali.cbegin(), virtuali.cend(),
                         [&t](const QString &v) { return t.startsWith(v, Qt::CaseInsensitive); }))
            *out << t;
    return true;
}

// The rows each table had when last analysed, by lower-case name.
bool righeRegistrate(Connection &c, QHash<QString, qint64> *out) {
    bool ok = false;
    const bool presente =
        c.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_stat1'"),
                 {}, &ok)
            .isValid();
    if (!ok)
        return false;
    if (!presente)
        return true;
    const vlt::db::Recordset rs =
        c.query(QStringLiteral("SELECT tbl, MAX(CAST(stat AS INTEGER)) FROM sqlite_stat1 GROUP BY tbl"));
    if (!rs.isOpen())
        return false;
    for (int i = 0; i < rs.RecordCount(); ++i)
        out->insert(rs.row(i).value(0).toString().toLower(), rs.row(i).value(1).toLongLong());
    return true;
}

bool daAnalizzareSuFile(Connection &c, QStringList *analizzare, QStringList *dimenticare) {
    QStringList tabelle;
    QHash<QString, qint64> registrate;
    if (!tabelleDelFile(c, &tabelle) || !righeRegistrate(c, &registrate))
        return false;
    for (const QString &t : std::as_const(tabelle)) {
        bool ok = false;
        const qint64 righe =
            c.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(nomeQuotato(c, t)), {}, &ok).toLongLong();
        if (!ok)
            return false;
        const auto prima = registrate.constFind(t.toLower());
        const bool registrata = prima != registrate.cend();
        if (righe < kRigheMinimeStatistiche) {
            if (registrata)
                *dimenticare << t;
        } else if (!registrata || righe >= 2 * prima.value() || 2 * righe <= prima.value()) {
            *analizzare << t;
        }
    }
    return true;
}

// The server's autovacuum analyses a table after 50 changes and a tenth of
// its rows: the users and sectors, analysed on a new database's first day
// with one row each, would keep saying "one" to the planner while the office
// grows to forty, and it would then drive every search from them.
constexpr qint64 kModificheMinimeServer = 10;

bool daAnalizzareSuServer(Connection &c, QStringList *analizzare) {
    // Never analysed (a restored database: no figures at all), or changed by
    // more rows than it held since, small tables too. The counters of rows
    // lag behind the writes, so whether a table is empty is read from the
    // table itself.
    const vlt::db::Recordset rs = c.query(
        QStringLiteral("SELECT s.relname FROM pg_stat_user_tables AS s JOIN pg_class AS k ON k.oid = s.relid "
                       "WHERE s.schemaname = current_schema() "
                       "AND ((s.last_analyze IS NULL AND s.last_autoanalyze IS NULL) "
                       "OR s.n_mod_since_analyze > GREATEST(k.reltuples, ?)) ORDER BY s.relname"),
        {kModificheMinimeServer});
    if (!rs.isOpen())
        return false;
    for (int i = 0; i < rs.RecordCount(); ++i)
        *analizzare << rs.row(i).value(0).toString();
    return true;
}

// Takes away the figures of tables of few rows.
bool dimentica(Connection &c, const QStringList &tabelle, QString *errore) {
    const bool ok = vlt::db::writeInTurn(c, [&] {
        for (const QString &t : tabelle)
            if (!c.exec(QStringLiteral("DELETE FROM sqlite_stat1 WHERE lower(tbl) = lower(?)"), {t}))
                return false;
        return true;
    });
    if (!ok && errore)
        *errore = c.lastError();
    return ok;
}

// The server keeps this many values of the register's text index (instead
// of a hundred): with a hundred, a word held by one entry in a hundred looks
// held by one in ten thousand, and the planner reads each of its matches
// instead of meeting them with a user's own keys in one bitmap.
constexpr int kValoriIndiceTesto = 1000;

// Gives the text index its number of values where it has fewer (a new or a
// restored database, one made by an earlier version): *daAnalizzare then
// says the register is to be analysed for it.
bool valoriIndiceTesto(Connection &c, bool *daAnalizzare, QString *errore) {
    bool ok = false;
    const QVariant valori =
        c.scalar(QStringLiteral("SELECT COALESCE(a.attstattarget, -1) FROM pg_attribute AS a "
                                "JOIN pg_class AS i ON i.oid = a.attrelid "
                                "JOIN pg_namespace AS n ON n.oid = i.relnamespace "
                                "WHERE i.relname = ? AND n.nspname = current_schema() AND a.attnum = 1"),
                 {QStringLiteral("protocollitesto")}, &ok);
    if (!ok || valori.isNull() || valori.toInt() >= kValoriIndiceTesto) {
        if (!ok && errore)
            *errore = c.lastError();
        return ok;
    }
    ok = vlt::db::writeInTurn(c, [&] {
        return c.exec(QStringLiteral("ALTER INDEX ProtocolliTesto ALTER COLUMN 1 SET STATISTICS %1")
                          .arg(kValoriIndiceTesto));
    });
    if (!ok && errore)
        *errore = QStringLiteral("text index figures not widened: %1").arg(c.lastError());
    *daAnalizzare = ok;
    return ok;
}

} // namespace

bool TabelleDaAnalizzare(Connection &c, QStringList *analizzare, QStringList *dimenticare) {
    return c.dialect() == Dialect::SQLite ? daAnalizzareSuFile(c, analizzare, dimenticare)
                                          : daAnalizzareSuServer(c, analizzare);
}

bool AnalizzaTabelle(Connection &c, const QStringList &tabelle, QStringList *analizzate, QString *errore) {
    const bool sqlite = c.dialect() == Dialect::SQLite;
    // A sample is enough for the planner; a whole 1,000,000-entry file would take seconds.
    if (sqlite)
        c.exec(QStringLiteral("PRAGMA analysis_limit = 1000"));
    bool ok = true;
    for (const QString &t : tabelle) {
        const QString nome = nomeQuotato(c, t);
        const bool vuota = c.scalar(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(nome), {}, &ok).isNull();
        if (ok && vuota)
            continue;
        // ANALYZE writes sqlite_stat1: on a file it waits its turn as every write does.
        if (ok)
            ok = sqlite
                     ? vlt::db::writeInTurn(c, [&] { return c.exec(QStringLiteral("ANALYZE %1").arg(nome)); })
                     : c.exec(QStringLiteral("ANALYZE %1").arg(nome));
        if (!ok) {
            if (errore)
                *errore = QStringLiteral("table %1 not analysed: %2").arg(t, c.lastError());
            break;
        }
        if (analizzate)
            *analizzate << t;
    }
    if (sqlite)
        c.exec(QStringLiteral("PRAGMA analysis_limit = 0"));
    return ok;
}

EsitoStatistiche AggiornaStatistiche(Connection &c) {
    EsitoStatistiche esito;
    QStringList analizzare, dimenticare;
    if (!TabelleDaAnalizzare(c, &analizzare, &dimenticare)) {
        esito.errore = c.lastError();
        return esito;
    }
    bool valori = true, registro = false;
    if (c.dialect() == Dialect::PostgreSQL) {
        valori = valoriIndiceTesto(c, &registro, &esito.errore);
        if (registro && !analizzare.contains(QStringLiteral("protocolli")))
            analizzare << QStringLiteral("protocolli");
    }
    esito.ok = AnalizzaTabelle(c, analizzare, &esito.analizzate, &esito.errore) && valori;
    if (!dimenticare.isEmpty()) {
        esito.ok = dimentica(c, dimenticare, &esito.errore) && esito.ok;
        if (esito.ok)
            esito.dimenticate = dimenticare;
    }
    return esito;
}

std::unique_ptr<QThread> AvviaAggiornamentoStatistiche(Connection &c, QObject *ricevente,
                                                       std::function<void(const EsitoStatistiche &)> fatto) {
    const Dialect dialetto = c.dialect();
    const QString file = c.fileName();
    const vlt::db::ServerAddress server = c.serverAddress();
    std::unique_ptr<QThread> lavoro(QThread::create([=] {
        // A connection belongs to the thread that opened it.
        EsitoStatistiche esito;
        {
            Connection propria;
            if (dialetto == Dialect::SQLite ? propria.openSqlite(file) : propria.openPostgres(server))
                esito = AggiornaStatistiche(propria);
            else
                esito.errore = propria.lastError();
        }
        QMetaObject::invokeMethod(
            ricevente, [fatto, esito] { fatto(esito); }, Qt::QueuedConnection);
    }));
    lavoro->start(QThread::LowPriority);
    return lavoro;
}
