// The JPEG writer: the file the PDF writer expects, the picture upright in
// its true colours, and failures that leave an existing file as it was.

#include "TestWorld.h"
#include "core/imaging/DIBSection.h"
#include "core/imaging/SaveJPG.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace vlt::imaging;

namespace {

// Gives each quarter its own flat colour: red top left, green bottom left, blue top right, near
// white bottom right. A flip, a mirror or swapped channels therefore moves a colour to a wrong
// place. At width 1, w / 2 is 0, so the single column takes the right-hand colours, blue over
// white.
QImage quarters(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y,
                         x < w / 2 ? (y < h / 2 ? qRgb(220, 30, 30) : qRgb(30, 200, 40))
                                   : (y < h / 2 ? qRgb(20, 40, 210) : qRgb(240, 240, 240)));
    return img;
}

// The worst single channel counts, not an average. The loops follow a's size, so b must be at
// least as large.
int maxDifference(const QImage &a, const QImage &b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// The frame header's marker and component count, as the PDF writer reads them.
QPair<int, int> frame(const QByteArray &jpg) {
    // Starts after the two bytes FF D8. The bound i + 9 keeps every read inside the array,
    // including the component count.
    for (qsizetype i = 2; i + 9 < jpg.size();) {
        const int m = std::uint8_t(jpg[i + 1]);
        // C4 is the marker of the Huffman tables, so the range ends at C3. The count lies 9 bytes
        // after the FF: marker 2, length 2, precision 1, height 2, width 2.
        if (m >= 0xC0 && m <= 0xC3)
            return {m, std::uint8_t(jpg[i + 9])};
        // A segment's length is big-endian and counts its own two bytes but not the marker, hence
        // the extra 2.
        i += 2 + (std::uint8_t(jpg[i + 2]) << 8 | std::uint8_t(jpg[i + 3]));
    }
    // No frame header found: -1 equals no marker, so the caller's comparison fails.
    return {-1, 0};
}

// A file that cannot be opened reads as empty, which fails the callers' checks for a JPEG start or
// known content.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSaveJpg : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the slot ending in _data first, then runs its partner once for each row.
    void writesBaselineUprightTrueColours_data();
    void writesBaselineUprightTrueColours();
    void qualityReachesTheEncoder();
    void replacingKeepsPermissionsAndTimes();
    void failedWriteKeepsTheExistingFile();
    void readOnlyFileIsRefused();
    void failures_data();
    void failures();
};

void TestSaveJpg::writesBaselineUprightTrueColours_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("quality");
    // The largest channel difference allowed at a corner, wider at quality 80, where more detail
    // is rounded away.
    QTest::addColumn<int>("tolerance");
    // Widths 1 and 5 leave fill bytes at the end of each row; 4 and 64 none.
    QTest::newRow("width 1") << 1 << 40 << 100 << 40;
    QTest::newRow("width 4") << 4 << 4 << 100 << 40;
    QTest::newRow("width 5") << 5 << 7 << 100 << 40;
    QTest::newRow("64 x 48 at 100") << 64 << 48 << 100 << 40;
    QTest::newRow("64 x 48 at 80") << 64 << 48 << 80 << 60;
    // Neither 61 nor 33 is a multiple of 8, so the encoder has to fill up blocks at the right and
    // bottom edges.
    QTest::newRow("odd 61 x 33 at 80") << 61 << 33 << 80 << 60;
}

