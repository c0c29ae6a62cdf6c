// Saves register entries from a process of its own through the register's
// entry panel on a record bar, as a clerk does: New, the fields, Save. A save
// that fails (a key another program took meanwhile) is saved again.
// entry_window_worker <database> <count> <start-file> <ready-file>: creates
// the ready file once its window is built, waits for the start file, then
// saves <count> entries alternating the direction; prints
// "<saved> <saves tried again>"; the messages it showed go to stderr. Exits 0
// when every entry was saved.

#include "PannelloDiProva.h"
#include "StartFile.h"
#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/register/collDestinatari.h"
#include "core/register/collUtenti.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QRadioButton>
#include <cstdio>
#include <memory>

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    vlt::dialogs::Script script;
    TestWorld w;
    vlt::db::Connection c;
    if (!ApriDatabaseDiProva(c, args[1])) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(args[1]), qPrintable(c.lastError()));
        return 2;
    }
    // Signed in as user 1; the numbering options are the database's.
    StatoProgramma &s = Stato();
    s.IDUtenteCorrente = 1;
    s.UserIDCorrente = QStringLiteral("admin");
    s.CartellaDocumenti = w.file(QStringLiteral("documenti"));
    QDir().mkpath(s.CartellaDocumenti);
    s.DestinatariProtocollo = std::make_shared<collDestinatari>();
    s.UtentiDaSegnalare = std::make_shared<collUtenti>();
    const QString chi = QStringLiteral("worker %1").arg(app.applicationPid());
    {
        QWidget finestra;
        vlt::rekalon::Rekalon8_ML *bar = nullptr;
        PannelloProtocollo *pannello = PannelloSuBarra(c, finestra, bar);
        if (!pannello->CollegaBarra())
            return 2;
        QFile pronto(args[4]);
        if (!pronto.open(QIODevice::WriteOnly))
            return 2;
        pronto.close();
        if (!WaitForStartFile(args[3]))
            return 3;
        const int quanti = args[2].toInt();
        int salvati = 0, ripetuti = 0;
        for (int i = 0; i < quanti && ripetuti < 20 * quanti; ++i) {
            // The office's first entry asks: separate numbering, as chosen.
            CompilaProtocollo(*pannello, *bar, QStringLiteral("%1 entry %2").arg(chi).arg(i),
                              ContattoDiProva({}, chi), i % 2 + 1, 1);
            bar->Update();
            while (pannello->InModifica() && ripetuti < 20 * quanti) {
                ++ripetuti;
                bar->Update();
            }
            salvati += pannello->InModifica() ? 0 : 1;
        }
        std::printf("%d %d\n", salvati, ripetuti);
        for (const auto &b : script.shown())
            std::fprintf(stderr, "%s box: %s\n", qPrintable(chi), qPrintable(b.text));
        return salvati == quanti ? 0 : 1;
    }
}
