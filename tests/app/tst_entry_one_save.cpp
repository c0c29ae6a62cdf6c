// The entry window's save and delete go through the register's one routine:
// a save stopped by a busy database says so once and stores nothing, the
// deletion logs the whole entry, the stored options decide the order of the
// dates, and staged documents that could not be moved are kept and offered
// again.

#include "DetentoreDatabase.h"
#include "PannelloDiProva.h"
#include "TestDatabase.h"
#include "app/common/PannelloDocumenti.h"
#include "core/files/StagedDocuments.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QtTest>

namespace {

// The panel on a connection of its own whose statements wait `attesaMs` for a lock.
struct Finestra : PannelloSuConnessione {
    explicit Finestra(int attesaMs = 5000) {
        ok =
            ok && c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria')") &&
            c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                   "Oggetto, "
                   "IDSettore, Indirizzo, Note, MittenteDestinatario, IDTipoCorrispondenza, IDTipoDocumento) "
                   "SELECT 1, 1, '2024-03-01 00:00:00', 1, 'Prima', 2, 'Via Roma 1', 'Urgente', 'Rossi', "
                   "MIN(tc.IDTipoCorrispondenza), MIN(td.IDTipoDocumento) FROM TipiCorrispondenza tc, "
                   "TipiDocumento td") &&
            c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario, Indirizzo) "
                   "VALUES (1, 'Bianchi', 'Via Po 2')");
        monta(attesaMs);
    }
    void nuovo(const QString &oggetto, const QString &data) {
        PannelloDiProva::nuovo(oggetto, ContattoDiProva({}, "Verdi"));
        pannello->impostaCasella(PannelloProtocollo::CasellaDataProtocollo, data);
    }
};

} // namespace

