/*
 * Looks a font family up by exact name in a list, and builds the barcode warning from a language
 * string.
 */
#include "core/print/FontCodiceABarre.h"

#include "core/text/Language.h"

#include <QFontDatabase>

bool FontInstallato(const QString &famiglia, const QStringList &famiglie) {
    // Another family substituted for it would print letters, not bars.
    return !famiglia.isEmpty() && famiglie.contains(famiglia, Qt::CaseSensitive);
}

bool FontInstallato(const QString &famiglia) {
    return FontInstallato(famiglia, QFontDatabase::families());
}

QString AvvisoCodiceBarre(const QString &numero) {
    // A text without the [N] mark comes back unchanged.
    return LeggiStringaLingua(QStringLiteral("TR03")).replace(QLatin1String("[N]"), numero);
}
