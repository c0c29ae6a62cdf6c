#pragma once
// Outside tools over a printed PDF: run a command, and read a checked PDF's
// page count and text.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Runs a program and returns what it wrote; *codice is its exit code, -1 when
// it crashed or did not end within a minute.
inline QString esegui(const QString &programma, const QStringList &argomenti, int *codice = nullptr) {
    QProcess p;
    p.start(programma, argomenti);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        if (codice)
            *codice = -1;
        return {};
    }
    if (codice)
        *codice = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A PDF that passes qpdf --check: its page count, and its text with the lines
// joined and the fi/fl ligatures spelt out; empty when the check fails.
struct PdfLetto {
    int pagine = 0;
    QString testo;
};

inline PdfLetto pdfControllato(const QString &path) {
    PdfLetto r;
    int codice = -1;
    esegui(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &codice);
    if (codice != 0)
        return r;
    const QString info = esegui(QStringLiteral("pdfinfo"), {path});
    r.pagine = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    r.testo = esegui(QStringLiteral("pdftotext"), {path, QStringLiteral("-")})
                  .replace(QChar(0xFB01), QStringLiteral("fi"))
                  .replace(QChar(0xFB02), QStringLiteral("fl"))
                  .simplified();
    return r;
}
