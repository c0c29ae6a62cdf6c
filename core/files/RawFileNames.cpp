/*
 * Turns file names between the system's bytes and QString, and runs POSIX file calls on the bytes.
 * decodeFileName and encodeFileName are the two ends: listFolderRaw decodes what readdir returns,
 * and the routines that take a path encode it again just before the system call. Nothing is kept
 * between calls. Failures come back as false or an empty list, not as exceptions or messages.
 */
#include "core/files/RawFileNames.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

bool escaped(QChar c) {
    return c.unicode() >= kFirstEscape && c.unicode() <= kLastEscape;
}

// Length of the well-formed UTF-8 sequence at i, 0 when there is none.
int utf8Length(const QByteArray &b, qsizetype i) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(b.at(k)); };
    const unsigned char c = at(i);
    if (c < 0x80)
        return 1;
    int n = 0;
    // The second byte has a narrower range after some first bytes: E0 and F0 raise the lower bound
    // against overlong forms, and F4 lowers the upper one to stop at U+10FFFF. ED stops at 9F, so
    // ED B2 80, the would-be encoding of U+DC80, is kept as three escaped bytes and cannot be
    // mistaken for one.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0;
        if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90;
        if (c == 0xF4)
            hi = 0x8F;
    } else {
        // Stray continuation bytes, C0, C1 and F5 upwards cannot start a sequence.
        return 0;
    }
    // Checked before the loop reads on, so a sequence cut off by the end of the name counts as
    // malformed.
    if (i + n > b.size())
        return 0;
    for (int k = 1; k < n; ++k) {
        const unsigned char d = at(i + k);
        if (d < (k == 1 ? lo : 0x80) || d > (k == 1 ? hi : 0xBF))
            return 0;
    }
    return n;
}

QString childPath(const QString &folder, const QString &name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

// run marks the start of the well-formed stretch not yet appended. The bytes 61 E9 62 give "a",
// U+DCE9, "b".
QString decodeFileName(const QByteArray &bytes) {
    QString out;
    qsizetype run = 0, i = 0;
    while (i < bytes.size()) {
        const int n = utf8Length(bytes, i);
        if (n > 0) {
            i += n;
            continue;
        }
        out += QString::fromUtf8(bytes.constData() + run, i - run);
        out += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes.at(i))));
        // Only one byte is skipped, since the next may begin a well-formed sequence.
        run = ++i;
    }
    out += QString::fromUtf8(bytes.constData() + run, bytes.size() - run);
    return out;
}

QByteArray encodeFileName(const QString &path) {
    QByteArray out;
    qsizetype run = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        // After a high surrogate this is half of an ordinary character: U+1F480 is D83D DC80 and
        // must leave as four UTF-8 bytes, not as the raw byte 80.
        if (!escaped(path.at(i)) || (i > 0 && path.at(i - 1).isHighSurrogate()))
            continue;
        out += QStringView(path).mid(run, i - run).toUtf8();
        out += char(path.at(i).unicode() - 0xDC00);
        run = i + 1;
    }
    out += QStringView(path).mid(run).toUtf8();
    return out;
}

// Uses the same surrogate-pair test as encodeFileName; the two must agree on what an escape is.
bool hasRawBytes(const QString &name) {
    for (qsizetype i = 0; i < name.size(); ++i)
        if (escaped(name.at(i)) && !(i > 0 && name.at(i - 1).isHighSurrogate()))
            return true;
    return false;
}

QString shownFileName(const QString &name) {
    if (!hasRawBytes(name))
        return name;
    return QString::fromUtf8(encodeFileName(name)); // invalid bytes decode as U+FFFD
}

