#pragma once
// The rules every e-mail route shares: which addresses an entry's contacts
// give, the subject, and which route the signed-in user takes.

#include <QList>
#include <QPair>
#include <QString>

namespace vlt::db {
class Connection;
}

// What of an entry the rules read, as the register shows it.
struct DatiProtocolloEmail {
    QString EntrataUscita; // "1" incoming, "2" outgoing
    QString IDContatto;
    QString MittenteDestinatario;
    QString TipoCorrispondenza;
    // Further senders and recipients (key, name), in list order; only read
    // when the list is shown.
    QList<QPair<QString, QString>> AltriDestinatari;
    bool ListaDestinatariVisibile = false;
    QString Email; // the entry's own address
    QString Oggetto;
    QString NumProtocollo;
    QString ProtTitolario;
    bool ProtTitolarioVisibile = false;
    QString DataProtocollo;
};

struct IndirizziDestinatari {
    QString IndirizziDestinatari;   // ";"-joined
    QString ContattiSenzaIndirizzo; // one name a line, CR LF after each
    bool ChiediDestinatari = false; // not outgoing: ask "0542" and offer the chooser
};

bool TipoCorrispondenzaCertificato(const QString &tipo);

// The contact's address for the type: PEC or Email first, the other after;
// empty when neither is usable.
QString IndirizzoContatto(vlt::db::Connection &conn, const QString &IDContatto, bool certificato);

// The addresses of an outgoing entry's contacts. The mail-program routes pass
// senzaContattoSalta: an entry without a main contact then gives nothing.
IndirizziDestinatari RaccogliIndirizziDestinatari(vlt::db::Connection &conn, const DatiProtocolloEmail &d,
                                                  bool senzaContattoSalta);

// The subject; with the protocol number when the user asked for it. dataOvunque
// replaces "[D]" over the whole subject (the send dialog), else only in the
// protocol part.
QString ComponiOggettoEmail(const DatiProtocolloEmail &d, bool NumProtocolloInEmail, bool dataOvunque = false,
                            const QString &oggetto = QString());

enum class PercorsoEmail { ClientPredefinito, SMTP, ProgrammaPosta };

// The user's route, read anew: SMTP wins when both flags are on; a row or flag
// that cannot be read counts as off.
PercorsoEmail LeggiPercorsoEmail(vlt::db::Connection &conn, int IDUtente);

// The user's option to put the protocol number into the subject, read anew.
bool NumProtocolloInEmailUtente(vlt::db::Connection &conn, int IDUtente);

// The server name of the options, trimmed ("" when SMTP cannot be used).
QString ServerSMTP(vlt::db::Connection &conn);
