// An entry's template values, the templates read in pieces, the bookmark
// values of a document made from the entry's template, and the units of the
// register's tabular prints.

#include "DatabaseDelProgramma.h"
#include "core/files/FileOffice.h"
#include "core/register/ModelliProtocollo.h"
#include "core/register/QueryRegistro.h"
#include "core/register/StampeRegistro.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"

#include <QFile>
#include <QtTest>
#include <zip.h>

namespace {

// Entry 1 has every lookup; entry 2 none (no case, sector, types, user or
// contact, direction Null, no date); entry 3 is a plain one.
struct Registro : DatabaseDelProgramma {
    // Runs after the base has set up its own database, and adds rows through the same connection
    // c. The sector, user and types with number 1 that entries 1 and 3 refer to are not inserted
    // here, so those rows have to come from the base.
    Registro() {
        // One chain of && starting from the base's own ok: the first insert that fails stops those
        // after it and leaves ok false, which initTestCase checks. Lookup rows come before the
        // entries that refer to them, and entry 1 before its recipients and notifications. The two
        // notifications go in newest first on purpose for unitaRegistro, which expects them sorted
        // by time.
        ok =
            ok &&
            c.exec("INSERT INTO Settori (IDSettore, Settore, Note) VALUES (2, 'Ragioneria', 'Conti')") &&
            c.exec("INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome) VALUES (2, 'mario', 'Mario', "
                   "'Bianchi')") &&
            c.exec("INSERT INTO Pratiche (IDPratica, Titolo, NumPraticaSecondario) VALUES (12, 'Lavori', "
                   "'P-7')") &&
            c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Email, Telefono, Note, PEC) VALUES "
                   "('C0000001', 'Studio <Alfa> & C.', 'alfa@esempio.it', '02 123', 'cliente storico', "
                   "'alfa@pec.it')") &&
            c.exec(
                "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                "IDSettore, "
                "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDPratica, IDContatto, Oggetto, "
                "MittenteDestinatario, Comune, Provincia, Nazione, Note, Email) VALUES "
                "(1, 41, '2026-03-05 00:00:00', 2, 2, 1, 1, 2, 12, 'C0000001', 'Fattura <b>marzo</b> & co', "
                "'Studio Alfa', 'Milano', 'MI', 'Italia', NULL, '  ')") &&
            c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, Oggetto) VALUES (2, 42, 'Senza "
                   "nulla')") &&
            c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                   "IDSettore, "
                   "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto, Note) VALUES "
                   "(3, 43, '2026-03-09 00:00:00', 1, 1, 1, 1, 1, 'Terzo', '')") &&
            c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario, Comune, CAP) "
                   "VALUES (1, 'Beta srl', 'Roma', '00100'), (1, 'Gamma spa', 'Pisa', '')") &&
            c.exec(
                "INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente, IDUtenteSegnalante, Letto, "
                "DataOraSegnalazione, DataLettura) VALUES (1, 2, 1, 1, '2026-03-06 10:00:00', "
                "'2026-03-07 00:00:00'), (1, 1, 2, 0, '2026-03-05 09:30:00', NULL)");
    }
};

// Writes the bytes to a temporary file and reads them back piece by piece through LettoreModello.
// An empty return means success, so a caller can compare it with QString(). Pieces are appended to
// the list, which is not cleared first.
QString leggiPezzi(const QByteArray &contenuto, QStringList *pezzi) {
    QTemporaryDir d;
    const QString p = d.filePath("t.htm");
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(contenuto);
    // The file is closed before the reader opens it by path; bytes still in QFile's buffer would
    // otherwise be missing from what is read.
    f.close();
    LettoreModello l;
    if (!l.apri(p))
        return QStringLiteral("not opened");
    QString pezzo;
    // The first false ends the reading, and whatever pezzo holds then is not added. An empty file
    // must therefore give true once, since pezzi_data expects one piece of length 0 for it.
    while (l.prossimoPezzo(&pezzo))
        *pezzi << pezzo;
    return {};
}

