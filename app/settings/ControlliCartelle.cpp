#include "app/settings/ControlliCartelle.h"

#include "core/Language.h"
#include "core/Startup.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

EsitoCartella ControllaCartellaDocumenti(const QString &text) {
    if (text.trimmed().isEmpty())
        return EsitoCartella::Vuota;
    if (!EsisteFile(text))
        return EsitoCartella::NonEsiste;
    return EsitoCartella::Valida;
}

EsitoCartella ControllaCartellaDatabase(const QString &text) {
    EsitoCartella e = ControllaCartellaDocumenti(text);
    if (e != EsitoCartella::Valida)
        return e;
    if (!QFileInfo(text + QLatin1Char('/') + kNomeFileDatabase).isFile())
        return EsitoCartella::SenzaDatabase;
    return EsitoCartella::Valida;
}

bool CartellaScrivibile(const QString &folder) {
    if (!EsisteFile(folder))
        return false;
    // A name of its own, so no file of the user's is ever replaced or removed.
    QTemporaryFile probe(folder + QStringLiteral("/.veltrona-write-test-XXXXXX"));
    if (!probe.open())
        return false;
    if (probe.write("x", 1) != 1)
        return false;
    probe.close();
    return probe.remove();
}

QString TestoCartellaNonScrivibile(const QString &folder) {
    return LeggiStringaLingua("0014") + QLatin1Char('\n') + LeggiStringaLingua("0995") + QLatin1Char('\n') +
           QDir::toNativeSeparators(folder) + QStringLiteral("\n\n") + LeggiStringaLingua("0996");
}
