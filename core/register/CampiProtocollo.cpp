/*
 * Answers two field rules from the given texts alone, without state.
 */
#include "core/register/CampiProtocollo.h"

bool TipoCorrispondenzaFax(const QString &tipo) {
    return tipo.toLower() == QLatin1String("fax");
}

QString StatoDopoDirezione(const QString &verso, const QString &stato) {
    if (verso == QLatin1String("2") && stato == QLatin1String("Ricevuto"))
        return QStringLiteral("Inviato");
    if (verso == QLatin1String("1") && stato == QLatin1String("Inviato"))
        return QStringLiteral("Ricevuto");
    // Reached when the state already fits, as "2" with "Inviato".
    return {};
}
