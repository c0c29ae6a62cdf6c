/*
 * Builds small picture files with awkward contents, adds each to a page store and checks that the
 * page looks right wherever it comes out. One data-driven test picks a kind of picture, prepares
 * its bytes and the expected image, then follows the stored page through full view, thumbnail,
 * JPEG, BMP and PDF. Comparisons go through one object that keeps its scaled references between
 * calls. The PDF step runs the external pdfimages tool, which must be on the search path.
 */
#include "ScanPages.h"
#include "TestWorld.h"
#include "core/scanning/AllegaPagine.h"
#include "core/scanning/PageStore.h"
#include "core/scanning/RegoleScansione.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QtTest>

#include <map>
#include <memory>

using namespace vlt::scanning;

namespace {

// A JPEG whose orientation tag says "turn 90 degrees clockwise to show".
QByteArray withExifOrientation(const QByteArray &jpeg, quint16 orientation) {
    // Little-endian TIFF header; the 8 is the offset of the directory that follows at once.
    // Lengths are passed explicitly because the literals hold zero bytes, at which a plain C
    // string would stop.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff += QByteArray("\x01\0", 2);                   // one entry
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8); // Orientation, SHORT, 1
    tiff += char(orientation & 0xFF);
    tiff += char(orientation >> 8);
    // A SHORT fills only half of the entry's four-byte value field, so two zero bytes pad it.
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next directory
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    // The segment length is big-endian, unlike the TIFF data, and counts its own two bytes: 6 + 26
    // bytes of body give 34, written as 00 22.
    app1 += char((body.size() + 2) >> 8);
    app1 += char((body.size() + 2) & 0xFF);
    // The segment goes in right after the two-byte start marker, ahead of the JPEG's other
    // segments.
    return jpeg.left(2) + app1 + body + jpeg.mid(2);
}

// A GIF of four colours, the first transparent, its codes kept at three
// bits by a clear code before the table would grow.
QByteArray transparentGif(const QImage &indexed) {
    QByteArray g("GIF89a", 6);
    auto le16 = [&](int v) {
        g += char(v & 0xFF);
        g += char(v >> 8);
    };
    le16(indexed.width());
    le16(indexed.height());
    g += char(0x81); // a global table of 4 colours
    g += QByteArray(2, '\0');
    // Colour 0 is green, so a reader that ignored the transparency would show a green sheet, far
    // from the expected white one.
    for (QRgb c : {qRgb(0, 255, 0), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 0)}) {
        g += char(qRed(c));
        g += char(qGreen(c));
        g += char(qBlue(c));
    }
    g += QByteArray("\x21\xF9\x04\x01\0\0\0\0", 8); // colour 0 is transparent
    g += ',';
    le16(0);
    le16(0);
    le16(indexed.width());
    le16(indexed.height());
    g += char(0);
    g += char(2); // the smallest code size
    QByteArray data;
    quint32 acc = 0;
    int bits = 0;
    // Packs three-bit codes lowest bits first. At most 7 bits wait between calls, so one call
    // completes at most one byte: after codes 4, 0, 0 the byte 04 is out and one bit is left.
    auto put = [&](int code) {
        acc |= quint32(code) << bits;
        for (bits += 3; bits >= 8; bits -= 8, acc >>= 8)
            data += char(acc & 0xFF);
    };
    int run = 0;
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x) {
            // Code 4 clears the table. The first pixel after it adds no entry and the second adds
            // only entry 6, so codes never need a fourth bit; each pair of pixels costs 9 bits.
            if (run++ % 2 == 0)
                put(4);
            put(indexed.pixelIndex(x, y));
        }
    // Code 5 ends the data; the bits still waiting are then flushed as a last, zero-padded byte.
    put(5);
    if (bits > 0)
        data += char(acc & 0xFF);
    // A block's length must fit in one byte, so 600 bytes would go out as 255, 255 and 90. The
    // zero-length block after the loop closes the list.
    for (int i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        g += char(block.size());
        g += block;
    }
    g += char(0);
    g += ';';
    return g;
}

