// Backups in turn: the two newest kept, a failed run leaving the files and
// the stored dates as they were.

#include "BackupDiProva.h"

class TestBackupRotation : public QObject, BackupDiProva {
    Q_OBJECT

private slots:
    // A few entries: the rotation does not depend on the copy's size.
    void init() { apri(200); }
    void cleanup() { chiudi(); }

    // Each row: backups run at the given minutes (negative: that run fails),
    // then the files left and the stored dates.
    void rotation_data() {
        QTest::addColumn<QList<int>>("runs");
        QTest::addColumn<QList<int>>("files");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("penultimate");
        QTest::newRow("no backup yet") << QList<int>{} << QList<int>{} << -1 << -1;
        QTest::newRow("one") << QList<int>{1} << QList<int>{1} << 1 << -1;
        QTest::newRow("two") << QList<int>{1, 2} << QList<int>{1, 2} << 2 << 1;
        QTest::newRow("three keep two") << QList<int>{1, 2, 3} << QList<int>{2, 3} << 3 << 2;
        QTest::newRow("failed third") << QList<int>{1, 2, -3} << QList<int>{1, 2} << 2 << 1;
        QTest::newRow("failed then fourth") << QList<int>{1, 2, -3, 4} << QList<int>{2, 4} << 4 << 2;
        QTest::newRow("same second twice") << QList<int>{1, 2, 2, 5} << QList<int>{2, 5} << 5 << 2;
    }
    void rotation() {
        QFETCH(QList<int>, runs);
        QFETCH(QList<int>, files);
        QFETCH(int, last);
        QFETCH(int, penultimate);
        vlt::dialogs::Script script;
        int fallite = 0;
        for (int m : runs) {
            const QString nome =
                NomeFileBackupDatabase(m_dest, TestoDataBackup(ora(qAbs(m))), m_db.dialect());
            if (m < 0) // a folder in the way of the new name makes the copy fail
                QVERIFY(QDir().mkdir(nome));
            const QStringList prima = contenuto(m_dest);
            OpzioniBackup o;
            o.adesso = ora(qAbs(m));
            const EsitoBackup e = EseguiBackUp(m_db, o);
            if (m < 0) {
                ++fallite;
                QCOMPARE(e.esito, EsitoCopia::Fallita);
                QCOMPARE(e.chiaveMessaggio, QString("0963"));
                QCOMPARE(contenuto(m_dest), prima);
                QVERIFY(QDir().rmdir(nome));
            } else {
                QCOMPARE(e.esito, EsitoCopia::Riuscita);
                QCOMPARE(e.file, nome);
                QVERIFY(copiaLeggibile(nome, m_db.dialect()));
            }
        }
        QCOMPARE(script.shown().size(), fallite);
        QStringList attesi;
        for (int m : files)
            attesi << QFileInfo(NomeFileBackupDatabase(m_dest, TestoDataBackup(ora(m)), m_db.dialect()))
                          .fileName();
        attesi.sort();
        QCOMPARE(contenuto(m_dest), attesi);
        QCOMPARE(reg("DataUltimoBackup"), last < 0 ? QString() : TestoDataBackup(ora(last)));
        QCOMPARE(reg("DataPenultimoUltimoBackup"),
                 penultimate < 0 ? QString() : TestoDataBackup(ora(penultimate)));
        QCOMPARE(reg("PercorsoUltimoBackup"), last < 0 ? QString() : m_dest);
    }
};

QTEST_GUILESS_MAIN(TestBackupRotation)
#include "tst_backup_rotation.moc"
