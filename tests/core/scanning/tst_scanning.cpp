/*
 * Tests scanning from the device to the attached document. An acquirer, either the fake one or
 * SANE's test device, delivers sheets; AcquisitionRun writes them as incoming files on its worker,
 * and PageStore adopts them as numbered pages that AllegaPagine turns into a BMP, JPEG or PDF.
 * Beside that path stand table-driven checks of the rules for names, stamps, thumbnails and the
 * remembered scanner, and of the page folders that programs running at once claim. Every test row
 * works in a fresh TestWorld, so folders such as obtemp, entry and work start out absent and
 * nothing passes from one row to the next. SANE tests must call useTestDevice before they make
 * their SaneAcquirer.
 */
#include "AcquirenteDiProva.h"
#include "ScanPages.h"
#include "TestWorld.h"
#include "core/imaging/ImageInfo.h"
#include "core/scanning/AcquisitionRun.h"
#include "core/scanning/AllegaPagine.h"
#include "core/scanning/PageFolderClaim.h"
#include "core/scanning/PageStore.h"
#include "core/scanning/RegoleScansione.h"
#include "core/scanning/SaneAcquirer.h"
#include "core/text/Language.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

using namespace vlt::scanning;

namespace {

using FakeAcquirer = AcquirenteDiProva;

// Hidden files are listed too, so a half-written incoming sheet counts as a file left behind. A
// folder that does not exist gives an empty list.
QStringList files(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A failing QVERIFY returns from this helper only: the test is marked as failed but its next lines
// still run.
void touch(const QString &path, const QByteArray &bytes = "x") {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The PNG with another size declared in its header (the header's check sum
// made good, so only the size is wrong).
QByteArray withPngSize(QByteArray png, quint32 w, quint32 h) {
    // PNG stores its numbers with the highest byte first: 16000, or 0x3E80, becomes 00 00 3E 80.
    auto put = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    // The header chunk has its type at byte 12, after the 8-byte signature and a 4-byte length.
    // Width and height follow at 16 and 20.
    put(16, w);
    put(20, h);
    // The CRC-32 that PNG uses, bit by bit. It covers the chunk's type and data, 4 + 13 bytes from
    // 12 to 28, but not its length. The term 0 - (crc & 1) is all ones or zero, so the polynomial
    // is mixed in only when the lowest bit was set.
    quint32 crc = 0xFFFFFFFF;
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(png[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    // The sum is stored inverted, directly after the data it covers.
    put(29, ~crc);
    return png;
}

} // namespace

// The slots share only the members here, and init and cleanup renew them around each data row, not
// just around each test function.
class TstScanning : public QObject {
    Q_OBJECT
    TestWorld *world = nullptr;
    // The caller's setting, put back by cleanup, since useTestDevice changes the environment of
    // the whole process.
    QByteArray oldSaneConfig;

    // Only names the folder. A test creates it through PageStore::ensureFolder or mkpath, or
    // leaves that to the code it checks.
    QString pagesFolder() const { return world->file(QStringLiteral("obtemp")); }

    // The SANE "test" backend alone, through a private configuration.
    void useTestDevice() {
        const QString dir = world->file(QStringLiteral("sane"));
        QDir().mkpath(dir);
        // With "test" as its only entry, SANE loads no other backend, so no real scanner and no
        // network search can change the result.
        world->write(QStringLiteral("sane/dll.conf"), "test\n");
        world->write(QStringLiteral("sane/test.conf"), "number_of_devices 1\nmode Gray\nresolution 50\n"
                                                       "test-picture \"Color pattern\"\n");
        qputenv("SANE_CONFIG_DIR", dir.toUtf8());
    }

    // Runs an acquisition to its end, taking each sheet into the store.
    AcquireResult run(Acquirer &acquirer, PageStore &store, ScanSettings settings, int stopAfter = -1,
                      const QString &suffix = QStringLiteral(".jpg")) {
        // The folder must exist before the run starts, as the run writes its incoming files there.
        store.ensureFolder();
        AcquisitionRun r(acquirer, settings, store.folder(), suffix);
        AcquireResult result;
        bool done = false;
        // On the worker, as Esc pressed while the sheet is read.
        connect(
            &r, &AcquisitionRun::pageReady, this,
            [&](const QString &incoming) {
                // The direct connection runs this on the thread that emits, before the run goes
                // on. The stop request is thus in place before the next sheet, and exactly
                // stopAfter pages are kept. With -1 the count never matches and no stop is asked
                // for.
                store.adopt(incoming, suffix);
                if (store.count() == stopAfter)
                    r.requestStop();
            },
            Qt::DirectConnection);
        // The question comes from the worker and reaches this object through the event loop of the
        // test's thread; the run waits for its answer.
        connect(&r, &AcquisitionRun::stopQuestion, this, [&] { r.answerStop(true); });
        connect(&r, &AcquisitionRun::finished, this, [&](const AcquireResult &res) {
            result = res;
            done = true;
        });
        // Started only after all connections are made, so no early signal is lost.
        r.start();
        // The QTRY macro leaves with a plain return, which a function with a result does not
        // allow, hence the lambda. While waiting it runs the event loop, without which the queued
        // signals would not arrive. On a timeout the test is marked as failed and an untouched
        // result is returned.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 20000); }();
        return result;
    }

private slots:
    void init() {
        world = new TestWorld;
        oldSaneConfig = qgetenv("SANE_CONFIG_DIR");
    }
    // Called after a failed row as well, so the environment is restored and the world deleted in
    // every case.
    void cleanup() {
        // qgetenv gives an empty array for an unset variable and for an empty one; both end up
        // unset.
        if (oldSaneConfig.isEmpty())
            qunsetenv("SANE_CONFIG_DIR");
        else
            qputenv("SANE_CONFIG_DIR", oldSaneConfig);
        delete world;
    }

    void defaultAttachName_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("nome");
        QTest::newRow("plain") << "Lettera"
                               << "Lettera";
        QTest::newRow("blanks") << "Richiesta di accesso"
                                << "Richiesta_di_accesso";
        // Refused characters vanish without a blank or an underscore in their place.
        QTest::newRow("refused characters go first") << "A/B:C*D?E<F>G|H\"I\\J"
                                                     << "ABCDEFGHIJ";
        // The order shows in the length. Without the colon, the first 20 characters end in "ma";
        // cutting first and removing the colon afterwards would leave 19, ending in "m".
        QTest::newRow("cut to 20 after removing") << "Fattura: fornitura materiale"
                                                  << "Fattura_fornitura_ma";
        QTest::newRow("empty") << ""
                               << "";
    }
    void defaultAttachName() {
        QFETCH(QString, tipo);
        QFETCH(QString, nome);
        QCOMPARE(NomeAllegatoPredefinito(tipo), nome);
    }

    // A name is either taken exactly as typed or refused whole. Nothing is repaired, and the
    // resulting name stays empty unless the verdict is Valido.
    void attachName_data() {
        QTest::addColumn<QString>("risposta");
        QTest::addColumn<QString>("estensione");
        QTest::addColumn<int>("esito");
        QTest::addColumn<QString>("nome");
        QTest::newRow("ordinary") << "Lettera"
                                  << ".pdf" << int(EsitoNomeAllegato::Valido) << "Lettera.pdf";
        // The extension is appended without looking at what was typed, so it can appear twice.
        QTest::newRow("extension added again")
            << "Lettera.pdf"
            << ".pdf" << int(EsitoNomeAllegato::Valido) << "Lettera.pdf.pdf";
        QTest::newRow("accents and blanks") << "Città d'arte"
                                            << ".jpg" << int(EsitoNomeAllegato::Valido) << "Città d'arte.jpg";
        QTest::newRow("empty: nothing") << ""
                                        << ".bmp" << int(EsitoNomeAllegato::Vuoto) << "";
        // Any separator is refused, which keeps the file inside the entry's folder.
        QTest::newRow("path up") << "../../etc/passwd"
                                 << ".pdf" << int(EsitoNomeAllegato::Rifiutato) << "";
        QTest::newRow("absolute path") << "/tmp/x"
                                       << ".pdf" << int(EsitoNomeAllegato::Rifiutato) << "";
        QTest::newRow("backslash") << "..\\x"
                                   << ".pdf" << int(EsitoNomeAllegato::Rifiutato) << "";
        QTest::newRow("colon") << "a:b"
                               << ".pdf" << int(EsitoNomeAllegato::Rifiutato) << "";
        // Put together from pieces, since a plain literal would end at the zero character and test
        // only "a".
        QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << ".pdf"
                             << int(EsitoNomeAllegato::Rifiutato) << "";
        // With ".pdf" this makes 264 characters, more than the 255 bytes a Linux file name can
        // have.
        QTest::newRow("longer than a file name")
            << QString(260, QLatin1Char('a')) << ".pdf" << int(EsitoNomeAllegato::Rifiutato) << "";
    }
    void attachName() {
        QFETCH(QString, risposta);
        QFETCH(QString, estensione);
        QFETCH(int, esito);
        QFETCH(QString, nome);
        QString made;
        QCOMPARE(int(NomeAllegato(risposta, estensione, &made)), esito);
        QCOMPARE(made, nome);
    }

    // Starts from a complete record and spoils one field per row, so a wrong verdict points at a
    // single rule.
    void stampData_data() {
        QTest::addColumn<QString>("guasto");
        QTest::addColumn<bool>("valido");
        QTest::newRow("complete") << "" << true;
        QTest::newRow("entry date no date") << "data" << false;
        QTest::newRow("no correspondence type") << "corrispondenza" << false;
        QTest::newRow("blank document type") << "tipo" << false;
        QTest::newRow("document date not a date") << "datadoc" << false;
        QTest::newRow("document date empty is fine") << "datadocvuota" << true;
        QTest::newRow("no direction") << "entrata" << false;
        QTest::newRow("no subject") << "oggetto" << false;
        QTest::newRow("no correspondent") << "mittente" << false;
        QTest::newRow("class required and missing") << "titolario" << false;
        QTest::newRow("class required but tree hidden") << "alberonascosto" << true;
    }
    void stampData() {
        QFETCH(QString, guasto);
        QFETCH(bool, valido);
        // Filled by position: adding or moving a field in the struct shifts every value after it,
        // and neighbouring fields of one type would be exchanged without an error.
        DatiVerificaTimbro d{QStringLiteral("14/12/2026"),
                             QStringLiteral("Posta"),
                             QStringLiteral("Lettera"),
                             QStringLiteral("10/12/2026"),
                             QStringLiteral("1"),
                             QStringLiteral("Richiesta"),
                             QStringLiteral("Mario Rossi"),
                             true,
                             false,
                             true};
        // Has the form of a date, but February has no 31st day, so checking the pattern alone
        // would let it pass.
        if (guasto == "data")
            d.DataProtocollo = QStringLiteral("31/02/2026");
        if (guasto == "corrispondenza")
            d.TipoCorrispondenza.clear();
        // Blanks alone count as no value, as they do for the direction further down.
        if (guasto == "tipo")
            d.TipoDocumento = QStringLiteral("   ");
        if (guasto == "datadoc")
            d.DataDocumento = QStringLiteral("ieri");
        // The document's date may be left out; only text that is no date is refused.
        if (guasto == "datadocvuota")
            d.DataDocumento.clear();
        if (guasto == "entrata")
            d.EntrataUscita = QStringLiteral(" ");
        if (guasto == "oggetto")
            d.Oggetto.clear();
        if (guasto == "mittente")
            d.MittenteDestinatario.clear();
        if (guasto == "titolario")
            d.TitolarioObbligatorio = true;
        // The class is demanded only while its tree is visible, otherwise the user would be asked
        // for something there is no way to choose.
        if (guasto == "alberonascosto") {
            d.TitolarioObbligatorio = true;
            d.AlberoTitolarioVisibile = false;
        }
        QCOMPARE(VerificaDatiTimbro(d), valido);
    }

    // Several outcomes can fit one row, so the table fixes their order: required file first, then
    // no page, then the missing number.
    void stampSwitch_data() {
        QTest::addColumn<bool>("fileObbligatorio");
        QTest::addColumn<bool>("pagine");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<bool>("completi");
        QTest::addColumn<int>("esito");
        // The data are incomplete here and the stamp is applied all the same: completeness matters
        // only while there is no number.
        QTest::newRow("numbered entry") << false << true << "12" << false << int(EsitoTimbro::Applica);
        // Page and number are missing as well, yet the required file is what gets reported.
        QTest::newRow("file required comes first")
            << true << false << "" << true << int(EsitoTimbro::FileObbligatorio);
        QTest::newRow("no page") << false << false << "12" << true << int(EsitoTimbro::NessunaPagina);
        // Without a number, complete data lead to saving first; incomplete data, in the next row,
        // to keeping the pages.
        QTest::newRow("not numbered, complete")
            << false << true << "" << true << int(EsitoTimbro::SalvaPrima);
        QTest::newRow("not numbered, incomplete")
            << false << true << "" << false << int(EsitoTimbro::ConservaPagine);
    }
    void stampSwitch() {
        QFETCH(bool, fileObbligatorio);
        QFETCH(bool, pagine);
        QFETCH(QString, numero);
        QFETCH(bool, completi);
        QFETCH(int, esito);
        QCOMPARE(int(ControllaTimbro(fileObbligatorio, pagine, numero, completi)), esito);
    }

    // The date line names the number too: no placeholder is printed as it stands.
    void stampLines() {
        // Two different numbers on purpose: [N] must take the first, "III.2/7", and [P] the
        // second, "42". The false selects the second direction text, which is added after a blank.
        TestoTimbro t{
            QStringLiteral("III.2/7"), QStringLiteral("42"), QStringLiteral("14/12/2026"), false, {}};
        QCOMPARE(RigaTimbro(QStringLiteral("Prot. [N]"), t, QStringLiteral("in entrata"),
                            QStringLiteral("in uscita")),
                 QStringLiteral("Prot. III.2/7 in uscita"));
        QCOMPARE(RigaDataTimbro(QStringLiteral("n. [P] del [D]"), t), QStringLiteral("n. 42 del 14/12/2026"));
    }

    // The label covers on the page what the stamp will, whatever the resolution.
    void stampLabelSize_data() {
        // The size is rounded once, after scaling. 380 / 3 is 126.67, shown as 127 at 100 dpi,
        // whereas three times the rounded 127 would give 381 at 300 dpi.
        QTest::addColumn<int>("risoluzione");
        QTest::addColumn<bool>("classificato");
        QTest::addColumn<QSize>("dimensione");
        QTest::addColumn<double>("corpo");
        QTest::newRow("100 dpi") << 100 << false << QSize(127, 59) << 10.0;
        QTest::newRow("300 dpi") << 300 << false << QSize(380, 177) << 30.0;
        QTest::newRow("300 dpi, classified number") << 300 << true << QSize(500, 177) << 30.0;
        // Zero or less counts as 100 dpi, so a scan that states no resolution still gets a label
        // of a usable size.
        QTest::newRow("unknown resolution") << 0 << false << QSize(127, 59) << 10.0;
        QTest::newRow("negative resolution") << -5 << true << QSize(167, 59) << 10.0;
    }
    void stampLabelSize() {
        QFETCH(int, risoluzione);
        QFETCH(bool, classificato);
        QFETCH(QSize, dimensione);
        QFETCH(double, corpo);
        QCOMPARE(DimensioneEtichettaTimbro(risoluzione, classificato), dimensione);
        QCOMPARE(CorpoEtichettaTimbro(risoluzione), corpo);
    }

    // Up to 17 pages the thumbnails keep their size; beyond, the strip keeps
    // the length of 17 of them.
    void thumbnailSize_data() {
        // Beyond 17 pages each side becomes side * 17 / pages. For 18 pages, 111 gives 104.83 and
        // so 105, and 139 gives 131.28 and so 131.
        QTest::addColumn<int>("pagine");
        QTest::addColumn<QSize>("intera");
        QTest::addColumn<QSize>("attesa");
        const QSize intera(111, 139);
        QTest::newRow("one page") << 1 << intera << intera;
        QTest::newRow("16 pages") << 16 << intera << intera;
        QTest::newRow("17 pages") << 17 << intera << intera;
        QTest::newRow("18 pages") << 18 << intera << QSize(105, 131);
        // Both sides end in a half, 55.5 and 69.5, and go to the even neighbours 56 and 70. The
        // next row has 832.5 and 1042.5, which go down to 832 and 1042, so ordinary rounding up
        // would fail there.
        QTest::newRow("34 pages, halves up to even") << 34 << intera << QSize(56, 70);
        QTest::newRow("34 pages, halves down to even") << 34 << QSize(1665, 2085) << QSize(832, 1042);
        QTest::newRow("1000 pages") << 1000 << intera << QSize(2, 2);
        // 111 * 17 / 100000 is about 0.02; a side that would round to 0 is held at 1. A size that
        // is empty to begin with stays empty, as the last row shows.
        QTest::newRow("never below a pixel") << 100000 << intera << QSize(1, 1);
        QTest::newRow("no pages") << 0 << intera << intera;
        QTest::newRow("nothing to shrink") << 40 << QSize(0, 0) << QSize(0, 0);
    }
    void thumbnailSize() {
        QFETCH(int, pagine);
        QFETCH(QSize, intera);
        QFETCH(QSize, attesa);
        QCOMPARE(DimensioneMiniatura(pagine, intera), attesa);
    }

    // The scanner is remembered by SANE's name: a list in another order, or
    // without it, still selects sensibly.
    void rememberedScanner_data() {
        // The order of the rules: a device of that name, then the text read as a place in the
        // list, then the first device. Only an empty list gives -1.
        QTest::addColumn<QStringList>("offerti");
        QTest::addColumn<QString>("ricordato");
        QTest::addColumn<int>("indice");
        const QStringList two{QStringLiteral("test:0"), QStringLiteral("net:host:epson2:libusb:001:004")};
        QTest::newRow("by name") << two << two.at(1) << 1;
        QTest::newRow("moved in the list") << QStringList{two.at(1), two.at(0)} << two.at(0) << 1;
        QTest::newRow("not offered now") << two << QStringLiteral("pixma:04A91766") << 0;
        QTest::newRow("nothing remembered") << two << QString() << 0;
        // A setting may hold a position instead of a name. It counts only inside the list: with
        // two devices 0 and 1 are places, while 2 and -1 fall back to the first.
        QTest::newRow("place remembered before") << two << QStringLiteral("1") << 1;
        QTest::newRow("place beyond the list") << two << QStringLiteral("2") << 0;
        QTest::newRow("negative place") << two << QStringLiteral("-1") << 0;
        // The name is tried before the place: "0" is found as the second device, although place 0
        // exists too.
        QTest::newRow("a device named like a number")
            << QStringList{QStringLiteral("a"), QStringLiteral("0")} << QStringLiteral("0") << 1;
        QTest::newRow("no scanner") << QStringList() << two.at(0) << -1;
    }
    void rememberedScanner() {
        QFETCH(QStringList, offerti);
        QFETCH(QString, ricordato);
        QFETCH(int, indice);
        QCOMPARE(IndiceSorgente(offerti, ricordato), indice);
    }

    // After a deletion the next page must not take the name of one still shown.
    void nextNameNeverReplacesAPage() {
        PageStore store(pagesFolder());
        QVERIFY(store.ensureFolder());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(store.adopt(world->write(QStringLiteral("in%1").arg(i), QByteArray::number(i)),
                                 QStringLiteral(".jpg")),
                     QStringLiteral("%1.jpg").arg(i));
        // Takes a position, not a number from a file name. The two agree only as long as nothing
        // was removed or moved.
        QVERIFY(store.remove(1));
        QCOMPARE(store.pages(), QStringList({"0.jpg", "2.jpg"}));
        // Two pages are left, so a name made from their count alone would be 2.jpg, which is still
        // in use.
        QCOMPARE(store.nextName(QStringLiteral(".jpg")), QStringLiteral("3.jpg"));
        QCOMPARE(store.adopt(world->write(QStringLiteral("in3"), "new"), QStringLiteral(".jpg")),
                 QStringLiteral("3.jpg"));
        // Position 1 now holds 2.jpg; its content proves that the page adopted last did not
        // overwrite it.
        QFile kept(store.path(1));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("2"));
        // A file added under a page's name gets one of its own.
        QDir().mkpath(world->file(QStringLiteral("src")));
        QVERIFY(page(20).save(world->file(QStringLiteral("src/0.jpg"))));
        // An added file keeps its own name, unlike an adopted sheet, and gets a number in brackets
        // when the name is taken.
        QCOMPARE(store.addFromFile(world->file(QStringLiteral("src/0.jpg"))), QStringLiteral("0(1).jpg"));
        QCOMPARE(files(store.folder()), QStringList({"0(1).jpg", "0.jpg", "2.jpg", "3.jpg"}));
    }

    // The index is a position in the list. One outside it, or a move past either end, returns
    // false and changes nothing.
    void movesAndDeletes_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QStringList>("pages");
        const QStringList same{"0.jpg", "1.jpg", "2.jpg"};
        QTest::newRow("up") << "up" << 1 << true << QStringList{"1.jpg", "0.jpg", "2.jpg"};
        QTest::newRow("up first") << "up" << 0 << false << same;
        QTest::newRow("down") << "down" << 1 << true << QStringList{"0.jpg", "2.jpg", "1.jpg"};
        QTest::newRow("down last") << "down" << 2 << false << same;
        QTest::newRow("down past end") << "down" << 3 << false << same;
        QTest::newRow("delete first") << "delete" << 0 << true << QStringList{"1.jpg", "2.jpg"};
        QTest::newRow("delete last") << "delete" << 2 << true << QStringList{"0.jpg", "1.jpg"};
        QTest::newRow("delete none") << "delete" << -1 << false << same;
    }
    void movesAndDeletes() {
        QFETCH(QString, op);
        QFETCH(int, index);
        QFETCH(bool, done);
        QFETCH(QStringList, pages);
        PageStore store(pagesFolder());
        QVERIFY(store.ensureFolder());
        for (int i = 0; i < 3; ++i)
            store.adopt(world->write(QStringLiteral("in%1").arg(i), "x"), QStringLiteral(".jpg"));
        bool r = op == "up"     ? store.moveUp(index)
                 : op == "down" ? store.moveDown(index)
                                : store.remove(index);
        QCOMPARE(r, done);
        QCOMPARE(store.pages(), pages);
        QStringList onDisk = pages;
        // The order of the pages lives in the store alone. A move renames no file, so the disk is
        // compared with the sorted names.
        onDisk.sort();
        QCOMPARE(files(store.folder()), onDisk);
    }

    // Pages left by a crash come back by number (10 after 2), then added
    // files by name; a half-written sheet is not taken for a page.
    void reloadAfterCrash() {
        const QString folder = pagesFolder();
        QDir().mkpath(folder);
        // Written out of order and with mixed extensions, one in capitals, so that neither the
        // order of creation nor plain sorting of text gives the expected list.
        for (const char *n : {"10.jpg", "2.jpg", "Fattura.gif", "0.bmp", ".incoming-abc.jpg", "1.JPG"})
            touch(QDir(folder).filePath(QLatin1String(n)));
        PageStore store(folder);
        QCOMPARE(store.reload(), 5);
        QCOMPARE(store.pages(), QStringList({"0.bmp", "1.JPG", "2.jpg", "10.jpg", "Fattura.gif"}));
        // Not 11, although page 10 exists. This fits a search that starts at the number of pages
        // and passes names in use: 5 is free here, while 2 was taken in nextNameNeverReplacesAPage
        // and led to 3.
        QCOMPARE(store.nextName(QStringLiteral(".jpg")), QStringLiteral("5.jpg"));
        store.discard();
        // The list includes hidden files, so the half-written sheet must be gone as well, although
        // it was never a page.
        QVERIFY(files(folder).isEmpty());
        QCOMPARE(store.reload(), 0);
    }

    // A turn lives in memory: the scan's file stays byte for byte (the BMP
    // attach copies it), the picture shown and attached is turned, and the
    // turn moves with its page.
    void turnKeepsTheScan() {
        PageStore store(pagesFolder());
        QVERIFY(store.ensureFolder());
        // One black pixel in the corner of a 4 x 2 picture is enough to follow the turn: (0,0)
        // goes to (3,1). BMP loses nothing, so the colours can be compared exactly.
        QImage image(4, 2, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixel(0, 0, qRgb(0, 0, 0));
        QVERIFY(image.save(world->file(QStringLiteral("in.bmp"))));
        store.adopt(world->file(QStringLiteral("in.bmp")), QStringLiteral(".bmp"));
        QVERIFY(page(30).save(world->file(QStringLiteral("in.jpg"))));
        store.adopt(world->file(QStringLiteral("in.jpg")), QStringLiteral(".jpg"));
        QFile scan(store.path(0));
        QVERIFY(scan.open(QIODevice::ReadOnly));
        const QByteArray scanned = scan.readAll();
        scan.close();
        QVERIFY(store.rotate180(0));
        QVERIFY(store.turned(0) && !store.turned(1));
        QVERIFY(scan.open(QIODevice::ReadOnly));
        QCOMPARE(scan.readAll(), scanned);
        scan.close();
        QCOMPARE(store.picture(0).pixel(3, 1), qRgb(0, 0, 0));
        QCOMPARE(store.picture(0).pixel(0, 0), qRgb(255, 255, 255));
        QVERIFY(store.moveDown(0));
        // The mark belongs to the page and not to the position: it has moved to 1, and position 0
        // now shows the page that was never turned.
        QVERIFY(!store.turned(0) && store.turned(1));
        QVERIFY(store.moveUp(1));

        const QString folder = world->file(QStringLiteral("entry"));
        QDir().mkpath(folder);
        const ContestoAllegato c{folder, world->file("work"), QStringLiteral(VELTRONA_BIN_DIR)};
        // The first page is still turned, but the attached BMP must equal the file as scanned.
        const EsitoAllegaPagine bmp = AllegaPagine(store, 0, FormatoAllegato::BMP, "a.bmp", {}, c);
        QVERIFY(bmp.ok);
        QFile copied(bmp.percorso);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), scanned);
        QVERIFY(store.remove(1));
        const EsitoAllegaPagine jpg = AllegaPagine(store, 0, FormatoAllegato::JPEG, "a.jpg", {}, c);
        QVERIFY(jpg.ok);
        const QImage attached(jpg.percorso);
        // JPEG blurs a picture this small, so dark and light are only told apart by wide limits.
        // The black pixel must be found at its turned place.
        QVERIFY(qGray(attached.pixel(3, 1)) < 90 && qGray(attached.pixel(0, 0)) > 165);
    }

    // Only a whole picture becomes a page: nothing else is copied or listed.
    void addFromFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("added");
        QTest::newRow("empty file") << "empty" << false;
        QTest::newRow("truncated JPEG") << "truncated" << false;
        QTest::newRow("truncated JPEG with an end marker") << "truncatedEnd" << false;
        QTest::newRow("huge declared size") << "huge" << false;
        QTest::newRow("larger than a page at 1200 dpi") << "toolarge" << false;
        QTest::newRow("JPEG with bytes after its end") << "trailing" << true;
        QTest::newRow("not a picture") << "text" << false;
        QTest::newRow("JPEG") << "jpg" << true;
        QTest::newRow("PNG") << "png" << true;
        QTest::newRow("BMP") << "bmp" << true;
    }
    void addFromFile() {
        QFETCH(QString, kind);
        QFETCH(bool, added);
        QByteArray bytes;
        {
            // The block ends the buffer before bytes is cut or replaced below, as the buffer
            // writes into that same array.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            // PNG for both false sizes, because withPngSize patches a PNG header. The rows for
            // text and an empty file throw the picture away, so their format does not matter.
            const QByteArray format = kind == "png" || kind == "huge" || kind == "toolarge" ? "png"
                                      : kind == "bmp"                                       ? "bmp"
                                                                                            : "jpg";
            QVERIFY(page(60, 64, 48).save(&buffer, format.constData()));
        }
        // Each kind spoils the good picture in one way. The size 16000 x 16000 is 256 million
        // pixels, against 139 million for the largest sheet accepted in pageAt1200Dpi, so the
        // limit must lie between them.
        if (kind == "empty")
            bytes.clear();
        else if (kind == "truncated")
            bytes.truncate(bytes.size() / 2);
        else if (kind == "truncatedEnd") // cut inside the coded data, then an end marker
            bytes = bytes.left((bytes.indexOf("\xff\xda") + bytes.size()) / 2) + "\xff\xd9";
        else if (kind == "text")
            bytes = "Gentile cliente,\nin allegato la fattura.\n";
        else if (kind == "huge")
            bytes = withPngSize(bytes, 100000, 100000);
        else if (kind == "toolarge")
            bytes = withPngSize(bytes, 16000, 16000);
        else if (kind == "trailing")
            bytes += QByteArray(3000, '\x5A'); // what a camera appends after the picture
        // The suffix is the kind itself, for example "Allegato.trailing", so the decision has to
        // come from the content and not from a known extension.
        const QString source = world->write(QStringLiteral("src/Allegato.") + kind, bytes);
        PageStore store(pagesFolder());
        PageStore::AddError error;
        const QString name = store.addFromFile(source, &error);
        QCOMPARE(!name.isEmpty(), added);
        QCOMPARE(store.count(), added ? 1 : 0);
        // After a refusal the folder is empty, hidden files included: no partial copy stays.
        QCOMPARE(files(store.folder()).size(), added ? 1 : 0);
        if (added) {
            QFile copy(store.path(0));
            QVERIFY(copy.open(QIODevice::ReadOnly));
            // The copy is the source byte for byte, including the 3000 bytes after the picture's
            // end.
            QCOMPARE(copy.readAll(), bytes);
            QVERIFY(!store.picture(0).isNull());
        } else {
            QCOMPARE(error.number, 481);
            QCOMPARE(error.description, QStringLiteral("Invalid picture"));
        }
    }

