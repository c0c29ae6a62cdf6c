#include "app/main-window/Main.h"
#include "app/common/CachedIconStyle.h"
#include "app/print/CaratteriProgramma.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    CachedIconStyle::install();
    // Qt's own buttons and dialogs in the program's language, beside its texts.
    if (!InstallaTraduzioneQt())
        qWarning("Qt's own texts stay untranslated for the language \"%s\"", qPrintable(LinguaCorrente()));
    ImpostaLocaleProgramma();
    if (CaricaCaratteriProgramma(CartellaProgramma()) == 0)
        qWarning("No shipped font was loaded: labels print their barcode without its font");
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
