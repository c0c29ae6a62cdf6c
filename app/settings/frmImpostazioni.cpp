/*
 * Lets the user set the root folder of the documents, using the layout, browsing and Cancel of
 * FinestraCartella. The constructor shows the folder in use; OK checks the text and, if valid,
 * writes it to the settings and to the running state before closing.
 * ChiediCartellaDocumentiMancante opens the same window with a red notice when the folder is
 * missing.
 */
#include "app/settings/frmImpostazioni.h"

#include "app/common/FinestraModale.h"
#include "app/common/FinestreCondivise.h"
#include "app/settings/ControlliCartelle.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QLabel>
#include <QLineEdit>

using namespace vlt;

frmImpostazioni::frmImpostazioni(QWidget *parent)
    : FinestraCartella(LeggiStringaLingua("0819"), LeggiStringaLingua("0993"), parent) {
    txtDocumenti = casella();
    Form_Load(Stato().CartellaDocumenti);
}

void frmImpostazioni::cmdOK_Click() {
    dialogs::ParentWindowScope boxes(this);
    switch (ControllaCartellaDocumenti(txtDocumenti->text())) {
    case EsitoCartella::Vuota:
        dialogs::MsgBox(LeggiStringaLingua("0989"), dialogs::Exclamation, LeggiStringaLingua("0014"));
        txtDocumenti->setFocus();
        return;
    case EsitoCartella::NonAssoluta:
        dialogs::MsgBox(LeggiStringaLingua("CF01"), dialogs::Exclamation, LeggiStringaLingua("0014"));
        txtDocumenti->setFocus();
        return;
    // ControllaCartellaDocumenti does not return SenzaDatabase; it is listed so that the switch
    // covers the whole enum.
    case EsitoCartella::NonEsiste:
    case EsitoCartella::SenzaDatabase:
        dialogs::MsgBox(LeggiStringaLingua("0991"), dialogs::Exclamation, kTitoloProgramma);
        return;
    case EsitoCartella::Valida:
        break;
    }
    SaveSettingReg(kTitoloProgramma, QStringLiteral("Opzioni"), QStringLiteral("Documenti"),
                   txtDocumenti->text());
    // The setting serves later starts; this copy makes the current run use the new folder at once.
    Stato().CartellaDocumenti = txtDocumenti->text();
    accept();
}

void ChiediCartellaDocumentiMancante(QWidget *parent) {
    frmImpostazioni f(parent);
    f.lblInfo->setText(TestoInfoDocumentiMancanti());
    f.lblInfo->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    MostraFinestraModale(f);
    // Cancel in this window ends the program, and then the folder is left alone. Otherwise the
    // final separator is taken off in the running state only; the stored setting keeps the text as
    // entered.
    if (!ProgrammaTerminato())
        Stato().CartellaDocumenti = TogliSeparatoreFinale(Stato().CartellaDocumenti);
}
