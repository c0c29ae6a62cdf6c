#include "platform/lang/LanguageReader.h"

#include "platform/lang/AnsiText.h"

#include <QFile>
#include <QFileInfo>

namespace vlt::lang {

namespace {

// Calls fn with each line (without its LF or CRLF) until fn returns false.
// An overlong line is cut and the rest of it skipped, so it cannot turn into
// lines of its own.
template <class F> void forEachLine(QIODevice &dev, F fn) {
    while (!dev.atEnd()) {
        QByteArray line = dev.readLine(kMaxLineBytes + 1);
        if (line.isEmpty())
            return; // read error
        if (line.endsWith('\n')) {
            line.chop(1);
        } else if (!dev.atEnd()) {
            QByteArray rest;
            do
                rest = dev.readLine(kMaxLineBytes + 1);
            while (!rest.isEmpty() && !rest.endsWith('\n'));
        }
        if (line.size() > kMaxLineBytes)
            line.truncate(kMaxLineBytes);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!fn(line))
            return;
    }
}

bool isQuoted(const QString &v) {
    return v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front();
}

QString readProfileValue(QIODevice &dev, const QString &section, const QString &key) {
    QString result;
    bool inSection = false;
    bool sectionSeen = false;
    forEachLine(dev, [&](const QByteArray &raw) {
        const QString line = fromUtf8OrAnsi(raw).trimmed();
        if (line.startsWith(u'[')) {
            if (inSection)
                return false; // only the first section of that name counts
            const qsizetype close = line.lastIndexOf(u']');
            const QString name = (close > 0 ? line.mid(1, close - 1) : line.mid(1)).trimmed();
            inSection = !sectionSeen && name.compare(section, Qt::CaseInsensitive) == 0;
            sectionSeen = sectionSeen || inSection;
            return true;
        }
        if (!inSection)
            return true;
        const qsizetype eq = line.indexOf(u'=');
        const QString name = (eq < 0 ? line : line.left(eq)).trimmed();
        if (name.compare(key, Qt::CaseInsensitive) != 0)
            return true;
        QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        if (isQuoted(value))
            value = value.mid(1, value.size() - 2);
        value.truncate(kProfileValueMax);
        const qsizetype nul = value.indexOf(QChar(0));
        if (nul >= 0)
            value.truncate(nul);
        result = value;
        return false;
    });
    return result;
}

QString scanValue(QIODevice &dev, const QString &key, const ReaderRules &rules) {
    QString result;
    bool enciphered = false;
    forEachLine(dev, [&](const QByteArray &raw) {
        const QString line = fromUtf8OrAnsi(raw);
        if (rules.decipher && line == kCipherMarker)
            enciphered = true;
        if (!line.startsWith(key))
            return true;
        QString value = line.mid(key.size() + 1);
        if (rules.scanDropsQuotes && isQuoted(value))
            value = value.mid(1, value.size() - 2);
        result = enciphered ? rules.decipher(value) : value;
        return false;
    });
    return result;
}

} // namespace

ReaderRules ReaderRules::controlLibrary() {
    ReaderRules r;
    r.scanDropsQuotes = true;
    return r;
}

QString LeggiValoreFileLingua(const QString &path, const QString &section, const QString &key,
                              const ReaderRules &rules) {
    if (key.isEmpty())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    if (f.size() <= kProfileSizeLimit)
        return readProfileValue(f, section, key);
    return scanValue(f, key, rules);
}

LanguageReader::LanguageReader(ReaderRules rules) : m_rules(std::move(rules)) {}

void LanguageReader::setFolder(const QString &folder) {
    m_folder = folder;
    m_language.clear();
}

void LanguageReader::CambiaLingua(const QString &folder) {
    setFolder(folder);
    readLanguageName();
}

QString LanguageReader::folderPrefix() const {
    return m_folder.endsWith(u'/') ? m_folder : m_folder + u'/';
}

void LanguageReader::readLanguageName() {
    if (m_folder.isEmpty())
        return;
    m_language =
        LeggiValoreFileLingua(folderPrefix() + QStringLiteral("LangSetting.ini"), QStringLiteral("Language"),
                              QStringLiteral("CurrentLanguage"), m_rules);
}

QString LanguageReader::LeggiStringaLingua(const QString &key) {
    QString text;
    if (!m_folder.isEmpty()) {
        if (m_language.isEmpty())
            readLanguageName();
        const QString dir = folderPrefix();
        const QString strings = QStringLiteral("Strings");
        if (m_rules.userFile && QFileInfo::exists(dir + QStringLiteral("my.lng")))
            text = LeggiValoreFileLingua(dir + QStringLiteral("my.lng"), strings, key, m_rules);
        if (text.isEmpty())
            text = LeggiValoreFileLingua(dir + m_language + QStringLiteral(".lng"), strings, key, m_rules);
        if (!m_rules.titleText.isEmpty())
            text.replace(QStringLiteral("[[T]]"), m_rules.titleText);
    }
    if (text.isEmpty() && m_rules.keyWhenMissing)
        text = key;
    return text;
}

} // namespace vlt::lang
