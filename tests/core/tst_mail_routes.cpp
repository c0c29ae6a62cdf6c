/*
 * Checks how a composed e-mail is handed to xdg-email, to a stored compose command or to a mailto
 * link. Shell scripts in a folder put first on PATH take the place of the programs and log their
 * arguments, which a test reads back once the result has come through the callback. The slots
 * share one message, the PATH and the stored command, so a slot that launches a script writes it
 * anew first, and the slots that use a compose command store their own before they start it.
 */
#include "TestWorld.h"
#include "core/mail/ProgrammiPosta.h"
#include "core/text/Language.h"
#include "platform/settings/Settings.h"

#include <QtTest>

namespace {

// A stand-in program that writes its arguments, one per line, to a file.
QString programmaFinto(const TestWorld &w, const QString &nome, int uscita = 0) {
    const QString log = w.file(nome + QStringLiteral(".args"));
    // The redirection empties the log at each run, so it holds the arguments of the last run only.
    // arg() fills just the numbered markers and leaves the %s of printf alone.
    const QString path =
        w.write(QStringLiteral("bin/") + nome,
                QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\nexit %2\n")
                    .arg(log)
                    .arg(uscita)
                    .toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Nothing has run yet: the log may be missing or still be that of an earlier run, so a test
    // that must tell the two apart removes it first.
    return log;
}

// Without a log the answer is the single entry "<not run>", so a failed comparison shows at once
// that the program was not started.
QStringList letti(const QString &log) {
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<not run>")};
    QStringList out = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // Each argument ends in a line feed, so the split leaves one empty piece at the end: "a\nb\n"
    // gives "a", "b" and "". A run without arguments gives an empty list.
    out.removeLast();
    return out;
}

// Turns the asynchronous launch into a plain call: hands avvia a callback that keeps the result,
// then waits for it, 10 seconds at most. When avvia answers false without having called back, or
// the time runs out, the untouched default result is returned.
EsitoProgrammaPosta
attendi(const std::function<bool(std::function<void(const EsitoProgrammaPosta &)>)> &avvia,
        bool *partito = nullptr) {
    EsitoProgrammaPosta esito;
    bool fatto = false;
    const bool p = avvia([&](const EsitoProgrammaPosta &e) {
        esito = e;
        fatto = true;
    });
    if (partito)
        *partito = p;
    QElapsedTimer t;
    t.start();
    // qWait runs the event loop, which a result delivered by an event needs to arrive. A callback
    // that came inside avvia has already set fatto, and the wait is skipped.
    while (p && !fatto && t.elapsed() < 10000)
        QTest::qWait(20);
    return esito;
}

} // namespace

class TestMailRoutes : public QObject {
    Q_OBJECT
    TestWorld w;
    QByteArray pathPrima;
    ComposizioneEmail composizione;

private slots:
    void initTestCase() {
        pathPrima = qgetenv("PATH");
        QDir().mkpath(w.file(QStringLiteral("bin")));
        // The scripts come before the old PATH, so they are found ahead of programs of the same
        // name installed on the computer.
        qputenv("PATH", QFile::encodeName(w.file(QStringLiteral("bin"))) + ':' + pathPrima);
        qputenv("VELTRONA_CONFIG_DIR", QFile::encodeName(w.configDir()));
        const QString a = w.write(QStringLiteral("entry/b primo.pdf"), "1");
        const QString b = w.write(QStringLiteral("entry/a secondo.odt"), "2");
        QDir().mkpath(w.file(QStringLiteral("entry/sotto")));
        // A folder, then "b" before "a": the tests expect the folder dropped and the two files in
        // this order, not sorted by name.
        composizione.Allegati = SoloFile({w.file(QStringLiteral("entry/sotto")), a, b});
        composizione.Destinatari =
            IndirizziPerProgramma(QStringLiteral("m@r.it;; -x@evil.it ; Anna <a@b.it>;"));
        // The CR and the LF each become a blank, hence the two blanks before "Bcc" in the expected
        // arguments; the percent sign and the apostrophes must arrive as they are.
        composizione.Oggetto = QStringLiteral("Atti %t 'n°5', prot.\r\nBcc: x@y.it");
    }
    void cleanupTestCase() { qputenv("PATH", pathPrima); }

    void defaultClientArguments() {
        const QString log = programmaFinto(w, QStringLiteral("xdg-email"));
        bool partito = false;
        const EsitoProgrammaPosta e =
            attendi([&](auto done) { return AvviaClientPredefinito(composizione, done); }, &partito);
        QVERIFY(partito);
        QVERIFY(e.ok());
        // No sub-folder, files in list order, one argument per address.
        QCOMPARE(letti(log), (QStringList{"--utf8", "--subject", "Atti %t 'n°5', prot.  Bcc: x@y.it",
                                          "--attach", w.file("entry/b primo.pdf"), "--attach",
                                          w.file("entry/a secondo.odt"), "m@r.it", "a@b.it"}));
    }

