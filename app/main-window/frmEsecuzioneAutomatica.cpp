/*
 * Asks whether the program should start with the desktop session and acts on the reply.
 * ChiedereEsecuzioneAutomatica reads the stored setting to decide if the question is due, and
 * salvaRisposta writes that same setting from the buttons and the check box. Yes and No also
 * switch the automatic start on or off before closing the dialog.
 */
#include "app/main-window/frmEsecuzioneAutomatica.h"

#include "app/common/AspettoFinestre.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The stored value is the reverse of the argument: it says whether to go on asking. A ticked "do
// not ask" (true) is saved as "False".
void salvaRisposta(bool nonChiedere) {
    SaveSettingReg(kTitoloProgramma, QStringLiteral("Settings"), QStringLiteral("EsecuzioneAutomatica"),
                   nonChiedere ? QStringLiteral("False") : QStringLiteral("True"));
}
} // namespace

// An empty value, as when nothing was stored, still asks. " False " is trimmed and stops the
// question, but "false" does not, since the comparison is case-sensitive.
bool ChiedereEsecuzioneAutomatica(const QString &stored) {
    return stored.trimmed() != QLatin1String("False");
}

frmEsecuzioneAutomatica::frmEsecuzioneAutomatica(QWidget *parent) : QDialog(parent) {
    lblDomanda = new QLabel(this);
    lblDomanda->setWordWrap(true);
    lblDomanda->setMinimumWidth(360);
    chkNonChiedereAncora = new QCheckBox(this);
    cmdSi = new QPushButton(this);
    cmdNo = new QPushButton(this);
    cmdSi->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSi);
    buttons->addWidget(cmdNo);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblDomanda);
    layout->addWidget(chkNonChiedereAncora);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // clicked is not emitted by setChecked, so the reset in Form_Load writes nothing to the
    // settings.
    connect(chkNonChiedereAncora, &QCheckBox::clicked, this,
            &frmEsecuzioneAutomatica::chkNonChiedereAncora_Click);
    connect(cmdSi, &QPushButton::clicked, this, &frmEsecuzioneAutomatica::cmdSi_Click);
    connect(cmdNo, &QPushButton::clicked, this, &frmEsecuzioneAutomatica::cmdNo_Click);
    Form_Load();
}

void frmEsecuzioneAutomatica::Form_Load() {
    setWindowTitle(kTitoloProgramma + QStringLiteral(" - ") + LeggiStringaLingua("IM01"));
    cmdSi->setText(LeggiStringaLingua("0508"));
    cmdNo->setText(LeggiStringaLingua("0506"));
    lblDomanda->setText(LeggiStringaLingua("1941"));
    chkNonChiedereAncora->setText(LeggiStringaLingua("1942"));
    chkNonChiedereAncora->setChecked(false);
    ApplicaColoreSfondo(this);
    CentraSulloSchermo(this);
}

// Saved at the click itself, so the choice holds even if the dialog is then closed without Yes or
// No.
void frmEsecuzioneAutomatica::chkNonChiedereAncora_Click() {
    salvaRisposta(chkNonChiedereAncora->isChecked());
}

// Yes settles the question whatever the check box says.
void frmEsecuzioneAutomatica::cmdSi_Click() {
    salvaRisposta(true);
    AttivaEsecuzioneAutomatica();
    accept();
}

// No stops later questions only when the box is ticked; otherwise "True" is stored and the
// question returns.
void frmEsecuzioneAutomatica::cmdNo_Click() {
    salvaRisposta(chkNonChiedereAncora->isChecked());
    DisattivaEsecuzioneAutomatica();
    reject();
}
