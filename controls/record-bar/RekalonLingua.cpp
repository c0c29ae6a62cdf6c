#include "controls/record-bar/RekalonLingua.h"

#include "controls/common/ControlTexts.h"

namespace vlt::rekalon {

namespace {
// Found texts are kept: the bar looks texts up at every move and every bar
// sets the language again.
controls::ControlTexts &texts() {
    static controls::ControlTexts t(controls::ControlTexts::Keep::FoundTexts);
    return t;
}
} // namespace

void CambiaLingua(const QString &folder) {
    texts().CambiaLingua(folder);
}

QString LeggiStringaLingua(const QString &key) {
    return texts().LeggiStringaLingua(key);
}

} // namespace vlt::rekalon