class TstEntryOneSave : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }

    // Another program holds the database, reads included, past the save's
    // bound: one message, nothing stored (not even once the lock goes),
    // what was typed stays and the number box shows no number.
    void databaseTenutoDuranteIlSalvataggio() {
        vlt::dialogs::Script script;
        Finestra f(200);
        QVERIFY(f.ok);
        f.bar->setSaveWaitMs(800);
        f.nuovo("Richiesta", "02/05/2024");
        {
            DetentoreDatabase altro(IndirizzoDatabaseDiProva(f.c), 2500);
            QVERIFY(altro.tiene());
            f.bar->Update();
            QCOMPARE(script.texts(), QStringList{LeggiStringaLingua("DB07")});
        }
        QTest::qWait(100);
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(f.conta("SELECT COUNT(*) FROM Protocolli"), 1);
        QCOMPARE(f.conta("SELECT COUNT(*) FROM Protocolli WHERE IDProtocollo <= 0"), 0);
        QVERIFY(f.pannello->InModifica());
        QCOMPARE(f.casella(PannelloProtocollo::CasellaOggetto), QString("Richiesta"));
        QCOMPARE(f.casella(PannelloProtocollo::CasellaNumProtocollo), QString());
        // Saved again once the other program is done: a real key and number.
        script.clear();
        f.bar->Update();
        QCOMPARE(script.texts(), QStringList());
        QCOMPARE(f.conta("SELECT COUNT(*) FROM Protocolli WHERE IDProtocollo = 2 AND NumProtocollo = 2"), 1);
        // The stored entry is the one shown: an edit changes it, not the first.
        f.bar->Edit();
        f.pannello->impostaCasella(PannelloProtocollo::CasellaOggetto, "Richiesta corretta");
        f.bar->Update();
        QCOMPARE(script.texts(), QStringList());
        QCOMPARE(f.c.scalar("SELECT Oggetto FROM Protocolli WHERE IDProtocollo = 2").toString(),
                 QString("Richiesta corretta"));
        QCOMPARE(f.c.scalar("SELECT Oggetto FROM Protocolli WHERE IDProtocollo = 1").toString(),
                 QString("Prima"));
    }

    // While another program holds the database, coming back to the notes
    // box of a new entry tells it once: the duplicate search is not tried
    // again at every return, so no train of boxes follows.
    void duplicatoEntrandoConDatabaseTenuto() {
        vlt::dialogs::Script script;
        Finestra f(200);
        QVERIFY(f.ok);
        f.finestra.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.finestra));
        f.PannelloDiProva::nuovo("Richiesta", ContattoDiProva("C1", "Verdi"));
        auto entra = [](QWidget *w) {
            w->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            return w->hasFocus();
        };
        QWidget *note = f.pannello->txtCasellaInserimento(PannelloProtocollo::CasellaNote);
        QWidget *oggetto = f.pannello->txtCasellaInserimento(PannelloProtocollo::CasellaOggetto);
        {
            DetentoreDatabase altro(IndirizzoDatabaseDiProva(f.c), 1500);
            QVERIFY(altro.tiene());
            for (int i = 0; i < 3; ++i) {
                QVERIFY(entra(note));
                QVERIFY(entra(oggetto));
            }
            QCOMPARE(script.shown().size(), 1);
        }
        QCOMPARE(f.conta("SELECT COUNT(*) FROM Protocolli"), 1);
    }

    // Deleting from the window logs the whole entry in the same transaction,
    // as an edit would compare it.
    void eliminazioneDallaFinestra() {
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.bar->MoveTo("1");
        QCOMPARE(f.casella(PannelloProtocollo::CasellaIDProtocollo), QString("1"));
        f.bar->Delete();
        QCOMPARE(script.texts(), QStringList());
        QCOMPARE(f.conta("SELECT COUNT(*) FROM Protocolli"), 0);
        QCOMPARE(f.conta("SELECT COUNT(*) FROM DettaglioProtocolliClienti"), 0);
        const QString riga = f.c.scalar("SELECT Operazione FROM LogOperazioni").toString();
        for (const char *atteso : {"Ragioneria", "Via Roma 1", "Urgente", "Bianchi", "Via Po 2"})
            QVERIFY2(riga.contains(QLatin1String(atteso)),
                     qPrintable(QString(atteso) + " missing in: " + riga));
    }

    void dataNonSequenziale_data() {
        QTest::addColumn<int>("opzione");
        QTest::addColumn<bool>("salvato");
        QTest::newRow("dates in order") << 0 << false;
        QTest::newRow("dates out of order allowed") << 1 << true;
    }
    // The stored option decides whether a new entry may be dated before the
    // year's last one.
    void dataNonSequenziale() {
        QFETCH(int, opzione);
        QFETCH(bool, salvato);
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok && f.c.exec("UPDATE Opzioni SET DataProtocolloNonSequenziale = ?", {opzione}));
        f.nuovo("Precedente", "10/02/2024");
        f.bar->Update();
        QCOMPARE(f.conta("SELECT COUNT(*) FROM Protocolli"), salvato ? 2 : 1);
        QCOMPARE(f.pannello->InModifica(), !salvato);
        QCOMPARE(script.shown().size(), salvato ? 0 : 1);
        if (!salvato)
            QVERIFY(script.texts().value(0).contains("01/03/2024"));
    }

    // Neither the documents folder nor the place kept aside can take the
    // files: the entry is stored and the box promises no later offer.
    void documentiNeMessiDaParteNeSpostati() {
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        QFile blocco(Stato().CartellaDocumenti + "/2");
        QVERIFY(blocco.open(QIODevice::WriteOnly));
        blocco.close();
        const QString radice = f.pannello->RadicePreparazione();
        const QString attesa = PendingFolder(radice, f.conn.fileName(), 2);
        const QString daParte = radice + "/" + attesa.mid(radice.size() + 1).section('/', 0, 0);
        QVERIFY(QDir(daParte).removeRecursively() && QDir().mkpath(QFileInfo(daParte).path()));
        QFile tappo(daParte);
        QVERIFY(tappo.open(QIODevice::WriteOnly));
        tappo.close();
        f.nuovo("Con allegato", "02/05/2024");
        QVERIFY(f.allega("lettera.pdf"));
        f.bar->Update();
        QCOMPARE(script.shown().size(), 1);
        QVERIFY2(script.texts().value(0).contains(LeggiStringaLingua("PE37")),
                 qPrintable(script.texts().value(0)));
        QVERIFY(!script.texts().value(0).contains(LeggiStringaLingua("PE32")));
        QCOMPARE(f.conta("SELECT COUNT(*) FROM Protocolli WHERE IDProtocollo = 2"), 1);
    }

    // The documents folder cannot take the files: the entry is stored, the
    // user is told at once, the files stay staged; opening the entry again
    // offers the move, which puts them in place (the leftovers of an earlier
    // try removed) and records the folder.
    void documentiNonSpostati() {
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        const QString documenti = Stato().CartellaDocumenti;
        // A file where the entry's folder must go: nothing can be put there.
        QFile blocco(documenti + "/2");
        QVERIFY(blocco.open(QIODevice::WriteOnly));
        blocco.close();
        f.nuovo("Con allegato", "02/05/2024");
        QVERIFY(f.allega("lettera.pdf"));
        f.bar->Update();
        QCOMPARE(script.shown().size(), 1);
        QVERIFY(script.texts().value(0).contains(LeggiStringaLingua("PE32")));
        QCOMPARE(f.conta("SELECT COUNT(*) FROM Protocolli WHERE IDProtocollo = 2"), 1);
        QVERIFY(f.c.scalar("SELECT FileAssociato FROM Protocolli WHERE IDProtocollo = 2").isNull());
        const QString attesa = PendingFolder(f.pannello->RadicePreparazione(), f.conn.fileName(), 2);
        QVERIFY(QFileInfo::exists(attesa + "/lettera.pdf"));

        // The way is free again; an interrupted copy left a partial file.
        QVERIFY(QFile::remove(documenti + "/2") && QDir().mkpath(documenti + "/2"));
        QFile parte(documenti + "/2/.vlt-ab12cd.part");
        QVERIFY(parte.open(QIODevice::WriteOnly));
        parte.close();
        script.clear();
        script.answer(vlt::dialogs::Yes);
        f.bar->MoveTo("1");
        f.bar->MoveTo("2");
        QCOMPARE(script.texts(), QStringList{LeggiStringaLingua("PE33")});
        QVERIFY(QFileInfo::exists(documenti + "/2/lettera.pdf"));
        QVERIFY(!QFileInfo::exists(documenti + "/2/.vlt-ab12cd.part"));
        QVERIFY(!QFileInfo::exists(attesa));
        QCOMPARE(f.c.scalar("SELECT FileAssociato FROM Protocolli WHERE IDProtocollo = 2").toString(),
                 QString("2"));
        QCOMPARE(script.unexpected(), 0);
    }

    // A program killed while moving left the documents pending: at the next
    // start the register offers to move all of them.
    void documentiInAttesaAllAvvio() {
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        const QString radice = f.pannello->RadicePreparazione();
        const QString attesa = PendingFolder(radice, f.conn.fileName(), 1);
        QVERIFY(QDir().mkpath(attesa));
        QFile doc(attesa + "/verbale.txt");
        QVERIFY(doc.open(QIODevice::WriteOnly) && doc.write("v") == 1);
        doc.close();
        script.answer(vlt::dialogs::Yes);
        f.pannello->OffriTuttiIDocumentiInAttesa();
        QCOMPARE(script.shown().size(), 1);
        QVERIFY(QFileInfo::exists(Stato().CartellaDocumenti + "/1/verbale.txt"));
        QVERIFY(!QFileInfo::exists(attesa));
        QCOMPARE(f.c.scalar("SELECT FileAssociato FROM Protocolli WHERE IDProtocollo = 1").toString(),
                 QString("1"));
        QVERIFY(PendingEntries(radice, f.conn.fileName()).isEmpty());
        // The entry on screen lists what has just arrived.
        QCOMPARE(f.pannello->Documenti()->NumeroVoci(), 1);
    }
};

QTEST_MAIN(TstEntryOneSave)
#include "tst_entry_one_save.moc"
