/*
 * Checks the rules for documents attached to register entries: where they are stored, how names
 * and sizes are shown, how mail is read, and what happens to dropped files. Most tests are tables,
 * with a _data slot supplying rows that the slot of the same name fetches and compares. Mail tests
 * run the program's own chain: TestoMessaggio turns bytes into text, LeggiRicevutaPEC parses it,
 * and the result goes to DatiPerProtocollo or AggiornaStatoDaRicevuta. Tests that need a database
 * or files create them locally, so rows do not depend on each other.
 */
#include "DatabaseDelProgramma.h"
#include "TestData.h"
#include "TestWorld.h"
#include "core/documents/FileTrascinati.h"
#include "core/documents/ImportaEmail.h"
#include "core/documents/RegoleDocumenti.h"
#include "core/files/RawFileNames.h"
#include "core/startup/RunState.h"
#include "platform/db/Recordset.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Qt Test finds the private slots by name and runs them in the order declared here. A slot ending
// in _data is no test itself: it fills the table for its partner, so both names must change
// together. Slots without such a partner run once.
class TstDocumentRules : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, and again for each table row. Code that builds
    // a default QLocale therefore gets Italian, whatever the machine is set to.
    void init() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }
    void rootFolder_data();
    void rootFolder();
    void shownName_data();
    void shownName();
    void sizeText_data();
    void sizeText();
    void freeNames_data();
    void freeNames();
    void fingerprints();
    void headerReader_data();
    void headerReader();
    void messageText();
    void messageFillsEntry_data();
    void messageFillsEntry();
    void receiptState_data();
    void receiptState();
    void receiptImport_data();
    void receiptImport();
    void contactByAddress();
    void referencesReadByIndex_data();
    void referencesReadByIndex();
    void dropCopies();
    void dropProcessing_data();
    void dropProcessing();
};

namespace {

// Prepares a folder for the free-name rules. A name ending in a slash becomes a subfolder and the
// others become empty files, because those rules depend on which names exist and not on content.
void tocca(const QString &cartella, const QStringList &nomi) {
    // Needed even when the list is empty: the rows without present names still pass this folder to
    // the rule under test. mkpath also succeeds when the folder is already there.
    QDir().mkpath(cartella);
    for (const QString &n : nomi) {
        if (n.endsWith(QLatin1Char('/'))) {
            // The slash is only a marker and must go first: "Nuova Cartella/" creates "Nuova
            // Cartella".
            QDir(cartella).mkdir(n.chopped(1));
            continue;
        }
        // Opening for writing is enough to create the file, and the destructor closes it at the
        // end of each pass.
        QFile f(cartella + QLatin1Char('/') + n);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
}

// A certified transport envelope carrying an ordinary message.
QByteArray busta() {
    return testData("messages/certified_envelope.eml");
}

} // namespace

// The first four rows cover both kinds of record, stored and staged. Staging swaps the document
// root for the folder of the run, and a case adds "Dossiers" below either of them: key 2024-7
// gives /docs/Dossiers/2024-7 or /tmp/run/Dossiers/2024-7.
void TstDocumentRules::rootFolder_data() {
    QTest::addColumn<bool>("pratica");
    QTest::addColumn<bool>("staged");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("entry stored") << false << false << "12"
                                  << "/docs/12";
    QTest::newRow("entry staged") << false << true << "12"
                                  << "/tmp/run/12";
    QTest::newRow("case stored") << true << false << "2024-7"
                                 << "/docs/Dossiers/2024-7";
    QTest::newRow("case staged") << true << true << "2024-7"
                                 << "/tmp/run/Dossiers/2024-7";
    // A key has to be one plain folder name. For "..", "a/b" and an empty key the result is an
    // empty path, so a caller must test for that before using it as a folder.
    QTest::newRow("key leaving the root") << false << false << ".."
                                          << "";
    QTest::newRow("key with a path") << true << true << "a/b"
                                     << "";
    QTest::newRow("no key") << false << false << ""
                            << "";
}

void TstDocumentRules::rootFolder() {
    QFETCH(bool, pratica);
    QFETCH(bool, staged);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const ConfigurazioneDocumenti c = pratica ? ConfigurazionePratica() : ConfigurazioneProtocollo();
    // The path function receives only the configuration, not the flag, so the two factories must
    // differ in this field for the case rows to reach "Dossiers".
    QCOMPARE(c.menuPratica, pratica);
    // One root is passed with a closing slash and the other without. The expected paths hold a
    // single slash in both cases, so the joining is checked as well.
    QCOMPARE(CartellaRadiceRecord(c, "/docs/", "/tmp/run", key, staged), expected);
}

// Each name goes through two functions: one gives the key for its extension, the other the name to
// show. With several dots only the last part counts, so offer.final.pdf keeps "offer.final".
void TstDocumentRules::shownName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shown");
    QTest::newRow("two dots") << "offer.final.pdf"
                              << "pdf"
                              << "offer.final";
    // A shortcut carries two extensions. The key puts lnk before the extension of the target, and
    // the shown name loses both: offer.pdf.lnk gives "lnk.pdf" and "offer".
    QTest::newRow("shortcut") << "offer.pdf.lnk"
                              << "lnk.pdf"
                              << "offer";
    // The shortcut is recognised in any letter case, but the key keeps the case as written. Code
    // that looks up such a key has to allow for "LNK.pdf" beside "lnk.pdf".
    QTest::newRow("shortcut capitals") << "offer.pdf.LNK"
                                       << "LNK.pdf"
                                       << "offer";
    // Without .lnk, "x" has no dot left, so the whole of it serves as the second half of the key.
    // The shown name stays complete.
    QTest::newRow("bare shortcut") << "x.lnk"
                                   << "lnk.x"
                                   << "x.lnk";
    QTest::newRow("no extension") << "README"
                                  << "README"
                                  << "README";
    // The only dot comes first. Cutting there would leave nothing to show, so the name stays whole
    // while the key still takes what follows the dot.
    QTest::newRow("dot file") << ".profile"
                              << "profile"
                              << ".profile";
}

