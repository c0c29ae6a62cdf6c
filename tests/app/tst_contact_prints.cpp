// The contact's small prints from the contacts window, printed to PDF files
// and read back: the card, the label and the envelope at their sizes with the
// address where the layout puts it, the runs over the contacts list (one file,
// a page a row, the page shown when the list is paged), the printer each
// print goes to, the previews, and the missing barcode font notice.

#include "PdfDiProva.h"
#include "TestDatabase.h"
#include "TestWorld.h"
#include "app/common/FinestraModale.h"
#include "app/contacts/StampeContatti.h"
#include "app/contacts/frmAnagrafica.h"
#include "app/contacts/frmOpzioniStampa.h"
#include "app/print/StampantePredefinita.h"
#include "app/print/frmFontNonIstallato.h"
#include "app/print/frmStampaModulo.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"
#include "platform/shell/Shell.h"

#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>

using namespace vlt;

namespace {

// One word as pdftotext reports it. The text is kept as it stands between the tags, with entities
// left undecoded, so a print with an ampersand would have to be compared with its escaped form.
struct Parola {
    QString testo;
    QRectF pt; // points from the page's top left
    // Counted from zero: leggiPdf gives a word the number of pages finished before its own.
    int pagina = 0;
};

// What a test can ask of a printed file. When valido is false qpdf refused the file and the other
// fields keep their defaults: no pages, no words.
struct Pdf {
    bool valido = false;
    int pagine = 0;
    // Each page read overwrites it, so in a run of many pages this is the size of the last one.
    QSizeF pagina; // points
    // The words of all pages in one list, in pdftotext's order. The pointers given by parola()
    // point into it, so the Pdf must outlive them and the list must not change meanwhile.
    QList<Parola> parole;
    // The words of one page, in reading order, joined by spaces and per line.
    QStringList righe(int pagina) const {
        QStringList out;
        double y = -1;
        for (const Parola &p : parole) {
            if (p.pagina != pagina)
                continue;
            // A word joins the current line when its top is within one point of the line's first
            // word: tops at 11.3 and 11.9 make one line, one at 21 opens the next. The line's y is
            // not moved by later words, so the tolerance cannot creep down the page.
            if (out.isEmpty() || std::abs(p.pt.top() - y) > 1) {
                out << p.testo;
                y = p.pt.top();
            } else {
                out.last() += QLatin1Char(' ') + p.testo;
            }
        }
        return out;
    }
    // Finds the first word of the page that equals the text exactly, null when there is none.
    // Words are split at blanks, so a search for "Via" finds the street line and one for "Via
    // Roma" finds nothing.
    const Parola *parola(const QString &t, int pagina = 0) const {
        for (const Parola &p : parole)
            if (p.pagina == pagina && p.testo == t)
                return &p;
        return nullptr;
    }
};

// qpdf --check, then poppler's page count, page size and words with their boxes.
Pdf leggiPdf(const QString &file) {
    Pdf pdf;
    // Starts as a failure, so a code that is not filled in counts as a refused file.
    int codice = -1;
    esegui(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}, &codice);
    if (codice != 0)
        return pdf;
    pdf.valido = true;
    // The dash sends the text to standard output, which is what the patterns below are run on.
    const QString html =
        esegui(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    // The patterns rely on the attribute order and the plain decimals that pdftotext writes with
    // -bbox. A change there shows up as a file with no pages or no words, while valido stays true.
    static const QRegularExpression pagina(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression parola(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    qsizetype dove = 0;
    for (auto m = pagina.globalMatch(html); m.hasNext();) {
        const auto p = m.next();
        pdf.pagina = QSizeF(p.captured(1).toDouble(), p.captured(2).toDouble());
        // The words are searched up to this page's closing tag, so those of the next page are not
        // counted with it.
        const qsizetype fine = html.indexOf(QStringLiteral("</page>"), p.capturedEnd());
        for (auto w = parola.globalMatch(html.mid(p.capturedEnd(), fine - p.capturedEnd())); w.hasNext();) {
            const auto x = w.next();
            // The box is built from its two opposite corners, and pdf.pagine has not been raised
            // yet, which makes the first page number zero.
            pdf.parole << Parola{x.captured(5),
                                 QRectF(QPointF(x.captured(1).toDouble(), x.captured(2).toDouble()),
                                        QPointF(x.captured(3).toDouble(), x.captured(4).toDouble())),
                                 pdf.pagine};
        }
        ++pdf.pagine;
        dove = fine;
    }
    Q_UNUSED(dove);
    return pdf;
}

// The window's prints go to that PDF file.
void alFile(frmAnagrafica &f, const QString &file) {
    // The file name is captured by value because the window calls the function later, when alFile
    // has returned. Returning true lets the job go on; false stands for a cancelled print dialog.
    // The flag that asks for the dialog is ignored here.
    f.UscitaStampa = [file](QPrinter &p, bool) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(file);
        return true;
    };
}

// A twip is a twentieth of a point: the card's box of 255, 225, 6195, 255 twips becomes 12.75,
// 11.25, 309.75, 12.75 points, the unit of the words' boxes.
QRectF inPunti(const QRect &twips) {
    return {twips.x() / 20.0, twips.y() / 20.0, twips.width() / 20.0, twips.height() / 20.0};
}

} // namespace

// Each data row gets a new database, a new window and its own PDF. The jobs are steered through
// two replaceable functions: the window's UscitaStampa, which redirects the printer to a file, and
// MostraFinestraModale, which stands in for the user in the modal windows.
class TstContactPrints : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void singlePrints_data();
    void singlePrints();
    void longNameIsCutAtTheEdge_data();
    void longNameIsCutAtTheEdge();
    void runs_data();
    void runs();
    void pagedListPrintsThePageShown();
    void chooserPrintsOnTheProgramsPrinter_data();
    void chooserPrintsOnTheProgramsPrinter();
    void previewPrintsWhatItShows();
    void printNotDoneIsTold_data();
    void printNotDoneIsTold();
    void fontNoticeOpensTheHelpPage();

private:
    std::unique_ptr<frmAnagrafica> finestra();
    void mostraContatto(frmAnagrafica &f, const QString &id);
    QString uscita(const QString &nome);

