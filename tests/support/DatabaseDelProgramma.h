#pragma once
// A test's own fresh database in its own world; tests pass its connection
// to what they test.

#include "TestWorld.h"
#include "platform/db/Connection.h"

struct DatabaseDelProgramma {
    TestWorld w;
    vlt::db::Connection c;
    bool ok = false; // the database was made
    DatabaseDelProgramma();
    ~DatabaseDelProgramma();
    DatabaseDelProgramma(const DatabaseDelProgramma &) = delete;
    DatabaseDelProgramma &operator=(const DatabaseDelProgramma &) = delete;
};
