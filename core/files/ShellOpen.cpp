/*
 * Sorts a trimmed target by its form and either hands it to the desktop or refuses it with a
 * message. Absolute paths and file URLs meet in apriFile, which wants an existing target below the
 * documents root; web and mail addresses go straight to consegna after a check of their form. With
 * a callback, true means only that the target was handed over, and the outcome comes later through
 * the callback.
 */
#include "core/files/ShellOpen.h"

#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

void rifiuta(QString text, const QString &target) {
    text.replace(QStringLiteral("[F]"), target);
    vlt::dialogs::MsgBox(text, vlt::dialogs::Exclamation, LeggiStringaLingua("0014"));
}

// The canonical path when it lies strictly below the documents root, else empty.
QString dentroCartellaDocumenti(const QString &path) {
    // canonicalFilePath() resolves links and dots and is empty for a missing path, so a link
    // inside the root that leads out of it is refused.
    const QString root = QFileInfo(Stato().CartellaDocumenti).canonicalFilePath();
    const QString target = QFileInfo(path).canonicalFilePath();
    if (root.isEmpty() || target.isEmpty())
        return {};
    // The closing slash keeps "/docs2/a" from passing as part of "/docs".
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    // The size test matters when the root is "/": the target "/" starts with the prefix but is not
    // below it.
    return target.startsWith(prefix) && target.size() > prefix.size() ? target : QString();
}

// Handed to the desktop; with aperto, told how its opener ended.
bool consegna(const QUrl &url, QObject *owner, const std::function<void(bool)> &aperto) {
    if (!aperto)
        return vlt::shell::openUrl(url);
    vlt::shell::openUrlReported(url, owner, aperto);
    return true;
}

bool apriFile(const QString &path, const QString &shown, QObject *owner,
              const std::function<void(bool)> &aperto) {
    if (!QFileInfo::exists(path))
        return false; // nothing to open; the shell would fail silently too
    const QString inside = dentroCartellaDocumenti(path);
    if (inside.isEmpty()) {
        rifiuta(LeggiStringaLingua("SH01"), shown);
        return false;
    }
    // The resolved path is handed over, the same one that was compared with the root.
    return consegna(QUrl::fromLocalFile(inside), owner, aperto);
}

} // namespace

bool ApriConShell(QObject *owner, const QString &target) {
    return ApriConShell(owner, target, {});
}

bool ApriConShell(QObject *owner, const QString &target, std::function<void(bool)> aperto) {
    // The desktop's opener takes no owner window: the owner only keeps aperto.
    const QString t = target.trimmed();
    if (t.isEmpty())
        return false;

    if (QDir::isAbsolutePath(t))
        return apriFile(t, t, owner, aperto);
    if (t.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) {
        // Web sites are often stored without their scheme.
        const QUrl url(QStringLiteral("http://") + t);
        if (url.isValid() && !url.host().isEmpty())
            return consegna(url, owner, aperto);
        rifiuta(LeggiStringaLingua("SH02"), t);
        return false;
    }

    static const QRegularExpression schemeRx(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):"));
    const QRegularExpressionMatch m = schemeRx.match(t);
    const QString scheme = m.hasMatch() ? m.captured(1).toLower() : QString();

    if (scheme == QLatin1String("file")) {
        const QUrl url(t);
        // A file URL that fails here, like a malformed web or mail one below, falls through to the
        // refusal at the end.
        if (url.isValid() && url.isLocalFile())
            return apriFile(url.toLocalFile(), t, owner, aperto);
    } else if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        const QUrl url(t);
        if (url.isValid() && !url.host().isEmpty())
            return consegna(url, owner, aperto);
    } else if (scheme == QLatin1String("mailto")) {
        const QUrl url(t);
        if (url.isValid())
            return consegna(url, owner, aperto);
    }
    rifiuta(LeggiStringaLingua("SH02"), t);
    return false;
}

void AvvisaFileNonAperto(QObject *window) {
    const vlt::dialogs::ParentWindowScope finestra(window);
    vlt::dialogs::MsgBox(LeggiStringaLingua("0561"), vlt::dialogs::Exclamation, LeggiStringaLingua("0539"));
}
