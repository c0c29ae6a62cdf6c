/*
 * Paints composed HTML pages onto printer sheets. Each page document is laid out in its own
 * QTextDocument at the view's width, with a page height equal to what one sheet holds at the print
 * scale, and is then drawn slice by slice, one slice per sheet. Sheet carries the geometry from
 * StampaReport to layoutPage: its rectangles are in device pixels, its pageHeight in view pixels.
 * A margin that shows the page count costs a counting pass over the documents before the painting
 * pass. Header and footer codes are expanded again for each printed sheet, because the page number
 * changes.
 */
#include "controls/html-report/ReportPrinter.h"

#include "controls/html-report/ReportComposer.h"
#include "platform/html/HtmlForQt.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <cmath>
#include <memory>

namespace vlt::quorvel {

QString PollicieDaMillimetri(int mm) {
    const double inches = std::round(mm / 25.4 * 100000.0) / 100000.0;
    // The 'g' format drops trailing zeros, so 254 mm gives "10", and QString::number writes "."
    // whatever the locale.
    return QString::number(inches, 'g', 12);
}

// Text goes to the left part until a "&b" moves on. With title "Sales", page 2 of 5, "&w&bPage &p
// of &P" gives "Sales", "Page 2 of 5" and an empty right part. An ampersand that ends the code is
// kept as text.
TestoMargine EspandiCodici(const QString &code, const ContestoPagina &ctx) {
    QString parts[3];
    int part = 0;
    const QLocale locale;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c != QLatin1Char('&') || i + 1 >= code.size()) {
            parts[part] += c;
            continue;
        }
        // Stepping over the code letter here keeps "&&p" as the text "&p": the second ampersand
        // cannot start a code of its own.
        const QChar k = code.at(++i);
        switch (k.unicode()) {
        case 'b':
            // Capped at the right part, so a third "&b" adds to it instead of running past the
            // array.
            part = qMin(part + 1, 2);
            break;
        case 'w':
            parts[part] += ctx.title;
            break;
        case 'u':
            parts[part] += ctx.address;
            break;
        case 'd':
            parts[part] += locale.toString(ctx.when.date(), QLocale::ShortFormat);
            break;
        case 'D':
            parts[part] += locale.toString(ctx.when.date(), QLocale::LongFormat);
            break;
        case 't':
            parts[part] += locale.toString(ctx.when.time(), QLocale::ShortFormat);
            break;
        case 'T':
            parts[part] += ctx.when.time().toString(QStringLiteral("HH:mm:ss"));
            break;
        case 'p':
            parts[part] += QString::number(ctx.page);
            break;
        case 'P':
            parts[part] += QString::number(ctx.pages);
            break;
        case '&':
            parts[part] += QLatin1Char('&');
            break;
        default:
            parts[part] += c;
            parts[part] += k;
            break;
        }
    }
    return {parts[0], parts[1], parts[2]};
}

namespace {

// Reads "0,75" and "0.75" alike; text that is no number, or a negative one, becomes a margin of
// zero.
double inches(const QString &text) {
    bool ok = false;
    const double v = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && v > 0 ? v : 0;
}

struct Sheet {
    QRectF content;     // printable area inside the margins, device pixels
    QRectF top, bottom; // the margin bands
    qreal scale = 1;
    qreal pageHeight = 0; // of one sheet, in view pixels
};

std::unique_ptr<QTextDocument> layoutPage(const QString &html, const Sheet &sheet) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setHtml(vlt::html::forTextDocument(html));
    // The page size sets both the wrapping width and the cuts that pageCount() counts.
    doc->setPageSize(QSizeF(ReportComposer::kLarghezzaVista, sheet.pageHeight));
    return doc;
}

void paintMargin(QPainter &p, const QRectF &band, const TestoMargine &t) {
    if (t.left.isEmpty() && t.centre.isEmpty() && t.right.isEmpty())
        return;
    p.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, t.left);
    p.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter, t.centre);
    p.drawText(band, Qt::AlignRight | Qt::AlignVCenter, t.right);
}

} // namespace

