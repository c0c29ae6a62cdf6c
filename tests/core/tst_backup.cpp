// The backup of the database and of the documents: names, copies while
// others write, interrupted copies, the server's copy through pg_dump.

#include "BackupDiProva.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// Runs the backup functions against a database that init opens and cleanup closes around each
// test, so every row starts from its own entries and destination folder. The copy calls its
// progress callback between steps, and the tests use that callback to act in the middle of a copy:
// to commit more entries, to cancel by returning false, or to kill the process. They then compare
// the destination folder and the stored dates with what was there before. Tests that need SQLite's
// own copy skip themselves on a server database, and the pg_dump test skips itself on SQLite.
class TestBackup : public QObject, BackupDiProva {
    Q_OBJECT
    const int m_voci = 20000;

private slots:
    void init() { apri(m_voci); }
    void cleanup() { chiudi(); }

    void names() {
        // Slashes, colons and the space of the date text all become hyphens, so "31/12/2012
        // 10:15:20" gives "31-12-2012-10-15-20" in the file name. With no dialect given the
        // extension is .sqlite.
        QCOMPARE(
            NomeFileBackupDatabase("/b", TestoDataBackup(QDateTime(QDate(2012, 12, 31), QTime(10, 15, 20)))),
            QString("/b/BAK-31-12-2012-10-15-20_VeltronaDB.sqlite"));
        QCOMPARE(NomeFileBackupDatabase("/b", "31/12/2012 10:15:20", vlt::db::Dialect::PostgreSQL),
                 QString("/b/BAK-31-12-2012-10-15-20_VeltronaDB.dump"));
        // A time of exactly midnight is left out of the text, which is then the date alone.
        QCOMPARE(TestoDataBackup(QDateTime(QDate(2012, 12, 31), QTime(0, 0))), QString("31/12/2012"));
    }

    // A second connection commits while the copy runs: the copy is one
    // consistent state holding at least every entry committed before.
    void copyWhileAnotherConnectionWrites() {
        if (DatabaseDiProvaSuServer())
            QSKIP("SQLite's online copy");
        vlt::db::Connection writer;
        QVERIFY(writer.openSqlite(m_dbPath));
        int scritti = 0, passi = 0;
        OpzioniBackup o;
        // Called from inside CopiaDatabase, so each insert commits on the second connection while
        // the copy is still open. Only inserts that succeed are counted, and returning true lets
        // the copy go on.
        o.progress = [&](qint64, qint64) {
            ++passi;
            if (writer.exec("INSERT INTO Voci (Testo, Dati) VALUES ('durante', randomblob(3000))"))
                ++scritti;
            return true;
        };
        const QString target = m_dest + "/copia.sqlite";
        QString err;
        QCOMPARE(CopiaDatabase(m_db, target, o, &err), EsitoCopia::Riuscita);
        // Without several steps and several commits between them the checks below would pass
        // without having tested a concurrent write.
        QVERIFY2(passi > 1 && scritti > 1, "the copy took a single step");
        QVERIFY2(VerificaIntegritaDatabase(target, &err), qPrintable(err));
        vlt::db::Connection copia;
        QVERIFY(copia.openSqlite(target));
        // The entries added during the copy have IDs above m_voci and may or may not be in it, so
        // the count is limited to the first 20000, which must all be there.
        QCOMPARE(copia.scalar("SELECT COUNT(*) FROM Voci WHERE ID <= ?", {m_voci}).toInt(), m_voci);
        QCOMPARE(contenuto(m_dest), QStringList{"copia.sqlite"});
    }

