// Tried by hand under a window manager: the register window over a small
// register, with stand-in windows for the case-file, notify and notice-board
// commands. With "stampa" it opens the print chooser, with "log" the entry's
// log, with "modifica" it edits the entry as if there were many case files.

#include "TestDatabase.h"
#include "TestWorld.h"
#include "app/register/frmProtocollo.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/startup/RunState.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    TestWorld world;
    vlt::db::Connection conn;
    {
        CostoHashMinimo costo;
        if (!CreaDatabaseDiProva(conn, world.file("VeltronaDB.sqlite")))
            return 1;
    }
    const int anno = QDate::currentDate().year();
    conn.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (12, 'Lavori - fase 2')");
    // The day is written as a literal 0 and one digit, so the pattern holds for i up to 9: entry 2
    // is dated 2 March of the current year, as "-03-02".
    for (int i = 1; i <= 3; ++i)
        conn.exec(
            "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, IDSettore, "
            "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto, MittenteDestinatario, IDPratica) "
            "VALUES (?, ?, ?, 1, 1, 1, 1, 1, ?, 'Comune di Forlì', 12)",
            {i, i, QStringLiteral("%1-03-0%2 00:00:00").arg(anno).arg(i),
             QStringLiteral("Richiesta n. %1").arg(i)});
    // Links user 1, who becomes the current user below, to entry 3 and not to the other two.
    conn.exec("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES (3, 1)");
    Stato().IDUtenteCorrente = 1;
    const QString comando = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Set before the window is built, so that the window finds the high count from its constructor
    // on.
    if (comando == "modifica")
        Stato().NumeroPratiche = 1000;
    frmProtocollo w(conn, 1);
    FinestreProtocollo f;
    auto avviso = [&w](const QString &t) { vlt::dialogs::MsgBox(t, vlt::dialogs::Information, "Prova"); };
    f.CercaPratica = [avviso](frmProtocollo &, const QString &c) { avviso("Ricerca pratica: " + c); };
    f.NuovaPratica = [avviso](frmProtocollo &) { avviso("Nuova pratica"); };
    f.VaiAllaPratica = [avviso](const QString &n) { avviso("Pratica n. " + n); };
    f.SegnalaAdUtente = [avviso](frmProtocollo &) { avviso("Segnala ad utenti"); };
    f.PubblicaSuAlboPretorio = [avviso](frmProtocollo &) { avviso("Pubblica"); };
    f.GestisciPubblicazioneAlboPretorio = [avviso](frmProtocollo &) { avviso("Gestisci pubblicazione"); };
    w.ImpostaFinestre(f);
    w.resize(1100, 760);
    w.show();
    // The timer fires once app.exec() is running, with the window already on screen. Passing w as
    // context cancels the call if the window is gone by then, and comando is copied into the
    // handler.
    QTimer::singleShot(800, &w, [&w, comando] {
        if (comando == "stampa")
            w.pctStampaEtichetta_Click();
        else if (comando == "log")
            w.cmdVisualizzaLog_Click();
        else if (comando == "modifica")
            w.BarraNavigazioneRecord()->Edit();
    });
    return app.exec();
}
