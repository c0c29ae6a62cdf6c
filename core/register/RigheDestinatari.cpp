/*
 * Lists and edits the senders or recipients of a register entry, which come from three places: the
 * main contact, the stored rows of DettaglioProtocolliClienti and the pending rows in memory.
 * VisualizzaDestinatari joins them into one list, and ElencoDestinatari sends an edit to the place
 * the row's type names. An edit of a stored row reaches the database at once, with its log row, in
 * one transaction; a pending row changes in memory and is written by MemorizzaAltriDestinatari
 * inside the caller's transaction. A changed main contact is kept in the object and marked by a
 * flag. Carica() fills the list and must come first.
 */
#include "core/register/RigheDestinatari.h"

#include "core/contacts/RicercaContatti.h"
#include "core/signin/LogOperazioni.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <functional>
#include <utility>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString testo(const QVariant &v) {
    return v.isNull() ? QString() : v.toString();
}

// An empty contact key is stored as Null: the column refers to Contatti.
QVariant chiave(const QString &IDContatto) {
    return IDContatto.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(IDContatto);
}

// Reads by position, so a query whose rows come here must list its columns in this order, with CAP
// at 4 and the fax at 10. SelectCercaContatti puts Frazione before CAP, so its rows would land in
// the wrong fields.
clsDestinatari rigaDa(const vlt::db::Recordset &rs) {
    clsDestinatari d;
    d.IDContatto = testo(rs.value(0));
    d.MittenteDestinatario = testo(rs.value(1));
    d.Indirizzo = testo(rs.value(2));
    d.Comune = testo(rs.value(3));
    d.Cap = testo(rs.value(4));
    d.Provincia = testo(rs.value(5));
    d.Frazione = testo(rs.value(6));
    d.Nazione = testo(rs.value(7));
    d.Email = testo(rs.value(8));
    d.PEC = testo(rs.value(9));
    d.Fax = testo(rs.value(10));
    return d;
}

// The columns every contact read gives, in the order rigaDa() takes them.
QString colonneContatto(const QString &nome) {
    return QStringLiteral(
               "SELECT Contatti.IDContatto, %1, Contatti.Indirizzo, Contatti.Comune, Contatti.CAP, "
               "Contatti.Provincia, Contatti.Frazione, Country.Name, Contatti.Email, Contatti.PEC, "
               "Contatti.NumeroFax FROM Contatti LEFT JOIN Country ON Country.IDCountry = "
               "Contatti.IDCountry ")
        .arg(nome);
}

// Joining a Null with || gives Null, so one missing part would lose the whole name. A contact with
// RagioneSociale Alfa and no Nome gives Alfa and a trailing blank, which LeggiContattoDestinatario
// trims.
const QString kNomeContatto =
    QStringLiteral("COALESCE(Contatti.RagioneSociale, '') || ' ' || COALESCE(Contatti.Nome, '')");

// One address field in the change log: the member to compare, and the language keys of its title,
// of the labels before the old and the new value, and of the text shown when the new value is
// blank.
struct CampoLog {
    QString clsDestinatari::*campo;
    const char *titolo;
    const char *vecchio;
    const char *nuovo;
    const char *vuoto;
};

} // namespace

QString IntestazioneLogDestinatari(const ProtocolloDestinatari &p) {
    QString h = LeggiStringaLingua(QStringLiteral("0112")) + QLatin1Char(' ') +
                LeggiStringaLingua(p.EntrataUscita == QLatin1String("1") ? QStringLiteral("0103")
                                                                         : QStringLiteral("0104")) +
                QLatin1Char(' ') + LeggiStringaLingua(QStringLiteral("0108")) + QLatin1Char('.');
    // [D] is the date here but the recipient's name in TestoModificaDestinatario, so each text
    // must fill its own marks before the two are joined.
    h.replace(QLatin1String("[D]"), p.DataProtocollo);
    h.replace(QLatin1String("[P]"), p.NumProtocollo);
    return h;
}

