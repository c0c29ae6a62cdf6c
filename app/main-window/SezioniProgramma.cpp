#include "app/archives/frmArchiviDiBase.h"
#include "app/archives/frmGestioneSettori.h"
#include "app/cases/DialoghiPratica.h"
#include "app/cases/frmPratiche.h"
#include "app/common/FinestraSezione.h"
#include "app/common/InterfacceSezioni.h"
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

// The register's case commands: the case search and the new case hand the
// case back to the entry being typed, the jump shows it in its section.
void AggiungiFinestrePratica(FinestreProtocollo &f, OspiteSezioni &m) {
    const PermessiUtenteT &p = Stato().PermessiUtente;
    if (!p.GestionePratiche && Stato().IDUtenteCorrente != 1)
        return;
    f.CercaPratica = [&m](frmProtocollo &registro, const QString &) {
        frmCercaPratica d(m.connessione(), &registro);
        if (MostraDialogoPratica(d) && d.IDPraticaScelta() > 0)
            registro.ImpostaPraticaProtocollo(d.IDPraticaScelta(), d.TitoloScelto());
    };
    if (!p.NuovoDisabilitato)
        f.NuovaPratica = [&m](frmProtocollo &registro) {
            frmNuovaPratica d(m.connessione(), registro.OggettoProtocollo(),
                              {registro.IDSettoreProtocollo(), registro.SettoreProtocollo()}, &registro);
            if (MostraDialogoPratica(d))
                registro.ImpostaPraticaCreata(d.IDPraticaCreata(), d.TitoloCreato());
        };
    f.VaiAllaPratica = PraticaInSezioneDa(m, nullptr, QStringLiteral("RK07"));
}
} // namespace

RegistroSezioni SezioniProgramma() {
    RegistroSezioni r;
    r.Registra(kSezioneProtocollo, [](OspiteSezioni &m) {
        auto *registro = new frmProtocollo(m);
        FinestreProtocollo f = registro->Finestre(); // its own notice-board windows kept
        f.SegnalaAdUtente = [&m](frmProtocollo &r) { segnalaProtocollo(m, r); };
        AggiungiFinestrePratica(f, m);
        registro->ImpostaFinestre(f);
        return registro;
    });
    r.Registra(kSezioneNotifiche, [](OspiteSezioni &m) { return new frmNotifiche(m); });
    r.Registra(kSezioneArchiviDiBase, [](OspiteSezioni &m) { return new frmArchiviDiBase(m); });
    r.Registra(kSezioneAziendeSettori, [](OspiteSezioni &m) { return new frmGestioneSettori(m); });
    r.Registra(kSezioneOpzioniEUtility, [](OspiteSezioni &m) { return new frmOpzioniUtility(m); });
    r.Registra(kSezioneAnagrafica, [](OspiteSezioni &m) { return new frmAnagrafica(m.connessione(), &m); });
    r.Registra(kSezionePratiche, [](OspiteSezioni &m) { return new frmPratiche(m); });
    return r;
}
