#pragma once
// The page folder one running program keeps its pages in. Two programs of
// the same user never share one: the first folder not held by a running
// program is taken and held until the claim ends. A folder whose program
// crashed is free again; its pages are gathered by the next program that
// opens scanning, whichever folder that program holds.

#include <QString>
#include <memory>

class QLockFile;

namespace vlt::scanning {

class PageFolderClaim {
public:
    // base: the first folder ("…/obtemp"); the others are base + "-2", "-3" …
    explicit PageFolderClaim(const QString &base);
    ~PageFolderClaim();
    PageFolderClaim(const PageFolderClaim &) = delete;
    PageFolderClaim &operator=(const PageFolderClaim &) = delete;

    // The folder held; "" when none could be had.
    const QString &folder() const { return m_folder; }

    // Moves into folder the pages of every other folder of its series
    // (folder without its "-n") that no running program holds: what crashed
    // programs left. They follow folder's own pages, in their order. Returns
    // how many were moved.
    static int gatherLeftPages(const QString &folder);

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_folder;
};

} // namespace vlt::scanning
