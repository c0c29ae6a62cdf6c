// The database file as the start-up makes and opens it: leftovers of an
// interrupted creation, the mode and group of what it creates, failures of
// rights named as such, damaged files named as damaged.
#include "DamagedPage.h"
#include "ForeignSession.h"
#include "OtherUser.h"
#include "StartupFixtures.h"
#include "TestWorld.h"
#include "core/database/DatabaseSchema.h"
#include "core/files/PartFile.h"
#include "core/files/RecordFolders.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <optional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>
#include <grp.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vlt;

namespace {
// Part files carry this stem between a leading dot and a random-looking tail, as in
// .VeltronaDB-Ab12Cd.part; the clean-up matches on it.
const QString kStem = QStringLiteral("VeltronaDB");

// Part files start with a dot, so without QDir::Hidden they would be missing from the list and
// leftovers would go unnoticed. The order is by name, which is why expected lists are sorted
// before they are compared.
QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

struct stat statOf(const QString &path) {
    // The result of stat is not checked: the zeroed struct gives mode 0 for a missing path, and no
    // mode expected in these tests is 0.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// A world whose folders another user may enter.
void letOthersIn(const TestWorld &w) {
    // In Qt's hex digits this is all rights for the owner and the current user, and read and enter
    // for group and others, that is 0755.
    QFile::setPermissions(w.path(), QFileDevice::Permissions(0x7755));
}

// The umask belongs to the whole process. The destructor puts the old one back even when a failed
// check returns early, so it cannot leak into the next row.
class Umask {
public:
    explicit Umask(mode_t m) : m_old(::umask(m)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};
} // namespace

class TstDatabaseFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The folder is empty and holds no language texts; the tests below expect messages that
        // start with their bare keys, such as AD03.
        ImpostaCartellaProgramma(m_lingua.path());
        dialogs::Script s;
        // If this fails, QtTest runs none of the tests, so copiaModello can count on the model
        // being there.
        QVERIFY(CreaDatabaseIniziale(m_modello.path()));
    }
    // Runs before every row. The damaged row of failedReadAtStartIsReported leaves the program
    // marked as ended, and the locked row after it checks that it is not.
    void init() { AzzeraTerminazione(); }
    void leftoversRemovedUnlessHeld_data();
    void leftoversRemovedUnlessHeld();
    void creationRemovesLeftoversAndLeavesOneFile();
    void newFilesTakeTheUsersMode_data();
    void newFilesTakeTheUsersMode();
    void rightsNamedAsSuch_data();
    void rightsNamedAsSuch();
    void damagedFileNamedAsDamaged_data();
    void damagedFileNamedAsDamaged();
    void failedReadAtStartIsReported_data();
    void failedReadAtStartIsReported();

private:
    // A database made once by the real code, copied for each case.
    bool copiaModello(const QString &path) const {
        // QFile::copy does not overwrite, so the target must not exist yet. The mode is then
        // forced to 0600, which the "open" case of rightsNamedAsSuch needs to keep another user
        // out.
        return QFile::copy(m_modello.filePath(kNomeFileDatabase), path) &&
               QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QTemporaryDir m_lingua;
    QTemporaryDir m_modello;
};

void TstDatabaseFiles::leftoversRemovedUnlessHeld_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("kept");
    const QString part = ".VeltronaDB-Ab12Cd.part";
    QTest::newRow("leftover with its journal") << QStringList{part, part + "-journal"} << QStringList{};
    QTest::newRow("leftover of a WAL database")
        << QStringList{part, part + "-wal", part + "-shm"} << QStringList{};
    // A journal is removed even when the part file it belonged to is already gone.
    QTest::newRow("journal without its file") << QStringList{part + "-journal"} << QStringList{};
    // Near misses: a longer suffix, another stem, no stem at all. The journal of the real database
    // must stay too, because SQLite may need it to roll back an interrupted transaction.
    QTest::newRow("other files stay")
        << QStringList{"VeltronaDB.sqlite", "VeltronaDB.sqlite-journal", ".VeltronaDB-x.partial",
                       "notes.part", ".Altro-Ab12Cd.part"}
        << QStringList{".VeltronaDB-x.partial", ".Altro-Ab12Cd.part", "VeltronaDB.sqlite",
                       "VeltronaDB.sqlite-journal", "notes.part"};
}

