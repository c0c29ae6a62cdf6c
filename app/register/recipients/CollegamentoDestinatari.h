#pragma once
// Ties the recipients of entries to the entry panel: its button opens the
// recipients editor on the entry being typed, and its save stores the pending
// rows inside the save's own write transaction.

#include "core/register/RigheDestinatari.h"

class PannelloProtocollo;

// The entry and its main contact as the panel's boxes show them.
ProtocolloDestinatari ProtocolloDelPannello(const PannelloProtocollo &p);
clsDestinatari ContattoPrincipaleDelPannello(const PannelloProtocollo &p);

// Opens the editor modally over the panel; the main contact it hands back
// goes into the panel's boxes. Returns when it has closed.
void ApriDestinatari(vlt::db::Connection &conn, PannelloProtocollo &p);

// Connects the panel's recipients button and save hook. The save of an entry
// already stored writes the log row of the rows added.
void CollegaDestinatari(vlt::db::Connection &conn, PannelloProtocollo &p);
