#pragma once
// Operations-log summaries of a register entry: what an edit changed, and a
// full description of an entry being deleted. Both read a snapshot of the
// entry's values that the register window fills, and hand back rows to write
// once the save or the deletion has succeeded.

#include "core/register/LogRows.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

// A further sender or recipient as the entry window lists it.
struct DestinatarioProtocollo {
    QString Nome;
    QString Indirizzo;
    QString Comune;
    QString CAP;
    QString Provincia;
    QString Frazione;
    QString Nazione;
};

// The values of a register entry as the entry window shows them (texts as
// they stand in its boxes).
struct ValoriProtocollo {
    int IDProtocollo = 0;
    QString NumProtocollo;
    QString DataProtocollo;
    QString EntrataUscita; // "1" incoming, anything else outgoing
    QString DataDocumento;
    QString Oggetto;
    QString Note;
    QString MittenteDestinatario;
    QString Indirizzo;
    QString Comune;
    QString CAP;
    QString Provincia;
    QString Frazione;
    QString Nazione;
    QString Email;
    QString NumProtocolloSecondario;
    QString NoteAnnullamento;
    QString IDTitolo;
    QString IDClasse;
    QString IDSottoClasse;
    QString Collocazione; // classification text
    QString TipoCorrispondenza;
    QString TipoDocumento;
    QString Settore;
    // The case file as "title - key": the case combo's text, and the text
    // box shown in its place while the combo is hidden.
    QString Pratica;
    bool PraticaVisibile = true;
    QString PraticaCasella;
    // The list of further senders or recipients: shown or not, and its rows
    // (the first is the main contact).
    bool DestinatariVisibili = false;
    QList<DestinatarioProtocollo> Destinatari;
    // Names of the entry's documents, in the order the window lists them.
    QStringList FileDocumenti;

    bool entrata() const { return EntrataUscita == QLatin1String("1"); }
    QString valorePratica() const { return PraticaVisibile ? Pratica : PraticaCasella; }
};

// Call before an edited entry is written back, while the database still
// holds its old values: compares them with the new ones and returns the rows
// (changes, cancellation note) to write once the save succeeded. Nothing is
// read while the operations log is off.
RigheLogInSospeso RilevaEMemorizzaModificheProtocollo(vlt::db::Connection &c, int IDProtocollo,
                                                      const ValoriProtocollo &nuovi);

// The same without a box, for a caller holding the write lock: false with
// the reason in *errore. prima: the entry as the edit found it; a field the
// clerk did not change is not his change to log.
bool RilevaModificheProtocollo(vlt::db::Connection &c, int IDProtocollo, const ValoriProtocollo &v,
                               RigheLogInSospeso *righe, QString *errore,
                               const ValoriProtocollo *prima = nullptr);

// Call before an entry is deleted: the row describing it, written once the
// deletion succeeded, after which the entry's earlier rows lose their link.
RigheLogInSospeso SalvaDatiProtocolloInLog(const ValoriProtocollo &v);
