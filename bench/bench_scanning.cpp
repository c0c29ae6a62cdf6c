// Scanning end to end against the outside tools doing the same work: 20
// sheets of SANE's test device at 300 dpi (two runs of its ten-sheet feeder)
// into one attached PDF, beside scanimage's batch runs plus img2pdf on the
// same device and settings. The window's event loop is timed meanwhile: the
// longest gap between two 5 ms ticks while pages arrive. Then the PDF step
// alone, the attach of the same 20 scanned pages beside img2pdf on them, and
// the same for 20 pages of A4 at 600 dpi (pictures larger than Qt reads by
// default).
// Run by hand:
//   build/bin/bench_scanning --benchmark_min_time=1
#include "core/scanning/AcquisitionRun.h"
#include "core/scanning/AllegaPagine.h"
#include "core/scanning/PageStore.h"
#include "core/scanning/SaneAcquirer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstring>
#include <functional>

using namespace vlt::scanning;

namespace {

constexpr int Runs = 2, Dpi = 300; // the test feeder holds ten sheets

QTemporaryDir &configDir() {
    static QTemporaryDir dir;
    return dir;
}

void writeSaneConfig() {
    const QDir dir(configDir().path());
    QFile dll(dir.filePath(QStringLiteral("dll.conf")));
    dll.open(QIODevice::WriteOnly);
    dll.write("test\n");
    QFile test(dir.filePath(QStringLiteral("test.conf")));
    test.open(QIODevice::WriteOnly);
    // The backend's largest area, 200 x 200 mm.
    test.write("number_of_devices 1\nmode Gray\ntest-picture \"Color pattern\"\nbr_x 200.0\nbr_y 200.0\n");
    qputenv("SANE_CONFIG_DIR", dir.path().toUtf8());
}

// The feeder's runs into the store, as the window takes them; atStart runs
// before each.
void scanFeeder(SaneAcquirer &sane, PageStore &store, const std::function<void()> &atStart) {
    for (int r = 0; r < Runs; ++r) {
        AcquisitionRun run(sane, {QStringLiteral("test:0"), Dpi, QStringLiteral("Gray"), true},
                           store.folder(), QStringLiteral(".jpg"));
        QEventLoop loop;
        QObject::connect(&run, &AcquisitionRun::pageReady,
                         [&](const QString &p) { store.adopt(p, QStringLiteral(".jpg")); });
        QObject::connect(&run, &AcquisitionRun::finished, &loop, &QEventLoop::quit);
        atStart();
        run.start();
        loop.exec();
    }
}

void BM_Veltrona20Pages(benchmark::State &state) {
    SaneAcquirer sane;
    double worstGap = 0;
    for (auto _ : state) {
        QTemporaryDir work;
        PageStore store(work.filePath(QStringLiteral("obtemp")));
        store.ensureFolder();
        QElapsedTimer sinceTick;
        double gap = 0;
        QTimer ticks;
        ticks.setInterval(5);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            gap = qMax(gap, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        QElapsedTimer whole;
        whole.start();
        scanFeeder(sane, store, [&] {
            sinceTick.start();
            ticks.start();
        });
        ticks.stop();
        worstGap = qMax(worstGap, gap);
        state.counters["scan_ms"] = double(whole.elapsed());
        QDir().mkpath(work.filePath(QStringLiteral("entry")));
        const EsitoAllegaPagine e =
            AllegaPagine(store, 0, FormatoAllegato::PDF, QStringLiteral("Scansione.pdf"), {},
                         {work.filePath(QStringLiteral("entry")), work.filePath(QStringLiteral("lavoro")),
                          QCoreApplication::applicationDirPath()});
        if (!e.ok || store.count() != 10 * Runs) {
            state.SkipWithError("the scan or the attach failed");
            break;
        }
        state.counters["bytes"] = double(QFileInfo(e.percorso).size());
    }
    state.counters["max_stall_ms"] = worstGap;
}
BENCHMARK(BM_Veltrona20Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanimageImg2pdf20Pages(benchmark::State &state) {
    const QString scanimage = QStandardPaths::findExecutable(QStringLiteral("scanimage"));
    const QString img2pdf = QStandardPaths::findExecutable(QStringLiteral("img2pdf"));
    if (scanimage.isEmpty() || img2pdf.isEmpty()) {
        state.SkipWithError("scanimage or img2pdf is not installed");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir work;
        QStringList pages;
        for (int r = 0; r < Runs; ++r) {
            QProcess p;
            p.start(scanimage, {"-d", "test:0", "--source", "Automatic Document Feeder", "--mode", "Gray",
                                "--resolution", QString::number(Dpi), "--format=jpeg",
                                "--batch=" + work.filePath(QStringLiteral("p%02d.jpg")),
                                "--batch-start=" + QString::number(10 * r + 1)});
            p.waitForFinished(-1);
        }
        for (const QString &f : QDir(work.path()).entryList({"p*.jpg"}, QDir::Files, QDir::Name))
            pages << work.filePath(f);
        QProcess p;
        p.start(img2pdf, QStringList(pages) << "-o" << work.filePath(QStringLiteral("out.pdf")));
        p.waitForFinished(-1);
        if (pages.size() != 10 * Runs || p.exitCode() != 0) {
            state.SkipWithError("scanimage or img2pdf failed");
            break;
        }
        state.counters["bytes"] = double(QFileInfo(work.filePath(QStringLiteral("out.pdf"))).size());
    }
}
BENCHMARK(BM_ScanimageImg2pdf20Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 20 pages of one scan, as the window's page folder holds them.
const QString &scannedPages() {
    static QTemporaryDir dir;
    static bool done = false;
    if (!done) {
        done = true;
        SaneAcquirer sane;
        PageStore store(dir.filePath(QStringLiteral("obtemp")));
        store.ensureFolder();
        scanFeeder(sane, store, [] {});
    }
    static const QString folder = dir.filePath(QStringLiteral("obtemp"));
    return folder;
}

// The PDF step alone, the program's attach beside img2pdf on the same pages.
void attachPdf(benchmark::State &state, const QString &folder) {
    PageStore store(folder);
    if (store.reload() != 20) {
        state.SkipWithError("the pages could not be made");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir work;
        QDir().mkpath(work.filePath(QStringLiteral("entry")));
        const EsitoAllegaPagine e =
            AllegaPagine(store, 0, FormatoAllegato::PDF, QStringLiteral("Scansione.pdf"), {},
                         {work.filePath(QStringLiteral("entry")), work.filePath(QStringLiteral("lavoro")),
                          QCoreApplication::applicationDirPath()});
        if (!e.ok) {
            state.SkipWithError("the attach failed");
            break;
        }
        state.counters["bytes"] = double(QFileInfo(e.percorso).size());
    }
}

void img2pdf(benchmark::State &state, const QString &folder) {
    const QString img2pdf = QStandardPaths::findExecutable(QStringLiteral("img2pdf"));
    PageStore store(folder);
    if (img2pdf.isEmpty() || store.reload() != 20) {
        state.SkipWithError("img2pdf is not installed, or the pages could not be made");
        return;
    }
    QStringList pages;
    for (int i = 0; i < store.count(); ++i)
        pages << store.path(i);
    for (auto _ : state) {
        QTemporaryDir work;
        QProcess p;
        p.start(img2pdf, QStringList(pages) << "-o" << work.filePath(QStringLiteral("out.pdf")));
        p.waitForFinished(-1);
        if (p.exitCode() != 0) {
            state.SkipWithError("img2pdf failed");
            break;
        }
        state.counters["bytes"] = double(QFileInfo(work.filePath(QStringLiteral("out.pdf"))).size());
    }
}

void BM_AttachPdf20ScannedPages(benchmark::State &state) {
    attachPdf(state, scannedPages());
}
BENCHMARK(BM_AttachPdf20ScannedPages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Img2pdf20ScannedPages(benchmark::State &state) {
    img2pdf(state, scannedPages());
}
BENCHMARK(BM_Img2pdf20ScannedPages)->Unit(benchmark::kMillisecond)->UseRealTime();

// 20 A4 pages at 600 dpi (4961 x 7016), as a scanner's JPEGs in the page folder.
const QString &largePages() {
    static QTemporaryDir dir;
    static bool done = false;
    static const QString folder = dir.filePath(QStringLiteral("obtemp"));
    if (!done) {
        done = true;
        QDir().mkpath(folder);
        QImage sheet(4961, 7016, QImage::Format_Grayscale8);
        for (int i = 0; i < 20; ++i) {
            sheet.fill(235);
            for (int y = 300 + 40 * i; y < 6700; y += 90) // lines of text, another spacing on each page
                for (int r = 0; r < 30; ++r)
                    std::memset(sheet.scanLine(y + r) + 400, 40, 3000 + 20 * i);
            sheet.save(QDir(folder).filePath(QStringLiteral("%1.jpg").arg(i)), "jpg", 85);
        }
    }
    return folder;
}

void BM_AttachPdf20PagesA4At600Dpi(benchmark::State &state) {
    attachPdf(state, largePages());
}
BENCHMARK(BM_AttachPdf20PagesA4At600Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Img2pdf20PagesA4At600Dpi(benchmark::State &state) {
    img2pdf(state, largePages());
}
BENCHMARK(BM_Img2pdf20PagesA4At600Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    writeSaneConfig();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
