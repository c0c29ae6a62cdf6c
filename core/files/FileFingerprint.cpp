#include "core/files/FileFingerprint.h"

#include "core/files/RawFileNames.h"
#include "core/startup/ErrorReport.h"

#include <QCryptographicHash>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

// Hourglass while the file is read, when there is a screen to show it on.
class CursoreAttesa {
public:
    CursoreAttesa() : m_on(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr) {
        if (m_on)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~CursoreAttesa() {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    CursoreAttesa(const CursoreAttesa &) = delete;
    CursoreAttesa &operator=(const CursoreAttesa &) = delete;

private:
    bool m_on;
};

constexpr qint64 kChunk = 1 << 20;

} // namespace

QString FingerPrintFile(const QString &path, const ProgressoImpronta &progress) {
    // Only ordinary files that a folder listing shows: no folders, no missing
    // or hidden files.
    // By its bytes: a name that is not UTF-8 is fingerprinted like any other.
    if (path.isEmpty() || !rawIsFile(path) || path.section(QLatin1Char('/'), -1).startsWith(QLatin1Char('.')))
        return {};

    QFile file;
    if (!openRaw(file, path, QIODevice::ReadOnly)) {
        MostraErrore(QStringLiteral("FingerPrintFile "), 75, QStringLiteral("Path/File access error"));
        return {};
    }

    CursoreAttesa cursore;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray buf(kChunk, Qt::Uninitialized);
    const qint64 total = file.size();
    qint64 done = 0;
    for (;;) {
        qint64 n = file.read(buf.data(), buf.size());
        if (n < 0) {
            MostraErrore(QStringLiteral("FingerPrintFile "), file.error(), file.errorString());
            return {};
        }
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buf.constData(), n));
        done += n;
        if (progress && !progress(done, total))
            return {};
    }
    return QString::fromLatin1(hash.result().toHex());
}