// Gives the empty text when it finds no difference to tell; scriviConLog then writes the change
// without a log row. E-mail, PEC and fax are not compared.
QString TestoModificaDestinatario(const clsDestinatari &vecchio, const clsDestinatari &nuovo) {
    QString out;
    auto pezzo = [&](const QString &titolo, const char *kVecchio, const char *kNuovo, const QString &prima,
                     const QString &dopo) {
        if (!out.isEmpty())
            out += kCrLf + QStringLiteral(" - ");
        out += titolo + kCrLf + LeggiStringaLingua(QString::fromLatin1(kVecchio)) + kCrLf + prima + kCrLf +
               LeggiStringaLingua(QString::fromLatin1(kNuovo)) + kCrLf + dopo;
    };
    if (vecchio.MittenteDestinatario.trimmed() != nuovo.MittenteDestinatario.trimmed())
        pezzo(LeggiStringaLingua(QStringLiteral("1090")), "0197", "0198", vecchio.MittenteDestinatario,
              nuovo.MittenteDestinatario);
    // With another contact the text stops at the name: address differences are not listed.
    if (vecchio.IDContatto != nuovo.IDContatto)
        return out;
    static const CampoLog campi[] = {
        {&clsDestinatari::Indirizzo, "1094", "0201", "0203", "0202"},
        {&clsDestinatari::Comune, "1099", "0212", "0214", "0213"},
        {&clsDestinatari::Cap, "1104", "0223", "0225", "0224"},
        {&clsDestinatari::Provincia, "1109", "0234", "0236", "0235"},
        {&clsDestinatari::Frazione, "1114", "0245", "0247", "0246"},
        {&clsDestinatari::Nazione, "1119", "0256", "0258", "0257"},
    };
    for (const CampoLog &c : campi) {
        const QString &prima = vecchio.*(c.campo);
        const QString &dopo = nuovo.*(c.campo);
        if (prima.trimmed() == dopo.trimmed())
            continue;
        // If Comune goes from Roma to blanks, the log shows Roma under 0212 and, under 0214, the
        // text of 0213 instead of an empty line. A blank old value is shown as it is.
        pezzo(LeggiStringaLingua(QString::fromLatin1(c.titolo)) + QLatin1Char('.'), c.vecchio, c.nuovo, prima,
              dopo.trimmed().isEmpty() ? LeggiStringaLingua(QString::fromLatin1(c.vuoto)) : dopo);
    }
    out.replace(QLatin1String("[D]"), nuovo.MittenteDestinatario);
    return out;
}

QList<RigaElencoDestinatari> VisualizzaDestinatari(vlt::db::Connection &conn, int IDProtocollo,
                                                   const clsDestinatari &principale,
                                                   const collDestinatari *inSospeso, bool *ok) {
    QList<RigaElencoDestinatari> righe;
    if (ok)
        *ok = true;
    // The main contact must come first: giaElencato() and ConsegnaContattoPrincipale() look for it
    // in the first row alone.
    if (!principale.MittenteDestinatario.isEmpty()) {
        clsDestinatari p = principale;
        p.PEC.clear(); // an entry keeps no certified address of its main contact
        righe.append({TipoRigaDestinatario::ContattoPrincipale, p});
    }
    if (IDProtocollo != 0) {
        vlt::db::Recordset rs = conn.query(
            QStringLiteral(
                "SELECT IDContatto, MittenteDestinatario, Indirizzo, Comune, CAP, Provincia, Frazione, "
                "Nazione, Email, PEC, Fax FROM DettaglioProtocolliClienti WHERE IDProtocollo = ?"),
            {IDProtocollo});
        // A failed read is told, and *ok false marks the list as incomplete, since the main
        // contact and the pending rows are still added.
        if (!rs.isOpen()) {
            MostraErrore(QStringLiteral("VisualizzaDestinatari "), conn.lastNativeError(), conn.lastError());
            if (ok)
                *ok = false;
        }
        for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
            righe.append({TipoRigaDestinatario::Memorizzata, rigaDa(rs)});
    }
    if (inSospeso)
        for (const auto &d : inSospeso->NewEnum())
            righe.append({TipoRigaDestinatario::InSospeso, *d});
    return righe;
}

