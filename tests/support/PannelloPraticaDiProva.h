#pragma once
// The case window's record panel above a record bar of its own, in a window
// of the test's own: what the tests of the case save build.

#include "app/cases/PannelloPratica.h"
#include "controls/record-bar/Rekalon8_ML.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

// The panel and its bar laid out in `finestra`, documents under `cartella`
// (Dossiers and a staging folder of its own); the bar adds a new case
// without asking first.
inline PannelloPratica *PannelloPraticaSuBarra(vlt::db::Connection &c, QWidget &finestra,
                                               const QString &cartella, vlt::rekalon::Rekalon8_ML *&bar) {
    auto *l = new QVBoxLayout(&finestra);
    bar = new vlt::rekalon::Rekalon8_ML(&finestra);
    bar->setMessaggioConfermaNuovoDisabilitato(true);
    auto *p = new PannelloPratica(c, bar, &finestra);
    p->ImpostaCartellaDossiers(cartella + QStringLiteral("/Dossiers"));
    p->ImpostaCartellaTemporanea(cartella + QStringLiteral("/temp"));
    l->addWidget(p);
    l->addWidget(bar);
    return p;
}
