#pragma once
// A section's list and its record bar as one: the list's current row is the
// record the bar shows, whichever moves it (the bar's buttons and record
// box, a click, the arrow keys, Enter), the bar's position and count are the
// list's, and a list with no row leaves no record shown. A record another
// computer deleted leaves both: the list is read again (by rileggi, the
// window's own refill, else with its query as it stands).

#include <functional>

namespace vlt::sorvane {
class Sorvane8_ML;
}
namespace vlt::rekalon {
class Rekalon8_ML;
}

void UnisciListaEBarra(vlt::sorvane::Sorvane8_ML *lista, vlt::rekalon::Rekalon8_ML *barra,
                       std::function<void()> rileggi = {});
