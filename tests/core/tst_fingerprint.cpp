/*
 * Checks the SHA-1 fingerprint of a file and the opening of documents, folders and web addresses
 * through the desktop. The tests work on real files, and a dialogs::Script set up before the call
 * records the message boxes, so that a silent refusal can be told from a reported one. For
 * openings a shell::Recorder takes the desktop's place and keeps the URLs handed over. The
 * documents folder lies in the shared Stato(), which shellOpen() sets before its calls and clears
 * at its end.
 */
#include "TestWorld.h"
#include "core/files/FileFingerprint.h"
#include "core/files/ShellOpen.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TstFingerprint : public QObject {
    Q_OBJECT
private slots:
    void knownDigests_data();
    void knownDigests();
    void notAnOrdinaryFile();
    void awkwardNamesAndChanges();
    void progressAndStop();
    void readFailureIsReported();
    void shellOpen_data();
    void shellOpen();
};

// Bytes (i*7+3) mod 256: spans several read chunks and ends inside one.
static QByteArray multiChunk() {
    // 3158073 bytes: three times 1 MiB and 12345 more. They can start out unset because the loop
    // writes each of them.
    QByteArray d(3 * 1048576 + 12345, Qt::Uninitialized);
    // The bytes start 3, 10, 17; at i = 36 the value is 255 and at 37 it wraps to 6. The largest
    // product is about 22 million, well within an int.
    for (int i = 0; i < d.size(); ++i)
        d[i] = char((i * 7 + 3) % 256);
    return d;
}

void TstFingerprint::knownDigests_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("sha1");
    // A file without content has a digest of its own; the empty string is kept for what could not
    // be fingerprinted.
    QTest::newRow("empty") << QByteArray() << "da39a3ee5e6b4b0d3255bfef95601890afd80709";
    QTest::newRow("abc") << QByteArray("abc") << "a9993e364706816aba3e25717850c26c9cd0d89d";
    QTest::newRow("million a") << QByteArray(1000000, 'a') << "34aa973cd4c4daa4f61eeb2bdbad27316534016f";
    QTest::newRow("multi-chunk") << multiChunk() << "b207b915c18944af6194bdd61a557d8e4f3b1984";
}

void TstFingerprint::knownDigests() {
    QFETCH(QByteArray, content);
    QFETCH(QString, sha1);
    TestWorld w;
    vlt::dialogs::Script script;
    QCOMPARE(FingerPrintFile(w.write("doc.bin", content)), sha1);
    QVERIFY(script.shown().isEmpty());
}

// A folder, a missing file, a hidden file and an empty path give an empty string without a box,
// unlike the failed read in readFailureIsReported(), which gives the same result but is told to
// the user.
void TstFingerprint::notAnOrdinaryFile() {
    TestWorld w;
    vlt::dialogs::Script script;
    QDir().mkpath(w.file("folder"));
    // The content is readable and would have a digest, so the empty result below comes from the
    // leading dot of the name.
    w.write("folder/.hidden", "abc");
    QCOMPARE(FingerPrintFile(w.file("folder")), QString());
    QCOMPARE(FingerPrintFile(w.file("missing.pdf")), QString());
    QCOMPARE(FingerPrintFile(w.file("folder/.hidden")), QString());
    QCOMPARE(FingerPrintFile(QString()), QString());
    QVERIFY(script.shown().isEmpty());
}

void TstFingerprint::awkwardNamesAndChanges() {
    TestWorld w;
    vlt::dialogs::Script script;
    // Characters a command line would have interpreted.
    const QString path = w.write("a b & (c) $HOME \"q\" ; `x`.pdf", "contents");
    const QString first = FingerPrintFile(path);
    QCOMPARE(first, QString("4a756ca07e9487f482465a99e8286abc86ba4dc7"));
    QCOMPARE(FingerPrintFile(path), first);
    QByteArray changed = "contents";
    // Turns contents into conTents: the file keeps its 8 bytes, so its size cannot tell the
    // change.
    changed[3] = 'T';
    w.write("a b & (c) $HOME \"q\" ; `x`.pdf", changed);
    QVERIFY(FingerPrintFile(path) != first);
    QVERIFY(script.shown().isEmpty());
}

