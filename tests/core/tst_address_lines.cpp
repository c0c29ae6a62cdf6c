// The texts of a contact's small prints: the five address lines of a label or
// an envelope, from the card and from a list row, and the card's five texts;
// and the probe for the barcode font. Language texts show as their keys.

#include "core/contacts/IndirizzoStampa.h"
#include "core/print/FontCodiceABarre.h"
#include "core/text/Language.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QtTest>

// ImpostaCartellaProgramma is given an empty temporary folder, so a number such as 1275 in an
// expected text is a language key standing where its text would be.
class TstAddressLines : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ImpostaCartellaProgramma(m_lingua.path()); }
    void addressLines_data();
    void addressLines();
    void listRowName();
    void contactCard_data();
    void contactCard();
    void barcodeFontProbe();

private:
    // Kept as a member so that the folder lasts as long as the tests that look up texts in it.
    QTemporaryDir m_lingua;
};

namespace {

// Surname, name, street, postcode, hamlet, municipality, province, nation;
// telephone, fax, e-mail, PEC, tax code, VAT number.
CampiIndirizzo campi(const QStringList &v) {
    // QStringList::value gives an empty string past the end, so a short or empty list leaves the
    // remaining fields blank instead of failing.
    CampiIndirizzo c;
    c.RagioneSociale = v.value(0);
    c.Nome = v.value(1);
    c.Indirizzo = v.value(2);
    c.CAP = v.value(3);
    c.Frazione = v.value(4);
    c.Comune = v.value(5);
    c.Provincia = v.value(6);
    c.Nazione = v.value(7);
    c.Telefono = v.value(8);
    c.NumeroFax = v.value(9);
    c.Email = v.value(10);
    c.PEC = v.value(11);
    c.CodFiscale = v.value(12);
    c.PartIVA = v.value(13);
    return c;
}

} // namespace

// The two town lines have separate columns because the card and the list differ in spacing when
// the province is empty.
void TstAddressLines::addressLines_data() {
    QTest::addColumn<QStringList>("campi");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("scheda"); // town line of the single label and envelope
    QTest::addColumn<QString>("lista");  // town line of a run
    // The town line is postcode, blank, municipality, the province in brackets, three blanks and
    // the nation.
    QTest::newRow("Italy, province") << QStringList{"Rossi", "Mario",   "Via Roma 1", "40100",
                                                    "",      "Bologna", "BO",         "ITALY"}
                                     << "ROSSI MARIO"
                                     << "Via Roma 1"
                                     << "40100 Bologna (BO)   ITALY"
                                     << "40100 Bologna (BO)   ITALY";
    // The empty first name still leaves the blank that follows the surname, so the name line ends
    // in one.
    QTest::newRow("abroad, no province: four spaces, three in runs")
        << QStringList{"Northwind Ltd", "", "1 High St", "SW1A", "", "London", "", "UNITED KINGDOM"}
        << "NORTHWIND LTD "
        << "1 High St"
        << "SW1A London    UNITED KINGDOM"
        << "SW1A London   UNITED KINGDOM";
    // The connector is joined directly to hamlet and municipality. Any blanks around it would have
    // to come from the language text itself.
    QTest::newRow("hamlet and province, connector as the file has it")
        << QStringList{"Bianchi", "Anna", "Via Po 2", "40037", "Pontecchio", "Sasso Marconi", "BO", "ITALY"}
        << "BIANCHI ANNA"
        << "Via Po 2"
        << "40037 Pontecchio1275Sasso Marconi (BO)   ITALY"
        << "40037 Pontecchio1275Sasso Marconi (BO)   ITALY";
    // An empty street keeps its place as an empty line, so the town line stays the fifth.
    QTest::newRow("hamlet, no province")
        << QStringList{"Verdi", "Luca", "", "00100", "Ostia", "Roma", "", "ITALY"} << "VERDI LUCA"
        << ""
        << "00100 Ostia1275Roma    ITALY"
        << "00100 Ostia1275Roma   ITALY";
    // The two fields are tested differently: three blanks count as no hamlet, while a single blank
    // counts as a province and prints as "( )".
    QTest::newRow("hamlet of blanks is absent, province of one blank present")
        << QStringList{"Neri", "Ugo", "Via X", "10100", "   ", "Torino", " ", "ITALY"} << "NERI UGO"
        << "Via X"
        << "10100 Torino ( )   ITALY"
        << "10100 Torino ( )   ITALY";
    QTest::newRow("only the name is put in upper case")
        << QStringList{"della rovere", "maria", "via dei mille", "20100", "", "milano", "mi", "italy"}
        << "DELLA ROVERE MARIA"
        << "via dei mille"
        << "20100 milano (mi)   italy"
        << "20100 milano (mi)   italy";
    // Upper case must follow Unicode: the accent on the Greek capital stays, and one ß becomes two
    // letters, so the name grows longer.
    QTest::newRow("non-Latin letters")
        << QStringList{"Παπαδόπουλος", "straße", "Οδός Ερμού 5", "10563", "", "Αθήνα", "", "ΕΛΛΑΔΑ"}
        << "ΠΑΠΑΔΌΠΟΥΛΟΣ STRASSE"
        << "Οδός Ερμού 5"
        << "10563 Αθήνα    ΕΛΛΑΔΑ"
        << "10563 Αθήνα   ΕΛΛΑΔΑ";
    const QString lungo = QString(120, QLatin1Char('a'));
    QTest::newRow("long name kept whole")
        << QStringList{lungo, "b", "", "", "", "", "", ""} << lungo.toUpper() + " B"
        << ""
        << "     "
        << "    ";
    // With no data the separators remain: one blank in the name line, and one plus four blanks
    // (one plus three in a run) in the town line.
    QTest::newRow("all empty: five lines still") << QStringList{} << " "
                                                 << ""
                                                 << "     "
                                                 << "    ";
}