void TstDatabaseFiles::leftoversRemovedUnlessHeld() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, kept);
    TestWorld w;
    const QString folder = w.file("db");
    for (const QString &f : files)
        w.write("db/" + f, "x");
    // One creation still at work, in this process: its lock must protect it.
    PartFile running(folder, kStem);
    QVERIFY(running.create());
    // This journal is named just like a stale one; only the lock on the part file beside it tells
    // them apart.
    QFile journal(running.path() + "-journal");
    QVERIFY(journal.open(QIODevice::WriteOnly));
    journal.close();

    RemoveStalePartFiles(folder, kStem);
    QStringList expected = kept;
    expected << QFileInfo(running.path()).fileName() << QFileInfo(running.path()).fileName() + "-journal";
    expected.sort();
    QCOMPARE(filesIn(folder), expected);

    // Discarding must take the journal along with the part file, since the comparison below
    // expects only the files in kept.
    running.discard();
    kept.sort();
    QCOMPARE(filesIn(folder), kept);
}

void TstDatabaseFiles::creationRemovesLeftoversAndLeavesOneFile() {
    TestWorld w;
    dialogs::Script s;
    // Nobody holds a lock on this part file, so the creation must treat it as abandoned and remove
    // it together with its journal.
    w.write("db/.VeltronaDB-Zz99Yy.part", QByteArray(8192, '\0'));
    w.write("db/.VeltronaDB-Zz99Yy.part-journal", "half a transaction");
    QVERIFY(CreaDatabaseIniziale(w.file("db")));
    QCOMPARE(filesIn(w.file("db")), QStringList{kNomeFileDatabase});
    QVERIFY(s.shown().isEmpty());
}

void TstDatabaseFiles::newFilesTakeTheUsersMode_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("officeGroup");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");
    // The file holds the SMTP password: whatever the umask, nobody else reads it.
    QTest::newRow("umask shared with the group (002)") << 002 << false << 0600 << 0700;
    QTest::newRow("umask readable by all (022)") << 022 << false << 0600 << 0700;
    QTest::newRow("private (077)") << 077 << false << 0600 << 0700;
    // Naming a group opens the file to its members. The leading 2 in 02770 is set-group-ID, which
    // makes new entries in the folder take the folder's group.
    QTest::newRow("the office's group named in the settings") << 022 << true << 0660 << 02770;
}

void TstDatabaseFiles::newFilesTakeTheUsersMode() {
    QFETCH(int, mask);
    QFETCH(bool, officeGroup);
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    TestWorld w;
    dialogs::Script s;
    // A shared folder: set-group-ID, owned by another group.
    const QString shared = w.file("shared");
    QVERIFY(QDir().mkpath(shared));
    // The group must differ from the process's own, or a file that merely kept the default group
    // would pass the checks below: 100 normally, 101 when 100 is ours.
    const gid_t group = ::getegid() == 100 ? 101 : 100;
    // An owner of -1 leaves the owner unchanged. An ordinary user may only give a folder to a
    // group they belong to, hence the skip.
    if (::chown(QFile::encodeName(shared).constData(), uid_t(-1), group) != 0)
        QSKIP("this user cannot give a folder to another group");
    // chmod is not cut by the umask, so the starting mode is the same in every row.
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 02775) == 0);
    const struct group *g = ::getgrgid(group);
    QVERIFY(g);
    if (officeGroup)
        QVERIFY(settings::setMachineValue("Settings", "GruppoDatabase", QString::fromLocal8Bit(g->gr_name)));

    // Set only after the shared folder is ready, and kept to the end of the test, so everything
    // the program creates below is made under this mask.
    Umask um{mode_t(mask)};
    // The office folder does not exist yet and is made on the way with the plain umask: with 022
    // it gets 0755 plus the inherited set-group-ID bit, 02755.
    const QString folder = shared + "/office/VLTDataBase";
    QVERIFY(CreaDatabaseIniziale(folder));
    const struct stat db = statOf(folder + "/" + kNomeFileDatabase);
    // The mask 07777 drops the file type bits and keeps the permissions with set-user-ID,
    // set-group-ID and sticky.
    QCOMPARE(int(db.st_mode & 07777), fileMode);
    const struct stat st = statOf(folder);
    QCOMPARE(int(st.st_mode & 07777), folderMode);
    if (officeGroup) {
        QCOMPARE(db.st_gid, group);
        QCOMPARE(st.st_gid, group);
    }
    // A folder on the way is the user's as any other.
    QCOMPARE(int(statOf(shared + "/office").st_mode & 07777), (0777 & ~mask) | 02000);
    // A folder that was there keeps its mode; the new file is private all the same.
    QVERIFY(QFile::remove(folder + "/" + kNomeFileDatabase));
    // This also drops set-group-ID, so what is created here from now on gets the process's own
    // group unless the program changes it.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    QVERIFY(CreaDatabaseIniziale(folder));
    QCOMPARE(int(statOf(folder).st_mode & 07777), 0755);
    QCOMPARE(int(statOf(folder + "/" + kNomeFileDatabase).st_mode & 07777), fileMode);
    // The queued writer's side file follows the database, whatever the umask
    // and the folder's group (no longer set-group-ID).
    {
        db::Connection c;
        QVERIFY(c.openSqlite(folder + "/" + kNomeFileDatabase));
        // A queued write is made only so that the writers' file exists; it is examined after the
        // transaction and the connection are gone.
        db::QueuedWriteTransaction tx(c);
        QVERIFY(tx.active());
        QVERIFY(tx.commit());
    }
    const struct stat writers = statOf(db::writersQueueFile(folder + "/" + kNomeFileDatabase));
    QCOMPARE(int(writers.st_mode & 07777), fileMode);
    // The folder no longer passes its group on and the process has another one, so a match shows
    // that the program set the group itself.
    if (officeGroup)
        QCOMPARE(writers.st_gid, group);
    // The documents folder a first start makes, and a record's folder made in
    // it by a move, follow the same rule; one that was there keeps its mode.
    const QString documenti = shared + "/office/VLTDocumenti";
    QVERIFY(PreparaCartellaDocumenti(documenti));
    QCOMPARE(int(statOf(documenti).st_mode & 07777), folderMode);
    // This state outlives the test, so it is cleared again below.
    Stato().CartellaDocumenti = documenti;
    const QString staged = w.file("staged");
    // The subfolder lets the copy be checked one level down as well. The temporary QFile creates
    // an empty file and closes it at the end of the statement.
    QVERIFY(QDir().mkpath(staged + "/sub") && QFile(staged + "/sub/a.txt").open(QIODevice::WriteOnly));
    QCOMPARE(CopiaAlberoCartella(staged, documenti + "/12", {}, nullptr), EsitoCopia::Riuscita);
    QCOMPARE(int(statOf(documenti + "/12").st_mode & 07777), folderMode);
    QCOMPARE(int(statOf(documenti + "/12/sub").st_mode & 07777), folderMode);
    if (officeGroup)
        QCOMPARE(statOf(documenti + "/12").st_gid, group);
    Stato().CartellaDocumenti.clear();
    QVERIFY(::chmod(QFile::encodeName(documenti).constData(), 0755) == 0);
    QVERIFY(PreparaCartellaDocumenti(documenti));
    QCOMPARE(int(statOf(documenti).st_mode & 07777), 0755);
    QVERIFY(s.shown().isEmpty());
}

