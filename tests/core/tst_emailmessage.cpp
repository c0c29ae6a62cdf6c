/*
 * Checks how mail headers and attachments become dates, file names and files on disk. Two
 * table-driven tests feed single strings to ConvertiDataEmail and NomeAllegatoSicuro. The others
 * assemble a MIME message as raw bytes, write it into a TestWorld folder, run EstraiAllegatiEmail
 * on it and compare a recursive listing of the folder with an exact list, so a surplus file fails
 * as surely as a lost one. The target folder has to exist before extraction, and its path is
 * passed in a variable because the call may change it.
 */
#include "TestWorld.h"
#include "core/files/EmailMessage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

class TstEmailMessage : public QObject {
    Q_OBJECT
private slots:
    void dateValue_data();
    void dateValue();
    void safeName_data();
    void safeName();
    void attachmentsSaved();
    void hostileNamesStayInside();
    void nothingToExtract();
};

namespace {

// One attachment part of a test message.
QByteArray part(const QByteArray &disposition, const QByteArray &content,
                const QByteArray &type = "text/plain") {
    // The part opens with its own delimiter line, so the boundary XYZ must match the one message()
    // declares. The disposition goes in unescaped, which lets a test write any file name form it
    // likes, while base64 keeps arbitrary content from disturbing the MIME structure: content "1"
    // travels as "MQ==".
    return "--XYZ\r\nContent-Type: " + type +
           "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: " + disposition + "\r\n\r\n" +
           content.toBase64() + "\r\n";
}

// Parts are simply joined, so each must bring its leading delimiter and end with a line break;
// otherwise the next "--XYZ" would not start a line and would not count as a delimiter. The text
// body placed first has no disposition and no name, and the tests expect no file from it.
QByteArray message(const QList<QByteArray> &parts) {
    QByteArray m = "From: Ufficio <ufficio@comune.it>\r\nTo: protocollo@comune.it\r\nSubject: Prova\r\n"
                   "Date: Wed, 7 Mar 2012 10:15:00 +0100\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n"
                   "--XYZ\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nTesto del messaggio.\r\n";
    for (const QByteArray &p : parts)
        m += p;
    return m + "--XYZ--\r\n";
}

// A file that cannot be opened gives the same empty array as an empty file, so absence has to be
// tested separately, with QFileInfo::exists.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below a folder, relative to it.
QStringList filesBelow(const QString &dir) {
    QStringList list;
    // Hidden makes dot files show up, and System makes links with no target show up; without them
    // a stray ".bashrc" or the dangling trap.txt would be missing from the listing.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        list << QDir(dir).relativeFilePath(it.next());
    // Directory order is not defined, so the list is sorted before comparing. A blank sorts before
    // a dot, which is why "lettera (2).pdf" precedes "lettera.pdf" in the expected lists.
    list.sort();
    return list;
}

} // namespace

void TstEmailMessage::dateValue_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // The day is expected as the header writes it, with no zero added, while the month becomes two
    // digits.
    QTest::newRow("usual form") << "Wed, 7 Mar 2012 10:15:00 +0100"
                                << "7/03/2012";
    QTest::newRow("capital month") << "Wed, 7 MAR 2012 10:15:00 +0100"
                                   << "7/03/2012";
    QTest::newRow("two-digit day kept") << "Thu, 08 Nov 2012 08:00:00 +0000"
                                        << "08/11/2012";
    QTest::newRow("every month") << "Mon, 31 Dec 2012 23:59:59 +0100"
                                 << "31/12/2012";
    // This moment is already 8 March, 10:30, in UTC; the expected 7 shows that the date is not
    // converted to another zone.
    QTest::newRow("day of the header's zone") << "Wed, 7 Mar 2012 23:30:00 -1100"
                                              << "7/03/2012";
    // Forms mail programs write that a plain split misreads.
    QTest::newRow("padded day") << "Wed,  7 Mar 2012 10:15:00 +0100"
                                << "7/03/2012";
    QTest::newRow("no weekday") << "7 Mar 2012 10:15:00 +0100"
                                << "7/03/2012";
    QTest::newRow("two-digit year") << "Wed, 7 Mar 12 10:15:00 +0100"
                                    << "7/03/2012";
    QTest::newRow("full names") << "Wednesday, 7 March 2012 10:15:00 GMT"
                                << "7/03/2012";
    // Unreadable values come back as split, which no caller takes for a date.
    QTest::newRow("foreign month") << "Mer, 7 Giu 2012 10:15:00 +0100"
                                   << "7/Giu/2012";
    // With no day, month or year found, only the two separators are left.
    QTest::newRow("no comma, no date") << "domani"
                                       << "//";
    QTest::newRow("empty") << ""
                           << "//";
    // The day is not checked against the length of the month, so the result has the shape of a
    // date without being one.
    QTest::newRow("impossible day") << "Wed, 31 Feb 2012 10:00:00 +0000"
                                    << "31/02/2012";
}

