/*
 * Builds a recipient record from its single values and offers it to the keyed collection, handing
 * it back to the caller.
 */
#include "core/register/collDestinatari.h"

std::shared_ptr<clsDestinatari>
collDestinatari::Add(const QString &IDContatto, const QString &MittenteDestinatario, const QString &Indirizzo,
                     const QString &Comune, const QString &Cap, const QString &Provincia,
                     const QString &Frazione, const QString &Nazione, const QString &Email,
                     const QString &PEC, const QString &Fax) {
    // The values are matched to clsDestinatari's fields by position; reordering those fields would
    // silently mix them up.
    auto d =
        std::make_shared<clsDestinatari>(clsDestinatari{IDContatto, MittenteDestinatario, Indirizzo, Comune,
                                                        Cap, Provincia, Frazione, Nazione, Email, PEC, Fax});
    aggiungi(IDContatto, d);
    return d;
}