    QTemporaryDir m_lingua;
    std::unique_ptr<TestWorld> m_mondo;
    db::Connection m_conn;
    // Raised by each init and used in the database and PDF names, so a check that no file was
    // printed cannot meet the PDF of an earlier row.
    int m_caso = 0;
    // Built on two invented printer names with "Ufficio" as the starting one, so the expected
    // names do not depend on the printers of the machine.
    print::StampantePredefinita m_stampanti{[] {
                                                return QStringList{"Ufficio", "Etichette"};
                                            },
                                            QStringLiteral("Ufficio")};
    QStringList m_stampantiUsate; // the program's printer of each job
};

void TstContactPrints::initTestCase() {
    ImpostaCartellaProgramma(m_lingua.path()); // texts show as their keys
    m_mondo = std::make_unique<TestWorld>();
}

// Runs before each data row and puts back what rows share: the run state, the saved settings and
// the current printer live longer than a single window.
void TstContactPrints::init() {
    Stato().PermessiUtente = {};
    Stato().IDUtenteCorrente = 1;
    settings::DeleteSetting(kTitoloProgramma, QStringLiteral("Settings"));
    // The list's page mode is saved under this section. Left in place, the "False" stored by
    // runs() would decide how the list opens in a later row.
    settings::DeleteSetting(kTitoloProgramma, QStringLiteral("SorvaneClienti"));
    m_conn.close();
    // A failed check here makes Qt Test skip the row, so the tests can count on the database being
    // there.
    QVERIFY(CreaDatabaseDiProva(m_conn, m_mondo->file(QStringLiteral("db%1.sqlite").arg(++m_caso))));
    QVERIFY(m_conn.exec(
        "INSERT INTO Contatti (IDContatto, IDStatoGiuridico, RagioneSociale, Nome, Indirizzo, CAP, Frazione, "
        "Comune, Provincia, IDCountry, Telefono, Email, CodFiscale, PartIVA) VALUES ('C0000001', 1, 'Rossi', "
        "'Mario', 'Via Roma 12', '40037', 'Pontecchio', 'Sasso', 'BO', 1, '051 123', 'mario@rossi.it', "
        "'RSSMRA85T10A562S', '01234567890')"));
    m_stampantiUsate.clear();
    // The rows that cancel a label print end with "Etichette" as the current printer, so the start
    // on "Ufficio" has to be set again.
    m_stampanti.ImpostaStampantePredefinita(QStringLiteral("Ufficio"));
    m_stampanti.RipristinaESalva();
}

void TstContactPrints::cleanup() {
    m_conn.close();
}

