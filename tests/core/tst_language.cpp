/*
 * Checks how the program finds its texts in language files, along with Qt's own texts and the form
 * of dates. A lookup tries my.lng first, then the file named by LangSetting.ini, and falls back to
 * the key itself. Files up to the size limit are read as a profile; larger ones are scanned line
 * by line, and only there are values deciphered. A World gives a test a fresh program folder, and
 * the recheck interval stays at zero except where a test of the kept texts raises it.
 */
#include "TestWorld.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/lang/LanguageReader.h"
#include "platform/settings/Settings.h"

#include <QtTest>

namespace {

// Has to equal the program's default, which keywordIsASetting() compares: values enciphered with
// it here are read back through LeggiStringaLingua(), which is given no keyword.
const QString kKeyword = QStringLiteral("qatrenvolusko");

// head followed by a comment line that brings the file to exactly `size` bytes.
QByteArray sized(const QByteArray &head, qint64 size) {
    // The padding is a semicolon, fill - 2 letters and a line end. For a head of 21 bytes and a
    // size of 64000, fill is 63979 and 63977 letters are written; below 2 there is no room for the
    // semicolon and the line end.
    const qint64 fill = size - head.size();
    Q_ASSERT(fill >= 2);
    return head + ';' + QByteArray(fill - 2, 'x') + '\n';
}

// A language file large enough to be read line by line.
QByteArray large(const QByteArray &head) {
    return sized(head, vlt::lang::kProfileSizeLimit + 1);
}

// A program folder with Italian as its language. Building one points the program at that folder,
// so the World built last is the one that lookups read.
class World : public TestWorld {
public:
    World() {
        setLanguage("italian");
        ImpostaCartellaProgramma(programDir());
    }
    // Has to come before the first text is looked up in the folder: once LeggiStringaLingua() has
    // found a name it keeps it for that folder, as languageNameReadOnceTextsNot() checks.
    void setLanguage(const QByteArray &name) const {
        write("program/LangSetting.ini", "[Language]\nCurrentLanguage=" + name + "\n");
    }
    void lng(const QString &name, const QByteArray &content) const { write("program/" + name, content); }
};

} // namespace

class TstLanguage : public QObject {
    Q_OBJECT
private slots:
    // Files are looked at again at every lookup here, so that each case sees
    // what it has just written.
    void initTestCase() { vlt::lang::setRecheckInterval(std::chrono::milliseconds(0)); }
    void cleanupTestCase() { vlt::lang::setRecheckInterval(std::chrono::seconds(1)); }

    // Qt's own texts follow the program's language, whatever the desktop's.
    void qtTextsInTheProgramsLanguage_data() {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QString>("qm");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("retry");
        QTest::newRow("italian") << QByteArray("italian") << "qtbase_it"
                                 << "Annulla"
                                 << "Riprova";
        QTest::newRow("english, upper case") << QByteArray(" English ") << "qtbase_en"
                                             << "Cancel"
                                             << "Retry";
        // No translation is installed, so translate() gives back the source text, which is
        // English.
        QTest::newRow("a language Qt is not matched to") << QByteArray("klingon") << ""
                                                         << "Cancel"
                                                         << "Retry";
    }
    void qtTextsInTheProgramsLanguage() {
        QFETCH(QByteArray, language);
        QFETCH(QString, qm);
        QFETCH(QString, cancel);
        QFETCH(QString, retry);
        World w;
        w.setLanguage(language);
        // Taken before the translation is installed, to show at the end that the default locale
        // did not move with it.
        const QString desktop = QLocale().name();
        QCOMPARE(NomeTraduzioneQt(LinguaCorrente()), qm);
        QCOMPARE(InstallaTraduzioneQt(), !qm.isEmpty());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Retry"), retry);
        QCOMPARE(QLocale().name(), desktop); // numbers and dates keep the desktop's form
    }