    // Another program commits entries all through the copy: the copy passes
    // the integrity check and holds every entry committed before it began.
    void copyWhileAnotherProcessWrites() {
        if (DatabaseDiProvaSuServer())
            QSKIP("SQLite's online copy");
        // The pipe tells the parent when the other process is already writing, so that the copy
        // cannot start too early.
        int pronto[2];
        QVERIFY(::pipe(pronto) == 0);
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            ::close(pronto[0]);
            // The child opens its own connection because an SQLite connection must not be used
            // across a fork. It leaves only through _exit or the parent's SIGKILL, and so never
            // runs on into the rest of the test.
            vlt::db::Connection c;
            if (!c.openSqlite(m_dbPath))
                _exit(3);
            for (int i = 0;; ++i) {
                c.exec("INSERT INTO Voci (Testo, Dati) VALUES ('altro programma', randomblob(3000))");
                // Sent once, on the 21st pass of the loop; the writing then goes on until the
                // process is killed.
                if (i == 20 && ::write(pronto[1], "x", 1) != 1)
                    _exit(4);
                usleep(500);
            }
        }
        ::close(pronto[1]);
        char x = 0;
        // Blocks until the child's byte arrives. The parent has closed its own writing end, so a
        // child that exits early makes read return 0 and the test fails instead of hanging.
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
        // The child is killed and reaped before the outcome is checked, so a failed check from
        // here on leaves no process writing to the database.
        QCOMPARE(waitpid(pid, &status, 0), pid);
        QVERIFY2(e == EsitoCopia::Riuscita, qPrintable(err));
        QVERIFY2(dopoLaCopia > primaDellaCopia, "the other program wrote nothing during the copy");
        QVERIFY2(VerificaIntegritaDatabase(target, &err), qPrintable(err));
        vlt::db::Connection copia;
        QVERIFY(copia.openSqlite(target));
        // IDs run from 1 without gaps, so the highest ID is also the number of entries: if it was
        // 20021 before the copy, the copy must hold 20021 entries up to that ID.
        QCOMPARE(copia.scalar("SELECT COUNT(*) FROM Voci WHERE ID <= ?", {primaDellaCopia}).toLongLong(),
                 primaDellaCopia);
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
        if (how == "kill" && DatabaseDiProvaSuServer())
            QSKIP("a killed SQLite copy");
        vlt::dialogs::Script script;
        const QString docs = m_world->file("docs");
        // Four files of 2 MiB each, filled with 'a' to 'd', give the documents copy enough work to
        // ask for progress a second time, which is where that row cancels.
        for (int i = 0; i < 4; ++i)
            m_world->write(QString("docs/%1/f.bin").arg(i), QByteArray(2 << 20, char('a' + i)));
        Stato().CartellaDocumenti = docs;
        OpzioniBackup o;
        o.adesso = ora(1);
        QCOMPARE(EseguiBackUp(m_db, o).esito, EsitoCopia::Riuscita);
        // Two backups at different times fill both the last and the penultimate date, so a
        // rotation done too early by the stopped run would show in either.
        o.adesso = ora(2);
        QCOMPARE(EseguiBackUp(m_db, o).esito, EsitoCopia::Riuscita);
        QCOMPARE(EseguiBackUpFileAssociati(m_dest).esito, EsitoCopia::Riuscita);
        // Source and backup now differ, so a stopped run that had already replaced the copied
        // document would be noticed.
        m_world->write("docs/0/f.bin", "changed");
        m_db.exec("INSERT INTO Voci (Testo) VALUES ('after')");
        // File name to content; for the documents folder the one changed file stands for the
        // whole.
        QMap<QString, QByteArray> prima;
        for (const QString &f : contenuto(m_dest))
            prima[f] = f.startsWith("BAK_VLT") ? leggi(m_dest + "/BAK_VLTDocuments/0/f.bin")
                                               : leggi(m_dest + "/" + f);
        const QString datePrima =
            reg("DataUltimoBackup") + reg("DataPenultimoUltimoBackup") + reg("DataUltimoBackupFile");

