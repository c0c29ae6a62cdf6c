/*
 * Shows a small print as a frameless modal dialog of the print's own size and paints it with the
 * same drawing routine as the page. Twips are turned into pixels at the screen's logical
 * resolution, for the window, its buttons and the drawing alike. The print button runs the
 * opener's Stampa and keeps its outcome, which the opener reads through esito() once the dialog is
 * closed.
 */
#include "app/print/frmStampaModulo.h"

#include "core/startup/RunState.h"
#include "core/text/Language.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace vlt::print {

namespace {

// At 96 dpi, 1440 twips give 96 pixels and 100 twips give 6.67, rounded to 7.
int px(int twips, double dpi) {
    return qRound(twips * dpi / 1440.0);
}

// Position and size are rounded separately, so a right edge can land a pixel off: at 96 dpi, x 8
// and width 8 end at pixel 2, though 16 twips alone give 1.
QRect inPixel(const QRect &t, double dpi) {
    return {px(t.x(), dpi), px(t.y(), dpi), px(t.width(), dpi), px(t.height(), dpi)};
}

} // namespace

frmStampaModulo::frmStampaModulo(ModuloStampa modulo, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_modulo(std::move(modulo)) {
    m_esito.annullata = true; // until its print button prints
    setObjectName(m_modulo.nome);
    setModal(true);
    setFont(FontModulo());
    const double dpi = logicalDpiX();
    setFixedSize(px(m_modulo.twips.width(), dpi), px(m_modulo.twips.height(), dpi));
    cmdStampa = new QPushButton(this);
    cmdStampa->setObjectName(QStringLiteral("cmdStampa"));
    cmdStampa->setGeometry(inPixel(m_modulo.pulsanti[0], dpi));
    cmdChiudi = new QPushButton(this);
    cmdChiudi->setObjectName(QStringLiteral("cmdChiudi"));
    cmdChiudi->setGeometry(inPixel(m_modulo.pulsanti[1], dpi));
    connect(cmdStampa, &QPushButton::clicked, this, &frmStampaModulo::cmdStampa_Click);
    connect(cmdChiudi, &QPushButton::clicked, this, &frmStampaModulo::cmdChiudi_Click);
    CambiaLingua();
    // Subtracting the dialog's own centre turns the screen's centre into a top-left corner.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void frmStampaModulo::CambiaLingua() {
    // Frameless, the preview is still named in the task list and to assistive tools.
    setWindowTitle(kTitoloProgramma + QStringLiteral(" - ") + LeggiStringaLingua(m_modulo.chiaveTitolo));
    cmdChiudi->setText(LeggiStringaLingua(QStringLiteral("1833")));
    cmdStampa->setText(LeggiStringaLingua(QStringLiteral("SA01")));
}

void frmStampaModulo::cmdStampa_Click() {
    // With no Stampa set the outcome stays cancelled, yet the dialog is accepted, as it is after a
    // failed print: esito() tells what happened, not the dialog's result.
    if (Stampa)
        m_esito = Stampa();
    accept();
}

void frmStampaModulo::cmdChiudi_Click() {
    reject();
}

void frmStampaModulo::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    DisegnaModulo(p, m_modulo, logicalDpiX());
}

} // namespace vlt::print
