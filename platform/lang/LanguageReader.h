#pragma once
// Reader of the language files: LangSetting.ini names the language, whose
// texts are in <language>.lng, section [Strings], one "KEY=text" a line.
//
// How a value is read depends on the file's size, as the program always did:
// - up to kProfileSizeLimit bytes, as a profile: section and key compared
//   without case, the value trimmed (the texts of [Strings] keep their
//   blanks), enclosing quotes dropped, at most kProfileValueMax characters;
// - larger files line by line: the first line anywhere that starts with the
//   key (exact case) wins, the one character after the key is skipped and the
//   rest is the value as it stands. With a decipher function, values below a
//   line that is exactly kCipherMarker are enciphered.
// Each line is read as UTF-8, or as Windows-1252 when it is not valid UTF-8;
// LF and CRLF both end a line. Broken lines (no "=", binary junk, overlong)
// are passed over and reading goes on.
//
// The main program and each control library hold their own reader, so each
// keeps its own language name.

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace vlt::lang {

inline constexpr qint64 kProfileSizeLimit = 64000;
inline constexpr int kProfileValueMax = 511;
inline constexpr qsizetype kMaxLineBytes = 65536; // longer lines are cut here
inline const QString kCipherMarker = QStringLiteral("00x2");

struct ReaderRules {
    bool userFile = false;        // "my.lng" in the folder overrides the language file
    QString titleText;            // replaces "[[T]]" (exact case) when not empty
    bool keyWhenMissing = false;  // a key without text shows itself; otherwise empty
    bool scanDropsQuotes = false; // line scan: a value in quotes loses them
    // Deciphers values below the marker line; when unset the marker means nothing.
    std::function<QString(const QString &)> decipher;

    // The control libraries' rules: no user file, no deciphering, no title,
    // empty text for a missing key, quotes dropped in the line scan too.
    static ReaderRules controlLibrary();
};

// One value of a language or settings file; empty when the file, section or
// key is missing or the file cannot be read.
QString LeggiValoreFileLingua(const QString &path, const QString &section, const QString &key,
                              const ReaderRules &rules);

// How long a language file read by a LanguageReader is trusted before its
// size and times are looked at again; process-wide, one second by default.
// Zero looks at every lookup.
void setRecheckInterval(std::chrono::milliseconds interval);
std::chrono::milliseconds recheckInterval();

class LanguageReader {
public:
    explicit LanguageReader(ReaderRules rules);
    ~LanguageReader();
    LanguageReader(const LanguageReader &) = delete;
    LanguageReader &operator=(const LanguageReader &) = delete;

    // New folder of the files; the language name is read again at the next lookup.
    void setFolder(const QString &folder);
    // New folder, and its LangSetting.ini read at once. The same folder again
    // keeps the language files read unless they changed or the language did.
    void CambiaLingua(const QString &folder);

    QString folder() const { return m_folder; }
    QString languageName() const { return m_language; }

    // The text of a key, by the same rules as LeggiValoreFileLingua. The
    // language name is read once; while LangSetting.ini or its key is missing
    // it is looked for again at every lookup. The language file and my.lng are
    // read once and kept while their size, times and inode stay the same,
    // looked at no more often than recheckInterval().
    QString LeggiStringaLingua(const QString &key);

    // How many times a language file was read and parsed.
    int filesRead() const;

private:
    class KeptFile;

    QString folderPrefix() const;
    void readLanguageName();
    QString keptValue(std::unique_ptr<KeptFile> &file, const QString &name, const QString &key);

    ReaderRules m_rules;
    QString m_folder;
    QString m_language;
    std::unique_ptr<KeptFile> m_userFile;     // my.lng
    std::unique_ptr<KeptFile> m_languageFile; // <language>.lng
    int m_filesRead = 0;
};

} // namespace vlt::lang
