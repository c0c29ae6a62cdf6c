#include "app/archives/frmArchiviDiBase.h"
#include "app/archives/frmGestioneSettori.h"
#include "app/common/FinestraSezione.h"
#include "app/contacts/frmAnagrafica.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/options/frmOpzioniUtility.h"
#include "app/register/frmProtocollo.h"
#include "core/shell/SezioniMenu.h"

// One line per built section window:
//   r.Registra(kSezioneProtocollo, [](OspiteSezioni &m) { return new frmProtocollo(m); });
// A section without a maker opens as an empty page with its caption.
RegistroSezioni SezioniProgramma() {
    RegistroSezioni r;
    r.Registra(kSezioneProtocollo, [](OspiteSezioni &m) { return new frmProtocollo(m); });
    r.Registra(kSezioneArchiviDiBase, [](OspiteSezioni &m) { return new frmArchiviDiBase(m); });
    r.Registra(kSezioneAziendeSettori, [](OspiteSezioni &m) { return new frmGestioneSettori(m); });
    r.Registra(kSezioneOpzioniEUtility, [](OspiteSezioni &m) { return new frmOpzioniUtility(m); });
    r.Registra(kSezioneAnagrafica, [](OspiteSezioni &m) { return new frmAnagrafica(m.connessione(), &m); });
    return r;
}
