// The commands of the document-file menus on a test documents panel: paste
// from the clipboard (copy and cut), new empty files, new document from a
// template with its bookmarks filled; and the office files themselves.

#include "TestWorld.h"
#include "core/files/DocumentiRecord.h"
#include "core/files/FileOffice.h"
#include "core/text/Language.h"
#include "platform/clipboard/ClipboardFiles.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <pugixml.hpp>
#include <zip.h>

using namespace vlt;

namespace {

// An unreadable or absent file reads as an empty array, just like an empty one. A comparison with
// non-empty bytes therefore also proves that the file exists; a comparison with nothing would not.
QByteArray leggi(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folders first, so a test can write "src/sub/deep/c.txt" in one call. QVERIFY
// returns only from this helper: a failed open marks the test as failed, but the caller goes on to
// its next line.
void scrivi(const QString &path, const QByteArray &b) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

// A zip archive with the given entries, in order (the first stored).
bool scriviZip(const QString &path, const QList<QPair<QByteArray, QByteArray>> &voci) {
    int e = 0;
    // ZIP_TRUNCATE discards whatever archive is already at the path, so entries of an earlier call
    // can't mix with the new ones.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &e);
    if (!z)
        return false;
    bool primo = true;
    for (const auto &v : voci) {
        // The last argument 0 leaves the bytes owned by the caller. libzip reads them only at
        // zip_close, so the list must stay alive until then; it does, as it is the caller's
        // argument.
        zip_source_t *s = zip_source_buffer(z, v.second.constData(), v.second.size(), 0);
        const zip_int64_t i = zip_file_add(z, v.first.constData(), s, ZIP_FL_OVERWRITE);
        // An OpenDocument file needs its "mimetype" entry first and uncompressed, so that the type
        // can be read without unpacking. In a .docx the same setting falls on whichever part comes
        // first, and does no harm there.
        if (primo)
            zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
        primo = false;
    }
    return zip_close(z) == 0;
}

// Gives the unpacked bytes of one entry. An archive that won't open and an entry that isn't there
// both give an empty array.
QByteArray voceZip(const QString &path, const char *nome) {
    int e = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &e);
    if (!z)
        return {};
    zip_stat_t st;
    QByteArray out;
    if (zip_stat(z, nome, 0, &st) == 0) {
        zip_file_t *f = zip_fopen(z, nome, 0);
        // st.size is the unpacked size, so a single read fills the buffer.
        out.resize(qsizetype(st.size));
        zip_fread(f, out.data(), st.size);
        zip_fclose(f);
    }
    // Closes without writing anything back, which is all a read-only look needs.
    zip_discard(z);
    return out;
}

// The name at index 0, used to check that "mimetype" leads the archive. An archive that won't open
// gives an empty string.
QString primaVoce(const QString &path) {
    int e = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &e);
    // The name belongs to the archive and goes away with it, so it is turned into a QString before
    // zip_discard.
    const QString n = z ? QString::fromUtf8(zip_get_name(z, 0, 0)) : QString();
    if (z)
        zip_discard(z);
    return n;
}

// A .docx with a bookmark inside one paragraph (bold text), one spanning two
// paragraphs, and one the filling leaves alone.
bool creaDocx(const QString &path) {
    const QByteArray tipi =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
        "content-types\"><Default Extension=\"rels\" ContentType=\"application/"
        "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    const QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                            "xmlns=\"http://schemas.openxmlformats.org/package/"
                            "2006/relationships\"><Relationship Id=\"rId1\" "
                            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                            "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
    // T003 covers two runs, a bold "NUMERO" and a plain "X", so it reads as "NUMEROX". T005 opens
    // in the second paragraph and closes in the third, after "seconda riga" and before " fine".
    // The tests compare these exact texts: a change here must be carried over to
    // docxBookmarksFilled, paragraphBreaks and libreOfficeReadsTheFiles.
    const QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
                           "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
                           "<w:p><w:r><w:t xml:space=\"preserve\">Protocollo n. </w:t></w:r><w:bookmarkStart "
                           "w:id=\"0\" w:name=\"T003\"/>"
                           "<w:r><w:rPr><w:b/></w:rPr><w:t>NUMERO</w:t></w:r><w:r><w:t>X</w:t></"
                           "w:r><w:bookmarkEnd w:id=\"0\"/></w:p>"
                           "<w:p><w:r><w:t xml:space=\"preserve\">Oggetto: </w:t></w:r><w:bookmarkStart "
                           "w:id=\"1\" w:name=\"T005\"/>"
                           "<w:r><w:t>OGGETTO</w:t></w:r></w:p><w:p><w:r><w:t>seconda "
                           "riga</w:t></w:r><w:bookmarkEnd w:id=\"1\"/>"
                           "<w:r><w:t xml:space=\"preserve\"> fine</w:t></w:r></w:p>"
                           "<w:p><w:bookmarkStart w:id=\"2\" "
                           "w:name=\"Altro\"/><w:r><w:t>resta</w:t></w:r><w:bookmarkEnd w:id=\"2\"/></w:p>"
                           "<w:sectPr/></w:body></w:document>";
    return scriviZip(path,
                     {{"[Content_Types].xml", tipi}, {"_rels/.rels", rels}, {"word/document.xml", doc}});
}

