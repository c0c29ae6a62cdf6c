// The in-memory picture: its row layout, copies in and out, and the
// resample's edge rules.

#include "core/imaging/DIBSection.h"

#include <QtTest>

using namespace vlt::imaging;

namespace {

// A picture whose pixel (x, y), y from the top, holds (x, y, x + y) as RGB.
QImage numbered(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x, y, x + y));
    return img;
}

// Blue, green, red of pixel (x, row) with rows in memory order (bottom first).
std::array<int, 3> bgr(const cDIBSection &d, int x, int row) {
    const std::uint8_t *p = d.DIBSectionBitsPtr() + row * d.BytesPerScanLine() + 3 * x;
    return {p[0], p[1], p[2]};
}

} // namespace

class TestDibSection : public QObject {
    Q_OBJECT
private slots:
    void rowStride_data();
    void rowStride();
    void pictureIsStoredBottomUpInBgr();
    void clearUpKeepsTheSize();
    void createRefusesEmptySizes();
    void resampleSameSizeIsACopy();
    void resampleEdgeRules_data();
    void resampleEdgeRules();
    void resampleNeedsTwoByTwo();
    void randomiseBits();
    void clipboardImage();
};

void TestDibSection::rowStride_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("stride");
    QTest::newRow("1") << 1 << 4;
    QTest::newRow("3") << 3 << 12;
    QTest::newRow("4") << 4 << 12;
    QTest::newRow("5") << 5 << 16;
    QTest::newRow("2480") << 2480 << 7440;
}

void TestDibSection::rowStride() {
    QFETCH(int, width);
    QFETCH(int, stride);
    cDIBSection d;
    QVERIFY(d.Create(width, 3));
    QCOMPARE(d.BytesPerScanLine(), stride);
    QCOMPARE(d.Width(), width);
    QCOMPARE(d.Height(), 3);
}

void TestDibSection::pictureIsStoredBottomUpInBgr() {
    cDIBSection d;
    d.CreateFromPicture(numbered(5, 3));
    QCOMPARE(d.BytesPerScanLine(), 16);
    // Memory row 0 is the picture's bottom row (y = 2).
    QCOMPARE(bgr(d, 0, 0), (std::array<int, 3>{2, 2, 0}));
    QCOMPARE(bgr(d, 4, 0), (std::array<int, 3>{6, 2, 4}));
    QCOMPARE(bgr(d, 4, 2), (std::array<int, 3>{4, 0, 4}));
    // Fill bytes belong to no pixel and stay 0.
    QCOMPARE(int(d.DIBSectionBitsPtr()[15]), 0);
}

void TestDibSection::clearUpKeepsTheSize() {
    cDIBSection d;
    QVERIFY(d.Create(7, 9));
    QVERIFY(d.DIBSectionBitsPtr());
    d.ClearUp();
    QVERIFY(!d.DIBSectionBitsPtr());
    QCOMPARE(d.Width(), 7);
    QCOMPARE(d.Height(), 9);
}

void TestDibSection::createRefusesEmptySizes() {
    cDIBSection d;
    QVERIFY(!d.Create(0, 5));
    QVERIFY(!d.DIBSectionBitsPtr());
    QCOMPARE(d.Width(), 0);
    d.CreateFromPicture(QImage());
    QVERIFY(!d.DIBSectionBitsPtr());
}

void TestDibSection::resampleSameSizeIsACopy() {
    cDIBSection d;
    d.CreateFromPicture(numbered(10, 10));
    const auto copy = d.Resample(10, 10);
    QVERIFY(copy);
    QCOMPARE(
        std::memcmp(copy->DIBSectionBitsPtr(), d.DIBSectionBitsPtr(), std::size_t(d.BytesPerScanLine() * 10)),
        0);
}

void TestDibSection::resampleEdgeRules_data() {
    QTest::addColumn<int>("srcW");
    QTest::addColumn<int>("srcH");
    QTest::addColumn<int>("newW");
    QTest::addColumn<int>("newH");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("expected"); // blue, green, red
    // Source memory row r, column c holds red c, green 2 - r for 3 rows, blue c + 2 - r.
    // 3 x 3 to 2 x 2: scale 1, destination (1, 1) is source (1, 1).
    QTest::newRow("3x3 to 2x2 exact") << 3 << 3 << 2 << 2 << 1 << 1 << QList<int>{2, 1, 1};
    QTest::newRow("3x3 to 2x2 origin") << 3 << 3 << 2 << 2 << 0 << 0 << QList<int>{2, 2, 0};
    // 3 wide to 4: scale 0.5. Red between columns 0 and 1 is 0.5, which
    // rounds to the even 0; between 1 and 2 it is 1.5, which rounds to 2.
    QTest::newRow("half rounds to even, down") << 3 << 3 << 4 << 3 << 1 << 0 << QList<int>{2, 2, 0};
    QTest::newRow("half rounds to even, up") << 3 << 3 << 4 << 3 << 3 << 0 << QList<int>{4, 2, 2};
    // The last sample stays inside the source (rows 1 and 2, columns 1 and
    // 2, blue 2.5 rounding to the even 2).
    QTest::newRow("last column") << 3 << 3 << 4 << 3 << 3 << 2 << QList<int>{2, 1, 2};
}

void TestDibSection::resampleEdgeRules() {
    QFETCH(int, srcW);
    QFETCH(int, srcH);
    QFETCH(int, newW);
    QFETCH(int, newH);
    QFETCH(int, x);
    QFETCH(int, row);
    QFETCH(QList<int>, expected);
    cDIBSection d;
    d.CreateFromPicture(numbered(srcW, srcH));
    const auto out = d.Resample(newH, newW);
    QVERIFY(out);
    QCOMPARE(out->Width(), newW);
    QCOMPARE(out->Height(), newH);
    const auto got = bgr(*out, x, row);
    QCOMPARE((QList<int>{got[0], got[1], got[2]}), expected);
}

void TestDibSection::resampleNeedsTwoByTwo() {
    cDIBSection d;
    d.CreateFromPicture(numbered(1, 5));
    ImagingMessages messages;
    QVERIFY(!d.Resample(10, 3, &messages));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("Resample \rErr = 9  Subscript out of range"));
}

void TestDibSection::randomiseBits() {
    cDIBSection d;
    QVERIFY(d.Create(5, 4));
    d.RandomiseBits(false);
    bool someColour = false;
    for (int row = 0; row < 4; ++row) {
        for (int x = 0; x < 5; ++x) {
            const auto p = bgr(d, x, row);
            QCOMPARE(p[0], 0);
            someColour = someColour || p[1] || p[2];
        }
        QCOMPARE(int(d.DIBSectionBitsPtr()[row * 16 + 15]), 0);
    }
    QVERIFY(someColour);
    d.RandomiseBits(true);
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 5; ++x) {
            const auto p = bgr(d, x, row);
            QVERIFY(p[0] == p[1] && p[1] == p[2]);
        }
}

void TestDibSection::clipboardImage() {
    const QImage source = numbered(6, 4);
    cDIBSection d;
    d.CreateFromPicture(source);
    QCOMPARE(d.CopyToClipboard(false).convertToFormat(QImage::Format_RGB32), source);
    QVERIFY(d.CopyToClipboard(true).isNull());
}

QTEST_GUILESS_MAIN(TestDibSection)
#include "tst_dib_section.moc"
