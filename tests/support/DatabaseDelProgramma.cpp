#include "DatabaseDelProgramma.h"

#include "TestDatabase.h"
#include "core/startup/RunState.h"

DatabaseDelProgramma::DatabaseDelProgramma() {
    ok = CreaDatabaseDiProva(c, w.file(QStringLiteral("VeltronaDB.sqlite")));
    Stato().ConnessioneDB = &c;
}

DatabaseDelProgramma::~DatabaseDelProgramma() {
    if (Stato().ConnessioneDB == &c)
        Stato().ConnessioneDB = nullptr;
}
