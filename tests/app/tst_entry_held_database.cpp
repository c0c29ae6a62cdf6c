// The register in the main window while another program holds the database
// so that even reads wait: a new entry, an edit and a deletion wait within
// the save's bound, every read before the write included, or say DB07 once
// and change nothing. The classified number is never stored as its template.

#include "DetentoreDatabase.h"
#include "MountNamespace.h"
#include "PannelloDiProva.h"
#include "RegistroTenutoDiProva.h"
#include "TestDatabase.h"
#include "app/register/frmProtocollo.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QtTest>

namespace dlg = vlt::dialogs;

class TstEntryHeldDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }

    void tenuto_data() { RigheTenute({"new", "edit", "delete"}); }
    // The database held past the program's own short wait: within the
    // save's bound the action is done once with no box (the new entry's
    // duplicate search, the edit's classification and the deletion's
    // last-of-the-year check wait too); past it DB07 is said once and
    // nothing changed. The classified number is the number, never its
    // template.
    void tenuto() {
        QFETCH(QString, operazione);
        QFETCH(int, tenutaMs);
        QFETCH(int, limiteMs);
        ProgrammaConRegistro m;
        QVERIFY(m.ok);
        RisposteDiProva r;
        m.bar->setSaveWaitMs(limiteMs);
        if (operazione == "new") {
            CompilaProtocollo(*m.pannello, *m.bar, "Richiesta", ContattoDiProva("C1", "Verdi"));
        } else if (operazione == "edit") {
            m.bar->MoveTo("2");
            m.bar->Edit();
            QVERIFY(m.pannello->InModifica());
            m.pannello->impostaCasella(PannelloProtocollo::CasellaOggetto, "Corretta");
        } else {
            m.bar->MoveTo("2");
            QCOMPARE(m.pannello->IDProtocolloCorrente(), 2);
        }
        QVERIFY(r.detti.isEmpty());
        {
            DetentoreDatabase altro(IndirizzoDatabaseDiProva(m.c), tenutaMs);
            QVERIFY(altro.tiene());
            if (operazione == "delete")
                m.bar->Delete();
            else
                m.bar->Update();
        }
        const bool fatto = limiteMs > tenutaMs;
        // A delete that gives up says the record was not deleted, a save that it was not stored.
        const QString rinuncia = LeggiStringaLingua(operazione == "delete" ? "CZ07" : "DB07");
        QCOMPARE(r.detti, fatto ? QStringList() : QStringList{rinuncia});
        QCOMPARE(m.conta("SELECT COUNT(*) FROM Protocolli WHERE NumProtocolloTitolario LIKE '%[[%'"), 0);
        if (operazione == "new") {
            QCOMPARE(m.conta("SELECT COUNT(*) FROM Protocolli"), fatto ? 3 : 2);
            QCOMPARE(m.pannello->InModifica(), !fatto);
            if (fatto) {
                QCOMPARE(m.testo("SELECT NumProtocolloTitolario FROM Protocolli WHERE IDProtocollo = 3"),
                         QString("3"));
                QCOMPARE(m.conta("SELECT NumProtocollo FROM Protocolli WHERE IDProtocollo = 3"), 3);
            }
        } else if (operazione == "edit") {
            QCOMPARE(m.testo("SELECT Oggetto FROM Protocolli WHERE IDProtocollo = 2"),
                     QString(fatto ? "Corretta" : "Voce 2"));
            QCOMPARE(m.testo("SELECT NumProtocolloTitolario FROM Protocolli WHERE IDProtocollo = 2"),
                     QString("2"));
            QCOMPARE(m.pannello->InModifica(), !fatto);
            QCOMPARE(m.pannello->NumeroMostrato(), QString("2"));
        } else {
            QCOMPARE(m.conta("SELECT COUNT(*) FROM Protocolli WHERE IDProtocollo = 2"), fatto ? 0 : 1);
            QCOMPARE(m.conta("SELECT COUNT(*) FROM LogOperazioni"), fatto ? 1 : 0);
        }
        QCOMPARE(m.conta("SELECT COUNT(*) FROM Protocolli WHERE IDProtocollo = 1 AND Oggetto = 'Voce 1'"), 1);
        QCOMPARE(r.script.unexpected(), 0);
    }

    void cartellaDatabase_data() {
        QTest::addColumn<QString>("operazione");
        QTest::addColumn<QString>("guasto");
        for (const char *op : {"new", "edit"})
            for (const char *g : {"read-only", "full"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 database folder").arg(op, g)))
                    << QString(op) << QString(g);
    }
    // The database's folder turned read-only, or its disk full, while the
    // program runs: the save says so in the program's words (DE02, DE01),
    // once, with the driver's text in the details; nothing is stored and
    // the typed values stay.
    void cartellaDatabase() {
        VLT_IN_MOUNT_NAMESPACE("cartellaDatabase");
        QFETCH(QString, operazione);
        QFETCH(QString, guasto);
        if (DatabaseDiProvaSuServer())
            QSKIP("a server's database has no folder here");
        QString cartella;
        ProgrammaConRegistro m([&](ProgrammaConRegistro &p) {
            // The database alone in a folder of its own, on a small disk when it is to fill.
            cartella = p.w.file("database");
            const QString origine = IndirizzoDatabaseDiProva(p.c);
            p.c.close();
            if (!QDir().mkpath(cartella) ||
                (guasto == "full" &&
                 !vlt::testing::MountSmall(cartella,
                                           QString::number(QFileInfo(origine).size() / 1024 + 256) + "k")))
                return false;
            return QFile::copy(origine, cartella + "/VeltronaDB.sqlite") &&
                   ApriDatabaseDiProva(p.c, cartella + "/VeltronaDB.sqlite");
        });
        QVERIFY(m.ok);
        RisposteDiProva r;
        if (operazione == "new") {
            CompilaProtocollo(*m.pannello, *m.bar, "Richiesta", ContattoDiProva("C1", "Verdi"));
        } else {
            m.bar->MoveTo("2");
            m.bar->Edit();
            m.pannello->impostaCasella(PannelloProtocollo::CasellaOggetto, "Corretta");
        }
        if (guasto == "full") {
            // Filled up to the last byte.
            for (int i = 0;; ++i) {
                QFile f(cartella + QString("/riempimento%1").arg(i));
                if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
                    f.write(QByteArray(4096, 'r')) != 4096)
                    break;
            }
        } else {
            QVERIFY(vlt::testing::MountReadOnly(cartella));
        }
        m.bar->Update();
        QCOMPARE(r.detti, QStringList{LeggiStringaLingua(guasto == "full" ? "DE01" : "DE02")});
        QVERIFY2(r.dettagli.value(0).startsWith("RegistraProtocollo "), qPrintable(r.dettagli.value(0)));
        QVERIFY(m.pannello->InModifica());
        QCOMPARE(m.pannello->testoCasella(PannelloProtocollo::CasellaOggetto),
                 QString(operazione == "new" ? "Richiesta" : "Corretta"));
        QCOMPARE(m.conta("SELECT COUNT(*) FROM Protocolli"), 2);
        QCOMPARE(m.testo("SELECT Oggetto FROM Protocolli WHERE IDProtocollo = 2"), QString("Voce 2"));
        QCOMPARE(r.script.unexpected(), 0);
    }
};

QTEST_MAIN(TstEntryHeldDatabase)
#include "tst_entry_held_database.moc"