void TstDocumentRules::shownName() {
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QString, shown);
    QCOMPARE(ChiaveEstensione(name), key);
    QCOMPARE(NomeVisualizzato(name), shown);
}

// Sizes are shown in whole KB, and a file that is not empty shows at least 1. The edge lies 200
// bytes above a full KB: 1223 is 1024 + 199 and still gives 1, while 1224 is 1024 + 200 and gives
// 2.
void TstDocumentRules::sizeText_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0 KB";
    QTest::newRow("1") << qint64(1) << "1 KB";
    QTest::newRow("1023") << qint64(1023) << "1 KB";
    QTest::newRow("1223") << qint64(1223) << "1 KB";
    QTest::newRow("1224") << qint64(1224) << "2 KB";
    QTest::newRow("2048") << qint64(2048) << "2 KB";
    // 1048576 / 1024 is 1024, the first size here that needs the Italian thousands point.
    QTest::newRow("1 MB separated") << qint64(1048576) << "1.024 KB";
    // The cast on the first factor makes the whole product 64-bit. The result, 3221225472 bytes,
    // does not fit a 32-bit int; divided by 1024 it is 3145728.
    QTest::newRow("past 2 GB") << qint64(3) * 1024 * 1024 * 1024 << "3.145.728 KB";
}

void TstDocumentRules::sizeText() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    // The locale is handed over explicitly, so this result does not lean on the default set in
    // init.
    QCOMPARE(FormatFileDimension(bytes, QLocale(QLocale::Italian, QLocale::Italy)), text);
}

// The column "rule" selects the function that freeNames calls, and the meaning of "input" follows
// from it. Rename rows hold old and new name split by a bar, folder rows leave it empty, and the
// others give one file name.
void TstDocumentRules::freeNames_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // The user types only the new base name; the extension comes from the old one, so offer.pdf
    // renamed to contract becomes contract.pdf.
    QTest::newRow("rename keeps extension") << "rename" << QStringList() << "offer.pdf|contract"
                                            << "contract.pdf";
    // In a folder name the part after a dot is no extension. Without the folder flag, ".2024"
    // would be carried over to "Letters".
    QTest::newRow("rename of a folder") << "rename-folder" << QStringList() << "Minutes.2024|Letters"
                                        << "Letters";
    QTest::newRow("rename without extension") << "rename" << QStringList() << "README|LEGGIMI"
                                              << "LEGGIMI";
    QTest::newRow("first new folder") << "folder" << QStringList() << ""
                                      << "Nuova Cartella";
    QTest::newRow("second new folder") << "folder" << QStringList{"Nuova Cartella/"} << ""
                                       << "Nuova Cartella(1)";
    // The search takes the lowest free number and does not continue after the highest one: (2)
    // exists, yet (1) is given.
    QTest::newRow("gap filled first")
        << "folder" << QStringList{"Nuova Cartella/", "Nuova Cartella(2)/"} << ""
        << "Nuova Cartella(1)";
    QTest::newRow("a file takes the name too") << "folder" << QStringList{"Nuova Cartella"} << ""
                                               << "Nuova Cartella(1)";
    QTest::newRow("shortcut") << "shortcut" << QStringList() << "report.pdf"
                              << "report.pdf.lnk";
    // Shortcuts count from (2), unlike folders and messages, which start at (1). Here the plain
    // name and (2) are taken, so (3) follows, and (1) is passed over although it is free.
    QTest::newRow("shortcut skips (1)")
        << "shortcut" << QStringList{"report.pdf.lnk", "report.pdf(2).lnk"} << "report.pdf"
        << "report.pdf(3).lnk";
    QTest::newRow("._eml free") << "eml" << QStringList() << "msg._eml"
                                << "msg.eml";
    // The number goes before the extension: msg.eml and msg(1).eml exist, so the result is
    // msg(2).eml.
    QTest::newRow("._eml taken") << "eml" << QStringList{"msg.eml", "msg(1).eml"} << "msg._eml"
                                 << "msg(2).eml";
}

