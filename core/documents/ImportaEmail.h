#pragma once
// Filling a new register entry from a dropped e-mail message, and the
// certified-mail receipts that set the delivery state of the entry whose
// message they acknowledge.

#include "platform/db/Connection.h"

#include <QDate>
#include <QString>

// The text of a message file: NUL and 0xFF bytes dropped (the transport
// headers of .msg files are UTF-16), read as UTF-8 when valid, else Latin-1.
QString TestoMessaggio(const QByteArray &raw);

// The value of header nome (in any case) in the message's header block,
// which ends at the first empty line: the rest of the line where it first
// stands at a line start (never inside a longer header name), with the
// folded lines that follow it joined (a fold's tab read as a blank),
// trimmed; a line ends at LF or CR LF. Encoded words stay as written. Empty
// when the header is missing.
QString LeggiIntestazione(const QString &testo, const QString &nome);

// The header values an import reads.
struct RicevutaPEC {
    bool certificata = false; // "X-Trasporto: posta-certificata"
    QString Subject, From, To, ReplyTo;
    QString RiferimentoMessageID; // X-Riferimento-Message-ID
    QString Ricevuta;             // X-Ricevuta
    QString MessageID;
    QString Date; // as written
    QDate data;   // ConvertiDataEmail's, when it is a date

    // The sender: a certified message's Reply-To when it differs from From.
    QString Mittente() const;
    bool eRicevuta() const { return !Ricevuta.isEmpty() && !RiferimentoMessageID.isEmpty(); }
    // No header was found: an empty, binary or broken file.
    bool senzaIntestazioni() const;
};

RicevutaPEC LeggiRicevutaPEC(const QString &testo);

// The delivery state (StatoProtocollo code 1-8) a receipt type selects: every
// "-" a blank, lower case, then equal to a row's words; 0 for any other text.
int StatoDaRicevuta(const QString &tipo);

enum class EsitoRicevuta {
    NonRicevuta,      // not a receipt: nothing to do
    Aggiornata,       // the entry's state was written
    TipoSconosciuto,  // a receipt type of no row: nothing written
    NessunProtocollo, // no entry carries the message: nothing written
    Rifiutata,        // the user may not see the entry: nothing written, errore says so
    Fallita,          // the write failed: nothing written
};

struct RisultatoRicevuta {
    EsitoRicevuta esito = EsitoRicevuta::NonRicevuta;
    int IDProtocollo = 0;
    int IDStatoProtocollo = 0;
    QString errore;
};

// Writes the state of the entry whose IDSpedizione is the receipt's
// reference (one statement: written whole or not at all), when user
// idUtente (0: a routine of the program) may see that entry.
RisultatoRicevuta AggiornaStatoDaRicevuta(vlt::db::Connection &conn, const RicevutaPEC &r, int idUtente = 0);

// The contact of an address: the contact whose Email or PEC it is, replaced
// by the contact of a referent whose Email it is; letter case aside.
struct ContattoDaEmail {
    bool trovato = false;
    QString IDContatto, MittenteDestinatario, Indirizzo, Comune, Provincia, CAP, Frazione, Nazione;
};
ContattoDaEmail CercaContattoDaEmail(vlt::db::Connection &conn, const QString &indirizzo);

// What a message puts into the new entry.
struct DatiDaMessaggio {
    QDate DataDocumento; // invalid: left as it was
    QString Oggetto;
    QString CodiceSpedizione;       // first 100 characters of Message-ID
    QString IDSpedizione;           // certified messages only
    QStringList tipiCorrispondenza; // the type names to pick, in lower case
    bool uscita = false;            // outgoing (the option stays)
    QString indirizzo;              // To when outgoing, else the sender
    QString statoProtocollo;        // "Inviato", "Ricevuto" or "" (ordinary messages)
};
// A message that yields no subject (a broken, empty or binary file) leaves the
// subject the clerk typed, oggettoDigitato; one that yields no header at all
// also leaves the typed shipping code, codiceDigitato, and names no
// correspondence type, so the one chosen stays.
DatiDaMessaggio DatiPerProtocollo(const RicevutaPEC &r, bool uscitaScelta,
                                  const QString &oggettoDigitato = {}, const QString &codiceDigitato = {});
