#pragma once
// Which toolbar buttons of the record bar are enabled, and what its record box
// shows, for a navigation state and the host's permissions.

#include "controls/record-bar/RekalonExport.h"

#include <QString>
#include <array>

namespace vlt::rekalon {

enum class Pulsante : int {
    Primo,
    Precedente,
    Successivo,
    Ultimo,
    Nuovo,
    Modifica,
    Salva,
    Elimina,
    Annulla,
    Duplica,
    Stampa
};
inline constexpr int NumeroPulsanti = 11;

// The toolbar key of a button ("Primo" ... "Stampa").
REKALON_EXPORT QString chiavePulsante(Pulsante p);

struct Permessi {
    bool nuovo = true;
    bool modifica = true;
    bool elimina = true;
    bool duplica = true;
    bool tastiScorrimento = true;
    bool consultazione = true;
};

enum class TestoRecordBox { Invariato, Zero, Vuoto, Posizione };

struct StatoPulsanti {
    bool changed = false; // false: an unknown state leaves every button as it is
    std::array<bool, NumeroPulsanti> enabled{};
    bool separatoriEnabled = false;
    TestoRecordBox box = TestoRecordBox::Invariato;
    bool boxLocked = false;
};

REKALON_EXPORT StatoPulsanti statoPulsanti(int state, const Permessi &p);

} // namespace vlt::rekalon
