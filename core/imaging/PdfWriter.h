/*
 * Declares a stateful PDF writer: settings are kept in members, and drawing calls read them, so a
 * colour or line width has to be set before the shape that needs it. Callers give positions in
 * their own unit with y growing downward, and X() and Y() turn these into PDF points measured from
 * the bottom of the page. The resulting operators are appended to m_pageContent through page(),
 * while nextObject() hands out the numbers under which objects enter the file. Where each object
 * lies is kept by number in m_offsets, which the cross-reference table of a PDF depends on.
 */
#pragma once
// The program's own PDF 1.3 writer: pages, JPEG images, text in the
// standard Type 1 fonts, cells, lines, shapes, colours, links and bookmarks.
// One object writes one document: PDFFileName, the settings, PDFBeginDoc,
// drawing, PDFEndPage/PDFNewPage between pages, PDFEndDoc. The file is
// written under a temporary name and put in place by PDFEndDoc, so an
// unfinished or failed document never leaves a file behind.
// Boxes are never shown here: what the user should be told is collected in
// messages() for the caller to show.

#include "core/imaging/ImagingMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

// Only declared here, which is enough for the unique_ptr member m_out. Code that creates or
// destroys a tqvPDF member by member needs the full type, so the constructor and destructor have
// to be defined where QSaveFile is included.
class QSaveFile;

namespace vlt::imaging {

class tqvPDF {
    // Selects which of the three colours a shared colour routine works on, so that the public
    // setters for text, line and draw colour differ only in the kind they pass.
    enum class ColourKind { Text, Line, Border };

public:
    tqvPDF();
    ~tqvPDF();
    // Copying is ruled out because one object owns one open output file and the byte offsets that
    // belong to it.
    tqvPDF(const tqvPDF &) = delete;
    tqvPDF &operator=(const tqvPDF &) = delete;

    const ImagingMessages &messages() const { return m_messages; }
    // The clock of the creation date (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Lifecycle and structure.
    void PDFInit();
    void PDFLoadAfm(const QString &folder);
    void PDFBeginDoc();
    void PDFEndPage();
    void PDFNewPage();
    // True when the whole file was written and put in place.
    bool PDFEndDoc();
    void PDFSetBookmark(const QString &title, int level, double y = -1);

    // Settings.
    void PDFSetUnit(int unit);
    QString PDFGetUnit() const;
    void PDFFormatPage(int format);
    // Takes the page size directly, where the one-argument overload takes a format code. The
    // number of arguments alone decides which one runs.
    void PDFFormatPage(double width, double height);
    void PDFOrientation(int orientation);
    void PDFPageWidth(double width);
    double PDFGetPageWidth() const;
    void PDFPageHeight(double height);
    double PDFGetPageHeight() const;
    // The margins and the cell margin pass through roundEven before they are stored, so a getter
    // can return a different number from the one given to the setter.
    void PDFSetLeftMargin(double m) { m_leftMargin = roundEven(m); }
    void PDFSetRightMargin(double m) { m_rightMargin = roundEven(m); }
    void PDFSetTopMargin(double m) { m_topMargin = roundEven(m); }
    void PDFSetBottomMargin(double m) { m_bottomMargin = roundEven(m); }
    void PDFSetCellMargin(double m) { m_cellMargin = roundEven(m); }
    double PDFGetLeftMargin() const { return m_leftMargin; }
    double PDFGetRightMargin() const { return m_rightMargin; }
    double PDFGetTopMargin() const { return m_topMargin; }
    double PDFGetBottomMargin() const { return m_bottomMargin; }
    double PDFGetCellMargin() const { return m_cellMargin; }
    // Right and bottom are non-const references, so a caller has to pass int variables and must
    // expect them to be changed.
    void PDFSetMargins(int left, int top, int &right, int &bottom);
    // The exact position stays in m_currentX as a double; only the returned copy is rounded.
    // Feeding this value back in as a coordinate can therefore shift the drawing by a fraction of
    // a unit.
    int PDFGetX() const { return int(roundEven(m_currentX)); }
    int PDFGetY() const { return int(roundEven(m_currentY)); }
    void PDFSetFont(int family, int size, int style);
    void PDFFileName(const QString &path);
    QString PDFGetFileName() const { return m_fileName; }
    void PDFTitle(const QString &t) { m_title = t; }
    void PDFAuthor(const QString &t) { m_author = t; }
    void PDFCreator(const QString &t) { m_creator = t; }
    void PDFKeywords(const QString &t) { m_keywords = t; }
    void PDFSubject(const QString &t) { m_subject = t; }
    void PDFProducer(const QString &t) { m_producer = t; }
    void PDFUseThumbs(bool on) { m_useThumbs = on; }
    void PDFUseOutlines(bool on) { m_useOutlines = on; }
    void PDFSetLayoutMode(int mode);
    QString PDFGetLayoutMode() const { return m_layoutMode; }
    // The number is kept as text, so 100 is read back from PDFGetZoomMode as "100".
    void PDFSetZoomMode(int mode) { m_zoomMode = QString::number(mode); }
    QString PDFGetZoomMode() const { return m_zoomMode; }
    void PDFSetViewerPreferences(int digits);
    void PDFConfirm(bool on) { m_confirm = on; }
    void PDFView(bool on) { m_view = on; }
    void PDFPathConfiguration(const QString &folder) { m_metricsFolder = folder; }
    int PDFPageNumber() const { return m_pageCount; }
    // Gives -1 until m_begun is set, which separates "no document yet" from a page count of 0.
    // PDFPageNumber returns the same counter without that distinction.
    int PDFNbPage() const { return m_begun ? m_pageCount : -1; }

