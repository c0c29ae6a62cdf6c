#pragma once
// File systems a test needs but cannot make as an ordinary user (a full
// disk, a share turned read-only): the test function runs again in a
// process of its own mount namespace (unshare -m), where root may mount
// over the test's own folders without touching the machine's.

#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <unistd.h>

namespace vlt::testing {

// True inside the namespace's process.
inline bool InMountNamespace() {
    return !qEnvironmentVariableIsEmpty("VLT_TEST_MOUNT_NS");
}

// Runs the current test function, all its rows at once, again inside a
// mount namespace (once per function: a new process builds its databases
// anew), then tells the current row's outcome: *skipped when the machine
// cannot make one; false with the child's output in *out when the row failed.
inline bool RunInMountNamespace(const char *function, bool *skipped, QByteArray *out) {
    *skipped = false;
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty()) {
        *skipped = true;
        return true;
    }
    static QHash<QByteArray, QByteArray> runs;
    if (!runs.contains(function)) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VLT_TEST_MOUNT_NS"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("unshare"),
                {QStringLiteral("-m"), QCoreApplication::applicationFilePath(), QLatin1String(function)});
        if (!p.waitForFinished(120000))
            p.kill();
        runs.insert(function, p.readAllStandardOutput() + p.readAllStandardError());
    }
    *out = runs.value(function);
    const QByteArray row = QByteArray("::") + function + '(' + QTest::currentDataTag() + ')';
    for (const QByteArray &line : out->split('\n')) {
        if (!line.contains(row))
            continue;
        if (line.startsWith("SKIP   :"))
            *skipped = true;
        if (line.startsWith("SKIP   :") || line.startsWith("PASS   :"))
            return true;
    }
    return false;
}

inline bool Mount(const QStringList &args) {
    return QProcess::execute(QStringLiteral("mount"), args) == 0;
}

// A file system of `size` (mount's notation: "64k") over folder.
inline bool MountSmall(const QString &folder, const QString &size) {
    return Mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                  QStringLiteral("size=") + size, QStringLiteral("tmpfs"), folder});
}

// The folder as it is, turned read-only.
inline bool MountReadOnly(const QString &folder) {
    return Mount({QStringLiteral("--bind"), folder, folder}) &&
           Mount({QStringLiteral("-o"), QStringLiteral("remount,ro,bind"), folder, folder});
}

inline bool Unmount(const QString &folder) {
    return QProcess::execute(QStringLiteral("umount"), {folder}) == 0;
}

} // namespace vlt::testing

// Runs the rest of the test function in a mount namespace: in the parent
// it runs the child, reports its outcome and returns.
#define VLT_IN_MOUNT_NAMESPACE(function)                                                                     \
    do {                                                                                                     \
        if (!vlt::testing::InMountNamespace()) {                                                             \
            bool skipped_ = false;                                                                           \
            QByteArray out_;                                                                                 \
            const bool ok_ = vlt::testing::RunInMountNamespace(function, &skipped_, &out_);                  \
            if (skipped_)                                                                                    \
                QSKIP("no mount namespace can be made here (needs root and unshare)");                       \
            QVERIFY2(ok_, out_.constData());                                                                 \
            return;                                                                                          \
        }                                                                                                    \
    } while (false)
