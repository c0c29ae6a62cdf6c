#pragma once
// Rules behind the register entry's commands, without widgets: which case
// file the entry names, the log viewer's caption, and whether anybody was
// notified of an entry.

#include "platform/db/Connection.h"

#include <QString>

// The case number in the case combo's text "title - number": the last piece
// after " - ", so a title holding " - " still gives the number.
QString NumeroPraticaDaTesto(const QString &testoPratica);

// The log viewer's caption: every "[P]" becomes the number shown, then every
// "[D]" the date.
QString TitoloLogProtocollo(const QString &modello, const QString &numero, const QString &data);

// True when the entry (its key as the panel's box holds it) has a
// notification row; false for a text that is no key, or a failed read.
bool VerificaNotificheProtocollo(vlt::db::Connection &conn, const QString &IDProtocollo);
