// Core may use platform and show boxes through the dialogs seam.
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

int main() {
    vlt::dialogs::setDefaultTitle(LeggiStringaLingua(QStringLiteral("0014")));
    return 0;
}