void TstDatabaseFiles::rightsNamedAsSuch_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("key");
    QTest::newRow("database file of another user") << "open"
                                                   << "AD02";
    QTest::newRow("database in a folder not ours") << "create"
                                                   << "AD03";
    QTest::newRow("folder inside a folder not ours") << "folder"
                                                     << "AD04";
}

void TstDatabaseFiles::rightsNamedAsSuch() {
    QFETCH(QString, caso);
    QFETCH(QString, key);
    TestWorld w;
    letOthersIn(w);
    dialogs::Script s;
    QDir().mkpath(w.file("closed"));
    // Others may enter and list but not write, so the path can be reached and the refusal comes
    // from the file itself or from creating something in the folder.
    QFile::setPermissions(w.file("closed"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther);
    const QString path = w.file("closed/" + kNomeFileDatabase);
    // Only this case has a file; in the other two the refusal must come from creating one or
    // making a folder.
    if (caso == "open")
        QVERIFY(copiaModello(path));
    // Comes after the folder and file are prepared, since that takes the owner's rights. Being
    // declared last it is also destroyed first, before the test world is cleaned up.
    OtherUser other;
    QVERIFY(other.ok());
    if (caso == "open") {
        db::Connection c;
        QString messaggio;
        // Opening hands its message back to the caller, while the two creating cases below show
        // theirs in a dialog, so those are read from the script.
        QCOMPARE(ApriDatabase(c, path, &messaggio), db::OpenError::NoPermission);
        QCOMPARE(messaggio, MessaggioAperturaDatabase(db::OpenError::NoPermission, path));
        QVERIFY(messaggio.startsWith(key));
    } else if (caso == "create") {
        QVERIFY(!CreaDatabaseIniziale(w.file("closed")));
        QCOMPARE(s.texts(), QStringList{key});
    } else {
        QVERIFY(!PreparaCartella(w.file("closed/VLTDocuments")));
        QCOMPARE(s.texts(), QStringList{key + "\n" + w.file("closed/VLTDocuments")});
    }
}

void TstDatabaseFiles::damagedFileNamedAsDamaged_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("first page") << "page 1";
    QTest::newRow("cut short") << "cut";
}

