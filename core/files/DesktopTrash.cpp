#include "core/files/DesktopTrash.h"

#include "core/files/RawFileNames.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kNameMax = 255; // bytes of one name on the usual file systems
constexpr int kTries = 200;
const QByteArray kInfoSuffix = QByteArrayLiteral(".trashinfo");

QString systemReason(int number = errno) {
    return QString::fromLocal8Bit(std::strerror(number));
}

struct Trash {
    QByteArray dir; // holds files/ and info/
    QByteArray top; // the disk's top folder; empty for the home trash
    dev_t device = 0;
};

// A folder of the trash: made (0700) when missing; anything else under its
// name, or a link where links are not trusted, makes no trash.
bool ensureFolder(const QByteArray &path, bool followLinks) {
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    const int r = followLinks ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st);
    return r == 0 && S_ISDIR(st.st_mode);
}

bool finishTrash(Trash *t, bool followLinks, QString *why) {
    const QByteArray files = t->dir + "/files", info = t->dir + "/info";
    if (!ensureFolder(files, followLinks) || !ensureFolder(info, followLinks)) {
        *why =
            QStringLiteral("the trash %1 has no usable files and info folders").arg(decodeFileName(t->dir));
        return false;
    }
    struct stat st {};
    if (::stat(files.constData(), &st) != 0)
        return false;
    t->device = st.st_dev;
    return true;
}

// The user's data folder, where the home trash lives, and its disk.
QString dataFolder(dev_t *device) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir::isAbsolutePath(data) || !QDir().mkpath(data))
        return {};
    struct stat st {};
    if (::stat(encodeFileName(data).constData(), &st) != 0)
        return {};
    *device = st.st_dev;
    return data;
}

bool homeTrash(Trash *t, const QString &data, QString *why) {
    // Without a data folder there is no home trash (never the working folder).
    if (data.isEmpty()) {
        *why = QStringLiteral("no usable data folder for the trash");
        return false;
    }
    t->dir = encodeFileName(data) + "/Trash";
    t->top.clear();
    if (!ensureFolder(t->dir, true)) {
        *why = QStringLiteral("%1 is no usable folder").arg(decodeFileName(t->dir));
        return false;
    }
    return finishTrash(t, true, why);
}

// The top folder of the disk that holds folder (a real path).
QByteArray topOf(QByteArray folder, dev_t device) {
    while (folder.size() > 1) {
        const qsizetype slash = folder.lastIndexOf('/');
        const QByteArray up = slash > 0 ? folder.left(slash) : QByteArrayLiteral("/");
        struct stat st {};
        if (::stat(up.constData(), &st) != 0 || st.st_dev != device)
            break;
        folder = up;
    }
    return folder;
}

// The trash of another disk: <top>/.Trash/<uid> when the administrator made
// <top>/.Trash (a sticky folder, not a link), else <top>/.Trash-<uid>.
bool diskTrash(Trash *t, const QByteArray &top, QString *why) {
    const QByteArray uid = QByteArray::number(static_cast<qulonglong>(::getuid()));
    const QByteArray base = top == "/" ? QByteArray() : top;
    struct stat st {};
    const QByteArray shared = base + "/.Trash";
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        t->dir = shared + '/' + uid;
        t->top = top;
        if (ensureFolder(t->dir, false) && finishTrash(t, false, why))
            return true;
    }
    t->dir = base + "/.Trash-" + uid;
    t->top = top;
    if (!ensureFolder(t->dir, false) || ::lstat(t->dir.constData(), &st) != 0 || st.st_uid != ::getuid()) {
        *why = QStringLiteral("%1 is no usable trash").arg(decodeFileName(t->dir));
        return false;
    }
    return finishTrash(t, false, why);
}

