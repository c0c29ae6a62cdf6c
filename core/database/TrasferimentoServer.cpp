/*
 * Moves the rows of a SQLite file into an empty PostgreSQL database, all or nothing.
 * Trasloco::esegui drives the steps in a fixed order: checks, a write transaction on the file and
 * one on the server, the layout, the comparison of tables and columns, the test of the values, the
 * copy, the indexes, the key counters, the row counts and the commit. The steps share m_tabelle,
 * which leggiTabelle fills in the order the foreign keys ask for, and m_esito, where a failing
 * step leaves what it knows. Up to the commit a failure or a cancellation rolls the server back;
 * the file is just read. TestoEsitoTrasferimento then turns the result into the user's message.
 */
#include "core/database/TrasferimentoServer.h"

#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/database/StatisticheDatabase.h"
#include "core/options/SceltaNumerazione.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

using vlt::db::ColumnInfo;
using vlt::db::Connection;
using vlt::db::Dialect;
using vlt::db::QueuedWriteTransaction;
using vlt::db::SchemaReader;
namespace ado = vlt::db::ado;

namespace {

using Fase = AvanzamentoTrasferimento::Fase;

// A name from the catalogues, never from outside, quoted for a statement.
QString quotato(const QString &nome) {
    // A quote inside the name is doubled: a"b becomes "a""b".
    return QLatin1Char('"') + QString(nome).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// How a column's value is handed to the server: as the server's column
// takes it, whatever SQLite's loose typing stored.
enum class Genere { Testo, Intero, Reale, Data };

// Must agree with condizioneRifiutata, which tests the stored values by the same column types: a
// value let through there is converted here without a further check.
Genere genereDi(const ColumnInfo &c) {
    switch (c.adoType) {
    case ado::SmallInt:
    case ado::Integer:
    case ado::Boolean:
    case ado::UnsignedTinyInt:
    case ado::BigInt:
        return Genere::Intero;
    case ado::Single:
    case ado::Double:
    case ado::Currency:
        return Genere::Reale;
    case ado::Date:
        return Genere::Data;
    default:
        return Genere::Testo;
    }
}

// A null stays null whatever the column: converted, it would reach the server as 0 or as an empty
// text.
QVariant valorePerServer(const QVariant &v, Genere g) {
    if (v.isNull())
        return v;
    switch (g) {
    case Genere::Intero:
        return v.toLongLong();
    case Genere::Reale:
        return v.toDouble();
    case Genere::Testo:
        return v.toString();
    case Genere::Data:
        return vlt::db::storedValue(v).toString();
    }
    return v;
}

// The condition, on the file, of a value the server's column refuses.
QString condizioneRifiutata(const ColumnInfo &c) {
    // The name is put in place of every %1 by one arg call. A null passes each of these
    // conditions, since a missing value has nothing to convert.
    const QString n = c.name;
    switch (c.adoType) {
    case ado::SmallInt:
    case ado::Boolean:
        // The type is tested beside the range because SQLite keeps 3.5 or 'abc' even in an integer
        // column: 40000 fails on the range, 3.5 on its type 'real'.
        return QStringLiteral(
                   "(%1 IS NOT NULL AND (typeof(%1) <> 'integer' OR %1 NOT BETWEEN -32768 AND 32767))")
            .arg(n);
    case ado::Integer:
        return QStringLiteral("(%1 IS NOT NULL AND (typeof(%1) <> 'integer' OR %1 NOT BETWEEN -2147483648 "
                              "AND 2147483647))")
            .arg(n);
    case ado::Single:
    case ado::Double:
        // A whole number may be stored as an integer in a column of reals, so both types are
        // accepted.
        return QStringLiteral("(%1 IS NOT NULL AND typeof(%1) NOT IN ('integer', 'real'))").arg(n);
    case ado::Date:
        // SQLite's datetime() gives NULL for a text it cannot read as a date, which is how a
        // malformed date is found.
        return QStringLiteral("(%1 IS NOT NULL AND (typeof(%1) <> 'text' OR datetime(%1) IS NULL))").arg(n);
    default:
        // An empty condition means the column needs no test, and valoriAccettati leaves it out.
        // For a null, length() is NULL and the comparison does not hold, so the row is not picked.
        return c.maxLength > 0 ? QStringLiteral("length(%1) > %2").arg(n).arg(c.maxLength) : QString();
    }
}

// One table to move, seen from both sides: the names are those of the file, while the types and
// lengths in colonne are the server's, since it is the server that has to accept the values.
struct Tabella {
    QString nome;              // as the file names it
    QStringList chiave;        // its primary key's columns
    QList<ColumnInfo> colonne; // the server's, named as the file names them
};

// The server's tables in an order where every table comes after those it
// refers to; ties in the order they were made.
QStringList ordinePerRiferimenti(const QStringList &tabelle, const QList<vlt::db::ForeignKeyInfo> &fk) {
    // For each table, in lower case, the tables it refers to. A table that refers to itself is
    // left out, or it would wait for itself and look like a cycle.
    QHash<QString, QSet<QString>> dipende;
    for (const auto &f : fk)
        if (f.fkTable.compare(f.pkTable, Qt::CaseInsensitive) != 0)
            dipende[f.fkTable.toLower()].insert(f.pkTable.toLower());
    QStringList fatte, resto = tabelle;
    QSet<QString> messe;
    // Each turn places one table and starts again from the first one left, which keeps ties in
    // their order. With A, B, C and A referring to C: B goes first (A waits), then C, then A.
    while (!resto.isEmpty()) {
        bool mossa = false;
        for (int i = 0; i < resto.size(); ++i) {
            const QSet<QString> prima = dipende.value(resto.at(i).toLower());
            if (std::all_of(prima.cbegin(), prima.cend(), [&](const QString &t) {
                    // A table referred to but not in the list will never be placed, so it must not
                    // hold the others back.
                    return messe.contains(t) || !tabelle.contains(t, Qt::CaseInsensitive);
                })) {
                // The name is noted before takeAt removes it from resto; after the removal index i
                // would point to another table.
                messe.insert(resto.at(i).toLower());
                fatte << resto.takeAt(i);
                mossa = true;
                break;
            }
        }
        if (!mossa) { // a cycle: the server will say which row it refuses
            fatte << resto;
            break;
        }
    }
    return fatte;
}

// What names a row to the user: its key, or its place in the table.
QString chiaveDi(const Tabella &t) {
    // The result is an SQL expression, not a value: a key of two columns holding 2024 and 15 reads
    // as '2024 15'.
    return t.chiave.isEmpty() ? QStringLiteral("rowid") : t.chiave.join(QStringLiteral(" || ' ' || "));
}

// One object serves one move: the tables, the indexes and the result pile up in its members and
// are not reset. It holds references to the connections and to the progress function, which must
// outlive it.
class Trasloco {
public:
    Trasloco(Connection &file, Connection &server, int IDUtente, const SegnalaTrasferimento &avanzamento)
        : m_file(file), m_server(server), m_utente(IDUtente), m_avanzamento(avanzamento) {}

    EsitoTrasferimento esegui();

private:
    // False means the user asked to stop: the caller then sets m_annullato and gives up. Without a
    // progress function the move cannot be cancelled.
    bool segnala(Fase fase, const QString &tabella = {}, qint64 fatte = 0, qint64 totale = 0) {
        if (!m_avanzamento)
            return true;
        AvanzamentoTrasferimento a;
        a.fase = fase;
        a.tabella = tabella;
        a.fatte = fatte;
        a.totale = totale;
        return m_avanzamento(a);
    }
    EsitoTrasferimento &fallisce(StatoTrasferimento stato, const QString &errore) {
        m_esito.stato = stato;
        m_esito.errore = errore;
        return m_esito;
    }
    // The steps return false to stop the move. What they know of the reason is in m_esito; failing
    // that, it is in the last error of the connection they used.
    bool utenteAutorizzato(bool *autorizzato);
    bool leggiTabelle();
    bool contaRighe(Connection &c, const QString &tabella, qint64 *righe);
    bool valoriAccettati();
    bool svuotaServer();
    bool togliIndici();
    bool copiaTabella(const Tabella &t, qint64 *fatte);
    bool rifaiIndici();
    bool contatoriChiavi();
    bool confrontaConteggi();
    void dopoErrore(bool commitInviato);

    Connection &m_file;
    Connection &m_server;
    int m_utente;
    const SegnalaTrasferimento &m_avanzamento;
    EsitoTrasferimento m_esito;
    QList<Tabella> m_tabelle; // in the order they are filled
    qint64 m_righe = 0;       // every table's rows, for the progress
    QStringList m_indici;     // the server's own index statements, made again after the rows
    // Set by a step stopped through segnala, so that dopoErrore reports a cancellation and not a
    // failure.
    bool m_annullato = false;
};

// False means the row could not be read; a user who is unknown, disabled or without the right
// gives true with *autorizzato false, so the two cases get different messages.
bool Trasloco::utenteAutorizzato(bool *autorizzato) {
    const vlt::db::Recordset rs = m_file.query(
        QStringLiteral("SELECT GestioneOpzioniUtility, Disabilitato FROM Utenti WHERE IDUtente = ?"),
        {m_utente});
    if (!rs.isOpen())
        return false;
    *autorizzato =
        rs.RecordCount() == 1 && rs.row(0).value(0).toInt() != 0 && rs.row(0).value(1).toInt() == 0;
    return true;
}

// The file's tables against the server's new layout: the same tables with
// the same columns, or nothing is moved.
bool Trasloco::leggiTabelle() {
    SchemaReader suFile(m_file), suServer(m_server);
    const QStringList delFile = suFile.tables();
    if (!m_file.lastError().isEmpty())
        return false;
    const QStringList delServer = suServer.tables();
    if (!m_server.lastError().isEmpty())
        return false;
    // Names are compared without regard to case, as the server's are in lower case and the file's
    // keep their own spelling.
    for (const QString &t : delFile)
        if (!delServer.contains(t, Qt::CaseInsensitive)) {
            m_esito.tabella = t;
            m_esito.stato = StatoTrasferimento::SchemaDiverso;
            return false;
        }
    QHash<QString, QString> nomeNelFile;
    for (const QString &t : delFile)
        nomeNelFile.insert(t.toLower(), t);
    QStringList ordine;
    // A server table that the file lacks becomes an empty name here. The loop below passes over
    // it, and it is reported after the loop, so a column the server lacks is reported first.
    for (const QString &t : ordinePerRiferimenti(delServer, suServer.foreignKeys()))
        ordine << nomeNelFile.value(t.toLower());
    for (const QString &t : ordine) {
        if (t.isEmpty()) // a table of the layout that the file lacks: it would be filled by nobody
            continue;
        Tabella tab;
        tab.nome = t;
        QHash<QString, QString> colonneFile;
        for (const ColumnInfo &c : suFile.columns(t))
            colonneFile.insert(c.name.toLower(), c.name);
        for (ColumnInfo c : suServer.columns(t)) {
            // take() removes each column that finds its match, so what is left in colonneFile
            // after the loop are the file's columns with no place on the server.
            const QString nome = colonneFile.take(c.name.toLower());
            if (nome.isEmpty())
                continue; // the server's own (none today): its default stays
            // The name becomes the file's, the type and length remain the server's.
            c.name = nome;
            tab.colonne << c;
        }
        // Moving the table anyway would lose this column's values without a word, so the move
        // stops and names one of the columns left over.
        if (!colonneFile.isEmpty()) {
            m_esito.tabella = t;
            m_esito.colonna = colonneFile.begin().value();
            m_esito.stato = StatoTrasferimento::SchemaDiverso;
            return false;
        }
        tab.chiave = suFile.primaryKey(t);
        m_tabelle << tab;
    }
    if (!m_file.lastError().isEmpty() || !m_server.lastError().isEmpty())
        return false;
    if (ordine.contains(QString())) {
        // The layout holds a table the file has not: the file is not current.
        m_esito.stato = StatoTrasferimento::NonAggiornato;
        return false;
    }
    return true;
}

// Serves both connections with the file's spelling: the name is not quoted, so PostgreSQL folds it
// to lower case and SQLite ignores case.
bool Trasloco::contaRighe(Connection &c, const QString &tabella, qint64 *righe) {
    bool ok = false;
    *righe = c.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(tabella), {}, &ok).toLongLong();
    return ok;
}

// A value the server would refuse is named before anything is written, so
// that it can be put right in the program first.
bool Trasloco::valoriAccettati() {
    // One query a table looks for the first row with a refused value. Each tested column adds its
    // condition to the WHERE and a branch to the CASE, whose result is the column's name, so the
    // answer says both which column and which row.
    for (const Tabella &t : std::as_const(m_tabelle)) {
        QStringList casi, condizioni;
        for (const ColumnInfo &c : t.colonne) {
            const QString cond = condizioneRifiutata(c);
            if (cond.isEmpty())
                continue;
            condizioni << cond;
            casi << QStringLiteral("WHEN %1 THEN ?").arg(cond);
        }
        if (condizioni.isEmpty())
            continue;
        QVariantList valori;
        // The names bound to the CASE must follow the order of its branches: the same columns are
        // gone through with the same test.
        for (const ColumnInfo &c : t.colonne)
            if (!condizioneRifiutata(c).isEmpty())
                valori << c.name;
        const vlt::db::Recordset rs =
            m_file.query(QStringLiteral("SELECT CASE %1 END, %2 FROM %3 WHERE %4 LIMIT 1")
                             .arg(casi.join(QLatin1Char(' ')), chiaveDi(t), t.nome,
                                  condizioni.join(QStringLiteral(" OR "))),
                         valori);
        // The state is left as it was: esegui tells a failed read from a refused value by it, and
        // takes the file's error for the first.
        if (!rs.isOpen())
            return false;
        if (rs.RecordCount() > 0) {
            m_esito.stato = StatoTrasferimento::DatoRifiutato;
            m_esito.tabella = t.nome;
            m_esito.colonna = rs.row(0).value(0).toString();
            m_esito.chiave = rs.row(0).value(1).toString();
            return false;
        }
    }
    // A row naming one that is gone (stored while the file's checks were
    // off): the server checks every reference.
    const vlt::db::Recordset rotti = m_file.query(QStringLiteral("PRAGMA foreign_key_check"));
    if (!rotti.isOpen())
        return false;
    if (rotti.RecordCount() == 0)
        return true;
    // SQLite gives for each broken reference the table, the row's rowid, the table referred to and
    // the number of the foreign key. The first is enough for the message.
    const QVariantList r = rotti.row(0);
    m_esito.stato = StatoTrasferimento::DatoRifiutato;
    m_esito.tabella = r.value(0).toString();
    for (const Tabella &t : std::as_const(m_tabelle))
        if (t.nome.compare(m_esito.tabella, Qt::CaseInsensitive) == 0)
            m_esito.chiave =
                m_file
                    .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(chiaveDi(t), t.nome),
                            {r.value(1)})
                    .toString();
    // The number of the foreign key, the fourth value, leads to the column that holds the
    // reference.
    m_esito.colonna =
        m_file
            .scalar(QStringLiteral("SELECT \"from\" FROM pragma_foreign_key_list(?) WHERE id = ?"),
                    {m_esito.tabella, r.value(3)})
            .toString();
    return false;
}

