/*
 * Checks how staged working folders are moved into a documents root, when such a move is refused,
 * and what deleting or preparing a folder leaves behind, along with a few small file helpers. A
 * typical move test builds a Cartelle, which points the global Stato() paths into a TestWorld,
 * fills the staged folder with riempi and takes an albero snapshot. It then runs the save and
 * compares a new snapshot with the earlier one, so one comparison covers names, contents, empty
 * folders and links. SolaLettura provides the folder that cannot be written to. Since the paths
 * are global, a Cartelle must be alive while they are used.
 */
#include "TestHome.h"
#include "TestWorld.h"
#include "core/files/RecordFolders.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A file that cannot be opened yields a marker instead of an empty array, so a lost file does not
// compare equal to an empty one.
QByteArray leggi(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every entry below a folder with the content of its files, links as "-> target".
QMap<QString, QByteArray> albero(const QString &root) {
    // The map is sorted by relative path, so two snapshots compare equal whatever order the file
    // system lists the entries in.
    QMap<QString, QByteArray> m;
    // Hidden brings in dot files and System brings in dangling links; without them such leftovers
    // would go unnoticed. Links to folders are listed but not entered, because FollowSymlinks is
    // not given.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        const QString rel = QDir(root).relativeFilePath(fi.filePath());
        // The link test has to come first, since isDir() and reading both follow links.
        // read_symlink gives the target as stored, so a relative link looks the same before and
        // after its folder moves. Folder keys end in "/", which tells an empty folder from an
        // empty file.
        if (fi.isSymLink())
            m[rel] =
                "-> " +
                QByteArray::fromStdString(
                    std::filesystem::read_symlink(QFile::encodeName(fi.filePath()).toStdString()).string());
        else if (fi.isDir())
            m[rel + "/"] = {};
        else
            m[rel] = leggi(fi.filePath());
    }
    return m;
}

