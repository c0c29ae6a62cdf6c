/*
 * Holds the decisions behind entering a contact and the insert that stores it, while the windows
 * show the outcome. Checks return the key of a message, and companion functions show the box, so a
 * rule can be asked without a dialog. Before storing, a window runs ControllaDatiNuovoContatto and
 * ContattoSimileDaAvvisare; SalvaNuovoContatto repeats neither and tests just that the texts fit
 * their columns. Nothing about the contact being entered is remembered here: the flag for the
 * similar-contact warning belongs to the caller.
 */
#include "core/contacts/NuovoContatto.h"

#include "core/contacts/RicercaContatti.h"
#include "core/database/DataAccess.h"
#include "core/database/LetturaValore.h"
#include "core/database/TestiColonne.h"
#include "core/register/RicercaDuplicati.h"
#include "core/startup/ErrorReport.h"
#include "core/text/Language.h"
#include "core/text/TextRoutines.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/dialogs/Dialogs.h"

namespace {

const QString kItaly = QStringLiteral("ITALY");

// Blanks count as empty here, unlike in the plain isEmpty tests used on some fields below.
bool vuoto(const QString &s) {
    return s.trimmed().isEmpty();
}

} // namespace

FormaGiuridica FormaDaTipoStatoGiuridico(int IDTipoStatoGiuridico) {
    return IDTipoStatoGiuridico == 1 ? FormaGiuridica::Persona : FormaGiuridica::Organizzazione;
}

// The ORDER BY travels inside the condition text, so that among statuses sharing a description the
// lowest key decides. Nz turns "none found" into 0, which FormaDaTipoStatoGiuridico takes as an
// organisation.
int TipoStatoGiuridico(vlt::db::Connection &conn, const QString &descrizione) {
    return Nz(DLookup(conn, QStringLiteral("IDTipoStatoGiuridico"), QStringLiteral("StatiGiuridici"),
                      QStringLiteral("vlt_fold(Descrizione) = vlt_fold(?) ORDER BY IDStatoGiuridico"),
                      {descrizione}),
              0)
        .toInt();
}

FormaGiuridica FormaStatoGiuridico(vlt::db::Connection &conn, const QString &descrizione) {
    return FormaDaTipoStatoGiuridico(TipoStatoGiuridico(conn, descrizione));
}

DisposizioneIndirizzo DisposizionePerNazione(const QString &nazione) {
    return nazione == kItaly ? DisposizioneIndirizzo::Italia : DisposizioneIndirizzo::Estero;
}

// The layout decides most boxes, the window the rest. A foreign contact on the card shows the
// province and none of the other optional boxes; on a new-contact panel it shows none at all.
CampiIndirizzoVisibili CampiVisibili(PannelloContatto pannello, DisposizioneIndirizzo d, bool bloccato) {
    const bool italia = d == DisposizioneIndirizzo::Italia;
    CampiIndirizzoVisibili v;
    v.frazione = italia;
    v.codiceFiscale = italia;
    // The lock matters on the card alone: a locked Italian contact keeps its hamlet, tax code and
    // copy button but loses the town picker. The panels ignore bloccato.
    if (pannello == PannelloContatto::Scheda) {
        v.provincia = true;
        v.copiaCodFiscale = italia;
        v.selettoreComune = italia && !bloccato;
    } else {
        v.provincia = italia;
        v.selettoreComune = italia;
    }
    return v;
}

