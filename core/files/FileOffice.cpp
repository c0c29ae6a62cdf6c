/*
 * Builds empty OpenDocument archives and reads or rewrites the bookmarks of .docx and .odt files,
 * opening the zip with libzip and walking its XML with pugixml. Reading goes from apriZip through
 * leggiDocumento, which picks the format, to perOgniSegnalibro, which hands each bookmark's start
 * and end to a callback. Filling takes the same path on a copy, empties each range with
 * svuotaIntervallo, writes the new value and puts the copy in the original's place. Both formats
 * share the walk and differ by a Nomi table and their own writers. Changes to an archive reach the
 * disk only through chiudiZip.
 */
#include "core/files/FileOffice.h"

#include "core/files/BinaryTemplates.h"

#include "core/text/Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <pugixml.hpp>
#include <zip.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

const char *const kMimeOdt = "application/vnd.oasis.opendocument.text";
const char *const kMimeOds = "application/vnd.oasis.opendocument.spreadsheet";

// Discards rather than closes: an archive dropped on an error path loses its pending changes.
struct ChiudiZip {
    void operator()(zip_t *z) const {
        if (z)
            zip_discard(z);
    }
};
using Zip = std::unique_ptr<zip_t, ChiudiZip>;

// Gives an empty Zip on failure, and errore is written only then. With no archive to ask, libzip
// reports the failure as a bare code, so a zip_error_t is built just to turn it into words.
Zip apriZip(const QString &path, int flags, QString *errore) {
    int e = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), flags, &e);
    if (!z && errore) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, e);
        *errore = path + QStringLiteral(": ") + QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
    }
    return Zip(z);
}

