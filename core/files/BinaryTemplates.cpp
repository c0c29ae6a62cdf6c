#include "core/files/BinaryTemplates.h"

#include "core/files/FileOffice.h"
#include "core/files/OfficeConversion.h"
#include "core/files/RecordFolders.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// A bookmark's text read back: paragraph and line breaks aside.
QString senzaInterruzioni(QString t) {
    return t.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
}

} // namespace

QString BinaryTemplate::profileDir() const {
    // One profile for the run (its private temporary folder): the suite's
    // first start in a profile is the slow one.
    const QString run = TempDirectory();
    return run.isEmpty() ? m_dir.filePath(QStringLiteral("profile"))
                         : run + QStringLiteral("/office-profile");
}

bool IsBinaryTemplate(const QString &path) {
    const QString ext = QFileInfo(path).suffix();
    return ext == QLatin1String("doc") || ext == QLatin1String("dot");
}

TemplateContent ReadTemplateContent(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return TemplateContent::Other;
    const QByteArray head = f.read(8);
    // A compound file (the container of .doc and .dot) with a whole header:
    // anything shorter is not worth starting the office suite for.
    if (head == QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8))
        return f.size() >= 512 ? TemplateContent::Compound : TemplateContent::Other;
    if (head.startsWith("PK\x03\x04"))
        return TemplateContent::Zip;
    if (head.startsWith("{\\rtf"))
        return TemplateContent::Rtf;
    return TemplateContent::Other;
}

bool BinaryTemplate::open(const QString &templatePath, QString *error) {
    m_docx.clear();
    if (!m_dir.isValid()) {
        if (error)
            *error = QStringLiteral("no temporary folder for the conversion");
        return false;
    }
    const TemplateContent content = ReadTemplateContent(templatePath);
    if (!NeedsOfficeSuite(content)) {
        if (error)
            *error = templatePath + QStringLiteral(": not a .doc, .dot or RTF document");
        return false;
    }
    // Back to what the file holds, whatever its name says.
    QString ext;
    if (content == TemplateContent::Rtf) {
        ext = QStringLiteral("rtf");
        m_target = QStringLiteral("rtf:Rich Text Format");
    } else if (QFileInfo(templatePath).suffix() == QLatin1String("dot")) {
        ext = QStringLiteral("dot");
        m_target = QStringLiteral("dot:MS Word 97 Vorlage");
    } else {
        ext = QStringLiteral("doc");
        m_target = QStringLiteral("doc:MS Word 97");
    }
    // A copy under a plain name: the suite names its output after its input.
    const QString copy = m_dir.filePath(QStringLiteral("modello.") + ext);
    if (!QFile::copy(templatePath, copy)) {
        if (error)
            *error = templatePath + QStringLiteral(": cannot be read");
        return false;
    }
    m_docx = ConvertOfficeFile(copy, QStringLiteral("docx:MS Word 2007 XML"),
                               m_dir.filePath(QStringLiteral("docx")), profileDir(), error);
    return !m_docx.isEmpty();
}

bool BinaryTemplate::fill(const QString &destination, const QMap<QString, QString> &byName, QString *error) {
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (m_docx.isEmpty())
        return fail(QStringLiteral("the template was not converted"));
    const QString filled = m_dir.filePath(QStringLiteral("riempito.docx"));
    QFile::remove(filled);
    if (!QFile::copy(m_docx, filled))
        return fail(filled + QStringLiteral(": cannot be written"));
    if (!RiempiSegnalibri(filled, byName, error))
        return false;
    const QString profile = profileDir();
    const QString back =
        ConvertOfficeFile(filled, m_target, m_dir.filePath(QStringLiteral("indietro")), profile, error);
    if (back.isEmpty())
        return false;
    // The result read again: every filled bookmark must hold its value.
    const QString check = ConvertOfficeFile(back, QStringLiteral("docx:MS Word 2007 XML"),
                                            m_dir.filePath(QStringLiteral("verifica")), profile, error);
    if (check.isEmpty())
        return false;
    // Every filled bookmark is still there and its value arrived. The .doc
    // format may shrink a bookmark that spans paragraphs (the recipients
    // block) to a point: its value is then looked for in the whole text.
    bool ok = false;
    const auto read = LeggiSegnalibri(check, &ok);
    const QString text = senzaInterruzioni(LeggiTestoDocumento(check));
    const auto wanted = LeggiSegnalibri(filled, &ok);
    for (const auto &w : wanted) {
        if (!byName.contains(w.first))
            continue;
        bool named = false, kept = false;
        for (const auto &r : read) {
            named = named || r.first == w.first;
            kept = kept || (r.first == w.first && senzaInterruzioni(r.second) == senzaInterruzioni(w.second));
        }
        if (!named || (!kept && !text.contains(senzaInterruzioni(w.second))))
            return fail(
                QStringLiteral("%1: the bookmark %2 did not keep its value").arg(destination, w.first));
    }
    // The filled file replaces the copy in one step.
    const QFileInfo d(destination);
    const QString part = d.absolutePath() + QStringLiteral("/.") + d.fileName() + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(back, part))
        return fail(part + QStringLiteral(": cannot be written"));
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(destination).constData()) != 0) {
        QFile::remove(part);
        return fail(destination + QStringLiteral(": cannot be replaced"));
    }
    return true;
}
