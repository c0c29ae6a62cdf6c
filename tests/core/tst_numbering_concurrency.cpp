// Eight programs registering at once on one SQLite file: each takes its turn,
// none fails, and no number of the yearly sequence is shared or skipped.
// VELTRONA_NUMBERING_PER_PROGRAM sets how many entries each registers (200 by
// default: every commit waits for the disk, about 15 ms with the rollback
// journal, so 8 x 2000 takes minutes; run it so by hand).

#include "DatabaseDelProgramma.h"
#include "TestDatabase.h"
#include "core/register/NumerazioneProtocolli.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <memory>

class TstNumberingConcurrency : public QObject {
    Q_OBJECT
private slots:
    void ottoProgrammi();
};

void TstNumberingConcurrency::ottoProgrammi() {
    const int programmi = 8;
    const int perProgramma = qEnvironmentVariableIntValue("VELTRONA_NUMBERING_PER_PROGRAM") > 0
                                 ? qEnvironmentVariableIntValue("VELTRONA_NUMBERING_PER_PROGRAM")
                                 : 200;
    DatabaseDelProgramma r;
    QVERIFY(r.ok && AllineaNumerazione(r.c));
    const QString via = r.w.file("via");
    const QString worker = QStringLiteral(VELTRONA_BIN_DIR) + "/numbering_worker";
    QVERIFY2(QFile::exists(worker), qPrintable(worker));

    std::vector<std::unique_ptr<QProcess>> processi;
    for (int i = 0; i < programmi; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(worker, {IndirizzoDatabaseDiProva(r.c), QString::number(perProgramma), via});
        QVERIFY(p->waitForStarted());
        processi.push_back(std::move(p));
    }
    QTest::qWait(300);
    QElapsedTimer tempo;
    tempo.start();
    QFile go(via);
    QVERIFY(go.open(QIODevice::WriteOnly)); // all start registering now
    go.close();
    qint64 attesaMassima = 0;
    for (auto &p : processi) {
        QVERIFY(p->waitForFinished(-1)); // bounded by the test function's time limit
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        const QStringList cifre = QString::fromLatin1(p->readAllStandardOutput()).split(' ');
        QCOMPARE(cifre.size(), 4);
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(cifre[1].toInt(), 0);
        attesaMassima = qMax(attesaMassima, cifre[2].toLongLong());
    }
    qInfo("%d programs x %d entries in %.1f s; longest registration %lld ms", programmi, perProgramma,
          tempo.elapsed() / 1000.0, static_cast<long long>(attesaMassima));

    // Every key and every number of the year once, without gaps.
    const int n = programmi * perProgramma;
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(), n);
    QCOMPARE(r.c.scalar("SELECT COUNT(DISTINCT IDProtocollo) FROM Protocolli").toInt(), n);
    QCOMPARE(r.c.scalar("SELECT MAX(IDProtocollo) FROM Protocolli").toInt(), n);
    QCOMPARE(r.c.scalar("SELECT COUNT(DISTINCT NumProtocollo) FROM Protocolli").toInt(), n);
    QCOMPARE(r.c.scalar("SELECT MIN(NumProtocollo) FROM Protocolli").toInt(), 1);
    QCOMPARE(r.c.scalar("SELECT MAX(NumProtocollo) FROM Protocolli").toInt(), n);
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM IssuedNumbers").toInt(), n);
    QCOMPARE(r.c.scalar("SELECT COUNT(DISTINCT Oggetto) FROM Protocolli").toInt(), programmi);
}

QTEST_GUILESS_MAIN(TstNumberingConcurrency)
#include "tst_numbering_concurrency.moc"
