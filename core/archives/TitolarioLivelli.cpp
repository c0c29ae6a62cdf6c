/*
 * Adds, edits, deletes and reads the rows of a three-level scheme of titles, classes and
 * sub-classes, each level in its own table, and stores display settings in Opzioni. One static
 * table maps a level to its table and column names, so the same SQL templates serve the three
 * levels. A write opens a QueuedWriteTransaction before its first read, so the state it checked is
 * the state it changes; a return before commit() stores nothing. Deletion first asks
 * UsiLivelloTitolario, inside that same transaction, what still uses the level. Failures pass
 * through fallito, which chooses between the "busy" text and the database's own error.
 */
#include "core/archives/TitolarioLivelli.h"

#include "core/database/DataAccess.h"
#include "core/register/UsiVisibili.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/DbFailure.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/db/RowMerge.h"

namespace {

// These names are pasted into the SQL text with arg(), so they must be fixed identifiers; values
// go through ? placeholders instead. The three parent fields are null together for the top level,
// and callers test only padre.
struct Tabella {
    const char *tabella;
    const char *chiave;
    const char *numero;
    const char *padre; // column of the parent key
    const char *tabellaPadre;
    const char *chiavePadre;
};

// The rows must stand in the order of the LivelloTitolario values, because the enum's integer is
// the index. UsiLivelloTitolario also relies on the order: the level after a given one must be the
// one that holds its children.
const Tabella &tabella(LivelloTitolario l) {
    static const Tabella t[] = {
        {"Titoli", "IDTitolo", "Titolo", nullptr, nullptr, nullptr},
        {"Classi", "IDClasse", "Classe", "IDTitolo", "Titoli", "IDTitolo"},
        {"SottoClassi", "IDSottoClasse", "SottoClasse", "IDClasse", "Classi", "IDClasse"},
    };
    return t[int(l)];
}

QString S(const char *s) {
    return QString::fromLatin1(s);
}

// Held past the bound, for its turn or by a statement that met another's
// lock: nothing was saved (DB07) or deleted (CZ07), as every record says it.
bool fallito(vlt::db::Connection &conn, QString *errore, bool occupato = false,
             const QString &chiaveOccupato = QStringLiteral("DB07")) {
    // The text comes from the connection's last error, so this must run before any other statement
    // replaces it. occupato covers a transaction that never began.
    if (errore)
        *errore = occupato || conn.lastErrorWasBusy() ||
                          vlt::db::classifyFailure(conn) == vlt::db::FailureKind::Locked
                      ? LeggiStringaLingua(chiaveOccupato)
                      : conn.lastError();
    return false;
}

bool eliminazioneFallita(vlt::db::Connection &conn, QString *motivo, bool occupato = false) {
    return fallito(conn, motivo, occupato, QStringLiteral("CZ07"));
}

} // namespace

bool AggiungiLivelloTitolario(vlt::db::Connection &conn, LivelloTitolario livello, qint64 idPadre,
                              const QString &descrizione, const QString &oggetto, LivelloAggiunto *out,
                              QString *errore) {
    const Tabella &t = tabella(livello);
    // The transaction starts before the parent check and the MAX, so two programs adding siblings
    // at once cannot both pick the same number.
    vlt::db::QueuedWriteTransaction tr(conn);
    if (!tr.active())
        return fallito(conn, errore, tr.busy());
    bool ok = false;
    if (t.padre) {
        const QVariant c = conn.scalar(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(S(t.tabellaPadre), S(t.chiavePadre)),
            {idPadre}, &ok);
        if (!ok)
            return fallito(conn, errore);
        // The parent may have been deleted since the caller read its id; inserting anyway would
        // leave a level under no parent.
        if (c.toLongLong() == 0) {
            if (errore)
                *errore = LeggiStringaLingua("TS03");
            return false;
        }
    }
    // A deleted level's key is never handed out again: an entry a clerk is
    // filing under it would otherwise be filed under the new level.
    GuastoDB g;
    const qint64 id = GeneraIDNumerico(conn, S(t.tabella), S(t.chiave), QString(), 1, 9, &g);
    if (id <= 0) {
        // Called for its text only: when that is the busy message it stays, otherwise the key
        // generator's own description replaces it.
        fallito(conn, errore);
        if (errore && *errore != LeggiStringaLingua(QStringLiteral("DB07")))
            *errore = g.descrizione;
        return false;
    }
    // Siblings are numbered per parent, titles over the whole table. MAX over no rows is NULL,
    // which toLongLong() turns into 0, so the first level gets 1. Siblings 1, 2 and 5 give 6: gaps
    // are not refilled. Unlike a key, the number of a deleted last sibling does come back.
    const QVariant maxNum =
        t.padre
            ? conn.scalar(QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %3 = ?")
                              .arg(S(t.numero), S(t.tabella), S(t.padre)),
                          {idPadre}, &ok)
            : conn.scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(S(t.numero), S(t.tabella)), {}, &ok);
    if (!ok)
        return fallito(conn, errore);
    LivelloAggiunto nuovo;
    nuovo.id = id;
    nuovo.numero = maxNum.toLongLong() + 1;
    // The bound values follow the column order of each INSERT; a title has no parent column and so
    // one value fewer.
    const bool inserito =
        t.padre
            ? conn.exec(
                  QStringLiteral("INSERT INTO %1 (%2, %3, %4, Descrizione, Oggetto) VALUES (?, ?, ?, ?, ?)")
                      .arg(S(t.tabella), S(t.padre), S(t.chiave), S(t.numero)),
                  {idPadre, nuovo.id, nuovo.numero, descrizione.trimmed(), oggetto.trimmed()})
            : conn.exec(QStringLiteral("INSERT INTO %1 (%2, %3, Descrizione, Oggetto) VALUES (?, ?, ?, ?)")
                            .arg(S(t.tabella), S(t.chiave), S(t.numero)),
                        {nuovo.id, nuovo.numero, descrizione.trimmed(), oggetto.trimmed()});
    if (!inserito || !tr.commit())
        return fallito(conn, errore);
    // Filled only after the commit, so the caller never receives the id of a level that was not
    // stored.
    if (out)
        *out = nuovo;
    return true;
}

