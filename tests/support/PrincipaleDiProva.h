#pragma once
// The main window of a test over its own database: the administrator (or
// the user given) signed in on a fresh program state, with only the
// sections the test registers.

#include "app/main-window/mdiFrmPrincipale.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"

#include <memory>

struct PrincipaleDiProva {
    std::unique_ptr<mdiFrmPrincipale> principale;

    // Documents under `cartellaDocumenti`, the case files counted at the
    // sign-in; no backup at the exit.
    PrincipaleDiProva(vlt::db::Connection &c, const RegistroSezioni &sezioni,
                      const QString &cartellaDocumenti, int numeroPratiche = 0, int utente = 1,
                      const QString &userID = QStringLiteral("admin")) {
        Stato() = StatoProgramma();
        Stato().IDUtenteCorrente = utente;
        Stato().UserIDCorrente = userID;
        Stato().PermessiUtente = PermessiUtenteT();
        Stato().CartellaDocumenti = cartellaDocumenti;
        Stato().NumeroPratiche = numeroPratiche;
        principale = std::make_unique<mdiFrmPrincipale>(c, sezioni);
        principale->EseguiBackup = [](const QString &) {};
    }
    ~PrincipaleDiProva() {
        principale.reset();
        Stato() = StatoProgramma();
    }
    // The register, loaded at its first use; the sector of a new entry is
    // the one its combo proposes.
    frmProtocollo *registro() {
        if (!principale->SezioneCaricata(kSezioneProtocollo)) {
            principale->ClickSuMenuProtocollo();
            dynamic_cast<frmProtocollo *>(principale->Sezione(kSezioneProtocollo))
                ->fraProtocolloCont()
                ->ImpostaSelettoreSettore([](QComboBox *) {});
        }
        return dynamic_cast<frmProtocollo *>(principale->Sezione(kSezioneProtocollo));
    }
    PrincipaleDiProva(const PrincipaleDiProva &) = delete;
    PrincipaleDiProva &operator=(const PrincipaleDiProva &) = delete;
};
