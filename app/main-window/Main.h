#pragma once
// The start-up road of the program.

#include "app/common/FinestraModale.h"
#include "platform/db/Connection.h"

#include <functional>

// Opens the login window (through MostraFinestraModale); QDialog::Accepted
// once a user signed in.
extern std::function<int(vlt::db::Connection &)> ApriLogin;

// Entry point, run once before the event loop: folders, database, upgrade,
// start options, login, main window. The caller owns the connection, which
// the road opens and hands to the windows; it must outlive them. On return,
// ProgrammaTerminato() tells whether the run already ended.
void Main(vlt::db::Connection &conn);

// How shutdown closes the program's windows: every visible top-level one.
void ChiudiFinestreDelProgramma();