    // JPEG images.
    void PDFImage(const QString &path, double x, double y, double &w, double &h, const QString &link = {});
    double PDFImageWidth(const QString &path);
    double PDFImageHeight(const QString &path);

    // Text and cells.
    double PDFGetStringWidth(const QString &text, const QString &fontName, int size) const;
    double PDFTextHeight() const { return m_fontSize * m_unitFactor; }
    // Stores the angle with its sign turned: 90 is kept as -90. Code that reads m_rotation must
    // not negate it a second time.
    void PDFSetRotation(double angle) { m_rotation = -angle; }
    // The position is passed by reference and can be moved by the call, so keep a copy if the
    // starting point is needed again.
    void PDFTextOut(const QString &text, double &x, double &y);
    void PDFSetAlignement(int alignment);
    QString PDFGetAlignement() const;
    void PDFSetBorder(int border);
    QString border() const { return m_border; }
    void PDFSetFill(bool fill) { m_fill = fill; }
    void PDFCell(const QString &text, double x, double y, double w, double h);

    // Lines, shapes, colours, links.
    void PDFSetLineStyle(int style);
    void PDFSetLineWidth(double width) { m_lineWidth = width; }
    void PDFSetDrawMode(int mode);
    void PDFDrawLineHor(double x, double y, double length);
    void PDFDrawLineVer(double x, double y, double length);
    void PDFDrawLine(double x1, double y1, double x2, double y2);
    void PDFDrawRectangle(double x, double y, double width, double height, const QString &link = {});
    // Only the height is a reference here, unlike the rectangle above, so it needs a variable
    // while the width may be a literal.
    void PDFDrawEllipse(double x, double y, double width, double &height, const QString &link = {});
    void PDFDrawPolygon(const QList<double> &points);
    void PDFSetTextColor(const QString &colour) { colourFromText(ColourKind::Text, colour); }
    void PDFSetTextColor(int red, int green, int blue) { colourFromList(ColourKind::Text, red, green, blue); }
    // A single number selects this overload, also when it is an int, since int converts to double
    // but not to QString. Three ints select the red, green, blue form.
    void PDFSetTextColor(double number) { colourFromNumber(ColourKind::Text, number); }
    void PDFSetLineColor(const QString &colour) { colourFromText(ColourKind::Line, colour); }
    void PDFSetLineColor(int red, int green, int blue) { colourFromList(ColourKind::Line, red, green, blue); }
    void PDFSetLineColor(double number) { colourFromNumber(ColourKind::Line, number); }
    void PDFSetDrawColor(const QString &colour) { colourFromText(ColourKind::Border, colour); }
    void PDFSetDrawColor(int red, int green, int blue) {
        colourFromList(ColourKind::Border, red, green, blue);
    }
    void PDFSetDrawColor(double number) { colourFromNumber(ColourKind::Border, number); }
    QString PDFGetTextColor() const { return m_textColourGiven; }
    QString PDFGetLineColor() const { return m_lineColourGiven; }
    // The draw colour is set with ColourKind::Border but read back from the member named for the
    // fill; there is no separate border colour member.
    QString PDFGetDrawColor() const { return m_fillColourGiven; }
    void PDFLink(double x, double y, const QString &text, const QString &target);
    void PDFWatermark(const QString &text);