// Opens the window as the tests need it: it works on the fixture's printers, so a test can read
// from m_stampanti which one a job chose. Rows and settings must be stored before this call for
// the list to open on them.
std::unique_ptr<frmAnagrafica> TstContactPrints::finestra() {
    auto f = std::make_unique<frmAnagrafica>(m_conn);
    f->setStampanti(m_stampanti);
    f->BarraNavigazioneAnagrafica->setMessaggioConfermaNuovoDisabilitato(true);
    f->resize(1000, 700);
    f->show();
    f->frmActivate();
    return f;
}

// A failed QCOMPARE returns from this helper and not from the test that called it: the test goes
// on, but is marked as failed.
void TstContactPrints::mostraContatto(frmAnagrafica &f, const QString &id) {
    f.BarraNavigazioneAnagrafica->MoveTo(id);
    QCOMPARE(f.Testo(frmAnagrafica::CasellaIDContatto), id);
}

// The window's prints go to this file; the printer the program chose is noted.
QString TstContactPrints::uscita(const QString &nome) {
    // The case number keeps rows apart: when the whole suite runs, the three single prints are the
    // first three cases and write single0-1.pdf, single1-2.pdf and single2-3.pdf.
    return m_mondo->file(QStringLiteral("%1-%2.pdf").arg(nome).arg(m_caso));
}

void TstContactPrints::singlePrints_data() {
    QTest::addColumn<int>("tipo"); // 0 card, 1 label, 2 envelope
    // Compared in points, at 25.4 mm and 72 points to the inch: the card's 118.3 mm must come out
    // as 335.3 points, give or take one.
    QTest::addColumn<QSizeF>("mm");
    QTest::addColumn<QRect>("casella"); // the first text box, twips
    QTest::addColumn<QStringList>("righe");
    // The numbers in the expected lines are text keys shown in place of words. "1276051 123" is
    // key 1276 directly followed by the phone 051 123, and "1280RSSMRA85T10A562S" is key 1280
    // followed by the tax code.
    QTest::newRow("card")
        << 0 << QSizeF(118.3, 58.5) << QRect(255, 225, 6195, 255)
        << QStringList{"Rossi Mario",    "Via Roma 12",          "40037 Pontecchio 1275 Sasso (BO) ITALY",
                       "1276051 123",    "0345: mario@rossi.it", "1280RSSMRA85T10A562S",
                       "128101234567890"};
    // The address prints carry the name in capitals, while the card keeps it as stored. The
    // contact's phone, e-mail and codes are not on them.
    QTest::newRow("label") << 1 << QSizeF(79.1, 33.3) << QRect(240, 180, 4215, 1590)
                           << QStringList{"ROSSI MARIO", "Via Roma 12",
                                          "40037 Pontecchio1275Sasso (BO) ITALY"};
    QTest::newRow("envelope") << 2 << QSizeF(169.9, 59.0) << QRect(4560, 1680, 4830, 1590)
                              << QStringList{"ROSSI MARIO", "Via Roma 12",
                                             "40037 Pontecchio1275Sasso (BO) ITALY"};
}

