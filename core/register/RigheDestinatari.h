#pragma once
// The senders and recipients of one register entry: the main contact (held in
// the entry's own columns), the stored rows of DettaglioProtocolliClienti and
// the rows added during the current edit, which wait in the pending
// collection until the entry itself is saved.

#include "core/register/clsDestinatari.h"
#include "core/register/collDestinatari.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlCondition.h"

#include <QList>
#include <QString>

enum class TipoRigaDestinatario { ContattoPrincipale, InSospeso, Memorizzata };

struct RigaElencoDestinatari {
    TipoRigaDestinatario tipo = TipoRigaDestinatario::InSospeso;
    clsDestinatari dati;
};

// The entry as the register window shows it: the log texts name it by the
// shown date and number.
struct ProtocolloDestinatari {
    int IDProtocollo = 0; // 0: not stored yet
    QString DataProtocollo;
    QString NumProtocollo;
    QString EntrataUscita; // "1": incoming
};

// "Modificato il protocollo in entrata n. 12 del 01/02/2024." as the log rows
// of recipients begin.
QString IntestazioneLogDestinatari(const ProtocolloDestinatari &p);

// What changed between a listed row and the values typed for it (name always;
// the address fields only while the row keeps its contact); empty when
// nothing the log tells changed.
QString TestoModificaDestinatario(const clsDestinatari &vecchio, const clsDestinatari &nuovo);

// The rows of an entry: the main contact when it has a name, the stored rows,
// then the pending ones. ok false when the stored rows could not be read
// (reported).
QList<RigaElencoDestinatari> VisualizzaDestinatari(vlt::db::Connection &conn, int IDProtocollo,
                                                   const clsDestinatari &principale,
                                                   const collDestinatari *inSospeso, bool *ok = nullptr);

// Stores the pending rows of a saved entry, in the collection's order, in the
// caller's write transaction (the entry's save), and after the change of an
// entry already stored (aggiornamento) one log row listing them. False at the
// first failure, with its reason in *errore: the caller rolls the whole save
// back and keeps the collection. Nothing is shown.
bool MemorizzaAltriDestinatari(vlt::db::Connection &conn, const ProtocolloDestinatari &p,
                               const collDestinatari &inSospeso, bool aggiornamento,
                               QString *errore = nullptr);
bool MemorizzaAltriDestinatari(vlt::db::Connection &conn, const ProtocolloDestinatari &p,
                               const QList<clsDestinatari> &inSospeso, bool aggiornamento,
                               QString *errore = nullptr);
// The pending rows as values, for a save that must not read the collection
// while it holds the lock.
QList<clsDestinatari> CopiaDestinatari(const collDestinatari *inSospeso);

// A stored row removed, with its log row, in one write transaction. False
// (reported) leaves both as they were, also when the row is gone. A row
// without a contact is found by its values.
bool EliminaDestinatarioMemorizzato(vlt::db::Connection &conn, const ProtocolloDestinatari &p,
                                    const clsDestinatari &riga);

// A stored row rewritten with the typed values, with its log row, in one write
// transaction. False (reported) when it fails or the row is gone. A row
// without a contact is found by its values.
bool ModificaDestinatarioMemorizzato(vlt::db::Connection &conn, const ProtocolloDestinatari &p,
                                     const clsDestinatari &vecchio, const clsDestinatari &nuovo);

// A contact of the registry as a recipient row; a contact without a nation
// is found all the same. False when there is no such contact.
bool LeggiContattoDestinatario(vlt::db::Connection &conn, const QString &IDContatto, clsDestinatari *out);

// The members of a contact group as recipient rows (name: surname, a blank,
// first name, as the group addition always gave it).
QList<clsDestinatari> ContattiDelGruppo(vlt::db::Connection &conn, int IDGruppo, bool *ok = nullptr);

// The contact search: rows whose name, first name, e-mail, province, key,
// town or hamlet contain the text, letter case ignored. Columns: IDContatto,
// Cliente, Indirizzo, Comune, Frazione, CAP, Provincia, Nazione, Email, PEC,
// NumeroFax.
vlt::db::SqlCondition SelectCercaContatti(const QString &testo);

// The rows of the recipients editor and what its commands do to them. The
// main contact is a copy of the register window's boxes, handed back by
// principale() when the editor closes.
class ElencoDestinatari {
public:
    enum class Esito { Fatto, Ignorato, Duplicato, Fallito };

    ElencoDestinatari(vlt::db::Connection &conn, const ProtocolloDestinatari &p,
                      const clsDestinatari &principale, collDestinatari &inSospeso);

    // Reads the rows again.
    void Carica();
    const QList<RigaElencoDestinatari> &righe() const { return m_righe; }
    const clsDestinatari &principale() const { return m_principale; }
    bool principaleCambiato() const { return m_principaleCambiato; }

    // A pending row from the typed values: nothing for an empty name, "1035"
    // for a contact already listed or the main contact.
    Esito AggiungiRigaDestinatario(const clsDestinatari &d);
    // The typed contact becomes the main contact of an entry that has none
    // listed (the save into an empty list).
    Esito ImpostaPrincipale(const clsDestinatari &d);
    // Row riga (0-based) takes the typed values; a contact listed in another
    // row is refused with "1035" and the row stays as it was.
    Esito ModificaDestinatario(int riga, const clsDestinatari &d);
    // Removes row riga by its kind: the main contact only clears the main
    // contact, a pending row leaves the collection, a stored row is deleted.
    Esito EliminaDestinatario(int riga);
    // Adds the members of a group not listed yet; the count added.
    int AggiungiContattiDaGruppo(int IDGruppo);
    // On closing: an entry without a main contact takes the first row as it
    // (a pending row then leaves the collection). True when it did.
    bool ConsegnaContattoPrincipale();

private:
    bool giaElencato(const QString &IDContatto, int tranne) const;
    bool chiaveRiga(const QString &IDContatto, int tranne) const;

    vlt::db::Connection &m_conn;
    ProtocolloDestinatari m_protocollo;
    clsDestinatari m_principale;
    collDestinatari &m_inSospeso;
    QList<RigaElencoDestinatari> m_righe;
    bool m_principaleCambiato = false;
};