// The rows a new database starts with (the administrator, the reference
// rows) make room for the office's own: a TRUNCATE fires no trigger, so no
// key of theirs is recorded as retired.
bool Trasloco::svuotaServer() {
    // The tables go in a single statement because PostgreSQL refuses to truncate a table that
    // another one refers to, unless that one is truncated with it.
    QStringList tutte;
    for (const Tabella &t : std::as_const(m_tabelle))
        tutte << t.nome;
    return m_server.exec(QStringLiteral("TRUNCATE %1").arg(tutte.join(QStringLiteral(", "))));
}

// The indexes the layout made (not those behind a key) go while the rows
// come in, and are built again from the server's own statements afterwards,
// as a restore builds them.
bool Trasloco::togliIndici() {
    // An index behind a primary or unique key bears the name of its constraint and is left out by
    // that name: it cannot be dropped on its own. indexdef is the whole CREATE INDEX statement,
    // ready to be run again.
    const vlt::db::Recordset rs = m_server.query(QStringLiteral(
        "SELECT i.indexname, i.indexdef FROM pg_indexes AS i WHERE i.schemaname = current_schema() "
        "AND NOT EXISTS (SELECT 1 FROM pg_constraint AS k JOIN pg_namespace AS n ON n.oid = k.connamespace "
        "WHERE n.nspname = current_schema() AND k.conname = i.indexname) ORDER BY i.indexname"));
    if (!rs.isOpen())
        return false;
    for (int i = 0; i < rs.RecordCount(); ++i) {
        if (!m_server.exec(QStringLiteral("DROP INDEX %1").arg(quotato(rs.row(i).value(0).toString()))))
            return false;
        // The statement is kept for rifaiIndici. If the move stops before then, the rollback
        // brings the dropped indexes' state back by itself.
        m_indici << rs.row(i).value(1).toString();
    }
    return true;
}

