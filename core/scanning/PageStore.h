#pragma once
// The pages waiting to be attached: files in a private folder of the user's,
// in page order. The folder outlives the window: pages kept for the entry's
// stamp, or left by a crash, come back at the next opening.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace vlt::scanning {

// The largest picture a page may be, in megabytes as it is held decoded: an
// A4 or US legal sheet scanned at 1200 dpi in colour.
constexpr int PageSizeLimitMB = 700;
// Lets the picture readers take pages up to that size (their own default
// stops at a sheet of about 600 dpi).
void AllowScannerPageSizes();

// True when the file reads whole as a picture (not empty, not cut short, not
// larger than a page).
bool PictureIsWhole(const QString &path);

// The page's picture as every view and attached file shows it: upright as
// the file's orientation tag says, transparency laid on white paper; scaled
// within fitInto when it is given. Null when the file is no picture or is
// larger than a page.
QImage ReadPagePicture(const QString &path, const QSize &fitInto = {});

// Makes the folder, or an existing one, the user's alone (0700): pages are
// the office's documents. False when it could not be made.
bool MakePrivateFolder(const QString &folder);

class PageStore {
public:
    // folder: the page folder (made private to the user when created).
    explicit PageStore(QString folder);

    const QString &folder() const { return m_folder; }
    const QStringList &pages() const { return m_pages; }
    int count() const { return int(m_pages.size()); }
    bool isEmpty() const { return m_pages.isEmpty(); }
    QString path(int index) const;

    // Makes the folder, private to the user, also when it was there already.
    bool ensureFolder() const;
    // Takes the folder's files as the pages: numbered page files by their
    // number, then the others by name. In-flight files of a scan are left out.
    int reload();

    // Pages found in the folder that are no whole picture (cut short, larger
    // than a page, no picture at all) are taken out of the list, as an added
    // file would be refused, and their files kept in the folder's "scartate"
    // sub-folder. Returns their names.
    QStringList setAsideBrokenPages();

    // "<n><suffix>": n the page count, or the next number no file uses, so a
    // new page never replaces one shown.
    QString nextName(const QString &suffix) const;
    // Appends a scanned sheet written under an in-flight name; the page's
    // name, or "" when it could not be put in place (the file is removed).
    QString adopt(const QString &incomingPath, const QString &suffix);
    // Appends a copy of an image file under its own name ("name(n).ext" when
    // a page already has it). A file that is no whole picture is refused and
    // nothing is copied: "" and, in *error, the number and description.
    struct AddError {
        int number = 0;
        QString description;
    };
    QString addFromFile(const QString &source, AddError *error = nullptr);

    // Page moves swap neighbours; false when there is no such neighbour.
    bool moveUp(int index);
    bool moveDown(int index);
    bool remove(int index);
    // Turns the page by 180 degrees in memory only: its file stays as it was
    // scanned (the BMP attach copies it), the picture shown and converted is
    // the turned one.
    bool rotate180(int index);
    bool turned(int index) const { return m_turned.value(index, false); }
    // The page as shown: its file's picture, turned when it was; null when
    // the file is no picture.
    QImage picture(int index) const;
    // Deletes every file of the folder.
    void discard();

private:
    bool taken(const QString &name) const;
    QString m_folder;
    QStringList m_pages;
    QList<bool> m_turned; // beside m_pages
};

} // namespace vlt::scanning
