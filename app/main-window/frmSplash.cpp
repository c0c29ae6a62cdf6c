#include "app/main-window/frmSplash.h"

#include "app/common/AspettoFinestre.h"
#include "app/main-window/DatiProdotto.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

frmSplash::frmSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    imgLogo = CreaLogoProgramma(frame);
    lblVersione = new QLabel(frame);
    lblVersione->setAlignment(Qt::AlignCenter);
    lblSitoWeb = new QLabel(kSitoWebProgramma, frame);
    lblSitoWeb->setAlignment(Qt::AlignCenter);
    lblAvanzamento = new QLabel(frame);
    lblAvanzamento->setObjectName(QStringLiteral("lblAvanzamento"));
    lblAvanzamento->setAlignment(Qt::AlignCenter);
    lblAvanzamento->setWordWrap(true);
    lblAvanzamento->hide();
    prgAvanzamento = new QProgressBar(frame);
    prgAvanzamento->setObjectName(QStringLiteral("prgAvanzamento"));
    prgAvanzamento->setTextVisible(false);
    prgAvanzamento->hide();
    tmrOccupato = new QTimer(this);
    tmrOccupato->setSingleShot(true);
    tmrOccupato->setInterval(kAttesaOccupato);
    // A range of nothing is the style's busy bar, moving by itself.
    connect(tmrOccupato, &QTimer::timeout, this, [this] { prgAvanzamento->setRange(0, 0); });
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(40, 30, 40, 20);
    inner->addWidget(imgLogo);
    inner->addWidget(lblVersione);
    inner->addSpacing(20);
    inner->addWidget(lblSitoWeb);
    inner->addWidget(lblAvanzamento);
    inner->addWidget(prgAvanzamento);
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

void frmSplash::MostraAvanzamento(const QString &testo, int fatti, int totale) {
    // The line is as wide as the window already is: a longer text wraps
    // rather than widening it.
    lblAvanzamento->setMaximumWidth(lblVersione->width());
    lblAvanzamento->setText(testo);
    // The line is heard by its text; the bar by the step it measures.
    prgAvanzamento->setAccessibleName(testo);
    lblAvanzamento->show();
    prgAvanzamento->setVisible(totale > 0);
    tmrOccupato->stop();
    if (totale > 0) {
        prgAvanzamento->setRange(0, totale);
        prgAvanzamento->setValue(fatti);
        tmrOccupato->start();
    }
    // Grown to the new line now, the width kept: the paint below comes
    // before any event, and a window of its kind is not grown for us.
    layout()->activate();
    const int alto = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                   : layout()->totalSizeHint().height();
    if (height() < alto)
        resize(width(), alto);
    repaint();
    // Paint and keep the window manager answered; no input is taken meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
