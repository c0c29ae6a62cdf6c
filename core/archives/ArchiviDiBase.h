#pragma once
// Rules of the reference archives: correspondence and document types, users
// with their rights, sectors and the document types' templates. Windows call
// these and show what they return; nothing here shows a widget.

#include "core/database/LetturaValore.h"
#include "core/startup/RunState.h"
#include "platform/db/Connection.h"
#include "platform/db/QueuedWriteTransaction.h"

#include <QString>
#include <QVariant>

namespace archivi {

// The built-in administrator's key.
inline constexpr int kIDAmministratore = 1;

// The highest key the table holds or held plus one (1 for a table that
// never had a row); -1 on failure. A preview: see ChiaveNelSalvataggio.
int NuovaChiave(vlt::db::Connection &conn, const QString &tabella, const QString &colonnaChiave);

// The key of a new row of tabella, taken while the save holds the write
// turn (the record bar's new-key hook), so that two programs adding a row
// at once never pick the same one; invalid on failure or for a table whose
// keys the program does not make.
QVariant ChiaveNelSalvataggio(vlt::db::Connection &conn, const QString &tabella);

// Whether a row other than chiaveEsclusa holds nome in colonnaNome, compared
// without letter case (accented letters included). An invalid chiaveEsclusa
// compares every row. Read before a save, within its bound: a read that gave
// no answer is NonLetto (*lettura says why), never a free name.
enum class EsitoNome { Libero, Usato, NonLetto };
EsitoNome NomeGiaUsato(vlt::db::Connection &conn, const QString &tabella, const QString &colonnaChiave,
                       const QString &colonnaNome, const QString &nome, const QVariant &chiaveEsclusa,
                       int attesaMassimaMs, LetturaNonRiuscita *lettura);

// The "name already used" text of the types and sectors: "0494" + "0495" with
// every "[V]" replaced by the name.
QString TestoNomeGiaUsato(const QString &nome);

// Why a type, user or sector cannot be deleted; empty when it can. The text
// names what still uses it; of the entries and cases, it counts only those
// user idUtente may see and tells the others without a number. The counts wait for another program's lock
// within attesaMassimaMs (the deletion's bound), then DB07; a count that
// fails otherwise refuses with RA09: nothing is deleted on a guess.
enum class Tipo { Corrispondenza, Documento };
QString MotivoTipoNonEliminabile(vlt::db::Connection &conn, Tipo tipo, int id, int idUtente,
                                 int attesaMassimaMs = 0);
QString MotivoUtenteNonEliminabile(vlt::db::Connection &conn, int idUtente, int idUtenteCorrente,
                                   int attesaMassimaMs = 0);
QString MotivoSettoreNonEliminabile(vlt::db::Connection &conn, int idSettore, int numeroSettori, int idUtente,
                                    int attesaMassimaMs = 0);

// A user's card as typed, for the save check.
struct SchedaUtente {
    QVariant chiave; // invalid for a new user
    QString nome, cognome, userID;
    QString password;            // the new password; empty keeps the stored one
    bool gestioneUtenti = false; // the administration right as ticked
};
// Which box a refusal concerns.
enum class Campo { Nessuno, Nome, Cognome, UserID, Password, Diritti };
struct Rifiuto {
    QString testo; // empty: accepted
    Campo campo = Campo::Nessuno;
    LetturaNonRiuscita lettura; // a check that could not be read (testo says so too)
    bool accettato() const { return testo.isEmpty(); }
};
// The save check of a user. A new user needs a password; an edited one keeps
// the stored password when the box is left empty. User names are unique on
// change as on insert. Nobody takes the administration right from their own
// row, and only the administrator changes the administrator's password.
// Its reads wait within the save's bound (attesaMassimaMs).
Rifiuto VerificaUtente(vlt::db::Connection &conn, const SchedaUtente &u, int idUtenteCorrente,
                       int attesaMassimaMs = vlt::db::QueuedWriteTransaction::kDefaultMaxWaitMs);

// Whether the signed-in user may type a new password for a user's row.
bool PuoCambiarePassword(int idUtente, int idUtenteCorrente);

// Options every new user starts with (e-mail through the office's server,
// automatic capitals). False when the row could not be changed.
bool ImpostaOpzioniNuovoUtente(vlt::db::Connection &conn, int idUtente);

// The right flags stored for a user, read now; false when the row cannot be
// read (the flags are then left as they were).
bool LeggiPermessi(vlt::db::Connection &conn, int idUtente, PermessiUtenteT &permessi,
                   bool *gestioneTitolario);

// The own-password change: the current password is checked first.
enum class EsitoPassword { Salvata, AttualeErrata, Vuota, Diverse, NonSalvata };
EsitoPassword CambiaPasswordPropria(vlt::db::Connection &conn, int idUtente, const QString &attuale,
                                    const QString &nuova, const QString &conferma);

// True when path lies in folder root or below it, comparing whole path
// components after cleaning both ("/srv/docs2/x" is not inside "/srv/docs").
bool DentroCartella(const QString &percorso, const QString &radice);
// A document type's template taken into the documents folder. A template
// already inside the folder, or none, stays as it is (copiato false, no
// error). Otherwise the file is copied under its own name, or "name (2).ext"
// ... when that name is taken, so no other template is ever replaced.
struct EsitoModello {
    QString percorso; // the path to store
    bool copiato = false;
    QString errore; // not empty: nothing was copied, keep the old value
};
EsitoModello CopiaModelloInDocumenti(const QString &modello, const QString &cartellaDocumenti);

// The HTML units of the three list prints (values escaped).
QString UnitaTitoloElenco(const QString &titolo);
QString UnitaRigaElenco(const QString &testo);
QString UnitaTitoloUtenti(const QString &titolo);
QString UnitaIntestazioneUtenti(const QString &nome, const QString &cognome, const QString &userID);
QString UnitaRigaUtenti(const QString &nome, const QString &cognome, const QString &userID);
// The report's page height for a list of that many rows; 0 keeps the default.
int AltezzaPaginaElenco(int righe);

} // namespace archivi
