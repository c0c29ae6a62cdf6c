/*
 * Registers the .ttf and .otf files of the fonts folder with Qt and returns how many were
 * accepted; addApplicationFont gives -1 for a refused file, which isn't counted.
 */
#include "app/print/CaratteriProgramma.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

int CaricaCaratteriProgramma(const QString &cartella) {
    const QDir dir(cartella + QStringLiteral("/fonts"));
    int caricati = 0;
    for (const QString &nome : dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files))
        if (QFontDatabase::addApplicationFont(dir.filePath(nome)) >= 0)
            ++caricati;
    // The templates name the face ("... Regular"), Qt matches families.
    QFont::insertSubstitution(kFamigliaCodiceBarre + QStringLiteral(" Regular"), kFamigliaCodiceBarre);
    return caricati;
}
