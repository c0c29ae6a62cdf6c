// GMime (through GLib) comes first: Qt's keyword macros must not reach it.
#include <gmime/gmime.h>

#include "ServerSMTPProva.h"
#include "TestWorld.h"
#include "core/mail/InvioSMTP.h"
#include "core/mail/MessaggioEmail.h"

#include <QTcpServer>

#include <QtTest>
#include <atomic>
#include <thread>

// Each slot that sends starts its own Server on this computer, so the messages and envelopes it
// counts begin at zero. Only the certificates and the files written are shared.
class TestMailSmtp : public QObject {
    Q_OBJECT
    TestWorld w;
    // The first pair is the one the server shows and the settings trust. The second is just as
    // well formed, but no server here shows it: trusting it alone makes the check of the server's
    // certificate fail.
    QString cert, key, altroCert, altraKey;

    ImpostazioniSMTP impostazioni(const Server &s, bool ssl, bool implicito = false) const {
        ImpostazioniSMTP i;
        i.Server = QStringLiteral("127.0.0.1");
        i.Porta = QString::number(s.porta);
        i.SSL = ssl;
        // Encryption from the first byte belongs to one port, normally 465. The test server
        // listens on another, so for the implicit case that port is declared to be the one.
        i.PortaTLSImplicito = implicito ? s.porta : 465;
        i.FileCertificati = cert;
        // Short limits, so that a server that hangs fails the test within seconds.
        i.SecondiConnessione = 3;
        i.SecondiRisposta = 3;
        return i;
    }

private slots:
    void initTestCase() {
        // GMime has to be initialised before the parser is used in deliversEachRecipient.
        g_mime_init();
        cert = w.file(QStringLiteral("cert.pem"));
        key = w.file(QStringLiteral("key.pem"));
        altroCert = w.file(QStringLiteral("other.pem"));
        altraKey = w.file(QStringLiteral("otherkey.pem"));
        QVERIFY(creaCertificato(cert, key));
        QVERIFY(creaCertificato(altroCert, altraKey));
    }

    void urlByPortAndSsl_data() {
        QTest::addColumn<QString>("porta");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<QString>("url");
        // Only SSL together with port 465 gives smtps. The two rows below change one of the two
        // and get smtp.
        QTest::newRow("ssl on 465") << "465" << true << "smtps://mail.ente.it:465";
        QTest::newRow("ssl on 587") << "587" << true << "smtp://mail.ente.it:587";
        QTest::newRow("ssl off 465") << "465" << false << "smtp://mail.ente.it:465";
        QTest::newRow("no port") << "" << true << "smtp://mail.ente.it";
        // A port that is not a number is left out of the URL, just like an empty one.
        QTest::newRow("port not numeric") << "25a" << false << "smtp://mail.ente.it";
    }
    void urlByPortAndSsl() {
        QFETCH(QString, porta);
        QFETCH(bool, ssl);
        QFETCH(QString, url);
        // PortaTLSImplicito is not set, so the rows also check that its default is 465.
        ImpostazioniSMTP s;
        s.Server = QStringLiteral("mail.ente.it");
        s.Porta = porta;
        s.SSL = ssl;
        QCOMPARE(UrlSMTP(s), url);
    }

