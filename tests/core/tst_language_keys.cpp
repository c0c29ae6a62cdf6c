// Every key the code looks up must have a text in each shipped language
// file, and the texts of a key must carry the same placeholders in both.
// The files grow by appended lines from many hands, so nothing here depends
// on the order of their lines.

#include "platform/lang/LanguageReader.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QString kSource = QStringLiteral(VELTRONA_SOURCE_DIR);
const QStringList kShipped = {QStringLiteral("italian.lng"), QStringLiteral("english.lng")};

// Comments blanked out (line breaks kept), so a key named in a comment does
// not count as used.
QString withoutComments(const QString &src) {
    enum { Code, Line, Block, Str, Chr } st = Code;
    QString out;
    out.reserve(src.size());
    for (qsizetype i = 0; i < src.size(); ++i) {
        const QChar c = src[i];
        const QChar n = i + 1 < src.size() ? src[i + 1] : QChar();
        switch (st) {
        case Code:
            if (c == u'/' && (n == u'/' || n == u'*')) {
                st = n == u'/' ? Line : Block;
                ++i;
                continue;
            }
            if (c == u'"')
                st = Str;
            else if (c == u'\'')
                st = Chr;
            out += c;
            break;
        case Line:
            if (c == u'\n') {
                st = Code;
                out += c;
            }
            break;
        case Block:
            if (c == u'*' && n == u'/') {
                st = Code;
                ++i;
            } else if (c == u'\n') {
                out += c;
            }
            break;
        case Str:
        case Chr:
            out += c;
            if (c == u'\\' && !n.isNull()) {
                out += n;
                ++i;
            } else if (c == (st == Str ? u'"' : u'\'')) {
                st = Code;
            }
            break;
        }
    }
    return out;
}

struct Use {
    QString key;
    QString where;
};

// Literals shaped like keys that are data, not texts: column widths of the
// default list layouts and the cadastral codes of the sample municipalities.
const QList<std::pair<QString, QString>> kNotKeys = {
    {QStringLiteral("core/options/OpzioniInstallazione.cpp"), QStringLiteral("1000")},
    {QStringLiteral("core/options/OpzioniInstallazione.cpp"), QStringLiteral("1450")},
    {QStringLiteral("core/options/OpzioniInstallazione.cpp"), QStringLiteral("2000")},
    {QStringLiteral("core/database/DatabaseSchema.cpp"), QStringLiteral("A944")},
    {QStringLiteral("core/database/DatabaseSchema.cpp"), QStringLiteral("D612")},
    {QStringLiteral("core/database/DatabaseSchema.cpp"), QStringLiteral("F205")},
    {QStringLiteral("core/database/DatabaseSchema.cpp"), QStringLiteral("F839")},
    {QStringLiteral("core/database/DatabaseSchema.cpp"), QStringLiteral("H501")},
    {QStringLiteral("core/database/DatabaseSchema.cpp"), QStringLiteral("L219")},
};

// LeggiStringaLingua("KEY") anywhere in the program's and the libraries' code,
// also through a library's own accessor (ns::LeggiStringaLingua). Keys also
// travel through variables, tables and helpers (a check's result, a column's
// caption, a placeholder's name), so every other literal shaped like a key
// counts too: four digits, two capitals and two digits, or a capital and two
// or three digits.
QList<Use> usedKeys() {
    static const QRegularExpression call(
        QStringLiteral(R"(\bLeggiStringaLingua\s*\(\s*(?:QStringLiteral\s*\(\s*|u)?"([^"\\]*)\")"));
    static const QRegularExpression keyShaped(
        QStringLiteral(R"re("([0-9]{4}|[A-Z]{2}[0-9]{2}|[A-Z][0-9]{2,3})")re"));
    QList<Use> uses;
    for (const char *folder : {"core", "app", "controls", "platform"}) {
        QDirIterator it(kSource + u'/' + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString code = withoutComments(QString::fromUtf8(f.readAll()));
            const QString rel = QDir(kSource).relativeFilePath(path);
            for (const QRegularExpression *re : {&call, &keyShaped})
                for (auto m = re->globalMatch(code); m.hasNext();) {
                    const auto hit = m.next();
                    if (re == &keyShaped && kNotKeys.contains({rel, hit.captured(1)}))
                        continue;
                    const int line = int(code.left(hit.capturedStart()).count(u'\n')) + 1;
                    uses.append({hit.captured(1), rel + u':' + QString::number(line)});
                }
        }
    }
    return uses;
}

QString shippedText(const QString &file, const QString &key) {
    return vlt::lang::LeggiValoreFileLingua(kSource + QStringLiteral("/share/") + file,
                                            QStringLiteral("Strings"), key, vlt::lang::ReaderRules());
}

QStringList placeholders(const QString &text) {
    static const QRegularExpression ph(QStringLiteral(R"(\[\[[A-Z]\]\]|\[[A-Z]\])"));
    QStringList found;
    for (auto m = ph.globalMatch(text); m.hasNext();)
        found << m.next().captured();
    found.sort();
    return found;
}

// The keys written in a shipped file (KEY=... lines), in file order, a key
// written twice listed twice.
QStringList keyLinesIn(const QString &file) {
    QStringList keys;
    QFile f(kSource + QStringLiteral("/share/") + file);
    if (!f.open(QIODevice::ReadOnly))
        return keys;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && !line.startsWith(u';') && !line.startsWith(u'['))
            keys << line.left(eq).trimmed();
    }
    return keys;
}

