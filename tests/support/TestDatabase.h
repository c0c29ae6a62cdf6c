#pragma once
// A fresh, current database for a test, made through the real base schema and
// upgrade code, on the backend the test program runs against (TestServer.h).

#include "TestServer.h"
#include "core/signin/PasswordHash.h"
#include "platform/db/Connection.h"

#include <QString>

// Creates the SQLite file at path (which must not hold a database yet), with
// the base tables and the whole upgrade run without showing the update
// message, and opens c on it. The first database of a test program is built
// so, in a folder of the program's own, with no connection left open on it;
// later ones are file copies of it, as long as the machine settings (which
// the build reads) are the same. Within a run of the suite the first
// program's is copied by the others too (CartellaModelliDellaCorsa). On
// the test server (TestServer.h) path is not used: the copies are new
// databases made from a built one (CREATE DATABASE ... TEMPLATE). A copy
// does not repeat what the upgrade does outside the database (the
// documents' Dossiers folder, forgetting a saved list layout): tests of
// those run the upgrade themselves.
// Passwords are hashed at the lowest cost meanwhile; they verify all the same.
// Sets nothing global: the caller passes c to what it tests. False (with a
// warning saying why) when any of it fails.
bool CreaDatabaseDiProva(vlt::db::Connection &c, const QString &path);

// Hashes made while it lives cost the least: for fixtures, never for the
// sign-in tests' own passwords.
class CostoHashMinimo {
public:
    CostoHashMinimo() : m_previous(passwordHashCost()) { setPasswordHashCost(PasswordHashCost::minimum()); }
    ~CostoHashMinimo() { setPasswordHashCost(m_previous); }
    CostoHashMinimo(const CostoHashMinimo &) = delete;
    CostoHashMinimo &operator=(const CostoHashMinimo &) = delete;

private:
    PasswordHashCost m_previous;
};
