// A case's linked entries without a window: which entries the list shows,
// their number and cost, the cost total from the stored values, who may open
// an entry from the list, and the case's values for its templates.

#include "DatabaseDelProgramma.h"
#include "core/cases/ContattoPratica.h"
#include "core/cases/StampePratica.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"

#include <QtTest>

namespace {

// Case 3: entries 1-3 of sector 1 (managed by everyone), entry 4 of sector 2
// (only user 2's), entry 5 without a document type; entry 6 of case 4.
struct Legami : DatabaseDelProgramma {
    // Every statement is chained on ok, so the first one that fails skips the rest and leaves ok
    // false. A test must check l.ok before it trusts any result, or it would be judging a
    // half-filled database.
    Legami() {
        ok = ok && c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Riservato')") &&
             c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = ? WHERE IDSettore = 1", {true}) &&
             c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (2, 'mario'), (3, 'luca')") &&
             c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (2, 2)") &&
             c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (3, 'tre'), (4, 'quattro')");
        // The costs make each wrongly counted entry visible in the total. Entries 1, 3 and 4 give
        // 2.5 + 10.25 + 100 = 112.75; counting entry 5 as well would give 1112.75, and entry 6
        // would give 119.75.
        const struct {
            int id, settore;
            QVariant tipo, costo, classificato;
        } voci[] = {{1, 1, 1, 2.5, QVariant()},
                    {2, 1, 1, QVariant(), QStringLiteral("A.1/7")},
                    {3, 1, 1, 10.25, QVariant()},
                    {4, 2, 1, 100.0, QVariant()},
                    {5, 1, QVariant(), 1000.0, QVariant()},
                    {6, 1, 1, 7.0, QVariant()}};
        // Runs parallel to voci: position i is the case of voci[i], so a new entry needs a value
        // in both arrays and a higher loop limit.
        const int pratiche[] = {3, 3, 3, 3, 3, 4};
        // NumProtocollo is 10 plus the key, so a list that showed the key in place of the number
        // would print 1 and not 11.
        for (int i = 0; ok && i < 6; ++i)
            ok = c.exec(
                "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, NumProtocolloTitolario, "
                "DataProtocollo, IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Costo, "
                "IDPratica, MittenteDestinatario) VALUES (?, ?, ?, '2026-01-02 00:00:00', ?, 1, ?, 1, ?, ?, "
                "'Ditta')",
                {voci[i].id, 10 + voci[i].id, voci[i].classificato, voci[i].settore, voci[i].tipo,
                 voci[i].costo, pratiche[i]});
    }
};

} // namespace

// Qt Test runs the private slots one by one; a slot ending in _data fills the table whose rows are
// then fed to the slot of the same name.
class TstCaseLinks : public QObject {
    Q_OBJECT
private slots:
    // Called by Qt Test before each test function and again before each data row, so no test
    // depends on a folder set by an earlier one.
    void init() { ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share")); }
    void elenco_data();
    void elenco();
    void visibile_data();
    void visibile();
    void valoriModello();
    void scheda();
    void indirizzi_data();
    void indirizzi();
};

void TstCaseLinks::elenco_data() {
    QTest::addColumn<bool>("costo");
    QTest::newRow("without cost") << false;
    QTest::newRow("with cost") << true;
}

// Entries lacking a type are left out; the classified number stands for the
// yearly one; a Null cost shows 0; the total is the stored values' sum.
void TstCaseLinks::elenco() {
    QFETCH(bool, costo);
    Legami l;
    QVERIFY(l.ok);
    // With the third argument empty, entry 4 of the restricted sector is listed too; who may open
    // it is a separate question, tested in visibile().
    const vlt::db::SqlCondition s = SelectProtocolliPratica(3, costo, {});
    // The statement must end where an ORDER BY can still be appended. Without the order the rows
    // could come back in any sequence, and the comparison below is by position.
    vlt::db::Recordset rs = l.c.query(s.sql + QStringLiteral(" ORDER BY Protocolli.IDProtocollo"), s.values);
    QVERIFY2(rs.isOpen(), qPrintable(l.c.lastError()));
    QStringList righe;
    // Columns are read by position: 0 is the key, 1 the number shown, 8 the cost, which is only
    // read when it was asked for.
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
        righe << rs.value(0).toString() + QLatin1Char(':') + rs.value(1).toString() +
                     (costo ? QLatin1Char(':') + QString::number(rs.value(8).toDouble()) : QString());
    QCOMPARE(righe, costo ? QStringList({"1:11:2.5", "2:A.1/7:0", "3:13:10.25", "4:14:100"})
                          : QStringList({"1:11", "2:A.1/7", "3:13", "4:14"}));
    // Asking for the cost adds exactly one column to the nine that are there without it.
    QCOMPARE(rs.fieldCount(), costo ? 10 : 9);
    // Starts at a value no sum here can give, so a call that returned true without writing the
    // total would be noticed.
    double totale = -1;
    QVERIFY(CostoProtocolliPratica(l.c, 3, {}, &totale));
    QCOMPARE(totale, 112.75);
    // A case with no entries is not a failure: the call succeeds and overwrites the earlier 112.75
    // with 0.
    QVERIFY(CostoProtocolliPratica(l.c, 99, {}, &totale));
    QCOMPARE(totale, 0.0);
}

// User 3 has no sector of his own, so he sees entry 1 only because sector 1 is open to everyone,
// and entry 4 not at all. Only user 2 is linked to sector 2; user 1 gets there without a link.
void TstCaseLinks::visibile_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<int>("protocollo");
    QTest::addColumn<bool>("visibile");
    QTest::newRow("administrator, any sector") << 1 << 4 << true;
    QTest::newRow("sector managed by everyone") << 3 << 1 << true;
    QTest::newRow("user's own sector") << 2 << 4 << true;
    QTest::newRow("another user's sector") << 3 << 4 << false;
    QTest::newRow("no such entry") << 3 << 77 << false;
}