void TstAddressLines::addressLines() {
    QFETCH(QStringList, campi);
    QFETCH(QString, nome);
    QFETCH(QString, via);
    QFETCH(QString, scheda);
    QFETCH(QString, lista);
    // The fetched list hides the helper of the same name, hence the leading colons.
    const CampiIndirizzo c = ::campi(campi);
    // Splitting must give exactly five parts, so a line break after the town line would show up as
    // a sixth and fail.
    QCOMPARE(ComponiIndirizzo(c, OrigineIndirizzo::Scheda).split(QStringLiteral("\r\n")),
             (QStringList{nome, "", via, "", scheda}));
    // A run takes the list's Contatto text (surname, a space, name).
    QCOMPARE(ComponiIndirizzo(c, OrigineIndirizzo::Lista, c.RagioneSociale + QLatin1Char(' ') + c.Nome)
                 .split(QStringLiteral("\r\n")),
             (QStringList{nome, "", via, "", lista}));
}

// A run's name line is the list's text, whatever the card boxes hold.
void TstAddressLines::listRowName() {
    CampiIndirizzo c = campi({"Card", "Name", "Via", "1", "", "X", "", "N"});
    // The blank at the end of the row text survives, and neither "Card" nor "Name" gets into the
    // line.
    QVERIFY(ComponiIndirizzo(c, OrigineIndirizzo::Lista, QStringLiteral("row text "))
                .startsWith("ROW TEXT \r\n"));
    QVERIFY(!ComponiIndirizzo(c, OrigineIndirizzo::Scheda).endsWith(QStringLiteral("\r\n")));
}