void TstEmailMessage::dateValue() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(ConvertiDataEmail(value), expected);
}

void TstEmailMessage::safeName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "lettera.pdf"
                           << "lettera.pdf";
    QTest::newRow("accents and blanks") << "Città di Forlì 2024.pdf"
                                        << "Città di Forlì 2024.pdf";
    QTest::newRow("parent folders") << "../../x"
                                    << "x";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "passwd";
    // The backslash counts as a folder separator on every platform, although on Unix it is a legal
    // character in a file name.
    QTest::newRow("backslash folders") << "a\\b"
                                       << "b";
    QTest::newRow("windows path") << "C:\\Users\\x\\..\\doc.pdf"
                                  << "doc.pdf";
    QTest::newRow("control characters") << QString("bad\x01name\n\t.txt") << "badname.txt";
    // The length of 7 is passed because the NUL would otherwise end the string after "a".
    QTest::newRow("NUL") << QString::fromUtf16(u"a\u0000b.txt", 7) << "ab.txt";
    QTest::newRow("hidden file") << ".bashrc"
                                 << "bashrc";
    QTest::newRow("leading dots and blanks") << " ...profile "
                                             << "profile";
    // Nothing usable remains, and the empty result says so; a part with such a name gets no file
    // in hostileNamesStayInside.
    QTest::newRow("dot-dot") << ".."
                             << "";
    QTest::newRow("trailing slash") << "folder/"
                                    << "";
    QTest::newRow("blanks only") << "   "
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
    // The letter takes two bytes in UTF-8, so the cut must count bytes and keep the extension: 98
    // letters and ".pdf" make 196 + 4 = 200 bytes, below the 255 that common file systems allow.
    const QString longName = QString(300, QChar(u'è')) + ".pdf";
    QTest::newRow("too long for a file name") << longName << QString(98, QChar(u'è')) + ".pdf";
}

void TstEmailMessage::safeName() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(NomeAllegatoSicuro(name), expected);
}

void TstEmailMessage::attachmentsSaved() {
    TestWorld w;
    QByteArray inner = "From: a@b.it\r\nSubject: interno\r\n\r\nCorpo interno.\r\n";
    // The three parts cover a plain quoted name, a percent-encoded UTF-8 name (%20 is a blank,
    // %C3%A0 is "à") and a nested message. The last is written by hand because part() would encode
    // it in base64.
    const QString msg =
        w.write("in/messaggio.eml",
                message({part("attachment; filename=\"lettera.pdf\"", "%PDF-1.4 uno", "application/pdf"),
                         // RFC 2231 name with accents, sent inline as receipts do.
                         part("inline; filename*=UTF-8''dati%20citt%C3%A0.xml", "<dati/>", "application/xml"),
                         "--XYZ\r\nContent-Type: message/rfc822\r\nContent-Disposition: inline; "
                         "filename=\"postacert.eml\"\r\n\r\n" +
                             inner + "\r\n"}));
    QDir().mkpath(w.file("entry"));
    QString folder = w.file("entry");
    const QStringList written = EstraiAllegatiEmail(msg, folder);
    QCOMPARE(folder, w.file("entry") + "/"); // the caller's text gains the separator
    QCOMPARE(filesBelow(folder), QStringList({"dati città.xml", "lettera.pdf", "postacert.eml"}));
    QCOMPARE(written.size(), 3);
    QCOMPARE(readAll(folder + "lettera.pdf"), QByteArray("%PDF-1.4 uno"));
    QCOMPARE(readAll(folder + "dati città.xml"), QByteArray("<dati/>"));
    // The nested message is saved as one file with its body, not unpacked into the outer message.
    QVERIFY(readAll(folder + "postacert.eml").contains("Corpo interno."));

    // Again into the same folder: nothing is replaced, the copies take free names.
    QString same = folder;
    EstraiAllegatiEmail(msg, same);
    QCOMPARE(same, folder); // already ends with the separator
    QCOMPARE(filesBelow(folder), QStringList({"dati città (2).xml", "dati città.xml", "lettera (2).pdf",
                                              "lettera.pdf", "postacert (2).eml", "postacert.eml"}));
}

