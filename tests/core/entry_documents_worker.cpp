// A second program around an entry's save, for the tests that kill it:
//   entry_documents_worker hold <database>
//     holds the whole database (reads included) and prints "held" until killed;
//   entry_documents_worker move <database> <staging root> <documents root> <source folder>
//     stages the source folder's files, saves a new entry through the
//     register's routine, prints "saved <key>", then moves the documents
//     into the entry's folder and prints "delivered";
//   entry_documents_worker stage <staging root> <file name or "">
//     takes its staging folder, puts the file there when named, prints the
//     folder and ends normally.

#include "ForeignSession.h"
#include "TestDatabase.h"
#include "core/files/StagedDocuments.h"
#include "core/register/SalvataggioProtocollo.h"
#include "core/startup/RunState.h"
#include "platform/dialogs/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <cstdio>

namespace {

int hold(const QString &database) {
    vlt::db::Connection c;
    if (!ApriDatabaseDiProva(c, database))
        return 2;
    ForeignSession fuori(c);
    const bool held = c.dialect() == vlt::db::Dialect::PostgreSQL
                          ? fuori.exec(QStringLiteral("BEGIN")) &&
                                fuori.exec(QStringLiteral("LOCK TABLE Protocolli IN ACCESS EXCLUSIVE MODE"))
                          : fuori.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    if (!held)
        return 2;
    std::printf("held\n");
    std::fflush(stdout);
    QThread::sleep(120);
    return 0;
}

int move(const QStringList &a) {
    vlt::db::Connection c;
    if (!ApriDatabaseDiProva(c, a[2]))
        return 2;
    const QString &radice = a[3];
    const QString staged = StagingFolder(radice);
    if (staged.isEmpty())
        return 2;
    const QDir sorgente(a[5]);
    QStringList nomi = sorgente.entryList(QDir::Files, QDir::Name);
    for (const QString &n : nomi)
        if (!QFile::copy(sorgente.filePath(n), staged + QLatin1Char('/') + n))
            return 2;
    Stato().CartellaDocumenti = a[4];
    VoceProtocollo v;
    v.valori = {{QStringLiteral("DataProtocollo"), QStringLiteral("2024-06-01 00:00:00")},
                {QStringLiteral("EntrataUscita"), 1},
                {QStringLiteral("Oggetto"), QStringLiteral("Con documenti")}};
    v.documenti = nomi;
    const EsitoRegistrazione e = RegistraProtocollo(c, v);
    if (!e.ok || !ParkStagedDocuments(radice, staged, c.fileName(), e.IDProtocollo))
        return 1;
    std::printf("saved %d\n", e.IDProtocollo);
    std::fflush(stdout);
    QString errore;
    if (!DeliverPendingDocuments(radice, c.fileName(), e.IDProtocollo, a[4], &errore))
        return 1;
    std::printf("delivered\n");
    return 0;
}

int stage(const QString &radice, const QString &file) {
    const QString staged = StagingFolder(radice);
    if (staged.isEmpty())
        return 2;
    if (!file.isEmpty()) {
        QFile f(staged + QLatin1Char('/') + file);
        if (!f.open(QIODevice::WriteOnly) || f.write("bozza") != 5)
            return 2;
    }
    std::printf("%s\n", qPrintable(staged));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    vlt::dialogs::Script muto;
    if (a.size() == 3 && a[1] == QLatin1String("hold"))
        return hold(a[2]);
    if (a.size() == 6 && a[1] == QLatin1String("move"))
        return move(a);
    if (a.size() == 4 && a[1] == QLatin1String("stage"))
        return stage(a[2], a[3]);
    return 2;
}
