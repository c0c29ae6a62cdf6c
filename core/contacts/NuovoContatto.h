#pragma once
// The rules of every window that enters a contact: the quick new-contact
// dialog, the contacts card and the recipients editor's new-contact panel all
// call these, and show what they decide. Person or organisation, the address
// layout by nation, capitals while typing, the tax-code and VAT warning, the
// checks before storing, the similar-contact search and the insert with its
// new key.

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QString>
#include <QVariant>

// ---- Person or organisation -------------------------------------------------

enum class FormaGiuridica { Persona, Organizzazione };

// The one rule, for the name boxes, the checks, the similar-contact search and
// the warning alike: a legal status of type 1 is a person (surname and first
// name); any other type, and a status not found (0), an organisation (one
// name box).
FormaGiuridica FormaDaTipoStatoGiuridico(int IDTipoStatoGiuridico);
// IDTipoStatoGiuridico of the legal status shown as descrizione (compared
// without case); 0 when there is none.
int TipoStatoGiuridico(vlt::db::Connection &conn, const QString &descrizione);
FormaGiuridica FormaStatoGiuridico(vlt::db::Connection &conn, const QString &descrizione);

// ---- Address layout ---------------------------------------------------------

enum class DisposizioneIndirizzo { Italia, Estero };
// Italian only for the nation text exactly "ITALY" (letter case and blanks count).
DisposizioneIndirizzo DisposizionePerNazione(const QString &nazione);

// The windows that lay an address out: the contacts card keeps the province
// abroad and has the button that copies the VAT number into the tax code; the
// new-contact panels hide the province abroad.
enum class PannelloContatto { Scheda, NuovoContatto };

// What a layout shows beyond the boxes every layout shows. Hidden boxes keep
// their text, and it is stored.
struct CampiIndirizzoVisibili {
    bool frazione = false;
    bool codiceFiscale = false;
    bool provincia = false;
    bool copiaCodFiscale = false;
    bool selettoreComune = false; // the town picker in place of the town box
};
// bloccato: the card's boxes are locked (a contact only shown): no picker.
CampiIndirizzoVisibili CampiVisibili(PannelloContatto pannello, DisposizioneIndirizzo d,
                                     bool bloccato = false);

// ---- Capitals while typing --------------------------------------------------

enum class CampoContatto {
    Cognome, // surname or organisation name
    Nome,
    Indirizzo,
    Comune,
    CAP,
    Provincia,
    Frazione,
    Telefono,
    Fax,
    Email,
    PEC,
    CodFiscale,
    PartitaIVA,
    Note,
    SitoWeb,
    // a referent's boxes on the contacts card
    PosizioneReferente,
    CognomeReferente,
    NomeReferente,
    TelefonoReferente,
    CellulareReferente,
    EmailReferente,
};

enum class Formattazione { Nessuna, InizialiMaiuscole, Minuscole, Maiuscole };

// How a box is formatted while typing, when the user's automatic formatting is
// on. The card formats its name, address and referent boxes; the new-contact
// panels also the town and hamlet, and the province for a nation other than
// "ITALY" (trimmed).
Formattazione FormattazioneCampo(PannelloContatto pannello, CampoContatto campo, const QString &nazione);
// The text so formatted; the length never changes for Latin letters, so the
// caret stays where it was.
QString Formatta(Formattazione f, const QString &testo);

// The user's automatic formatting switch (Utenti.FormattazioneAutomatica);
// false when it is not set or cannot be read.
bool FormattazioneAutomatica(vlt::db::Connection &conn, int IDUtente);
// Stores the switch at once; failures are reported.
void ImpostaFormattazioneAutomatica(vlt::db::Connection &conn, int IDUtente, bool attiva);

// ---- Tax code and VAT number ------------------------------------------------

// The warning for a tax code ("0481") or VAT number ("0483") as it leaves its
// box, or empty: only a box that is not empty, for a nation that is "italy" in
// any letter case, whose text with its blanks removed fails
// ControllaCodiceFiscale (eleven digits, or a personal code, omocodic ones
// included). Only a warning: the text may still be stored.
QString AvvisoCodiceFiscale(CampoContatto campo, const QString &testo, const QString &nazione);
// Shows that warning (exclamation, title "0014") when there is one; true when shown.
bool MostraAvvisoCodiceFiscale(CampoContatto campo, const QString &testo, const QString &nazione);

// ---- The contact being entered ----------------------------------------------

struct DatiNuovoContatto {
    QString StatoGiuridico;    // the legal status as shown
    QVariant IDStatoGiuridico; // its key; Null when none is chosen
    QString RagioneSociale;    // surname or organisation name
    QString Nome;
    QString Nazione;    // the nation as shown
    QVariant IDCountry; // its key; Null when none is chosen
    QString Indirizzo, Comune, CAP, Provincia, Frazione;
    QString Telefono, Fax, Email, PEC, CodFiscale, PartitaIVA, Note;
};

// The lists of the two combos, key first, then the text, in key order.
vlt::db::Recordset ElencoStatiGiuridici(vlt::db::Connection &conn);
vlt::db::Recordset ElencoNazioni(vlt::db::Connection &conn);

// The key of the message of the first check d fails, empty when it may be
// stored: "1056" no legal status; "1058" no surname (person) or "1060" no name
// (organisation), blanks counting as empty; "1062" an e-mail or "1064" a
// certified e-mail that is not empty and lacks "@" or ".".
QString ErroreDatiNuovoContatto(vlt::db::Connection &conn, const DatiNuovoContatto &d);
// The same check showing its message (exclamation, title "0014"); true when
// d may be stored.
bool ControllaDatiNuovoContatto(vlt::db::Connection &conn, const DatiNuovoContatto &d);

// The stored contact the user should be warned about before d is stored, or
// empty. Searched only while avvisoMostrato is false and the legal status, the
// name and the town are filled (a box of blanks counts as filled); a contact
// found sets avvisoMostrato, so each contact entered is warned about once.
QString ContattoSimileDaAvvisare(vlt::db::Connection &conn, const DatiNuovoContatto &d, bool &avvisoMostrato);

// Stores d as a new contact under a new key ("C" and seven digits) taken in the
// same write transaction. Optional texts of blanks only are stored as Null,
// others exactly as typed; IDUtente is 1. The key, or empty after a failure
// reported as "SalvaNuovoContatto" (nothing stored).
QString SalvaNuovoContatto(vlt::db::Connection &conn, const DatiNuovoContatto &d);

// The name a new contact is handed over with: surname or organisation name and
// first name, each trimmed, joined by a blank, trimmed again.
QString NomeContattoNuovo(const QString &ragioneSociale, const QString &nome);

// ---- Town picker -------------------------------------------------------------

struct Comune {
    QString Paese, CAP, Provincia;
};
// The municipality of Paesi with that key; false when there is none (or the
// key is not a number).
bool LeggiComune(vlt::db::Connection &conn, const QString &IDPaese, Comune *c);
