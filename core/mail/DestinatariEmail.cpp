/*
 * Turns contacts from the database into e-mail recipient rows, keeps the list of those rows
 * consistent, and joins it into one address string. Rows enter the list from a contact group or
 * one at a time, and both ways demand a usable address and refuse a contact that is already
 * listed. The rest builds the contact search and loads or stores a user's remembered sender,
 * subject and message. The list belongs to the caller; nothing is kept here between calls.
 */
#include "core/mail/DestinatariEmail.h"

#include "core/contacts/RicercaContatti.h"
#include "core/database/DataAccess.h"
#include "platform/db/Connection.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"

#include <algorithm>

namespace {
// Columns of a recipient row; a contact without a known nation still counts.
const char *const kColonneRiga =
    "SELECT Contatti.IDContatto, Contatti.RagioneSociale, Contatti.Nome, Contatti.Email, Contatti.PEC, "
    "Contatti.Indirizzo, Contatti.Comune, Contatti.CAP, Contatti.Provincia, Contatti.Frazione, Country.Name ";
const char *const kNazione = "LEFT JOIN Country ON Country.IDCountry = Contatti.IDCountry ";

// Reads by position, so indexes 0 to 10 must follow the column order of kColonneRiga; a column
// inserted there shifts every later one here. The recordset must stand on a row.
RigaDestinatarioEmail rigaCorrente(vlt::db::Recordset &rs) {
    auto t = [&](int i) { return Nz(rs.value(i)).toString(); };
    RigaDestinatarioEmail riga;
    riga.IDContatto = t(0);
    // Trimming covers a missing half: an empty company and "Anna" give "Anna", without the joining
    // space.
    riga.Nome = (t(1) + QLatin1Char(' ') + t(2)).trimmed();
    riga.Email = t(3).trimmed();
    riga.PEC = t(4).trimmed();
    riga.Indirizzo = t(5);
    riga.Comune = t(6);
    riga.CAP = t(7);
    riga.Provincia = t(8);
    riga.Frazione = t(9);
    riga.Nazione = t(10);
    return riga;
}
} // namespace

bool LeggiRigaDestinatario(vlt::db::Connection &conn, const QString &IDContatto,
                           RigaDestinatarioEmail &riga) {
    vlt::db::Recordset rs =
        conn.query(QLatin1String(kColonneRiga) + QStringLiteral("FROM Contatti ") + QLatin1String(kNazione) +
                       QStringLiteral("WHERE Contatti.IDContatto = ?"),
                   {IDContatto});
    rs.MoveFirst();
    // When the contact does not exist, riga keeps whatever the caller had in it.
    if (!rs.hasCurrent())
        return false;
    riga = rigaCorrente(rs);
    return true;
}

QList<QPair<int, QString>> ElencoGruppiEmail(vlt::db::Connection &conn) {
    QList<QPair<int, QString>> gruppi;
    // The number is the second sort key, so groups with the same name keep a fixed order.
    vlt::db::Recordset rs =
        conn.query(QStringLiteral("SELECT IDGruppo, Gruppo FROM GruppiContatti ORDER BY Gruppo, IDGruppo"));
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
        gruppi.append({rs.value(0).toInt(), Nz(rs.value(1)).toString()});
    return gruppi;
}

// Appends the group's contacts to righe. If A is already listed and the group holds A, B and C,
// where C has no valid address, then B is appended, Aggiunti is 1 and SenzaIndirizzo holds the
// name of C.
EsitoGruppo AggiungiContattiDaGruppo(vlt::db::Connection &conn, QList<RigaDestinatarioEmail> &righe,
                                     int IDGruppo) {
    EsitoGruppo esito;
    vlt::db::Recordset rs = conn.query(
        QLatin1String(kColonneRiga) +
            QStringLiteral("FROM DettaglioGruppiContatti INNER JOIN Contatti ON Contatti.IDContatto = "
                           "DettaglioGruppiContatti.IDContatto ") +
            QLatin1String(kNazione) +
            QStringLiteral("WHERE DettaglioGruppiContatti.IDGruppo = ? ORDER BY Contatti.RagioneSociale, "
                           "Contatti.Nome, Contatti.IDContatto"),
        {IDGruppo});
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext()) {
        const RigaDestinatarioEmail r = rigaCorrente(rs);
        // Searches the growing list, so a contact that occurs twice in the group is also added
        // only once.
        const bool presente = std::any_of(righe.cbegin(), righe.cend(), [&](const RigaDestinatarioEmail &x) {
            return x.IDContatto == r.IDContatto;
        });
        // Comes before the address check, so a contact already listed is neither counted nor
        // reported as lacking an address.
        if (presente)
            continue;
        if (!RigaConIndirizzo(r)) {
            esito.SenzaIndirizzo << r.Nome;
            continue;
        }
        righe.append(r);
        ++esito.Aggiunti;
    }
    return esito;
}

