/*
 * Drives the scan window through its named controls and checks the pages it holds, the files it
 * leaves on disk, the stamp and the boxes it shows. A test first sets up the fake scanner and the
 * fake register entry, then builds the window from contesto(), which points at both, and clicks.
 * Boxes are answered by a script object that must exist, with its answers queued, before the click
 * that brings the box up. Closing a window that still holds pages brings a question, hence the Yes
 * queued ahead of many a final reject(). The PDFs are checked from outside the window, with
 * pdftotext or by looking for the pictures in their bytes.
 */
#include "AcquirenteDiProva.h"
#include "TestWorld.h"
#include "app/common/FinestraModale.h"
#include "app/scanning/frmVBScan.h"
#include "core/scanning/SaneAcquirer.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <cstdint>

using namespace vlt::scanning;

namespace {
// An entry being edited in the register, numbered or not yet.
class ProtocolloDiProva : public ProtocolloPerScansione {
public:
    // The number the stamp prints. Tests clear it to stand for an entry not numbered yet.
    QString numero = QStringLiteral("4711");
    bool salvataggioRiesce = true;
    bool datiCompleti = true;
    // Counts the attempts to save, refused ones too.
    int salvataggi = 0;
    QString impronta;
    bool PannelloVisibile() const override { return true; }
    QString TipoDocumento() const override { return QStringLiteral("Lettera raccomandata"); }
    DatiVerificaTimbro DatiTimbro() const override {
        // With datiCompleti false the sixth value is left empty, which makes the entry one that
        // cannot be saved yet.
        return {QStringLiteral("14/12/2026"),
                QStringLiteral("Posta"),
                QStringLiteral("Lettera"),
                {},
                QStringLiteral("1"),
                datiCompleti ? QStringLiteral("Richiesta") : QString(),
                QStringLiteral("Mario Rossi"),
                false,
                false,
                false};
    }
    TestoTimbro Timbro() const override {
        return {numero, numero, QStringLiteral("14/12/2026"), true, QStringLiteral("Ragioneria")};
    }
    int IDProtocollo() const override { return 3; }
    bool InInserimento() const override { return true; }
    QString Impronta() const override { return impronta; }
    void ImpostaImpronta(const QString &i) override { impronta = i; }
    // A save that succeeds changes the number to 4712, so it can be told from the initial 4711; a
    // refused one leaves the number as it was.
    bool SalvaEModifica() override {
        ++salvataggi;
        if (salvataggioRiesce)
            numero = QStringLiteral("4712");
        return salvataggioRiesce;
    }
    QString CartellaLavoroProtocollo() const override { return {}; }
};
// A PNG whose header declares a grey picture of width x height, with one
// small block of data: a page larger than any sheet.
QByteArray pngDichiarato(quint32 larghezza, quint32 altezza) {
    // The CRC-32 that PNG asks for, worked out bit by bit: it starts from all ones and is inverted
    // at the end. The term 0 - (c & 1) is all ones when the low bit is set and 0 otherwise, so the
    // polynomial is mixed in only for a set bit.
    const auto crc32 = [](const QByteArray &d) {
        quint32 c = 0xFFFFFFFFu;
        for (char ch : d) {
            c ^= std::uint8_t(ch);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    // PNG stores its integers with the highest byte first: 40000, which is 0x9C40, becomes 00 00
    // 9C 40.
    const auto grande = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (24 - 8 * i)) & 0xFF);
        return b;
    };
    // A chunk is length, type, data and checksum. The length counts the data alone, while the
    // checksum covers type and data; a decoder refuses the header if either is wrong.
    const auto pezzo = [&](const QByteArray &tipo, const QByteArray &dati) {
        return grande(quint32(dati.size())) + tipo + dati + grande(crc32(tipo + dati));
    };
    QByteArray ihdr = grande(larghezza) + grande(altezza);
    // The length 5 is passed because the literal contains zero bytes, at which the constructor
    // would otherwise stop. With the two sizes before it the header has the 13 bytes PNG requires.
    ihdr += QByteArray("\x08\x00\x00\x00\x00", 5); // 8-bit grey
    // qCompress puts four bytes of length before the zlib stream, and PNG wants the bare stream,
    // so they are cut off. The 4096 bytes inside do not fill even one row of a picture 40000 wide.
    const QByteArray idat = qCompress(QByteArray(4096, '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pezzo("IHDR", ihdr) + pezzo("IDAT", idat) + pezzo("IEND", {});
}

// A control of the window by its name.
template <class Control = QPushButton> Control *ctl(QWidget &w, const char *name) {
    // A missing control ends the run through qFatal, so callers can use the result without testing
    // it. The type must match as well as the name: a checkbox is not found as a push button.
    auto *c = w.findChild<Control *>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}
} // namespace

// QtTest runs the private slots as tests, with init() and cleanup() around every data row, so a
// row never sees the pages or settings objects of the one before. The members above the slots are
// helpers and are not run by themselves.
class TstScanWindow : public QObject {
    Q_OBJECT
    TestWorld *world = nullptr;
    AcquirenteDiProva scanner;
    ProtocolloDiProva entry;
    // The function found in MostraFinestraModale before the test, put back by cleanup().
    std::function<int(QDialog &)> oldModal;
    vlt::db::Connection nessuna; // the entries here are being inserted: nothing is written

