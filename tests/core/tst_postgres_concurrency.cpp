// Several computers registering at once on the shared database of a
// PostgreSQL server. Runs only against the test server (VELTRONA_TEST_PG).

#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/register/NumerazioneProtocolli.h"
#include "platform/db/Recordset.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace vlt::db;

class TstPostgresConcurrency : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RichiediServerDiProva(); }
    void eightComputersRegisterAtOnce_data();
    void eightComputersRegisterAtOnce();
};

void TstPostgresConcurrency::eightComputersRegisterAtOnce_data() {
    QTest::addColumn<int>("interrotti");
    QTest::newRow("all eight to the end") << 0;
    QTest::newRow("two killed midway") << 2;
}

// Eight programs register 150 entries each on one database (every save
// contends with seven others all the way); with two of them killed midway,
// every key and number is still taken once, with no gap.
void TstPostgresConcurrency::eightComputersRegisterAtOnce() {
    QFETCH(int, interrotti);
    const int processi = 8, perProcesso = 150;
    TestWorld w;
    Connection c;
    QVERIFY(CreaDatabaseDiProva(c, {}));
    QVERIFY(AllineaNumerazione(c));
    const QString worker = QStringLiteral(VELTRONA_BIN_DIR) + "/numbering_worker";
    const QString via = w.file("via");
    QList<QProcess *> p;
    for (int i = 0; i < processi; ++i) {
        p << new QProcess(this);
        p.last()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.last()->start(worker, {IndirizzoDatabaseDiProva(c), QString::number(perProcesso), via});
        QVERIFY(p.last()->waitForStarted());
    }
    QFile go(via);
    QVERIFY(go.open(QIODevice::WriteOnly)); // all of them start now
    go.close();
    if (interrotti) {
        // Each of them a quarter through its own entries: on a loaded machine
        // one may start long before the others.
        auto menoAvanti = [&] {
            int meno = perProcesso;
            for (int i = 0; i < interrotti; ++i)
                meno = qMin(meno, c.scalar("SELECT COUNT(*) FROM Protocolli WHERE Oggetto = ?",
                                           {QStringLiteral("worker %1").arg(p[i]->processId())})
                                      .toInt());
            return meno;
        };
        QElapsedTimer t;
        t.start();
        while (menoAvanti() < perProcesso / 4 && t.elapsed() < 120000)
            QTest::qWait(20);
        for (int i = 0; i < interrotti; ++i) {
            QCOMPARE(p[i]->state(), QProcess::Running);
            p[i]->kill();
        }
    }
    for (int i = 0; i < processi; ++i) {
        QVERIFY(p[i]->waitForFinished(240000));
        if (i >= interrotti) {
            QCOMPARE(p[i]->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p[i]->exitCode(), 0);
        }
    }
    qDeleteAll(p);

    const int righe = c.scalar("SELECT COUNT(*) FROM Protocolli").toInt();
    if (interrotti)
        QVERIFY(righe >= (processi - interrotti) * perProcesso && righe < processi * perProcesso);
    else
        QCOMPARE(righe, processi * perProcesso);
    Recordset rs =
        c.query("SELECT COUNT(DISTINCT IDProtocollo), MIN(IDProtocollo), MAX(IDProtocollo), "
                "COUNT(DISTINCT NumProtocollo), MIN(NumProtocollo), MAX(NumProtocollo) FROM Protocolli");
    QVERIFY(rs.hasCurrent());
    for (int f : {0, 3})
        QCOMPARE(rs.value(f).toInt(), righe);
    for (int f : {1, 4})
        QCOMPARE(rs.value(f).toInt(), 1);
    for (int f : {2, 5})
        QCOMPARE(rs.value(f).toInt(), righe);
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM IssuedNumbers").toInt(), righe); // one ledger line each
    QCOMPARE(c.scalar("SELECT COUNT(DISTINCT Oggetto) FROM Protocolli").toInt(), processi);
}

QTEST_GUILESS_MAIN(TstPostgresConcurrency)
#include "tst_postgres_concurrency.moc"
