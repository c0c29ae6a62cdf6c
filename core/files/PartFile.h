#pragma once
// A file built under a hidden ".<stem>-XXXXXX.part" name beside its final
// place and moved there only when complete. While it is being built the
// creating process holds an advisory lock (flock) on it, so the leftovers of
// a run that was killed can be told from the file of a run still at work.

#include <QString>

class PartFile {
public:
    // Nothing is created until create().
    PartFile(const QString &folder, const QString &stem);
    ~PartFile(); // removes the file and its journals unless moved into place
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    // Creates a new empty file, exclusively, with the mode an ordinary new
    // file gets (0666 less the umask; default ACLs and a set-group-ID folder
    // apply), and locks it. False with errorNumber() (an errno) on failure.
    bool create();
    QString path() const { return m_path; }
    int errorNumber() const { return m_errno; }

    // Flushes the file to disk and moves it to target, never over an existing
    // file. False with errorNumber() on failure.
    bool moveTo(const QString &target);
    // Removes the file and its journals now.
    void discard();

private:
    QString m_folder;
    QString m_stem;
    QString m_path;
    int m_fd = -1;
    int m_errno = 0;
};

// Removes the ".<stem>-*.part" files in the folder that no process holds
// locked, with their SQLite journals ("-journal", "-wal", "-shm") and the
// queued writer's turn file ("-writers"), and those whose file is gone. Answers how many files were removed.
int RemoveStalePartFiles(const QString &folder, const QString &stem);