void TstDocumentRules::freeNames() {
    QFETCH(QString, rule);
    QFETCH(QStringList, present);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    TestWorld w;
    const QString dir = w.file("f");
    tocca(dir, present);
    QString got;
    // Both rename rules enter here and differ only in the flag computed from the full rule name.
    // NomeDopoRinomina gets no folder, so the rename rows test the name alone and not whether it
    // is free.
    if (rule.startsWith("rename"))
        got = NomeDopoRinomina(input.section('|', 0, 0), input.section('|', 1), rule == "rename-folder");
    else if (rule == "folder")
        got = NomeNuovaCartella(dir);
    else if (rule == "shortcut")
        got = NomeCollegamento(dir, input);
    else
        got = NomeEmailDaRinominare(dir, input);
    QCOMPARE(got, expected);
}

// Two fingerprints match when they differ only in letter case or an added blank at the end. An
// empty one matches nothing, not even another empty one; otherwise two items without a fingerprint
// would count as the same.
void TstDocumentRules::fingerprints() {
    const QString h = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
    QVERIFY(ImprontaUguale(h, h));
    QVERIFY(ImprontaUguale(h.toUpper() + " ", h)); // stored by an older tool
    // Only the first digit is changed and the length stays the same, so a single differing digit
    // must be enough to refuse the match.
    QVERIFY(!ImprontaUguale(h, "0" + h.mid(1)));
    QVERIFY(!ImprontaUguale("", "")); // a folder has no fingerprint
    QVERIFY(!ImprontaUguale(h, ""));
}

// The text is a decoded message, and the header is asked for with its colon. The value comes back
// trimmed, and an absent header gives an empty string rather than an error.
void TstDocumentRules::headerReader_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("value");
    QTest::newRow("first occurrence") << "Subject: a\r\nSubject: b\r\n"
                                      << "Subject:"
                                      << "a";
    // Only at a line start: a longer header name is another header.
    QTest::newRow("not inside a longer name") << "Delivered-To: x@y\r\nTo: z@y\r\n"
                                              << "To:"
                                              << "z@y";
    QTest::newRow("X-...-Subject before Subject") << "X-Mailer-Original-Subject: altro\r\nSubject: vero\r\n"
                                                  << "Subject:"
                                                  << "vero";
    QTest::newRow("only a longer name") << "X-Original-Subject: altro\r\n"
                                        << "Subject:"
                                        << "";
    QTest::newRow("LF line ends") << "From: a@b\nSubject: hello \nTo: c@d\n"
                                  << "Subject:"
                                  << "hello";
    // The end of the text closes a value just as a line break does.
    QTest::newRow("last line without end") << "X: 1\r\nSubject: end"
                                           << "Subject:"
                                           << "end";
    // Folded lines are joined (the line break goes, the blank stays, a tab
    // is read as a blank).
    QTest::newRow("folded lines joined") << "Subject: one\r\n two\r\n\tthree\r\nFrom: a\r\n"
                                         << "Subject:"
                                         << "one two three";
    QTest::newRow("folded with a tab") << "Subject: Richiesta\r\n\tdi accesso\r\n\r\nx"
                                       << "Subject:"
                                       << "Richiesta di accesso";
    QTest::newRow("folded with LF only") << "Subject: one\n two\nFrom: a\n"
                                         << "Subject:"
                                         << "one two";
    // The reader returns encoded words untouched. Decoding belongs to a later step, as the encoded
    // subject in messageFillsEntry_data shows.
    QTest::newRow("encoded word as written") << "Subject: =?UTF-8?B?Y2lhbw==?=\r\n"
                                             << "Subject:"
                                             << "=?UTF-8?B?Y2lhbw==?=";
    // Names are read in any case; only the header block counts, which ends
    // at the first empty line.
    QTest::newRow("name in lower case") << "From: a\r\nsubject: low\r\n\r\nx"
                                        << "Subject:"
                                        << "low";
    QTest::newRow("name in upper case") << "MESSAGE-ID: <m@x>\r\n"
                                        << "Message-ID:"
                                        << "<m@x>";
    QTest::newRow("a body line is no header") << "From: a\r\nTo: b\r\n\r\nSubject: nel testo\r\n"
                                              << "Subject:"
                                              << "";
    // Two bare line feeds also end the header block, so the rule cannot depend on CRLF.
    QTest::newRow("a body line after LF only") << "From: a\n\nSubject: nel testo\n"
                                               << "Subject:"
                                               << "";
    // The opening line of a mailbox file is not a header, since no colon follows "From". It must
    // neither end the block nor hide the headers after it.
    QTest::newRow("after a mailbox From line") << "From a@b Tue Mar  5 10:00:00 2024\r\nSubject: s\r\n\r\nx"
                                               << "Subject:"
                                               << "s";
    QTest::newRow("missing") << "From: a\r\n"
                             << "Date:"
                             << "";
    QTest::newRow("Message-ID at a line start") << "X-Riferimento-Message-ID: <r@x>\r\nMessage-ID: <m@x>\r\n"
                                                << "Message-ID:"
                                                << "<m@x>";
    QTest::newRow("Message-ID only inside") << "X: 1\r\nX-Riferimento-Message-ID: <r@x>\r\n"
                                            << "Message-ID:"
                                            << "";
    // No line break precedes the first line, so a search that insists on one before the name would
    // miss this header.
    QTest::newRow("Message-ID on the first line") << "Message-ID: <m@x>\r\nFrom: a\r\n"
                                                  << "Message-ID:"
                                                  << "<m@x>";
}

