#pragma once
// Text a window writes without the record bar, checked before the database
// sees it, by the bar's rules: within its column's length (SQLite keeps no
// length, the server refuses the statement) and free of control characters.

#include "platform/db/Connection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

// The length of each text column of tabella that has one, by the column's
// name in lower case.
QHash<QString, int> LunghezzeColonne(vlt::db::Connection &conn, const QString &tabella);

// The message for the first value that does not fit its column (texts
// "AG16" ... "AG18", or "AG16" and "DE06"), naming the column; empty when
// every value fits. Values that are not text pass.
QString TestoNonAdattoAllaColonna(vlt::db::Connection &conn, const QString &tabella,
                                  const QList<std::pair<QString, QVariant>> &valori);
