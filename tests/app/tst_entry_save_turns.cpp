// The register's entry saved through the record bar and the panel while other
// programs write: the save waits its turn within a bound, numbers the entry
// as the options stored at that moment say, and a save that wrote nothing
// leaves no number behind in the number box.

#include "PannelloDiProva.h"
#include "TestDatabase.h"
#include "core/options/SceltaNumerazione.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"
#include <optional>

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>

using vlt::rekalon::Rekalon8_ML;

namespace {

// The entry side on a bar of its own, on a connection of its own whose busy
// wait is `attesaOccupatoMs`.
struct Finestra : PannelloDiProva {
    vlt::db::Connection conn;

    explicit Finestra(int attesaOccupatoMs = 5000) {
        ok = ok && ApriDatabaseDiProva(conn, IndirizzoDatabaseDiProva(c), attesaOccupatoMs);
        monta(&conn);
        bar->CambiaLingua(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
        bar->setMessaggioConfermaClonaDisabilitato(true);
        collega();
    }
    void nuovo(const QString &oggetto) { PannelloDiProva::nuovo(oggetto, ContattoDiProva({}, "Rossi")); }
    int conta() { return c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(); }
    QLineEdit *numero() const { return qobject_cast<QLineEdit *>(pannello->txtCasellaInserimento(35)); }
};

// Another program holding the database's write lock for a while, from a
// thread with a connection of its own; it lets go sooner when destroyed.
class AltroScrittore {
public:
    AltroScrittore(const QString &indirizzo, int tenutaMs)
        : m_thread([this, indirizzo, tenutaMs] {
              vlt::db::Connection altro;
              std::optional<vlt::db::QueuedWriteTransaction> turno;
              const bool preso = ApriDatabaseDiProva(altro, indirizzo) && turno.emplace(altro).active();
              m_stato = preso ? 1 : -1;
              if (!preso)
                  return;
              QElapsedTimer tempo;
              tempo.start();
              while (!m_lascia && tempo.elapsed() < tenutaMs)
                  QThread::msleep(5);
              turno->rollback();
          }) {
        while (m_stato == 0)
            QThread::msleep(5);
    }
    ~AltroScrittore() {
        m_lascia = true;
        m_thread.join();
    }
    bool tiene() const { return m_stato == 1; }

private:
    std::atomic<int> m_stato{0};
    std::atomic<bool> m_lascia{false};
    std::thread m_thread;
};

} // namespace

class TstEntrySaveTurns : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }

    void attesaDelTurno_data() {
        QTest::addColumn<int>("tenutaMs");
        QTest::addColumn<int>("limiteMs");
        QTest::newRow("released within the wait") << 1500 << 20000;
        QTest::newRow("held past the wait") << 4000 << 1000;
    }
    // Another writer holds the database: the save waits for it (the window's
    // own busy wait is short) and goes through once it lets go; past the
    // bound it says the database is busy, writes nothing, keeps what was
    // typed and shows no number that was never given.
    void attesaDelTurno() {
        QFETCH(int, tenutaMs);
        QFETCH(int, limiteMs);
        vlt::dialogs::Script script;
        Finestra f(200);
        // An entry of an earlier year: the office's numbering is chosen.
        QVERIFY(f.ok && f.c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, "
                                 "EntrataUscita) VALUES (1, 1, '2020-05-05 00:00:00', 1)"));
        f.bar->setSaveWaitMs(limiteMs);
        f.nuovo("Richiesta");
        qint64 atteso = 0;
        {
            AltroScrittore altro(IndirizzoDatabaseDiProva(f.c), tenutaMs);
            QVERIFY(altro.tiene());
            QElapsedTimer tempo;
            tempo.start();
            f.bar->Update();
            atteso = tempo.elapsed();
        }
        if (limiteMs > tenutaMs) {
            QCOMPARE(script.texts(), QStringList());
            QCOMPARE(f.conta(), 2);
            QVERIFY(!f.pannello->InModifica());
            QCOMPARE(f.numero()->text(), QString("1"));
            QVERIFY2(atteso >= tenutaMs / 2, qPrintable(QString::number(atteso)));
            return;
        }
        QCOMPARE(script.texts(), QStringList{LeggiStringaLingua("DB07")});
        QVERIFY2(atteso >= limiteMs && atteso < tenutaMs, qPrintable(QString::number(atteso)));
        QCOMPARE(f.conta(), 1);
        QVERIFY(f.pannello->InModifica());
        QCOMPARE(f.pannello->testoCasella(PannelloProtocollo::CasellaOggetto), QString("Richiesta"));
        QCOMPARE(f.numero()->text(), QString());
        // Saved again once the other program is done: the entry takes number 1.
        script.clear();
        f.bar->Update();
        QCOMPARE(script.texts(), QStringList());
        QCOMPARE(f.conta(), 2);
        QCOMPARE(f.numero()->text(), QString("1"));
    }

    // A save refused after the number's preview was shown puts back what the
    // number box showed.
    void anteprimaRitirata() {
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.nuovo("Prima");
        f.pannello->impostaCasella(PannelloProtocollo::CasellaDataProtocollo, "15/06/2024");
        f.bar->Update();
        QCOMPARE(f.conta(), 1);
        // A date before the year's last entry: refused by the date check.
        f.nuovo("Seconda");
        f.pannello->impostaCasella(PannelloProtocollo::CasellaDataProtocollo, "01/06/2024");
        f.bar->Update();
        QCOMPARE(script.shown().size(), 1);
        QVERIFY(f.pannello->InModifica());
        QCOMPARE(f.numero()->text(), QString());
        // A value the bar refuses: a date box holding no date.
        script.clear();
        f.pannello->impostaCasella(PannelloProtocollo::CasellaDataProtocollo, "16/06/2024");
        f.pannello->impostaCasella(PannelloProtocollo::CasellaDataDocumento, "32/13/2024");
        f.bar->Update();
        QVERIFY(!script.shown().isEmpty());
        QVERIFY(f.pannello->InModifica());
        QCOMPARE(f.numero()->text(), QString());
        QCOMPARE(f.conta(), 1);
    }

    void numeroNonModificabile_data() {
        QTest::addColumn<QString>("modo");
        QTest::newRow("keyboard") << "keys";
        QTest::newRow("accessible insert") << "insert";
        QTest::newRow("accessible value") << "value";
    }
    // The number is given by the save: while an entry is edited its box takes
    // no typing, by keyboard or through the accessibility tree, and the saved
    // edit keeps the number.
    void numeroNonModificabile() {
        QFETCH(QString, modo);
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.nuovo("Prima");
        f.bar->Update();
        QCOMPARE(f.conta(), 1);
        f.bar->Edit();
        QVERIFY(f.pannello->InModifica());
        QLineEdit *numero = f.numero();
        QCOMPARE(numero->text(), QString("1"));
        QVERIFY(numero->isReadOnly());
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(numero);
        QVERIFY(a && a->state().readOnly);
        if (modo == "keys")
            QTest::keyClicks(numero, "77");
        else if (modo == "insert")
            a->editableTextInterface()->insertText(0, "7");
        else
            a->setText(QAccessible::Value, "99");
        QCOMPARE(numero->text(), QString("1"));
        f.pannello->impostaCasella(PannelloProtocollo::CasellaOggetto, "Prima corretta");
        f.bar->Update();
        QCOMPARE(script.texts(), QStringList());
        QCOMPARE(f.c.scalar("SELECT NumProtocollo FROM Protocolli WHERE IDProtocollo = 1").toInt(), 1);
        QCOMPARE(numero->text(), QString("1"));
    }

    // Two programs saving through their windows, one started before the
    // office chose separate numbering for incoming and outgoing entries and
    // one after: every number once in its direction's sequence, and the
    // outgoing sequence starts at 1.
    void dueProgrammiAvviatiInMomentiDiversi() {
        const int perProgramma = 16;
        DatabaseDelProgramma r;
        QVERIFY(r.ok && AllineaNumerazione(r.c));
        const QString db = IndirizzoDatabaseDiProva(r.c);
        const QString via = r.w.file("via");
        const QString worker = QStringLiteral(VELTRONA_BIN_DIR) + "/entry_window_worker";
        QVERIFY2(QFile::exists(worker), qPrintable(worker));
        QProcess a, b;
        auto avvia = [&](QProcess &p, const QString &pronto) {
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(worker, {db, QString::number(perProgramma), via, pronto});
            return p.waitForStarted() && QTest::qWaitFor([&] { return QFile::exists(pronto); }, 60000);
        };
        QVERIFY(avvia(a, r.w.file("pronto-a")));
        QVERIFY(MemorizzaSceltaNumerazione(r.c, true));
        QVERIFY(avvia(b, r.w.file("pronto-b")));
        QFile go(via);
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        for (QProcess *p : {&a, &b}) {
            QVERIFY(p->waitForFinished(120000));
            const QByteArray out = p->readAllStandardOutput();
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, out.constData());
        }
        QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(), 2 * perProgramma);
        QCOMPARE(r.c.scalar("SELECT COUNT(DISTINCT MittenteDestinatario) FROM Protocolli").toInt(), 2);
        QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM IssuedNumbers").toInt(), 2 * perProgramma);
        vlt::db::Recordset rs = r.c.query("SELECT EntrataUscita, COUNT(*), COUNT(DISTINCT NumProtocollo), "
                                          "MIN(NumProtocollo), MAX(NumProtocollo) FROM Protocolli "
                                          "GROUP BY EntrataUscita ORDER BY EntrataUscita");
        QVERIFY(rs.isOpen());
        QCOMPARE(rs.RecordCount(), 2);
        for (int i = 0; i < 2; ++i) {
            const QVariantList v = rs.row(i);
            QCOMPARE(v.value(0).toInt(), i + 1);
            QCOMPARE(v.value(1).toInt(), perProgramma);
            QCOMPARE(v.value(2).toInt(), perProgramma);
            QCOMPARE(v.value(3).toInt(), 1);
            QCOMPARE(v.value(4).toInt(), perProgramma);
        }
    }
};

QTEST_MAIN(TstEntrySaveTurns)
#include "tst_entry_save_turns.moc"
