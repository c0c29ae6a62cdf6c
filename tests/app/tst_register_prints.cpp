// The register's prints as the user gets them, printed to PDF files: the
// entry label (its barcode read back from the picture), the receipt and the
// three lists over what the register lists.

#include "DatabaseDelProgramma.h"
#include "PdfDiProva.h"
#include "RawRemoval.h"
#include "app/common/PannelloDocumenti.h"
#include "app/print/CaratteriProgramma.h"
#include "app/print/StampantePredefinita.h"
#include "app/print/frmStampaReport.h"
#include "app/register/PannelloFiltro.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmOpzioniStampaProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "controls/html-report/Quorvel_ML.h"
#include "controls/html-report/ReportComposer.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/files/RawFileNames.h"
#include "core/print/FontCodiceABarre.h"
#include "core/register/QueryRegistro.h"
#include "core/register/StampeRegistro.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

using namespace vlt::print;

namespace {

// Twenty entries of this year (the last with a subject holding markup and a
// further recipient), one entry whose key is too long for a barcode; user 1
// prints barcodes on the label printer.
struct Registro : DatabaseDelProgramma {
    // ok comes from the base and guards each statement with &&, so the first failing insert stops
    // the rest. The constructor cannot report the failure itself, so whoever builds a Registro
    // must test ok, as initTestCase does.
    Registro() {
        const int anno = QDate::currentDate().year();
        ok = ok && c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria')") &&
             c.exec("UPDATE Utenti SET StampaCodBarre = ?, StampanteEtichette = 'Etichette', "
                    "MargineSuperioreEtichetta = '5' WHERE IDUtente = 1",
                    {true});
        // Entry i gets number 100 + i and the date i February, zero-padded to two digits: i = 9
        // gives number 109 on 02-09. Several tests rely on this arithmetic, such as 120 being the
        // number of entry 20.
        for (int i = 1; ok && i <= 20; ++i)
            ok = c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                        "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto, "
                        "MittenteDestinatario, Comune) VALUES (?, ?, ?, 1, 1, 1, 1, 1, ?, ?, 'Milano')",
                        {i, 100 + i,
                         QStringLiteral("%1-02-%2 00:00:00").arg(anno).arg(i, 2, 10, QLatin1Char('0')),
                         i == 20 ? QStringLiteral("Verbale <b>finale</b> & allegati")
                                 : QStringLiteral("Oggetto %1").arg(i),
                         QStringLiteral("Ditta %1").arg(i)});
        // The long-key entry brings the register to 21 entries, the count that elenchi checks. The
        // further recipient belongs to entry 20 and does not add an entry.
        ok = ok &&
             c.exec(
                 "INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario, Comune) VALUES "
                 "(20, 'Ulteriore Destinatario', 'Pavia')") &&
             c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, IDSettore, "
                    "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto) VALUES "
                    "(123456789, 999, ?, 1, 1, 1, 1, 'Lungo')",
                    {QStringLiteral("%1-02-21 00:00:00").arg(anno)});
        // Stato() is shared by the whole program, so the current user must match the row updated
        // above for the label printer and the margin to apply. The destructor sets it back to 0.
        Stato().IDUtenteCorrente = 1;
        Stato().PermessiUtente = PermessiUtenteT();
    }
    ~Registro() { Stato().IDUtenteCorrente = 0; }
};

} // namespace

// The slots share one database, one report window and one register window, and run in the order of
// their declaration. A test that changes the filter, the printer or the rows therefore has to put
// them back for those after it.
class TstRegisterPrints : public QObject {
    Q_OBJECT
    std::unique_ptr<Registro> m_r;
    // Declared before m_report, which is built from it, so it is destroyed after the report even
    // though cleanupTestCase does not reset it.
    std::unique_ptr<StampantePredefinita> m_stampanti;
    std::unique_ptr<frmStampaReport> m_report;
    std::unique_ptr<frmProtocollo> m_w;
    QTemporaryDir m_out;
    // Path of the next PDF. The printer callback set in initTestCase reads it at the moment of
    // printing, so it must be set before each print.
    QString m_pdf;

