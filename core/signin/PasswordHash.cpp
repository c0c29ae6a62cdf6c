#include "core/signin/PasswordHash.h"

#include "platform/settings/Settings.h"

#include <sodium.h>

namespace {
bool sodiumReady() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}
} // namespace

QString HashPassword(const QString &password) {
    if (!sodiumReady())
        return {};
    QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Interactive limits keep a sign-in well under a second on a clerk's PC.
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    sodium_memzero(pw.data(), static_cast<size_t>(pw.size()));
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString &stored) { return stored.startsWith(QLatin1String("$argon2id$")); }

bool VerificaHashPassword(const QString &password, const QString &storedHash) {
    if (!sodiumReady() || !IsPasswordHash(storedHash))
        return false;
    QByteArray pw = password.toUtf8();
    QByteArray h = storedHash.toLatin1();
    bool ok = crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
    sodium_memzero(pw.data(), static_cast<size_t>(pw.size()));
    return ok;
}

QString PasswordConsegnaAmministratore() {
    return vlt::settings::machineValue(QStringLiteral("Settings"), QStringLiteral("PasswordConsegna"),
                                       QStringLiteral("admin"));
}
