#pragma once

#include "core/database/LetturaValore.h"
#include "platform/db/Connection.h"

#include <QString>

// Takes every register entry out of a case file that is being deleted (their
// IDPratica becomes Null), one operations-log line per entry. The case title
// is the one the case-file window shows. False on failure: without guasto it
// is reported here (entries detached before it stay detached, a missing log
// row is reported and passed over); with guasto, for a caller holding the
// write lock, nothing is shown and a log row that fails fails it too.
bool DisassociaProtocolliDaPratica(vlt::db::Connection &c, int IDPratica, const QString &titoloPratica,
                                   GuastoDB *guasto = nullptr);
