/*
 * Keeps the ordered list of page files in one folder and reads their pictures. m_pages holds the
 * names and m_turned, index for index, whether a page is shown upside down, so each change of one
 * list is made to the other. Files are the pages' only lasting form: order and turns live in
 * memory, and reload, which has to be called to pick up what the folder holds, starts both afresh.
 */
#include "core/scanning/PageStore.h"

#include "core/imaging/ImageInfo.h"
#include "core/imaging/JpegCheck.h"
#include "core/scanning/AcquisitionRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>

namespace vlt::scanning {

namespace {
// The number of a scanned page's file ("12.jpg"); -1 for other names.
qint64 pageNumber(const QString &name) {
    // Nine digits at most, so the number always fits. "0012.jpg" gives 12, while "12.png" gives -1
    // and counts as an added file.
    static const QRegularExpression numbered(QStringLiteral("^(\\d{1,9})\\.(jpg|bmp)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto m = numbered.match(name);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}
} // namespace

void AllowScannerPageSizes() {
    // The limit holds for the whole process; a higher one already set is left alone.
    if (QImageReader::allocationLimit() < PageSizeLimitMB)
        QImageReader::setAllocationLimit(PageSizeLimitMB);
}

bool PictureIsWhole(const QString &path) {
    const QByteArray format = QImageReader(path).format();
    if (format.isEmpty())
        return false;
    // A JPEG cut short still decodes, grey below the cut, even when an end
    // marker was put after it: only the decoder's warning tells.
    if (format == "jpeg") {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = f.readAll();
        // A negative offset means that no end marker was found.
        if (vlt::imaging::JpegEndOffset(bytes) < 0 || !vlt::imaging::JpegDecodesWithoutWarning(bytes))
            return false;
    }
    // The allocation limit refuses a header that declares a huge size.
    return !ReadPagePicture(path).isNull();
}

QImage ReadPagePicture(const QString &path, const QSize &fitInto) {
    AllowScannerPageSizes();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (fitInto.isValid()) {
        const QSize size = reader.size();
        if (size.isValid())
            reader.setScaledSize(size.scaled(fitInto, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    // A transparent background would turn black in a JPEG, a BMP or the PDF.
    QImage paper(image.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, image);
    // The painter has to let go of paper before the image is handed out.
    painter.end();
    return paper;
}

PageStore::PageStore(QString folder) : m_folder(QDir::cleanPath(std::move(folder))) {
    AllowScannerPageSizes();
}

QString PageStore::path(int index) const {
    // An index out of range gives an empty path, which readers such as picture turn into a null
    // image.
    if (index < 0 || index >= count())
        return {};
    return QDir(m_folder).filePath(m_pages.at(index));
}

bool MakePrivateFolder(const QString &folder) {
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return false;
    // A folder made by an earlier version may be open to others: mended too.
    if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        qWarning("Page folder not made private: %s", qPrintable(folder));
    return true;
}

bool PageStore::ensureFolder() const {
    return MakePrivateFolder(m_folder);
}

int PageStore::reload() {
    m_pages.clear();
    const QDir dir(m_folder);
    // Hidden files are listed too, so that a page whose name begins with a dot is not lost from
    // view; the in-flight ones are taken out next.
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.erase(
        std::remove_if(names.begin(), names.end(),
                       [](const QString &n) { return n.startsWith(AcquisitionRun::incomingPrefix()); }),
        names.end());
    // Numbered pages come first, by value, then the others. The sort is stable, so those keep the
    // name order of the listing: "10.jpg", "2.jpg", "foto.png" become "2.jpg", "10.jpg",
    // "foto.png".
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const qint64 na = pageNumber(a), nb = pageNumber(b);
        if ((na < 0) != (nb < 0))
            return na >= 0;
        return na >= 0 && na < nb;
    });
    m_pages = names;
    m_turned = QList<bool>(m_pages.size(), false);
    return count();
}

QStringList PageStore::setAsideBrokenPages() {
    QStringList scartate;
    // From the end backwards, so that removeAt does not shift the pages still to be checked;
    // prepend puts the returned names back in page order.
    for (int i = count() - 1; i >= 0; --i) {
        const QString nome = m_pages.at(i);
        if (PictureIsWhole(path(i)))
            continue;
        // A subfolder is out of reach of reload and discard, which list files only.
        const QString dove = QDir(m_folder).filePath(QStringLiteral("scartate"));
        MakePrivateFolder(dove);
        QString libero = nome;
        const QFileInfo info(nome);
        // If "3.jpg" is there already, the next one becomes "3(1).jpg".
        for (int n = 1; QFileInfo::exists(QDir(dove).filePath(libero)); ++n)
            libero = info.completeBaseName() + QLatin1Char('(') + QString::number(n) + QStringLiteral(").") +
                     info.suffix();
        // Kept, never deleted: only the clerk can tell what it was.
        if (!QFile::rename(path(i), QDir(dove).filePath(libero)))
            qWarning("Page not set aside: %s", qPrintable(path(i)));
        // Dropped from the list even when the move failed; the file then stays in the folder and
        // the next reload lists it again.
        m_pages.removeAt(i);
        m_turned.removeAt(i);
        scartate.prepend(nome);
    }
    return scartate;
}

bool PageStore::taken(const QString &name) const {
    // The disk is asked as well, because the folder can hold files that the list does not.
    return m_pages.contains(name, Qt::CaseInsensitive) || QFileInfo::exists(QDir(m_folder).filePath(name));
}

QString PageStore::nextName(const QString &suffix) const {
    // Pages 0, 1 and 2 give "3.jpg". With page 1 removed the count is 2, "2.jpg" is taken, and the
    // result is "3.jpg" again.
    for (qint64 n = count();; ++n) {
        const QString name = QString::number(n) + suffix;
        if (!taken(name))
            return name;
    }
}

QString PageStore::adopt(const QString &incomingPath, const QString &suffix) {
    const QString name = nextName(suffix);
    if (!QFile::rename(incomingPath, QDir(m_folder).filePath(name))) {
        // A sheet that cannot be taken in is deleted, not left under its in-flight name; the empty
        // result tells the caller.
        QFile::remove(incomingPath);
        return {};
    }
    m_pages.append(name);
    m_turned.append(false);
    return name;
}

QString PageStore::addFromFile(const QString &source, AddError *error) {
    const auto refuse = [error](int number, const QString &description) {
        if (error)
            *error = {number, description};
        return QString();
    };
    // Checked before anything is copied, so a refused file leaves no trace in the folder.
    if (!PictureIsWhole(source))
        return refuse(481, QStringLiteral("Invalid picture"));
    if (!ensureFolder())
        return refuse(76, QStringLiteral("Path not found"));
    const QFileInfo info(source);
    QString name = info.fileName();
    const QString base = info.completeBaseName();
    // A name without a suffix gets no trailing dot: "foto" becomes "foto(1)".
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1; taken(name) || name.startsWith(AcquisitionRun::incomingPrefix()); ++n)
        name = base + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + ext;
    if (!QFile::copy(source, QDir(m_folder).filePath(name)))
        return refuse(75, QStringLiteral("Path/File access error"));
    m_pages.append(name);
    m_turned.append(false);
    return name;
}

bool PageStore::moveUp(int index) {
    if (index < 1 || index >= count())
        return false;
    // Only the lists change, not the file names, so a later reload brings the old order back.
    m_pages.swapItemsAt(index, index - 1);
    m_turned.swapItemsAt(index, index - 1);
    return true;
}

bool PageStore::moveDown(int index) {
    if (index < 0 || index >= count() - 1)
        return false;
    m_pages.swapItemsAt(index, index + 1);
    m_turned.swapItemsAt(index, index + 1);
    return true;
}

bool PageStore::remove(int index) {
    if (index < 0 || index >= count())
        return false;
    const QString file = path(index);
    // A file already gone counts as removed; one that cannot be deleted keeps its place in the
    // list.
    if (QFileInfo::exists(file) && !QFile::remove(file))
        return false;
    m_pages.removeAt(index);
    m_turned.removeAt(index);
    return true;
}

bool PageStore::rotate180(int index) {
    if (index < 0 || index >= count() || !QImageReader(path(index)).canRead())
        return false;
    // The file is untouched: a second call undoes the first, and picture applies the turn on
    // reading.
    m_turned[index] = !m_turned.at(index);
    return true;
}

QImage PageStore::picture(int index) const {
    QImage image = ReadPagePicture(path(index));
    // Mirroring across both axes is the same as a half turn.
    if (!image.isNull() && turned(index))
        image = image.mirrored(true, true);
    return image;
}

void PageStore::discard() {
    QDir dir(m_folder);
    // Goes by the folder, not the list, so in-flight and unlisted files are deleted too.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
    m_pages.clear();
    m_turned.clear();
}

} // namespace vlt::scanning
