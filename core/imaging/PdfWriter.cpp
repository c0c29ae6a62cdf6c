/*
 * Writes a PDF 1.3 file as a run of numbered objects while the caller draws. PDFFileName opens the
 * output, PDFBeginDoc writes the head and opens page 1, drawing calls add operators to the open
 * page, PDFNewPage closes it and opens the next, and PDFEndDoc writes the remaining objects and
 * the cross-reference table, then commits. Numbers must be handed out in the order the writers
 * expect, because several references are worked out in advance. Drawing positions are user units
 * from the top left, turned by m_unitFactor into points from the bottom left.
 */
#include "core/imaging/PdfWriter.h"

#include "core/imaging/WinAnsi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <algorithm>
#include <cmath>

namespace vlt::imaging {

namespace {

const QString Product = QStringLiteral("tqvPDF 1.0");
const QByteArray CRLF("\r\n");

// Windows-1252 for 0x80 to 0x9F (0 where the code page has no character).
const char16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QByteArray num(qint64 v) {
    return QByteArray::number(v);
}

// Shortest decimal form, a period whatever the locale.
QString shortest(double v) {
    return QString::number(v, 'g', 15);
}

} // namespace

// ---------------------------------------------------------------- helpers

double tqvPDF::roundEven(double v) {
    // Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives
    // 4.
    return std::nearbyint(v);
}

// A value that rounds to zero is known by its digits: "-0.00" has five characters and three zeros,
// 5 - 2, so the sign goes. With no decimals "-0" is tested against 2 - 1, and a closing period is
// added, so 5 becomes "5.".
QString tqvPDF::PDFFormatNumber(double value, int decimals) {
    QString s = QString::number(value, 'f', decimals);
    // No sign on a value that rounds to zero.
    if (s.startsWith(QLatin1Char('-')) && s.count(QLatin1Char('0')) == s.size() - (decimals > 0 ? 2 : 1))
        s.remove(0, 1);
    if (decimals == 0)
        s += QLatin1Char('.');
    return s;
}

// Cross-reference entries need offsets of ten digits: "1234" becomes "0000001234". A longer text
// is returned unchanged.
QString tqvPDF::PDFPadOffset(const QString &text) {
    return text.size() >= 10 ? text : QString(10 - text.size(), QLatin1Char('0')) + text;
}

// Gives one byte for each UTF-16 unit, so glyph widths can be looked up by byte. ASCII and 0xA0 to
// 0xFF keep their value, the table covers 0x80 to 0x9F, and the rest becomes a question mark; a
// character outside the basic plane is two units and gives two of them.
QByteArray tqvPDF::toWinAnsi(const QString &text) {
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        char b = '?';
        for (int i = 0; i < 32; ++i)
            if (Cp1252High[i] == u && u != 0) {
                b = char(0x80 + i);
                break;
            }
        out.append(b);
    }
    return out;
}

// Converted first, then escaped byte by byte: "a(b)" leaves as "a\(b\)".
QByteArray tqvPDF::escape(const QString &text) {
    const QByteArray raw = toWinAnsi(text);
    QByteArray out;
    out.reserve(raw.size() + 8);
    for (const char c : raw) {
        if (c == '\\' || c == '(' || c == ')')
            out.append('\\');
        out.append(c);
    }
    return out;
}

void tqvPDF::addLine(QByteArray &buffer, const QByteArray &line) const {
    buffer += line;
    buffer += CRLF;
}

void tqvPDF::report(const QString &text, const QString &title, bool errorIcon) {
    m_messages.append({text, title, errorIcon});
}

void tqvPDF::reportError(const QString &routine, int number, const QString &description) {
    m_messages.append(standardError(routine, number, description));
}

// Joins the refused value and the fallback into one message. It changes no setting: the calling
// method has to apply the fallback it names.
void tqvPDF::invalid(const QString &first, const QString &value, const QString &fallback,
                     const QString &title) {
    report(first + value + QLatin1String(".\r\n") + fallback, title + Product);
}

// ---------------------------------------------------------------- lifecycle

tqvPDF::tqvPDF() {
    PDFInit();
}

tqvPDF::~tqvPDF() = default;

// Puts the settings below back to their defaults and reloads the fonts. The title, font name, font
// size, alignment and border are not among them and keep their values.
void tqvPDF::PDFInit() {
    if (m_metricsFolder.isEmpty())
        m_metricsFolder = QCoreApplication::applicationDirPath();
    PDFLoadAfm(m_metricsFolder);
    // Slot 0 stands for object 0, which heads the cross-reference table, so an object's number is
    // its index here.
    m_offsets.assign(1, 0);
    m_fontObjects.clear();
    m_formatIndex = 1;
    m_pageLinkCount = 0;
    m_underline = m_italic = m_bold = false;
    m_unitFactor = 72 / 2.54;
    // Minus one asks for the same margin as on the opposite side; variables are needed because
    // PDFSetMargins writes the result back.
    int right = -1, bottom = -1;
    PDFSetMargins(0, 0, right, bottom);
    m_cellMargin = 0;
    m_lineWidth = 0.567;
    m_currentX = m_leftMargin;
    m_currentY = m_topMargin;
    m_streamBuffer.clear();
    m_pageContent.clear();
    m_fontCounter = 1;
    m_lineColour = QStringLiteral("0 G");
    m_textColour = m_fillColour = QStringLiteral("0 g");
    // Index 0 is filler, so that page numbers serve as indexes. Page 1 measures 0 by 0 until a
    // format or a size is set.
    m_pageWidths = {0, 0};
    m_pageHeights = {0, 0};
    m_author.clear();
    m_creator.clear();
    m_keywords.clear();
    m_subject.clear();
    m_producer.clear();
}

void tqvPDF::PDFLoadAfm(const QString &folder) {
    const QDir dir(folder);
    // Collected in local lists and put in place at the end, replacing the former fonts even when
    // the folder holds none. The order matters beyond this method: a font's position plus one is
    // its /F number in fontNumber() and in PDFEndDoc, so reloading in the middle of a document
    // could shift numbers already written.
    QStringList names;
    QHash<QString, FontMetrics> metrics;
    // Sorted by the font's name, so "/F1" is the same on every machine.
    QStringList files = dir.entryList(QDir::Files);
    // Names are compared without their last four characters, the extension. Whole file names would
    // put "Helvetica-Bold.afm" before "Helvetica.afm", because a hyphen sorts before a period.
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return QStringView(a).left(a.size() - 4) < QStringView(b).left(b.size() - 4);
    });
    for (const QString &file : files) {
        if (!file.toLower().endsWith(QLatin1String(".afm")))
            continue;
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Widths by glyph name, then by code: WinAnsiEncoding for the text
        // fonts, the font's own codes for the symbol fonts.
        QHash<QByteArray, int> byName;
        FontMetrics m;
        bool fontSpecific = false;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            if (line.startsWith("EncodingScheme") && line.contains("FontSpecific"))
                fontSpecific = true;
            if (!line.startsWith("C "))
                continue;
            int code = -1, width = 0;
            QByteArray glyph;
            // A metrics line such as "C 32 ; WX 278 ; N space" gives code 32, width 278 and glyph
            // "space"; parts with other keys are passed over.
            for (const QByteArray &part : line.split(';')) {
                const QByteArray p = part.trimmed();
                if (p.startsWith("C "))
                    code = p.mid(2).trimmed().toInt();
                else if (p.startsWith("WX "))
                    width = p.mid(3).trimmed().toInt();
                else if (p.startsWith("N "))
                    glyph = p.mid(2).trimmed();
            }
            // Stored by name whatever the code, since metrics files give code -1 to glyphs outside
            // the font's own encoding, and WinAnsiEncoding can still reach those by name.
            byName.insert(glyph, width);
            if (fontSpecific && code >= 0 && code < 256)
                m.widths[std::size_t(code)] = width;
        }
        if (!fontSpecific)
            for (int c = 0x20; c < 256; ++c)
                m.widths[std::size_t(c)] = byName.value(QByteArray(winAnsiGlyphName(c)), 0);
        // The file name is the font name: it is written as /BaseFont and looked up under the names
        // PDFSetFont builds, such as Helvetica-Bold, so the files must be named to match.
        const QString name = file.left(file.size() - 4);
        names.append(name);
        metrics.insert(name, m);
    }
    m_fontNames = names;
    m_metrics = metrics;
    if (!names.isEmpty())
        m_metricsFolder = folder;
}

// With no open output the error is reported once, and m_writeFailed keeps later chunks quiet. A
// short write also sets the flag, though the offset still moves by the full length; PDFEndDoc then
// does not commit.
void tqvPDF::writeChunk(const QByteArray &chunk) {
    if (!m_out) {
        if (!m_writeFailed)
            reportError(QStringLiteral("PDFBeginDoc"), 91,
                        QStringLiteral("Object variable or With block variable not set"));
        m_writeFailed = true;
        return;
    }
    if (m_out->write(chunk) != chunk.size())
        m_writeFailed = true;
    m_offsetTotal += chunk.size();
}