// The cases name every field and there is no default, so a compiler can warn when a field is added
// to the enum without a choice here. The return after the switch serves the fields left as typed.
Formattazione FormattazioneCampo(PannelloContatto pannello, CampoContatto campo, const QString &nazione) {
    switch (campo) {
    case CampoContatto::Cognome:
    case CampoContatto::Nome:
    case CampoContatto::Indirizzo:
        return Formattazione::InizialiMaiuscole;
    case CampoContatto::Comune:
    case CampoContatto::Frazione:
        return pannello == PannelloContatto::NuovoContatto ? Formattazione::InizialiMaiuscole
                                                           : Formattazione::Nessuna;
    case CampoContatto::Provincia:
        // A nation not yet chosen is also "not ITALY", so the province gets capitals until Italy
        // is picked. The nation is trimmed here, while DisposizionePerNazione compares it as it
        // stands.
        return pannello == PannelloContatto::NuovoContatto && nazione.trimmed() != kItaly
                   ? Formattazione::InizialiMaiuscole
                   : Formattazione::Nessuna;
    case CampoContatto::Email:
    case CampoContatto::PEC:
        return Formattazione::Minuscole;
    case CampoContatto::CodFiscale:
    case CampoContatto::PartitaIVA:
        return Formattazione::Maiuscole;
    case CampoContatto::PosizioneReferente:
    case CampoContatto::CognomeReferente:
    case CampoContatto::NomeReferente:
    case CampoContatto::TelefonoReferente:
    case CampoContatto::CellulareReferente:
        return pannello == PannelloContatto::Scheda ? Formattazione::InizialiMaiuscole
                                                    : Formattazione::Nessuna;
    case CampoContatto::EmailReferente:
        return pannello == PannelloContatto::Scheda ? Formattazione::Minuscole : Formattazione::Nessuna;
    case CampoContatto::CAP:
    case CampoContatto::Telefono:
    case CampoContatto::Fax:
    case CampoContatto::Note:
    case CampoContatto::SitoWeb:
        break;
    }
    return Formattazione::Nessuna;
}

// Works on the whole text of the box, not on the last letter typed, so text already there is
// reformatted too.
QString Formatta(Formattazione f, const QString &testo) {
    switch (f) {
    case Formattazione::InizialiMaiuscole:
        return InizialiMaiuscole(testo);
    case Formattazione::Minuscole:
        return testo.toLower();
    case Formattazione::Maiuscole:
        return testo.toUpper();
    case Formattazione::Nessuna:
        break;
    }
    return testo;
}

bool FormattazioneAutomatica(vlt::db::Connection &conn, int IDUtente) {
    return Nz(DLookup(conn, QStringLiteral("FormattazioneAutomatica"), QStringLiteral("Utenti"),
                      QStringLiteral("IDUtente = ?"), {IDUtente}),
              0)
               .toInt() != 0;
}

// Writes 1 or 0; FormattazioneAutomatica reads any value other than 0 as on.
void ImpostaFormattazioneAutomatica(vlt::db::Connection &conn, int IDUtente, bool attiva) {
    UpdateField(conn, QStringLiteral("Utenti"), QStringLiteral("FormattazioneAutomatica"), attiva ? 1 : 0,
                QStringLiteral("IDUtente = ?"), {IDUtente});
}

QString AvvisoCodiceFiscale(CampoContatto campo, const QString &testo, const QString &nazione) {
    // Letter case is ignored here but counts in DisposizionePerNazione: "Italy" gets this check
    // together with the foreign layout.
    if (testo.isEmpty() || nazione.toLower() != QLatin1String("italy"))
        return {};
    // Blanks are removed from a copy, so the text in the box stays as typed.
    QString codice = testo;
    codice.remove(QLatin1Char(' '));
    // A result of 0 means the code passes. Tax code and VAT number go through the same routine;
    // the field just selects the message, and a field other than PartitaIVA gets "0481".
    if (ControllaCodiceFiscale(codice) == 0)
        return {};
    return campo == CampoContatto::PartitaIVA ? QStringLiteral("0483") : QStringLiteral("0481");
}

// The return value says that a box was shown, not that the text was refused; the caller decides
// what follows.
bool MostraAvvisoCodiceFiscale(CampoContatto campo, const QString &testo, const QString &nazione) {
    const QString chiave = AvvisoCodiceFiscale(campo, testo, nazione);
    if (chiave.isEmpty())
        return false;
    vlt::dialogs::MsgBox(LeggiStringaLingua(chiave), vlt::dialogs::Exclamation,
                         LeggiStringaLingua(QStringLiteral("0014")));
    return true;
}

vlt::db::Recordset ElencoStatiGiuridici(vlt::db::Connection &conn) {
    return conn.query(
        QStringLiteral("SELECT IDStatoGiuridico, Descrizione FROM StatiGiuridici ORDER BY IDStatoGiuridico"));
}

vlt::db::Recordset ElencoNazioni(vlt::db::Connection &conn) {
    return conn.query(QStringLiteral("SELECT IDCountry, Name FROM Country ORDER BY IDCountry"));
}

