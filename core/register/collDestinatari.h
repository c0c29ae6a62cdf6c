#pragma once
// The further senders and recipients added to the entry being edited.

#include "core/register/CollezioneChiavi.h"
#include "core/register/clsDestinatari.h"

class collDestinatari : public CollezioneChiavi<clsDestinatari> {
public:
    // The new record, stored under IDContatto unless that key is taken (the
    // record is then returned but belongs to no collection).
    std::shared_ptr<clsDestinatari> Add(const QString &IDContatto, const QString &MittenteDestinatario,
                                        const QString &Indirizzo, const QString &Comune, const QString &Cap,
                                        const QString &Provincia, const QString &Frazione,
                                        const QString &Nazione, const QString &Email, const QString &PEC,
                                        const QString &Fax);
};