void TstDatabaseFiles::damagedFileNamedAsDamaged() {
    QFETCH(QString, damage);
    TestWorld w;
    const QString path = w.file(kNomeFileDatabase);
    QVERIFY(copiaModello(path));
    if (damage == "page 1") {
        QVERIFY(damagePage(path, {}));
    } else {
        QFile f(path);
        // 4146 bytes are left: SQLite's 100-byte header survives, but the length is not a whole
        // number of pages.
        QVERIFY(f.resize(4096 + 50)); // the header promises pages that are gone
    }
    // Taken before the opening, to show at the end that a refused file is left byte for byte as it
    // was.
    const QByteArray before = ContenutoFile(path);
    db::Connection c;
    QString messaggio;
    QCOMPARE(int(ApriDatabase(c, path, &messaggio)), int(db::OpenError::Damaged));
    QCOMPARE(messaggio, MessaggioAperturaDatabase(db::OpenError::Damaged, path));
    QVERIFY(messaggio.startsWith("AD01"));
    QCOMPARE(ContenutoFile(path), before);
}

void TstDatabaseFiles::failedReadAtStartIsReported_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("goesOn");
    // goesOn is the answer expected from SegnalaLetturaFallita: damage ends the program, a lock
    // held elsewhere does not.
    QTest::newRow("damaged pages of the register") << "damaged" << false;
    QTest::newRow("held by another program") << "locked" << true;
}

void TstDatabaseFiles::failedReadAtStartIsReported() {
    QFETCH(QString, fault);
    QFETCH(bool, goesOn);
    TestWorld w;
    dialogs::Script s;
    const QString path = w.file(kNomeFileDatabase);
    QVERIFY(copiaModello(path));
    {
        db::Connection make;
        QVERIFY(make.openSqlite(path));
        db::QueuedWriteTransaction tx(make);
        QVERIFY(tx.active());
        // The subjects run from 90 characters for i = 1 to 120 for i = 2000, about 229,000 in all,
        // so the table spreads over many pages.
        for (int i = 1; i <= 2000; ++i)
            QVERIFY(make.exec("INSERT INTO Protocolli (IDProtocollo, Oggetto) VALUES (?, ?)",
                              {i, QString("oggetto %1").arg(i).repeated(10)}));
        QVERIFY(tx.commit());
    }
    if (fault == "damaged") {
        db::Connection look;
        QVERIFY(look.openSqlite(path));
        // Collects the table and its indexes, because SQLite may answer a COUNT from an index and
        // would then never touch a damaged table. Views and triggers have no root page and fall
        // out. The lambda ends the recordset before the connection is closed.
        const QStringList roots = [&] {
            QStringList out;
            const auto rs =
                look.query("SELECT name FROM sqlite_master WHERE tbl_name = 'Protocolli' AND rootpage > 0");
            for (int i = 0; i < rs.RecordCount(); ++i)
                out << rs.row(i).value(0).toString();
            return out;
        }();
        look.close();
        for (const QString &r : roots)
            QVERIFY(damagePage(path, r));
    }
    // Opened before the other program takes its lock, because the opening has to succeed and only
    // the later read may fail.
    db::Connection c;
    QCOMPARE(ApriDatabase(c, path, nullptr, false, 200), db::OpenError::None); // the schema itself reads
    db::Connection other;
    // Filled only in the locked case. It refers to the connection declared before it and so is
    // destroyed first.
    std::optional<ForeignSession> fuori;
    if (fault == "locked") {
        QVERIFY(other.openSqlite(path));
        fuori.emplace(other);
        // Neither this transaction nor the deletion is committed, so the lock is still held when c
        // reads below.
        QVERIFY(fuori->exec("BEGIN EXCLUSIVE"));
        QVERIFY(fuori->exec("DELETE FROM Protocolli WHERE IDProtocollo = 1"));
    }
    // Starts true, so a false afterwards must come from the failed read; the returned value alone
    // could not tell a failure from an empty table.
    bool ok = true;
    c.scalar("SELECT COUNT(Protocolli.IDProtocollo) FROM Protocolli", {}, &ok);
    QVERIFY(!ok);
    // Must follow the failed read directly, as it is given the same connection to report on.
    QCOMPARE(SegnalaLetturaFallita(c, "Main "), goesOn);
    QCOMPARE(s.shown().size(), 1);
    if (goesOn) {
        // The program's words for a locked database; the report in the details.
        QCOMPARE(s.shown()[0].text, LeggiStringaLingua("DE04"));
        QVERIFY(s.shown()[0].detail.startsWith("Main \rErr = "));
        QVERIFY(!ProgrammaTerminato());
    } else {
        QCOMPARE(s.shown()[0].text, MessaggioAperturaDatabase(db::OpenError::Damaged, path) + "\n0021");
        QCOMPARE(s.shown()[0].icon, int(dialogs::Critical));
        QVERIFY(ProgrammaTerminato());
    }
}

// Starts a QCoreApplication without a GUI, so the tests need no display; the dialog checks read
// the script instead of a window.
QTEST_GUILESS_MAIN(TstDatabaseFiles)
#include "tst_database_files.moc"
