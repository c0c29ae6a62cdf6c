// The register in the main window while another program holds the database
// so that even reads wait: a new entry, an edit and a deletion wait within
// the save's bound, every read before the write included, or say DB07 once
// and change nothing. The classified number is never stored as its template.

#include "DatabaseDelProgramma.h"
#include "DetentoreDatabase.h"
#include "MountNamespace.h"
#include "PannelloDiProva.h"
#include "PrincipaleDiProva.h"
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

namespace {

// Entries 1 and 2 of this year, numbered as the first start's template
// writes them (the classified number is the plain one), contact C1, and the
// main window on a connection of its own whose statements wait 200 ms for
// a lock, as the program's own wait is short beside the save's bound.
struct Programma : DatabaseDelProgramma {
    vlt::db::Connection conn;
    std::unique_ptr<PrincipaleDiProva> programma;
    frmProtocollo *registro = nullptr;
    PannelloProtocollo *pannello = nullptr;
    vlt::rekalon::Rekalon8_ML *bar = nullptr;

    // prima() may move the database before the program opens it.
    explicit Programma(const std::function<bool(Programma &)> &prima = {}) {
        const QString anno = QString::number(QDate::currentDate().year());
        ok = ok && c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES ('C1', 'Verdi')");
        for (int i = 1; ok && i <= 2; ++i)
            ok = c.exec(
                "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, NumProtocolloTitolario, "
                "DataProtocollo, EntrataUscita, IDSettore, IDTipoCorrispondenza, IDTipoDocumento, "
                "IDUtente, Oggetto, MittenteDestinatario) VALUES (?, ?, ?, ?, 1, 1, 1, 1, 1, ?, 'Rossi')",
                {i, i, QString::number(i), anno + QStringLiteral("-01-0%1 00:00:00").arg(i),
                 QStringLiteral("Voce %1").arg(i)});
        ok = ok && AllineaNumerazione(c) && (!prima || prima(*this)) &&
             ApriDatabaseDiProva(conn, IndirizzoDatabaseDiProva(c), 200);
        if (!ok)
            return;
        programma = std::make_unique<PrincipaleDiProva>(conn, SezioniProgramma(), w.file("documenti"));
        Stato().LogOperazioniAttivo = true;
        programma->principale->ClickSuMenuProtocollo();
        registro = dynamic_cast<frmProtocollo *>(programma->principale->Sezione(kSezioneProtocollo));
        ok = registro != nullptr;
        if (!ok)
            return;
        pannello = registro->fraProtocolloCont();
        bar = registro->BarraNavigazioneRecord();
        // The sector of a new entry is the one the combo proposes.
        pannello->ImpostaSelettoreSettore([](QComboBox *) {});
    }
    int conta(const QString &sql) { return c.scalar(sql).toInt(); }
    QString testo(const QString &sql) { return c.scalar(sql).toString(); }
};

// Questions are answered yes; what the user is told is kept.
struct Risposte {
    dlg::Script script;
    QStringList detti;
    QStringList dettagli;
    Risposte() {
        script.handler = [this](const dlg::ShownBox &b, int *risposta, QString *) {
            if ((b.buttons & 0xf) == dlg::YesNo || (b.buttons & 0xf) == dlg::YesNoCancel ||
                (b.buttons & 0xf) == dlg::OKCancel)
                *risposta = (b.buttons & 0xf) == dlg::OKCancel ? dlg::OK : dlg::Yes;
            else {
                detti << b.text;
                dettagli << b.detail;
                *risposta = dlg::OK;
            }
            return true;
        };
    }
};

} // namespace

class TstEntryHeldDatabase : public QObject {
    Q_OBJECT

    // Each operation with the database released within the bound and held past it.
    static void tenute(const QStringList &operazioni) {
        QTest::addColumn<QString>("operazione");
        QTest::addColumn<int>("tenutaMs");
        QTest::addColumn<int>("limiteMs");
        for (const QString &op : operazioni) {
            QTest::newRow(qPrintable(op + QStringLiteral(", released within the bound")))
                << op << 1200 << 6000;
            QTest::newRow(qPrintable(op + QStringLiteral(", held past the bound"))) << op << 2500 << 700;
        }
    }

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }

    void tenuto_data() { tenute({"new", "edit", "delete"}); }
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
        Programma m;
        QVERIFY(m.ok);
        Risposte r;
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

    // "Nuovo record" and "Modifica record" while another program holds the
    // database: within the save's bound the lists are read whole and the
    // record opens with no box; past it one box and nothing opened.
    void apertura_data() { tenute({"new", "edit"}); }
    void apertura() {
        QFETCH(QString, operazione);
        QFETCH(int, tenutaMs);
        QFETCH(int, limiteMs);
        Programma m;
        QVERIFY(m.ok);
        Risposte r;
        m.bar->setSaveWaitMs(limiteMs);
        m.bar->setMessaggioConfermaNuovoDisabilitato(true);
        m.bar->MoveTo("2");
        auto *tipi = m.pannello->findChild<QComboBox *>("cmbTipoCorrispondenza");
        QVERIFY(tipi);
        const int voci = tipi->count();
        QVERIFY(voci > 0);
        {
            DetentoreDatabase altro(IndirizzoDatabaseDiProva(m.c), tenutaMs);
            QVERIFY(altro.tiene());
            if (operazione == "new")
                m.bar->Addnew();
            else
                m.bar->Edit();
        }
        const bool fatto = limiteMs > tenutaMs;
        QVERIFY2(r.detti == (fatto ? QStringList() : QStringList{LeggiStringaLingua("CZ08")}),
                 qPrintable(r.detti.join(" | ") + " // " + r.dettagli.join(" | ")));
        QCOMPARE(m.pannello->InModifica(), fatto);
        QCOMPARE(tipi->count(), voci);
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
        Programma m([&](Programma &p) {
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
        Risposte r;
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