    // Stop between sheets, a device that goes away: the pages taken stay.
    void runEnds_data() {
        // Checks how the run ends and, apart from that, how many pages survive; a failure must not
        // cost the sheets already taken.
        QTest::addColumn<bool>("vanishes");
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("pages");
        QTest::newRow("feeder runs out") << false << -1 << int(AcquireEnd::FeederEmpty) << 4;
        QTest::newRow("stopped after two") << false << 2 << int(AcquireEnd::Stopped) << 2;
        // The device still gives its four sheets before it is lost, so the run ends as Failed with
        // all four kept.
        QTest::newRow("device vanishes") << true << -1 << int(AcquireEnd::Failed) << 4;
    }
    void runEnds() {
        QFETCH(bool, vanishes);
        QFETCH(int, stopAfter);
        QFETCH(int, end);
        QFETCH(int, pages);
        FakeAcquirer fake;
        fake.sheets = 4;
        fake.vanishes = vanishes;
        PageStore store(pagesFolder());
        const AcquireResult result = run(fake, store, {QStringLiteral("fake:0"), 0, {}, true}, stopAfter);
        QCOMPARE(int(result.end), end);
        QCOMPARE(store.count(), pages);
        QCOMPARE(files(store.folder()).size(), pages);
        // A second store reads the same folder from disk, as a program started later would.
        PageStore again(store.folder());
        QCOMPARE(again.reload(), pages);
    }

