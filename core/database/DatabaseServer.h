#pragma once
// The office's shared database on a PostgreSQL server: the address from the
// machine settings with the password from a file only its owner can read (or
// ~/.pgpass), the opening at start, and the connection test of the settings
// window, each failure with its own message.

#include "core/startup/RegistrySettings.h"
#include "platform/db/Connection.h"

#include <QString>

// "host:port/database", as the messages name the database.
QString DescrizioneServer(const ImpostazioniDataBase &impostazioni);

// The address to connect to. The password comes from the settings' password
// file, or is left to the client library's ~/.pgpass; false (with the text to
// show) when that file is missing or others may read it, or when host,
// database or user are not given.
bool IndirizzoServer(const ImpostazioniDataBase &impostazioni, vlt::db::ServerAddress *indirizzo,
                     QString *messaggio = nullptr);

// The text shown for a failed opening of the server's database; the server's
// own text follows where it says more.
QString MessaggioAperturaServer(vlt::db::OpenError e, const ImpostazioniDataBase &impostazioni,
                                const QString &testoServer = {});

// Opens the server's database for the run. creaSeVuoto: a database with no
// tables receives the base schema (once, whichever computer comes first).
// Fails when the server cannot be used or the database belongs to another
// program (NotADatabase, nothing touched); *messaggio then holds the text.
vlt::db::OpenError ApriDatabaseServer(vlt::db::Connection &c, const ImpostazioniDataBase &impostazioni,
                                      QString *messaggio = nullptr, bool creaSeVuoto = true);

// The connection test of the settings window: connects, looks at the
// database and disconnects, changing nothing.
enum class EsitoProvaServer { Pronto, Vuoto, Errore };
EsitoProvaServer ProvaConnessioneServer(const ImpostazioniDataBase &impostazioni, QString *messaggio);
