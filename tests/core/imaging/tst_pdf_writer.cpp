// The PDF writer: the file's bytes (header, objects, lengths, cross-reference
// table, trailer), what outside readers make of it, and its refusals.

#include "JpegFixtures.h"
#include "TestWorld.h"
#include "core/imaging/DIBSection.h"
#include "core/imaging/PdfWriter.h"
#include "core/imaging/SaveJPG.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <jpeglib.h>
#include <thread>

using namespace vlt::imaging;

namespace {

// A fixed creation time makes the output repeatable: it is written as D:20260304050607, and the
// golden document can be compared byte for byte.
const QDateTime FixedClock(QDate(2026, 3, 4), QTime(5, 6, 7));

// A file that cannot be opened reads as empty, so a missing output or golden file shows up as a
// failed comparison in the caller.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ToolResult {
    // Stays -1 when the program did not start, ran past the time limit or crashed, so a test for 0
    // covers these cases too.
    int exitCode = -1;
    QString out;
};

// Runs an outside tool to its end and returns its exit code with its whole output. It blocks the
// calling thread and needs no event loop.
ToolResult run(const QString &program, const QStringList &args) {
    QProcess p;
    // Error output goes into the same text, so the warnings checkQpdf looks for are found
    // whichever channel they use, and failure messages can show them. The mode has to be set
    // before the start.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // False both for a program that could not start and for one still running after 60 seconds. In
    // the second case the destructor of p kills the process.
    if (!p.waitForFinished(60000))
        return {};
    // The exit code means something only after a normal exit, so a crash is turned into -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

// A picture with smooth areas and edges, as a scanned page has.
QImage testPicture(int w, int h) {
    // Red rises from left to right and green from top to bottom, while blue jumps between 40 and
    // 200 on squares of 40 pixels. At (45, 10) the sum is 1 + 0, which is odd, so blue is 200. The
    // ramps stay below 255, as x < w and y < h.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x / 40 + y / 40) % 2 ? 200 : 40));
    return img;
}

// Saves the test picture through the program's own SaveJPG at quality 100. An empty path reports
// failure; callers check for it before they hand the file to the writer.
QString rgbJpeg(const TestWorld &world, const QString &name, int w, int h) {
    cDIBSection dib;
    dib.CreateFromPicture(testPicture(w, h));
    const QString path = world.file(name);
    return SaveJPG(dib, path, 100) ? path : QString();
}

// Qt's encoder writes an 8-bit grey image with one component, which is what the writer must
// recognise as DeviceGray.
QString greyJpeg(const TestWorld &world, const QString &name, int w, int h) {
    const QString path = world.file(name);
    return testPicture(w, h).convertToFormat(QImage::Format_Grayscale8).save(path, "JPG", 90) ? path
                                                                                              : QString();
}

// Uses libjpeg directly to get a file with four components. Returns an empty path only if the file
// cannot be opened.
QString cmykJpeg(const TestWorld &world, const QString &name, int w, int h) {
    const QString path = world.file(name);
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return {};
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error handler must be in place before jpeg_create_compress, which can already report
    // errors through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    // The defaults are derived from in_color_space, so that field is set first. For CMYK input the
    // file keeps four components without conversion.
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(std::size_t(4 * w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // One sample is one byte, so the ramps would wrap at 256; the pictures made here are
            // at most 65 by 48.
            row[std::size_t(4 * x)] = JSAMPLE(x);
            row[std::size_t(4 * x + 1)] = JSAMPLE(y);
            row[std::size_t(4 * x + 2)] = 0;
            row[std::size_t(4 * x + 3)] = 0;
        }
        // libjpeg takes an array of row pointers; here it has one entry, and the same buffer is
        // refilled for each row.
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    // Finishing flushes the last buffered bytes and writes the end marker, so it has to come
    // before the file is closed.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    return path;
}

// A JPEG header of the given size followed by filler, for the size rules.
QByteArray fakeJpeg(int w, int h, int components, int fill = 300) {
    // Start marker first, then the frame header at offset 2. The refused-image rows rely on this
    // layout when they change byte 3 or cut off byte 0.
    QByteArray b = "\xFF\xD8" + imaging_fixtures::frameHeader(0xC0, w, h, components);
    // A comment segment. Its two length bytes are big-endian and count themselves, so the default
    // 300 is written as 01 2C and followed by 298 filler bytes.
    b += "\xFF\xFE";
    b += char(fill >> 8);
    b += char(fill & 0xFF);
    b += QByteArray(fill - 2, 'x');
    b += "\xFF\xD9";
    return b;
}

// Opens a document with the settings the tests share: portrait pages of 595 x 842 points,
// centimetres as unit, single-page layout and the outline panel shown. The settings come before
// PDFBeginDoc, which starts the first page. Title, author and font metrics are up to the caller,
// and the tests that need them set them before this call or right after it.
void startDocument(tqvPDF &pdf, const QString &path) {
    pdf.setClock([] { return FixedClock; });
    pdf.PDFFileName(path);
    pdf.PDFSetLayoutMode(0);
    pdf.PDFFormatPage(0);
    pdf.PDFOrientation(1);
    pdf.PDFSetUnit(2);
    pdf.PDFUseOutlines(true);
    pdf.PDFBeginDoc();
}

// The offsets of the cross-reference table must point at each "n 0 obj",
// startxref at "xref"; every stream's length at its bytes.
void checkStructure(const QByteArray &file) {
    // A failed check here returns from this function only. The test is marked as failed, but its
    // remaining lines still run.
    QVERIFY(file.startsWith("%PDF-1.3\r\n"));
    QVERIFY(file.endsWith("\r\n%%EOF\r\n"));
    const qsizetype sx = file.lastIndexOf("startxref\r\n");
    QVERIFY(sx > 0);
    // The number starts 11 bytes on, after "startxref" and its line end, and runs up to the next
    // carriage return.
    const qint64 xref = file.mid(sx + 11, file.indexOf('\r', sx + 11) - sx - 11).toLongLong();
    QCOMPARE(file.mid(xref, 6), QByteArray("xref\r\n"));
    const qsizetype sizeEnd = file.indexOf("\r\n", xref + 6);
    const QByteArray sizeLine = file.mid(xref + 6, sizeEnd - xref - 6);
    QVERIFY(sizeLine.startsWith("0 "));
    // The count includes entry 0. For the empty page the line is "0 8": the free entry and objects
    // 1 to 7.
    const int size = sizeLine.mid(2).toInt();
    qsizetype at = sizeEnd + 2;
    // Entry 0 is the head of the free list. Each entry is exactly 20 bytes with its line end,
    // which lets a reader reach entry k by arithmetic; object 3, for instance, lies 60 bytes after
    // the start of the table.
    QCOMPARE(file.mid(at, 20), QByteArray("0000000000 65535 f\r\n"));
    for (int k = 1; k < size; ++k) {
        const QByteArray entry = file.mid(at + 20 * k, 20);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{10} 00000 n\r\n$"))
                     .match(QString::fromLatin1(entry))
                     .hasMatch(),
                 entry.constData());
        // The first ten digits are a byte offset from the start of the file, so one byte too many
        // or too few anywhere before an object makes the next comparison fail.
        const qint64 offset = entry.left(10).toLongLong();
        const QByteArray head = QByteArray::number(k) + " 0 obj\r\n";
        QVERIFY2(file.mid(offset, head.size()) == head, head.constData());
        // Every object is followed by an empty line.
        const qsizetype end = file.indexOf("endobj\r\n", offset);
        QCOMPARE(file.mid(end + 8, 2), QByteArray("\r\n"));
    }
    // Skips the whole table; the trailer must follow with nothing in between.
    at += 20 * size;
    QCOMPARE(file.mid(at, 17), QByteArray("trailer\r\n<< /Size"));
    QVERIFY(file.indexOf("/Info 1 0 R\r\n>>\r\nstartxref\r\n", at) > 0);

    // Content streams 2k with their lengths in 2k + 1.
    const QRegularExpression stream(
        QStringLiteral("(\\d+) 0 obj\r\n<< /Length (\\d+) 0 R\r\n >>\r\nstream\r\n"));
    // Latin-1 turns each byte into one character, so positions in the matched text are also byte
    // offsets in the file, even with binary image data in it. UTF-8 decoding would shift them.
    // Image streams have a different dictionary and are not matched.
    auto it = stream.globalMatch(QString::fromLatin1(file));
    int streams = 0;
    while (it.hasNext()) {
        const auto m = it.next();
        const int s = m.captured(1).toInt();
        QCOMPARE(m.captured(2).toInt(), s + 1);
        const qsizetype start = m.capturedEnd();
        // The length counts everything from after the "stream" line up to the word "endstream".
        // For the empty page both positions are the same, and the length object holds 0.
        const qsizetype stop = file.indexOf("endstream\r\n", start);
        const QByteArray lengthObject =
            QByteArray::number(s + 1) + " 0 obj\r\n" + QByteArray::number(stop - start) + "\r\nendobj\r\n";
        QVERIFY2(file.indexOf(lengthObject) > 0, lengthObject.constData());
        ++streams;
    }
    // Without this a file in which the pattern matched nothing would pass the loop unnoticed.
    QVERIFY(streams > 0);
}

// Lets qpdf read the file as an independent parser. Both the exit code and the text are checked,
// so a file that can be read but draws a warning fails as well.
void checkQpdf(const QString &path) {
    const ToolResult r = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out));
    QVERIFY2(!r.out.contains(QLatin1String("WARNING"), Qt::CaseInsensitive), qPrintable(r.out));
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, initTestCase first; if that
// one fails, the others are not run. A slot ending in _data supplies the rows for the slot of the
// same name. The tests share no state: writers and work folders are made inside the test bodies.
class TestPdfWriter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void emptyPageHasTheBareObjects();
    void goldenDocument();
    void textIsWinAnsiAndEscaped();
    void infoAndOutlineTextsAreEscaped();
    void manyPagesOfImages();
    void imageColourSpaces_data();
    void imageColourSpaces();
    void imagePageRendersTheSourcePixels();
    void imageSizeRules();
    void refusedImages_data();
    void refusedImages();
    void drawingsPassTheCheck();
    void bookmarksAreLinked();
    void settings();
    void unfinishedOrFailedDocumentLeavesNoFile();
    void newPageWithoutEndPage();
    void writersOnWorkerThreads();
};

