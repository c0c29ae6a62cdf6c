#pragma once
// The contact search by free text: the typed text found anywhere in a
// contact's name, town, addresses, codes, telephones, web site and notes, or
// in the position, name, telephones and e-mail of one of its referents.

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QString>

// The rows of the search, one a contact in name order: IDContatto, then the
// shown columns "Cliente" (surname or organisation name, a blank, first
// name), "Indirizzo", "Comune", "Frazione", "CAP", "Provincia", "Nazione",
// "Email", "Fax". The text is trimmed and taken literally ("%" and "_" too),
// without letter case; an empty text lists every contact. A closed recordset
// on failure (ok false).
vlt::db::Recordset CercaContatti(vlt::db::Connection &conn, const QString &testo, bool *ok = nullptr);

// The text as a LIKE pattern that finds it anywhere, with "\" as the escape.
QString ModelloContiene(const QString &testo);