    // A "No" to the stop question goes on with the next sheet.
    void stopAnsweredNo() {
        FakeAcquirer fake;
        fake.sheets = 3;
        PageStore store(pagesFolder());
        store.ensureFolder();
        // Built by hand because the helper run always answers the stop question with yes.
        AcquisitionRun r(fake, {QStringLiteral("fake:0"), 0, {}, true}, store.folder(),
                         QStringLiteral(".bmp"));
        int asked = 0;
        bool done = false;
        connect(
            &r, &AcquisitionRun::pageReady, this,
            [&](const QString &p) {
                store.adopt(p, QStringLiteral(".bmp"));
                // Asks after the first page only, so a second question could come only from a
                // request that was not cleared by the answer.
                if (store.count() == 1)
                    r.requestStop();
            },
            Qt::DirectConnection);
        connect(&r, &AcquisitionRun::stopQuestion, this, [&] {
            ++asked;
            r.answerStop(false);
        });
        connect(&r, &AcquisitionRun::finished, this, [&] { done = true; });
        r.start();
        QTRY_VERIFY(done);
        // One request gives one question, and the "No" settles it: the two remaining sheets arrive
        // unasked.
        QCOMPARE(asked, 1);
        QCOMPARE(store.pages(), QStringList({"0.bmp", "1.bmp", "2.bmp"}));
        // The BMP states the scan's resolution, so the page is sized by it.
        vlt::imaging::InformazioniImmagine info;
        QVERIFY(vlt::imaging::BitmapInformation(store.path(0), info));
        // 40 pixels at 200 dpi are 0.508 cm. The settings carry 0 as resolution, so the 200 comes
        // with the page and has to reach the file's header.
        QVERIFY(qAbs(info.LarghezzaImmagine - 40 / 200.0 * 2.54) < 0.01);
    }