// Writes the given entries into a new archive, replacing one already at that path, and returns
// false when the archive cannot be opened or written out. The entries keep the order of the list,
// which matters for odt, where the mimetype entry has to come first.
bool scriviZip(const QString &path, const QList<QPair<QByteArray, QByteArray>> &voci) {
    int e = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &e);
    if (!z)
        return false;
    for (const auto &v : voci) {
        // The last argument 0 leaves the bytes with the caller: libzip neither copies nor frees
        // them and reads them only in zip_close. The list passed in must stay alive and unchanged
        // until then, which the reference parameter gives for the length of the call.
        zip_source_t *s = zip_source_buffer(z, v.second.constData(), v.second.size(), 0);
        const zip_int64_t i = zip_file_add(z, v.first.constData(), s, ZIP_FL_OVERWRITE);
        // Entries are stored without compression. The OpenDocument package format asks this of the
        // mimetype entry, and the others can do without it just as well.
        zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
    // Only zip_close reads the sources and writes the archive to disk, so its result decides
    // whether the file exists.
    return zip_close(z) == 0;
}

using Valori = QMap<QString, QString>;

// Sets three fields and leaves the others at their defaults, so a test that passes just an
// identifier shows what is taken from the database row.
CampiFinestraProtocollo campi(const QString &id, const QString &email = {}, const QString &contatto = {}) {
    CampiFinestraProtocollo c;
    c.IDProtocollo = id;
    c.Email = email;
    c.IDContatto = contatto;
    return c;
}

// Builds the part of the input that does not come from the entry: office name, barcode option and
// document paths.
ContestoModello contesto(const QString &ufficio, bool barre, const QStringList &documenti = {}) {
    ContestoModello c;
    c.nomeUfficio = ufficio;
    c.codiceBarre = barre;
    c.documenti = documenti;
    return c;
}

} // namespace

// The tests share one database, built once and held in m_r. Their expected counts and texts rest
// on the rows of Registro, so a row added there can change the totals in unitaRegistro and the
// T054 count in segnalibri.
class TstEntryTemplates : public QObject {
    Q_OBJECT
    std::unique_ptr<Registro> m_r;

private slots:
    // Qt Test runs this before the first test. When the check fails the tests are skipped, so a
    // broken fixture shows as one failure here instead of many further on.
    void initTestCase() {
        m_r = std::make_unique<Registro>();
        QVERIFY(m_r->ok);
    }
    void cleanupTestCase() { m_r.reset(); }

    void valoriFinestra_data();
    void valoriFinestra();
    void codiceBarre_data();
    void codiceBarre();
    void segnapostiSostituiti();
    void oggettoComeDigitato_data();
    void oggettoComeDigitato();
    void pezzi_data();
    void pezzi();
    void margini_data();
    void margini();
    void segnalibri();
    void segnalibriRiempiti_data();
    void segnalibriRiempiti();
    void unitaRegistro();
    void sorgenteRegistro();
};

// The expected map names just the keys a row cares about; other keys in the result are not
// compared. Row 1 has direction 2 and expects text 1336 for T002, while the Null direction of
// entry 2 expects text 1335.
void TstEntryTemplates::valoriFinestra_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("email");
    QTest::addColumn<Valori>("attesi");
    // The expected date goes through the same formatting function as the code under test, so the
    // test does not depend on one date format.
    const QString data = TestoDataBreve(QDate(2026, 3, 5));
    QTest::newRow("every lookup") << "1"
                                  << "  " // blanks: the contact's e-mail
                                  << Valori{{"T002", LeggiStringaLingua("1336")},
                                            {"T003", "41"},
                                            {"T004", "2026"},
                                            {"T005", data},
                                            {"T015", "Posta ordinaria"},
                                            {"T016", "Lettera"},
                                            {"T017", "mario"},
                                            {"T020", "mario"},
                                            {"T018", "Mario"},
                                            {"T021", "12"},
                                            {"T022", "Lavori"},
                                            {"T023", "P-7"},
                                            {"T026", "Ragioneria"},
                                            {"T027", "Conti"},
                                            {"T029", "alfa@esempio.it"},
                                            {"T030", "02 123"},
                                            {"T032", "alfa@pec.it"},
                                            {"T013", ""},
                                            {"T036", "cliente storico"},
                                            {"T035", "1"}};
    QTest::newRow("no lookups") << "2"
                                << " mia@posta.it "
                                << Valori{{"T002", LeggiStringaLingua("1335")},
                                          {"T005", ""},
                                          {"T015", ""},
                                          {"T017", ""},
                                          {"T021", ""},
                                          {"T022", ""},
                                          {"T026", ""},
                                          {"T029", "mia@posta.it"},
                                          {"T036", ""}};
}