// The name the item takes in the trash: its own, else "base (n).ext"; cut
// (at a whole character) so that it and its info file fit in limit bytes.
QByteArray trashName(const QByteArray &name, int n, int limit) {
    qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0 || name.size() - dot > 16)
        dot = name.size();
    QByteArray base = name.left(dot);
    const QByteArray ext = name.mid(dot);
    const QByteArray number = n > 1 ? " (" + QByteArray::number(n) + ')' : QByteArray();
    qsizetype room = limit - ext.size() - number.size();
    if (room < 1)
        room = 1;
    if (base.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && (static_cast<unsigned char>(base.at(cut)) & 0xC0) == 0x80)
            --cut;
        base.truncate(cut > 0 ? cut : room);
    }
    return base + number + ext;
}

bool writeAll(int fd, const QByteArray &data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t w = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += w;
    }
    return true;
}

} // namespace

bool moveToDesktopTrash(const QString &path, QString *error) {
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QByteArray p = encodeFileName(path);
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    struct stat item {};
    if (p.isEmpty() || ::lstat(p.constData(), &item) != 0)
        return fail(shownFileName(path) + QStringLiteral(": ") + systemReason());
    const qsizetype slash = p.lastIndexOf('/');
    const QByteArray name = p.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return fail(shownFileName(path) + QStringLiteral(": no name to put in the trash"));
    const QByteArray parent = slash > 0 ? p.left(slash) : slash == 0 ? QByteArrayLiteral("/") : ".";
    char *real = ::realpath(parent.constData(), nullptr);
    if (!real)
        return fail(shownFileName(path) + QStringLiteral(": ") + systemReason());
    const QByteArray realParent(real);
    std::free(real);
    const QByteArray whole = (realParent == "/" ? QByteArray() : realParent) + '/' + name;

    // What lies on the data folder's disk goes to the home trash or nowhere;
    // what lies on another disk to that disk's trash.
    Trash t;
    QString why;
    dev_t dataDevice = 0;
    const QString data = dataFolder(&dataDevice);
    const bool home = data.isEmpty() || dataDevice == item.st_dev;
    if (home ? !homeTrash(&t, data, &why) : !diskTrash(&t, topOf(realParent, item.st_dev), &why))
        return fail(why);
    if (t.device != item.st_dev)
        return fail(QStringLiteral("the trash %1 is on another disk than %2")
                        .arg(decodeFileName(t.dir), shownFileName(path)));
    // The home trash keeps whole paths, a disk's trash paths below its top.
    QByteArray kept = whole;
    if (!t.top.isEmpty() && t.top != "/" && whole.startsWith(t.top + '/'))
        kept = whole.mid(t.top.size() + 1);
    else if (t.top == "/")
        kept = whole.mid(1);
    const QByteArray info =
        "[Trash Info]\nPath=" + kept.toPercentEncoding("/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + '\n';

    int limit = kNameMax - int(kInfoSuffix.size());
    int n = 1;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const QByteArray inTrash = trashName(name, n, limit);
        const QByteArray infoPath = t.dir + "/info/" + inTrash + kInfoSuffix;
        const QByteArray filePath = t.dir + "/files/" + inTrash;
        // The info file made first, and only if new, reserves the name.
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                ++n;
                continue;
            }
            if (errno == ENAMETOOLONG && limit > 40) {
                limit -= 32; // a file system with shorter names
                continue;
            }
            return fail(decodeFileName(t.dir) + QStringLiteral(": ") + systemReason());
        }
        struct stat taken {};
        if (::lstat(filePath.constData(), &taken) == 0) {
            ::close(fd);
            ::unlink(infoPath.constData());
            ++n;
            continue;
        }
        const bool written = writeAll(fd, info) && ::fsync(fd) == 0;
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(infoPath.constData());
            return fail(decodeFileName(infoPath) + QStringLiteral(": ") + systemReason(writeError));
        }
        if (::rename(p.constData(), filePath.constData()) != 0) {
            const int renameError = errno;
            ::unlink(infoPath.constData());
            return fail(shownFileName(path) + QStringLiteral(": ") + systemReason(renameError));
        }
        return true;
    }
    return fail(QStringLiteral("no free name in the trash %1").arg(decodeFileName(t.dir)));
}