// Copies a table in batches, each starting after the last rowid read, so a later batch costs no
// more to find than the first. *fatte goes on from table to table, as the progress is counted over
// all the rows.
bool Trasloco::copiaTabella(const Tabella &t, qint64 *fatte) {
    if (t.colonne.isEmpty())
        return true;
    QStringList nomi, segnaposto;
    QList<Genere> generi;
    for (const ColumnInfo &c : t.colonne) {
        nomi << c.name;
        segnaposto << QStringLiteral("?");
        generi << genereDi(c);
    }
    const QString riga = QLatin1Char('(') + segnaposto.join(QStringLiteral(", ")) + QLatin1Char(')');
    // Some hundred rows a statement: one round trip to the server each.
    const int perVolta = qBound(1, int(2000 / nomi.size()), 500);
    // A batch is sized to keep a statement within 2,000 parameters: 20 columns give 100 rows,
    // while 3 would give 666 and are held to 500. The rowid is read first, ahead of the columns,
    // to know where the next batch starts.
    const QString lettura = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid > ? ORDER BY rowid LIMIT ?")
                                .arg(nomi.join(QStringLiteral(", ")), t.nome);
    const QString inserimento =
        QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(t.nome, nomi.join(QStringLiteral(", ")));
    // Starts from the lowest number there is, so that rows with a zero or negative rowid are read
    // too.
    qint64 ultima = std::numeric_limits<qint64>::min();
    for (;;) {
        // Asked before each batch, so a cancellation waits for one batch at most, even in a large
        // table.
        if (!segnala(Fase::Righe, t.nome, *fatte, m_righe)) {
            m_annullato = true;
            return false;
        }
        const vlt::db::Recordset rs = m_file.query(lettura, {ultima, perVolta});
        if (!rs.isOpen()) {
            // Recorded here because the error handling in esegui would otherwise look for the
            // reason on the server.
            m_esito.errore = m_file.lastError();
            return false;
        }
        const int n = rs.RecordCount();
        // Reached by an empty table, or when the rows were an exact multiple of the batch: 200
        // rows by 100 end on a third, empty read.
        if (n == 0)
            return true;
        QVariantList valori;
        valori.reserve(n * nomi.size());
        for (int r = 0; r < n; ++r) {
            const QVariantList &v = rs.row(r);
            // The values go in row by row, in the order of nomi, to meet the placeholders; k + 1
            // skips the rowid in front.
            for (int k = 0; k < generi.size(); ++k)
                valori << valorePerServer(v.value(k + 1), generi.at(k));
        }
        ultima = rs.row(n - 1).value(0).toLongLong();
        QStringList righe;
        // The last batch may be shorter, so the groups of placeholders are counted on the rows
        // read and not on perVolta.
        for (int r = 0; r < n; ++r)
            righe << riga;
        if (!m_server.exec(inserimento + righe.join(QStringLiteral(", ")), valori)) {
            m_esito.tabella = t.nome;
            return false;
        }
        *fatte += n;
        // A batch that is not full is the last one, which spares a read that would find nothing.
        if (n < perVolta)
            return true;
    }
}