// Reads a whole entry into testo. The size must be known beforehand, because the buffer is sized
// once and filled by one read. A shorter read is a failure, and testo may then hold partial data;
// an empty entry succeeds without a read.
bool leggiVoce(zip_t *z, const char *nome, std::string *testo) {
    zip_stat_t st;
    if (zip_stat(z, nome, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return false;
    zip_file_t *f = zip_fopen(z, nome, 0);
    if (!f)
        return false;
    testo->resize(st.size);
    const zip_int64_t letti = st.size ? zip_fread(f, testo->data(), st.size) : 0;
    zip_fclose(f);
    return letti == zip_int64_t(st.size);
}

// Adds or replaces an entry; the text must live until the archive is closed.
bool scriviVoce(zip_t *z, const char *nome, const std::string &testo, bool nonCompresso = false) {
    zip_source_t *s = zip_source_buffer(z, testo.data(), testo.size(), 0);
    if (!s)
        return false;
    // A successful add hands the source over to the archive; after a failed one it is still ours
    // and has to be freed here.
    const zip_int64_t i = zip_file_add(z, nome, s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (i < 0) {
        zip_source_free(s);
        return false;
    }
    return !nonCompresso || zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0) == 0;
}

// zip_close frees the handle when it succeeds, so release() keeps the deleter from freeing it a
// second time. When it fails the handle is still valid: its error text can be read, and the
// deleter discards it later.
bool chiudiZip(Zip &z, QString *errore) {
    if (zip_close(z.get()) != 0) {
        if (errore)
            *errore = QString::fromUtf8(zip_strerror(z.get()));
        return false;
    }
    z.release();
    return true;
}

// A new OpenDocument file: the mimetype entry first and stored, as the format asks.
bool creaOpenDocument(const QString &path, const char *mime, const std::string &corpo) {
    // The name is taken first, so an existing file is never replaced.
    {
        // NewOnly makes the opening fail when the name exists. The empty file it leaves behind
        // holds the name while the archive is built beside it.
        QFile riservato(path);
        if (!riservato.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
    }
    const QString temp = path + QStringLiteral(".part");
    // ZIP_EXCL below refuses an existing file, so a leftover .part has to go first.
    QFile::remove(temp);
    bool ok = false;
    {
        Zip z = apriZip(temp, ZIP_CREATE | ZIP_EXCL, nullptr);
        const std::string mimetype = mime;
        const std::string manifest =
            std::string(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                "manifest:version=\"1.2\">\n"
                " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
                "manifest:media-type=\"") +
            mime +
            "\"/>\n"
            " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
            "</manifest:manifest>\n";
        // corpo goes in as raw XML, so it must be well formed and can use only the three prefixes
        // declared here.
        const std::string contenuto =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" office:version=\"1.2\">"
            "<office:body>" +
            corpo + "</office:body></office:document-content>\n";
        // The strings are handed over by address and read during zip_close, so the archive is
        // closed inside the block where they live.
        ok = z && scriviVoce(z.get(), "mimetype", mimetype, true) &&
             scriviVoce(z.get(), "META-INF/manifest.xml", manifest) &&
             scriviVoce(z.get(), "content.xml", contenuto) && chiudiZip(z, nullptr);
    }
    // QFile::rename does not overwrite, so the empty placeholder is removed just before the
    // finished archive takes its name.
    if (ok && QFile::remove(path) && QFile::rename(temp, path))
        return true;
    QFile::remove(temp);
    // The placeholder is taken away again while it is still empty; a file that has gained content
    // is kept.
    if (QFileInfo(path).size() == 0)
        QFile::remove(path);
    return false;
}

// --- Bookmarks ---------------------------------------------------------------

enum class Formato { Nessuno, Docx, Odt };

// What leggiDocumento found. voce is also the entry RiempiSegnalibri writes back to; while formato
// is Nessuno, voce is null and xml must not be used.
struct Documento {
    Formato formato = Formato::Nessuno;
    const char *voce = nullptr; // the XML entry holding the text
    std::string xml;
};

// The entries present decide the format, not the file's extension. word/document.xml is tried
// first, so an archive with just a content.xml is handled as Odt, whatever kind of OpenDocument
// file it is.
Documento leggiDocumento(zip_t *z) {
    Documento d;
    if (leggiVoce(z, "word/document.xml", &d.xml)) {
        d.formato = Formato::Docx;
        d.voce = "word/document.xml";
    } else if (leggiVoce(z, "content.xml", &d.xml)) {
        d.formato = Formato::Odt;
        d.voce = "content.xml";
    }
    return d;
}

// Next node in document order; skipping the subtree of n when asked.
pugi::xml_node successivo(pugi::xml_node n, bool saltaFigli = false) {
    if (!saltaFigli && n.first_child())
        return n.first_child();
    // Climbs until some ancestor has a next sibling. With b inside a, and c after a, the walk goes
    // a, b, c; past the last node n becomes null, which ends the callers' loops.
    while (n && !n.next_sibling())
        n = n.parent();
    return n ? n.next_sibling() : pugi::xml_node();
}

// A node counts as containing itself; a null n gives false.
bool contiene(pugi::xml_node antenato, pugi::xml_node n) {
    for (; n; n = n.parent())
        if (n == antenato)
            return true;
    return false;
}

// The names that differ by format. attrId pairs an end with its start: Word's marks share a w:id
// and the name is on the start, while both OpenDocument marks carry the name, so there attrNome
// and attrId are the same. punto, the bookmark without a range, is null for Word.
struct Nomi {
    const char *inizio, *fine, *attrNome, *attrId, *punto, *paragrafo;
};
const Nomi kDocx{"w:bookmarkStart", "w:bookmarkEnd", "w:name", "w:id", nullptr, "w:p"};
const Nomi kOdt{"text:bookmark-start", "text:bookmark-end", "text:name",
                "text:name",           "text:bookmark",     "text:p"};

const Nomi &nomi(Formato f) {
    return f == Formato::Docx ? kDocx : kOdt;
}

// The text a node contributes (docx: w:t, w:tab, w:br; odt: text, spaces, tabs, breaks).
QString testoNodo(pugi::xml_node n, Formato f) {
    if (f == Formato::Docx) {
        const char *nome = n.name();
        // The walk also visits the text node inside w:t. Its name is empty, so it falls through to
        // the empty result below and the text is not added twice.
        if (!std::strcmp(nome, "w:t"))
            return QString::fromUtf8(n.text().get());
        if (!std::strcmp(nome, "w:tab"))
            return QStringLiteral("\t");
        if (!std::strcmp(nome, "w:br") || !std::strcmp(nome, "w:cr"))
            return QStringLiteral("\n");
        return {};
    }
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
        // A blank between paragraphs only lays the XML out; in one it is text.
        if (std::strncmp(n.parent().name(), "text:", 5) != 0 &&
            QString::fromUtf8(n.value()).trimmed().isEmpty())
            return {};
        return QString::fromUtf8(n.value());
    }
    // text:s stands for as many blanks as text:c says, one when the attribute is missing: a text:c
    // of 3 gives three blanks. A zero or negative count is raised to one.
    if (!std::strcmp(n.name(), "text:s"))
        return QString(qMax(1, n.attribute("text:c").as_int(1)), QLatin1Char(' '));
    if (!std::strcmp(n.name(), "text:tab"))
        return QStringLiteral("\t");
    if (!std::strcmp(n.name(), "text:line-break"))
        return QStringLiteral("\n");
    return {};
}

// Searches forward from the start, through later paragraphs too, for the first end mark with the
// same key. Gives a null node when there is none, which the caller has to check.
pugi::xml_node fineDi(pugi::xml_node inizio, const Nomi &nn) {
    const pugi::char_t *chiave = inizio.attribute(nn.attrId).value();
    for (pugi::xml_node n = successivo(inizio); n; n = successivo(n))
        if (!std::strcmp(n.name(), nn.fine) && !std::strcmp(n.attribute(nn.attrId).value(), chiave))
            return n;
    return {};
}

QString testoTra(pugi::xml_node inizio, pugi::xml_node fine, Formato f) {
    QString t;
    for (pugi::xml_node n = successivo(inizio); n && n != fine; n = successivo(n))
        t += testoNodo(n, f);
    return t;
}

// Removes the text between the two marks: whole paragraphs lying between
// them, runs (docx) or text and spans (odt) on the way.
pugi::xml_node svuotaIntervallo(pugi::xml_node inizio, pugi::xml_node fine, Formato f) {
    const Nomi &nn = nomi(f);
    pugi::xml_node modelloRun; // docx: the first run's look is kept
    pugi::xml_node n = successivo(inizio);
    while (n && n != fine) {
        // A node holding the end mark is entered, not removed. In a .docx with the start in
        // paragraph 1 and the end in paragraph 3, the runs after the start go, paragraph 2 goes
        // whole, and in paragraph 3 only the runs before the end go.
        const bool contieneFine = contiene(n, fine);
        const char *nome = n.name();
        bool elimina = false;
        if (!contieneFine) {
            if (!std::strcmp(nome, nn.paragrafo))
                elimina = true;
            else if (f == Formato::Docx && !std::strcmp(nome, "w:r"))
                elimina = true;
            else if (f == Formato::Odt && (n.type() == pugi::node_pcdata || !std::strcmp(nome, "text:span") ||
                                           !std::strcmp(nome, "text:s") || !std::strcmp(nome, "text:tab") ||
                                           !std::strcmp(nome, "text:line-break")))
                elimina = true;
        }
        if (!elimina) {
            n = successivo(n);
            continue;
        }
        // The first run met outside a wholly removed paragraph is spared and returned for its
        // properties. It still holds its old text until scriviValoreDocx clears it. For odt the
        // result stays null.
        if (f == Formato::Docx && !modelloRun && !std::strcmp(nome, "w:r"))
            modelloRun = n;
        // The next node is taken before the removal, which destroys n, and from beyond its
        // subtree, which goes with it.
        const pugi::xml_node prossimo = successivo(n, true);
        if (n != modelloRun)
            n.parent().remove_child(n);
        n = prossimo;
    }
    return modelloRun;
}

// A value's paragraphs: a lone carriage return (character 13) is the word
// processor's paragraph break; a line feed, or CR LF, a line break within one.
QStringList paragrafiValore(const QString &valore) {
    QString v = valore;
    // CR LF is folded first, or the split would break at its CR. The value a, CR LF, b, CR, c
    // gives two paragraphs: a and b on two lines, then c. An empty value gives one empty
    // paragraph.
    v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return v.split(QLatin1Char('\r'));
}

// A new paragraph after the one holding dopo, with the same paragraph look,
// taking everything that followed dopo in it (the bookmark's end among it).
pugi::xml_node nuovoParagrafo(pugi::xml_node dopo, const char *nomeParagrafo, const char *nomeStile) {
    const pugi::xml_node p = dopo.parent();
    pugi::xml_node np = p.parent().insert_child_after(p.name(), p);
    // Word keeps the paragraph look in a child element, copied whole; OpenDocument keeps it in
    // attributes. nomeStile is read only for w:p, so the odt writer can pass null.
    if (!std::strcmp(nomeParagrafo, "w:p")) {
        if (const pugi::xml_node stile = p.child(nomeStile))
            np.append_copy(stile);
    } else {
        for (pugi::xml_attribute a = p.first_attribute(); a; a = a.next_attribute())
            np.append_copy(a);
    }
    // Moving a node changes its next sibling, so that is read first. The node itself survives the
    // move, so handles to it, such as the starts gathered by perOgniSegnalibro, go on pointing at
    // it.
    for (pugi::xml_node c = dopo.next_sibling(); c;) {
        const pugi::xml_node next = c.next_sibling();
        np.append_move(c);
        c = next;
    }
    return np;
}

void scriviRigheDocx(pugi::xml_node run, const QString &paragrafo) {
    const QStringList righe = paragrafo.split(QLatin1Char('\n'));
    for (int i = 0; i < righe.size(); ++i) {
        if (i > 0)
            run.append_child("w:br");
        pugi::xml_node t = run.append_child("w:t");
        // Without this attribute Word drops blanks at the ends of the text.
        t.append_attribute("xml:space") = "preserve";
        t.text().set(righe[i].toUtf8().constData());
    }
}

// Expects the range to have been emptied by svuotaIntervallo, whose result is modelloRun; when
// that is null, a plain run without properties is made.
void scriviValoreDocx(pugi::xml_node inizio, pugi::xml_node modelloRun, const QString &valore) {
    pugi::xml_node run;
    if (modelloRun) {
        // The first run keeps its properties and takes the new text.
        for (pugi::xml_node c = modelloRun.first_child(); c;) {
            const pugi::xml_node next = c.next_sibling();
            if (std::strcmp(c.name(), "w:rPr"))
                modelloRun.remove_child(c);
            c = next;
        }
        // The spared run may lie deeper than the start mark or in a later paragraph. Moving it
        // right behind the start puts the new text there, ahead of the end mark.
        run = inizio.parent().insert_move_after(modelloRun, inizio);
    } else {
        run = inizio.parent().insert_child_after("w:r", inizio);
    }
    const QStringList paragrafi = paragrafiValore(valore);
    for (int i = 0; i < paragrafi.size(); ++i) {
        if (i > 0) {
            if (std::strcmp(run.parent().name(), "w:p")) {
                run.append_child("w:br"); // no paragraph to break: a new line
            } else {
                // The split carries all that follows the run, the end mark included, into the new
                // paragraph. The new run goes in front of that, so its text stays inside the
                // bookmark, yet behind w:pPr, which must come first in a paragraph. The next split
                // then starts from this run.
                pugi::xml_node np = nuovoParagrafo(run, "w:p", "w:pPr");
                pugi::xml_node r = np.child("w:pPr") ? np.insert_child_after("w:r", np.child("w:pPr"))
                                                     : np.prepend_child("w:r");
                if (const pugi::xml_node aspetto = run.child("w:rPr"))
                    r.append_copy(aspetto);
                run = r;
            }
        }
        scriviRigheDocx(run, paragrafi[i]);
    }
}

// Writes the value behind dopo. ultimo is the last node written and moves along, so the pieces
// land in reading order. testo and spazi hold what is still pending; at most one of them is
// filled, because each is flushed before the other grows.
void scriviValoreOdt(pugi::xml_node dopo, const QString &valore) {
    QString v = valore;
    v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    pugi::xml_node ultimo = dopo;
    auto aggiungi = [&](const char *elemento) {
        ultimo = ultimo.parent().insert_child_after(elemento, ultimo);
        return ultimo;
    };
    QString testo;
    int spazi = 0;
    auto scriviTesto = [&] {
        if (testo.isEmpty())
            return;
        ultimo = ultimo.parent().insert_child_after(pugi::node_pcdata, ultimo);
        ultimo.set_value(testo.toUtf8().constData());
        testo.clear();
    };
    auto scriviSpazi = [&] {
        if (spazi > 0)
            aggiungi("text:s").append_attribute("text:c") = spazi;
        spazi = 0;
    };
    // The format folds blanks: a single blank between words stays text,
    // any other blank becomes text:s; tabs and line ends are elements.
    for (int i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c == QLatin1Char(' ')) {
            // A single blank needs a non-blank on both sides. With one blank between a and b the
            // result is one text node; with two it is a, a text:s with text:c 2, then b. A blank
            // at either end of the value also becomes text:s.
            const bool singolo = i > 0 && !v[i - 1].isSpace() && i + 1 < v.size() && !v[i + 1].isSpace();
            if (singolo) {
                testo += c;
            } else {
                scriviTesto();
                ++spazi;
            }
        } else if (c == QLatin1Char('\r')) {
            scriviTesto();
            scriviSpazi();
            const char *p = ultimo.parent().name();
            // Only a position directly inside a paragraph or heading can be split; elsewhere, as
            // in a span, a line break stands in for the new paragraph.
            if (!std::strcmp(p, "text:p") || !std::strcmp(p, "text:h")) {
                // The rest goes on in a new paragraph, from an empty text node.
                ultimo = nuovoParagrafo(ultimo, p, nullptr).prepend_child(pugi::node_pcdata);
            } else {
                aggiungi("text:line-break");
            }
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            scriviTesto();
            scriviSpazi();
            aggiungi(c == QLatin1Char('\n') ? "text:line-break" : "text:tab");
        } else {
            scriviSpazi();
            testo += c;
        }
    }
    scriviTesto();
    scriviSpazi();
}

// Calls azione with the name, start, end and point flag of each bookmark, in document order. The
// end is null both for a point bookmark and for a start without a matching end, so the flag is
// what tells them apart.
template <typename F> void perOgniSegnalibro(pugi::xml_document &doc, Formato f, F azione) {
    const Nomi &nn = nomi(f);
    // The starts are gathered before the first call, because azione may add nodes that a walk
    // still under way would run into.
    QList<pugi::xml_node> inizi;
    for (pugi::xml_node n = doc.first_child(); n; n = successivo(n))
        if (!std::strcmp(n.name(), nn.inizio) || (nn.punto && !std::strcmp(n.name(), nn.punto)))
            inizi << n;
    for (pugi::xml_node s : inizi) {
        const QString nome = QString::fromUtf8(s.attribute(nn.attrNome).value());
        const bool punto = nn.punto && !std::strcmp(s.name(), nn.punto);
        azione(nome, s, punto ? pugi::xml_node() : fineDi(s, nn), punto);
    }
}

} // namespace