// Checks the tools and the font metrics up front. Otherwise a missing program would appear later
// only as exit code -1 with empty output, in many tests at once.
void TestPdfWriter::initTestCase() {
    for (const char *tool : {"qpdf", "pdfinfo", "pdfimages", "pdftotext", "pdftoppm"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                 "qpdf and poppler-utils are set-up packages (scripts/veltrona.sh)");
    QVERIFY2(QFile::exists(QStringLiteral(VELTRONA_BIN_DIR "/Helvetica.afm")),
             "the build makes the font metrics");
}

// Fixes the object numbers of the smallest document: 1 info, 2 page content, 3 its length, 4 page
// tree, 5 resources, 6 the page, 7 the catalogue. A change in the order of writing shows here
// first.
void TestPdfWriter::emptyPageHasTheBareObjects() {
    TestWorld world;
    const QString path = world.file(QStringLiteral("empty.pdf"));
    tqvPDF pdf;
    // Nothing has been created at this path. Missing metrics must not produce a message, as the
    // check after PDFEndDoc requires.
    pdf.PDFLoadAfm(world.file(QStringLiteral("no-metrics")));
    startDocument(pdf, path);
    QVERIFY(pdf.PDFEndDoc());
    QVERIFY(pdf.messages().isEmpty());
    const QByteArray file = readAll(path);
    checkStructure(file);
    // Nothing was drawn, so the content stream is empty and its length object holds 0.
    QVERIFY(file.contains("\r\n3 0 obj\r\n0\r\nendobj\r\n"));
    QVERIFY(file.contains("4 0 obj\r\n<< /Type /Pages\r\n/Count 1\r\n/Kids [\r\n6 0 R\r\n]\r\n"));
    QVERIFY(file.contains(
        "5 0 obj\r\n<< /ProcSet [ /PDF /Text /ImageC]\r\n/XObject << \r\n>>\r\n/Font << \r\n>>\r\n"));
    QVERIFY(file.contains("6 0 obj\r\n<< /Type /Page\r\n/Parent 4 0 R\r\n/MediaBox [ 0 0 595 842]\r\n"
                          "/Resources 5 0 R\r\n/Contents 2 0 R\r\n>>\r\nendobj\r\n"));
    QVERIFY(file.contains("7 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages 4 0 R\r\n/PageLayout /SinglePage\r\n"
                          "/PageMode /UseOutlines\r\n>>\r\nendobj\r\n"));
    QVERIFY(file.contains("xref\r\n0 8\r\n"));
    QVERIFY(file.contains("/CreationDate (D:20260304050607)\r\n"));
    checkQpdf(path);
}

// Compares a small document of two pages with a stored file byte for byte, so a change in number
// format, spacing or object order is noticed even where readers would accept it.
void TestPdfWriter::goldenDocument() {
    TestWorld world;
    const QString path = world.file(QStringLiteral("small.pdf"));
    tqvPDF pdf;
    // The folder with the metrics goes in through PDFPathConfiguration before PDFInit here, where
    // other tests hand it to PDFLoadAfm.
    pdf.PDFPathConfiguration(QStringLiteral(VELTRONA_BIN_DIR));
    pdf.PDFInit();
    pdf.PDFTitle(QStringLiteral("Registro"));
    startDocument(pdf, path);
    double x = 2, y = 2;
    pdf.PDFTextOut(QStringLiteral("Protocollo n. 12 del 04/03/2026"), x, y);
    pdf.PDFSetFont(0, 12, 2);
    x = 2;
    y = 3;
    pdf.PDFTextOut(QStringLiteral("Città (sede)"), x, y);
    pdf.PDFSetBookmark(QStringLiteral("Prima pagina"), 0);
    pdf.PDFEndPage();
    pdf.PDFNewPage();
    pdf.PDFDrawLineHor(1, 1, 5);
    pdf.PDFSetBorder(1);
    pdf.PDFSetAlignement(0);
    pdf.PDFCell(QStringLiteral("Centrata"), 1, 2, 8, 1);
    QVERIFY(pdf.PDFEndDoc());
    QVERIFY(pdf.messages().isEmpty());

    const QByteArray file = readAll(path);
    checkStructure(file);
    checkQpdf(path);
    const QString golden = QStringLiteral(VELTRONA_TEST_DATA_DIR "/imaging/small.pdf");
    // With this variable set, the stored file is replaced by the present output and the comparison
    // below passes by itself. Look at the difference in the stored file before keeping it. The
    // block closes g before readAll opens the same path.
    if (qEnvironmentVariableIsSet("VELTRONA_WRITE_GOLDEN")) {
        QFile g(golden);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(file);
    }
    QCOMPARE(file, readAll(golden));
}

// Follows one text from the writer's bytes to what pdftotext reads back, and checks that a
// rotation lasts for one text only.
void TestPdfWriter::textIsWinAnsiAndEscaped() {
    TestWorld world;
    const QString path = world.file(QStringLiteral("text.pdf"));
    tqvPDF pdf;
    pdf.PDFPathConfiguration(QStringLiteral(VELTRONA_BIN_DIR));
    pdf.PDFInit();
    startDocument(pdf, path);
    double x = 1, y = 1;
    const QString text = QStringLiteral("Perché (c:\\dati) € – «più»");
    pdf.PDFTextOut(text, x, y);
    // The rotation is set once. The checks below expect a Tm matrix for the next text and a plain
    // Td for the one after it.
    pdf.PDFSetRotation(90);
    x = 10;
    y = 20;
    pdf.PDFTextOut(QStringLiteral("Ruotato"), x, y);
    x = 0;
    y = 0;
    pdf.PDFTextOut(QStringLiteral("dopo"), x, y);
    QVERIFY(pdf.PDFEndDoc());
    const QByteArray file = readAll(path);
    // Accents, euro sign, dash and quotation marks become one byte each in Windows-1252, such as
    // 80 for the euro; brackets and backslashes get a backslash in front. A hex escape in C++
    // takes in every hex digit that follows, so \xAB works here because "p" is not one.
    QVERIFY(file.contains("(Perch\xE9 \\(c:\\\\dati\\) \x80 \x96 \xABpi\xF9\xBB) Tj\r\n"));
    // The first four numbers are cosine, sine, minus sine and cosine of 90 degrees. PDF counts
    // from the bottom in points: x is 10 x 72 / 2.54 = 283.46, and y is 842 - 566.93 = 275.07.
    QVERIFY(file.contains("0.00000 1.00000 -1.00000 0.00000 283.46 275.07 Tm\r\n"));
    // The next text is not rotated and starts where the rotated one ended.
    QVERIFY(file.contains(" Td\r\n/F1 10.00 Tf\r\n(dopo) Tj"));
    // One centimetre is 28.35 points, so the text at (1, 1) starts at 28.35 and 842 - 28.35 =
    // 813.65.
    QVERIFY(file.contains("q 0 g \r\nBT\r\n28.35 813.65 Td\r\n/F1 10.00 Tf\r\n"));
    checkStructure(file);
    checkQpdf(path);
    const ToolResult t = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    QCOMPARE(t.exitCode, 0);
    // run decodes with the local 8-bit encoding, so this needs a locale that matches the tool's
    // output and can hold the euro sign.
    QVERIFY2(t.out.contains(text), qPrintable(t.out));
}

// The texts have unpaired brackets on purpose: PDF strings may hold paired ones as they are, but a
// single one would end the string too early or too late and spoil the objects after it.
void TestPdfWriter::infoAndOutlineTextsAreEscaped() {
    TestWorld world;
    const QString path = world.file(QStringLiteral("info.pdf"));
    tqvPDF pdf;
    pdf.PDFLoadAfm(QStringLiteral(VELTRONA_BIN_DIR));
    pdf.PDFTitle(QStringLiteral("Fattura (bozza"));
    pdf.PDFAuthor(QStringLiteral("Ufficio\\Protocollo)"));
    startDocument(pdf, path);
    pdf.PDFSetBookmark(QStringLiteral("Allegato (1"), 0, 1);
    QVERIFY(pdf.PDFEndDoc());
    checkQpdf(path);
    const QByteArray file = readAll(path);
    QVERIFY(file.contains("/Title (Fattura \\(bozza)\r\n"));
    QVERIFY(file.contains("/Author (Ufficio\\\\Protocollo\\))\r\n"));
    QVERIFY(file.contains("<</Title (Allegato \\(1)\r\n"));
    // The reader must show the title without the added backslashes.
    const ToolResult info = run(QStringLiteral("pdfinfo"), {path});
    QVERIFY2(info.out.contains(QRegularExpression(QStringLiteral("Title:\\s+Fattura \\(bozza\n"))),
             qPrintable(info.out));
}

// Draws the same picture on six pages, one of them turned, and lets three readers confirm page
// sizes, images and text.
void TestPdfWriter::manyPagesOfImages() {
    TestWorld world;
    const QString jpg = rgbJpeg(world, QStringLiteral("page.jpg"), 120, 170);
    QVERIFY(!jpg.isEmpty());
    const QString path = world.file(QStringLiteral("pages.pdf"));
    tqvPDF pdf;
    pdf.PDFLoadAfm(QStringLiteral(VELTRONA_BIN_DIR));
    startDocument(pdf, path);
    for (int page = 1; page <= 5; ++page) {
        // A height of 0 asks the writer to work it out from the picture's proportions and hand it
        // back: 21 x 170 / 120 = 29.75.
        double w = 21, h = 0;
        pdf.PDFImage(jpg, 0, 0, w, h);
        QCOMPARE(h, 21.0 * 170 / 120);
        double x = 1, y = 1;
        pdf.PDFTextOut(QStringLiteral("Pagina %1").arg(page), x, y);
        // This branch adds one extra page, so the five rounds give six pages: rounds 1 to 3 fill
        // pages 1 to 3, page 4 has only a picture, and rounds 4 and 5 fill pages 5 and 6.
        if (page == 3) {
            // A page of its own format: only that page's media box changes.
            pdf.PDFEndPage();
            pdf.PDFOrientation(0);
            pdf.PDFNewPage();
            pdf.PDFImage(jpg, 1, 1, w, h);
            pdf.PDFEndPage();
            // The same call with 0 comes before both new pages, yet the checks expect 842 x 595
            // for page 4 and 595 x 842 for page 5. Keep this second call: it belongs to the return
            // to portrait.
            pdf.PDFOrientation(0);
            pdf.PDFNewPage();
            // The next page is already open, so the step below must not open another.
            continue;
        }
        // The last page is left open; PDFEndDoc completes it.
        if (page < 5) {
            pdf.PDFEndPage();
            pdf.PDFNewPage();
        }
    }
    QVERIFY(pdf.PDFEndDoc());
    QVERIFY(pdf.messages().isEmpty());
    const QByteArray file = readAll(path);
    checkStructure(file);
    checkQpdf(path);
    // The same file is drawn six times and gets a new image number each time, so the last one is
    // 6.
    QVERIFY(file.contains("/ImgJPEG6 Do Q\r\n"));
    QVERIFY(file.contains("/Name /ImgJPEG6>>\r\nstream\r\n"));

    // With a page range, pdfinfo prints the size of each page instead of one size for the
    // document.
    const ToolResult info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                            QStringLiteral("-l"), QStringLiteral("6"), path});
    QVERIFY2(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+6"))), qPrintable(info.out));
    QVERIFY(info.out.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+595 x 842 pts"))));
    QVERIFY(info.out.contains(QRegularExpression(QStringLiteral("Page\\s+4 size:\\s+842 x 595 pts"))));
    QVERIFY(info.out.contains(QRegularExpression(QStringLiteral("Page\\s+5 size:\\s+595 x 842 pts"))));
    const ToolResult images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    // One row for each page. The encoding column says jpeg only if the data went in as JPEG and
    // was not unpacked.
    QCOMPARE(
        images.out.count(QRegularExpression(QStringLiteral("image\\s+120\\s+170\\s+rgb\\s+3\\s+8\\s+jpeg"))),
        6);
    const ToolResult text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    QVERIFY(text.out.contains(QLatin1String("Pagina 5")));
}

void TestPdfWriter::imageColourSpaces_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("colourSpace");
    // Part of a row printed by pdfimages -list, with the spaces between its columns, so it depends
    // on the layout of that tool.
    QTest::addColumn<QString>("listed");
    QTest::newRow("rgb") << 0 << "DeviceRGB"
                         << "rgb     3";
    QTest::newRow("grey") << 1 << "DeviceGray"
                          << "gray    1";
    QTest::newRow("cmyk") << 2 << "DeviceCMYK"
                          << "cmyk    4";
}

