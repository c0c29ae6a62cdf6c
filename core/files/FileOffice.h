#pragma once
// Word-processor and spreadsheet files without an office suite: new empty
// OpenDocument files, and the bookmarks of .docx and .odt documents, read and
// filled by editing the XML inside the zip archive.

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// A new empty text document (.odt) or spreadsheet (.ods) at path, which must
// not exist yet; false when it does or cannot be written.
bool CreaDocumentoVuoto(const QString &path);
bool CreaFoglioDiCalcoloVuoto(const QString &path);

// The bookmarks of a .docx or .odt file with the text each one encloses, in
// document order; ok is false when the file is no such document.
QList<QPair<QString, QString>> LeggiSegnalibri(const QString &path, bool *ok = nullptr);

// The whole text of a .docx or .odt file, paragraphs joined without a break
// (line breaks and tabs as "\n" and "\t"); ok is false when it is no such document.
QString LeggiTestoDocumento(const QString &path, bool *ok = nullptr);

// Gives each bookmark named by a key of valori that value as its text (a lone
// carriage return starts a new paragraph, a line feed or CR LF a new line);
// bookmarks not named stay as
// they are, and names with no bookmark are passed over. The file is replaced
// only once the whole new archive was written. False (with errore) when the
// file is no .docx/.odt or cannot be written.
bool RiempiSegnalibri(const QString &path, const QMap<QString, QString> &valori, QString *errore = nullptr);

// The placeholder keys whose texts name the template bookmarks, in the order
// the template check tries them.
const QStringList &ChiaviSegnalibriModello();
// True when the document has a bookmark named by the current text of one of
// those keys that encloses some text; false otherwise, also for a file that
// cannot be read. A file is read by what it holds: binary .doc and .dot
// files and RTF files go through the office suite (BinaryTemplates), and
// without it they have none.
bool VerificaSegnalibriModelloWord(const QString &path);
