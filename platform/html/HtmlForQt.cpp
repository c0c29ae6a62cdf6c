/*
 * Strips comment markers from style sheets in one forward pass that alternates stretches copied
 * verbatim with cleaned sheets.
 */
#include "platform/html/HtmlForQt.h"

namespace vlt::html {

QString forTextDocument(const QString &html) {
    const QLatin1StringView open("<style"), close("</style");
    qsizetype start = html.indexOf(open, 0, Qt::CaseInsensitive);
    if (start < 0)
        return html;
    QString out;
    out.reserve(html.size());
    qsizetype copied = 0;
    while (start >= 0) {
        const qsizetype body = html.indexOf(QLatin1Char('>'), start);
        if (body < 0)
            break;
        // An unclosed block runs to the end of the text, and the next search then finds nothing
        // and ends the loop.
        qsizetype end = html.indexOf(close, body, Qt::CaseInsensitive);
        if (end < 0)
            end = html.size();
        out += QStringView(html).mid(copied, body + 1 - copied);
        QString sheet = html.mid(body + 1, end - body - 1);
        out += sheet.remove(QLatin1String("<!--")).remove(QLatin1String("-->"));
        // Stops before the closing tag, so the next verbatim copy brings it along.
        copied = end;
        start = html.indexOf(open, end, Qt::CaseInsensitive);
    }
    out += QStringView(html).mid(copied);
    return out;
}

} // namespace vlt::html
