/*
 * Stores, changes, lists and counts the notices that one user sends another about a register entry
 * or a case file. The two kinds live in tables of like shape, so shared helpers take a
 * TipoNotifica and build the SQL from the table and column names it selects. Adding or deleting a
 * recipient, and changing reminders from the record, first check that the acting user may still
 * see that record. The list query and the due count share the same filtering joins, and the column
 * positions given for a list depend on the order in which its SELECT is built.
 */
#include "core/notifications/NotificheUtenti.h"

#include "core/database/DataAccess.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/VisibilitaSalvataggio.h"
#include "core/register/collUtenti.h"
#include "core/signin/LogOperazioni.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"

#include <QDir>

#include <cmath>

using vlt::db::Connection;

namespace {
// Stamps and bounds are bound as this text. It runs from the largest unit to the smallest with
// padded digits, so comparing two such texts as strings also orders them by time.
const QString kFormato = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// An invalid date becomes Null, which the queries here take as "no reminder" or "not read yet"; an
// empty text would not match their IS NULL tests.
QVariant dataOVuoto(const QDateTime &t) {
    return t.isValid() ? QVariant(t.toString(kFormato)) : QVariant();
}

QDateTime leggiData(const QVariant &v) {
    return LeggiDataAvviso(v);
}

QString testo(const QVariant &v) {
    return v.isNull() ? QString() : v.toString();
}

TipoRecord tipoRecord(TipoNotifica tipo) {
    return tipo == TipoNotifica::Protocollo ? TipoRecord::Protocollo : TipoRecord::Pratica;
}

// Under the write turn: the user ticking may still see the record (his
// sectors may have changed since the dialog was opened). False with the
// refusal (VZ01, *rifiutato set) or the failed read in *errore.
bool vedeIlRecord(Connection &c, TipoNotifica tipo, int IDRecord, int IDUtente, QString *errore,
                  bool *rifiutato) {
    // Two separate texts: rifiuto is filled for a user who may not see the record, g describes a
    // check that could not be made. Exactly one of them reaches errore below.
    QString rifiuto;
    GuastoDB g;
    const EsitoVisibilitaSalvataggio e =
        VerificaVisibilitaRecord(c, IDUtente, tipoRecord(tipo), IDRecord, &rifiuto, &g);
    if (e == EsitoVisibilitaSalvataggio::Visibile)
        return true;
    // Any outcome that is neither visible nor refused counts as a failed read, so *rifiutato goes
    // false and the caller can tell a denial from a database error.
    const bool rifiutata = e == EsitoVisibilitaSalvataggio::Rifiutato;
    if (rifiutato)
        *rifiutato = rifiutata;
    if (errore)
        *errore = rifiutata ? rifiuto : g.descrizione;
    return false;
}

// Rows of one store, keys taken after the table's highest inside the
// caller's transaction.
bool memorizza(Connection &c, TipoNotifica tipo, int IDRecord, const SegnalazioniInSospeso &s, int segnalante,
               QString *errore, const QDateTime &adesso) {
    // With nobody to notify there is nothing to write, and this counts as success, so a caller
    // need not test for an empty list.
    if (s.utenti.isEmpty())
        return true;
    const QString tabella = TabellaNotifiche(tipo);
    // Past every key a notification ever held: a detail window still open
    // on a deleted one never writes to a new one.
    GuastoDB g;
    const qint64 primo = GeneraIDNumerico(c, tabella, QStringLiteral("IDDettaglio"), QString(), 1, 18, &g);
    // A key of zero or less means that none could be obtained; nothing has been inserted at this
    // point.
    if (primo <= 0) {
        if (errore)
            *errore = g.descrizione;
        return false;
    }
    // One below the first key, because the loop increments before each insert: with primo 41 and
    // three users the rows get 41, 42 and 43.
    int id = int(primo) - 1;
    // Only a case file's notification carries a priority, and only 1 to 4 is stored. Zero, any
    // other number and every entry give Null, which the list query reads as "no priority".
    const QVariant priorita = tipo == TipoNotifica::Pratica && s.Priorita >= 1 && s.Priorita <= 4
                                  ? QVariant(s.Priorita)
                                  : QVariant();
    for (int utente : s.utenti) {
        // A new row starts unread, and all rows of one call share the same sender, time and
        // reminder. A failed insert stops the loop with earlier rows already written, so the
        // caller must hold a transaction and not commit it after a false.
        if (!c.exec(
                QStringLiteral("INSERT INTO %1 (IDDettaglio, %2, IDUtente, Letto, IDUtenteSegnalante, "
                               "DataOraSegnalazione, DataAvviso, Priorita) VALUES (?, ?, ?, 0, ?, ?, ?, ?)")
                    .arg(tabella, ColonnaRecordNotifiche(tipo)),
                {++id, IDRecord, utente, segnalante, adesso.toString(kFormato), dataOVuoto(s.DataAvviso),
                 priorita})) {
            if (errore)
                *errore = c.lastError();
            return false;
        }
    }
    return true;
}

// Sets the flag and the reading time together: marking as read stores adesso, marking as unread
// puts Null back, so an unread row keeps no old reading time. The callers that mark as unread can
// therefore pass an empty date.
bool segna(Connection &c, TipoNotifica tipo, int IDDettaglio, bool letto, const QDateTime &adesso) {
    return vlt::db::writeInTurn(c, [&] {
        return c.exec(QStringLiteral("UPDATE %1 SET Letto = ?, DataLettura = ? WHERE IDDettaglio = ?")
                          .arg(TabellaNotifiche(tipo)),
                      {letto ? 1 : 0, letto ? dataOVuoto(adesso) : QVariant(), IDDettaglio});
    });
}

// The joins that decide which notifications a list shows, shared by the due
// count: the entry or case must exist.
QString fromFiltro(TipoNotifica tipo) {
    // These are inner joins on purpose: a notification whose entry or case has been deleted drops
    // out of both the list and the count. Loosening them in one place only would make the two
    // disagree.
    if (tipo == TipoNotifica::Protocollo)
        return QStringLiteral(
            " FROM DettaglioProtocolliUtenti"
            " INNER JOIN Protocolli ON Protocolli.IDProtocollo = DettaglioProtocolliUtenti.IDProtocollo");
    return QStringLiteral(" FROM DettaglioPraticheUtenti"
                          " INNER JOIN Pratiche ON Pratiche.IDPratica = DettaglioPraticheUtenti.IDPratica");
}

// The FROM of a list: the filtering joins, then lookups on primary keys
// (sector, types, the other user), which neither drop nor repeat a row, so
// every notification the check counts is listed.
QString fromNotifiche(TipoNotifica tipo, VistaNotifiche vista) {
    // The name shown is the other party's: the sender in the received list, the recipient in the
    // sent one. It is the opposite choice to colonnaUtente, which picks the column that must hold
    // the list's own user.
    const QString altro =
        vista == VistaNotifiche::Ricevute ? QStringLiteral("IDUtenteSegnalante") : QStringLiteral("IDUtente");
    if (tipo == TipoNotifica::Protocollo)
        return fromFiltro(tipo) +
               QStringLiteral(
                   " LEFT JOIN Settori ON Settori.IDSettore = Protocolli.IDSettore"
                   " LEFT JOIN TipiCorrispondenza ON TipiCorrispondenza.IDTipoCorrispondenza = "
                   "Protocolli.IDTipoCorrispondenza"
                   " LEFT JOIN TipiDocumento ON TipiDocumento.IDTipoDocumento = Protocolli.IDTipoDocumento"
                   " LEFT JOIN Utenti ON Utenti.IDUtente = DettaglioProtocolliUtenti.%1")
                   .arg(altro);
    return fromFiltro(tipo) +
           QStringLiteral(" LEFT JOIN Utenti ON Utenti.IDUtente = DettaglioPraticheUtenti.%1").arg(altro);
}

// The column that ties a row to the owner of the list: he is the recipient of what he received and
// the sender of what he sent.
QString colonnaUtente(TipoNotifica tipo, VistaNotifiche vista) {
    return TabellaNotifiche(tipo) + (vista == VistaNotifiche::Ricevute
                                         ? QStringLiteral(".IDUtente")
                                         : QStringLiteral(".IDUtenteSegnalante"));
}
} // namespace