// Fills the values for one entry and compares them with the row's map. The contact is passed for
// entry 1 alone, because the window fields, not the database row, carry it into the call.
void TstEntryTemplates::valoriFinestra() {
    QFETCH(QString, id);
    QFETCH(QString, email);
    QFETCH(Valori, attesi);
    CampiFinestraProtocollo c = campi(id, email, id == "1" ? "C0000001" : "");
    c.ProtTitolario = "2026/41";
    QMap<QString, QString> v;
    QString errore;
    QVERIFY2(ValoriModelloFinestra(m_r->c, c, contesto("Comune di Prova", false), &v, &errore),
             qPrintable(errore));
    // The default "<missing>" tells a key that is absent from one that is present and empty. An
    // expected "" therefore fails when the key was never set.
    for (auto it = attesi.cbegin(); it != attesi.cend(); ++it)
        QCOMPARE(v.value(it.key(), "<missing>"), it.value());
    // No date gives no year: its placeholder stays.
    QCOMPARE(v.contains("T004"), id == "1");
    QCOMPARE(v.value("T001"), QString("Comune di Prova"));
    // The classified number is given in the fields and must come out unchanged under T037.
    QCOMPARE(v.value("T037"), QString("2026/41"));
    // An absent key and an empty value both pass here, since value() gives an empty string for a
    // key that is not there.
    QCOMPARE(v.value("T040"), QString()); // barcode option off
    // The fixture has no entry 99, so the call must return false instead of giving a label with
    // empty values.
    QVERIFY(!ValoriModelloFinestra(m_r->c, campi("99"), contesto("", false), &v, &errore));
}

// An empty expected text stands for a refusal. Shorter identifiers are filled with zeros to eight
// digits between asterisks, so 12 becomes *00000012*; eight digits pass unchanged and nine no
// longer fit.
void TstEntryTemplates::codiceBarre_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("atteso");
    QTest::newRow("two digits") << "12"
                                << "*00000012*";
    QTest::newRow("eight") << "12345678"
                           << "*12345678*";
    QTest::newRow("nine: too long") << "123456789"
                                    << "";
}

void TstEntryTemplates::codiceBarre() {
    QFETCH(QString, id);
    QFETCH(QString, atteso);
    QString t;
    // The return value alone says whether the text is usable, so t is compared only for
    // identifiers that are accepted.
    QCOMPARE(TestoCodiceBarre(id, &t), !atteso.isEmpty());
    if (!atteso.isEmpty())
        QCOMPARE(t, "<font face='Free 3 of 9 Regular'>" + atteso + "</font>");
    // The label fails as a whole on an identifier too long for the barcode.
    QMap<QString, QString> v;
    if (atteso.isEmpty())
        QVERIFY(!ValoriModelloFinestra(m_r->c, campi(id), contesto("", true), &v));
}