// Puts two pictures of the same kind into one document, the first sized by its width and the
// second by its height.
void TestPdfWriter::imageColourSpaces() {
    QFETCH(int, kind);
    QFETCH(QString, colourSpace);
    QFETCH(QString, listed);
    TestWorld world;
    QStringList files;
    for (int i = 0; i < 2; ++i) {
        const QString name = QStringLiteral("img%1.jpeg").arg(i);
        // The widths 64 and 65 let the two rows of the pdfimages list be told apart below.
        files << (kind == 0   ? rgbJpeg(world, name, 64 + i, 48)
                  : kind == 1 ? greyJpeg(world, name, 64 + i, 48)
                              : cmykJpeg(world, name, 64 + i, 48));
        QVERIFY(!files.last().isEmpty());
    }
    const QString path = world.file(QStringLiteral("spaces.pdf"));
    tqvPDF pdf;
    pdf.PDFLoadAfm(QStringLiteral(VELTRONA_BIN_DIR));
    startDocument(pdf, path);
    double w = 5, h = 0;
    pdf.PDFImage(files[0], 1, 1, w, h);
    w = 0;
    h = 3;
    pdf.PDFImage(files[1], 1, 10, w, h);
    QVERIFY(pdf.PDFEndDoc());
    const QByteArray file = readAll(path);
    // Both images must name the colour space; with one missing or wrong the count is not 2.
    QCOMPARE(file.count("/ColorSpace /" + colourSpace.toLatin1() + "\r\n/BitsPerComponent 8\r\n"), 2);
    // Embedded unchanged.
    QVERIFY(file.contains("stream\r\n" + readAll(files[1]) + "\r\nendstream\r\n"));
    checkStructure(file);
    checkQpdf(path);
    const ToolResult images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    QVERIFY2(images.out.contains(QStringLiteral("65    48  ") + listed), qPrintable(images.out));
    QVERIFY2(images.out.contains(QStringLiteral("64    48  ") + listed), qPrintable(images.out));
}

