#pragma once
// Lists of files on the clipboard in the formats the Linux file managers
// use: text/uri-list (every file manager) and x-special/gnome-copied-files
// ("copy" or "cut", then one file URL a line: GNOME Files, Caja, Nemo,
// Thunar read it; KDE marks a cut apart), so files copied here paste in a file manager
// and back.

#include <QByteArray>
#include <QList>
#include <QStringList>

class QMimeData;

namespace vlt::clipboard {

inline const QString kMimeGnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");

// The clipboard data for the paths (copy, or cut for a move).
QMimeData *DatiFile(const QStringList &paths, bool taglia = false);
// The local paths held by clipboard data, in its order; remote URLs are left
// out. *taglia tells whether they were cut.
QStringList FileDaDati(const QMimeData *data, bool *taglia = nullptr);

// The same paths as their bytes, read from the URLs' own percent-encoding:
// a name that is not UTF-8 keeps its bytes (which the text form above
// turns into replacement characters).
QList<QByteArray> FileDaDatiGrezzi(const QMimeData *data, bool *taglia = nullptr);

// Puts the paths on the clipboard; false when there is no clipboard or no path.
bool ClipboardCopyFiles(const QStringList &paths, bool taglia = false);
// The number of files on the clipboard, filling files (left alone when 0).
int ClipboardPasteFiles(QStringList &files, bool *taglia = nullptr);
// The same as bytes (FileDaDatiGrezzi).
int ClipboardPasteFileBytes(QList<QByteArray> &files, bool *taglia = nullptr);

} // namespace vlt::clipboard
