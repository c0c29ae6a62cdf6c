#include "platform/lang/LanguageReader.h"

#include "platform/lang/AnsiText.h"

#include <QFile>
#include <QHash>

#include <atomic>
#include <optional>

#include <sys/stat.h>

namespace vlt::lang {

namespace {

// Calls fn with each line (without its LF or CRLF) until fn returns false.
// An overlong line is cut and the rest of it skipped, so it cannot turn into
// lines of its own.
template <class F> void forEachLine(QByteArrayView data, F fn) {
    qsizetype pos = 0;
    while (pos < data.size()) {
        const qsizetype nl = data.indexOf('\n', pos);
        const qsizetype end = nl < 0 ? data.size() : nl;
        QByteArrayView line = data.sliced(pos, qMin(end - pos, kMaxLineBytes));
        pos = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (!fn(line))
            return;
    }
}

bool isQuoted(const QString &v) {
    return v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front();
}

// Profile reading. A trimmed line that starts with "[" is a section header.
QString sectionName(const QString &header) {
    const qsizetype close = header.lastIndexOf(u']');
    return (close > 0 ? header.mid(1, close - 1) : header.mid(1)).trimmed();
}

// The key of a trimmed line in a section.
QString profileKey(const QString &line) {
    const qsizetype eq = line.indexOf(u'=');
    return (eq < 0 ? line : line.left(eq)).trimmed();
}

const QString kStrings = QStringLiteral("Strings");

// The value of a line in a section, as the profile read gives it. The texts
// of [Strings] keep the blanks around them: they join other texts.
QString profileValue(const QString &line, bool keepBlanks) {
    const qsizetype eq = line.indexOf(u'=');
    QString value = eq < 0 ? QString() : line.mid(eq + 1);
    const QString trimmed = value.trimmed();
    if (isQuoted(trimmed))
        value = trimmed.mid(1, trimmed.size() - 2);
    else if (!keepBlanks)
        value = trimmed;
    value.truncate(kProfileValueMax);
    const qsizetype nul = value.indexOf(QChar(0));
    if (nul >= 0)
        value.truncate(nul);
    return value;
}

// Calls fn(trimmed, line) for each line of the first section of that name.
template <class F> void forEachSectionLine(QByteArrayView data, const QString &section, F fn) {
    bool inSection = false;
    bool sectionSeen = false;
    forEachLine(data, [&](QByteArrayView raw) {
        const QString whole = fromUtf8OrAnsi(raw);
        const QString line = whole.trimmed();
        if (line.startsWith(u'[')) {
            if (inSection)
                return false; // only the first section of that name counts
            inSection = !sectionSeen && sectionName(line).compare(section, Qt::CaseInsensitive) == 0;
            sectionSeen = sectionSeen || inSection;
            return true;
        }
        return !inSection || fn(line, whole);
    });
}

QString readProfileValue(QByteArrayView data, const QString &section, const QString &key) {
    QString result;
    const bool keepBlanks = section.compare(kStrings, Qt::CaseInsensitive) == 0;
    forEachSectionLine(data, section, [&](const QString &line, const QString &whole) {
        if (profileKey(line).compare(key, Qt::CaseInsensitive) != 0)
            return true;
        result = profileValue(whole, keepBlanks);
        return false;
    });
    return result;
}

// Line scan: the value on a line that starts with a key of keySize characters.
QString scannedValue(const QString &line, qsizetype keySize, bool enciphered, const ReaderRules &rules) {
    QString value = line.mid(keySize + 1);
    if (rules.scanDropsQuotes && isQuoted(value))
        value = value.mid(1, value.size() - 2);
    return enciphered ? rules.decipher(value) : value;
}

// Calls fn(line, enciphered) for each line of a scanned file until fn returns false.
template <class F> void forEachScannedLine(QByteArrayView data, const ReaderRules &rules, F fn) {
    bool enciphered = false;
    forEachLine(data, [&](QByteArrayView raw) {
        const QString line = fromUtf8OrAnsi(raw);
        if (rules.decipher && line == kCipherMarker)
            enciphered = true;
        return fn(line, enciphered);
    });
}

QString scanValue(QByteArrayView data, const QString &key, const ReaderRules &rules) {
    QString result;
    forEachScannedLine(data, rules, [&](const QString &line, bool enciphered) {
        if (!line.startsWith(key))
            return true;
        result = scannedValue(line, key.size(), enciphered, rules);
        return false;
    });
    return result;
}

std::atomic<qint64> g_recheckMs{1000};

// What tells one version of a file from another without reading it.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileStamp of(const struct stat &st) {
        FileStamp s;
        s.exists = true;
        s.device = st.st_dev;
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.modified = st.st_mtim;
        s.changed = st.st_ctim;
        return s;
    }
    bool operator==(const FileStamp &o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

FileStamp stampOf(const QByteArray &path) {
    struct stat st;
    return ::stat(path.constData(), &st) == 0 ? FileStamp::of(st) : FileStamp{};
}

} // namespace

void setRecheckInterval(std::chrono::milliseconds interval) {
    g_recheckMs.store(interval.count());
}

std::chrono::milliseconds recheckInterval() {
    return std::chrono::milliseconds(g_recheckMs.load());
}

// A language file's texts as read once, with the stamp of the version read.
// Small files keep the first value of each key in section [Strings]; larger
// ones keep their lines, indexed by their first characters.
class LanguageReader::KeptFile {
public:
    KeptFile(QString path, const ReaderRules &rules, int &reads)
        : m_path(std::move(path)), m_nativePath(QFile::encodeName(m_path)), m_rules(rules), m_reads(reads) {
        load();
    }

    const QString &path() const { return m_path; }
    bool exists() const { return m_stamp.exists; }

