#include "core/scanning/PageFolderClaim.h"

#include "core/scanning/AcquisitionRun.h"
#include "core/scanning/PageStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

namespace vlt::scanning {

namespace {
// Far more programs than one user runs at once.
constexpr int MostFolders = 64;

QString folderOfSeries(const QString &first, int n) {
    return n == 1 ? first : first + QLatin1Char('-') + QString::number(n);
}

std::unique_ptr<QLockFile> lockFor(const QString &folder) {
    // Beside the folder, not in it: every file in it is a page.
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral(".lock"));
    // Held as long as its program runs, however long; a dead program's is stale.
    lock->setStaleLockTime(0);
    return lock;
}
} // namespace

PageFolderClaim::PageFolderClaim(const QString &base) {
    const QString first = QDir::cleanPath(base);
    QDir().mkpath(QFileInfo(first).absolutePath());
    for (int n = 1; n <= MostFolders; ++n) {
        const QString folder = folderOfSeries(first, n);
        auto lock = lockFor(folder);
        if (lock->tryLock(0)) {
            m_lock = std::move(lock);
            m_folder = folder;
            return;
        }
    }
}

PageFolderClaim::~PageFolderClaim() = default;

int PageFolderClaim::gatherLeftPages(const QString &folder) {
    const QString own = QDir::cleanPath(folder);
    static const QRegularExpression numbered(QStringLiteral("^(.*)-(\\d+)$"));
    const auto m = numbered.match(own);
    const QString first = m.hasMatch() ? m.captured(1) : own;
    int moved = 0;
    for (int n = 1; n <= MostFolders; ++n) {
        const QString other = folderOfSeries(first, n);
        if (other == own || !QFileInfo(other).isDir())
            continue;
        auto lock = lockFor(other);
        if (!lock->tryLock(0))
            continue; // its program runs: the pages are its own
        PageStore left(other);
        if (left.reload() == 0)
            continue;
        PageStore mine(own);
        mine.reload();
        if (!mine.ensureFolder())
            return moved;
        for (const QString &name : left.pages()) {
            const QString suffix = QLatin1Char('.') + QFileInfo(name).suffix();
            // A scanned page keeps the form of a page number; an added file its name.
            QString target = QRegularExpression(QStringLiteral("^\\d+\\.")).match(name).hasMatch()
                                 ? mine.nextName(suffix)
                                 : name;
            for (int k = 1; QFileInfo::exists(QDir(own).filePath(target)); ++k)
                target = QFileInfo(name).completeBaseName() + QLatin1Char('(') + QString::number(k) +
                         QLatin1Char(')') + suffix;
            if (QFile::rename(QDir(other).filePath(name), QDir(own).filePath(target))) {
                mine.reload();
                ++moved;
            }
        }
    }
    return moved;
}

} // namespace vlt::scanning
