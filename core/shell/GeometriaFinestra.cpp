/*
 * Restores, fits and saves the main window's place through the program's settings. Values are
 * stored in twips and handled in pixels, and the rectangle pairs the frame's top left corner with
 * the size inside the frame. The frame's margins are therefore added wherever the window is
 * measured against the screen.
 */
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

// On unreadable text *valore is left alone, so the default the caller put there stands.
bool numero(const QString &testo, int *valore) {
    bool ok = false;
    const int v = testo.trimmed().toInt(&ok);
    if (ok)
        *valore = v;
    return ok;
}
} // namespace

GeometriaFinestra LeggiGeometriaFinestra(const QRect &schermo, const QMargins &cornice) {
    const QString w = leggi("Width"), h = leggi("Height"), t = leggi("Top"), l = leggi("Left");
    int larghezza = kLarghezzaMinimaTwips, altezza = kAltezzaPredefinitaTwips;
    // The first start takes what the screen leaves around the frame.
    const QSize spazio = schermo.size().shrunkBy(cornice);
    // Without a known screen only the constant sizes are used.
    if (!schermo.isEmpty()) {
        larghezza = qMax(larghezza, qMin(kLarghezzaPrimoAvvioPixel, spazio.width()) * kTwipsPerPixel);
        altezza = qMax(altezza, qMin(kAltezzaPrimoAvvioPixel, spazio.height()) * kTwipsPerPixel);
    }
    // "FULL" is no number, so a window saved maximized gets the default size as its normal one.
    numero(w, &larghezza);
    numero(h, &altezza);
    GeometriaFinestra g;
    g.massimizzata = w == kFull;
    const int wp = larghezza / kTwipsPerPixel, hp = altezza / kTwipsPerPixel;
    const int larghezzaCornice = wp + cornice.left() + cornice.right();
    const int altezzaCornice = hp + cornice.top() + cornice.bottom();
    int sinistra = 0, alto = 0;
    // Without a saved position the framed window is centred: 600 wide on a screen of 1000 leaves
    // 200 on the left. A frame wider than the screen starts at its edge.
    if (numero(l, &sinistra))
        sinistra /= kTwipsPerPixel;
    else
        sinistra = schermo.x() + qMax(0, (schermo.width() - larghezzaCornice) / 2);
    if (numero(t, &alto))
        alto /= kTwipsPerPixel;
    else
        alto = schermo.y() + qMax(0, (schermo.height() - altezzaCornice) / 2);
    g.rettangolo = QRect(sinistra, alto, wp, hp);
    return g;
}

QRect AdattaAlloSchermo(const QRect &finestra, const QMargins &cornice, const QRect &schermo,
                        const QSize &minimo) {
    if (schermo.isEmpty())
        return finestra;
    const QSize spazio = schermo.size().shrunkBy(cornice);
    // The minimum is applied last and wins, even when the result is larger than the screen.
    const QSize dimensione = finestra.size().boundedTo(spazio).expandedTo(minimo);
    const int larghezza = dimensione.width() + cornice.left() + cornice.right();
    // On a screen from 0 to 1000, a 300 wide frame at 900 moves back to 700. One of 1200 would
    // land at -200, and qMax holds it at 0.
    const int altezza = dimensione.height() + cornice.top() + cornice.bottom();
    // The title bar stays on the screen before anything else.
    const int sinistra = qMax(schermo.left(), qMin(finestra.x(), schermo.x() + schermo.width() - larghezza));
    const int alto = qMax(schermo.top(), qMin(finestra.y(), schermo.y() + schermo.height() - altezza));
    return QRect(QPoint(sinistra, alto), dimensione);
}

void MemorizzaGeometriaFinestra(const QRect &r, bool massimizzata, bool minimizzata) {
    auto salva = [](const char *nome, const QString &valore) {
        settings::SaveSetting(kTitoloProgramma, kSettings, QLatin1String(nome), valore);
    };
    // A maximized window leaves the saved Top and Left as they were. A minimized one saves
    // nothing, so its last normal geometry is kept.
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