void TstDocumentRules::headerReader() {
    QFETCH(QString, text);
    QFETCH(QString, header);
    QFETCH(QString, value);
    QCOMPARE(LeggiIntestazione(text, header), value);
}

// The explicit length 9 is needed because the array would otherwise end at its first NUL; it also
// takes in the NUL that closes the literal.
void TstDocumentRules::messageText() {
    // NULs of UTF-16 headers go, 0xFF goes, Latin-1 when not UTF-8.
    QCOMPARE(TestoMessaggio(QByteArray("S\0u\0b\0j\xff", 9)), QString("Subj"));
    QCOMPARE(TestoMessaggio("Subject: perch\xc3\xa9"), QString::fromUtf8("Subject: perch\xc3\xa9"));
    // A lone E9 byte is not valid UTF-8, so the text is read as Latin-1. It yields the same
    // accented letter as the two bytes C3 A9 above.
    QCOMPARE(TestoMessaggio("Subject: perch\xe9"), QString::fromUtf8("Subject: perch\xc3\xa9"));
}

// Each row gives a message, its direction and the fields an entry should receive. State and
// shipment reference are filled only in the two rows with the certified envelope, and QDate()
// stands for no date found.
void TstDocumentRules::messageFillsEntry_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("outgoing");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("idSpedizione");
    QTest::addColumn<QDate>("date");
    // This message is laid out to catch wrong choices: Reply-To stands before To, the subject
    // begins like that of a certified message, and there is a Message-ID. It is still ordinary
    // mail, so the subject stays whole and state and reference stay empty.
    const QByteArray ordinario =
        "Received: x\r\nFrom: Ufficio <Ufficio@Comune.it>\r\nReply-To: altro@x.it\r\n"
        "To: Protocollo <protocollo@comune.it>\r\nSubject: POSTA CERTIFICATA: Prova\r\n"
        "Message-ID: <abc@comune.it>\r\nDate: Tue, 5 Mar 2024 10:00:00 +0100\r\n\r\nx\r\n";
    // Incoming ordinary mail takes the address from From, not from Reply-To, and keeps its
    // capitals.
    QTest::newRow("ordinary incoming") << ordinario << false << "Ufficio@Comune.it"
                                       << "POSTA CERTIFICATA: Prova"
                                       << ""
                                       << "" << QDate(2024, 3, 5);
    QTest::newRow("ordinary outgoing, Reply-To before To") << ordinario << true << "protocollo@comune.it"
                                                           << "POSTA CERTIFICATA: Prova"
                                                           << ""
                                                           << "" << QDate(2024, 3, 5);
    // For a certified envelope the incoming address comes from Reply-To, where ordinary mail uses
    // From.
    QTest::newRow("certified incoming: Reply-To") << busta() << false << "mario@pec.rossi.it"
                                                  << "Domanda"
                                                  << "Ricevuto"
                                                  << "orig-77@pec.rossi.it" << QDate(2024, 3, 5);
    // Direction changes only the address and the state. The reference stays the same.
    QTest::newRow("certified outgoing") << busta() << true << "protocollo@pec.comune.it"
                                        << "Domanda"
                                        << "Inviato"
                                        << "orig-77@pec.rossi.it" << QDate(2024, 3, 5);
    QTest::newRow("In-Reply-To is no To")
        << QByteArray("X: 1\r\nIn-Reply-To: <id-9@x.it>\r\nTo: a@b.it\r\n") << true << "a@b.it"
        << "Scritto a mano"
        << ""
        << "" << QDate();
    // A date that cannot be read stays invalid and does not stop the other fields: the subject on
    // the next line is still taken.
    QTest::newRow("date without weekday, no comma")
        << QByteArray("X: 1\r\nDate: garbage\r\nSubject: s\r\n") << false << ""
        << "s"
        << ""
        << "" << QDate();
    // Stored as a mail program shows it.
    QTest::newRow("encoded words in the subject")
        << QByteArray("From: a@b.it\r\nSubject: Richiesta documenti =?utf-8?q?=C3=A0=C3=A8?=\r\n\r\nx")
        << false << "a@b.it" << QString::fromUtf8("Richiesta documenti \u00e0\u00e8") << ""
        << "" << QDate();
    QTest::newRow("folded subject")
        << QByteArray("From: a@b.it\r\nSubject: Richiesta di accesso\r\n agli atti del 2024\r\n\r\nx")
        << false << "a@b.it"
        << "Richiesta di accesso agli atti del 2024"
        << ""
        << "" << QDate();
    // Only the header block: a body line "Subject:" is the clerk's text.
    QTest::newRow("no Subject header, a body line Subject:")
        << QByteArray("From: a@b.it\r\nDate: x\r\n\r\nSubject: parte del testo\r\n") << false << "a@b.it"
        << "Scritto a mano"
        << ""
        << "" << QDate();
    QTest::newRow("subject: in lower case")
        << QByteArray("from: a@b.it\r\nsubject: Domanda\r\n\r\nx") << false << "a@b.it"
        << "Domanda"
        << ""
        << "" << QDate();
    QTest::newRow("subject folded with a tab")
        << QByteArray("From: a@b.it\r\nSubject: Richiesta di accesso\r\n\tagli atti\r\n\r\nx") << false
        << "a@b.it"
        << "Richiesta di accesso agli atti"
        << ""
        << "" << QDate();
    QTest::newRow("another header ending in Subject:")
        << QByteArray("X-Mailer-Original-Subject: Offerta\r\nFrom: a@b.it\r\nSubject: Domanda\r\n\r\nx")
        << false << "a@b.it"
        << "Domanda"
        << ""
        << "" << QDate();
    // A file that yields no subject keeps the one the clerk typed.
    const QString typed = "Scritto a mano";
    QTest::newRow("empty file") << QByteArray() << false << "" << typed << ""
                                << "" << QDate();
    // The length is given because the bytes contain NULs, which would otherwise cut the array
    // short.
    QTest::newRow("binary file") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18) << false << ""
                                 << typed << ""
                                 << "" << QDate();
    // The word Subject without a colon is no header, so the typed text stays.
    QTest::newRow("broken message") << QByteArray("not a message at all\nSubject without colon\n") << false
                                    << "" << typed << ""
                                    << "" << QDate();
    // The value is trimmed before it is judged, so a subject made of blanks counts as missing.
    QTest::newRow("blank subject") << QByteArray("From: a@b.it\r\nSubject:   \r\n\r\nx") << false << "a@b.it"
                                   << typed << ""
                                   << "" << QDate();
}

