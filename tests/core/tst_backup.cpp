#include "TestWorld.h"
#include "core/backup/Backup.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kApp = QStringLiteral("Veltrona");
const QString kSez = QStringLiteral("Settings");

QString reg(const QString &n) { return GetSettingReg(kApp, kSez, n); }

QByteArray leggi(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A database of n committed entries, big enough to need several copy steps.
bool riempi(vlt::db::Connection &c, const QString &path, int n) {
    return c.openSqlite(path, true) &&
           c.exec("CREATE TABLE Voci (ID INTEGER PRIMARY KEY, Testo TEXT, Dati BLOB)") &&
           c.exec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                  "INSERT INTO Voci (ID, Testo, Dati) SELECT i, 'voce ' || i, randomblob(200) FROM k",
                  {n});
}

QDateTime ora(int minute) { return QDateTime(QDate(2012, 12, 31), QTime(10, minute, 20)); }

QStringList contenuto(const QString &dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
    TestWorld *m_world = nullptr;
    vlt::db::Connection m_db;
    QString m_dbPath, m_dest;
    const int m_voci = 20000;

private slots:
    void init() {
        m_world = new TestWorld;
        m_dbPath = m_world->file("db/VeltronaDB.sqlite");
        QDir().mkpath(m_world->file("db"));
        m_dest = m_world->file("bak");
        QDir().mkpath(m_dest);
        QVERIFY(riempi(m_db, m_dbPath, m_voci));
        SaveSettingReg(kApp, kSez, "PercorsoBackup", m_dest);
    }
    void cleanup() {
        m_db.close();
        Stato().CartellaDocumenti.clear();
        delete m_world;
    }

    void names() {
        QCOMPARE(NomeFileBackupDatabase("/b", TestoDataBackup(QDateTime(QDate(2012, 12, 31), QTime(10, 15, 20)))),
                 QString("/b/BAK-31-12-2012-10-15-20_VeltronaDB.sqlite"));
        QCOMPARE(TestoDataBackup(QDateTime(QDate(2012, 12, 31), QTime(0, 0))), QString("31/12/2012"));
    }

    // A second connection commits while the copy runs: the copy is one
    // consistent state holding at least every entry committed before.
    void copyWhileAnotherConnectionWrites() {
        vlt::db::Connection writer;
        QVERIFY(writer.openSqlite(m_dbPath));
        int scritti = 0, passi = 0;
        OpzioniBackup o;
        o.progress = [&](qint64, qint64) {
            ++passi;
            if (writer.exec("INSERT INTO Voci (Testo, Dati) VALUES ('durante', randomblob(3000))"))
                ++scritti;
            return true;
        };
        const QString target = m_dest + "/copia.sqlite";
        QString err;
        QCOMPARE(CopiaDatabase(m_db, target, o, &err), EsitoCopia::Riuscita);
        QVERIFY2(passi > 1 && scritti > 1, "the copy took a single step");
        QVERIFY2(VerificaIntegritaDatabase(target, &err), qPrintable(err));
        vlt::db::Connection copia;
        QVERIFY(copia.openSqlite(target));
        QCOMPARE(copia.scalar("SELECT COUNT(*) FROM Voci WHERE ID <= ?", {m_voci}).toInt(), m_voci);
        QCOMPARE(contenuto(m_dest), QStringList{"copia.sqlite"});
    }

    // Another program commits entries all through the copy: the copy passes
    // the integrity check and holds every entry committed before it began.
    void copyWhileAnotherProcessWrites() {
        int pronto[2];
        QVERIFY(::pipe(pronto) == 0);
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            ::close(pronto[0]);
            vlt::db::Connection c;
            if (!c.openSqlite(m_dbPath))
                _exit(3);
            for (int i = 0;; ++i) {
                c.exec("INSERT INTO Voci (Testo, Dati) VALUES ('altro programma', randomblob(3000))");
                if (i == 20 && ::write(pronto[1], "x", 1) != 1)
                    _exit(4);
                usleep(500);
            }
        }
        ::close(pronto[1]);
        char x = 0;
        QCOMPARE(::read(pronto[0], &x, 1), ssize_t(1));
        ::close(pronto[0]);
        const qint64 primaDellaCopia = m_db.scalar("SELECT MAX(ID) FROM Voci").toLongLong();
        QVERIFY(primaDellaCopia > m_voci);
        OpzioniBackup o;
        o.progress = [](qint64, qint64) {
            usleep(2000); // room for the other program's commits between two steps
            return true;
        };
        const QString target = m_dest + "/copia.sqlite";
        QString err;
        const EsitoCopia e = CopiaDatabase(m_db, target, o, &err);
        const qint64 dopoLaCopia = m_db.scalar("SELECT MAX(ID) FROM Voci").toLongLong();
        ::kill(pid, SIGKILL);
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        QVERIFY2(e == EsitoCopia::Riuscita, qPrintable(err));
        QVERIFY2(dopoLaCopia > primaDellaCopia, "the other program wrote nothing during the copy");
        QVERIFY2(VerificaIntegritaDatabase(target, &err), qPrintable(err));
        vlt::db::Connection copia;
        QVERIFY(copia.openSqlite(target));
        QCOMPARE(copia.scalar("SELECT COUNT(*) FROM Voci WHERE ID <= ?", {primaDellaCopia}).toLongLong(),
                 primaDellaCopia);
    }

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
            const QString nome = NomeFileBackupDatabase(m_dest, TestoDataBackup(ora(qAbs(m))));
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
                QVERIFY(VerificaIntegritaDatabase(nome, nullptr));
            }
        }
        QCOMPARE(script.shown().size(), fallite);
        QStringList attesi;
        for (int m : files)
            attesi << QFileInfo(NomeFileBackupDatabase(m_dest, TestoDataBackup(ora(m)))).fileName();
        attesi.sort();
        QCOMPARE(contenuto(m_dest), attesi);
        QCOMPARE(reg("DataUltimoBackup"), last < 0 ? QString() : TestoDataBackup(ora(last)));
        QCOMPARE(reg("DataPenultimoUltimoBackup"), penultimate < 0 ? QString() : TestoDataBackup(ora(penultimate)));
        QCOMPARE(reg("PercorsoUltimoBackup"), last < 0 ? QString() : m_dest);
    }

    // A backup stopped midway (cancelled, or the process killed) leaves the
    // earlier backups and the stored dates as they were and no half file
    // under a backup's name.
    void interrupted_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("database cancelled") << "cancel";
        QTest::newRow("database process killed") << "kill";
        QTest::newRow("documents cancelled") << "documents";
    }
    void interrupted() {
        QFETCH(QString, how);
        vlt::dialogs::Script script;
        const QString docs = m_world->file("docs");
        for (int i = 0; i < 4; ++i)
            m_world->write(QString("docs/%1/f.bin").arg(i), QByteArray(2 << 20, char('a' + i)));
        Stato().CartellaDocumenti = docs;
        OpzioniBackup o;
        o.adesso = ora(1);
        QCOMPARE(EseguiBackUp(m_db, o).esito, EsitoCopia::Riuscita);
        o.adesso = ora(2);
        QCOMPARE(EseguiBackUp(m_db, o).esito, EsitoCopia::Riuscita);
        QCOMPARE(EseguiBackUpFileAssociati(m_dest).esito, EsitoCopia::Riuscita);
        m_world->write("docs/0/f.bin", "changed");
        m_db.exec("INSERT INTO Voci (Testo) VALUES ('after')");
        QMap<QString, QByteArray> prima;
        for (const QString &f : contenuto(m_dest))
            prima[f] = f.startsWith("BAK_VLT") ? leggi(m_dest + "/BAK_VLTDocuments/0/f.bin") : leggi(m_dest + "/" + f);
        const QString datePrima = reg("DataUltimoBackup") + reg("DataPenultimoUltimoBackup") + reg("DataUltimoBackupFile");

        o.adesso = ora(3);
        int passi = 0;
        o.progress = [&](qint64, qint64) { return ++passi < (how == "documents" ? 2 : 1); };
        if (how == "cancel") {
            QCOMPARE(EseguiBackUp(m_db, o).esito, EsitoCopia::Annullata);
        } else if (how == "documents") {
            QCOMPARE(EseguiBackUpFileAssociati(m_dest, o).esito, EsitoCopia::Annullata);
        } else {
            const pid_t pid = fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                vlt::db::Connection c;
                if (!c.openSqlite(m_dbPath))
                    _exit(3);
                OpzioniBackup k;
                k.progress = [](qint64, qint64) {
                    ::kill(getpid(), SIGKILL);
                    return true;
                };
                CopiaDatabase(c, NomeFileBackupDatabase(m_dest, TestoDataBackup(ora(3))), k, nullptr);
                _exit(4);
            }
            int status = 0;
            QCOMPARE(waitpid(pid, &status, 0), pid);
            QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        }
        QVERIFY(script.shown().isEmpty());
        QMap<QString, QByteArray> dopo;
        for (const QString &f : contenuto(m_dest)) {
            if (f.startsWith(".BAK-") && f.endsWith(".part") && how == "kill")
                continue; // the killed process's temporary file, under no backup's name
            dopo[f] = f.startsWith("BAK_VLT") ? leggi(m_dest + "/BAK_VLTDocuments/0/f.bin") : leggi(m_dest + "/" + f);
        }
        QCOMPARE(dopo, prima);
        QCOMPARE(reg("DataUltimoBackup") + reg("DataPenultimoUltimoBackup") + reg("DataUltimoBackupFile"), datePrima);
        QDir copiaDocs(m_dest + "/BAK_VLTDocuments");
        for (const QString &d : copiaDocs.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QCOMPARE(QDir(copiaDocs.filePath(d)).entryList(QDir::Files | QDir::Hidden), QStringList{"f.bin"});
    }

    void documentsIntoTheirOwnFolderRefused() {
        vlt::dialogs::Script script;
        const QString docs = m_world->file("docs");
        m_world->write("docs/a.txt", "a");
        Stato().CartellaDocumenti = docs;
        QCOMPARE(EseguiBackUpFileAssociati(docs + "/bak").esito, EsitoCopia::Fallita);
        QCOMPARE(script.shown().size(), 1);
        QVERIFY(!QFileInfo::exists(docs + "/bak"));
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
