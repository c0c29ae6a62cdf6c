#pragma once
// What a list over a damaged table shows and what the user was told.

#include "ControlByName.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QLabel>
#include <QStringList>

// The list's count text tells a count as the whole result's, where the
// whole holds `totale` rows: any count but that one with no "+" after it, or
// "no rows".
inline bool contoComeIntero(vlt::sorvane::Sorvane8_ML *lista, int totale) {
    const QString t = ctl<QLabel>(lista, "lblNumRecord")->text();
    if (t == LeggiStringaLingua("LE11") || t == LeggiStringaLingua("LE12"))
        return totale != (t == LeggiStringaLingua("LE12") ? 1 : 0);
    if (!t.startsWith(LeggiStringaLingua("LE06")))
        return false;
    const QString n = t.mid(LeggiStringaLingua("LE06").size()).trimmed().section(u' ', 0, 0);
    return !n.endsWith(u'+') && n != QString::number(totale);
}

// Every box shown, title, text and details.
inline QString descritti(const vlt::dialogs::Script &s) {
    QStringList out;
    for (const vlt::dialogs::ShownBox &b : s.shown())
        out << b.title + " / " + b.text + " / " + b.detail;
    return out.join(" | ");
}