// The OpenDocument counterpart of creaDocx: T003 lies within one paragraph, around a span, and
// T005 runs from "OGGETTO" to "seconda" over two. T015 is a single point with no range, a case the
// .docx sample does not have.
bool creaOdt(const QString &path) {
    const QByteArray mime = "application/vnd.oasis.opendocument.text";
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>";
    const QByteArray content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\"><office:body>"
        "<office:text><text:p>Protocollo n. <text:bookmark-start "
        "text:name=\"T003\"/><text:span>NUMERO</text:span>"
        "<text:bookmark-end text:name=\"T003\"/></text:p>"
        "<text:p>Oggetto: <text:bookmark-start text:name=\"T005\"/>OGGETTO</text:p>"
        "<text:p>seconda<text:bookmark-end text:name=\"T005\"/> fine</text:p>"
        "<text:p><text:bookmark "
        "text:name=\"T015\"/></text:p></office:text></office:body></office:document-content>";
    // "mimetype" has to stay first in this list, because scriviZip leaves only the first entry
    // uncompressed.
    return scriviZip(path,
                     {{"mimetype", mime}, {"META-INF/manifest.xml", manifest}, {"content.xml", content}});
}

// Converts documents with LibreOffice in one run; false when it is not installed.
bool convertiConLibreOffice(const QString &formato, const QStringList &files, const QString &work) {
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        return false;
    QProcess p;
    // A profile of its own under the work folder keeps the run apart from the user's settings and
    // from a LibreOffice already open, which would otherwise take over the request. The results go
    // to "lo-out" under the same folder.
    p.start(soffice, QStringList{"-env:UserInstallation=file://" + work + "/lo-profile", "--headless",
                                 "--norestore", "--convert-to", formato, "--outdir", work + "/lo-out"} +
                         files);
    // True only says that the process ended within two minutes, whatever its exit code. The caller
    // still has to look at the output files.
    return p.waitForFinished(120000);
}

// A documents panel over one folder, recording what the commands asked of it.
struct Pannello : DocumentiRecord {
    QString cartella;
    QStringList selezionati;
    int aggiornamenti = 0;
    QStringList selezioni; // name, "+" when being renamed
    QString modello;
    QString numero;
    QString lavoro; // staged folder while inserting
    QString record; // the stored entry's folder
    QStringList vistoDuranteSalvataggio;
    QStringList aperti;
    // Bookmark name to the text that should fill it, such as T003 to "000123".
    QMap<QString, QString> valori;
    QString CartellaCorrente() const override { return cartella; }
    QStringList FileSelezionati() const override { return selezionati; }
    void AggiornaElenco() override { ++aggiornamenti; }
    // A file chosen and put up for renaming is recorded as "1918.txt+", one that is only selected
    // as "Modulo.docx", so a single string checks both facts.
    void SelezionaVoce(const QString &nome, bool rinomina) override {
        selezioni << nome + (rinomina ? "+" : "");
    }
    void CreaSottoCartella() override {}
    QString PercorsoModello() const override { return modello; }
    QString NumeroProtocollo() const override { return numero; }
    // An empty number means the entry is not stored yet and files go to the staged folder. Once
    // SalvaRecord has set the number, the same call gives the stored folder, so a path fetched
    // before the save is out of date after it.
    QString CartellaLavoro() const override { return numero.isEmpty() ? lavoro : record; }
    QString CartellaRecord() const override { return record; }
    // Plays the part of a save that always succeeds. The staged names are listed before the move,
    // since afterwards the staged folder is empty; setting the number is what switches
    // CartellaLavoro to the stored folder.
    bool SalvaRecord() override {
        vistoDuranteSalvataggio = QDir(lavoro).entryList(QDir::Files);
        numero = "000124";
        // The staged files move into the stored entry's folder.
        QDir().mkpath(record);
        // entryList gives a finished list, so moving files out of the folder inside the loop does
        // not disturb the walk.
        for (const QString &f : QDir(lavoro).entryList(QDir::Files))
            QFile::rename(lavoro + "/" + f, record + "/" + f);
        return true;
    }
    QMap<QString, QString> ValoriSegnalibri() const override { return valori; }
    // Only notes the path, so no program is started and a test can count how many documents were
    // opened.
    void ApriDocumento(const QString &p) override { aperti << p; }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one of the same name. Each test builds its own TestWorld, so the order of the tests does not
// matter for the files they make.
class TstDocumentFiles : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests and points the program folder at an empty temporary one. The
    // tests then expect language codes, such as "0539" for a box title, in place of real wording.
    void initTestCase() { ImpostaCartellaProgramma(m_lingua.path()); }
    void pasteCopiesFilesAndFolders();
    void pasteAfterCutMoves();
    void pasteNeverGoesIntoItself();
    void refusedNameLoggedAsSuch_data();
    void refusedNameLoggedAsSuch();
    void newEmptyFiles();
    void emptyOfficeFilesOpenInLibreOffice();
    void libreOfficeReadsTheFiles();
    void docxBookmarksFilled();
    void odtBookmarksFilled();
    void paragraphBreaks_data();
    void paragraphBreaks();
    void templateCheck();
    void templateCheckCases_data();
    void templateCheckCases();
    void documentFromTemplate_data();
    void documentFromTemplate();
    void wordTemplateOnANewEntry_data();
    void wordTemplateOnANewEntry();

private:
    // A member and not a local of initTestCase, because the folder is deleted with this object and
    // has to last through all the tests.
    QTemporaryDir m_lingua;
};

