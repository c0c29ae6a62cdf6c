/*
 * Draws the program's logo and window icon in code, from text and shapes instead of image files,
 * and opens its web site through the shell.
 */
#include "app/main-window/DatiProdotto.h"

#include "core/files/ShellOpen.h"
#include "core/startup/RunState.h"

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

void ApriSitoWebProgramma(QWidget *owner) {
    // The scheme is added here, so the constant must hold the address without one.
    ApriConShell(owner, QStringLiteral("http://") + kSitoWebProgramma);
}

QLabel *CreaLogoProgramma(QWidget *parent) {
    // The whole logo is one link, so a click anywhere on it opens the site.
    auto *logo = new QLabel(parent);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setTextFormat(Qt::RichText);
    logo->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The href is only a token: external link opening stays off in QLabel, so a click just emits
    // linkActivated with "logo".
    logo->setText(QStringLiteral("<a href=\"logo\" style=\"text-decoration:none;color:#1f4e79\">"
                                 "<span style=\"font-size:28pt;font-weight:bold\">%1</span></a>")
                      .arg(kTitoloProgramma));
    logo->setAlignment(Qt::AlignCenter);
    logo->setCursor(Qt::PointingHandCursor);
    return logo;
}

QIcon IconaProgramma() {
    QIcon icona;
    for (int lato : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap p(lato, lato);
        // A new pixmap's content is undefined; without this the corners outside the rounded square
        // could show garbage.
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0x1f, 0x4e, 0x79));
        g.drawRoundedRect(QRectF(0, 0, lato, lato), lato / 6.0, lato / 6.0);
        QFont f = g.font();
        f.setBold(true);
        // Scales with the side: 32 gives int(23.04), a 23 pixel letter.
        f.setPixelSize(int(lato * 0.72));
        g.setFont(f);
        g.setPen(Qt::white);
        g.drawText(QRect(0, 0, lato, lato), Qt::AlignCenter, QStringLiteral("V"));
        // Painting must finish before the icon takes its copy of the pixmap.
        g.end();
        icona.addPixmap(p);
    }
    return icona;
}