bool ModificaLivelloTitolario(vlt::db::Connection &conn, LivelloTitolario livello, qint64 id,
                              const QString &descrizione, const QString &oggetto,
                              const TestiLivelloMostrati &mostrati, QString *errore, bool *rifiutato) {
    const Tabella &t = tabella(livello);
    if (rifiutato)
        *rifiutato = false;
    const QString D = QStringLiteral("Descrizione"), O = QStringLiteral("Oggetto");
    vlt::db::QueuedWriteTransaction tr(conn);
    if (!tr.active())
        return fallito(conn, errore, tr.busy());
    // The row is read again under the write transaction; comparing with an earlier read would miss
    // a change made in between.
    QVariantMap ora;
    bool trovato = false;
    if (!vlt::db::readStoredRow(conn, S(t.tabella), S(t.chiave), id, {D, O}, &ora, &trovato))
        return fallito(conn, errore);
    if (!trovato) {
        if (errore)
            *errore = LeggiStringaLingua("TS04");
        if (rifiutato)
            *rifiutato = true;
        return false;
    }
    // The window shows the stored texts, so what it showed is also what was
    // stored when the edit began.
    const QVariantMap mostrato{{D, mostrati.descrizione}, {O, mostrati.oggetto}};
    // With "A" shown and "B" typed, a row still holding "A" gets "B", while a row now holding "C"
    // is a conflict.
    const vlt::db::RowMerge m =
        vlt::db::mergeRow({{D, descrizione.trimmed()}, {O, oggetto.trimmed()}}, mostrato, mostrato, ora);
    // One conflicting text refuses the whole edit, before any UPDATE runs, so the other text is
    // not saved alone.
    if (!m.conflicts.isEmpty()) {
        QList<vlt::db::StoredField> campi;
        // Conflicts come as column names; the message needs the caption the user knows and the
        // value stored now.
        for (const QString &c : m.conflicts)
            campi.append({c == D ? mostrati.didascaliaDescrizione : mostrati.didascaliaOggetto,
                          ora.value(c).toString()});
        if (errore)
            *errore = vlt::db::conflictText(LeggiStringaLingua("CZ01"), campi, LeggiStringaLingua("CZ03"));
        if (rifiutato)
            *rifiutato = true;
        return false;
    }
    // With nothing to write, the loop does not run and the edit still succeeds.
    for (const QString &c : m.write) {
        if (!conn.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(S(t.tabella), c, S(t.chiave)),
                       {(c == D ? descrizione : oggetto).trimmed(), id}))
            return fallito(conn, errore);
    }
    if (!tr.commit())
        return fallito(conn, errore);
    return true;
}

bool SalvaModelloTitolario(vlt::db::Connection &conn, const QString &modello, const QString &mostrato,
                           QString *errore) {
    // An unchanged template returns before the transaction, so it never waits for the write lock.
    if (modello == mostrato)
        return true;
    vlt::db::QueuedWriteTransaction tr(conn);
    if (!tr.active())
        return fallito(conn, errore, tr.busy());
    if (!conn.exec(QStringLiteral("UPDATE Opzioni SET VisualizzazioneTitolario = ?"), {modello}) ||
        !tr.commit())
        return fallito(conn, errore);
    return true;
}

