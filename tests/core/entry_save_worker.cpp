// Saves new register entries from a process of its own through the register's
// save routine, as the window does: recipients, a user to notify and the log
// row go with each entry in one transaction, and the key and the number are
// taken under the lock.
// entry_save_worker <database> <count> <start-file>; prints
// "<saved> <refused> <longest save ms>"; exits 0 when all were saved.

#include "StartFile.h"
#include "TestDatabase.h"
#include "core/register/SalvataggioProtocollo.h"
#include "core/startup/RunState.h"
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
    Stato().LogOperazioniAttivo = true;
    Stato().IDUtenteCorrente = 1;
    Stato().UserIDCorrente = QStringLiteral("worker");
    if (!WaitForStartFile(args[3]))
        return 3;
    const QString chi = QStringLiteral("worker %1").arg(app.applicationPid());
    const int quanti = args[2].toInt();
    int salvati = 0, rifiutati = 0;
    qint64 piuLungo = 0;
    QElapsedTimer una;
    for (int i = 0; i < quanti; ++i) {
        VoceProtocollo v;
        v.valori = {{QStringLiteral("DataProtocollo"), QStringLiteral("2024-06-01 00:00:00")},
                    {QStringLiteral("EntrataUscita"), i % 2 + 1},
                    {QStringLiteral("Oggetto"), chi}};
        clsDestinatari altro;
        altro.MittenteDestinatario = chi;
        v.scritture.destinatari = {altro};
        v.scritture.utentiDaSegnalare = {{1, QDateTime()}};
        v.scritture.IDUtenteSegnalante = 1;
        una.start();
        const EsitoRegistrazione e = RegistraProtocollo(c, v);
        piuLungo = qMax(piuLungo, una.elapsed());
        if (e.ok && e.IDProtocollo > 0) {
            ++salvati;
        } else {
            ++rifiutati;
            std::fprintf(stderr, "%s: %s%s\n", qPrintable(chi), qPrintable(e.errore), qPrintable(e.rifiuto));
        }
    }
    std::printf("%d %d %lld\n", salvati, rifiutati, static_cast<long long>(piuLungo));
    return salvati == quanti ? 0 : 1;
}