    // Removing an earlier file of the same name makes the later existence checks meaningful: a PDF
    // found afterwards was written by this print, and a missing one means that nothing was
    // printed.
    void stampaSu(const QString &nome) {
        m_pdf = m_out.filePath(nome);
        QFile::remove(m_pdf);
    }

private slots:
    void initTestCase() {
        // A skip here, in initTestCase, skips the whole test program and not just one slot,
        // because the checks read the PDFs through these tools.
        for (const char *t : {"qpdf", "pdfinfo", "pdftotext", "pdftoppm", "zbarimg"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(t)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is missing: scripts/veltrona.sh installs it").arg(t)));
        // The fonts must be registered before anything is laid out. Qt silently substitutes
        // another font for an unknown family, and the barcode would then print as ordinary
        // characters, hence the check on the family name.
        QVERIFY(CaricaCaratteriProgramma(CartellaProgramma()) > 0);
        QVERIFY(QFontDatabase::families().contains(kFamigliaCodiceBarre));
        m_r = std::make_unique<Registro>();
        QVERIFY(m_r->ok);
        // Two made-up printers: Ufficio starts as the current one, and Etichette is the name that
        // Registro stores as user 1's label printer.
        m_stampanti = std::make_unique<StampantePredefinita>(
            [] {
                return QStringList{"Ufficio", "Etichette"};
            },
            QStringLiteral("Ufficio"));
        m_report = std::make_unique<frmStampaReport>(*m_stampanti);
        // Each job is turned into a PDF written to the path m_pdf holds at that time.
        // PreparaStampante comes last, so it works on a printer already set to PDF output and A4.
        m_report->Quorvel1->setPreparaStampante([this](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(m_pdf);
            p.setPageSize(QPageSize(QPageSize::A4));
            m_stampanti->PreparaStampante(p);
        });
        m_w = std::make_unique<frmProtocollo>(m_r->c, 1);
        // The explicit reference return type is needed: without it the lambda would return the
        // window by value, and a widget cannot be copied.
        m_w->FinestraReport = [this]() -> frmStampaReport & { return *m_report; };
        // Stands in for the window's documents list. The order matters: the receipt prints the
        // names without their folder and from last to first, so ricevuta expects "Allegati,
        // lettera.pdf".
        m_w->DocumentiMostrati = [] { return QStringList{"/d/lettera.pdf", "/d/Allegati"}; };
    }
    // The register window goes first, because its FinestraReport hook dereferences m_report and it
    // was built on the connection inside m_r. The database goes last. Resetting a pointer that was
    // never filled does nothing.
    void cleanupTestCase() {
        m_w.reset();
        m_report.reset();
        m_r.reset();
    }

    void etichetta();
    void ricevuta();
    void elenchi_data();
    void elenchi();
    void dataSuUnaRiga();
    void paroleIntere_data();
    void paroleIntere();
    void altezzePerChiaveComeMisurate_data();
    void altezzePerChiaveComeMisurate();
    void nienteDaStampare();
    void trialMeseInPdf();
    void annullata();
    void segnalibri();
    void ricevutaDopoDistinta();
    void ricevutaElencaIDocumenti();
};

// The label goes to the label printer; its barcode reads back as the
// entry's key, filled to 8 characters.
void TstRegisterPrints::etichetta() {
    // s.texts() gives the texts of the dialogs raised, so comparing it with an empty list proves
    // that the print went through without a message.
    vlt::dialogs::Script s;
    m_w->BarraNavigazioneRecord()->MoveTo("20");
    QCOMPARE(m_w->fraProtocolloCont()->IDProtocolloCorrente(), 20);
    stampaSu("etichetta.pdf");
    QVERIFY(m_w->PassaHTMLEtichettaAStampa(false));
    QCOMPARE(s.texts(), QStringList());
    // The label print leaves the label printer as the current one, and a timer of 5000 ms is there
    // to restore the default. This check has to come before that timer fires.
    QCOMPARE(m_stampanti->LeggiStampanteCorrente(), QStringLiteral("Etichette"));
    QCOMPARE(m_w->tmrRipristinaStampantePredefinita->interval(), 5000);
    // The 5 is the MargineSuperioreEtichetta that Registro stored as text for user 1.
    QCOMPARE(m_report->Quorvel1->MargineSuperioreIE(), 5);
    const PdfLetto pdf = pdfControllato(m_pdf);
    QCOMPARE(pdf.pagine, 1);
    QVERIFY2(pdf.testo.contains("120"), qPrintable(pdf.testo));
    // The name carries no extension because pdftoppm adds .png itself, and -singlefile keeps it
    // from adding a page number. That is why zbarimg is given png + ".png".
    const QString png = m_out.filePath("etichetta");
    int codice = -1;
    esegui("pdftoppm", {"-r", "200", "-png", "-singlefile", m_pdf, png}, &codice);
    QCOMPARE(codice, 0);
    // Quiet and raw output leave just the decoded data and a line end, which trimmed() drops. Key
    // 20 has two digits, so six zeros go in front of it.
    const QString letto =
        esegui("zbarimg", {"-q", "--raw", "-Scode39.enable", png + ".png"}, &codice).trimmed();
    QCOMPARE(letto, QStringLiteral("00000020"));
    // Puts the office printer back by hand instead of waiting for the timer; ricevuta, which runs
    // next, expects to find Ufficio as the current printer.
    m_stampanti->ImpostaStampantePredefinita("Ufficio");

    // A key too long for the barcode: the message, nothing printed.
    m_w->BarraNavigazioneRecord()->MoveTo("123456789");
    // Nine digits do not fit the eight characters of the barcode. The print must return false,
    // show the one message built for this key, write no file and leave the window enabled.
    stampaSu("lungo.pdf");
    QVERIFY(!m_w->PassaHTMLEtichettaAStampa(false));
    QCOMPARE(s.texts().size(), 1);
    QCOMPARE(s.texts().first(), AvvisoCodiceBarre(QStringLiteral("123456789")));
    QVERIFY(!s.texts().first().contains(QStringLiteral("Err =")));
    QVERIFY(!QFile::exists(m_pdf));
    QVERIFY(m_w->isEnabled());
}

// The receipt prints on the program's printer as it is, its values as text.
void TstRegisterPrints::ricevuta() {
    vlt::dialogs::Script s;
    m_w->BarraNavigazioneRecord()->MoveTo("20");
    stampaSu("ricevuta.pdf");
    QVERIFY(m_w->PassaHTMLRicevutaAStampa(false));
    QCOMPARE(s.texts(), QStringList());
    QCOMPARE(m_stampanti->LeggiStampanteCorrente(), QStringLiteral("Ufficio"));
    const PdfLetto pdf = pdfControllato(m_pdf);
    QCOMPARE(pdf.pagine, 1);
    // The subject is expected with its tags visible: if the value went into the report as markup,
    // the tags would vanish from the PDF text and the word would just turn bold.
    for (const char *t : {"Ricevuta di protocollazione", "Verbale <b>finale</b> & allegati", "Ditta 20",
                          "Allegati, lettera.pdf"})
        QVERIFY2(pdf.testo.contains(QString::fromUtf8(t)), qPrintable(pdf.testo));
}

void TstRegisterPrints::elenchi_data() {
    // The print kind travels as an int and is cast back to the enum in elenchi. The heading is a
    // key for LeggiStringaLingua, not the text itself. Orientation 1 is portrait and 2 is
    // landscape.
    QTest::addColumn<int>("stampa");
    QTest::addColumn<bool>("note");
    QTest::addColumn<QString>("intestazione");
    QTest::addColumn<int>("orientamento");
    QTest::newRow("register") << int(frmOpzioniStampaProtocollo::Stampa::Protocolli) << false << "0640" << 1;
    QTest::newRow("register with notes")
        << int(frmOpzioniStampaProtocollo::Stampa::Protocolli) << true << "0283" << 1;
    QTest::newRow("dispatch list") << int(frmOpzioniStampaProtocollo::Stampa::Distinta) << false << "1867"
                                   << 2;
    QTest::newRow("notification status")
        << int(frmOpzioniStampaProtocollo::Stampa::Notifiche) << true << "1869" << 2;
}

// Every entry the register lists, one page after another, in the page
// orientation of the print.
void TstRegisterPrints::elenchi() {
    QFETCH(int, stampa);
    QFETCH(bool, note);
    QFETCH(QString, intestazione);
    QFETCH(int, orientamento);
    vlt::dialogs::Script s;
    // Clearing the key and filtering again lists the whole register, whatever filter or position
    // an earlier test left behind.
    m_w->filtro()->txtIDProtocollo->clear();
    m_w->cmdFiltraProtocollo_Click();
    stampaSu(QStringLiteral("elenco%1.pdf").arg(stampa));
    switch (frmOpzioniStampaProtocollo::Stampa(stampa)) {
    case frmOpzioniStampaProtocollo::Stampa::Protocolli:
        m_w->PassaHTMLAStampa(note, false);
        break;
    case frmOpzioniStampaProtocollo::Stampa::Distinta:
        m_w->PassaHTMLDistintaAStampa(note, false);
        break;
    // Takes the notification status print, the one remaining kind in the data table.
    default:
        m_w->PassaHTMLStatoNotificheAStampa(note, false);
        break;
    }
    QCOMPARE(s.texts(), QStringList());
    QCOMPARE(m_stampanti->OrientamentoStampante(m_stampanti->LeggiStampanteCorrente()), orientamento);
    QVERIFY(m_w->isEnabled());
    const PdfLetto pdf = pdfControllato(m_pdf);
    // The PDF may hold more pages than the report generated, but never fewer.
    QVERIFY2(pdf.pagine >= m_report->Quorvel1->NumPagineGenerate() && pdf.pagine > 0, qPrintable(m_pdf));
    QCOMPARE(m_report->Quorvel1->NumRecordAggiunti(), 21);
    // The 21 rows of at least 100 pixels need 2100 pixels, which is more than two pages of 800, so
    // three pages is the least possible.
    if (frmOpzioniStampaProtocollo::Stampa(stampa) == frmOpzioniStampaProtocollo::Stampa::Distinta)
        QVERIFY(pdf.pagine >= 3); // rows of at least 100 pixels on pages of 800
    QVERIFY2(pdf.testo.contains(LeggiStringaLingua(intestazione)), qPrintable(pdf.testo));
    // The space after "Ditta 1" keeps it from matching Ditta 10 to 19, so the first entry is
    // really found. The subject is sought only up to the ampersand, so the check does not depend
    // on where the last word falls.
    for (const char *t : {"Ditta 1 ", "Ditta 20", "Ulteriore Destinatario", "Verbale <b>finale</b> &"})
        QVERIFY2(pdf.testo.contains(QString::fromUtf8(t)), qPrintable(t));
}

// The register list's first column is narrow: an entry's date stays whole
// on a line of its own there.
void TstRegisterPrints::dataSuUnaRiga() {
    vlt::dialogs::Script s;
    m_w->filtro()->txtIDProtocollo->clear();
    m_w->cmdFiltraProtocollo_Click();
    stampaSu(QStringLiteral("date.pdf"));
    m_w->PassaHTMLAStampa(true, false);
    QCOMPARE(s.texts(), QStringList());
    QVERIFY(pdfControllato(m_pdf).pagine > 0);
    // With -layout, pdftotext keeps what stands on one printed line on one text line, and "-"
    // sends the text to standard output. No-break spaces become plain ones so that the dates can
    // be compared.
    const QString righe =
        esegui(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), m_pdf, QStringLiteral("-")})
            .replace(QChar(0xA0), QLatin1Char(' '));
    const int anno = QDate::currentDate().year();
    // Entry i is dated i February, so these are the dates of entries 1, 9 and 20. A date split
    // over two lines would not be found as one piece of text.
    for (int giorno : {1, 9, 20}) {
        const QString data = TestoDataBreve(QDate(anno, 2, giorno));
        QVERIFY2(righe.contains(data), qPrintable(data + "\n" + righe.left(3000)));
    }
}