    // SANE's test device: the page is the backend's picture, pixel for pixel.
    void saneOnePage() {
        useTestDevice();
        SaneAcquirer sane;
        QString error;
        const QList<ScanDevice> devices = sane.devices(&error);
        QVERIFY2(!devices.isEmpty(), qPrintable(error));
        QCOMPARE(devices.first().name, QStringLiteral("test:0"));
        QVERIFY(sane.modes(QStringLiteral("test:0")).contains(QStringLiteral("Gray")));

        QImage taken;
        // Stays 0 if no page comes, which fails the comparison with 50 below.
        int dpi = 0;
        // The last setting, false, asks for a single sheet, so the run ends as Done and not as
        // FeederEmpty. The callback's true lets the acquisition go on.
        const AcquireResult r = sane.acquire({QStringLiteral("test:0"), 50, QStringLiteral("Gray"), false},
                                             [&](const AcquiredPage &p) {
                                                 taken = p.image;
                                                 dpi = p.resolution;
                                                 return true;
                                             });
        QCOMPARE(dpi, 50);
        QCOMPARE(int(r.end), int(AcquireEnd::Done));
        const QString scanimage = QStandardPaths::findExecutable(QStringLiteral("scanimage"));
        QVERIFY2(!scanimage.isEmpty(), "scanimage (sane-utils) is in the package list");
        QProcess p;
        // A second program reads the same device with the same mode and resolution, which gives a
        // reference made without the code under test.
        p.start(scanimage, {"-d", "test:0", "--mode", "Gray", "--resolution", "50", "--format=pnm"});
        QVERIFY(p.waitForFinished(20000));
        const QImage expected = QImage::fromData(p.readAllStandardOutput(), "PGM");
        QVERIFY(!expected.isNull());
        QCOMPARE(taken.size(), expected.size());
        // Both go to one pixel format first, as QImage compares equal only when the formats match
        // too.
        QCOMPARE(taken.convertToFormat(QImage::Format_Grayscale8),
                 expected.convertToFormat(QImage::Format_Grayscale8));
    }

