// A stand-in that calls into core (the language lookup).
#include <QString>

QString LeggiStringaLingua(const QString &key);

int main() {
    return LeggiStringaLingua(QStringLiteral("0014")).isEmpty() ? 0 : 1;
}