bool CreaDocumentoVuoto(const QString &path) {
    return creaOpenDocument(path, kMimeOdt, "<office:text><text:p/></office:text>");
}

bool CreaFoglioDiCalcoloVuoto(const QString &path) {
    return creaOpenDocument(path, kMimeOds,
                            "<office:spreadsheet><table:table table:name=\"Foglio1\"><table:table-row>"
                            "<table:table-cell/></table:table-row></table:table></office:spreadsheet>");
}

// ok turns true only at the end, so each early return leaves it false. A document without
// bookmarks gives an empty list with ok true.
QList<QPair<QString, QString>> LeggiSegnalibri(const QString &path, bool *ok) {
    QList<QPair<QString, QString>> out;
    if (ok)
        *ok = false;
    Zip z = apriZip(path, ZIP_RDONLY, nullptr);
    if (!z)
        return out;
    Documento d = leggiDocumento(z.get());
    pugi::xml_document doc;
    // A bookmark holding only a blank holds text: blanks are kept.
    if (d.formato == Formato::Nessuno ||
        !doc.load_buffer(d.xml.data(), d.xml.size(), pugi::parse_full | pugi::parse_ws_pcdata))
        return out;
    perOgniSegnalibro(doc, d.formato,
                      [&](const QString &nome, pugi::xml_node s, pugi::xml_node e, bool punto) {
                          // A point bookmark, or a start without an end, is still listed, with an
                          // empty text.
                          out.append({nome, punto || !e ? QString() : testoTra(s, e, d.formato)});
                      });
    if (ok)
        *ok = true;
    return out;
}