// Mean grey difference of a picture to the expected one, both brought to a
// small size first. The expected picture is scaled once for each size: an
// A4 page's would otherwise be converted whole for every comparison.
class Unlike {
public:
    explicit Unlike(const QImage &expected) : m_expected(expected) {}
    double operator()(const QImage &a) {
        // Width becomes 120 and height keeps the proportion, so 4961 x 7016 gives 120 x 169. qMax
        // avoids dividing by zero on a null picture.
        const QImage sa = a.scaled(120, 120 * a.height() / qMax(1, a.width()));
        QImage &b = m_scaled[{sa.width(), sa.height()}];
        // The map lookup creates a null image for a new size, which marks it as not yet scaled.
        if (b.isNull())
            b = m_expected.scaled(sa.size());
        return difference(sa, b);
    }

private:
    QImage m_expected;
    std::map<std::pair<int, int>, QImage> m_scaled;
};
} // namespace

// Pictures of every kind and size taken as pages, shown and attached.
class TstScanningPictures : public QObject {
    Q_OBJECT
    std::unique_ptr<TestWorld> world;

    QString pagesFolder() const { return world->file(QStringLiteral("obtemp")); }

private slots:
    // Qt Test calls this before each data row, so no row sees the pages or output files of
    // another.
    void init() { world = std::make_unique<TestWorld>(); }
    void cleanup() { world.reset(); }

