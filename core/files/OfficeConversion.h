#pragma once
// Converting word-processor files with the office suite run headless: the
// program reads and fills the bookmarks of .docx files itself, and binary
// .doc and .dot templates go through a .docx copy. The suite is not among the
// program's required packages; without it binary templates stay unfilled.

#include <QString>

// The Debian package that brings the suite's command.
inline const QString kOfficePackage = QStringLiteral("libreoffice-writer-nogui");

// The suite's command, "" when it is not installed.
QString OfficeProgram();

// Converts source into outDir with the suite's target ("docx",
// "doc:MS Word 97" ...): one start of the suite with its own profile in
// profileDir, the file names passed as arguments (never through a shell),
// killed after timeoutMs. Called on the window's thread it runs on a worker
// thread while the window keeps painting. The path of the file made; ""
// (with error) when none was made.
QString ConvertOfficeFile(const QString &source, const QString &target, const QString &outDir,
                          const QString &profileDir, QString *error, int timeoutMs = 120000);
