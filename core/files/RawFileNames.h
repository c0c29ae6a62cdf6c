#pragma once
// File names are bytes on this system, and a document folder may hold names
// that are not UTF-8 (files copied from older systems or archives). Such a
// name keeps its bytes inside a QString: every byte that does not decode
// becomes one lone surrogate U+DC80..U+DCFF, so the path goes back to the
// same bytes. Qt's own file classes do not know this form; the routines below
// do, and the rest of the program only shows such names (shownFileName).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class QFile;
class QUrl;

QString decodeFileName(const QByteArray &bytes);
QByteArray encodeFileName(const QString &path);
// True when the name holds bytes that are not UTF-8.
bool hasRawBytes(const QString &name);
// The name as shown: every kept byte as the replacement character.
QString shownFileName(const QString &name);

struct RawDirEntry {
    QString name; // in the form above
    QString path;
    bool dir = false;     // a folder, or a link to one
    bool symLink = false; // the entry itself is a link
    qint64 size = 0;
    QDateTime modified;
};
// The entries of a folder (not "." and ".."), hidden ones too, by name.
QList<RawDirEntry> listFolderRaw(const QString &folder);

// The entry itself (a link is not followed); false when nothing is there.
bool rawExists(const QString &path);
bool rawIsFile(const QString &path); // a file, or a link to one
bool rawIsDir(const QString &path);  // a folder, or a link to one
// Deletes a file, a link or a folder with all it holds, for good. True when
// nothing is left under the path.
bool removeForGood(const QString &path);
// Renames within a file system; false when the target exists or it failed.
bool renameRaw(const QString &from, const QString &to);
// Opens the file (QFile::open on a descriptor).
bool openRaw(QFile &file, const QString &path, int openMode);
// Copies a file, replacing the destination; false when it did not arrive whole.
bool copyRaw(const QString &from, const QString &to);
// Gives `to` the last-modified time of `from`, as a copy on the desktop keeps it.
bool keepModifiedTime(const QString &from, const QString &to);
// A file URL that keeps the path's bytes.
QUrl rawFileUrl(const QString &path);
