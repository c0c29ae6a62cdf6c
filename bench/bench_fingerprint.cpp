// Fingerprint of a large document against the system's sha1sum on the same
// file, side by side; the fingerprint must run at two thirds of its speed at
// least. Size in MB from VELTRONA_BENCH_MB (default 200).

#include "core/files/FileFingerprint.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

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

BENCHMARK(BM_FingerPrintFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Sha1sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Keeps the wall time of each benchmark for the comparison at the end.
class Registro : public benchmark::ConsoleReporter {
public:
    Registro() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                ms[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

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

    Registro registro;
    benchmark::RunSpecifiedBenchmarks(&registro);
    benchmark::Shutdown();

    const double ourMs = registro.ms["BM_FingerPrintFile"];
    const double toolMs = registro.ms["BM_Sha1sum"];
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
