#pragma once
// The register's entry panel above a record bar of its own, laid out in the
// test's window; the bar adds a new entry without asking first.

#include "app/register/entry/PannelloProtocollo.h"
#include "controls/record-bar/Rekalon8_ML.h"

#include <QVBoxLayout>

inline PannelloProtocollo *PannelloSuBarra(vlt::db::Connection &c, QWidget &finestra,
                                           vlt::rekalon::Rekalon8_ML *&bar) {
    auto *l = new QVBoxLayout(&finestra);
    bar = new vlt::rekalon::Rekalon8_ML(&finestra);
    bar->setMessaggioConfermaNuovoDisabilitato(true);
    auto *pannello = new PannelloProtocollo(c, bar, &finestra);
    l->addWidget(pannello);
    l->addWidget(bar);
    return pannello;
}