void TstRegisterPrints::paroleIntere_data() {
    QTest::addColumn<bool>("note");
    QTest::newRow("register") << false;
    QTest::newRow("register with notes") << true;
}

// The register list in the print's own small font: every type of
// correspondence and of document, the sector and a note each print whole,
// no word broken inside across two lines.
void TstRegisterPrints::paroleIntere() {
    QFETCH(bool, note);
    vlt::dialogs::Script s;
    // The destructor puts the shared rows back on every way out, including the early return of a
    // failed QVERIFY. Later tests, such as segnalibri, read entry 20 from the same database.
    struct Ripristino {
        vlt::db::Connection &c;
        ~Ripristino() {
            c.exec("UPDATE Protocolli SET IDTipoCorrispondenza = 1, IDTipoDocumento = 1, IDSettore = 1, "
                   "Note = NULL");
        }
    } ripristino{m_r->c};
    // The remainders spread the types over the keys: entry 1 gets types 2 and 2 and sector 2,
    // entry 20 gets 1, 1 and 1. Since 5 and 4 share no factor, keys 1 to 20 meet each pairing of
    // the two types once. Sector 2 is the Ragioneria added by Registro.
    QVERIFY(m_r->c.exec("UPDATE Protocolli SET IDTipoCorrispondenza = 1 + IDProtocollo % 5, "
                        "IDTipoDocumento = 1 + IDProtocollo % 4, IDSettore = 1 + IDProtocollo % 2, "
                        "Note = 'Raccomandata ricevuta'"));
    m_w->filtro()->txtIDProtocollo->clear();
    m_w->cmdFiltraProtocollo_Click();
    stampaSu(QStringLiteral("parole.pdf"));
    m_w->PassaHTMLAStampa(note, false);
    QCOMPARE(s.texts(), QStringList());
    const QString testo = pdfControllato(m_pdf).testo;
    for (const char *p : {"Raccomandata", "Comunicazione", "ordinaria", "Consegna", "Fattura", "Circolare",
                          "Lettera", "Ragioneria"})
        QVERIFY2(testo.contains(QString::fromUtf8(p)), qPrintable(p + QStringLiteral("\n") + testo));
    // Each page as the preview lays it out at the print's width: a line of a
    // cell never starts inside a word.
    vlt::quorvel::Quorvel_ML *q = m_report->Quorvel1;
    QVERIFY(q->NumPagineGenerate() > 0);
    QStringList spezzate;
    for (int pagina = 1; pagina <= q->NumPagineGenerate(); ++pagina) {
        q->VaiAPagina(pagina);
        // A copy is laid out so that the new width does not disturb the preview. The clone has no
        // parent, so the unique_ptr has to free it.
        std::unique_ptr<QTextDocument> d(q->Vista()->document()->clone());
        d->setTextWidth(vlt::quorvel::ReportComposer::kLarghezzaVista);
        // Called for its effect, not its result: asking for the size makes Qt lay the document
        // out, and without that the blocks would have no lines to inspect.
        d->size();
        for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
            const QString t = b.text();
            // Starts at the second line, since the first begins where the block does and cannot
            // split a word.
            for (int i = 1; b.layout() && i < b.layout()->lineCount(); ++i) {
                const int a = b.layout()->lineAt(i).textStart();
                // A line that starts at a is a broken word when the characters on both sides of a
                // are letters or digits. "Raccoman|data" has a = 8 between n and d and is
                // recorded; a break after a space or a hyphen is not.
                if (a > 0 && a < t.size() && t.at(a - 1).isLetterOrNumber() && t.at(a).isLetterOrNumber())
                    spezzate << t.left(a) + QLatin1Char('|') + t.mid(a);
            }
        }
    }
    QVERIFY2(spezzate.isEmpty(), qPrintable(spezzate.join(QLatin1Char('\n'))));
}