// With ColonnaRecordNotifiche this gives the names that the shared queries paste into their SQL.
// Both return fixed literals, and values go through placeholders instead. Anything other than
// Protocollo is treated as a case file.
QString TabellaNotifiche(TipoNotifica tipo) {
    return tipo == TipoNotifica::Protocollo ? QStringLiteral("DettaglioProtocolliUtenti")
                                            : QStringLiteral("DettaglioPraticheUtenti");
}

QString ColonnaRecordNotifiche(TipoNotifica tipo) {
    return tipo == TipoNotifica::Protocollo ? QStringLiteral("IDProtocollo") : QStringLiteral("IDPratica");
}

// A user already waiting is not added again, so memorizza writes one row per person even if he is
// picked twice.
void SegnalazioniInSospeso::Aggiungi(int IDUtente) {
    if (!utenti.contains(IDUtente))
        utenti.append(IDUtente);
}

void SegnalazioniInSospeso::Togli(int IDUtente) {
    utenti.removeAll(IDUtente);
}

void SegnalazioniInSospeso::Svuota() {
    utenti.clear();
    DataAvviso = {};
    Priorita = 0;
}

// Accepts a real date value or text, first in the format written here and then in ISO form. Null,
// blank or unreadable text gives an invalid date, which the rest of the code treats as no
// reminder.
QDateTime LeggiDataAvviso(const QVariant &v) {
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString t = v.toString().trimmed();
    QDateTime d = QDateTime::fromString(t, kFormato);
    if (!d.isValid())
        d = QDateTime::fromString(t, Qt::ISODate);
    return d;
}