bool MemorizzaAltriDestinatari(vlt::db::Connection &conn, const ProtocolloDestinatari &p,
                               const collDestinatari &inSospeso, bool aggiornamento, QString *errore) {
    return MemorizzaAltriDestinatari(conn, p, CopiaDestinatari(&inSospeso), aggiornamento, errore);
}

// Copies the rows by value, so the list handed to a save stays as it was taken even if the
// collection changes. No collection gives an empty list.
QList<clsDestinatari> CopiaDestinatari(const collDestinatari *inSospeso) {
    QList<clsDestinatari> righe;
    if (inSospeso)
        for (const auto &d : inSospeso->NewEnum())
            righe.append(*d);
    return righe;
}

// Opens no transaction of its own. On false, blocks already inserted stay in the caller's
// transaction, which must be rolled back to remove them.
bool MemorizzaAltriDestinatari(vlt::db::Connection &conn, const ProtocolloDestinatari &p,
                               const QList<clsDestinatari> &inSospeso, bool aggiornamento, QString *errore) {
    QString elenco;
    // Every row in one statement (on a server each statement is a round
    // trip), in blocks that keep within the engines' bound on values.
    constexpr qsizetype kRighePerIstruzione = 50;
    // 120 rows go out as 50, 50 and 20. A full block binds 600 values, twelve a row, so a new
    // column raises that number as well as the question marks below.
    for (qsizetype da = 0; da < inSospeso.size(); da += kRighePerIstruzione) {
        QStringList righe;
        QVariantList valori;
        for (const clsDestinatari &d : inSospeso.mid(da, kRighePerIstruzione)) {
            righe << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            valori << p.IDProtocollo << chiave(d.IDContatto) << d.MittenteDestinatario << d.Indirizzo
                   << d.Comune << d.Cap << d.Provincia << d.Frazione << d.Nazione << d.Email << d.PEC
                   << d.Fax;
            // The names gather over the blocks, so the entry gets a single log row however many
            // recipients are added. Without aggiornamento the text stays empty and nothing is
            // logged.
            if (aggiornamento)
                elenco += LeggiStringaLingua(QStringLiteral("0111")) + kCrLf + d.MittenteDestinatario + kCrLf;
        }
        if (!conn.exec(QStringLiteral("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, IDContatto, "
                                      "MittenteDestinatario, Indirizzo, Comune, CAP, Provincia, Frazione, "
                                      "Nazione, Email, PEC, Fax) VALUES ") +
                           righe.join(QStringLiteral(", ")),
                       valori)) {
            if (errore)
                *errore = conn.lastError();
            return false;
        }
    }
    if (elenco.isEmpty() || !Stato().LogOperazioniAttivo)
        return true;
    // Inside the save's transaction: the caller reports, no box while it is held.
    QString motivo;
    // A log row that cannot be written fails the save as well, so the caller rolls back the
    // recipients with it.
    if (!ScriviOperazione(conn, IntestazioneLogDestinatari(p) + kCrLf + QStringLiteral(" - ") + elenco,
                          p.IDProtocollo, 0, &motivo)) {
        if (errore)
            *errore = motivo;
        return false;
    }
    return true;
}

