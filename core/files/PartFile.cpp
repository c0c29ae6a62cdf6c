#include "core/files/PartFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// SQLite's journals, and the queued writer's turn file beside the database.
const char *const kJournals[] = {"-journal", "-wal", "-shm", "-writers"};
const QString kSuffix = QStringLiteral(".part");

QByteArray nativePath(const QString &p) {
    return QFile::encodeName(p);
}

void removeWithJournals(const QString &path) {
    ::unlink(nativePath(path).constData());
    for (const char *j : kJournals)
        ::unlink(nativePath(path + QLatin1String(j)).constData());
}

// True when fd still is the file that path names (nobody removed or
// replaced it between the open and the lock).
bool sameFile(int fd, const QString &path) {
    struct stat a {
    }, b{};
    return ::fstat(fd, &a) == 0 && ::stat(nativePath(path).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

QString randomTag() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString tag;
    for (int i = 0; i < 6; ++i)
        tag += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)]);
    return tag;
}
} // namespace

PartFile::PartFile(const QString &folder, const QString &stem) : m_folder(folder), m_stem(stem) {}

PartFile::~PartFile() {
    discard();
}

bool PartFile::create() {
    discard();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path =
            m_folder + QStringLiteral("/.") + m_stem + QLatin1Char('-') + randomTag() + kSuffix;
        // 0666: the umask, default ACLs and the folder's group decide, as for
        // any file the user makes there.
        int fd =
            ::open(nativePath(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            m_errno = errno;
            return false;
        }
        // A clean-up in another process may have taken the new file for a
        // leftover between the open and the lock: then start again.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameFile(fd, path)) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_path = path;
        m_errno = 0;
        return true;
    }
    m_errno = EEXIST;
    return false;
}

bool PartFile::moveTo(const QString &target) {
    if (m_fd < 0)
        return false;
    // On disk before it is seen under its name.
    if (::fsync(m_fd) != 0) {
        m_errno = errno;
        return false;
    }
    // A hard link never replaces a file; the name then goes.
    if (::link(nativePath(m_path).constData(), nativePath(target).constData()) != 0) {
        m_errno = errno;
        if (m_errno != EPERM && m_errno != EOPNOTSUPP && m_errno != ENOSYS)
            return false;
        // Folders without hard links: rename, after a last look.
        if (QFileInfo::exists(target)) {
            m_errno = EEXIST;
            return false;
        }
        if (::rename(nativePath(m_path).constData(), nativePath(target).constData()) != 0) {
            m_errno = errno;
            return false;
        }
    } else {
        ::unlink(nativePath(m_path).constData());
    }
    for (const char *j : kJournals)
        ::unlink(nativePath(m_path + QLatin1String(j)).constData());
    // The new name itself on disk.
    if (int dir = ::open(nativePath(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_errno = 0;
    return true;
}

void PartFile::discard() {
    if (m_fd < 0)
        return;
    removeWithJournals(m_path);
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

int RemoveStalePartFiles(const QString &folder, const QString &stem) {
    const QString prefix = QLatin1Char('.') + stem + QLatin1Char('-');
    QDir dir(folder);
    const QStringList names = dir.entryList({prefix + QLatin1Char('*')},
                                            QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    int removed = 0;
    for (const QString &name : names) {
        if (!name.endsWith(kSuffix))
            continue;
        const QString path = dir.filePath(name);
        int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // Held by a running program: not a leftover.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path)) {
            for (const char *j : kJournals)
                if (::unlink(nativePath(path + QLatin1String(j)).constData()) == 0)
                    ++removed;
            if (::unlink(nativePath(path).constData()) == 0)
                ++removed;
        }
        ::close(fd);
    }
    // Journals left without their file (removed between two steps above).
    for (const QString &name : names) {
        for (const char *j : kJournals) {
            const QString tail = kSuffix + QLatin1String(j);
            if (name.endsWith(tail) && !dir.exists(name.chopped(int(qstrlen(j)))) &&
                ::unlink(nativePath(dir.filePath(name)).constData()) == 0)
                ++removed;
        }
    }
    return removed;
}
