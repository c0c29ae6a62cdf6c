#include "app/common/FinestraSezione.h"
#include "app/register/frmProtocollo.h"
#include "core/shell/SezioniMenu.h"

// One line per built section window:
//   r.Registra(kSezioneProtocollo, [](mdiFrmPrincipale &m) { return new frmProtocollo(m); });
// A section without a maker opens as an empty page with its caption.
RegistroSezioni SezioniProgramma() {
    RegistroSezioni r;
    r.Registra(kSezioneProtocollo, [](mdiFrmPrincipale &m) { return new frmProtocollo(m); });
    return r;
}