void TstRegisterPrints::altezzePerChiaveComeMisurate_data() {
    QTest::addColumn<bool>("note");
    QTest::addColumn<bool>("settore");
    QTest::newRow("plain") << false << false;
    QTest::newRow("notes and sector") << true << true;
}

// The register list composed with the units' height keys is the list
// composed by laying out every unit: the same pages, broken at the same
// entries, on texts near and across their columns' line breaks.
void TstRegisterPrints::altezzePerChiaveComeMisurate() {
    QFETCH(bool, note);
    QFETCH(bool, settore);
    // A database of its own, so that the 150 entries added here do not change the register the
    // other tests count.
    DatabaseDelProgramma d;
    QVERIFY(d.ok);
    // Texts that are hard to measure: empty, accented, in Japanese characters, sixty wide letters
    // with no place to break, mixed white space, and markup that must stay text.
    const QStringList testi = {QString(),
                               "Breve",
                               "Città di Forlì, àèìòù",
                               "東京都庁の文書について",
                               "Richiesta di autorizzazione n. 12345",
                               QStringLiteral("W").repeated(60),
                               "una\nriga  con   spazi\ted a capo",
                               "<b>markup</b> & entità"};
    int id = 0;
    for (int k = 0; k < 90; ++k) {
        // Lengths that step across the narrow columns' breaks a letter at a time.
        const QString lungo =
            QStringLiteral("parola lunga ").repeated(k / 6) + QStringLiteral("x").repeated(k % 6 * 3);
        // For k = 17 lungo is "parola lunga " twice and then fifteen x; at k = 18 the tail starts
        // again from nothing after a third repeat. Every third entry takes a text from testi
        // instead, and as 3 and 8 share no factor, all eight get their turn.
        const QString oggetto = k % 3 ? lungo : testi.at(k % testi.size());
        ++id;
        // The differing remainders make the fields go missing in changing combinations. k = 0 has
        // a note but no address, postcode or province; k = 11 has all three but no note.
        QVERIFY(d.c.exec(
            "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, IDSettore, "
            "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto, MittenteDestinatario, Indirizzo, CAP, "
            "Comune, Provincia, Note) VALUES (?, ?, ?, ?, 1, 1 + ? % 3, 1, 1, ?, ?, ?, ?, ?, ?, ?)",
            {id, id * 37,
             QStringLiteral("2026-03-%1 09:%2:00")
                 .arg(1 + k % 28, 2, 10, QLatin1Char('0'))
                 .arg(k % 60, 2, 10, QLatin1Char('0')),
             1 + k % 2, k, oggetto, k % 4 ? testi.at((k + 3) % testi.size()) : lungo,
             k % 5 ? QVariant("Via Garibaldi " + QString::number(k)) : QVariant(),
             k % 7 ? QVariant("40121") : QVariant(), "Bologna", k % 2 ? QVariant("BO") : QVariant(),
             k % 3 ? QVariant() : QVariant(lungo + testi.at(k % testi.size()))}));
        // Gives an entry zero to three further recipients, which make its unit taller. For k = 7
        // they are the markup text, lungo and "Breve", the first and the last followed by "
        // dest.".
        for (int r = 0; r < k % 4; ++r)
            QVERIFY(d.c.exec(
                "INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario, Comune) "
                "VALUES (?, ?, 'Pavia')",
                {id, r % 2 ? lungo : testi.at((k + r) % testi.size()) + QStringLiteral(" dest.")}));
    }
    // And a run of ordinary entries, alike in their lines.
    for (int k = 0; k < 60; ++k) {
        // The keys go on from 90, so these entries are 91 to 150. Their texts differ only in a
        // final number, which gives the composer many units of the same shape.
        ++id;
        QVERIFY(
            d.c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                     "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto, "
                     "MittenteDestinatario, Indirizzo, CAP, Comune, Provincia) VALUES (?, ?, "
                     "'2026-04-02 10:00:00', 1, 1, 1, 1, 1, ?, ?, 'Via Roma 1', '40100', 'Bologna', 'BO')",
                     {id, id, QStringLiteral("Domanda %1").arg(k), QStringLiteral("Ditta %1").arg(k)}));
    }
    vlt::db::SqlCondition q;
    QVERIFY(QueryRegistro(d.c.dialect(), {}, {}, &q));
    OpzioniStampaRegistro o;
    o.conNote = note;
    o.colonnaSettore = settore;
    o.larghezzaVista = vlt::quorvel::ReportComposer::kLarghezzaVista;
    // Composes the same query with the same style in both runs; the one difference is whether each
    // unit's height key is handed to the composer. Any difference in the result therefore comes
    // from the keys.
    auto componi = [&](bool chiavi, vlt::quorvel::ReportComposer &c) {
        const StileReport st = StileStampaRegistro(o);
        c.intestazione = st.intestazione;
        c.intestazionePagina = st.intestazionePagina;
        c.intestazionePaginaInf = st.intestazionePaginaInf;
        c.intestazioneInf = st.intestazioneInf;
        c.separatorePagina = st.separatorePagina;
        // A new source for each run, so that both read the entries from the first one.
        SorgenteStampaRegistro sorgente(d.c, q, o);
        if (!sorgente.apri())
            return false;
        QString unita, chiave;
        while (sorgente.prossimaUnita(&unita, &chiave))
            c.add(unita, chiavi ? chiave : QString());
        // The loop ends both at the last unit and on a failed read, so the error text is looked at
        // before the pages are assembled.
        return sorgente.errore().isEmpty() && c.assemble();
    };
    vlt::quorvel::ReportComposer misurato, perChiave;
    QVERIFY(componi(false, misurato));
    QVERIFY(componi(true, perChiave));
    // 90 varied entries and 60 ordinary ones: further recipients are part of their entry's unit
    // and do not count on their own.
    QCOMPARE(perChiave.units(), 150);
    QVERIFY(misurato.pages() > 3);
    QVERIFY(perChiave.keysTrusted());
    // Most units took their height from a key.
    QVERIFY2(perChiave.unitsByKey() > 45, qPrintable(QString::number(perChiave.unitsByKey())));
    // The equality has weight because the check above asks for at least 46 of the 150 units to
    // have used a key; with none used, both runs would simply have measured everything.
    QCOMPARE(perChiave.pages(), misurato.pages());
    QCOMPARE(perChiave.reportText(), misurato.reportText());
}