void TstDocumentFiles::pasteCopiesFilesAndFolders() {
    TestWorld w;
    scrivi(w.file("src/a.txt"), "A");
    scrivi(w.file("src/sub/b.txt"), "B");
    scrivi(w.file("src/sub/deep/c.txt"), "C");
    QDir().mkpath(w.file("doc"));
    // The only clash of the first paste: the folder "sub" exists on both sides, so it has to be
    // merged and not replaced or skipped as a whole.
    scrivi(w.file("doc/sub/b.txt"), "old B");
    Pannello p;
    // Given with a trailing slash here and without one in the other paste tests, so both forms
    // have to work.
    p.cartella = w.file("doc/");
    QVERIFY(clipboard::ClipboardCopyFiles({w.file("src/a.txt"), w.file("src/sub")}));
    dialogs::Script s;
    s.answer(dialogs::No); // keep the b.txt already there
    IncollaFile(p);
    QCOMPARE(leggi(w.file("doc/a.txt")), QByteArray("A"));
    QCOMPARE(leggi(w.file("doc/sub/b.txt")), QByteArray("old B"));
    QCOMPARE(leggi(w.file("doc/sub/deep/c.txt")), QByteArray("C"));
    // One box in all: a.txt and sub/deep/c.txt had nothing in their way, and merging into the
    // existing "sub" asks nothing by itself.
    QCOMPARE(s.texts(), QStringList{"0564 0565"});
    QCOMPARE(s.shown()[0].title, QString("0539"));
    QCOMPARE(s.shown()[0].icon, int(dialogs::Exclamation));
    // The list is refreshed once for the whole paste, not once for each file.
    QCOMPARE(p.aggiornamenti, 1);
    QVERIFY(QFile::exists(w.file("src/a.txt"))); // a copy leaves the source
    // Again: a.txt asked and replaced, sub/b.txt kept, sub/deep/c.txt replaced.
    scrivi(w.file("src/a.txt"), "A2");
    s.clear();
    // The answers are used in the order of the questions, so this line also fixes the order of the
    // paste: a.txt, then sub/b.txt, then sub/deep/c.txt.
    s.answer(dialogs::Yes).answer(dialogs::No).answer(dialogs::Yes);
    IncollaFile(p);
    // The contents of c.txt are the same on both sides, so only the number of boxes shows that it
    // was asked about.
    QCOMPARE(s.shown().size(), 3);
    QCOMPARE(leggi(w.file("doc/a.txt")), QByteArray("A2"));
    QCOMPARE(leggi(w.file("doc/sub/b.txt")), QByteArray("old B"));
    // Copying a file of the folder shown and pasting it there does nothing.
    QVERIFY(clipboard::ClipboardCopyFiles({w.file("doc/a.txt")}));
    s.clear();
    IncollaFile(p);
    QVERIFY(s.shown().isEmpty());
    // The listing also rules out a second copy under a numbered name.
    QCOMPARE(QDir(w.file("doc")).entryList(QDir::Files), QStringList{"a.txt"});
    // Copy from the panel: its selection goes on the clipboard.
    p.selezionati = {w.file("doc/a.txt"), w.file("doc/sub")};
    QVERIFY(CopiaFileSelezionati(p));
    QStringList letti;
    QCOMPARE(clipboard::ClipboardPasteFiles(letti), 2);
    // The paths come back complete and in the order of the selection, the folder included.
    QCOMPARE(letti, p.selezionati);
}

void TstDocumentFiles::pasteAfterCutMoves() {
    TestWorld w;
    scrivi(w.file("src/a.txt"), "A");
    scrivi(w.file("src/sub/b.txt"), "B");
    scrivi(w.file("src/keep.txt"), "K");
    scrivi(w.file("doc/keep.txt"), "theirs");
    Pannello p;
    p.cartella = w.file("doc");
    // The final true marks the files as cut; the paste command is the same one as for a copy, and
    // learns from the clipboard that it has to move.
    QVERIFY(clipboard::ClipboardCopyFiles({w.file("src/a.txt"), w.file("src/sub"), w.file("src/keep.txt")},
                                          true));
    dialogs::Script s;
    s.answer(dialogs::No); // keep.txt stays where it is, on both sides
    IncollaFile(p);
    QCOMPARE(leggi(w.file("doc/a.txt")), QByteArray("A"));
    QCOMPARE(leggi(w.file("doc/sub/b.txt")), QByteArray("B"));
    QVERIFY(!QFile::exists(w.file("src/a.txt")));
    // The moved folder itself must be gone from the source, not just emptied.
    QVERIFY(!QFileInfo::exists(w.file("src/sub")));
    // Refusing to replace must not lose either file: the cut one is not deleted at its source and
    // the one in the way is not overwritten.
    QCOMPARE(leggi(w.file("src/keep.txt")), QByteArray("K"));
    QCOMPARE(leggi(w.file("doc/keep.txt")), QByteArray("theirs"));
}

// The folder shown, doc/sub, lies inside the copied folder doc. A plain recursive copy would keep
// finding what it had just written: doc/sub/doc/sub/doc and so on.
void TstDocumentFiles::pasteNeverGoesIntoItself() {
    TestWorld w;
    scrivi(w.file("doc/sub/b.txt"), "B");
    Pannello p;
    p.cartella = w.file("doc/sub");
    QVERIFY(clipboard::ClipboardCopyFiles({w.file("doc")}));
    dialogs::Script s;
    IncollaFile(p);
    // Folders are listed too, so even an empty "doc" started inside doc/sub would make this fail.
    QCOMPARE(QDir(w.file("doc/sub")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"b.txt"});
    // The list is refreshed even though nothing was pasted.
    QCOMPARE(p.aggiornamenti, 1);
}

