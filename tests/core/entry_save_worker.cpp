// Saves new register entries from a process of its own the way the record
// bar does: the key is read with no lock held, then one write transaction,
// taken in turn, holds the row and the entry's number. A key taken meanwhile by another
// program fails the save, and the clerk saves again.
// entry_save_worker <database> <count> <start-file>; prints
// "<saved> <saves tried again> <longest save ms>"; exits 0 when all were saved.

#include "StartFile.h"
#include "TestDatabase.h"
#include "core/database/DataAccess.h"
#include "core/register/RegoleProtocollo.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/dialogs/Dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    vlt::dialogs::Script muto;
    vlt::db::Connection c;
    if (!ApriDatabaseDiProva(c, args[1])) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(args[1]));
        return 2;
    }
    if (!WaitForStartFile(args[3]))
        return 3;
    const int quanti = args[2].toInt();
    int salvati = 0, ripetuti = 0;
    qint64 piuLungo = 0;
    QElapsedTimer una;
    for (int i = 0; i < quanti && ripetuti < 20 * quanti; ++i) {
        una.start();
        bool fatto = false;
        while (!fatto && ripetuti < 20 * quanti) {
            const int chiave = GeneraID(c, "Protocolli", "IDProtocollo", QString(), 1, 7).toInt();
            vlt::db::QueuedWriteTransaction tx(c);
            int numero = 0;
            QString errore;
            fatto = tx.active() &&
                    c.exec("INSERT INTO Protocolli (IDProtocollo, DataProtocollo, EntrataUscita, Oggetto) "
                           "VALUES (?, ?, ?, ?)",
                           {chiave, "2024-06-01 00:00:00", i % 2 + 1, QStringLiteral("worker %1").arg(i)}) &&
                    CompletaNuovoProtocollo(c, chiave, {}, &numero, &errore) && tx.commit();
            if (!fatto)
                ++ripetuti;
        }
        piuLungo = qMax(piuLungo, una.elapsed());
        salvati += fatto ? 1 : 0;
    }
    std::printf("%d %d %lld\n", salvati, ripetuti, static_cast<long long>(piuLungo));
    return salvati == quanti ? 0 : 1;
}
