// vlt-lngcipher: makes enciphered language values and files that the program
// reads back, with the keyword of this computer's settings.
//
//   vlt-lngcipher value TEXT          prints the enciphered form of TEXT
//   vlt-lngcipher file INPUT OUTPUT   writes INPUT's texts enciphered to OUTPUT

#include "core/text/Language.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

namespace {

int usage(QTextStream &err) {
    err << "usage: vlt-lngcipher value TEXT\n"
           "       vlt-lngcipher file INPUT.lng OUTPUT.lng\n";
    return 2;
}

int cipherFile(const QString &inPath, const QString &outPath, QTextStream &out, QTextStream &err) {
    QFile in(inPath);
    if (!in.open(QIODevice::ReadOnly)) {
        err << "vlt-lngcipher: cannot read " << inPath << ": " << in.errorString() << '\n';
        return 1;
    }
    const QByteArray content = in.readAll();
    in.close();
    QByteArray result;
    QString why;
    if (!CifraFileLingua(content, ChiaveFileLingua(), &result, &why)) {
        err << "vlt-lngcipher: " << inPath << ": " << why << '\n';
        return 1;
    }
    // Written aside and renamed, so a failure never leaves half a file.
    QSaveFile save(outPath);
    if (!save.open(QIODevice::WriteOnly) || save.write(result) != result.size() || !save.commit()) {
        err << "vlt-lngcipher: cannot write " << outPath << ": " << save.errorString() << '\n';
        return 1;
    }
    out << "written " << outPath << " (" << result.size() << " bytes)\n";
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("value")) {
        const QString enciphered = CifraValoreLingua(args[1], ChiaveFileLingua());
        if (enciphered.isEmpty()) {
            err << "vlt-lngcipher: nothing to encipher (empty text or empty keyword setting)\n";
            return 1;
        }
        out << enciphered << '\n';
        return 0;
    }
    if (args.size() == 3 && args[0] == QLatin1String("file"))
        return cipherFile(args[1], args[2], out, err);
    return usage(err);
}
