// The desktop's trash takes every item it can, under a name it can hold,
// with an info file that gives back the whole path; a trash it cannot use
// leaves the item where it was, at once, and writes nothing anywhere else.

#include "FileGrezzi.h"
#include "TestHome.h"
#include "TestWorld.h"
#include "core/files/DesktopTrash.h"
#include "core/files/RawFileNames.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TstDesktopTrash : public QObject {
    Q_OBJECT
private slots:
    void takesEveryName_data() {
        QTest::addColumn<QByteArray>("nome");
        QTest::addColumn<QByteArray>("nelCestino"); // its name in files/
        QTest::addColumn<bool>("giaPresente");      // the trash holds that name already
        QTest::newRow("plain") << QByteArray("lettera.pdf") << QByteArray("lettera.pdf") << false;
        QTest::newRow("spaces, quotes, leading dash")
            << QByteArray("-a \"b\" 'c'.txt") << QByteArray("-a \"b\" 'c'.txt") << false;
        QTest::newRow("Latin-1 bytes") << QByteArray("caf\xe9.txt") << QByteArray("caf\xe9.txt") << false;
        QTest::newRow("same name twice")
            << QByteArray("lettera.pdf") << QByteArray("lettera (2).pdf") << true;
        // 255 bytes: with ".trashinfo" its info file would be over the
        // system's name length; the trash takes a shorter name.
        QTest::newRow("255 bytes") << QByteArray(251, 'x') + ".txt" << QByteArray(241, 'x') + ".txt" << false;
        QTest::newRow("255 bytes, taken")
            << QByteArray(251, 'x') + ".txt" << QByteArray(237, 'x') + " (2).txt" << true;
        QTest::newRow("255 bytes of accented letters")
            << QByteArray(124, 'x') + QByteArray(63, 'y').replace("y", "\xc3\xa8") + ".txt"
            << QByteArray(124, 'x') + QByteArray(58, 'y').replace("y", "\xc3\xa8") + ".txt" << false;
    }
    void takesEveryName() {
        QFETCH(QByteArray, nome);
        QFETCH(QByteArray, nelCestino);
        QFETCH(bool, giaPresente);
        TestWorld w;
        TestHome home(w.path());
        const QByteArray cestino = encodeFileName(home.path()) + "/.local/share/Trash";
        const QByteArray cartella = encodeFileName(w.file("docs"));
        QVERIFY(QDir().mkpath(w.file("docs")));
        const QByteArray item = cartella + '/' + nome;
        if (giaPresente) {
            QVERIFY(scriviGrezzo(item, "primo"));
            QVERIFY(moveToDesktopTrash(decodeFileName(item)));
        }
        QVERIFY(scriviGrezzo(item, "contenuto"));
        QString errore;
        QVERIFY2(moveToDesktopTrash(decodeFileName(item), &errore), qPrintable(errore));
        QVERIFY(!rawExists(decodeFileName(item)));
        QCOMPARE(leggiGrezzo(cestino + "/files/" + nelCestino), QByteArray("contenuto"));
        // The info file gives back the whole path, by its bytes.
        const QByteArray info = leggiGrezzo(cestino + "/info/" + nelCestino + ".trashinfo");
        QVERIFY(info.startsWith("[Trash Info]\nPath=" + item.toPercentEncoding("/") + "\nDeletionDate="));
    }

    void folderGoesWhole() {
        TestWorld w;
        TestHome home(w.path());
        w.write("docs/41/a.pdf", "a");
        w.write("docs/41/sotto/b.pdf", "b");
        QVERIFY(moveToDesktopTrash(w.file("docs/41")));
        QVERIFY(!QFileInfo::exists(w.file("docs/41")));
        QCOMPARE(leggiGrezzo(encodeFileName(home.path() + "/.local/share/Trash/files/41/sotto/b.pdf")),
                 QByteArray("b"));
    }

    // A trash that cannot be used: the item stays, nothing is written in the
    // working folder or elsewhere, and it is said at once.
    void unusableTrashLeavesItem_data() {
        QTest::addColumn<QString>("occupato"); // a plain file where this folder should be
        QTest::newRow("data folder") << ".local/share";
        QTest::newRow("trash folder") << ".local/share/Trash";
        QTest::newRow("files folder") << ".local/share/Trash/files";
        QTest::newRow("info folder") << ".local/share/Trash/info";
    }
    void unusableTrashLeavesItem() {
        QFETCH(QString, occupato);
        TestWorld w;
        TestHome home(w.path());
        QVERIFY(QDir().mkpath(QFileInfo(home.path() + '/' + occupato).path()));
        QVERIFY(scriviGrezzo(encodeFileName(home.path() + '/' + occupato), "not a folder"));
        const QString item = w.write("docs/lettera.pdf", "contenuto");
        const QString prima = QDir::currentPath();
        QVERIFY(QDir::setCurrent(w.file("docs")));
        QString errore;
        const bool preso = moveToDesktopTrash(item, &errore);
        QDir::setCurrent(prima);
        QVERIFY(!preso);
        QVERIFY(!errore.isEmpty());
        QCOMPARE(leggiGrezzo(encodeFileName(item)), QByteArray("contenuto"));
        QCOMPARE(QDir(w.file("docs")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"lettera.pdf"});
    }
};

QTEST_GUILESS_MAIN(TstDesktopTrash)
#include "tst_desktop_trash.moc"