    // The feeder runs out after its ten sheets: a quiet end; a stop midway
    // keeps what was scanned.
    void saneFeeder_data() {
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("pages");
        QTest::newRow("whole feeder") << -1 << int(AcquireEnd::FeederEmpty) << 10;
        QTest::newRow("stop midway") << 3 << int(AcquireEnd::Stopped) << 3;
    }
    void saneFeeder() {
        QFETCH(int, stopAfter);
        QFETCH(int, end);
        QFETCH(int, pages);
        useTestDevice();
        SaneAcquirer sane;
        PageStore store(pagesFolder());
        const AcquireResult r =
            run(sane, store, {QStringLiteral("test:0"), 50, QStringLiteral("Gray"), true}, stopAfter);
        QCOMPARE(int(r.end), end);
        QCOMPARE(store.count(), pages);
        // Names count from 0: ten sheets end with 9.jpg, three with 2.jpg.
        QCOMPARE(store.pages().last(), QStringLiteral("%1.jpg").arg(pages - 1));
        // At 50 dpi this is about 8 x 10 cm, and the last page must have it in full, also when the
        // run was stopped.
        QCOMPARE(QImage(store.path(pages - 1)).size(), QSize(157, 196));
    }

    // The configuration offers test:0 alone. Opening another name must come back as a result with
    // a status and its text, not as a quiet end without pages.
    void saneMissingDevice() {
        useTestDevice();
        SaneAcquirer sane;
        const AcquireResult r =
            sane.acquire({QStringLiteral("test:9"), 0, {}, false}, [](const AcquiredPage &) { return true; });
        QCOMPARE(int(r.end), int(AcquireEnd::Failed));
        QVERIFY(r.status != 0);
        QVERIFY(!r.statusText.isEmpty());
    }

