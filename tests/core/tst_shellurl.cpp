/*
 * Checks three groups of helpers: splitting a URL into its parts, turning a path into a list of
 * names and finding the folder that holds its last item, and the lookup of shell identifiers and
 * error texts. The URL cases are data rows run through one comparison. The folder test works on a
 * real temporary tree and deletes it midway, so its steps depend on their order. Failed calls are
 * also checked for what they leave in their output arguments.
 */
#include "TestWorld.h"
#include "core/files/ShellFolder.h"
#include "core/files/UrlSplit.h"

#include <QDir>
#include <QtTest>

#include <cerrno>

class TstShellUrl : public QObject {
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void bindToParent();
    void identifiers();
    void failureTexts();
};

void TstShellUrl::split_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::newRow("every part") << "s://h:8080/dir/page.asp?a=1&b=2"
                                << "s"
                                << "h" << 8080 << "/dir/page.asp"
                                << "a=1&b=2";
    QTest::newRow("no scheme") << "h/p"
                               << ""
                               << "h" << 0 << "/p"
                               << "";
    // A missing path is returned as "/", not as an empty text.
    QTest::newRow("no path") << "s://h"
                             << "s"
                             << "h" << 0 << "/"
                             << "";
    // The port is looked for only when a path follows the host; without a slash, ":81" remains
    // part of the host and the port is 0.
    QTest::newRow("port without path stays in host") << "s://h:81"
                                                     << "s"
                                                     << "h:81" << 0 << "/"
                                                     << "";
    // Only a colon before the first slash can introduce a port.
    QTest::newRow("colon in the path") << "s://h/a:b"
                                       << "s"
                                       << "h" << 0 << "/a:b"
                                       << "";
    QTest::newRow("port not a number") << "h:abc/p"
                                       << ""
                                       << "h" << 0 << "/p"
                                       << "";
    // A port out of range becomes 0, as does one that is not a number, and in both cases the colon
    // and what follows still leave the host.
    QTest::newRow("port too large") << "h:70000/p"
                                    << ""
                                    << "h" << 0 << "/p"
                                    << "";
    // 32767 is the top of a signed 16-bit integer.
    QTest::newRow("largest port that fits") << "h:32767/p"
                                            << ""
                                            << "h" << 32767 << "/p"
                                            << "";
    QTest::newRow("empty port") << "h:/p"
                                << ""
                                << "h" << 0 << "/p"
                                << "";
    QTest::newRow("first question mark splits") << "h/p?x=1?y"
                                                << ""
                                                << "h" << 0 << "/p"
                                                << "x=1?y";
    QTest::newRow("nothing decoded or changed") << "HTTP://Host.IT/A%20b?Q=%41 "
                                                << "HTTP"
                                                << "Host.IT" << 0 << "/A%20b"
                                                << "Q=%41 ";
    QTest::newRow("only the first ://") << "s://h/x://y"
                                        << "s"
                                        << "h" << 0 << "/x://y"
                                        << "";
    // The host ends at the first slash, and a query is cut only from what follows it. With no
    // slash, the question mark stays in the host.
    QTest::newRow("question mark before any slash") << "s://h?q=1"
                                                    << "s"
                                                    << "h?q=1" << 0 << "/"
                                                    << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "" << 0 << "/"
                           << "";
}

void TstShellUrl::split() {
    QFETCH(QString, url);
    const ComponentiURL c = ScomponiURL(url);
    QTEST(c.Schema, "schema");
    QTEST(c.Host, "host");
    // Cast because the column holds an int and QTEST compares values of the same type.
    QTEST(int(c.Porta), "port");
    QTEST(c.Percorso, "path");
    QTEST(c.Query, "query");
}

