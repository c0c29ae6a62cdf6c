#pragma once
// Routines on e-mail messages kept as files (".eml" messages filed with an
// entry): the date of the "Date:" header and the attachments.

#include <QString>
#include <QStringList>

// Day + "/" + two-digit month + "/" + year from a "Date:" header value such
// as "Wed, 7 Mar 2012 10:15:00 +0100" (the day as written: 7 stays 7). Dates
// in other forms that mail programs write (no weekday, padded day, two-digit
// year) are read by the MIME library and give day/month/year in the header's
// own time zone. An unreadable value gives what the split finds ("//" for a
// value without a comma, a foreign month word as written).
QString ConvertiDataEmail(const QString &value);

// A header's text with its encoded words ("=?utf-8?q?=C3=A0?=") decoded, as a
// mail program shows it; text without them is returned as it is.
QString DecodificaIntestazione(const QString &value);

// The name under which an attachment is saved: its last path component with
// control characters, surrounding blanks and leading dots removed. Empty when
// nothing usable is left.
QString NomeAllegatoSicuro(const QString &name);

// Saves every attachment of the stored message into the folder, which gets a
// trailing "/" when it lacks one (the caller's variable keeps it). Each file
// lands directly inside the folder under its safe name; an existing file is
// never replaced: a free name "name (2).ext", "name (3).ext"... is taken.
// Attachments without a usable name, an unreadable message or an unwritable
// folder are passed over without a message. Returns the paths written.
QStringList EstraiAllegatiEmail(const QString &messagePath, QString &folder);