// Draws a picture as large as the page, renders the page at one dot per point and compares it with
// the source pixel by pixel.
void TestPdfWriter::imagePageRendersTheSourcePixels() {
    TestWorld world;
    // Smooth, as a scanned page mostly is: edges would measure the viewer's
    // sampling, not the file.
    QImage source(595, 842, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(
                x, y,
                qRgb(x * 255 / 595, y * 255 / 842, int(128 + 100 * std::sin(x / 30.0) * std::cos(y / 45.0))));
    cDIBSection dib;
    dib.CreateFromPicture(source);
    const QString jpg = world.file(QStringLiteral("full.jpg"));
    QVERIFY(SaveJPG(dib, jpg, 100));
    const QString path = world.file(QStringLiteral("render.pdf"));
    tqvPDF pdf;
    pdf.PDFLoadAfm(QStringLiteral(VELTRONA_BIN_DIR));
    startDocument(pdf, path);
    // With both sizes 0 the writer takes one pixel as one point and returns the size in
    // centimetres, about 20.99 for 595 pixels. The next checks convert it back to points.
    double w = 0, h = 0;
    pdf.PDFImage(jpg, 0, 0, w, h);
    QCOMPARE(pdf.PDFFormatNumber(w * 72 / 2.54, 2), QStringLiteral("595.00"));
    QCOMPARE(pdf.PDFFormatNumber(h * 72 / 2.54, 2), QStringLiteral("842.00"));
    QVERIFY(pdf.PDFEndDoc());
    // At 72 dots per inch one point is one pixel, so nothing needs scaling for the comparison. The
    // option -singlefile keeps the page number out of the name, which gives shown.png.
    const ToolResult r = run(QStringLiteral("pdftoppm"),
                             {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                              QStringLiteral("-singlefile"), path, world.file(QStringLiteral("shown"))});
    QCOMPARE(r.exitCode, 0);
    const QImage shown(world.file(QStringLiteral("shown.png")));
    // Must come before the loop, which reads both images at the same coordinates.
    QCOMPARE(shown.size(), source.size());
    double total = 0;
    int worst = 0;
    // Two pixels on each side are left out, so the viewer's handling of the page border does not
    // count.
    for (int y = 2; y < source.height() - 2; ++y)
        for (int x = 2; x < source.width() - 2; ++x) {
            const QRgb a = source.pixel(x, y), b = shown.pixel(x, y);
            // The largest difference among the three channels; an error in one colour is not
            // averaged away by the other two.
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            total += d;
            worst = std::max(worst, d);
        }
    const double mean = total / ((source.width() - 4) * (source.height() - 4));
    // The mean leaves room for JPEG loss and rounding, while the worst value catches a small
    // damaged area that hardly moves the mean over some 495,000 pixels.
    QVERIFY2(mean < 3, qPrintable(QString::number(mean)));
    QVERIFY2(worst < 60, qPrintable(QString::number(worst)));
}

// Works out sizes from JPEG headers alone. The pictures hold filler and no scan data, so the file
// is checked for its structure and not rendered.
void TestPdfWriter::imageSizeRules() {
    TestWorld world;
    const QString jpg = world.write(QStringLiteral("wide.jpg"), fakeJpeg(2000, 1000, 3));
    tqvPDF pdf;
    // The size in pixels can be asked for before a document is begun.
    QCOMPARE(pdf.PDFImageWidth(jpg), 2000.0);
    QCOMPARE(pdf.PDFImageHeight(jpg), 1000.0);
    startDocument(pdf, world.file(QStringLiteral("sizes.pdf")));
    double w = 10, h = 0;
    pdf.PDFImage(jpg, 1, 2, w, h);
    QCOMPARE(h, 5.0);
    // The position moves to the far corner of the picture: 1 + 10 = 11 across and 2 + 5 = 7 down.
    QCOMPARE(pdf.PDFGetX(), 11);
    QCOMPARE(pdf.PDFGetY(), 7);
    w = 0;
    h = 2;
    pdf.PDFImage(world.write(QStringLiteral("grey.jpeg"), fakeJpeg(30, 20, 1)), 0, 0, w, h);
    // The width follows from the height: 2 x 30 / 20 = 3.
    QCOMPARE(w, 3.0);
    QVERIFY(pdf.PDFEndDoc());
    const QByteArray file = readAll(world.file(QStringLiteral("sizes.pdf")));
    // Width, height and lower left corner in points. The picture ends 7 cm from the top, so its
    // lower edge is at 842 - 198.43 = 643.57.
    QVERIFY(file.contains("q\r\n283.46 0 0 141.73 28.35 643.57 cm /ImgJPEG1 Do Q\r\n"));
    QVERIFY(file.contains("/Width 30\r\n/Height 20\r\n/ColorSpace /DeviceGray\r\n/BitsPerComponent 8\r\n"));
    QVERIFY(file.contains("/ImgJPEG1 ") && file.contains("/ImgJPEG2 "));
    checkStructure(file);
}

// Each row breaks one rule. The texts are compared whole, so spelling and line ends count.
// Refusals by name carry the title "Image File", refusals by content "File Image".
void TestPdfWriter::refusedImages_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    const QString format = QStringLiteral("Image format not supported.\r\nOnly JPEG images are "
                                          "supported.\r\nImpossible to include image in PDF file.");
    const QString nonJpeg = QStringLiteral("File Image is non JPEG\r\nCannot add image to PDF file.");
    const QString marker = QStringLiteral("Invalid JPEG marker\r\nCannot add iamge to PDF file.");
    // The content would be accepted under a .jpg name, so these rows fail by the name alone. The
    // extension is compared with case.
    QTest::newRow("upper-case extension")
        << "a.JPG" << fakeJpeg(10, 10, 3) << format << "Image File - tqvPDF 1.0";
    QTest::newRow("png") << "a.png" << fakeJpeg(10, 10, 3) << format << "Image File - tqvPDF 1.0";
    // The test puts the full path of the file in place of %1.
    QTest::newRow("no extension") << "noext" << fakeJpeg(10, 10, 3)
                                  << "File %1 does not have an extension\r\nInvalid filename specified."
                                  << "Image File - tqvPDF 1.0";
    // left fixes the size at 249 bytes. The other rows keep the default filler of 300 and are
    // longer, so they are not refused for their length.
    QTest::newRow("249 bytes") << "short.jpg" << fakeJpeg(10, 10, 3, 225).left(249) << nonJpeg
                               << "File Image - tqvPDF 1.0";
    // The end marker must be the last two bytes of the file.
    QTest::newRow("bytes after the end marker")
        << "tail.jpg" << fakeJpeg(10, 10, 3) + "xx" << marker << "File Image - tqvPDF 1.0";
    // Without the first byte the file begins with D8 instead of FF D8.
    QTest::newRow("no start marker") << "start.jpg" << fakeJpeg(10, 10, 3).mid(1) << marker
                                     << "File Image - tqvPDF 1.0";
    QTest::newRow("no frame header") << "frame.jpg" << [] {
        QByteArray b = fakeJpeg(10, 10, 3);
        // Bytes 0 and 1 are the start marker and byte 2 is FF, so byte 3 is the type of the frame
        // header. E1 makes it an application segment, and no size can be found.
        b[3] = char(0xE1);
        return b;
    }() << nonJpeg << "File Image - tqvPDF 1.0";
    QTest::newRow("two components") << "two.jpg" << fakeJpeg(10, 10, 2) << nonJpeg
                                    << "File Image - tqvPDF 1.0";
}