void TstCaseLinks::visibile() {
    QFETCH(int, utente);
    QFETCH(int, protocollo);
    QFETCH(bool, visibile);
    Legami l;
    QVERIFY(l.ok);
    QCOMPARE(ProtocolloVisibileDaPratica(l.c, protocollo, utente), visibile);
}

// The label and the detail fill different keys from the same case; a case
// number too long for the barcode is refused; typed "[[...]]" stays text.
void TstCaseLinks::valoriModello() {
    Legami l;
    QVERIFY(l.ok);
    // The title carries both markup characters and the text of a real placeholder, and the
    // description a CRLF, to show how each is turned into HTML.
    QVERIFY(l.c.exec("UPDATE Pratiche SET Titolo = ?, Descrizione = ? WHERE IDPratica = 3",
                     {QStringLiteral("A & <b> [[NumeroPratica]]"), QStringLiteral("uno\r\ndue")}));
    ContestoStampaPratica ctx;
    ctx.codiceBarre = true;
    // Given out of order and in mixed case: the detail must list "a.txt, b.pdf, Sub", while a
    // plain character-code sort would put the capital S first.
    ctx.documenti = {QStringLiteral("Sub"), QStringLiteral("b.pdf"), QStringLiteral("a.txt")};
    QMap<QString, QString> v;
    QVERIFY(ValoriStampaPratica(l.c, 3, true, ctx, &v));
    // The case number is padded to eight digits and enclosed in asterisks: 3 becomes *00000003*.
    QCOMPARE(v.value("T040"), QStringLiteral("<font face='Free 3 of 9 Regular'>*00000003*</font>"));
    QCOMPARE(v.value("T049"), QStringLiteral("A &amp; &lt;b&gt; [[NumeroPratica]]"));
    QCOMPARE(v.value("T051"), QStringLiteral("uno<br>due"));
    QVERIFY(!v.contains("T042") && !v.contains("T043"));
    // Replacement goes over the template only once. The title brings in its own
    // "[[NumeroPratica]]", which stays as typed, while the template's becomes 3; "[[Altro]]" is
    // not among the keys and is left alone.
    QCOMPARE(CompilaSegnaposti(QStringLiteral("<p>[[DescrizionePratica]]|[[NumeroPratica]]|[[Altro]]</p>"),
                               ChiaviEtichettaPratica(), v),
             QStringLiteral("<p>A &amp; &lt;b&gt; [[NumeroPratica]]|3|[[Altro]]</p>"));
    // The same map is filled again, this time for the detail: T049 now holds the description
    // instead of the title, and the label's T040 must not survive from the previous call.
    QVERIFY(ValoriStampaPratica(l.c, 3, false, ctx, &v));
    QCOMPARE(v.value("T049"), QStringLiteral("uno<br>due"));
    QCOMPARE(v.value("T042"), QStringLiteral("a.txt, b.pdf, Sub"));
    QVERIFY(!v.contains("T040"));
    ctx.codiceBarre = false;
    QVERIFY(ValoriStampaPratica(l.c, 3, true, ctx, &v));
    QCOMPARE(v.value("T040"), QString());
    // No such case; a number of nine digits with barcodes on.
    bool nonTrovata = false;
    // The last argument tells a missing case from the other reasons for returning false.
    QVERIFY(!ValoriStampaPratica(l.c, 99, true, ctx, &v, nullptr, &nonTrovata));
    QVERIFY(nonTrovata);
    QVERIFY(l.c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (123456789, 'x')"));
    ctx.codiceBarre = true;
    // nonTrovata is still true from the call above, so finding it false also proves that the
    // function resets it. The case exists; its nine digits do not fit the eight of the barcode.
    QVERIFY(!ValoriStampaPratica(l.c, 123456789, true, ctx, &v, nullptr, &nonTrovata));
    QVERIFY(!nonTrovata);
}

// The card: name without a trailing blank (no Nome), the address line, and of five
// referents the first, the fourth and the fifth.
void TstCaseLinks::scheda() {
    Legami l;
    QVERIFY(l.ok);
    QVERIFY(
        l.c.exec("INSERT INTO Country (IDCountry, Name) VALUES (77, 'Italia')") &&
        l.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Indirizzo, CAP, Comune, Email, SitoWeb, "
                 "IDCountry) VALUES ('C1', 'Rossi & Figli', 'Via Po 1', '10100', 'Torino', 'r@x.it', "
                 "'www.x.it', 77)"));
    // Referent 4 has no telephone and only referent 5 has a mobile, so the lines expected below
    // cover one, none and both of the optional parts.
    for (int i = 1; i <= 5; ++i)
        QVERIFY(l.c.exec(
            "INSERT INTO Referenti (IDReferente, IDContatto, Cognome, Nome, Telefono, Cellulare, "
            "Posizione) VALUES (?, 'C1', ?, 'N', ?, ?, ?)",
            {i, QStringLiteral("R%1").arg(i), i == 4 ? QVariant() : QVariant(QStringLiteral("0%1").arg(i)),
             i == 5 ? QVariant("333") : QVariant(), QStringLiteral("P%1").arg(i)}));
    SchedaContattoPratica s;
    QVERIFY(LeggiContattoPratica(l.c, "C1", &s));
    QCOMPARE(s.nome, QStringLiteral("Rossi & Figli"));
    QCOMPARE(s.residenza, QStringLiteral("Via Po 1 - 10100 Torino"));
    QCOMPARE(s.nazione, QStringLiteral("Italia"));
    // Missing parts take their " - " with them, hence plain "R4 N". Positions stay in step with
    // the referents, index by index.
    QCOMPARE(s.referenti, QStringList({"R1 N - 01", "R4 N", "R5 N - 05 - 333"}));
    QCOMPARE(s.posizioni, QStringList({"P1", "P4", "P5"}));
    QVERIFY(l.c.exec(
        "INSERT INTO Contatti (IDContatto, RagioneSociale, Comune) VALUES ('C2', 'Bianchi', 'Asti')"));
    // The same s is reused, so the empty nation also shows that "Italia" from the first card was
    // cleared.
    QVERIFY(LeggiContattoPratica(l.c, "C2", &s)); // no nation
    QCOMPARE(s.nome, QStringLiteral("Bianchi"));
    QVERIFY(s.nazione.isEmpty());
    // An unknown contact returns false and still empties the card, so the previous name cannot
    // linger.
    QVERIFY(!LeggiContattoPratica(l.c, "C9", &s));
    QVERIFY(s.nome.isEmpty());
    QVERIFY(!LeggiContattoPratica(l.c, "", &s));
}