    // Helpers the file's text is made with.
    static QString PDFFormatNumber(double value, int decimals);
    static QString PDFPadOffset(const QString &text);
    static QByteArray escape(const QString &text);
    static QByteArray toWinAnsi(const QString &text);
    static double roundEven(double v);

private:
    struct ImageRecord {
        int width = 0;
        int height = 0;
        QString colourSpace;
        int bitsPerComponent = 8;
        QByteArray data;
    };
    // One entry of the outline tree. The five relatives start at -1, meaning none, because 0 is a
    // valid position in a list.
    struct Bookmark {
        QString title;
        int level = 0;
        double y = 0;
        int page = 0;
        int first = -1, next = -1, prev = -1, last = -1, parent = -1;
    };
    // The four numbers have no defaults, so give them all when creating an area.
    struct LinkArea {
        double x, y, w, h;
        QString target;
    };
    // One width for each single-byte character code, 0 to 255. The braces set them all to 0, so a
    // code that was never filled in counts as having no width.
    struct FontMetrics {
        std::array<int, 256> widths{};
    };
    void report(const QString &text, const QString &title, bool errorIcon = true);
    void reportError(const QString &routine, int number, const QString &description);
    void invalid(const QString &first, const QString &value, const QString &fallback, const QString &title);

    void addLine(QByteArray &buffer, const QByteArray &line) const;
    // Text is converted with toWinAnsi before it is appended, whereas the QByteArray overload
    // takes bytes as they are. Binary data must use that one, or the conversion would alter it.
    void addLine(QByteArray &buffer, const QString &line) const { addLine(buffer, toWinAnsi(line)); }
    void page(const QString &line) { addLine(m_pageContent, line); }
    void page(const QByteArray &line) { addLine(m_pageContent, line); }
    // Counts up before returning, so the first object is number 1. Object 0 is reserved by the PDF
    // format for the head of the free list, which is why m_offsets leaves entry 0 unused.
    int nextObject() { return ++m_objectCount; }
    void writeChunk(const QByteArray &chunk);
    void writeObject(int number, const QByteArray &body);
    void startStream();
    void endStream();
    void writeDocInfo();
    void writePages(int imageCount);
    void writeResources();
    void writeImage(int n);
    void writePageObject(int k);
    void writeOutlines();
    void writeCatalog();
    void writeXref();

    bool nameTest(const QString &path);
    bool parseJpeg(const QString &path, ImageRecord &record);

    double pageHeight() const;
    // Scales to points. With the default factor of 72 / 2.54, about 28.35, an x of 2 becomes about
    // 56.69.
    QString X(double x) const { return PDFFormatNumber(x * m_unitFactor, 2); }
    // PDF puts the origin at the bottom left, so y is subtracted from the page height, which has
    // to be in points already. On a page 841.89 points high, a y of 2 becomes 841.89 - 56.69,
    // about 785.20.
    QString Y(double y) const { return PDFFormatNumber(pageHeight() - y * m_unitFactor, 2); }
    int fontNumber() const;
    const FontMetrics *metrics(const QString &fontName) const;
    QString underlineLine(bool cell, const QString &text, double x, double y) const;
    void cell2(const QString &text, double x, double y, double w, double h, const QString &link);
    static int countOf(const QString &text, const QString &part);

