/*
 * Reads, inserts, updates and deletes rows of the Referenti table. Rows come back through one
 * column list and one row reader. Each write runs inside vlt::db::writeInTurn, and whatever it
 * depends on (that the contact exists, what the row holds now) is read again in that same call. A
 * referent's id arrives as text and must parse as a number before any statement uses it. The
 * functions share no state beyond the connection they are given.
 */
#include "app/contacts/ReferentiContatto.h"

#include "core/database/DataAccess.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/db/RowMerge.h"

namespace {

// Shared by both SELECTs, so that daRiga finds each column it asks for by name.
const char *const kColonne = "IDReferente, Posizione, Cognome, Nome, Telefono, Cellulare, Email";

// Columns are fetched by name, but the braces fill Referente by position: the order here must stay
// that of the struct's fields.
Referente daRiga(const vlt::db::Recordset &rs) {
    auto t = [&](const char *campo) { return Nz(rs.value(QString::fromLatin1(campo))).toString(); };
    return {t("IDReferente"), t("Posizione"), t("Cognome"), t("Nome"),
            t("Telefono"),    t("Cellulare"), t("Email")};
}

// The order is that of the INSERT's column list after IDContatto, with Nome before Cognome, unlike
// in the struct. Both are texts, so a mismatch would swap them without any error.
QVariantList valori(const Referente &r) {
    return {VuotoANull(r.Posizione), VuotoANull(r.Nome),      VuotoANull(r.Cognome),
            VuotoANull(r.Telefono),  VuotoANull(r.Cellulare), VuotoANull(r.Email)};
}

// " 42 " gives 42; "" and "12a" give an invalid QVariant, which callers take as "no such referent"
// without asking the database.
QVariant chiaveNumerica(const QString &id) {
    bool ok = false;
    const qlonglong n = id.trimmed().toLongLong(&ok);
    return ok ? QVariant(n) : QVariant();
}

} // namespace

QList<Referente> LeggiReferenti(vlt::db::Connection &conn, const QString &idContatto) {
    QList<Referente> out;
    vlt::db::Recordset rs =
        conn.query(QStringLiteral("SELECT %1 FROM Referenti WHERE IDContatto = ? ORDER BY IDReferente")
                       .arg(QLatin1String(kColonne)),
                   {idContatto});
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext())
        out << daRiga(rs);
    return out;
}

std::optional<Referente> LeggiReferente(vlt::db::Connection &conn, const QString &idReferente) {
    const QVariant key = chiaveNumerica(idReferente);
    if (!key.isValid())
        return std::nullopt;
    // The key is bound as a number, not as the text received.
    vlt::db::Recordset rs = conn.query(
        QStringLiteral("SELECT %1 FROM Referenti WHERE IDReferente = ?").arg(QLatin1String(kColonne)), {key});
    rs.MoveFirst();
    if (!rs.hasCurrent())
        return std::nullopt;
    return daRiga(rs);
}

QVariant InserisciReferente(vlt::db::Connection &conn, const QString &idContatto, const Referente &r,
                            bool *assente) {
    // IDContatto goes first, then the six texts of valori: seven values for the seven
    // placeholders.
    QVariantList v{idContatto};
    v << valori(r);
    const QString sql =
        QStringLiteral("INSERT INTO Referenti (IDContatto, Posizione, Nome, Cognome, Telefono, "
                       "Cellulare, Email) VALUES (?, ?, ?, ?, ?, ?, ?)");
    QVariant id;
    // Cleared before any work, so a failed call with *assente still false means the write itself
    // failed, not that the contact is gone.
    if (assente)
        *assente = false;
    // The count and the insert stay in one writeInTurn call: counted earlier, the contact could be
    // gone by the time the row is written.
    const bool scritto = vlt::db::writeInTurn(conn, [&] {
        // The contact may have been deleted meanwhile on another computer.
        bool letto = false;
        const bool c = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM Contatti WHERE IDContatto = ?"),
                                   {idContatto}, &letto)
                           .toLongLong() > 0;
        // Tested before the count: an unreadable count must not be reported as a deleted contact.
        if (!letto)
            return false;
        if (!c) {
            if (assente)
                *assente = true;
            return false;
        }
        // Other databases return the new key from the INSERT itself; on SQLite it is asked for
        // afterwards, before anything else is inserted on this connection.
        if (conn.dialect() != vlt::db::Dialect::SQLite) {
            bool ok = false;
            id = conn.scalar(sql + QStringLiteral(" RETURNING IDReferente"), v, &ok);
            return ok;
        }
        if (!conn.exec(sql, v))
            return false;
        id = conn.lastInsertId();
        return true;
    });
    // id may already be filled when the turn as a whole fails, so it is handed out only after
    // success.
    return scritto ? id : QVariant();
}

