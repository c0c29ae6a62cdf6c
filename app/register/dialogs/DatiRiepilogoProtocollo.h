#pragma once
// What the read-only entry summary shows, read without widgets: the entry's
// fields, its further senders or recipients and the rules of its documents
// list (extension keys, shown names, sizes).

#include <QList>
#include <QString>
#include <QVariant>

namespace vlt::db {
class Connection;
}

struct RigaDestinatario {
    QString MittenteDestinatario, Indirizzo, Comune, CAP, Provincia, Frazione, Nazione;
};

struct DatiRiepilogoProtocollo {
    bool trovato = false;
    QString NumProtocollo, DataProtocollo, TipoCorrispondenza, TipoDocumento, DataDocumento, Note, Oggetto;
    QString Contatto; // name, " - ", town
    RigaDestinatario contattoPrincipale;
    QString Pratica, UserID, Settore, FileAssociato;
    bool entrata = false; // EntrataUscita = 1; anything else counts as outgoing
};

// The entry of that key; trovato false when there is none (or on failure).
// Sector, types, user and case file are optional: an entry without one of
// them is still shown. A case user IDUtente may not see shows no title.
DatiRiepilogoProtocollo LeggiDatiRiepilogoProtocollo(vlt::db::Connection &conn, qint64 IDProtocollo,
                                                     int IDUtente);

// The rows of the further-recipients list: the entry's own main contact first
// (when it has a name), then the stored further senders or recipients.
QList<RigaDestinatario> RigheDestinatariMultipli(vlt::db::Connection &conn, qint64 IDProtocollo,
                                                 const RigaDestinatario &contattoPrincipale,
                                                 bool *ok = nullptr);

// The key of a file's icon: the part after the last "."; for a shortcut
// "x.doc.lnk" it is "lnk.doc". Empty when the name has no ".".
QString ChiaveEstensioneFile(const QString &nome);
// The name shown: without "." and the extension key (the whole name when it
// has no ".").
QString NomeFileMostrato(const QString &nome);
// "0 KB", "1 KB" below 1024 bytes, else whole kilobytes, one more when the
// remainder is 200 bytes or more, with digit grouping.
QString FormatFileDimension(qint64 bytes);