// Passes each message through decoding, parsing and filling of the entry. The fixed third argument
// plays the subject already typed by the clerk, which rows without a usable subject expect back.
void TstDocumentRules::messageFillsEntry() {
    QFETCH(QByteArray, message);
    QFETCH(bool, outgoing);
    QFETCH(QString, address);
    QFETCH(QString, subject);
    QFETCH(QString, state);
    QFETCH(QString, idSpedizione);
    QFETCH(QDate, date);
    const DatiDaMessaggio d =
        DatiPerProtocollo(LeggiRicevutaPEC(TestoMessaggio(message)), outgoing, "Scritto a mano");
    QCOMPARE(d.indirizzo, address);
    QCOMPARE(d.Oggetto, subject);
    QCOMPARE(d.statoProtocollo, state);
    QCOMPARE(d.IDSpedizione, idSpedizione);
    QCOMPARE(d.DataDocumento, date);
    // The correspondence types must name "pec" exactly when a state was set, so certified mail
    // cannot be marked in one field and not in the other.
    QCOMPARE(d.tipiCorrispondenza.contains("pec"), !state.isEmpty());
}

// Maps the type text of a receipt to a state number from 1 to 8, with 0 for a text that is not
// known. AggiornaStatoDaRicevuta is tested separately below, against stored entries.
void TstDocumentRules::receiptState_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("state");
    QTest::newRow("inviato") << "inviato" << 1;
    QTest::newRow("avvenuta-consegna") << "avvenuta-consegna" << 2;
    QTest::newRow("accettazione") << "accettazione" << 3;
    QTest::newRow("preavviso-errore-consegna") << "preavviso-errore-consegna" << 4;
    QTest::newRow("presa-in-carico") << "presa-in-carico" << 5;
    // The text contains "accettazione", which is state 3. Comparing the whole text is what gives 6
    // here.
    QTest::newRow("non-accettazione, not 3") << "non-accettazione" << 6;
    QTest::newRow("rilevazione-virus") << "rilevazione-virus" << 7;
    QTest::newRow("errore-consegna") << "errore-consegna" << 8;
    QTest::newRow("mixed case") << "Avvenuta-CONSEGNA" << 2;
    // A blank in place of the hyphen gives the same state, 2.
    QTest::newRow("blanks kept as written") << "avvenuta consegna" << 2;
    QTest::newRow("unknown") << "consegna" << 0;
    // A known type at the start is not enough: with more text after it the result is 0.
    QTest::newRow("longer text") << "avvenuta-consegna-breve" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TstDocumentRules::receiptState() {
    QFETCH(QString, type);
    QFETCH(int, state);
    QCOMPARE(StatoDaRicevuta(type), state);
}

