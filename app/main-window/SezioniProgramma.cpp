#include "app/archives/frmArchiviDiBase.h"
#include "app/archives/frmGestioneSettori.h"
#include "app/common/FinestraSezione.h"
#include "app/contacts/frmAnagrafica.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/notifications/frmNotifiche.h"
#include "app/notifications/frmSegnalaAdUtente.h"
#include "app/options/frmOpzioniUtility.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "core/database/DataAccess.h"
#include "core/register/collUtenti.h"
#include "core/startup/RunState.h"

#include "core/shell/SezioniMenu.h"
#include <QComboBox>

// One line per built section window:
//   r.Registra(kSezioneProtocollo, [](OspiteSezioni &m) { return new frmProtocollo(m); });
// A section without a maker opens as an empty page with its caption.
namespace {
// The register's notify command: the entry shown, its sector and the users
// pending for an entry being inserted.
void segnalaProtocollo(OspiteSezioni &m, frmProtocollo &registro) {
    PannelloProtocollo *p = registro.fraProtocolloCont();
    if (!p || !Stato().UtentiDaSegnalare)
        return;
    RecordDaSegnalare r;
    r.IDRecord = p->testoCasella(PannelloProtocollo::CasellaIDProtocollo).trimmed().toInt();
    r.memorizzato = !p->testoCasella(PannelloProtocollo::CasellaNumProtocollo).trimmed().isEmpty();
    r.modifica = p->InModifica();
    r.IDSettore = Nz(DLookup(m.connessione(), QStringLiteral("IDSettore"), QStringLiteral("Settori"),
                             QStringLiteral("Settore = ?"), QVariantList{p->cmbSettori->currentText()}),
                     0)
                      .toInt();
    ApriSegnalaProtocolloAdUtente(m.connessione(), r, *Stato().UtentiDaSegnalare, &registro);
    registro.AggiornaComandiProtocollo();
}
} // namespace

RegistroSezioni SezioniProgramma() {
    RegistroSezioni r;
    r.Registra(kSezioneProtocollo, [](OspiteSezioni &m) {
        auto *w = new frmProtocollo(m);
        FinestreProtocollo f;
        f.SegnalaAdUtente = [&m](frmProtocollo &registro) { segnalaProtocollo(m, registro); };
        w->ImpostaFinestre(f);
        return w;
    });
    r.Registra(kSezioneNotifiche, [](OspiteSezioni &m) { return new frmNotifiche(m); });
    r.Registra(kSezioneArchiviDiBase, [](OspiteSezioni &m) { return new frmArchiviDiBase(m); });
    r.Registra(kSezioneAziendeSettori, [](OspiteSezioni &m) { return new frmGestioneSettori(m); });
    r.Registra(kSezioneOpzioniEUtility, [](OspiteSezioni &m) { return new frmOpzioniUtility(m); });
    r.Registra(kSezioneAnagrafica, [](OspiteSezioni &m) { return new frmAnagrafica(m.connessione(), &m); });
    return r;
}
