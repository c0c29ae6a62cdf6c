// Programs saving entries at once, each through the register's routine
// from a process of its own.

#include "RegistroDelleRegole.h"
#include "core/text/Language.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <memory>
#include <vector>

class TstEntrySavePrograms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }

    // Two programs saving at once: every number once, no gap.
    void dueProcessi() { processiInsieme(2, 500); }

    // Four programs saving through the register's routine at once: each save
    // waits its turn, none is refused, every key and number once without a
    // gap, each with its recipient, notification and log row.
    // VELTRONA_ENTRY_SAVE_PROGRAMS and VELTRONA_ENTRY_SAVE_PER_PROGRAM make it
    // the stress run by hand (8 x 500).
    void quattroProcessi() {
        const int programmi = qEnvironmentVariableIntValue("VELTRONA_ENTRY_SAVE_PROGRAMS");
        const int perProgramma = qEnvironmentVariableIntValue("VELTRONA_ENTRY_SAVE_PER_PROGRAM");
        processiInsieme(programmi > 0 ? programmi : 4, perProgramma > 0 ? perProgramma : 50);
    }

private:
    void processiInsieme(int processi, int perProcesso) {
        RegistroDelleRegole r;
        QVERIFY(r.ok);
        const QString db = IndirizzoDatabaseDiProva(r.c);
        const QString via = r.w.file("via");
        const QString worker = QStringLiteral(VELTRONA_BIN_DIR) + "/entry_save_worker";
        QVERIFY2(QFile::exists(worker), qPrintable(worker));
        std::vector<std::unique_ptr<QProcess>> lista;
        for (int i = 0; i < processi; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(worker, {db, QString::number(perProcesso), via});
            QVERIFY(p->waitForStarted());
            lista.push_back(std::move(p));
        }
        QFile go(via);
        QElapsedTimer tempo;
        tempo.start();
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        for (auto &p : lista) {
            QVERIFY(p->waitForFinished(120000));
            const QByteArray out = p->readAllStandardOutput();
            QVERIFY2(p->exitCode() == 0, out.constData());
            QCOMPARE(out.split(' ').value(1).toInt(), 0);
            qInfo() << "worker:" << out.trimmed();
        }
        const int n = processi * perProcesso;
        qInfo("%d programs x %d saves in %.1f s", processi, perProcesso, tempo.elapsed() / 1000.0);
        const QVariantList righe =
            r.c.query("SELECT COUNT(*), COUNT(DISTINCT NumProtocollo), MIN(NumProtocollo), "
                      "MAX(NumProtocollo), COUNT(DISTINCT IDProtocollo), MAX(IDProtocollo) FROM Protocolli")
                .row(0);
        QCOMPARE(righe, (QVariantList{n, n, 1, n, n, n}));
        QCOMPARE(r.c.scalar("SELECT COUNT(DISTINCT IDProtocollo) FROM DettaglioProtocolliClienti").toInt(),
                 n);
        QCOMPARE(r.c.scalar("SELECT COUNT(DISTINCT IDProtocollo) FROM DettaglioProtocolliUtenti").toInt(), n);
        QCOMPARE(r.c.scalar("SELECT COUNT(DISTINCT IDProtocollo) FROM LogOperazioni").toInt(), n);
    }
};

QTEST_GUILESS_MAIN(TstEntrySavePrograms)
#include "tst_entry_save_programs.moc"
