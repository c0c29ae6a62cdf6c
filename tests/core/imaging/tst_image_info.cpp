// Image sizes read from file headers, lying and truncated files included.

#include "JpegFixtures.h"
#include "TestWorld.h"
#include "core/imaging/ImageInfo.h"

#include <QImage>
#include <QtTest>

using namespace vlt::imaging;

namespace {

// A PNG signature and an IHDR chunk, 8 + 25 = 33 bytes. Sizes are big-endian and only their two
// low bytes are set; chunk length, chunk name and checksum stay 0, so these rows pass only while
// the reader ignores them.
QByteArray png(int w, int h, int depth, int colourType) {
    QByteArray b(33, '\0');
    b.replace(0, 8, QByteArray("\x89PNG\r\n\x1a\n", 8));
    b[18] = char(w >> 8);
    b[19] = char(w);
    b[22] = char(h >> 8);
    b[23] = char(h);
    b[24] = char(depth);
    b[25] = char(colourType);
    return b;
}

// Sizes are little-endian here, unlike PNG and JPEG. The low three bits of flags hold the bit
// depth less one: F7 gives 7 + 1 = 8, and 80 gives 0 + 1 = 1.
QByteArray gif(int w, int h, int flags) {
    QByteArray b("GIF89a");
    b += char(w & 0xFF);
    b += char(w >> 8);
    b += char(h & 0xFF);
    b += char(h >> 8);
    b += char(flags);
    b += QByteArray(8, '\0');
    return b;
}

// A 14-byte file header and a 40-byte info header, without pixels. The same ppm goes into the
// horizontal (38) and vertical (42) resolution.
QByteArray bmp(int w, int h, int bits, int ppm) {
    QByteArray b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    auto put32 = [&](int at, int v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = char(bits);
    put32(38, ppm);
    put32(42, ppm);
    return b;
}

// SOI, an application segment of length 16, then a frame header.
QByteArray jpeg(int marker, int w, int h, int components, const QByteArray &before = {}) {
    // The explicit length 20 keeps the zero bytes inside the literal. The segment length 16 counts
    // its own two bytes, so the frame header starts at 2 + 2 + 16 = 20, after whatever stands in
    // before.
    QByteArray b =
        before + QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
    b += imaging_fixtures::frameHeader(marker, w, h, components);
    return b;
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name and is not run as a test
// itself.
class TestImageInfo : public QObject {
    Q_OBJECT
private slots:
    void readImageInfo_data();
    void readImageInfo();
    void readImageInfoClearsBeforeReading();
    void missingFileIsReported();
    void bitmapInformation();
    void bitmapWithoutResolutionKeepsPreviousSizes();
    void bitmapInformationRefusesOtherFormats_data();
    void bitmapInformationRefusesOtherFormats();
    void unisciByte();
};

void TestImageInfo::readImageInfo_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bits");

    // Bits are depth times channels: 8 x 3 = 24 here, 16 x 4 = 64 in the next row. The palette row
    // expects 8 although its depth is 4, and an unknown colour type drops the sizes as well.
    QTest::newRow("png rgb 8") << png(100, 50, 8, 2) << 100 << 50 << 24;
    QTest::newRow("png rgba 16") << png(300, 2, 16, 6) << 300 << 2 << 64;
    QTest::newRow("png grey 1") << png(7, 9, 1, 0) << 7 << 9 << 1;
    QTest::newRow("png palette") << png(7, 9, 4, 3) << 7 << 9 << 8;
    QTest::newRow("png grey alpha") << png(7, 9, 8, 4) << 7 << 9 << 16;
    QTest::newRow("png unknown colour type") << png(7, 9, 8, 5) << 0 << 0 << 0;
    // Only the two low bytes of the 32-bit fields are read.
    QTest::newRow("png over 65535 wide") << [] {
        QByteArray b = png(0, 10, 8, 2);
        // The width field becomes 00 01 00 05, which is 65541; without its high bytes 5 remains.
        b[17] = 1;
        b[18] = 0;
        b[19] = 5;
        return b;
    }() << 5 << 10 << 24;
    QTest::newRow("gif F7") << gif(640, 480, 0xF7) << 640 << 480 << 8;
    QTest::newRow("gif 80") << gif(3, 4, 0x80) << 3 << 4 << 1;
    QTest::newRow("bmp") << bmp(794, 1123, 24, 3780) << 794 << 1123 << 24;
    QTest::newRow("jpeg baseline after app segment") << jpeg(0xC0, 2480, 3508, 3) << 2480 << 3508 << 24;
    QTest::newRow("jpeg progressive") << jpeg(0xC2, 40, 30, 3) << 40 << 30 << 24;
    QTest::newRow("jpeg grey") << jpeg(0xC0, 40, 30, 1) << 40 << 30 << 8;
    QTest::newRow("jpeg behind other bytes") << jpeg(0xC1, 12, 13, 4, "junk") << 12 << 13 << 32;
    // Huffman tables (C4) are no frame; the walk skips them to the frame.
    QTest::newRow("jpeg DHT before frame") << [] {
        QByteArray b = jpeg(0xC0, 21, 22, 3);
        // Offset 20 is the end of the application segment. The table's length 4 covers itself and
        // two bytes, so the walk lands exactly on the frame marker.
        b.insert(20, QByteArray("\xFF\xC4\x00\x04\x00\x00", 6));
        return b;
    }() << 21 << 22 << 24;
    QTest::newRow("jpeg without frame")
        << QByteArray("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xD9", 10) << 0 << 0 << 0;
    QTest::newRow("jpeg segment length beyond the file")
        << QByteArray("\xFF\xD8\xFF\xE0\xFF\xF0\x00", 7) << 0 << 0 << 0;
    QTest::newRow("jpeg frame past 65525") << [] {
        QByteArray b = QByteArray("\xFF\xD8\xFF\xE0", 4) + char(0xFF) + char(0xFE);
        // 4 + 2 + 65530 bytes precede the frame marker, so it sits at offset 65536 and its 16 x 16
        // size must not be reported.
        b += QByteArray(65530, '\0');
        b += QByteArray("\xFF\xC0\x00\x11\x08\x00\x10\x00\x10\x03", 10);
        return b;
    }() << 0 << 0 << 0;
    // Bytes past the end read as 0: what the header holds is used, no more.
    QTest::newRow("truncated png") << png(100, 50, 8, 2).left(20) << 100 << 0 << 0;
    // 20 bytes of lead-in and 7 of the frame: a JPEG frame stores height before width, so the
    // height survives the cut while width and components read as 0.
    QTest::newRow("truncated jpeg frame") << jpeg(0xC0, 2480, 3508, 3).left(27) << 0 << 3508 << 0;
    QTest::newRow("empty file") << QByteArray() << 0 << 0 << 0;
    QTest::newRow("text file") << QByteArray("hello, world") << 0 << 0 << 0;
}

void TestImageInfo::readImageInfo() {
    QFETCH(QByteArray, content);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bits);
    TestWorld world;
    const QString path = world.write(QStringLiteral("image.bin"), content);
    InformazioniImmagine info;
    ImagingMessages messages;
    // Unknown, empty and truncated content also counts as a successful read without messages; only
    // the zeros tell the caller.
    QVERIFY(ReadImageInfo(path, info, &messages));
    QVERIFY(messages.isEmpty());
    // Sizes are centimetres at a fixed 72 dots per inch: 100 pixels give about 3.53. The bmp row
    // stores 3780 dots per metre and is still measured this way.
    QCOMPARE(info.LarghezzaImmagine, width / 72.0 * 2.54);
    QCOMPARE(info.AltezzaImmagine, height / 72.0 * 2.54);
    QCOMPARE(int(info.BitPerPixelImmagine), bits);
}

void TestImageInfo::readImageInfoClearsBeforeReading() {
    TestWorld world;
    // Non-zero starting values show that old results are overwritten even when no format is
    // recognised.
    InformazioniImmagine info{9, 9, 9};
    QVERIFY(ReadImageInfo(world.write(QStringLiteral("x.txt"), "nothing"), info));
    QCOMPARE(info.LarghezzaImmagine, 0.0);
    QCOMPARE(info.AltezzaImmagine, 0.0);
    QCOMPARE(int(info.BitPerPixelImmagine), 0);
}

void TestImageInfo::missingFileIsReported() {
    TestWorld world;
    InformazioniImmagine info{9, 9, 9};
    ImagingMessages messages;
    QVERIFY(!ReadImageInfo(world.file(QStringLiteral("none.png")), info, &messages));
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].isStandardError());
    QVERIFY(messages[0].text.startsWith(QLatin1String("ReadImageInfo \rErr = 53  ")));
    // The width is cleared even though the file could not be opened, unlike BitmapInformation,
    // which keeps the old sizes on failure.
    QCOMPARE(info.LarghezzaImmagine, 0.0);
}

