#include "core/startup/ErrorReport.h"

#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/DbFailure.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/FailureBox.h"

namespace dlg = vlt::dialogs;

namespace {
QString rapporto(const QString &location, int number, const QString &description) {
    return location + QLatin1Char('\r') + QStringLiteral("Err = ") + QString::number(number) +
           QStringLiteral("  ") + description;
}

QString testoLingua(const QString &key) {
    return LeggiStringaLingua(key);
}

// The report behind the details of the program's words: a usual failure of
// the database in its own (key), any other as an operation that did not
// succeed; cosa, when given, names what was refused first.
void dire(dlg::Failure tipo, const QString &key, const QString &cosa, const QString &report) {
    const QString parole = LeggiStringaLingua(key.isEmpty() ? QStringLiteral("AG44") : key);
    dlg::FailureBox(tipo, cosa.isEmpty() ? parole : cosa + QLatin1Char('\n') + parole, &testoLingua, report);
}

// A routine that met the wait's bound hands on the program's own words:
// told as such, whoever reports them (they say already what was not done).
bool dettoDalLimite(const QString &description) {
    for (const QString &detto : {QStringLiteral("DB07"), QStringLiteral("CZ07"), QStringLiteral("CZ08")})
        if (description == LeggiStringaLingua(detto)) {
            MostraAvviso(detto);
            return true;
        }
    return false;
}

void mostra(const QString &location, int number, const QString &description, vlt::db::FailureKind tipo) {
    if (dettoDalLimite(description))
        return;
    const QString key = vlt::db::failureTextKey(tipo);
    dire(key.isEmpty() ? dlg::Failure::Routine : dlg::failureOf(tipo), key, {},
         rapporto(location, number, description));
}
} // namespace

void MostraErrore(const QString &location, int number, const QString &description) {
    mostra(location, number, description, vlt::db::classifyFailure(description));
}

void MostraErrore(const QString &location, vlt::db::Connection &c, int number, const QString &description) {
    const vlt::db::FailureKind tipo =
        description == c.lastError() ? vlt::db::classifyFailure(c) : vlt::db::classifyFailure(description);
    if (tipo == vlt::db::FailureKind::Damaged && !c.failureToTell(description))
        return;
    mostra(location, number, description, tipo);
}

void MostraAvviso(const QString &key, const QString &text, const QString &detail) {
    dlg::FailureBox(key, &testoLingua, text, detail);
}

void MostraAvviso(dlg::Failure kind, const QString &text, const QString &detail) {
    // A routine's answer that is one of the messages of a kind of their own
    // (held past the bound, deleted meanwhile) is titled as that kind.
    for (const QString &key : {QStringLiteral("DB07"), QStringLiteral("CZ07"), QStringLiteral("CZ08"),
                               QStringLiteral("TS04"), QStringLiteral("RA09")})
        if (text == LeggiStringaLingua(key))
            kind = key == QLatin1String("RA09") ? dlg::Failure::Database : dlg::failureOfKey(key);
    dlg::FailureBox(kind, text, &testoLingua, detail);
}

void MostraErroreDatabase(const QString &location, vlt::db::Connection &c, bool lettura, const QString &testo,
                          const QString &cosa) {
    const QString description = testo.isEmpty() ? c.lastError() : testo;
    if (dettoDalLimite(description))
        return;
    QString key;
    if (!vlt::db::readFailureToTell(&c, description, &key, lettura))
        return;
    // A failure of the database though of no usual kind: titled as one.
    dire(key.isEmpty() ? dlg::Failure::Database : dlg::failureOfKey(key), key, cosa,
         rapporto(location, c.lastNativeError(), description));
}

void MostraErroreBreve(const QString &location, int number, const QString &description) {
    if (dettoDalLimite(description))
        return;
    const vlt::db::FailureKind tipo = vlt::db::classifyFailure(description);
    const QString key = vlt::db::failureTextKey(tipo);
    dire(key.isEmpty() ? dlg::Failure::Routine : dlg::failureOf(tipo), key, {},
         location + QString::number(number) + QLatin1Char(' ') + description);
}
