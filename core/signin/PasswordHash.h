#pragma once
// Passwords are kept as salted slow hashes (Argon2id through libsodium) and
// compared in constant time; no password is stored in the clear.

#include <QString>

#include <cstddef>

// The work a new hash costs (Argon2id passes and memory). Every hash verifies
// whatever it cost, since the hash carries its own parameters.
struct PasswordHashCost {
    unsigned long long opslimit;
    size_t memlimit;
    static PasswordHashCost interactive(); // the default
    static PasswordHashCost minimum();     // for test fixtures only
};
// Process-wide cost of the hashes made from now on.
void setPasswordHashCost(PasswordHashCost cost);
PasswordHashCost passwordHashCost();

// The encoded hash of a password ("$argon2id$..."); empty on failure.
QString HashPassword(const QString &password);
// True when the stored text is one of our hashes (not a password kept in the
// clear by an older database).
bool IsPasswordHash(const QString &stored);
// True when the password matches the stored hash.
bool VerificaHashPassword(const QString &password, const QString &storedHash);
// True when the stored hash was made at another cost than today's (the
// delivery hash keeps its own): the next sign-in stores it anew.
bool HashDaRifare(const QString &storedHash);

// The hash of the delivery password, with a fixed salt that marks it as such
// (see IsHashPasswordConsegna); verified like any other hash.
QString HashPasswordConsegna(const QString &password);
// True when the stored text is a hash made by HashPasswordConsegna: the
// account still has its delivery password. No hashing is done.
bool IsHashPasswordConsegna(const QString &stored);

// The password the built-in administrator account is delivered with: a
// machine setting ("Settings", "PasswordConsegna"), five lower-case letters
// by default. An empty or blank setting means the default (said once in the
// log).
QString PasswordConsegnaAmministratore();