// A folder that cannot be opened gives the same empty list as one with no entries.
QList<RawDirEntry> listFolderRaw(const QString &folder) {
    QList<RawDirEntry> out;
    DIR *d = ::opendir(encodeFileName(folder).constData());
    if (!d)
        return out;
    while (const dirent *e = ::readdir(d)) {
        const QByteArray bytes(e->d_name);
        if (bytes == "." || bytes == "..")
            continue;
        RawDirEntry r;
        r.name = decodeFileName(bytes);
        r.path = childPath(folder, r.name);
        const QByteArray full = encodeFileName(r.path);
        struct stat own {};
        if (::lstat(full.constData(), &own) != 0)
            continue; // gone meanwhile
        r.symLink = S_ISLNK(own.st_mode);
        // For a working link dir, size and modified describe the target, so a recursive walk must
        // test symLink too or it leaves the tree.
        struct stat st = own;
        if (r.symLink && ::stat(full.constData(), &st) != 0)
            st = own; // a broken link is listed as itself
        r.dir = S_ISDIR(st.st_mode);
        r.size = st.st_size;
        r.modified = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
        out << r;
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(),
              [](const RawDirEntry &a, const RawDirEntry &b) { return a.name < b.name; });
    return out;
}

bool rawExists(const QString &path) {
    struct stat st {};
    return ::lstat(encodeFileName(path).constData(), &st) == 0;
}

bool rawIsFile(const QString &path) {
    struct stat st {};
    return ::stat(encodeFileName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool rawIsDir(const QString &path) {
    struct stat st {};
    return ::stat(encodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool removeForGood(const QString &path) {
    const QByteArray p = encodeFileName(path);
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(p.constData()) == 0;
    // A link to a folder went above as a file: only real folders are emptied.
    bool all = true;
    // The removal is called before all is tested, so one failure does not stop the remaining
    // entries from being removed.
    for (const RawDirEntry &e : listFolderRaw(path))
        all = removeForGood(e.path) && all;
    return all && ::rmdir(p.constData()) == 0;
}

bool renameRaw(const QString &from, const QString &to) {
    // rename would silently replace an existing file.
    if (rawExists(to))
        return false;
    return ::rename(encodeFileName(from).constData(), encodeFileName(to).constData()) == 0;
}

bool openRaw(QFile &file, const QString &path, int openMode) {
    const auto mode = QIODevice::OpenMode(openMode);
    int flags = O_CLOEXEC;
    // ReadWrite is ReadOnly and WriteOnly together, so it is compared whole and first; otherwise
    // such an open would take the next branch and truncate the file.
    if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
        flags |= O_RDWR | O_CREAT;
    else if (mode & QIODevice::WriteOnly)
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
    else
        flags |= O_RDONLY;
    const int fd = ::open(encodeFileName(path).constData(), flags, 0666);
    if (fd < 0)
        return false;
    // Once opened, the QFile owns the descriptor and closes it; until then it must be closed here.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool copyRaw(const QString &from, const QString &to) {
    QFile in, out;
    if (!openRaw(in, from, QIODevice::ReadOnly))
        return false;
    ::unlink(encodeFileName(to).constData());
    if (!openRaw(out, to, QIODevice::WriteOnly))
        return false;
    qint64 total = 0;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        if (out.write(chunk) != chunk.size())
            break;
        total += chunk.size();
    }
    // The flush brings out write errors still held in the buffer, and comparing total with the
    // source's size catches a loop that stopped early.
    const bool ok = out.flush() && total == in.size();
    out.close();
    if (!ok)
        ::unlink(encodeFileName(to).constData());
    return ok;
}

bool keepModifiedTime(const QString &from, const QString &to) {
    struct stat st {};
    if (::stat(encodeFileName(from).constData(), &st) != 0)
        return false;
    // UTIME_OMIT leaves the access time of the target file untouched.
    const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    return ::utimensat(AT_FDCWD, encodeFileName(to).constData(), times, 0) == 0;
}

QUrl rawFileUrl(const QString &path) {
    if (!hasRawBytes(path))
        return QUrl::fromLocalFile(path);
    // The bytes are percent-encoded directly, with only the slashes exempted: a kept byte E9
    // becomes %E9.
    return QUrl::fromEncoded("file://" + encodeFileName(path).toPercentEncoding("/"));
}
