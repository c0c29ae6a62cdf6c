#pragma once
// A section's list and its record bar as one: the list's current row is the
// record the bar shows, whichever moves it (the bar's buttons and record
// box, a click, the arrow keys, Enter), the bar's position and count are the
// list's, and a list with no row leaves no record shown.

namespace vlt::sorvane {
class Sorvane8_ML;
}
namespace vlt::rekalon {
class Rekalon8_ML;
}

void UnisciListaEBarra(vlt::sorvane::Sorvane8_ML *lista, vlt::rekalon::Rekalon8_ML *barra);
