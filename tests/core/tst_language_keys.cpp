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

// LeggiStringaLingua("KEY") anywhere in the program's and the libraries' code,
// also through a library's own accessor (ns::LeggiStringaLingua).
QList<Use> usedKeys() {
    static const QRegularExpression call(
        QStringLiteral(R"(\bLeggiStringaLingua\s*\(\s*(?:QStringLiteral\s*\(\s*|u)?"([^"\\]*)\")"));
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
            for (auto m = call.globalMatch(code); m.hasNext();) {
                const auto hit = m.next();
                const int line = int(code.left(hit.capturedStart()).count(u'\n')) + 1;
                uses.append(
                    {hit.captured(1), QDir(kSource).relativeFilePath(path) + u':' + QString::number(line)});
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

// The keys written in a shipped file (KEY=... lines), whatever their order.
QSet<QString> keysIn(const QString &file) {
    QSet<QString> keys;
    QFile f(kSource + QStringLiteral("/share/") + file);
    if (!f.open(QIODevice::ReadOnly))
        return keys;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && !line.startsWith(u';') && !line.startsWith(u'['))
            keys.insert(line.left(eq).trimmed());
    }
    return keys;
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