void TstContactPrints::singlePrints() {
    QFETCH(int, tipo);
    QFETCH(QSizeF, mm);
    QFETCH(QRect, casella);
    QFETCH(QStringList, righe);
    auto f = finestra();
    mostraContatto(*f, QStringLiteral("C0000001"));
    // An unsaved edit on the card is printed as shown.
    f->ImpostaTesto(frmAnagrafica::CasellaIndirizzo, QStringLiteral("Via Roma 12"));
    const QString file = uscita(QStringLiteral("single%1").arg(tipo));
    alFile(*f, file);
    // Type 0 is the card; the other two share the address print, whose second argument chooses the
    // envelope. The last argument is the preview, off here.
    const print::EsitoStampa esito =
        tipo == 0 ? StampaSchedaContatto(*f, false) : StampaIndirizzoContatto(*f, tipo == 2, false);
    QVERIFY2(esito.riuscita, qPrintable(esito.errore));
    const Pdf pdf = leggiPdf(file);
    QVERIFY(pdf.valido);
    QCOMPARE(pdf.pagine, 1);
    // The page is the window's size.
    QVERIFY2(std::abs(pdf.pagina.width() - mm.width() / 25.4 * 72) < 1 &&
                 std::abs(pdf.pagina.height() - mm.height() / 25.4 * 72) < 1,
             qPrintable(QStringLiteral("%1 x %2").arg(pdf.pagina.width()).arg(pdf.pagina.height())));
    // The lines are rebuilt from words, so empty lines do not appear in this comparison; the
    // distances further down are what checks them.
    QCOMPARE(pdf.righe(0), righe);
    // The first line starts at the box's top left corner.
    const QRectF box = inPunti(casella);
    // There is a first word: the comparison above would have ended the test on an empty page.
    const Parola *prima = &pdf.parole.first();
    // The text may start a little inside the box but not outside it. For the label, whose corner
    // is at 12 and 9 points, the left edge must fall between 11.5 and 15 and the top between 8.5
    // and 13.
    QVERIFY2(prima->pt.left() >= box.left() - 0.5 && prima->pt.left() < box.left() + 3,
             qPrintable(QString::number(prima->pt.left())));
    QVERIFY2(prima->pt.top() >= box.top() - 0.5 && prima->pt.top() < box.top() + 4,
             qPrintable(QString::number(prima->pt.top())));
    if (tipo != 0) {
        // Five lines in the one box: the town line two empty lines below the
        // street, all of them inside the box.
        const double riga = pdf.parola(QStringLiteral("Via"))->pt.top() - prima->pt.top();
        QVERIFY(riga > 15 && riga < 25); // two lines of 8.25 points
        // Name, street and town take the first, third and fifth line of the box, so the town lies
        // twice as far from the name as the street does: with the street 20 points down, the town
        // must be 40 down, within a point.
        const Parola *citta = pdf.parola(QStringLiteral("40037"));
        QVERIFY(std::abs(citta->pt.top() - prima->pt.top() - 2 * riga) < 1);
        for (const Parola &p : pdf.parole)
            QVERIFY2(box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(p.pt), qPrintable(p.testo));
    }
}

// A name longer than the label is wide is cut at its edge: the address keeps
// its five lines and the town line stays on the label.
void TstContactPrints::longNameIsCutAtTheEdge_data() {
    QTest::addColumn<bool>("busta");
    QTest::addColumn<QRect>("casella");
    // The same boxes as in singlePrints: a longer name must not move the layout.
    QTest::newRow("label") << false << QRect(240, 180, 4215, 1590);
    QTest::newRow("envelope") << true << QRect(4560, 1680, 4830, 1590);
}

void TstContactPrints::longNameIsCutAtTheEdge() {
    QFETCH(bool, busta);
    QFETCH(QRect, casella);
    const QString nome = QStringLiteral("Consorzio Cooperativo Intercomunale per la Gestione dei Servizi "
                                        "Ambientali e Idrici della Valle del Reno e del Setta");
    // Guards the test itself: the label's box is 210.75 points wide, and the name has to stay long
    // enough to overrun it.
    QVERIFY(nome.size() >= 115);
    // Stored before the window opens, so the card is filled with the long name.
    QVERIFY(m_conn.exec("UPDATE Contatti SET RagioneSociale = ? WHERE IDContatto = 'C0000001'", {nome}));
    auto f = finestra();
    mostraContatto(*f, QStringLiteral("C0000001"));
    const QString file = uscita(QStringLiteral("long"));
    alFile(*f, file);
    QVERIFY(StampaIndirizzoContatto(*f, busta, false).riuscita);
    const Pdf pdf = leggiPdf(file);
    QCOMPARE(pdf.pagine, 1);
    const QStringList righe = pdf.righe(0);
    // A name that wrapped instead of being cut would add a fourth line.
    QCOMPARE(righe.size(), 3);
    // What is printed must be the beginning of the name in capitals, so it was cut at the end with
    // nothing lost before. The minimum length rules out a line cut to almost nothing.
    QVERIFY2(righe[0].size() > 20 && nome.toUpper().startsWith(righe[0]), qPrintable(righe[0]));
    QCOMPARE(righe[2], QStringLiteral("40037 Pontecchio1275Sasso (BO) ITALY"));
    const QRectF box = inPunti(casella);
    for (const Parola &p : pdf.parole)
        QVERIFY2(box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(p.pt), qPrintable(p.testo));
}

void TstContactPrints::runs_data() {
    QTest::addColumn<bool>("buste");
    QTest::addColumn<QRect>("casella");
    // The runs have boxes of their own: the label of a run starts at 255 twips where the single
    // label starts at 240, so the two sets of numbers cannot be exchanged.
    QTest::newRow("labels") << false << QRect(255, 180, 4200, 1470);
    QTest::newRow("envelopes") << true << QRect(4440, 1695, 5175, 1470);
}

