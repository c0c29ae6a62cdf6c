// Runs the schema upgrade in a process of its own that kills itself inside
// one step's transaction, as a program killed halfway through an upgrade:
// upgrade_worker <database> <step> [disparte], the database as
// IndirizzoDatabaseDiProva gives it (a file, or one on the test server);
// with "disparte" the steps run on a thread of their own, as at a start. Exits 0 only if the upgrade
// ran to its end, which a test reads as the kill missing its step.

#include "TestDatabase.h"
#include "core/database/SchemaUpgrade.h"
#include "platform/dialogs/Dialogs.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 && args.size() != 4)
        return 2;
    vlt::dialogs::Script muto;
    vlt::db::Connection c;
    if (!ApriDatabaseDiProva(c, args[1])) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(args[1]), qPrintable(c.lastError()));
        return 2;
    }
    const int passo = args[2].toInt();
    ImpostaDentroPassoPerProva([passo](int n) {
        if (n == passo)
            std::raise(SIGKILL);
    });
    if (args.size() == 4)
        return EseguiPassiAggiornamentoInDisparte(c).completato ? 0 : 1;
    return EseguiPassiAggiornamento(c).completato ? 0 : 1;
}
