#pragma once
// Notifications between users: the rows of DettaglioProtocolliUtenti (about
// register entries) and DettaglioPraticheUtenti (about case files), their
// stores, read state, reminders and the queries of the notification lists.
// The due count and the received lists read the same FROM, so a notification
// the check announces is one the user can see and mark read.

#include "platform/db/Connection.h"
#include "platform/db/SqlCondition.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>

class collUtenti;

enum class TipoNotifica { Protocollo, Pratica };

// Table and record column of a kind ("DettaglioProtocolliUtenti", "IDProtocollo").
QString TabellaNotifiche(TipoNotifica tipo);
QString ColonnaRecordNotifiche(TipoNotifica tipo);

// --- Stores -----------------------------------------------------------------

// Users chosen while an entry or a case file is being inserted, with the
// reminder and (case files only) the priority to give them; stored in the
// record's own save and emptied after it and on every abandon.
struct SegnalazioniInSospeso {
    QList<int> utenti; // in the order ticked, each once
    QDateTime DataAvviso;
    int Priorita = 0; // 0 none, 1 to 4
    void Aggiungi(int IDUtente);
    void Togli(int IDUtente);
    bool Contiene(int IDUtente) const { return utenti.contains(IDUtente); }
    void Svuota();
};

// Writes one row per pending user, each with a new key. Runs inside the
// caller's write transaction (the record's save): the keys are taken there,
// so two programs never give the same one. False with the reason.
bool MemorizzaUtentiDestinatari(vlt::db::Connection &c, int IDProtocollo, const SegnalazioniInSospeso &s,
                                int IDUtenteSegnalante, QString *errore,
                                const QDateTime &adesso = QDateTime::currentDateTime());
bool MemorizzaUtentiDestinatariPratica(vlt::db::Connection &c, int IDPratica, const SegnalazioniInSospeso &s,
                                       int IDUtenteSegnalante, QString *errore,
                                       const QDateTime &adesso = QDateTime::currentDateTime());

// Whether any notification names the case (any sender, read or not): the
// case window then offers to show them.
bool PraticaConNotifiche(vlt::db::Connection &c, int IDPratica);

// The entry's pending users as the register keeps them (reminder of each).
SegnalazioniInSospeso SegnalazioniDaCollezione(const collUtenti &utenti);

// A tick on a stored record: one row written at once in its own write
// transaction, with its line in the operations log for entries. The new key,
// 0 on failure (errore says why). A sender who may no longer see the record
// (0: a routine of the program) writes nothing: *rifiutato is set and errore
// holds the message (VZ01).
int MemorizzaUtenteDestinatario(vlt::db::Connection &c, TipoNotifica tipo, int IDRecord, int IDUtente,
                                int IDUtenteSegnalante, QString *errore,
                                const QDateTime &adesso = QDateTime::currentDateTime(),
                                bool *rifiutato = nullptr);
// An untick by user IDUtente: deletes that row, refused as above when he may
// no longer see its record. A key of no row deletes nothing and succeeds.
bool EliminaUtenteDestinatario(vlt::db::Connection &c, TipoNotifica tipo, int IDDettaglio, int IDUtente,
                               QString *errore, bool *rifiutato = nullptr);

// --- Read state and reminders --------------------------------------------------

// Marks one row read (DataLettura now) or unread (DataLettura emptied), in
// the write turn; false when it failed (c's last failure says why). A key of
// no row changes nothing and is no failure.
bool SegnaProtocolloComeLetto(vlt::db::Connection &c, int IDDettaglio,
                              const QDateTime &adesso = QDateTime::currentDateTime());
bool SegnaProtocolloComeNonLetto(vlt::db::Connection &c, int IDDettaglio);
bool SegnaPraticaComeLetta(vlt::db::Connection &c, int IDDettaglio,
                           const QDateTime &adesso = QDateTime::currentDateTime());
