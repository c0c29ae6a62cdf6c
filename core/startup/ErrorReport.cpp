#include "core/startup/ErrorReport.h"

#include "core/text/Language.h"
#include "platform/db/DbFailure.h"
#include "platform/dialogs/Dialogs.h"

void MostraErrore(const QString &location, int number, const QString &description) {
    const QString report = location + QLatin1Char('\r') + QStringLiteral("Err = ") + QString::number(number) +
                           QStringLiteral("  ") + description;
    // A usual failure of the database reads in the program's words, the
    // report in the details.
    const QString key = vlt::db::failureTextKey(vlt::db::classifyFailure(description));
    if (!key.isEmpty()) {
        vlt::dialogs::MsgBox(LeggiStringaLingua(key), vlt::dialogs::Critical, LeggiStringaLingua("0024"),
                             report);
        return;
    }
    vlt::dialogs::MsgBox(report, vlt::dialogs::Critical, LeggiStringaLingua("0024"));
}

void MostraErroreBreve(const QString &location, int number, const QString &description) {
    vlt::dialogs::MsgBox(location + QString::number(number) + QLatin1Char(' ') + description,
                         vlt::dialogs::OKOnly);
}