QString LeggiTestoDocumento(const QString &path, bool *ok) {
    if (ok)
        *ok = false;
    Zip z = apriZip(path, ZIP_RDONLY, nullptr);
    if (!z)
        return {};
    Documento d = leggiDocumento(z.get());
    pugi::xml_document doc;
    if (d.formato == Formato::Nessuno || !doc.load_buffer(d.xml.data(), d.xml.size(), pugi::parse_full))
        return {};
    QString t;
    // Only the main XML entry is walked, so a .docx file's headers, footers and notes, kept in
    // entries of their own, are not included.
    for (pugi::xml_node n = doc.first_child(); n; n = successivo(n))
        t += testoNodo(n, d.formato);
    if (ok)
        *ok = true;
    return t;
}

bool RiempiSegnalibri(const QString &path, const QMap<QString, QString> &valori, QString *errore) {
    auto fallisci = [&](const QString &perche) {
        if (errore)
            *errore = perche;
        return false;
    };
    // The archive is rewritten as a copy, which replaces the file at the end.
    const QString temp = QFileInfo(path).absolutePath() + QStringLiteral("/.") + QFileInfo(path).fileName() +
                         QStringLiteral(".part");
    // QFile::copy does not overwrite, so a leftover copy has to go first.
    QFile::remove(temp);
    if (!QFile::copy(path, temp))
        return fallisci(path + QStringLiteral(": cannot be copied"));
    QString perche;
    bool ok = false;
    {
        // The block must end before the rename below: the archive on temp is closed or discarded
        // by then.
        Zip z = apriZip(temp, 0, &perche);
        Documento d;
        pugi::xml_document doc;
        std::string nuovo;
        if (z)
            d = leggiDocumento(z.get());
        if (d.formato == Formato::Nessuno) {
            perche = path + QStringLiteral(": not a .docx or .odt document");
        } else if (!doc.load_buffer(d.xml.data(), d.xml.size(), pugi::parse_full)) {
            perche = path + QStringLiteral(": its XML cannot be read");
        } else {
            perOgniSegnalibro(doc, d.formato,
                              [&](const QString &nome, pugi::xml_node s, pugi::xml_node e, bool punto) {
                                  const auto it = valori.constFind(nome);
                                  if (it == valori.cend())
                                      return;
                                  if (d.formato == Formato::Docx) {
                                      // The argument is evaluated first, so the old text is gone
                                      // before the new is written; in the other order the new text
                                      // would be removed too. A start without an end is left
                                      // alone.
                                      if (e)
                                          scriviValoreDocx(s, svuotaIntervallo(s, e, d.formato), *it);
                                  } else {
                                      // A point bookmark encloses nothing to remove; its value
                                      // goes right behind the mark.
                                      if (!punto && e)
                                          svuotaIntervallo(s, e, d.formato);
                                      scriviValoreOdt(s, *it);
                                  }
                              });
            // pugixml hands the output over in pieces, which are joined in nuovo. That string has
            // to live until chiudiZip, where the archive reads it.
            struct Scrittore : pugi::xml_writer {
                std::string *out;
                void write(const void *data, size_t size) override {
                    out->append(static_cast<const char *>(data), size);
                }
            } w;
            w.out = &nuovo;
            // Raw output adds no indentation or line breaks of its own, which could be taken for
            // blanks in the text.
            doc.save(w, "", pugi::format_raw);
            ok = scriviVoce(z.get(), d.voce, nuovo) && chiudiZip(z, &perche);
        }
    }
    if (ok) {
        // rename() replaces the destination in one step.
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0)
            return true;
        perche = path + QStringLiteral(": cannot be replaced");
    }
    // Reached by each failure after the copy was made: the copy goes, and the file at path is
    // still the old one.
    QFile::remove(temp);
    return fallisci(perche);
}