    // Every message arrives with its attachments as written, over each kind
    // of connection, one message per recipient with bare envelope addresses.
    void deliversEachRecipient_data() {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<bool>("implicito");
        QTest::addColumn<bool>("login");
        QTest::newRow("plain") << "plain" << false << false << false;
        QTest::newRow("starttls with login") << "starttls" << true << false << true;
        QTest::newRow("implicit tls with login") << "tls" << true << true << true;
    }
    void deliversEachRecipient() {
        QFETCH(QString, modo);
        QFETCH(bool, ssl);
        QFETCH(bool, implicito);
        QFETCH(bool, login);
        Server server;
        // The certificate is passed only when the connection is to be encrypted. The password has
        // a blank in it and must reach the server whole.
        QVERIFY(server.avvia(modo, ssl ? cert : QString(), key, login ? QStringLiteral("ufficio") : QString(),
                             QStringLiteral("s3gr eto")));
        ImpostazioniSMTP s = impostazioni(server, ssl, implicito);
        if (login) {
            s.Utente = QStringLiteral("ufficio");
            s.Password = QStringLiteral("s3gr eto");
        }
        // Zero bytes show that the attachment travels as binary data. The tail has a line with a
        // single dot, which in SMTP ends the message, and a line starting with two dots; neither
        // may be cut or shortened.
        const QByteArray pdf = QByteArray(70000, '\0') + QByteArray("\r\n.\r\n..fine");
        const QString a = w.write(QStringLiteral("entry/Delibera n. 5.pdf"), pdf);
        // The dot now stands on the very first line, and the file name has a letter outside ASCII.
        const QString b = w.write(QStringLiteral("entry/nota città.txt"), QByteArray(".\nriga\n"));
        RichiestaInvioEmail r;
        r.Mittente = QStringLiteral("Ufficio Protocollo <uff@ente.it>");
        // The empty entry and the blank before the second address must not make a third recipient
        // or a wrong one.
        r.Destinatari = QStringLiteral("primo@x.it;; secondo@y.it;");
        r.Oggetto = QStringLiteral("Trasmissione atti – prot. n° 5");
        r.Testo = QStringLiteral("In allegato.");
        r.Allegati = {a, b};
        const RisultatoInvioEmail esito = InviaEmailSMTP(s, r);
        QVERIFY2(esito.completo(), qPrintable(esito.Esito.descrizione));
        QCOMPARE(esito.Serviti, (QStringList{"primo@x.it", "secondo@y.it"}));
        // Two recipients make two messages, so neither sees the other's address in the envelope.
        QCOMPARE(server.conta(), 2);
        // The envelope lists the sender first and then the recipient. The sender's display name is
        // gone from it.
        QCOMPARE(server.busta(1), (QStringList{"uff@ente.it", "primo@x.it"}));
        QCOMPARE(server.busta(2), (QStringList{"uff@ente.it", "secondo@y.it"}));
        // What arrived is what was built, attachments included.
        for (int n = 1; n <= 2; ++n) {
            const QByteArray arrivato = server.messaggio(n);
            GMimeStream *in =
                g_mime_stream_mem_new_with_buffer(arrivato.constData(), size_t(arrivato.size()));
            GMimeParser *parser = g_mime_parser_new_with_stream(in);
            // The message is used after the parser and its stream are released, and is itself
            // released at the end of the round.
            GMimeMessage *m = g_mime_parser_construct_message(parser, nullptr);
            g_object_unref(parser);
            g_object_unref(in);
            QVERIFY(m);
            QCOMPARE(QString::fromUtf8(g_mime_message_get_subject(m)), r.Oggetto);
            GMimeMultipart *mp = GMIME_MULTIPART(g_mime_message_get_mime_part(m));
            // The text comes first and the two attachments after it, so attachment i is part i + 1
            // below.
            QCOMPARE(g_mime_multipart_get_count(mp), 3);
            const QList<QPair<QString, QByteArray>> attesi{
                {QStringLiteral("Delibera n. 5.pdf"), pdf},
                {QStringLiteral("nota città.txt"), QByteArray(".\nriga\n")}};
            for (int i = 0; i < 2; ++i) {
                // The part still belongs to the multipart, so it is not released here.
                GMimePart *p = GMIME_PART(g_mime_multipart_get_part(mp, i + 1));
                QCOMPARE(QString::fromUtf8(g_mime_part_get_filename(p)), attesi.at(i).first);
                GByteArray *buf = g_byte_array_new();
                GMimeStream *out = g_mime_stream_mem_new_with_byte_array(buf);
                // The stream must not own the buffer: the bytes are read after the stream is gone,
                // and the buffer is freed by hand below.
                g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(out), FALSE);
                // Writing the content out undoes the transfer encoding, so the bytes can be
                // compared with those of the file.
                g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(p), out);
                g_object_unref(out);
                // QByteArray copies the bytes, so the buffer can be freed before they are
                // compared.
                const QByteArray bytes(reinterpret_cast<const char *>(buf->data), int(buf->len));
                g_byte_array_free(buf, TRUE);
                QCOMPARE(bytes, attesi.at(i).second);
            }
            g_object_unref(m);
        }
    }

    void failuresWithinTimeout_data() {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("fidato");
        QTest::addColumn<bool>("connessione");
        QTest::addColumn<int>("codice"); // libcurl's, 0: any
        QTest::newRow("refused login") << "starttls" << true << "sbagliata" << true << false << 0;
        QTest::newRow("drops the connection") << "drop" << false << "" << true << false << 0;
        // The client trusts only the other certificate, and 60 is libcurl's code for a server
        // certificate that could not be verified.
        QTest::newRow("wrong certificate") << "starttls" << true << "" << false << false << 60;
        QTest::newRow("never answers") << "silent" << false << "" << true << false << 28;
        // The one row where no connection is made at all, which is what the connessione flag tells
        // apart from the failures after it.
        QTest::newRow("nobody listening") << "none" << false << "" << true << true << 7;
        // Credentials never go over a connection without encryption.
        QTest::newRow("login without tls") << "plain" << false << "s3greto" << true << false << 64;
    }
    void failuresWithinTimeout() {
        QFETCH(QString, modo);
        QFETCH(bool, ssl);
        QFETCH(QString, password);
        QFETCH(bool, fidato);
        QFETCH(bool, connessione);
        QFETCH(int, codice);
        Server server;
        if (modo == QLatin1String("none")) {
            // Listening without a port number lets the system pick a free one; once closed, nobody
            // answers there.
            QTcpServer libero; // a port just freed
            QVERIFY(libero.listen(QHostAddress::LocalHost));
            server.porta = libero.serverPort();
            libero.close();
        } else {
            // The server knows "s3greto", so "sbagliata" is refused. Rows without a password set
            // up no login on either side.
            QVERIFY(server.avvia(modo, ssl ? cert : QString(), key,
                                 password.isEmpty() ? QString() : QStringLiteral("ufficio"),
                                 QStringLiteral("s3greto")));
        }
        ImpostazioniSMTP s = impostazioni(server, ssl);
        if (!fidato)
            s.FileCertificati = altroCert;
        if (!password.isEmpty()) {
            s.Utente = QStringLiteral("ufficio");
            s.Password = password;
        }
        // The timeouts at their least, the bound kept in proportion to them
        // (10 s for 3 s each).
        s.SecondiConnessione = s.SecondiRisposta = 1;
        RichiestaInvioEmail r{QStringLiteral("uff@ente.it"),
                              QStringLiteral("a@x.it;b@x.it"),
                              QStringLiteral("x"),
                              QStringLiteral("y"),
                              {},
                              {}};
        QElapsedTimer t;
        t.start();
        const RisultatoInvioEmail esito = InviaEmailSMTP(s, r);
        // 10000 / 3 is 3333 ms. With limits of one second each, this leaves room for one recipient
        // to time out and little more.
        QVERIFY2(t.elapsed() < 10000 / 3, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!esito.completo());
        QCOMPARE(esito.Fallito, QStringLiteral("a@x.it"));
        // The first failure ends the run: the second recipient is not tried, but is listed as not
        // served so that a later try includes it.
        QCOMPARE(esito.NonServiti, (QStringList{"a@x.it", "b@x.it"}));
        QVERIFY(esito.Serviti.isEmpty());
        QCOMPARE(esito.Esito.connessione, connessione);
        if (codice)
            QCOMPARE(esito.Esito.codice, codice);
        // The server counts only the messages it accepted.
        QCOMPARE(server.conta(), 0);
        // The password is never part of what is shown.
        if (!password.isEmpty())
            QVERIFY(!TestoErroreSMTP(esito.Esito).contains(password));
        QVERIFY(!TestoErroreSMTP(esito.Esito).isEmpty());
    }

    // A recipient refused half-way: those before it are served, and a second
    // try sends only to the rest.
    void retrySendsNothingTwice() {
        Server server;
        QVERIFY(server.avvia(QStringLiteral("plain")));
        const ImpostazioniSMTP s = impostazioni(server, false);
        RichiestaInvioEmail r{QStringLiteral("uff@ente.it"),
                              QStringLiteral("a@x.it;refuse@x.it;c@x.it"),
                              QStringLiteral("x"),
                              QStringLiteral("y"),
                              {},
                              {}};
        // The server accepts the first address and refuses the second. The third is not tried,
        // although the server might have taken it.
        RisultatoInvioEmail primo = InviaEmailSMTP(s, r);
        QCOMPARE(primo.Serviti, QStringList{"a@x.it"});
        QCOMPARE(primo.Fallito, QStringLiteral("refuse@x.it"));
        QCOMPARE(primo.NonServiti, (QStringList{"refuse@x.it", "c@x.it"}));
        QCOMPARE(server.conta(), 1);
        // The refusal in the server's words, naming the address refused.
        QVERIFY2(TestoErroreSMTP(primo.Esito).contains("refuse@x.it: 550 no such mailbox"),
                 qPrintable(TestoErroreSMTP(primo.Esito)));
        r.Destinatari = QStringLiteral("a@x.it;A@X.IT;c@x.it;c@x.it");
        r.GiaServiti = primo.Serviti;
        const RisultatoInvioEmail secondo = InviaEmailSMTP(s, r);
        QVERIFY(secondo.completo());
        // Those served earlier are counted in, so the list can be passed on again as GiaServiti.
        QCOMPARE(secondo.Serviti, (QStringList{"a@x.it", "c@x.it"}));
        // One message from the first try and one from the second.
        QCOMPARE(server.conta(), 2);
        QCOMPARE(server.busta(2).value(1), QStringLiteral("c@x.it"));
    }

    // A message the server refuses after its data keeps the server's words.
    void refusalAfterTheDataInTheServersWords() {
        Server server;
        QVERIFY(server.avvia(QStringLiteral("plain")));
        const RichiestaInvioEmail r{QStringLiteral("big@ente.it"),
                                    QStringLiteral("a@x.it"),
                                    QStringLiteral("x"),
                                    QStringLiteral("y"),
                                    {},
                                    {}};
        const RisultatoInvioEmail e = InviaEmailSMTP(impostazioni(server, false), r);
        QVERIFY(!e.completo());
        const QString testo = TestoErroreSMTP(e.Esito);
        QVERIFY2(testo.contains("552 5.3.4 Message size exceeds fixed limit"), qPrintable(testo));
        // A refused recipient is shown as the address, a colon and the reply, as in
        // retrySendsNothingTwice. That form would blame the wrong thing here.
        QVERIFY2(!testo.contains("a@x.it:"), qPrintable(testo)); // not a refusal of the recipient
    }

    // The stop is heard at once whatever the server is holding up, long
    // before its time-out, and even between libcurl's looks at the progress.
    void cancelWhileTheServerHolds_data() {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<bool>("trattiene");
        QTest::addColumn<bool>("tls");
        QTest::newRow("message data held") << "plain" << true << false;
        QTest::newRow("message data held over tls") << "starttls" << true << true;
        // This server holds the client by staying silent, so it needs no order to hold the data.
        QTest::newRow("no greeting") << "silent" << false << false;
    }
    void cancelWhileTheServerHolds() {
        QFETCH(QString, modo);
        QFETCH(bool, trattiene);
        QFETCH(bool, tls);
        Server server;
        QVERIFY(server.avvia(modo, tls ? cert : QString(), key, {}, {}, trattiene));
        ImpostazioniSMTP s = impostazioni(server, tls);
        // With 30 seconds for each limit, an end within 300 ms of the request cannot come from a
        // time-out.
        s.SecondiConnessione = 30;
        s.SecondiRisposta = 30;
        const RichiestaInvioEmail r{QStringLiteral("uff@ente.it"),
                                    QStringLiteral("a@x.it;b@x.it"),
                                    QStringLiteral("x"),
                                    QStringLiteral("y"),
                                    {},
                                    {}};
        InterruzioneInvio interruzione;
        // Written by the second thread and read by this one, like tenuto, hence atomic.
        std::atomic<qint64> chiesto = 0;
        QElapsedTimer t;
        t.start();
        // The user cancels once the server holds the connection.
        std::atomic<bool> tenuto = false;
        // The send blocks this thread, so a second one plays the user: it waits up to 15 seconds
        // for the server to hold the connection, notes the time and asks for the stop.
        std::thread utente([&] {
            tenuto = server.trattiene(15000);
            chiesto = t.elapsed();
            interruzione.interrompi();
        });
        // No progress callback is given, so the stop can come only through the interruption
        // object.
        const RisultatoInvioEmail esito = InviaEmailSMTP(s, r, {}, &interruzione);
        // Taken before the join, so that waiting for the thread does not count as time needed to
        // stop.
        const qint64 fine = t.elapsed();
        // Joined before the first check: a failed check returns from the slot, and destroying a
        // thread not yet joined ends the whole program.
        utente.join();
        // If the server never held the connection, the time measured would prove nothing.
        QVERIFY(tenuto);
        QVERIFY2(fine - chiesto < 300, qPrintable(QString::number(fine - chiesto)));
        QVERIFY(esito.annullato);
        QVERIFY(esito.Serviti.isEmpty());
        QCOMPARE(server.conta(), 0);
    }

    // The other way to cancel: the progress callback answers false and the send stops, with no
    // second thread.
    void cancelStops() {
        Server server;
        QVERIFY(server.avvia(QStringLiteral("plain")));
        // 4 MiB, so that the message is still under way when the first bytes are reported as sent.
        const QString grande = w.write(QStringLiteral("big.bin"), QByteArray(4 * 1024 * 1024, 'x'));
        RichiestaInvioEmail r{QStringLiteral("uff@ente.it"),
                              QStringLiteral("a@x.it;b@x.it"),
                              QStringLiteral("x"),
                              QStringLiteral("y"),
                              {grande},
                              {}};
        // Answers true while nothing has been sent and false from the first byte on, so the stop
        // falls in the middle of the first message. The second recipient must not be tried after
        // it.
        const RisultatoInvioEmail esito = InviaEmailSMTP(
            impostazioni(server, false), r, [](int, int, qint64 inviati, qint64) { return inviati == 0; });
        QVERIFY(esito.annullato);
        QVERIFY(esito.Serviti.isEmpty());
        QCOMPARE(server.conta(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMailSmtp)
#include "tst_mail_smtp.moc"