// A refused picture must leave a message and no trace in the document, which can still be
// finished.
void TestPdfWriter::refusedImages() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(QString, title);
    TestWorld world;
    const QString file = world.write(name, content);
    tqvPDF pdf;
    const QString path = world.file(QStringLiteral("refused.pdf"));
    startDocument(pdf, path);
    double w = 0, h = 0;
    pdf.PDFImage(file, 0, 0, w, h);
    QCOMPARE(pdf.PDFImageWidth(file), 0.0);
    // Both PDFImage and PDFImageWidth have been given the bad file; together they leave two
    // messages. The first is the one compared.
    QCOMPARE(pdf.messages().size(), 2);
    QCOMPARE(pdf.messages()[0].text, message.contains(QLatin1String("%1")) ? message.arg(file) : message);
    QCOMPARE(pdf.messages()[0].title, title);
    QVERIFY(pdf.PDFEndDoc());
    const QByteArray out = readAll(path);
    QVERIFY(!out.contains("/ImgJPEG"));
    checkStructure(out);
}

// Uses the drawing, cell, link and watermark calls in one document. Most results are left to qpdf,
// and a few exact bytes are checked where readers would not notice an error.
void TestPdfWriter::drawingsPassTheCheck() {
    TestWorld world;
    const QString path = world.file(QStringLiteral("drawings.pdf"));
    const QString jpg = rgbJpeg(world, QStringLiteral("link.jpg"), 50, 50);
    tqvPDF pdf;
    pdf.PDFLoadAfm(QStringLiteral(VELTRONA_BIN_DIR));
    startDocument(pdf, path);
    pdf.PDFWatermark(QStringLiteral("COPIA"));
    pdf.PDFSetLineStyle(1);
    pdf.PDFSetLineWidth(0.05);
    pdf.PDFSetLineColor(QStringLiteral("#FF0000"));
    pdf.PDFDrawLineHor(1, 1, 10);
    pdf.PDFDrawLineVer(1, 1, 10);
    pdf.PDFDrawLine(1, 1, 11, 11);
    pdf.PDFSetDrawColor(255, 192, 203);
    pdf.PDFSetDrawMode(2);
    pdf.PDFDrawRectangle(2, 2, 5, 3, QStringLiteral("https://example.org/a(b)"));
    double eh = 0;
    pdf.PDFDrawEllipse(8, 2, 4, eh, QStringLiteral("mailto:ufficio@example.org"));
    // A height of 0 takes the value of the width, which draws a circle.
    QCOMPARE(eh, 4.0);
    pdf.PDFSetDrawMode(1);
    // The list holds x and y in turn, here the corners (1, 15), (5, 15) and (3, 18).
    pdf.PDFDrawPolygon({1, 15, 5, 15, 3, 18});
    pdf.PDFSetTextColor(QStringLiteral("#0000FF"));
    pdf.PDFSetFont(2, 11, 12);
    pdf.PDFSetFill(true);
    // The digits are read one by one, each for one side; settings shows 45 giving LR.
    pdf.PDFSetBorder(2345);
    pdf.PDFSetAlignement(2);
    pdf.PDFCell(QStringLiteral("Una cella con un testo abbastanza lungo da andare a capo più volte (sì)"), 2,
                20, 6, 0.7);
    pdf.PDFSetAlignement(3);
    pdf.PDFCell(QStringLiteral("Giustificato su righe diverse, parola per parola"), 10, 20, 5, 0.7);
    pdf.PDFSetFont(0, 10, 3);
    pdf.PDFLink(2, 26, QStringLiteral("Sito dell'ufficio"), QStringLiteral("https://example.org"));
    double w = 2, h = 0;
    pdf.PDFImage(jpg, 15, 24, w, h, QStringLiteral("https://example.org/scan"));
    pdf.PDFEndPage();
    pdf.PDFNewPage();
    // Six digits, and six entries are expected in the catalogue below.
    pdf.PDFSetViewerPreferences(123456);
    QVERIFY(pdf.PDFEndDoc());
    // value(0) gives an empty entry when there are no messages, where an index of 0 would be out
    // of range.
    QVERIFY2(pdf.messages().isEmpty(), qPrintable(pdf.messages().value(0).text));
    const QByteArray file = readAll(path);
    checkStructure(file);
    checkQpdf(path);
    // Brackets in an address need the same escaping as in text, or the link would end the string
    // early.
    QVERIFY(file.contains("/A <</S /URI /URI (https://example.org/a\\(b\\))>>>>"));
    QVERIFY(file.contains("[453 226 ] 0 d\r\n"));
    // Colours are written as fractions of 255: 192 / 255 = 0.753 and 203 / 255 = 0.796.
    QVERIFY(file.contains("1.000 0.753 0.796 rg\r\n"));
    QVERIFY(file.contains(
        "/ViewerPreferences<<\r\n/HideMenubar true\r\n/HideToolbar true\r\n/HideWindowUI true\r\n"
        "/DisplayDocTitle true\r\n/CenterWindow true\r\n/FitWindow true\r\n>>\r\n"));
    // The watermark lies on the page in any unit (read in content order, as
    // it is turned).
    const ToolResult raw =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
    QVERIFY2(raw.out.contains(QRegularExpression(QStringLiteral("C\\s*O\\s*P\\s*I\\s*A"))),
             qPrintable(raw.out));
    const ToolResult text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    // The cell breaks its text over several lines, so only its last word is searched for.
    QVERIFY2(text.out.contains(QStringLiteral("(sì)")), qPrintable(text.out));
}