// Runs in the same transaction as the copy, so a unique index that the moved rows break fails
// here, before the commit, and the whole move is taken back.
bool Trasloco::rifaiIndici() {
    for (int i = 0; i < m_indici.size(); ++i) {
        if (!segnala(Fase::Indici, {}, i, m_indici.size())) {
            m_annullato = true;
            return false;
        }
        if (!m_server.exec(m_indici.at(i)))
            return false;
    }
    return true;
}

// A key the server generates (an identity column) starts past the highest
// moved, or past the highest the file ever gave when a later row went.
bool Trasloco::contatoriChiavi() {
    // Finds both identity columns and those with a sequence as their default. The table's name
    // goes through quote_ident because pg_get_serial_sequence reads it as an identifier, while it
    // takes the column's name literally.
    const vlt::db::Recordset rs = m_server.query(
        QStringLiteral("SELECT c.table_name, c.column_name, "
                       "pg_get_serial_sequence(quote_ident(c.table_name), c.column_name) "
                       "FROM information_schema.columns AS c WHERE c.table_schema = current_schema() "
                       "AND (c.is_identity = 'YES' OR c.column_default LIKE 'nextval(%')"));
    if (!rs.isOpen())
        return false;
    bool ok = false;
    // SQLite makes sqlite_sequence with the first AUTOINCREMENT table; a file without one lacks
    // it, and asking it for a number would fail.
    const bool sequenzeFile =
        m_file
            .scalar(QStringLiteral(
                        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'"),
                    {}, &ok)
            .isValid();
    if (!ok)
        return false;
    for (int i = 0; i < rs.RecordCount(); ++i) {
        const QString tabella = rs.row(i).value(0).toString(), colonna = rs.row(i).value(1).toString();
        const QString sequenza = rs.row(i).value(2).toString();
        if (sequenza.isEmpty())
            continue;
        qint64 massimo =
            m_file
                .scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(colonna, tabella), {}, &ok)
                .toLongLong();
        if (!ok)
            return false;
        // The larger number wins. With keys up to 120 in the table but 125 recorded here, the
        // counter is set to 125 and the next key is 126: the deleted rows' keys are not given
        // again.
        if (sequenzeFile) {
            massimo =
                qMax(massimo, m_file
                                  .scalar(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM sqlite_sequence "
                                                         "WHERE lower(name) = lower(?)"),
                                          {tabella}, &ok)
                                  .toLongLong());
            if (!ok)
                return false;
        }
        // Nothing given yet: the first key is 1, as on a new database.
        m_server.scalar(QStringLiteral("SELECT setval(CAST(? AS regclass), CAST(? AS BIGINT), %1)")
                            .arg(massimo > 0 ? QStringLiteral("true") : QStringLiteral("false")),
                        {sequenza, qMax<qint64>(massimo, 1)}, &ok);
        if (!ok)
            return false;
    }
    return true;
}

