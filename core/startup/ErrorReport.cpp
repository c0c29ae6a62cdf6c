#include "core/startup/ErrorReport.h"

#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

void MostraErrore(const QString &location, int number, const QString &description) {
    vlt::dialogs::MsgBox(location + QLatin1Char('\r') + QStringLiteral("Err = ") + QString::number(number) +
                             QStringLiteral("  ") + description,
                         vlt::dialogs::Critical, LeggiStringaLingua("0024"));
}

void MostraErroreBreve(const QString &location, int number, const QString &description) {
    vlt::dialogs::MsgBox(location + QString::number(number) + QLatin1Char(' ') + description, vlt::dialogs::OKOnly);
}
