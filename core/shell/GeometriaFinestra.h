#pragma once
// The main window's geometry in the per-user store (section "Settings",
// Width/Height/Top/Left in twips, "FULL" for a maximised window), converted
// to screen pixels at 15 twips a pixel so stored values keep their meaning.

#include <QMargins>
#include <QRect>
#include <QString>

inline constexpr int kTwipsPerPixel = 15;
// Smallest size of the main window (10140 x 9045 twips) and of its client
// area's height (8475 twips).
inline constexpr int kLarghezzaMinimaTwips = 10140;
inline constexpr int kAltezzaPredefinitaTwips = 9045;
inline constexpr int kAltezzaMinimaClientTwips = 8475;
// Size of a first start (nothing stored yet), as far as the screen allows:
// the section pages' boxes and captions need more room than the smallest size.
inline constexpr int kLarghezzaPrimoAvvioPixel = 1200;
inline constexpr int kAltezzaPrimoAvvioPixel = 900;

// A window manager's frame as reckoned before the real one is known: a title
// bar and thin borders.
inline constexpr QMargins kCorniceStimata{4, 30, 4, 4};

struct GeometriaFinestra {
    bool massimizzata = false;
    QRect rettangolo; // pixels; used when not maximised
};

// What the stored values say, for a screen of the given size (pixels).
// Missing or non-numeric values give the first-start size (never below the
// smallest), centred with its frame inside the screen.
GeometriaFinestra LeggiGeometriaFinestra(const QRect &schermo, const QMargins &cornice = kCorniceStimata);
// A window's client rectangle moved and, where it must be, shrunk so that
// with its frame it lies inside the screen, never below the smallest size.
// The position is the frame's top left corner, as a window is moved.
QRect AdattaAlloSchermo(const QRect &finestra, const QMargins &cornice, const QRect &schermo,
                        const QSize &minimo);
// Stores the geometry: "FULL" in Width and Height when maximised (Top and
// Left keep their values); nothing when minimised.
void MemorizzaGeometriaFinestra(const QRect &rettangolo, bool massimizzata, bool minimizzata);
