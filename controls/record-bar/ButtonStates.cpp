/*
 * Turns a navigation state number and the host's permissions into a plain description of the
 * buttons and the record box, touching no widget. An unknown state returns the default result,
 * whose false changed tells the caller to leave the bar alone. chiavePulsante supplies the names
 * by which the bar recognises its actions.
 */
#include "controls/record-bar/ButtonStates.h"

namespace vlt::rekalon {

QString chiavePulsante(Pulsante p) {
    static const char *const keys[NumeroPulsanti] = {"Primo",   "Precedente", "Successivo", "Ultimo",
                                                     "Nuovo",   "Modifica",   "Salva",      "Elimina",
                                                     "Annulla", "Duplica",    "Stampa"};
    const int i = int(p);
    // A value outside the enum gives a null string.
    return i >= 0 && i < NumeroPulsanti ? QString::fromLatin1(keys[i]) : QString();
}

StatoPulsanti statoPulsanti(int state, const Permessi &p) {
    StatoPulsanti s;
    auto &e = s.enabled;
    switch (state) {
    case 1:
        s.changed = true;
        e.fill(false);
        e[size_t(Pulsante::Stampa)] = true;
        e[size_t(Pulsante::Nuovo)] = p.nuovo;
        s.box = TestoRecordBox::Zero;
        s.boxLocked = true;
        break;
    case 5:
    case 6:
        s.changed = true;
        e.fill(false);
        e[size_t(Pulsante::Stampa)] = true;
        e[size_t(Pulsante::Salva)] = true;
        s.box = TestoRecordBox::Vuoto;
        s.boxLocked = true;
        break;
    case 2:
    case 3:
    case 4:
    case 7: {
        s.changed = true;
        s.separatoriEnabled = true;
        e.fill(true);
        e[size_t(Pulsante::Stampa)] = p.consultazione;
        e[size_t(Pulsante::Nuovo)] = p.nuovo;
        e[size_t(Pulsante::Modifica)] = p.modifica;
        e[size_t(Pulsante::Elimina)] = p.elimina;
        e[size_t(Pulsante::Salva)] = false;
        e[size_t(Pulsante::Duplica)] = p.duplica;
        // State 2 moves only forward, 3 only back, 7 both ways and 4 neither; without
        // tastiScorrimento all four moves are off.
        const bool back = state == 3 || state == 7;
        const bool forward = state == 2 || state == 7;
        e[size_t(Pulsante::Primo)] = e[size_t(Pulsante::Precedente)] = back && p.tastiScorrimento;
        e[size_t(Pulsante::Successivo)] = e[size_t(Pulsante::Ultimo)] = forward && p.tastiScorrimento;
        s.box = TestoRecordBox::Posizione;
        s.boxLocked = !p.tastiScorrimento;
        break;
    }
    default:
        return s;
    }
    // Annulla goes with Salva: on in states 5 and 6, off in the other known ones.
    e[size_t(Pulsante::Annulla)] = e[size_t(Pulsante::Salva)];
    return s;
}

} // namespace vlt::rekalon
