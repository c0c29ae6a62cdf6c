#include "platform/clipboard/ClipboardFiles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace vlt::clipboard {

namespace {
// The cut mark of KDE's file manager.
const QString kMimeKdeCut = QStringLiteral("application/x-kde-cutselection");
} // namespace

QMimeData *DatiFile(const QStringList &paths, bool taglia) {
    auto *d = new QMimeData;
    QList<QUrl> urls;
    QByteArray gnome = taglia ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
    for (const QString &p : paths) {
        if (p.isEmpty())
            continue;
        const QUrl u = QUrl::fromLocalFile(p);
        urls << u;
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

bool ClipboardCopyFiles(const QStringList &paths, bool taglia) {
    QClipboard *c = QGuiApplication::clipboard();
    if (!c)
        return false;
    QMimeData *d = DatiFile(paths, taglia);
    if (d->urls().isEmpty()) {
        delete d;
        return false;
    }
    c->setMimeData(d);
    return true;
}

int ClipboardPasteFiles(QStringList &files, bool *taglia) {
    QClipboard *c = QGuiApplication::clipboard();
    if (!c)
        return 0;
    bool cut = false;
    const QStringList f = FileDaDati(c->mimeData(), &cut);
    if (f.isEmpty())
        return 0;
    files = f;
    if (taglia)
        *taglia = cut;
    return int(f.size());
}

} // namespace vlt::clipboard