void TstShellUrl::bindToParent() {
    TestWorld w;
    const QString file = w.write("cartella/sotto/lettera.pdf", "x");
    const auto pidl = CreaPidlDaPercorso(file);
    QVERIFY(pidl.has_value());
    // The list holds one name per path step, with the item itself last.
    QCOMPARE(pidl->constLast(), QString("lettera.pdf"));

    QString child;
    const auto parent = OttieniCartellaPadre(pidl, false, &child);
    QVERIFY(parent.has_value());
    // The parent is the folder that contains the item, and the item's bare name comes back
    // separately, so the two together address the file.
    QCOMPARE(parent->absolutePath(), QDir::cleanPath(w.file("cartella/sotto")));
    QCOMPARE(child, QString("lettera.pdf"));
    QVERIFY(parent->exists(child));

    // No item: no list; binding nothing gives the desktop only when asked to.
    QVERIFY(!CreaPidlDaPercorso(w.file("missing.pdf")).has_value());
    // A relative path gives no list.
    QVERIFY(!CreaPidlDaPercorso("relative/path").has_value());
    QVERIFY(!OttieniCartellaPadre(std::nullopt, false, &child).has_value());
    // The second argument asks for the desktop, here the file system's root, when there is nothing
    // to bind.
    QCOMPARE(OttieniCartellaPadre(std::nullopt, true, &child)->absolutePath(), QDir::rootPath());

    // The root is the desktop itself: its list is empty and it has no parent.
    const auto root = CreaPidlDaPercorso("/");
    // An empty list is a valid result and differs from no list at all, which stands for a path
    // that could not be resolved.
    QVERIFY(root.has_value() && root->isEmpty());
    QVERIFY(!OttieniCartellaPadre(root, false, &child).has_value());
    // A list of one name has the root as its parent.
    QCOMPARE(OttieniCartellaPadre(CreaPidlDaPercorso("/tmp"), false, &child)->absolutePath(),
             QDir::rootPath());
    QCOMPARE(child, QString("tmp"));

    // The folder went away after the list was made.
    QVERIFY(QDir(w.file("cartella")).removeRecursively());
    // A marker value: the failed call below must not touch the output argument.
    child = "unchanged";
    QVERIFY(!OttieniCartellaPadre(pidl, false, &child).has_value());
    QCOMPARE(child, QString("unchanged"));
    // The list is now stale, and asking for the desktop covers this case as well as a missing
    // list.
    QCOMPARE(OttieniCartellaPadre(pidl, true, &child)->absolutePath(), QDir::rootPath());
    QCOMPARE(LeggiCartellaDesktop()->absolutePath(), QDir::rootPath());
}

void TstShellUrl::identifiers() {
    QCOMPARE(LeggiIIDShell(0), QUuid("{000214E6-0000-0000-C000-000000000046}"));
    QCOMPARE(LeggiIIDIShellFolder(), LeggiIIDShell(0));
    QCOMPARE(LeggiIIDShell(9), QUuid("{00000122-0000-0000-C000-000000000046}"));
    QCOMPARE(LeggiIIDShell(13), QUuid("{DE5BF786-477A-11D2-839D-00C04FD918D0}"));
    // Valid positions run from 0 to 13; one step outside at either end gives a null identifier.
    QVERIFY(LeggiIIDShell(14).isNull());
    QVERIFY(LeggiIIDShell(-1).isNull());
}

void TstShellUrl::failureTexts() {
    // Starts at a value other than 0, so the comparison below proves that the code was copied even
    // on success.
    qint32 copy = 1;
    QString text = "untouched";
    QVERIFY(DescriviErroreHRESULT(0, &copy, &text));
    QCOMPARE(copy, 0);
    QCOMPARE(text, QString("untouched"));
    // Success depends on the sign, as with any HRESULT: 5 is not zero, yet it is no failure.
    QVERIFY(DescriviErroreHRESULT(5, &copy, &text));

    // As a signed 32-bit value this is negative, hence a failure. The text shows the same bits as
    // eight hexadecimal digits.
    QVERIFY(!DescriviErroreHRESULT(qint32(0x80004005), &copy, &text));
    QCOMPARE(copy, qint32(0x80004005));
    QVERIFY2(text.startsWith("Error: &H80004005, "), qPrintable(text));

    QVERIFY(!DescriviErroreHRESULT(-ENOENT, &copy, &text));
    // ENOENT is 2, so its negative, -2, prints as FFFFFFFE, followed by the system's text for the
    // positive code.
    QCOMPARE(text, "Error: &HFFFFFFFE, " + TestoErroreSistema(ENOENT));
    QVERIFY(!TestoErroreSistema(-ENOENT).isEmpty());
    // The sign is ignored, so a negated errno value finds the same text.
    QCOMPARE(TestoErroreSistema(-ENOENT), TestoErroreSistema(ENOENT));
    QCOMPARE(TestoErroreSistema(qint32(0x80004005)), QString());
    // An unknown code gives an empty text, not a generic phrase.
    QCOMPARE(TestoErroreSistema(999999), QString());
}

QTEST_GUILESS_MAIN(TstShellUrl)
#include "tst_shellurl.moc"
