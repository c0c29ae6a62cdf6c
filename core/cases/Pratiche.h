#pragma once
// Case files (Pratiche): the history memo, the number a new case takes under
// the write lock, the folder of its documents, and the conditions of the case
// list and the case search. Windows call these; tests reach them without one.

#include "core/database/LetturaValore.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlCondition.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// --- history memo ---

// The date and time that heads a history block: the general form, the
// short date with four-digit year and the time with its seconds.
QString DataOraStoriaPratica(const QDateTime &t);
// The memo after a save: the first block on a blank memo (no separator, no
// automatic lines); later blocks after a line of 100 hyphens, holding the
// automatic lines and the note; nothing added when both are empty.
QString AggiungiBloccoStoria(const QString &memo, const QString &nuovaNota, const QString &righeAutomatiche,
                             const QString &dataOra, const QString &utente);
// The automatic line of a change of the user in charge.
QString RigaCambioUtentePratica(const QString &nomeUtente);
// The automatic line of a sector chosen (its name) or removed (empty, the
// name shown before); empty when a case without sector stays without.
QString RigaSettorePratica(const QString &settoreScelto, const QString &settoreMostrato);
// The sectors a user may give a case: linked to the user or managed by all.
vlt::db::SqlCondition SelectSettoriPratica(int IDUtente);
// The note line of closing (true) or reopening (false) a case.
QString RigaChiusuraPratica(bool chiusa);

// --- numbering and folder of a new case ---

struct EsitoNumeroPratica {
    bool ok = false;
    bool rifiutato = false; // errore is a refusal for the clerk, not a failure
    int IDPratica = 0;
    QString CartellaFile; // empty when the case has no documents
    QString errore;
};

// Inside the save's write transaction, before the insert: the next number
// no case has held (a deleted case's stays retired), 0 when it cannot be
// read (*g says why). A new case shows the same (GeneraProgressivoPratica).
int ProssimoNumeroPratica(vlt::db::Connection &c, GuastoDB *g = nullptr);
// Inside the same transaction, after the insert: names the new case's folder
// after the number it was stored with when documents wait for it (the
// number, or "n(k)" when that folder is taken under dossiers) and writes the
// log row.
EsitoNumeroPratica CompletaNuovaPratica(vlt::db::Connection &c, int IDPratica,
                                        const QString &cartellaDossiers, bool conDocumenti);

// Inside the save of a stored case that has no folder yet and was given
// documents: its folder's name (as for a new case) written into CartellaFile;
// "" with *errore set on a failure.
QString AssegnaCartellaPratica(vlt::db::Connection &c, int IDPratica, const QString &cartellaDossiers,
                               QString *errore);

// After the commit: moves the staged documents into <dossiers>/<nome>. The
// target appears whole or not at all; on failure the staged documents stay
// where they were and the case's CartellaFile is emptied again.
bool SpostaDocumentiPratica(vlt::db::Connection &c, int IDPratica, const QString &cartellaStaging,
                            const QString &cartellaDossiers, const QString &nome, QString *errore = nullptr);

// Whether a staged folder holds anything (hidden files and sub-folders too).
bool CartellaConDocumenti(const QString &cartella);

// A new case in one step (the new-case dialog): the row, its number under
// the lock and the log row in one write transaction. It takes the sector of
// the entry it is made from, so that it is seen by those who see the entry;
// one IDUtente may not see as written (a sector he was taken out of) is
// refused (rifiutato) and nothing is stored.
struct DatiNuovaPratica {
    QString Titolo;
    QDateTime DataApertura;
    QString Descrizione; // first history block
    int IDUtente = 0;
    QVariant IDSettore; // Null: none
};
EsitoNumeroPratica CreaNuovaPratica(vlt::db::Connection &c, const DatiNuovaPratica &d, int attesaMs = 30000);

// A case made during an entry's edit that was then cancelled, taken back
// under the write turn with its log row: only while no entry, notification
// or folder holds it and user idUtente may still see it. Tenuta when
// something holds it or he may not (it stays); Fallita with *motivo.
enum class EsitoRitiroPratica { Ritirata, Tenuta, Fallita };
EsitoRitiroPratica RitiraPraticaNonUsata(vlt::db::Connection &c, int IDPratica, int idUtente,
                                         QString *motivo = nullptr);

// --- deleting a case ---

// What holds on to a case: its entries and its notifications, counted in
// the tables themselves (a list may leave some out).
struct LegamiPratica {
    int protocolli = 0;
    int notifiche = 0;
    int nascosti = 0;   // entries outside visibili: not his to let go
    bool letti = false; // false: a count could not be read, nothing is known
};
// visibili: the reader's register condition (empty: every entry).
LegamiPratica ContaLegamiPratica(vlt::db::Connection &c, int IDPratica,
                                 const vlt::db::SqlCondition &visibili = {});
// Once both questions were answered: the entries let go of the case (one log
// row each) and its notifications go. Inside the case's delete transaction
// they go with its row; alone, in a write transaction of their own. Shows
// nothing: false with the failure in *guasto.
bool ScollegaPratica(vlt::db::Connection &c, int IDPratica, const QString &titolo,
                     GuastoDB *guasto = nullptr);

// --- case list and search ---

struct FiltroPratiche {
    QString Numero;        // the case number as typed
    int ApertaChiusa = 0;  // 0 all, 1 open, 2 closed
    QString Testo;         // title or history anywhere, secondary number whole
    QString Settore;       // sector name
    QString DataDa, DataA; // opening dates as typed
    QString IDContatto;
};

// The filter's condition with every value bound; false (with the language
// key of the refusal) when the number is not a whole number or a date is not
// a date. Empty when no filter is set.
bool CondizioneFiltroPratiche(const FiltroPratiche &f, vlt::db::SqlCondition *out, QString *chiaveErrore);
// The case list's statement: the visibility condition and the filter as two
// groups, so neither can widen the other.
vlt::db::SqlCondition SelectListaPratiche(vlt::db::Dialect d, const vlt::db::SqlCondition &visibilita,
                                          const vlt::db::SqlCondition &filtro, bool crescente,
                                          const QDateTime &adesso = QDateTime::currentDateTime());
// The case search dialog's statement: number, open/closed, text over title
// and history, within what the user may see. Its closed column says
// `chiusa` or `aperta` in words, not the stored flag.
vlt::db::SqlCondition SelectCercaPratica(const vlt::db::SqlCondition &visibilita,
                                         const vlt::db::SqlCondition &filtro, const QString &chiusa,
                                         const QString &aperta);

// The name the case's contact picker shows for a contact key; none for no
// key or a contact not stored (a contact without a nation is found).
std::optional<QString> NomeContattoPratica(vlt::db::Connection &c, const QString &IDContatto);

// A case lists, counts and unlinks its entries through this index, never by
// reading the whole register.
QStringList IstruzioniIndicePratiche();

// A deleted case keeps its title and sector in PraticheEliminate (a trigger
// on Pratiche, whatever deletes it), so that the log rows naming it stay
// hidden from whoever could not see it. The upgrade also records the cases
// deleted before, their sector unknown (0: only who sees every case).
QStringList IstruzioniPraticheEliminate(vlt::db::Dialect d);

// The case's text as the register's case field lists it.
QString TestoElencoPratica(const QString &titolo, int IDPratica);