// A month of the register printed to the PDF file VELTRONA_TRIAL_PDF names,
// for a look at its pages (a trial, not run by ctest).
void TstRegisterPrints::trialMeseInPdf() {
    const QString file = qEnvironmentVariable("VELTRONA_TRIAL_PDF");
    if (file.isEmpty())
        QSKIP("a trial: VELTRONA_TRIAL_PDF names the PDF to print");
    vlt::dialogs::Script s;
    const int anno = QDate::currentDate().year();
    // Twenty entries a day for 31 days: i = 619 falls on 31 March at 17:13. Keys from 1000 and
    // numbers from 200 to 819 stay clear of those of Registro.
    for (int i = 0; i < 620; ++i)
        QVERIFY(m_r->c.exec(
            "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, IDSettore, "
            "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto, MittenteDestinatario, Indirizzo, CAP, "
            "Comune, Provincia, Note) VALUES (?, ?, ?, ?, 1, 1, 1, 1, ?, ?, 'Via Garibaldi 12', '40121', "
            "'Bologna', 'BO', ?)",
            {1000 + i, 200 + i,
             QDateTime(QDate(anno, 3, 1 + i / 20), QTime(8 + i % 10, (i * 7) % 60))
                 .toString("yyyy-MM-dd HH:mm:ss"),
             1 + i % 2, QStringLiteral("Richiesta di autorizzazione allo scarico n. %1").arg(i),
             QStringLiteral("Studio Tecnico Associato %1").arg(i),
             i % 3 ? QVariant() : QVariant("Urgente")}));
    m_w->filtro()->txtIDProtocollo->clear();
    // The date range leaves out the February entries of Registro, so just the month added here is
    // printed.
    m_w->filtro()->txtDataProtDa->setText(QDate(anno, 3, 1).toString("dd/MM/yyyy"));
    m_w->filtro()->txtDataProtA->setText(QDate(anno, 3, 31).toString("dd/MM/yyyy"));
    m_w->cmdFiltraProtocollo_Click();
    // Set directly and not through stampaSu, which would place the file in the temporary folder
    // that is deleted at the end.
    m_pdf = file;
    QFile::remove(m_pdf);
    m_w->PassaHTMLAStampa(true, false);
    QCOMPARE(s.texts(), QStringList());
    QVERIFY(pdfControllato(m_pdf).pagine > 0);
}

