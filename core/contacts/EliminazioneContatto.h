#pragma once
// Deleting a contact: refused while register entries, recipient rows or case
// files still use it; otherwise the contact, its referents and its group
// memberships go in one write transaction.

#include "platform/db/Connection.h"

#include <QString>

// What uses the contact, counted among what the reader may see; what he may
// not see is only known to be there, never counted.
struct UsiContatto {
    int protocolli = 0;    // entries whose main contact it is
    int destinatari = 0;   // further sender or recipient rows of entries
    int pratiche = 0;      // case files
    bool nascosti = false; // entries or case files he may not see use it too
    bool inUso() const { return protocolli + destinatari + pratiche > 0 || nascosti; }
};

// What uses the contact, as user idUtente may be told; false when it cannot
// be read.
bool LeggiUsiContatto(vlt::db::Connection &conn, const QString &IDContatto, int idUtente, UsiContatto *usi);
// The refusal naming what uses the contact.
QString MessaggioContattoInUso(const UsiContatto &usi);

enum class EsitoEliminazione { Eliminato, InUso, Fallito };

// Deletes the contact with its referents and memberships, or refuses with the
// message of MessaggioContattoInUso (exclamation, title "0014"); a failure
// is reported and changes nothing.
EsitoEliminazione EliminaContatto(vlt::db::Connection &conn, const QString &IDContatto, int idUtente);