    // Dates are shown in the program's language on a desktop whose locale has
    // no date form of its own; a desktop's own locale is kept.
    void shownDatesWithoutADesktopLocale_data() {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("shown");
        QTest::newRow("italian on C") << QByteArray("italian") << "C"
                                      << "14/12/2026";
        // The day comes first for English too, unlike the American desktop below, which keeps its
        // own order with the month first.
        QTest::newRow("english on C") << QByteArray("english") << "C"
                                      << "14/12/2026";
        QTest::newRow("no language on C") << QByteArray("") << "C"
                                          << "14/12/2026";
        QTest::newRow("italian on German") << QByteArray("italian") << "de_DE"
                                           << "14.12.2026";
        QTest::newRow("italian on American") << QByteArray("italian") << "en_US"
                                             << "12/14/2026";
    }
    void shownDatesWithoutADesktopLocale() {
        QFETCH(QByteArray, language);
        QFETCH(QString, desktop);
        QFETCH(QString, shown);
        World w;
        w.setLanguage(language);
        // Set by the row, so the outcome does not hang on the locale of the machine running the
        // test.
        QLocale::setDefault(QLocale(desktop));
        QCOMPARE(ImpostaLocaleProgramma(QLocale(desktop)), desktop == "C");
        const QString seen = QLocale().toString(QDate(2026, 12, 14), FormatoDataBreve());
        // A default-built QLocale copies the current default, so this has to stand before the next
        // line resets it. The reset in turn precedes the comparisons, because a failing QCOMPARE
        // returns at once and would leave the row's locale to later tests.
        const QLocale used;
        QLocale::setDefault(QLocale::system());
        QCOMPARE(seen, shown);
        if (desktop == "C")
            QCOMPARE(used, LocaleDellaLingua(QString::fromLatin1(language)));
    }

