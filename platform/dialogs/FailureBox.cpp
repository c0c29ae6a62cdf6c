/*
 * Sorts a failure, given as a database kind or a message key, into a Failure value, from which the
 * title key and icon follow. The overload that takes a key classifies it, picks the main text and
 * hands over to the one that takes a Failure, which calls MsgBox. Nothing is kept between calls
 * but the constant key lists.
 */
#include "platform/dialogs/FailureBox.h"

#include "platform/dialogs/Dialogs.h"

namespace vlt::dialogs {

// Kinds other than Locked, including one added later, become Database.
Failure failureOf(db::FailureKind kind) {
    return kind == db::FailureKind::Locked ? Failure::Busy : Failure::Database;
}

Failure failureOfKey(const QString &key) {
    static const QStringList changed = {QStringLiteral("TS04"), QStringLiteral("CZ01"),
                                        QStringLiteral("CZ03"), QStringLiteral("CZ04"),
                                        QStringLiteral("CZ09")};
    static const QStringList busy = {QStringLiteral("DB07"), QStringLiteral("CZ07"), QStringLiteral("CZ08"),
                                     QStringLiteral("DE04")};
    static const QStringList database = {QStringLiteral("DE01"), QStringLiteral("DE02"),
                                         QStringLiteral("DE03"), QStringLiteral("DE05")};
    // Matching is exact, case included, and no key stands in two lists, so the order of these
    // tests does not matter.
    if (changed.contains(key))
        return Failure::Changed;
    if (busy.contains(key))
        return Failure::Busy;
    if (database.contains(key))
        return Failure::Database;
    if (key == QLatin1String("AG44"))
        return Failure::Routine;
    return Failure::Refused;
}

QString failureTitleKey(Failure kind) {
    switch (kind) {
    case Failure::Refused:
        return QStringLiteral("0014");
    case Failure::Changed:
        return QStringLiteral("CZ10");
    case Failure::Busy:
        return QStringLiteral("CZ11");
    case Failure::Database:
        return QStringLiteral("DE07");
    case Failure::Routine:
        break;
    }
    return QStringLiteral("0024");
}

int failureIcon(Failure kind) {
    return kind == Failure::Database || kind == Failure::Routine ? Critical : Exclamation;
}

int FailureBox(Failure kind, const QString &text, TextOfKey words, const QString &detail) {
    return MsgBox(text, failureIcon(kind), words(failureTitleKey(kind)), detail);
}

// With key DB07 and an empty text the kind is Busy: the box shows words("DB07") under the title
// words("CZ11"), with the Exclamation icon.
int FailureBox(const QString &key, TextOfKey words, const QString &text, const QString &detail) {
    return FailureBox(failureOfKey(key), text.isEmpty() ? words(key) : text, words, detail);
}

} // namespace vlt::dialogs
