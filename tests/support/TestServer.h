#pragma once
// The backend a test program runs against: SQLite files (the default), or
// the PostgreSQL server named by VELTRONA_TEST_PG ("host=... port=...
// dbname=... user=...") when VELTRONA_TEST_BACKEND is "postgres". On the
// server each test database is a new one; all of them are dropped when the
// program ends. A program asked to run on a server that is not given exits
// with code 77 (ctest: skipped).

#include "platform/db/Connection.h"

#include <QString>

#include <functional>

// The test program runs against the PostgreSQL server.
bool DatabaseDiProvaSuServer();
// For programs that test the server alone: exits with code 77 (skipped)
// when no test server is given.
void RichiediServerDiProva();
// The server's settings from VELTRONA_TEST_PG.
vlt::db::ServerAddress ServerDiProva();

// A new database on the test server, a copy of modello when given; its name,
// or "" on failure (with a warning).
QString NuovoDatabaseSulServer(const QString &modello = {});
bool ApriDatabaseSulServer(vlt::db::Connection &c, const QString &nome, int busyTimeoutMs = 5000);

// An empty database (no tables) on the test backend, opened on c; on SQLite
// the file at path.
bool ApriDatabaseVuotaDiProva(vlt::db::Connection &c, const QString &path);

// What names the open test database for another connection or process, and
// the opening of it.
QString IndirizzoDatabaseDiProva(const vlt::db::Connection &c);
bool ApriDatabaseDiProva(vlt::db::Connection &c, const QString &indirizzo, int busyTimeoutMs = 5000);

// The server's snapshot of its transactions (empty on a file), and whether
// between two of them exactly `n` transactions ended anywhere on the server
// and none of those in progress at the first (always true on a file). A test that relies on
// nothing else being written meanwhile tells a busy shared server from a
// fault by it.
QString IstantaneaDiProva(vlt::db::Connection &c);
bool SoloTransazioniConcluse(const QString &prima, const QString &dopo, int n);

// c loses its session as a program in use may: on the server it is ended
// from another connection (pg_terminate_backend), as a restart or a dropped
// network would; an SQLite file's connection is closed.
bool PerdiSessioneDiProva(vlt::db::Connection &c);
// The server turns new sessions of c's database away (rifiuta) or lets them
// in again; the sessions already open stay.
bool RifiutaSessioniDiProva(const vlt::db::Connection &c, bool rifiuta);

// A run of the whole suite (ctest) shares one folder between its programs
// (VELTRONA_TEST_MODELS, made empty by the run's first test and removed by
// its last, tests/core/test_run_models.cpp): a database built once is
// copied by every later program. Empty when the program runs on its own.
QString CartellaModelliDellaCorsa();
// A new, empty database on the test server that outlives this program (the
// run's last test drops it), named after the run and `nome`; "" when there
// is no run's folder or it cannot be made.
QString DatabaseDellaCorsaSulServer(const QString &nome);
// The prefix of the run's databases on the server, read from its folder.
QString PrefissoDellaCorsa(const QString &cartella);

// A copy of the database `ricetta` builds on an open, empty one, opened on c
// (on SQLite the file at path, which must not exist yet): built once per
// program, or once per run of the suite, for each `chiave` (lower-case
// letters and digits) and machine settings, so a recipe must make the same
// database whoever calls it; what it does outside the database is done once.
// The copies are made with no connection open on the built one.
bool ApriCopiaDiProva(vlt::db::Connection &c, const QString &path, const QString &chiave,
                      const std::function<bool(vlt::db::Connection &)> &ricetta);