namespace {
// Reason given when a delete or an update touches no row, for instance because it has gone since
// the list was loaded.
const QString kRigaSparita =
    QStringLiteral("Either BOF or EOF is True, or the current record has been deleted.");

// Where a stored row of the entry is: by its contact, or, for a row typed
// without one, by all it holds (of identical rows the first, as they are one
// row to the user). A missing contact key may be stored as Null or as ''.
vlt::db::SqlCondition rigaMemorizzata(vlt::db::Connection &conn, int IDProtocollo, const clsDestinatari &r) {
    vlt::db::SqlCondition c;
    // The entry and the contact key are enough here, so the row is found even if its other fields
    // have changed since the list was read.
    if (!r.IDContatto.isEmpty()) {
        c.sql = QStringLiteral("IDProtocollo = ? AND IDContatto = ?");
        c.values = {IDProtocollo, r.IDContatto};
        return c;
    }
    const std::pair<const char *, const QString *> campi[] = {
        {"MittenteDestinatario", &r.MittenteDestinatario},
        {"Indirizzo", &r.Indirizzo},
        {"Comune", &r.Comune},
        {"CAP", &r.Cap},
        {"Provincia", &r.Provincia},
        {"Frazione", &r.Frazione},
        {"Nazione", &r.Nazione},
        {"Email", &r.Email},
        {"PEC", &r.PEC},
        {"Fax", &r.Fax}};
    QStringList uguali{QStringLiteral("IDProtocollo = ?"),
                       QStringLiteral("(IDContatto IS NULL OR IDContatto = '')")};
    c.values << IDProtocollo;
    for (const auto &[colonna, valore] : campi) {
        // COALESCE on both sides makes a stored Null equal to the empty text that testo() put in
        // the list: a Null fax, shown as empty, still finds its row. The values follow the
        // question marks, IDProtocollo first.
        uguali << QStringLiteral("COALESCE(%1, '') = COALESCE(?, '')").arg(QLatin1String(colonna));
        c.values << *valore;
    }
    // The engine's own row identifier, ctid on PostgreSQL and rowid otherwise, narrows identical
    // rows to one, so deleting one of two equal rows leaves the other.
    const QString riga =
        conn.dialect() == vlt::db::Dialect::PostgreSQL ? QStringLiteral("ctid") : QStringLiteral("rowid");
    c.sql = QStringLiteral("%1 = (SELECT %1 FROM DettaglioProtocolliClienti WHERE %2 LIMIT 1)")
                .arg(riga, uguali.join(QStringLiteral(" AND ")));
    return c;
}

// Runs one change of a stored row and its log row in one write transaction;
// modifica gives the reason of its failure.
bool scriviConLog(vlt::db::Connection &conn, const QString &routine, const ProtocolloDestinatari &p,
                  const std::function<bool(QString *)> &modifica, const QString &log) {
    vlt::db::QueuedWriteTransaction tx(conn);
    QString motivo;
    if (!tx.active())
        motivo = conn.lastError();
    else if (modifica(&motivo)) {
        // MemorizzaOperazione reports its own failure.
        if (log.isEmpty() ||
            MemorizzaOperazione(conn, IntestazioneLogDestinatari(p) + kCrLf + QStringLiteral(" - ") + log,
                                p.IDProtocollo, 0)) {
            if (tx.commit())
                return true;
            motivo = conn.lastError();
        }
    }
    // Rolled back before the box opens, so the write lock is not held while the user reads it.
    // motivo was taken beforehand; it is empty when the log write failed, as that has already been
    // told.
    tx.rollback();
    if (!motivo.isEmpty())
        MostraErrore(routine, conn.lastNativeError(), motivo);
    return false;
}
} // namespace

// riga must hold the values as read from the database, because a row without a contact is found by
// its contents.
bool EliminaDestinatarioMemorizzato(vlt::db::Connection &conn, const ProtocolloDestinatari &p,
                                    const clsDestinatari &riga) {
    return scriviConLog(
        conn, QStringLiteral("EliminaDestinatario "), p,
        [&](QString *motivo) {
            const vlt::db::SqlCondition dove = rigaMemorizzata(conn, p.IDProtocollo, riga);
            if (!conn.exec(QStringLiteral("DELETE FROM DettaglioProtocolliClienti WHERE ") + dove.sql,
                           dove.values)) {
                *motivo = conn.lastError();
                return false;
            }
            // Nothing deleted is no deletion to log.
            if (conn.rowsAffected() > 0)
                return true;
            *motivo = kRigaSparita;
            return false;
        },
        LeggiStringaLingua(QStringLiteral("1081")) + QLatin1Char(' ') + riga.MittenteDestinatario);
}

