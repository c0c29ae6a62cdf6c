/*
 * Tests publishing a protocol entry on a remote noticeboard: building addresses and upload
 * requests, reading the service's answers, and whole runs that publish, check, withdraw or cancel.
 * The functions on plain text and bytes are tested from tables of rows, without a service. The
 * other tests build a Mondo, install a handler that decides how the test service answers each
 * path, run the operations, then check results such as the outcome returned, the requests
 * received, the Pubblicato flag and the log rows. A handler can also stay silent or close the
 * connection, which is how lost answers are reproduced. Program state is global, so init resets it
 * before Mondo fills it in.
 */
#include "ServizioAlboDiProva.h"
#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/files/RawFileNames.h"
#include "core/noticeboard/PubblicazioneAlbo.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QUrlQuery>
#include <QtTest>

namespace {
// Mondo gives this to the client by default and to the settings. failingServiceLeavesFlag derives
// its limit from it, 3 * 400 = 1200 ms for a whole publication, so a larger value also lengthens
// the rows that wait for an answer that never comes.
const int kAttesa = 400; // the tests' time-out, ms
} // namespace

// QtTest runs the private slots as tests and pairs each with the slot of the same name ending in
// _data, once per row. Helpers stay outside the slots section, otherwise they would be taken for
// tests.
class TstNoticeBoard : public QObject {
    Q_OBJECT
private:
    // A database with one stored entry (key 41), the log on.
    struct Mondo {
        // The order of these members matters. They are destroyed in reverse, so s goes before
        // rete, from which it was built, and c goes before w, which supplied the path of its
        // database file.
        TestWorld w;
        vlt::db::Connection c;
        bool ok = false;
        ServizioDiProva servizio;
        QNetworkAccessManager rete;
        ServizioAlbo s;
        ImpostazioniAlbo imp;
        VoceAlbo voce;

        // Fills the global program state, points the settings at the test service and stores the
        // entry. attesa reaches the client s alone; imp.AttesaMassimaMs stays at kAttesa whatever
        // is passed here.
        explicit Mondo(bool pubblicato = false, int attesa = kAttesa) : s(rete, attesa) {
            Stato().LogOperazioniAttivo = true;
            Stato().IDUtenteCorrente = 1;
            Stato().UserIDCorrente = "mario";
            imp.IndirizzoBase = servizio.base(QStringLiteral("/albo"));
            // The ampersand is deliberate: put unencoded into a query it would end the value after
            // "E". The tests expect the service to read back "E&1" whole.
            imp.CodiceEnte = QStringLiteral("E&1");
            imp.AttesaMassimaMs = kAttesa;
            // Must match the key in the INSERT below and in the queries of pubblicato() and log(),
            // which look for 41 literally.
            voce.IDProtocollo = 41;
            voce.NumProtocollo = QStringLiteral("7");
            voce.DataProtocollo = QStringLiteral("05/03/2024");
            voce.Entrata = true;
            voce.Oggetto = QStringLiteral("Bando & avviso?");
            voce.MittenteDestinatario = QStringLiteral("Comune di Forlì");
            voce.Tipologia = QStringLiteral("Delibere");
            // The row is inserted only if the database could be created. A QVERIFY here would
            // leave just the constructor and let the test go on, so the result is kept in ok and a
            // test must check it before anything else.
            ok = CreaDatabaseDiProva(c, w.file("VeltronaDB.sqlite")) &&
                 c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, Pubblicato) VALUES (41, 7, ?)",
                        {pubblicato});
        }
        // Switches the global log off again and clears the user name. IDUtenteCorrente keeps its
        // value until init() replaces the whole state before the next test or row.
        ~Mondo() {
            Stato().LogOperazioniAttivo = false;
            Stato().UserIDCorrente.clear();
        }
        // Reads the flag from the database on each call, so a test sees what an operation really
        // stored and not a value held in memory.
        bool pubblicato() {
            return c.query("SELECT Pubblicato FROM Protocolli WHERE IDProtocollo = 41").value(0).toBool();
        }
        // Returns the log texts of entry 41 in key order, so constFirst() is the oldest row and
        // constLast() the newest.
        QStringList log() {
            QStringList r;
            auto rs =
                c.query("SELECT Operazione FROM LogOperazioni WHERE IDProtocollo = 41 ORDER BY IDOperazione");
            for (; !rs.isEOF(); rs.MoveNext())
                r << rs.value(0).toString();
            return r;
        }
        // n becomes NumFile, the number of files announced to the service in the data request. The
        // tests pass the length of the file list they publish.
        DatiPubblicazione dati(int n) const {
            DatiPubblicazione d;
            d.DataInizio = "14/12/2026";
            d.DataFine = "29/12/2026";
            d.IDTipologia = "3";
            d.NumFile = n;
            return d;
        }
    };

    // A service that accepts everything; publication 57.
    static Risposta accetta(const Ricevuta &r) {
        // Matching the end of the path keeps the handler independent of the "/albo" base. The 57
        // in the second field is the number the later requests of the run must carry.
        if (r.percorso.endsWith("/ricevi-dati.asp"))
            return {Risposta::Subito, "_OK_;57;ok"};
        // Here the text includes its own status line and the blank line before the body, while the
        // Subito answers give the body alone.
        if (r.percorso.endsWith("/SalvaNewAllegato.asp"))
            return {Risposta::Divisa, "HTTP/1.0 200 OK\r\n\r\nfile ricevuto"};
        if (r.percorso.endsWith("/MettiOnLinePubblicazione.asp"))
            return {Risposta::Subito, "_ONLINE_ pubblicazione 57"};
        if (r.percorso.endsWith("/PubblicazioneEsistente.asp"))
            return {Risposta::Subito, "_PUBBLICATA_;57"};
        if (r.percorso.endsWith("/EliminaPubblicazioneDaRemoto.asp"))
            return {Risposta::Subito, "_ELIMINATA_"};
        // A text that matches none of the expected tokens, so a step not listed above is not
        // accepted by accident. Tests that also ask about the document type must answer that path
        // themselves.
        return {Risposta::Subito, "?"};
    }

