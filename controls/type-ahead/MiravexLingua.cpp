#include "controls/type-ahead/MiravexLingua.h"

#include "controls/common/ControlTexts.h"

namespace vlt::miravex {

namespace {
controls::ControlTexts &texts() {
    static controls::ControlTexts t(controls::ControlTexts::Keep::Nothing);
    return t;
}
} // namespace

void CambiaLingua(const QString &folder) {
    texts().CambiaLingua(folder);
}

QString LeggiStringaLingua(const QString &key) {
    return texts().LeggiStringaLingua(key);
}

} // namespace vlt::miravex
