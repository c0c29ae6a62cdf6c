#pragma once
// The values of one register entry that fill the printable templates (the
// entry label, the receipt and the word-processor bookmarks), the "[[key
// text]]" placeholders they stand under, and the templates read in pieces.

#include "platform/db/Connection.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// "[[" + the current language's text of the key + "]]".
QString SegnapostoModello(const QString &chiave);

// A stored value as template text: Null gives "", a date the short date
// (with the time when it has one), anything else its text as stored.
QString TestoValoreModello(const QVariant &v);

// The entry's Code 39 text for the barcode font: the identifier filled with
// "0" to 8 characters between the start and stop "*". False when the
// identifier is longer than 8 characters.
bool TestoCodiceBarre(const QString &IDProtocollo, QString *out);

// The one row of the entry's values: the entry, its types, the user who
// registered it, its case file, sector and main contact (every lookup may be
// missing). False (with errore) when the entry is not found or the read fails.
bool LeggiRigaValoriProtocollo(vlt::db::Connection &conn, qlonglong IDProtocollo, QVariantMap *riga,
                               QString *errore = nullptr);

// What the register window shows of its current entry.
struct CampiFinestraProtocollo {
    QString IDProtocollo;
    QString Email;
    QString IDContatto;
    QString ProtTitolario; // the classified number shown
    QString Collocazione;
};

struct ContestoModello {
    QString nomeUfficio;      // machine-wide setting; "" when unset
    bool codiceBarre = false; // the user's barcode option
    QStringList documenti;    // the documents list's items, in list order
    int IDUtente = 0;         // who prints: a case he may not see prints as none
};

// Keys of the label and of the receipt, in the order they are filled.
const QStringList &ChiaviEtichetta();
const QStringList &ChiaviRicevuta();

// The values the label and the receipt fill, by key, from the stored row and
// the window's fields. False (with errore) when the entry cannot be read or
// its barcode text cannot be made.
bool ValoriModelloFinestra(vlt::db::Connection &conn, const CampiFinestraProtocollo &campi,
                           const ContestoModello &contesto, QMap<QString, QString> *valori,
                           QString *errore = nullptr);

// Fills the "[[key text]]" placeholders of the given keys in one pass, exactly
// and case-sensitively: a value is never read again for placeholders, so a
// typed "[[...]]" prints as typed.
QString CompilaSegnaposti(const QString &testo, const QStringList &chiavi,
                          const QMap<QString, QString> &valori);

// The same; with html the values are escaped, so a value's markup characters
// print as text.
QString SostituisciSegnaposti(const QString &testo, const QStringList &chiavi,
                              const QMap<QString, QString> &valori, bool html);

// A label margin setting in whole millimetres: the number rounded half to
// even; 0 when the setting is empty or no number.
int MargineEtichetta(const QString &impostazione);

// A template read in pieces: its lines joined without line ends (LF, CR LF
// or CR), a piece handed out as soon as it passes 20000 characters, and the
// rest, maybe empty, as the last piece. UTF-8, else Windows-1252.
class LettoreModello {
public:
    static constexpr int kLunghezzaPezzo = 20000;
    // False (with errore) when the file cannot be read.
    bool apri(const QString &path, QString *errore = nullptr);
    // The next piece; false when the last one was handed out.
    bool prossimoPezzo(QString *pezzo);

private:
    QStringList m_righe;
    int m_pos = 0;
    bool m_finito = true;
};

// The 34 bookmark values of a word-processor document made from the entry's
// template, from what the register window shows.
struct CampiDocumentoProtocollo {
    QString IDProtocollo, NumProtocollo, ProtTitolario; // ProtTitolario "" when not shown
    QString DataProtocollo, DataDocumento, Note, Oggetto, MittenteDestinatario, Indirizzo, Nazione, Comune,
        CAP, Provincia, Frazione, NumProtocolloSecondario, Costo, Email, IDContatto;
    QString TipoCorrispondenza, TipoDocumento, Settore; // the combo boxes' texts
    bool entrata = true;
    QString UserID; // the user label
    // The recipients list when shown (more than one row); else the entry's own boxes.
    struct Destinatario {
        QString nome, indirizzo, cap, comune, provincia;
    };
    bool destinatariVisibili = false;
    QList<Destinatario> destinatari;
    int IDUtente = 0; // who makes the document: a case he may not see fills as none
};
// Values by key; a key whose value cannot be made is left out, so its
// bookmark keeps the template's text.
QMap<QString, QString> ValoriSegnalibriProtocollo(vlt::db::Connection &conn,
                                                  const CampiDocumentoProtocollo &c);
