#pragma once
// The helper programs of the tests that run several processes at once start
// together: each waits for the file its test creates once all of them run.

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

// True once `path` exists; false when it has not come within `limitMs`.
inline bool WaitForStartFile(const QString &path, int limitMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(path)) {
        if (clock.elapsed() > limitMs)
            return false;
        QThread::usleep(500);
    }
    return true;
}