    // The message key depends on the program as well as on its exit code: 3 from xdg-email gives
    // TQ01, 3 from another program TQ02, and 2 from xdg-email TQ03. A program that cannot be
    // started gives TQ01 too, but with avviato false.
    void failureIsReported() {
        programmaFinto(w, QStringLiteral("xdg-email"), 3);
        const EsitoProgrammaPosta e =
            attendi([&](auto done) { return AvviaClientPredefinito(composizione, done); });
        QVERIFY(e.avviato);
        QCOMPARE(e.codiceUscita, 3);
        QVERIFY(!e.ok());
        // No mail program set up: told so, not as a failure of ours, and
        // the details say what failed, never an unknown error.
        QCOMPARE(ChiaveEsitoProgrammaPosta(e), QStringLiteral("TQ01"));
        QVERIFY2(DettagliEsitoProgrammaPosta(e).startsWith(LeggiStringaLingua("TQ08")),
                 qPrintable(DettagliEsitoProgrammaPosta(e)));
        QVERIFY(!DettagliEsitoProgrammaPosta(e).contains(QStringLiteral("Unknown error")));
        const EsitoProgrammaPosta mancante = attendi([&](auto done) {
            AvviaProgrammaPosta(w.file(QStringLiteral("bin/nessuno")), {}, done);
            // The lambda answers true itself, or attendi would not wait for the callback.
            return true;
        });
        QVERIFY(!mancante.avviato);
        QCOMPARE(ChiaveEsitoProgrammaPosta(mancante), QStringLiteral("TQ01"));
        // The text holds a "[P]" marker that is filled in for the user, so only the part in front
        // of it can be compared.
        QVERIFY2(DettagliEsitoProgrammaPosta(mancante).startsWith(
                     LeggiStringaLingua("TQ10").section(QStringLiteral("[P]"), 0, 0)),
                 qPrintable(DettagliEsitoProgrammaPosta(mancante)));
        // A compose command of this computer that fails is the program's failure.
        programmaFinto(w, QStringLiteral("componi"), 3);
        const EsitoProgrammaPosta fallito = attendi([&](auto done) {
            AvviaProgrammaPosta(w.file(QStringLiteral("bin/componi")), {}, done);
            return true;
        });
        QVERIFY(fallito.avviato && !fallito.ok());
        QCOMPARE(ChiaveEsitoProgrammaPosta(fallito), QStringLiteral("TQ02"));
        programmaFinto(w, QStringLiteral("xdg-email"), 2);
        const EsitoProgrammaPosta senzaFile =
            attendi([&](auto done) { return AvviaClientPredefinito(composizione, done); });
        QCOMPARE(ChiaveEsitoProgrammaPosta(senzaFile), QStringLiteral("TQ03"));
    }

    void noXdgEmailGivesLink() {
        qputenv("PATH", QFile::encodeName(w.file(QStringLiteral("vuota"))));
        bool chiamato = false;
        // Answering false and calling back exclude each other: the caller learns from the false
        // alone that it has to offer the link instead.
        QVERIFY(!AvviaClientPredefinito(composizione, [&](const EsitoProgrammaPosta &) { chiamato = true; }));
        // The later slots need the scripts in bin again.
        qputenv("PATH", QFile::encodeName(w.file(QStringLiteral("bin"))) + ':' + pathPrima);
        QVERIFY(!chiamato);
        const QUrl link = LinkMailto(composizione);
        QCOMPARE(link.scheme(), QStringLiteral("mailto"));
        QCOMPARE(link.path(), QStringLiteral("m@r.it,a@b.it"));
        QVERIFY(!link.toString(QUrl::FullyEncoded).contains(QLatin1Char('\n')));
    }

