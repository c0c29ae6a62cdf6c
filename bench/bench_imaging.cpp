// The PDF writer and the JPEG writer against the outside tools doing the
// same work: img2pdf on the same 20 A4 pages of 300 dpi JPEG, cjpeg on the
// same 2480 x 3508 page at the same quality. Run by hand:
//   build/bin/bench_imaging --benchmark_min_time=2
#include "core/imaging/DIBSection.h"
#include "core/imaging/PdfWriter.h"
#include "core/imaging/SaveJPG.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>

using namespace vlt::imaging;

namespace {

// Draws synthetic pages once, then times four jobs on them: a twenty-page PDF by the in-process
// writer and by img2pdf, and one JPEG by SaveJPG and by cjpeg. A shared fixture holds the pages as
// JPEG files, as a PPM file and as a bitmap in memory, and is built before timing starts. The
// outside tools run as child processes, so their times include process start and file reading.
// After its loop each benchmark leaves a counter that shows whether the two outputs are
// comparable.
constexpr int PageWidth = 2480, PageHeight = 3508, Pages = 20, Quality = 80;

// A scanned page: paper tone, lines of "text", a photo-like corner.
QImage scannedPage(int seed) {
    QImage img(PageWidth, PageHeight, QImage::Format_RGB32);
    for (int y = 0; y < PageHeight; ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < PageWidth; ++x) {
            // Paper stays between 237 and 245. The seed shifts the pattern so that pages differ;
            // with identical pages, one embedded JPEG would satisfy embedsEveryPage for all
            // twenty.
            int v = 245 - ((x * 7 + y * 3 + seed) % 9);
            // One band of 40 rows in three carries text, with one block of 25 columns in four left
            // as paper. With seed 0 and y = 0, x = 224 gives 8 % 4 = 0 and stays blank, while x =
            // 225 gives 9 % 4 = 1 and turns dark.
            if ((y / 40) % 3 == 0 && (x / 25 + y / 40 + seed) % 4 != 0 && x > 200 && x < 2280)
                v = 40 + (x * y + seed) % 30;
            // Both waves fit in a byte, 28 to 228 for red and 38 to 218 for green. Blue is half of
            // v, so the text bands still show in the corner.
            if (x < 900 && y < 700)
                row[x] = qRgb(int(128 + 100 * std::sin(x / 50.0 + seed)), int(128 + 90 * std::cos(y / 70.0)),
                              v / 2);
            else
                row[x] = qRgb(v, v, v - 5);
        }
    }
    return img;
}

struct Fixture {
    QTemporaryDir dir;
    QStringList jpegs;
    QString ppm;
    cDIBSection page;

    Fixture() {
        for (int i = 0; i < Pages; ++i) {
            cDIBSection d;
            d.CreateFromPicture(scannedPage(i));
            const QString path = dir.filePath(QStringLiteral("page%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            SaveJPG(d, path, Quality);
            jpegs << path;
        }
        // Both JPEG encoders start from the same pixels: SaveJPG gets them in memory, cjpeg as an
        // uncompressed PPM of about 26 MB.
        const QImage first = scannedPage(0);
        page.CreateFromPicture(first);
        ppm = dir.filePath(QStringLiteral("page.ppm"));
        first.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM");
    }
};

// Built at the first call and kept until the program exits, when QTemporaryDir removes the files.
Fixture &fixture() {
    static Fixture f;
    return f;
}

QString tool(const char *name) {
    return QStandardPaths::findExecutable(QLatin1String(name));
}

void run(benchmark::State &state, const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    // The wait also fails when the program cannot start or runs beyond two minutes, so those cases
    // are reported like a nonzero exit code.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        state.SkipWithError(qPrintable(
            QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(p.readAllStandardError()))));
}

// Both files must carry every page's JPEG exactly as it stands.
bool embedsEveryPage(const QString &pdf) {
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    // A plain byte search: a writer that recompressed or re-encoded a page would fail it.
    for (const QString &jpg : fixture().jpegs) {
        QFile j(jpg);
        if (!j.open(QIODevice::ReadOnly) || !bytes.contains(j.readAll()))
            return false;
    }
    return true;
}

void BM_PdfWriter20Pages(benchmark::State &state) {
    Fixture &f = fixture();
    const QString out = f.dir.filePath(QStringLiteral("ours.pdf"));
    for (auto _ : state) {
        tqvPDF pdf;
        pdf.PDFFileName(out);
        pdf.PDFSetLayoutMode(0);
        pdf.PDFFormatPage(0);
        pdf.PDFOrientation(1);
        pdf.PDFSetUnit(2);
        pdf.PDFBeginDoc();
        for (int i = 0; i < Pages; ++i) {
            // Page breaks go between images only, so twenty images take nineteen of them.
            if (i > 0) {
                pdf.PDFEndPage();
                pdf.PDFNewPage();
            }
            // A4 in centimetres, which 2480 pixels at 300 dpi match: 2480 / 300 * 2.54 is about
            // 21.
            double w = 21, h = 29.7;
            pdf.PDFImage(f.jpegs[i], 0, 0, w, h);
        }
        if (!pdf.PDFEndDoc())
            state.SkipWithError("PDFEndDoc failed");
    }
    state.counters["same_jpegs"] = embedsEveryPage(out) ? 1 : 0;
}
BENCHMARK(BM_PdfWriter20Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Img2pdf20Pages(benchmark::State &state) {
    Fixture &f = fixture();
    const QString out = f.dir.filePath(QStringLiteral("img2pdf.pdf"));
    const QString program = tool("img2pdf");
    if (program.isEmpty()) {
        state.SkipWithError("img2pdf is not installed");
        return;
    }
    for (auto _ : state)
        run(state, program,
            QStringList{QStringLiteral("--pagesize"), QStringLiteral("A4"), QStringLiteral("-o"), out} +
                f.jpegs);
    state.counters["same_jpegs"] = embedsEveryPage(out) ? 1 : 0;
}
// Wall time is needed here because the work happens in a child process, which this process's own
// CPU time would miss.
BENCHMARK(BM_Img2pdf20Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveJPG_A4(benchmark::State &state) {
    Fixture &f = fixture();
    const QString out = f.dir.filePath(QStringLiteral("ours.jpg"));
    for (auto _ : state)
        if (!SaveJPG(f.page, out, Quality))
            state.SkipWithError("SaveJPG failed");
    // File size beside the time, since a faster encoder may simply compress less.
    state.counters["bytes"] = double(QFileInfo(out).size());
}
BENCHMARK(BM_SaveJPG_A4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Cjpeg_A4(benchmark::State &state) {
    Fixture &f = fixture();
    const QString out = f.dir.filePath(QStringLiteral("cjpeg.jpg"));
    const QString program = tool("cjpeg");
    if (program.isEmpty()) {
        state.SkipWithError("cjpeg is not installed");
        return;
    }
    for (auto _ : state)
        run(state, program,
            {QStringLiteral("-quality"), QString::number(Quality), QStringLiteral("-outfile"), out, f.ppm});
    state.counters["bytes"] = double(QFileInfo(out).size());
}
BENCHMARK(BM_Cjpeg_A4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Forces the fixture to be built now; otherwise the first benchmark to run would be charged
    // for drawing and encoding the pages.
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