    // Three pages with the stamp, into one PDF beside a document of the same name.
    void stampedPdf() {
        // Looks for the tools first, so a machine without one fails with the tool's name and not
        // with an empty output later.
        for (const char *tool : {"qpdf", "pdftotext", "pdftoppm"})
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), tool);
        PageStore store(pagesFolder());
        QVERIFY(store.ensureFolder());
        QList<QImage> images;
        for (int i = 0; i < 3; ++i) {
            images << page(40 + 80 * i);
            QImage im = images.last();
            // 3937 dots per metre are 100 dpi, so the 300 pixels are 7.62 cm wide on the page. The
            // copy alone gets this; the list keeps the picture as made.
            im.setDotsPerMeterX(3937);
            im.setDotsPerMeterY(3937);
            QVERIFY(im.save(world->file(QStringLiteral("s%1.bmp").arg(i))));
            store.adopt(world->file(QStringLiteral("s%1.bmp").arg(i)), QStringLiteral(".bmp"));
        }
        const QString folder = world->file(QStringLiteral("entry"));
        // The entry already owns this name, so the new PDF must become Lettera(1).pdf. The 0.jpg
        // beside it would be lost if a page were put into the entry's folder under its own name.
        world->write(QStringLiteral("entry/Lettera.pdf"), "the entry's own document");
        world->write(QStringLiteral("entry/0.jpg"), "another document");
        // The two fractions place the label: 0.5 of the 21 cm width is 10.5 cm, and 0.1 of the 29
        // cm height is 2.9 cm.
        TimbroPdf timbro{true,
                         0.5,
                         0.1,
                         QStringLiteral("Prot. 4711 in entrata"),
                         QStringLiteral("n. 4711 del 14/12/2026"),
                         QStringLiteral("Ragioneria"),
                         false};
        const EsitoAllegaPagine e =
            AllegaPagine(store, 0, FormatoAllegato::PDF, QStringLiteral("Lettera.pdf"), timbro,
                         {folder, world->file(QStringLiteral("work")), QStringLiteral(VELTRONA_BIN_DIR)});
        QVERIFY2(e.ok, e.messages.isEmpty() ? "" : qPrintable(e.messages.first().text));
        QCOMPARE(e.percorso, world->file(QStringLiteral("entry/Lettera(1).pdf")));
        QCOMPARE(files(folder), QStringList({"0.jpg", "Lettera(1).pdf", "Lettera.pdf"}));
        QFile own(world->file(QStringLiteral("entry/0.jpg")));
        QVERIFY(own.open(QIODevice::ReadOnly));
        QCOMPARE(own.readAll(), QByteArray("another document"));

        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {"--check", e.percorso});
        QVERIFY(qpdf.waitForFinished(20000));
        // qpdf gives 0 only when it finds neither errors nor warnings.
        QVERIFY2(qpdf.exitCode() == 0, qpdf.readAllStandardOutput().constData());

        QProcess text;
        // With -bbox each word comes with its box in points, measured from the top left of the
        // page.
        text.start(QStringLiteral("pdftotext"), {"-bbox", "-f", "1", "-l", "1", e.percorso, "-"});
        QVERIFY(text.waitForFinished(20000));
        // The label's place over the page view maps onto 21 x 29 cm of the
        // page, whatever the picture's own size (7.62 cm wide here): the
        // first line starts 0.1 cm right of 10.5 cm, its base line 0.4 cm
        // below 2.9 cm.
        const QString boxes = QString::fromUtf8(text.readAllStandardOutput());
        const auto word = QRegularExpression(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                                                            "xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">Prot\\.<"))
                              .match(boxes);
        QVERIFY2(word.hasMatch(), qPrintable(boxes));
        // A centimetre is 28.35 points, so the text should start near 300.5 and stand on a line at
        // 93.5.
        const double cm = 72 / 2.54, baseLine = (2.9 + 0.4) * cm;
        QVERIFY2(qAbs(word.captured(1).toDouble() - 10.6 * cm) < 0.5, qPrintable(word.captured(1)));
        // The box of a word reaches from above its base line to a little below it, for letters
        // such as g. The line must therefore fall inside the box, less than 4 points from its
        // lower edge.
        QVERIFY2(word.captured(2).toDouble() < baseLine && word.captured(3).toDouble() > baseLine &&
                     word.captured(3).toDouble() < baseLine + 4,
                 qPrintable(word.captured(2) + " " + word.captured(3)));
        QProcess rest;
        rest.start(QStringLiteral("pdftotext"), {"-f", "2", "-l", "3", e.percorso, "-"});
        QVERIFY(rest.waitForFinished(20000));
        // The number stands in both stamp lines, so its absence shows that pages 2 and 3 carry
        // neither.
        QVERIFY(!rest.readAllStandardOutput().contains("4711"));

        QProcess ppm;
        ppm.start(QStringLiteral("pdftoppm"), {"-r", "36", "-png", e.percorso, world->file("page")});
        QVERIFY(ppm.waitForFinished(20000));
        const QStringList rendered = QDir(world->path()).entryList({"page-*.png"}, QDir::Files, QDir::Name);
        // One picture per page; the count also guards the indexing in the loop.
        QCOMPARE(rendered.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QImage r(world->file(rendered.at(i)));
            // The page picture sits at the top left, 300 px at 100 dpi = 7.62 cm.
            const int w = qRound(7.62 / 2.54 * 36), h = qRound(w * 420.0 / 300.0);
            // At 36 dpi the picture is 108 x 151 pixels. The first page is compared by its lower
            // half alone, away from the stamp; the source is cut the same way, from row 210 of
            // 420.
            QImage placed = r.copy(0, i == 0 ? h / 2 : 0, w, i == 0 ? h / 2 : h);
            QImage source = images.at(i).copy(0, i == 0 ? 210 : 0, 300, i == 0 ? 210 : 420);
            QVERIFY2(difference(placed, source) < 12,
                     qPrintable(QString::number(difference(placed, source))));
        }
        // The converted pages are gone; the pages wait until the caller records the file.
        QVERIFY(!QFileInfo::exists(world->file(QStringLiteral("work/pagina-0.jpg"))));
        QCOMPARE(store.count(), 3);
    }

    // A scanner's JPEG goes into the PDF as it is, grey staying grey; a
    // turned page or another format is converted once.
    void pdfCarriesTheScans() {
        PageStore store(pagesFolder());
        QVERIFY(store.ensureFolder());
        // Four ways into the PDF: a grey JPEG, a colour JPEG, a colour JPEG that is turned below,
        // and a PNG.
        QList<QImage> sources{page(40).convertToFormat(QImage::Format_Grayscale8), page(120), page(200),
                              page(160)};
        QList<QByteArray> scanned;
        for (int i = 0; i < sources.size(); ++i) {
            const QString suffix = i == 3 ? QStringLiteral(".png") : QStringLiteral(".jpg");
            const QString in = world->file(QStringLiteral("in%1").arg(i) + suffix);
            QVERIFY(sources.at(i).save(in, nullptr, 90));
            QFile f(in);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The bytes as saved are kept, so that they can be looked for inside the finished PDF.
            scanned << f.readAll();
            store.adopt(in, suffix);
        }
        QVERIFY(store.rotate180(2));
        const QString folder = world->file(QStringLiteral("entry"));
        QDir().mkpath(folder);
        const EsitoAllegaPagine e =
            AllegaPagine(store, 0, FormatoAllegato::PDF, QStringLiteral("Scansione.pdf"), {},
                         {folder, world->file("work"), QStringLiteral(VELTRONA_BIN_DIR)});
        QVERIFY(e.ok);
        QFile written(e.percorso);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray pdf = written.readAll();
        // A PDF can hold a JPEG file unchanged as an image. Finding the whole file proves that
        // these two were not encoded a second time.
        QVERIFY(pdf.contains(scanned.at(0)) && pdf.contains(scanned.at(1)));
        // The turn is applied to the pixels, so the third page cannot be the scanned bytes any
        // more.
        QVERIFY(!pdf.contains(scanned.at(2)));
        // Only the first page is grey; the two converted pages stay in colour with the second.
        QCOMPARE(pdf.count("/DeviceGray"), 1);
        QCOMPARE(pdf.count("/DeviceRGB"), 3);
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {"--check", e.percorso});
        QVERIFY(qpdf.waitForFinished(20000));
        QVERIFY2(qpdf.exitCode() == 0, qpdf.readAllStandardOutput().constData());
        QProcess images;
        // With -j the JPEG images are written out as they lie in the PDF, numbered in page order,
        // which the loop relies on.
        images.start(QStringLiteral("pdfimages"), {"-j", e.percorso, world->file("img")});
        QVERIFY(images.waitForFinished(20000));
        const QStringList out = QDir(world->path()).entryList({"img-*"}, QDir::Files, QDir::Name);
        QCOMPARE(out.size(), 4);
        for (int i = 0; i < 4; ++i) {
            const QImage placed(world->file(out.at(i)));
            // Mirroring both ways equals a turn by 180 degrees, the state the third page must have
            // in the PDF.
            const QImage source = i == 2 ? sources.at(i).mirrored(true, true) : sources.at(i);
            QCOMPARE(placed.size(), source.size());
            // An average of less than 4 grey levels leaves room for JPEG's losses, but not for a
            // page in the wrong place or the wrong way up.
            QVERIFY2(difference(placed, source) < 4, qPrintable(QString::number(difference(placed, source))));
        }
        QVERIFY(QDir(world->file("work")).entryList(QDir::Files).isEmpty());
        QCOMPARE(files(store.folder()).size(), 4);
    }

    // Every good picture added from a file is one page everywhere: upright,
    // on white paper, the same in the page view, the thumbnail and each
    // attached file, whatever its name says.
    // The largest sheet a scanner gives, A4 at 1200 dpi, is a page like any other.
    void pageAt1200Dpi() {
        // A4 is 210 x 297 mm, at 1200 dpi 9921 x 14031 pixels, or 139 MB at one byte each.
        QImage sheet(9921, 14031, QImage::Format_Grayscale8);
        sheet.fill(200);
        // A black band over the left half of the top 400 rows marks one corner, so the two pixels
        // read at the end also show whether the page is upright. This format has one byte per
        // pixel, so half the width in pixels is half in bytes.
        for (int y = 0; y < 400; ++y)
            std::memset(sheet.scanLine(y), 0, sheet.width() / 2);
        const QString source = world->file(QStringLiteral("src/Foglio.jpg"));
        QDir().mkpath(QFileInfo(source).path());
        QVERIFY(sheet.save(source, "jpg", 50));
        // Frees the large picture before the store decodes its own.
        sheet = QImage();
        PageStore store(pagesFolder());
        QVERIFY(!store.addFromFile(source).isEmpty());
        const QImage shown = store.picture(0);
        QCOMPARE(shown.size(), QSize(9921, 14031));
        QVERIFY(qGray(shown.pixel(10, 10)) < 30 && qGray(shown.pixel(9900, 14000)) > 170);
    }

    // A page whose file cannot be read any more stops the attach with one
    // message in the program's language: no file, the pages stay.
    void unreadablePageStopsTheAttach() {
        PageStore store(pagesFolder());
        for (int i = 0; i < 3; ++i) {
            QVERIFY(page(40 * i, 64, 48).save(world->file(QStringLiteral("s%1.png").arg(i))));
            QVERIFY(!store.addFromFile(world->file(QStringLiteral("s%1.png").arg(i))).isEmpty());
        }
        // Overwrites the second page inside the store's folder after it was accepted, so the store
        // still lists it.
        world->write(QStringLiteral("obtemp/s1.png"), "no longer a picture");
        const QString folder = world->file(QStringLiteral("entry"));
        QDir().mkpath(folder);
        // The PDF takes all pages and meets the bad one after a good one; the JPEG takes only the
        // page at index 1, the bad one itself. Both must end alike.
        for (FormatoAllegato f : {FormatoAllegato::PDF, FormatoAllegato::JPEG}) {
            const EsitoAllegaPagine e =
                AllegaPagine(store, 1, f, QStringLiteral("Lettera"), {},
                             {folder, world->file("work"), QStringLiteral(VELTRONA_BIN_DIR)});
            QVERIFY(!e.ok);
            QCOMPARE(e.messages.size(), 1);
            // The user counts pages from 1, so index 1 is named as page 2.
            QCOMPARE(e.messages.first().text,
                     LeggiStringaLingua(QStringLiteral("VS25")).replace(QLatin1String("[N]"), "2"));
            QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
            // The first page was good, yet nothing made from it may stay in the work folder.
            QVERIFY(QDir(world->file("work")).entryList(QDir::Files).isEmpty());
            QCOMPARE(store.count(), 3);
        }
    }

    // Pages a crashed program left in its folder come to the next program
    // that opens scanning, whichever folder it holds; a running program's
    // pages stay its own.
    void leftPagesGathered_data() {
        QTest::addColumn<int>("dead");
        QTest::addColumn<bool>("oneRunning");
        QTest::newRow("one crashed") << 1 << false;
        QTest::newRow("two crashed") << 2 << false;
        QTest::newRow("one crashed, one running") << 1 << true;
    }
    void leftPagesGathered() {
        QFETCH(int, dead);
        QFETCH(bool, oneRunning);
        const QString base = world->file(QStringLiteral("config/obtemp"));
        // Held while the workers start, so each of them has to claim a folder other than base.
        auto first = std::make_unique<PageFolderClaim>(base); // a program running meanwhile
        QCOMPARE(first->folder(), base);
        std::vector<std::unique_ptr<QProcess>> workers;
        QStringList theirs;
        for (int i = 0; i < dead + (oneRunning ? 1 : 0); ++i) {
            workers.push_back(std::make_unique<QProcess>());
            workers.back()->start(QStringLiteral(VELTRONA_BIN_DIR) + "/page_folder_worker", {base});
            // The worker prints its folder after closing its page, so once a line can be read the
            // page is on disk.
            QVERIFY(workers.back()->waitForReadyRead(20000));
            theirs << QString::fromLocal8Bit(workers.back()->readLine()).trimmed();
        }
        for (int i = 0; i < dead; ++i) {
            // Killed, the worker cannot tidy up: its page stays. Those to be killed come first in
            // the list, so a running one is always the last.
            workers.at(i)->kill();
            // Waits until the process is gone, as its claim ends with it.
            QVERIFY(workers.at(i)->waitForFinished(20000));
        }
        world->write(QStringLiteral("config/obtemp/0.jpg"), "own page");
        // Must come before the next claim: while this one holds base, another claim gets a
        // different folder.
        first.reset(); // the program that ran ends; the next one takes the first folder
        PageFolderClaim mine(base);
        QCOMPARE(mine.folder(), base);
        // Each crashed worker left one page, so the count of pages equals the count of workers.
        QCOMPARE(PageFolderClaim::gatherLeftPages(mine.folder()), dead);
        PageStore store(mine.folder());
        QCOMPARE(store.reload(), 1 + dead);
        // The gathered pages were called 0.jpg too. The page already here keeps its name and its
        // first place, and its content is checked below.
        QCOMPARE(store.pages().first(), QStringLiteral("0.jpg"));
        QFile own(store.path(0));
        QVERIFY(own.open(QIODevice::ReadOnly));
        QCOMPARE(own.readAll(), QByteArray("own page"));
        for (int i = 0; i < dead; ++i)
            QVERIFY(files(theirs.at(i)).isEmpty());
        if (oneRunning) {
            QCOMPARE(files(theirs.last()), QStringList({"0.jpg"}));
            // Closing its input ends the worker's reading loop, and so the worker, in the normal
            // way.
            workers.back()->closeWriteChannel();
            QVERIFY(workers.back()->waitForFinished(20000));
        }
    }

    // Two programs of one user at once: each keeps its own pages; the
    // folder of a program that crashed comes back, pages and all, to the
    // next program only.
    void pageFolderPerProgram_data() {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("shared");
        // "shared" says whether the new claim gets the worker's folder, which it may only when the
        // worker is gone.
        QTest::newRow("other program running") << "running" << false;
        QTest::newRow("other program crashed") << "crashed" << true;
        QTest::newRow("other program ended") << "ended" << true;
    }
    void pageFolderPerProgram() {
        QFETCH(QString, other);
        QFETCH(bool, shared);
        const QString base = world->file(QStringLiteral("config/obtemp"));
        QProcess worker;
        worker.start(QStringLiteral(VELTRONA_BIN_DIR) + "/page_folder_worker", {base});
        QVERIFY(worker.waitForReadyRead(20000));
        const QString theirs = QString::fromLocal8Bit(worker.readLine()).trimmed();
        // The first claim gets the base folder itself; the comparisons below rest on that.
        QCOMPARE(theirs, base);
        if (other == "crashed") {
            worker.kill();
            QVERIFY(worker.waitForFinished(20000));
        } else if (other == "ended") {
            worker.closeWriteChannel();
            QVERIFY(worker.waitForFinished(20000));
            QCOMPARE(worker.exitCode(), 0);
        }
        {
            // The block gives up both claims before the worker's folder is looked at again.
            PageFolderClaim mine(base);
            QCOMPARE(mine.folder() == theirs, shared);
            QVERIFY(!mine.folder().isEmpty());
            PageStore store(mine.folder());
            // An inherited folder brings the worker's one page; a new one starts empty.
            QCOMPARE(store.reload(), shared ? 1 : 0);
            // Another claim in this program while the first holds: never the same folder.
            PageFolderClaim second(base);
            QVERIFY(!second.folder().isEmpty() && second.folder() != mine.folder());
            if (!shared)
                QVERIFY(second.folder() != theirs);
        }
        // Holds in all three rows: claiming a folder and loading its pages moves and deletes
        // nothing.
        QCOMPARE(files(theirs), QStringList({"0.jpg"}));
        // Only the row with the running worker gets here with a process still to end.
        if (worker.state() != QProcess::NotRunning) {
            worker.closeWriteChannel();
            QVERIFY(worker.waitForFinished(20000));
        }
    }

    // BMP and JPEG never replace a document of the entry; a BMP is a BMP
    // even when the page came as a JPEG.
    void singlePageAttach_data() {
        QTest::addColumn<int>("formato");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("bmp") << int(FormatoAllegato::BMP) << "Lettera.bmp" << QByteArray("bmp");
        QTest::newRow("jpeg") << int(FormatoAllegato::JPEG) << "Lettera.jpg" << QByteArray("jpeg");
    }
    void singlePageAttach() {
        QFETCH(int, formato);
        QFETCH(QString, nome);
        QFETCH(QByteArray, kind);
        PageStore store(pagesFolder());
        QVERIFY(store.ensureFolder());
        QVERIFY(page(90).save(world->file(QStringLiteral("s.jpg")), "jpg", 95));
        store.adopt(world->file(QStringLiteral("s.jpg")), QStringLiteral(".jpg"));
        const QString folder = world->file(QStringLiteral("entry"));
        // A document of the entry already has the wanted name, so the new file must step aside to
        // Lettera(1) with the same extension.
        world->write(QStringLiteral("entry/") + nome, "keep me");
        const EsitoAllegaPagine e =
            AllegaPagine(store, 0, FormatoAllegato(formato), nome, {},
                         {folder, world->file("work"), QStringLiteral(VELTRONA_BIN_DIR)});
        QVERIFY(e.ok);
        QCOMPARE(QFileInfo(e.percorso).fileName(),
                 QFileInfo(nome).completeBaseName() + "(1)." + QFileInfo(nome).suffix());
        QFile kept(QDir(folder).filePath(nome));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep me"));
        // The page came as a JPEG, so in the BMP row copying the file under a new name would not
        // do: it must be converted.
        QImageReader reader(e.percorso);
        QCOMPARE(reader.format(), kind);
        const QImage written = reader.read();
        const double d = difference(written, page(90));
        // Compared with the picture as drawn, so the limit covers the loss of the first save and,
        // for JPEG, of the attach.
        QVERIFY2(d < 4, qPrintable(QString::number(d)));
    }

    // A folder that cannot be written: no file, no success, the pages stay.
    void failedAttachKeepsPages() {
        PageStore store(pagesFolder());
        QVERIFY(store.ensureFolder());
        QVERIFY(page(10).save(world->file(QStringLiteral("s.jpg"))));
        store.adopt(world->file(QStringLiteral("s.jpg")), QStringLiteral(".jpg"));
        // Even the parent folder does not exist, and the attach is expected to fail, not to create
        // it.
        const QString folder = world->file(QStringLiteral("missing/entry"));
        for (FormatoAllegato f : {FormatoAllegato::BMP, FormatoAllegato::JPEG, FormatoAllegato::PDF}) {
            const EsitoAllegaPagine e =
                AllegaPagine(store, 0, f, QStringLiteral("x.pdf"), {},
                             {folder, world->file("work"), QStringLiteral(VELTRONA_BIN_DIR)});
            QVERIFY(!e.ok);
            // Whatever path the failed result carries, no file may be there, not even an
            // incomplete one.
            QVERIFY(!QFileInfo::exists(e.percorso));
            QCOMPARE(files(store.folder()), QStringList({"0.jpg"}));
        }
    }
};

// Creates the application object whose event loop the QTRY waits run, and through which signals
// from the worker thread arrive.
QTEST_MAIN(TstScanning)
#include "tst_scanning.moc"
