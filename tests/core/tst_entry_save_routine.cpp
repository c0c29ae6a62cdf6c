// The register's one save and one delete of an entry: everything in one
// transaction taken in turn, a result instead of boxes, and never a row after
// a failure.

#include "DetentoreDatabase.h"
#include "RegistroDaSalvare.h"
#include "TestDatabase.h"
#include "core/files/StagedDocuments.h"
#include "core/register/SalvataggioProtocollo.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QtTest>

namespace {

const QString kWorker = QStringLiteral(VELTRONA_BIN_DIR "/entry_documents_worker");

} // namespace

class TstEntrySaveRoutine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }

    void databaseTenuto_data() {
        QTest::addColumn<QString>("operazione");
        QTest::addColumn<int>("tenutaMs");
        QTest::addColumn<int>("limiteMs");
        for (const char *op : {"new", "edit", "delete"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, released within the bound").arg(op)))
                << QString(op) << 700 << 15000;
            QTest::newRow(qPrintable(QStringLiteral("%1, held past the bound").arg(op)))
                << QString(op) << 2500 << 800;
        }
    }
    // Another program holds the database so that even reads wait: the save
    // or the deletion waits its turn and goes through once it lets go; past
    // the bound it is refused as busy with nothing written, and no box.
    void databaseTenuto() {
        QFETCH(QString, operazione);
        QFETCH(int, tenutaMs);
        QFETCH(int, limiteMs);
        vlt::dialogs::Script script;
        RegistroDaSalvare r;
        QVERIFY(r.ok);
        bool ok = false, occupato = false;
        {
            DetentoreDatabase altro(IndirizzoDatabaseDiProva(r.c), tenutaMs);
            QVERIFY(altro.tiene());
            if (operazione == "delete") {
                const EsitoEliminazione e = EliminaProtocollo(r.conn, 1, limiteMs);
                ok = e.ok;
                occupato = e.occupato;
            } else {
                const EsitoRegistrazione e =
                    RegistraProtocollo(r.conn, operazione == "new" ? r.nuova() : r.modifica(), limiteMs);
                ok = e.ok;
                occupato = e.occupato;
                if (ok && operazione == "new") {
                    QCOMPARE(e.IDProtocollo, 2);
                    QCOMPARE(e.NumProtocollo, 2);
                }
            }
        }
        QCOMPARE(script.shown().size(), 0);
        QCOMPARE(ok, limiteMs > tenutaMs);
        QCOMPARE(occupato, !ok);
        QCOMPARE(r.conta("SELECT COUNT(*) FROM Protocolli WHERE IDProtocollo <= 0"), 0);
        const int righe = r.conta("SELECT COUNT(*) FROM Protocolli");
        const QString oggetto =
            r.c.scalar("SELECT Oggetto FROM Protocolli WHERE IDProtocollo = 1").toString();
        const int destinatari = r.conta("SELECT COUNT(*) FROM DettaglioProtocolliClienti");
        const int log = r.conta("SELECT COUNT(*) FROM LogOperazioni");
        if (!ok) {
            QCOMPARE(righe, 1);
            QCOMPARE(oggetto, QString("Prima"));
            QCOMPARE(destinatari, 1);
            QCOMPARE(log, 0);
            return;
        }
        QCOMPARE(log, 1);
        if (operazione == "new") {
            QCOMPARE(righe, 2);
            QCOMPARE(r.conta("SELECT COUNT(*) FROM IssuedNumbers"), 2);
        } else if (operazione == "edit") {
            QCOMPARE(righe, 1);
            QCOMPARE(oggetto, QString("Corretta"));
        } else {
            QCOMPARE(righe, 0);
            QCOMPARE(destinatari, 0);
        }
    }

    void preparazioneAllUscita_data() {
        QTest::addColumn<QString>("documento");
        QTest::newRow("nothing staged: the folder goes") << QString();
        QTest::newRow("a document staged: the folder stays") << QString("bozza.pdf");
    }
    // A program that ends normally takes its empty staging folder away with
    // its lock, and leaves one that holds a document.
    void preparazioneAllUscita() {
        QFETCH(QString, documento);
        TestWorld w;
        const QString radice = w.file("staging");
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(kWorker, {QStringLiteral("stage"), radice, documento});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QString cartella = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
        QVERIFY(cartella.startsWith(radice + "/session-"));
        QVERIFY(!QFileInfo::exists(cartella + ".lock"));
        QCOMPARE(QFileInfo::exists(cartella), !documento.isEmpty());
        if (!documento.isEmpty())
            QVERIFY(QFileInfo::exists(cartella + "/" + documento));
    }

    // A log row that cannot be written fails the whole save while the lock
    // is held, without a box: the result tells the window.
    void rigaDiLogFallita_data() {
        QTest::addColumn<bool>("nuovo");
        QTest::newRow("new") << true;
        QTest::newRow("edit") << false;
    }
    void rigaDiLogFallita() {
        QFETCH(bool, nuovo);
        vlt::dialogs::Script script;
        RegistroDaSalvare r;
        QVERIFY(r.ok && r.c.exec("ALTER TABLE LogOperazioni RENAME TO LogAltrove"));
        VoceProtocollo v = nuovo ? r.nuova() : r.modifica();
        v.perLog.Oggetto = "Corretta"; // a change, so the edit writes a row
        const EsitoRegistrazione e = RegistraProtocollo(r.conn, v);
        QCOMPARE(script.shown().size(), 0);
        QVERIFY(!e.ok && !e.occupato);
        QVERIFY(!e.errore.isEmpty());
        QCOMPARE(r.conta("SELECT COUNT(*) FROM Protocolli"), 1);
        QCOMPARE(r.c.scalar("SELECT Oggetto FROM Protocolli").toString(), QString("Prima"));
        QCOMPARE(r.conta("SELECT COUNT(*) FROM IssuedNumbers"), 1);
    }

    void ordineDelleDate_data() {
        QTest::addColumn<int>("nonSequenziale");
        QTest::addColumn<bool>("salvato");
        QTest::newRow("option off") << 0 << false;
        QTest::newRow("option on") << 1 << true;
    }
    // A new entry dated before the year's last one is refused unless the
    // stored options let the dates out of order; the option is read as
    // stored when the entry is saved.
    void ordineDelleDate() {
        QFETCH(int, nonSequenziale);
        QFETCH(bool, salvato);
        vlt::dialogs::Script script;
        RegistroDaSalvare r;
        QVERIFY(r.ok && r.c.exec("UPDATE Opzioni SET DataProtocolloNonSequenziale = ?", {nonSequenziale}));
        const EsitoRegistrazione e = RegistraProtocollo(r.conn, r.nuova("2024-02-10 00:00:00"));
        QCOMPARE(script.shown().size(), 0);
        QCOMPARE(e.ok, salvato);
        QCOMPARE(r.conta("SELECT COUNT(*) FROM Protocolli"), salvato ? 2 : 1);
        if (!salvato)
            QVERIFY2(e.rifiuto.contains("01/03/2024"), qPrintable(e.rifiuto));
    }

    // The deletion's log row holds all the entry: sector, address, notes,
    // further recipients and its documents; the documents folder goes.
    void eliminazioneCompleta() {
        vlt::dialogs::Script script;
        RegistroDaSalvare r;
        QVERIFY(r.ok && r.c.exec("UPDATE Protocolli SET FileAssociato = '1'"));
        const QString cartella = Stato().CartellaDocumenti + "/1";
        QVERIFY(QDir().mkpath(cartella));
        QFile f(cartella + "/lettera.pdf");
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
        f.close();
        QVERIFY(r.c.exec(
            "INSERT INTO LogOperazioni (IDUtente, Operazione, IDProtocollo) VALUES (1, 'prima', 1)"));
        const EsitoEliminazione e = EliminaProtocollo(r.conn, 1);
        QVERIFY(e.ok);
        QCOMPARE(script.shown().size(), 0);
        const QString riga =
            r.c.scalar("SELECT Operazione FROM LogOperazioni WHERE Operazione <> 'prima'").toString();
        for (const QString &atteso :
             {QString("Ragioneria"), QString("Via Roma 1"), QString("Urgente"), QString("Bianchi"),
              QString("Via Po 2"), LeggiStringaLingua("0369") + "lettera.pdf"})
            QVERIFY2(riga.contains(atteso), qPrintable(atteso + " missing in: " + riga));
        QCOMPARE(r.conta("SELECT COUNT(*) FROM LogOperazioni WHERE IDProtocollo = 1"), 0);
        QVERIFY(!QFileInfo::exists(cartella));
    }

    // The backup restored with pg_restore --clean, as the README says, while
    // the program stays open: its statements kept from before are prepared
    // again, and new entries, edits and deletions are stored at once.
    void ripristinoConProgrammaAperto() {
        if (!DatabaseDiProvaSuServer())
            QSKIP("a restore over open programs is the server's");
        vlt::dialogs::Script script;
        RegistroDaSalvare r;
        QVERIFY(r.ok);
        QVERIFY(RegistraProtocollo(r.conn, r.modifica()).ok);
        QVERIFY(RegistraProtocollo(r.conn, r.nuova()).ok);
        const vlt::db::ServerAddress a = r.c.serverAddress();
        const QStringList login{"--host",     a.host, "--port",   QString::number(a.port),
                                "--username", a.user, "--dbname", a.database};
        const QString copia = r.w.file("copia.dump");
        QCOMPARE(QProcess::execute("pg_dump", login + QStringList{"--format=custom", "--file", copia}), 0);
        r.c.close(); // the restore drops what another session reads
        QCOMPARE(QProcess::execute("pg_restore", login + QStringList{"--clean", "--no-owner", copia}), 0);
        QVERIFY(ApriDatabaseDiProva(r.c, IndirizzoDatabaseDiProva(r.conn)));
        EsitoRegistrazione e = RegistraProtocollo(r.conn, r.nuova("2024-05-03 00:00:00"));
        QVERIFY2(e.ok, qPrintable(e.errore));
        QCOMPARE(e.NumProtocollo, 3);
        VoceProtocollo v = r.modifica();
        v.valori["Oggetto"] = "Dopo il ripristino";
        e = RegistraProtocollo(r.conn, v);
        QVERIFY2(e.ok, qPrintable(e.errore));
        QCOMPARE(r.c.scalar("SELECT Oggetto FROM Protocolli WHERE IDProtocollo = 1").toString(),
                 QString("Dopo il ripristino"));
        const EsitoEliminazione d = EliminaProtocollo(r.conn, 3);
        QVERIFY2(d.ok, qPrintable(d.errore));
        QCOMPARE(r.conta("SELECT COUNT(*) FROM Protocolli"), 2);
        QCOMPARE(script.shown().size(), 0);
    }

    // Each running program stages in a folder of its own, kept for its run;
    // an ended program's folder goes unless a journal says something in it
    // came by a move: copies thrown away with their record go too.
    void areaDiPreparazione() {
        TestWorld w;
        const QString radice = w.file("staging");
        auto finita = [&](const QString &nome, bool conBozza, bool conDiario = false) {
            QVERIFY(QDir().mkpath(radice + "/" + nome + "/7"));
            QFile lock(radice + "/" + nome + ".lock");
            QVERIFY(lock.open(QIODevice::WriteOnly));
            // A program that is no longer running (no such process).
            lock.write("2147483646\nveltrona\n" + QSysInfo::machineHostName().toUtf8() + "\n");
            lock.close();
            if (conBozza) {
                QFile f(radice + "/" + nome + "/7/bozza.txt");
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
            if (conDiario)
                QVERIFY(RicordaSpostamento(radice + "/" + nome + "/7", w.file("fuori/bozza.txt"),
                                           radice + "/" + nome + "/7/bozza.txt"));
        };
        QVERIFY(QDir().mkpath(radice));
        finita("session-1-vuota", false);
        finita("session-2-bozza", true);
        finita("session-3-spostata", true, true);
        const QString mia = StagingFolder(radice);
        QVERIFY(!mia.isEmpty());
        QCOMPARE(StagingFolder(radice), mia);
        QCOMPARE(QFileInfo(mia).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        QVERIFY(!QFileInfo::exists(radice + "/session-1-vuota"));
        QVERIFY(!QFileInfo::exists(radice + "/session-2-bozza"));
        QVERIFY(QFileInfo::exists(radice + "/session-3-spostata/7/bozza.txt"));
        QVERIFY(mia != radice + "/session-3-spostata");
    }
};

QTEST_GUILESS_MAIN(TstEntrySaveRoutine)
#include "tst_entry_save_routine.moc"