void tqvPDF::writeObject(int number, const QByteArray &body) {
    if (std::size_t(number) >= m_offsets.size())
        m_offsets.resize(std::size_t(number) + 1, 0);
    // Taken before the write, since the cross-reference table must point at the first byte of "n 0
    // obj". A body must therefore begin with that line.
    m_offsets[std::size_t(number)] = m_offsetTotal;
    writeChunk(body + CRLF);
}

// Needs PDFFileName first, or the first chunk fails. Object numbers, offsets, images, links and
// bookmarks start afresh, while page formats are kept, so page 1 can be sized beforehand. Author,
// title and the other document texts must be set by now, because they are written here.
void tqvPDF::PDFBeginDoc() {
    m_pageCount = 1;
    m_begun = true;
    m_objectCount = 0;
    m_offsetTotal = 0;
    m_offsets.assign(1, 0);
    m_images.clear();
    m_fontObjects.clear();
    m_pageObjects.assign(2, 0);
    m_links.clear();
    m_bookmarks.clear();
    m_pageLinkCount = 0;
    m_streamBuffer.clear();
    writeChunk(QByteArray("%PDF-1.3") + CRLF);
    // The information object has to be number 1, as the trailer names it so, and the first page's
    // stream number 2.
    writeDocInfo();
    startStream();
}

void tqvPDF::writeDocInfo() {
    const int o = nextObject();
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    QByteArray b;
    addLine(b, num(o) + " 0 obj");
    addLine(b, QByteArray("<<"));
    // Every text escaped: a lone parenthesis or backslash would break the file.
    addLine(b, "/Producer (" + escape(m_producer) + ")");
    addLine(b, "/Author (" + escape(m_author) + ")");
    addLine(b, "/CreationDate (D:" + now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + ")");
    addLine(b, "/Creator (" + escape(m_creator) + ")");
    addLine(b, "/Keywords (" + escape(m_keywords) + ")");
    addLine(b, "/Subject (" + escape(m_subject) + ")");
    addLine(b, "/Title (" + escape(m_title) + ")");
    addLine(b, QByteArray("/ModDate ()"));
    addLine(b, QByteArray(">>"));
    addLine(b, QByteArray("endobj"));
    writeObject(o, b);
}

// Opens a page's content object but holds its head in memory until the page is done. The head
// already names object s + 1 as the length, so no other object may take a number before endStream.
// Page 1 has stream 2 and length 3, page 2 has 4 and 5: page k's stream is 2k.
void tqvPDF::startStream() {
    const int s = nextObject();
    m_streamBuffer.clear();
    addLine(m_streamBuffer, num(s) + " 0 obj");
    addLine(m_streamBuffer, "<< /Length " + num(s + 1) + " 0 R");
    addLine(m_streamBuffer, QByteArray(" >>"));
    addLine(m_streamBuffer, QByteArray("stream"));
    m_pageContent.clear();
}

void tqvPDF::endStream() {
    // The stream opened last is still the newest number, as nothing else was numbered while the
    // page was open.
    const int s = m_objectCount;
    const qint64 length = m_pageContent.size();
    QByteArray b = m_streamBuffer + m_pageContent;
    m_pageContent.clear();
    addLine(b, QByteArray("endstream"));
    addLine(b, QByteArray("endobj"));
    writeObject(s, b);
    const int l = nextObject();
    QByteArray lb;
    addLine(lb, num(l) + " 0 obj");
    addLine(lb, num(length));
    addLine(lb, QByteArray("endobj"));
    writeObject(l, lb);
}

// Closes the current page's stream and opens one for the next. The page count goes up first, so
// links and bookmarks set from here on belong to the new page.
void tqvPDF::PDFNewPage() {
    m_currentX = m_leftMargin;
    m_currentY = m_topMargin;
    ++m_pageCount;
    m_pageLinkCount = 0;
    endStream();
    startStream();
    // A page begun without PDFEndPage takes the previous page's format.
    if (std::size_t(m_pageCount) >= m_pageWidths.size()) {
        // With sizes for indexes 0 and 1 alone, page 2 finds size() at 2 and copies entry 1. After
        // PDFEndPage the entry is already there and m_formatIndex has already moved.
        m_pageWidths.push_back(m_pageWidths.back());
        m_pageHeights.push_back(m_pageHeights.back());
        m_formatIndex = m_pageCount;
    }
    drawWatermark();
}

// Moves the format index on to the next page, so that PDFFormatPage, PDFOrientation and the size
// setters called before PDFNewPage act on that page. Its size starts as a copy of the last one.
void tqvPDF::PDFEndPage() {
    ++m_formatIndex;
    while (m_pageWidths.size() <= std::size_t(m_formatIndex)) {
        m_pageWidths.push_back(m_pageWidths.back());
        m_pageHeights.push_back(m_pageHeights.back());
    }
    drawWatermark();
}

// Writes the rest in a fixed order that the references count on: fonts, page tree, resources,
// images, page objects, outlines, catalogue and cross-reference table. Moving one of them would
// make computed numbers point at other objects. Fails with a message when no document was begun.
bool tqvPDF::PDFEndDoc() {
    if (!m_begun) {
        reportError(QStringLiteral("PDFEndDoc"), 91,
                    QStringLiteral("Object variable or With block variable not set"));
        return false;
    }
    drawWatermark();
    endStream();
    // Each loaded font is written, used or not, in list order, so the /F numbers agree with the
    // ones fontNumber() already put into the page content.
    for (const QString &name : std::as_const(m_fontNames)) {
        const int f = nextObject();
        m_fontObjects.push_back(f);
        QByteArray b;
        addLine(b, num(f) + " 0 obj");
        addLine(b, QByteArray("<< /Type /Font"));
        addLine(b, QByteArray("/Subtype /Type1"));
        addLine(b, "/Name /F" + num(qint64(m_fontObjects.size())));
        addLine(b, "/BaseFont /" + toWinAnsi(name));
        addLine(b, QByteArray("/Encoding /WinAnsiEncoding"));
        addLine(b, QByteArray(">>"));
        addLine(b, QByteArray("endobj"));
        writeObject(f, b);
    }
    writePages(int(m_images.size()));
    writeResources();
    for (int i = 1; i <= int(m_images.size()); ++i)
        writeImage(i);
    for (int k = 1; k <= m_pageCount; ++k)
        writePageObject(k);
    writeOutlines();
    writeCatalog();
    writeXref();
    writeChunk(QByteArray("%%EOF") + CRLF);
    m_begun = false;
    // The file is put in place only when every byte reached it.
    const bool ok = m_out && !m_writeFailed && m_out->commit();
    if (!ok) {
        const QString why = m_out ? m_out->errorString() : QString();
        reportError(QStringLiteral("PDFEndDoc"), 75,
                    QStringLiteral("Path/File access error") +
                        (why.isEmpty() ? QString() : QLatin1String(": ") + why));
    }
    m_out.reset();
    if (ok && m_confirm)
        report(QStringLiteral("PDF file generated."), QStringLiteral("Generated PDF file - ") + Product,
               false);
    return ok;
}

// Lists page objects that are not written yet. The resources take p + 1 and the images the next
// numbers, so page k is p + 1 + imageCount + k: with p = 20 and 3 images, page 1 is 25.
void tqvPDF::writePages(int imageCount) {
    const int p = nextObject();
    m_pagesObject = p;
    QByteArray b;
    addLine(b, num(p) + " 0 obj");
    addLine(b, QByteArray("<< /Type /Pages"));
    addLine(b, "/Count " + num(m_pageCount));
    addLine(b, QByteArray("/Kids ["));
    for (int k = 1; k <= m_pageCount; ++k)
        addLine(b, num(p + 1 + imageCount + k) + " 0 R");
    addLine(b, QByteArray("]"));
    addLine(b, QByteArray(">>"));
    addLine(b, QByteArray("endobj"));
    writeObject(p, b);
}

void tqvPDF::writeResources() {
    const int r = nextObject();
    m_resourcesObject = r;
    QByteArray b;
    addLine(b, num(r) + " 0 obj");
    addLine(b, QByteArray("<< /ProcSet [ /PDF /Text /ImageC]"));
    addLine(b, QByteArray("/XObject << "));
    // Images follow this object directly, so image i is r + i; the name /ImgJPEG with that number
    // is the one PDFImage wrote into the page.
    for (int i = 1; i <= int(m_images.size()); ++i)
        addLine(b, "/ImgJPEG" + num(i) + " " + num(r + i) + " 0 R");
    addLine(b, QByteArray(">>"));
    addLine(b, QByteArray("/Font << "));
    for (std::size_t j = 0; j < m_fontObjects.size(); ++j)
        addLine(b, "/F" + num(qint64(j + 1)) + " " + num(m_fontObjects[j]) + " 0 R ");
    addLine(b, QByteArray(">>"));
    addLine(b, QByteArray(">>"));
    addLine(b, QByteArray("endobj"));
    writeObject(r, b);
}