bool ModificaDestinatarioMemorizzato(vlt::db::Connection &conn, const ProtocolloDestinatari &p,
                                     const clsDestinatari &vecchio, const clsDestinatari &nuovo) {
    return scriviConLog(
        conn, QStringLiteral("ModificaDestinatario "), p,
        [&](QString *motivo) {
            const vlt::db::SqlCondition dove = rigaMemorizzata(conn, p.IDProtocollo, vecchio);
            // The eleven new values come before those of the condition, as the question marks of
            // SET come before those of WHERE. The condition is built from the old values, since
            // the new ones may name another contact.
            if (!conn.exec(
                    QStringLiteral("UPDATE DettaglioProtocolliClienti SET IDContatto = ?, "
                                   "MittenteDestinatario = ?, Indirizzo = ?, Comune = ?, CAP = ?, "
                                   "Provincia = ?, Frazione = ?, Nazione = ?, Email = ?, PEC = ?, Fax = ? "
                                   "WHERE ") +
                        dove.sql,
                    QVariantList{chiave(nuovo.IDContatto), nuovo.MittenteDestinatario, nuovo.Indirizzo,
                                 nuovo.Comune, nuovo.Cap, nuovo.Provincia, nuovo.Frazione, nuovo.Nazione,
                                 nuovo.Email, nuovo.PEC, nuovo.Fax} +
                        dove.values)) {
                *motivo = conn.lastError();
                return false;
            }
            // PostgreSQL and SQLite count a matched row even if its values stay the same, so
            // saving without a change is not taken for a vanished row.
            if (conn.rowsAffected() > 0)
                return true;
            *motivo = kRigaSparita;
            return false;
        },
        Stato().LogOperazioniAttivo ? TestoModificaDestinatario(vecchio, nuovo) : QString());
}

bool LeggiContattoDestinatario(vlt::db::Connection &conn, const QString &IDContatto, clsDestinatari *out) {
    vlt::db::Recordset rs = conn.query(colonneContatto(QStringLiteral("TRIM(%1)").arg(kNomeContatto)) +
                                           QStringLiteral("WHERE Contatti.IDContatto = ?"),
                                       {IDContatto});
    rs.MoveFirst();
    if (!rs.hasCurrent())
        return false;
    *out = rigaDa(rs);
    return true;
}

// The IN subquery gives a contact once even if the group lists it twice. An empty list with *ok
// true is an empty group, with *ok false a failed read.
QList<clsDestinatari> ContattiDelGruppo(vlt::db::Connection &conn, int IDGruppo, bool *ok) {
    vlt::db::Recordset rs = conn.query(
        colonneContatto(kNomeContatto) +
            QStringLiteral(
                "WHERE Contatti.IDContatto IN (SELECT IDContatto FROM DettaglioGruppiContatti WHERE "
                "IDGruppo = ?)"),
        {IDGruppo});
    if (ok)
        *ok = rs.isOpen();
    QList<clsDestinatari> out;
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
        out.append(rigaDa(rs));
    return out;
}

// Builds the query and its values without running it. The conditions are joined by OR without
// parentheses, so a condition added with AND would bind to the last of them alone.
vlt::db::SqlCondition SelectCercaContatti(const QString &t) {
    static const char *const colonne[] = {"RagioneSociale", "Nome",   "Email",   "Provincia",
                                          "IDContatto",     "Comune", "Frazione"};
    vlt::db::SqlCondition c;
    QStringList dove;
    // Typed % and _ are looked for as they are.
    const QString modello = ModelloContiene(t);
    for (const char *col : colonne) {
        // Column and pattern go through the same folding function, so both are compared in the
        // same form. The one pattern is bound seven times, once for each column.
        dove << QStringLiteral("%1(Contatti.%2) LIKE %1(?) ESCAPE '\\'")
                    .arg(QLatin1String(vlt::db::kFoldFunction), QLatin1String(col));
        c.values << modello;
    }
    c.sql =
        QStringLiteral("SELECT Contatti.IDContatto, %1 AS \"Cliente\", Contatti.Indirizzo, Contatti.Comune, "
                       "Contatti.Frazione, Contatti.CAP, Contatti.Provincia, Country.Name AS \"Nazione\", "
                       "Contatti.Email, Contatti.PEC, Contatti.NumeroFax FROM Contatti LEFT JOIN Country ON "
                       "Country.IDCountry = Contatti.IDCountry WHERE ")
            .arg(kNomeContatto) +
        dove.join(QStringLiteral(" OR "));
    return c;
}

