#pragma once
// The message one recipient receives, built as bytes ready for the SMTP
// transfer: encoded headers, the text, the attachments in list order.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// A header value on one line: CR, LF and the other control characters become
// blanks, so no value can start a header of its own.
QString PulisciIntestazione(const QString &value);

// The bare address of "addr" or "Name <addr>", trimmed; empty when what is
// left is not one usable address (blanks, control characters, brackets,
// separators, a leading "-", no "@").
QString IndirizzoNudo(const QString &text);

// The display name of "Name <addr>"; empty for a bare address.
QString NomeIndirizzo(const QString &text);

// ";"-separated recipients in the order written, empty parts skipped, each
// trimmed (the server refuses an address with blanks around it).
QStringList DividiDestinatari(const QString &text);

// Whether a send may start: the sender one usable address, the recipients at
// least one, each of them usable.
enum class IndirizziInvio { Validi, MittenteNonValido, DestinatariNonValidi };
IndirizziInvio ControllaIndirizziInvio(const QString &mittente, const QString &destinatari);

struct DatiMessaggio {
    QString Mittente;     // "addr" or "Name <addr>"
    QString Destinatario; // one recipient
    QString Oggetto;
    QString Testo;
    QStringList Allegati; // full paths, in list order
    QDateTime Data;       // now when not set
};

struct MessaggioComposto {
    QByteArray bytes; // CRLF line ends
    QString errore;   // an attachment that cannot be read, a bad address
    bool ok() const { return errore.isEmpty(); }
};

MessaggioComposto ComponiMessaggio(const DatiMessaggio &dati);
