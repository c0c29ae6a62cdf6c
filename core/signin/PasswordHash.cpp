#include "core/signin/PasswordHash.h"

#include "platform/settings/Settings.h"

#include <sodium.h>

#include <atomic>

namespace {
bool sodiumReady() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// Interactive limits keep a sign-in well under a second on a clerk's PC.
std::atomic<unsigned long long> g_opslimit{crypto_pwhash_OPSLIMIT_INTERACTIVE};
std::atomic<size_t> g_memlimit{crypto_pwhash_MEMLIMIT_INTERACTIVE};
} // namespace

PasswordHashCost PasswordHashCost::interactive() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHashCost PasswordHashCost::minimum() {
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

void setPasswordHashCost(PasswordHashCost cost) {
    g_opslimit.store(cost.opslimit);
    g_memlimit.store(cost.memlimit);
}

PasswordHashCost passwordHashCost() {
    return {g_opslimit.load(), g_memlimit.load()};
}

QString HashPassword(const QString &password) {
    if (!sodiumReady())
        return {};
    QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const PasswordHashCost cost = passwordHashCost();
    const bool ok = crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                                      cost.opslimit, cost.memlimit) == 0;
    sodium_memzero(pw.data(), static_cast<size_t>(pw.size()));
    if (!ok)
        return {};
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
