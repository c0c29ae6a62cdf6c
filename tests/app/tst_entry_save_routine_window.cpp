// The entry window around the register's save routine when the documents
// folder or the program itself fails: a full or read-only documents folder,
// a program killed while moving an entry's documents, the busy pointer
// while a save waits its turn, and the offer of waiting documents once the
// main window is on screen.

#include "DetentoreDatabase.h"
#include "MountNamespace.h"
#include "PannelloDiProva.h"
#include "StatoRegistroDiProva.h"
#include "TestDatabase.h"
#include "app/common/PannelloDocumenti.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "core/files/FileFingerprint.h"
#include "core/files/StagedDocuments.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

namespace dlg = vlt::dialogs;

namespace {

const QString kWorker = QStringLiteral(VELTRONA_BIN_DIR "/entry_documents_worker");

// Entry 1 with a further recipient (and entry 2 when asked), and the panel
// on a connection of its own.
struct Finestra : PannelloSuConnessione {
    explicit Finestra(int attesaMs = 5000, int voci = 1) {
        for (int i = 1; i <= voci; ++i)
            ok = ok && c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, "
                              "EntrataUscita, Oggetto, MittenteDestinatario, IDTipoCorrispondenza, "
                              "IDTipoDocumento) SELECT ?, ?, '2024-03-01 00:00:00', 1, ?, 'Rossi', "
                              "MIN(tc.IDTipoCorrispondenza), "
                              "MIN(td.IDTipoDocumento) FROM TipiCorrispondenza tc, TipiDocumento td",
                              {i, i, i == 1 ? "Prima" : "Seconda"});
        ok = ok &&
             c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario) VALUES (1, "
                    "'Bianchi')");
        monta(attesaMs);
    }
};

// Unbuffered: a full disk fails the write itself.
bool scrivi(const QString &path, const QByteArray &dati) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && f.write(dati) == dati.size();
}

