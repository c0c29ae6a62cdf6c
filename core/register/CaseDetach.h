#pragma once

#include "platform/db/Connection.h"

#include <QString>

// Takes every register entry out of a case file that is being deleted (their
// IDPratica becomes Null), one operations-log line per entry. The case title
// is the one the case-file window shows. Errors are reported, not raised;
// entries detached before an error stay detached; a closed connection is
// reported like any error.
void DisassociaProtocolliDaPratica(vlt::db::Connection &c, int IDPratica, const QString &titoloPratica);