    // Reading a small file, as a profile, with and without a user file.
    void lookup_data() {
        QTest::addColumn<QByteArray>("lng");
        QTest::addColumn<QByteArray>("my"); // null: no my.lng
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QByteArray base = "[Strings]\n0001=Salva\n";
        QTest::newRow("found") << base << QByteArray() << "0001"
                               << "Salva";
        QTest::newRow("missing key shows the key") << base << QByteArray() << "0011"
                                                   << "0011";
        QTest::newRow("my.lng wins") << base << QByteArray("[Strings]\n0001=Registra\n") << "0001"
                                     << "Registra";
        // An empty value counts as absent, so a user file cannot blank out a text.
        QTest::newRow("empty text in my.lng falls back") << base << QByteArray("[Strings]\n0001=\n") << "0001"
                                                         << "Salva";
        QTest::newRow("key only in my.lng") << base << QByteArray("[Strings]\n0002=Solo mio\n") << "0002"
                                            << "Solo mio";
        QTest::newRow("title twice") << QByteArray("[Strings]\n0003=[[T]]: benvenuti in [[T]]\n")
                                     << QByteArray() << "0003"
                                     << "Veltrona: benvenuti in Veltrona";
        QTest::newRow("title in lower case kept")
            << QByteArray("[Strings]\n0003=[[t]]\n") << QByteArray() << "0003"
            << "[[t]]";
        QTest::newRow("title from my.lng") << base << QByteArray("[Strings]\n0001=Apri [[T]]\n") << "0001"
                                           << "Apri Veltrona";
        // Blanks outside the quotes are dropped with them, those inside stay: what remains is two
        // blanks, Apri and two blanks.
        QTest::newRow("names without case, blanks and quotes dropped")
            << QByteArray("[STRINGS]\n  0004  =  \"  Apri  \"  \n") << QByteArray() << "0004"
            << "  Apri  ";
        QTest::newRow("blanks around a text kept")
            << QByteArray("[Strings]\n1401= Usare una data \n1609=Eliminare \n") << QByteArray() << "1401"
            << " Usare una data ";
        QTest::newRow("trailing blank kept, CRLF")
            << QByteArray("[Strings]\r\n1609=Eliminare \r\n") << QByteArray() << "1609"
            << "Eliminare ";
        QTest::newRow("single quotes dropped")
            << QByteArray("[Strings]\n0005='Chiudi'\n") << QByteArray() << "0005"
            << "Chiudi";
        // It opens with a double quote and ends with a single one; only a matching pair is
        // dropped.
        QTest::newRow("unmatched quote kept")
            << QByteArray("[Strings]\n0005=\"Chiudi'\n") << QByteArray() << "0005"
            << "\"Chiudi'";
        QTest::newRow("other section not read")
            << QByteArray("[Altro]\n0006=No\n[Strings]\n") << QByteArray() << "0006"
            << "0006";
        // The section ends at [Altro] and is not taken up again at the second [Strings], so 0007
        // is not found and its key is shown.
        QTest::newRow("only the first section of the name")
            << QByteArray("[Strings]\n0001=A\n[Altro]\n[Strings]\n0007=B\n") << QByteArray() << "0007"
            << "0007";
        QTest::newRow("first of two lines wins")
            << QByteArray("[Strings]\n0001=A\n0001=B\n") << QByteArray() << "0001"
            << "A";
        QTest::newRow("CRLF") << QByteArray("[Strings]\r\n0001=Salva\r\n0002=Apri\r\n") << QByteArray()
                              << "0001"
                              << "Salva";
        QTest::newRow("no newline at the end")
            << QByteArray("[Strings]\n0001=Salva") << QByteArray() << "0001"
            << "Salva";
        // E0 and 80 are no valid UTF-8 here and are read as Windows-1252, which gives the accented
        // a and the euro sign.
        QTest::newRow("Windows-1252") << QByteArray("[Strings]\n0001=Citt\xe0 \x80\n") << QByteArray()
                                      << "0001" << QString::fromUtf8("Città €");
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xef\xbb\xbf[Strings]\n0001=Citt\xc3\xa0\n")
                                        << QByteArray() << "0001" << QString::fromUtf8("Città");
        // FF and 9D make the file as a whole invalid UTF-8, yet C3 A9 further down must still give
        // one accented e and not two Windows-1252 characters. QByteArrayLiteral keeps the NUL in
        // the middle, where a plain C string would end.
        QTest::newRow("broken lines passed over")
            << QByteArrayLiteral(
                   "[Strings]\nsenza uguale\n\x01\xff\xfe\x00junk=\x9d\n=\n0001=Perch\xc3\xa9\n")
            << QByteArray() << "0001" << QString::fromUtf8("Perché");
        QTest::newRow("at most 511 characters")
            << QByteArray("[Strings]\n0008=" + QByteArray(600, 'a') + "\n") << QByteArray() << "0008"
            << QString(511, u'a');
        QTest::newRow("cut at a NUL")
            << QByteArrayLiteral("[Strings]\n0009=prima\0dopo\n") << QByteArray() << "0009"
            << "prima";
    }
    void lookup() {
        QFETCH(QByteArray, lng);
        QFETCH(QByteArray, my);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        World w;
        w.lng("italian.lng", lng);
        // isNull() and not isEmpty(): a null value means that there is no user file, which is
        // another case than an empty one.
        if (!my.isNull())
            w.lng("my.lng", my);
        QCOMPARE(LeggiStringaLingua(key), expected);
    }