void TestSaveJpg::writesBaselineUprightTrueColours() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, quality);
    QFETCH(int, tolerance);
    TestWorld world;
    const QImage source = quarters(width, height);
    cDIBSection dib;
    dib.CreateFromPicture(source);
    const QString path = world.file(QStringLiteral("page.jpg"));
    ImagingMessages messages;
    QVERIFY(SaveJPG(dib, path, quality, &messages));
    QVERIFY(messages.isEmpty());
    const QByteArray jpg = readAll(path);
    QVERIFY(jpg.size() >= 250);
    QVERIFY(jpg.startsWith("\xFF\xD8\xFF\xE0"));
    // The identifier follows FF D8, the APP0 marker and its length, two bytes each. The 5 is given
    // because its closing zero would otherwise end the literal early.
    QCOMPARE(jpg.mid(6, 5), QByteArray("JFIF\0", 5));
    QVERIFY(jpg.endsWith("\xFF\xD9"));
    QCOMPARE(frame(jpg), qMakePair(0xC0, 3));
    const QImage back(path);
    // Equal sizes are settled first, as the corner reads below use the source's coordinates on
    // both pictures.
    QCOMPARE(back.size(), source.size());
    // Averages away the edges between quarters, where JPEG blurs colour.
    QVERIFY2(maxDifference(source.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                           back.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)) < 12,
             "colours");
    // On a narrower picture the corners lie too close to another colour to keep their own, so only
    // the average is checked there.
    if (width >= 4 && height >= 4) {
        const QPoint corners[] = {{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}};
        for (const QPoint p : corners) {
            const QRgb a = source.pixel(p), b = back.pixel(p);
            QVERIFY2(std::abs(qRed(a) - qRed(b)) < tolerance && std::abs(qBlue(a) - qBlue(b)) < tolerance &&
                         std::abs(qGreen(a) - qGreen(b)) < tolerance,
                     qPrintable(QStringLiteral("corner %1,%2").arg(p.x()).arg(p.y())));
        }
    }
}

// The same picture must grow with each step of quality. Were the value ignored, the second file
// would equal the first and the strict comparison would fail.
void TestSaveJpg::qualityReachesTheEncoder() {
    TestWorld world;
    // Busy pixels on purpose: flat areas compress to almost nothing at any quality and would hide
    // the difference.
    QImage noisy(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            noisy.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
    cDIBSection dib;
    dib.CreateFromPicture(noisy);
    qint64 previous = 0;
    for (const int q : {1, 50, 80, 100}) {
        const QString path = world.file(QStringLiteral("q%1.jpg").arg(q));
        QVERIFY(SaveJPG(dib, path, q));
        const qint64 size = QFileInfo(path).size();
        QVERIFY2(size > previous, qPrintable(QStringLiteral("quality %1: %2 bytes").arg(q).arg(size)));
        previous = size;
    }
}

// Gives an old file a date in the past and narrow permissions, then saves over it: the content
// must be new, the rest as before.
void TestSaveJpg::replacingKeepsPermissionsAndTimes() {
    TestWorld world;
    const QString path = world.write(QStringLiteral("old.jpg"), "old content");
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadWrite));
    const QDateTime when(QDate(2020, 1, 2), QTime(3, 4, 5));
    QVERIFY(old.setFileTime(when, QFileDevice::FileModificationTime));
    // A day apart from the modification time, so that exchanging the two would show.
    QVERIFY(old.setFileTime(when.addDays(1), QFileDevice::FileAccessTime));
    old.close();
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, permissions));

    cDIBSection dib;
    dib.CreateFromPicture(quarters(40, 30));
    QVERIFY(SaveJPG(dib, path, 80));
    const QFileInfo after(path);
    // The times are compared before readAll opens the file, since reading may itself move the
    // access time.
    QCOMPARE(after.lastModified(), when);
    QCOMPARE(after.lastRead(), when.addDays(1));
    QVERIFY(readAll(path).startsWith("\xFF\xD8"));
    // The mask leaves out Qt's "user" bits (0x0700), which describe the current user's rights and
    // were not part of what was set.
    QCOMPARE(after.permissions() & 0x7077, permissions); // owner, group, others
    // Just the one name: no temporary file stays beside it.
    QCOMPARE(QDir(world.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.jpg")});
}

void TestSaveJpg::failedWriteKeepsTheExistingFile() {
    // A file size limit makes the disk "full" for this process.
    TestWorld world;
    const QString path = world.write(QStringLiteral("page.jpg"), "the page scanned before");
    // At quality 100 such noise needs far more than the 4096 bytes allowed below, so the write is
    // sure to break off.
    QImage noisy(300, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            noisy.setPixel(x, y, qRgb((x * 31 + y * 17) % 256, (x * y) % 256, (x ^ y) % 256));
    cDIBSection dib;
    dib.CreateFromPicture(noisy);

    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write return an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered; with the hard one untouched, the old value can be set again
    // without privileges.
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    ImagingMessages messages;
    // The result is kept and the limit restored before any check, because a failing QVERIFY leaves
    // the function at once and the limit would stay for the following tests.
    const bool saved = SaveJPG(dib, path, 100, &messages);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!saved);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].text.startsWith(QLatin1String("SaveJPG \rErr = 26001  Failed to save to JPG ")),
             qPrintable(messages[0].text));
    QCOMPARE(readAll(path), QByteArray("the page scanned before"));
    QCOMPARE(QDir(world.path()).entryList(QDir::Files), QStringList{QStringLiteral("page.jpg")});
}

