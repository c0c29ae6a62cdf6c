/*
 * Finds the office suite's command and runs it headless to convert one file. ConvertOfficeFile
 * works out the output path, clears it, prepares the profile with keepSelfTestOff and only then
 * starts the process. offTheWindowThread carries that run and returns when it has ended, so the
 * result can be checked right after. Failures come back as an empty path with a text in error.
 */
#include "core/files/OfficeConversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <functional>

namespace {

// Runs work on a worker thread when called on the application's thread, so
// the windows keep painting; user input waits until it ends.
void offTheWindowThread(const std::function<void()> &work) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    QThread *t = QThread::create(work);
    QEventLoop loop;
    // The signal is sent from the worker thread, so quit is queued for this one and is not lost
    // when the work ends before the loop starts.
    QObject::connect(t, &QThread::finished, &loop, &QEventLoop::quit);
    t->start();
    if (!t->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A QThread must not be deleted while it runs. Waiting also keeps the variables that work
    // refers to alive until it is done.
    t->wait();
    delete t;
}

// The suite runs its drawing self-test (some 30 s on a busy machine) at
// every start in a profile that has not recorded the suite's version as
// its last one, and a headless conversion never records it: the profile is
// given a last version no release reaches before the suite first starts in
// it, or kept when the suite has written the profile without one.
void keepSelfTestOff(const QString &profileDir) {
    const QString path = QDir(profileDir).filePath(QStringLiteral("user/registrymodifications.xcu"));
    const QByteArray item =
        "<item oor:path=\"/org.openoffice.Setup/Product\"><prop "
        "oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>99.9</value></prop></item>\n";
    QByteArray xml;
    QFile in(path);
    if (in.open(QIODevice::ReadOnly)) {
        xml = in.readAll();
        in.close();
        const qsizetype end = xml.lastIndexOf("</oor:items>");
        // A recorded version is left as it is, and so is a file without the closing tag, which
        // offers no place to insert the item.
        if (xml.contains("ooSetupLastVersion") || end < 0)
            return;
        xml.insert(end, item);
    } else {
        xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
              "xmlns:oor=\"http://openoffice.org/2001/registry\" "
              "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n" +
              item + "</oor:items>\n";
    }
    // Before the suite's first start the user folder may not exist, and QSaveFile does not create
    // folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    // The old file is replaced only after a complete write. A failure is not reported, and the
    // conversion goes on.
    if (out.open(QIODevice::WriteOnly) && out.write(xml) == xml.size())
        out.commit();
}

} // namespace

// Searches the PATH for soffice first, then libreoffice; the first one found wins.
QString OfficeProgram() {
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!p.isEmpty())
            return p;
    }
    return {};
}

QString ConvertOfficeFile(const QString &source, const QString &target, const QString &outDir,
                          const QString &profileDir, QString *error, int timeoutMs) {
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QString();
    };
    const QString program = OfficeProgram();
    if (program.isEmpty())
        return fail(QStringLiteral("the office suite is not installed (package %1)").arg(kOfficePackage));
    const QFileInfo in(source);
    const QString extension = target.section(QLatin1Char(':'), 0, 0);
    // The path where the suite is expected to write. For letter.old.doc and the target "doc:MS
    // Word 97" the extension is doc and the name letter.old.doc, since only the last suffix is
    // replaced.
    const QString made = QDir(outDir).filePath(in.completeBaseName() + QLatin1Char('.') + extension);
    // An earlier result must go, or the check at the end could take it for a new one.
    QFile::remove(made);
    QDir().mkpath(outDir);
    const QStringList args = {QStringLiteral("-env:UserInstallation=") +
                                  QUrl::fromLocalFile(profileDir).toString(),
                              QStringLiteral("--headless"),
                              QStringLiteral("--invisible"),
                              QStringLiteral("--nologo"),
                              QStringLiteral("--norestore"),
                              QStringLiteral("--nolockcheck"),
                              QStringLiteral("--convert-to"),
                              target,
                              QStringLiteral("--outdir"),
                              outDir,
                              in.absoluteFilePath()};
    // Has to come before the start, as the suite reads its profile then.
    keepSelfTestOff(profileDir);
    // Written by the work and read only after offTheWindowThread has returned, so it needs no
    // lock.
    QString why;
    offTheWindowThread([&] {
        // Created inside the work, so the process object belongs to the thread that waits on it.
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForStarted(30000)) {
            why = QStringLiteral("%1 could not be started").arg(program);
            return;
        }
        // The time counts from the successful start. After the kill, a short wait lets the process
        // end before p is destroyed.
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished(5000);
            why = QStringLiteral("%1 took more than %2 s").arg(program).arg(timeoutMs / 1000);
            return;
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            why = QStringLiteral("%1 ended with %2: %3")
                      .arg(program)
                      .arg(p.exitCode())
                      .arg(QString::fromLocal8Bit(p.readAll()).trimmed());
    });
    if (!why.isEmpty())
        return fail(why);
    // An exit code of 0 is not enough: the file must exist and hold something.
    if (!QFileInfo(made).isFile() || QFileInfo(made).size() == 0)
        return fail(QStringLiteral("%1 made no %2 of %3").arg(program, extension, source));
    return made;
}
