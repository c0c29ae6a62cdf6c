/*
 * Builds the about box and fills it with the version, support contact, web link and network
 * address. The constructor lays out the labels and connects the signals, then Form_Load supplies
 * the texts and the minimum width. The logo and the web label both lead to ApriSitoWebProgramma,
 * and OK closes the box.
 */
#include "app/main-window/frmInformazioni.h"

#include "app/common/AspettoFinestre.h"
#include "app/main-window/DatiProdotto.h"
#include "core/signin/LogOperazioni.h"
#include "core/text/Language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmInformazioni::frmInformazioni(QWidget *parent) : QDialog(parent) {
    imgLogo = CreaLogoProgramma(this);
    lblVersione = new QLabel(this);
    lblVersione->setAlignment(Qt::AlignCenter);
    lblAssistenza = new QLabel(this);
    QFont bold = lblAssistenza->font();
    bold.setBold(true);
    lblAssistenza->setFont(bold);
    lblEmail = new QLabel(this);
    lblEmail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblLingua = new QLabel(this);
    lblNote = new QLabel(this);
    lblNote->setWordWrap(true);
    lblWeb = new QLabel(this);
    lblWeb->setTextFormat(Qt::RichText);
    // Links are followed by mouse, but the label is not told to open them itself, so a click
    // arrives as linkActivated and lblWeb_Click decides what happens.
    lblWeb->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    lblWeb->setCursor(Qt::PointingHandCursor);
    lblMacAddress = new QLabel(this);
    lblMacAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cmdOK = new QPushButton(this);
    cmdOK->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(imgLogo);
    layout->addWidget(lblVersione);
    layout->addSpacing(12);
    layout->addWidget(lblAssistenza);
    layout->addWidget(lblEmail);
    layout->addWidget(lblLingua);
    layout->addSpacing(12);
    layout->addWidget(lblWeb);
    layout->addWidget(lblMacAddress);
    layout->addWidget(lblNote);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    layout->addLayout(buttons);
    // The layout holds the dialog at its size hint, so it follows texts that change later and
    // cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmInformazioni::cmdOK_Click);
    connect(lblWeb, &QLabel::linkActivated, this, &frmInformazioni::lblWeb_Click);
    connect(imgLogo, &QLabel::linkActivated, this, &frmInformazioni::imgLogo_Click);
    Form_Load();
}

void frmInformazioni::Form_Load() {
    // Must come before the width is reckoned below, which measures windowTitle().
    setWindowTitle(LeggiStringaLingua("II01"));
    // The box sizes itself to its texts; its title, in the frame's bold font
    // beside the frame's buttons, needs more than they do.
    QFont grassetto = font();
    // The bold copy is used for measuring alone; the dialog's own font is unchanged.
    grassetto.setBold(true);
    constexpr int kPulsantiCornice = 96;
    // The version label carries the minimum width for the whole box. A title 200 pixels wide in
    // bold asks for 200 + 96 = 296 pixels.
    lblVersione->setMinimumWidth(QFontMetrics(grassetto).horizontalAdvance(windowTitle()) + kPulsantiCornice);
    lblAssistenza->setText(LeggiStringaLingua("II06"));
    lblEmail->setText(kEmailAssistenza);
    lblLingua->setText(QStringLiteral("english"));
    lblNote->setText(LeggiStringaLingua("II07"));
    // The href is just a token that makes the text a link. lblWeb_Click takes no argument, so the
    // token is dropped and the destination does not come from it.
    lblWeb->setText(QStringLiteral("<a href=\"web\">%1</a>").arg(kSitoWebProgramma));
    cmdOK->setText(LeggiStringaLingua("FL03"));
    ApplicaColoreSfondo(this);
    CentraSulloSchermo(this);
    lblVersione->setText(LeggiStringaLingua("0984") + QLatin1Char(' ') + kVersioneProgramma +
                         QLatin1Char(' ') + LeggiStringaLingua("0986"));
    lblMacAddress->setText(LeggiIndirizzoMAC());
}

void frmInformazioni::cmdOK_Click() {
    accept();
}

void frmInformazioni::lblWeb_Click() {
    ApriSitoWebProgramma(this);
}

void frmInformazioni::imgLogo_Click() {
    ApriSitoWebProgramma(this);
}
