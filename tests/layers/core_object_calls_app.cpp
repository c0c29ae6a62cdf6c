// A core routine that calls up into the app layer (the start-up road), linked
// the way the build checks core's own objects.
#include "platform/db/Connection.h"

void Main(vlt::db::Connection &conn);

void AvviaDaCore(vlt::db::Connection &c) {
    Main(c);
}