void TstDocumentFiles::refusedNameLoggedAsSuch_data() {
    QTest::addColumn<QString>("nome");
    // These are legal file names on Linux, where a backslash is an ordinary character, so the
    // source file can really be created.
    QTest::newRow("newline") << "a\nb.txt";
    QTest::newRow("tab") << "a\tb.txt";
    QTest::newRow("backslash") << "a\\b.txt";
}

// A name the documents folder refuses stays where it is, is named in the
// box, and the error log gives that reason, not another one.
void TstDocumentFiles::refusedNameLoggedAsSuch() {
    QFETCH(QString, nome);
    TestWorld w;
    scrivi(w.file("src/") + nome, "A");
    QDir().mkpath(w.file("doc"));
    Pannello p;
    p.cartella = w.file("doc");
    // Cut and not copied, so that the check on the source below means something: a refused file
    // must not be removed as if it had been moved.
    QVERIFY(clipboard::ClipboardCopyFiles({w.file("src/") + nome}, true));
    dialogs::Script s;
    s.answer(dialogs::OK);
    // Has to come before the paste. It swallows the expected warning and also makes the test fail
    // if that warning never comes. The name part is matched with [\s\S]* because one of the names
    // holds a newline, which a dot would not match.
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression("^Paste: [\\s\\S]*: a name with a control character or a backslash is refused$"));
    IncollaFile(p);
    QCOMPARE(s.shown().size(), 1);
    // Only the start of the box is compared, since more text follows the fixed wording.
    QVERIFY(s.texts().value(0).startsWith(LeggiStringaLingua("DC04")));
    QCOMPARE(leggi(w.file("src/") + nome), QByteArray("A"));
    QVERIFY(QDir(w.file("doc")).isEmpty());
}

// A taken name gets a number in brackets before the extension, and every new file is selected
// ready for renaming.
void TstDocumentFiles::newEmptyFiles() {
    TestWorld w;
    QDir().mkpath(w.file("doc"));
    Pannello p;
    p.cartella = w.file("doc");
    QCOMPARE(QFileInfo(NuovoFileDiTesto(p)).fileName(), QString("1918.txt"));
    QCOMPARE(QFileInfo(NuovoFileDiTesto(p)).fileName(), QString("1918(1).txt"));
    QCOMPARE(QFileInfo(NuovoFileDiTesto(p)).fileName(), QString("1918(2).txt"));
    // Leaves a gap between 1918.txt and 1918(2).txt. The next file takes 1918(1).txt, so the first
    // free number is used and not the highest plus one.
    QFile::remove(w.file("doc/1918(1).txt"));
    QCOMPARE(QFileInfo(NuovoFileDiTesto(p)).fileName(), QString("1918(1).txt"));
    QCOMPARE(QFileInfo(w.file("doc/1918.txt")).size(), 0);
    QCOMPARE(p.selezioni, (QStringList{"1918.txt+", "1918(1).txt+", "1918(2).txt+", "1918(1).txt+"}));
    QCOMPARE(QFileInfo(NuovoDocumento(p)).fileName(), QString("1917.odt"));
    QCOMPARE(QFileInfo(NuovoFoglioDiCalcolo(p)).fileName(), QString("1916.ods"));
    // A folder that is gone: nothing made, the list refreshed all the same.
    p.cartella = w.file("gone");
    // Counted from here, because the five files made above have already refreshed the list.
    const int prima = p.aggiornamenti;
    QVERIFY(NuovoFileDiTesto(p).isEmpty());
    QCOMPARE(p.aggiornamenti, prima + 1);
    // An existing file is never replaced.
    scrivi(w.file("x.odt"), "mine");
    QVERIFY(!CreaDocumentoVuoto(w.file("x.odt")));
    QCOMPARE(leggi(w.file("x.odt")), QByteArray("mine"));
}

void TstDocumentFiles::emptyOfficeFilesOpenInLibreOffice() {
    TestWorld w;
    QVERIFY(CreaDocumentoVuoto(w.file("vuoto.odt")));
    QVERIFY(CreaFoglioDiCalcoloVuoto(w.file("vuoto.ods")));
    for (const QString &f : {w.file("vuoto.odt"), w.file("vuoto.ods")}) {
        QCOMPARE(primaVoce(f), QString("mimetype"));
        pugi::xml_document d;
        const QByteArray c = voceZip(f, "content.xml");
        // An absent content.xml fails here too: voceZip gives an empty array, and pugixml refuses
        // a document with no root element.
        QVERIFY(d.load_buffer(c.constData(), c.size()));
    }
}

