#include "core/scanning/PageStore.h"

#include "core/scanning/AcquisitionRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

namespace vlt::scanning {

namespace {
// The number of a scanned page's file ("12.jpg"); -1 for other names.
qint64 pageNumber(const QString &name) {
    static const QRegularExpression numbered(QStringLiteral("^(\\d{1,9})\\.(jpg|bmp)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto m = numbered.match(name);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}
} // namespace

PageStore::PageStore(QString folder) : m_folder(QDir::cleanPath(std::move(folder))) {}

QString PageStore::path(int index) const {
    if (index < 0 || index >= count())
        return {};
    return QDir(m_folder).filePath(m_pages.at(index));
}

bool PageStore::ensureFolder() const {
    if (QFileInfo(m_folder).isDir())
        return true;
    if (!QDir().mkpath(m_folder))
        return false;
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

int PageStore::reload() {
    m_pages.clear();
    const QDir dir(m_folder);
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.erase(
        std::remove_if(names.begin(), names.end(),
                       [](const QString &n) { return n.startsWith(AcquisitionRun::incomingPrefix()); }),
        names.end());
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const qint64 na = pageNumber(a), nb = pageNumber(b);
        if ((na < 0) != (nb < 0))
            return na >= 0;
        return na >= 0 && na < nb;
    });
    m_pages = names;
    return count();
}

bool PageStore::taken(const QString &name) const {
    return m_pages.contains(name, Qt::CaseInsensitive) || QFileInfo::exists(QDir(m_folder).filePath(name));
}

QString PageStore::nextName(const QString &suffix) const {
    for (qint64 n = count();; ++n) {
        const QString name = QString::number(n) + suffix;
        if (!taken(name))
            return name;
    }
}

QString PageStore::adopt(const QString &incomingPath, const QString &suffix) {
    const QString name = nextName(suffix);
    if (!QFile::rename(incomingPath, QDir(m_folder).filePath(name))) {
        QFile::remove(incomingPath);
        return {};
    }
    m_pages.append(name);
    return name;
}

QString PageStore::addFromFile(const QString &source) {
    if (!ensureFolder())
        return {};
    const QFileInfo info(source);
    QString name = info.fileName();
    const QString base = info.completeBaseName();
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1; taken(name) || name.startsWith(AcquisitionRun::incomingPrefix()); ++n)
        name = base + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + ext;
    if (!QFile::copy(source, QDir(m_folder).filePath(name)))
        return {};
    m_pages.append(name);
    return name;
}

bool PageStore::moveUp(int index) {
    if (index < 1 || index >= count())
        return false;
    m_pages.swapItemsAt(index, index - 1);
    return true;
}

bool PageStore::moveDown(int index) {
    if (index < 0 || index >= count() - 1)
        return false;
    m_pages.swapItemsAt(index, index + 1);
    return true;
}

bool PageStore::remove(int index) {
    if (index < 0 || index >= count())
        return false;
    const QString file = path(index);
    if (QFileInfo::exists(file) && !QFile::remove(file))
        return false;
    m_pages.removeAt(index);
    return true;
}

bool PageStore::rotate180(int index) {
    const QString file = path(index);
    QImageReader reader(file);
    const QByteArray format = reader.format();
    QImage image = reader.read();
    if (image.isNull())
        return false;
    image = image.mirrored(true, true);
    // Replaced whole or not at all: a failed write keeps the page.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&out, format.isEmpty() ? QByteArray("png") : format);
    writer.setQuality(90);
    return writer.write(image) && out.commit();
}

void PageStore::discard() {
    QDir dir(m_folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
    m_pages.clear();
}

} // namespace vlt::scanning