// Exact, case-sensitive, every occurrence; values go into HTML as text (a
// subject holding markup prints as written, it does not become markup).
void TstEntryTemplates::segnapostiSostituiti() {
    // Uses entry 1 with the barcode on and three document paths, so that one text can exercise a
    // repeated key, a key in the wrong case, an unknown marker, the document list and the barcode.
    QMap<QString, QString> v;
    QVERIFY(ValoriModelloFinestra(m_r->c, campi("1", "", "C0000001"),
                                  contesto("", true, {"/a/uno.pdf", "/a/Sotto", "/a/due.eml"}), &v));
    // The subject's placeholder stands twice to show that both places are filled, and once in
    // lower case to show that this form stays. The bars split the result into sections 0 to 5 for
    // the checks below, which works as long as no value holds a bar itself.
    const QString oggetto = SegnapostoModello("T014");
    const QString t = oggetto + "|" + oggetto + "|" + oggetto.toLower() + "|[[T039]]|" +
                      SegnapostoModello("T042") + "|" + SegnapostoModello("T040");
    const QString r = SostituisciSegnaposti(t, ChiaviRicevuta(), v, true);
    const QString atteso = "Fattura &lt;b&gt;marzo&lt;/b&gt; &amp; co";
    QCOMPARE(r.section('|', 0, 0), atteso);
    QCOMPARE(r.section('|', 1, 1), atteso);
    QCOMPARE(r.section('|', 2, 2), oggetto.toLower());
    QCOMPARE(r.section('|', 3, 3), QString("[[T039]]"));
    // The paths shrink to their last part and are sorted without regard to case: due.eml, Sotto,
    // uno.pdf. A plain character sort would put Sotto first, since capitals come before small
    // letters.
    QCOMPARE(r.section('|', 4, 4), QString("due.eml, Sotto, uno.pdf"));
    // The barcode value keeps its font tag although the subject next to it is escaped. It is
    // markup made by the program, and escaping it would print the tag as text.
    QCOMPARE(r.section('|', 5, 5), QString("<font face='Free 3 of 9 Regular'>*00000001*</font>"));
    // The label has no document list; the receipt no registration time.
    QVERIFY(!ChiaviEtichetta().contains("T042"));
    QVERIFY(!ChiaviRicevuta().contains("T041"));
}

// A subject that holds placeholders of keys filled after it prints as typed
// on the label and on the receipt.
void TstEntryTemplates::oggettoComeDigitato_data() {
    QTest::addColumn<bool>("ricevuta");
    QTest::newRow("label") << false;
    QTest::newRow("receipt") << true;
}

// Replaces the subject of entry 3 by one holding two other placeholders, then fills a text with
// the key list of the label or of the receipt.
void TstEntryTemplates::oggettoComeDigitato() {
    QFETCH(bool, ricevuta);
    QMap<QString, QString> v;
    QVERIFY(ValoriModelloFinestra(m_r->c, campi("3"), contesto("", true), &v));
    const QString typed = "Rif. " + SegnapostoModello("T035") + " e " + SegnapostoModello("T040") + " <x>";
    // Overwrites T014 after the values are built, so the fixture needs no entry with such a
    // subject.
    v.insert("T014", typed);
    const QString t = SegnapostoModello("T014") + "|" + SegnapostoModello("T035");
    const QString r = SostituisciSegnaposti(t, ricevuta ? ChiaviRicevuta() : ChiaviEtichetta(), v, true);
    // T035 in the template becomes 3, the identifier of the entry, while the same placeholder
    // inside the subject stays. Filling key by key over the whole text would turn that one into 3
    // as well.
    QCOMPARE(r, typed.toHtmlEscaped() + "|3");
    // The font name would appear here if the T040 placeholder inside the subject had been filled
    // with the barcode.
    QVERIFY(!r.contains("Free 3 of 9"));
}

// Lengths count characters without line ends. Of 300 lines of 100, the first 201 make 20100 and
// the other 99 make 9900: at 200 lines, or 20000 characters, the piece still goes on, and the next
// line closes it. Lines are not cut in two.
void TstEntryTemplates::pezzi_data() {
    QTest::addColumn<QByteArray>("contenuto");
    QTest::addColumn<QList<int>>("lunghezze");
    QByteArray trecento;
    for (int i = 0; i < 300; ++i)
        trecento += QByteArray(100, 'a' + i % 26) + "\r\n";
    QTest::newRow("300 lines of 100") << trecento << QList<int>{20100, 9900};
    // The cut is 201 lines of 102 bytes, line ends included, so the file ends just where the first
    // piece closes. The reader must still give a last piece, which is empty.
    QTest::newRow("last line passes the limit")
        << QByteArray(trecento.left(201 * 102)) << QList<int>{20100, 0};
    QTest::newRow("empty file") << QByteArray() << QList<int>{0};
    // The eight letters remain once \n, \r\n and a lone \r are dropped, with nothing put in their
    // place.
    QTest::newRow("line ends of every kind") << QByteArray("ab\ncd\r\nef\rgh") << QList<int>{8};
}

