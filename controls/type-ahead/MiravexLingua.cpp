#include "controls/type-ahead/MiravexLingua.h"

#include "platform/lang/LanguageReader.h"

namespace vlt::miravex {

namespace {
lang::LanguageReader &reader() {
    static lang::LanguageReader r(lang::ReaderRules::controlLibrary());
    return r;
}
} // namespace

void CambiaLingua(const QString &folder) {
    reader().CambiaLingua(folder);
}

QString LeggiStringaLingua(const QString &key) {
    return reader().LeggiStringaLingua(key);
}

} // namespace vlt::miravex
