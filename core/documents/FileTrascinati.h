#pragma once
// Files and messages dropped on a record's documents folder: copied by the
// program itself into the folder shown, then processed one by one in the
// order written (message import, attachments, fingerprint, log line).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct EsitoTrascinamento {
    bool cartellaRifiutata = false; // a folder among the items: nothing written
    QStringList scritti;            // full paths written, in the order dropped
    QStringList falliti;            // names that could not be copied (sources untouched)
};

// Copies the dropped files (never folders) and writes the dropped messages
// (message/rfc822 data) under free names "Messaggio.eml", "Messaggio(n).eml".
// A file already in the folder is replaced only when sostituisci(name) says
// yes; a file dropped on its own folder is left alone.
EsitoTrascinamento CopiaTrascinati(const QStringList &percorsi, const QList<QByteArray> &messaggi,
                                   const QString &destinazione,
                                   const std::function<bool(const QString &nome)> &sostituisci);

struct OpzioniElaborazione {
    bool nuovoProtocollo = false; // no number yet: messages fill the entry
    bool estraiAllegati = false;  // EstraiAllegatiDaEmail
    bool impronta = false;        // RegistrazioneImpronta
    QString cartellaAllegati;     // where attachments go (the record's root folder)
};

struct EsitoElaborazione {
    QString righeLog;      // one line per file, newest first, joined by CR LF
    int file = 0;          // files processed
    QString primaImpronta; // fingerprint of the first file fingerprinted
    QStringList allegati;  // attachments saved (never imported themselves)
};

// importa(path, text) is called for each message file of a new entry, with
// the message's text (TestoMessaggio of its bytes).
EsitoElaborazione ElaboraFileNuovi(const QStringList &scritti, const OpzioniElaborazione &o,
                                   const std::function<void(const QString &, const QString &)> &importa);

// The file-operation text of the operations log: K1, K2, the direction word
// ("0103" incoming when entrataUscita is "1", else "0104") and "0108" with
// [D] the date; then [F] the names and [P] the number.
QString TestoOperazioneFile(const QString &K1, const QString &K2, const QString &nomi,
                            const QString &entrataUscita, const QString &data, const QString &numero);