bool SegnaPraticaComeNonLetta(vlt::db::Connection &c, int IDDettaglio);

// Sets (a valid time) or empties (null) the reminder of the given rows.
bool ImpostaDataAvviso(vlt::db::Connection &c, TipoNotifica tipo, const QList<int> &chiavi,
                       const QDateTime &avviso);
// The reminder of one notification a window showed as `mostrato` (its text,
// as TestoAvviso writes it), written only while the stored reminder still
// reads so (or already as the new one): compared under the write turn, so
// that one another computer set meanwhile is never overwritten unseen.
// *ora receives the stored reminder when it was changed elsewhere.
enum class EsitoAvviso { Scritto, CambiatoAltrove, NonScritto };
EsitoAvviso ImpostaDataAvvisoMostrata(vlt::db::Connection &c, TipoNotifica tipo, int chiave,
                                      const QString &mostrato, const QDateTime &avviso, QDateTime *ora);
// Sets or empties a case notification's priority (0 empties it).
bool ImpostaPriorita(vlt::db::Connection &c, int IDDettaglio, int priorita);

// OK of the notify dialog on a stored record: the reminder (and a case's
// priority, 0 empties it) of every unread notification this sender made
// about the record, also those made before this opening. Refused as a tick
// when he may no longer see the record: nothing written, *rifiutato set.
bool DataAvvisoInNotifica(vlt::db::Connection &c, TipoNotifica tipo, int IDRecord, int IDUtenteSegnalante,
                          const QDateTime &avviso, int priorita = 0, QString *errore = nullptr,
                          bool *rifiutato = nullptr);

// The stored reminder text read back as a time (null when empty or not a date).
QDateTime LeggiDataAvviso(const QVariant &v);
// The reminder as the boxes show it (time left out at midnight); empty for none.
QString TestoAvviso(const QDateTime &t);

// --- One record's notifications (the notify dialogs) -----------------------------

struct NotificaRecord {
    int IDDettaglio = 0;
    int IDUtente = 0; // recipient
    int IDUtenteSegnalante = 0;
    QString Segnalante;   // UserID, empty for a deleted user
    QString Destinatario; // UserID, empty for a deleted user
    QDateTime DataOraSegnalazione;
    QDateTime DataAvviso;
    bool Letto = false;
    QDateTime DataLettura;
};

// Every notification of the record, by any sender, oldest first.
QList<NotificaRecord> NotificheDelRecord(vlt::db::Connection &c, TipoNotifica tipo, int IDRecord,
                                         bool *ok = nullptr);

struct UtenteNotificabile {
    int IDUtente = 0;
    QString Nome, Cognome, UserID;
    bool VisualizzaSoloPropri = false;
};
// Every user, the signed-in one included, by UserID.
QList<UtenteNotificabile> UtentiNotificabili(vlt::db::Connection &c, bool *ok = nullptr);

// --- Notification lists ---------------------------------------------------------

enum class VistaNotifiche { Ricevute, Inviate };
enum class StatoLettura { Tutte, NonLette, Lette };

struct FiltroNotifiche {
    VistaNotifiche vista = VistaNotifiche::Ricevute;
    StatoLettura stato = StatoLettura::NonLette;
    QDateTime avvisoDa; // null: no lower bound
    QDateTime avvisoA;  // null: no upper bound
    // Sent lists: what the sender may see now (the register's or the case
    // list's condition; empty: everything). A row outside it shows no
    // subject or title.
    vlt::db::SqlCondition visibili;
};

struct QueryNotifiche {
    QString select; // no ORDER BY; field 0 the key IDDettaglio
    QVariantList valori;
};

// The picture of a record its sender may no longer see.
inline constexpr int kIconaRecordNascosto = 9;