void TestImageInfo::bitmapInformation() {
    TestWorld world;
    QImage image(794, 1123, QImage::Format_RGB888);
    image.fill(Qt::white);
    image.setDotsPerMeterX(3780);
    // The two resolutions differ so that swapped axes would show: 794 pixels at 3780 give about
    // 21.0 cm, 1123 at 1890 about 59.4 cm.
    image.setDotsPerMeterY(1890);
    const QString path = world.file(QStringLiteral("page.bmp"));
    QVERIFY(image.save(path, "BMP"));
    InformazioniImmagine info;
    info.BitPerPixelImmagine = 7;
    QVERIFY(BitmapInformation(path, info));
    QCOMPARE(info.LarghezzaImmagine, 100.0 / 3780 * 794);
    QCOMPARE(info.AltezzaImmagine, 100.0 / 1890 * 1123);
    // BitmapInformation fills in the sizes only; the caller's bit depth stays.
    QCOMPARE(int(info.BitPerPixelImmagine), 7);
}

void TestImageInfo::bitmapWithoutResolutionKeepsPreviousSizes() {
    TestWorld world;
    QImage image(10, 10, QImage::Format_RGB888);
    image.fill(Qt::black);
    const QString path = world.file(QStringLiteral("nores.bmp"));
    QVERIFY(image.save(path, "BMP"));
    QFile f(path);
    // ReadWrite keeps the saved picture, where WriteOnly alone would truncate it. The 8 zero bytes
    // cover both resolution fields, 38 to 45, and closing flushes them before the file is read
    // again.
    QVERIFY(f.open(QIODevice::ReadWrite));
    f.seek(38);
    f.write(QByteArray(8, '\0'));
    f.close();

    InformazioniImmagine info{1.5, 2.5, 8};
    ImagingMessages messages;
    QVERIFY(!BitmapInformation(path, info, &messages));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("BitmapInformation \rErr = 11  Division by zero"));
    QCOMPARE(info.LarghezzaImmagine, 1.5);
    QCOMPARE(info.AltezzaImmagine, 2.5);

    // Emptied so that the count below belongs to the second call alone. A file that merely starts
    // with BM must fail too and keep the sizes.
    messages.clear();
    QVERIFY(!BitmapInformation(world.write(QStringLiteral("bad.bmp"), "BMnot a picture"), info, &messages));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(info.LarghezzaImmagine, 1.5);
}