// Builds the statement without running it. A contact matches when at least one of the eight
// columns contains the text.
vlt::db::SqlCondition SelectCercaContattiEmail(const QString &testo) {
    static const char *const colonne[] = {"RagioneSociale", "Nome",   "Email",    "PEC",
                                          "Provincia",      "Comune", "Frazione", "IDContatto"};
    vlt::db::SqlCondition c;
    QStringList dove;
    const QString modello = ModelloContiene(testo);
    for (const char *col : colonne) {
        // The fold function is applied to both column and pattern, so the two are compared in the
        // same form. Each pass adds one placeholder and one value; the two must stay in step.
        // Column names come from the fixed list, while the typed text is bound as a value.
        dove << QStringLiteral("%1(Contatti.%2) LIKE %1(?) ESCAPE '\\'")
                    .arg(QLatin1String(vlt::db::kFoldFunction), QLatin1String(col));
        c.values << modello;
    }
    // The arg call applies only to this first literal, before the pieces are joined, so percent
    // signs in the later parts are not touched.
    c.sql = QStringLiteral("SELECT Contatti.IDContatto, %1 AS \"Cliente\", Contatti.Email, Contatti.PEC, "
                           "Contatti.Indirizzo, Contatti.Comune, Contatti.Frazione, Contatti.CAP, "
                           "Contatti.Provincia, Country.Name AS \"Nazione\" FROM Contatti ")
                .arg(EspressioneNomeContatto()) +
            QLatin1String(kNazione) + QStringLiteral("WHERE ") + dove.join(QStringLiteral(" OR "));
    return c;
}

bool RigaConIndirizzo(const RigaDestinatarioEmail &r) {
    return VerificaEmail(r.Email) || VerificaEmail(r.PEC);
}

// Validates a row, then replaces the one at indice or appends it. The first failing check decides
// the result: name, then address, then duplicate. On failure the list is unchanged.
EsitoRiga ImpostaRigaDestinatario(QList<RigaDestinatarioEmail> &righe, const RigaDestinatarioEmail &r,
                                  int indice) {
    if (r.Nome.trimmed().isEmpty())
        return EsitoRiga::NomeVuoto;
    if (!RigaConIndirizzo(r))
        return EsitoRiga::SenzaIndirizzo;
    // The row being edited is skipped, or saving it again would clash with itself. With A and B
    // listed, putting A at index 1 gives Duplicato, while putting B there replaces it. Rows
    // without a contact number are not compared, so hand-typed recipients may repeat.
    for (int i = 0; i < righe.size(); ++i)
        if (i != indice && !r.IDContatto.isEmpty() && righe.at(i).IDContatto == r.IDContatto)
            return EsitoRiga::Duplicato;
    // An index outside the list, such as -1, means a new row. Both branches return Aggiunta, so
    // the caller cannot tell a replacement from an addition by the result.
    if (indice >= 0 && indice < righe.size())
        righe[indice] = r;
    else
        righe.append(r);
    return EsitoRiga::Aggiunta;
}

QString IndirizziDaRighe(const QList<RigaDestinatarioEmail> &righe) {
    QString out;
    for (const RigaDestinatarioEmail &r : righe) {
        // The ordinary address wins and PEC is used only when that one is not valid, so a row
        // gives at most one address. Each is followed by a semicolon, the last one too; a row with
        // neither adds nothing.
        if (VerificaEmail(r.Email))
            out += r.Email + QLatin1Char(';');
        else if (VerificaEmail(r.PEC))
            out += r.PEC + QLatin1Char(';');
    }
    return out;
}

ValoriRicordati LeggiValoriRicordati(vlt::db::Connection &conn, int IDUtente) {
    ValoriRicordati v;
    vlt::db::Recordset rs =
        conn.query(QStringLiteral("SELECT Mittente, Oggetto, Messaggio, MemorizzaMittente, "
                                  "MemorizzaOggetto, MemorizzaMessaggio FROM Utenti WHERE "
                                  "IDUtente = ?"),
                   {IDUtente});
    rs.MoveFirst();
    // An unknown user gets the default values, not an error.
    if (!rs.hasCurrent())
        return v;
    v.Mittente = Nz(rs.value(0)).toString();
    v.Oggetto = Nz(rs.value(1)).toString();
    v.Messaggio = Nz(rs.value(2)).toString();
    v.MemorizzaMittente = Nz(rs.value(3), 0).toInt() != 0;
    v.MemorizzaOggetto = Nz(rs.value(4), 0).toInt() != 0;
    v.MemorizzaMessaggio = Nz(rs.value(5), 0).toInt() != 0;
    return v;
}

// Stores each text only if its flag is set; otherwise an empty one overwrites what was remembered.
// A sender is cut to 50 characters and a subject to 255, so a sender of 60 comes back without its
// last 10. The message is not cut.
bool ScriviValoriRicordati(vlt::db::Connection &conn, int IDUtente, const ValoriRicordati &v) {
    return vlt::db::writeInTurn(conn, [&] {
        // Values are bound by position: three texts, their three flags in the same order, then the
        // user for the WHERE clause.
        return conn.exec(
            QStringLiteral("UPDATE Utenti SET Mittente = ?, Oggetto = ?, Messaggio = ?, MemorizzaMittente = "
                           "?, MemorizzaOggetto = ?, MemorizzaMessaggio = ? WHERE IDUtente = ?"),
            {v.MemorizzaMittente ? v.Mittente.left(50) : QString(),
             v.MemorizzaOggetto ? v.Oggetto.left(255) : QString(),
             v.MemorizzaMessaggio ? v.Messaggio : QString(), v.MemorizzaMittente ? 1 : 0,
             v.MemorizzaOggetto ? 1 : 0, v.MemorizzaMessaggio ? 1 : 0, IDUtente});
    });
}
