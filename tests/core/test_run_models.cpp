// The databases a run of the suite shares between its programs
// (CartellaModelliDellaCorsa, tests/support/TestServer.h): "start FOLDER"
// empties the folder and names the run, before any test; "end FOLDER" drops
// the run's databases on the test server (when one is given) and removes the
// folder, after the last.
#include "TestServer.h"

#include "platform/db/Recordset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || (args.at(1) != QLatin1String("start") && args.at(1) != QLatin1String("end"))) {
        std::fprintf(stderr, "usage: test_run_models start|end FOLDER\n");
        return 2;
    }
    QDir cartella(args.at(2));
    if (args.at(1) == QLatin1String("start")) {
        cartella.removeRecursively();
        QFile corsa(cartella.filePath(QStringLiteral("corsa")));
        QString nome;
        for (int i = 0; i < 10; ++i)
            nome +=
                QLatin1Char("abcdefghijklmnopqrstuvwxyz0123456789"[QRandomGenerator::global()->bounded(36)]);
        if (!QDir().mkpath(cartella.path()) || !corsa.open(QIODevice::WriteOnly) ||
            corsa.write(nome.toLatin1()) < 0) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(corsa.fileName()));
            return 1;
        }
        return 0;
    }
    int esito = 0;
    const QString prefisso = PrefissoDellaCorsa(cartella.path());
    const vlt::db::ServerAddress server = ServerDiProva();
    if (!prefisso.isEmpty() && !server.database.isEmpty()) {
        vlt::db::Connection c;
        if (!c.openPostgres(server)) {
            std::fprintf(stderr, "test server: %s\n", qPrintable(c.lastError()));
            esito = 1;
        } else {
            const vlt::db::Recordset r =
                c.query(QStringLiteral("SELECT datname FROM pg_database WHERE left(datname, ?) = ?"),
                        {prefisso.size(), prefisso});
            for (int i = 0; i < r.RecordCount(); ++i)
                if (!c.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                                .arg(r.row(i).value(0).toString()))) {
                    std::fprintf(stderr, "DROP DATABASE: %s\n", qPrintable(c.lastError()));
                    esito = 1;
                }
        }
    }
    cartella.removeRecursively();
    return esito;
}