// 25 contacts listed, 25 pages in one file, in list order; the label run
// puts the saved printer back.
void TstContactPrints::runs() {
    QFETCH(bool, buste);
    QFETCH(QRect, casella);
    // Starts at 2 because init has stored the first contact; 24 more make 25. The two-digit names
    // sort in the order of their numbers, and only the odd ones get a province.
    for (int i = 2; i <= 25; ++i)
        QVERIFY(
            m_conn.exec("INSERT INTO Contatti (IDContatto, IDStatoGiuridico, RagioneSociale, Nome, Comune, "
                        "CAP, Provincia, IDCountry) VALUES (?, 1, ?, '', 'Roma', '00100', ?, 1)",
                        {QStringLiteral("C%1").arg(i, 7, 10, QLatin1Char('0')),
                         QStringLiteral("Zeta%1").arg(i, 2, 10, QLatin1Char('0')),
                         i % 2 ? QStringLiteral("RM") : QString()}));
    // The user has the list show every row.
    settings::SaveSetting(kTitoloProgramma, QStringLiteral("SorvaneClienti"), QStringLiteral("Paged"),
                          QStringLiteral("False"));
    auto f = finestra();
    QCOMPARE(f->SorvaneClienti->RecordCount(), 25);
    const QString file = uscita(buste ? QStringLiteral("envelopes") : QStringLiteral("labels"));
    // Returning the dialog flag makes the run succeed only if it asked for the print dialog. The
    // printer is noted at this moment, before the run can put the saved one back.
    f->UscitaStampa = [&](QPrinter &p, bool dialogo) {
        m_stampantiUsate << m_stampanti.LeggiStampanteCorrente();
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(file);
        return dialogo;
    };
    // Starts away from the saved "Ufficio" so the end state tells the runs apart: the label run
    // returns to "Ufficio", the envelope run leaves "Etichette" as it was.
    m_stampanti.ImpostaStampantePredefinita(QStringLiteral("Etichette"));
    const print::EsitoStampa esito = StampaIndirizziElenco(*f, buste);
    QVERIFY(esito.riuscita);
    QCOMPARE(esito.pagine, 25);
    QCOMPARE(m_stampantiUsate, QStringList{"Etichette"}); // one job
    QCOMPARE(m_stampanti.LeggiStampanteCorrente(), buste ? QString("Etichette") : QString("Ufficio"));
    const Pdf pdf = leggiPdf(file);
    QVERIFY(pdf.valido);
    QCOMPARE(pdf.pagine, 25);
    QCOMPARE(pdf.righe(0).first(), QStringLiteral("ROSSI MARIO"));
    // Contact 2 is even and has no province, contact 25 is odd and shows "(RM)". Neither has a
    // street, and the empty line leaves no entry, so each page reads as two lines.
    QCOMPARE(pdf.righe(1), (QStringList{"ZETA02", "00100 Roma ITALY"}));
    QCOMPARE(pdf.righe(24), (QStringList{"ZETA25", "00100 Roma (RM) ITALY"}));
    const QRectF box = inPunti(casella);
    for (const Parola &p : pdf.parole)
        QVERIFY2(box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(p.pt), qPrintable(p.testo));
}

void TstContactPrints::pagedListPrintsThePageShown() {
    // Adds 39 contacts to the one from init, 40 in all, more than the window can show on one page.
    for (int i = 2; i <= 40; ++i)
        QVERIFY(m_conn.exec("INSERT INTO Contatti (IDContatto, IDStatoGiuridico, RagioneSociale, IDCountry) "
                            "VALUES (?, 1, ?, 1)",
                            {QStringLiteral("C%1").arg(i, 7, 10, QLatin1Char('0')),
                             QStringLiteral("Zeta%1").arg(i, 2, 10, QLatin1Char('0'))}));
    // The list remembers its page mode per user.
    settings::SaveSetting(kTitoloProgramma, QStringLiteral("SorvaneClienti"), QStringLiteral("Paged"),
                          QStringLiteral("True"));
    auto f = finestra();
    QVERIFY(f->SorvaneClienti->Paged());
    // Moves off the first page, so a run that started from the top of the list would print the
    // wrong names.
    f->SorvaneClienti->MoveToNextPage();
    const sorvane::ListRowsModel *righe = f->SorvaneClienti->righe();
    const int mostrate = righe->rowCount();
    // The page must be shorter than the list, or printing the page and printing everything would
    // give the same count.
    QVERIFY(mostrate > 0 && mostrate < 40);
    QVERIFY(righe->windowFirst() > 0);
    // The first row shown is mapped back to its row in the whole result, since the page starts
    // further down. The name is trimmed and put in capitals to match the printed form.
    const QString primo =
        f->SorvaneClienti->rst()->value(righe->sourceRow(0), 1).toString().trimmed().toUpper();
    const QString file = uscita(QStringLiteral("paged"));
    alFile(*f, file);
    QCOMPARE(StampaIndirizziElenco(*f, true).pagine, mostrate);
    const Pdf pdf = leggiPdf(file);
    QCOMPARE(pdf.pagine, mostrate);
    QCOMPARE(pdf.righe(0).first(), primo);
}