void tqvPDF::writeImage(int n) {
    const int o = nextObject();
    ImageRecord &img = m_images[std::size_t(n - 1)];
    QByteArray b;
    addLine(b, num(o) + " 0 obj");
    addLine(b, QByteArray("<</Type /XObject"));
    addLine(b, QByteArray("/Subtype /Image"));
    addLine(b, QByteArray("/Filter [/DCTDecode ]"));
    addLine(b, "/Width " + num(img.width));
    addLine(b, "/Height " + num(img.height));
    addLine(b, "/ColorSpace /" + img.colourSpace.toLatin1());
    addLine(b, "/BitsPerComponent " + num(img.bitsPerComponent));
    addLine(b, "/Length " + num(img.data.size()));
    addLine(b, "/Name /ImgJPEG" + num(n) + ">>");
    addLine(b, QByteArray("stream"));
    if (std::size_t(o) >= m_offsets.size())
        m_offsets.resize(std::size_t(o) + 1, 0);
    // writeObject is not used here, so the offset is recorded by hand, before the first chunk goes
    // out.
    m_offsets[std::size_t(o)] = m_offsetTotal;
    // The data go out as they stand, without a copy into the object's text.
    writeChunk(b);
    writeChunk(img.data);
    // Frees the picture as soon as it is written; its length was taken above, and nothing may ask
    // for the data afterwards.
    img.data = QByteArray();
    writeChunk(CRLF + "endstream" + CRLF + "endobj" + CRLF + CRLF);
}

void tqvPDF::writePageObject(int k) {
    const int g = nextObject();
    if (m_pageObjects.size() <= std::size_t(k))
        m_pageObjects.resize(std::size_t(k) + 1, 0);
    // Bookmarks look up their target page here, so the page objects must be written before the
    // outlines.
    m_pageObjects[std::size_t(k)] = g;
    const std::size_t fmt = std::min(std::size_t(k), m_pageWidths.size() - 1);
    QByteArray b;
    addLine(b, num(g) + " 0 obj");
    addLine(b, QByteArray("<< /Type /Page"));
    addLine(b, "/Parent " + num(m_pagesObject) + " 0 R");
    addLine(b, "/MediaBox [ 0 0 " + shortest(m_pageWidths[fmt]).toLatin1() + " " +
                   shortest(m_pageHeights[fmt]).toLatin1() + "]");
    addLine(b, "/Resources " + num(m_resourcesObject) + " 0 R");
    const auto links = m_links.constFind(k);
    if (links != m_links.constEnd() && !links->isEmpty()) {
        QByteArray annots = "/Annots [";
        for (const LinkArea &a : *links) {
            // x and y are the area's top left corner in points, already counted from the bottom of
            // the page, so the lower edge is y - h.
            annots += "<</Type /Annot /Subtype /Link /Rect [" + shortest(a.x).toLatin1() + " " +
                      shortest(a.y).toLatin1() + " " + shortest(a.x + a.w).toLatin1() + " " +
                      shortest(a.y - a.h).toLatin1() + "] /Border [0 0 0] ";
            // An area without a target still closes its dictionary.
            if (!a.target.isEmpty())
                annots += "/A <</S /URI /URI (" + escape(a.target) + ")>>>>" + CRLF;
            else
                annots += ">>" + CRLF;
        }
        annots += "]";
        addLine(b, annots);
    }
    // Works because each page took two numbers, stream and length, after the information object:
    // page 3 has its content in object 6.
    addLine(b, "/Contents " + num(2 * k) + " 0 R");
    addLine(b, QByteArray(">>"));
    addLine(b, QByteArray("endobj"));
    writeObject(g, b);
}

// Keeps y in user units from the top; -1 stands for the current position. The unit is applied in
// writeOutlines, so the one in force at PDFEndDoc counts.
void tqvPDF::PDFSetBookmark(const QString &title, int level, double y) {
    Bookmark bm;
    bm.title = title;
    bm.level = level;
    bm.y = y == -1 ? m_currentY : y;
    bm.page = m_pageCount;
    m_bookmarks.push_back(bm);
}

// Builds the outline tree from the flat list in one pass, then writes it. Links are held as list
// indexes, and the index count, one past the last entry, stands for the root, which is written
// right after the entries. For levels 0, 1, 1, 0 entry 0 gets first 1 and last 2, entries 1 and 2
// are neighbours, and entry 3 follows entry 0.
void tqvPDF::writeOutlines() {
    m_outlineRoot = 0;
    const int count = int(m_bookmarks.size());
    if (count == 0)
        return;
    // Holds the latest entry seen at each level: the parent for the level below and the neighbour
    // for the same level.
    QHash<int, int> lastAt;
    int lastLevel = 0;
    for (int i = 0; i < count; ++i) {
        Bookmark &bm = m_bookmarks[std::size_t(i)];
        if (bm.level < 1) {
            bm.parent = count;
        } else {
            const int p = lastAt.value(bm.level - 1, count);
            bm.parent = p;
            if (p < count) {
                m_bookmarks[std::size_t(p)].last = i;
                if (bm.level > lastLevel)
                    m_bookmarks[std::size_t(p)].first = i;
            }
        }
        // An entry deeper than the one before starts a new group, so it must not be chained to an
        // entry of that level under an earlier parent.
        if (bm.level <= lastLevel && i > 0 && lastAt.contains(bm.level)) {
            const int q = lastAt.value(bm.level);
            m_bookmarks[std::size_t(q)].next = i;
            bm.prev = q;
        }
        lastAt.insert(bm.level, i);
        lastLevel = bm.level;
    }
    // Entry i becomes object base + i, and the root base + count. With base 30 and 4 entries the
    // root is 34, so no other object may be numbered inside the loop.
    const int base = m_objectCount + 1;
    for (int i = 0; i < count; ++i) {
        const Bookmark &bm = m_bookmarks[std::size_t(i)];
        const int o = nextObject();
        QByteArray b;
        addLine(b, num(o) + " 0 obj");
        addLine(b, "<</Title (" + escape(bm.title) + ")");
        addLine(b, "/Parent " + num(base + bm.parent) + " 0 R");
        if (bm.prev >= 0)
            addLine(b, "/Prev " + num(base + bm.prev) + " 0 R");
        if (bm.next >= 0)
            addLine(b, "/Next " + num(base + bm.next) + " 0 R");
        if (bm.first >= 0)
            addLine(b, "/First " + num(base + bm.first) + " 0 R");
        if (bm.last >= 0)
            addLine(b, "/Last " + num(base + bm.last) + " 0 R");
        const std::size_t fmt = std::min(std::size_t(bm.page), m_pageHeights.size() - 1);
        // Turns the distance from the top into points from the bottom: 2 cm on a page 841.89 high
        // gives 841.89 - 56.69 = 785.20.
        addLine(b, "/Dest [" + num(m_pageObjects[std::size_t(bm.page)]) + " 0 R /XYZ 0 " +
                       PDFFormatNumber(m_pageHeights[fmt] - bm.y * m_unitFactor, 2).toLatin1() + " null]");
        addLine(b, QByteArray("/Count 0>>"));
        addLine(b, QByteArray("endobj"));
        writeObject(o, b);
    }
    const int root = nextObject();
    m_outlineRoot = root;
    QByteArray b;
    addLine(b, num(root) + " 0 obj");
    addLine(b, "<</Type /Outlines /First " + num(base) + " 0 R");
    addLine(b, "/Last " + num(base + lastAt.value(0, 0)) + " 0 R>>");
    addLine(b, QByteArray("endobj"));
    writeObject(root, b);
}

void tqvPDF::writeCatalog() {
    const int c = nextObject();
    m_catalogObject = c;
    QByteArray b;
    addLine(b, num(c) + " 0 obj");
    addLine(b, QByteArray("<<"));
    addLine(b, QByteArray("/Type /Catalog"));
    addLine(b, "/Pages " + num(m_pagesObject) + " 0 R");
    // An unset mode counts as 0. Mode 3 passes PDFSetLayoutMode but writes no /PageLayout line.
    const int layout = m_layoutMode.isEmpty() ? 0 : m_layoutMode.toInt();
    if (layout == 0)
        addLine(b, QByteArray("/PageLayout /SinglePage"));
    else if (layout == 1)
        addLine(b, QByteArray("/PageLayout /OneColumn"));
    else if (layout == 2)
        addLine(b, QByteArray("/PageLayout /TwoColumnLeft"));
    if (m_useThumbs)
        addLine(b, QByteArray("/PageMode /UseThumbs"));
    if (m_useOutlines) {
        if (m_outlineRoot)
            addLine(b, "/Outlines " + num(m_outlineRoot) + " 0 R");
        addLine(b, QByteArray("/PageMode /UseOutlines"));
    }
    if (m_viewerPreferencesSet) {
        addLine(b, QByteArray("/ViewerPreferences<<"));
        // Each decimal digit switches one preference on, in whatever order: 25 hides the menu bar
        // and centres the window.
        const QString digits = QString::number(m_viewerPreferences);
        const std::pair<char, const char *> flags[] = {
            {'2', "/HideMenubar true"},     {'1', "/HideToolbar true"},  {'3', "/HideWindowUI true"},
            {'6', "/DisplayDocTitle true"}, {'5', "/CenterWindow true"}, {'4', "/FitWindow true"}};
        for (const auto &[d, line] : flags)
            if (digits.contains(QLatin1Char(d)))
                addLine(b, QByteArray(line));
        addLine(b, QByteArray(">>"));
    }
    addLine(b, QByteArray(">>"));
    addLine(b, QByteArray("endobj"));
    writeObject(c, b);
}

