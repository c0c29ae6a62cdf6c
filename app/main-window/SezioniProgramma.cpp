#include "app/archives/frmArchiviDiBase.h"
#include "app/archives/frmGestioneSettori.h"
#include "app/common/FinestraSezione.h"
#include "app/contacts/frmAnagrafica.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/options/frmOpzioniUtility.h"
#include "app/register/frmProtocollo.h"
#include "core/shell/SezioniMenu.h"

// One line per built section window:
//   r.Registra(kSezioneProtocollo, [](mdiFrmPrincipale &m) { return new frmProtocollo(m); });
// A section without a maker opens as an empty page with its caption.
RegistroSezioni SezioniProgramma() {
    RegistroSezioni r;
    r.Registra(kSezioneProtocollo, [](mdiFrmPrincipale &m) { return new frmProtocollo(m); });
    r.Registra(kSezioneArchiviDiBase, [](mdiFrmPrincipale &m) { return new frmArchiviDiBase(m); });
    r.Registra(kSezioneAziendeSettori, [](mdiFrmPrincipale &m) { return new frmGestioneSettori(m); });
    r.Registra(kSezioneOpzioniEUtility, [](mdiFrmPrincipale &m) { return new frmOpzioniUtility(m); });
    r.Registra(kSezioneAnagrafica, [](mdiFrmPrincipale &m) { return new frmAnagrafica(m.connessione(), &m); });
    return r;
}