    // The kind selects a branch in the test; the name only sets the source file's suffix, which in
    // two rows contradicts the contents.
    void addedPictureEverywhere_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("JPEG with bytes after its end") << "trailing"
                                                       << "Foto.jpg";
        QTest::newRow("JPEG turned by its orientation tag") << "exif"
                                                            << "Foto.jpg";
        QTest::newRow("transparent PNG") << "alpha"
                                         << "Firma.png";
        QTest::newRow("transparent GIF") << "gif"
                                         << "Firma.gif";
        QTest::newRow("JPEG named .bmp") << "jpeg"
                                         << "Lettera.bmp";
        QTest::newRow("PNG named .jpg") << "png"
                                        << "Lettera.jpg";
        QTest::newRow("A4 at 600 dpi") << "a4"
                                       << "Pagina.jpg";
    }
    void addedPictureEverywhere() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        const QImage base = page(60, 240, 320);
        QImage expected = base;
        // A non-empty embedded value means the PDF must contain exactly these JPEG bytes; it stays
        // empty for the other kinds, which skips that check.
        QByteArray bytes, embedded;
        auto encode = [](const QImage &im, const char *format) {
            QByteArray b;
            QBuffer buffer(&b);
            buffer.open(QIODevice::WriteOnly);
            im.save(&buffer, format, 92);
            return b;
        };
        // Black text on a transparent sheet.
        QImage ink(base.size(), QImage::Format_ARGB32);
        ink.fill(Qt::transparent);
        QImage indexed(base.size(), QImage::Format_Indexed8);
        // Four colours make indexes 0 to 3 valid for setPixel. Only the indexes are used later, as
        // transparentGif writes its own colour table.
        indexed.setColorCount(4);
        indexed.fill(0);
        for (int y = 0; y < base.height(); ++y)
            for (int x = 0; x < base.width(); ++x)
                if (qGray(base.pixel(x, y)) < 20) {
                    ink.setPixel(x, y, qRgba(0, 0, 0, 255));
                    indexed.setPixel(x, y, 1);
                }
        if (kind == "trailing") {
            embedded = encode(base, "jpg");
            bytes = embedded + QByteArray(3000, '\x5A');
        } else if (kind == "exif") {
            bytes = withExifOrientation(encode(base, "jpg"), 6);
            // Orientation 6 asks for a clockwise quarter turn, so expected width and height are
            // swapped.
            expected = base.transformed(QTransform().rotate(90));
        } else if (kind == "alpha" || kind == "gif") {
            bytes = kind == "gif" ? transparentGif(indexed) : encode(ink, "png");
            expected = QImage(base.size(), QImage::Format_RGB32);
            expected.fill(Qt::white);
            // Drawn from ink, not base, because the threshold of 20 dropped the lighter greys from
            // both transparent pictures.
            QPainter(&expected).drawImage(0, 0, ink);
        } else if (kind == "a4") {
            // 210 x 297 mm at 600 dots per inch, rounded to whole pixels.
            expected = base.scaled(4961, 7016);
            embedded = bytes = encode(expected, "jpg");
        } else {
            bytes = encode(base, kind == "png" ? "png" : "jpg");
            if (kind == "jpeg")
                embedded = bytes;
        }
        const QString source = world->write(QStringLiteral("src/") + name, bytes);
        PageStore store(pagesFolder());
        PageStore::AddError error;
        QVERIFY2(!store.addFromFile(source, &error).isEmpty(), qPrintable(error.description));
        Unlike unlike(expected);
        // The null test comes first because the proportion divides by the height. The 0.02 leaves
        // room for rounding in small pictures: 98 x 139 gives 0.705 where A4 has 0.707. A picture
        // left unturned fails here.
        const auto check = [&](const QImage &shown, const char *what, double most) {
            QVERIFY2(!shown.isNull(), what);
            QVERIFY2(qAbs(double(shown.width()) / shown.height() -
                          double(expected.width()) / expected.height()) < 0.02,
                     what);
            const double d = unlike(shown);
            QVERIFY2(d < most, qPrintable(QString::fromLatin1(what) + " " + QString::number(d)));
        };
        // Read once: an A4 page at 600 dpi takes about a second to decode.
        const QImage shown = store.picture(0);
        check(shown, "page view", 6);
        QCOMPARE(shown.size(), expected.size());
        // The limit is looser than for the full view, since strong reduction blurs thin strokes.
        check(ReadPagePicture(store.path(0), QSize(111, 139)), "thumbnail", 12);

        const QString folder = world->file(QStringLiteral("entry"));
        QDir().mkpath(folder);
        const ContestoAllegato where{folder, world->file("work"), QStringLiteral(VELTRONA_BIN_DIR)};
        for (auto [formato, format] : {std::pair{FormatoAllegato::JPEG, QByteArray("jpeg")},
                                       std::pair{FormatoAllegato::BMP, QByteArray("bmp")}}) {
            const EsitoAllegaPagine e =
                AllegaPagine(store, 0, formato, QStringLiteral("Allegato"), {}, where);
            QVERIFY(e.ok && e.messages.isEmpty());
            QImageReader written(e.percorso);
            QCOMPARE(written.format(), format);
            check(written.read(), format.constData(), 6);
        }
        const EsitoAllegaPagine e =
            AllegaPagine(store, 0, FormatoAllegato::PDF, QStringLiteral("Allegato"), {}, where);
        QVERIFY2(e.ok && e.messages.isEmpty(),
                 e.messages.isEmpty() ? "" : qPrintable(e.messages.first().text));
        if (!embedded.isEmpty()) { // a JPEG goes in byte for byte, without what followed it
            QFile pdf(e.percorso);
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            QVERIFY(pdf.readAll().contains(embedded));
        }
        QProcess images;
        images.start(QStringLiteral("pdfimages"), {"-j", e.percorso, world->file("img")});
        QVERIFY(images.waitForFinished(60000));
        const QStringList out = QDir(world->path()).entryList({"img-*"}, QDir::Files, QDir::Name);
        // pdfimages also extracts a transparency mask as a separate file, so a single file shows
        // that the picture was flattened.
        QCOMPARE(out.size(), 1);
        const QImage placed(world->file(out.first()));
        // The extracted image is the stored one, not a rendered page, so its size shows that no
        // pixels were lost and any turn was applied to the pixels themselves.
        QCOMPARE(placed.size(), expected.size());
        check(placed, "PDF", 6);
        // The attachments must leave no temporary files behind, and the page must still be in the
        // store.
        QVERIFY(QDir(world->file("work")).entryList(QDir::Files).isEmpty());
        QCOMPARE(store.count(), 1);
    }
};

// The class is declared in a .cpp, so its moc output has to be included here for the Q_OBJECT
// members to be defined.
QTEST_MAIN(TstScanningPictures)
#include "tst_scanning_pictures.moc"
