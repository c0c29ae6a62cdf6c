#pragma once
// Hands a URL to the desktop's opener (the associated program of a file, the
// browser, the mail program). Tests install a Recorder so nothing is launched.

#include <QList>
#include <QUrl>

namespace vlt::shell {

// True when the desktop accepted the URL.
bool openUrl(const QUrl &url);

// Test seam: while installed, openUrl records the URL and answers `result`.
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