// A folder nobody may write into, root included (as root through the
// immutable flag, where the file system allows it).
class SolaLettura {
public:
    // The mode bits become r-xr-x---, which is enough for an ordinary user. Root ignores them, so
    // for root the immutable flag is tried as well, and m_immutabile records whether it was really
    // set.
    explicit SolaLettura(const QString &dir) : m_dir(dir) {
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        if (geteuid() == 0)
            m_immutabile = imposta(true);
    }
    // The immutable flag must go first, because the mode of an immutable folder cannot be changed.
    // The folder ends as rwx for the owner, not with its earlier mode, so that its contents can be
    // removed again.
    ~SolaLettura() {
        if (m_immutabile)
            imposta(false);
        QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Finds out by really creating a file, since neither the mode bits nor the flag is certain to
    // work for the current user and file system. Tests ask this before they rely on the
    // protection.
    bool efficace() const {
        QFile probe(m_dir + "/probe");
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    }

private:
    // Reads the current flags, changes the immutable bit alone and writes them back, so the other
    // flags of the folder survive. Returns false if the folder cannot be opened or either ioctl
    // fails.
    bool imposta(bool on) {
        int fd = ::open(QFile::encodeName(m_dir).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // The write is skipped when the read failed; otherwise the zero in flags would replace the
        // folder's real flags.
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
    QString m_dir;
    // Stays false when the flag could not be set, and the destructor then leaves the flags alone.
    bool m_immutabile = false;
};

// The documents root and a staged working folder inside a test world.
struct Cartelle {
    // Declared first, so it is built before the paths that come from it and destroyed after the
    // destructor body has cleared the global state.
    TestWorld w;
    QString docs, temp;
    // Only docs and temp are created here. The working folders, "41" for an entry and "Dossiers/7"
    // for a case, are just named, and each test creates or fills what it needs.
    Cartelle() {
        docs = w.file("docs");
        temp = w.file("tmp-run");
        QDir().mkpath(docs);
        QDir().mkpath(temp);
        Stato().CartellaDocumenti = docs;
        Stato().CartellaTemp = temp;
        Stato().CartellaLavoroProtocollo = temp + "/41";
        Stato().CartellaLavoroPratica = temp + "/Dossiers/7";
    }
    // The paths live in global state shared by all tests in the process, so they must not keep
    // pointing into a world that is gone.
    ~Cartelle() {
        Stato().CartellaDocumenti.clear();
        Stato().CartellaTemp.clear();
        Stato().CartellaLavoroProtocollo.clear();
        Stato().CartellaLavoroPratica.clear();
    }
    // A working folder with a file, a file in a sub-folder, an empty
    // sub-folder and a link, as the register window leaves it.
    void riempi(const QString &dir) {
        // write() is given paths relative to the world, so the absolute folder is converted first.
        w.write(QDir(w.path()).relativeFilePath(dir + "/lettera.pdf"), "%PDF lettera");
        w.write(QDir(w.path()).relativeFilePath(dir + "/allegati/foto.jpg"), QByteArray(300000, 'j'));
        QDir().mkpath(dir + "/vuota");
        // The target is relative to the link itself, so the link still resolves after the whole
        // folder has been moved elsewhere.
        QFile::link("lettera.pdf", dir + "/collegamento");
    }
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. There are no init or cleanup slots and no members, so each test builds
// its own world and shares nothing through this object.
class TstRecordFolders : public QObject {
    Q_OBJECT
private slots:
    void entryMoveIntoDocuments_data();
    void entryMoveIntoDocuments();
    void entryMoveRefusedWhenTargetHoldsFiles_data();
    void entryMoveRefusedWhenTargetHoldsFiles();
    void entryDeletionRemovesWholeFolder_data();
    void entryDeletionRemovesWholeFolder();
    void entryWorkingInItsOwnFolderKeepsIt();
    void caseMove();
    void failedCopyKeepsTheSource_data();
    void failedCopyKeepsTheSource();
    void hostileKeysAreRefused_data();
    void hostileKeysAreRefused();
    void prepareAndClearFolders();
    void caseFolderNamesAlreadyTaken();
    void copiaFile();
    void tempDirectoryIsPrivate();
    void nomeFileValido_data();
    void nomeFileValido();
    void eliminaFileWildcards();
    void writeTest();
    void droppedItems();
};

// The first column adds a slash to the working folder's path; the second creates a target that
// holds folders but no files. The expected result is the same for all three rows.
void TstRecordFolders::entryMoveIntoDocuments_data() {
    QTest::addColumn<bool>("barraFinale");
    QTest::addColumn<bool>("targetConCartelleVuote");
    QTest::newRow("new target") << false << false;
    QTest::newRow("trailing slash") << true << false;
    QTest::newRow("target with empty folders only") << false << true;
}

void TstRecordFolders::entryMoveIntoDocuments() {
    QFETCH(bool, barraFinale);
    QFETCH(bool, targetConCartelleVuote);
    Cartelle c;
    const QString S = c.temp + "/41";
    c.riempi(S);
    // Taken before the save, because a successful save leaves no source to compare with.
    const auto staged = albero(S);
    if (barraFinale)
        Stato().CartellaLavoroProtocollo = S + "/";
    if (targetConCartelleVuote) {
        // Left by an earlier entry of the key: they go, nothing else was there.
        QDir().mkpath(c.docs + "/41/vecchia/dentro");
        // "allegati" is also in the staged folder while "vecchia" is not, so the comparison below
        // shows both that a shared folder name does no harm and that the extra folders are gone.
        QDir().mkpath(c.docs + "/41/allegati");
    }

    // Folders alone do not make a target occupied, however deeply nested; the next test shows that
    // files and links do.
    QVERIFY(!CartellaProtocolloOccupata("41"));
    QVERIFY(SalvaCartellaLavoroProtocollo("41"));
    QCOMPARE(albero(c.docs + "/41"), staged);
    QVERIFY(QFileInfo(c.docs + "/41/collegamento").isSymLink());
    QVERIFY(!QFileInfo::exists(S));
}

// Each value selects one branch of the test. They range from a file directly in docs/41 to docs/41
// being a file itself.
void TstRecordFolders::entryMoveRefusedWhenTargetHoldsFiles_data() {
    QTest::addColumn<QString>("contenuto");
    QTest::newRow("file at the top") << "file";
    QTest::newRow("file in a sub-folder") << "deep";
    QTest::newRow("hidden file deeper") << "hidden";
    QTest::newRow("link in a sub-folder") << "link";
    QTest::newRow("file in the place of the folder") << "plain";
}

// A reused key never shows or merges what an earlier entry left: the save
// is refused and nothing moves.
void TstRecordFolders::entryMoveRefusedWhenTargetHoldsFiles() {
    QFETCH(QString, contenuto);
    Cartelle c;
    const QString S = c.temp + "/41";
    c.riempi(S);
    if (contenuto == "file")
        c.w.write("docs/41/esistente.txt", "already there");
    else if (contenuto == "deep")
        c.w.write("docs/41/allegati/vecchio.txt", "an earlier entry's");
    else if (contenuto == "hidden")
        c.w.write("docs/41/a/b/.nascosto", "h");
    else if (contenuto == "link") {
        // The parent folder must exist before the link can be made. The link leads to an existing
        // folder, so the occupied check has to count the link itself as content and not treat it
        // as one more empty folder.
        QVERIFY(QDir().mkpath(c.docs + "/41/a"));
        QVERIFY(QFile::link(c.w.path(), c.docs + "/41/a/link"));
    } else
        c.w.write("docs/41", "a file");
    // The snapshot covers the whole world, so one comparison proves that neither the staged folder
    // nor the documents changed.
    const auto prima = albero(c.w.path());
    QVERIFY(CartellaProtocolloOccupata("41"));
    QVERIFY(!SalvaCartellaLavoroProtocollo("41"));
    QCOMPARE(albero(c.w.path()), prima);
}

void TstRecordFolders::entryWorkingInItsOwnFolderKeepsIt() {
    // An entry edited while it already has its folder: nothing may be
    // deleted by "moving" the folder onto itself.
    Cartelle c;
    c.w.write("docs/41/sotto/a.txt", "a");
    // Source and target are now the same folder. It holds a file, which would get any other save
    // refused, yet this one must succeed and leave the file in place.
    Stato().CartellaLavoroProtocollo = c.docs + "/41";
    QVERIFY(SalvaCartellaLavoroProtocollo("41"));
    QCOMPARE(leggi(c.docs + "/41/sotto/a.txt"), QByteArray("a"));
}

// The target name comes from the argument and not from the working folder: the folder staged as
// "7" is saved as "12(1)".
void TstRecordFolders::caseMove() {
    Cartelle c;
    const QString S = c.temp + "/Dossiers/7";
    c.riempi(S);
    const auto staged = albero(S);

    // An existing target, even empty, is refused.
    QDir().mkpath(c.docs + "/Dossiers/12");
    // Stricter than for entries, where a target with only empty folders is accepted.
    QVERIFY(!SalvaCartellaLavoroPratica("12"));
    QCOMPARE(albero(S), staged);
    QVERIFY(QDir(c.docs + "/Dossiers/12").isEmpty());

    // This is the form of name that NomeCartellaPraticaLibera gives when "12" is taken, so the
    // parentheses must be accepted in a key.
    QVERIFY(SalvaCartellaLavoroPratica("12(1)"));
    QCOMPARE(albero(c.docs + "/Dossiers/12(1)"), staged);
    QVERIFY(!QFileInfo::exists(S));
}

void TstRecordFolders::failedCopyKeepsTheSource_data() {
    QTest::addColumn<QString>("ostacolo");
    QTest::newRow("folder in the place of a file") << "folder";
    QTest::newRow("documents root is a file") << "rootfile";
    QTest::newRow("read-only target") << "readonly";
}

void TstRecordFolders::failedCopyKeepsTheSource() {
    QFETCH(QString, ostacolo);
    Cartelle c;
    const QString S = c.temp + "/41";
    c.riempi(S);
    const auto staged = albero(S);
    const QString D = c.docs + "/41";
    // Held by pointer so that the protection can be lifted in mid-test with reset(). If a check
    // returns early, it is still undone before c is destroyed, as c was declared earlier.
    std::unique_ptr<SolaLettura> ro;
    if (ostacolo == "folder") {
        // Copied in name order, so "allegati" is already done when the
        // copy of "lettera.pdf" finds a folder of that name.
        c.w.write("docs/41/lettera.pdf/dentro.txt", "x");
    } else if (ostacolo == "rootfile") {
        // The folder has to go before a file can take its name.
        QDir(c.docs).removeRecursively();
        c.w.write("docs", "not a folder");
    } else {
        QDir().mkpath(D);
        ro = std::make_unique<SolaLettura>(D);
        // Without effective protection the save would succeed and the row would prove nothing, so
        // it is skipped.
        if (!ro->efficace())
            QSKIP("this file system lets the test write into a read-only folder");
    }
    // Taken after the obstacle is in place, so the obstacle itself belongs to the state that must
    // remain.
    const auto docsPrima = albero(c.w.file("docs"));

    QVERIFY(!SalvaCartellaLavoroProtocollo("41"));
    QCOMPARE(albero(S), staged);
    // Nothing half-copied remains in the documents tree.
    QCOMPARE(albero(c.w.file("docs")), docsPrima);

    // Once the obstacle is gone the same save goes through.
    ro.reset();
    // Each removal matters to one row and does nothing in the others: remove() fails on a folder,
    // and the sub-folder exists only in the "folder" row. In the "rootfile" row no documents root
    // is left afterwards, so the save also has to create it.
    QFile::remove(c.w.file("docs"));
    QDir(D + "/lettera.pdf").removeRecursively();
    QVERIFY(SalvaCartellaLavoroProtocollo("41"));
    QCOMPARE(albero(D), staged);
}

// None of these may serve as a folder name: some would resolve to the parent folder or another
// place, others hold separators or control characters.
void TstRecordFolders::hostileKeysAreRefused_data() {
    QTest::addColumn<QString>("K");
    QTest::newRow("empty") << "";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("climbing") << "../fuori";
    QTest::newRow("absolute") << "/etc";
    QTest::newRow("separator") << "a/b";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("newline") << "41\n";
    QTest::newRow("control") << QString("4") + QChar(1);
    QTest::newRow("delete char") << QString("4") + QChar(0x7f);
}

void TstRecordFolders::hostileKeysAreRefused() {
    QFETCH(QString, K);
    Cartelle c;
    QVERIFY(!ChiaveCartellaValida(K));
    // Both working folders are filled, so a refused save is due to the key and not to a missing
    // source.
    c.riempi(c.temp + "/41");
    c.riempi(c.temp + "/Dossiers/7");
    // Files are placed where a bad key could lead. For example, ".." joined to docs/Dossiers is
    // docs itself, where root.txt would be lost, and "." is docs/Dossiers, with d.txt.
    c.w.write("docs/root.txt", "root");
    c.w.write("docs/Dossiers/d.txt", "d");
    c.w.write("fuori.txt", "outside");
    c.w.write("tmp-run/t.txt", "t");
    const auto prima = albero(c.w.path());

    QVERIFY(!SalvaCartellaLavoroProtocollo(K));
    QVERIFY(!SalvaCartellaLavoroPratica(K));
    // No result is looked at for these four calls; the snapshot comparison after them is the
    // check.
    EliminaFileProtocollo(K);
    EliminaFilePratica(K);
    PreparaCartellaLavoro(K);
    PreparaCartellaLavoroPratica(K);
    QCOMPARE(albero(c.w.path()), prima);
}

void TstRecordFolders::prepareAndClearFolders() {
    Cartelle c;
    // A working folder left over from an earlier start of the same key.
    c.w.write("tmp-run/41/vecchio.pdf", "old");
    // Preparing must leave a folder that exists and is empty, whether or not it was there before.
    PreparaCartellaLavoro("41");
    QVERIFY(QFileInfo(c.temp + "/41").isDir());
    QVERIFY(QDir(c.temp + "/41").isEmpty());

    c.w.write("tmp-run/Dossiers/7/vecchio.pdf", "old");
    c.w.write("tmp-run/Dossiers/8/altro.pdf", "other case");
    PreparaCartellaLavoroPratica("7");
    QVERIFY(QFileInfo(c.temp + "/Dossiers/7").isDir());
    QVERIFY(QDir(c.temp + "/Dossiers/7").isEmpty());
    // Preparing case "7" must not touch its neighbour "8" in the same Dossiers folder.
    QCOMPARE(leggi(c.temp + "/Dossiers/8/altro.pdf"), QByteArray("other case"));
    PreparaCartellaLavoroPratica("9"); // Dossiers did not exist for it yet: fine too
    QVERIFY(QFileInfo(c.temp + "/Dossiers/9").isDir());

    // What an abandoned entry staged in sub-folders goes too.
    c.w.write("tmp-run/41/sotto/vecchio.pdf", "old");
    // The link points out of the working folder, and its target is created on the next line.
    // Clearing must remove the link without following it, or x.txt would be lost.
    QFile::link(c.w.file("fuori"), c.temp + "/41/link-fuori");
    c.w.write("fuori/x.txt", "outside");
    PreparaCartellaLavoro("41");
    QVERIFY(QFileInfo(c.temp + "/41").isDir());
    QVERIFY(QDir(c.temp + "/41").isEmpty());
    QCOMPARE(leggi(c.w.file("fuori/x.txt")), QByteArray("outside"));

    // Deleting a case deletes the files at the top of its folder only.
    const QString base = "docs/Dossiers/12";
    c.w.write(base + "/a.pdf", "a");
    c.w.write(base + "/.nascosto", "h");
    c.w.write(base + "/sotto/b.pdf", "b");
    QFile::link(c.w.file(base + "/sotto"), c.w.file(base + "/link-a-sotto"));
    EliminaFilePratica("12");
    // Of the five entries only the sub-folder and its file stay. b.pdf surviving also shows that
    // "link-a-sotto" was removed as a link and not followed.
    QMap<QString, QByteArray> resta{{"sotto/", {}}, {"sotto/b.pdf", "b"}};
    QCOMPARE(albero(c.w.file(base)), resta);
}

void TstRecordFolders::entryDeletionRemovesWholeFolder_data() {
    QTest::addColumn<bool>("cestino");
    QTest::newRow("to the trash") << true;
    QTest::newRow("no trash: deleted") << false;
}

// A deleted entry's key is given again: its whole folder goes, so the next
// entry of the key starts with its own documents only.
void TstRecordFolders::entryDeletionRemovesWholeFolder() {
    QFETCH(bool, cestino);
    Cartelle c;
    TestHome casa(c.w.path());
    if (!cestino) {
        c.w.write("dati-occupati", "a file where the data folder should be");
        // The data folder would lie below a plain file and so cannot be created. That leaves no
        // place for the trash, and the entry must be deleted outright.
        qputenv("XDG_DATA_HOME", c.w.file("dati-occupati/share").toUtf8());
    }
    const QString base = "docs/41";
    c.w.write(base + "/a.pdf", "a");
    c.w.write(base + "/.nascosto", "h");
    c.w.write(base + "/sotto/b.pdf", "b");
    c.w.write(base + "/sotto/piu/c.pdf", "c");
    c.w.write("fuori/x.txt", "outside");
    // Here the link sits inside a sub-folder, so the recursive removal is the step that must not
    // follow it.
    QFile::link(c.w.file("fuori"), c.w.file(base + "/sotto/link-fuori"));
    const auto vecchia = albero(c.w.file(base));
    // "410" begins with "41", so a deletion that matched by prefix would take this entry too.
    c.w.write("docs/410/altro.pdf", "another entry");

    EliminaFileProtocollo("41");
    QVERIFY(!QFileInfo::exists(c.docs + "/41"));
    QCOMPARE(leggi(c.w.file("fuori/x.txt")), QByteArray("outside"));
    QCOMPARE(leggi(c.w.file("docs/410/altro.pdf")), QByteArray("another entry"));
    const QString cestinato = casa.path() + "/.local/share/Trash/files/41";
    if (cestino) {
        // The trashed folder must hold everything, including the hidden file and the link kept as
        // a link. The matching .trashinfo file is part of the freedesktop.org trash layout.
        QCOMPARE(albero(cestinato), vecchia);
        QVERIFY(QFileInfo::exists(casa.path() + "/.local/share/Trash/info/41.trashinfo"));
    } else {
        QVERIFY(!QFileInfo::exists(cestinato));
        // Without a usable trash path, its "files" and "info" folders must not turn up in the
        // current directory instead.
        QCOMPARE(QDir(QDir::currentPath()).entryList({"files", "info"}), QStringList());
    }

    // The next entry of the key gets its staged documents and nothing else.
    const QString S = c.temp + "/41";
    c.riempi(S);
    const auto staged = albero(S);
    // This succeeds only because the deletion left nothing behind; a remaining file would make the
    // key count as occupied.
    QVERIFY(SalvaCartellaLavoroProtocollo("41"));
    QCOMPARE(albero(c.docs + "/41"), staged);
}

void TstRecordFolders::caseFolderNamesAlreadyTaken() {
    Cartelle c;
    QCOMPARE(NomeCartellaPraticaLibera("12"), QString("12"));
    QDir().mkpath(c.docs + "/Dossiers/12");
    QCOMPARE(NomeCartellaPraticaLibera("12"), QString("12(1)"));
    c.w.write("docs/Dossiers/12(1)", "a file takes the name too");
    // The target does not exist, so a check that follows links would report the name as free. With
    // the folder "12", the file "12(1)" and this link all taken, the next free name is "12(3)".
    QFile::link(c.docs + "/nowhere", c.docs + "/Dossiers/12(2)"); // so does a dangling link
    QCOMPARE(NomeCartellaPraticaLibera("12"), QString("12(3)"));
    // Only the exact name counts: "12" being taken does not affect "120".
    QCOMPARE(NomeCartellaPraticaLibera("120"), QString("120"));
}

void TstRecordFolders::copiaFile() {
    TestWorld w;
    const QString src = w.write("a/orig.pdf", "nuovo contenuto");
    const QString dst = w.write("b/copia.pdf", "vecchio");
    {
        vlt::dialogs::Script s;
        QVERIFY(CopiaFile(src, dst));
        QCOMPARE(leggi(dst), QByteArray("nuovo contenuto"));
        QVERIFY(s.shown().isEmpty());
        // Exactly one file, hidden ones included, so overwriting leaves no temporary or backup
        // file beside the copy.
        QVERIFY(QDir(w.file("b")).entryList(QDir::Hidden | QDir::Files).size() == 1);
    }
    struct Caso {
        QString src, dst, numero;
    };
    // A missing source, a missing target folder and a folder given as source must each report
    // their own number. The space after the number makes the prefix match the whole number.
    const QList<Caso> casi{{w.file("a/manca.pdf"), w.file("b/x.pdf"), "CopiaFile 53 "},
                           {src, w.file("nessuna/x.pdf"), "CopiaFile 76 "},
                           {w.file("a"), w.file("b/x.pdf"), "CopiaFile 75 "}};
    for (const Caso &k : casi) {
        // A new Script for each case, so that shown() holds just the one box of this failure.
        vlt::dialogs::Script s;
        QVERIFY(!CopiaFile(k.src, k.dst));
        QCOMPARE(s.shown().size(), 1);
        const auto &box = s.shown().first();
        QCOMPARE(box.title, LeggiStringaLingua("0024"));
        QCOMPARE(box.icon, int(vlt::dialogs::Critical));
        QVERIFY2(box.detail.startsWith(k.numero), qPrintable(box.detail));
        QVERIFY(box.text.startsWith(LeggiStringaLingua("AG44") + "\r\n"));
        // Only the beginning and the end of the text are fixed, the end naming source and target;
        // what stands between them is not checked.
        QVERIFY(box.text.endsWith("\r\n\r\n" + LeggiStringaLingua("0033") + " " + k.src + "\r\n" +
                                  LeggiStringaLingua("0034") + " " + k.dst));
        QCOMPARE(leggi(dst), QByteArray("nuovo contenuto"));
    }
}

void TstRecordFolders::tempDirectoryIsPrivate() {
    TestWorld w;
    // A null array means the variable was not set, which the last line needs to know: it then
    // unsets TMPDIR instead of leaving it empty.
    const QByteArray vecchio = qgetenv("TMPDIR");
    qputenv("TMPDIR", w.path().toUtf8());
    const QString t = TempDirectory();
    QVERIFY(t.startsWith(w.path() + "/"));
    namespace fs = std::filesystem;
    // Masking with perms::all leaves the nine rwx bits and three special bits out of the
    // comparison where they are not included; the remaining permissions must be exactly rwx for
    // the owner.
    QVERIFY((fs::status(t.toStdString()).permissions() & fs::perms::all) == fs::perms::owner_all);
    // A second call gives the same folder again, not a new one.
    QCOMPARE(TempDirectory(), t);
    const QString ob = TempDirectoryOB();
    QCOMPARE(ob, t + "/OBTemp");
    QVERIFY(QFileInfo(ob).isDir());
    // Removed behind the program's back: a new private folder is made.
    QDir(t).removeRecursively();
    const QString t2 = TempDirectory();
    QVERIFY(QFileInfo(t2).isDir());
    QVERIFY(t2.startsWith(w.path() + "/"));
    vecchio.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", vecchio);
}

void TstRecordFolders::nomeFileValido_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("valido");
    QTest::newRow("plain") << "Lettera del sindaco.pdf" << true;
    QTest::newRow("accents and apostrophe") << "Città dell'anno è.doc" << true;
    // An empty name passes here, whereas an empty folder key is refused by ChiaveCartellaValida.
    QTest::newRow("empty") << "" << true;
    // Each character serves as its own row name and is set between two letters, so "*" is tested
    // as "a*b".
    for (const char *c : {"*", ":", "/", "\\", "\"", "?", "<", ">", "|"})
        QTest::newRow(c) << QString("a%1b").arg(c) << false;
    // Built from QChar because a NUL inside a plain string literal would end the text there.
    QTest::newRow("nul") << QString("a") + QChar(0) + "b" << false;
}

void TstRecordFolders::nomeFileValido() {
    QFETCH(QString, nome);
    QFETCH(bool, valido);
    QCOMPARE(NomeFileValido(nome), valido);
}

void TstRecordFolders::eliminaFileWildcards() {
    TestWorld w;
    w.write("d/a.pdf", "a");
    w.write("d/b.txt", "b");
    w.write("d/senzapunto", "c");
    w.write("d/sotto/c.pdf", "c");
    EliminaFile(w.file("d/*.pdf"));
    // entryList sorts by name, so the expected list can be written in a fixed order.
    QCOMPARE(QDir(w.file("d")).entryList(QDir::Files), QStringList({"b.txt", "senzapunto"}));
    EliminaFile(w.file("d/b.txt"));
    EliminaFile(w.file("d/manca.txt")); // quietly nothing
    EliminaFile(w.file("d/sotto"));     // a folder is no file
    QCOMPARE(QDir(w.file("d")).entryList(QDir::Files), QStringList({"senzapunto"}));
    // "*.*" must also match "senzapunto", which has no dot, while the sub-folder and its file
    // stay.
    EliminaFile(w.file("d/*.*"));
    QVERIFY(QDir(w.file("d")).entryList(QDir::Files).isEmpty());
    QCOMPARE(leggi(w.file("d/sotto/c.pdf")), QByteArray("c"));
}

void TstRecordFolders::writeTest() {
    TestWorld w;
    vlt::dialogs::Script s;
    w.write("scrivibile/xob.txt", "a file of the user");
    QVERIFY(VerificaScritturaCartella(w.file("scrivibile")));
    // The check may leave no trial file behind, not even a hidden one, and must not overwrite the
    // file already there.
    QCOMPARE(QDir(w.file("scrivibile")).entryList(QDir::Files | QDir::Hidden), QStringList({"xob.txt"}));
    QCOMPARE(leggi(w.file("scrivibile/xob.txt")), QByteArray("a file of the user"));
    QVERIFY(!VerificaScritturaCartella(w.file("manca")));
    QVERIFY(!VerificaScritturaCartella(""));
    QDir().mkpath(w.file("protetta"));
    {
        // The inner scope lifts the protection before the world is destroyed. Where the protection
        // has no effect, the check is left out.
        SolaLettura ro(w.file("protetta"));
        if (ro.efficace())
            QVERIFY(!VerificaScritturaCartella(w.file("protetta")));
    }
    // A folder that fails the check is reported by the return value alone, without a dialog.
    QVERIFY(s.shown().isEmpty());
}

void TstRecordFolders::droppedItems() {
    TestWorld w;
    const QUrl file = QUrl::fromLocalFile(w.write("a.pdf", "a"));
    const QUrl file2 = QUrl::fromLocalFile(w.write("b.pdf", "b"));
    QDir().mkpath(w.file("cartella"));
    const QUrl cartella = QUrl::fromLocalFile(w.file("cartella"));

    QMimeData soloFile;
    soloFile.setUrls({file, file2});
    QVERIFY(!VerificaFileTrascinati(&soloFile));
    QMimeData conCartella;
    // The folder stands between two files, so looking at only the first or the last item would
    // miss it.
    conCartella.setUrls({file, cartella, file2});
    QVERIFY(VerificaFileTrascinati(&conCartella));
    QMimeData testo;
    // The path of a real folder given as plain text is not a dropped item; only URLs count.
    testo.setText(w.file("cartella"));
    QVERIFY(!VerificaFileTrascinati(&testo));
    QMimeData remoto;
    // The trailing slash looks like a folder, but the address is not a local file and must not
    // count as one.
    remoto.setUrls({QUrl("https://example.org/cartella/")});
    QVERIFY(!VerificaFileTrascinati(&remoto));
    QVERIFY(!VerificaFileTrascinati(nullptr));
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstRecordFolders)
#include "tst_recordfolders.moc"
