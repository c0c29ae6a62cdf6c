#pragma once
// Binary .doc and .dot templates (and RTF files saved under a word-processor
// name): their bookmarks are read and filled on a .docx copy made by the
// office suite (OfficeConversion), and the filled copy goes back to the
// template's own format.

#include <QMap>
#include <QString>
#include <QTemporaryDir>

// True for a .doc or .dot file (the extension as the program always
// compared it: exact, lower case).
bool IsBinaryTemplate(const QString &path);

// What a template holds, read from its first bytes: a name ending in .doc
// may hold an RTF or a .docx, which a word processor opens all the same.
enum class TemplateContent { Zip, Compound, Rtf, Other };
TemplateContent ReadTemplateContent(const QString &path);
// A compound file or an RTF: read and filled through the office suite.
inline bool NeedsOfficeSuite(TemplateContent c) {
    return c == TemplateContent::Compound || c == TemplateContent::Rtf;
}

class BinaryTemplate {
public:
    // Converts the template (a compound file or an RTF) to .docx in a
    // private folder; false (with error) when it cannot be converted.
    bool open(const QString &templatePath, QString *error);
    // The .docx copy of the template ("" before open succeeded).
    QString docx() const { return m_docx; }
    // Fills the bookmarks of a copy of the .docx by name, converts it back to
    // the format the template holds over destination and reads the result's
    // bookmarks again: false (with error, destination left as it was) when
    // any value did not arrive.
    bool fill(const QString &destination, const QMap<QString, QString> &byName, QString *error);

private:
    QString profileDir() const;

    QTemporaryDir m_dir;
    QString m_docx;
    QString m_target; // the suite's filter back to the template's format
};