void TstDocumentFiles::docxBookmarksFilled() {
    TestWorld w;
    const QString f = w.file("Modulo.docx");
    QVERIFY(creaDocx(f));
    bool ok = false;
    const auto prima = LeggiSegnalibri(f, &ok);
    QVERIFY(ok);
    QCOMPARE(prima.size(), 3);
    // The text of a bookmark is that of all its runs joined, "NUMERO" and "X".
    QCOMPARE(prima[0], (QPair<QString, QString>{"T003", "NUMEROX"}));
    // Nothing marks the paragraph boundary in the text read: "OGGETTO" and "seconda riga" are
    // joined directly.
    QCOMPARE(prima[1].second, QString("OGGETTOseconda riga"));
    QString errore;
    // Brings together what could go wrong on the way into XML: accented letters, angle brackets,
    // quotes, an ampersand, a Windows line end and two blanks in a row.
    const QString oggetto = "Città <di> \"Forlì\" & co.\r\nsecondo  rigo";
    // T099 is not in the document. A value with no bookmark to go to is passed over and does not
    // make the filling fail.
    QVERIFY2(RiempiSegnalibri(f, {{"T003", "000123"}, {"T005", oggetto}, {"T099", "nessuno"}}, &errore),
             qPrintable(errore));
    const auto dopo = LeggiSegnalibri(f, &ok);
    QCOMPARE(dopo.size(), 3);
    QCOMPARE(dopo[0], (QPair<QString, QString>{"T003", "000123"}));
    // The line break comes back as a plain \n, without its \r, and the double blank is kept.
    QCOMPARE(dopo[1], (QPair<QString, QString>{"T005", "Città <di> \"Forlì\" & co.\nsecondo  rigo"}));
    QCOMPARE(dopo[2], (QPair<QString, QString>{"Altro", "resta"}));
    // Read back from the XML: the first run's look kept, text around kept,
    // the special characters escaped by the writer.
    const QByteArray xml = voceZip(f, "word/document.xml");
    pugi::xml_document d;
    QVERIFY(d.load_buffer(xml.constData(), xml.size()));
    // The node right after the start mark must be the run with the new text, still carrying the
    // bold of the run it took the place of.
    const pugi::xml_node run = d.select_node("//w:bookmarkStart[@w:name='T003']").node().next_sibling();
    QCOMPARE(QString(run.name()), QString("w:r"));
    QVERIFY(run.child("w:rPr").child("w:b"));
    QVERIFY(xml.contains("Protocollo n. </w:t>"));
    // Looks at the raw bytes, because a parser would already have turned the escapes back into
    // characters.
    QVERIFY(xml.contains("&lt;di&gt;") && xml.contains("&amp; co."));
    QVERIFY(xml.contains(" fine"));
    // The old text has to go from both paragraphs that T005 spans, while " fine", just after the
    // end mark, stays.
    QVERIFY(!xml.contains("OGGETTO") && !xml.contains("seconda riga"));
}

void TstDocumentFiles::odtBookmarksFilled() {
    TestWorld w;
    const QString f = w.file("Modulo.odt");
    QVERIFY(creaOdt(f));
    bool ok = false;
    QCOMPARE(LeggiSegnalibri(f, &ok).value(1).second, QString("OGGETTOseconda"));
    // T015 has no range to replace, so its text is put in at the point where the bookmark stands.
    QVERIFY(RiempiSegnalibri(f, {{"T003", "000123"}, {"T005", "a  b & <c>\nd"}, {"T015", "punto"}}));
    const auto dopo = LeggiSegnalibri(f, &ok);
    QVERIFY(ok);
    QCOMPARE(dopo[0].second, QString("000123"));
    QCOMPARE(dopo[1].second, QString("a  b & <c>\nd"));
    // Only the name is compared for the point bookmark; its text is looked for in the XML further
    // down.
    QCOMPARE(dopo[2].first, QString("T015"));
    // Filling rewrites the archive, and "mimetype" must still come first after that.
    QCOMPARE(primaVoce(f), QString("mimetype"));
    const QByteArray xml = voceZip(f, "content.xml");
    // OpenDocument readers collapse several blanks into one, so two blanks must be written as a
    // text:s element with a count of 2 to survive.
    QVERIFY2(xml.contains("a<text:s text:c=\"2\"/>b"), xml.constData());
    QVERIFY(xml.contains("punto"));
    QVERIFY(xml.contains(" fine</text:p>"));
}

void TstDocumentFiles::paragraphBreaks_data() {
    QTest::addColumn<QString>("estensione");
    QTest::newRow("docx") << "docx";
    QTest::newRow("odt") << "odt";
}

// A lone carriage return in a value (the recipients block) starts a new
// paragraph of the same look; the bookmark ends in the last one and the text
// after it follows there.
void TstDocumentFiles::paragraphBreaks() {
    QFETCH(QString, estensione);
    TestWorld w;
    const QString f = w.file("Modulo." + estensione);
    QVERIFY(estensione == "docx" ? creaDocx(f) : creaOdt(f));
    const QChar cr(13);
    // Two carriage returns make three paragraphs out of one: "Beta srl" stays behind "Protocollo
    // n. ", and the other two lines get paragraphs of their own.
    QVERIFY(RiempiSegnalibri(f, {{"T003", QString("Beta srl") + cr + "Via Roma 1" + cr + "00100 Roma"}}));
    const bool docx = estensione == "docx";
    const QByteArray xml = voceZip(f, docx ? "word/document.xml" : "content.xml");
    pugi::xml_document d;
    QVERIFY(d.load_buffer(xml.constData(), xml.size()));
    QStringList paragrafi;
    for (const pugi::xpath_node &n : d.select_nodes(docx ? "//w:p" : "//text:p")) {
        QString t;
        // Joins the text nodes of a paragraph in document order, so the result does not depend on
        // how many runs or spans the filling made.
        for (const pugi::xpath_node &x : n.node().select_nodes(docx ? ".//w:t/text()" : ".//text()"))
            t += QString::fromUtf8(x.node().value());
        paragrafi << t;
    }
    QCOMPARE(paragrafi.mid(0, 3), (QStringList{"Protocollo n. Beta srl", "Via Roma 1", "00100 Roma"}));
    // The carriage return must be used up as a paragraph break, not left in the text either raw or
    // as a character reference.
    QVERIFY(!xml.contains("\r") && !xml.contains("&#13;") && !xml.contains("&#xD;"));
    const pugi::xml_node fine =
        d.select_node(docx ? "//w:bookmarkEnd[@w:id='0']" : "//text:bookmark-end[@text:name='T003']").node();
    // The end mark still sits directly in a paragraph, not loose in the body between two of them.
    QCOMPARE(QString::fromUtf8(fine.parent().name()), QString(docx ? "w:p" : "text:p"));
    // The bold look of the first run goes on in the new paragraphs (docx).
    if (docx)
        QVERIFY(d.select_node("//w:p[2]/w:r/w:rPr/w:b"));
    bool ok = false;
    // As in docxBookmarksFilled, paragraphs are joined without a separator, so "Via Roma 1" and
    // "00100 Roma" run together.
    QCOMPARE(LeggiSegnalibri(f, &ok).value(0).second, QString("Beta srlVia Roma 100100 Roma"));
}

