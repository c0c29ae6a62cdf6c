// File lists on the clipboard in the formats of the Linux file managers.

#include "platform/clipboard/ClipboardFiles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

using namespace vlt::clipboard;

class TstClipboardFiles : public QObject {
    Q_OBJECT
private slots:
    void writtenAsFileManagersWriteIt();
    void readAsFileManagersWriteIt_data();
    void readAsFileManagersWriteIt();
    void roundTripThroughTheClipboard();
};

// The caller owns what DatiFile returns, hence the unique_ptr. The empty path in the list is
// dropped and leaves no blank URL behind.
void TstClipboardFiles::writtenAsFileManagersWriteIt() {
    std::unique_ptr<QMimeData> d(DatiFile({"/tmp/a b.txt", "", "/tmp/città/c.odt"}));
    QCOMPARE(d->urls(),
             (QList<QUrl>{QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/città/c.odt")}));
    // The first line is the verb, then one URL a line with no line end after the last. Names are
    // percent-encoded as UTF-8, so a blank becomes %20 and the accented letter %C3%A0.
    QCOMPARE(d->data(kMimeGnomeCopiedFiles),
             QByteArray("copy\nfile:///tmp/a%20b.txt\nfile:///tmp/citt%C3%A0/c.odt"));
    QVERIFY(d->data("text/uri-list").contains("file:///tmp/a%20b.txt"));
    // A cut is marked twice, by the verb in the GNOME format and by a separate KDE entry, since
    // each desktop looks for its own mark.
    std::unique_ptr<QMimeData> cut(DatiFile({"/tmp/x"}, true));
    QVERIFY(cut->data(kMimeGnomeCopiedFiles).startsWith("cut\n"));
    QCOMPARE(cut->data("application/x-kde-cutselection"), QByteArray("1"));
}

void TstClipboardFiles::readAsFileManagersWriteIt_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("cut");
    QTest::newRow("GNOME copy") << kMimeGnomeCopiedFiles
                                << QByteArray("copy\nfile:///home/u/a.txt\nfile:///home/u/dir")
                                << QStringList{"/home/u/a.txt", "/home/u/dir"} << false;
    QTest::newRow("GNOME cut, trailing line end")
        << kMimeGnomeCopiedFiles << QByteArray("cut\nfile:///home/u/a%20b.txt\n")
        << QStringList{"/home/u/a b.txt"} << true;
    QTest::newRow("uri list") << "text/uri-list" << QByteArray("file:///srv/x.pdf\r\nfile:///srv/y.pdf\r\n")
                              << QStringList{"/srv/x.pdf", "/srv/y.pdf"} << false;
    QTest::newRow("remote URLs are left out")
        << "text/uri-list"
        << QByteArray("https://example.org/x.pdf\r\nsmb://server/share/y.pdf\r\nfile:///srv/z.pdf\r\n")
        << QStringList{"/srv/z.pdf"} << false;
    // Text that looks like a path is not taken for a file.
    QTest::newRow("text only") << "text/plain" << QByteArray("/etc/passwd") << QStringList{} << false;
}

void TstClipboardFiles::readAsFileManagersWriteIt() {
    QFETCH(QString, format);
    QFETCH(QByteArray, data);
    QFETCH(QStringList, files);
    QFETCH(bool, cut);
    QMimeData d;
    d.setData(format, data);
    // Preset to the opposite of what is expected, so the test fails if the flag is left unwritten,
    // even when no file is found.
    bool taglia = !cut;
    QCOMPARE(FileDaDati(&d, &taglia), files);
    QCOMPARE(taglia, cut);
}

void TstClipboardFiles::roundTripThroughTheClipboard() {
    QVERIFY(ClipboardCopyFiles({"/tmp/uno.txt", "/tmp/due"}));
    // What another program reads off the clipboard.
    const QMimeData *d = QGuiApplication::clipboard()->mimeData();
    // The clipboard owns this object, so unlike the results of DatiFile it is not deleted here.
    QVERIFY(d->hasFormat(kMimeGnomeCopiedFiles));
    QCOMPARE(d->urls().size(), 2);
    // The old item must be gone after the paste: the list is replaced, not added to.
    QStringList files{"untouched"};
    bool taglia = true;
    QCOMPARE(ClipboardPasteFiles(files, &taglia), 2);
    QCOMPARE(files, (QStringList{"/tmp/uno.txt", "/tmp/due"}));
    QVERIFY(!taglia);
    // Only text on the clipboard: nothing to paste, the list stays.
    QGuiApplication::clipboard()->setText("just text");
    // The flag is optional and left out here. A return of 0 goes with an untouched list, so
    // callers have to look at the count.
    QCOMPARE(ClipboardPasteFiles(files), 0);
    QCOMPARE(files, (QStringList{"/tmp/uno.txt", "/tmp/due"}));
    // Once empty paths are dropped nothing is left to copy, and that is reported as a failure.
    QVERIFY(!ClipboardCopyFiles({""}));
}

// The clipboard belongs to QGuiApplication, so this test cannot use the main without a GUI.
QTEST_MAIN(TstClipboardFiles)
#include "tst_clipboard_files.moc"
