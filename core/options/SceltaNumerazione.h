#pragma once
// The one-time choice between one numbering for incoming and outgoing entries
// and two separate ones. The choice is due once per installation: until it
// is stored, and only while the register holds no entry.

namespace vlt::db {
class Connection;
}

// Makes the marker table of the choice when missing (idempotent).
bool PreparaSceltaNumerazione(vlt::db::Connection &conn);
// True while the choice has never been stored and no entry exists.
bool SceltaNumerazioneDovuta(vlt::db::Connection &conn);
// Stores the choice in Opzioni, marks it made and aligns the
// numbering ledger; all or nothing.
bool MemorizzaSceltaNumerazione(vlt::db::Connection &conn, bool separata);