private slots:
    // QtTest calls this before each test and each data row. Without it, global state changed by
    // one test would still be there in the next.
    void init() { Stato() = StatoProgramma(); }

    // In rows with valido false the columns after it are not compared, because the test stops once
    // it has seen an error text. Their values there promise nothing about what the split returns.
    void splitsUploadAddress_data() {
        QTest::addColumn<QString>("indirizzo");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("porta");
        QTest::addColumn<QString>("percorso");
        QTest::addColumn<QString>("query");
        QTest::newRow("base with a path") << "http://albo.it/admin/SalvaNewAllegato.asp?IDPubblicazione=57"
                                          << true << false << "albo.it" << 80 << "/admin/SalvaNewAllegato.asp"
                                          << "IDPubblicazione=57";
        QTest::newRow("port kept out of the host")
            << "http://albo.it:8080/S.asp?x=1" << true << false << "albo.it" << 8080 << "/S.asp"
            << "x=1";
        // 40000 does not fit a signed 16-bit number, whose largest value is 32767, but it is a
        // legal port. A narrower type would turn it negative.
        QTest::newRow("port above 32767")
            << "http://127.0.0.1:40000/S.asp" << true << false << "127.0.0.1" << 40000 << "/S.asp"
            << "";
        QTest::newRow("https defaults to 443")
            << "https://albo.it/S.asp?a" << true << true << "albo.it" << 443 << "/S.asp"
            << "a";
        QTest::newRow("no scheme") << "albo.it/S.asp" << true << false << "albo.it" << 80 << "/S.asp"
                                   << "";
        QTest::newRow("empty host") << "http:///S.asp" << false << false << "" << 0 << "/S.asp"
                                    << "";
        QTest::newRow("port not a number") << "http://albo.it:abc/S.asp" << false << false << "" << 0 << ""
                                           << "";
        // Ports end at 65535. Cut to 16 bits, 70000 would become 4464 and the upload would go to a
        // different port, so the address has to be refused.
        QTest::newRow("port too large") << "http://albo.it:70000/S.asp" << false << false << "" << 0 << ""
                                        << "";
        // Path and query are copied into the request line, where blanks separate the method, the
        // target and the version. A blank inside the path would end the target after "/a".
        QTest::newRow("blank in the path")
            << "http://albo.it/a b/S.asp" << false << false << "albo.it" << 0 << "/a b/S.asp"
            << "";
        // A line break copied into the request line would end it there and turn "Host: y" into a
        // header of its own.
        QTest::newRow("line break in the query")
            << "http://albo.it/S.asp?x=1\r\nHost: y" << false << false << "albo.it" << 0 << "/S.asp"
            << "x=1\r\nHost: y";
    }
    void splitsUploadAddress() {
        QFETCH(QString, indirizzo);
        const IndirizzoUploadDiviso p = DividiIndirizzoUpload(indirizzo);
        // QTEST fetches the expected value by column name and needs the same type on both sides,
        // which is why Porta is converted to int further down.
        QTEST(p.Valido, "valido");
        if (!p.Valido) {
            QVERIFY(!p.Errore.isEmpty());
            return;
        }
        QTEST(p.Tls, "tls");
        QTEST(p.Host, "host");
        QTEST(int(p.Porta), "porta");
        QTEST(p.Percorso, "percorso");
        QTEST(p.Query, "query");
    }

    // Each row gives one answer body and the token looked for. campo2 and idValido are checked
    // even where the token does not match, because the three functions work independently: a
    // caller has to test the token before using the number.
    void readsAnswerTokens_data() {
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("inizia");
        QTest::addColumn<QString>("campo2");
        QTest::addColumn<bool>("idValido");
        QTest::newRow("id and more") << QByteArray("_OK_;57;altro") << kRispostaOK << true << "57" << true;
        // Asking for a field that is not there gives an empty text, and an empty text is not a
        // valid identifier.
        QTest::newRow("token alone") << QByteArray("_OK_") << kRispostaOK << true << "" << false;
        QTest::newRow("any tail") << QByteArray("_ONLINE_ fatto") << kRispostaOnline << true << "" << false;
        QTest::newRow("lower case") << QByteArray("_online_") << kRispostaOnline << false << "" << false;
        // The answer is not trimmed before the token is compared, so one leading blank is enough
        // to fail it. The second field is still found, since it is counted from the semicolon.
        QTest::newRow("token not first") << QByteArray(" _OK_;5") << kRispostaOK << false << "5" << true;
        // "_NON__PUBBLICATA_" ends with "_PUBBLICATA_". A search anywhere in the text would read
        // this answer as its opposite; comparing the start alone keeps the two apart.
        QTest::newRow("not published is not published")
            << QByteArray("_NON__PUBBLICATA_;9") << kRispostaPubblicata << false << "9" << true;
        QTest::newRow("id with a line break")
            << QByteArray("_OK_;57\r\nHost: x") << kRispostaOK << true << "57\r\nHost: x" << false;
        QTest::newRow("id with a blank") << QByteArray("_OK_;5 7") << kRispostaOK << true << "5 7" << false;
        QTest::newRow("negative id") << QByteArray("_OK_;-5") << kRispostaOK << true << "-5" << false;
        // In UTF-8 these two bytes are one character, the Arabic-Indic digit three. The answer is
        // decoded byte by byte, so they become two characters, and neither is accepted as a digit.
        QTest::newRow("other digits")
            << QByteArray("_OK_;\xd9\xa3") << kRispostaOK << true << "\u00d9\u00a3" << false;
        // These 19 digits would still fit a signed 64-bit integer, so the refusal comes from a
        // limit on length and not from overflow.
        QTest::newRow("id too long") << QByteArray("_OK_;1234567890123456789") << kRispostaOK << true
                                     << "1234567890123456789" << false;
        // In Windows-1252 the byte 0xE0 is "à" and 0x80 is "€". Latin-1 has a control character at
        // 0x80, and UTF-8 would reject both bytes, so this row fixes the code page used for
        // answers.
        QTest::newRow("code page bytes")
            << QByteArray("_ESISTE_;4;Citt\xe0 \x80") << kRispostaEsiste << true << "4" << true;
    }
    void readsAnswerTokens() {
        QFETCH(QByteArray, corpo);
        QFETCH(QString, token);
        const QString testo = TestoRisposta(corpo);
        QTEST(RispostaInizia(testo, token), "inizia");
        QTEST(CampoRisposta(testo, 2), "campo2");
        QTEST(IdentificativoValido(CampoRisposta(testo, 2)), "idValido");
        // Only the row with code page bytes has accented text in its third field, so the decoding
        // is checked there.
        if (corpo.startsWith("_ESISTE_"))
            QCOMPARE(CampoRisposta(testo, 3), QString::fromUtf8("Città €"));
    }

    void encodesQueryValues_data() {
        QTest::addColumn<QString>("oggetto");
        QTest::addColumn<QString>("mittente");
        QTest::addColumn<QString>("tipologia");
        QTest::addColumn<QString>("descrizione");
        QTest::addColumn<QString>("mittenteInviato");
        // An ampersand becomes "__e__" and a question mark "__pi__", in subject and sender alike.
        // In "?&Rossi" the two replacements meet, which gives the run of four underscores.
        QTest::newRow("ampersand and question mark") << "Bando & avviso?"
                                                     << "?&Rossi"
                                                     << "Delibere"
                                                     << "Bando __e__ avviso__pi__"
                                                     << "__pi____e__Rossi";
        // The subject has 255 characters. It is cut to 254 first, which drops the "b", and then
        // "&" grows to "__e__", giving 258 characters. Replacing first and cutting afterwards
        // would leave 253 letters and a single underscore.
        QTest::newRow("subject cut before the replacements") << QString(253, 'a') + "&b"
                                                             << "x"
                                                             << "Atti" << QString(253, 'a') + "__e__"
                                                             << "x";
        // These characters get no replacement text and must come back unchanged after
        // percent-encoding. The document type holds "&", "=" and "#": unencoded, it would add a
        // second IDProtocollo parameter and lose "x" to the fragment.
        QTest::newRow("characters left to the encoding") << "50% + #1 = ok"
                                                         << "Forlì"
                                                         << "Atti&IDProtocollo=9#x"
                                                         << "50% + #1 = ok"
                                                         << "Forlì";
    }
    void encodesQueryValues() {
        QFETCH(QString, oggetto);
        QFETCH(QString, mittente);
        QFETCH(QString, tipologia);
        ImpostazioniAlbo imp;
        imp.IndirizzoBase = "http://albo.it/admin";
        imp.CodiceEnte = "C=1&x";
        VoceAlbo v;
        v.IDProtocollo = 41;
        v.Oggetto = oggetto;
        v.MittenteDestinatario = mittente;
        v.Tipologia = tipologia;
        DatiPubblicazione d{"14/12/2026", "29/12/2026", "3", 2};

        // StrictMode makes Qt reject a badly encoded address. The default tolerant mode would
        // repair it silently and hide the mistake from the test.
        const QUrl u(IndirizzoRiceviDati(imp, v, d), QUrl::StrictMode);
        QVERIFY(u.isValid());
        QCOMPARE(u.path(), QString("/admin/ricevi-dati.asp"));
        QVERIFY(u.fragment().isEmpty());
        const auto valori = QUrlQuery(u).queryItems(QUrl::FullyDecoded);
        QStringList chiavi;
        for (const auto &x : valori)
            chiavi << x.first;
        // The order of the parameters is part of the check. It also makes the fixed positions
        // below sound, here and in the tests that read the received requests: 1 is Descrizione, 5
        // is NumFile, 6 is the account code.
        QCOMPARE(chiavi, QStringList({"Mittente", "Descrizione", "DataInizio", "DataFine", "IDTipologia",
                                      "NumFile", kParametroCodiceEnte, "IDProtocollo"}));
        QTEST(valori[1].second, "descrizione");
        QTEST(valori[0].second, "mittenteInviato");
        QCOMPARE(valori[6].second, QString("C=1&x"));
        QCOMPARE(valori[5].second, QString("2"));

        // The document type goes into this address without the "__e__" replacement, protected by
        // percent-encoding alone. Exactly two parameters and no fragment show that no character of
        // it escaped from its value.
        const QUrl t(IndirizzoTipologiaEsistente(imp, tipologia), QUrl::StrictMode);
        const auto tv = QUrlQuery(t).queryItems(QUrl::FullyDecoded);
        QCOMPARE(tv.size(), 2);
        QCOMPARE(tv[0], qMakePair(QString("Tipologia"), tipologia));
        QVERIFY(t.fragment().isEmpty());
    }

    void uploadBodyLength_data() {
        QTest::addColumn<QByteArray>("contenuto");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("one byte") << QByteArray("x");
        // The contents include a NUL, line breaks and dashes like those around a multipart
        // boundary. The explicit length is needed because a QByteArray built from the bare literal
        // would stop at the NUL.
        QTest::newRow("binary with frame text") << QByteArray("%PDF\r\n--\r\n\0\xff--x--", 18);
        QTest::newRow("large") << QByteArray(100000, '\x7f');
    }
    void uploadBodyLength() {
        QFETCH(QByteArray, contenuto);
        const IndirizzoUploadDiviso p = DividiIndirizzoUpload("http://albo.it:81/admin/SalvaNewAllegato.asp?"
                                                              "IDPubblicazione=57");
        const QByteArray rq = CreaRichiestaUpload(contenuto, p, "file", "x.pdf", "application/octet-stream");
        // The first blank line separates header and body. The header keeps one line break (fine +
        // 2), so a search for a line with "\r\n" at both ends also finds the last header; the body
        // starts after all four bytes (fine + 4).
        const qsizetype fine = rq.indexOf("\r\n\r\n");
        Ricevuta r;
        r.testa = rq.left(fine + 2);
        r.corpo = rq.mid(fine + 4);
        QVERIFY(r.testa.startsWith("POST /admin/SalvaNewAllegato.asp?IDPubblicazione=57 HTTP/1.0\r\n"
                                   "Host: albo.it\r\n"));
        QVERIFY(
            r.testa.contains("\r\nContent-Length: " + QByteArray::number(682 + contenuto.size()) + "\r\n"));
        // The frame around the file takes 682 bytes whatever the contents: an empty file gives a
        // body of 682 bytes and the large one 100682. A change to the fixed text or to the length
        // of the boundary changes this number, which the Content-Length check above uses too. The
        // file and type names are part of the request, so they are the same in each row.
        QCOMPARE(r.corpo.size(), 682 + contenuto.size());
        QCOMPARE(parteFile(r), contenuto);
        // "boundary=" has 9 characters, so b is the first character of the value, which runs to
        // the end of its line.
        const qsizetype b = r.testa.indexOf("boundary=") + 9;
        const QByteArray confine = r.testa.mid(b, r.testa.indexOf("\r\n", b) - b);
        QVERIFY(QRegularExpression("^[0-9A-Za-z]{32}$").match(QString::fromLatin1(confine)).hasMatch());
        // A second request with the same arguments must not contain the first boundary, so the
        // boundary is made anew for each request.
        QVERIFY(!CreaRichiestaUpload(contenuto, p, "file", "x.pdf", "application/octet-stream")
                     .contains(confine));
    }

    // Publish two files, check, withdraw: the whole conversation.
    void publishesChecksAndWithdraws() {
        Mondo m;
        QVERIFY(m.ok);
        QVERIFY(m.servizio.porta() > 0);
        m.servizio.risponde = accetta;
        const QByteArray uno("%PDF-1.4\r\n--x\r\n\0\xff end", 20);
        const QByteArray due(70000, 'z');
        const QString f1 = m.w.write("41/a.pdf", uno);
        const QString f2 = m.w.write("41/b.PDF", due);
        m.w.write("41/note.txt", "no");
        // The listing accepts the extension in either case and leaves note.txt out. Its order is
        // also the order in which the files are sent.
        const QStringList file = DocumentiPubblicabili(m.w.file("41"));
        QCOMPARE(file, QStringList({f1, f2}));

        QList<int> avanzamento;
        const EsitoPubblicazione e =
            PubblicaDocumento(m.c, m.s, m.imp, m.voce, m.dati(2), file, [&](int n) { avanzamento << n; });
        QCOMPARE(e.esito, EsitoPubblicazione::Online);
        QCOMPARE(e.IDPubblicazione, QString("57"));
        // For two files the callback receives 0, 1 and 2: a start value, then one step per file.
        QCOMPARE(avanzamento, QList<int>({0, 1, 2}));
        QVERIFY(m.pubblicato());
        QCOMPARE(m.log().size(), 1);
        QVERIFY(m.log().constFirst().endsWith(L("1755") + " " + L("0103") + " n. 7 del 05/03/2024"));

        // The order is fixed: the data request comes first because its answer supplies the number
        // the uploads need, and going online comes last, after the files have been sent.
        QCOMPARE(m.servizio.percorsi(),
                 QStringList({"/albo/ricevi-dati.asp", "/albo/SalvaNewAllegato.asp",
                              "/albo/SalvaNewAllegato.asp", "/albo/MettiOnLinePubblicazione.asp"}));
        // Use this reference before the next operation: VerificaPubblicazione below sends a
        // further request, and the list of received requests then grows.
        const Ricevuta &dati = m.servizio.ricevute[0];
        QCOMPARE(dati.valori.value(1).second, QString("Bando __e__ avviso__pi__"));
        QCOMPARE(dati.valori.value(6), qMakePair(kParametroCodiceEnte, QString("E&1")));
        QCOMPARE(m.servizio.ricevute[1].valori.value(0),
                 qMakePair(QString("IDPubblicazione"), QString("57")));
        QCOMPARE(parteFile(m.servizio.ricevute[1]), uno);
        QCOMPARE(parteFile(m.servizio.ricevute[2]), due);
        // The header names the host without its port, although the test service does not listen on
        // a standard one. splitsUploadAddress keeps the port out of Host in the same way.
        QVERIFY(m.servizio.ricevute[1].testa.contains("\r\nHost: 127.0.0.1\r\n"));
        QCOMPARE(m.servizio.ricevute[3].valori.value(0),
                 qMakePair(QString("IDPubblicazione"), QString("57")));

        const VerificaGestione g = VerificaPubblicazione(m.c, m.s, m.imp, m.voce);
        QCOMPARE(g.esito, VerificaGestione::Pubblicata);
        QCOMPARE(g.IDPubblicazione, QString("57"));
        QCOMPARE(IndirizzoDettaglioPubblicazione(m.imp, g.IDPubblicazione),
                 m.servizio.base("/albo/dettaglio-pubblicazione.asp?IDPubblicazione=57"));

        // The last argument decides whether the withdrawal is logged. Here it is true and a second
        // row appears; cancelStopsAnUpload passes false and expects none.
        const EsitoRitiro r = RitiraPubblicazione(m.c, m.s, m.imp, m.voce, g.IDPubblicazione, true);
        QCOMPARE(r.esito, EsitoRitiro::Eliminata);
        QVERIFY(!m.pubblicato());
        const Ricevuta &ritiro = m.servizio.ricevute.constLast();
        QCOMPARE(ritiro.percorso, QString("/albo/EliminaPubblicazioneDaRemoto.asp"));
        QCOMPARE(ritiro.valori,
                 (QList<QPair<QString, QString>>{{kParametroCodiceEnte, "E&1"}, {"IDPubblicazione", "57"}}));
        QCOMPARE(m.log().size(), 2);
        // Compares what follows the first colon. If there were no colon, indexOf would give -1 and
        // mid(0) would take the whole text.
        QCOMPARE(m.log().constLast().mid(m.log().constLast().indexOf(':') + 1),
                 L("1817") + "7 " + L("0103") + " n. 7 del 05/03/2024");
    }

    // A service that misbehaves at one step leaves the flag as it was, within the time-out.
    void failingServiceLeavesFlag_data() {
        // Outcome and mode are stored as int, a type QtTest can keep and print without further
        // declarations. Five modes over three steps give 13 rows: 5 for the data request, 3 for
        // the upload and 5 for going online.
        QTest::addColumn<QString>("passo");
        QTest::addColumn<int>("modo");
        QTest::addColumn<int>("esito");
        const struct {
            const char *nome;
            Risposta::Modo modo;
        } modi[] = {{"slow", Risposta::Lenta},
                    {"garbage", Risposta::Subito},
                    {"closed", Risposta::Chiude},
                    {"silent", Risposta::Muta},
                    {"not found", Risposta::NonTrovata}};
        for (const auto &x : modi) {
            QTest::addRow("data request, %s", x.nome)
                << "/ricevi-dati.asp" << int(x.modo) << int(EsitoPubblicazione::DatiRifiutati);
            if (x.modo != Risposta::Subito &&
                x.modo != Risposta::NonTrovata) // an upload answer is not examined
                QTest::addRow("upload, %s", x.nome)
                    << "/SalvaNewAllegato.asp" << int(x.modo) << int(EsitoPubblicazione::InvioInterrotto);
            QTest::addRow("going online, %s", x.nome)
                << "/MettiOnLinePubblicazione.asp" << int(x.modo) << int(EsitoPubblicazione::OnlineRifiutato);
        }
    }
    void failingServiceLeavesFlag() {
        QFETCH(QString, passo);
        QFETCH(int, modo);
        Mondo m;
        QVERIFY(m.ok);
        m.servizio.risponde = [&](const Ricevuta &r) {
            // Just the step under test misbehaves; the others answer as usual, so the run really
            // gets that far. The text contains "_OK_;57", but not at the start, so it must not
            // count as acceptance.
            if (r.percorso.endsWith(passo))
                return Risposta{Risposta::Modo(modo), "\xff\xfe<html>_OK_;57</html>"};
            // Asked after a data request it did not confirm, the service holds nothing.
            if (r.percorso.endsWith("/PubblicazioneEsistente.asp"))
                return Risposta{Risposta::Subito, "_NON__PUBBLICATA_"};
            return accetta(r);
        };
        const QString f = m.w.write("41/a.pdf", "pdf");
        QElapsedTimer t;
        t.start();
        const EsitoPubblicazione e = PubblicaDocumento(m.c, m.s, m.imp, m.voce, m.dati(1), {f});
        // The limit of 1200 ms covers the whole run, including a question about the publication's
        // state after an unanswered step.
        QVERIFY2(t.elapsed() < 3 * kAttesa, qPrintable(QString::number(t.elapsed())));
        QTEST(int(e.esito), "esito");
        QVERIFY(!m.pubblicato());
        QVERIFY(m.log().isEmpty());
        // Once the data request has been accepted the outcome keeps the number, since a
        // publication now exists on the service and can be withdrawn by it.
        if (e.esito != EsitoPubblicazione::DatiRifiutati)
            QCOMPARE(e.IDPubblicazione, QString("57"));
        if (modo != Risposta::Subito)
            QVERIFY(!e.errore.isEmpty());
        // The account code is no part of what the user is told.
        QVERIFY2(!e.errore.contains("E%261") && !e.errore.contains("E&1"), qPrintable(e.errore));

        // Withdrawing from a service that misbehaves keeps the flag too.
        QVERIFY(m.c.exec("UPDATE Protocolli SET Pubblicato = ? WHERE IDProtocollo = 41", {true}));
        // "_ELIMINATO" differs from the accepted "_ELIMINATA_" by its ending, so even the mode
        // that answers at once must not count as a withdrawal.
        m.servizio.risponde = [&](const Ricevuta &) { return Risposta{Risposta::Modo(modo), "_ELIMINATO"}; };
        const EsitoRitiro r = RitiraPubblicazione(m.c, m.s, m.imp, m.voce, "57", true);
        QVERIFY(r.esito != EsitoRitiro::Eliminata);
        QVERIFY(m.pubblicato());
        QCOMPARE(m.log().size(), 0);
    }

    // The data request's answer is lost (never sent, or the connection
    // closed) after the service stored the publication: the request reached
    // the service once, the service is asked, and the run goes on with the
    // publication it holds (files, then online, then the flag); a service
    // that holds nothing lets the clerk publish again.
    void unconfirmedDataRequestAsksTheService_data() {
        // The lost answer would have said 57 while the state question says 58. Finding 58 in the
        // outcome proves that the number came from the question.
        QTest::addColumn<int>("richiesta"); // how the data request is answered
        QTest::addColumn<bool>("tenuta");   // the open check's connection kept alive
        QTest::addColumn<int>("modoStato");
        QTest::addColumn<QByteArray>("stato");
        QTest::addColumn<int>("esito");
        QTest::addColumn<bool>("flag");
        QTest::newRow("stored, answer lost")
            << int(Risposta::Muta) << false << int(Risposta::Subito) << QByteArray("_PUBBLICATA_;58")
            << int(EsitoPubblicazione::Online) << true;
        QTest::newRow("stored, connection closed")
            << int(Risposta::Chiude) << false << int(Risposta::Subito) << QByteArray("_PUBBLICATA_;58")
            << int(EsitoPubblicazione::Online) << true;
        QTest::newRow("stored, kept-alive connection closed")
            << int(Risposta::Chiude) << true << int(Risposta::Subito) << QByteArray("_PUBBLICATA_;58")
            << int(EsitoPubblicazione::Online) << true;
        // The service says it is published but gives no number. Without one, files cannot be
        // attached, so the outcome is StatoIgnoto and the flag stays clear.
        QTest::newRow("stored without a number")
            << int(Risposta::Muta) << false << int(Risposta::Subito) << QByteArray("_PUBBLICATA_;")
            << int(EsitoPubblicazione::StatoIgnoto) << false;
        QTest::newRow("not stored") << int(Risposta::Muta) << false << int(Risposta::Subito)
                                    << QByteArray("_NON__PUBBLICATA_")
                                    << int(EsitoPubblicazione::DatiRifiutati) << false;
        QTest::newRow("state not told") << int(Risposta::Muta) << false << int(Risposta::Muta) << QByteArray()
                                        << int(EsitoPubblicazione::StatoIgnoto) << false;
        QTest::newRow("state garbled")
            << int(Risposta::Muta) << false << int(Risposta::Subito) << QByteArray("<html>")
            << int(EsitoPubblicazione::StatoIgnoto) << false;
    }
    void unconfirmedDataRequestAsksTheService() {
        QFETCH(int, richiesta);
        QFETCH(bool, tenuta);
        QFETCH(int, modoStato);
        QFETCH(QByteArray, stato);
        QFETCH(bool, flag);
        Mondo m;
        QVERIFY(m.ok);
        m.servizio.tieniAperta = tenuta;
        // Lets one path answer in two ways: "not published" during the open check, which must get
        // as far as the document type, and the row's own answer once the publication starts. The
        // handler captures it by reference, so setting it later takes effect.
        bool verificata = false;
        m.servizio.risponde = [&](const Ricevuta &r) {
            if (r.percorso.endsWith("/ricevi-dati.asp"))
                return Risposta{Risposta::Modo(richiesta), "_OK_;57;ok"};
            if (r.percorso.endsWith("/PubblicazioneEsistente.asp"))
                return verificata ? Risposta{Risposta::Modo(modoStato), stato}
                                  : Risposta{Risposta::Subito, "_NON__PUBBLICATA_"};
            if (r.percorso.endsWith("/TipologiaEsistente.asp"))
                return Risposta{Risposta::Subito, "_ESISTE_;3"};
            return accetta(r);
        };
        if (tenuta) {
            // The dialog's open check, on the connection the data request then meets.
            QCOMPARE(VerificaAperturaPubblica(m.c, m.s, m.imp, m.voce).esito,
                     VerificaApertura::TipologiaNota);
            // Drops the requests of the open check, so that the counts and positions below start
            // from the data request.
            m.servizio.ricevute.clear();
        }
        verificata = true;
        const QString f = m.w.write("41/a.pdf", "pdf");
        const EsitoPubblicazione e = PubblicaDocumento(m.c, m.s, m.imp, m.voce, m.dati(1), {f});
        QTEST(int(e.esito), "esito");
        QVERIFY(e.statoChiesto);
        QVERIFY(!e.annullata);
        QCOMPARE(m.pubblicato(), flag);
        QCOMPARE(m.log().size(), flag ? 1 : 0);
        const QStringList percorsi = m.servizio.percorsi();
        // The data request is not repeated, not even in the row where a kept-alive connection is
        // closed on it. Repeating is left to the queries, as lostOnlineAnswerAsksTheService notes.
        QCOMPARE(percorsi.count("/albo/ricevi-dati.asp"), 1);
        QCOMPARE(percorsi.value(1), QString("/albo/PubblicazioneEsistente.asp"));
        QCOMPARE(m.servizio.ricevute.value(1).valori.value(0),
                 qMakePair(QString("IDProtocollo"), QString("41")));
        if (flag) {
            // The publication found, its file sent, then online.
            QCOMPARE(percorsi,
                     QStringList({"/albo/ricevi-dati.asp", "/albo/PubblicazioneEsistente.asp",
                                  "/albo/SalvaNewAllegato.asp", "/albo/MettiOnLinePubblicazione.asp"}));
            QCOMPARE(e.IDPubblicazione, QString("58"));
            QCOMPARE(m.servizio.ricevute[2].valori.value(0),
                     qMakePair(QString("IDPubblicazione"), QString("58")));
            QCOMPARE(parteFile(m.servizio.ricevute[2]), QByteArray("pdf"));
            QCOMPARE(m.servizio.ricevute[3].valori.value(0),
                     qMakePair(QString("IDPubblicazione"), QString("58")));
        } else {
            // Nothing sent after the question: no file, nothing put online.
            QCOMPARE(percorsi.size(), 2);
        }
    }

    // The answer to going online is lost after the service put the
    // publication online: the service is asked, and the flag and the log
    // follow what it holds; an answer that refuses is not asked about.
    void lostOnlineAnswerAsksTheService_data() {
        QTest::addColumn<int>("online"); // how going online is answered
        QTest::addColumn<QByteArray>("rispostaOnline");
        QTest::addColumn<int>("modoStato");
        QTest::addColumn<QByteArray>("stato");
        QTest::addColumn<int>("esito");
        QTest::addColumn<bool>("chiesto");
        QTest::newRow("online, answer lost")
            << int(Risposta::Muta) << QByteArray() << int(Risposta::Subito) << QByteArray("_PUBBLICATA_;57")
            << int(EsitoPubblicazione::Online) << true;
        QTest::newRow("online, connection closed")
            << int(Risposta::Chiude) << QByteArray() << int(Risposta::Subito) << QByteArray("_PUBBLICATA_;57")
            << int(EsitoPubblicazione::Online) << true;
        QTest::newRow("not online, answer lost")
            << int(Risposta::Muta) << QByteArray() << int(Risposta::Subito) << QByteArray("_NON__PUBBLICATA_")
            << int(EsitoPubblicazione::OnlineRifiutato) << true;
        // The service reports a publication for this entry, but 12 is not the 57 just sent. The
        // number must agree before the run counts as online.
        QTest::newRow("another publication online")
            << int(Risposta::Muta) << QByteArray() << int(Risposta::Subito) << QByteArray("_PUBBLICATA_;12")
            << int(EsitoPubblicazione::OnlineRifiutato) << true;
        // With no answer to the question either, the outcome is OnlineRifiutato. The data request
        // in the same position gives StatoIgnoto.
        QTest::newRow("state not told") << int(Risposta::Chiude) << QByteArray() << int(Risposta::Muta)
                                        << QByteArray() << int(EsitoPubblicazione::OnlineRifiutato) << true;
        // The state answer in this row would confirm publication 57. The expected refusal
        // therefore shows that the question was not asked, because a refusal that arrived is
        // final.
        QTest::newRow("refused") << int(Risposta::Subito) << QByteArray("_NON_ONLINE_")
                                 << int(Risposta::Subito) << QByteArray("_PUBBLICATA_;57")
                                 << int(EsitoPubblicazione::OnlineRifiutato) << false;
    }
    void lostOnlineAnswerAsksTheService() {
        QFETCH(int, online);
        QFETCH(QByteArray, rispostaOnline);
        QFETCH(int, modoStato);
        QFETCH(QByteArray, stato);
        QFETCH(bool, chiesto);
        Mondo m;
        QVERIFY(m.ok);
        m.servizio.risponde = [&](const Ricevuta &r) {
            if (r.percorso.endsWith("/MettiOnLinePubblicazione.asp"))
                return Risposta{Risposta::Modo(online), rispostaOnline};
            if (r.percorso.endsWith("/PubblicazioneEsistente.asp"))
                return Risposta{Risposta::Modo(modoStato), stato};
            return accetta(r);
        };
        const QString f = m.w.write("41/a.pdf", "pdf");
        const EsitoPubblicazione e = PubblicaDocumento(m.c, m.s, m.imp, m.voce, m.dati(1), {f});
        QTEST(int(e.esito), "esito");
        const bool online57 = e.esito == EsitoPubblicazione::Online;
        QCOMPARE(m.pubblicato(), online57);
        QCOMPARE(m.log().size(), online57 ? 1 : 0);
        QCOMPARE(e.statoChiesto, chiesto);
        // The number stays in the outcome whether or not going online succeeded.
        QCOMPARE(e.IDPubblicazione, QString("57"));
        const QStringList percorsi = m.servizio.percorsi();
        // A query on a closed connection is sent once more, as every query is.
        QVERIFY(percorsi.contains("/albo/MettiOnLinePubblicazione.asp"));
        QCOMPARE(percorsi.count("/albo/PubblicazioneEsistente.asp") > 0, chiesto);
        if (chiesto)
            QCOMPARE(percorsi.last(), QString("/albo/PubblicazioneEsistente.asp"));
    }

    // A name that is not UTF-8 is listed and sent by its bytes beside the others.
    void publishesNamesByTheirBytes() {
        Mondo m;
        QVERIFY(m.ok);
        m.servizio.risponde = accetta;
        const QByteArray atto("%PDF-1.4 atto\xe8", 14);
        QFile f;
        // The byte 0xE8 followed by a blank is not valid UTF-8, so the name goes through
        // decodeFileName and is opened with openRaw. The directory part is encoded first because
        // the two are joined as bytes.
        const QString grezzo = decodeFileName(QFile::encodeName(m.w.file("41")) + "/atto\xe8 n1.pdf");
        // The folder must exist before openRaw creates a file in it; the write() that also uses
        // "41" comes later.
        QVERIFY(QDir().mkpath(m.w.file("41")));
        QVERIFY(openRaw(f, grezzo, QIODevice::WriteOnly));
        QCOMPARE(f.write(atto), atto.size());
        // Closing flushes the buffered bytes. Without it the publication could read a shorter
        // file.
        f.close();
        const QString delibera = m.w.write("41/delibera.pdf", "%PDF-1.4 delibera");
        const QStringList file = DocumentiPubblicabili(m.w.file("41"));
        QCOMPARE(file, QStringList({grezzo, delibera}));
        const EsitoPubblicazione e = PubblicaDocumento(m.c, m.s, m.imp, m.voce, m.dati(2), file);
        QCOMPARE(e.esito, EsitoPubblicazione::Online);
        QCOMPARE(m.servizio.ricevute.value(0).valori.value(5), qMakePair(QString("NumFile"), QString("2")));
        QCOMPARE(parteFile(m.servizio.ricevute.value(1)), atto);
        QCOMPARE(parteFile(m.servizio.ricevute.value(2)), QByteArray("%PDF-1.4 delibera"));
    }

    void refusesIdentifiersThatAreNotDigits() {
        Mondo m;
        QVERIFY(m.ok);
        m.servizio.risponde = [](const Ricevuta &r) {
            // The token is right but the number is not made of digits. Copied into the upload's
            // address, it would end the request line and add a header.
            if (r.percorso.endsWith("/ricevi-dati.asp"))
                return Risposta{Risposta::Subito, "_OK_;57 HTTP/1.0\r\nX: y"};
            if (r.percorso.endsWith("/TipologiaEsistente.asp"))
                return Risposta{Risposta::Subito, "_ESISTE_;3&x=1"};
            return Risposta{Risposta::Subito, "_NO_"};
        };
        const EsitoPubblicazione e =
            PubblicaDocumento(m.c, m.s, m.imp, m.voce, m.dati(1), {m.w.write("a.pdf", "")});
        QCOMPARE(e.esito, EsitoPubblicazione::DatiRifiutati);
        QVERIFY(!e.errore.isEmpty());
        // A single request: an answer that arrived with a bad number stops the run, with no upload
        // and no question about the state.
        QCOMPARE(m.servizio.percorsi(), QStringList({"/albo/ricevi-dati.asp"}));

        // "_NO_" does not say the entry is published, so the check goes on to the document type.
        // There "3&x=1" is refused, and IDTipologia stays empty so that the bad value cannot reach
        // a later address.
        const VerificaApertura a = VerificaAperturaPubblica(m.c, m.s, m.imp, m.voce);
        QCOMPARE(a.esito, VerificaApertura::Fallita);
        QVERIFY(a.IDTipologia.isEmpty());
    }

    void openCheck_data() {
        QTest::addColumn<QByteArray>("esiste");
        QTest::addColumn<QByteArray>("tipologia");
        QTest::addColumn<int>("esito");
        QTest::addColumn<bool>("pubblicato");
        QTest::addColumn<QString>("IDTipologia");
        // The entry starts with the flag clear, and the check itself sets it in the database when
        // the service reports a publication.
        QTest::newRow("already published") << QByteArray("_PUBBLICATA_;57") << QByteArray()
                                           << int(VerificaApertura::GiaPubblicata) << true << "";
        QTest::newRow("address refused") << QByteArray("_INDIRIZZO_IP_NON_VALIDO_") << QByteArray()
                                         << int(VerificaApertura::IndirizzoNonValido) << false << "";
        QTest::newRow("type known") << QByteArray("_NON__PUBBLICATA_") << QByteArray("_ESISTE_;12")
                                    << int(VerificaApertura::TipologiaNota) << false << "12";
        // An answer with no known token, such as "nulla", counts as not published, and the check
        // goes on to the document type.
        QTest::newRow("type unknown") << QByteArray("nulla") << QByteArray("_NON_ESISTE_")
                                      << int(VerificaApertura::TipologiaSconosciuta) << false << "";
    }
    void openCheck() {
        QFETCH(QByteArray, esiste);
        QFETCH(QByteArray, tipologia);
        Mondo m;
        QVERIFY(m.ok);
        m.servizio.risponde = [&](const Ricevuta &r) {
            if (r.percorso.endsWith("/PubblicazioneEsistente.asp"))
                return Risposta{Risposta::Subito, esiste};
            if (r.percorso.endsWith("/TipologiaEsistente.asp"))
                return Risposta{Risposta::Subito, tipologia};
            // Answers the request that adds a document type: its path is neither of the two above,
            // and the new type gets number 8.
            return Risposta{Risposta::Subito, "_ESISTE_;8"};
        };
        const VerificaApertura a = VerificaAperturaPubblica(m.c, m.s, m.imp, m.voce);
        QTEST(int(a.esito), "esito");
        QTEST(m.pubblicato(), "pubblicato");
        QTEST(a.IDTipologia, "IDTipologia");
        QCOMPARE(m.servizio.ricevute[0].valori,
                 (QList<QPair<QString, QString>>{{"IDProtocollo", "41"}, {kParametroCodiceEnte, "E&1"}}));
        if (a.esito == VerificaApertura::TipologiaSconosciuta) {
            const VerificaApertura b = AggiungiTipologia(m.s, m.imp, m.voce);
            QCOMPARE(b.esito, VerificaApertura::TipologiaNota);
            QCOMPARE(b.IDTipologia, QString("8"));
            QCOMPARE(m.servizio.ricevute.constLast().valori.value(0),
                     qMakePair(QString("Tipologia"), QString("Delibere")));
        }
    }

    void manageCheckClearsFlagWhenNotPublished() {
        // Starts with the flag set, the opposite of what the service will say, so the test shows
        // that the service's answer replaces the stored value.
        Mondo m(true);
        QVERIFY(m.ok);
        m.servizio.risponde = [](const Ricevuta &) {
            return Risposta{Risposta::Subito, "_NON__PUBBLICATA_"};
        };
        QCOMPARE(VerificaPubblicazione(m.c, m.s, m.imp, m.voce).esito, VerificaGestione::NonPubblicata);
        QVERIFY(!m.pubblicato());
    }

    // The user's exit stops the run at once; the publication is left for withdrawal.
    void cancelStopsAnUpload() {
        // With a time-out of 60000 ms for the client, a run that ends within the 5000 ms allowed
        // below was stopped by Annulla() and not by waiting.
        Mondo m(false, 60000);
        QVERIFY(m.ok);
        m.servizio.risponde = [&](const Ricevuta &r) {
            if (r.percorso.endsWith("/SalvaNewAllegato.asp")) {
                // The cancel is started from the handler, so it arrives while the client waits for
                // an upload answer that never comes. Passing m.s as context drops the timer if the
                // client is destroyed first.
                QTimer::singleShot(50, &m.s, [&] { m.s.Annulla(); });
                return Risposta{Risposta::Muta, {}};
            }
            return accetta(r);
        };
        QElapsedTimer t;
        t.start();
        const EsitoPubblicazione e = PubblicaDocumento(m.c, m.s, m.imp, m.voce, m.dati(2),
                                                       {m.w.write("a.pdf", "1"), m.w.write("b.pdf", "2")});
        QVERIFY(t.elapsed() < 5000);
        QCOMPARE(e.esito, EsitoPubblicazione::InvioInterrotto);
        QVERIFY(e.annullata);
        // The data request had been accepted before the cancel, so publication 57 exists on the
        // service. The outcome keeps its number for the withdrawal below.
        QCOMPARE(e.IDPubblicazione, QString("57"));
        QCOMPARE(m.servizio.percorsi().count("/albo/SalvaNewAllegato.asp"), 1);
        QVERIFY(!m.pubblicato());

        // Must follow Annulla() before the same client is used again, here for the withdrawal.
        m.s.Riprendi();
        QCOMPARE(RitiraPubblicazione(m.c, m.s, m.imp, m.voce, e.IDPubblicazione, false).esito,
                 EsitoRitiro::Eliminata);
        QVERIFY(m.log().isEmpty());
    }

private:
    // Looks up a program text by its key, so the expected log rows follow the language file and
    // not a wording copied into the tests.
    static QString L(const char *k) { return LeggiStringaLingua(QString::fromLatin1(k)); }
};

// Creates a QCoreApplication, which is enough for sockets and timers and needs no display. The
// .moc include after it is required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstNoticeBoard)
#include "tst_noticeboard.moc"
