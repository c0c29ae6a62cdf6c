#include "core/scanning/PageFolderClaim.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace vlt::scanning {

namespace {
// Far more programs than one user runs at once.
constexpr int MostFolders = 64;
} // namespace

PageFolderClaim::PageFolderClaim(const QString &base) {
    const QString first = QDir::cleanPath(base);
    QDir().mkpath(QFileInfo(first).absolutePath());
    for (int n = 1; n <= MostFolders; ++n) {
        const QString folder = n == 1 ? first : first + QLatin1Char('-') + QString::number(n);
        // Beside the folder, not in it: every file in it is a page.
        auto lock = std::make_unique<QLockFile>(folder + QStringLiteral(".lock"));
        // Held as long as its program runs, however long; a dead program's is stale.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            m_lock = std::move(lock);
            m_folder = folder;
            return;
        }
    }
}

PageFolderClaim::~PageFolderClaim() = default;

} // namespace vlt::scanning
