#pragma once
// Windows of one section that the others open. Each block is the public face
// of the section that builds the window (its sources sit in that section's
// folder); a caller includes this header, never the section's own.

#include <QString>
#include <functional>

class ChiamanteAvvisoContatto;
class ChiamanteContatto;
class QDialog;
class QWidget;
namespace vlt::db {
class Connection;
}

using MostraModaleFn = std::function<int(QDialog &)>;

// --- main window ---
// The copy-or-move question for a file attached to a record's folder:
// "Copia", "Sposta", or "" when the user gives up.
QString ChiediCopiaOSposta(QWidget *parent);

// --- contacts ---
// The contact search; the chosen contact goes to the caller.
int ApriCercaContatto(vlt::db::Connection &conn, ChiamanteContatto *chiamante, QWidget *parent,
                      const MostraModaleFn &mostra);
// The quick new contact; the saved contact goes to the caller.
int ApriNuovoContatto(vlt::db::Connection &conn, ChiamanteContatto *chiamante, QWidget *parent,
                      const MostraModaleFn &mostra);
// The recipients editor's new-contact panel: the quick new contact's boxes
// and rules (its own remembered nation) as a part of parent, to be laid where
// the recipient row was. It emits finished() once saved or given up.
QDialog *CreaPannelloNuovoContatto(vlt::db::Connection &conn, QWidget *parent);
// The key of the contact the panel saved, "" for none.
QString ContattoSalvatoNelPannello(const QDialog *pannello);
// The similar-contact warning over parent for the stored contact esistente,
// modal, on behalf of chiamante (whose entry its cancel gives up); returns
// when it has closed.
void MostraAvvisoContattoSimile(vlt::db::Connection &conn, QWidget *parent,
                                ChiamanteAvvisoContatto *chiamante, const QString &esistente);

// --- reference archives ---
// The municipalities window on a new row holding that name.
void ApriSuNuovoComune(vlt::db::Connection &conn, QWidget *parent, const QString &nomeComune);

// --- settings ---
// The documents folder window, modal, its information text in red: the
// documents root a record's folder lies under cannot be reached. OK keeps
// the folder given as the root; its Cancel ends the program, as at start.
void ChiediCartellaDocumentiMancante(QWidget *parent);
// The database window as an administrator opens it while the program runs
// on programma (recordInModifica: whether a record is being typed anywhere):
// Cancel only closes it, a new choice holds from the next start, and this
// computer's register may move to the server. True when it moved: the
// program is then to close.
bool ApriImpostazioniDatabase(vlt::db::Connection &programma, const std::function<bool()> &recordInModifica,
                              QWidget *parent, const MostraModaleFn &mostra);

// --- options and utilities ---
// The operations log of one entry: apri is the viewer's jump to a row's
// entry, titolo its caption.
int MostraLogProtocollo(vlt::db::Connection &conn, QWidget *parent, const QString &idProtocollo,
                        const QString &titolo, const std::function<void(int IDProtocollo)> &apri,
                        const MostraModaleFn &mostra);

// --- notice board ---
struct VoceAlbo;
// The publish dialog (with gestione, the manage dialog) for a stored entry,
// then each dialog the closing one hands over to; cartella is the entry's
// documents folder, didascaliaPulsante the caption of the command that opened it.
void ApriAlboPretorio(vlt::db::Connection &conn, const VoceAlbo &voce, const QString &cartella,
                      const QString &didascaliaPulsante, bool gestione, QWidget *parent);

// --- notifications ---
struct SegnalazioniInSospeso;
// The notify dialog on a case file (the case window's notify command): pending
// holds the users, reminder and priority of a case being inserted, which its
// save stores through MemorizzaUtentiDestinatariPratica; the window empties it
// after the insert and on every abandon.
void ApriSegnalaPraticaAdUtente(vlt::db::Connection &conn, int IDPratica, bool memorizzata, bool modifica,
                                int IDSettore, SegnalazioniInSospeso &pending, QWidget *parent);
