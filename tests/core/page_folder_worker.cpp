// A second program of the same user that scans: page_folder_worker <base>
// claims a page folder, puts one page in it, prints the folder and holds it
// until its standard input closes (or it is killed, as a crash).
#include "core/scanning/PageFolderClaim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    vlt::scanning::PageFolderClaim claim(QString::fromLocal8Bit(argv[1]));
    if (claim.folder().isEmpty())
        return 1;
    QDir().mkpath(claim.folder());
    QFile page(QDir(claim.folder()).filePath(QStringLiteral("0.jpg")));
    if (!page.open(QIODevice::WriteOnly) || page.write("worker page") < 0)
        return 1;
    page.close();
    std::printf("%s\n", qPrintable(claim.folder()));
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return 0;
}