    // Gives the same paths on each call within one test, so tests also call it just to find the
    // page folder. The pointers lead to members of this object, which outlive the windows made in
    // the tests.
    ContestoScansione contesto() {
        ContestoScansione c;
        c.acquirer = &scanner;
        c.protocollo = &entry;
        c.conn = &nessuna;
        c.cartellaPagine = world->file(QStringLiteral("config/obtemp"));
        c.cartellaLavoro = world->file(QStringLiteral("work"));
        c.cartellaProgramma = QStringLiteral(VELTRONA_BIN_DIR);
        c.RegistrazioneImpronta = true;
        return c;
    }
    // Scans with the feeder or a single sheet and returns when the run is over. It waits for a
    // scanner in the list first, because the list fills some time after the window is built. A
    // failed wait returns from this helper, not from the test that called it.
    void scan(frmVBScan &w, bool feeder) {
        QTRY_VERIFY(ctl<QComboBox>(w, "cmbSorgenti")->count() > 0);
        (feeder ? ctl(w, "cmdAvviaScansione") : ctl(w, "cmdAvvia1Scansione"))->click();
        QTRY_VERIFY(!w.scansioneInCorso());
    }

private slots:
    void init() {
        world = new TestWorld;
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_BIN_DIR));
        // Assigning fresh objects undoes what an earlier test changed, such as the number of
        // sheets, the vanishing device or a cleared entry number.
        scanner = AcquirenteDiProva();
        entry = ProtocolloDiProva();
        oldModal = MostraFinestraModale;
        // Accepts a modal window without running it; a real one would wait for a user and hold up
        // the test.
        MostraFinestraModale = [](QDialog &) { return int(QDialog::Accepted); }; // the settings as proposed
    }
    void cleanup() {
        // The window under test is a local of its test and is already destroyed here, so nothing
        // still uses the folders that go away with world.
        MostraFinestraModale = oldModal;
        delete world;
    }

    void opensEmptyAtItsMinimumSize() {
        vlt::dialogs::Script script;
        // Saved before the window is built, so that it is in place whenever the window reads it.
        vlt::settings::SaveSetting(QStringLiteral("Veltrona"), QStringLiteral("Settings"),
                                   QStringLiteral("DriverScanner"), QStringLiteral("twain"));
        frmVBScan w(contesto());
        w.show();
        QVERIFY(w.minimumSize().width() >= 737 && w.minimumSize().height() >= 514);
        QVERIFY(ctl<QRadioButton>(w, "optDriver_0")->isChecked()); // only "TWAIN" as written selects it
        // With no page there is nothing to turn, delete or move, so these commands are off, while
        // the two that add to the entry stay on.
        QVERIFY(!ctl(w, "cmdRuota180")->isEnabled() && !ctl(w, "cmdEliminaImmagine")->isEnabled() &&
                !ctl(w, "cmdSpostaSu")->isEnabled());
        QVERIFY(ctl(w, "cmdAggiungiPDF")->isEnabled() && ctl(w, "cmdAggiungiBMP")->isEnabled());
        QVERIFY(ctl<QCheckBox>(w, "chkTimbro")->isVisible());
        QTRY_COMPARE(ctl<QComboBox>(w, "cmbSorgenti")->count(), 1);
        w.reject();
        QVERIFY(script.shown().isEmpty()); // nothing to lose, nothing asked
    }

    // Esc during a feeder run asks at the end of the sheet; Yes keeps what was scanned.
    void feederRunStoppedByEsc() {
        vlt::dialogs::Script script;
        // Six sheets leave room to stop in the middle: a run that ignored Esc would end with all
        // six.
        scanner.sheets = 6;
        frmVBScan w(contesto());
        w.show();
        // The question comes at a moment the test cannot place, so it is answered by its text and
        // not from the queue. Returning false leaves other boxes to the script's usual handling.
        script.handler = [&](const vlt::dialogs::ShownBox &b, int *answer, QString *) {
            if (!b.text.contains(LeggiStringaLingua(QStringLiteral("0927"))))
                return false;
            *answer = vlt::dialogs::Yes;
            return true;
        };
        QTRY_VERIFY(ctl<QComboBox>(w, "cmbSorgenti")->count() > 0);
        ctl(w, "cmdAvviaScansione")->click();
        // The click may return while the run goes on or after it has ended, so either state is
        // accepted; what must not happen is a run without its panel.
        QVERIFY(ctl<QFrame>(w, "fraInterrompiScansioni")->isVisible() || !w.scansioneInCorso());
        QTest::keyClick(&w, Qt::Key_Escape);
        QTRY_VERIFY(!w.scansioneInCorso());
        QVERIFY(w.isVisible()); // Esc stopped the run, not the window
        // At least one page, because the question waits for the end of a sheet, and fewer than
        // six, because the run really stopped.
        QVERIFY(w.pagine().count() >= 1 && w.pagine().count() < 6);
        QCOMPARE(ctl<QListWidget>(w, "imgScan1")->count(), w.pagine().count());
        // Adding as BMP is for a single page: if the button is enabled after the run, there must
        // be exactly one.
        QVERIFY(!ctl(w, "cmdAggiungiBMP")->isEnabled() || w.pagine().count() == 1);
        QVERIFY(!ctl<QFrame>(w, "fraInterrompiScansioni")->isVisible());
        // The handler is removed first, so the queued Yes goes to the question about discarding
        // the pages.
        script.handler = {};
        script.answer(vlt::dialogs::Yes);
        w.reject();
        // Discarding must clear the folder on disk as well as the list in the window.
        QVERIFY(QDir(contesto().cartellaPagine).isEmpty());
    }

    // A device that goes away: its message, the pages taken stay.
    void vanishedDeviceKeepsPages() {
        vlt::dialogs::Script script;
        // The device delivers both sheets and then fails, so the error arrives when there is
        // already something to lose.
        scanner.sheets = 2;
        scanner.vanishes = true;
        frmVBScan w(contesto());
        scan(w, true);
        QCOMPARE(w.pagine().count(), 2);
        // Looks through all the boxes shown instead of the last one, since the order among them is
        // not what is tested. Text and detail must match in the same box.
        bool detto = false;
        for (const auto &b : script.shown())
            detto = detto || (b.text == LeggiStringaLingua(QStringLiteral("AG44")) &&
                              b.detail == QStringLiteral("ScansioneADF \rErr = 9  Error during device I/O"));
        QVERIFY(detto);
        script.answer(vlt::dialogs::No);
        w.reject();
        // A dialog that has not finished also reports Rejected, so this only rules out that the
        // pages were accepted; the checks below show that they were kept.
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QVERIFY(w.isVisible() || w.pagine().count() == 2); // No keeps the window and its pages
        QCOMPARE(QDir(contesto().cartellaPagine).entryList(QDir::Files).size(), 2);
    }

    // Two pages, the second turned, the stamp, one PDF in the entry's folder.
    void stampedPdfToTheEntry() {
        vlt::dialogs::Script script;
        scanner.sheets = 2;
        const QString folder = world->file(QStringLiteral("entry"));
        QDir().mkpath(folder);
        frmVBScan w(contesto());
        w.CartellaDestinazione = folder;
        w.show();
        scan(w, true);
        QCOMPARE(w.pagine().count(), 2);
        // Indexes count from 0, so this selects the second page for the turn. Ticking the stamp
        // then brings the selection back to the first page, which is checked below.
        w.imgScan1_Click(1);
        ctl(w, "cmdRuota180")->click();
        ctl<QCheckBox>(w, "chkTimbro")->click();
        QVERIFY(w.timbroAttivo());
        QCOMPARE(w.paginaSelezionata(), 0);
        QVERIFY(ctl<QLabel>(w, "lblTimbro")->isVisible());
        QVERIFY(ctl<QLabel>(w, "lblTimbro")->text().contains(QStringLiteral("4711")));
        // The name for the PDF is queued before the click, because the prompt opens inside it. The
        // extension is left to the window: the file is looked for as Lettera.pdf.
        script.text(QStringLiteral("Lettera"));
        ctl(w, "cmdAggiungiPDF")->click();
        // One box, the name prompt: no error and no question on the way.
        QCOMPARE(script.shown().size(), 1);
        const QString pdf = QDir(folder).filePath(QStringLiteral("Lettera.pdf"));
        QVERIFY(QFileInfo::exists(pdf));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(entry.impronta.size(), 40); // the entry being inserted takes the fingerprint in its box
        // Once the PDF is made the scanned pages are used up, and none may turn up at the next
        // opening.
        QVERIFY(QDir(contesto().cartellaPagine).entryList(QDir::Files).isEmpty());
        // Needs pdftotext on the machine; if it cannot start, waitForFinished() returns false and
        // the test fails. The "-" sends the text to standard output.
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(20000));
        QVERIFY(text.readAllStandardOutput().contains("4711"));
    }

    // Every control a user can reach is named for assistive tools by what
    // it shows, and no two alike.
    void controlsAreNamed() {
        vlt::dialogs::Script script;
        frmVBScan w(contesto());
        w.show();
        QStringList names;
        // The search goes through all levels of children, so controls inside frames are checked
        // too. Those that take no focus, and separate windows, are passed over.
        for (QWidget *c : w.findChildren<QWidget *>()) {
            // Hidden ones too: the driver or a run shows them.
            if (c->focusPolicy() == Qt::NoFocus || c->isWindow())
                continue;
            QVERIFY2(!c->accessibleName().isEmpty(), qPrintable(c->objectName()));
            // Compared with the names gathered so far, so the message gives the name that came up
            // a second time.
            QVERIFY2(!names.contains(c->accessibleName()), qPrintable(c->accessibleName()));
            names << c->accessibleName();
        }
        // Makes sure the loop really met the window's controls; with none found it would have
        // passed without checking anything.
        QVERIFY(names.contains(LeggiStringaLingua(QStringLiteral("VS14"))));
        w.reject();
    }

    // The stamp goes on the PDF only while its label shows over the first
    // page, where the label lies over the page view mapped onto 21 x 29 cm;
    // deleting the first page takes the stamp away, deleting another keeps it.
    void stampFollowsTheFirstPage_data() {
        // The value of selected is an index after the deletion. In the last row page 1 is deleted
        // and 1 selected, which is the former third page.
        QTest::addColumn<int>("deleted"); // -1: none
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("stamped");
        QTest::newRow("first page selected") << -1 << 0 << true;
        QTest::newRow("third page selected") << -1 << 2 << false;
        QTest::newRow("first page deleted") << 0 << 0 << false;
        QTest::newRow("second page deleted, first selected") << 1 << 0 << true;
        QTest::newRow("second page deleted, it selected") << 1 << 1 << false;
    }
    void stampFollowsTheFirstPage() {
        QFETCH(int, deleted);
        QFETCH(int, selected);
        QFETCH(bool, stamped);
        vlt::dialogs::Script script;
        scanner.sheets = 3;
        scanner.sheetSize = QSize(800, 1067);
        const QString folder = world->file(QStringLiteral("entry"));
        QDir().mkpath(folder);
        frmVBScan w(contesto());
        w.CartellaDestinazione = folder;
        w.show();
        scan(w, true);
        ctl<QCheckBox>(w, "chkTimbro")->click();
        QVERIFY(w.timbroAttivo());
        // The page is selected first, since the command deletes the selected one, and the Yes is
        // queued for its question.
        if (deleted >= 0) {
            w.imgScan1_Click(deleted);
            script.answer(vlt::dialogs::Yes);
            ctl(w, "cmdEliminaImmagine")->click();
            QCOMPARE(w.pagine().count(), 2);
        }
        w.imgScan1_Click(selected);
        auto *label = ctl<QLabel>(w, "lblTimbro");
        auto *view = ctl<QLabel>(w, "picScan");
        // Two different states: the label shows only over the first page, while the stamp stays
        // active on the other pages until the first is deleted. With the third page selected it is
        // active but hidden, and the PDF goes without it.
        QCOMPARE(label->isVisible(), stamped);
        QCOMPARE(w.timbroAttivo(), deleted != 0);
        // The place is taken as a fraction of the page view, before the PDF is made, because
        // making it closes the window.
        const QPointF where(double(label->x()) / view->width(), double(label->y()) / view->height());
        script.text(QStringLiteral("Lettera"));
        ctl(w, "cmdAggiungiPDF")->click();
        const QString pdf = QDir(folder).filePath(QStringLiteral("Lettera.pdf"));
        QVERIFY(QFileInfo::exists(pdf));
        QProcess text;
        // With -bbox pdftotext writes each word with its coordinates in points, which tells where
        // the stamp is and not just that it exists.
        text.start(QStringLiteral("pdftotext"), {"-bbox", pdf, "-"});
        QVERIFY(text.waitForFinished(20000));
        const QString boxes = QString::fromUtf8(text.readAllStandardOutput());
        QCOMPARE(boxes.contains(QLatin1String(">4711<")), stamped);
        if (stamped) {
            // The pages are pictures without text, so the first word in the output belongs to the
            // stamp and its xMin is the left edge of the text.
            const auto first = QRegularExpression(QStringLiteral("<word xMin=\"([0-9.]+)\"")).match(boxes);
            QVERIFY(first.hasMatch());
            const double cm = 72 / 2.54;
            // The fraction is scaled to 21 cm, the text starts 0.1 cm inside the label, and 72 /
            // 2.54 turns centimetres into points. A label a tenth of the way across gives 2.1 +
            // 0.1 = 2.2 cm, about 62.4 points; half a point of rounding is allowed.
            QVERIFY2(qAbs(first.captured(1).toDouble() - (where.x() * 21 + 0.1) * cm) < 0.5,
                     qPrintable(boxes));
        }
        QCOMPARE(script.unexpected(), 0);
    }

    // Deleting a page selects the one before it; the others keep their order.
    void deletingSelectsThePageBefore_data() {
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("pages");
        // The first page has none before it, so the selection stays at 0, now on the former second
        // page. File names are not renumbered: the gap left by 0.jpg remains.
        QTest::newRow("first") << 0 << 0 << QStringList{"1.jpg", "2.jpg"};
        QTest::newRow("middle") << 1 << 0 << QStringList{"0.jpg", "2.jpg"};
        QTest::newRow("last") << 2 << 1 << QStringList{"0.jpg", "1.jpg"};
    }
    void deletingSelectsThePageBefore() {
        QFETCH(int, deleted);
        QFETCH(int, selected);
        QFETCH(QStringList, pages);
        vlt::dialogs::Script script;
        scanner.sheets = 3;
        frmVBScan w(contesto());
        w.show();
        scan(w, true);
        w.imgScan1_Click(deleted);
        script.answer(vlt::dialogs::Yes);
        ctl(w, "cmdEliminaImmagine")->click();
        // Window and strip hold the selection separately, so both are checked, as is the order of
        // the files.
        QCOMPARE(w.pagine().pages(), pages);
        QCOMPARE(w.paginaSelezionata(), selected);
        QCOMPARE(ctl<QListWidget>(w, "imgScan1")->currentRow(), selected);
        script.answer(vlt::dialogs::Yes);
        w.reject();
        QCOMPARE(script.unexpected(), 0);
    }

    // A file that is no whole picture: the error box, and no page.
    void addFromFileRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Tells whether the file must be taken as a page; the test derives from it the boxes and
        // counts it expects.
        QTest::addColumn<bool>("added");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("not a picture") << QByteArray("%PDF-1.4 not a page") << false;
        QImage good(30, 40, QImage::Format_RGB888);
        good.fill(Qt::darkCyan);
        QByteArray png;
        // The picture is encoded straight into png through the buffer, so the row carries its
        // bytes and needs no file.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        good.save(&buffer, "PNG");
        QTest::newRow("picture") << png << true;
    }
    void addFromFileRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, added);
        vlt::dialogs::Script script;
        frmVBScan w(contesto());
        w.show();
        // The path answers the file prompt, and for a refused file an OK follows for the error
        // box. The name ends in .png in every row, so only the content can make the difference.
        script.text(world->write(QStringLiteral("src/zero.png"), bytes));
        if (!added)
            script.answer(vlt::dialogs::OK);
        ctl(w, "cmdAggiungiDaFile")->click();
        QCOMPARE(w.pagine().count(), added ? 1 : 0);
        QCOMPARE(ctl<QListWidget>(w, "imgScan1")->count(), added ? 1 : 0);
        // The folder must agree with the list: a refused file may not leave a copy behind, which
        // would come back as a page at the next opening.
        QCOMPARE(QDir(contesto().cartellaPagine).entryList(QDir::Files).size(), added ? 1 : 0);
        if (!added) {
            // The file prompt counts as a box too, so the error is the second and last.
            QCOMPARE(script.shown().size(), 2);
            const vlt::dialogs::ShownBox &box = script.shown().last();
            QCOMPARE(box.text, LeggiStringaLingua(QStringLiteral("AG44")));
            QCOMPARE(box.detail, QStringLiteral("cmdAggiungiDaFile_Click \rErr = 481  Invalid picture"));
            QCOMPARE(box.title, LeggiStringaLingua(QStringLiteral("0024")));
            QCOMPARE(box.icon, int(vlt::dialogs::Critical));
        }
        script.answer(vlt::dialogs::Yes);
        w.reject();
        QCOMPARE(script.unexpected(), 0);
    }

    // A JPEG named .bmp added from a file becomes the PDF's page as it is,
    // with no box but the file and name prompts.
    void pictureByItsContent() {
        vlt::dialogs::Script script;
        QImage picture(120, 160, QImage::Format_RGB888);
        picture.fill(Qt::darkCyan);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPG", 90);
        const QString folder = world->file(QStringLiteral("entry"));
        QDir().mkpath(folder);
        frmVBScan w(contesto());
        w.CartellaDestinazione = folder;
        w.show();
        script.text(world->write(QStringLiteral("src/Foto.bmp"), jpeg));
        ctl(w, "cmdAggiungiDaFile")->click();
        QCOMPARE(w.pagine().count(), 1);
        script.text(QStringLiteral("Lettera"));
        ctl(w, "cmdAggiungiPDF")->click();
        // The two boxes are the prompts for the file and for the name; a complaint about the
        // extension would make a third.
        QCOMPARE(script.shown().size(), 2);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QFile pdf(QDir(folder).filePath(QStringLiteral("Lettera.pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // Finding the very bytes of the JPEG in the PDF proves that it was embedded as it is:
        // encoding it again would change them.
        QVERIFY(pdf.readAll().contains(jpeg));
        QCOMPARE(script.unexpected(), 0);
    }

    // Pages found in the page folder are checked as an added file is: a cut
    // JPEG or a page over the size limit is set aside with one box (its file
    // kept), an arithmetic-coded JPEG, which a PDF cannot carry as it is, is
    // attached converted, whole, and so is a whole JPEG with bytes to spare
    // before its end marker.
    void pageFolderChecks_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("allegata");
        // A pattern that changes from pixel to pixel, so a missing or shifted part shows: the
        // pixel at 50,30 has red 350 % 256 = 94, green 150 and blue 1500 % 256 = 220.
        QImage foto(400, 300, QImage::Format_RGB888);
        for (int y = 0; y < foto.height(); ++y)
            for (int x = 0; x < foto.width(); ++x)
                foto.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, (x * y) % 256));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        foto.save(&buffer, "JPG", 95);
        QTest::newRow("cut JPEG") << "1.jpg" << jpeg.left(jpeg.size() / 3) << false;
        // An end marker put after the cut: only the decoder's warning tells.
        QTest::newRow("cut JPEG with an end marker")
            << "1.jpg" << jpeg.left(jpeg.size() / 2) + "\xff\xd9" << false;
        // Zeros left before the end marker (libjpeg's "extraneous bytes"): no data missing.
        const qsizetype fine = jpeg.lastIndexOf("\xff\xd9");
        // The last FF D9 is the real end, since JPEG follows an FF inside its picture data with a
        // zero. The zeros go between the data and that marker, so the picture itself stays
        // complete.
        QTest::newRow("whole JPEG, padding before its end marker")
            << "1.jpg" << jpeg.left(fine) + QByteArray(16, '\0') + jpeg.mid(fine) << true;
        // The header declares 1.2 billion pixels in a very small file, so it has to be judged by
        // its declared size, not by its length on disk.
        QTest::newRow("page over the size limit") << "1.png" << pngDichiarato(40000, 30000) << false;
        QFile aritmetica(QStringLiteral(VELTRONA_TEST_DATA_DIR "/imaging/arithmetic_coded.jpg"));
        QVERIFY(aritmetica.open(QIODevice::ReadOnly));
        QTest::newRow("arithmetic-coded JPEG") << "1.jpg" << aritmetica.readAll() << true;
    }
    void pageFolderChecks() {
        QFETCH(QString, nome);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, allegata);
        vlt::dialogs::Script script;
        const QString pagine = contesto().cartellaPagine;
        // A good page is there in every row, so the window can be seen to keep it whatever happens
        // to the second one.
        QImage prima(120, 160, QImage::Format_RGB888);
        prima.fill(Qt::darkCyan);
        QVERIFY(QDir().mkpath(pagine) && prima.save(pagine + QStringLiteral("/0.jpg")));
        // The folder is opened to others before the window is built, so the later check proves
        // that the window itself closes it.
        QVERIFY(
            QFile::setPermissions(pagine, QFile::permissions(pagine) | QFile::ReadOther | QFile::ExeOther));
        // The same folder as pagine, by its path inside world. The file must be there before the
        // window is built, because that is when left pages are looked for.
        world->write(QStringLiteral("config/obtemp/") + nome, bytes);
        const QString folder = world->file(QStringLiteral("entry"));
        QDir().mkpath(folder);
        // Queued ahead of the constructor, as the box about a page set aside can come while the
        // window is still being built.
        if (!allegata)
            script.answer(vlt::dialogs::OK);
        frmVBScan w(contesto());
        w.CartellaDestinazione = folder;
        w.show();
        QCOMPARE(w.pagine().count(), allegata ? 2 : 1);
        // The folder, made open to others as an earlier version did, and the
        // one of the set-aside pages are the user's alone.
        const auto privata = [](const QString &cartella) {
            // One group or other bit is enough to fail, whatever the owner may do; a path that is
            // not a folder fails too.
            const QFile::Permissions altri = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                             QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
            return QFileInfo(cartella).isDir() && !(QFileInfo(cartella).permissions() & altri);
        };
        QVERIFY(privata(pagine));
        if (!allegata) {
            QCOMPARE(script.shown().size(), 1);
            QVERIFY(script.texts().value(0).contains(nome));
            // Setting a page aside moves it under "scartate" unchanged: a refused page may be the
            // only copy, so its bytes are compared in full.
            QFile tenuta(pagine + QStringLiteral("/scartate/") + nome);
            QVERIFY(tenuta.open(QIODevice::ReadOnly));
            QCOMPARE(tenuta.readAll(), bytes);
            QVERIFY(privata(pagine + QStringLiteral("/scartate")));
        }
        script.text(QStringLiteral("Lettera"));
        ctl(w, "cmdAggiungiPDF")->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QFile pdf(QDir(folder).filePath(QStringLiteral("Lettera.pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // Every picture in the PDF decodes whole: the first page, and the
        // arithmetic-coded one as its own picture, pixel for pixel near it.
        const QByteArray dati = pdf.readAll();
        // FF D8 FF opens a JPEG, so each hit is taken as the start of a picture. The slice runs on
        // to the end of the PDF, but the decoder stops at the picture's own end marker; the search
        // goes on three bytes further.
        QList<QImage> immagini;
        for (qsizetype at = dati.indexOf("\xff\xd8\xff"); at >= 0; at = dati.indexOf("\xff\xd8\xff", at + 3))
            immagini << QImage::fromData(dati.mid(at), "JPG");
        QCOMPARE(immagini.size(), allegata ? 2 : 1);
        QCOMPARE(immagini[0].size(), prima.size());
        if (allegata) {
            // The expected picture is decoded from the original bytes, which works for the
            // arithmetic-coded file as well and gives the converted one something to be compared
            // with.
            const QImage atteso = QImage::fromData(bytes, "JPG");
            QVERIFY(!atteso.isNull());
            QCOMPARE(immagini[1].size(), atteso.size());
            // Converting to another JPEG loses a little, so each colour may differ by up to 23 of
            // 255. The points lie apart, so that a picture cut short or shifted would miss at one
            // of them.
            for (const QPoint p : {QPoint(3, 3), QPoint(50, 30), QPoint(90, 60)}) {
                const QColor a = atteso.pixelColor(p), b = immagini[1].pixelColor(p);
                QVERIFY2(qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 &&
                             qAbs(a.blue() - b.blue()) < 24,
                         qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
            }
        }
        QCOMPARE(script.unexpected(), 0);
    }

    // The pages a crashed program left in its own folder come back in the
    // window of the next program, whichever folder it holds.
    void crashedProgramsPagesComeBack() {
        vlt::dialogs::Script script;
        QImage picture(60, 80, QImage::Format_RGB888);
        picture.fill(Qt::darkYellow);
        // A folder beside the window's own, with the same name and "-2" added, stands for the one
        // another program was using.
        const QString theirs = contesto().cartellaPagine + QStringLiteral("-2");
        QDir().mkpath(theirs);
        QVERIFY(picture.save(theirs + QStringLiteral("/0.jpg")));
        QVERIFY(picture.save(theirs + QStringLiteral("/1.jpg")));
        frmVBScan w(contesto());
        w.show();
        QCOMPARE(w.pagine().count(), 2);
        QCOMPARE(ctl<QListWidget>(w, "imgScan1")->count(), 2);
        // The pages are moved, not copied; otherwise the following window would find them a second
        // time.
        QVERIFY(QDir(theirs).entryList(QDir::Files).isEmpty());
        script.answer(vlt::dialogs::Yes);
        w.reject();
        QCOMPARE(script.unexpected(), 0);
    }

    // Where the stamp label lands decides its place and its colour: on the
    // page white, on the first thumbnail red at the strip's place in the
    // window, on another thumbnail nowhere, on itself as far as it moved.
    void stampDropped_data() {
        QTest::addColumn<QString>("onto");
        // The colour the label must show after the drop; the refused drop on the second thumbnail
        // leaves it white.
        QTest::addColumn<QColor>("sfondo");
        QTest::newRow("page") << "page" << QColor(Qt::white);
        QTest::newRow("first thumbnail") << "thumbnail 0" << QColor(Qt::red);
        QTest::newRow("second thumbnail") << "thumbnail 1" << QColor(Qt::white);
        QTest::newRow("itself") << "itself" << QColor(Qt::white);
    }
    void stampDropped() {
        QFETCH(QString, onto);
        QFETCH(QColor, sfondo);
        vlt::dialogs::Script script;
        scanner.sheets = 2;
        scanner.sheetSize = QSize(1200, 1600);
        frmVBScan w(contesto());
        w.show();
        scan(w, true);
        w.imgScan1_Click(0);
        ctl<QCheckBox>(w, "chkTimbro")->click();
        QVERIFY(ctl<QLabel>(w, "lblTimbro")->isVisible());
        // As large over the 200 dpi page as the stamp will be.
        QVERIFY(ctl<QLabel>(w, "lblTimbro")->width() >= 253 && ctl<QLabel>(w, "lblTimbro")->height() >= 118);
        const QPoint prima = ctl<QLabel>(w, "lblTimbro")->pos();
        // The point of the label where the mouse takes hold. The label must land with this point
        // under the mouse, so it is subtracted from the drop point.
        const QPoint presa(12, 9);
        // Press and release without moving let the window note where the label was taken, and
        // start no real drag, which would wait for the mouse.
        QTest::mousePress(ctl<QLabel>(w, "lblTimbro"), Qt::LeftButton, {}, presa);
        QTest::mouseRelease(ctl<QLabel>(w, "lblTimbro"), Qt::LeftButton, {}, presa);

        QWidget *bersaglio = ctl<QLabel>(w, "picScan");
        // On the page the drop at 400,300 less the hold of 12,9 puts the label at 388,291.
        QPoint punto(400, 300), attesa = punto - presa;
        if (onto.startsWith(QLatin1String("thumbnail"))) {
            // A list receives drops on its viewport, and visualItemRect() is given in the
            // viewport's coordinates as well.
            bersaglio = ctl<QListWidget>(w, "imgScan1")->viewport();
            const QRect miniatura =
                ctl<QListWidget>(w, "imgScan1")
                    ->visualItemRect(ctl<QListWidget>(w, "imgScan1")->item(onto.back().digitValue()));
            punto = miniatura.center();
            // For the first thumbnail the place is the strip's origin in the window plus the drop
            // point within the thumbnail, less the hold. For the second one the label must stay
            // where it was.
            attesa = onto.endsWith(QLatin1Char('0'))
                         ? ctl<QListWidget>(w, "imgScan1")->viewport()->mapTo(&w, QPoint()) +
                               (punto - miniatura.topLeft()) - presa
                         : prima;
        } else if (onto == QLatin1String("itself")) {
            bersaglio = ctl<QLabel>(w, "lblTimbro");
            // This point is in the label's own coordinates. It lies 30,20 beyond the hold, so the
            // label moves by just that much.
            punto = presa + QPoint(30, 20);
            attesa = prima + QPoint(30, 20);
        }
        QMimeData dati;
        dati.setData(QStringLiteral("application/x-veltrona-stamp"), {});
        // The events are built and sent by hand to the target widget, which tests its handling
        // without a drag by the system.
        QDragEnterEvent sopra(punto, Qt::MoveAction, &dati, Qt::LeftButton, {});
        QApplication::sendEvent(bersaglio, &sopra);
        QCOMPARE(sopra.isAccepted(), onto != QLatin1String("thumbnail 1"));
        QDropEvent lascia(punto, Qt::MoveAction, &dati, Qt::LeftButton, {});
        // Sent even where the enter event was refused: the second thumbnail must ignore the drop
        // itself and leave the label in place.
        QApplication::sendEvent(bersaglio, &lascia);
        QCOMPARE(ctl<QLabel>(w, "lblTimbro")->pos(), attesa);

        // What shows, not what was asked: the style must not paint over it.
        const QImage aspetto = ctl<QLabel>(w, "lblTimbro")->grab().toImage();
        // A pixel near the lower right corner, inside the edge, stands for the background.
        QCOMPARE(aspetto.pixelColor(aspetto.width() - 3, aspetto.height() - 3), sfondo);
        bool testoNero = false;
        // One dark pixel away from the left and top edges is enough, so a frame there does not
        // pass for text. Nor does the red background: qGray() gives pure red 255 * 11 / 32 = 87,
        // above the limit of 60.
        for (int y = 0; y < aspetto.height() && !testoNero; ++y)
            for (int x = 2; x < aspetto.width() - 2 && !testoNero; ++x)
                testoNero = qGray(aspetto.pixel(x, y)) < 60 && x > 4 && y > 4;
        QVERIFY2(testoNero, "the stamp's text is not dark");
        script.answer(vlt::dialogs::Yes);
        w.reject();
    }

    // Fitting the page to the window drops a ticked stamp, after the question.
    void zoomWithStamp_data() {
        QTest::addColumn<int>("risposta");
        QTest::newRow("yes") << int(vlt::dialogs::Yes);
        QTest::newRow("no") << int(vlt::dialogs::No);
    }
    void zoomWithStamp() {
        QFETCH(int, risposta);
        const bool si = risposta == vlt::dialogs::Yes;
        vlt::dialogs::Script script;
        frmVBScan w(contesto());
        w.show();
        scan(w, false);
        ctl<QCheckBox>(w, "chkTimbro")->click();
        QVERIFY(w.timbroAttivo());
        script.answer(risposta);
        ctl(w, "cmdZoom")->click();
        // Yes clears the box, the state and the label together and fits the page; No must leave
        // all three, and the zoom, as they were. The button's hint tells which zoom is on.
        QCOMPARE(ctl<QCheckBox>(w, "chkTimbro")->isChecked(), !si);
        QCOMPARE(w.timbroAttivo(), !si);
        QCOMPARE(ctl<QLabel>(w, "lblTimbro")->isVisible(), !si);
        QCOMPARE(ctl(w, "cmdZoom")->toolTip() == QStringLiteral("Dimensioni reali"), si);
        if (si) {
            ctl(w, "cmdZoom")->click(); // back to actual size: no question
            QCOMPARE(ctl(w, "cmdZoom")->toolTip(), LeggiStringaLingua(QStringLiteral("0930")));
        }
        script.answer(vlt::dialogs::Yes);
        w.reject();
    }

    // Beyond 16 pages the thumbnails shrink so that the strip keeps the
    // length of 17; deleting pages lets them grow back.
    void manyPagesShrinkTheThumbnails() {
        vlt::dialogs::Script script;
        scanner.sheets = 20;
        frmVBScan w(contesto());
        w.show();
        scan(w, true);
        QCOMPARE(ctl<QListWidget>(w, "imgScan1")->count(), 20);
        // Twenty thumbnails of 94 x 118 take up about the same as 17 of 111 x 139: 20 * 94 = 1880
        // against 17 * 111 = 1887, and 20 * 118 = 2360 against 17 * 139 = 2363.
        QCOMPARE(ctl<QListWidget>(w, "imgScan1")->iconSize(), QSize(94, 118));
        // Each deletion asks its own question, so a Yes is queued every time round. The page
        // deleted is whichever is selected after the one before.
        for (int i = 0; i < 3; ++i) {
            script.answer(vlt::dialogs::Yes);
            ctl(w, "cmdEliminaImmagine")->click();
        }
        QCOMPARE(ctl<QListWidget>(w, "imgScan1")->count(), 17);
        QCOMPARE(ctl<QListWidget>(w, "imgScan1")->iconSize(), QSize(111, 139));
        script.answer(vlt::dialogs::Yes);
        w.reject();
    }

    // The scanner is remembered by its name, not by its place in the list.
    void scannerRememberedByName() {
        vlt::dialogs::Script script;
        const QString app = QStringLiteral("Veltrona"), sezione = QStringLiteral("Settings"),
                      chiave = QStringLiteral("Sorgente");
        // Each scanner has an identifier and a name to show; the setting keeps the identifier,
        // such as "fake:1".
        scanner.offered = {{QStringLiteral("fake:0"), QStringLiteral("First")},
                           {QStringLiteral("fake:1"), QStringLiteral("Second")}};
        vlt::settings::SaveSetting(app, sezione, chiave, QStringLiteral("fake:1"));
        {
            frmVBScan w(contesto());
            QTRY_COMPARE(ctl<QComboBox>(w, "cmbSorgenti")->count(), 2);
            QCOMPARE(ctl<QComboBox>(w, "cmbSorgenti")->currentIndex(), 1);
            scan(w, false);
            // The entry chosen in the list must also be the device that is really opened for the
            // scan.
            QCOMPARE(scanner.lastDevice, QStringLiteral("fake:1"));
            ctl<QComboBox>(w, "cmbSorgenti")->setCurrentIndex(0);
            // Changing the index in code does not emit activated(), which Qt keeps for a choice by
            // the user, so the signal is sent by hand to have the choice stored.
            emit ctl<QComboBox>(w, "cmbSorgenti")->activated(0);
            QCOMPARE(vlt::settings::GetSetting(app, sezione, chiave), QStringLiteral("fake:0"));
            script.answer(vlt::dialogs::Yes);
            w.reject();
        }
        // Gone for now: the first is used, the one remembered stays remembered.
        vlt::settings::SaveSetting(app, sezione, chiave, QStringLiteral("fake:1"));
        // The remembered "fake:1" is missing and "fake:0" has moved to second place, so falling
        // back to the first entry selects "fake:2".
        scanner.offered = {{QStringLiteral("fake:2"), QStringLiteral("Other")},
                           {QStringLiteral("fake:0"), QStringLiteral("First")}};
        frmVBScan w(contesto());
        QTRY_COMPARE(ctl<QComboBox>(w, "cmbSorgenti")->count(), 2);
        QCOMPARE(ctl<QComboBox>(w, "cmbSorgenti")->currentIndex(), 0);
        // The fallback must not be written back, or the user's scanner would be forgotten after
        // being unplugged once.
        QCOMPARE(vlt::settings::GetSetting(app, sezione, chiave), QStringLiteral("fake:1"));
        // Nothing was scanned in this window, so closing it needs no answer.
        w.reject();
    }

    // A refused save never leaves a stamp without a number.
    void stampOnUnsavedEntry_data() {
        QTest::addColumn<bool>("saves");
        QTest::newRow("saved") << true;
        QTest::newRow("save refused") << false;
    }
    void stampOnUnsavedEntry() {
        QFETCH(bool, saves);
        vlt::dialogs::Script script;
        // Without a number there is nothing to print, so ticking the stamp has to save the entry
        // first.
        entry.numero.clear();
        entry.salvataggioRiesce = saves;
        frmVBScan w(contesto());
        w.show();
        scan(w, false);
        ctl<QCheckBox>(w, "chkTimbro")->click();
        // One attempt in both rows: a refusal is not tried again.
        QCOMPARE(entry.salvataggi, 1);
        // After a refusal the state, the box and the label must all go back; a box left ticked
        // would promise a stamp that the PDF does not get.
        QCOMPARE(w.timbroAttivo(), saves);
        QCOMPARE(ctl<QCheckBox>(w, "chkTimbro")->isChecked(), saves);
        QCOMPARE(ctl<QLabel>(w, "lblTimbro")->isVisible(), saves);
        script.answer(vlt::dialogs::Yes);
        w.reject();
    }

    // A file name that leads out of the entry's folder is refused with a message, and the page
    // stays in the window for another try.
    void refusedNameKeepsTheWindow() {
        vlt::dialogs::Script script;
        frmVBScan w(contesto());
        w.CartellaDestinazione = world->file(QStringLiteral("entry"));
        w.show();
        scan(w, false);
        // From the folder "entry" this name would put the picture beside it, as fuori.jpg; the
        // last check looks for it exactly there.
        script.text(QStringLiteral("../fuori"));
        ctl(w, "cmdAggiungiImmagine")->click();
        QVERIFY(script.anyTextContains(LeggiStringaLingua(QStringLiteral("0624"))));
        QCOMPARE(w.pagine().count(), 1);
        QVERIFY(!QFileInfo::exists(world->file(QStringLiteral("fuori.jpg"))));
        script.answer(vlt::dialogs::Yes);
        w.reject();
    }

    // Discarding the pages leaves the entry's documents alone, even one named like a page.
    void closingKeepsTheEntrysFiles() {
        vlt::dialogs::Script script;
        const QString folder = world->file(QStringLiteral("entry"));
        // Written before the scan, with the name the first scanned page will get, so that a
        // deletion in the wrong folder would hit it.
        world->write(QStringLiteral("entry/0.jpg"), "the entry's own");
        frmVBScan w(contesto());
        w.CartellaDestinazione = folder;
        scan(w, false);
        // Confirms that the names really clash; without that the test would prove nothing.
        QCOMPARE(w.pagine().pages(), QStringList({"0.jpg"}));
        script.answer(vlt::dialogs::Yes);
        w.reject();
        QVERIFY(QDir(contesto().cartellaPagine).entryList(QDir::Files).isEmpty());
        QFile own(QDir(folder).filePath(QStringLiteral("0.jpg")));
        QVERIFY(own.open(QIODevice::ReadOnly));
        // The content is compared too, since a file overwritten by the page would still exist.
        QCOMPARE(own.readAll(), QByteArray("the entry's own"));
    }

    // Pages kept (the stamp's way out, or a crash) come back at the next opening.
    void pagesComeBack() {
        vlt::dialogs::Script script;
        {
            // The block destroys the first window before the second is built, as closing and
            // opening again would.
            frmVBScan w(contesto());
            scanner.sheets = 3;
            scan(w, true);
            // The stamp on an entry that cannot be saved yet: close to complete it.
            entry.numero.clear();
            // The entry now has neither a number nor complete data, so the stamp cannot get a
            // number by saving.
            entry.datiCompleti = false;
            script.answer(vlt::dialogs::Yes);
            ctl<QCheckBox>(w, "chkTimbro")->click();
            // This flag marks the one way of closing that keeps the pages though the dialog is
            // rejected.
            QVERIFY(w.conservaPagine());
            QCOMPARE(w.result(), int(QDialog::Rejected));
        }
        // Only the stamp's own question was asked; one about discarding the pages would be a
        // second box.
        QCOMPARE(script.shown().size(), 1);
        frmVBScan again(contesto());
        // The pages come back under their old names and in the order they were scanned.
        QCOMPARE(again.pagine().pages(), QStringList({"0.jpg", "1.jpg", "2.jpg"}));
        QCOMPARE(ctl<QListWidget>(again, "imgScan1")->count(), 3);
        script.answer(vlt::dialogs::Yes);
        again.reject();
    }

    // The window on a desktop with SANE's test device, driven from outside.
    void trialOnADesktop() {
        // An unset variable reads as 0, so an ordinary test run skips the trial.
        const int secondi = qEnvironmentVariableIntValue("VELTRONA_TRIAL_SECONDS");
        if (secondi <= 0)
            QSKIP("a trial on a desktop, run by tests/trials/scan_window_wm.sh");
        // Here the modal windows really open, since someone outside is there to answer them.
        MostraFinestraModale = [](QDialog &d) { return d.exec(); };
        InstallaTraduzioneQt();
        const QString dir = world->file(QStringLiteral("sane"));
        world->write(QStringLiteral("sane/dll.conf"), "test\n");
        world->write(QStringLiteral("sane/test.conf"), "number_of_devices 1\nmode Gray\n"
                                                       "test-picture \"Color pattern\"\n");
        // Points SANE at the two files just written, which offer its test device alone. It has to
        // be set before the acquirer is made, so that SANE finds it when it starts.
        qputenv("SANE_CONFIG_DIR", dir.toUtf8());
        SaneAcquirer sane;
        // Everything else in the context is as in the other tests; only the fake scanner is
        // replaced. The acquirer is declared before the window and so outlives it.
        ContestoScansione c = contesto();
        c.acquirer = &sane;
        const QString folder =
            qEnvironmentVariable("VELTRONA_TRIAL_OUT", world->file(QStringLiteral("entry")));
        QDir().mkpath(folder);
        frmVBScan w(c);
        w.CartellaDestinazione = folder;
        w.show();
        // Waits while still handling events, so the window can be used from outside during these
        // seconds.
        QTest::qWait(secondi * 1000);
        w.hide(); // no closing steps: the pages stay for a look afterwards
    }
};

// Supplies main() with a QApplication. The class with Q_OBJECT is declared in a source file, so
// the output of moc has to be included after it.
QTEST_MAIN(TstScanWindow)
#include "tst_scan_window.moc"
