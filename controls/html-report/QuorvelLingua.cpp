#include "controls/html-report/QuorvelLingua.h"

#include "platform/lang/LanguageReader.h"

namespace vlt::quorvel {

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

} // namespace vlt::quorvel