// Checks the links between outline items, which viewers follow to build the tree: parent,
// neighbours, first and last child, and target page.
void TestPdfWriter::bookmarksAreLinked() {
    TestWorld world;
    const QString path = world.file(QStringLiteral("outline.pdf"));
    tqvPDF pdf;
    pdf.PDFLoadAfm(world.file(QStringLiteral("none")));
    startDocument(pdf, path);
    pdf.PDFSetBookmark(QStringLiteral("Uno"), 0, 1);
    pdf.PDFEndPage();
    pdf.PDFNewPage();
    pdf.PDFSetBookmark(QStringLiteral("Due"), 0, 1);
    // Level 1 puts the item under the latest one of level 0. It becomes item 12 with parent 11,
    // and is therefore not the last child of the root.
    pdf.PDFSetBookmark(QStringLiteral("Due.1"), 1);
    QVERIFY(pdf.PDFEndDoc());
    const QByteArray file = readAll(path);
    checkStructure(file);
    checkQpdf(path);
    // 2 pages: streams 2-5, pages tree 6, resources 7, pages 8-9, items 10-12, root 13.
    QVERIFY(file.contains(
        "10 0 obj\r\n<</Title (Uno)\r\n/Parent 13 0 R\r\n/Next 11 0 R\r\n/Dest [8 0 R /XYZ 0 813.65 null]"));
    QVERIFY(file.contains(
        "11 0 obj\r\n<</Title (Due)\r\n/Parent 13 0 R\r\n/Prev 10 0 R\r\n/First 12 0 R\r\n/Last 12 0 R\r\n"));
    QVERIFY(file.contains("12 0 obj\r\n<</Title (Due.1)\r\n/Parent 11 0 R\r\n/Dest [9 0 R"));
    QVERIFY(file.contains("13 0 obj\r\n<</Type /Outlines /First 10 0 R\r\n/Last 11 0 R>>\r\n"));
    QVERIFY(file.contains("/Outlines 13 0 R\r\n/PageMode /UseOutlines\r\n"));
}