void tqvPDF::writeXref() {
    // Taken before the table is written, because startxref must give the place where it begins.
    const qint64 xref = m_offsetTotal;
    const int size = m_objectCount + 1;
    QByteArray b;
    // An entry has ten digits, a blank, five digits, a blank, a letter and CR LF: 20 bytes, the
    // fixed length the format demands.
    b.reserve(20 * size + 200);
    addLine(b, QByteArray("xref"));
    addLine(b, "0 " + num(size));
    addLine(b, QByteArray("0000000000 65535 f"));
    for (int k = 1; k < size; ++k)
        addLine(b, PDFPadOffset(QString::number(m_offsets[std::size_t(k)])).toLatin1() + " 00000 n");
    addLine(b, QByteArray("trailer"));
    addLine(b, "<< /Size " + num(size));
    addLine(b, "/Root " + num(m_catalogObject) + " 0 R");
    addLine(b, QByteArray("/Info 1 0 R"));
    addLine(b, QByteArray(">>"));
    addLine(b, QByteArray("startxref"));
    addLine(b, num(xref));
    writeChunk(b + CRLF);
}

// ---------------------------------------------------------------- settings

void tqvPDF::PDFSetUnit(int unit) {
    // The factor is points per unit: an inch is 72 points or 25.4 mm, so 1 mm is about 2.83 points
    // and 1 cm about 28.35. Margins and positions set earlier are not converted.
    switch (unit) {
    case 0:
        m_unitFactor = 1;
        break;
    case 1:
        m_unitFactor = 72 / 25.4;
        break;
    case 2:
        m_unitFactor = 72 / 2.54;
        break;
    default:
        invalid(QStringLiteral("Incorrect Unit of Measure : "), QString::number(unit),
                QStringLiteral("Using centimeter "), QStringLiteral("Error in measurement unit - "));
        m_unitFactor = 72 / 2.54;
    }
}

QString tqvPDF::PDFGetUnit() const {
    // Exact comparison holds here because PDFSetUnit and PDFInit store the same constant
    // expressions.
    if (m_unitFactor == 1)
        return QStringLiteral("pt");
    if (m_unitFactor == 72 / 25.4)
        return QStringLiteral("mm");
    if (m_unitFactor == 72 / 2.54)
        return QStringLiteral("cm");
    return {};
}

void tqvPDF::PDFFormatPage(int format) {
    static const double sizes[5][2] = {
        {595.28, 841.89}, {841.89, 1190.55}, {420.94, 595.28}, {612, 792}, {612, 1008}};
    if (format < 0 || format > 4) {
        invalid(QStringLiteral("Format page set incorrectly : "), QString::number(format),
                QStringLiteral("Format page set to A4."), QStringLiteral("Format Page - "));
        format = 0;
    }
    PDFFormatPage(sizes[format][0], sizes[format][1]);
}

// Takes points, not user units, and acts on the page m_formatIndex points at.
void tqvPDF::PDFFormatPage(double width, double height) {
    m_pageWidths[std::size_t(m_formatIndex)] = width;
    m_pageHeights[std::size_t(m_formatIndex)] = height;
}

// Rounds the size to whole points, 595.28 by 841.89 becoming 595 by 842, and 0 swaps the sides. It
// turns what is there, so a second call with 0 turns it back, and a format set later overrides it.
void tqvPDF::PDFOrientation(int orientation) {
    double &w = m_pageWidths[std::size_t(m_formatIndex)];
    double &h = m_pageHeights[std::size_t(m_formatIndex)];
    w = roundEven(w);
    h = roundEven(h);
    if (orientation != 0 && orientation != 1)
        invalid(QStringLiteral("Orientation set incorrectly: "), QString::number(orientation),
                QStringLiteral("Orientation set to portrait."), QStringLiteral("Error in orientation - "));
    if (orientation == 0)
        std::swap(w, h);
}

void tqvPDF::PDFPageWidth(double width) {
    m_pageWidths[std::size_t(m_formatIndex)] = width;
}

double tqvPDF::PDFGetPageWidth() const {
    return m_pageWidths[std::size_t(m_formatIndex)];
}

void tqvPDF::PDFPageHeight(double height) {
    m_pageHeights[std::size_t(m_formatIndex)] = height;
}

double tqvPDF::PDFGetPageHeight() const {
    return pageHeight();
}

double tqvPDF::pageHeight() const {
    return m_pageHeights[std::size_t(m_formatIndex)];
}

// Right and bottom go in and out: -1 is replaced by the left or top margin, and the caller sees
// the value used.
void tqvPDF::PDFSetMargins(int left, int top, int &right, int &bottom) {
    m_leftMargin = left;
    m_topMargin = top;
    if (right == -1)
        right = left;
    if (bottom == -1)
        bottom = top;
    m_rightMargin = right;
    m_bottomMargin = bottom;
}

// Builds the PostScript font name from family and style. Style is read digit by digit, 1 italic, 2
// bold, 3 underline, so 12 gives bold italic. Underline is switched on here but not off;
// PDFTextOut and PDFCell clear it after drawing.
void tqvPDF::PDFSetFont(int family, int size, int style) {
    static const char *const bases[5] = {"Helvetica", "Courier", "Times", "Symbol", "ZapfDingbats"};
    if (family < 0 || family > 4) {
        invalid(QStringLiteral("Font name set incorrectly : "), QString::number(family),
                QStringLiteral("Font set to Times New Roman."), QStringLiteral("Font name - "));
        m_fontName = QStringLiteral("Times-Roman");
        m_italic = m_bold = false;
    } else {
        const QString digits = QString::number(style);
        m_italic = digits.contains(QLatin1Char('1'));
        m_bold = digits.contains(QLatin1Char('2'));
        if (digits.contains(QLatin1Char('3')))
            m_underline = true;
        const QString base = QLatin1String(bases[family]);
        // Times has names of its own: "Times-Roman" for the plain face, and "Italic" where the
        // others say "Oblique".
        const bool times = family == 2;
        if (!m_bold && !m_italic)
            m_fontName = times ? QStringLiteral("Times-Roman") : base;
        else if (m_bold && !m_italic)
            m_fontName = base + QLatin1String("-Bold");
        else if (!m_bold)
            m_fontName = times ? QStringLiteral("Times-Italic") : base + QLatin1String("-Oblique");
        else
            m_fontName = base + (times ? QLatin1String("-BoldItalic") : QLatin1String("-BoldOblique"));
    }
    m_fontNumber = m_fontCounter++;
    m_fontSize = size;
}

// Opens the output through QSaveFile, which writes a temporary file until commit(). An empty path
// is stored but leaves the current output alone. If opening fails m_out is null, and the error
// comes up at the first write.
void tqvPDF::PDFFileName(const QString &path) {
    m_fileName = path;
    if (path.isEmpty())
        return;
    m_out = std::make_unique<QSaveFile>(path);
    m_out->setDirectWriteFallback(false);
    m_writeFailed = false;
    if (!m_out->open(QIODevice::WriteOnly))
        m_out.reset();
}

void tqvPDF::PDFSetLayoutMode(int mode) {
    if (mode < 0 || mode > 3) {
        invalid(QStringLiteral("Layout incorrect : "), QString::number(mode),
                QStringLiteral("Layout will be set to simple single page."),
                QStringLiteral("Layout Mode - "));
        mode = 0;
    }
    m_layoutMode = QString::number(mode);
}

void tqvPDF::PDFSetViewerPreferences(int digits) {
    m_viewerPreferences = digits;
    m_viewerPreferencesSet = true;
}

// ---------------------------------------------------------------- images

bool tqvPDF::nameTest(const QString &path) {
    // Looks at the name alone, before the file is opened. The endings are compared with case, so
    // only lower-case jpg and jpeg pass.
    const QString title = QStringLiteral("Image File - ") + Product;
    if (!path.contains(QLatin1Char('.'))) {
        report(QStringLiteral("File ") + path +
                   QStringLiteral(" does not have an extension\r\nInvalid filename specified."),
               title);
        return false;
    }
    if (!path.endsWith(QLatin1String("jpg")) && !path.endsWith(QLatin1String("jpeg"))) {
        report(QStringLiteral("Image format not supported.\r\nOnly JPEG images are supported.\r\n"
                              "Impossible to include image in PDF file."),
               title);
        return false;
    }
    return true;
}

