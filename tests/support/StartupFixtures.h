#pragma once
// Small helpers of the start-up tests.

#include <QByteArray>
#include <QFile>
#include <QString>

// The bytes of a file, to show it was left alone.
inline QByteArray ContenutoFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