bool NormalizzaStileTitolario(vlt::db::Connection &conn, const QString &colonna, int predefinito) {
    vlt::db::QueuedWriteTransaction tr(conn);
    if (!tr.active())
        return false;
    // NULL needs its own test, because NULL NOT IN (0, 1, 2) is not true in SQL and such a row
    // would be skipped. The test sits in the UPDATE itself: a 2 stored by another program stays, a
    // 7 becomes predefinito. colonna is pasted as an identifier, so it must be a column name.
    return conn.exec(QStringLiteral("UPDATE Opzioni SET %1 = ? WHERE %1 IS NULL OR %1 NOT IN (0, 1, 2)")
                         .arg(colonna),
                     {predefinito}) &&
           tr.commit();
}

QString UsiLivelloTitolario(vlt::db::Connection &conn, LivelloTitolario livello, qint64 id, int idUtente,
                            bool *ok) {
    const Tabella &t = tabella(livello);
    bool letto = false;
    // Stays false until both counts have been read. An empty result means "unused" only when *ok
    // is true.
    if (ok)
        *ok = false;
    // Entries he may not see are told without a number.
    CondizioneSQL visibili;
    UsiVisibili protocolli;
    LetturaNonRiuscita esito;
    if (!LeggiCondizioneUsi(conn, idUtente, RecordUsi::Protocolli, 0, &visibili, &esito) ||
        !ContaUsiVisibili(conn, QStringLiteral("Protocolli WHERE Protocolli.%1 = ?").arg(S(t.chiave)), {id},
                          visibili, 0, &protocolli, &esito))
        return {};
    qint64 figli = 0;
    // Children are in the next level's table, found by its parent column: for title 5, the rows of
    // Classi with IDTitolo = 5. A sub-class has no level below it.
    if (livello != LivelloTitolario::SottoClasse) {
        const Tabella &f = tabella(LivelloTitolario(int(livello) + 1));
        figli =
            conn.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(S(f.tabella), S(f.padre)),
                        {id}, &letto)
                .toLongLong();
        if (!letto)
            return {};
    }
    if (ok)
        *ok = true;
    QStringList usi;
    // One of a kind has its own singular text.
    if (protocolli.visibili > 0)
        usi << LeggiStringaLingua(protocolli.visibili == 1 ? "TS07" : "TS01")
                   .replace(QStringLiteral("[N]"), QString::number(protocolli.visibili));
    // Hidden entries still add a line, so they block deletion like visible ones.
    if (protocolli.nascosti)
        usi << LeggiStringaLingua("TS10");
    if (figli > 0) {
        const bool titolo = livello == LivelloTitolario::Titolo;
        // A title with one class gives TS08, with four TS05 and "4" for [N]; a class with
        // sub-classes uses TS09 and TS06 in the same way.
        usi << LeggiStringaLingua(figli == 1 ? (titolo ? "TS08" : "TS09") : (titolo ? "TS05" : "TS06"))
                   .replace(QStringLiteral("[N]"), QString::number(figli));
    }
    return usi.isEmpty() ? QString()
                         : LeggiStringaLingua("TS02") + QLatin1Char('\n') + usi.join(QLatin1Char('\n'));
}

bool EliminaLivelloTitolario(vlt::db::Connection &conn, LivelloTitolario livello, qint64 id, int idUtente,
                             QString *motivo) {
    const Tabella &t = tabella(livello);
    vlt::db::QueuedWriteTransaction tr(conn);
    if (!tr.active())
        return eliminazioneFallita(conn, motivo, tr.busy());
    bool ok = false;
    // Checked after the write transaction has begun, so no entry can be filed under the level
    // between this check and the DELETE.
    const QString usi = UsiLivelloTitolario(conn, livello, id, idUtente, &ok);
    // This must come before the test of the text: a failed read also returns an empty string,
    // which would otherwise pass as "nothing uses it".
    if (!ok)
        return eliminazioneFallita(conn, motivo);
    if (!usi.isEmpty()) {
        if (motivo)
            *motivo = usi;
        return false;
    }
    if (!conn.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(S(t.tabella), S(t.chiave)), {id}) ||
        !tr.commit())
        return eliminazioneFallita(conn, motivo);
    return true;
}

bool LeggiTestiLivelloTitolario(vlt::db::Connection &conn, LivelloTitolario livello, qint64 id,
                                QString *descrizione, QString *oggetto) {
    const Tabella &t = tabella(livello);
    vlt::db::Recordset rs = conn.query(
        QStringLiteral("SELECT Descrizione, Oggetto FROM %1 WHERE %2 = ?").arg(S(t.tabella), S(t.chiave)),
        {id});
    // When the row is missing, both outputs keep what the caller had in them.
    if (!rs.hasCurrent())
        return false;
    if (descrizione)
        *descrizione = rs.value(0).toString();
    if (oggetto)
        *oggetto = rs.value(1).toString();
    return true;
}
