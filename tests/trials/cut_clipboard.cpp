// Trials only: owns the clipboard with a file manager's cut of the paths given
// (built by tests/trials/staged_files_wm.sh), until it is stopped.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QByteArray gnome = "cut", uris;
    for (int i = 1; i < argc; ++i) {
        const QByteArray u = "file://" + QByteArray(argv[i]).toPercentEncoding("/");
        gnome += "\n" + u;
        uris += u + "\r\n";
    }
    auto *d = new QMimeData;
    d->setData("x-special/gnome-copied-files", gnome);
    d->setData("text/uri-list", uris);
    d->setData("application/x-kde-cutselection", "1");
    QGuiApplication::clipboard()->setMimeData(d);
    return app.exec();
}
