#pragma once
// A fresh database for a test, made through the real base schema and upgrade
// code, on the backend the test program runs against: SQLite files (the
// default), or the PostgreSQL server named by VELTRONA_TEST_PG ("host=...
// port=... dbname=... user=...") when VELTRONA_TEST_BACKEND is "postgres".
// On the server each database is a new one, copied from a template the
// first call of the program builds; all of them are dropped when it ends.
// A program asked to run on a server that is not given exits with code 77
// (ctest: skipped).

#include "platform/db/Connection.h"

#include <QString>

// The test program runs against the PostgreSQL server.
bool DatabaseDiProvaSuServer();
// For programs that test the server alone: exits with code 77 (skipped)
// when no test server is given.
void RichiediServerDiProva();

// Creates the database (on SQLite the file at path, which must not hold a
// database yet), builds the base tables and runs the whole upgrade without
// showing the update message. Sets nothing global: the caller points
// Stato().ConnessioneDB at c if needed. False (with a warning saying why)
// when any of it fails.
bool CreaDatabaseDiProva(vlt::db::Connection &c, const QString &path);

// An empty database (no tables) on the test backend, opened on c.
bool ApriDatabaseVuotaDiProva(vlt::db::Connection &c, const QString &path);

// What names the open test database for another connection or process, and
// the opening of it.
QString IndirizzoDatabaseDiProva(const vlt::db::Connection &c);
bool ApriDatabaseDiProva(vlt::db::Connection &c, const QString &indirizzo, int busyTimeoutMs = 5000);

// The server's settings from VELTRONA_TEST_PG, for tests of the server road.
vlt::db::ServerAddress ServerDiProva();
