#pragma once
// A fresh, current database for a test, made through the real base schema and
// upgrade code, on the backend the test program runs against (TestServer.h).

#include "TestServer.h"
#include "platform/db/Connection.h"

#include <QString>

// Creates the database (on SQLite the file at path, which must not hold a
// database yet), builds the base tables and runs the whole upgrade without
// showing the update message. On the server the first call for each content
// of the machine settings builds a template that later calls copy. Sets
// nothing global: the caller passes c to what it tests. False (with a warning
// saying why) when any of it fails.
bool CreaDatabaseDiProva(vlt::db::Connection &c, const QString &path);
