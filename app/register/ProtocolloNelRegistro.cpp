#include "app/register/ProtocolloNelRegistro.h"

#include "app/main-window/mdiFrmPrincipale.h"
#include "app/register/frmProtocollo.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QPointer>

frmVisualizzaLog::ApriProtocollo ProtocolloNelRegistroDa(mdiFrmPrincipale &principale) {
    QPointer<mdiFrmPrincipale> m(&principale);
    return [m](int IDProtocollo) {
        if (!m)
            return;
        auto registro = [&m] { return dynamic_cast<frmProtocollo *>(m->Sezione(kSezioneProtocollo)); };
        if (frmProtocollo *r = registro(); r && r->RecordInModifica()) {
            // Moving would drop what the user is typing.
            vlt::dialogs::ParentWindowScope finestra(m.data());
            vlt::dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("0835")) + QStringLiteral("\r\n") +
                                     LeggiStringaLingua(QStringLiteral("0836")),
                                 vlt::dialogs::Information, kTitoloProgramma);
            m->ClickSuMenuProtocollo();
            return;
        }
        m->ClickSuMenuProtocollo();
        frmProtocollo *r = registro();
        if (!r)
            return;
        // A user who sees only his own entries gets the register narrowed
        // to this one; anyone else finds it among what he may see.
        if (Stato().PermessiUtente.VisualizzaSoloPropri)
            r->VisualizzaProtocolloDaID(IDProtocollo);
        else
            r->VaiAProtocollo(IDProtocollo);
    };
}
