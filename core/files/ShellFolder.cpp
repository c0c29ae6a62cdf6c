/*
 * Turns an absolute path into its list of names, finds the folder that holds the last name, and
 * words failure codes. OttieniCartellaPadre rebuilds the parent path from such a list, has
 * codiceCartella test it, and lets DescriviErroreHRESULT decide between that folder and the
 * fallback. The root folder and the first identifier are kept in function statics once obtained.
 */
#include "core/files/ShellFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <sys/stat.h>

namespace {

// Minus errno when the path is not a folder that can be bound, else 0.
qint32 codiceCartella(const QString &path) {
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder and a dangling one gives
    // -ENOENT.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -errno;
    return S_ISDIR(st.st_mode) ? 0 : -ENOTDIR;
}

} // namespace

std::optional<ListaIdElementi> CreaPidlDaPercorso(const QString &path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    const QFileInfo fi(path);
    // exists() follows links, so without isSymLink() a link whose target is gone would not count
    // as an item.
    if (!fi.exists() && !fi.isSymLink())
        return std::nullopt;
    // Dots are resolved in the text alone, without following links: "/a/b/../c" gives [a, c], and
    // "/" gives the empty list.
    return QDir::cleanPath(fi.absoluteFilePath()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

std::optional<QDir> LeggiCartellaDesktop() {
    static std::optional<QDir> held;
    if (!held && codiceCartella(QDir::rootPath()) == 0)
        held = QDir::root();
    return held;
}

QUuid LeggiIIDIShellFolder() {
    static QUuid held;
    if (held.isNull())
        held = LeggiIIDShell(0);
    return held;
}

std::optional<QDir> OttieniCartellaPadre(const std::optional<ListaIdElementi> &pidl, bool fallBack,
                                         QString *child) {
    // Stays a failure for an absent list and for the root's empty one, which has no parent.
    qint32 code = -EINVAL;
    QString parentPath;
    if (pidl && !pidl->isEmpty()) {
        // [a, b, c] gives "/a/b"; a single name gives "/".
        parentPath = QLatin1Char('/') + pidl->mid(0, pidl->size() - 1).join(QLatin1Char('/'));
        code = codiceCartella(parentPath);
    }
    qint32 copy = 0;
    QString text;
    if (DescriviErroreHRESULT(code, &copy, &text)) {
        // Success implies a non-empty list, so constLast() has an element; on failure *child is
        // left untouched.
        if (child)
            *child = pidl->constLast();
        return QDir(parentPath);
    }
    return fallBack ? LeggiCartellaDesktop() : std::nullopt;
}

QUuid LeggiIIDShell(int index) {
    static const char *const ids[] = {
        "{000214E6-0000-0000-C000-000000000046}", // IShellFolder
        "{93F2F68C-1D1B-11D3-A30E-00C04F79ABD1}", // IShellFolder2
        "{000214E3-0000-0000-C000-000000000046}", // IShellView
        "{88E39E80-3578-11CF-AE69-08002B2E1262}", // IShellView2
        "{000214EC-0000-0000-C000-000000000046}", // IShellDetails
        "{000214E4-0000-0000-C000-000000000046}", // IContextMenu
        "{000214F4-0000-0000-C000-000000000046}", // IContextMenu2
        "{BCFCE0A0-EC17-11D0-8D10-00A0C90F2719}", // IContextMenu3
        "{0000010E-0000-0000-C000-000000000046}", // IDataObject
        "{00000122-0000-0000-C000-000000000046}", // IDropTarget
        "{00000121-0000-0000-C000-000000000046}", // IDropSource
        "{4657278A-411B-11D2-839A-00C04FD918D0}", // DragDropHelper
        "{4657278B-411B-11D2-839A-00C04FD918D0}", // IDropTargetHelper
        "{DE5BF786-477A-11D2-839D-00C04FD918D0}", // IDragSourceHelper
    };
    if (index < 0 || index >= int(std::size(ids)))
        return {};
    return QUuid::fromString(QLatin1String(ids[index]));
}

bool DescriviErroreHRESULT(qint32 code, qint32 *copy, QString *text) {
    if (copy)
        *copy = code;
    if (code >= 0)
        return true;
    // The cast shows the two's complement: -2 reads FFFFFFFE.
    if (text)
        *text = QStringLiteral("Error: &H") +
                QStringLiteral("%1").arg(quint32(code), 8, 16, QLatin1Char('0')).toUpper() +
                QStringLiteral(", ") + TestoErroreSistema(code);
    return false;
}

QString TestoErroreSistema(qint32 code) {
    // Widened first, as negating the lowest qint32 would overflow.
    const qint64 err = code < 0 ? -qint64(code) : qint64(code);
    if (err > 4095 || !strerrordesc_np(int(err)))
        return {};
    // The GNU strerror_r may return a text outside buf, so its result is what gets read.
    char buf[256];
    return QString::fromLocal8Bit(strerror_r(int(err), buf, sizeof buf));
}
