/*
 * Creates the database at a path w gives, keeping success in ok.
 */
#include "DatabaseDelProgramma.h"

#include "TestDatabase.h"

DatabaseDelProgramma::DatabaseDelProgramma() {
    ok = CreaDatabaseDiProva(c, w.file(QStringLiteral("VeltronaDB.sqlite")));
}

DatabaseDelProgramma::~DatabaseDelProgramma() = default;
