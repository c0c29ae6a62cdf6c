#pragma once
// Binary .doc and .dot templates: their bookmarks are read and filled on a
// .docx copy made by the office suite (OfficeConversion), and the filled
// copy goes back to the template's own format.

#include <QMap>
#include <QString>
#include <QTemporaryDir>

// True for a .doc or .dot file (the extension as the program always
// compared it: exact, lower case).
bool IsBinaryTemplate(const QString &path);

class BinaryTemplate {
public:
    // Converts the template to .docx in a private folder; false (with error)
    // when it cannot be converted.
    bool open(const QString &templatePath, QString *error);
    // The .docx copy of the template ("" before open succeeded).
    QString docx() const { return m_docx; }
    // Fills the bookmarks of a copy of the .docx by name, converts it back to
    // the template's format over destination and reads the result's
    // bookmarks again: false (with error, destination left as it was) when
    // any value did not arrive.
    bool fill(const QString &destination, const QMap<QString, QString> &byName, QString *error);

private:
    QString profileDir() const;

    QTemporaryDir m_dir;
    QString m_docx;
    QString m_target; // the suite's filter back to the template's format
};
