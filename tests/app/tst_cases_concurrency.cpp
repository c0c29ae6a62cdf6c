// Two programs creating case files at once on one database through the case
// window's save: every number once, and each case's documents in the folder
// named after its own number. VELTRONA_CASES_PER_PROGRAM sets how many each
// creates (500 by default).

#include "DatabaseDelProgramma.h"
#include "TestDatabase.h"
#include "platform/db/Recordset.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <memory>

// Runs two worker processes against one database and checks that the case numbers they store form
// one unbroken run. The test hands both workers the same go path and each its own marker path,
// starts the next only once the marker of the one before exists, and creates the go file last.
// When both have exited, rows and document folders are compared with the total expected.
class TstCasesConcurrency : public QObject {
    Q_OBJECT
private slots:
    void dueProgrammi();
};

void TstCasesConcurrency::dueProgrammi() {
    const int programmi = 2;
    // Unset, zero, negative or not a number: all of these fall back to 500.
    const int perProgramma = qEnvironmentVariableIntValue("VELTRONA_CASES_PER_PROGRAM") > 0
                                 ? qEnvironmentVariableIntValue("VELTRONA_CASES_PER_PROGRAM")
                                 : 500;
    DatabaseDelProgramma r;
    QVERIFY(r.ok);
    const QString documenti = r.w.file("documenti");
    QVERIFY(QDir().mkpath(documenti + "/Dossiers"));
    const QString via = r.w.file("via");
    const QString worker = QStringLiteral(VELTRONA_BIN_DIR) + "/cases_window_worker";
    QVERIFY2(QFile::exists(worker), qPrintable(worker));

    std::vector<std::unique_ptr<QProcess>> processi;
    for (int i = 0; i < programmi; ++i) {
        auto p = std::make_unique<QProcess>();
        // Errors go straight to the test's own output, so standard output holds just the count
        // read at the end.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString pronto = r.w.file(QStringLiteral("pronto%1").arg(i));
        p->start(worker,
                 {IndirizzoDatabaseDiProva(r.c), QString::number(perProgramma), documenti, via, pronto});
        QVERIFY(p->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pronto), 30000);
        processi.push_back(std::move(p));
    }
    QElapsedTimer tempo;
    // The clock starts after both markers are there, so the time printed leaves out the workers'
    // start-up.
    tempo.start();
    QFile go(via);
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();
    for (auto &p : processi) {
        // -1 sets no limit here, since the run grows with the number of cases asked for.
        QVERIFY(p->waitForFinished(-1));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(p->readAllStandardOutput().trimmed().toInt(), perProgramma);
    }
    qInfo("%d programs x %d cases in %.1f s", programmi, perProgramma, tempo.elapsed() / 1000.0);

    const int n = programmi * perProgramma;
    // Together these four prove 1 to n without gaps or repeats: with 2 x 500, 1000 rows, 1000
    // distinct, lowest 1, highest 1000.
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM Pratiche").toInt(), n);
    QCOMPARE(r.c.scalar("SELECT COUNT(DISTINCT IDPratica) FROM Pratiche").toInt(), n);
    QCOMPARE(r.c.scalar("SELECT MIN(IDPratica) FROM Pratiche").toInt(), 1);
    QCOMPARE(r.c.scalar("SELECT MAX(IDPratica) FROM Pratiche").toInt(), n);
    vlt::db::Recordset rs = r.c.query("SELECT IDPratica, Titolo, CartellaFile FROM Pratiche");
    QCOMPARE(rs.RecordCount(), n);
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext()) {
        const QString numero = rs.value(0).toString();
        QCOMPARE(rs.value(2).toString(), numero);
        const QString cartella = documenti + "/Dossiers/" + numero;
        QVERIFY2(QFile::exists(cartella + "/" + rs.value(1).toString() + ".txt"), qPrintable(cartella));
        // A second file would mean another case's document had landed in this folder.
        QCOMPARE(QDir(cartella).entryList(QDir::Files).size(), 1);
    }
    QCOMPARE(QDir(documenti + "/Dossiers").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), n);
}

QTEST_GUILESS_MAIN(TstCasesConcurrency)
#include "tst_cases_concurrency.moc"
