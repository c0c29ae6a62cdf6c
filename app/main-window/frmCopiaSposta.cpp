/*
 * Asks whether to copy or move and hands the answer back as a string. ChiediCopiaOSposta builds
 * the dialog, shows it modally and reads OperazioneScelta afterwards. Each button goes through
 * scegli, which records the answer and hides the window, while showEvent wipes the answer at every
 * showing.
 */
#include "app/main-window/frmCopiaSposta.h"

#include "app/common/AspettoFinestre.h"
#include "app/common/FinestraModale.h"
#include "app/common/FinestreCondivise.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmCopiaSposta::frmCopiaSposta(QWidget *parent) : QDialog(parent) {
    Label1 = new QLabel(this);
    Label1->setWordWrap(true);
    cmdCopia = new QPushButton(this);
    cmdSposta = new QPushButton(this);
    cmdAnnulla = new QPushButton(this);
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addWidget(cmdCopia);
    pulsanti->addWidget(cmdSposta);
    pulsanti->addWidget(cmdAnnulla);
    auto *l = new QVBoxLayout(this);
    l->addWidget(Label1);
    l->addLayout(pulsanti);
    setTabOrder(cmdCopia, cmdSposta);
    setTabOrder(cmdSposta, cmdAnnulla);
    cmdCopia->setDefault(true);
    connect(cmdCopia, &QPushButton::clicked, this, &frmCopiaSposta::cmdCopia_Click);
    connect(cmdSposta, &QPushButton::clicked, this, &frmCopiaSposta::cmdSposta_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &frmCopiaSposta::cmdAnnulla_Click);
    // Runs last because it fills in widgets that must already exist.
    Form_Load();
}

void frmCopiaSposta::Form_Load() {
    setWindowTitle(kTitoloProgramma);
    cmdAnnulla->setText(LeggiStringaLingua("0472"));
    cmdSposta->setText(LeggiStringaLingua("CS01"));
    cmdCopia->setText(LeggiStringaLingua("CS02"));
    Label1->setText(LeggiStringaLingua("CS03"));
    ApplicaColoreSfondo(this);
    CentraSulloSchermo(this);
}

void frmCopiaSposta::showEvent(QShowEvent *e) {
    // Each question starts unanswered, so closing it never repeats an
    // earlier "move".
    OperazioneScelta.clear();
    cmdCopia->setFocus();
    QDialog::showEvent(e);
}

// hide() does not set an accepted result as accept() would, so the string is what tells the three
// buttons apart. It is stored first, before the modal wait can end.
void frmCopiaSposta::scegli(const QString &operazione) {
    OperazioneScelta = operazione;
    hide();
}

void frmCopiaSposta::cmdCopia_Click() {
    scegli(QStringLiteral("Copia"));
}
void frmCopiaSposta::cmdSposta_Click() {
    scegli(QStringLiteral("Sposta"));
}
void frmCopiaSposta::cmdAnnulla_Click() {
    scegli(QString());
}

// The dialog lives on the stack, and the return value is a copy of the string taken before it is
// destroyed.
QString ChiediCopiaOSposta(QWidget *parent) {
    frmCopiaSposta d(parent);
    MostraFinestraModale(d);
    return d.OperazioneScelta;
}
