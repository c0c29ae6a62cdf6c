#include "core/shell/GeometriaFinestra.h"

#include "core/startup/RunState.h"
#include "platform/settings/Settings.h"

using namespace vlt;

namespace {
const QString kSettings = QStringLiteral("Settings");
const QString kFull = QStringLiteral("FULL");

QString leggi(const char *nome) {
    return settings::GetSetting(kTitoloProgramma, kSettings, QLatin1String(nome));
}

bool numero(const QString &testo, int *valore) {
    bool ok = false;
    const int v = testo.trimmed().toInt(&ok);
    if (ok)
        *valore = v;
    return ok;
}
} // namespace

GeometriaFinestra LeggiGeometriaFinestra(const QRect &schermo) {
    const QString w = leggi("Width"), h = leggi("Height"), t = leggi("Top"), l = leggi("Left");
    int larghezza = kLarghezzaMinimaTwips, altezza = kAltezzaPredefinitaTwips;
    if (!schermo.isEmpty()) {
        larghezza = qMax(larghezza, qMin(kLarghezzaPrimoAvvioPixel, schermo.width()) * kTwipsPerPixel);
        altezza = qMax(altezza, qMin(kAltezzaPrimoAvvioPixel, schermo.height()) * kTwipsPerPixel);
    }
    numero(w, &larghezza);
    numero(h, &altezza);
    GeometriaFinestra g;
    g.massimizzata = w == kFull;
    const int wp = larghezza / kTwipsPerPixel, hp = altezza / kTwipsPerPixel;
    int sinistra = 0, alto = 0;
    if (numero(l, &sinistra))
        sinistra /= kTwipsPerPixel;
    else
        sinistra = schermo.x() + (schermo.width() - wp) / 2;
    if (numero(t, &alto))
        alto /= kTwipsPerPixel;
    else
        alto = schermo.y() + (schermo.height() - hp) / 2;
    g.rettangolo = QRect(sinistra, alto, wp, hp);
    return g;
}

void MemorizzaGeometriaFinestra(const QRect &r, bool massimizzata, bool minimizzata) {
    auto salva = [](const char *nome, const QString &valore) {
        settings::SaveSetting(kTitoloProgramma, kSettings, QLatin1String(nome), valore);
    };
    if (massimizzata) {
        salva("Width", kFull);
        salva("Height", kFull);
    } else if (!minimizzata) {
        salva("Width", QString::number(r.width() * kTwipsPerPixel));
        salva("Height", QString::number(r.height() * kTwipsPerPixel));
        salva("Top", QString::number(r.y() * kTwipsPerPixel));
        salva("Left", QString::number(r.x() * kTwipsPerPixel));
    }
}