void TstEmailMessage::hostileNamesStayInside() {
    TestWorld w;
    // The folder lies three levels deep so that "../../x", if it were followed, would land in
    // "a/x", still inside the world and therefore visible in the listing.
    const QString target = w.file("a/b/entry");
    QDir().mkpath(target);
    // The folder exists so that a write through the link or to the absolute path could succeed and
    // be noticed, rather than fail for want of a folder.
    QDir().mkpath(w.file("outside"));
    w.write("a/b/entry/report.txt", "already here");
    // A link placed where an attachment would land must not be written through.
    QVERIFY(QFile::link(w.file("outside/victim.txt"), target + "/trap.txt"));
    const QByteArray passwd = readAll("/etc/passwd");

    // Each part's content is its position, which ties a saved file to its part: "report (2).txt"
    // must hold "10". Parts 5, 6 and 7 have no usable name, so twelve parts give nine new files.
    const QString msg = w.write(
        "msg.eml", message({
                       part("attachment; filename=\"../../x\"", "1"),
                       part("attachment; filename=\"/etc/passwd\"", "2"),
                       part("attachment; filename*=UTF-8''a%5Cb", "3"),
                       part("attachment; filename*=UTF-8''bad%01name%0A.txt", "4"),
                       part("attachment; filename=\"\"", "5"),
                       part("attachment", "6"),
                       part("attachment; filename=\"..\"", "7"),
                       part("attachment; filename*=UTF-8''%2E%2E%2F%2E%2E%2Fy", "8"),
                       part("attachment; filename=\".bashrc\"", "9"),
                       part("attachment; filename=\"report.txt\"", "10"),
                       part("attachment; filename=\"trap.txt\"", "11"),
                       part("attachment; filename=\"" + w.file("outside/abs.txt").toUtf8() + "\"", "12"),
                   }));
    QString folder = target;
    EstraiAllegatiEmail(msg, folder);

    // The listing starts at the root of the world, not at the target, so files written beside or
    // above the target would appear too.
    QCOMPARE(filesBelow(w.path()),
             QStringList({"a/b/entry/abs.txt", "a/b/entry/b", "a/b/entry/badname.txt", "a/b/entry/bashrc",
                          "a/b/entry/passwd", "a/b/entry/report (2).txt", "a/b/entry/report.txt",
                          "a/b/entry/trap (2).txt", "a/b/entry/trap.txt", "a/b/entry/x", "a/b/entry/y",
                          "msg.eml"}));
    QCOMPARE(readAll(target + "/report.txt"), QByteArray("already here"));
    QCOMPARE(readAll(target + "/report (2).txt"), QByteArray("10"));
    QCOMPARE(readAll(target + "/trap (2).txt"), QByteArray("11"));
    QVERIFY(!QFileInfo::exists(w.file("outside/victim.txt")));
    QCOMPARE(readAll("/etc/passwd"), passwd);
}

void TstEmailMessage::nothingToExtract() {
    TestWorld w;
    QDir().mkpath(w.file("entry"));
    const QString plain =
        w.write("plain.eml", "From: a@b.it\r\nSubject: solo testo\r\n\r\nNessun allegato.\r\n");
    // The length is explicit because the leading NUL would otherwise make the array empty; 11
    // counts the ten bytes written and the literal's closing NUL.
    const QString junk = w.write("junk.eml", QByteArray("\x00\xff\x13garbage", 11));
    QString folder = w.file("entry");
    QVERIFY(EstraiAllegatiEmail(plain, folder).isEmpty());
    QVERIFY(EstraiAllegatiEmail(junk, folder).isEmpty());
    QVERIFY(EstraiAllegatiEmail(w.file("missing.eml"), folder).isEmpty());
    QCOMPARE(filesBelow(folder), QStringList());
    // A folder that is not there receives nothing and is not made.
    QString missing = w.file("nowhere");
    const QString withFile = w.write("one.eml", message({part("attachment; filename=\"a.txt\"", "a")}));
    QVERIFY(EstraiAllegatiEmail(withFile, missing).isEmpty());
    QVERIFY(!QFileInfo::exists(w.file("nowhere")));
}

// The guiless main runs without a display. The moc file has to be included here because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstEmailMessage)
#include "tst_emailmessage.moc"