// The chooser's entries are there; each print asks the print dialog and
// goes to the printer the program chose for it. The saved printer is back
// afterwards, but for a label print whose dialog was cancelled.
void TstContactPrints::chooserPrintsOnTheProgramsPrinter_data() {
    QTest::addColumn<int>("riga");
    QTest::addColumn<bool>("annulla");
    QTest::addColumn<QString>("stampante"); // the job's
    // The printer that must be current when the chooser has closed.
    QTest::addColumn<QString>("dopo");
    QTest::newRow("card") << int(frmOpzioniStampa::Scheda) << false << "Ufficio"
                          << "Ufficio";
    QTest::newRow("label") << int(frmOpzioniStampa::Etichetta) << false << "Etichette"
                           << "Ufficio";
    QTest::newRow("envelope") << int(frmOpzioniStampa::Busta) << false << "Ufficio"
                              << "Ufficio";
    QTest::newRow("label run") << int(frmOpzioniStampa::ListaEtichette) << false << "Etichette"
                               << "Ufficio";
    QTest::newRow("envelope run") << int(frmOpzioniStampa::ListaBuste) << false << "Ufficio"
                                  << "Ufficio";
    QTest::newRow("envelope cancelled") << int(frmOpzioniStampa::Busta) << true << "Ufficio"
                                        << "Ufficio";
    QTest::newRow("label cancelled") << int(frmOpzioniStampa::Etichetta) << true << "Etichette"
                                     << "Etichette";
    QTest::newRow("label run cancelled") << int(frmOpzioniStampa::ListaEtichette) << true << "Etichette"
                                         << "Etichette";
}

void TstContactPrints::chooserPrintsOnTheProgramsPrinter() {
    QFETCH(int, riga);
    QFETCH(bool, annulla);
    QFETCH(QString, stampante);
    QFETCH(QString, dopo);
    // The label printer belongs to the user, and init made user 1 the current one; the label rows
    // expect "Etichette" because of this line.
    QVERIFY(m_conn.exec("UPDATE Utenti SET StampanteEtichette = 'Etichette' WHERE IDUtente = 1"));
    auto f = finestra();
    mostraContatto(*f, QStringLiteral("C0000001"));
    const QString file = uscita(QStringLiteral("chooser"));
    // Notes printer and dialog flag together: "Etichette 1" means that the job went to the label
    // printer and asked for the print dialog.
    f->UscitaStampa = [&](QPrinter &p, bool dialogo) {
        m_stampantiUsate << QStringLiteral("%1 %2").arg(m_stampanti.LeggiStampanteCorrente()).arg(dialogo);
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(file);
        return !annulla;
    };
    // The function is shared by the whole program, so it is put back right after the click. No
    // check that could leave the test early may stand in between, as the replacement refers to
    // local variables.
    const auto mostra = MostraFinestraModale;
    MostraFinestraModale = [&](QDialog &d) {
        auto *scelta = qobject_cast<frmOpzioniStampa *>(&d);
        if (!scelta)
            return int(QDialog::Rejected);
        scelta->show();
        // Walks the entries by their numeric value, from the first to the last. QTest::qFail
        // records the failure without returning, which the QFAIL macro could not do in a function
        // that returns a number.
        for (int r = frmOpzioniStampa::Scheda; r <= frmOpzioniStampa::ListaContatti; ++r)
            if (!scelta->pulsante(frmOpzioniStampa::Riga(r), false)->isEnabled())
                QTest::qFail("a print is disabled", __FILE__, __LINE__);
        scelta->Esegui(frmOpzioniStampa::Riga(riga), false);
        return scelta->result();
    };
    f->pctStampaEtichetta_Click();
    MostraFinestraModale = mostra;
    QCOMPARE(m_stampantiUsate, QStringList{stampante + " 1"});
    QCOMPARE(m_stampanti.LeggiStampanteCorrente(), dopo);
    QCOMPARE(QFile::exists(file), !annulla);
    // The runs give one page as well here, because the list holds a single contact.
    if (!annulla)
        QCOMPARE(leggiPdf(file).pagine, 1);
}