// The order of the tests decides which message appears: with no legal status and a malformed
// e-mail the answer is "1056", and the e-mail is reported after the status has been filled in.
QString ErroreDatiNuovoContatto(vlt::db::Connection &conn, const DatiNuovoContatto &d) {
    if (d.StatoGiuridico.isEmpty())
        return QStringLiteral("1056");
    // The database is asked for the form just when the name is empty, to choose between the
    // surname message and the organisation one.
    if (vuoto(d.RagioneSociale))
        return FormaStatoGiuridico(conn, d.StatoGiuridico) == FormaGiuridica::Persona
                   ? QStringLiteral("1058")
                   : QStringLiteral("1060");
    // Both addresses are optional, so blanks pass. Trimming serves the check alone: the save
    // stores the text with the blanks typed around it.
    if (!vuoto(d.Email) && !VerificaEmail(d.Email.trimmed()))
        return QStringLiteral("1062");
    if (!vuoto(d.PEC) && !VerificaEmail(d.PEC.trimmed()))
        return QStringLiteral("1064");
    return {};
}

bool ControllaDatiNuovoContatto(vlt::db::Connection &conn, const DatiNuovoContatto &d) {
    const QString chiave = ErroreDatiNuovoContatto(conn, d);
    if (chiave.isEmpty())
        return true;
    vlt::dialogs::MsgBox(LeggiStringaLingua(chiave), vlt::dialogs::Exclamation,
                         LeggiStringaLingua(QStringLiteral("0014")));
    return false;
}

// The flag is both read and set. It changes only when a contact is found, so after an empty search
// the next call searches again with the data as then entered. The caller must set it back to false
// for the next contact.
QString ContattoSimileDaAvvisare(vlt::db::Connection &conn, const DatiNuovoContatto &d,
                                 bool &avvisoMostrato) {
    if (avvisoMostrato)
        return {};
    // These three fields are required for a search, though the town is not required for storing: a
    // contact without a town is saved with no similar-contact warning.
    if (d.StatoGiuridico.isEmpty() || d.RagioneSociale.isEmpty() || d.Comune.isEmpty())
        return {};
    const QString trovato = ContattoEsistente(conn, d.StatoGiuridico, d.RagioneSociale, d.Nome, d.Comune,
                                              d.Telefono, d.Fax, d.Email, d.PEC, d.CodFiscale, d.PartitaIVA);
    if (!trovato.isEmpty())
        avvisoMostrato = true;
    return trovato;
}

