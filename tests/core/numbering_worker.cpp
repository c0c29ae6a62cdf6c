// Registers entries from a process of its own, so a test can run several at
// once on one database: numbering_worker <database> <count> <start-file>, the
// database as IndirizzoDatabaseDiProva gives it (a file, or one on the test
// server).
// Waits for the start file, then registers <count> entries, alternating the
// direction, and prints "<registered> <failed> <longest call ms> <total ms>".
// Exits 0 when every one was registered.

#include "StartFile.h"
#include "TestDatabase.h"
#include "core/register/NumerazioneProtocolli.h"
#include "platform/dialogs/Dialogs.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    vlt::dialogs::Script muto; // a failure is counted, not shown
    vlt::db::Connection c;
    if (!ApriDatabaseDiProva(c, args[1])) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(args[1]), qPrintable(c.lastError()));
        return 2;
    }

    if (!WaitForStartFile(args[3]))
        return 3;
    const QString chi = QStringLiteral("worker %1").arg(app.applicationPid());
    const int quanti = args[2].toInt();
    int falliti = 0;
    qint64 piuLunga = 0;
    QElapsedTimer tutto, una;
    tutto.start();
    for (int i = 0; i < quanti; ++i) {
        una.start();
        EsitoRegistrazione e = RegistraProtocollo(c, {{QStringLiteral("DataProtocollo"), QDate(2024, 6, 1)},
                                                      {QStringLiteral("EntrataUscita"), i % 2 + 1},
                                                      {QStringLiteral("Oggetto"), chi}});
        piuLunga = qMax(piuLunga, una.elapsed());
        if (!e.ok) {
            ++falliti;
            std::fprintf(stderr, "%s: %s\n", qPrintable(chi), qPrintable(e.errore));
        }
    }
    std::printf("%d %d %lld %lld\n", quanti - falliti, falliti, static_cast<long long>(piuLunga),
                static_cast<long long>(tutto.elapsed()));
    return falliti == 0 ? 0 : 1;
}
