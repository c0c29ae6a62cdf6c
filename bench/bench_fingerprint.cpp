// Fingerprint of a large document against the system's sha1sum on the same
// file, side by side; the fingerprint must run at two thirds of its speed at
// least, by the median of five repetitions. Size in MB from VELTRONA_BENCH_MB
// (default 200).

#include "MedianReporter.h"
#include "core/files/FileFingerprint.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QString g_path;
qint64 g_size = 0;

QString sha1sum(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("sha1sum"), {path});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return {};
    return QString::fromLatin1(p.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

void BM_FingerPrintFile(benchmark::State &state) {
    for (auto _ : state) {
        QString s = FingerPrintFile(g_path);
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(state.iterations() * g_size);
}

void BM_Sha1sum(benchmark::State &state) {
    for (auto _ : state) {
        QString s = sha1sum(g_path);
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(state.iterations() * g_size);
}

BENCHMARK(BM_FingerPrintFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(5);
BENCHMARK(BM_Sha1sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(5);

bool scriviFile(const QString &path, qint64 size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator rng(1234);
    rng.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
    for (qint64 done = 0; done < size; done += block.size())
        if (f.write(block.constData(), qMin<qint64>(block.size(), size - done)) < 0)
            return false;
    return true;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    const qint64 mb = qEnvironmentVariableIsSet("VELTRONA_BENCH_MB")
                          ? qEnvironmentVariableIntValue("VELTRONA_BENCH_MB")
                          : 200;
    g_size = mb * 1000 * 1000;
    g_path = dir.filePath(QStringLiteral("document.bin"));
    if (!dir.isValid() || !scriviFile(g_path, g_size)) {
        std::fprintf(stderr, "cannot write the %lld MB test file\n", static_cast<long long>(mb));
        return 2;
    }
    // Same answer as the system tool, or the timing means nothing.
    const QString ours = FingerPrintFile(g_path);
    const QString theirs = sha1sum(g_path);
    if (ours.isEmpty() || ours != theirs) {
        std::fprintf(stderr, "fingerprint %s differs from sha1sum %s\n", qPrintable(ours),
                     qPrintable(theirs));
        return 2;
    }

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double ourMs = reporter.median("BM_FingerPrintFile");
    const double toolMs = reporter.median("BM_Sha1sum");
    if (ourMs <= 0 || toolMs <= 0)
        return 0;                        // a filter left one of the two out
    const double ratio = toolMs / ourMs; // our speed over the tool's
    std::printf(
        "\n%lld MB: FingerPrintFile %.1f ms (%.0f MB/s), sha1sum %.1f ms (%.0f MB/s); speed ratio %.2f "
        "(at least 0.67 required): %s\n",
        static_cast<long long>(mb), ourMs, g_size / 1e3 / ourMs, toolMs, g_size / 1e3 / toolMs, ratio,
        ratio >= 2.0 / 3.0 ? "met" : "NOT met");
    return ratio >= 2.0 / 3.0 ? 0 : 1;
}
