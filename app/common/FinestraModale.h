#pragma once
// How the program shows its modal windows (folder windows, start question,
// the sections' dialogs); tests replace it to drive the windows through
// their handlers.

#include <QDialog>
#include <functional>

extern std::function<int(QDialog &)> MostraFinestraModale;
