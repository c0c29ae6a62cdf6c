#pragma once
// The fonts the program ships beside itself (the Code 39 barcode font the
// label template names), made known to this process only.

#include <QString>

// The family name the templates use for the barcode.
inline const QString kFamigliaCodiceBarre = QStringLiteral("Free 3 of 9");

// Loads every font of <cartella>/fonts; the barcode font's face name is
// matched to its family too. The number of fonts loaded.
int CaricaCaratteriProgramma(const QString &cartella);