// A filter that matches nothing: the message, no report.
void TstRegisterPrints::nienteDaStampare() {
    vlt::dialogs::Script s;
    // No entry has the key 5000; even the trial's keys stop at 1619.
    m_w->filtro()->txtIDProtocollo->setText("5000");
    m_w->cmdFiltraProtocollo_Click();
    stampaSu("vuoto.pdf");
    m_w->PassaHTMLAStampa(false, false);
    QCOMPARE(s.texts(), QStringList{LeggiStringaLingua("0487")});
    QVERIFY(!QFile::exists(m_pdf));
    // Lists the whole register again, since the tests that follow use the same window and filter.
    m_w->filtro()->txtIDProtocollo->clear();
    m_w->cmdFiltraProtocollo_Click();
}

// Cancelled while it is being composed: nothing is printed, the register
// is usable again.
void TstRegisterPrints::annullata() {
    vlt::dialogs::Script s;
    // The report's own progress signal is wired to its cancel slot. Both belong to one object in
    // one thread, so the first signal cancels at once, while the composition is still running.
    auto c = connect(m_report->Quorvel1, &vlt::quorvel::Quorvel_ML::Avanzamento, m_report->Quorvel1,
                     &vlt::quorvel::Quorvel_ML::AnnullaComposizione);
    stampaSu("annullata.pdf");
    m_w->PassaHTMLDistintaAStampa(false, false);
    // The report is shared with later tests; a connection left in place would cancel their prints
    // too.
    disconnect(c);
    QVERIFY(!QFile::exists(m_pdf));
    QVERIFY(m_w->isEnabled());
    QVERIFY(!m_report->StampaInCorso());
    QCOMPARE(s.texts(), QStringList());
}