void TstCaseLinks::indirizzi_data() {
    QTest::addColumn<bool>("email");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("url"); // "" refused
    // Blanks around the address are trimmed, while a blank inside it, as in a later row, refuses
    // it.
    QTest::newRow("mail") << true << " anna.rossi@esempio.it "
                          << "mailto:anna.rossi@esempio.it";
    // In a mailto URL whatever follows "?" is read as header fields, so an address containing one
    // is refused whole, not cut short.
    QTest::newRow("mail with headers") << true << "a@b.it?attach=/etc/passwd"
                                       << "";
    QTest::newRow("mail with a blank") << true << "a b@c.it"
                                       << "";
    QTest::newRow("mail, two addresses") << true << "a@b.it,c@d.it"
                                         << "";
    // Accepted, because the result starts with "mailto:" and no longer with a dash.
    QTest::newRow("mail, an option") << true << "--help@x"
                                     << "mailto:--help@x";
    QTest::newRow("site without scheme") << false << "www.esempio.it"
                                         << "http://www.esempio.it";
    QTest::newRow("https site") << false << "https://esempio.it/a?b=1"
                                << "https://esempio.it/a?b=1";
    QTest::newRow("file") << false << "file:///etc/passwd"
                          << "";
    QTest::newRow("path") << false << "/usr/bin/xterm"
                          << "";
    QTest::newRow("other scheme") << false << "javascript:alert(1)"
                                  << "";
    QTest::newRow("empty") << false << ""
                           << "";
}

// Addresses from the card become URLs only in their plain form.
void TstCaseLinks::indirizzi() {
    QFETCH(bool, email);
    QFETCH(QString, testo);
    QFETCH(QString, url);
    const QUrl u = email ? UrlEmailContatto(testo) : UrlSitoWebContatto(testo);
    // A refused address comes back as an invalid QUrl, which is mapped to "" to match the table.
    QCOMPARE(u.isValid() ? u.toString() : QString(), url);
}

// The class is declared in this .cpp, so the moc output has to be included below for its Q_OBJECT
// code to be compiled.
QTEST_MAIN(TstCaseLinks)
#include "tst_case_links.moc"
