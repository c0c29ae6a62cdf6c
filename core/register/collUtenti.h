#pragma once
// The users to notify about the entry or case file being edited.

#include "core/register/CollezioneChiavi.h"
#include "core/register/clsUtenti.h"

class collUtenti : public CollezioneChiavi<clsUtenti> {
public:
    // The new record, stored under the user's number written as decimal text
    // unless that key is taken; the caller sets its DataAvviso.
    std::shared_ptr<clsUtenti> Add(qint32 IDUtente);
};