    QString lineStyle(int style);
    void setColour(ColourKind kind, int r, int g, int b);
    void setColourText(ColourKind kind, const QString &colour);
    QString &given(ColourKind kind);
    void colourFromText(ColourKind kind, const QString &colour);
    void colourFromList(ColourKind kind, int red, int green, int blue);
    void colourFromNumber(ColourKind kind, double number);
    static QString streamColour(int r, int g, int b, ColourKind kind);
    QString shapeColourLines() const;
    QString shapeOperator(bool rectangle) const;
    void setLink(const QString &target, const QString &kind, double x, double y);
    void addLinkArea(double x, double y, double w, double h, const QString &text, const QString &target);
    void drawWatermark();
    void pathPoint(double x, double y, const char *op);

    ImagingMessages m_messages;
    std::function<QDateTime()> m_clock;

    // Fonts: names sorted, so "/F1" is the same on every machine.
    QString m_metricsFolder;
    // Carries the order of the fonts, which m_metrics cannot do because a QHash has no stable
    // order.
    QStringList m_fontNames;
    QHash<QString, FontMetrics> m_metrics;

    // Output.
    QString m_fileName;
    // QSaveFile discards its temporary file if it is destroyed without a commit, so releasing this
    // pointer early drops the document.
    std::unique_ptr<QSaveFile> m_out;
    bool m_writeFailed = false;
    qint64 m_offsetTotal = 0;
    std::vector<qint64> m_offsets; // by object number (entry 0 unused)
    int m_objectCount = 0;
    bool m_begun = false;

    // Pages.
    int m_pageCount = 0;
    int m_formatIndex = 1;
    // The braces list two elements of value 0 each; they are not a count. Entry 1 therefore exists
    // from the start and matches the initial m_formatIndex of 1.
    std::vector<double> m_pageWidths{0, 0}, m_pageHeights{0, 0}; // by format entry (entry 0 unused)
    std::vector<int> m_pageObjects;                              // by page (entry 0 unused)
    QByteArray m_streamBuffer;
    QByteArray m_pageContent;
    int m_pagesObject = 0, m_resourcesObject = 0, m_catalogObject = 0, m_outlineRoot = 0;
    std::vector<int> m_fontObjects;
    std::vector<ImageRecord> m_images;
    std::vector<Bookmark> m_bookmarks;
    QHash<int, QList<LinkArea>> m_links; // by page
    int m_pageLinkCount = 0;

    // Settings.
    double m_unitFactor = 72 / 2.54;
    double m_leftMargin = 0, m_topMargin = 0, m_rightMargin = 0, m_bottomMargin = 0, m_cellMargin = 0;
    double m_currentX = 0, m_currentY = 0;
    QString m_fontName;
    int m_fontSize = 0;
    int m_fontNumber = 0;
    int m_fontCounter = 1;
    bool m_underline = false, m_italic = false, m_bold = false;
    QString m_title, m_author, m_creator, m_keywords, m_subject, m_producer;
    bool m_useThumbs = false, m_useOutlines = false;
    QString m_layoutMode, m_zoomMode;
    int m_viewerPreferences = 0;
    // Needed beside the number, since a 0 in m_viewerPreferences alone cannot tell a given 0 from
    // no value at all.
    bool m_viewerPreferencesSet = false;
    bool m_confirm = false, m_view = false;

    // Drawing state.
    double m_rotation = 0;
    double m_wordSpacing = 0;
    QString m_alignment;
    QString m_border;
    bool m_fill = false;
    QString m_lineDash;
    double m_lineWidth = 0.567;
    QString m_drawMode;
    // These hold ready PDF operators. Lower-case g sets the grey level for filling, which also
    // paints text, and upper-case G the one for strokes; 0 is black.
    QString m_textColour = QStringLiteral("0 g"), m_lineColour = QStringLiteral("0 G"),
            m_fillColour = QStringLiteral("0 g");
    // What the colour getters return, kept apart from the operators above. They start empty
    // although the operators already stand for black.
    QString m_textColourGiven, m_lineColourGiven, m_fillColourGiven;
    double m_lastCellX = 0, m_lastCellY = 0;
    double m_lastImageWidth = 0, m_lastImageHeight = 0;
    QString m_linkText, m_linkKind;
    int m_linkWidth = 0;
    bool m_imageLinkPending = false;
    bool m_watermarkOn = false;
    QString m_watermarkText;
};

} // namespace vlt::imaging