// Compares the number of pieces and their lengths in one step, as a list.
void TstEntryTemplates::pezzi() {
    QFETCH(QByteArray, contenuto);
    QFETCH(QList<int>, lunghezze);
    QStringList pezzi;
    QCOMPARE(leggiPezzi(contenuto, &pezzi), QString());
    QList<int> l;
    for (const QString &p : pezzi)
        l << int(p.size());
    QCOMPARE(l, lunghezze);
    // The lengths alone could hide a line end kept in place of a lost letter, so the joined text
    // is searched for both characters.
    QVERIFY(!pezzi.join("").contains('\n') && !pezzi.join("").contains('\r'));
}

// A text that is empty or not a number gives margin 0. The two halves tell the rounding apart:
// rounding half up would make 2.5 into 3, where 2 is expected, while 3.5 gives 4 either way.
void TstEntryTemplates::margini_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<int>("mm");
    QTest::newRow("whole") << "12" << 12;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("no number") << "dieci" << 0;
    QTest::newRow("half to even, down") << "2.5" << 2;
    QTest::newRow("half to even, up") << "3.5" << 4;
}

void TstEntryTemplates::margini() {
    QFETCH(QString, testo);
    QFETCH(int, mm);
    QCOMPARE(MargineEtichetta(testo), mm);
}

// The fields are filled by hand as the document window would hold them, and they differ from the
// row of entry 2, which has no date and no type. The values must follow the fields.
void TstEntryTemplates::segnalibri() {
    CampiDocumentoProtocollo d;
    d.IDProtocollo = "2";
    d.NumProtocollo = "42";
    d.DataProtocollo = TestoDataBreve(QDate(2026, 3, 5));
    d.TipoDocumento = "Lettera";
    d.Email = "  ";
    d.destinatariVisibili = true;
    d.destinatari = {{"Studio Alfa", "Via Verdi 3", "20121", "Milano", "MI"},
                     {"Beta", "", "", "Milano", ""},
                     {"Gamma", " ", "", "", "MI"}};
    const QMap<QString, QString> v = ValoriSegnalibriProtocollo(m_r->c, d);
    // The count includes T052, which is there only because the recipients list is shown and not
    // empty.
    QCOMPARE(v.size(), 34);
    // An entry without a case file.
    QCOMPARE(v.value("T021"), QString());
    // Number and title of a missing case file are not simply left out here: T022 keeps its fixed "
    // - 0".
    QCOMPARE(v.value("T022"), QString(" - 0"));
    QCOMPARE(v.value("T023"), QString());
    QCOMPARE(v.value("T003"), QString("42"));
    // These bookmarks fill the identifier to two digits, so 2 gives *02*, unlike the eight digits
    // of TestoCodiceBarre.
    QCOMPARE(v.value("T040"), QString("*02*"));
    // Blanks stay as typed, while ValoriModelloFinestra trims the e-mail and falls back on the
    // contact's.
    QCOMPARE(v.value("T029"), QString("  "));
    QCOMPARE(v.value("T054"), QString("2")); // entry 1 is a letter of the same year
    const QChar cr(13);
    // Recipients are parted by an empty line, and a street that is empty or blank gives no line.
    // The town line always begins with postcode and blank, so Beta without postcode gives "
    // Milano", and Gamma with just a province gives " (MI)".
    QCOMPARE(v.value("T052"), QString("Studio Alfa") + cr + "Via Verdi 3" + cr + "20121 Milano (MI)" + cr +
                                  cr + "Beta" + cr + " Milano" + cr + cr + "Gamma" + cr + " (MI)" + cr);
    // A shown but empty recipients list leaves the bookmark alone.
    d.destinatari.clear();
    QVERIFY(!ValoriSegnalibriProtocollo(m_r->c, d).contains("T052"));
}

void TstEntryTemplates::segnalibriRiempiti_data() {
    QTest::addColumn<QString>("estensione");
    QTest::newRow("docx") << "docx";
    QTest::newRow("odt") << "odt";
}