// Counts inside both transactions, before the commit, so a difference can still be taken back.
// Every table is counted before the comparison, so the result carries the full list of counts even
// when one differs.
bool Trasloco::confrontaConteggi() {
    for (const Tabella &t : std::as_const(m_tabelle)) {
        ConteggioTabella c;
        c.tabella = t.nome;
        if (!contaRighe(m_file, t.nome, &c.file) || !contaRighe(m_server, t.nome, &c.server))
            return false;
        m_esito.conteggi << c;
    }
    for (const ConteggioTabella &c : std::as_const(m_esito.conteggi))
        if (c.file != c.server) {
            m_esito.tabella = c.tabella;
            m_esito.stato = StatoTrasferimento::ConteggiDiversi;
            return false;
        }
    return true;
}

// After a failure on the server: why, and whether its database is empty.
// Before the commit the transaction took it all back (with the session,
// when the server went); a commit that got no answer is looked at.
void Trasloco::dopoErrore(bool commitInviato) {
    // An error already noted by the step is kept, since it is nearer to the cause than the
    // connection's last one.
    if (m_esito.errore.isEmpty())
        m_esito.errore = m_server.lastError();
    const bool perso = m_server.sessionLost() || !m_server.isOpen();
    // A cancellation comes before a lost session; a lost session replaces the state the step had
    // set. Otherwise that state stands.
    if (m_annullato)
        m_esito.stato = StatoTrasferimento::Annullato;
    else if (perso)
        m_esito.stato = StatoTrasferimento::ServerPerso;
    const QStringList tabelle = SchemaReader(m_server).tables();
    const bool guardato = m_server.lastError().isEmpty() && m_server.isOpen();
    // When the server cannot be looked at, what was sent decides: without a commit nothing was
    // kept, so it is empty; after an unanswered commit it may hold everything, so it is not
    // reported as empty.
    m_esito.serverVuoto = guardato ? tabelle.isEmpty() : !commitInviato;
}