// Checks the file and collects what the image object needs: size, colour space and the untouched
// bytes. On failure a message is queued, and the record must not be used.
bool tqvPDF::parseJpeg(const QString &path, ImageRecord &record) {
    const QString title = QStringLiteral("File Image - ") + Product;
    const QString nonJpeg = QStringLiteral("File Image is non JPEG\r\nCannot add image to PDF file.");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 250) {
        report(nonJpeg, title);
        return false;
    }
    const QByteArray d = f.readAll();
    const qint64 size = d.size();
    // Past either end byte() gives -1 and word() gives 0, so a wrong segment length cannot lead
    // outside the data.
    auto byte = [&](qint64 i) { return i >= 0 && i < size ? int(std::uint8_t(d[i])) : -1; };
    auto word = [&](qint64 i) { return byte(i + 1) < 0 || byte(i) < 0 ? 0 : byte(i) * 256 + byte(i + 1); };
    if (size < 250 || byte(0) != 0xFF || byte(1) != 0xD8 || byte(size - 2) != 0xFF ||
        byte(size - 1) != 0xD9) {
        report(QStringLiteral("Invalid JPEG marker\r\nCannot add iamge to PDF file."), title);
        return false;
    }
    record = {};
    int components = 0;
    qint64 i = 2;
    while (i < size - 2) {
        if (byte(i) == 0xFF && byte(i + 1) == 0xFF) {
            // Fill bytes: the marker is the first byte after them.
            while (byte(i + 1) == 0xFF)
                ++i;
        }
        const int m = byte(i) == 0xFF ? byte(i + 1) : -1;
        const int length = word(i + 2);
        // Frame headers hold the height at offset 5, the width at 7 and the number of components
        // at 9, counted from the 0xFF. 0xC4 lies in the range but is a Huffman table.
        if (m >= 0xC0 && m <= 0xC7 && m != 0xC4) {
            record.height = word(i + 5);
            record.width = word(i + 7);
            components = byte(i + 9);
        }
        // The length leaves out the two marker bytes, hence the 2: a segment at 2 with length 16
        // leads to 20. Even a length of 0 moves on, so the loop ends.
        i += length + 2;
    }
    switch (components) {
    case 1:
        record.colourSpace = QStringLiteral("DeviceGray");
        break;
    case 3:
        record.colourSpace = QStringLiteral("DeviceRGB");
        break;
    case 4:
        record.colourSpace = QStringLiteral("DeviceCMYK");
        break;
    default:
        break;
    }
    // Without a frame of a known kind the image object would carry no size
    // or colour space, and a reader could not draw it.
    if (record.colourSpace.isEmpty() || record.width <= 0 || record.height <= 0) {
        report(nonJpeg, title);
        return false;
    }
    record.bitsPerComponent = 8;
    record.data = d;
    return true;
}

// In pixels; 0 when the file is refused, with the reason in the messages.
double tqvPDF::PDFImageWidth(const QString &path) {
    ImageRecord r;
    return nameTest(path) && parseJpeg(path, r) ? r.width : 0;
}

double tqvPDF::PDFImageHeight(const QString &path) {
    ImageRecord r;
    return nameTest(path) && parseJpeg(path, r) ? r.height : 0;
}

// Embeds the picture with its top left corner at (x, y). Both sizes 0 mean one point per pixel; a
// single 0 is worked out from the other size: a 400 by 200 picture with h = 5 gets w = 10. The
// sizes used go back through w and h; a refused file leaves them as they were.
void tqvPDF::PDFImage(const QString &path, double x, double y, double &w, double &h, const QString &link) {
    ImageRecord r;
    if (!nameTest(path) || !parseJpeg(path, r))
        return;
    const double k = m_unitFactor;
    if (w == 0 && h == 0) {
        w = r.width / k;
        h = r.height / k;
    }
    if (w == 0)
        w = h * r.width / r.height;
    if (h == 0)
        h = w * r.height / r.width;
    // Added before it is counted, so n starts at 1 and matches the name writeResources gives.
    // Placing the same file twice stores it twice.
    m_images.push_back(std::move(r));
    const int n = int(m_images.size());
    page(QByteArray("q"));
    // An image fills a unit square, so the matrix gives its size and its lower left corner, which
    // lies at y + h from the top. The q and Q around it keep the matrix from later drawing.
    page(PDFFormatNumber(w * k, 2) + QLatin1String(" 0 0 ") + PDFFormatNumber(h * k, 2) + QLatin1Char(' ') +
         PDFFormatNumber(x * k, 2) + QLatin1Char(' ') + PDFFormatNumber(pageHeight() - (y + h) * k, 2) +
         QLatin1String(" cm /ImgJPEG") + QString::number(n) + QLatin1String(" Do Q"));
    // PDFLink takes the size of the clickable area from these, so they must be set before setLink.
    m_lastImageWidth = w;
    m_lastImageHeight = h;
    setLink(link, QStringLiteral("IMAGE"), x, y);
    // The position stays in user units, as after a cell or a line.
    m_currentX = x + w;
    m_currentY = y + h;
}

// ---------------------------------------------------------------- text

const tqvPDF::FontMetrics *tqvPDF::metrics(const QString &fontName) const {
    // The name asked for comes first, then the current font, then the first one loaded. The
    // pointer returned holds only until the fonts are loaded again.
    const QString name = !fontName.isEmpty()     ? fontName
                         : !m_fontName.isEmpty() ? m_fontName
                                                 : m_fontNames.value(0);
    const auto it = m_metrics.constFind(name);
    return it == m_metrics.constEnd() ? nullptr : &*it;
}

double tqvPDF::PDFGetStringWidth(const QString &text, const QString &fontName, int size) const {
    // Points: the sum of the glyph widths (thousandths of the size).
    const FontMetrics *m = metrics(fontName);
    if (!m)
        return 0;
    long sum = 0;
    for (const char c : toWinAnsi(text))
        sum += m->widths[std::uint8_t(c)];
    // Widths 500 and 300 at size 10 give 800 * 10 / 1000 = 8 points. Size 0 counts as 10, as when
    // text is drawn.
    return double(sum) * (size == 0 ? 10 : size) / 1000.0;
}

int tqvPDF::fontNumber() const {
    if (m_fontName.isEmpty())
        return 1;
    return int(m_fontNames.indexOf(m_fontName)) + 1;
}

// Returns the underline as a thin filled rectangle. Outside a cell x and y are points from the top
// left; for a cell y is the baseline, already counted from the bottom.
QString tqvPDF::underlineLine(bool cell, const QString &text, double x, double y) const {
    const double up = roundEven(PDFGetStringWidth(QStringLiteral("up"), QString(), m_fontSize));
    const int n = countOf(text, QStringLiteral(" "));
    const double width = n * PDFGetStringWidth(QStringLiteral(" "), QString(), m_fontSize) +
                         PDFGetStringWidth(text, QString(), m_fontSize) + n * m_wordSpacing;
    const double margin = m_wordSpacing != 0 ? (n + 1) * m_cellMargin : 0;
    const double l = width - margin;
    // Two thousandths of the length, negative so that the bar grows downwards: 100 points give
    // -0.20.
    const double t = l * (-2.0 / 1000);
    if (!cell) {
        const double x0 = m_leftMargin * m_unitFactor + roundEven(x);
        const double y0 = pageHeight() - (y - up / 1000 * m_fontSize) - 2;
        return PDFFormatNumber(x0, 2) + QLatin1Char(' ') + PDFFormatNumber(y0, 2) + QLatin1Char(' ') +
               PDFFormatNumber(l, 2) + QLatin1Char(' ') + PDFFormatNumber(t, 2) + QLatin1String(" re f");
    }
    return PDFFormatNumber(x, 2) + QLatin1Char(' ') + PDFFormatNumber(y - 3, 2) + QLatin1Char(' ') +
           PDFFormatNumber(l - m_cellMargin, 2) + QLatin1Char(' ') + PDFFormatNumber(t, 2) +
           QLatin1String(" re f");
}

// Draws one line of text at (x, y). A 0 stands for the current position and is replaced in the
// caller's variable, which PDFLink relies on. Rotation and underline hold for this one text and
// are then cleared.
void tqvPDF::PDFTextOut(const QString &text, double &x, double &y) {
    if (x == 0)
        x = m_currentX;
    if (y == 0)
        y = m_currentY;
    const int font = fontNumber();
    if (m_fontNames.isEmpty() && !m_fontName.isEmpty()) {
        reportError(QStringLiteral("PDFTextOut"), 9, QStringLiteral("Subscript out of range"));
        return;
    }
    if (m_fontSize == 0)
        m_fontSize = 10;
    const double k = m_unitFactor;
    const bool coloured = !m_textColour.isEmpty();
    if (coloured)
        page(QLatin1String("q ") + m_textColour + QLatin1Char(' '));
    // Worked out before the text but drawn after ET, because a path may not be built inside a text
    // object.
    const QString underline = m_underline ? underlineLine(false, text, x * k, y * k) : QString();
    page(QByteArray("BT"));
    // A rotated text needs a full matrix, so Tm replaces Td; the left margin is not added in this
    // case.
    if (m_rotation != 0) {
        const double r = m_rotation * 3.1416 / 180;
        page(PDFFormatNumber(std::cos(r), 5) + QLatin1Char(' ') + PDFFormatNumber(-std::sin(r), 5) +
             QLatin1Char(' ') + PDFFormatNumber(std::sin(r), 5) + QLatin1Char(' ') +
             PDFFormatNumber(std::cos(r), 5) + QLatin1Char(' ') + PDFFormatNumber(x * k, 2) +
             QLatin1Char(' ') + PDFFormatNumber(pageHeight() - y * k, 2) + QLatin1String(" Tm"));
        m_rotation = 0;
    } else {
        page(PDFFormatNumber((m_leftMargin + x) * k, 2) + QLatin1Char(' ') +
             PDFFormatNumber(pageHeight() - y * k, 2) + QLatin1String(" Td"));
    }
    page(QStringLiteral("/F%1 ").arg(font) + PDFFormatNumber(m_fontSize, 2) + QLatin1String(" Tf"));
    page("(" + escape(text) + ") Tj");
    page(QByteArray("ET"));
    if (!underline.isEmpty())
        page(underline);
    if (coloured)
        page(QByteArray("Q"));
    m_underline = false;
    // The width is in points, so it is divided back into user units.
    m_currentX = x + PDFGetStringWidth(text, QString(), m_fontSize) / k;
    m_currentY = y + m_fontSize;
}

