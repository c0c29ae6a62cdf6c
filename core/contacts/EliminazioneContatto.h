#pragma once
// Deleting a contact: refused while register entries, recipient rows or case
// files still use it; otherwise the contact, its referents and its group
// memberships go in one write transaction.

#include "platform/db/Connection.h"

#include <QString>

struct UsiContatto {
    int protocolli = 0;  // entries whose main contact it is
    int destinatari = 0; // further sender or recipient rows of entries
    int pratiche = 0;    // case files
    bool inUso() const { return protocolli + destinatari + pratiche > 0; }
};

// What uses the contact; false when it cannot be read.
bool LeggiUsiContatto(vlt::db::Connection &conn, const QString &IDContatto, UsiContatto *usi);
// The refusal naming what uses the contact.
QString MessaggioContattoInUso(const UsiContatto &usi);

enum class EsitoEliminazione { Eliminato, InUso, Fallito };

// Deletes the contact with its referents and memberships, or refuses with the
// message of MessaggioContattoInUso (exclamation, title "0014"); a failure
// is reported and changes nothing.
EsitoEliminazione EliminaContatto(vlt::db::Connection &conn, const QString &IDContatto);
