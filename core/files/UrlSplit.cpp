/*
 * Cuts a URL into scheme, host, port, path and query by searching for separators, without decoding
 * or checking the parts.
 */
#include "core/files/UrlSplit.h"

ComponentiURL ScomponiURL(const QString &url) {
    ComponentiURL r;
    QString rest = url;
    const qsizetype sep = rest.indexOf(QLatin1String("://"));
    if (sep >= 0) {
        r.Schema = rest.left(sep);
        rest = rest.mid(sep + 3);
    }
    // Positions from 1, 0 when absent.
    const qsizetype c = rest.indexOf(QLatin1Char(':')) + 1;
    const qsizetype s = rest.indexOf(QLatin1Char('/')) + 1;
    // A colon counts as the port's only before the first slash: "h:80/x" has c = 2 and s = 5, so
    // two characters, "80", are read.
    if (c >= 1 && c < s) {
        r.Host = rest.left(c - 1);
        bool ok = false;
        const short port = rest.mid(c, s - c - 1).toShort(&ok);
        if (ok)
            r.Porta = port;
    } else if (s == 0) {
        r.Host = rest;
        r.Percorso = QStringLiteral("/");
        return r;
    } else {
        r.Host = rest.left(s - 1);
    }
    // Starts at the slash itself, so Percorso keeps it.
    rest = rest.mid(s - 1);
    const qsizetype q = rest.indexOf(QLatin1Char('?'));
    if (q >= 0) {
        r.Percorso = rest.left(q);
        r.Query = rest.mid(q + 1);
    } else {
        r.Percorso = rest;
    }
    return r;
}
