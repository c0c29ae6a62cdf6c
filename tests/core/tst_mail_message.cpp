// GMime (through GLib) comes first: Qt's keyword macros must not reach it.
#include <gmime/gmime.h>

#include "TestWorld.h"
#include "core/files/RawFileNames.h"
#include "core/mail/MessaggioEmail.h"

#include <QtTest>

namespace {

// The message as a mail reader sees it.
struct Letto {
    // Owned by this struct and null when the parser finds no message, so a test checks it before
    // calling the methods below, which use it unguarded.
    GMimeMessage *m = nullptr;
    // The bytes are copied into a memory stream and parsed by GMime, independently of the code
    // that composed them. The parser holds its own reference to the stream, so both can be
    // released here while the message lives on.
    explicit Letto(const QByteArray &bytes) {
        GMimeStream *in = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
        GMimeParser *parser = g_mime_parser_new_with_stream(in);
        m = g_mime_parser_construct_message(parser, nullptr);
        g_object_unref(parser);
        g_object_unref(in);
    }
    // Releases the one reference the parser handed over; the guard covers a failed parse.
    ~Letto() {
        if (m)
            g_object_unref(m);
    }
    // Counts the message's own top-level headers, not those of its parts. The comparison ignores
    // case as mail readers do, so a stray "bcc:" counts as well. The header list belongs to the
    // message and is not released here.
    int conta(const char *header) const {
        GMimeHeaderList *h = g_mime_object_get_header_list(GMIME_OBJECT(m));
        int n = 0;
        for (int i = 0; i < g_mime_header_list_get_count(h); ++i)
            if (qstricmp(g_mime_header_get_name(g_mime_header_list_get_header_at(h, i)), header) == 0)
                ++n;
        return n;
    }
    // A group adds a marker instead of being skipped, so an unexpected entry makes the list differ
    // from the expected one. A missing list gives an empty result.
    QStringList indirizzi(GMimeAddressType type) const {
        QStringList out;
        InternetAddressList *l = g_mime_message_get_addresses(m, type);
        for (int i = 0; l && i < internet_address_list_length(l); ++i) {
            InternetAddress *a = internet_address_list_get_address(l, i);
            if (INTERNET_ADDRESS_IS_MAILBOX(a))
                out << QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
            else
                out << QStringLiteral("<group>");
        }
        return out;
    }
    // Reads the first From entry without checking that there is one, so compare indirizzi() for
    // the sender first. An address without a display name gives an empty string.
    QString nomeMittente() const {
        InternetAddressList *l = g_mime_message_get_from(m);
        const char *n = internet_address_get_name(internet_address_list_get_address(l, 0));
        return QString::fromUtf8(n ? n : "");
    }
};

// Returns a part's content with its transfer encoding undone, so it can be compared directly with
// the bytes of the attached file.
QByteArray contenuto(GMimeObject *part) {
    GMimeDataWrapper *w = g_mime_part_get_content(GMIME_PART(part));
    GByteArray *buf = g_byte_array_new();
    GMimeStream *out = g_mime_stream_mem_new_with_byte_array(buf);
    // Without ownership the stream leaves buf alone when it is released, so buf can still be
    // copied and then freed here exactly once.
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(out), FALSE);
    g_mime_data_wrapper_write_to_stream(w, out);
    g_object_unref(out);
    QByteArray r(reinterpret_cast<const char *>(buf->data), int(buf->len));
    g_byte_array_free(buf, TRUE);
    return r;
}

} // namespace