// "entry" is the id reported back, with 0 when none was found. "state" is the new state expected
// on that entry, and 0 there means that the entry keeps its old one.
void TstDocumentRules::receiptImport_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("state");
    QTest::newRow("acceptance") << testData("receipts/acceptance_msg-1.eml") << int(EsitoRicevuta::Aggiornata)
                                << 1 << 3;
    QTest::newRow("delivery") << testData("receipts/delivery_msg-2.eml") << int(EsitoRicevuta::Aggiornata)
                              << 2 << 2;
    QTest::newRow("delivery error") << testData("receipts/delivery_error_msg-1.eml")
                                    << int(EsitoRicevuta::Aggiornata) << 1 << 8;
    QTest::newRow("no entry carries it") << testData("receipts/delivery_unknown_reference.eml")
                                         << int(EsitoRicevuta::NessunProtocollo) << 0 << 0;
    // The entry is found and reported as 2, but its state must stay as it was because the type is
    // unknown.
    QTest::newRow("unknown type") << testData("receipts/unknown_type_msg-2.eml")
                                  << int(EsitoRicevuta::TipoSconosciuto) << 2 << 0;
    QTest::newRow("an envelope is no receipt") << busta() << int(EsitoRicevuta::NonRicevuta) << 0 << 0;
    // The first byte is NUL, so without the explicit length the array would be empty and test
    // nothing.
    QTest::newRow("broken file") << QByteArray("\x00\xff\x01garbage\x89PNG", 13)
                                 << int(EsitoRicevuta::NonRicevuta) << 0 << 0;
}

void TstDocumentRules::receiptImport() {
    QFETCH(QByteArray, file);
    QFETCH(int, outcome);
    QFETCH(int, entry);
    QFETCH(int, state);
    DatabaseDelProgramma db;
    QVERIFY(db.ok);
    // Two entries carry a reference and start in state 1. The third has no reference and starts in
    // 9, so a change that reached entries without one would show.
    QVERIFY(db.c.exec(
        "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, IDSpedizione, IDStatoProtocollo) "
        "VALUES (1, 1, 'msg-1@pec.comune.it', 1), (2, 2, 'msg-2@pec.comune.it', 1), (3, 3, NULL, 9)"));
    const RisultatoRicevuta r = AggiornaStatoDaRicevuta(db.c, LeggiRicevutaPEC(TestoMessaggio(file)));
    QCOMPARE(int(r.esito), outcome);
    QCOMPARE(r.IDProtocollo, entry);
    // Only the matched entry changes, and only when the type has a row.
    const vlt::db::Recordset rs =
        db.c.query("SELECT IDProtocollo, IDStatoProtocollo FROM Protocolli ORDER BY IDProtocollo");
    QCOMPARE(rs.RecordCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const int id = rs.row(i).at(0).toInt();
        // For the delivery error, entry is 1 and state is 8: the rows must read 8, 1 and 9. For
        // the unknown type, entry is 2 and state is 0, so they stay 1, 1 and 9.
        const int atteso = (id == entry && state) ? state : (id == 3 ? 9 : 1);
        QCOMPARE(rs.row(i).at(1).toInt(), atteso);
    }
}