namespace {
void aggiungiInSospeso(collDestinatari &c, const clsDestinatari &d) {
    c.Add(d.IDContatto, d.MittenteDestinatario, d.Indirizzo, d.Comune, d.Cap, d.Provincia, d.Frazione,
          d.Nazione, d.Email, d.PEC, d.Fax);
}
} // namespace

ElencoDestinatari::ElencoDestinatari(vlt::db::Connection &conn, const ProtocolloDestinatari &p,
                                     const clsDestinatari &principale, collDestinatari &inSospeso)
    : m_conn(conn), m_protocollo(p), m_principale(principale), m_inSospeso(inSospeso) {}

void ElencoDestinatari::Carica() {
    m_righe = VisualizzaDestinatari(m_conn, m_protocollo.IDProtocollo, m_principale, &m_inSospeso);
}

// tranne is the row under edit, which must not count as its own duplicate; -1 leaves none out. An
// empty key is compared like the others, so it matches a row without a contact.
bool ElencoDestinatari::chiaveRiga(const QString &IDContatto, int tranne) const {
    for (int i = 0; i < m_righe.size(); ++i)
        if (i != tranne && m_righe.at(i).dati.IDContatto == IDContatto)
            return true;
    return false;
}

bool ElencoDestinatari::giaElencato(const QString &IDContatto, int tranne) const {
    if (chiaveRiga(IDContatto, tranne))
        return true;
    // The main contact counts even when it is not listed (no name).
    const bool principaleElencato =
        !m_righe.isEmpty() && m_righe.first().tipo == TipoRigaDestinatario::ContattoPrincipale;
    // If the main contact is listed, chiaveRiga() has already judged it, or left it out as the row
    // being edited; testing it again would refuse an edit that keeps its contact.
    return !principaleElencato && !m_principale.IDContatto.isEmpty() && m_principale.IDContatto == IDContatto;
}

ElencoDestinatari::Esito ElencoDestinatari::AggiungiRigaDestinatario(const clsDestinatari &d) {
    if (d.MittenteDestinatario.isEmpty())
        return Esito::Ignorato;
    if (giaElencato(d.IDContatto, -1)) {
        vlt::dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("1035")), vlt::dialogs::Exclamation);
        return Esito::Duplicato;
    }
    // The collection and the list change together, so the list needs no reload.
    aggiungiInSospeso(m_inSospeso, d);
    m_righe.append({TipoRigaDestinatario::InSospeso, d});
    return Esito::Fatto;
}

namespace {
// The register window's main contact as the typed row fills it: the e-mail
// box takes the certified address when there is no other.
clsDestinatari comePrincipale(const clsDestinatari &d) {
    clsDestinatari p = d;
    if (p.Email.isEmpty())
        p.Email = d.PEC;
    p.PEC.clear();
    return p;
}
} // namespace

ElencoDestinatari::Esito ElencoDestinatari::ImpostaPrincipale(const clsDestinatari &d) {
    // A main contact is taken just while the list is empty, so it becomes the first row, where the
    // other methods look for it.
    if (!m_righe.isEmpty() || d.MittenteDestinatario.isEmpty())
        return Esito::Ignorato;
    m_principale = comePrincipale(d);
    m_principaleCambiato = true;
    // The row shows the values as typed, PEC included, while m_principale holds the converted
    // copy; after Carica() the list shows that copy.
    m_righe.append({TipoRigaDestinatario::ContattoPrincipale, d});
    return Esito::Fatto;
}

