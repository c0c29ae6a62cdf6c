#pragma once
// What saving, deleting and annulling one register entry checks and writes,
// free of windows: the entry panel gathers its boxes into these structures,
// shows what comes back and moves the focus.

#include "core/register/NumerazioneProtocolli.h"
#include "core/register/RigheDestinatari.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// The field a refused save sends the user back to.
enum class CampoProtocollo {
    Nessuno,
    DataProtocollo,
    TipoCorrispondenza,
    TipiDocumento,
    DataDocumento,
    EntrataUscita,
    Oggetto,
    MittenteDestinatario,
    Email,
    FileAssociati, // the focus stays where it was
    Titolario,
};

// The entry's values as its boxes hold them.
struct BozzaProtocollo {
    QString DataProtocollo;
    QString TipoCorrispondenza; // text of the combo
    QString TipoDocumento;      // text of the combo
    QString DataDocumento;
    QString EntrataUscita; // "1" incoming, "2" outgoing
    QString Oggetto;
    QString MittenteDestinatario;
    QString Email;
    QString IDTitolo;
    QString IDClasse;
    QString IDSottoClasse;
    int NumeroDocumenti = 0; // items in the documents list
};

// Options of the signed-in user and the state of the window that the checks read.
struct RegoleSalvataggio {
    bool FileAssociatoObbligatorio = false;
    bool TitolarioObbligatorio = false;
    bool TitolarioVisibile = false; // the filing-scheme tree is shown
};

// Empty key: the entry passes.
struct RifiutoProtocollo {
    QString chiave; // language key of the message
    CampoProtocollo campo = CampoProtocollo::Nessuno;
    bool rifiutato() const { return !chiave.isEmpty(); }
};

// The required fields, in their fixed order: the first that fails decides.
RifiutoProtocollo ControllaCampiObbligatori(const BozzaProtocollo &b, const RegoleSalvataggio &r);

// A new entry dated before the year's last entry of its sequence: the message
// to show (empty when the date passes, also when the dates need not follow
// the numbers).
QString ControllaDataNuovoProtocollo(vlt::db::Connection &c, const QString &dataProtocollo,
                                     const SerieProtocollo &serie, bool nonSequenziale);
// The message of a new entry dated before `ultima`, the last of its sequence.
QString MessaggioDataNuovoProtocollo(const QString &dataProtocollo, const QDate &ultima);
// A refused date: the message and the title of its box (empty text: passes).
struct RifiutoData {
    QString testo;
    QString titolo;
    bool rifiutato() const { return !testo.isEmpty(); }
};
// An edited entry: its date must stay in its year (always) and between the
// neighbours' dates (unless the dates need not follow the numbers). The year
// is tried first: a neighbour bound may stand for the year's first or last day.
RifiutoData ControllaDataProtocolloModificato(const QString &dataProtocollo, const QString &precedente,
                                              const QString &successivo, const QString &inModifica,
                                              bool nonSequenziale);

// Only the highest IDProtocollo of its calendar year may be deleted. A read
// that fails is reported (the short box) and answers no.
bool ProtocolloEliminabile(vlt::db::Connection &c, int IDProtocollo, const QVariant &dataProtocollo);
// The same without a box: false with the failure in *g, never an answer.
bool LeggiProtocolloEliminabile(vlt::db::Connection &c, int IDProtocollo, const QVariant &dataProtocollo,
                                bool *eliminabile, GuastoDB *g);
// The entry has notification rows.
bool ProtocolloHaNotifiche(vlt::db::Connection &c, int IDProtocollo);
bool LeggiProtocolloHaNotifiche(vlt::db::Connection &c, int IDProtocollo, bool *notifiche, GuastoDB *g);
// The rows that hang on an entry (notifications, further recipients), removed
// in the caller's transaction together with the entry's row.
bool EliminaCollegamentiProtocollo(vlt::db::Connection &c, int IDProtocollo, QString *errore);

// The cancellation note: the reason, a line break and the stamp of the day
// and of the user.
QString NotaAnnullamento(const QString &motivo, const QDate &oggi, const QString &utente);

// The log line of a new entry; documents named last listed first.
QString RigaLogNuovoProtocollo(const QString &entrataUscita, const QString &dataProtocollo,
                               const QString &numProtocollo, const QStringList &documenti);

// What the save of a new entry writes after its row, inside the same write
// transaction.
struct ScrittureNuovoProtocollo {
    // Further senders or recipients waiting for the entry, as the recipients
    // editor left them, and the entry as shown (the log row of a changed
    // entry names it); taken before the save, never read while it holds
    // the lock.
    QList<clsDestinatari> destinatari;
    ProtocolloDestinatari protocollo;
    // Users to notify, with their reminder time (null: none).
    QList<QPair<int, QDateTime>> utentiDaSegnalare;
    int IDUtenteSegnalante = 0;
};

// Numbers the row just written and writes what hangs on it. False with the
// reason: the caller rolls everything back and keeps the typed values.
bool CompletaNuovoProtocollo(vlt::db::Connection &c, int IDProtocollo, const ScrittureNuovoProtocollo &s,
                             int *numero, QString *errore);

// What hangs on a numbered new entry (its further senders and recipients,
// the users notified), written as CompletaNuovoProtocollo writes it.
bool MemorizzaCollegatiNuovoProtocollo(vlt::db::Connection &c, int IDProtocollo,
                                       const ScrittureNuovoProtocollo &s, QString *errore);