// Composes messages with ComponiMessaggio and reads them back through GMime, so the checks rest on
// what a recipient's program would find. The address helpers are tested directly. Each slot ending
// in _data supplies the rows for the slot of the same name without that ending.
class TestMailMessage : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this once before the other slots; GMime must be initialised before any of its
    // objects are made.
    void initTestCase() { g_mime_init(); }

    // Line breaks in a subject or a display name are expected to be neutralised and the message
    // accepted, while a bad address refuses the whole message. For refused rows the expected name
    // is not looked at.
    void hostileHeaders_data() {
        QTest::addColumn<QString>("mittente");
        QTest::addColumn<QString>("destinatario");
        QTest::addColumn<QString>("oggetto");
        QTest::addColumn<bool>("accettato");
        QTest::addColumn<QString>("nome");
        // A file attached under this name (none when empty).
        QTest::addColumn<QString>("allegato");
        // Takes 3000 + 13 + 9000 = 12013 bytes in UTF-8, far beyond one line. The long run of x
        // has no blank to fold at, and the "Bcc:" in the middle must stay text wherever the lines
        // are broken.
        const QString lungo =
            QString(3000, QLatin1Char('x')) + QStringLiteral(" Bcc: y@z.it ") + QString(3000, QChar(0x4E2D));
        QTest::newRow("subject CR LF Bcc") << "uff@ente.it"
                                           << "a@b.it"
                                           << "Avviso\r\nBcc: spia@x.it" << true << ""
                                           << "";
        // The doubled line feed matters too: written raw, it would end the headers and turn the
        // rest of the subject into body.
        QTest::newRow("subject bare LF To") << "uff@ente.it"
                                            << "a@b.it"
                                            << "Avviso\nTo: spia@x.it\n\nbody" << true << ""
                                            << "";
        // CR and LF each become a blank, hence the two blanks in the expected name. The address is
        // the one in angle brackets, not the one inside the name.
        QTest::newRow("name CR LF Bcc") << "Ufficio\r\nBcc: spia@x.it <uff@ente.it>"
                                        << "a@b.it"
                                        << "x" << true << "Ufficio  Bcc: spia@x.it"
                                        << "";
        // The comma and the address are inside quotes, so this is one sender. The quotes
        // themselves are not part of the expected name.
        QTest::newRow("name with comma and address") << "\"Rossi, a@evil.it\" <uff@ente.it>"
                                                     << "a@b.it"
                                                     << "x" << true << "Rossi, a@evil.it"
                                                     << "";
        QTest::newRow("non-Latin") << "Отдел кадров <uff@ente.it>"
                                   << "a@b.it"
                                   << "Протокол № 5 — ΑΒΓ 中文" << true << "Отдел кадров"
                                   << "";
        // Typed text that looks like an encoded word reads as typed.
        QTest::newRow("typed encoded word") << "uff@ente.it"
                                            << "a@b.it"
                                            << "Prova =?utf-8?q?=C3=A0?= fine" << true << ""
                                            << "Prova =?utf-8?q?=C3=A0?= fine.pdf";
        QTest::newRow("typed encoded word, long and accented")
            << "uff@ente.it"
            << "a@b.it" << QString(40, QChar(0xE8)) + " =?utf-8?b?Y2lhbw==?= " + QString(30, QChar(0x4E2D))
            << true << "" << QString(40, QChar(0xE8)) + " =?utf-8?b?Y2lhbw==?= " + QString(20, QChar(0x4E2D));
        // So does an attachment's name: a reader decodes encoded words in it.
        QTest::newRow("attachment named as an encoded word") << "uff@ente.it"
                                                             << "a@b.it"
                                                             << "x" << true << ""
                                                             << "=?utf-8?b?Y2lhbw==?=.txt";
        // Quotes, semicolons, apostrophes and percent signs all have a meaning in header
        // parameters. The "filename=b.exe" inside the name must not be read as a parameter of its
        // own.
        QTest::newRow("attachment named as an encoded word, quotes and separators")
            << "uff@ente.it"
            << "a@b.it"
            << "x" << true << ""
            << "=?iso-8859-1?q?caf=E9?= \"a\"; filename=b.exe; 'c' 100% (1).txt";
        // 18 bytes of encoded word, 233 of x and 4 of extension make 255, the usual limit for a
        // file name on Linux file systems.
        QTest::newRow("attachment of 255 bytes with an encoded word")
            << "uff@ente.it"
            << "a@b.it"
            << "x" << true << ""
            << "=?utf-8?q?=C3=A0?=" + QString(233, QLatin1Char('x')) + ".pdf";
        QTest::newRow("very long subject") << "uff@ente.it"
                                           << "a@b.it" << lungo << true << ""
                                           << "";
        // Unlike a subject, a recipient with a line break is not cleaned up: the message is
        // refused.
        QTest::newRow("recipient CR LF Bcc") << "uff@ente.it"
                                             << "a@b.it\r\nBcc: spia@x.it"
                                             << "x" << false << ""
                                             << "";
        // The field takes a single recipient, so a list is refused instead of being sent to both.
        QTest::newRow("two recipients in one") << "uff@ente.it"
                                               << "a@b.it, spia@x.it"
                                               << "x" << false << ""
                                               << "";
        // An address starting with a hyphen could be taken for an option if it were passed on a
        // command line.
        QTest::newRow("recipient as option") << "uff@ente.it"
                                             << "-oQ/tmp@x.it"
                                             << "x" << false << ""
                                             << "";
        // Here the break follows the address itself and there are no angle brackets, so the sender
        // is refused, whereas the same text inside a display name is accepted.
        QTest::newRow("sender CR LF") << "uff@ente.it\r\nBcc: spia@x.it"
                                      << "a@b.it"
                                      << "x" << false << ""
                                      << "";
    }
    // Checks the raw bytes first, then the parsed message: the header counts show that nothing
    // split off into a header of its own, and the exact comparisons show that nothing was lost or
    // cut short.
    void hostileHeaders() {
        QFETCH(QString, mittente);
        QFETCH(QString, destinatario);
        QFETCH(QString, oggetto);
        QFETCH(bool, accettato);
        QFETCH(QString, nome);
        QFETCH(QString, allegato);
        TestWorld w;
        QStringList allegati;
        if (!allegato.isEmpty())
            allegati << w.write(QStringLiteral("doc/") + allegato, "contenuto");
        const MessaggioComposto mc =
            ComponiMessaggio({mittente, destinatario, oggetto, QStringLiteral("Testo"), allegati, {}});
        QCOMPARE(mc.ok(), accettato);
        if (!accettato) {
            // A refusal must leave no bytes behind, so there is no partial message that could be
            // sent by mistake.
            QVERIFY(mc.bytes.isEmpty());
            return;
        }
        // Every line is 7-bit and within the limit (the headers and what
        // follows them: the parts' own headers, their encoded contents).
        for (const QByteArray &line : mc.bytes.split('\n')) {
            // 998 is the standard's limit without the line end. Splitting at LF leaves a CR in the
            // count, which makes the check at most one character stricter.
            QVERIFY2(line.size() <= 998, line.left(80).constData());
            for (char ch : line)
                QVERIFY(uchar(ch) < 128);
        }
        Letto l(mc.bytes);
        // Has to come before the calls below, which use the message without a null check.
        QVERIFY(l.m);
        QCOMPARE(l.conta("Bcc"), 0);
        QCOMPARE(l.conta("Cc"), 0);
        QCOMPARE(l.conta("To"), 1);
        QCOMPARE(l.conta("From"), 1);
        QCOMPARE(l.conta("Subject"), 1);
        // Fixed values are enough, because every accepted row uses these same two addresses.
        QCOMPARE(l.indirizzi(GMIME_ADDRESS_TYPE_TO), QStringList{QStringLiteral("a@b.it")});
        QCOMPARE(l.indirizzi(GMIME_ADDRESS_TYPE_FROM), QStringList{QStringLiteral("uff@ente.it")});
        QCOMPARE(l.nomeMittente(), nome);
        QString atteso = oggetto;
        atteso.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        QCOMPARE(QString::fromUtf8(g_mime_message_get_subject(l.m)), atteso);
        if (allegato.isEmpty())
            return;
        // The name reads back as it is on disk, from either header.
        GMimeObject *p = g_mime_multipart_get_part(GMIME_MULTIPART(g_mime_message_get_mime_part(l.m)), 1);
        QVERIFY(GMIME_IS_PART(p));
        QCOMPARE(QByteArray(g_mime_part_get_filename(GMIME_PART(p))), allegato.toUtf8());
        // The call above prefers the Content-Disposition file name, so the name in Content-Type
        // needs a check of its own.
        QCOMPARE(QByteArray(g_mime_object_get_content_type_parameter(p, "name")), allegato.toUtf8());
        QCOMPARE(contenuto(p), QByteArray("contenuto"));
    }

    // Sends two files and a text that transport encodings could easily alter, then compares the
    // decoded parts with the originals.
    void attachmentsByteForByte() {
        TestWorld w;
        QByteArray binario;
        // A repeatable pattern: 7919 is odd, so any 2048 consecutive steps yield each byte value
        // eight times, including NUL, CR and LF. The product reaches 2375692081, which fits
        // quint32 but would overflow a signed int.
        for (int i = 0; i < 300000; ++i)
            binario.append(char((quint32(i) * 7919u) >> 3));
        const QString a = w.write(QStringLiteral("doc/relazione è finale.pdf"), binario);
        // The lone dot, which ends a message in SMTP, the CR LF pairs and the missing final line
        // break must all survive.
        const QString b = w.write(QStringLiteral("doc/Ελληνικά ονόματα και πολύ μεγάλο όνομα αρχείου.txt"),
                                  QByteArray("riga 1\r\n.\r\nriga 3 senza fine"));
        const QString testo =
            QStringLiteral("Gentile utente,\nin allegato i documenti. Città: Forlì.\n.\nFine");
        const MessaggioComposto mc = ComponiMessaggio({QStringLiteral("Ufficio <uff@ente.it>"),
                                                       QStringLiteral("a@b.it"),
                                                       QStringLiteral("Documenti"),
                                                       testo,
                                                       {a, b},
                                                       {}});
        QVERIFY(mc.ok());
        Letto l(mc.bytes);
        GMimeObject *body = g_mime_message_get_mime_part(l.m);
        QVERIFY(GMIME_IS_MULTIPART(body));
        GMimeMultipart *mp = GMIME_MULTIPART(body);
        // The text comes first and the attachments follow in the order they were given; the
        // indices below rely on that.
        QCOMPARE(g_mime_multipart_get_count(mp), 3);
        GMimeObject *t = g_mime_multipart_get_part(mp, 0);
        QVERIFY(GMIME_IS_TEXT_PART(t));
        // Returns a newly allocated UTF-8 copy, which has to be released with g_free.
        char *text = g_mime_text_part_get_text(GMIME_TEXT_PART(t));
        // Line ends in the text may come back as CR LF, so they are normalised here. Attachments
        // get no such allowance.
        QCOMPARE(QString::fromUtf8(text).replace(QLatin1String("\r\n"), QLatin1String("\n")), testo);
        g_free(text);
        // The first file holds arbitrary bytes and still has to be labelled application/pdf, so
        // the type must follow the name and not the content.
        const struct {
            QString path;
            QByteArray bytes;
            const char *type;
        } attesi[] = {{a, binario, "application/pdf"},
                      {b, QByteArray("riga 1\r\n.\r\nriga 3 senza fine"), "text/plain"}};
        for (int i = 0; i < 2; ++i) {
            GMimeObject *p = g_mime_multipart_get_part(mp, i + 1);
            QVERIFY(GMIME_IS_PART(p));
            QCOMPARE(QString::fromUtf8(g_mime_part_get_filename(GMIME_PART(p))),
                     QFileInfo(attesi[i].path).fileName());
            char *mime = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(p));
            QCOMPARE(QByteArray(mime), QByteArray(attesi[i].type));
            g_free(mime);
            QCOMPARE(contenuto(p), attesi[i].bytes);
        }
        // Non-ASCII names go as RFC 2231 parameters.
        QVERIFY(mc.bytes.contains("filename*=iso-8859-1''relazione%20%E8%20finale.pdf"));
        // The Greek name needs UTF-8 and is too long for one parameter, so it is cut into numbered
        // sections. CE 95 is its first letter.
        QVERIFY(mc.bytes.contains("filename*0*=UTF-8''%CE%95"));
    }

    // A file whose name is not UTF-8 is read by its bytes and sent under its
    // shown name, not left out.
    void attachmentNamedNotUtf8() {
        TestWorld w;
        const QString a = w.write(QStringLiteral("doc/a.txt"), "A");
        // The byte E9 opens a three-byte sequence in UTF-8 and the dot cannot continue it, so this
        // name is invalid as UTF-8.
        const QByteArray grezzo = QFile::encodeName(w.file(QStringLiteral("doc"))) + "/caf\xe9.txt";
        QFile f;
        // decodeFileName() turns the bytes into a QString that openRaw() can map back to the same
        // file. The same string is given as the attachment below.
        QVERIFY(openRaw(f, decodeFileName(grezzo), QIODevice::WriteOnly));
        f.write("LATIN1");
        // Closing flushes the buffered bytes; before that the composer could read an empty file.
        f.close();
        const MessaggioComposto mc = ComponiMessaggio({QStringLiteral("uff@ente.it"),
                                                       QStringLiteral("a@b.it"),
                                                       QStringLiteral("x"),
                                                       {},
                                                       {a, decodeFileName(grezzo)},
                                                       {}});
        QVERIFY2(mc.ok(), qPrintable(mc.errore));
        Letto l(mc.bytes);
        GMimeMultipart *mp = GMIME_MULTIPART(g_mime_message_get_mime_part(l.m));
        // The text part is present even though the text is empty, so the second attachment is at
        // index 2.
        QCOMPARE(g_mime_multipart_get_count(mp), 3);
        GMimeObject *p = g_mime_multipart_get_part(mp, 2);
        // The byte that cannot be decoded is shown as one U+FFFD, and the name sent is this shown
        // form.
        QCOMPARE(QString::fromUtf8(g_mime_part_get_filename(GMIME_PART(p))),
                 QString("caf") + QChar(0xFFFD) + ".txt");
        QCOMPARE(contenuto(p), QByteArray("LATIN1"));
    }

    // A missing file refuses the whole message instead of sending it without the attachment, and
    // errore carries exactly the path, so the user can be told which file it was.
    void unreadableAttachmentStops() {
        TestWorld w;
        const MessaggioComposto mc = ComponiMessaggio({QStringLiteral("uff@ente.it"),
                                                       QStringLiteral("a@b.it"),
                                                       QStringLiteral("x"),
                                                       {},
                                                       {w.file(QStringLiteral("manca.pdf"))},
                                                       {}});
        QVERIFY(!mc.ok());
        QCOMPARE(mc.errore, w.file(QStringLiteral("manca.pdf")));
    }

    void recipientsSplit_data() {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QStringList>("parti");
        QTest::newRow("double and closing separator") << "a@b.it;;c@d.it;" << QStringList{"a@b.it", "c@d.it"};
        QTest::newRow("blanks around") << " a@b.it ; c@d.it" << QStringList{"a@b.it", "c@d.it"};
        QTest::newRow("only separators") << ";;" << QStringList{};
    }
    void recipientsSplit() {
        QFETCH(QString, testo);
        QFETCH(QStringList, parti);
        QCOMPARE(DividiDestinatari(testo), parti);
    }

    void sendAddresses_data() {
        QTest::addColumn<QString>("mittente");
        QTest::addColumn<QString>("destinatari");
        QTest::addColumn<int>("esito");
        // The expected outcomes travel as int, so the test converts the function's result in the
        // same way before comparing.
        const int validi = int(IndirizziInvio::Validi);
        const int mittente = int(IndirizziInvio::MittenteNonValido);
        const int destinatari = int(IndirizziInvio::DestinatariNonValidi);
        QTest::newRow("named sender, two recipients") << "Ufficio <u@e.it>"
                                                      << "a@b.it; c@d.it;" << validi;
        QTest::newRow("no sender") << ""
                                   << "a@b.it" << mittente;
        QTest::newRow("sender not an address") << "Ufficio"
                                               << "a@b.it" << mittente;
        // With both fields wrong only the sender is reported, which fixes the order of the checks.
        QTest::newRow("sender checked first") << ""
                                              << "" << mittente;
        // Blanks between separators count as no recipient at all, and an empty list is an error,
        // not a valid sending to nobody.
        QTest::newRow("no recipient") << "u@e.it"
                                      << " ; ;" << destinatari;
        // One invalid entry refuses the whole list; the good ones are not picked out.
        QTest::newRow("one bad among good") << "u@e.it"
                                            << "a@b.it;mario;c@d.it" << destinatari;
    }
    void sendAddresses() {
        QFETCH(QString, mittente);
        QFETCH(QString, destinatari);
        QFETCH(int, esito);
        QCOMPARE(int(ControllaIndirizziInvio(mittente, destinatari)), esito);
    }

    // An empty result means the text is not a single usable address. Blanks around it are trimmed,
    // but a blank or a tab inside refuses it, as do a comma and a leading hyphen.
    void bareAddress_data() {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("nudo");
        QTest::newRow("bare") << " a@b.it "
                              << "a@b.it";
        QTest::newRow("named") << "Mario Rossi <m@r.it>"
                               << "m@r.it";
        QTest::newRow("no at") << "mario"
                               << "";
        QTest::newRow("inner blank") << "a b@c.it"
                                     << "";
        QTest::newRow("two") << "a@b.it,c@d.it"
                             << "";
        QTest::newRow("option-like") << "--help@x.it"
                                     << "";
        QTest::newRow("tab") << "a@b.it\tx"
                             << "";
    }
    void bareAddress() {
        QFETCH(QString, testo);
        QFETCH(QString, nudo);
        QCOMPARE(IndirizzoNudo(testo), nudo);
    }
};

// The guiless main starts a QCoreApplication, so the test runs without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMailMessage)
#include "tst_mail_message.moc"
