#include "app/main-window/DatiProdotto.h"

#include "core/startup/RunState.h"
#include "core/files/ShellOpen.h"

#include <QLabel>

void ApriSitoWebProgramma(QWidget *owner) { ApriConShell(owner, QStringLiteral("http://") + kSitoWebProgramma); }

QLabel *CreaLogoProgramma(QWidget *parent) {
    // The whole logo is one link, so a click anywhere on it opens the site.
    auto *logo = new QLabel(parent);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setTextFormat(Qt::RichText);
    logo->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    logo->setText(QStringLiteral("<a href=\"logo\" style=\"text-decoration:none;color:#1f4e79\">"
                                 "<span style=\"font-size:28pt;font-weight:bold\">%1</span></a>")
                      .arg(kTitoloProgramma));
    logo->setAlignment(Qt::AlignCenter);
    logo->setCursor(Qt::PointingHandCursor);
    return logo;
}
