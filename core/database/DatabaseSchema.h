#pragma once
// The base database: the tables, view and rows a new database starts from.
// The schema upgrade (SchemaUpgrade.h) then brings it to the current layout
// like any older file. Also the opening of the database file at start, with
// a clear message for a file that cannot serve.

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

// Name of the database file in the database folder.
inline const QString kNomeFileDatabase = QStringLiteral("VeltronaDB.sqlite");

// Creates the base tables, the view NomeCognomeContatti, the built-in
// administrator (IDUtente 1, delivery password stored only as a hash) and the
// reference rows, in one transaction: on failure nothing is left and *error
// tells why. A database that holds tables once the writer lock is taken
// (another computer made it meanwhile) is left as it is, with false.
bool CreaDatabaseBase(vlt::db::Connection &c, QString *error = nullptr);
// The same inside a write transaction the caller holds on an empty database,
// which commits or rolls back the whole of its work.
bool CreaTabelleBase(vlt::db::Connection &c, QString *error = nullptr);

// Opens the database file at path for the run. creaSeMancante: a missing (or
// empty) file becomes a new base database. Fails, changing nothing, when the
// file is missing, is not a database of the program, is read-only or is held
// locked by another program beyond attesaMs; *messaggio then holds the text to
// show (from the language files, file name in it).
vlt::db::OpenError ApriDatabase(vlt::db::Connection &c, const QString &path, QString *messaggio = nullptr,
                                bool creaSeMancante = false, int attesaMs = 5000);

// True when the tables (names in any case) include every base table.
bool HaTabelleBase(const QStringList &tabelle);

// The text shown for a failed opening of the file at path.
QString MessaggioAperturaDatabase(vlt::db::OpenError e, const QString &path);

// One column definition in the type words of the upgrade statements
// ("Name Text(50) NULL", "Id Integer NULL PRIMARY KEY",
// "IDSettore Integer NULL CONSTRAINT linksto REFERENCES Settori (IDSettore)
// ON UPDATE CASCADE") written in the dialect; *nome receives the column name.
// Empty when the definition cannot be read.
QString DefinizioneColonnaSql(const QString &definizione, vlt::db::Dialect d, QString *nome = nullptr);
