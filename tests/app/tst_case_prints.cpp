// The case prints as the user gets them, printed to PDF files: the label
// (its barcode read back from the picture), the detail sheet with every
// linked entry, and the case list over the list's statement; typed text
// (quotes, markup, ampersands, other scripts) printed as typed.

#include "DatabaseDelProgramma.h"
#include "PdfDiProva.h"
#include "app/cases/ReportPratica.h"
#include "app/cases/frmOpzioniStampaPratica.h"
#include "app/print/CaratteriProgramma.h"
#include "app/print/StampantePredefinita.h"
#include "app/print/frmStampaReport.h"
#include "controls/html-report/Quorvel_ML.h"
#include "core/cases/Pratiche.h"
#include "core/print/FontCodiceABarre.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QFontDatabase>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

using namespace vlt::print;

namespace {

// The last part looks like one of a template's own fields. It has to print as these characters and
// not be replaced by the number 7.
const QString kOstile = QStringLiteral("l'atto \"Ω\" <b>東京</b> & Città [[NumeroPratica]]");

// Case 7 with a contact and forty linked entries (one with a hostile
// subject), one entry without a sector (never listed), and forty-five more
// cases for the list; user 1 prints barcodes.
struct Pratiche : DatabaseDelProgramma {
    // Extends the chain of ok begun by the base class: a failed statement stops the loops and all
    // later inserts, and initTestCase checks the result once.
    Pratiche() {
        ok =
            ok &&
            c.exec("UPDATE Utenti SET StampaCodBarre = ?, MargineSuperioreEtichetta = '5' WHERE IDUtente = 1",
                   {true}) &&
            c.exec(
                "INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Indirizzo, Comune, CAP, Provincia, "
                "Telefono, Email) VALUES ('C1', ?, 'Anna & Co', 'Via <Roma> 1', 'Milano', '20100', 'MI', "
                "'02 1234', 'a&b@esempio.it')",
                {QStringLiteral("Ditta \"Ω\" <i>srl</i>")}) &&
            c.exec(
                "INSERT INTO Pratiche (IDPratica, Titolo, Descrizione, DataApertura, IDUtente, IDContatto) "
                "VALUES (7, ?, ?, '2026-03-01 00:00:00', 1, 'C1')",
                {kOstile, QStringLiteral("prima riga <x>\r\nseconda & ultima")});
        // Numbers run from 101 to 140, alternating the two directions, and every third entry has
        // no cost, so the sheet also meets empty amounts. Subjects are padded to two digits:
        // looking for 'Voce-01' cannot be satisfied by 'Voce-10', as 'Voce-1' would be.
        for (int i = 1; ok && i <= 40; ++i)
            ok = c.exec(
                "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto, "
                "MittenteDestinatario, Comune, IDPratica, Costo) VALUES (?, ?, '2026-03-02 00:00:00', ?, "
                "1, 1, 1, 1, ?, 'Ditta', 'Pavia', 7, ?)",
                {i, 100 + i, i % 2 ? 1 : 2,
                 i == 40 ? kOstile : QStringLiteral("Voce-%1").arg(i, 2, 10, QLatin1Char('0')),
                 i % 3 ? QVariant(1.5) : QVariant()});
        // Linked to case 7 like the others but with IDSettore left out, so that dettaglio() can
        // check it is missing from the sheet.
        ok = ok &&
             c.exec(
                 "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, IDTipoCorrispondenza, "
                 "IDTipoDocumento, IDUtente, Oggetto, IDPratica) VALUES (41, 141, '2026-03-02 00:00:00', 1, "
                 "1, 1, 'Senza settore', 7)");
        // Numbers 100 to 144 all have three digits, so no title is the beginning of another when
        // the printed text is searched.
        for (int i = 100; ok && i < 145; ++i)
            ok = c.exec("INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, IDUtente) VALUES (?, ?, "
                        "'2026-04-01 00:00:00', 1)",
                        {i, QStringLiteral("Elenco-%1").arg(i)});
        Stato().IDUtenteCorrente = 1;
    }
    // Stato() is global, so the signed-in user is taken back when the data go.
    ~Pratiche() { Stato().IDUtenteCorrente = 0; }
};

} // namespace

