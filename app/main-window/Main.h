#pragma once
// The start-up road of the program.

#include <QDialog>
#include <functional>

// How the road shows its modal windows (folder windows, start question);
// tests replace it to drive the windows through their handlers.
extern std::function<int(QDialog &)> MostraFinestraModale;
// Opens the login window (through MostraFinestraModale); QDialog::Accepted
// once a user signed in.
extern std::function<int()> ApriLogin;

// Entry point, run once before the event loop: folders, database, upgrade,
// start options, login, main window. On return, ProgrammaTerminato() tells
// whether the run already ended.
void Main();