// Another format's bytes are no bitmap header: refused, the sizes kept.
void TestImageInfo::bitmapInformationRefusesOtherFormats_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("JPEG") << QByteArray("jpg");
    QTest::newRow("PNG") << QByteArray("png");
    QTest::newRow("GIF") << QByteArray("gif");
}

void TestImageInfo::bitmapInformationRefusesOtherFormats() {
    QFETCH(QByteArray, format);
    TestWorld world;
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(Qt::gray);
    // The name ends in .bmp for every format, so the refusal has to come from the content.
    const QString path = world.file(QStringLiteral("page.bmp"));
    if (format == "gif") {
        // Qt has no GIF writer, so the header is made by hand. The padding makes the file longer
        // than a 54-byte bitmap header, so shortness cannot be the cause of the refusal.
        world.write(QStringLiteral("page.bmp"), gif(40, 30, 0xF7) + QByteArray(300, '\0'));
    } else {
        QVERIFY(image.save(path, format.constData()));
    }
    InformazioniImmagine info{1.5, 2.5, 8};
    ImagingMessages messages;
    QVERIFY(!BitmapInformation(path, info, &messages));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("BitmapInformation \rErr = 481  Invalid picture"));
    QCOMPARE(info.LarghezzaImmagine, 1.5);
    QCOMPARE(info.AltezzaImmagine, 2.5);
}

void TestImageInfo::unisciByte() {
    // The low byte comes first: 0x34 + 0x12 * 256 = 0x1234. Two full bytes must give 65535, not a
    // negative 16-bit value.
    QCOMPARE(UnisciByte(0x34, 0x12), 0x1234);
    QCOMPARE(UnisciByte(255, 255), 65535);
}

// QImage works without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(TestImageInfo)
#include "tst_image_info.moc"