void TstFingerprint::progressAndStop() {
    TestWorld w;
    const QByteArray data = multiChunk();
    const QString path = w.write("big.bin", data);
    // Starting at -1 lets a first report of 0 bytes done count as growth.
    qint64 last = -1, total = -1;
    int calls = 0;
    bool growing = true;
    QCOMPARE(FingerPrintFile(path,
                             [&](qint64 done, qint64 t) {
                                 // Once a report fails to rise, growing stays false, so one check
                                 // after the run covers all the reports.
                                 growing = growing && done > last;
                                 last = done;
                                 total = t;
                                 ++calls;
                                 return true;
                             }),
             QString("b207b915c18944af6194bdd61a557d8e4f3b1984"));
    QVERIFY(growing);
    QCOMPARE(last, qint64(data.size()));
    QCOMPARE(total, qint64(data.size()));
    // Three full chunks of 1 MiB and the rest make four reports; more are allowed, such as one
    // before the first read.
    QVERIFY(calls >= 4);
    // Stopping gives no fingerprint rather than the digest of a part.
    QCOMPARE(FingerPrintFile(path, [](qint64, qint64) { return false; }), QString());
    // Covers the finished run and the stopped one: neither may leave a busy cursor behind.
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void TstFingerprint::readFailureIsReported() {
    // A file the system refuses to read (reading it fails with EIO).
    const QString path = QStringLiteral("/proc/self/mem");
    // On Linux this counts as a regular file, so it gets past a test for ordinary files and fails
    // only once it is read.
    if (!QFileInfo(path).isFile())
        QSKIP("no /proc on this system");
    vlt::dialogs::Script script;
    QCOMPARE(FingerPrintFile(path), QString());
    QCOMPARE(script.shown().size(), 1);
    const auto box = script.shown().first();
    QCOMPARE(box.icon, int(vlt::dialogs::Critical));
    QCOMPARE(box.title, LeggiStringaLingua("0024"));
    // Only the beginning is compared, since the number and the words after it come from the
    // system.
    QVERIFY(box.detail.startsWith("FingerPrintFile \rErr = "));
    QCOMPARE(box.text, LeggiStringaLingua(QStringLiteral("AG44")));
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void TstFingerprint::shellOpen_data() {
    QTest::addColumn<QString>("target");  // "<root>" and "<world>" stand for the folders
    QTest::addColumn<QString>("opened");  // URL handed to the desktop; empty: none
    QTest::addColumn<QString>("refusal"); // key of the message shown; empty: none

    QTest::newRow("document of a record") << "<root>/P1/lettera.pdf"
                                          << "file://<root>/P1/lettera.pdf"
                                          << "";
    QTest::newRow("record folder") << "<root>/P1"
                                   << "file://<root>/P1"
                                   << "";
    QTest::newRow("file URL inside") << "file://<root>/P1/lettera.pdf"
                                     << "file://<root>/P1/lettera.pdf"
                                     << "";
    QTest::newRow("blanks around") << "  <root>/P1/lettera.pdf "
                                   << "file://<root>/P1/lettera.pdf"
                                   << "";
    QTest::newRow("outside the root") << "<world>/outside/secret.txt"
                                      << ""
                                      << "SH01";
    // The path begins with the root's own characters and leaves it only once the dot-dots are
    // resolved, so comparing the bare text would accept it.
    QTest::newRow("dot-dot out") << "<root>/P1/../../outside/secret.txt"
                                 << ""
                                 << "SH01";
    QTest::newRow("link pointing out") << "<root>/P1/link.txt"
                                       << ""
                                       << "SH01";
    // docs-bis begins with docs, so the root has to match up to a separator and not just character
    // by character.
    QTest::newRow("neighbour sharing the prefix") << "<root>-bis/x.txt"
                                                  << ""
                                                  << "SH01";
    // A folder below the root opens, the root does not: inside means strictly below it.
    QTest::newRow("the root itself") << "<root>"
                                     << ""
                                     << "SH01";
    QTest::newRow("file URL outside") << "file://<world>/outside/secret.txt"
                                      << ""
                                      << "SH01";
    // Refused in silence: the place is allowed but nothing is there, so no URL goes out and no box
    // appears.
    QTest::newRow("missing document") << "<root>/P1/missing.pdf"
                                      << ""
                                      << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("http") << "http://www.comune.it/albo?x=1"
                          << "http://www.comune.it/albo?x=1"
                          << "";
    // The scheme is matched without case and handed on in lower case.
    QTest::newRow("https upper case") << "HTTPS://example.org/"
                                      << "https://example.org/"
                                      << "";
    QTest::newRow("mailto") << "mailto:ufficio@comune.it"
                            << "mailto:ufficio@comune.it"
                            << "";
    QTest::newRow("bare www") << "www.comune.it"
                              << "http://www.comune.it"
                              << "";
    QTest::newRow("javascript") << "javascript:alert(1)"
                                << ""
                                << "SH02";
    QTest::newRow("ftp") << "ftp://example.org/x"
                         << ""
                         << "SH02";
    QTest::newRow("smb") << "smb://server/share"
                         << ""
                         << "SH02";
    QTest::newRow("windows path") << "C:\\Documenti\\x.pdf"
                                  << ""
                                  << "SH02";
    // docs/P1/lettera.pdf does exist, yet a relative path is not completed with the root.
    QTest::newRow("relative path") << "P1/lettera.pdf"
                                   << ""
                                   << "SH02";
    // An accepted scheme is not enough: the three slashes leave the host empty.
    QTest::newRow("http without host") << "http:///etc/passwd"
                                       << ""
                                       << "SH02";
}

void TstFingerprint::shellOpen() {
    QFETCH(QString, target);
    QFETCH(QString, opened);
    QFETCH(QString, refusal);
    TestWorld w;
    const QString root = w.file("docs");
    w.write("docs/P1/lettera.pdf", "%PDF");
    w.write("outside/secret.txt", "secret");
    w.write("docs-bis/x.txt", "x");
    // Checked because without the link its row would test a missing document, which is refused
    // without SH01.
    QVERIFY(QFile::link(w.file("outside/secret.txt"), w.file("docs/P1/link.txt")));
    Stato().CartellaDocumenti = root;

    // Canonical paths spell the target and the expected URL alike even if the temporary folder
    // lies behind a link. canonicalFilePath() gives an empty string for a path that does not
    // exist, so the files have to be written first.
    auto fill = [&](QString s) {
        return s.replace("<root>", QFileInfo(root).canonicalFilePath())
            .replace("<world>", QFileInfo(w.path()).canonicalFilePath());
    };
    target = fill(target);
    opened = fill(opened);

    vlt::dialogs::Script script;
    vlt::shell::Recorder desktop;
    QCOMPARE(ApriConShell(nullptr, target), !opened.isEmpty());
    if (opened.isEmpty()) {
        QVERIFY(desktop.opened.isEmpty());
    } else {
        QCOMPARE(desktop.opened.size(), 1);
        QCOMPARE(desktop.opened.first().toString(), opened);
    }
    if (refusal.isEmpty()) {
        QVERIFY(script.shown().isEmpty());
    } else {
        QCOMPARE(script.shown().size(), 1);
        QString text = LeggiStringaLingua(refusal);
        QCOMPARE(script.shown().first().text, text.replace("[F]", target.trimmed()));
        QCOMPARE(script.shown().first().title, LeggiStringaLingua("0014"));
        QCOMPARE(script.shown().first().icon, int(vlt::dialogs::Exclamation));
    }

    // Told how the desktop's opener ended: only for what was handed to it.
    script.clear();
    desktop.opened.clear();
    // ApriConShell() must still return true for an accepted target: its result tells that the
    // target was handed over, while the failure arrives through the callback as a single false. A
    // refused target gives no callback at all.
    desktop.result = false; // nothing on the desktop opens it
    QList<bool> esiti;
    QCOMPARE(ApriConShell(nullptr, target, [&esiti](bool aperto) { esiti << aperto; }), !opened.isEmpty());
    QCOMPARE(desktop.opened.size(), opened.isEmpty() ? 0 : 1);
    QCOMPARE(esiti, opened.isEmpty() ? QList<bool>{} : QList<bool>{false});
    // A failed opening adds no box of its own, so the count depends on the refusal alone.
    QCOMPARE(script.shown().size(), refusal.isEmpty() ? 0 : 1);
    Stato().CartellaDocumenti.clear();
}

// The tests ask QGuiApplication for its cursor, so a guiless main would not do.
QTEST_MAIN(TstFingerprint)
#include "tst_fingerprint.moc"