void tqvPDF::PDFSetAlignement(int alignment) {
    // FJ is justified text: cell2 starts it at the left like L and stretches the word gaps.
    static const char *const values[4] = {"C", "L", "R", "FJ"};
    if (alignment < 0 || alignment > 3) {
        report(QStringLiteral("Invalid alignment set. : ") + QString::number(alignment) +
                   QStringLiteral(".\r\nUsing left alignment."),
               QStringLiteral("Alignment - ") + Product);
        m_alignment = QStringLiteral("L");
        return;
    }
    m_alignment = QLatin1String(values[alignment]);
}

QString tqvPDF::PDFGetAlignement() const {
    if (m_alignment == QLatin1String("C"))
        return QStringLiteral("Center");
    if (m_alignment == QLatin1String("R"))
        return QStringLiteral("Right");
    return QStringLiteral("Left");
}

void tqvPDF::PDFSetBorder(int border) {
    static const char *const values[6] = {"0", "1", "T", "B", "L", "R"};
    // 0 to 5 pick one entry; larger numbers are read digit by digit, with 2 to 5 meaning the same
    // sides, so 23 gives top and bottom.
    if (border >= 0 && border <= 5) {
        m_border = QLatin1String(values[border]);
        return;
    }
    const QString digits = QString::number(border);
    m_border.clear();
    for (const auto &[d, letter] : {std::pair{'4', 'L'}, {'5', 'R'}, {'2', 'T'}, {'3', 'B'}})
        if (digits.contains(QLatin1Char(d)))
            m_border += QLatin1Char(letter);
}

int tqvPDF::countOf(const QString &text, const QString &part) {
    int n = 0;
    for (qsizetype at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + 1))
        ++n;
    return n;
}

// Draws one line of a cell: frame, then text, then the link. It uses up m_border, which is back at
// "0" afterwards, and leaves the position at the lower right corner; PDFCell counts on both.
void tqvPDF::cell2(const QString &text, double x, double y, double w, double h, const QString &link) {
    if (m_fontNames.isEmpty() && !m_fontName.isEmpty()) {
        reportError(QStringLiteral("PDFCell2"), 9, QStringLiteral("Subscript out of range"));
        return;
    }
    const int font = fontNumber();
    if (m_fontSize == 0)
        m_fontSize = 10;
    const double k = m_unitFactor, H = pageHeight();
    const QString x1 = PDFFormatNumber(x * k, 2), x2 = PDFFormatNumber((x + w) * k, 2);
    const QString y1 = PDFFormatNumber(H - y * k, 2), y2 = PDFFormatNumber(H - (y + h) * k, 2);
    if (!m_lineColour.isEmpty())
        page(m_lineColour.trimmed());
    if (!m_fillColour.isEmpty())
        page(m_fillColour);
    QString s;
    // A full frame or a fill is a single rectangle: B fills and strokes, f fills, S strokes. The
    // negative height makes it grow down from the top edge.
    if (m_border == QLatin1String("1") || m_fill) {
        const QString op = m_fill
                               ? (m_border == QLatin1String("1") ? QStringLiteral("B") : QStringLiteral("f"))
                               : QStringLiteral("S");
        s = x1 + QLatin1Char(' ') + y1 + QLatin1Char(' ') + PDFFormatNumber(w * k, 2) + QLatin1Char(' ') +
            PDFFormatNumber(-h * k, 2) + QLatin1String(" re ") + op + QLatin1Char('\r');
    }
    if (m_border != QLatin1String("0") && m_border != QLatin1String("1")) {
        page(PDFFormatNumber(m_lineWidth * k, 2) + QLatin1String(" w"));
        const QString sp = QStringLiteral(" ");
        if (m_border.contains(QLatin1Char('L')))
            s += x1 + sp + y1 + QLatin1String(" m ") + x1 + sp + y2 + QLatin1String(" l S\r");
        if (m_border.contains(QLatin1Char('T')))
            s += x1 + sp + y1 + QLatin1String(" m ") + x2 + sp + y1 + QLatin1String(" l S \r");
        if (m_border.contains(QLatin1Char('R')))
            s += x2 + sp + y1 + QLatin1String(" m ") + x2 + sp + y2 + QLatin1String(" l S \r");
        if (m_border.contains(QLatin1Char('B')))
            s += x1 + sp + y2 + QLatin1String(" m ") + x2 + sp + y2 + QLatin1String(" l S \r");
    }
    m_border = QStringLiteral("0");
    if (m_alignment.isEmpty())
        m_alignment = QStringLiteral("L");
    const double tw = PDFGetStringWidth(text, QString(), m_fontSize);
    // The shift of the text from the cell's left edge, in points. Centred text 80.4 wide in a cell
    // of 200 gives (200 - 80) / 2 = 60.
    double dx = 0;
    if (m_alignment == QLatin1String("R")) {
        dx = roundEven(w * k - m_cellMargin - roundEven(tw));
    } else if (m_alignment == QLatin1String("C")) {
        dx = roundEven((w * k - roundEven(tw)) / 2);
    } else if (m_alignment == QLatin1String("L") || m_alignment == QLatin1String("FJ")) {
        if (m_alignment == QLatin1String("FJ")) {
            const int n = countOf(text, QStringLiteral(" "));
            // Spreads what is left of the width over the blanks: 200 points, no margin, text 180
            // wide and 4 blanks give 5. Without a blank the divisor is 1, which avoids a division
            // by zero.
            m_wordSpacing = (w * k - (n + 1) * m_cellMargin - tw) / (n == 0 ? 1 : n);
            page(PDFFormatNumber(m_wordSpacing * k, 3) + QLatin1String(" Tw"));
        }
        dx = 2 * m_cellMargin;
    }
    if (!s.isEmpty())
        page(s);
    if (!link.isEmpty()) {
        m_underline = true;
        addLinkArea(x + dx, y + h / 2 - m_fontSize / 2.0, roundEven(tw), m_fontSize, text, link);
    }
    // The baseline lies 0.3 of the font size below the middle of the cell. On a page 842 high, a
    // cell 100 from the top and 20 high at size 10 gives 842 - (100 + 10 + 3) = 729.
    const double baseline = H - (y * k + h / 2 * k + 0.3 * m_fontSize);
    const QString underline = m_underline ? underlineLine(true, text, x * k + dx, baseline) : QString();
    const bool coloured = !m_textColour.isEmpty();
    if (coloured) {
        page(QLatin1String("q ") + m_textColour + QLatin1Char(' '));
        if (!underline.isEmpty())
            page(underline);
    }
    m_lastCellX = x;
    m_lastCellY = y;
    page(QByteArray("BT"));
    page(QStringLiteral("/F%1 %2 Tf").arg(font).arg(m_fontSize));
    page(PDFFormatNumber(x * k + dx, 2) + QLatin1Char(' ') + PDFFormatNumber(baseline, 2) +
         QLatin1String(" Td"));
    page("(" + escape(text) + ") Tj");
    page(QByteArray("ET"));
    if (coloured)
        page(QByteArray("Q"));
    m_linkText = text;
    // PDFLink chooses the size of its area by m_linkKind and measures m_linkText, so both are set
    // before setLink.
    m_linkKind = QStringLiteral("CELL");
    setLink(link, QStringLiteral("CELL"), m_lastCellX, m_lastCellY);
    m_linkKind.clear();
    // Set last, as a link draws an empty text that moves the position. PDFCell reads m_currentY to
    // place its next line.
    m_currentX = x + w;
    m_currentY = y + h;
}