EsitoTrasferimento Trasloco::esegui() {
    if (m_file.dialect() != Dialect::SQLite || m_server.dialect() != Dialect::PostgreSQL ||
        !m_file.isOpen() || !m_server.isOpen())
        return fallisce(StatoTrasferimento::Fallito, QStringLiteral("the move goes from a file to a server"));
    {
        // A first look without a transaction, to turn away a database in use before anything is
        // locked. Views count too.
        SchemaReader s(m_server);
        const bool vuoto = s.tables().isEmpty() && s.views().isEmpty();
        if (!m_server.lastError().isEmpty())
            return fallisce(m_server.sessionLost() ? StatoTrasferimento::ServerPerso
                                                   : StatoTrasferimento::Fallito,
                            m_server.lastError());
        if (!vuoto) {
            m_esito.serverVuoto = false;
            return fallisce(StatoTrasferimento::NonVuoto, {});
        }
    }
    // A negative number means the steps could not be read, a positive one that the file is behind
    // the current layout.
    const int mancanti = PassiAggiornamentoMancanti(m_file);
    if (mancanti != 0)
        return fallisce(mancanti < 0 ? StatoTrasferimento::Fallito : StatoTrasferimento::NonAggiornato,
                        m_file.lastError());

    // No program stores in the file while its rows move.
    QueuedWriteTransaction suFile(m_file);
    if (!suFile.active())
        return fallisce(suFile.busy() ? StatoTrasferimento::Occupato : StatoTrasferimento::Fallito,
                        m_file.lastError());
    // Read once the file's write transaction is held, so that the user's rights cannot change
    // between this check and the end of the move.
    bool autorizzato = false;
    if (!utenteAutorizzato(&autorizzato))
        return fallisce(StatoTrasferimento::Fallito, m_file.lastError());
    if (!autorizzato)
        return fallisce(StatoTrasferimento::NonAutorizzato, {});

    // Holds the layout, the rows, the indexes and the counters together: PostgreSQL takes back the
    // making of tables in a rollback as well, so a stop leaves the database as empty as it was.
    QueuedWriteTransaction suServer(m_server);
    if (!suServer.active()) {
        fallisce(suServer.busy() ? StatoTrasferimento::Occupato : StatoTrasferimento::Fallito,
                 m_server.lastError());
        dopoErrore(false);
        return m_esito;
    }
    // The way out for failures inside the server's transaction. The order matters: the error is
    // read before the rollback uses the connection, and dopoErrore looks at the tables after it,
    // when they are gone. A state set by a step, such as DatoRifiutato, is not overwritten here.
    auto errore = [&](StatoTrasferimento stato = StatoTrasferimento::Fallito) -> EsitoTrasferimento & {
        if (m_esito.stato == StatoTrasferimento::Riuscito || m_esito.stato == StatoTrasferimento::Fallito)
            m_esito.stato = stato;
        if (m_esito.errore.isEmpty())
            m_esito.errore = m_server.lastError();
        suServer.rollback();
        dopoErrore(false);
        return m_esito;
    };
    // A step that returns false without naming a state ends as a plain failure.
    m_esito.stato = StatoTrasferimento::Fallito;
    // Another computer's first start may have made it meanwhile.
    if (!SchemaReader(m_server).tables().isEmpty()) {
        // dopoErrore is not needed: the tables just seen belong to someone else, and the rollback
        // does not remove them.
        suServer.rollback();
        m_esito.serverVuoto = false;
        return fallisce(StatoTrasferimento::NonVuoto, {});
    }
    if (!segnala(Fase::Schema)) {
        m_annullato = true;
        return errore();
    }
    QString testo;
    if (!CreaTabelleBase(m_server, &testo) || !ApplicaPassiNellaTransazione(m_server, &testo)) {
        m_esito.errore = testo;
        return errore();
    }
    // The table the numbering choice makes when it is first asked.
    const bool scelta = SchemaReader(m_file).hasTable(QStringLiteral("SceltaNumerazione"));
    if (!m_file.lastError().isEmpty()) {
        m_esito.errore = m_file.lastError();
        return errore();
    }
    // Made just when the file has it: leggiTabelle asks for the same tables on both sides and
    // would otherwise stop the move.
    if (scelta && !PreparaSceltaNumerazione(m_server))
        return errore();
    if (!leggiTabelle()) {
        if (m_esito.errore.isEmpty())
            m_esito.errore = !m_file.lastError().isEmpty() ? m_file.lastError() : m_server.lastError();
        return errore();
    }
    // The total is needed before the first batch, or the progress would have nothing to be
    // measured against.
    for (const Tabella &t : std::as_const(m_tabelle)) {
        qint64 n = 0;
        if (!contaRighe(m_file, t.nome, &n)) {
            m_esito.errore = m_file.lastError();
            return errore();
        }
        m_righe += n;
    }
    if (!valoriAccettati()) {
        // A refused value is described by its table, column and key; any other false comes from a
        // read of the file.
        if (m_esito.stato != StatoTrasferimento::DatoRifiutato)
            m_esito.errore = m_file.lastError();
        return errore();
    }
    // Everything up to here was checked with the new database's starting rows in place; they must
    // go before the copy, where their keys could clash with those of the file.
    if (!svuotaServer() || !togliIndici())
        return errore();
    qint64 fatte = 0;
    for (const Tabella &t : std::as_const(m_tabelle))
        if (!copiaTabella(t, &fatte))
            return errore();
    if (!segnala(Fase::Righe, {}, fatte, m_righe)) {
        m_annullato = true;
        return errore();
    }
    // The indexes come after the rows and the counts last, on the finished tables; the first step
    // that fails stops the others.
    if (!rifaiIndici() || !contatoriChiavi() || !confrontaConteggi())
        return errore();
    // The last moment to cancel. The phase is announced before the commit, though the statistics
    // are made after it, because from then on the move cannot be taken back.
    if (!segnala(Fase::Statistiche)) {
        m_annullato = true;
        return errore();
    }
    if (!suServer.commit()) {
        // errore is not used here: a commit that failed may still have reached the server, and
        // dopoErrore must know that it was sent.
        m_esito.errore = m_server.lastError();
        dopoErrore(true);
        return m_esito;
    }
    // Nothing was written in the file, so there is nothing to commit. Its transaction lasted until
    // the server's commit, so no row could be stored there after being passed by the copy.
    suFile.rollback();
    m_esito.stato = StatoTrasferimento::Riuscito;
    m_esito.serverVuoto = false;
    // What every start does: the numbering's index for the moved options,
    // then the statistics a restored database lacks. Left to the next start
    // when it cannot be done now.
    QString nota;
    if (!AllineaNumerazione(m_server, &nota) && !nota.isEmpty())
        m_esito.avvisi << nota;
    const EsitoStatistiche statistiche = AggiornaStatistiche(m_server);
    // The rows are already committed, so trouble here becomes a warning and the state stays
    // Riuscito.
    if (!statistiche.ok)
        m_esito.avvisi << statistiche.errore;
    return m_esito;
}

