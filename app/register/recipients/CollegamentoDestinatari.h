#pragma once
// Ties the recipients of entries to the entry panel: its button opens the
// recipients editor on the entry being typed, its save stores the pending
// rows inside the save's own write transaction, and the list of the entry's
// recipients lies over the panel's address rows.

#include "app/register/recipients/frmDettaglioDestinatario.h"
#include "core/register/RigheDestinatari.h"

class ListaDestinatari;
class PannelloProtocollo;

namespace vlt::rekalon {
class Rekalon8_ML;
}

// The entry and its main contact as the panel's boxes show them.
ProtocolloDestinatari ProtocolloDelPannello(const PannelloProtocollo &p);
clsDestinatari ContattoPrincipaleDelPannello(const PannelloProtocollo &p);

// Opens the editor modally over the panel; the main contact it hands back
// goes into the panel's boxes, then the panel's list is rebuilt. Returns when
// the editor has closed.
void ApriDestinatari(vlt::db::Connection &conn, PannelloProtocollo &p);

// The panel's recipients list (null before CollegaDestinatari).
ListaDestinatari *ListaDestinatariDelPannello(const PannelloProtocollo &p);

// Rebuilds the panel's list: the main contact, the stored rows, the pending
// rows. It shows only when it names more than one contact, and then the
// entry's direction can no longer be switched.
void AggiornaListaDestinatari(vlt::db::Connection &conn, PannelloProtocollo &p);

// Connects the panel's recipients button and save hook, and lays the list
// over the panel; with the bar, the list follows every entry shown, saved or
// abandoned. A double click on a row shows it in frmDettaglioDestinatario,
// whose jump to the contact card is apri (none: no jump offered). The save
// of an entry already stored writes the log row of the rows added.
void CollegaDestinatari(vlt::db::Connection &conn, PannelloProtocollo &p,
                        vlt::rekalon::Rekalon8_ML *bar = nullptr,
                        frmDettaglioDestinatario::ApriScheda apri = {});
