#include "app/main-window/frmSplash.h"

#include "app/common/AspettoFinestre.h"
#include "app/main-window/DatiProdotto.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

frmSplash::frmSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    imgLogo = CreaLogoProgramma(frame);
    lblVersione = new QLabel(frame);
    lblVersione->setAlignment(Qt::AlignCenter);
    lblSitoWeb = new QLabel(kSitoWebProgramma, frame);
    lblSitoWeb->setAlignment(Qt::AlignCenter);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(40, 30, 40, 20);
    inner->addWidget(imgLogo);
    inner->addWidget(lblVersione);
    inner->addSpacing(20);
    inner->addWidget(lblSitoWeb);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    connect(imgLogo, &QLabel::linkActivated, this, &frmSplash::imgLogo_Click);
    Form_Load();
}

void frmSplash::Form_Load() {
    ApplicaColoreSfondo(this);
    adjustSize();
    // Centred across the screen, against its top edge.
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        QRect r = s->availableGeometry();
        move(r.x() + (r.width() - width()) / 2, r.y());
    }
    lblVersione->setText(QStringLiteral("Vers. ") + kVersioneProgramma);
}

void frmSplash::imgLogo_Click() {
    ApriSitoWebProgramma(this);
}
