#pragma once
// Files named by their bytes, for tests of names that are not UTF-8.

#include "core/files/RawFileNames.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

// Writes the file (replacing it); false when it could not be written whole.
inline bool scriviGrezzo(const QByteArray &path, const QByteArray &dati) {
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, dati.constData(), size_t(dati.size())) == dati.size();
    ::close(fd);
    return ok;
}

// The file's bytes, or "<missing>".
inline QByteArray leggiGrezzo(const QByteArray &path) {
    QFile f;
    return openRaw(f, decodeFileName(path), QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