// The preview is the print at its size on screen; its print button prints
// that page, its close button nothing.
void TstContactPrints::previewPrintsWhatItShows() {
    auto f = finestra();
    mostraContatto(*f, QStringLiteral("C0000001"));
    const QString file = uscita(QStringLiteral("preview"));
    QList<bool> dialoghi; // a preview's print button prints without the print dialog
    f->UscitaStampa = [&](QPrinter &p, bool dialogo) {
        dialoghi << dialogo;
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(file);
        return true;
    };
    const auto mostra = MostraFinestraModale;
    QStringList viste;
    bool stampa = false;
    MostraFinestraModale = [&](QDialog &d) {
        auto *w = qobject_cast<print::frmStampaModulo *>(&d);
        if (!w)
            return int(QDialog::Rejected);
        w->show();
        // Twips become pixels at the screen's resolution, 1440 to the inch: at 96 dots per inch a
        // pixel is 15 twips. The window's width may differ from that by one pixel.
        const double dpi = w->logicalDpiX();
        viste << QStringLiteral("%1 %2 %3 %4")
                     .arg(w->objectName(), w->cmdStampa->text(), w->cmdChiudi->text(), w->windowTitle());
        if (std::abs(w->width() - w->modulo().twips.width() * dpi / 1440) > 1 ||
            !w->rect().contains(w->cmdChiudi->geometry()))
            QTest::qFail("preview not at the print's size", __FILE__, __LINE__);
        (stampa ? w->cmdStampa : w->cmdChiudi)->click();
        return w->result();
    };
    // With the close button pressed, the envelope's preview reports no success and leaves no file.
    QVERIFY(!StampaIndirizzoContatto(*f, true, true).riuscita);
    QVERIFY(!QFile::exists(file));
    stampa = true;
    // A label printed from its preview also has to put the saved printer back, so another one is
    // made current first.
    m_stampanti.ImpostaStampantePredefinita(QStringLiteral("Etichette"));
    QVERIFY(StampaIndirizzoContatto(*f, false, true).riuscita);
    QCOMPARE(m_stampanti.LeggiStampanteCorrente(), QStringLiteral("Ufficio"));
    // The card printed next goes to the same file, so the label must be read before it.
    QCOMPARE(leggiPdf(file).righe(0).first(), QStringLiteral("ROSSI MARIO"));
    QVERIFY(StampaSchedaContatto(*f, true).riuscita);
    QCOMPARE(leggiPdf(file).righe(0).first(), QStringLiteral("Rossi Mario"));
    MostraFinestraModale = mostra;
    // Two entries for three previews: the closed one did not reach the printer.
    QCOMPARE(dialoghi, (QList<bool>{false, false}));
    QCOMPARE(viste, (QStringList{"frmStampaIndirizzoBusta SA01 1833 Veltrona - TQ06",
                                 "frmStampaIndirizzoEtichetta SA01 1833 Veltrona - TQ05",
                                 "frmStampaAnagrafica SA01 1833 Veltrona - TQ04"}));
}