// Every bookmark of a document made from the template holds its value.
void TstEntryTemplates::segnalibriRiempiti() {
    // Builds a small document with one bookmark per value, fills it and reads it back, so writer
    // and reader are checked together for both formats.
    QFETCH(QString, estensione);
    CampiDocumentoProtocollo d;
    d.IDProtocollo = "1";
    d.NumProtocollo = "41";
    d.ProtTitolario = "III/2/41";
    d.DataProtocollo = TestoDataBreve(QDate(2026, 3, 5));
    // Markup characters in the subject must survive the way into the XML and back.
    d.Oggetto = "Fattura <b> & co";
    d.MittenteDestinatario = "Studio Alfa";
    d.IDContatto = "C0000001";
    d.Settore = "Ragioneria";
    const QMap<QString, QString> valori = ValoriSegnalibriProtocollo(m_r->c, d);
    QByteArray corpo;
    int n = 0;
    // n moves on with the iterator and gives each bookmark its own number. In docx the end mark is
    // tied to its start by this number, not by the name.
    for (auto it = valori.cbegin(); it != valori.cend(); ++it, ++n) {
        // Documents carry the bookmark name from the language texts, not the T key, so names
        // follow the language in use.
        const QByteArray nome = LeggiStringaLingua(it.key()).toUtf8();
        // Each bookmark encloses an x, which must be gone after filling. In odt start and end are
        // paired by name, so the name is written twice.
        corpo += estensione == "docx"
                     ? "<w:p><w:bookmarkStart w:id=\"" + QByteArray::number(n) + "\" w:name=\"" + nome +
                           "\"/><w:r><w:t>x</w:t></w:r><w:bookmarkEnd w:id=\"" + QByteArray::number(n) +
                           "\"/></w:p>"
                     : "<text:p><text:bookmark-start text:name=\"" + nome +
                           "\"/>x<text:bookmark-end text:name=\"" + nome + "\"/></text:p>";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("lettera." + estensione);
    if (estensione == "docx")
        QVERIFY(scriviZip(path, {{"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
                                 {"word/document.xml",
                                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://"
                                  "schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                                      corpo + "</w:body></w:document>"}}));
    else
        QVERIFY(scriviZip(
            path,
            {{"mimetype", "application/vnd.oasis.opendocument.text"},
             {"content.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                             "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                             "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
                             "<office:text>" +
                                 corpo + "</office:text></office:body></office:document-content>"}}));
    // RiempiSegnalibri looks values up by bookmark name, so the map is turned from T keys to the
    // same names the document was built with.
    QMap<QString, QString> perNome;
    for (auto it = valori.cbegin(); it != valori.cend(); ++it)
        perNome.insert(LeggiStringaLingua(it.key()), it.value());
    QString errore;
    QVERIFY2(RiempiSegnalibri(path, perNome, &errore), qPrintable(errore));
    bool ok = false;
    const auto letti = LeggiSegnalibri(path, &ok);
    QVERIFY(ok);
    QCOMPARE(letti.size(), 34);
    for (const auto &s : letti) {
        QString atteso = perNome.value(s.first);
        atteso.replace(QChar(13), QString()); // a paragraph break reads back as none
        // Breaks are taken out on both sides, \n from the text read and character 13 from the
        // expected one. The comparison thus covers the words of a value, not where its lines
        // break.
        QCOMPARE(QString(s.second).remove('\n'), atteso);
    }
    // The classified number takes the place of the plain 41 when it is given; in segnalibri, where
    // it is left unset, T003 holds the plain 42.
    QCOMPARE(perNome.value(LeggiStringaLingua("T003")), QString("III/2/41"));
}

// Prints the register without a filter, with notes and in ascending order. Two of the three
// entries come out: entry 1, known by its Null note, then entry 3, with its empty note.
void TstEntryTemplates::unitaRegistro() {
    vlt::db::SqlCondition q;
    QVERIFY(QueryRegistro(m_r->c.dialect(), {}, {}, &q));
    OpzioniStampaRegistro o;
    o.tipo = TipoStampaRegistro::Notifiche;
    o.conNote = true;
    o.crescente = true;
    SorgenteStampaRegistro s(m_r->c, q, o);
    QVERIFY(s.apri());
    QCOMPARE(s.totale(), 2);
    QString primo, secondo, niente;
    QVERIFY(s.prossimaUnita(&primo));
    QVERIFY(s.prossimaUnita(&secondo));
    // A further call after the last unit must return false, which is how a print knows it has
    // finished.
    QVERIFY(!s.prossimaUnita(&niente));
    // The main contact, then each further one ruled off above.
    QVERIFY(
        primo.contains("Studio Alfa<br><br> Milano (MI) Italia</td></tr><tr><td class='BordoSup'>Beta srl"));
    // Missing parts leave their blanks: one before Pisa for the empty postcode, two after it for
    // province and nation.
    QVERIFY(primo.contains("<td class='BordoSup'>Gamma spa<br><br> Pisa  "));
    QVERIFY(primo.contains("Fattura &lt;b&gt;marzo&lt;/b&gt; &amp; co"));
    QVERIFY(primo.contains("<td class='BordoDXInf' valign='top'>&nbsp;</td>")); // Null note
    QVERIFY(secondo.contains("<td class='BordoDXInf' valign='top'></td>"));     // empty note
    // Notifications oldest first; unread shows its word alone.
    const int unread = primo.indexOf("<td>" + LeggiStringaLingua("0504") + "</td>");
    const int read =
        primo.indexOf(LeggiStringaLingua("0503") + " " + TestoDataBreve(QDate(2026, 3, 7)) + "</td>");
    // indexOf gives -1 for a text that is not there, so this also proves that both were found. The
    // unread one is from 5 March and the read one from 6 March, against the order of insertion.
    QVERIFY(unread > 0 && read > unread);
    // Entry 3 has no notifications, so its last cell holds a hard blank.
    QVERIFY(secondo.contains(">&nbsp;</td>\r\n</tr>"));
    // The sector column only in the register list, only when asked.
    o.tipo = TipoStampaRegistro::Protocolli;
    o.colonnaSettore = true;
    QVERIFY(StileStampaRegistro(o).intestazionePagina.contains(LeggiStringaLingua("0633")));
    o.tipo = TipoStampaRegistro::Distinta;
    // colonnaSettore is still true here, so the missing sector heading comes from the print type,
    // not from the option.
    const StileReport d = StileStampaRegistro(o);
    QVERIFY(!d.intestazionePagina.contains(LeggiStringaLingua("0633")));
    QVERIFY(d.intestazionePagina.contains("width='1200'"));
    QVERIFY(d.intestazionePagina.contains(LeggiStringaLingua("1868")));
}

// The dispatch list's images are addressed as file URLs, encoded; an entry
// found through one further recipient prints with all of them.
void TstEntryTemplates::sorgenteRegistro() {
    {
        vlt::db::SqlCondition q;
        FiltroProtocolli f;
        // Gamma appears just among the further recipients of entry 1, not in the entry's own row.
        // The filter must pick the whole entry and count it once, so Beta srl is printed too.
        f.Testo = "Gamma";
        QVERIFY(QueryRegistro(m_r->c.dialect(), f, {}, &q));
        SorgenteStampaRegistro s(m_r->c, q, {});
        QVERIFY(s.apri());
        QCOMPARE(s.totale(), 1);
        QString u;
        QVERIFY(s.prossimaUnita(&u));
        QVERIFY(u.contains("Beta srl") && u.contains("Gamma spa"));
    }
    vlt::db::SqlCondition q;
    FiltroProtocolli f;
    // Number 43 belongs to entry 3, which makes the unit's content known.
    f.NumProtocollo = "43";
    QVERIFY(QueryRegistro(m_r->c.dialect(), f, {}, &q));
    OpzioniStampaRegistro o;
    o.tipo = TipoStampaRegistro::Distinta;
    // The path holds blanks and an accented letter so that the encoding shows: a blank becomes
    // %20, and à, two bytes in UTF-8, becomes %C3%A0. The slashes stay as they are.
    o.cartellaProgramma = "/opt/uffici e prove/à";
    SorgenteStampaRegistro s(m_r->c, q, o);
    QVERIFY(s.apri());
    QCOMPARE(s.totale(), 1);
    QString u;
    QVERIFY(s.prossimaUnita(&u));
    QVERIFY(u.contains("<b>43</b>"));
    QVERIFY(u.contains("src='file:///opt/uffici%20e%20prove/%C3%A0/blank.gif' width='360' height='100'"));
}

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TstEntryTemplates)
#include "tst_entry_templates.moc"
