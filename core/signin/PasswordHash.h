#pragma once
// Passwords are kept as salted slow hashes (Argon2id through libsodium) and
// compared in constant time; no password is stored in the clear.

#include <QString>

// The encoded hash of a password ("$argon2id$..."); empty on failure.
QString HashPassword(const QString &password);
// True when the stored text is one of our hashes (not a password kept in the
// clear by an older database).
bool IsPasswordHash(const QString &stored);
// True when the password matches the stored hash.
bool VerificaHashPassword(const QString &password, const QString &storedHash);

// The password the built-in administrator account is delivered with: a
// machine setting ("Settings", "PasswordConsegna"), five lower-case letters
// by default.
QString PasswordConsegnaAmministratore();
