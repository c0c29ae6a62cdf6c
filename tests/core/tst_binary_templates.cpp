// Binary .doc and .dot templates filled through the office suite, and what
// happens where the suite is missing.

#include "TestWorld.h"
#include "core/files/DocumentiRecord.h"
#include "core/files/FileOffice.h"
#include "core/files/OfficeConversion.h"
#include "core/files/RecordFolders.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace vlt;

namespace {

const QByteArray kCompoundFile("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8);

QByteArray leggi(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A stored entry's documents panel over one folder.
struct Pannello : DocumentiRecord {
    QString cartella, modello;
    QStringList selezioni, aperti;
    QMap<QString, QString> valori;
    QString CartellaCorrente() const override { return cartella; }
    QStringList FileSelezionati() const override { return {}; }
    void AggiornaElenco() override {}
    void SelezionaVoce(const QString &nome, bool rinomina) override {
        selezioni << nome + (rinomina ? "+" : "");
    }
    void CreaSottoCartella() override {}
    QString PercorsoModello() const override { return modello; }
    QString NumeroProtocollo() const override { return QStringLiteral("000123"); }
    QMap<QString, QString> ValoriSegnalibri() const override { return valori; }
    void ApriDocumento(const QString &p) override { aperti << p; }
};

// The fixture template (bookmarks T003, T014 and T052) in the world's
// template folder, and a panel over the entry's folder.
void prepara(TestWorld &w, Pannello &p, const QString &estensione) {
    const QString m = w.file("modelli/Modulo." + estensione);
    QDir().mkpath(w.file("modelli"));
    QDir().mkpath(w.file("doc/123"));
    QVERIFY(
        QFile::copy(QStringLiteral(VELTRONA_TEST_DATA_DIR "/templates/bookmarks_word97.") + estensione, m));
    p.cartella = w.file("doc/123");
    p.modello = m;
}

// A new document made with the suite hidden from the PATH when asked, every
// box answered OK.
QString creaConOSenzaSuite(Pannello &p, bool senzaSuite, dialogs::Script &s) {
    QTemporaryDir vuota;
    const QByteArray path = qgetenv("PATH");
    if (senzaSuite)
        qputenv("PATH", vuota.path().toUtf8());
    s.answer(dialogs::OK);
    const QString fatto = NuovoDocumentoDaModello(p);
    qputenv("PATH", path);
    return fatto;
}

} // namespace

class TstBinaryTemplates : public QObject {
    Q_OBJECT
private slots:
    // Language texts are the keys themselves: the bookmarks are named T003...
    void initTestCase() { ImpostaCartellaProgramma(m_lingua.path()); }
    void filledThroughTheSuite_data();
    void filledThroughTheSuite();
    void withoutTheSuite();
    void notACompoundFile();
    void readByContent_data();
    void readByContent();
    void saidWhenNotFilled_data();
    void saidWhenNotFilled();

private:
    QTemporaryDir m_lingua;
};

void TstBinaryTemplates::filledThroughTheSuite_data() {
    QTest::addColumn<QString>("estensione");
    QTest::newRow("doc") << "doc";
    QTest::newRow("dot") << "dot";
}

// The copy is filled, stays in the template's own format, and every bookmark
// was read back from it (the fill checks that through a second conversion).
void TstBinaryTemplates::filledThroughTheSuite() {
    QFETCH(QString, estensione);
    if (OfficeProgram().isEmpty())
        QSKIP("LibreOffice is not installed");
    TestWorld w;
    Pannello p;
    prepara(w, p, estensione);
    const QChar cr(13);
    p.valori = {{"T003", "000123"},
                {"T014", "Rif. [[T035]] & <urgente>"},
                {"T052", QString("Beta srl") + cr + "Via Roma 1" + cr + "00100 Roma" + cr}};
    QVERIFY(VerificaSegnalibriModelloWord(p.modello));
    dialogs::Script s;
    QElapsedTimer t;
    t.start();
    const QString fatto = NuovoDocumentoDaModello(p);
    qInfo("one fill of a .%s template: %lld ms", qPrintable(estensione), t.elapsed());
    QCOMPARE(fatto, w.file("doc/123/Modulo." + estensione));
    QCOMPARE(p.aperti, QStringList{fatto}); // opened only once filled and checked
    QCOMPARE(p.selezioni, QStringList{"Modulo." + estensione});
    QVERIFY(s.shown().isEmpty());
    QVERIFY(leggi(fatto).startsWith(kCompoundFile));
    // The suite skipped its drawing self-test at each start (it writes its
    // log into the profile when it runs).
    const QString profilo = TempDirectory() + "/office-profile/user/";
    QVERIFY(QFileInfo::exists(profilo + "registrymodifications.xcu"));
    QVERIFY(!QFileInfo::exists(profilo + "GraphicsRenderTests.log"));
    QCOMPARE(QDir(w.file("doc/123")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Modulo." + estensione});
    const QString antiword = QStandardPaths::findExecutable("antiword");
    if (antiword.isEmpty())
        QSKIP("antiword is not installed: the text was not read independently");
    QProcess a;
    a.start(antiword, {fatto});
    QVERIFY(a.waitForFinished(30000));
    const QString testo = QString::fromUtf8(a.readAllStandardOutput());
    QVERIFY2(testo.contains("Protocollo n. 000123"), qPrintable(testo));
    QVERIFY2(testo.contains("Oggetto: Rif. [[T035]] & <urgente>"), qPrintable(testo));
    // The recipients' line breaks are paragraphs of their own.
    QVERIFY2(testo.contains("\nBeta srl\nVia Roma 1\n00100 Roma\n"), qPrintable(testo));
    QVERIFY(!testo.contains("NUMERO") && !testo.contains("DESTINATARI"));
}

// Without the suite the user is told which package brings it, and the copy
// stays as the template was.
void TstBinaryTemplates::withoutTheSuite() {
    QTemporaryDir vuota;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", vuota.path().toUtf8());
    QVERIFY(OfficeProgram().isEmpty());
    TestWorld w;
    Pannello p;
    prepara(w, p, "doc");
    p.valori = {{"T003", "000123"}};
    dialogs::Script s;
    s.answer(dialogs::OK);
    const QString fatto = NuovoDocumentoDaModello(p);
    qputenv("PATH", path);
    QCOMPARE(fatto, w.file("doc/123/Modulo.doc"));
    QCOMPARE(leggi(fatto), leggi(p.modello));
    QVERIFY(p.aperti.isEmpty());
    QCOMPARE(p.selezioni, QStringList{"Modulo.doc+"}); // offered for naming, as a plain copy
    QCOMPARE(s.shown().size(), 1);
    QCOMPARE(s.shown()[0].text, QString("DC06"));
    QCOMPARE(s.shown()[0].icon, int(dialogs::Exclamation));
    // The program's own text names the package.
    ImpostaCartellaProgramma(QString());
    s.clear();
    s.answer(dialogs::OK);
    qputenv("PATH", vuota.path().toUtf8());
    NuovoDocumentoDaModello(p);
    qputenv("PATH", path);
    ImpostaCartellaProgramma(m_lingua.path());
    QCOMPARE(s.shown().size(), 1);
    QVERIFY2(s.shown()[0].text.contains("(pacchetto libreoffice-writer-nogui)"),
             qPrintable(s.shown()[0].text));
}

// A damaged file named .doc is no template: nothing is converted.
void TstBinaryTemplates::notACompoundFile() {
    TestWorld w;
    const QString f = w.write("vecchio.doc", QByteArray("\xd0\xcf\x11\xe0 binary"));
    QElapsedTimer t;
    t.start();
    QVERIFY(!VerificaSegnalibriModelloWord(f));
    QVERIFY(t.elapsed() < 1000);
}

void TstBinaryTemplates::readByContent_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("inizio"); // what the filled copy still starts with
    QTest::addColumn<bool>("suite");
    QTest::newRow("RTF named .doc") << "bookmarks.rtf" << QByteArray("{\\rtf") << true;
    QTest::newRow(".docx named .doc") << "bookmarks.docx" << QByteArray("PK\x03\x04") << false;
}

// A template named .doc that holds an RTF or a .docx is filled as what it
// holds, keeps that format under its own name, and is opened.
void TstBinaryTemplates::readByContent() {
    QFETCH(QString, fixture);
    QFETCH(QByteArray, inizio);
    QFETCH(bool, suite);
    if (suite && OfficeProgram().isEmpty())
        QSKIP("LibreOffice is not installed");
    TestWorld w;
    Pannello p;
    QDir().mkpath(w.file("modelli"));
    QDir().mkpath(w.file("doc/123"));
    p.cartella = w.file("doc/123");
    p.modello = w.file("modelli/Modulo.doc");
    QVERIFY(QFile::copy(QStringLiteral(VELTRONA_TEST_DATA_DIR "/templates/") + fixture, p.modello));
    p.valori = {{"T003", "000123"}, {"T014", "Rif. urgente"}};
    QVERIFY(VerificaSegnalibriModelloWord(p.modello));
    dialogs::Script s;
    const QString fatto = NuovoDocumentoDaModello(p);
    QCOMPARE(fatto, w.file("doc/123/Modulo.doc"));
    QVERIFY2(s.shown().isEmpty(), qPrintable(s.texts().join('|')));
    QCOMPARE(p.aperti, QStringList{fatto});
    QCOMPARE(p.selezioni, QStringList{"Modulo.doc"});
    const QByteArray dati = leggi(fatto);
    QVERIFY(dati.startsWith(inizio));
    if (inizio.startsWith("PK")) {
        bool ok = false;
        const auto segnalibri = LeggiSegnalibri(fatto, &ok);
        QVERIFY(ok);
        QVERIFY(segnalibri.contains(QPair<QString, QString>{"T003", "000123"}));
        QVERIFY(segnalibri.contains(QPair<QString, QString>{"T014", "Rif. urgente"}));
    } else {
        QVERIFY(dati.contains("000123") && dati.contains("Rif. urgente"));
        QVERIFY(!dati.contains("NUMERO"));
    }
}

void TstBinaryTemplates::saidWhenNotFilled_data() {
    QTest::addColumn<QString>("fixture"); // "" for a file of plain text
    QTest::addColumn<bool>("senzaSuite");
    QTest::addColumn<QString>("avviso");
    QTest::newRow("neither document nor archive") << "" << false << "DC07";
    QTest::newRow("RTF without the suite") << "bookmarks.rtf" << true << "DC06";
}

// A template that cannot be filled is copied as it is, said so, and the copy
// is offered for naming.
void TstBinaryTemplates::saidWhenNotFilled() {
    QFETCH(QString, fixture);
    QFETCH(bool, senzaSuite);
    QFETCH(QString, avviso);
    TestWorld w;
    Pannello p;
    QDir().mkpath(w.file("doc/123"));
    p.cartella = w.file("doc/123");
    p.modello = fixture.isEmpty() ? w.write("modelli/Modulo.doc", "Protocollo n. NUMERO")
                                  : w.file("modelli/Modulo.doc");
    if (!fixture.isEmpty()) {
        QDir().mkpath(w.file("modelli"));
        QVERIFY(QFile::copy(QStringLiteral(VELTRONA_TEST_DATA_DIR "/templates/") + fixture, p.modello));
    }
    p.valori = {{"T003", "000123"}};
    dialogs::Script s;
    const QString fatto = creaConOSenzaSuite(p, senzaSuite, s);
    QCOMPARE(fatto, w.file("doc/123/Modulo.doc"));
    QCOMPARE(leggi(fatto), leggi(p.modello));
    QVERIFY(p.aperti.isEmpty());
    QCOMPARE(p.selezioni, QStringList{"Modulo.doc+"});
    QCOMPARE(s.texts(), QStringList{avviso});
    QCOMPARE(s.shown()[0].icon, int(dialogs::Exclamation));
}

QTEST_MAIN(TstBinaryTemplates)
#include "tst_binary_templates.moc"