// A receipt finds its entry through an index: on a large register a
// whole-table read costs a tenth of a second per receipt.
void TstDocumentRules::referencesReadByIndex_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("index");
    QTest::newRow("receipt")
        << "SELECT IDProtocollo FROM Protocolli WHERE IDSpedizione = 'a@b' ORDER BY IDProtocollo"
        << "ix_protocolli_spedizione";
}

// Asks the database for its query plan instead of measuring time, so the result does not depend on
// the speed of the machine or the size of the table.
void TstDocumentRules::referencesReadByIndex() {
    QFETCH(QString, sql);
    QFETCH(QString, index);
    DatabaseDelProgramma db;
    QVERIFY(db.ok);
    const bool pg = db.c.dialect() == vlt::db::Dialect::PostgreSQL;
    // On a small table PostgreSQL tends to read everything even when an index fits. With
    // sequential scans discouraged, the plan shows whether the index can serve the query.
    if (pg)
        QVERIFY(db.c.exec(QStringLiteral("SET enable_seqscan = off")));
    const vlt::db::Recordset rs =
        db.c.query((pg ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql);
    QStringList piano;
    // The description of a step is in the last column, both in PostgreSQL's single column and
    // after the numeric ones of EXPLAIN QUERY PLAN. It is put in lower case, so the index names in
    // the table must be lower case too.
    for (int i = 0; i < rs.RecordCount(); ++i)
        piano << rs.row(i).last().toString().toLower();
    QVERIFY2(piano.join(QLatin1Char('\n')).contains(index), qPrintable(piano.join(QLatin1Char('\n'))));
}

void TstDocumentRules::contactByAddress() {
    DatabaseDelProgramma db;
    QVERIFY(db.ok);
    // The first contact's own address is also that of the referent added to C2 below, in other
    // capitals. The third contact has no country, which alone keeps it from being found.
    QVERIFY(db.c.exec(
        "INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune, IDCountry, Email, PEC) VALUES "
        "('C1', 'Rossi', 'Mario', 'Roma', 1, 'Mario@Rossi.it', 'mario@pec.rossi.it'), "
        "('C2', 'Acme', NULL, 'Milano', 1, 'info@acme.it', NULL), "
        "('C3', 'Senza', 'Nazione', 'Bari', NULL, 'senza@x.it', NULL)"));
    QVERIFY(
        db.c.exec("INSERT INTO Referenti (IDContatto, Cognome, Nome, Email) VALUES ('C2', 'Bianchi', 'Ada', "
                  "'MARIO@rossi.it')"));
    // The referent's contact wins over the contact found by its own address,
    // letter case aside on both backends.
    ContattoDaEmail c = CercaContattoDaEmail(db.c, "mario@ROSSI.it");
    QVERIFY(c.trovato);
    QCOMPARE(c.IDContatto, QString("C2"));
    // This contact has no first name, so only the company name is shown. C1 below has both and
    // gives "Rossi Mario".
    QCOMPARE(c.MittenteDestinatario, QString("Acme"));
    c = CercaContattoDaEmail(db.c, "MARIO@PEC.ROSSI.IT");
    QCOMPARE(c.IDContatto, QString("C1"));
    QCOMPARE(c.MittenteDestinatario, QString("Rossi Mario"));
    QVERIFY(!CercaContattoDaEmail(db.c, "senza@x.it").trovato); // no nation row
    // The quotes must be compared as part of the address. Read as SQL, they would make the
    // condition true and a contact would be found.
    QVERIFY(!CercaContattoDaEmail(db.c, "x' OR '1'='1").trovato);
}

// The steps build on one another in a single target folder: the files written by the second are
// the existing names met by the third, so their order matters.
void TstDocumentRules::dropCopies() {
    TestWorld w;
    const QString dest = w.file("entry");
    QDir().mkpath(dest);
    const QString a = w.write("src/a.pdf", "AAA");
    const QString b = w.write("src/b.txt", "BBB");
    QDir().mkpath(w.file("src/folder"));
    // Answers no to each question about replacing a file, so the test runs without a user.
    auto nessuna = [](const QString &) { return false; };

    // A folder among the items: nothing written.
    EsitoTrascinamento e = CopiaTrascinati({a, w.file("src/folder")}, {}, dest, nessuna);
    // A good file stands before the folder in the list, yet the target stays empty: one folder
    // refuses the whole batch, not just itself.
    QVERIFY(e.cartellaRifiutata);
    QVERIFY(QDir(dest).isEmpty());

    // Files and a message, in order; sources stay.
    e = CopiaTrascinati({a, b}, {"Subject: x\r\n\r\nbody"}, dest, nessuna);
    // A message arrives as text without a file name and gets the fixed name Messaggio.eml, after
    // the files.
    QCOMPARE(e.scritti, QStringList({dest + "/a.pdf", dest + "/b.txt", dest + "/Messaggio.eml"}));
    QVERIFY(QFile::exists(a) && QFile::exists(b));

    // A file already there is kept when the user says no; a second message
    // takes a free name.
    w.write("src/a.pdf", "NEW");
    e = CopiaTrascinati({a}, {"m2"}, dest, nessuna);
    // The declined file is missing from the list of written ones, so work done on that list leaves
    // it alone.
    QCOMPARE(e.scritti, QStringList({dest + "/Messaggio(1).eml"}));
    QFile f(dest + "/a.pdf");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("AAA"));

    // An unreadable source is reported failed and stays where it was.
    const QString chiuso = w.write("src/locked.pdf", "L");
    // Takes away the right to read but keeps the file. An account such as root can read it all the
    // same, so the next check skips the test there; this step comes last because a skip ends the
    // function.
    QFile::setPermissions(chiuso, QFileDevice::WriteOwner);
    if (QFile(chiuso).open(QIODevice::ReadOnly))
        QSKIP("running with rights that read any file");
    e = CopiaTrascinati({chiuso}, {}, dest, nessuna);
    QVERIFY(e.scritti.isEmpty());
    // Failures are listed by bare name, while written files are listed by full path.
    QCOMPARE(e.falliti, QStringList({"locked.pdf"}));
    QVERIFY(QFile::exists(chiuso));
    QVERIFY(!QFile::exists(dest + "/locked.pdf"));
}