bool StampaReport(QPrinter &printer, const ReportComposer &composer, Contenuto what,
                  const ImpostazioniPagina &setup, QString *error) {
    // Puts the origin at the paper's corner, which fullRectPixels() and the margins below are
    // measured from.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = kStampanteNonAperta;
        return false;
    }
    const QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
    const qreal dpi = printer.resolution();
    const qreal ml = inches(setup.marginLeft) * dpi, mt = inches(setup.marginTop) * dpi;
    const qreal mr = inches(setup.marginRight) * dpi, mb = inches(setup.marginBottom) * dpi;
    Sheet sheet;
    // At least one inch of content is kept however large the margins are, so the scale stays above
    // zero for the division below.
    sheet.content = QRectF(paper.left() + ml, paper.top() + mt, qMax<qreal>(paper.width() - ml - mr, dpi),
                           qMax<qreal>(paper.height() - mt - mb, dpi));
    sheet.top = QRectF(sheet.content.left(), paper.top(), sheet.content.width(), mt);
    sheet.bottom = QRectF(sheet.content.left(), sheet.content.bottom(), sheet.content.width(), mb);
    sheet.scale = sheet.content.width() / ReportComposer::kLarghezzaVista;
    // A content area of 4200 by 6000 pixels gives a scale of 5.198 and a page height of about 1154
    // view pixels.
    sheet.pageHeight = sheet.content.height() / sheet.scale;

    const int first = what == Contenuto::Report ? 1 : composer.pages();
    const int last = composer.pages();
    auto document = [&](int page) {
        return what == Contenuto::Report ? composer.pageDocument(page)
                                         : composer.measuringDocument(composer.corpo());
    };

    // The page count is laid out first only when a margin shows it.
    int total = 0;
    const bool needsTotal =
        setup.header.contains(QLatin1String("&P")) || setup.footer.contains(QLatin1String("&P"));
    QString title;
    // The first page is laid out even when no count is needed, because the title comes from it.
    for (int page = first; page <= last && (needsTotal || page == first); ++page) {
        auto doc = layoutPage(document(page), sheet);
        if (page == first)
            title = doc->metaInformation(QTextDocument::DocumentTitle);
        // An empty document still takes one sheet; the painting pass uses the same minimum, so
        // both passes agree on the numbers.
        total += qMax(1, doc->documentLayout()->pageCount());
    }

    // The printer's range counts sheets, not composed pages; zero means no limit.
    const int fromSheet = printer.fromPage() > 0 ? printer.fromPage() : 1;
    const int toSheet = printer.toPage() > 0 ? printer.toPage() : INT_MAX;
    ContestoPagina ctx;
    ctx.title = title;
    ctx.pages = total;
    ctx.when = QDateTime::currentDateTime();
    QFont marginFont = painter.font();
    marginFont.setPointSizeF(9);

    int sheetNo = 0;
    bool firstSheet = true;
    for (int page = first; page <= last && sheetNo < toSheet; ++page) {
        auto doc = layoutPage(document(page), sheet);
        const int count = qMax(1, doc->documentLayout()->pageCount());
        for (int i = 0; i < count && sheetNo < toSheet; ++i) {
            // Skipped sheets are counted too, so a range starting at 3 prints 3 as its first page
            // number.
            ++sheetNo;
            if (sheetNo < fromSheet)
                continue;
            if (!firstSheet)
                printer.newPage();
            firstSheet = false;
            painter.save();
            painter.translate(sheet.content.topLeft());
            painter.scale(sheet.scale, sheet.scale);
            const QRectF clip(0, i * sheet.pageHeight, ReportComposer::kLarghezzaVista, sheet.pageHeight);
            // Moves slice i to the top of the sheet: for i = 2 and a page height of 1154, view
            // pixels 2308 to 3462 are drawn.
            painter.translate(0, -clip.top());
            doc->drawContents(&painter, clip);
            painter.restore();

            // The restore above dropped the scale, so the margin bands and their font are drawn in
            // device units.
            ctx.page = sheetNo;
            painter.save();
            painter.setFont(marginFont);
            painter.setPen(Qt::black);
            paintMargin(painter, sheet.top, EspandiCodici(setup.header, ctx));
            paintMargin(painter, sheet.bottom, EspandiCodici(setup.footer, ctx));
            painter.restore();
        }
    }
    painter.end();
    return true;
}

} // namespace vlt::quorvel
