/*
 * Builds the caption label and the two tool buttons of one row as children of the given widget,
 * which owns them, and returns their pointers. Placing them in a layout and connecting the clicks
 * is left to the caller.
 */
#include "app/print/RigaSceltaStampa.h"

#include "core/text/Language.h"

#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

RigaSceltaStampa CreaRigaSceltaStampa(QWidget *parent, const char *etichetta, const char *chiaveEtichetta,
                                      const char *anteprima, const char *chiaveAnteprima, const char *stampa,
                                      const char *chiaveStampa) {
    RigaSceltaStampa r;
    r.etichetta = new QLabel(LeggiStringaLingua(chiaveEtichetta), parent);
    r.etichetta->setObjectName(QString::fromLatin1(etichetta));
    r.etichetta->setWordWrap(true);
    r.etichetta->setMinimumWidth(180);
    r.anteprima = new QToolButton(parent);
    r.anteprima->setObjectName(QString::fromLatin1(anteprima));
    // The style is read from the parent, so unlike many Qt constructors this function needs a
    // parent that is not null.
    r.anteprima->setIcon(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    r.anteprima->setIconSize(QSize(30, 30));
    r.anteprima->setToolTip(LeggiStringaLingua(chiaveAnteprima));
    r.stampa = new QToolButton(parent);
    r.stampa->setObjectName(QString::fromLatin1(stampa));
    // Where the icon theme has no print icon, the style's save icon stands in.
    r.stampa->setIcon(QIcon::fromTheme(QStringLiteral("document-print"),
                                       parent->style()->standardIcon(QStyle::SP_DialogSaveButton)));
    r.stampa->setIconSize(QSize(32, 32));
    r.stampa->setToolTip(LeggiStringaLingua(chiaveStampa));
    // Every row has the same two buttons: the row's caption tells them apart.
    QString riga = r.etichetta->text().trimmed();
    // A caption "Clienti: " is trimmed to "Clienti:" and then cut to "Clienti", so a button is
    // announced as "Clienti - " and its tool tip.
    if (riga.endsWith(QLatin1Char(':')))
        riga.chop(1);
    r.anteprima->setAccessibleName(riga + QStringLiteral(" - ") + r.anteprima->toolTip());
    r.stampa->setAccessibleName(riga + QStringLiteral(" - ") + r.stampa->toolTip());
    return r;
}