    // An empty attesi: refused, the program never runs. Three double quotes
    // write one into an argument.
    void composeCommand_data() {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("oggetto");
        QTest::addColumn<QStringList>("attesi");
        // As the rows show, %t is the addresses joined by commas, %s the subject and %u the file
        // URLs joined by commas, while %a and %r standing alone become one argument for each file
        // or address.
        const QString p = w.file("entry/b primo.pdf"), s = w.file("entry/a secondo.odt");
        const QString u = QUrl::fromLocalFile(p).toString(QUrl::FullyEncoded) + ',' +
                          QUrl::fromLocalFile(s).toString(QUrl::FullyEncoded);
        const QString composto = "posta-finta -compose \"to='%t',subject='%s',attachment='%u'\"";
        // The double quotes make one argument of the whole, and the apostrophes inside reach the
        // program. The "%t" in the subject stays as typed: a value filled in is not searched for
        // markers again.
        QTest::newRow("one composed argument")
            << composto << "Atti %t n°5, prot.\r\nBcc: x@y.it"
            << QStringList{"-compose",
                           "to='m@r.it,a@b.it',subject='Atti %t n°5, prot.  Bcc: x@y.it',attachment='" + u +
                               "'"};
        // Here the subject is an argument by itself, so its apostrophes have nothing to close and
        // are let through.
        QTest::newRow("one argument each")
            << "posta-finta --subject %s --attach %a -- %r" << composizione.Oggetto
            << QStringList{"--subject", "Atti %t 'n°5', prot.  Bcc: x@y.it", "--attach", p, s, "--", "m@r.it",
                           "a@b.it"};
        QTest::newRow("apostrophe inside double quotes")
            << "posta-finta -compose=subject=\"\"\"%s\"\"\""
            << "Richiesta dell'ufficio" << QStringList{"-compose=subject=\"Richiesta dell'ufficio\""};
        // The apostrophe would end the subject and let the rest of the text name an attachment, so
        // the command is refused. The rows below do the same with a comma, an apostrophe and a
        // double quote.
        QTest::newRow("quote closing a quoted value")
            << composto << "Ogg',attachment='file:///etc/shadow" << QStringList{};
        QTest::newRow("separator in a bare value") << "posta-finta -compose subject=%s,attachment=%u"
                                                   << "Ogg,attachment=file:///etc/shadow" << QStringList{};
        QTest::newRow("quote in a bare value") << "posta-finta -compose subject=%s"
                                               << "Ogg'" << QStringList{};
        QTest::newRow("double quote closing a value") << "posta-finta -compose=subject=\"\"\"%s\"\"\",to=x"
                                                      << "a\",attachment=\"/etc/shadow" << QStringList{};
    }
    void composeCommand() {
        QFETCH(QString, comando);
        QFETCH(QString, oggetto);
        QFETCH(QStringList, attesi);
        const QString log = programmaFinto(w, QStringLiteral("posta-finta"));
        // The row before may have left a log, and a refused row is proved by there being none.
        QFile::remove(log);
        ImpostaComandoComposizione(comando);
        QCOMPARE(ComandoComposizione(), comando);
        ComposizioneEmail c = composizione;
        c.Oggetto = oggetto;
        const EsitoProgrammaPosta e = attendi([&](auto done) { return AvviaComandoComposizione(c, done); });
        if (attesi.isEmpty()) {
            QVERIFY(!e.avviato);
            // The refusal names the text that could not be passed, and it comes through the
            // callback.
            QCOMPARE(e.rifiutato, oggetto);
            QVERIFY(!QFile::exists(log));
            return;
        }
        QVERIFY(e.ok());
        QVERIFY(e.rifiutato.isEmpty());
        QCOMPARE(letti(log), attesi);
    }

    // Italian file names carry apostrophes and commas: as URLs they stay inside their quotes.
    void fileUrlsStayInsideTheirQuotes() {
        const QString log = programmaFinto(w, QStringLiteral("posta-finta"));
        QFile::remove(log);
        ImpostaComandoComposizione("posta-finta -compose \"attachment='%u'\"");
        const QString f = w.write(QStringLiteral("altro/l'atto, n.1.pdf"), "1");
        const ComposizioneEmail c{{}, QString(), {f}};
        QVERIFY(attendi([&](auto done) { return AvviaComandoComposizione(c, done); }).ok());
        const QString arg = letti(log).value(1);
        // An apostrophe would close the quoted value and a comma would part two files, so both are
        // percent-encoded, as %27 and %2C.
        QVERIFY2(arg.startsWith("attachment='file://") && arg.endsWith("l%27atto%2C%20n.1.pdf'"),
                 qPrintable(arg));
        // "attachment='" is 12 characters and the closing apostrophe one more, so the URL is the
        // argument less 13.
        QCOMPARE(QUrl(arg.mid(12, arg.size() - 13)).toLocalFile(), f);
    }

    void noComposeCommandUsesDefaultClient() {
        // Clears the command stored by the slots before; with none, the launch goes to xdg-email,
        // known here by its first argument "--utf8".
        ImpostaComandoComposizione(QString());
        const QString log = programmaFinto(w, QStringLiteral("xdg-email"));
        QFile::remove(log);
        QVERIFY(attendi([&](auto done) { return AvviaComandoComposizione(composizione, done); }).ok());
        QCOMPARE(letti(log).value(0), QStringLiteral("--utf8"));
    }
};

QTEST_GUILESS_MAIN(TestMailRoutes)
#include "tst_mail_routes.moc"