// A read-only file is not replaced, also for a user (root) whom the system
// would let write it.
void TestSaveJpg::readOnlyFileIsRefused() {
    TestWorld world;
    const QString path = world.write(QStringLiteral("page.jpg"), "the page scanned before");
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // The folder stays writable, so replacing the file by a rename would still be possible: the
    // refusal must come from the file's own permissions.
    QVERIFY(QFile::setPermissions(path, readOnly));
    cDIBSection dib;
    dib.CreateFromPicture(quarters(8, 8));
    ImagingMessages messages;
    QVERIFY(!SaveJPG(dib, path, 80, &messages));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("SaveJPG \rErr = 70  Permission denied"));
    QCOMPARE(readAll(path), QByteArray("the page scanned before"));
    QCOMPARE(QFileInfo(path).permissions() & 0x7077, readOnly); // owner, group, others
    QCOMPARE(QDir(world.path()).entryList(QDir::Files), QStringList{QStringLiteral("page.jpg")});
}

void TestSaveJpg::failures_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing folder") << "missing/page.jpg" << true << "SaveJPG \rErr = 75  ";
    QTest::newRow("a folder in the way") << "folder" << true << "SaveJPG \rErr = 75  ";
    // /proc takes no new files, even from root, so the row holds for every user.
    QTest::newRow("read-only place") << "/proc/veltrona-page.jpg" << true << "SaveJPG \rErr = 75  ";
    // The DIB is never given a picture, and the save must report that without creating the file.
    QTest::newRow("no picture") << "empty.jpg" << false << "SaveJPG \rErr = 91  ";
}

void TestSaveJpg::failures() {
    QFETCH(QString, target);
    QFETCH(bool, picture);
    QFETCH(QString, message);
    TestWorld world;
    QDir(world.path()).mkdir(QStringLiteral("folder"));
    // An absolute target is used as it stands; the others go below the test's own folder.
    const QString path = target.startsWith(QLatin1Char('/')) ? target : world.file(target);
    cDIBSection dib;
    if (picture)
        dib.CreateFromPicture(quarters(8, 8));
    ImagingMessages messages;
    QVERIFY(!SaveJPG(dib, path, 80, &messages));
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].text.startsWith(message), qPrintable(messages[0].text));
    QVERIFY(messages[0].isStandardError());
    // isFile and not exists, because in the row with a folder in the way the path does exist, as a
    // folder.
    QVERIFY(!QFileInfo(path).isFile());
    QCOMPARE(QDir(world.path()).entryList(QDir::Files), QStringList());
}

// No GUI application is needed: QImage reads, writes and scales without one.
QTEST_GUILESS_MAIN(TestSaveJpg)
#include "tst_save_jpg.moc"
