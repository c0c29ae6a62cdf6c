/*
 * Converts between lists of file paths and the clipboard formats of Linux file managers. DatiFile
 * writes the formats and ClipboardCopyFiles hands them to the clipboard; the two paste functions
 * read them back through FileDaDati, as text, or FileDaDatiGrezzi, as raw bytes. Both readers try
 * the GNOME list first and turn to the plain URL list when it holds no URL, taking the cut mark
 * from the same source as the files.
 */
#include "platform/clipboard/ClipboardFiles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace vlt::clipboard {

namespace {
// The cut mark of KDE's file manager.
const QString kMimeKdeCut = QStringLiteral("application/x-kde-cutselection");
} // namespace

// The caller owns the returned object until it gives it to the clipboard.
QMimeData *DatiFile(const QStringList &paths, bool taglia) {
    auto *d = new QMimeData;
    QList<QUrl> urls;
    QByteArray gnome = taglia ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
    for (const QString &p : paths) {
        if (p.isEmpty())
            continue;
        const QUrl u = QUrl::fromLocalFile(p);
        urls << u;
        // The encoded URL has a line break in a file name as "%0A", so each file stays on one
        // line.
        gnome += '\n' + u.toEncoded();
    }
    d->setUrls(urls);
    d->setData(kMimeGnomeCopiedFiles, gnome);
    if (taglia)
        d->setData(kMimeKdeCut, QByteArrayLiteral("1"));
    return d;
}

QStringList FileDaDati(const QMimeData *data, bool *taglia) {
    if (taglia)
        *taglia = false;
    QStringList files;
    if (!data)
        return files;
    QList<QUrl> urls;
    if (data->hasFormat(kMimeGnomeCopiedFiles)) {
        const QList<QByteArray> lines = data->data(kMimeGnomeCopiedFiles).split('\n');
        for (int i = 1; i < lines.size(); ++i)
            if (!lines[i].trimmed().isEmpty())
                urls << QUrl::fromEncoded(lines[i].trimmed());
        if (taglia && !lines.isEmpty())
            *taglia = lines.first().trimmed() == "cut";
    }
    if (urls.isEmpty()) {
        urls = data->urls();
        // Overwrites what the GNOME list said: a "cut" without any URL does not count for files
        // found elsewhere.
        if (taglia)
            *taglia = data->data(kMimeKdeCut).startsWith('1');
    }
    for (const QUrl &u : urls)
        if (u.isLocalFile() && !u.toLocalFile().isEmpty())
            files << u.toLocalFile();
    if (files.isEmpty() && taglia)
        *taglia = false;
    return files;
}

namespace {

// The path of a local file URL as its bytes; empty for any other URL.
QByteArray percorsoGrezzo(const QByteArray &riga) {
    const QByteArray u = riga.trimmed();
    if (!u.startsWith("file:"))
        return {};
    QByteArray resto = u.mid(5);
    if (resto.startsWith("//")) {
        const qsizetype barra = resto.indexOf('/', 2);
        if (barra < 0)
            return {};
        const QByteArray host = resto.mid(2, barra - 2);
        if (!host.isEmpty() && host.compare("localhost", Qt::CaseInsensitive) != 0)
            return {}; // a file of another computer
        resto = resto.mid(barra);
    }
    // The cut comes before decoding, so a "#" or "?" belonging to the name, written "%23" or
    // "%3F", is kept.
    const qsizetype fine = resto.indexOf('?') >= 0 ? resto.indexOf('?') : resto.indexOf('#');
    if (fine >= 0)
        resto.truncate(fine);
    if (!resto.startsWith('/'))
        return {};
    return QByteArray::fromPercentEncoding(resto);
}

} // namespace

QList<QByteArray> FileDaDatiGrezzi(const QMimeData *data, bool *taglia) {
    if (taglia)
        *taglia = false;
    QList<QByteArray> files;
    if (!data)
        return files;
    QList<QByteArray> righe;
    if (data->hasFormat(kMimeGnomeCopiedFiles)) {
        righe = data->data(kMimeGnomeCopiedFiles).split('\n');
        // The mark must be read before the first line is dropped, as only URLs may remain in the
        // list.
        if (taglia && !righe.isEmpty())
            *taglia = righe.first().trimmed() == "cut";
        if (!righe.isEmpty())
            righe.removeFirst();
    }
    if (righe.isEmpty() || std::all_of(righe.cbegin(), righe.cend(),
                                       [](const QByteArray &r) { return r.trimmed().isEmpty(); })) {
        righe = data->data(QStringLiteral("text/uri-list")).split('\n');
        if (taglia)
            *taglia = data->data(kMimeKdeCut).startsWith('1');
    }
    for (const QByteArray &r : std::as_const(righe)) {
        // Lines of a URL list end in "\r\n"; splitting at "\n" leaves the "\r", which trimmed
        // removes here and in percorsoGrezzo.
        if (r.trimmed().startsWith('#'))
            continue; // a comment line of the list
        const QByteArray p = percorsoGrezzo(r);
        if (!p.isEmpty())
            files << p;
    }
    if (files.isEmpty() && taglia)
        *taglia = false;
    return files;
}

bool ClipboardCopyFiles(const QStringList &paths, bool taglia) {
    QClipboard *c = QGuiApplication::clipboard();
    if (!c)
        return false;
    QMimeData *d = DatiFile(paths, taglia);
    // The clipboard is not touched yet, so a list without usable paths leaves its contents alone.
    // The data was not handed over and has to be deleted here.
    if (d->urls().isEmpty()) {
        delete d;
        return false;
    }
    // setMimeData takes ownership, so d must not be deleted after this.
    c->setMimeData(d);
    return true;
}

int ClipboardPasteFiles(QStringList &files, bool *taglia) {
    QClipboard *c = QGuiApplication::clipboard();
    if (!c)
        return 0;
    bool cut = false;
    const QStringList f = FileDaDati(c->mimeData(), &cut);
    // Returning before either output is written leaves both files and *taglia as the caller had
    // them.
    if (f.isEmpty())
        return 0;
    files = f;
    if (taglia)
        *taglia = cut;
    return int(f.size());
}

int ClipboardPasteFileBytes(QList<QByteArray> &files, bool *taglia) {
    QClipboard *c = QGuiApplication::clipboard();
    if (!c)
        return 0;
    // Read into a local first, because FileDaDatiGrezzi resets its flag at once, which would
    // change the caller's even when no file is found.
    bool cut = false;
    const QList<QByteArray> f = FileDaDatiGrezzi(c->mimeData(), &cut);
    if (f.isEmpty())
        return 0;
    files = f;
    if (taglia)
        *taglia = cut;
    return int(f.size());
}

} // namespace vlt::clipboard
