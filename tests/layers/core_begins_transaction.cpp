// Only the queued writer opens a transaction: a routine that begins one on
// the connection itself does not build.
#include "platform/db/Connection.h"

int main() {
    vlt::db::Connection c;
    return c.beginImmediate() ? 0 : 1;
}