// Checks setters, fallbacks and number helpers without beginning a document.
void TestPdfWriter::settings() {
    tqvPDF pdf;
    pdf.PDFSetUnit(1);
    QCOMPARE(pdf.PDFGetUnit(), QStringLiteral("mm"));
    // An unknown unit falls back to centimetres and leaves a message instead of keeping the
    // millimetres set before.
    pdf.PDFSetUnit(7);
    QCOMPARE(pdf.PDFGetUnit(), QStringLiteral("cm"));
    QCOMPARE(pdf.messages().last().text,
             QStringLiteral("Incorrect Unit of Measure : 7.\r\nUsing centimeter "));
    QCOMPARE(pdf.messages().last().title, QStringLiteral("Error in measurement unit - tqvPDF 1.0"));
    pdf.PDFFormatPage(1);
    pdf.PDFOrientation(1);
    QCOMPARE(pdf.PDFGetPageWidth(), 842.0);
    QCOMPARE(pdf.PDFGetPageHeight(), 1191.0);
    pdf.PDFFormatPage(0);
    pdf.PDFOrientation(0);
    QCOMPARE(pdf.PDFGetPageWidth(), 842.0);
    // Halves are rounded to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    pdf.PDFSetLeftMargin(2.5);
    QCOMPARE(pdf.PDFGetLeftMargin(), 2.0);
    pdf.PDFSetLeftMargin(3.5);
    QCOMPARE(pdf.PDFGetLeftMargin(), 4.0);
    // Negative values ask for the defaults: right takes the left margin and bottom the top one,
    // and both are handed back.
    int right = -1, bottom = -1;
    pdf.PDFSetMargins(10, 20, right, bottom);
    QCOMPARE(right, 10);
    QCOMPARE(bottom, 20);
    pdf.PDFSetBorder(45);
    QCOMPARE(pdf.border(), QStringLiteral("LR"));
    // A digit that stands for no side clears the border set before.
    pdf.PDFSetBorder(7);
    QCOMPARE(pdf.border(), QString());
    pdf.PDFSetAlignement(3);
    QCOMPARE(pdf.PDFGetAlignement(), QStringLiteral("Left"));
    // The values before a document is begun.
    QCOMPARE(pdf.PDFNbPage(), -1);
    QCOMPARE(pdf.PDFPageNumber(), 0);
    pdf.PDFSetFont(9, 10, 0);
    QCOMPARE(pdf.messages().last().text,
             QStringLiteral("Font name set incorrectly : 9.\r\nFont set to Times New Roman."));
    QCOMPARE(tqvPDF::PDFFormatNumber(12.5, 2), QStringLiteral("12.50"));
    QCOMPARE(tqvPDF::PDFFormatNumber(0, 2), QStringLiteral("0.00"));
    // With no decimals the point is still written.
    QCOMPARE(tqvPDF::PDFFormatNumber(12, 0), QStringLiteral("12."));
    // Ten digits, the width of an offset in the cross-reference table.
    QCOMPARE(tqvPDF::PDFPadOffset(QStringLiteral("1234")), QStringLiteral("0000001234"));
    // Widths come from the metrics: Helvetica "A" is 667/1000 of the size.
    pdf.PDFLoadAfm(QStringLiteral(VELTRONA_BIN_DIR));
    // Two letters at size 10: 2 x 667 / 1000 x 10 = 13.34.
    QCOMPARE(pdf.PDFGetStringWidth(QStringLiteral("AA"), QStringLiteral("Helvetica"), 10), 13.34);
    // At size 1000 the result equals the metric itself. The letter lies outside ASCII, so it must
    // be found through the encoding.
    QCOMPARE(pdf.PDFGetStringWidth(QStringLiteral("è"), QStringLiteral("Times-Roman"), 1000), 444.0);
}