QSet<QString> keysIn(const QString &file) {
    const QStringList keys = keyLinesIn(file);
    return {keys.begin(), keys.end()};
}

} // namespace

class TstLanguageKeys : public QObject {
    Q_OBJECT
private slots:
    void commentsAreNotCode() {
        const QString src =
            "a(\"//x\"); // LeggiStringaLingua(\"0001\")\n/* LeggiStringaLingua(\"0002\")\n*/ b('\"');"
            " LeggiStringaLingua(\"0003\");";
        const QString code = withoutComments(src);
        QVERIFY(code.contains("\"//x\""));
        QVERIFY(!code.contains("0001"));
        QVERIFY(!code.contains("0002"));
        QVERIFY(code.contains("LeggiStringaLingua(\"0003\")"));
        QCOMPARE(code.count(u'\n'), 2);
    }

    void everyUsedKeyHasTexts() {
        const QList<Use> uses = usedKeys();
        // The error report's title is always looked up: finding it shows the scan works.
        QVERIFY(std::any_of(uses.begin(), uses.end(), [](const Use &u) { return u.key == "0024"; }));
        // So is a key handed on as a result: the log filter's date checks.
        QVERIFY(std::any_of(uses.begin(), uses.end(), [](const Use &u) { return u.key == "0842"; }));
        QStringList missing;
        QSet<QString> seen;
        for (const Use &u : uses) {
            for (const QString &file : kShipped)
                if (!seen.contains(file + u.key) && shippedText(file, u.key).isEmpty()) {
                    seen.insert(file + u.key);
                    missing << QStringLiteral("%1 (used at %2) has no text in share/%3")
                                   .arg(u.key, u.where, file);
                }
        }
        if (!missing.isEmpty())
            QFAIL(qPrintable(missing.join(u'\n')));
    }

    // The first line of a key wins, so a key written again for another text
    // would quietly show the first one's text there.
    void noKeyWrittenTwice() {
        for (const QString &file : kShipped) {
            QHash<QString, int> seen;
            QStringList twice;
            for (const QString &key : keyLinesIn(file))
                if (seen[key.toCaseFolded()]++ == 1)
                    twice << key;
            if (!twice.isEmpty())
                QFAIL(qPrintable(file + QStringLiteral(" has these keys twice: ") + twice.join(u' ')));
        }
    }

    // Several computers share the register through the server: the advice of
    // the first-start windows names the database window's choice for it.
    void sharingAdviceNamesTheServerChoice() {
        for (const QString &file : kShipped) {
            const QString choice =
                shippedText(file, QStringLiteral("PG13")).section(QStringLiteral(" ("), 0, 0);
            QVERIFY2(!choice.isEmpty(), qPrintable(file));
            QVERIFY2(shippedText(file, QStringLiteral("0004")).contains(choice), qPrintable(file));
        }
    }

    // The templates' placeholders T001 to T055 are also bookmark names of
    // word-processor documents: each named in every language, as one word a
    // bookmark may carry, and no two alike.
    void templateKeysAreDistinctNames() {
        static const QRegularExpression bookmark(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,39}$"));
        for (const QString &file : kShipped) {
            QHash<QString, QString> seen;
            QStringList wrong;
            for (int n = 1; n <= 55; ++n) {
                const QString key = QStringLiteral("T%1").arg(n, 3, 10, QLatin1Char('0'));
                const QString text = shippedText(file, key);
                if (!bookmark.match(text).hasMatch())
                    wrong << QStringLiteral("%1: \"%2\"").arg(key, text);
                else if (seen.contains(text))
                    wrong << QStringLiteral("%1 repeats %2").arg(key, seen.value(text));
                seen.insert(text, key);
            }
            if (!wrong.isEmpty())
                QFAIL(qPrintable(file + QStringLiteral(": ") + wrong.join(QStringLiteral(", "))));
        }
    }

    void placeholdersAgree() {
        const QSet<QString> common = keysIn(kShipped[0]) & keysIn(kShipped[1]);
        QVERIFY(!common.isEmpty());
        QStringList differ;
        for (const QString &key : common) {
            const QStringList a = placeholders(shippedText(kShipped[0], key));
            const QStringList b = placeholders(shippedText(kShipped[1], key));
            if (a != b)
                differ << QStringLiteral("%1: %2 has %3, %4 has %5")
                              .arg(key, kShipped[0], a.join(u' '), kShipped[1], b.join(u' '));
        }
        if (!differ.isEmpty())
            QFAIL(qPrintable(differ.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TstLanguageKeys)
#include "tst_language_keys.moc"
