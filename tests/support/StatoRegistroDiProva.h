#pragma once
// What the register's entry side finds in the run state of a test: user 1
// ("admin") signed in with every right, the documents folder inside the test's
// world, empty pending collections, and one numbering for both directions and
// every sector.

#include "TestWorld.h"
#include "platform/db/Connection.h"

bool PreparaStatoRegistro(TestWorld &w, vlt::db::Connection &c);