// The five texts are name, street, town line, contact block and tax numbers, in the order in which
// contactCard collects them.
void TstAddressLines::contactCard_data() {
    QTest::addColumn<QStringList>("campi");
    QTest::addColumn<QStringList>("testi"); // the five card texts
    // Telephone and fax come first, a blank line follows, then e-mail and PEC. The fax, e-mail and
    // PEC labels are followed by a colon, the telephone label is not. Telephone, fax and e-mail
    // each leave two blanks behind them.
    QTest::newRow("everything") << QStringList{"Rossi",   "Mario",    "Via Roma 1", "40100", "",
                                               "Bologna", "BO",       "ITALY",      "051",   "052",
                                               "a@b.it",  "p@pec.it", "RSSMRA",     "0123"}
                                << QStringList{"Rossi Mario", "Via Roma 1", "40100 Bologna (BO)   ITALY",
                                               "1276051  1277: 052  \r\n\r\n0345: a@b.it  FA34: p@pec.it",
                                               "1280RSSMRA\r\n\r\n12810123"};
    // Unlike the label, the card puts blanks around the connector and prints "()" for an empty
    // province. A VAT number alone starts its text directly, without the line breaks that follow a
    // tax code.
    QTest::newRow("organisation, hamlet with spaces around the connector, lower case kept")
        << QStringList{"acme srl", "", "via po", "40037", "Pontecchio", "Sasso", "",
                       "ITALY",    "", "",       "",      "",           "",      "0123"}
        << QStringList{"acme srl ", "via po", "40037 Pontecchio 1275 Sasso ()   ITALY", "", "12810123"};
    // The breaks depend on the first half alone: they follow telephone and fax, or the tax code,
    // even when nothing comes after them. Postcode and municipality are empty here, so the town
    // line begins with two blanks.
    QTest::newRow("telephone and fax only: two line breaks follow; tax code only likewise")
        << QStringList{"A", "B", "", "", "   ", "", "", "FRANCE", "01", "", "", "", "X", ""}
        << QStringList{"A B", "", "  ()   FRANCE", "127601  \r\n\r\n", "1280X\r\n\r\n"};
    // With neither telephone nor fax, no line breaks stand before the e-mail, but its two closing
    // blanks stay.
    QTest::newRow("e-mail only starts the block; all empty")
        << QStringList{"", "", "", "", "", "", "", "", "", "", "e@x", "", "", ""}
        << QStringList{" ", "", "  ()   ", "0345: e@x  ", ""};
}

void TstAddressLines::contactCard() {
    QFETCH(QStringList, campi);
    QFETCH(QStringList, testi);
    const TestiSchedaContatto t = ComponiSchedaContatto(::campi(campi));
    // Gathering the members into one list lets a single comparison cover the five texts and report
    // the index of the first that differs.
    QCOMPARE((QStringList{t.Nome, t.Indirizzo, t.Indirizzo2, t.Contatti, t.CodfiscPartIva}), testi);
}

void TstAddressLines::barcodeFontProbe() {
    const QStringList famiglie = QFontDatabase::families();
    // The next check takes the first family, so the machine running the test needs at least one
    // font.
    QVERIFY(!famiglie.isEmpty());
    // Without a second argument the name is looked up among the installed fonts, while the later
    // checks pass their own list and so do not depend on the machine.
    QVERIFY(FontInstallato(famiglie.first()));
    QVERIFY(!FontInstallato(QStringLiteral("No Such Family 3 of 9")));
    // The exact family: a font substituted for it, or another spelling, is not it.
    QVERIFY(FontInstallato(kFontCodiceABarre, {"Arial", "Free 3 of 9"}));
    // Neither a difference in letter case nor a longer name that begins the same way counts as a
    // match.
    QVERIFY(!FontInstallato(kFontCodiceABarre, {"free 3 of 9", "Free 3 of 9 Extended"}));
    // An empty name is refused even when the list holds an empty string, so a plain search of the
    // list would not be enough.
    QVERIFY(!FontInstallato(QString(), {QString()}));
}

// QFontDatabase needs a GUI application object, so the guiless main used by other tests would not
// do here.
QTEST_MAIN(TstAddressLines)
#include "tst_address_lines.moc"