// The list is built on the first call and the reference stays valid afterwards.
const QStringList &ChiaviSegnalibriModello() {
    static const QStringList chiavi = {
        QStringLiteral("T003"), QStringLiteral("T005"), QStringLiteral("T015"), QStringLiteral("T016"),
        QStringLiteral("T055"), QStringLiteral("T013"), QStringLiteral("T002"), QStringLiteral("T014"),
        QStringLiteral("T006"), QStringLiteral("T007"), QStringLiteral("T012"), QStringLiteral("T008"),
        QStringLiteral("T009"), QStringLiteral("T010"), QStringLiteral("T011"), QStringLiteral("T022"),
        QStringLiteral("T021"), QStringLiteral("T020"), QStringLiteral("T054"), QStringLiteral("T026"),
        QStringLiteral("T035"), QStringLiteral("T040"), QStringLiteral("T052"), QStringLiteral("T036"),
        QStringLiteral("T028"), QStringLiteral("T027"), QStringLiteral("T029"), QStringLiteral("T030"),
        QStringLiteral("T031"), QStringLiteral("T032"), QStringLiteral("T033"), QStringLiteral("T034"),
        QStringLiteral("T023"), QStringLiteral("T053")};
    return chiavi;
}

bool VerificaSegnalibriModelloWord(const QString &path) {
    if (NeedsOfficeSuite(ReadTemplateContent(path))) {
        // Read through a .docx copy; without the office suite it has none.
        BinaryTemplate t;
        // The .docx copy is checked by a second call of this method, made while t is still in
        // scope. A template that cannot be opened counts as having no bookmarks.
        return t.open(path, nullptr) && VerificaSegnalibriModelloWord(t.docx());
    }
    bool ok = false;
    const auto segnalibri = LeggiSegnalibri(path, &ok);
    if (!ok)
        return false;
    for (const QString &chiave : ChiaviSegnalibriModello()) {
        // The bookmark name must equal the text for this key exactly, case included. Point
        // bookmarks never match, because LeggiSegnalibri gives them an empty text, while a
        // bookmark around blanks alone does. One match is enough.
        const QString nome = LeggiStringaLingua(chiave);
        for (const auto &s : segnalibri)
            if (s.first == nome && !s.second.isEmpty())
                return true;
    }
    return false;
}
