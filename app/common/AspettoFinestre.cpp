/*
 * Paints a window and its check boxes and group boxes in the configured form colour, and centres a
 * window in the primary screen's available area.
 */
#include "app/common/AspettoFinestre.h"

#include "core/startup/RunState.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void ApplicaColoreSfondo(QWidget *w) {
    auto paint = [](QWidget *x) {
        QPalette p = x->palette();
        p.setColor(QPalette::Window, Stato().ColoreSfondoForm);
        x->setPalette(p);
        x->setAutoFillBackground(true);
    };
    paint(w);
    for (QWidget *child : w->findChildren<QWidget *>())
        if (qobject_cast<QCheckBox *>(child) || qobject_cast<QGroupBox *>(child))
            paint(child);
}

void CentraSulloSchermo(QWidget *w) {
    // The size has to be settled first, because the offsets below halve the space it leaves.
    w->adjustSize();
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        QRect r = s->availableGeometry();
        w->move(r.x() + (r.width() - w->width()) / 2, r.y() + (r.height() - w->height()) / 2);
    }
}
