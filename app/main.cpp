#include "app/main-window/Main.h"
#include "core/startup/Startup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // Qt's own buttons (Yes, No, Abort...) in the desktop's language.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);
    // The one connection of the run: opened by the road, handed to the
    // windows, closed at shutdown.
    vlt::db::Connection conn;
    Main(conn);
    if (ProgrammaTerminato())
        return CodiceUscita();
    const int rc = app.exec();
    if (!ProgrammaTerminato())
        ChiudiProgramma();
    return ProgrammaTerminato() ? CodiceUscita() : rc;
}