    // The language name is read once; a changed file is read again.
    void languageNameReadOnceTextsNot() {
        World w;
        w.lng("italian.lng", "[Strings]\n0001=Salva\n");
        w.lng("english.lng", "[Strings]\n0001=Save\n");
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("Salva"));
        w.setLanguage("english");
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("Salva"));
        w.lng("italian.lng", "[Strings]\n0001=Registra\n");
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("Registra"));
        // The user file was missing at the earlier lookups; its absence must not outlast the next
        // look.
        w.lng("my.lng", "[Strings]\n0001=Mio\n");
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("Mio"));

        // Another folder is another installation: its own setting is read.
        World other;
        // Building other has already moved the program to its folder, where no text has been
        // looked up yet, so this setting is still read.
        other.setLanguage("english");
        other.lng("english.lng", "[Strings]\n0001=Save\n");
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("Save"));
    }

    // Texts are kept until the next look at the file finds it changed: in
    // size, in time, or replaced by another file.
    void textsKeptUntilTheFileChanges() {
        using namespace std::chrono;
        World w;
        w.lng("italian.lng", "[Strings]\n0001=Salva\n");
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("Salva"));
        // With an hour between looks the two files written next go unseen, the new my.lng
        // included: that it was missing is kept just as a text is.
        vlt::lang::setRecheckInterval(hours(1));
        w.lng("italian.lng", "[Strings]\n0001=Registra\n");
        w.lng("my.lng", "[Strings]\n0001=Mio\n");
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("Salva"));
        vlt::lang::setRecheckInterval(milliseconds(0));
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("Mio"));
        // With the user file gone the lookup returns to italian.lng and finds what was written
        // there during the long interval.
        QVERIFY(QFile::remove(w.file("program/my.lng")));
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("Registra"));

        // Same size, written within the same clock tick: the new file's inode tells.
        const QString path = w.file("program/italian.lng");
        // Written under another name while the old file still exists, so the two cannot share an
        // inode. The old file is then removed first because QFile::rename() does not overwrite.
        w.lng("italian.tmp", "[Strings]\n0001=Archivi\n");
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(w.file("program/italian.tmp"), path));
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("Archivi"));

        // Large files too.
        w.lng("italian.lng", large("[Strings]\n0001=Grande\n"));
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("Grande"));
        // large() pads both versions to the same length, so the size gives no hint of this change.
        w.lng("italian.lng", large("[Strings]\n0001=Enorme\n0002=Altro\n"));
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("Enorme"));
        QCOMPARE(LeggiStringaLingua("0002"), QStringLiteral("Altro"));
    }

    // Every window sets the language as it opens: the same language again
    // keeps the texts read, while a changed file or another language is read
    // again at once, not after the next look.
    void languageSetAgainKeepsItsTexts() {
        using namespace std::chrono;
        World w;
        w.lng("italian.lng", "[Strings]\n0001=Salva\n");
        w.lng("english.lng", "[Strings]\n0001=Save\n");
        // With no look due for an hour, whatever is noticed below is noticed by CambiaLingua().
        vlt::lang::setRecheckInterval(hours(1));
        // A failing QCOMPARE returns from the test, so the interval is put back by a guard and not
        // by a last statement; later tests count on zero.
        const auto restore = qScopeGuard([] { vlt::lang::setRecheckInterval(milliseconds(0)); });
        // A reader of its own has its own count of files read, untouched by the program's other
        // lookups.
        vlt::lang::LanguageReader r(vlt::lang::ReaderRules::controlLibrary());
        for (int i = 0; i < 3; ++i) {
            r.CambiaLingua(w.programDir());
            QCOMPARE(r.LeggiStringaLingua("0001"), QStringLiteral("Salva"));
        }
        QCOMPARE(r.filesRead(), 1);
        w.lng("italian.lng", "[Strings]\n0001=Registra\n");
        r.CambiaLingua(w.programDir());
        QCOMPARE(r.LeggiStringaLingua("0001"), QStringLiteral("Registra"));
        w.setLanguage("english");
        r.CambiaLingua(w.programDir());
        QCOMPARE(r.LeggiStringaLingua("0001"), QStringLiteral("Save"));
        // italian.lng was read twice and english.lng once; reading the setting file does not add
        // to the count.
        QCOMPARE(r.filesRead(), 3);
    }

    // A file lookup reads the same value as the one-off read, whatever the key's length.
    void keptFileAnswersAsTheOneOffRead_data() {
        QTest::addColumn<QByteArray>("file");
        // Holds the lines on which the two ways of reading could part: a longer key with the same
        // beginning, a quoted key, a repeated key, one without an equals sign and one in another
        // section.
        const QByteArray lines = "[Strings]\n0001=Uno\n00011=Lungo\nAB=Corto\n\"Q\"=virgolette\n"
                                 "0002 = spazi \n0002=secondo\n0003\n[Altro]\n0004=fuori\n";
        QTest::newRow("profile") << lines;
        QTest::newRow("scanned") << large(lines);
        // The value of 0002 cannot be deciphered, so the failing case is compared as well.
        QTest::newRow("enciphered") << large(
            "00x2\n[Strings]\n0001=" + CifraValoreLingua("Uno", kKeyword).toLatin1() + "\n0002=ZZ\n");
    }
    void keptFileAnswersAsTheOneOffRead() {
        QFETCH(QByteArray, file);
        World w;
        w.lng("italian.lng", file);
        vlt::lang::ReaderRules rules;
        // The keyword is given here, so the machine setting plays no part in deciphering.
        rules.decipher = [](const QString &v) { return DecifraValoreLingua(v, kKeyword); };
        vlt::lang::LanguageReader reader(rules);
        reader.setFolder(w.programDir());
        // Besides whole keys the list has beginnings of keys, another case, a section line, and
        // keys that reach past the equals sign or past the end of the line.
        for (const char *key : {"0001", "0002", "0003", "0004", "00011", "000", "0", "AB", "ab", "A", "\"Q\"",
                                "[Altro]", "0001=Uno", "0001=Uno e poi", "0005"}) {
            // The expected value is computed and not written down: this test holds only that both
            // ways agree, while sizeThreshold() and cipherMarker() fix what they give.
            const QString expected =
                vlt::lang::LeggiValoreFileLingua(w.file("program/italian.lng"), "Strings", key, rules);
            QCOMPARE(reader.LeggiStringaLingua(key), expected);
            QCOMPARE(reader.LeggiStringaLingua(key), expected); // from what was kept
        }
    }

    // Without a language name, texts come from my.lng or are their keys, and
    // every lookup looks for the setting again.
    void missingSettingReadAgain_data() {
        QTest::addColumn<QByteArray>("setting"); // null: no LangSetting.ini
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("no key") << QByteArray("[Language]\nAltro=italian\n");
        QTest::newRow("other section") << QByteArray("[Lingua]\nCurrentLanguage=italian\n");
    }
    void missingSettingReadAgain() {
        QFETCH(QByteArray, setting);
        World w;
        // Building the World has just written this file, so it must go before the row's own
        // setting, or none, takes its place.
        QFile::remove(w.file("program/LangSetting.ini"));
        if (!setting.isNull())
            w.write("program/LangSetting.ini", setting);
        w.lng("italian.lng", "[Strings]\n0002=Apri\n");
        w.lng("my.lng", "[Strings]\n0001=Mio\n");
        w.lng(".lng", "[Strings]\n0003=Senza nome\n"); // what an empty name points at
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("Mio"));
        QCOMPARE(LeggiStringaLingua("0002"), QStringLiteral("0002"));
        QCOMPARE(LeggiStringaLingua("0003"), QStringLiteral("Senza nome"));
        // Noticed at the next lookup, unlike a change to a name that was already found.
        w.setLanguage("italian");
        QCOMPARE(LeggiStringaLingua("0002"), QStringLiteral("Apri"));
    }

    // Up to 64000 bytes a file is read as a profile, above it line by line.
    void sizeThreshold_data() {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("asProfile");
        QTest::addColumn<QString>("scanned");
        QTest::newRow("plain") << QByteArray("[Strings]\n0001=Salva\n") << "0001"
                               << "Salva"
                               << "Salva";
        // The scan takes the rest of the line as it stands, quotes included.
        QTest::newRow("quotes") << QByteArray("[Strings]\n0001=\"Salva\"\n") << "0001"
                                << "Salva"
                                << "\"Salva\"";
        // The text keeps the blanks the file gives it; the key's are dropped.
        QTest::newRow("blanks") << QByteArray("[Strings]\n0001 = Salva \n") << "0001"
                                << " Salva "
                                << "= Salva ";
        QTest::newRow("key case") << QByteArray("[Strings]\nabcd=x\n") << "ABCD"
                                  << "x"
                                  << "ABCD";
        // The scan knows no sections: any line that begins with the key will do.
        QTest::newRow("section ignored when scanned")
            << QByteArray("[Altro]\n0009=fuori\n[Strings]\n") << "0009"
            << "0009"
            << "fuori";
        // The scan takes the first line beginning with the key and drops the one character after
        // it. From 00011=lungo it removes 0001 and the next 1, which leaves =lungo; the exact key
        // on the line below is not reached.
        QTest::newRow("key as a prefix") << QByteArray("[Strings]\n00011=lungo\n0001=corto\n") << "0001"
                                         << "corto"
                                         << "=lungo";
        QTest::newRow("any character after the key") << QByteArray("[Strings]\n0001:Salva\n") << "0001"
                                                     << "0001"
                                                     << "Salva";
        // The limit of 511 characters belongs to the profile reading; the scan returns all 600.
        QTest::newRow("long value") << QByteArray("[Strings]\n0008=" + QByteArray(600, 'a') + "\n") << "0008"
                                    << QString(511, u'a') << QString(600, u'a');
        QTest::newRow("CRLF") << QByteArray("[Strings]\r\n0001=Salva\r\n") << "0001"
                              << "Salva"
                              << "Salva";
        QTest::newRow("Windows-1252") << QByteArray("[Strings]\n0001=Citt\xe0\n") << "0001"
                                      << QString::fromUtf8("Città") << QString::fromUtf8("Città");
        QTest::newRow("broken lines")
            << QByteArrayLiteral("[Strings]\nsenza uguale\n\x01\xff\x00\xfe\n0001=Salva\n") << "0001"
            << "Salva"
            << "Salva";
    }
    void sizeThreshold() {
        QFETCH(QByteArray, lines);
        QFETCH(QString, key);
        QFETCH(QString, asProfile);
        QFETCH(QString, scanned);
        World w;
        // The sizes are written out instead of taken from kProfileSizeLimit, so that moving the
        // limit makes this test fail.
        const QByteArray small = sized(lines, 64000);
        QCOMPARE(small.size(), 64000);
        w.lng("italian.lng", small);
        QCOMPARE(LeggiStringaLingua(key), asProfile);
        const QByteArray big = sized(lines, 64001);
        QCOMPARE(big.size(), 64001);
        w.lng("italian.lng", big);
        QCOMPARE(LeggiStringaLingua(key), scanned);
    }

    // A line far longer than any text neither stops the scan nor splits into
    // lines of its own.
    void overlongLine() {
        // The 200000 characters put the file above the limit, so it is scanned. 0003=dentro stands
        // at the end of the overlong line; read in pieces, that line could seem to start anew
        // there and give 0003 a text.
        World w;
        w.lng("italian.lng",
              "[Strings]\n0002=Prima\n" + QByteArray(200000, '#') + "0003=dentro\n0001=Salva\n");
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("Salva"));
        QCOMPARE(LeggiStringaLingua("0002"), QStringLiteral("Prima"));
        QCOMPARE(LeggiStringaLingua("0003"), QStringLiteral("0003"));
    }

    // Values below a line "00x2" of a scanned file are enciphered.
    void cipherMarker_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        const QByteArray enc = CifraValoreLingua(QStringLiteral("Protocollo di [[T]]"), kKeyword).toLatin1();
        // An empty value would turn the rows below into tests of a missing text.
        QVERIFY(!enc.isEmpty());
        // The value is deciphered first and the title put in afterwards, since [[T]] cannot be
        // seen in the enciphered text.
        QTest::newRow("marker above")
            << large("00x2\n[Strings]\n0001=" + enc + "\n") << "Protocollo di Veltrona";
        QTest::newRow("marker below")
            << large("[Strings]\n0001=" + enc + "\n00x2\n") << QString::fromLatin1(enc);
        // A profile knows no marker and gives the enciphered digits as they are.
        QTest::newRow("small file") << QByteArray("00x2\n[Strings]\n0001=" + enc + "\n")
                                    << QString::fromLatin1(enc);
        QTest::newRow("marker with blanks is none")
            << large("00x2 \n[Strings]\n0001=" + enc + "\n") << QString::fromLatin1(enc);
        // A value that cannot be deciphered counts as not found, so the user sees the key and not
        // the raw value.
        QTest::newRow("undecipherable shows the key") << large("00x2\n[Strings]\n0001=ZZ\n") << "0001";
        QTest::newRow("other keyword shows the key")
            << large("00x2\n[Strings]\n0001=" + CifraValoreLingua("Salva", "altra").toLatin1() + "\n")
            << "0001";
    }
    void cipherMarker() {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        World w;
        w.lng("italian.lng", file);
        QCOMPARE(LeggiStringaLingua("0001"), expected);
    }

    // A value in my.lng that cannot be deciphered falls back to the language file.
    void undecipherableUserValueFallsBack() {
        World w;
        w.lng("italian.lng", "[Strings]\n0001=Salva\n");
        // The file has to be large and to carry the marker: otherwise the digits would be taken as
        // an ordinary text and shown instead of Salva.
        w.lng("my.lng", large("00x2\n[Strings]\n0001=0011223344556677\n"));
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("Salva"));
    }

    // The keyword is a machine setting, by default the one files were made with.
    void keywordIsASetting() {
        World w;
        QCOMPARE(ChiaveFileLingua(), kKeyword);
        const QByteArray enc = CifraValoreLingua("Archivio", "chiave di prova").toLatin1();
        w.lng("italian.lng", large("00x2\n[Strings]\n0001=" + enc + "\n"));
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("0001"));
        QVERIFY(vlt::settings::setMachineValue("Settings", "ChiaveFileLingua", "chiave di prova"));
        // The file has not changed since the last lookup, so the new keyword alone has to make the
        // text readable; a failure kept from before must not hide it.
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("Archivio"));
    }

    void decipherValue() {
        QCOMPARE(DecifraValoreLingua("C879802B188383F6", kKeyword), QStringLiteral("abc"));
        // Only capital digits are accepted: the same value in lower case gives an empty string, as
        // do an empty keyword and an empty value.
        QCOMPARE(DecifraValoreLingua("c879802b188383f6", kKeyword), QString());
        QCOMPARE(DecifraValoreLingua("C879802B188383F6", QString()), QString());
        QCOMPARE(DecifraValoreLingua(QString(), kKeyword), QString());
        QCOMPARE(CifraValoreLingua(QString(), kKeyword), QString());
    }

    // An enciphered copy of a language file reads back as the original.
    void encipheredFileReadsBack_data() {
        QTest::addColumn<QByteArray>("eol");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CRLF") << QByteArray("\r\n");
    }
    void encipheredFileReadsBack() {
        QFETCH(QByteArray, eol);
        World w;
        // One line for each case: a comment, a plain value, an accented letter with a title,
        // blanks around a key with a quoted value, an empty value, an empty line and a leading
        // blank.
        QByteArray plain =
            "[Strings]\n; commento\n0001=Salva\n0002=Città di [[T]]\n 0003 =\"Tra virgolette\"\n"
            "0004=\n\n0005= spazio davanti\n";
        plain.replace("\n", eol);
        QByteArray enciphered;
        QString error;
        QVERIFY2(CifraFileLingua(plain, kKeyword, &enciphered, &error), qPrintable(error));
        // The plain text is far below the limit, but values are deciphered only in scanned files,
        // so the enciphered copy has to be brought above it.
        QVERIFY(enciphered.size() > vlt::lang::kProfileSizeLimit);
        // Section and comment stay readable, and the marker comes first because only the lines
        // below it are deciphered.
        QVERIFY(enciphered.startsWith("00x2" + eol + "[Strings]" + eol + "; commento" + eol + "0001="));
        QVERIFY(!enciphered.contains("Salva"));
        // Once each proper line end is taken out, a line feed still left in the CRLF row would be
        // a bare one.
        QByteArray bare = enciphered;
        QVERIFY(!bare.replace(eol, "").contains('\n')); // one kind of line end throughout

        w.lng("italian.lng", enciphered);
        QCOMPARE(LeggiStringaLingua("0001"), QStringLiteral("Salva"));
        QCOMPARE(LeggiStringaLingua("0002"), QString::fromUtf8("Città di Veltrona"));
        // The quotes survive because the file is scanned; a profile would drop them. The plain
        // text has blanks around this key, and a scan finds a key only at the start of a line, so
        // the enciphered copy must hold it without the leading one.
        QCOMPARE(LeggiStringaLingua("0003"), QStringLiteral("\"Tra virgolette\""));
        QCOMPARE(LeggiStringaLingua("0004"), QStringLiteral("0004"));
        QCOMPARE(LeggiStringaLingua("0005"), QStringLiteral(" spazio davanti"));

        // Twice would encipher the enciphered values.
        QByteArray again;
        QVERIFY(!CifraFileLingua(enciphered, kKeyword, &again, &error));
        QVERIFY(error.contains("enciphered already"));
        // Without a keyword the call must fail too, instead of passing off an unprotected copy as
        // enciphered.
        QVERIFY(!CifraFileLingua(plain, QString(), &again, &error));
    }
};

// Translations, locales and files need no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TstLanguage)
#include "tst_language.moc"
