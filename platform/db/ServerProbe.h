#pragma once
// Tells apart why a PostgreSQL server cannot be used: nothing answers at the
// address, the server turns the connection away, the password is refused or
// missing, or the database does not exist. The SQL driver reports all of them
// as one text, so the probe asks the client library itself.

#include "platform/db/Connection.h"

#include <QString>

namespace vlt::db {

// OpenError::None when a connection with these settings succeeds; else the
// reason, with the server's own text in *serverText (never the password).
OpenError probeServer(const ServerAddress &address, QString *serverText = nullptr);

// The address in a "host=... port=... dbname=... user=..." text (the client
// library's form; other keys and the password are not read).
ServerAddress serverAddressFromText(const QString &text);

// Where the client library looks for passwords: $PGPASSFILE or ~/.pgpass.
QString passwordFilePath();

// Whether a file holding a password may be used: it must be a regular file
// that neither the group nor others may read or write.
enum class SecretFile { Usable, Missing, NotAFile, OpenToOthers, Unreadable };
SecretFile checkSecretFile(const QString &path);

// Reads the password kept alone on the first line of a file that passes
// checkSecretFile; false (with the reason in *state) otherwise.
bool readPasswordFile(const QString &path, QString *password, SecretFile *state = nullptr);

} // namespace vlt::db