// Hidden partial files anywhere under folder.
QStringList avanzi(const QString &folder) {
    QStringList out;
    QDirIterator it(folder, {QStringLiteral("*.part")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

} // namespace

class TstEntrySaveRoutineWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }

    void cartellaDocumenti_data() {
        QTest::addColumn<QString>("operazione");
        QTest::addColumn<QString>("guasto");
        for (const char *op : {"new", "edit", "delete"})
            for (const char *g : {"full", "read-only"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 documents folder").arg(op, g)))
                    << QString(op) << QString(g);
    }
    // The documents folder cannot take the files: a new or changed entry is
    // stored once under its real key, the user is told once, the documents
    // stay staged and arrive when the move is offered again; a deletion
    // takes the row whole. Never a row without a real key, nor a train of
    // boxes.
    void cartellaDocumenti() {
        VLT_IN_MOUNT_NAMESPACE("cartellaDocumenti");
        QFETCH(QString, operazione);
        QFETCH(QString, guasto);
        dlg::Script script;
        // A changed entry is opened again from another one.
        Finestra f(5000, operazione == "edit" ? 2 : 1);
        QVERIFY(f.ok);
        const QString documenti = Stato().CartellaDocumenti;
        if (guasto == "full" && !vlt::testing::MountSmall(documenti, "64k"))
            QSKIP("no small file system can be mounted here");
        if (operazione == "delete") {
            QVERIFY(QDir().mkpath(documenti + "/1"));
            QVERIFY(scrivi(documenti + "/1/lettera.pdf", "lettera"));
            QVERIFY(f.c.exec("UPDATE Protocolli SET FileAssociato = '1'"));
            // Filled up to the last byte.
            if (guasto == "full")
                for (int i = 0; scrivi(documenti + QString("/riempimento%1").arg(i), QByteArray(8192, 'r'));)
                    ++i;
        }
        if (guasto == "read-only" && !vlt::testing::MountReadOnly(documenti))
            QSKIP("no read-only file system can be made here");
        const int chiave = operazione == "new" ? 2 : 1;
        if (operazione == "delete") {
            f.bar->MoveTo("1");
            f.bar->Delete();
            // A folder that cannot be removed is told, once.
            if (guasto == "read-only") {
                QCOMPARE(script.shown().size(), 1);
                QVERIFY2(script.texts().value(0).contains(documenti + "/1"),
                         qPrintable(script.texts().value(0)));
            } else {
                QCOMPARE(script.shown().size(), 0);
                QVERIFY(!QFileInfo::exists(documenti + "/1"));
            }
            QCOMPARE(f.conta("SELECT COUNT(*) FROM Protocolli"), 0);
            QCOMPARE(f.conta("SELECT COUNT(*) FROM DettaglioProtocolliClienti"), 0);
            QCOMPARE(f.conta("SELECT COUNT(*) FROM LogOperazioni"), 1);
            vlt::testing::Unmount(documenti);
            return;
        }
        if (operazione == "new") {
            f.nuovo("Con allegato", ContattoDiProva({}, "Verdi"));
            f.pannello->impostaCasella(PannelloProtocollo::CasellaDataProtocollo, "02/05/2024");
        } else {
            f.bar->MoveTo("1");
            f.bar->Edit();
            f.pannello->impostaCasella(PannelloProtocollo::CasellaOggetto, "Corretta");
        }
        QVERIFY(f.allega("lettera.pdf", QByteArray(256 * 1024, 'd')));
        f.bar->Update();
        QCOMPARE(script.shown().size(), 1);
        QVERIFY2(script.texts().value(0).contains(LeggiStringaLingua("PE32")),
                 qPrintable(script.texts().value(0)));
        // Its details give the system's own reason, never an unknown error.
        const QString motivo = QString::fromLocal8Bit(std::strerror(guasto == "full" ? ENOSPC : EROFS));
        QVERIFY2(script.shown().value(0).detail.contains(motivo), qPrintable(script.shown().value(0).detail));
        QVERIFY(!script.shown().value(0).detail.contains("Unknown error"));
        QVERIFY(!f.pannello->InModifica());
        QCOMPARE(f.conta("SELECT COUNT(*) FROM Protocolli WHERE IDProtocollo <= 0"), 0);
        QCOMPARE(f.conta("SELECT COUNT(*) FROM Protocolli"), 2);
        QCOMPARE(f.conta(QString("SELECT COUNT(*) FROM Protocolli WHERE IDProtocollo = %1 AND Oggetto = '%2'")
                             .arg(chiave)
                             .arg(operazione == "new" ? "Con allegato" : "Corretta")),
                 1);
        QCOMPARE(f.c.scalar(QString("SELECT Oggetto FROM Protocolli WHERE IDProtocollo = 1")).toString(),
                 QString(operazione == "new" ? "Prima" : "Corretta"));
        QVERIFY(
            f.c.scalar(QString("SELECT FileAssociato FROM Protocolli WHERE IDProtocollo = %1").arg(chiave))
                .isNull());
        const QString attesa = PendingFolder(f.pannello->RadicePreparazione(), f.conn.fileName(), chiave);
        QVERIFY(QFileInfo::exists(attesa + "/lettera.pdf"));
        QVERIFY(avanzi(documenti).isEmpty());

        // The folder takes files again: opening the entry offers the move.
        QVERIFY(vlt::testing::Unmount(documenti));
        script.clear();
        script.answer(dlg::Yes);
        f.bar->MoveTo(chiave == 1 ? "2" : "1");
        f.bar->MoveTo(QString::number(chiave));
        QCOMPARE(script.texts(), QStringList{LeggiStringaLingua("PE33")});
        QCOMPARE(QFileInfo(QString("%1/%2/lettera.pdf").arg(documenti).arg(chiave)).size(), 256 * 1024);
        QVERIFY(!QFileInfo::exists(attesa));
        QCOMPARE(
            f.c.scalar(QString("SELECT FileAssociato FROM Protocolli WHERE IDProtocollo = %1").arg(chiave))
                .toString(),
            QString::number(chiave));
        QCOMPARE(script.unexpected(), 0);
    }

    // A program killed while copying a new entry's documents into its
    // folder: the next program finds them waiting, offers them, and after
    // the move every one is there with its fingerprint and no partial file
    // is left.
    void spostamentoInterrotto() {
        dlg::Script script;
        Finestra f;
        QVERIFY(f.ok);
        const QString documenti = Stato().CartellaDocumenti;
        const QString radice = f.pannello->RadicePreparazione();
        const QString sorgente = f.w.file("sorgente");
        QVERIFY(QDir().mkpath(sorgente));
        QMap<QString, QString> impronte;
        for (int i = 0; i < 12; ++i) {
            const QString nome = QString("documento%1.pdf").arg(i, 2, 10, QChar('0'));
            QByteArray dati(3 * 1024 * 1024, char('a' + i));
            dati.append(nome.toUtf8());
            QVERIFY(scrivi(sorgente + "/" + nome, dati));
            impronte.insert(nome, FingerPrintFile(sorgente + "/" + nome));
        }
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(kWorker,
                {QStringLiteral("move"), IndirizzoDatabaseDiProva(f.c), radice, documenti, sorgente});
        QVERIFY(p.waitForStarted());
        QByteArray riga;
        while (!riga.contains('\n') && p.waitForReadyRead(30000))
            riga += p.readLine();
        QVERIFY2(riga.startsWith("saved "), riga.constData());
        const int chiave = riga.mid(6).trimmed().toInt();
        QCOMPARE(chiave, 2);
        const QString cartella = documenti + "/" + QString::number(chiave);
        // Killed as soon as the copy has begun.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 &&
               (!QFileInfo::exists(cartella) || QDir(cartella).isEmpty(QDir::Files | QDir::Hidden)))
            ;
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished());
        QVERIFY2(!p.readAllStandardOutput().contains("delivered"),
                 "the move ended before it could be cut short");
        QVERIFY(QFileInfo::exists(PendingFolder(radice, f.conn.fileName(), chiave)));

        // The next program: this one, which has not moved anything yet.
        script.answer(dlg::Yes);
        f.pannello->OffriTuttiIDocumentiInAttesa();
        QCOMPARE(script.texts(), QStringList{LeggiStringaLingua("PE35")});
        QVERIFY(avanzi(cartella).isEmpty());
        const QStringList arrivati = QDir(cartella).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QCOMPARE(arrivati, QStringList(impronte.keys()));
        for (auto it = impronte.cbegin(); it != impronte.cend(); ++it)
            QCOMPARE(FingerPrintFile(cartella + "/" + it.key()), it.value());
        QVERIFY(PendingEntries(radice, f.conn.fileName()).isEmpty());
        QCOMPARE(f.c.scalar("SELECT FileAssociato FROM Protocolli WHERE IDProtocollo = 2").toString(),
                 QString("2"));
    }

    void puntatoreOccupato_data() {
        QTest::addColumn<int>("tenutaMs");
        QTest::addColumn<int>("limiteMs");
        QTest::newRow("saved after the wait") << 700 << 15000;
        QTest::newRow("busy past the bound") << 2000 << 700;
    }
    // While a save waits its turn the pointer shows the program busy; it is
    // back before any message and after every outcome.
    void puntatoreOccupato() {
        QFETCH(int, tenutaMs);
        QFETCH(int, limiteMs);
        dlg::Script script;
        std::atomic<int> aUnMessaggio{-1};
        script.handler = [&](const dlg::ShownBox &, int *, QString *) {
            const QCursor *c = QGuiApplication::overrideCursor();
            aUnMessaggio = c ? int(c->shape()) : -2;
            return false;
        };
        Finestra f(200);
        QVERIFY(f.ok);
        f.bar->setSaveWaitMs(limiteMs);
        f.nuovo("Richiesta", ContattoDiProva({}, "Verdi"));
        f.pannello->impostaCasella(PannelloProtocollo::CasellaDataProtocollo, "02/05/2024");
        QVERIFY(!QGuiApplication::overrideCursor());
        std::atomic<int> durante{-1};
        {
            DetentoreDatabase altro(IndirizzoDatabaseDiProva(f.c), tenutaMs);
            QVERIFY(altro.tiene());
            std::thread guarda([&] {
                QThread::msleep(350);
                const QCursor *c = QGuiApplication::overrideCursor();
                durante = c ? int(c->shape()) : -2;
            });
            f.bar->Update();
            guarda.join();
        }
        QCOMPARE(durante.load(), int(Qt::WaitCursor));
        QVERIFY(!QGuiApplication::overrideCursor());
        const bool rifiutato = limiteMs < tenutaMs;
        QCOMPARE(script.shown().size(), rifiutato ? 1 : 0);
        if (rifiutato) {
            QCOMPARE(script.texts(), QStringList{LeggiStringaLingua("DB07")});
            QCOMPARE(aUnMessaggio.load(), -2);
        }
    }

    void modificaInAttesa_data() { puntatoreOccupato_data(); }
    // A changed entry's checks read the options while another program holds
    // the database: they wait their turn within the save's bound, as the
    // save does, and past it the one message is that the database is busy.
    void modificaInAttesa() {
        QFETCH(int, tenutaMs);
        QFETCH(int, limiteMs);
        dlg::Script script;
        Finestra f(200);
        QVERIFY(f.ok);
        f.bar->setSaveWaitMs(limiteMs);
        f.bar->MoveTo("1");
        f.bar->Edit();
        f.pannello->impostaCasella(PannelloProtocollo::CasellaOggetto, "Corretta");
        {
            DetentoreDatabase altro(IndirizzoDatabaseDiProva(f.c), tenutaMs);
            QVERIFY(altro.tiene());
            f.bar->Update();
        }
        const bool rifiutato = limiteMs < tenutaMs;
        QCOMPARE(script.texts(), rifiutato ? QStringList{LeggiStringaLingua("DB07")} : QStringList());
        QCOMPARE(f.pannello->InModifica(), rifiutato);
        QCOMPARE(f.c.scalar("SELECT Oggetto FROM Protocolli WHERE IDProtocollo = 1").toString(),
                 QString(rifiutato ? "Prima" : "Corretta"));
    }

    // Documents a crash left waiting are offered once the main window is on
    // screen, over it, never before it shows.
    void offertaDopoLaFinestraPrincipale() {
        dlg::Script script;
        DatabaseDelProgramma d;
        QVERIFY(d.ok && PreparaStatoRegistro(d.w, d.c));
        QVERIFY(
            d.c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                     "Oggetto, IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente) VALUES (1, 1, "
                     "'2024-03-01 00:00:00', 1, 'Prima', 1, 1, 1, 1)") &&
            AllineaNumerazione(d.c));
        const QString attesa = PendingFolder(DefaultStagingRoot(), d.c.fileName(), 1);
        QVERIFY(QDir().mkpath(attesa) && scrivi(attesa + "/verbale.txt", "v"));
        script.answer(dlg::Yes);
        auto principale = std::make_unique<mdiFrmPrincipale>(d.c);
        principale->EseguiBackup = [](const QString &) {};
        QApplication::processEvents();
        QCOMPARE(script.shown().size(), 0);
        principale->show();
        QVERIFY(QTest::qWaitForWindowExposed(principale.get()));
        QTRY_COMPARE(script.shown().size(), 1);
        QCOMPARE(script.texts().value(0), LeggiStringaLingua("PE35"));
        QCOMPARE(script.shown().value(0).parent, static_cast<QObject *>(principale.get()));
        QVERIFY(QFileInfo::exists(Stato().CartellaDocumenti + "/1/verbale.txt"));
        // Once only: showing the window again asks nothing.
        principale->hide();
        principale->show();
        QTest::qWait(50);
        QCOMPARE(script.shown().size(), 1);
        principale.reset();
        Stato() = StatoProgramma();
    }
};

QTEST_MAIN(TstEntrySaveRoutineWindow)
#include "tst_entry_save_routine_window.moc"