// The bookmark values come from the entry as the window shows it.
void TstRegisterPrints::segnalibri() {
    // Bookmarks are read from the entry on show, so the window must be moved to it first.
    m_w->BarraNavigazioneRecord()->MoveTo("20");
    const QMap<QString, QString> v = m_w->ValoriSegnalibri();
    QCOMPARE(v.size(), 34);
    QCOMPARE(v.value("T003"), QString("120"));
    QCOMPARE(v.value("T035"), QString("20"));
    // The 20 filled to three digits between asterisks, which are the start and stop characters of
    // Code 39.
    QCOMPARE(v.value("T040"), QString("*020*"));
    QCOMPARE(v.value("T014"), QString("Verbale <b>finale</b> & allegati"));
    QCOMPARE(v.value("T015"), QString("Posta ordinaria"));
    QCOMPARE(v.value("T002"), LeggiStringaLingua("1335"));
    QCOMPARE(v.value("T054"), QString("20"));
}

// A landscape list leaves the printer's orientation to the next job: the
// receipt prints portrait.
void TstRegisterPrints::ricevutaDopoDistinta() {
    vlt::dialogs::Script s;
    stampaSu("distinta.pdf");
    m_w->PassaHTMLDistintaAStampa(false, false);
    // The landscape setting must still be there after the print; otherwise the receipt below would
    // prove nothing about undoing it.
    QCOMPARE(m_stampanti->OrientamentoStampante(m_stampanti->LeggiStampanteCorrente()), 2);
    m_w->BarraNavigazioneRecord()->MoveTo("20");
    stampaSu("ricevuta-verticale.pdf");
    QVERIFY(m_w->PassaHTMLRicevutaAStampa(false));
    QCOMPARE(m_stampanti->OrientamentoStampante(m_stampanti->LeggiStampanteCorrente()), 1);
    const QString info = esegui("pdfinfo", {m_pdf});
    // A4 portrait is 595 points wide and about 841.89 high, so either 841 or 842 is accepted. A
    // landscape page would have the two sides swapped.
    QVERIFY2(info.contains(QRegularExpression("Page size: +595[.0-9]* x 84[12]")), qPrintable(info));
    QCOMPARE(s.texts(), QStringList());
}