bool AggiornaReferente(vlt::db::Connection &conn, const QString &idReferente, const Referente &r,
                       const Referente &mostrato, bool *assente, QString *rifiuto,
                       const std::function<QString(const QString &)> &didascalia) {
    if (assente)
        *assente = false;
    if (rifiuto)
        rifiuto->clear();
    // An id that is not a number ends here, with *assente false and *rifiuto empty.
    const QVariant key = chiaveNumerica(idReferente);
    if (!key.isValid())
        return false;
    // The keys are column names: they choose what is read back, go into the UPDATE and are passed
    // to didascalia. IDReferente is left out, so it is never written.
    auto mappa = [](const Referente &x) {
        return QVariantMap{
            {QStringLiteral("Posizione"), x.Posizione}, {QStringLiteral("Cognome"), x.Cognome},
            {QStringLiteral("Nome"), x.Nome},           {QStringLiteral("Telefono"), x.Telefono},
            {QStringLiteral("Cellulare"), x.Cellulare}, {QStringLiteral("Email"), x.Email}};
    };
    const QVariantMap digitati = mappa(r), visti = mappa(mostrato);
    return vlt::db::writeInTurn(conn, [&] {
        QVariantMap ora;
        bool trovato = false;
        if (!vlt::db::readStoredRow(conn, QStringLiteral("Referenti"), QStringLiteral("IDReferente"), key,
                                    digitati.keys(), &ora, &trovato))
            return false;
        if (!trovato) {
            if (assente)
                *assente = true;
            return false;
        }
        // The card shows the stored row: what it showed is the row the edit began from.
        const vlt::db::RowMerge m = vlt::db::mergeRow(digitati, visti, visti, ora);
        // Shown "111" and typed "222": if the row still holds "111" the new text is written; if it
        // now holds "333" that is a conflict, and not even the other changed fields are saved.
        if (!m.conflicts.isEmpty()) {
            QList<vlt::db::StoredField> campi;
            // Without a didascalia function the bare column name is shown.
            for (const QString &c : m.conflicts)
                campi.append({didascalia ? didascalia(c) : c, ora.value(c).toString()});
            if (rifiuto)
                *rifiuto = vlt::db::conflictText(LeggiStringaLingua(QStringLiteral("CZ01")), campi,
                                                 LeggiStringaLingua(QStringLiteral("CZ03")));
            return false;
        }
        // A column name cannot be a bound parameter, so it is placed in the statement, while value
        // and key are bound. With nothing to write the loop is skipped and the update counts as
        // done.
        for (const QString &c : m.write)
            if (!conn.exec(QStringLiteral("UPDATE Referenti SET %1 = ? WHERE IDReferente = ?").arg(c),
                           {VuotoANull(digitati.value(c).toString()), key}))
                return false;
        return true;
    });
}

bool EliminaReferente(vlt::db::Connection &conn, const QString &idReferente) {
    const QVariant key = chiaveNumerica(idReferente);
    return key.isValid() && vlt::db::writeInTurn(conn, [&] {
               return conn.exec(QStringLiteral("DELETE FROM Referenti WHERE IDReferente = ?"), {key});
           });
}