void TstDocumentFiles::templateCheck() {
    TestWorld w;
    QVERIFY(creaDocx(w.file("con.docx")));
    QVERIFY(VerificaSegnalibriModelloWord(w.file("con.docx")));
    // Placeholder bookmarks with no text inside do not count.
    QVERIFY(RiempiSegnalibri(w.file("con.docx"), {{"T003", ""}, {"T005", ""}}));
    QVERIFY(!VerificaSegnalibriModelloWord(w.file("con.docx")));
    scrivi(w.file("vecchio.doc"), "\xd0\xcf\x11\xe0 binary");
    QVERIFY(!VerificaSegnalibriModelloWord(w.file("vecchio.doc")));
    // A file that can't be read as a document is refused and, as the next check shows, left byte
    // for byte as it was.
    QVERIFY(!RiempiSegnalibri(w.file("vecchio.doc"), {{"T003", "1"}}));
    QCOMPARE(leggi(w.file("vecchio.doc")), QByteArray("\xd0\xcf\x11\xe0 binary"));
}

// The check over small documents: the body is the XML inside a .docx
// (word/document.xml) or an .odt (content.xml); "bytes" is the file as given.
void TstDocumentFiles::templateCheckCases_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QByteArray>("corpo");
    QTest::addColumn<bool>("atteso");
    // Opening and closing parts shared by the rows, so that each row shows only the paragraphs
    // that matter to it.
    const QByteArray w = "<?xml version=\"1.0\"?><w:document "
                         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    const QByteArray wFine = "</w:body></w:document>";
    const QByteArray o =
        "<?xml version=\"1.0\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>";
    const QByteArray oFine = "</office:text></office:body></office:document-content>";
    QTest::newRow("docx without bookmarks")
        << "a.docx"
        << "docx" << w + "<w:p><w:r><w:t>testo</w:t></w:r></w:p>" + wFine << false;
    // "fuori" stands after both end marks. Text in the same paragraph but outside the bookmarks
    // must not count.
    QTest::newRow("docx, listed bookmarks all empty")
        << "b.docx"
        << "docx"
        << w +
               "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"T003\"/><w:bookmarkEnd w:id=\"0\"/>"
               "<w:bookmarkStart w:id=\"1\" w:name=\"T053\"/><w:bookmarkEnd w:id=\"1\"/>"
               "<w:r><w:t>fuori</w:t></w:r></w:p>" +
               wFine
        << false;
    // One bookmark with text is enough, even behind an empty one, so the search can't stop at the
    // first listed name it meets.
    QTest::newRow("docx, text in the last listed bookmark only")
        << "c.docx"
        << "docx"
        << w +
               "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"T003\"/><w:bookmarkEnd w:id=\"0\"/>"
               "<w:bookmarkStart w:id=\"7\" w:name=\"T053\"/><w:r><w:t>100</w:t></w:r>"
               "<w:bookmarkEnd w:id=\"7\"/></w:p>" +
               wFine
        << true;
    // A single blank counts as text here, so the check must not trim what it reads.
    QTest::newRow("docx, a blank in a listed bookmark")
        << "c2.docx"
        << "docx"
        << w +
               "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"T003\"/><w:r><w:t xml:space=\"preserve\"> "
               "</w:t></w:r>"
               "<w:bookmarkEnd w:id=\"0\"/></w:p>" +
               wFine
        << true;
    QTest::newRow("odt, a blank in a listed bookmark")
        << "c3.odt"
        << "odt"
        << o +
               "<text:p><text:bookmark-start text:name=\"T010\"/> <text:bookmark-end "
               "text:name=\"T010\"/></text:p>" +
               oFine
        << true;
    // The newline and blanks between the two paragraphs only lay out the XML. They lie between the
    // marks but in no paragraph, so unlike the blank of the row before they are not text.
    QTest::newRow("odt, only layout between paragraphs")
        << "c4.odt"
        << "odt"
        << o +
               "<text:p>a<text:bookmark-start text:name=\"T010\"/></text:p>\n  "
               "<text:p><text:bookmark-end text:name=\"T010\"/>b</text:p>" +
               oFine
        << false;
    QTest::newRow("docx, text in a bookmark not listed")
        << "d.docx"
        << "docx"
        << w +
               "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"Mio\"/><w:r><w:t>x</w:t></w:r>"
               "<w:bookmarkEnd w:id=\"0\"/></w:p>" +
               wFine
        << false;
    QTest::newRow("odt, text in a listed bookmark")
        << "e.odt"
        << "odt"
        << o +
               "<text:p><text:bookmark-start text:name=\"T010\"/>Rossi<text:bookmark-end text:name=\"T010\"/>"
               "</text:p>" +
               oFine
        << true;
    // "testo" follows the point bookmark T003 without belonging to it, and T005 closes as soon as
    // it opens, so neither holds text.
    QTest::newRow("odt, a point bookmark and an empty one")
        << "f.odt"
        << "odt"
        << o +
               "<text:p><text:bookmark text:name=\"T003\"/>testo<text:bookmark-start text:name=\"T005\"/>"
               "<text:bookmark-end text:name=\"T005\"/></text:p>" +
               oFine
        << false;
    // The XML breaks off after the "1" inside T003. What was read up to there must not count: a
    // document that does not parse gives false.
    QTest::newRow("damaged XML") << "g.docx"
                                 << "docx"
                                 << w + "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"T003\"/><w:r><w:t>1"
                                 << false;
    QTest::newRow("damaged archive") << "h.docx"
                                     << "bytes" << QByteArray("PK\x03\x04\x14\x00\x00\x00 cut short", 22)
                                     << false;
    QTest::newRow("binary .dot") << "i.dot"
                                 << "bytes" << QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1 T003 testo", 23)
                                 << false;
}