// Unlike a test with data of its own, all tests here share one database and one report window,
// made in initTestCase. A test that adds rows has to remove them, or a later list would print them
// too.
class TstCasePrints : public QObject {
    Q_OBJECT
    std::unique_ptr<Pratiche> m_p;
    // Declared before the report, which is built on it, so that it is also destroyed after it.
    std::unique_ptr<StampantePredefinita> m_stampanti;
    std::unique_ptr<frmStampaReport> m_report;
    QTemporaryDir m_out;
    // Where the next print goes. The printer hook reads it at each print, so stampaSu() must be
    // called first.
    QString m_pdf;

    // Also deletes an earlier file of that name: a PDF found after a print then comes from that
    // print, and a missing one shows that nothing was printed.
    void stampaSu(const QString &nome) {
        m_pdf = m_out.filePath(nome);
        QFile::remove(m_pdf);
    }
    // A request for direct printing with barcodes on. The office name carries markup and an
    // ampersand, so it is subject to the same rule as the typed text.
    RichiestaStampaPratica richiesta(int id) const {
        RichiestaStampaPratica r;
        r.IDPratica = id;
        r.IDUtente = 1;
        r.anteprima = false;
        r.cartellaProgramma = CartellaProgramma();
        r.contesto.nomeUfficio = QStringLiteral("Comune di <Prova> & C.");
        r.contesto.codiceBarre = true;
        return r;
    }

private slots:
    void initTestCase() {
        // A QSKIP in initTestCase skips every test of the class, so without these tools the run is
        // reported as skipped and not as failed.
        for (const char *t : {"qpdf", "pdftotext", "pdftoppm", "zbarimg"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(t)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is missing: scripts/veltrona.sh installs it").arg(t)));
        QVERIFY(CaricaCaratteriProgramma(CartellaProgramma()) > 0);
        m_p = std::make_unique<Pratiche>();
        QVERIFY(m_p->ok);
        // Offers a single made-up printer that is also the chosen one, so the tests do not depend
        // on the printers of the machine.
        m_stampanti = std::make_unique<StampantePredefinita>([] { return QStringList{"Ufficio"}; },
                                                             QStringLiteral("Ufficio"));
        m_report = std::make_unique<frmStampaReport>(*m_stampanti);
        // Turns each print into an A4 PDF just before it starts. It captures the test object and
        // not the path, so one hook serves all tests.
        m_report->Quorvel1->setPreparaStampante([this](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(m_pdf);
            p.setPageSize(QPageSize(QPageSize::A4));
        });
    }
    void cleanupTestCase() {
        // The report window goes before the data and the application's end, not left to the
        // destruction of the members.
        m_report.reset();
        m_p.reset();
    }
    void etichetta();
    void dettaglio();
    void lista();
    void nienteDaStampare();
    void scelta_data();
    void scelta();
};

// The label's barcode reads back as the case number filled to 8 digits.
void TstCasePrints::etichetta() {
    vlt::dialogs::Script s;
    stampaSu("etichetta.pdf");
    QVERIFY(StampaEtichettaPratica(m_p->c, *m_report, richiesta(7)));
    QCOMPARE(s.texts(), QStringList());
    const QString testo = pdfControllato(m_pdf).testo;
    QVERIFY2(testo.contains(kOstile), qPrintable(testo));
    QVERIFY2(testo.contains("Comune di <Prova> & C."), qPrintable(testo));
    const QString png = m_out.filePath("etichetta");
    int codice = -1;
    // pdftoppm adds '.png' to the name itself, and -singlefile keeps it from adding a page number;
    // hence the name without extension here and with it in the next call.
    esegui("pdftoppm", {"-r", "200", "-png", "-singlefile", m_pdf, png}, &codice);
    QCOMPARE(codice, 0);
    // --raw prints the bare content without the name of the code type, so after trimming the line
    // end the comparison is with the digits alone: case 7 gives 00000007.
    QCOMPARE(esegui("zbarimg", {"-q", "--raw", "-Scode39.enable", png + ".png"}, &codice).trimmed(),
             QStringLiteral("00000007"));
}

// Every linked entry is on the sheet (none is lost past a row cap), the
// entry without a sector is not, and typed text prints as typed.
void TstCasePrints::dettaglio() {
    vlt::dialogs::Script s;
    stampaSu("dettaglio.pdf");
    RichiestaStampaPratica r = richiesta(7);
    // Given in one order and expected in another: the sheet must read 'a & <b>.pdf, Sub'.
    r.contesto.documenti = {QStringLiteral("Sub"), QStringLiteral("a & <b>.pdf")};
    QVERIFY(StampaDettaglioPratica(m_p->c, *m_report, r));
    QCOMPARE(s.texts(), QStringList());
    const QString testo = pdfControllato(m_pdf).testo;
    QVERIFY2(!testo.isEmpty(), "the PDF fails qpdf --check");
    // Stops at 39 because the fortieth entry has the hostile subject, which is counted below.
    for (int i = 1; i < 40; ++i)
        QVERIFY2(testo.contains(QStringLiteral("Voce-%1").arg(i, 2, 10, QLatin1Char('0'))),
                 qPrintable(testo));
    QCOMPARE(testo.count(kOstile), 2); // the title and the fortieth entry
    QVERIFY(!testo.contains("Senza settore"));
    // These lines are put together from several fields, such as street, postcode, town and
    // province. The description's line break is expected as a space in the extracted text.
    for (const char *t : {"Ditta \"Ω\" <i>srl</i> Anna & Co", "Via <Roma> 1, 20100 Milano MI",
                          "a&b@esempio.it", "a & <b>.pdf, Sub", "prima riga <x> seconda & ultima"})
        QVERIFY2(testo.contains(QString::fromUtf8(t)), qPrintable(testo));
}

// The list over the list's statement: every case, typed text as typed.
void TstCasePrints::lista() {
    vlt::dialogs::Script s;
    stampaSu("lista.pdf");
    RichiestaListaPratiche r;
    // No restriction is passed, so the statement covers case 7 and all forty-five others.
    r.query = SelectListaPratiche(m_p->c.dialect(), {}, {}, true);
    r.anteprima = false;
    r.conStorico = true;
    QVERIFY(StampaListaPratiche(m_p->c, *m_report, r));
    QCOMPARE(s.texts(), QStringList());
    const QString testo = pdfControllato(m_pdf).testo;
    QVERIFY2(!testo.isEmpty(), "the PDF fails qpdf --check");
    for (int i = 100; i < 145; ++i)
        QVERIFY2(testo.contains(QStringLiteral("Elenco-%1").arg(i)), qPrintable(testo));
    // The title's narrow column wraps it: each piece as typed.
    for (const QString &pezzo : {QStringLiteral("l'atto \"Ω\" <b>東京</b>"), QStringLiteral("& Città"),
                                 QStringLiteral("[[NumeroPratica]]"), QStringLiteral("seconda & ultima")})
        QVERIFY2(testo.contains(pezzo), qPrintable(testo));
}

// A case that is not there, an empty list, a number too long for the
// barcode: the message, no report.
void TstCasePrints::nienteDaStampare() {
    vlt::dialogs::Script s;
    stampaSu("niente.pdf");
    QVERIFY(!StampaDettaglioPratica(m_p->c, *m_report, richiesta(999)));
    QCOMPARE(s.texts(), QStringList({LeggiStringaLingua("0658")}));
    RichiestaListaPratiche r;
    r.query =
        SelectListaPratiche(m_p->c.dialect(), {}, {QStringLiteral("Pratiche.IDPratica = ?"), {-5}}, true);
    QVERIFY(!StampaListaPratiche(m_p->c, *m_report, r));
    QCOMPARE(s.texts().size(), 2);
    // Nine digits, one more than the eight the label's barcode is filled to. The case exists, so
    // the refusal comes from its length and not from a failed lookup.
    QVERIFY(m_p->c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (123456789, 'lungo')"));
    QVERIFY(!StampaEtichettaPratica(m_p->c, *m_report, richiesta(123456789)));
    // Said in the clerk's words, not as a routine's error report.
    QCOMPARE(s.texts().last(), AvvisoCodiceBarre(QStringLiteral("123456789")));
    QCOMPARE(s.shown().last().icon, int(vlt::dialogs::Exclamation));
    // Checked after all three attempts: none of them reached the printer. It relies on stampaSu()
    // having removed any earlier file.
    QVERIFY(!QFile::exists(m_pdf));
    QVERIFY(m_p->c.exec("DELETE FROM Pratiche WHERE IDPratica = 123456789"));
}

void TstCasePrints::scelta_data() {
    // The 'stampa' column is the signal's enum value as a number: 0 label, 1 list, 2 list with
    // history, 3 detail.
    QTest::addColumn<QString>("pulsante");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<int>("stampa"); // -1: none
    QTest::addColumn<bool>("anteprima");
    QTest::addColumn<bool>("chiuso");
    QTest::newRow("label preview") << "pctAnteprimaEtichetta"
                                   << "7" << 0 << true << true;
    QTest::newRow("label, no case") << "pctStampaEtichetta"
                                    << "" << -1 << false << true;
    QTest::newRow("list") << "pctStampaListaPratiche"
                          << "" << 1 << false << false;
    QTest::newRow("list with history") << "pctAnteprimaListaPraticheConStorico"
                                       << "" << 2 << true << false;
    QTest::newRow("detail") << "pctStampaDettagliPratica"
                            << "7" << 3 << false << false;
    // A number made only of a space counts as no case.
    QTest::newRow("detail, no case") << "pctAnteprimaDettagliPratica"
                                     << " " << -1 << true << false;
}

// Each button hides the chooser and hands its print on when it can print;
// only the label closes it.
void TstCasePrints::scelta() {
    QFETCH(QString, pulsante);
    QFETCH(QString, numero);
    QFETCH(int, stampa);
    QFETCH(bool, anteprima);
    QFETCH(bool, chiuso);
    frmOpzioniStampaPratica d;
    d.setNumeroPratica(numero);
    // Every emission is recorded, so a click that handed on its print twice would fail the
    // comparison as well.
    QList<QPair<int, bool>> scelte;
    connect(&d, &frmOpzioniStampaPratica::StampaScelta, this, [&](frmOpzioniStampaPratica::Stampa s, bool a) {
        scelte.append({int(s), a});
    });
    // Hiding does not tell whether the dialog was closed, since each button hides it. finished()
    // does: its result is 0 or more, while -1 remains if it never came.
    int finito = -1;
    connect(&d, &QDialog::finished, this, [&](int r) { finito = r; });
    // A dialog never shown is hidden anyway, so without this the isHidden() check would prove
    // nothing.
    d.show();
    QVERIFY(d.pulsante(pulsante));
    d.pulsante(pulsante)->click();
    QVERIFY(d.isHidden());
    const QList<QPair<int, bool>> attese =
        stampa < 0 ? QList<QPair<int, bool>>() : QList<QPair<int, bool>>({{stampa, anteprima}});
    QCOMPARE(scelte, attese);
    QCOMPARE(finito >= 0, chiuso);
}

QTEST_MAIN(TstCasePrints)
#include "tst_case_prints.moc"
