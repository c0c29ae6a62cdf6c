#include "AcquirenteDiProva.h"
#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/imaging/ImageInfo.h"
#include "core/scanning/AcquisitionRun.h"
#include "core/scanning/AllegaPagine.h"
#include "core/scanning/PageStore.h"
#include "core/scanning/RegoleScansione.h"
#include "core/scanning/SaneAcquirer.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace vlt::scanning;

namespace {

using FakeAcquirer = AcquirenteDiProva;

QStringList files(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void touch(const QString &path, const QByteArray &bytes = "x") {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QImage page(int shade, int w = 300, int h = 420) {
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(QColor(shade, 255 - shade, 128));
    // Bands wide enough for JPEG's blocks, so a page turned or flipped shows.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((y / 32) % 3 == 0 && x < w / 2)
                image.setPixelColor(x, y, Qt::black);
    return image;
}

// Mean absolute difference of the grey levels of two pictures (b scaled to a's size).
double difference(const QImage &a, const QImage &b) {
    const QImage sb = b.scaled(a.size());
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += qAbs(qGray(a.pixel(x, y)) - qGray(sb.pixel(x, y)));
    return sum / (a.width() * a.height());
}

} // namespace

class TstScanning : public QObject {
    Q_OBJECT
    TestWorld *world = nullptr;
    QByteArray oldSaneConfig;

    QString pagesFolder() const { return world->file(QStringLiteral("obtemp")); }

    // The SANE "test" backend alone, through a private configuration.
    void useTestDevice() {
        const QString dir = world->file(QStringLiteral("sane"));
        QDir().mkpath(dir);
        world->write(QStringLiteral("sane/dll.conf"), "test\n");
        world->write(QStringLiteral("sane/test.conf"), "number_of_devices 1\nmode Gray\nresolution 50\n"
                                                       "test-picture \"Color pattern\"\n");
        qputenv("SANE_CONFIG_DIR", dir.toUtf8());
    }

    // Runs an acquisition to its end, taking each sheet into the store.
    AcquireResult run(Acquirer &acquirer, PageStore &store, ScanSettings settings, int stopAfter = -1,
                      const QString &suffix = QStringLiteral(".jpg")) {
        store.ensureFolder();
        AcquisitionRun r(acquirer, settings, store.folder(), suffix);
        AcquireResult result;
        bool done = false;
        // On the worker, as Esc pressed while the sheet is read.
        connect(
            &r, &AcquisitionRun::pageReady, this,
            [&](const QString &incoming) {
                store.adopt(incoming, suffix);
                if (store.count() == stopAfter)
                    r.requestStop();
            },
            Qt::DirectConnection);
        connect(&r, &AcquisitionRun::stopQuestion, this, [&] { r.answerStop(true); });
        connect(&r, &AcquisitionRun::finished, this, [&](const AcquireResult &res) {
            result = res;
            done = true;
        });
        r.start();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 20000); }();
        return result;
    }

private slots:
    void init() {
        world = new TestWorld;
        oldSaneConfig = qgetenv("SANE_CONFIG_DIR");
    }
    void cleanup() {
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
        QTest::newRow("refused characters go first") << "A/B:C*D?E<F>G|H\"I\\J"
                                                     << "ABCDEFGHIJ";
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

    void attachName_data() {
        QTest::addColumn<QString>("risposta");
        QTest::addColumn<QString>("estensione");
        QTest::addColumn<int>("esito");
        QTest::addColumn<QString>("nome");
        QTest::newRow("ordinary") << "Lettera"
                                  << ".pdf" << int(EsitoNomeAllegato::Valido) << "Lettera.pdf";
        QTest::newRow("extension added again")
            << "Lettera.pdf"
            << ".pdf" << int(EsitoNomeAllegato::Valido) << "Lettera.pdf.pdf";
        QTest::newRow("accents and blanks") << "Città d'arte"
                                            << ".jpg" << int(EsitoNomeAllegato::Valido) << "Città d'arte.jpg";
        QTest::newRow("empty: nothing") << ""
                                        << ".bmp" << int(EsitoNomeAllegato::Vuoto) << "";
        QTest::newRow("path up") << "../../etc/passwd"
                                 << ".pdf" << int(EsitoNomeAllegato::Rifiutato) << "";
        QTest::newRow("absolute path") << "/tmp/x"
                                       << ".pdf" << int(EsitoNomeAllegato::Rifiutato) << "";
        QTest::newRow("backslash") << "..\\x"
                                   << ".pdf" << int(EsitoNomeAllegato::Rifiutato) << "";
        QTest::newRow("colon") << "a:b"
                               << ".pdf" << int(EsitoNomeAllegato::Rifiutato) << "";
        QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << ".pdf"
                             << int(EsitoNomeAllegato::Rifiutato) << "";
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
        if (guasto == "data")
            d.DataProtocollo = QStringLiteral("31/02/2026");
        if (guasto == "corrispondenza")
            d.TipoCorrispondenza.clear();
        if (guasto == "tipo")
            d.TipoDocumento = QStringLiteral("   ");
        if (guasto == "datadoc")
            d.DataDocumento = QStringLiteral("ieri");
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
        if (guasto == "alberonascosto") {
            d.TitolarioObbligatorio = true;
            d.AlberoTitolarioVisibile = false;
        }
        QCOMPARE(VerificaDatiTimbro(d), valido);
    }

    void stampSwitch_data() {
        QTest::addColumn<bool>("fileObbligatorio");
        QTest::addColumn<bool>("pagine");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<bool>("completi");
        QTest::addColumn<int>("esito");
        QTest::newRow("numbered entry") << false << true << "12" << false << int(EsitoTimbro::Applica);
        QTest::newRow("file required comes first")
            << true << false << "" << true << int(EsitoTimbro::FileObbligatorio);
        QTest::newRow("no page") << false << false << "12" << true << int(EsitoTimbro::NessunaPagina);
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
        TestoTimbro t{
            QStringLiteral("III.2/7"), QStringLiteral("42"), QStringLiteral("14/12/2026"), false, {}};
        QCOMPARE(RigaTimbro(QStringLiteral("Prot. [N]"), t, QStringLiteral("in entrata"),
                            QStringLiteral("in uscita")),
                 QStringLiteral("Prot. III.2/7 in uscita"));
        QCOMPARE(RigaDataTimbro(QStringLiteral("n. [P] del [D]"), t), QStringLiteral("n. 42 del 14/12/2026"));
    }

    // The label covers on the page what the stamp will, whatever the resolution.
    void stampLabelSize_data() {
        QTest::addColumn<int>("risoluzione");
        QTest::addColumn<bool>("classificato");
        QTest::addColumn<QSize>("dimensione");
        QTest::addColumn<double>("corpo");
        QTest::newRow("100 dpi") << 100 << false << QSize(127, 59) << 10.0;
        QTest::newRow("300 dpi") << 300 << false << QSize(380, 177) << 30.0;
        QTest::newRow("300 dpi, classified number") << 300 << true << QSize(500, 177) << 30.0;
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
        QTest::addColumn<int>("pagine");
        QTest::addColumn<QSize>("intera");
        QTest::addColumn<QSize>("attesa");
        const QSize intera(111, 139);
        QTest::newRow("one page") << 1 << intera << intera;
        QTest::newRow("16 pages") << 16 << intera << intera;
        QTest::newRow("17 pages") << 17 << intera << intera;
        QTest::newRow("18 pages") << 18 << intera << QSize(105, 131);
        QTest::newRow("34 pages, halves up to even") << 34 << intera << QSize(56, 70);
        QTest::newRow("34 pages, halves down to even") << 34 << QSize(1665, 2085) << QSize(832, 1042);
        QTest::newRow("1000 pages") << 1000 << intera << QSize(2, 2);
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
        QTest::addColumn<QStringList>("offerti");
        QTest::addColumn<QString>("ricordato");
        QTest::addColumn<int>("indice");
        const QStringList two{QStringLiteral("test:0"), QStringLiteral("net:host:epson2:libusb:001:004")};
        QTest::newRow("by name") << two << two.at(1) << 1;
        QTest::newRow("moved in the list") << QStringList{two.at(1), two.at(0)} << two.at(0) << 1;
        QTest::newRow("not offered now") << two << QStringLiteral("pixma:04A91766") << 0;
        QTest::newRow("nothing remembered") << two << QString() << 0;
        QTest::newRow("place remembered before") << two << QStringLiteral("1") << 1;
        QTest::newRow("place beyond the list") << two << QStringLiteral("2") << 0;
        QTest::newRow("negative place") << two << QStringLiteral("-1") << 0;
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
        QVERIFY(store.remove(1));
        QCOMPARE(store.pages(), QStringList({"0.jpg", "2.jpg"}));
        QCOMPARE(store.nextName(QStringLiteral(".jpg")), QStringLiteral("3.jpg"));
        QCOMPARE(store.adopt(world->write(QStringLiteral("in3"), "new"), QStringLiteral(".jpg")),
                 QStringLiteral("3.jpg"));
        QFile kept(store.path(1));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("2"));
        // A file added under a page's name gets one of its own.
        QCOMPARE(store.addFromFile(world->write(QStringLiteral("src/0.jpg"), "other")),
                 QStringLiteral("0(1).jpg"));
        QCOMPARE(files(store.folder()), QStringList({"0(1).jpg", "0.jpg", "2.jpg", "3.jpg"}));
    }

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
        onDisk.sort();
        QCOMPARE(files(store.folder()), onDisk);
    }

    // Pages left by a crash come back by number (10 after 2), then added
    // files by name; a half-written sheet is not taken for a page.
    void reloadAfterCrash() {
        const QString folder = pagesFolder();
        QDir().mkpath(folder);
        for (const char *n : {"10.jpg", "2.jpg", "Fattura.gif", "0.bmp", ".incoming-abc.jpg", "1.JPG"})
            touch(QDir(folder).filePath(QLatin1String(n)));
        PageStore store(folder);
        QCOMPARE(store.reload(), 5);
        QCOMPARE(store.pages(), QStringList({"0.bmp", "1.JPG", "2.jpg", "10.jpg", "Fattura.gif"}));
        QCOMPARE(store.nextName(QStringLiteral(".jpg")), QStringLiteral("5.jpg"));
        store.discard();
        QVERIFY(files(folder).isEmpty());
        QCOMPARE(store.reload(), 0);
    }

    void rotateTurnsThePicture() {
        PageStore store(pagesFolder());
        QVERIFY(store.ensureFolder());
        QImage image(4, 2, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixel(0, 0, qRgb(0, 0, 0));
        QVERIFY(image.save(world->file(QStringLiteral("in.bmp"))));
        store.adopt(world->file(QStringLiteral("in.bmp")), QStringLiteral(".bmp"));
        QVERIFY(store.rotate180(0));
        const QImage turned(store.path(0));
        QCOMPARE(turned.pixel(3, 1), qRgb(0, 0, 0));
        QCOMPARE(turned.pixel(0, 0), qRgb(255, 255, 255));
    }

    // Stop between sheets, a device that goes away: the pages taken stay.
    void runEnds_data() {
        QTest::addColumn<bool>("vanishes");
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("pages");
        QTest::newRow("feeder runs out") << false << -1 << int(AcquireEnd::FeederEmpty) << 4;
        QTest::newRow("stopped after two") << false << 2 << int(AcquireEnd::Stopped) << 2;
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
        PageStore again(store.folder());
        QCOMPARE(again.reload(), pages);
    }

    // A "No" to the stop question goes on with the next sheet.
    void stopAnsweredNo() {
        FakeAcquirer fake;
        fake.sheets = 3;
        PageStore store(pagesFolder());
        store.ensureFolder();
        AcquisitionRun r(fake, {QStringLiteral("fake:0"), 0, {}, true}, store.folder(),
                         QStringLiteral(".bmp"));
        int asked = 0;
        bool done = false;
        connect(
            &r, &AcquisitionRun::pageReady, this,
            [&](const QString &p) {
                store.adopt(p, QStringLiteral(".bmp"));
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
        QCOMPARE(asked, 1);
        QCOMPARE(store.pages(), QStringList({"0.bmp", "1.bmp", "2.bmp"}));
        // The BMP states the scan's resolution, so the page is sized by it.
        vlt::imaging::InformazioniImmagine info;
        QVERIFY(vlt::imaging::BitmapInformation(store.path(0), info));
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
        int dpi = 0;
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
        p.start(scanimage, {"-d", "test:0", "--mode", "Gray", "--resolution", "50", "--format=pnm"});
        QVERIFY(p.waitForFinished(20000));
        const QImage expected = QImage::fromData(p.readAllStandardOutput(), "PGM");
        QVERIFY(!expected.isNull());
        QCOMPARE(taken.size(), expected.size());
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
        QCOMPARE(store.pages().last(), QStringLiteral("%1.jpg").arg(pages - 1));
        QCOMPARE(QImage(store.path(pages - 1)).size(), QSize(157, 196));
    }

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
        for (const char *tool : {"qpdf", "pdftotext", "pdftoppm"})
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), tool);
        PageStore store(pagesFolder());
        QVERIFY(store.ensureFolder());
        QList<QImage> images;
        for (int i = 0; i < 3; ++i) {
            images << page(40 + 80 * i);
            QImage im = images.last();
            im.setDotsPerMeterX(3937);
            im.setDotsPerMeterY(3937);
            QVERIFY(im.save(world->file(QStringLiteral("s%1.bmp").arg(i))));
            store.adopt(world->file(QStringLiteral("s%1.bmp").arg(i)), QStringLiteral(".bmp"));
        }
        const QString folder = world->file(QStringLiteral("entry"));
        world->write(QStringLiteral("entry/Lettera.pdf"), "the entry's own document");
        world->write(QStringLiteral("entry/0.jpg"), "another document");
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
        QVERIFY2(qpdf.exitCode() == 0, qpdf.readAllStandardOutput().constData());

        QProcess text;
        text.start(QStringLiteral("pdftotext"), {"-bbox", "-f", "1", "-l", "1", e.percorso, "-"});
        QVERIFY(text.waitForFinished(20000));
        // The stamp lies where it was put over the page's picture (7.62 cm
        // wide here): half way across, a tenth down, not over a 21 cm page.
        const QString boxes = QString::fromUtf8(text.readAllStandardOutput());
        const auto word =
            QRegularExpression(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>4711<"))
                .match(boxes);
        QVERIFY2(word.hasMatch(), qPrintable(boxes));
        const double cm = 72 / 2.54;
        QVERIFY2(word.captured(1).toDouble() > 3.81 * cm && word.captured(1).toDouble() < 6 * cm,
                 qPrintable(word.captured(1)));
        QVERIFY2(word.captured(2).toDouble() > 1.0 * cm && word.captured(2).toDouble() < 2.0 * cm,
                 qPrintable(word.captured(2)));
        QProcess rest;
        rest.start(QStringLiteral("pdftotext"), {"-f", "2", "-l", "3", e.percorso, "-"});
        QVERIFY(rest.waitForFinished(20000));
        QVERIFY(!rest.readAllStandardOutput().contains("4711"));

        QProcess ppm;
        ppm.start(QStringLiteral("pdftoppm"), {"-r", "36", "-png", e.percorso, world->file("page")});
        QVERIFY(ppm.waitForFinished(20000));
        const QStringList rendered = QDir(world->path()).entryList({"page-*.png"}, QDir::Files, QDir::Name);
        QCOMPARE(rendered.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QImage r(world->file(rendered.at(i)));
            // The page picture sits at the top left, 300 px at 100 dpi = 7.62 cm.
            const int w = qRound(7.62 / 2.54 * 36), h = qRound(w * 420.0 / 300.0);
            QImage placed = r.copy(0, i == 0 ? h / 2 : 0, w, i == 0 ? h / 2 : h);
            QImage source = images.at(i).copy(0, i == 0 ? 210 : 0, 300, i == 0 ? 210 : 420);
            QVERIFY2(difference(placed, source) < 12,
                     qPrintable(QString::number(difference(placed, source))));
        }
        // The converted pages are gone; the pages wait until the caller records the file.
        QVERIFY(!QFileInfo::exists(world->file(QStringLiteral("work/pagina-0.jpg"))));
        QCOMPARE(store.count(), 3);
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
        QImageReader reader(e.percorso);
        QCOMPARE(reader.format(), kind);
        const QImage written = reader.read();
        const double d = difference(written, page(90));
        QVERIFY2(d < 4, qPrintable(QString::number(d)));
    }

    // A folder that cannot be written: no file, no success, the pages stay.
    void failedAttachKeepsPages() {
        PageStore store(pagesFolder());
        QVERIFY(store.ensureFolder());
        QVERIFY(page(10).save(world->file(QStringLiteral("s.jpg"))));
        store.adopt(world->file(QStringLiteral("s.jpg")), QStringLiteral(".jpg"));
        const QString folder = world->file(QStringLiteral("missing/entry"));
        for (FormatoAllegato f : {FormatoAllegato::BMP, FormatoAllegato::JPEG, FormatoAllegato::PDF}) {
            const EsitoAllegaPagine e =
                AllegaPagine(store, 0, f, QStringLiteral("x.pdf"), {},
                             {folder, world->file("work"), QStringLiteral(VELTRONA_BIN_DIR)});
            QVERIFY(!e.ok);
            QVERIFY(!QFileInfo::exists(e.percorso));
            QCOMPARE(files(store.folder()), QStringList({"0.jpg"}));
        }
    }

    // The fingerprint goes to an entry without one, and the log says what was attached.
    void recordsFingerprintAndLog_data() {
        QTest::addColumn<bool>("inserimento");
        QTest::addColumn<QString>("mostrata");
        QTest::newRow("stored entry") << false << "";
        QTest::newRow("entry with a fingerprint") << false << "abc";
        QTest::newRow("entry being inserted") << true << "";
    }
    void recordsFingerprintAndLog() {
        QFETCH(bool, inserimento);
        QFETCH(QString, mostrata);
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_BIN_DIR));
        Stato() = StatoProgramma();
        Stato().UserIDCorrente = QStringLiteral("mario");
        Stato().LogOperazioniAttivo = true;
        vlt::db::Connection db;
        QVERIFY(CreaDatabaseDiProva(db, world->file(QStringLiteral("VeltronaDB.sqlite"))));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO Protocolli (IDProtocollo) VALUES (5)")));
        const QString file = world->write(QStringLiteral("entry/Lettera.pdf"), "abc");
        VoceAllegato voce{5,
                          inserimento,
                          mostrata,
                          {QStringLiteral("14/12/2026"), QStringLiteral("77"), {}, {}, true, true}};
        const EsitoRegistraAllegato e = RegistraAllegato(db, voce, file);
        const QString sha1 = QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d");
        QVERIFY(e.ok);
        QCOMPARE(e.impronta, sha1);
        QCOMPARE(e.improntaNuova, mostrata.isEmpty());
        auto row = db.query(QStringLiteral("SELECT ImprontaSHA1 FROM Protocolli WHERE IDProtocollo = 5"));
        QCOMPARE(row.value(0).toString(), !inserimento && mostrata.isEmpty() ? sha1 : QString());
        auto log = db.query(QStringLiteral("SELECT Operazione, IDProtocollo FROM LogOperazioni"));
        if (inserimento) {
            QVERIFY(log.isEOF());
        } else {
            QVERIFY(!log.isEOF());
            const QString text = log.value(0).toString();
            QVERIFY2(text.contains(QLatin1String("Lettera.pdf")) && text.contains(QLatin1String("77")) &&
                         text.contains(QLatin1String("14/12/2026")) && text.endsWith(sha1),
                     qPrintable(text));
            QCOMPARE(log.value(1).toInt(), 5);
        }
        Stato() = StatoProgramma();
    }
};

QTEST_MAIN(TstScanning)
#include "tst_scanning.moc"