// The receipt names what the entry's documents list shows, a name that is
// not UTF-8 too, from the list's last item (its sub-folder) to its first.
void TstRegisterPrints::ricevutaElencaIDocumenti() {
    vlt::dialogs::Script s;
    QTemporaryDir documenti;
    // Declared after documenti and therefore destroyed before it, while the folder still exists.
    const RemoveTreeByBytes via{documenti.path()};
    // The documents folder is part of the shared state, so it is kept here and put back once the
    // receipt is printed.
    const QString prima = Stato().CartellaDocumenti;
    Stato().CartellaDocumenti = documenti.path();
    QVERIFY(QDir().mkpath(documenti.filePath("20/Allegati")));
    QFile atto, delibera(documenti.filePath("20/delibera.pdf"));
    // The single byte e8 followed by a space is not valid UTF-8. The name is therefore put
    // together as bytes and decoded by decodeFileName, the form openRaw takes, because an ordinary
    // QString name could not carry that byte reliably.
    QVERIFY(openRaw(atto, decodeFileName(QFile::encodeName(documenti.filePath("20")) + "/atto\xe8 n1.pdf"),
                    QIODevice::WriteOnly));
    atto.close();
    QVERIFY(delibera.open(QIODevice::WriteOnly));
    delibera.close();
    // Ties entry 20 to the folder "20" under the documents folder, where the three items were just
    // made.
    QVERIFY(m_r->c.exec("UPDATE Protocolli SET FileAssociato = '20' WHERE IDProtocollo = 20"));
    {
        // A window of its own, without the DocumentiMostrati hook of m_w, so that the names come
        // from the folder on disk. The block closes it before the entry and the documents folder
        // are reset.
        frmProtocollo w(m_r->c, 1);
        w.FinestraReport = [this]() -> frmStampaReport & { return *m_report; };
        w.BarraNavigazioneRecord()->MoveTo("20");
        // The sub-folder and the two files.
        QCOMPARE(w.fraProtocolloCont()->Documenti()->NomiElencati().size(), 3);
        stampaSu("ricevuta-documenti.pdf");
        QVERIFY(w.PassaHTMLRicevutaAStampa(false));
    }
    QVERIFY(m_r->c.exec("UPDATE Protocolli SET FileAssociato = NULL WHERE IDProtocollo = 20"));
    Stato().CartellaDocumenti = prima;
    QCOMPARE(s.texts(), QStringList());
    // Folding white space lets the list of names match even where it wraps in the PDF. The byte
    // that is not UTF-8 has no fixed printed form, so the name is checked in two parts, before and
    // after it.
    const QString testo = pdfControllato(m_pdf).testo.simplified();
    QVERIFY2(testo.contains("Allegati, delibera.pdf, atto"), qPrintable(testo));
    QVERIFY2(testo.contains(" n1.pdf"), qPrintable(testo));
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here, after the class.
QTEST_MAIN(TstRegisterPrints)
#include "tst_register_prints.moc"
