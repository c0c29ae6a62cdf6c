#include "controls/html-report/QuorvelLingua.h"

#include "controls/common/ControlTexts.h"

namespace vlt::quorvel {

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

} // namespace vlt::quorvel
