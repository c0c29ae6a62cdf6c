// A rule that builds a widget: core links no widget module.
#include "core/text/Language.h"

#include <QWidget>

int main() {
    QWidget w;
    w.setWindowTitle(LeggiStringaLingua(QStringLiteral("0014")));
    return 0;
}
