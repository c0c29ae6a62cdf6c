// A control library that calls into core (the program's own language lookup).
#include <QString>

QString LeggiStringaLingua(const QString &key);

QString testoDelControllo() {
    return LeggiStringaLingua(QStringLiteral("0014"));
}
