#pragma once
// Whether the font that writes Code 39 barcodes on labels is there. The
// program ships it under this family and loads it at start, so it is missing
// only when its file was removed.

#include <QString>
#include <QStringList>
#include <functional>

inline const QString kFontCodiceABarre = QStringLiteral("Free 3 of 9");

// True when famiglie holds exactly that family (as the font system names it).
bool FontInstallato(const QString &famiglia, const QStringList &famiglie);
// The same over the families the font system offers now.
bool FontInstallato(const QString &famiglia);

// What the clerk is told when a record's key has more digits than a label's
// barcode carries.
QString AvvisoCodiceBarre(const QString &numero);
