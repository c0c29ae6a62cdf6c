#pragma once
// Language texts of a control library. Each library keeps one of these of its
// own, so it keeps its own language name, read from the folder its host hands
// over; texts come from the host's language files, read by the control
// libraries' rules (platform/lang/LanguageReader.h).

#include "platform/lang/LanguageReader.h"

#include <QHash>
#include <QString>

namespace vlt::controls {

class ControlTexts {
public:
    // What a library keeps between lookups besides the reader's own files.
    enum class Keep {
        Nothing,
        // Texts found for the current folder and language, for a library that
        // looks texts up all the time; missing texts are not kept, so a
        // language set up later is still seen.
        FoundTexts,
    };

    explicit ControlTexts(Keep keep = Keep::Nothing)
        : m_reader(lang::ReaderRules::controlLibrary()), m_keep(keep) {}
    ControlTexts(const ControlTexts &) = delete;
    ControlTexts &operator=(const ControlTexts &) = delete;

    // Folder of the host's language files; its LangSetting.ini is read at once.
    void CambiaLingua(const QString &folder) {
        const QString before = where();
        m_reader.CambiaLingua(folder);
        if (where() != before)
            m_found.clear();
    }

    // The text of a key; empty when the key has none.
    QString LeggiStringaLingua(const QString &key) {
        if (m_keep == Keep::Nothing)
            return m_reader.LeggiStringaLingua(key);
        const auto it = m_found.constFind(key);
        if (it != m_found.constEnd())
            return *it;
        const QString text = m_reader.LeggiStringaLingua(key);
        if (!text.isEmpty())
            m_found.insert(key, text);
        return text;
    }

private:
    QString where() const { return m_reader.folder() + QLatin1Char('\n') + m_reader.languageName(); }

    lang::LanguageReader m_reader;
    Keep m_keep;
    QHash<QString, QString> m_found;
};

} // namespace vlt::controls

// A library's own CambiaLingua and LeggiStringaLingua (declared in its
// header, inside its namespace) over one ControlTexts of its own.
#define VLT_CONTROL_LIBRARY_TEXTS(KEEP)                                                                      \
    namespace {                                                                                              \
    ::vlt::controls::ControlTexts &libraryTexts() {                                                          \
        static ::vlt::controls::ControlTexts t(::vlt::controls::ControlTexts::Keep::KEEP);                   \
        return t;                                                                                            \
    }                                                                                                        \
    }                                                                                                        \
    void CambiaLingua(const QString &folder) {                                                               \
        libraryTexts().CambiaLingua(folder);                                                                 \
    }                                                                                                        \
    QString LeggiStringaLingua(const QString &key) {                                                         \
        return libraryTexts().LeggiStringaLingua(key);                                                       \
    }
