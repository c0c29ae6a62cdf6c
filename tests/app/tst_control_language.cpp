/*
 * Checks how the control libraries look up their texts in a language folder. Each test writes
 * folders into a fresh TestWorld, each folder normally holding a LangSetting.ini that names a
 * language and a .lng file of that name, then passes the path to CambiaLingua and compares what
 * LeggiStringaLingua returns. The chosen folder outlives a single call, so a test has to call
 * CambiaLingua before its first lookup. The rules on quotes, missing keys and markers run as data
 * rows against the sorvane library alone.
 */
#include "TestWorld.h"
#include "controls/html-report/QuorvelLingua.h"
#include "controls/list-view/SorvaneLingua.h"
#include "controls/record-bar/RekalonLingua.h"
#include "controls/type-ahead/MiravexLingua.h"
#include "core/text/Language.h"

#include <QtTest>

namespace {

// Pads head with one comment line so that the result is 64001 bytes whatever the head. For
// "[Strings]\n0001=Salva\n", 21 bytes, fill is 63980: 21 + 1 for ';' + 63978 x + 1 for the
// newline. The head must end in a newline, or the padding would join its last value, and must stay
// below 64000 bytes for the sum to hold.
QByteArray large(const QByteArray &head) {
    const qint64 fill = 64001 - head.size();
    return head + ';' + QByteArray(fill - 2, 'x') + '\n';
}

// A folder of language files as a host hands it to its controls.
QString languageFolder(const TestWorld &w, const QString &name, const QByteArray &language,
                       const QByteArray &lng) {
    w.write(name + "/LangSetting.ini", "[Language]\nCurrentLanguage=" + language + "\n");
    // The file name comes from the same bytes as the setting, so the two can't disagree.
    w.write(name + "/" + QString::fromLatin1(language) + ".lng", lng);
    return w.file(name);
}

} // namespace

class TstControlLanguage : public QObject {
    Q_OBJECT
private slots:
    // Each library keeps its own language, apart from the others and from the program.
    void eachLibraryOnItsOwn() {
        TestWorld w;
        const QString it = languageFolder(w, "it", "italian", "[Strings]\n0001=Salva\n");
        const QString en = languageFolder(w, "en", "english", "[Strings]\n0001=Save\n");
        const QString fr = languageFolder(w, "fr", "french", "[Strings]\n0001=Enregistrer\n");
        // The returned path is dropped because the program takes its folder from programDir().
        languageFolder(w, "program", "german", "[Strings]\n0001=Speichern\n");
        ImpostaCartellaProgramma(w.programDir());

        vlt::rekalon::CambiaLingua(it);
        vlt::sorvane::CambiaLingua(en);
        vlt::quorvel::CambiaLingua(fr);
        // The trailing slash checks that a folder given with its separator works as well. All the
        // folders are set before the first lookup, so a setting shared between libraries would
        // show as a wrong text below.
        vlt::miravex::CambiaLingua(en + "/");
        QCOMPARE(vlt::rekalon::LeggiStringaLingua("0001"), QStringLiteral("Salva"));
        QCOMPARE(vlt::sorvane::LeggiStringaLingua("0001"), QStringLiteral("Save"));
        QCOMPARE(vlt::quorvel::LeggiStringaLingua("0001"), QStringLiteral("Enregistrer"));
        QCOMPARE(vlt::miravex::LeggiStringaLingua("0001"), QStringLiteral("Save"));
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("Speichern"));
    }

    // CambiaLingua reads the setting at once; otherwise the name is kept.
    void cambiaLinguaReadsTheSetting() {
        TestWorld w;
        const QString dir = languageFolder(w, "host", "italian", "[Strings]\n0001=Salva\n");
        w.write("host/english.lng", "[Strings]\n0001=Save\n");
        vlt::rekalon::CambiaLingua(dir);
        QCOMPARE(vlt::rekalon::LeggiStringaLingua("0001"), QStringLiteral("Salva"));
        w.write("host/LangSetting.ini", "[Language]\nCurrentLanguage=english\n");
        // The folder was not set again, so the old language must still answer.
        QCOMPARE(vlt::rekalon::LeggiStringaLingua("0001"), QStringLiteral("Salva"));
        vlt::rekalon::CambiaLingua(dir);
        QCOMPARE(vlt::rekalon::LeggiStringaLingua("0001"), QStringLiteral("Save"));

        // No setting in the new folder: read again at each lookup until it appears.
        const QString bare = w.file("bare");
        w.write("bare/italian.lng", "[Strings]\n0001=Salva\n");
        vlt::rekalon::CambiaLingua(bare);
        // The .lng file is there, but without a setting nothing names it.
        QCOMPARE(vlt::rekalon::LeggiStringaLingua("0001"), QString());
        w.write("bare/LangSetting.ini", "[Language]\nCurrentLanguage=italian\n");
        QCOMPARE(vlt::rekalon::LeggiStringaLingua("0001"), QStringLiteral("Salva"));
    }

    // The libraries' rules: no my.lng, no title, no deciphering, empty for a
    // missing key, quotes dropped in both reading modes.
    void libraryRules_data() {
        QTest::addColumn<QByteArray>("lng");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The row that uses this expects the enciphered text back unchanged, not "Salva".
        const QByteArray enc = CifraValoreLingua("Salva", ChiaveFileLingua()).toLatin1();
        QTest::newRow("missing key is empty") << QByteArray("[Strings]\n0001=Salva\n") << "0002"
                                              << "";
        QTest::newRow("missing key in a scanned file") << large("[Strings]\n0001=Salva\n") << "0002"
                                                       << "";
        QTest::newRow("title kept") << QByteArray("[Strings]\n0001=[[T]]\n") << "0001"
                                    << "[[T]]";
        QTest::newRow("quotes, profile") << QByteArray("[Strings]\n0001=\"Salva\"\n") << "0001"
                                         << "Salva";
        QTest::newRow("quotes, scanned") << large("[Strings]\n0001=\"Salva\"\n") << "0001"
                                         << "Salva";
        QTest::newRow("no quotes, scanned") << large("[Strings]\n0001=Salva\n") << "0001"
                                            << "Salva";
        // Quotes go only as a pair: a lone opening one stays in the value.
        QTest::newRow("one quote, scanned") << large("[Strings]\n0001=\"Salva\n") << "0001"
                                            << "\"Salva";
        // The blank after the closing quote means the value doesn't end in one, so both quotes and
        // the blank stay; only the line ending goes.
        QTest::newRow("scan takes the line as it stands") << large("[Strings]\n0001=\"Salva\" \r\n") << "0001"
                                                          << "\"Salva\" ";
        QTest::newRow("marker ignored")
            << large("00x2\n[Strings]\n0001=" + enc + "\n") << "0001" << QString::fromLatin1(enc);
    }
    void libraryRules() {
        QFETCH(QByteArray, lng);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TestWorld w;
        const QString dir = languageFolder(w, "host", "italian", lng);
        // Holds both keys the rows ask for, so a library that read it would answer "Mio" even
        // where the key is missing from the language file.
        w.write("host/my.lng", "[Strings]\n0001=Mio\n0002=Mio\n");
        vlt::sorvane::CambiaLingua(dir);
        QCOMPARE(vlt::sorvane::LeggiStringaLingua(key), expected);
    }
};

QTEST_GUILESS_MAIN(TstControlLanguage)
#include "tst_control_language.moc"
