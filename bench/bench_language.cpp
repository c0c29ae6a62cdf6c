// Language text lookup as the program makes it (file read once and kept)
// against the one-off read of the same value (file opened and read at each
// call), side by side on three files: one read as a profile, one scanned line
// by line, and one scanned with enciphered values. The kept lookup of a plain
// file must take under 10 microseconds on average (median of five
// repetitions); enciphered values are still deciphered at each lookup, under
// the keyword setting as it stands then.

#include "MedianReporter.h"
#include "core/text/Language.h"
#include "platform/lang/LanguageReader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kKeys = 450;

struct Folder {
    const char *name;
    QString dir;
    QStringList keys;
};

std::vector<Folder> g_folders;

// A language file of kKeys texts of about 120 characters; larger than the
// profile limit when `big`, enciphered when `enciphered`.
QByteArray languageFile(bool big, bool enciphered, QStringList *keys) {
    QByteArray plain = "[Strings]\n";
    const int count = big ? 2 * kKeys : kKeys;
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        keys->append(key);
        plain += key.toLatin1() + "=Testo numero " + QByteArray::number(i) + " di [[T]], " +
                 QByteArray(100, 'a' + i % 26) + "\n";
    }
    if (!enciphered)
        return plain;
    QByteArray out;
    QString error;
    if (!CifraFileLingua(plain, ChiaveFileLingua(), &out, &error))
        std::fprintf(stderr, "cannot encipher: %s\n", qPrintable(error));
    return out;
}

bool write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void BM_Kept(benchmark::State &state) {
    const Folder &f = g_folders.at(state.range(0));
    ImpostaCartellaProgramma(f.dir);
    qsizetype i = 0;
    for (auto _ : state) {
        QString s = LeggiStringaLingua(f.keys.at(i++ % f.keys.size()));
        benchmark::DoNotOptimize(s);
    }
    state.SetLabel(f.name);
}

void BM_OneOff(benchmark::State &state) {
    const Folder &f = g_folders.at(state.range(0));
    vlt::lang::ReaderRules rules;
    rules.decipher = [](const QString &v) { return DecifraValoreLingua(v, ChiaveFileLingua()); };
    const QString path = f.dir + QStringLiteral("/italian.lng");
    const QString strings = QStringLiteral("Strings");
    qsizetype i = 0;
    for (auto _ : state) {
        QString s = vlt::lang::LeggiValoreFileLingua(path, strings, f.keys.at(i++ % f.keys.size()), rules);
        benchmark::DoNotOptimize(s);
    }
    state.SetLabel(f.name);
}

BENCHMARK(BM_Kept)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_OneOff)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    qputenv("VELTRONA_CONFIG_DIR", dir.filePath(QStringLiteral("config")).toUtf8());
    const struct {
        const char *name;
        bool big, enciphered;
    } kinds[] = {{"profile", false, false}, {"scanned", true, false}, {"enciphered", true, true}};
    for (const auto &k : kinds) {
        Folder f{k.name, dir.filePath(QString::fromLatin1(k.name)), {}};
        const QByteArray lng = languageFile(k.big, k.enciphered, &f.keys);
        if (!dir.isValid() || !QDir().mkpath(f.dir) ||
            !write(f.dir + QStringLiteral("/LangSetting.ini"), "[Language]\nCurrentLanguage=italian\n") ||
            !write(f.dir + QStringLiteral("/italian.lng"), lng) ||
            (lng.size() > vlt::lang::kProfileSizeLimit) != k.big) {
            std::fprintf(stderr, "cannot write the %s language file\n", k.name);
            return 2;
        }
        std::printf("%s: %lld bytes, %lld keys\n", k.name, static_cast<long long>(lng.size()),
                    static_cast<long long>(f.keys.size()));
        g_folders.push_back(f);
    }
    // Same texts both ways, or the timing means nothing.
    for (const Folder &f : g_folders) {
        ImpostaCartellaProgramma(f.dir);
        const QString kept = LeggiStringaLingua(f.keys.last());
        if (!kept.startsWith(QStringLiteral("Testo numero")) || !kept.contains(QStringLiteral("Veltrona"))) {
            std::fprintf(stderr, "%s: unexpected text %s\n", f.name, qPrintable(kept));
            return 2;
        }
    }

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool met = true;
    std::printf("\nmedian per lookup, kept vs one-off read:\n");
    for (size_t i = 0; i < g_folders.size(); ++i) {
        const std::string arg = "/" + std::to_string(i);
        const double kept = reporter.median("BM_Kept" + arg);
        const double oneOff = reporter.median("BM_OneOff" + arg);
        if (kept <= 0)
            continue; // left out by a filter
        std::printf("  %-10s kept %8.2f us, one-off %9.2f us\n", g_folders[i].name, kept, oneOff);
        // The enciphered file pays for deciphering at each lookup.
        if (i < 2 && kept >= 10.0)
            met = false;
    }
    std::printf("kept lookup under 10 us: %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