// The list of the user's notifications of one kind. Columns:
// entries received: IDDettaglio, Numero, Contatto, Oggetto, DataProtocollo,
//   TipoCorrispondenza, TipoDocumento, DataDocumento, Settore, UserID (sender),
//   EntrataUscita, Letto, DataOraSegnalazione, DataLettura, DataAvviso, IDProtocollo;
// entries sent: the same with UserID (recipient) third and DataOraSegnalazione fourth;
// cases received: IDDettaglio, IDPratica, Titolo, DataApertura, Chiusa, UserID (sender),
//   Letto, DataOraSegnalazione, DataLettura, DataAvviso, Icona, Ordine;
// cases sent: IDDettaglio, IDPratica, UserID (recipient), Titolo, DataApertura, Chiusa, Letto, ...
// Letto is 0/1. Icona: 4 + priority, else 4 for a closed case, else 3.
// Ordine: the priority, 0 for none. A sent row of a record its sender may
// not see (visibili) holds its number and the notification's own columns:
// the record's are Null, its picture (EntrataUscita, Icona without a
// priority) kIconaRecordNascosto.
QueryNotifiche ComponiQueryNotifiche(TipoNotifica tipo, const FiltroNotifiche &f, int IDUtente);
// The column the list sorts on, descending: entries by DataOraSegnalazione;
// cases by Ordine, and within one priority by the key, which is given in the
// order the notifications are stored, so the newest come first.
int ColonnaOrdinamentoNotifiche(TipoNotifica tipo, VistaNotifiche vista);
int ColonnaLetto(TipoNotifica tipo, VistaNotifiche vista);

// Due notifications of the user counted on the received list's FROM.
int ContaNotificheDovute(vlt::db::Connection &c, TipoNotifica tipo, int IDUtente, bool *ok,
                         const QDateTime &adesso);

// --- Detail windows -------------------------------------------------------------

struct DettaglioNotifica {
    bool trovata = false;
    int IDUtente = 0; // recipient
    bool Letto = false;
    int Priorita = 0;
    int IDRecord = 0;
    QDateTime DataAvviso;
};
DettaglioNotifica LeggiNotifica(vlt::db::Connection &c, TipoNotifica tipo, int IDDettaglio);

struct RiepilogoProtocolloNotificato {
    bool trovato = false;
    QString NumProtocollo, DataProtocollo, TipoCorrispondenza, TipoDocumento, DataDocumento, Oggetto;
    QString Contatto; // main contact, then one line per further recipient
    int RigheContatto = 1;
    bool Entrata = false;
    QString Pratica, UserID, Settore, Note, FileAssociato;
};
// As user IDUtente reads it: a case he may not see shows no title.
RiepilogoProtocolloNotificato LeggiRiepilogoProtocollo(vlt::db::Connection &c, int IDProtocollo,
                                                       int IDUtente);

struct RiepilogoPraticaNotificata {
    bool trovata = false;
    QString Titolo, DataApertura, Descrizione, Settore, CartellaFile;
    int ProtocolliCollegati = 0;
};
// As user IDUtente reads it: the linked entries he may see are counted.
RiepilogoPraticaNotificata LeggiRiepilogoPratica(vlt::db::Connection &c, int IDPratica, int IDUtente);

// Files directly inside a folder, hidden ones included; -1 when it cannot be read.
int ContaFileCartella(const QString &cartella);

// --- The periodic check's settings of a user ---------------------------------------

struct ImpostazioniControllo {
    bool AttivaNotifica = false;
    int MinutiNotifica = 5; // 1 to 99
};
ImpostazioniControllo LeggiImpostazioniControllo(vlt::db::Connection &c, int IDUtente);
bool MemorizzaAttivaNotifica(vlt::db::Connection &c, int IDUtente, bool attiva);
bool MemorizzaMinutiNotifica(vlt::db::Connection &c, int IDUtente, int minuti);
// The minutes typed: 1 to 99 (below 1 becomes 1); 0 when the text is no number.
int LeggiMinutiNotifica(const QString &testo);
