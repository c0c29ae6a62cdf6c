#pragma once
// Hands a URL to the desktop's opener (the associated program of a file, the
// browser, the mail program). Tests install a Recorder so nothing is launched.

#include <QList>
#include <QUrl>
#include <functional>

class QObject;

namespace vlt::shell {

// True when the desktop accepted the URL.
bool openUrl(const QUrl &url);

// Hands a URL to the desktop's opener and tells through done how the opener
// ended, once it has: false when it could not start or ended in failure
// (no program for the file's kind, a program that cannot start). An opener
// still running after waitMs has handed the URL to its program (on some
// desktops it waits for that program to end): counted as opened, and left
// running. The window's thread is never held; done runs on it, and not at
// all once context (when one is given) is gone.
void openUrlReported(const QUrl &url, QObject *context, std::function<void(bool opened)> done,
                     int waitMs = 10000);

// Test seam: while installed, openUrl and openUrlReported record the URL and
// answer `result` at once.
class Recorder {
public:
    Recorder();  // installs itself
    ~Recorder(); // uninstalls
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    QList<QUrl> opened;
    bool result = true;
};

} // namespace vlt::shell