        o.adesso = ora(3);
        int passi = 0;
        // The database copy stops at its first call (1 < 1 is false), the documents copy at its
        // second (1 < 2 is true, 2 < 2 is false). The "kill" row uses its own callback instead.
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
                // SIGKILL at the first step ends the process inside the copy, with no destructor
                // or clean-up code run.
                k.progress = [](qint64, qint64) {
                    ::kill(getpid(), SIGKILL);
                    return true;
                };
                CopiaDatabase(c, NomeFileBackupDatabase(m_dest, TestoDataBackup(ora(3))), k, nullptr);
                // Reached only if the copy returns without the callback having killed the process;
                // the WIFSIGNALED check then fails.
                _exit(4);
            }
            int status = 0;
            QCOMPARE(waitpid(pid, &status, 0), pid);
            QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        }
        // Cancelling is silent, whereas a failed backup shows one box.
        QVERIFY(script.shown().isEmpty());
        QMap<QString, QByteArray> dopo;
        for (const QString &f : contenuto(m_dest)) {
            if (f.startsWith(".BAK-") && f.endsWith(".part") && how == "kill")
                continue; // the killed process's temporary file, under no backup's name
            dopo[f] = f.startsWith("BAK_VLT") ? leggi(m_dest + "/BAK_VLTDocuments/0/f.bin")
                                              : leggi(m_dest + "/" + f);
        }
        QCOMPARE(dopo, prima);
        QCOMPARE(reg("DataUltimoBackup") + reg("DataPenultimoUltimoBackup") + reg("DataUltimoBackupFile"),
                 datePrima);
        QDir copiaDocs(m_dest + "/BAK_VLTDocuments");
        for (const QString &d : copiaDocs.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QCOMPARE(QDir(copiaDocs.filePath(d)).entryList(QDir::Files | QDir::Hidden), QStringList{"f.bin"});
    }

    // On the server pg_dump copies the database; when it cannot, the box says
    // why (no pg_dump, the server's refusal with its text) and nothing stored
    // changes. The password reaches pg_dump only in its environment.
    void serverCopyFailures_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("no pg_dump") << "missing";
        QTest::newRow("refused by the server") << "refused";
        QTest::newRow("password in the environment") << "password";
    }
    void serverCopyFailures() {
        QFETCH(QString, how);
        if (!DatabaseDiProvaSuServer())
            QSKIP("pg_dump copies a server's database");
        vlt::dialogs::Script script;
        OpzioniBackup o;
        o.adesso = ora(1);
        QCOMPARE(EseguiBackUp(m_db, o).esito, EsitoCopia::Riuscita);
        const QStringList prima = contenuto(m_dest);
        const QString datePrima = reg("DataUltimoBackup") + reg("DataPenultimoUltimoBackup");
        const QByteArray path = qgetenv("PATH");
        const QString name = m_db.fileName().section('/', -1);
        vlt::db::Connection conPassword;
        QString atteso;
        if (how == "missing") {
            QDir().mkpath(m_world->file("nobin"));
            qputenv("PATH", m_world->file("nobin").toUtf8());
            atteso = LeggiStringaLingua("BK05");
        } else if (how == "refused") {
            // The session m_db already has stays usable; it is the new one pg_dump asks for that
            // is refused.
            QVERIFY(RifiutaSessioniDiProva(m_db, true));
            // The line break after the text shows that something follows it, here the server's own
            // message.
            atteso = LeggiStringaLingua("BK06") + "\r\n";
        } else {
            // A pg_dump that writes down what it was given.
            const QString bin = m_world->file("bin");
            // $0 is the script's own path, so the arguments, one a line, and the password land
            // beside it in bin. Exit code 1 makes the backup fail, and this row shares the checks
            // of the other two.
            m_world->write("bin/pg_dump", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n"
                                          "printf '%s' \"$PGPASSWORD\" > \"$0.password\"\nexit 1\n");
            QVERIFY(QFile::setPermissions(bin + "/pg_dump",
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            qputenv("PATH", bin.toUtf8() + ":" + path);
            vlt::db::ServerAddress a = ServerDiProva();
            a.database = name;
            a.password = "segreta-42";
            QVERIFY(conPassword.openPostgres(a));
            atteso = LeggiStringaLingua("BK06");
        }
        o.adesso = ora(2);
        const EsitoBackup e = EseguiBackUp(how == "password" ? conPassword : m_db, o);
        // PATH and the server's sessions are restored before the first comparison, because a
        // failed one returns at once and would leave them changed for the following rows.
        qputenv("PATH", path);
        if (how == "refused")
            QVERIFY(RifiutaSessioniDiProva(m_db, false));
        QCOMPARE(e.esito, EsitoCopia::Fallita);
        QCOMPARE(e.chiaveMessaggio, QString("0963"));
        QCOMPARE(script.shown().size(), 1);
        // Every string contains the empty one, so a missing language text would otherwise let the
        // next check pass.
        QVERIFY(!atteso.trimmed().isEmpty());
        QVERIFY2(script.shown()[0].text.contains(atteso), qPrintable(script.shown()[0].text));
        if (how == "refused")
            QVERIFY2(script.shown()[0].text.contains("not currently accepting connections"),
                     qPrintable(script.shown()[0].text));
        QCOMPARE(contenuto(m_dest), prima);
        QCOMPARE(reg("DataUltimoBackup") + reg("DataPenultimoUltimoBackup"), datePrima);
        if (how == "password") {
            const QByteArray args = leggi(m_world->file("bin/pg_dump.args"));
            QVERIFY(args.contains("--format=custom"));
            QVERIFY(!args.contains("segreta"));
            QCOMPARE(leggi(m_world->file("bin/pg_dump.password")), QByteArray("segreta-42"));
        }
    }

    void documentsIntoTheirOwnFolderRefused() {
        vlt::dialogs::Script script;
        const QString docs = m_world->file("docs");
        m_world->write("docs/a.txt", "a");
        Stato().CartellaDocumenti = docs;
        // A destination inside the documents folder would make the copy part of its own source.
        // The refusal must come before the folder is created, as the last check confirms.
        QCOMPARE(EseguiBackUpFileAssociati(docs + "/bak").esito, EsitoCopia::Fallita);
        QCOMPARE(script.shown().size(), 1);
        QVERIFY(!QFileInfo::exists(docs + "/bak"));
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
