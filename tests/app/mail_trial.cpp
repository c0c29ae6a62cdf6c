// Tried by hand under a window manager: an outgoing entry with two files and
// two contacts, sent through the SMTP dialog to the loopback server whose
// port is the first argument. With "entrata" as the second the entry is
// incoming, so the recipients chooser gathers the recipients. With
// "programma" the user's route is the compose command given third, and the
// entry's subject the fourth argument.

#include "TestDatabase.h"
#include "TestWorld.h"
#include "app/mail/InvioEmail.h"
#include "core/mail/ProgrammiPosta.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    TestWorld world;
    vlt::db::Connection conn;
    {
        CostoHashMinimo costo;
        if (argc < 2 || !CreaDatabaseDiProva(conn, world.file("VeltronaDB.sqlite")))
            return 1;
    }
    conn.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, IDCountry, Email) VALUES "
              "('C0000001', 'Comune di Forlì', 1, 'protocollo@comune.it'), ('C0000002', 'Bianchi Anna', 1, "
              "'anna@studio.it')");
    conn.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, IDCountry, Email) VALUES "
              "('C0000003', 'Rossi', 'Paolo', 1, 'paolo@rossi.it'), ('C0000004', 'Verdi', 'Luca', 1, NULL)");
    conn.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (1, 'Consiglieri')");
    conn.exec(
        "INSERT INTO DettaglioGruppiContatti (IDGruppo, IDContatto) VALUES (1, 'C0000002'), (1, 'C0000004')");
    const bool entrata = argc > 2 && QByteArray(argv[2]) == "entrata";
    const bool programma = argc > 4 && QByteArray(argv[2]) == "programma";
    conn.exec("INSERT INTO Utenti (IDUtente, UserID, InvioEmailTramiteCDO, InvioEmailTramiteOutlook) VALUES "
              "(20, 'mario', ?, ?)",
              {programma ? 0 : 1, programma ? 1 : 0});
    if (programma) {
        qputenv("VELTRONA_CONFIG_DIR", QFile::encodeName(world.configDir()));
        ImpostaComandoComposizione(QString::fromLocal8Bit(argv[3]));
    }
    const QString oggetto =
        programma ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("Trasmissione delibera");
    conn.exec("UPDATE Opzioni SET SMTP = '127.0.0.1', PortaSMTP = ?, SSL = 0",
              {QString::fromLatin1(argv[1])});
    const QStringList file{world.write("doc/Delibera n. 5.pdf", QByteArray(200000, 'p')),
                           world.write("doc/Allegato città.odt", QByteArray(50000, 'o'))};

    QWidget w;
    w.setWindowTitle("Protocollo (prova)");
    auto *invia = new QPushButton("Invia per e-mail", &w);
    auto *l = new QVBoxLayout(&w);
    l->addWidget(invia);
    QObject::connect(invia, &QPushButton::clicked, [&, entrata] {
        DatiProtocolloEmail d;
        d.EntrataUscita = entrata ? "1" : "2";
        d.IDContatto = "C0000001";
        d.MittenteDestinatario = "Comune di Forlì";
        d.Oggetto = oggetto;
        d.ListaDestinatariVisibile = true;
        d.AltriDestinatari = {{"C0000002", "Bianchi Anna"}};
        InviaEmailProtocollo({conn, 20, &w, {}, {}}, d, file);
    });
    w.resize(300, 100);
    w.show();
    return app.exec();
}