// Breaks the text into lines that fit the width and draws each as a cell of height h, so the block
// grows downwards. Lines break at the last blank, or inside a word that is too long, and at line
// feeds. An empty text still draws one cell.
void tqvPDF::PDFCell(const QString &text, double x, double y, double w, double h) {
    if (m_fontSize == 0)
        m_fontSize = 10;
    // Line breaks are measured in points against the cell's inner width.
    const double wmax = (w - 2 * m_cellMargin) * m_unitFactor;
    const QString border = m_border;
    QString b, b2;
    // The frame is shared out over the lines: top on the first, sides on each, bottom on the last.
    // Border 1 over three lines gives LRT, LR and LRB; a single line gets LRTB.
    if (border == QLatin1String("1")) {
        b = QStringLiteral("LRT");
        b2 = QStringLiteral("LR");
    } else if (border != QLatin1String("0")) {
        for (const QChar c : {QLatin1Char('L'), QLatin1Char('R')})
            if (border.contains(c))
                b2 += c;
        b = border.contains(QLatin1Char('T')) ? b2 + QLatin1Char('T') : b2;
    }
    QString t = text;
    t.remove(QLatin1Char('\r'));
    const int nb = int(t.size());
    // i is the character looked at, j the start of the line, sep the last blank in it or -1, and
    // nl the line's number.
    int i = 0, j = 0, sep = -1, nl = 1;
    double l = 0, cy = y;
    // Must run after cell2, whose m_currentY is the top of the next line. From the second line on
    // the top border is dropped.
    auto nextLine = [&] {
        cy = m_currentY;
        sep = -1;
        j = i;
        l = 0;
        if (++nl == 2)
            b = b2;
    };
    while (i < nb) {
        const QChar c = t[i];
        if (c == QLatin1Char('\n')) {
            // A line break in the text ends the line.
            m_border = b;
            cell2(t.mid(j, i - j), x, cy, w, h, {});
            ++i;
            nextLine();
            continue;
        }
        if (c == QLatin1Char(' '))
            sep = i;
        l += PDFGetStringWidth(QString(c), QString(), m_fontSize);
        if (l <= wmax) {
            ++i;
            continue;
        }
        m_border = b;
        if (sep == -1) {
            // A character wider than the whole cell is taken alone; otherwise i would stay where
            // it is and the loop would not end.
            if (i == j)
                ++i;
            cell2(t.mid(j, i - j), x, cy, w, h, {});
        } else {
            cell2(t.mid(j, sep - j), x - m_cellMargin, cy, w, h, {});
            // Goes back to just after the blank, so the part of the word already measured is
            // counted again on the new line; the blank itself is dropped.
            i = sep + 1;
        }
        nextLine();
    }
    if (border == QLatin1String("1") || border.contains(QLatin1Char('B')))
        b += QLatin1Char('B');
    m_border = b.isEmpty() ? QStringLiteral("0") : b;
    cell2(t.mid(j, i - j), x - m_cellMargin, cy, w, h, {});
    m_underline = false;
    if (m_alignment == QLatin1String("FJ")) {
        // Word spacing stays in the graphics state until changed, so it is set back for later
        // text.
        page(QByteArray("0 Tw"));
        m_wordSpacing = 0;
    }
}

// ---------------------------------------------------------------- lines and shapes

QString tqvPDF::lineStyle(int style) {
    const double k = m_unitFactor;
    // Dash lengths scale with the unit and are cut to whole points: in millimetres style 1 gives
    // 45 and 22 for 16 and 8.
    auto n = [k](double f) { return QString::number(qint64(std::floor(f * k))); };
    switch (style) {
    case 0:
        return QStringLiteral("[] 0 d");
    case 1:
        return QLatin1Char('[') + n(16) + QLatin1Char(' ') + n(8) + QLatin1String(" ] 0 d");
    case 2:
        return QLatin1Char('[') + n(8) + QLatin1Char(' ') + n(7) + QLatin1Char(' ') + n(2) +
               QLatin1Char(' ') + n(7) + QLatin1String(" ] 0 d");
    case 3:
        return QLatin1Char('[') + n(8) + QLatin1Char(' ') + n(4) + QLatin1Char(' ') + n(2) +
               QLatin1Char(' ') + n(4) + QLatin1Char(' ') + n(2) + QLatin1Char(' ') + n(4) +
               QLatin1String(" ] 0 d");
    default:
        invalid(QStringLiteral("Line style set incorrectly : "), QString::number(style),
                QStringLiteral("Line style set to solid."), QStringLiteral("Line Style - "));
        return QStringLiteral("[] 0 d");
    }
}

// The pattern is fixed with the unit in force now; a later PDFSetUnit does not change it.
void tqvPDF::PDFSetLineStyle(int style) {
    m_lineDash = lineStyle(style);
}

void tqvPDF::PDFSetDrawMode(int mode) {
    // Empty strokes the outline, D fills, DB does both; shapeColourLines and shapeOperator must
    // agree on these codes.
    switch (mode) {
    case 0:
        m_drawMode.clear();
        break;
    case 1:
        m_drawMode = QStringLiteral("D");
        break;
    case 2:
        m_drawMode = QStringLiteral("DB");
        break;
    default:
        invalid(QStringLiteral("Draw Mode set incorrectly : "), QString::number(mode),
                QStringLiteral("Draw mode set to normal"), QStringLiteral("Object Rectangle - "));
        m_drawMode.clear();
    }
}

// The fill colour follows the line colour, with the operator in lower case: "1 0 0 RG" becomes "1
// 0 0 rg" and "0 G" becomes "0 g". It stays so after the call.
void tqvPDF::PDFDrawLineHor(double x, double y, double length) {
    m_fillColour = m_lineColour.endsWith(QLatin1String("RG")) ? m_lineColour.chopped(2) + QLatin1String("rg")
                                                              : m_lineColour.chopped(1) + QLatin1String("g");
    PDFDrawLine(x, y, x + length, y);
    // PDFDrawLine leaves the position at the greater coordinates; with a negative length the line
    // ends at the smaller one, so it is set again.
    m_currentX = x + length;
    m_currentY = y;
}

void tqvPDF::PDFDrawLineVer(double x, double y, double length) {
    m_fillColour = m_lineColour.endsWith(QLatin1String("RG")) ? m_lineColour.chopped(2) + QLatin1String("rg")
                                                              : m_lineColour.chopped(1) + QLatin1String("g");
    PDFDrawLine(x, y, x, y + length);
    m_currentX = x;
    m_currentY = y + length;
}

void tqvPDF::PDFDrawLine(double x1, double y1, double x2, double y2) {
    page(m_lineDash);
    page(X(x1) + QLatin1Char(' ') + Y(y1) + QLatin1String(" m"));
    page(X(x2) + QLatin1Char(' ') + Y(y2) + QLatin1String(" l"));
    page(m_lineColour);
    page(PDFFormatNumber(m_lineWidth * m_unitFactor, 2) + QLatin1String(" w S"));
    m_currentX = std::max(x1, x2);
    m_currentY = std::max(y1, y2);
}

QString tqvPDF::shapeColourLines() const {
    if (m_drawMode == QLatin1String("D"))
        return m_fillColour;
    if (m_drawMode == QLatin1String("DB"))
        return m_fillColour + QLatin1String("\r\n") + m_lineColour;
    return m_lineColour;
}

QString tqvPDF::shapeOperator(bool rectangle) const {
    // A rectangle is closed by itself, so f is enough; other outlines are closed with h first.
    if (m_drawMode == QLatin1String("D"))
        return rectangle ? QStringLiteral("f") : QStringLiteral("h f");
    if (m_drawMode == QLatin1String("DB"))
        return QStringLiteral("B");
    return QStringLiteral("s");
}

void tqvPDF::PDFDrawRectangle(double x, double y, double width, double height, const QString &link) {
    const double k = m_unitFactor;
    page(shapeColourLines());
    page(m_lineDash);
    page(X(x) + QLatin1Char(' ') + Y(y) + QLatin1Char(' ') + PDFFormatNumber(width * k, 2) +
         QLatin1Char(' ') + PDFFormatNumber(-height * k, 2) + QLatin1String(" re ") + shapeOperator(true));
    page(PDFFormatNumber(m_lineWidth * k, 2) + QLatin1String(" w S"));
    // White stays the text colour after the call, so a caller has to choose its own before the
    // next text.
    PDFSetTextColor(16777215.0);
    m_linkText = QStringLiteral("LINK");
    m_linkKind = QStringLiteral("RECTANGLE");
    m_linkWidth = int(roundEven(width));
    setLink(link, QStringLiteral("RECTANGLE"), std::floor(x + 5), std::floor(y + height / 2));
    m_linkKind.clear();
    m_currentX = x;
    m_currentY = y + height;
}

void tqvPDF::pathPoint(double x, double y, const char *op) {
    page(X(x) + QLatin1Char(' ') + Y(y) + QLatin1Char(' ') + QLatin1String(op));
}

