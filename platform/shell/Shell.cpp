#include "platform/shell/Shell.h"

#include <QDesktopServices>

namespace vlt::shell {

namespace {
Recorder *g_recorder = nullptr;
}

Recorder::Recorder() {
    g_recorder = this;
}
Recorder::~Recorder() {
    if (g_recorder == this)
        g_recorder = nullptr;
}

bool openUrl(const QUrl &url) {
    if (g_recorder) {
        g_recorder->opened.append(url);
        return g_recorder->result;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace vlt::shell
