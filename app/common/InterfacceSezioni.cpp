/*
 * Builds the callbacks by which one window jumps to a record in another section. A callback asks
 * the host to show the target section, casts what comes back to the interface it needs and passes
 * the record's key on. The register and case jumps first check whether a record is being typed
 * there, and then only explain and show the section. The callbacks hold the host by reference, so
 * it must outlive them.
 */
#include "app/common/InterfacceSezioni.h"

#include "app/common/FinestraSezione.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

std::function<void(int)> ProtocolloNelRegistroDa(OspiteSezioni &ospite) {
    return [&ospite](int IDProtocollo) {
        // A null section counts as nothing being typed, and the jump goes on.
        if (FinestraSezione *f = ospite.Sezione(kSezioneProtocollo); f && f->RecordInModifica()) {
            // Moving would drop what the user is typing.
            vlt::dialogs::ParentWindowScope finestra(f);
            vlt::dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("0835")) + QStringLiteral("\r\n") +
                                     LeggiStringaLingua(QStringLiteral("0836")),
                                 vlt::dialogs::Information, kTitoloProgramma);
            ospite.VaiASezione(kSezioneProtocollo);
            return;
        }
        auto *registro = dynamic_cast<RegistroFiltrabile *>(ospite.VaiASezione(kSezioneProtocollo));
        if (!registro)
            return;
        // A user who sees only his own entries gets the register narrowed
        // to this one; anyone else finds it among what he may see.
        if (Stato().PermessiUtente.VisualizzaSoloPropri)
            registro->VisualizzaProtocolloDaID(IDProtocollo);
        else
            registro->VaiAProtocollo(IDProtocollo);
    };
}

std::function<void(const QString &)> PraticaInSezioneDa(OspiteSezioni &ospite, QObject *davanti,
                                                        const QString &comeRiprovare) {
    // The language key is copied and looked up only when the message is shown, but davanti is kept
    // as a bare pointer: it must live as long as the callback may be called.
    return [&ospite, davanti, comeRiprovare](const QString &numeroPratica) {
        if (FinestraSezione *f = ospite.Sezione(kSezionePratiche); f && f->RecordInModifica()) {
            // The case being typed stays: the user is told, then sees it.
            vlt::dialogs::ParentWindowScope finestra(davanti ? davanti : f);
            vlt::dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("1262")) + QStringLiteral("\r\n") +
                                     LeggiStringaLingua(comeRiprovare),
                                 vlt::dialogs::Information, kTitoloProgramma);
            ospite.VaiASezione(kSezionePratiche);
            return;
        }
        if (auto *pratiche = dynamic_cast<SezionePratiche *>(ospite.VaiASezione(kSezionePratiche)))
            pratiche->VaiAPratica(numeroPratica);
    };
}

std::function<void(const QString &, const QString &)> SchedaContattoDa(OspiteSezioni &ospite) {
    // No check for typing here: the contacts section decides in MostraContattoInScheda whether its
    // card may move.
    return [&ospite](const QString &IDContatto, const QString &nome) {
        if (auto *s = dynamic_cast<SezioneSchedaContatto *>(ospite.VaiASezione(kSezioneAnagrafica)))
            s->MostraContattoInScheda(IDContatto, nome);
    };
}
