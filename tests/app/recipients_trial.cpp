// Tried by hand under a window manager (tests/trials/recipients_wm.sh): a
// small entry window around the recipients editor. "Destinatari" opens the
// editor for the entry on screen, "Registra" stores the entry with its
// pending recipients in one write transaction, "Riapri" shows the stored
// entry again.

#include "TestDatabase.h"
#include "TestWorld.h"
#include "app/register/recipients/frmAggiungiDestinatari.h"
#include "core/startup/RunState.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The button handlers capture the locals below by reference. That holds because app.exec() keeps
// main() on the stack until the event loop ends.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    TestWorld world;
    vlt::db::Connection conn;
    {
        // The block limits costo to the creation of the test database: it is gone before the first
        // row is inserted.
        CostoHashMinimo costo;
        if (!CreaDatabaseDiProva(conn, world.file("VeltronaDB.sqlite")))
            return 1;
    }
    // The contacts differ in what they leave out: the first has no Nome, the third no CAP or
    // Provincia, and the first alone has an Email. The doubled quote is SQL's escape, so the third
    // is stored as O'Brien.
    conn.exec(
        "INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Indirizzo, Comune, CAP, Provincia, "
        "IDCountry, "
        "Email) VALUES ('C0000001', 'Comune di Forlì', NULL, 'Piazza Saffi 8', 'Forlì', '47121', 'FC', 1, "
        "'protocollo@comune.it'), ('C0000002', 'Bianchi', 'Anna', 'Via Roma 3', 'Cesena', '47521', 'FC', 1, "
        "NULL), ('C0000003', 'O''Brien', 'Sean', '5 Main St', 'Dublin', NULL, NULL, 8, NULL), "
        "('C0000004', 'Verdi', 'Luca', 'Via Po 1', 'Rimini', '47921', 'RN', 1, NULL)");
    conn.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (1, 'Uffici d''ambito')");
    // The group has one member, so it stands for Bianchi alone.
    conn.exec("INSERT INTO DettaglioGruppiContatti (IDGruppo, IDContatto) VALUES (1, 'C0000002')");
    Stato().LogOperazioniAttivo = true;
    // The list must exist before a handler runs, since the editor and the save both dereference
    // this pointer. Going through Stato() gives them the same list.
    Stato().DestinatariProtocollo = std::make_shared<collDestinatari>();

    QWidget w;
    w.setWindowTitle("Protocollo (prova)");
    auto *stato = new QLabel(&w);
    auto *lista = new QTreeWidget(&w);
    lista->setHeaderLabels({"Mittente/Destinatario", "Tipo"});
    auto *dest = new QPushButton("Destinatari", &w);
    auto *salva = new QPushButton("Registra", &w);
    auto *riapri = new QPushButton("Riapri", &w);
    auto *l = new QVBoxLayout(&w);
    for (QWidget *x :
         {static_cast<QWidget *>(stato), static_cast<QWidget *>(lista), static_cast<QWidget *>(dest),
          static_cast<QWidget *>(salva), static_cast<QWidget *>(riapri)})
        l->addWidget(x);

    // An IDProtocollo of 0 marks an entry not stored yet; the heading and "Registra" both decide
    // by it.
    ProtocolloDestinatari entry{0, "14/12/2026", "", "2"};
    clsDestinatari principale;
    // Rebuilds the list from the database and the pending recipients together, so each handler
    // ends by calling it to show what its action changed.
    auto mostra = [&] {
        lista->clear();
        for (const RigaElencoDestinatari &r :
             VisualizzaDestinatari(conn, entry.IDProtocollo, principale, Stato().DestinatariProtocollo.get()))
            lista->addTopLevelItem(
                new QTreeWidgetItem({r.dati.MittenteDestinatario,
                                     r.tipo == TipoRigaDestinatario::ContattoPrincipale ? "principale"
                                     : r.tipo == TipoRigaDestinatario::Memorizzata      ? "memorizzato"
                                                                                        : "in sospeso"}));
        stato->setText(entry.IDProtocollo ? QString("Protocollo n. %1").arg(entry.NumProtocollo)
                                          : QString("Nuovo protocollo in uscita"));
    };
    QObject::connect(dest, &QPushButton::clicked, [&] {
        frmAggiungiDestinatari f(conn, entry, principale, *Stato().DestinatariProtocollo, &w);
        f.exec();
        // The main recipient is taken back only if the editor reports a change; otherwise the one
        // already held stays.
        if (f.principaleCambiato())
            principale = f.principale();
        mostra();
    });
    QObject::connect(salva, &QPushButton::clicked, [&] {
        const bool nuovo = entry.IDProtocollo == 0;
        // The save works on a copy. If it fails, entry still has ID 0, and the next "Registra"
        // inserts again instead of updating a row that was never committed.
        ProtocolloDestinatari p = entry;
        if (nuovo) {
            // MAX over an empty table is NULL, which COALESCE turns into 0, so the first entry
            // gets 1. With entries up to 7 the next one gets 8.
            p.IDProtocollo = conn.scalar("SELECT COALESCE(MAX(IDProtocollo), 0) + 1 FROM Protocolli").toInt();
            p.NumProtocollo = QString::number(p.IDProtocollo);
        }
        vlt::db::QueuedWriteTransaction tx(conn);
        bool ok =
            nuovo
                ? conn.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, EntrataUscita, IDContatto, "
                            "MittenteDestinatario) VALUES (?, ?, 2, ?, ?)",
                            {p.IDProtocollo, p.IDProtocollo, principale.IDContatto,
                             principale.MittenteDestinatario})
                : conn.exec("UPDATE Protocolli SET IDContatto = ?, MittenteDestinatario = ? WHERE "
                            "IDProtocollo = ?",
                            {principale.IDContatto, principale.MittenteDestinatario, p.IDProtocollo});
        QString motivo;
        // The chain stops at the first failure: the other recipients are written only after the
        // entry's own row, which they belong to, and the commit is reached only if both writes
        // succeeded.
        ok = ok && MemorizzaAltriDestinatari(conn, p, *Stato().DestinatariProtocollo, !nuovo, &motivo) &&
             tx.commit();
        if (!ok) {
            tx.rollback();
            vlt::dialogs::MsgBox("Salvataggio non riuscito: " + motivo, vlt::dialogs::Critical);
        } else {
            entry = p;
            // Emptied only after the commit. The recipients are stored by now, and left here the
            // next "Registra" would hand them over once more; after a failure they stay for
            // another attempt.
            Stato().DestinatariProtocollo->RemoveAll();
        }
        mostra();
    });
    QObject::connect(riapri, &QPushButton::clicked, [&] {
        // Pending recipients not yet registered are dropped, so what shows is the stored ones and
        // the main recipient still held in memory.
        Stato().DestinatariProtocollo->RemoveAll();
        mostra();
    });
    mostra();
    w.resize(500, 360);
    w.show();
    return app.exec();
}
