/*
 * Attaches a small file to an entry through RegistraAllegato and checks the returned result, the
 * ImprontaSHA1 column and the LogOperazioni table against each other. Each data row runs between
 * init and cleanup, so it gets its own TestWorld and a new database inside it. The run state is
 * shared by the whole program, so the test sets the user and the logging switch before the call
 * and resets them at the end.
 */
#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/scanning/AllegaPagine.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QtTest>

#include <memory>

using namespace vlt::scanning;

// What attaching scanned pages writes on the entry.
class TstScanningRecords : public QObject {
    Q_OBJECT
    std::unique_ptr<TestWorld> world;

private slots:
    void init() { world = std::make_unique<TestWorld>(); }
    void cleanup() { world.reset(); }

    // The fingerprint goes to an entry without one, and the log says what was attached.
    void recordsFingerprintAndLog_data() {
        QTest::addColumn<bool>("inserimento");
        QTest::addColumn<QString>("mostrata");
        QTest::newRow("stored entry") << false << "";
        QTest::newRow("entry with a fingerprint") << false << "abc";
        QTest::newRow("entry being inserted") << true << "";
    }
    void recordsFingerprintAndLog() {
        QFETCH(bool, inserimento);
        QFETCH(QString, mostrata);
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_BIN_DIR));
        // A failed check leaves the function before the reset at its end, so the state is cleared
        // here too.
        Stato() = StatoProgramma();
        Stato().UserIDCorrente = QStringLiteral("mario");
        Stato().LogOperazioniAttivo = true;
        vlt::db::Connection db;
        QVERIFY(CreaDatabaseDiProva(db, world->file(QStringLiteral("VeltronaDB.sqlite"))));
        // The entry is stored without a fingerprint even for the row that shows "abc", so a
        // wrongly written column would be noticed.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO Protocolli (IDProtocollo) VALUES (5)")));
        const QString file = world->write(QStringLiteral("entry/Lettera.pdf"), "abc");
        VoceAllegato voce{5,
                          inserimento,
                          mostrata,
                          {QStringLiteral("14/12/2026"), QStringLiteral("77"), {}, {}, true, true}};
        const EsitoRegistraAllegato e = RegistraAllegato(db, voce, file);
        // The SHA-1 of the three bytes "abc" written to Lettera.pdf above.
        const QString sha1 = QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d");
        QVERIFY(e.ok);
        QCOMPARE(e.impronta, sha1);
        QCOMPARE(e.improntaNuova, mostrata.isEmpty());
        auto row = db.query(QStringLiteral("SELECT ImprontaSHA1 FROM Protocolli WHERE IDProtocollo = 5"));
        // The column is filled for a stored entry that showed no fingerprint. While inserting, the
        // result still reports a new one but row 5 stays empty.
        QCOMPARE(row.value(0).toString(), !inserimento && mostrata.isEmpty() ? sha1 : QString());
        auto log = db.query(QStringLiteral("SELECT Operazione, IDProtocollo FROM LogOperazioni"));
        if (inserimento) {
            QVERIFY(log.isEOF());
        } else {
            QVERIFY(!log.isEOF());
            const QString text = log.value(0).toString();
            QVERIFY2(text.contains(QLatin1String("Lettera.pdf")) && text.contains(QLatin1String("77")) &&
                         text.contains(QLatin1String("14/12/2026")) && text.endsWith(sha1),
                     qPrintable(text));
            QCOMPARE(log.value(1).toInt(), 5);
        }
        Stato() = StatoProgramma();
    }
};

QTEST_MAIN(TstScanningRecords)
#include "tst_scanning_records.moc"