void TstContactPrints::printNotDoneIsTold_data() {
    QTest::addColumn<int>("riga");
    QTest::addColumn<bool>("anteprima");
    QTest::addColumn<QString>("fine"); // "no printer", "cancelled" (print dialog), "closed" (preview)
    // The texts of the message boxes expected, in order; an empty list means that none may appear.
    QTest::addColumn<QStringList>("box");
    const QStringList detta{"TQ07"}; // texts show as their keys
    QTest::newRow("card") << int(frmOpzioniStampa::Scheda) << false << "no printer" << detta;
    QTest::newRow("card, preview") << int(frmOpzioniStampa::Scheda) << true << "no printer" << detta;
    QTest::newRow("label") << int(frmOpzioniStampa::Etichetta) << false << "no printer" << detta;
    QTest::newRow("label, preview") << int(frmOpzioniStampa::Etichetta) << true << "no printer" << detta;
    QTest::newRow("envelope") << int(frmOpzioniStampa::Busta) << false << "no printer" << detta;
    QTest::newRow("envelope, preview") << int(frmOpzioniStampa::Busta) << true << "no printer" << detta;
    QTest::newRow("label run") << int(frmOpzioniStampa::ListaEtichette) << false << "no printer" << detta;
    QTest::newRow("envelope run") << int(frmOpzioniStampa::ListaBuste) << false << "no printer" << detta;
    QTest::newRow("label, print dialog cancelled")
        << int(frmOpzioniStampa::Etichetta) << false << "cancelled" << QStringList{};
    QTest::newRow("label run, print dialog cancelled")
        << int(frmOpzioniStampa::ListaEtichette) << false << "cancelled" << QStringList{};
    // The print button is not pressed here, so the printer that cannot be opened is not reached.
    QTest::newRow("label, preview closed")
        << int(frmOpzioniStampa::Etichetta) << true << "closed" << QStringList{};
}

// A print from the chooser that did not happen (no printer to print on) is
// told in the words of the report window's print; one the user cancelled
// is not.
void TstContactPrints::printNotDoneIsTold() {
    QFETCH(int, riga);
    QFETCH(bool, anteprima);
    QFETCH(QString, fine);
    QFETCH(QStringList, box);
    auto f = finestra();
    mostraContatto(*f, QStringLiteral("C0000001"));
    // A printer that cannot be opened, as a printer that is not there.
    const QString file = m_mondo->file(QStringLiteral("nessuna-cartella/stampa.pdf"));
    // Refuses only for the cancelled rows. In the others the job is let through and then fails on
    // the folder that does not exist.
    f->UscitaStampa = [&](QPrinter &p, bool) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(file);
        return fine != "cancelled";
    };
    dialogs::Script s;
    // One answer is enough: no row expects more than one message box.
    s.answer(dialogs::OK);
    const auto mostra = MostraFinestraModale;
    MostraFinestraModale = [&](QDialog &d) {
        // A preview asked for in the chooser opens a second modal window while the first is still
        // running, and it comes through this same function; hence the two cases.
        if (auto *scelta = qobject_cast<frmOpzioniStampa *>(&d)) {
            scelta->show();
            scelta->Esegui(frmOpzioniStampa::Riga(riga), anteprima);
            return scelta->result();
        }
        if (auto *w = qobject_cast<print::frmStampaModulo *>(&d)) {
            w->show();
            (fine == "closed" ? w->cmdChiudi : w->cmdStampa)->click();
            return w->result();
        }
        return int(QDialog::Rejected);
    };
    f->pctStampaEtichetta_Click();
    MostraFinestraModale = mostra;
    // Compares the whole list, so a message shown twice fails as much as a missing one.
    QCOMPARE(s.texts(), box);
    if (!box.isEmpty())
        QCOMPARE(s.shown().value(0).title, QStringLiteral("H01"));
    QVERIFY(!QFile::exists(file));
}

void TstContactPrints::fontNoticeOpensTheHelpPage() {
    // Takes note of the addresses the notice asks to open and answers with the result set below.
    shell::Recorder desktop;
    desktop.result = false; // a failing browser leaves the notice as it is
    print::frmFontNonIstallato avviso;
    QVERIFY(avviso.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    avviso.show();
    QCOMPARE(avviso.windowTitle(), QStringLiteral("Veltrona - 0014"));
    QCOMPARE(avviso.lblMessaggio->text(), QStringLiteral("1273\n1274"));
    // Clicked twice to show that the notice stays usable after a failed opening: each click must
    // ask for the page again.
    QTest::mouseClick(avviso.lblIstruzioniVista, Qt::LeftButton);
    QTest::mouseClick(avviso.lblIstruzioniVista, Qt::LeftButton);
    QCOMPARE(desktop.opened.size(), 2);
    QCOMPARE(desktop.opened.first().toString(),
             QStringLiteral("http://www.veltrona.example/Utility/Install-New-Font.asp"));
    QVERIFY(avviso.isVisible());
    avviso.cmdOK->click();
    QVERIFY(!avviso.isVisible());
}

// The class with Q_OBJECT lives in this source file, so the moc output has to be included after
// it.
QTEST_MAIN(TstContactPrints)
#include "tst_contact_prints.moc"