// The key, which comes from the stored rows, is put in last: a text such as "[T]" inside it is not
// taken for a marker.
QString conNomi(const char *chiave, const EsitoTrasferimento &e, const QString &dove) {
    return LeggiStringaLingua(chiave)
        .replace(QLatin1String("[F]"), dove)
        .replace(QLatin1String("[T]"), e.tabella)
        .replace(QLatin1String("[C]"), e.colonna)
        .replace(QLatin1String("[K]"), e.chiave);
}

} // namespace

EsitoTrasferimento TrasferisciRegistroSulServer(Connection &file, Connection &server, int IDUtente,
                                                const SegnalaTrasferimento &avanzamento) {
    return Trasloco(file, server, IDUtente, avanzamento).esegui();
}

// The four states that return at once have a message complete in itself. The others go on to the
// lines below, which add the state of the server's database.
QString TestoEsitoTrasferimento(const EsitoTrasferimento &e, const QString &dove) {
    QString testo;
    switch (e.stato) {
    case StatoTrasferimento::Riuscito:
        return conNomi("SV10", e, dove);
    case StatoTrasferimento::NonVuoto:
        return conNomi("SV11", e, dove);
    case StatoTrasferimento::NonAggiornato:
        return conNomi("SV12", e, dove);
    case StatoTrasferimento::NonAutorizzato:
        return conNomi("SV13", e, dove);
    case StatoTrasferimento::Occupato:
        testo = conNomi("SV14", e, dove);
        break;
    case StatoTrasferimento::DatoRifiutato:
        testo = conNomi("SV15", e, dove);
        break;
    case StatoTrasferimento::SchemaDiverso:
        // Without a column it is the whole table that the server lacks.
        testo = conNomi(e.colonna.isEmpty() ? "SV16" : "SV17", e, dove);
        break;
    case StatoTrasferimento::ConteggiDiversi:
        testo = conNomi("SV18", e, dove);
        break;
    case StatoTrasferimento::Annullato:
        testo = conNomi("SV19", e, dove);
        break;
    case StatoTrasferimento::ServerPerso:
        testo = conNomi("SV20", e, dove);
        break;
    case StatoTrasferimento::Fallito:
        testo = conNomi("SV21", e, dove);
        break;
    }
    // Where the server's database stands, and that the file is as it was.
    testo += QLatin1Char('\n') + conNomi(e.serverVuoto ? "SV22" : "SV23", e, dove);
    // The database's own error text is added for these two states, whose message cannot say the
    // cause; the others already name theirs.
    if (!e.errore.isEmpty() &&
        (e.stato == StatoTrasferimento::Fallito || e.stato == StatoTrasferimento::ServerPerso))
        testo += QStringLiteral("\n\n") + e.errore;
    return testo;
}
