#include "platform/shell/Shell.h"

#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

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

void openUrlReported(const QUrl &url, QObject *context, std::function<void(bool)> done, int waitMs) {
    if (g_recorder) {
        g_recorder->opened.append(url);
        done(g_recorder->result);
        return;
    }
    // The opener Qt itself starts on these desktops, with the URL as Qt
    // gives it; where there is none, Qt's own way (its start only).
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        done(QDesktopServices::openUrl(url));
        return;
    }
    // Without a parent: a program the opener waits for outlives the window,
    // and the program too.
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({QString::fromLatin1(url.toEncoded())});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // Its complaints ("no program for …") go where ours go, with no pipe
    // left to break once the program runs on.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    auto told = std::make_shared<bool>(false);
    QPointer<QObject> per(context);
    auto tell = [told, per, senza = context == nullptr, done = std::move(done)](bool opened) {
        if (*told)
            return;
        *told = true;
        if (senza || per)
            done(opened);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, tell](int code, QProcess::ExitStatus s) {
                         tell(s == QProcess::NormalExit && code == 0);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, tell](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        tell(false);
        process->deleteLater();
    });
    QTimer::singleShot(waitMs, process, [tell] { tell(true); });
    process->start();
}

} // namespace vlt::shell
