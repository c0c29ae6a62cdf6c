#pragma once
// Removes a test's folder by the bytes of its names: a name that is not
// UTF-8 (the tests write such names on purpose) is beyond QDir's removal,
// which then leaves the whole folder behind in the temporary folder.

#include <QFile>
#include <QString>

#include <filesystem>
#include <system_error>

inline void removeTreeByBytes(const QString &path) {
    if (path.isEmpty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
}

// Removes its folder by bytes when it goes out of scope; declared after the
// QTemporaryDir it cleans, so that it runs first.
struct RemoveTreeByBytes {
    QString path;
    ~RemoveTreeByBytes() { removeTreeByBytes(path); }
};
