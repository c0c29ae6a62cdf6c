#include "app/main-window/Main.h"
#include "core/Startup.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    Main();
    if (ProgrammaTerminato())
        return CodiceUscita();
    const int rc = app.exec();
    if (!ProgrammaTerminato())
        ChiudiProgramma();
    return ProgrammaTerminato() ? CodiceUscita() : rc;
}
