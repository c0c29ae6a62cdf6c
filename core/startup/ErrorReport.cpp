#include "core/startup/ErrorReport.h"

#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/DbFailure.h"
#include "platform/dialogs/Dialogs.h"

namespace {
// The report, shown as it is, or as the details of the program's own text
// for a usual failure of the database (key).
void mostra(const QString &location, int number, const QString &description, const QString &key) {
    const QString report = location + QLatin1Char('\r') + QStringLiteral("Err = ") + QString::number(number) +
                           QStringLiteral("  ") + description;
    if (!key.isEmpty())
        vlt::dialogs::MsgBox(LeggiStringaLingua(key), vlt::dialogs::Critical, LeggiStringaLingua("0024"),
                             report);
    else
        vlt::dialogs::MsgBox(report, vlt::dialogs::Critical, LeggiStringaLingua("0024"));
}
} // namespace

void MostraErrore(const QString &location, int number, const QString &description) {
    mostra(location, number, description, vlt::db::failureTextKey(vlt::db::classifyFailure(description)));
}

void MostraErrore(const QString &location, vlt::db::Connection &c, int number, const QString &description) {
    const vlt::db::FailureKind tipo =
        description == c.lastError() ? vlt::db::classifyFailure(c) : vlt::db::classifyFailure(description);
    if (tipo == vlt::db::FailureKind::Damaged && !c.failureToTell(description))
        return;
    mostra(location, number, description, vlt::db::failureTextKey(tipo));
}

void MostraErroreDatabase(const QString &location, vlt::db::Connection &c, bool lettura, const QString &testo,
                          const QString &cosa) {
    const QString description = testo.isEmpty() ? c.lastError() : testo;
    QString key;
    if (!vlt::db::readFailureToTell(&c, description, &key, lettura))
        return;
    const QString parole = LeggiStringaLingua(key.isEmpty() ? QStringLiteral("AG44") : key);
    vlt::dialogs::MsgBox(cosa.isEmpty() ? parole : cosa + QLatin1Char('\n') + parole, vlt::dialogs::Critical,
                         LeggiStringaLingua("0024"),
                         location + QLatin1Char('\r') + QStringLiteral("Err = ") +
                             QString::number(c.lastNativeError()) + QStringLiteral("  ") + description);
}

void MostraErroreBreve(const QString &location, int number, const QString &description) {
    vlt::dialogs::MsgBox(location + QString::number(number) + QLatin1Char(' ') + description,
                         vlt::dialogs::OKOnly);
}