void TstDocumentRules::dropProcessing_data() {
    QTest::addColumn<QByteArray>("nome");
    QTest::newRow("ASCII name") << QByteArray("pec.eml");
    // A lone E9 byte is not valid UTF-8, so this name can reach the disk only as raw bytes. It
    // does not survive an ordinary conversion to text and back.
    QTest::newRow("Latin-1 name") << QByteArray("richiesta-caf\xe9.eml");
}

// A dropped message is imported and its attachments extracted whatever
// its own file's name.
void TstDocumentRules::dropProcessing() {
    QFETCH(QByteArray, nome);
    TestWorld w;
    const QString dest = w.file("entry");
    QDir().mkpath(dest);
    const QString pdf = w.write("entry/a.pdf", "AAA");
    // The path is joined as bytes and decoded afterwards, so that the odd byte of the name is
    // still there when openRaw turns the path back into a file name.
    const QString pec = decodeFileName(encodeFileName(dest) + '/' + nome);
    {
        // The inner block closes the file, so its content is on disk before ElaboraFileNuovi reads
        // it.
        QFile f;
        QVERIFY(openRaw(f, pec, QIODevice::WriteOnly));
        f.write(busta());
    }
    OpzioniElaborazione o;
    o.nuovoProtocollo = true;
    o.estraiAllegati = true;
    o.impronta = true;
    o.cartellaAllegati = dest;
    QStringList importati;
    // The callback stands in for the import: it records the path, and parses the text it is given
    // to show that this is the decoded envelope.
    const EsitoElaborazione e = ElaboraFileNuovi({pdf, pec}, o, [&](const QString &p, const QString &t) {
        importati << p;
        QCOMPARE(LeggiRicevutaPEC(t).Subject, QString("Domanda"));
    });
    // Only the dropped message is imported, never the envelope's inner one.
    QCOMPARE(importati, QStringList({pec}));
    // The count covers the two dropped files, not the attachments extracted from the message.
    QCOMPARE(e.file, 2);
    QVERIFY(QFile::exists(dest + "/postacert.eml"));
    QVERIFY(QFile::exists(dest + "/daticert.xml"));
    // Newest first, one line per dropped file.
    const QStringList righe = e.righeLog.split("\r\n");
    // Exactly two parts also means that the log text has no line break at its end.
    QCOMPARE(righe.size(), 2);
    QVERIFY(righe[0].startsWith(shownFileName(decodeFileName(nome)) + " con impronta SHA1 "));
    QVERIFY(righe[1].startsWith("a.pdf con impronta SHA1 "));
    QCOMPARE(e.primaImpronta, QString("606ec6e9bd8a8ff2ad14e5fade3f264471e82251"));
    // A numbered entry: attachments only.
    o.nuovoProtocollo = false;
    // Without this, the path left from the first run would make the check below fail.
    importati.clear();
    ElaboraFileNuovi({pec}, o, [&](const QString &p, const QString &) { importati << p; });
    QVERIFY(importati.isEmpty());
}

// Runs the class with a core application only, so no display is needed. The .moc file has to be
// included because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TstDocumentRules)
#include "tst_document_rules.moc"