ElencoDestinatari::Esito ElencoDestinatari::ModificaDestinatario(int riga, const clsDestinatari &d) {
    if (riga < 0 || riga >= m_righe.size())
        return Esito::Ignorato;
    RigaElencoDestinatari &r = m_righe[riga];
    if (d.MittenteDestinatario.isEmpty())
        return Esito::Ignorato;
    if (giaElencato(d.IDContatto, riga)) {
        vlt::dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("1035")), vlt::dialogs::Exclamation);
        return Esito::Duplicato;
    }
    switch (r.tipo) {
    case TipoRigaDestinatario::ContattoPrincipale:
        m_principale = comePrincipale(d);
        m_principaleCambiato = true;
        r.dati = d;
        return Esito::Fatto;
    case TipoRigaDestinatario::InSospeso: {
        // The old key must be read before the row goes, since r refers to an item of m_righe and
        // is invalid after removeAt(). The edited row moves to the end, so its old number may then
        // point to another row.
        m_inSospeso.Remove(r.dati.IDContatto);
        m_righe.removeAt(riga);
        aggiungiInSospeso(m_inSospeso, d);
        m_righe.append({TipoRigaDestinatario::InSospeso, d});
        return Esito::Fatto;
    }
    case TipoRigaDestinatario::Memorizzata:
        // The database goes first: if it refuses, r.dati keeps the old values, which a later
        // attempt needs to find the row.
        if (!ModificaDestinatarioMemorizzato(m_conn, m_protocollo, r.dati, d))
            return Esito::Fallito;
        r.dati = d;
        return Esito::Fatto;
    }
    return Esito::Ignorato;
}

ElencoDestinatari::Esito ElencoDestinatari::EliminaDestinatario(int riga) {
    if (riga < 0 || riga >= m_righe.size())
        return Esito::Ignorato;
    const RigaElencoDestinatari r = m_righe.at(riga);
    switch (r.tipo) {
    case TipoRigaDestinatario::InSospeso:
        m_inSospeso.Remove(r.dati.IDContatto);
        break;
    case TipoRigaDestinatario::ContattoPrincipale: {
        // The register window's e-mail and fax boxes keep their texts.
        clsDestinatari vuoto;
        vuoto.Email = m_principale.Email;
        vuoto.Fax = m_principale.Fax;
        m_principale = vuoto;
        m_principaleCambiato = true;
        break;
    }
    case TipoRigaDestinatario::Memorizzata:
        // On failure the list keeps the row; the reason has already been shown.
        if (!EliminaDestinatarioMemorizzato(m_conn, m_protocollo, r.dati))
            return Esito::Fallito;
        break;
    }
    m_righe.removeAt(riga);
    return Esito::Fatto;
}

int ElencoDestinatari::AggiungiContattiDaGruppo(int IDGruppo) {
    int aggiunti = 0;
    for (const clsDestinatari &d : ContattiDelGruppo(m_conn, IDGruppo)) {
        // Contacts already listed are passed over without a box. Rows appended in this loop count
        // too. With three contacts in the group and one of them listed, two are added and 2 is
        // returned.
        if (giaElencato(d.IDContatto, -1))
            continue;
        aggiungiInSospeso(m_inSospeso, d);
        m_righe.append({TipoRigaDestinatario::InSospeso, d});
        ++aggiunti;
    }
    Carica();
    return aggiunti;
}

// Makes the first row the main contact when m_principale has no contact key; true tells the caller
// that it changed.
bool ElencoDestinatari::ConsegnaContattoPrincipale() {
    if (!m_principale.IDContatto.isEmpty() || m_righe.isEmpty())
        return false;
    RigaElencoDestinatari &r = m_righe.first();
    // A main contact typed by name, without a key, already holds the place and stays.
    if (r.tipo == TipoRigaDestinatario::ContattoPrincipale)
        return false;
    clsDestinatari p = r.dati;
    // E-mail and fax stay those of the previous main contact, as in EliminaDestinatario, even when
    // the row has its own.
    p.Email = m_principale.Email;
    p.Fax = m_principale.Fax;
    p.PEC.clear();
    m_principale = p;
    m_principaleCambiato = true;
    // Left in the collection, the row would be saved as a further recipient besides being the main
    // contact.
    if (r.tipo == TipoRigaDestinatario::InSospeso)
        m_inSospeso.Remove(r.dati.IDContatto);
    r.tipo = TipoRigaDestinatario::ContattoPrincipale;
    return true;
}