// Covers a writer that is destroyed before PDFEndDoc and one whose target folder does not exist.
void TestPdfWriter::unfinishedOrFailedDocumentLeavesNoFile() {
    TestWorld world;
    const QString path = world.file(QStringLiteral("unfinished.pdf"));
    {
        // The inner block destroys the writer before the folder is looked at.
        tqvPDF pdf;
        startDocument(pdf, path);
        double x = 1, y = 1;
        pdf.PDFTextOut(QStringLiteral("mai finito"), x, y);
    }
    QVERIFY(!QFile::exists(path));
    // Also catches a partly written file left under another name.
    QVERIFY(QDir(world.path()).entryList(QDir::Files).isEmpty());

    tqvPDF pdf;
    startDocument(pdf, world.file(QStringLiteral("missing/folder/out.pdf")));
    // The failure must be reported by the return value as well as by a message. Only the start of
    // the message is compared.
    QVERIFY(!pdf.PDFEndDoc());
    QVERIFY(!pdf.messages().isEmpty());
    QVERIFY(pdf.messages().last().text.startsWith(QLatin1String("PDFEndDoc \rErr = ")));
}

void TestPdfWriter::newPageWithoutEndPage() {
    // The new page takes the previous page's format instead of leaving the
    // page tree incomplete.
    TestWorld world;
    const QString path = world.file(QStringLiteral("noend.pdf"));
    tqvPDF pdf;
    startDocument(pdf, path);
    pdf.PDFNewPage();
    pdf.PDFNewPage();
    QVERIFY(pdf.PDFEndDoc());
    QVERIFY(pdf.messages().isEmpty());
    checkQpdf(path);
    const QByteArray file = readAll(path);
    checkStructure(file);
    // One page from PDFBeginDoc and one from each PDFNewPage.
    QCOMPARE(file.count("/MediaBox [ 0 0 595 842]"), 3);
}

// Four writers work at once, each with its own document, and all read the same picture. A hidden
// state shared between writers or JPEG encoders could mix up the files.
void TestPdfWriter::writersOnWorkerThreads() {
    TestWorld world;
    const QString jpg = rgbJpeg(world, QStringLiteral("shared.jpg"), 80, 60);
    QVERIFY(!jpg.isEmpty());
    constexpr int Writers = 4;
    std::vector<std::thread> threads;
    // An array of bool gives each thread an element of its own; std::vector<bool> packs its values
    // into shared words, so writing neighbours from different threads would be a data race. The
    // values start as false, so a thread that returns early counts as failed.
    std::array<bool, Writers> ok{};
    for (int i = 0; i < Writers; ++i)
        threads.emplace_back([&, i] {
            cDIBSection dib;
            dib.CreateFromPicture(testPicture(100 + i, 90));
            const QString own = world.file(QStringLiteral("own%1.jpg").arg(i));
            tqvPDF pdf;
            pdf.PDFLoadAfm(QStringLiteral(VELTRONA_BIN_DIR));
            startDocument(pdf, world.file(QStringLiteral("thread%1.pdf").arg(i)));
            double w = 0, h = 0, x = 1, y = 1;
            pdf.PDFImage(jpg, 0, 0, w, h);
            pdf.PDFTextOut(QStringLiteral("Pagina %1").arg(i), x, y);
            if (!SaveJPG(dib, own, 80))
                return;
            // The first picture has filled in both sizes; zero asks for the natural size of the
            // next one.
            w = h = 0;
            pdf.PDFImage(own, 0, 10, w, h);
            // The result is stored rather than checked here, since the Qt Test macros would only
            // return from the lambda. The main thread checks it later.
            ok[std::size_t(i)] = pdf.PDFEndDoc() && pdf.messages().isEmpty();
        });
    // Joining comes before the results are read, and also before the vector is destroyed, as
    // destroying a running thread object ends the program.
    for (auto &t : threads)
        t.join();
    for (int i = 0; i < Writers; ++i) {
        QVERIFY(ok[std::size_t(i)]);
        const QString path = world.file(QStringLiteral("thread%1.pdf").arg(i));
        checkStructure(readAll(path));
        checkQpdf(path);
    }
}

// No graphical application is needed: QImage works without one, so the tests run on a machine
// without a display.
QTEST_GUILESS_MAIN(TestPdfWriter)
#include "tst_pdf_writer.moc"
