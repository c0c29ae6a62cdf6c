#include "controls/record-bar/RekalonLingua.h"

#include "platform/lang/LanguageReader.h"

#include <QHash>

namespace vlt::rekalon {

namespace {
lang::LanguageReader &reader() {
    static lang::LanguageReader r(lang::ReaderRules::controlLibrary());
    return r;
}

// Texts found for the current folder and language: the bar looks some up at
// every move and every bar sets the language again, while each lookup reads
// the whole file. Missing texts are not kept, so a language set up later is
// still seen.
QHash<QString, QString> &found() {
    static QHash<QString, QString> f;
    return f;
}
} // namespace

void CambiaLingua(const QString &folder) {
    const QString before = reader().folder() + QLatin1Char('\n') + reader().languageName();
    reader().CambiaLingua(folder);
    if (reader().folder() + QLatin1Char('\n') + reader().languageName() != before)
        found().clear();
}

QString LeggiStringaLingua(const QString &key) {
    auto it = found().constFind(key);
    if (it != found().constEnd())
        return *it;
    const QString text = reader().LeggiStringaLingua(key);
    if (!text.isEmpty())
        found().insert(key, text);
    return text;
}

} // namespace vlt::rekalon