// Gives the shortest text that loses nothing down to the second: midnight shows the date alone,
// 09:30:00 shows as 09:30 and 09:30:15 keeps its seconds. An invalid date gives an empty text.
// ImpostaDataAvvisoMostrata compares these texts, so a change of format here also changes what it
// takes as an altered reminder.
QString TestoAvviso(const QDateTime &t) {
    if (!t.isValid())
        return {};
    // Seconds shown when there are any, so the box writes back what it read.
    if (t.time() == QTime(0, 0))
        return t.toString(QStringLiteral("dd/MM/yyyy"));
    return t.toString(t.time().second() == 0 ? QStringLiteral("dd/MM/yyyy HH:mm")
                                             : QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Opens no transaction of its own and does not check visibility: the rows belong to the
// transaction in which the caller saves the entry. The same holds for the case file version below.
bool MemorizzaUtentiDestinatari(Connection &c, int IDProtocollo, const SegnalazioniInSospeso &s,
                                int IDUtenteSegnalante, QString *errore, const QDateTime &adesso) {
    return memorizza(c, TipoNotifica::Protocollo, IDProtocollo, s, IDUtenteSegnalante, errore, adesso);
}

bool MemorizzaUtentiDestinatariPratica(Connection &c, int IDPratica, const SegnalazioniInSospeso &s,
                                       int IDUtenteSegnalante, QString *errore, const QDateTime &adesso) {
    return memorizza(c, TipoNotifica::Pratica, IDPratica, s, IDUtenteSegnalante, errore, adesso);
}

// The collection counts from 1, and missing items are skipped. The result has room for one
// reminder only, shared by all users, so the last valid one wins: with reminders at 09:00, none
// and 11:00, everybody gets 11:00.
SegnalazioniInSospeso SegnalazioniDaCollezione(const collUtenti &utenti) {
    SegnalazioniInSospeso s;
    for (int i = 1; i <= utenti.Count(); ++i)
        if (const auto u = utenti.Item(i)) {
            s.Aggiungi(u->IDUtente);
            if (u->DataAvviso.isValid())
                s.DataAvviso = u->DataAvviso;
        }
    return s;
}

// Adds one recipient to a saved record and returns the new key, or 0 when nothing was stored. The
// visibility check, the insert and the log line for an entry run inside one write transaction, and
// each failure returns before the commit.
int MemorizzaUtenteDestinatario(Connection &c, TipoNotifica tipo, int IDRecord, int IDUtente,
                                int IDUtenteSegnalante, QString *errore, const QDateTime &adesso,
                                bool *rifiutato) {
    // Cleared first because vedeIlRecord leaves the flag alone when the record is visible, and an
    // earlier failure returns without reaching it.
    if (rifiutato)
        *rifiutato = false;
    vlt::db::QueuedWriteTransaction t(c);
    if (!t.active()) {
        if (errore)
            *errore = c.lastError();
        return 0;
    }
    // A row naming him would give him back what he may no longer see, and
    // a row naming another would show it to him.
    if (!vedeIlRecord(c, tipo, IDRecord, IDUtenteSegnalante, errore, rifiutato))
        return 0;
    SegnalazioniInSospeso s;
    s.Aggiungi(IDUtente);
    if (!memorizza(c, tipo, IDRecord, s, IDUtenteSegnalante, errore, adesso))
        return 0;
    bool ok = false;
    // memorizza numbers past the table's highest key, and the write turn is still held, so the
    // maximum is the row just inserted. Reading it after the commit could return a row added by
    // someone else.
    const int id =
        c.scalar(QStringLiteral("SELECT MAX(IDDettaglio) FROM ") + TabellaNotifiche(tipo), {}, &ok).toInt();
    if (!ok)
        return 0;
    // Only entries get a line in the operations log; it is the NT01 text with [U] replaced by the
    // recipient's UserID. A log line that cannot be written also keeps the notification from being
    // committed.
    if (tipo == TipoNotifica::Protocollo) {
        const QString chi = testo(DLookup(c, QStringLiteral("UserID"), QStringLiteral("Utenti"),
                                          QStringLiteral("IDUtente = ?"), {IDUtente}));
        QString riga = LeggiStringaLingua(QStringLiteral("NT01"));
        riga.replace(QStringLiteral("[U]"), chi);
        if (!MemorizzaOperazione(c, riga, IDRecord, 0))
            return 0;
    }
    if (!t.commit()) {
        if (errore)
            *errore = c.lastError();
        return 0;
    }
    return id;
}

bool EliminaUtenteDestinatario(Connection &c, TipoNotifica tipo, int IDDettaglio, int IDUtente,
                               QString *errore, bool *rifiutato) {
    if (rifiutato)
        *rifiutato = false;
    // A key of zero or less names no stored row, so there is nothing to delete and the call
    // succeeds without touching the database.
    if (IDDettaglio <= 0)
        return true;
    const QString tabella = TabellaNotifiche(tipo);
    // Remembers that the turn ended because vedeIlRecord said no. In that case errore already
    // holds the right text, and the last database error must not replace it.
    bool visibile = true;
    const bool ok = vlt::db::writeInTurn(c, [&] {
        bool letto = false;
        // The record is looked up from the notification itself inside the write turn, so the check
        // concerns the record that the row names now and not what the dialog believed.
        const QVariant record = c.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE IDDettaglio = ?")
                                             .arg(ColonnaRecordNotifiche(tipo), tabella),
                                         {IDDettaglio}, &letto);
        if (!letto)
            return false;
        // With no record to check, as when the value comes back Null, the visibility test is
        // skipped and the delete goes ahead.
        if (!record.isNull() && !vedeIlRecord(c, tipo, record.toInt(), IDUtente, errore, rifiutato)) {
            visibile = false;
            return false;
        }
        return c.exec(QStringLiteral("DELETE FROM %1 WHERE IDDettaglio = ?").arg(tabella), {IDDettaglio});
    });
    if (!ok && visibile && errore)
        *errore = c.lastError();
    return ok;
}

bool SegnaProtocolloComeLetto(Connection &c, int IDDettaglio, const QDateTime &adesso) {
    return segna(c, TipoNotifica::Protocollo, IDDettaglio, true, adesso);
}

bool SegnaProtocolloComeNonLetto(Connection &c, int IDDettaglio) {
    return segna(c, TipoNotifica::Protocollo, IDDettaglio, false, {});
}

bool SegnaPraticaComeLetta(Connection &c, int IDDettaglio, const QDateTime &adesso) {
    return segna(c, TipoNotifica::Pratica, IDDettaglio, true, adesso);
}

bool SegnaPraticaComeNonLetta(Connection &c, int IDDettaglio) {
    return segna(c, TipoNotifica::Pratica, IDDettaglio, false, {});
}

bool ImpostaDataAvviso(Connection &c, TipoNotifica tipo, const QList<int> &chiavi, const QDateTime &avviso) {
    // Every chosen row in one turn: all of them or none.
    return vlt::db::writeInTurn(c, [&] {
        // An invalid avviso is stored as Null and so removes the reminder from every chosen row.
        // An empty list writes nothing.
        for (int k : chiavi)
            if (!c.exec(QStringLiteral("UPDATE %1 SET DataAvviso = ? WHERE IDDettaglio = ?")
                            .arg(TabellaNotifiche(tipo)),
                        {dataOVuoto(avviso), k}))
                return false;
        return true;
    });
}

// Writes a reminder only if the row still holds what the user was looking at. The stored value is
// read and compared in the same turn as the update, so no other writer can slip in between the
// two.
EsitoAvviso ImpostaDataAvvisoMostrata(Connection &c, TipoNotifica tipo, int chiave, const QString &mostrato,
                                      const QDateTime &avviso, QDateTime *ora) {
    EsitoAvviso esito = EsitoAvviso::NonScritto;
    const QString tabella = TabellaNotifiche(tipo);
    const bool ok = vlt::db::writeInTurn(c, [&] {
        bool letto = false;
        const QDateTime adesso =
            leggiData(c.scalar(QStringLiteral("SELECT DataAvviso FROM %1 WHERE IDDettaglio = ?").arg(tabella),
                               {chiave}, &letto));
        if (!letto)
            return false;
        // Compared as the box shows a reminder.
        const QString stored = TestoAvviso(adesso);
        // If the box showed 09:30, the row now holds 10:00 and the user typed 11:00, nothing is
        // written and ora receives 10:00. Had the row already held 11:00, the two users agree and
        // the write goes on. An empty box matches a row without a reminder.
        if (stored != mostrato.trimmed() && stored != TestoAvviso(avviso)) {
            if (ora)
                *ora = adesso;
            // Returning true ends the turn normally: a conflict is an answer for the caller and
            // not a database failure.
            esito = EsitoAvviso::CambiatoAltrove;
            return true;
        }
        if (!c.exec(QStringLiteral("UPDATE %1 SET DataAvviso = ? WHERE IDDettaglio = ?").arg(tabella),
                    {dataOVuoto(avviso), chiave}))
            return false;
        esito = EsitoAvviso::Scritto;
        return true;
    });
    // esito may already say Scritto when the turn itself fails to complete, so the result of
    // writeInTurn has the last word.
    return ok ? esito : EsitoAvviso::NonScritto;
}

bool ImpostaPriorita(Connection &c, int IDDettaglio, int priorita) {
    return vlt::db::writeInTurn(c, [&] {
        // Zero or any number outside 1 to 4 clears the priority to Null, by the same rule as in
        // memorizza.
        return c.exec(QStringLiteral("UPDATE DettaglioPraticheUtenti SET Priorita = ? WHERE IDDettaglio = ?"),
                      {priorita >= 1 && priorita <= 4 ? QVariant(priorita) : QVariant(), IDDettaglio});
    });
}

// Changes the reminder, and for a case file the priority, on all notifications that this sender
// made for the record and that are still unread. Those already read, and those sent by others,
// stay as they are.
bool DataAvvisoInNotifica(Connection &c, TipoNotifica tipo, int IDRecord, int IDUtenteSegnalante,
                          const QDateTime &avviso, int priorita, QString *errore, bool *rifiutato) {
    const QString t = TabellaNotifiche(tipo);
    QString sql = QStringLiteral("UPDATE %1 SET DataAvviso = ?").arg(t);
    // The values must follow the order of the placeholders: reminder, then priority for a case
    // file only, then record and sender. A new column in the SET part needs its value before the
    // last two.
    QVariantList valori = {dataOVuoto(avviso)};
    if (tipo == TipoNotifica::Pratica) {
        sql += QStringLiteral(", Priorita = ?");
        valori << (priorita >= 1 && priorita <= 4 ? QVariant(priorita) : QVariant());
    }
    sql += QStringLiteral(" WHERE %1 = ? AND IDUtenteSegnalante = ? AND Letto = 0")
               .arg(ColonnaRecordNotifiche(tipo));
    valori << IDRecord << IDUtenteSegnalante;
    const EsitoScritturaRecord e = ScriviSeVisibile(
        c, IDUtenteSegnalante, tipoRecord(tipo), IDRecord, [&] { return c.exec(sql, valori); }, errore);
    if (rifiutato)
        *rifiutato = e == EsitoScritturaRecord::Rifiutata;
    return e == EsitoScritturaRecord::Scritta;
}

QList<NotificaRecord> NotificheDelRecord(Connection &c, TipoNotifica tipo, int IDRecord, bool *ok) {
    const QString t = TabellaNotifiche(tipo);
    // Utenti is joined twice, once for the sender and once for the recipient. Both are left joins,
    // so a notification whose user was deleted still appears, with an empty name.
    vlt::db::Recordset r = c.query(
        QStringLiteral("SELECT %1.IDDettaglio, %1.IDUtente, %1.IDUtenteSegnalante, Mittenti.UserID, "
                       "Destinatari.UserID, %1.DataOraSegnalazione, %1.DataAvviso, %1.Letto, %1.DataLettura "
                       "FROM %1 LEFT JOIN Utenti Mittenti ON Mittenti.IDUtente = %1.IDUtenteSegnalante "
                       "LEFT JOIN Utenti Destinatari ON Destinatari.IDUtente = %1.IDUtente "
                       "WHERE %1.%2 = ? ORDER BY %1.DataOraSegnalazione, %1.IDDettaglio")
            .arg(t, ColonnaRecordNotifiche(tipo)),
        {IDRecord});
    if (ok)
        *ok = r.isOpen();
    QList<NotificaRecord> righe;
    for (int i = 0; i < r.RecordCount(); ++i) {
        // Read by position because two columns of the result are both called UserID: 3 is the
        // sender's and 4 the recipient's. Reordering the SELECT means renumbering here.
        const QVariantList &v = r.row(i);
        NotificaRecord n;
        n.IDDettaglio = v[0].toInt();
        n.IDUtente = v[1].toInt();
        n.IDUtenteSegnalante = v[2].toInt();
        n.Segnalante = testo(v[3]);
        n.Destinatario = testo(v[4]);
        n.DataOraSegnalazione = leggiData(v[5]);
        n.DataAvviso = leggiData(v[6]);
        n.Letto = v[7].toInt() != 0;
        n.DataLettura = leggiData(v[8]);
        righe << n;
    }
    return righe;
}

QList<UtenteNotificabile> UtentiNotificabili(Connection &c, bool *ok) {
    vlt::db::Recordset r =
        c.query(QStringLiteral("SELECT IDUtente, Nome, Cognome, UserID, VisualizzaSoloPropri "
                               "FROM Utenti ORDER BY UserID, IDUtente"));
    // An empty list can mean no users or a failed query; only ok tells the two apart.
    if (ok)
        *ok = r.isOpen();
    QList<UtenteNotificabile> utenti;
    for (int i = 0; i < r.RecordCount(); ++i) {
        const QVariantList &v = r.row(i);
        utenti << UtenteNotificabile{v[0].toInt(), testo(v[1]), testo(v[2]), testo(v[3]), v[4].toInt() != 0};
    }
    return utenti;
}

// Builds the SELECT of a notification list together with its bound values. Values are appended
// while the text is put together, so each piece that holds placeholders must be composed in the
// order in which it will stand in the final statement.
QueryNotifiche ComponiQueryNotifiche(TipoNotifica tipo, const FiltroNotifiche &f, int IDUtente) {
    const QString t = TabellaNotifiche(tipo);
    const bool ricevute = f.vista == VistaNotifiche::Ricevute;
    QueryNotifiche q;
    // A sent row the sender may no longer see shows the record's number and
    // the notification's own columns, nothing of the record as it is now.
    // Each call binds its values: called in the order the columns stand.
    auto visibile = [&](const QString &colonna, const QString &altrimenti = {}) {
        // Without an altrimenti the CASE has no ELSE, so a hidden column comes out as Null.
        // Received rows, and a filter with no condition, use the plain column and bind nothing.
        if (ricevute || f.visibili.isEmpty())
            return colonna;
        // The condition is repeated for each guarded column, and so are its values. A condition
        // with 2 values appears 8 times in the sent entries list, so 16 values come before the
        // user's key; in the sent case list it appears 4 times, for 8 values.
        q.valori << f.visibili.values;
        return QStringLiteral("CASE WHEN (") + f.visibili.sql + QStringLiteral(") THEN ") + colonna +
               (altrimenti.isEmpty() ? QString() : QStringLiteral(" ELSE ") + altrimenti) +
               QStringLiteral(" END");
    };
    auto campi = [&](std::initializer_list<std::pair<const char *, const char *>> colonne) {
        QStringList c;
        for (const auto &[colonna, nome] : colonne)
            c << visibile(QLatin1String(colonna)) + QStringLiteral(" AS ") + QLatin1String(nome);
        return c.join(QStringLiteral(", ")) + QStringLiteral(", ");
    };
    const QString nascosto = QString::number(kIconaRecordNascosto);
    QString select;
    if (tipo == TipoNotifica::Protocollo) {
        const QString numero = QStringLiteral(
            "CASE WHEN Protocolli.NumProtocolloTitolario IS NULL THEN CAST(Protocolli.NumProtocollo AS "
            "VARCHAR(255)) ELSE Protocolli.NumProtocolloTitolario END AS Numero, ");
        // COALESCE keeps a missing name or town from turning the whole joined text into Null. This
        // must be composed before direzione, since both layouts of the entry list place these
        // columns first.
        const QString protocollo = campi(
            {{"COALESCE(Protocolli.MittenteDestinatario, '') || ' - ' || COALESCE(Protocolli.Comune, '')",
              "Contatto"},
             {"Protocolli.Oggetto", "Oggetto"},
             {"Protocolli.DataProtocollo", "DataProtocollo"},
             {"TipiCorrispondenza.Descrizione", "TipoCorrispondenza"},
             {"TipiDocumento.Descrizione", "TipoDocumento"},
             {"Protocolli.DataDocumento", "DataDocumento"},
             {"Settori.Settore", "Settore"}});
        const QString direzione = visibile(QStringLiteral("Protocolli.EntrataUscita"), nascosto) +
                                  QStringLiteral(" AS EntrataUscita, ");
        const QString coda = QStringLiteral("DettaglioProtocolliUtenti.DataLettura, "
                                            "DettaglioProtocolliUtenti.DataAvviso, Protocolli.IDProtocollo");
        // The two views order their columns differently. ColonnaLetto and
        // ColonnaOrdinamentoNotifiche hold the resulting positions, so moving, adding or removing
        // a column here means changing the numbers there.
        select = ricevute
                     ? QStringLiteral("SELECT DettaglioProtocolliUtenti.IDDettaglio, ") + numero +
                           protocollo + QStringLiteral("Utenti.UserID, ") + direzione +
                           QStringLiteral("DettaglioProtocolliUtenti.Letto, "
                                          "DettaglioProtocolliUtenti.DataOraSegnalazione, ") +
                           coda
                     : QStringLiteral("SELECT DettaglioProtocolliUtenti.IDDettaglio, ") + numero +
                           QStringLiteral("Utenti.UserID, DettaglioProtocolliUtenti.DataOraSegnalazione, ") +
                           protocollo + direzione + QStringLiteral("DettaglioProtocolliUtenti.Letto, ") +
                           coda;
    } else {
        const QString pratica = campi({{"Pratiche.Titolo", "Titolo"},
                                       {"Pratiche.DataApertura", "DataApertura"},
                                       {"Pratiche.Chiusa", "Chiusa"}});
        const QString coda =
            QStringLiteral("DettaglioPraticheUtenti.Letto, DettaglioPraticheUtenti.DataOraSegnalazione, "
                           "DettaglioPraticheUtenti.DataLettura, DettaglioPraticheUtenti.DataAvviso, ");
        // A priority is the notification's own; open or closed is the case's.
        const QString icona =
            QStringLiteral("CASE WHEN DettaglioPraticheUtenti.Priorita IS NULL THEN ") +
            visibile(QStringLiteral("(CASE WHEN Pratiche.Chiusa <> 0 THEN 4 ELSE 3 END)"), nascosto) +
            QStringLiteral(
                " ELSE 4 + DettaglioPraticheUtenti.Priorita END AS Icona, "
                // Highest priority first, then the newest notice (rows written by
                // computers whose clocks differ: not the key's order); one
                // column, never Null, for the list's one sort.
                "ROW_NUMBER() OVER (ORDER BY COALESCE(DettaglioPraticheUtenti.Priorita, 0), "
                "CASE WHEN DettaglioPraticheUtenti.DataOraSegnalazione IS NULL THEN 0 ELSE 1 END, "
                "DettaglioPraticheUtenti.DataOraSegnalazione, DettaglioPraticheUtenti.IDDettaglio) "
                "AS Ordine");
        select = QStringLiteral("SELECT DettaglioPraticheUtenti.IDDettaglio, Pratiche.IDPratica, ") +
                 (ricevute ? pratica + QStringLiteral("Utenti.UserID, ")
                           : QStringLiteral("Utenti.UserID, ") + pratica) +
                 coda + icona;
    }
    // The user's key follows the values of the SELECT part and precedes the reminder bounds, as
    // the placeholders do.
    QString where = QStringLiteral(" WHERE ") + colonnaUtente(tipo, f.vista) + QStringLiteral(" = ?");
    q.valori << IDUtente;
    if (f.stato == StatoLettura::NonLette)
        where += QStringLiteral(" AND ") + t + QStringLiteral(".Letto = 0");
    else if (f.stato == StatoLettura::Lette)
        where += QStringLiteral(" AND ") + t + QStringLiteral(".Letto <> 0");
    // A notification without a reminder is listed whatever the bounds.
    if (f.avvisoDa.isValid() || f.avvisoA.isValid()) {
        // With both bounds the condition reads "Null, or from the first to the second", both ends
        // included. The inner brackets keep the two bounds together under the OR, and the outer
        // ones keep the OR from undoing the user and read filters.
        QString intervallo;
        if (f.avvisoDa.isValid()) {
            intervallo += t + QStringLiteral(".DataAvviso >= ?");
            q.valori << f.avvisoDa.toString(kFormato);
        }
        if (f.avvisoA.isValid()) {
            if (!intervallo.isEmpty())
                intervallo += QStringLiteral(" AND ");
            intervallo += t + QStringLiteral(".DataAvviso <= ?");
            q.valori << f.avvisoA.toString(kFormato);
        }
        where += QStringLiteral(" AND (") + t + QStringLiteral(".DataAvviso IS NULL OR (") + intervallo +
                 QStringLiteral("))");
    }
    q.select = select + fromNotifiche(tipo, f.vista) + where;
    return q;
}

// Positions count from 0 in the SELECT of ComponiQueryNotifiche. Entries sort on
// DataOraSegnalazione, which is column 12 among the received and 3 among the sent. Ordine is the
// last column of a case list in both views and grows with priority, so a descending sort puts the
// most urgent first.
int ColonnaOrdinamentoNotifiche(TipoNotifica tipo, VistaNotifiche vista) {
    if (tipo == TipoNotifica::Pratica)
        return 11; // Ordine
    return vista == VistaNotifiche::Ricevute ? 12 : 3;
}

// Also counted from 0. In a case list the user's name and the three case columns only swap places
// before Letto, so it stays at 6; in the entry list the notice time moves ahead of it among the
// sent, which shifts it from 11 to 12.
int ColonnaLetto(TipoNotifica tipo, VistaNotifiche vista) {
    if (tipo == TipoNotifica::Pratica)
        return 6;
    return vista == VistaNotifiche::Ricevute ? 11 : 12;
}

int ContaNotificheDovute(Connection &c, TipoNotifica tipo, int IDUtente, bool *ok, const QDateTime &adesso) {
    const QString t = TabellaNotifiche(tipo);
    bool letto = false;
    // At 10:00:00 an unread row counts if it has no reminder or one at 09:59 or at 10:00:00
    // exactly, and not if its reminder is at 10:01.
    const QVariant v =
        c.scalar(QStringLiteral("SELECT COUNT(*)") + fromFiltro(tipo) + QStringLiteral(" WHERE ") + t +
                     QStringLiteral(".IDUtente = ? AND ") + t + QStringLiteral(".Letto = 0 AND (") + t +
                     QStringLiteral(".DataAvviso IS NULL OR ") + t + QStringLiteral(".DataAvviso <= ?)"),
                 {IDUtente, adesso.toString(kFormato)}, &letto);
    if (ok)
        *ok = letto;
    return letto ? v.toInt() : 0;
}

DettaglioNotifica LeggiNotifica(Connection &c, TipoNotifica tipo, int IDDettaglio) {
    DettaglioNotifica d;
    // Entries select a literal 0 in place of the priority, so that both kinds return five columns
    // and can be read by the same positions. A Null priority also reads as 0.
    vlt::db::Recordset r =
        c.query(QStringLiteral("SELECT IDUtente, Letto, %2, DataAvviso, %3 FROM %1 WHERE IDDettaglio = ?")
                    .arg(TabellaNotifiche(tipo), ColonnaRecordNotifiche(tipo),
                         tipo == TipoNotifica::Pratica ? QStringLiteral("Priorita") : QStringLiteral("0")),
                {IDDettaglio});
    // No row and a failed query both return the default value, with trovata never set here.
    if (!r.hasCurrent())
        return d;
    d.trovata = true;
    d.IDUtente = r.value(0).toInt();
    d.Letto = r.value(1).toInt() != 0;
    d.IDRecord = r.value(2).toInt();
    d.DataAvviso = leggiData(r.value(3));
    d.Priorita = r.value(4).toInt();
    return d;
}

RiepilogoProtocolloNotificato LeggiRiepilogoProtocollo(Connection &c, int IDProtocollo, int IDUtente) {
    RiepilogoProtocolloNotificato p;
    // The lookups are left joins, so an entry without a type, case, user or sector is still found
    // and shows blanks for them.
    vlt::db::Recordset r = c.query(
        QStringLiteral(
            "SELECT Protocolli.NumProtocollo, Protocolli.DataProtocollo, TipiCorrispondenza.Descrizione, "
            "TipiDocumento.Descrizione, Protocolli.DataDocumento, Protocolli.Oggetto, "
            "COALESCE(Protocolli.MittenteDestinatario, '') || ' - ' || COALESCE(Protocolli.Comune, ''), "
            "Protocolli.EntrataUscita, Pratiche.Titolo, Utenti.UserID, Settori.Settore, Protocolli.Note, "
            "Protocolli.FileAssociato, Protocolli.IDPratica FROM Protocolli "
            "LEFT JOIN TipiCorrispondenza ON TipiCorrispondenza.IDTipoCorrispondenza = "
            "Protocolli.IDTipoCorrispondenza "
            "LEFT JOIN TipiDocumento ON TipiDocumento.IDTipoDocumento = Protocolli.IDTipoDocumento "
            "LEFT JOIN Pratiche ON Pratiche.IDPratica = Protocolli.IDPratica "
            "LEFT JOIN Utenti ON Utenti.IDUtente = Protocolli.IDUtente "
            "LEFT JOIN Settori ON Settori.IDSettore = Protocolli.IDSettore "
            "WHERE Protocolli.IDProtocollo = ?"),
        {IDProtocollo});
    if (!r.hasCurrent())
        return p;
    p.trovato = true;
    p.NumProtocollo = testo(r.value(0));
    p.DataProtocollo = testo(r.value(1));
    p.TipoCorrispondenza = testo(r.value(2));
    p.TipoDocumento = testo(r.value(3));
    p.DataDocumento = testo(r.value(4));
    p.Oggetto = testo(r.value(5));
    p.Contatto = testo(r.value(6));
    p.Entrata = r.value(7).toInt() == 1;
    // A case the reader may not see shows no title.
    if (!PraticaMostrabile(c, IDUtente, r.value(13)).isNull())
        p.Pratica = testo(r.value(8));
    p.UserID = testo(r.value(9));
    p.Settore = testo(r.value(10));
    p.Note = testo(r.value(11));
    p.FileAssociato = testo(r.value(12));
    vlt::db::Recordset altri = c.query(QStringLiteral("SELECT MittenteDestinatario, Comune FROM "
                                                      "DettaglioProtocolliClienti WHERE IDProtocollo = ?"),
                                       {IDProtocollo});
    // Each further contact of the entry adds a line to Contatto and one to RigheContatto: with two
    // of them the text has three lines and the counter has gone up by 2.
    for (int i = 0; i < altri.RecordCount(); ++i) {
        p.Contatto +=
            QStringLiteral("\n") + testo(altri.row(i)[0]) + QStringLiteral(" - ") + testo(altri.row(i)[1]);
        ++p.RigheContatto;
    }
    return p;
}

RiepilogoPraticaNotificata LeggiRiepilogoPratica(Connection &c, int IDPratica, int IDUtente) {
    RiepilogoPraticaNotificata p;
    vlt::db::Recordset r =
        c.query(QStringLiteral(
                    "SELECT Pratiche.Titolo, Pratiche.DataApertura, Pratiche.Descrizione, Settori.Settore, "
                    "Pratiche.CartellaFile FROM Pratiche LEFT JOIN Settori ON Settori.IDSettore = "
                    "Pratiche.IDSettore WHERE Pratiche.IDPratica = ?"),
                {IDPratica});
    // The linked entries are counted even when the case is not found; trovata is what tells the
    // caller whether the other fields mean anything.
    if (r.hasCurrent()) {
        p.trovata = true;
        p.Titolo = testo(r.value(0));
        p.DataApertura = testo(r.value(1));
        p.Descrizione = testo(r.value(2));
        p.Settore = testo(r.value(3));
        p.CartellaFile = testo(r.value(4));
    }
    // Entries lacking a sector, user or type are not counted, as the register
    // does not list them under the case either; nor are those the reader may
    // not see.
    QString sql = QStringLiteral(
        "SELECT COUNT(*) FROM Protocolli "
        "INNER JOIN Settori ON Settori.IDSettore = Protocolli.IDSettore "
        "INNER JOIN Utenti ON Utenti.IDUtente = Protocolli.IDUtente "
        "INNER JOIN TipiDocumento ON TipiDocumento.IDTipoDocumento = Protocolli.IDTipoDocumento "
        "INNER JOIN TipiCorrispondenza ON TipiCorrispondenza.IDTipoCorrispondenza = "
        "Protocolli.IDTipoCorrispondenza WHERE Protocolli.IDPratica = ?");
    QVariantList valori{IDPratica};
    // The reader's own visibility condition joins the count, and its values go after the case key
    // because its text stands last. An empty condition adds no limit.
    const CondizioneSQL visibili = CondizioneBarraProtocolli(c, IDUtente);
    if (!visibili.isEmpty()) {
        sql += QStringLiteral(" AND (") + visibili.sql + QLatin1Char(')');
        valori << visibili.values;
    }
    p.ProtocolliCollegati = c.scalar(sql, valori).toInt();
    return p;
}

// Returns -1 when the folder does not exist, which keeps it apart from an existing folder with 0
// files. Hidden and system files count; subfolders and their contents do not.
int ContaFileCartella(const QString &cartella) {
    QDir d(cartella);
    if (!d.exists())
        return -1;
    return int(d.entryList(QDir::Files | QDir::Hidden | QDir::System).size());
}

ImpostazioniControllo LeggiImpostazioniControllo(Connection &c, int IDUtente) {
    ImpostazioniControllo i;
    vlt::db::Recordset r = c.query(
        QStringLiteral("SELECT AttivaNotifica, MinutiNotifica FROM Utenti WHERE IDUtente = ?"), {IDUtente});
    if (!r.hasCurrent())
        return i;
    i.AttivaNotifica = r.value(0).toInt() != 0;
    // A Null or a value below 1 leaves the default interval in place, and larger ones stop at 99:
    // a stored 0 gives the default, 150 gives 99.
    if (!r.value(1).isNull() && r.value(1).toInt() >= 1)
        i.MinutiNotifica = qMin(r.value(1).toInt(), 99);
    return i;
}

bool MemorizzaAttivaNotifica(Connection &c, int IDUtente, bool attiva) {
    return c.exec(QStringLiteral("UPDATE Utenti SET AttivaNotifica = ? WHERE IDUtente = ?"),
                  {attiva ? 1 : 0, IDUtente});
}

// Stores the number as given. Typed text gets its range from LeggiMinutiNotifica, and
// LeggiImpostazioniControllo limits the value again when reading.
bool MemorizzaMinutiNotifica(Connection &c, int IDUtente, int minuti) {
    return c.exec(QStringLiteral("UPDATE Utenti SET MinutiNotifica = ? WHERE IDUtente = ?"),
                  {minuti, IDUtente});
}

// Turns typed text into whole minutes from 1 to 99; 0 is kept for text that is not a number, so it
// can never be a valid answer. "0" gives 1 and "150" gives 99. In the default rounding mode halves
// go to the even number: "2.5" gives 2 and "3.5" gives 4.
int LeggiMinutiNotifica(const QString &testo) {
    bool ok = false;
    const double v = testo.trimmed().toDouble(&ok);
    if (!ok)
        return 0;
    return qBound(1, int(std::nearbyint(v)), 99);
}

// Read and unread notifications both count. A key of zero or less, as for a case not saved yet,
// has none and needs no query.
bool PraticaConNotifiche(vlt::db::Connection &c, int IDPratica) {
    if (IDPratica <= 0)
        return false;
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM DettaglioPraticheUtenti WHERE IDPratica = ?"),
                    {IDPratica})
               .toInt() > 0;
}
