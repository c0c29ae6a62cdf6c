// A rule that reaches up into the app layer (the start-up road).
#include "platform/db/Connection.h"

void Main(vlt::db::Connection &conn);

int main() {
    vlt::db::Connection c;
    Main(c);
    return 0;
}
