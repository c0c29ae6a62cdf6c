#include "app/settings/frmImpostazioniDataBase.h"

#include "app/common/NomiPulsanti.h"
#include "app/settings/ControlliCartelle.h"
#include "app/settings/PannelloServerDatabase.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vlt;

frmImpostazioniDataBase::frmImpostazioniDataBase(QWidget *parent)
    : FinestraCartella(LeggiStringaLingua("IM02"), LeggiStringaLingua("1009"), parent) {
    txtDatabase = casella();
    pannelloServer = new PannelloServerDatabase(qobject_cast<QVBoxLayout *>(layout()), lblSelezionaUtente,
                                                {lblSelezionaUtente, txtDatabase, cmdSfogliaDocumenti});
    Form_Load(Stato().CartellaDatabase);
    NominaPulsantiDaSuggerimento(this);
}

void frmImpostazioniDataBase::cmdOK_Click() {
    dialogs::ParentWindowScope boxes(this);
    if (pannelloServer->server()) {
        if (pannelloServer->conferma())
            accept();
        return;
    }
    const QString text = txtDatabase->text();
    switch (ControllaCartellaDatabase(text)) {
    case EsitoCartella::Vuota:
        dialogs::MsgBox(LeggiStringaLingua("1005"), dialogs::Exclamation, LeggiStringaLingua("0014"));
        txtDatabase->setFocus();
        return;
    case EsitoCartella::NonAssoluta:
        dialogs::MsgBox(LeggiStringaLingua("CF01"), dialogs::Exclamation, LeggiStringaLingua("0014"));
        txtDatabase->setFocus();
        return;
    case EsitoCartella::NonEsiste:
        dialogs::MsgBox(LeggiStringaLingua("1007"), dialogs::Exclamation, kTitoloProgramma);
        return;
    case EsitoCartella::SenzaDatabase:
        // A new office has no database yet: one can be made here, once asked.
        if (dialogs::MsgBox(
                LeggiStringaLingua("CF02").replace(QLatin1String("[F]"), QDir::toNativeSeparators(text)),
                dialogs::YesNo | dialogs::Question | dialogs::DefaultButton2,
                kTitoloProgramma) != dialogs::Yes ||
            !CreaDatabaseIniziale(text))
            return;
        break;
    case EsitoCartella::Valida:
        break;
    }
    // The same folder again is not written (letter case counts).
    if (text != Stato().CartellaDatabase) {
        SaveSettingReg(kTitoloProgramma, QStringLiteral("Opzioni"), QStringLiteral("DataBase"), text);
        Stato().CartellaDatabase = text;
    }
    pannelloServer->conferma();
    accept();
}
