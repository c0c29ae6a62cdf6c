// Creates case files from a process of its own through the case window's
// record panel on a record bar, as a clerk does: New, the title, a document
// in the new case's folder, Save.
// cases_window_worker <database> <count> <documents folder> <start-file> <ready-file>:
// creates the ready file once its window is built, waits for the start file,
// then saves <count> cases whose title and document name its process id and
// the case's order; prints "<saved>"; the messages it showed go to stderr.
// Exits 0 when every case was saved.

#include "PannelloPraticaDiProva.h"
#include "StartFile.h"
#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    vlt::dialogs::Script script;
    TestWorld w;
    vlt::db::Connection c;
    if (!ApriDatabaseDiProva(c, args[1])) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(args[1]), qPrintable(c.lastError()));
        return 2;
    }
    StatoProgramma &s = Stato();
    s.IDUtenteCorrente = 1;
    s.UserIDCorrente = QStringLiteral("admin");
    const QString chi = QString::number(app.applicationPid());
    QWidget finestra;
    vlt::rekalon::Rekalon8_ML *bar = nullptr;
    PannelloPratica *p = PannelloPraticaSuBarra(c, finestra, args[3], bar);
    // Each program stages in a temporary folder of its own.
    p->ImpostaCartellaTemporanea(w.file(QStringLiteral("temp")));
    if (!p->CollegaBarra())
        return 2;
    QFile pronto(args[5]);
    if (!pronto.open(QIODevice::WriteOnly))
        return 2;
    pronto.close();
    if (!WaitForStartFile(args[4]))
        return 3;
    const int quanti = args[2].toInt();
    int salvati = 0;
    for (int i = 0; i < quanti; ++i) {
        bar->Addnew();
        const QString titolo = QStringLiteral("%1 case %2").arg(chi).arg(i);
        p->casella(PannelloPratica::CasellaTitolo)->setText(titolo);
        QFile doc(p->CartellaStaging() + QLatin1Char('/') + titolo + QStringLiteral(".txt"));
        if (!doc.open(QIODevice::WriteOnly))
            return 4;
        doc.close();
        bar->Update();
        salvati += p->InModifica() ? 0 : 1;
        if (p->InModifica())
            bar->Annulla();
    }
    std::printf("%d\n", salvati);
    for (const auto &b : script.shown())
        std::fprintf(stderr, "%s box: %s\n", qPrintable(chi), qPrintable(b.text));
    return salvati == quanti ? 0 : 1;
}
