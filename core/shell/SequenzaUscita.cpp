/*
 * Runs the program's exit as a chain in which the question, the open edits and the backup can each
 * call it off. The work outside comes in through three std::function members, and an unset one
 * skips its step. The result tells the caller to shut down, to stay open, or to stay open at the
 * backup folder setting.
 */
#include "core/shell/SequenzaUscita.h"

#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

using namespace vlt;

SequenzaUscita::Esito SequenzaUscita::Esegui() {
    if (dialogs::MsgBox(LeggiStringaLingua("0392"), dialogs::YesNo | dialogs::Question, kTitoloProgramma) !=
        dialogs::Yes)
        return Esito::Fermati;
    return EseguiSenzaConferma();
}

SequenzaUscita::Esito SequenzaUscita::EseguiSenzaConferma() {
    // Edits go first: a refused save ends the exit before the geometry is stored, and the backup
    // starts only after the pass over the records.
    if (!SalvaModificheInSospeso())
        return Esito::Fermati;
    if (memorizzaGeometria)
        memorizzaGeometria();
    if (!BackupAllUscita())
        return Esito::FermatiSullaCartellaBackup;
    return Esito::Prosegui;
}

bool SequenzaUscita::SalvaModificheInSospeso() {
    if (!sezioni)
        return true;
    for (SezioneConModificheInSospeso *s : sezioni()) {
        for (BarraInSospeso *b : s->BarreInSospeso()) {
            if (!b->ModificaInCorso())
                continue;
            // Any answer but Yes drops this bar's edit and goes on to the next bar. Nothing here
            // undoes an earlier bar's save when a later one stops the exit.
            const int r = dialogs::MsgBox(LeggiStringaLingua(b->ChiaveDomandaUscita()),
                                          dialogs::YesNo | dialogs::Question, kTitoloProgramma);
            if (r != dialogs::Yes) {
                b->Annulla();
                continue;
            }
            // One save: the validation runs once, so its log lines and
            // questions are not repeated; a bar still in edit refused it.
            if (!b->Salva() || b->ModificaInCorso())
                return false;
        }
    }
    return true;
}

QString TestoCartellaBackupMancante(const QString &cartella) {
    QString t = LeggiStringaLingua("1766") + LeggiStringaLingua("1768");
    // Done before the last two texts are joined on, so only "1766" and "1768" can carry the [C]
    // mark.
    t.replace(QStringLiteral("[C]"), cartella);
    return t + QStringLiteral("\r\n") + LeggiStringaLingua("1769") + QStringLiteral("\r\n") +
           LeggiStringaLingua("1770");
}

bool SequenzaUscita::BackupAllUscita() {
    const QString settings = QStringLiteral("Settings");
    if (GetSettingReg(kTitoloProgramma, settings, QStringLiteral("BackupAutomatico")) !=
        QLatin1String("True"))
        return true;
    const QString cartella = GetSettingReg(kTitoloProgramma, settings, QStringLiteral("PercorsoBackup"));
    if (EsisteFile(cartella)) {
        if (eseguiBackup)
            eseguiBackup(cartella);
        return true;
    }
    // Only Cancel stops the exit; OK lets it go on with no backup made.
    return dialogs::MsgBox(TestoCartellaBackupMancante(cartella), dialogs::OKCancel | dialogs::Question) !=
           dialogs::Cancel;
}