// The steps run from cheap to exclusive: open connection, texts that fit, then the write
// transaction with key, insert, search text and commit. An empty result means failure and the user
// has already been told, so callers need no message of their own.
QString SalvaNuovoContatto(vlt::db::Connection &conn, const DatiNuovoContatto &d) {
    static const QString luogo = QStringLiteral("SalvaNuovoContatto ");
    GuastoDB g;
    if (!ConnessioneAperta(conn, &g)) {
        MostraErrore(luogo, conn, g.numero, g.descrizione);
        return {};
    }
    // SQLite would store what the server refuses, and every entry using the
    // contact would fail later: the text goes in only when it fits.
    const QString nonAdatto = TestoNonAdattoAllaColonna(conn, QStringLiteral("Contatti"),
                                                        {{QStringLiteral("RagioneSociale"), d.RagioneSociale},
                                                         {QStringLiteral("Nome"), d.Nome},
                                                         {QStringLiteral("Indirizzo"), d.Indirizzo},
                                                         {QStringLiteral("Comune"), d.Comune},
                                                         {QStringLiteral("CAP"), d.CAP},
                                                         {QStringLiteral("Provincia"), d.Provincia},
                                                         {QStringLiteral("Frazione"), d.Frazione},
                                                         {QStringLiteral("Telefono"), d.Telefono},
                                                         {QStringLiteral("NumeroFax"), d.Fax},
                                                         {QStringLiteral("Email"), d.Email},
                                                         {QStringLiteral("PEC"), d.PEC},
                                                         {QStringLiteral("CodFiscale"), d.CodFiscale},
                                                         {QStringLiteral("PartIVA"), d.PartitaIVA},
                                                         {QStringLiteral("Note"), d.Note}});
    // This refusal comes before the transaction begins, so no write lock is held while the box is
    // open.
    if (!nonAdatto.isEmpty()) {
        vlt::dialogs::MsgBox(nonAdatto, vlt::dialogs::Exclamation,
                             LeggiStringaLingua(QStringLiteral("0014")));
        return {};
    }
    // The key is taken and used under one writer, so two computers never
    // store the same one.
    vlt::db::QueuedWriteTransaction t(conn);
    // A busy database means another writer kept its turn too long and gets the DB07 notice; other
    // causes go to the error box with the driver's text.
    if (!t.active()) {
        if (t.busy())
            MostraAvviso(QStringLiteral("DB07"));
        else
            MostraErrore(luogo, conn, conn.lastNativeError(), conn.lastError());
        return {};
    }
    const QString id =
        GeneraID(conn, QStringLiteral("Contatti"), QStringLiteral("IDContatto"), QStringLiteral("C"), 1, 8);
    // Returning here leaves the transaction without a commit.
    if (id.isEmpty())
        return {}; // reported by GeneraID
    // Null and invalid keys both become a plain empty QVariant, so a legal status or nation not
    // chosen is bound as Null.
    auto chiave = [](const QVariant &v) { return v.isNull() || !v.isValid() ? QVariant() : v; };
    // The values are matched by position with the 18 columns named in the INSERT. Note that the
    // two keys sit between Email and PEC, so a new column needs the same place in both lists.
    const QVariantList valori{id,
                              VuotoANull(d.RagioneSociale),
                              VuotoANull(d.Nome),
                              VuotoANull(d.Indirizzo),
                              VuotoANull(d.Comune),
                              VuotoANull(d.CAP),
                              VuotoANull(d.Provincia),
                              VuotoANull(d.Frazione),
                              VuotoANull(d.Telefono),
                              VuotoANull(d.Fax),
                              VuotoANull(d.Email),
                              chiave(d.IDStatoGiuridico),
                              chiave(d.IDCountry),
                              VuotoANull(d.PEC),
                              VuotoANull(d.CodFiscale),
                              VuotoANull(d.PartitaIVA),
                              VuotoANull(d.Note),
                              1};
    // The || chain stops at the first failure. The search text is updated after the insert because
    // it works on the row with this id, and before the commit so that contact and search text are
    // stored together.
    if (!EseguiComando(
            conn,
            QStringLiteral(
                "INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Indirizzo, Comune, CAP, "
                "Provincia, Frazione, Telefono, NumeroFax, Email, IDStatoGiuridico, IDCountry, PEC, "
                "CodFiscale, PartIVA, Note, IDUtente) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            valori, &g) ||
        !AggiornaTestoRicerca(conn, id) || !t.commit()) {
        // Just the insert fills g. When the search text or the commit fails, its description is
        // still empty and the error is taken from the connection.
        if (g.descrizione.isEmpty())
            g = {conn.lastNativeError(), conn.lastError()};
        MostraErrore(luogo, conn, g.numero, g.descrizione);
        return {};
    }
    return id;
}

// The outer trim removes the joining blank when one part is empty: "Alfa " with no first name
// gives "Alfa", not "Alfa ".
QString NomeContattoNuovo(const QString &ragioneSociale, const QString &nome) {
    return (ragioneSociale.trimmed() + QLatin1Char(' ') + nome.trimmed()).trimmed();
}

// The key arrives as text. An empty one or one like "12a" does not convert and returns false
// without a query; on a false return *c keeps what it held.
bool LeggiComune(vlt::db::Connection &conn, const QString &IDPaese, Comune *c) {
    bool numero = false;
    const qint64 id = IDPaese.trimmed().toLongLong(&numero);
    if (!numero)
        return false;
    vlt::db::Recordset rs =
        conn.query(QStringLiteral("SELECT Paese, CAP, Provincia FROM Paesi WHERE IDPaese = ?"), {id});
    if (!rs.isOpen() || rs.RecordCount() == 0)
        return false;
    rs.MoveFirst();
    // A Null CAP or province arrives as empty text, so the caller cannot tell it from a stored
    // empty one.
    c->Paese = rs.value(0).toString();
    c->CAP = rs.value(1).toString();
    c->Provincia = rs.value(2).toString();
    return true;
}
