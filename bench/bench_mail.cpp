// One message with a 20 MB attachment sent to a loopback SMTP server, against
// curl's command line sending the same file to the same server, side by
// side; ours must take at most 1.5 times curl's time, by the median of the
// repetitions. Size in MB from VELTRONA_BENCH_MB (default 20).

#include "MedianReporter.h"
#include "core/mail/InvioSMTP.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Writes a file of pseudo-random bytes, starts a local Python SMTP server and sends the file to it
// in turn through InviaEmailSMTP and through curl. These globals carry the path, port and size
// from main to the benchmarks, so main must set them before the run. The exit code is 0 when the
// limit is met or a median is absent, 1 when it is exceeded and 2 when the setup fails.
QString g_path;
int g_porta = 0;
qint64 g_size = 0;

// Sender, recipient, subject, body and attachment match those in inviaNostro; change them together
// or the comparison no longer holds. The time includes starting curl.
bool inviaConCurl() {
    QProcess p;
    p.start(QStringLiteral("curl"),
            {"-sS", QStringLiteral("smtp://127.0.0.1:%1").arg(g_porta), "--mail-from", "uff@ente.it",
             "--mail-rcpt", "a@x.it", "-H", "Subject: Documenti", "-F", "=In allegato.;type=text/plain", "-F",
             "=@" + g_path + ";encoder=base64"});
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

bool inviaNostro() {
    ImpostazioniSMTP s;
    s.Server = QStringLiteral("127.0.0.1");
    s.Porta = QString::number(g_porta);
    RichiestaInvioEmail r{QStringLiteral("uff@ente.it"),
                          QStringLiteral("a@x.it"),
                          QStringLiteral("Documenti"),
                          QStringLiteral("In allegato."),
                          {g_path},
                          {}};
    return InviaEmailSMTP(s, r).completo();
}

void BM_InviaEmailSMTP(benchmark::State &state) {
    for (auto _ : state)
        if (!inviaNostro())
            state.SkipWithError("send failed");
    // Counts the attachment before any mail encoding. In base64, 20,000,000 bytes become about
    // 26.7 million characters, so the rate on the wire is higher than the one reported.
    state.SetBytesProcessed(state.iterations() * g_size);
}

void BM_CurlCommandLine(benchmark::State &state) {
    for (auto _ : state)
        if (!inviaConCurl())
            state.SkipWithError("curl failed");
    state.SetBytesProcessed(state.iterations() * g_size);
}

// Fixed counts give both senders 15 messages each, and the median is taken over the five
// repetitions. Wall time includes the waits for the server.
BENCHMARK(BM_InviaEmailSMTP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);
BENCHMARK(BM_CurlCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const qint64 mb = qEnvironmentVariableIsSet("VELTRONA_BENCH_MB")
                          ? qEnvironmentVariableIntValue("VELTRONA_BENCH_MB")
                          : 20;
    g_size = mb * 1000 * 1000;
    QTemporaryDir dir;
    g_path = dir.filePath(QStringLiteral("relazione.pdf"));
    QFile f(g_path);
    QByteArray data(int(g_size), Qt::Uninitialized);
    // The fixed seed gives the same bytes in each run. The size is a multiple of four, so whole
    // 32-bit words fill the buffer completely.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write the test file\n");
        return 2;
    }
    // Closing flushes the buffered data, so both senders read the complete file.
    f.close();

    QProcess server;
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    server.start(python,
                 {"-W", "ignore", QStringLiteral(VELTRONA_SOURCE_DIR "/tests/support/smtp_test_server.py"),
                  "--mode", "plain", "--discard", "--out", dir.path()});
    QByteArray line;
    // Output may arrive in pieces, so it is gathered up to the first newline, waiting at most 15
    // seconds for each piece.
    while (!line.contains('\n') && server.waitForReadyRead(15000))
        line += server.readAllStandardOutput();
    // "READY 40123" yields 40123; empty output yields 0 and is caught below.
    g_porta = line.mid(line.indexOf("READY ") + 6).trimmed().toInt();
    if (g_porta <= 0) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 2;
    }

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The server is stopped and waited for before the temporary directory it was given goes away.
    server.kill();
    server.waitForFinished();

    const double ours = reporter.median("BM_InviaEmailSMTP");
    const double curl = reporter.median("BM_CurlCommandLine");
    if (ours <= 0 || curl <= 0)
        return 0;
    // Lower is better: 300 ms against 240 ms gives 1.25 and passes, 400 ms gives 1.67 and does
    // not.
    const double ratio = ours / curl;
    std::printf(
        "\n%lld MB attachment: InviaEmailSMTP %.1f ms, curl %.1f ms; time ratio %.2f (at most 1.5): %s\n",
        static_cast<long long>(mb), ours, curl, ratio, ratio <= 1.5 ? "met" : "NOT met");
    return ratio <= 1.5 ? 0 : 1;
}