// x and y are the top left corner of the box around the ellipse. A height of 0 makes a circle and
// is written back to the caller.
void tqvPDF::PDFDrawEllipse(double x, double y, double w, double &h, const QString &link) {
    if (h == 0)
        h = w;
    const double a = w / 2, b = h / 2, cx = x + a, cy = y + b, kappa = 0.55;
    page(shapeColourLines());
    page(m_lineDash);
    pathPoint(x, cy, "m");
    auto curve = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
        page(X(x1) + QLatin1Char(' ') + Y(y1) + QLatin1Char(' ') + X(x2) + QLatin1Char(' ') + Y(y2) +
             QLatin1Char(' ') + X(x3) + QLatin1Char(' ') + Y(y3) + QLatin1String(" c"));
    };
    // Four Bezier quarters run from the left point over top, right and bottom back to the start.
    // At (1, 1) with w = 4 and h = 2 the first goes from (1, 2) to (3, 1) with control points (1,
    // 1.45) and (1.9, 1).
    curve(x, cy - kappa * b, cx - kappa * a, y, cx, y);
    curve(cx + kappa * a, y, x + w, cy - kappa * b, x + w, cy);
    curve(x + w, cy + kappa * b, cx + kappa * a, y + h, cx, y + h);
    curve(cx - kappa * a, y + h, x, cy + kappa * b, x, cy);
    page(PDFFormatNumber(m_lineWidth * m_unitFactor, 2) + QLatin1String(" w ") + shapeOperator(false));
    PDFSetTextColor(16777215.0);
    m_linkText = QStringLiteral("LINK");
    m_linkKind = QStringLiteral("ELLIPSE");
    setLink(link, QStringLiteral("ELLIPSE"), std::floor(x - a), std::floor(cy - kappa * b));
    m_linkKind.clear();
    m_currentX = x;
    m_currentY = cy;
}

void tqvPDF::PDFDrawPolygon(const QList<double> &points) {
    page(shapeColourLines());
    // An odd count, or under one point, ends the outline unpainted.
    if (points.size() < 2 || points.size() % 2 != 0) {
        reportError(QStringLiteral("PDFDrawPolygon"), 9, QStringLiteral("Subscript out of range"));
        return;
    }
    page(m_lineDash);
    pathPoint(points[0], points[1], "m");
    for (qsizetype i = 2; i + 1 < points.size(); i += 2)
        pathPoint(points[i], points[i + 1], "l");
    // Leads back to the first point, because the operator B does not close a path.
    pathPoint(points[0], points[1], "l");
    page(PDFFormatNumber(m_lineWidth * m_unitFactor, 2) + QLatin1String(" w ") + shapeOperator(false));
}

// ---------------------------------------------------------------- colours

QString tqvPDF::streamColour(int r, int g, int b, ColourKind kind) {
    // Colour parts run from 0 to 1: 128 becomes 0.502. RG sets the stroke colour, rg the fill
    // colour, which also paints text.
    auto c = [](int v) { return QString::number(v / 255.0, 'f', 3); };
    return c(r) + QLatin1Char(' ') + c(g) + QLatin1Char(' ') + c(b) +
           (kind == ColourKind::Line ? QLatin1String(" RG") : QLatin1String(" rg"));
}

void tqvPDF::setColour(ColourKind kind, int r, int g, int b) {
    const QString line = streamColour(r, g, b, kind);
    switch (kind) {
    case ColourKind::Text:
        m_textColour = line;
        break;
    case ColourKind::Line:
        m_lineColour = line;
        break;
    case ColourKind::Border:
        m_fillColour = line;
        break;
    }
}

void tqvPDF::setColourText(ColourKind kind, const QString &colour) {
    if (!colour.startsWith(QLatin1Char('#'))) {
        switch (kind) {
        case ColourKind::Text:
            invalid(QStringLiteral("Invalid HTMl color set"), colour, QStringLiteral("Set color to  black."),
                    QStringLiteral("Text Color "));
            break;
        case ColourKind::Line:
            invalid(QStringLiteral("Invalid line color set "), colour,
                    QStringLiteral("Setting line color to black."), QStringLiteral("Line Color - "));
            break;
        case ColourKind::Border:
            invalid(QStringLiteral("Invalid Draw Color set "), colour, QStringLiteral("Using black."),
                    QStringLiteral("Draw Color - "));
            break;
        }
        setColour(kind, 0, 0, 0);
        return;
    }
    // Padding on the left makes short texts long enough, and the last six characters are read. A
    // pair that is not hexadecimal counts as 0: "#80FF" is read as 0#, 80 and FF, which gives 0,
    // 128 and 255.
    const QString six = (QStringLiteral("000000") + colour).right(6);
    auto pair = [&](int at) {
        bool ok = false;
        const int v = six.mid(at, 2).toInt(&ok, 16);
        return ok ? v : 0;
    };
    setColour(kind, pair(0), pair(2), pair(4));
}

namespace {
void split(double number, int &r, int &g, int &b) {
    // Red is the low byte: 255 is red, 16711680 (255 * 65536) is blue, and 16777215 is white. A
    // fraction is rounded down.
    const qint64 v = qint64(std::floor(number));
    const qint64 high = v / 65536, middle = (v - high * 65536) / 256;
    b = int(high);
    g = int(middle);
    r = int(v - high * 65536 - middle * 256);
}
} // namespace

QString &tqvPDF::given(ColourKind kind) {
    return kind == ColourKind::Text   ? m_textColourGiven
           : kind == ColourKind::Line ? m_lineColourGiven
                                      : m_fillColourGiven;
}

void tqvPDF::colourFromText(ColourKind kind, const QString &colour) {
    // Kept as given, even when setColourText replaces the colour by black.
    given(kind) = colour;
    setColourText(kind, colour);
}

void tqvPDF::colourFromList(ColourKind kind, int red, int green, int blue) {
    given(kind) = QStringLiteral("%1 %2 %3").arg(red).arg(green).arg(blue);
    setColour(kind, red, green, blue);
}

void tqvPDF::colourFromNumber(ColourKind kind, double number) {
    int r, g, b;
    split(number, r, g, b);
    given(kind) = QString::number(number, 'g', 15);
    setColour(kind, r, g, b);
}

// ---------------------------------------------------------------- links and watermark

void tqvPDF::setLink(const QString &target, const QString &kind, double x, double y) {
    // The flag tells PDFLink to take the size of the last image. An empty target adds no link but
    // still clears the link text.
    m_imageLinkPending = kind == QLatin1String("IMAGE");
    if (!target.isEmpty())
        PDFLink(x, y, target, QString());
    m_linkText.clear();
    m_imageLinkPending = false;
}

// Adds a clickable area, and draws the text itself when no image, shape or cell is pending. The
// pending cases call PDFTextOut with an empty text, which replaces a 0 in x or y by the current
// position before addLinkArea uses them. This also moves the position, so image, cell and shape
// methods set theirs afterwards.
void tqvPDF::PDFLink(double x, double y, const QString &text, const QString &target) {
    m_underline = true;
    double w = 0, h = 0;
    QString empty;
    if (m_imageLinkPending) {
        PDFSetTextColor(16711680.0);
        w = std::floor(m_lastImageWidth);
        h = std::floor(m_lastImageHeight);
        PDFTextOut(empty, x, y);
    } else if (m_linkKind == QLatin1String("ELLIPSE") || m_linkKind == QLatin1String("CELL")) {
        w = std::floor(PDFGetStringWidth(m_linkText, m_fontName, m_fontSize));
        h = m_fontSize;
        PDFTextOut(empty, x, y);
    } else if (m_linkKind == QLatin1String("RECTANGLE")) {
        w = m_linkWidth;
        h = m_fontSize;
        PDFTextOut(empty, x, y);
    } else {
        w = std::floor(PDFGetStringWidth(text, m_fontName, m_fontSize));
        h = m_fontSize;
        PDFTextOut(text, x, y);
    }
    m_imageLinkPending = false;
    m_underline = false;
    m_linkKind.clear();
    addLinkArea(x, y, w, h, text, target.isEmpty() ? text : target);
}

void tqvPDF::addLinkArea(double x, double y, double w, double h, const QString &text, const QString &target) {
    ++m_pageLinkCount;
    const double k = m_unitFactor;
    bool isNumber = false;
    const double asNumber = target.toDouble(&isNumber);
    // A target that reads as the number 0 counts as none, and the text is used.
    const QString t = isNumber && asNumber == 0 ? text : target;
    // Converted at once, with the page height and unit in force now, and filed under the current
    // page for writePageObject.
    m_links[m_pageCount].append({x * k, pageHeight() - y * k, w * k, h * k, t});
}

// Draws nothing yet: the text appears from the next PDFNewPage, PDFEndPage or PDFEndDoc.
void tqvPDF::PDFWatermark(const QString &text) {
    m_watermarkOn = true;
    m_watermarkText = text;
}

// The watermark goes through the ordinary text path, so font, size, text colour and position are
// the watermark's afterwards; callers have to set their own again.
void tqvPDF::drawWatermark() {
    if (!m_watermarkOn)
        return;
    PDFSetFont(0, 50, 2);
    PDFSetTextColor(255, 192, 203);
    const double w = PDFGetStringWidth(m_watermarkText, QString(), 50);
    // The page's size is in points; the text's position in user units.
    double y = (PDFGetPageHeight() + 0.8509035245341184 * w) / 2.15 / m_unitFactor;
    double x = (PDFGetPageWidth() - 0.5253219888177297 * w) / 2.75 / m_unitFactor;
    PDFSetRotation(45);
    PDFTextOut(m_watermarkText, x, y);
    PDFSetRotation(0);
}

} // namespace vlt::imaging