void TstDocumentFiles::templateCheckCases() {
    QFETCH(QString, nome);
    QFETCH(QString, tipo);
    QFETCH(QByteArray, corpo);
    QFETCH(bool, atteso);
    TestWorld w;
    const QString f = w.file(nome);
    if (tipo == QLatin1String("docx"))
        QVERIFY(scriviZip(f, {{"word/document.xml", corpo}}));
    else if (tipo == QLatin1String("odt"))
        QVERIFY(
            scriviZip(f, {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", corpo}}));
    else
        scrivi(f, corpo);
    QCOMPARE(VerificaSegnalibriModelloWord(f), atteso);
}

// Stored entry; the template named as given, made "docx" (bookmarks) or plain bytes.
void TstDocumentFiles::documentFromTemplate_data() {
    QTest::addColumn<QString>("modello");
    QTest::addColumn<bool>("docx");
    QTest::addColumn<QStringList>("nomi"); // three runs in a row
    QTest::addColumn<bool>("riempito");
    QTest::addColumn<QString>("avviso"); // told at each run: the copy stays unfilled
    QTest::newRow("docx with bookmarks")
        << "Modulo.docx" << true << QStringList{"Modulo.docx", "Modulo(1).docx", "Modulo(2).docx"} << true
        << "";
    QTest::newRow("spreadsheet") << "Elenco.xls" << false
                                 << QStringList{"Elenco.xls", "Elenco(1).xls", "Elenco(2).xls"} << false
                                 << "";
    // The file is a real .docx with bookmarks, but the extension is compared with its case, so
    // "DOCX" is copied without filling and without a notice.
    QTest::newRow("upper-case extension is no word processor")
        << "Modulo.DOCX" << true << QStringList{"Modulo.DOCX", "Modulo(1).DOCX", "Modulo(2).DOCX"} << false
        << "";
    QTest::newRow("two dots: the last is the extension")
        << "Lettera.bozza.docx" << true
        << QStringList{"Lettera.bozza.docx", "Lettera.bozza(1).docx", "Lettera.bozza(2).docx"} << true << "";
    // The extension is one that gets filled, but the content is only the word "bytes". That sets
    // this row apart from the spreadsheet, which is copied without a word.
    QTest::newRow("unreadable doc: copied, said, offered for naming")
        << "Vecchio.doc" << false << QStringList{"Vecchio.doc", "Vecchio(1).doc", "Vecchio(2).doc"} << false
        << "DC07";
}

void TstDocumentFiles::documentFromTemplate() {
    QFETCH(QString, modello);
    QFETCH(bool, docx);
    QFETCH(QStringList, nomi);
    QFETCH(bool, riempito);
    QFETCH(QString, avviso);
    TestWorld w;
    const QString m = w.file("modelli/" + modello);
    QDir().mkpath(w.file("modelli"));
    if (docx)
        QVERIFY(creaDocx(m));
    else
        scrivi(m, "bytes");
    QDir().mkpath(w.file("doc/123"));
    Pannello p;
    p.cartella = w.file("doc/123");
    // With the number set and the record folder equal to the one shown, the entry counts as
    // stored, so no question about saving comes up.
    p.record = p.cartella;
    p.modello = m;
    p.numero = "000123";
    p.valori = {{"T003", "000123"}, {"T005", "Richiesta"}};
    dialogs::Script s;
    QStringList fatti;
    // Three runs into the same folder, each finding the copies of the runs before it.
    for (int i = 0; i < 3; ++i)
        fatti << QFileInfo(NuovoDocumentoDaModello(p)).fileName();
    QCOMPARE(fatti, nomi);
    const QStringList avvisi = avviso.isEmpty() ? QStringList() : QStringList{avviso, avviso, avviso};
    // With no notice expected the list must be empty: no box of any kind may appear.
    QCOMPARE(s.texts(), avvisi);
    QCOMPARE(p.aperti.size(), riempito ? 3 : 0);
    QCOMPARE(p.selezioni.first(), nomi.first() + (riempito ? "" : "+"));
    if (riempito) {
        bool ok = false;
        QCOMPARE(LeggiSegnalibri(p.aperti.first(), &ok).value(0).second, QString("000123"));
        QVERIFY(creaDocx(w.file("fresh.docx")));
        // A newly built sample serves as the reference: if the filling had gone into the template
        // and not into its copy, the bookmark texts would differ.
        QCOMPARE(LeggiSegnalibri(m, &ok),
                 LeggiSegnalibri(w.file("fresh.docx"), &ok)); // the template is untouched
    } else {
        // An unfilled copy is the template byte for byte.
        QCOMPARE(leggi(w.file("doc/123/" + nomi.last())), leggi(m));
    }
}

void TstDocumentFiles::wordTemplateOnANewEntry_data() {
    QTest::addColumn<int>("risposta");
    QTest::newRow("No: nothing made") << int(dialogs::No);
    QTest::newRow("Yes: stored first") << int(dialogs::Yes);
}

void TstDocumentFiles::wordTemplateOnANewEntry() {
    QFETCH(int, risposta);
    TestWorld w;
    QVERIFY(creaDocx(w.file("Modulo.docx")));
    QDir().mkpath(w.file("tmp/124"));
    Pannello p;
    p.cartella = w.file("tmp/124");
    // The number is left empty, which makes this a new entry whose files are still in the staged
    // folder.
    p.lavoro = p.cartella;
    p.record = w.file("doc/124");
    p.modello = w.file("Modulo.docx");
    dialogs::Script s;
    s.answer(risposta);
    const QString fatto = NuovoDocumentoDaModello(p);
    // The question comes up before anything is made, in the same words whichever answer follows.
    QCOMPARE(s.texts(), QStringList{"1802\r\n1803"});
    QCOMPARE(s.shown()[0].icon, int(dialogs::Exclamation));
    if (risposta == dialogs::No) {
        QVERIFY(fatto.isEmpty());
        QVERIFY(QDir(w.file("tmp/124")).isEmpty());
        return;
    }
    // The save saw a stand-in file; the document lands in the stored
    // entry's folder, the stand-in is gone.
    QCOMPARE(p.vistoDuranteSalvataggio, QStringList{"Modulo"});
    // The path must lead to the stored folder, not to tmp/124 where the panel stood when the
    // command began.
    QCOMPARE(fatto, w.file("doc/124/Modulo.docx"));
    QCOMPARE(QDir(w.file("doc/124")).entryList(QDir::Files), QStringList{"Modulo.docx"});
    QCOMPARE(p.aperti, QStringList{fatto});
}

// One LibreOffice run opens the four files (as PDF); the filled text is
// read back from the PDFs where pdftotext is there.
void TstDocumentFiles::libreOfficeReadsTheFiles() {
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        QSKIP("LibreOffice is not installed");
    TestWorld w;
    QVERIFY(creaDocx(w.file("d.docx")));
    QVERIFY(creaOdt(w.file("o.odt")));
    QVERIFY(RiempiSegnalibri(w.file("d.docx"),
                             {{"T003", "000123"}, {"T005", "Città <di> \"Forlì\" & co.\nsecondo  rigo"}}));
    QVERIFY(RiempiSegnalibri(w.file("o.odt"), {{"T003", "000124"}, {"T005", "a  b & <c>\nd"}}));
    QVERIFY(CreaDocumentoVuoto(w.file("vuoto.odt")));
    QVERIFY(CreaFoglioDiCalcoloVuoto(w.file("foglio.ods")));
    QVERIFY(convertiConLibreOffice(
        "pdf", {w.file("d.docx"), w.file("o.odt"), w.file("vuoto.odt"), w.file("foglio.ods")}, w.path()));
    // convertiConLibreOffice reports only that the run ended, so each PDF is checked by itself. A
    // file that isn't there has size 0 and fails as well.
    for (const char *pdf : {"d.pdf", "o.pdf", "vuoto.pdf", "foglio.pdf"})
        QVERIFY2(QFileInfo(w.file(QStringLiteral("lo-out/") + pdf)).size() > 0, pdf);
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    // The run is then reported as skipped, although the conversion checks above have already
    // passed.
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed: the filled texts were not read back");
    // The "-" sends the text to standard output, from where it is read; "-layout" keeps the words
    // of a line together as they stand on the page.
    auto testo = [&](const char *pdf) {
        QProcess p;
        p.start(pdftotext, {"-layout", w.file(QStringLiteral("lo-out/") + pdf), "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString docx = testo("d.pdf");
    QVERIFY2(docx.contains("Protocollo n. 000123"), qPrintable(docx));
    QVERIFY2(docx.contains("Oggetto: Città <di> \"Forlì\" & co."), qPrintable(docx));
    // The width of the gap is left open, because the page layout decides how many blanks pdftotext
    // writes for it.
    QVERIFY2(docx.contains(QRegularExpression("secondo +rigo")), qPrintable(docx));
    const QString odt = testo("o.pdf");
    QVERIFY2(odt.contains("Protocollo n. 000124"), qPrintable(odt));
    QVERIFY2(odt.contains(QRegularExpression("Oggetto: a +b & <c>")), qPrintable(odt));
}

// Supplies main() for the test program. The .moc file is included below because the Q_OBJECT class
// is defined in this .cpp and not in a header.
QTEST_MAIN(TstDocumentFiles)
#include "tst_document_files.moc"
