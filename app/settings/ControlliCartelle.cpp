/*
 * Sorts the text of a folder box into one EsitoCartella, stopping at the first check that fails.
 * The database check runs the documents check first and adds one of its own, so both report the
 * shared failures alike. Messages and storing are left to the calling window.
 */
#include "app/settings/ControlliCartelle.h"

#include "core/startup/Startup.h"
#include "core/text/Language.h"

#include <QDir>
#include <QFileInfo>

EsitoCartella ControllaCartellaDocumenti(const QString &text) {
    if (text.trimmed().isEmpty())
        return EsitoCartella::Vuota;
    // A relative path would follow whatever folder the program started in.
    if (!QDir::isAbsolutePath(text.trimmed()))
        return EsitoCartella::NonAssoluta;
    if (!EsisteFile(text))
        return EsitoCartella::NonEsiste;
    return EsitoCartella::Valida;
}

EsitoCartella ControllaCartellaDatabase(const QString &text) {
    EsitoCartella e = ControllaCartellaDocumenti(text);
    if (e != EsitoCartella::Valida)
        return e;
    // Reached only once the folder itself has passed. isFile() also turns down a subfolder that
    // happens to carry the database's name.
    if (!QFileInfo(text + QLatin1Char('/') + kNomeFileDatabase).isFile())
        return EsitoCartella::SenzaDatabase;
    return EsitoCartella::Valida;
}

QString TestoCartellaNonScrivibile(const QString &folder) {
    return LeggiStringaLingua("0014") + QLatin1Char('\n') + LeggiStringaLingua("0995") + QLatin1Char('\n') +
           QDir::toNativeSeparators(folder) + QStringLiteral("\n\n") + LeggiStringaLingua("0996");
}