    // Reads the file again when its stamp changed since the last look; now
    // looks at it whatever the time since.
    void refresh(bool now = false) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point at = Clock::now();
        if (!now && at - m_checkedAt < recheckInterval())
            return;
        m_checkedAt = at;
        if (!(stampOf(m_nativePath) == m_stamp))
            load();
    }

    QString value(const QString &key) {
        if (key.isEmpty())
            return {};
        if (m_profile)
            return m_profileValues.value(key.toCaseFolded());
        const std::optional<qsizetype> line = firstLineStartingWith(key);
        if (!line)
            return {};
        return scannedValue(m_lines.at(*line), key.size(), m_enciphered.at(*line), m_rules);
    }

private:
    void load() {
        ++m_reads;
        m_checkedAt = std::chrono::steady_clock::now();
        m_stamp = {};
        m_profile = true;
        m_profileValues.clear();
        m_lines.clear();
        m_enciphered.clear();
        m_prefixes.clear();
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly)) {
            m_stamp = stampOf(m_nativePath); // an unreadable file is read again once it changes
            return;
        }
        struct stat st;
        if (::fstat(f.handle(), &st) == 0)
            m_stamp = FileStamp::of(st);
        const QByteArray bytes = f.readAll();
        m_profile = bytes.size() <= kProfileSizeLimit;
        if (m_profile) {
            forEachSectionLine(bytes, kStrings, [&](const QString &line, const QString &whole) {
                const QString key = profileKey(line).toCaseFolded();
                if (!m_profileValues.contains(key)) // the first line of a key wins
                    m_profileValues.insert(key, profileValue(whole, true));
                return true;
            });
        } else {
            forEachScannedLine(bytes, m_rules, [&](const QString &line, bool enciphered) {
                m_lines.append(line);
                m_enciphered.append(enciphered);
                return true;
            });
        }
    }

    // The first line that starts with key, through an index of the lines'
    // first key.size() characters built at the first key of that length.
    std::optional<qsizetype> firstLineStartingWith(const QString &key) {
        const qsizetype n = key.size();
        auto it = m_prefixes.find(n);
        if (it == m_prefixes.end()) {
            QHash<QString, qsizetype> index;
            for (qsizetype i = 0; i < m_lines.size(); ++i) {
                if (m_lines.at(i).size() < n)
                    continue;
                const QString prefix = m_lines.at(i).left(n);
                if (!index.contains(prefix))
                    index.insert(prefix, i);
            }
            it = m_prefixes.insert(n, index);
        }
        const auto found = it->constFind(key);
        if (found == it->constEnd())
            return std::nullopt;
        return *found;
    }

    QString m_path;
    QByteArray m_nativePath;
    const ReaderRules &m_rules;
    FileStamp m_stamp;
    std::chrono::steady_clock::time_point m_checkedAt;
    bool m_profile = true;
    QHash<QString, QString> m_profileValues; // by the key folded to one case
    QList<QString> m_lines;
    QList<bool> m_enciphered; // per line: below the marker line
    QHash<qsizetype, QHash<QString, qsizetype>> m_prefixes;
    int &m_reads;
};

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
    const QByteArray bytes = f.readAll();
    if (bytes.size() <= kProfileSizeLimit)
        return readProfileValue(bytes, section, key);
    return scanValue(bytes, key, rules);
}

LanguageReader::LanguageReader(ReaderRules rules) : m_rules(std::move(rules)) {}

LanguageReader::~LanguageReader() = default;

void LanguageReader::setFolder(const QString &folder) {
    m_folder = folder;
    m_language.clear();
    m_userFile.reset();
    m_languageFile.reset();
}

void LanguageReader::CambiaLingua(const QString &folder) {
    // Every window sets the language as it opens: the same folder keeps the
    // texts read, looked at once now in case a file changed.
    if (folder != m_folder) {
        setFolder(folder);
        readLanguageName();
        return;
    }
    // The name first: a new language drops the old one's file unread.
    readLanguageName();
    for (const std::unique_ptr<KeptFile> *f : {&m_userFile, &m_languageFile})
        if (*f)
            (*f)->refresh(true);
}

int LanguageReader::filesRead() const {
    return m_filesRead;
}

QString LanguageReader::folderPrefix() const {
    return m_folder.endsWith(u'/') ? m_folder : m_folder + u'/';
}

void LanguageReader::readLanguageName() {
    if (m_folder.isEmpty())
        return;
    const QString name =
        LeggiValoreFileLingua(folderPrefix() + QStringLiteral("LangSetting.ini"), QStringLiteral("Language"),
                              QStringLiteral("CurrentLanguage"), m_rules);
    if (m_languageFile && m_languageFile->path() != folderPrefix() + name + QStringLiteral(".lng"))
        m_languageFile.reset();
    m_language = name;
}

QString LanguageReader::keptValue(std::unique_ptr<KeptFile> &file, const QString &name, const QString &key) {
    if (!file)
        file = std::make_unique<KeptFile>(folderPrefix() + name, m_rules, m_filesRead);
    else
        file->refresh();
    return file->value(key);
}

QString LanguageReader::LeggiStringaLingua(const QString &key) {
    QString text;
    if (!m_folder.isEmpty()) {
        if (m_language.isEmpty())
            readLanguageName();
        if (m_rules.userFile)
            text = keptValue(m_userFile, QStringLiteral("my.lng"), key);
        if (text.isEmpty())
            text = keptValue(m_languageFile, m_language + QStringLiteral(".lng"), key);
        if (!m_rules.titleText.isEmpty())
            text.replace(QStringLiteral("[[T]]"), m_rules.titleText);
    }
    if (text.isEmpty() && m_rules.keyWhenMissing)
        text = key;
    return text;
}

} // namespace vlt::lang
