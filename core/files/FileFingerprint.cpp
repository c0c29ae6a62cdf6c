#include "core/files/FileFingerprint.h"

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
    QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists() || !fi.isFile() || fi.isHidden())
        return {};

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MostraErrore(QStringLiteral("FingerPrintFile "), file.error(), file.errorString());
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
