/*
 * Makes and checks Argon2id password hashes with libsodium, in the text form that carries its own
 * cost and salt. HashPassword serves ordinary passwords; HashPasswordConsegna makes the same form
 * with a fixed salt, by which the delivery password is recognised later. New hashes and the rehash
 * check share one adjustable cost, while verification reads the cost from the stored text. Each
 * function that calls into libsodium's hashing first makes sure the library is initialised.
 */
#include "core/signin/PasswordHash.h"

#include "platform/settings/Settings.h"

#include <sodium.h>

#include <atomic>

namespace {
bool sodiumReady() {
    // sodium_init returns 1 when the library was already initialised, so only a negative value is
    // a failure. The static keeps the first outcome, a failure included, for the whole run.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// Two passes over 19 MiB, the usual floor for Argon2id: the check is the
// largest part of a sign-in, and 64 MiB took 170-600 ms on an office PC.
constexpr unsigned long long kOpsInterattivo = 2;
constexpr size_t kMemInterattivo = size_t(19) * 1024 * 1024;
std::atomic<unsigned long long> g_opslimit{kOpsInterattivo};
std::atomic<size_t> g_memlimit{kMemInterattivo};
} // namespace

PasswordHashCost PasswordHashCost::interactive() {
    return {kOpsInterattivo, kMemInterattivo};
}

PasswordHashCost PasswordHashCost::minimum() {
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

// Affects hashes made from now on and what HashDaRifare calls outdated. Stored hashes still
// verify, since each names its own cost.
void setPasswordHashCost(PasswordHashCost cost) {
    g_opslimit.store(cost.opslimit);
    g_memlimit.store(cost.memlimit);
}

PasswordHashCost passwordHashCost() {
    return {g_opslimit.load(), g_memlimit.load()};
}

// The salt is drawn anew at each call, so one password gives a different text every time: compare
// with VerificaHashPassword, never with ==. An empty result means failure and must not be stored.
QString HashPassword(const QString &password) {
    if (!sodiumReady())
        return {};
    QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const PasswordHashCost cost = passwordHashCost();
    const bool ok = crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                                      cost.opslimit, cost.memlimit) == 0;
    // Wiped before the result is tested, so the failure path clears this copy too. The caller's
    // QString is not touched.
    sodium_memzero(pw.data(), static_cast<size_t>(pw.size()));
    if (!ok)
        return {};
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString &stored) {
    return stored.startsWith(QLatin1String("$argon2id$"));
}

// A password stored in clear gives false here even when it matches; the caller has to tell the two
// kinds apart first.
bool VerificaHashPassword(const QString &password, const QString &storedHash) {
    if (!sodiumReady() || !IsPasswordHash(storedHash))
        return false;
    QByteArray pw = password.toUtf8();
    QByteArray h = storedHash.toLatin1();
    bool ok = crypto_pwhash_str_verify(h.constData(), pw.constData(),
                                       static_cast<unsigned long long>(pw.size())) == 0;
    sodium_memzero(pw.data(), static_cast<size_t>(pw.size()));
    return ok;
}

bool HashDaRifare(const QString &storedHash) {
    // The delivery hash is exempt whatever its cost: hashing it again through HashPassword would
    // give it a random salt and lose the mark.
    if (!sodiumReady() || !IsPasswordHash(storedHash) || IsHashPasswordConsegna(storedHash))
        return false;
    const QByteArray h = storedHash.toLatin1();
    const PasswordHashCost cost = passwordHashCost();
    return crypto_pwhash_str_needs_rehash(h.constData(), cost.opslimit, cost.memlimit) != 0;
}

namespace {
// Salt of the delivery password's hash: it marks the hash, so that telling
// whether the administrator still has it needs no hashing. The password is
// shown in the login window anyway; its salt guards nothing.
constexpr char kSaleConsegna[] = "VeltronaConsegna";
// The minus 1 leaves out the terminating zero: the salt is the 16 characters alone. Another text
// would leave delivery hashes already stored unrecognised.
static_assert(sizeof kSaleConsegna - 1 == crypto_pwhash_SALTBYTES);

QByteArray base64SenzaPadding(const unsigned char *data, size_t size) {
    QByteArray out(int(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)), '\0');
    sodium_bin2base64(out.data(), size_t(out.size()), data, size, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    // The encoded length counts a terminating zero, which has to go before the text is joined into
    // a hash.
    out.truncate(int(qstrlen(out.constData())));
    return out;
}

QString saleConsegnaCodificato() {
    return QString::fromLatin1(
        base64SenzaPadding(reinterpret_cast<const unsigned char *>(kSaleConsegna), crypto_pwhash_SALTBYTES));
}
} // namespace

// Builds by hand what crypto_pwhash_str would write, because that function accepts no salt from
// outside. Memory is given in bytes but written in KiB: 19 MiB is 19922944 bytes and appears as
// m=19456, with t=2 for the passes.
QString HashPasswordConsegna(const QString &password) {
    if (!sodiumReady())
        return {};
    QByteArray pw = password.toUtf8();
    unsigned char hash[32];
    const PasswordHashCost cost = passwordHashCost();
    const unsigned long long ops = cost.opslimit;
    const size_t mem = cost.memlimit;
    const bool ok =
        crypto_pwhash(hash, sizeof hash, pw.constData(), static_cast<unsigned long long>(pw.size()),
                      reinterpret_cast<const unsigned char *>(kSaleConsegna), ops, mem,
                      crypto_pwhash_ALG_ARGON2ID13) == 0;
    sodium_memzero(pw.data(), static_cast<size_t>(pw.size()));
    if (!ok)
        return {};
    // The encoded form libsodium writes and reads back.
    return QStringLiteral("$argon2id$v=19$m=%1,t=%2,p=1$%3$%4")
        .arg(mem / 1024)
        .arg(ops)
        .arg(saleConsegnaCodificato(), QString::fromLatin1(base64SenzaPadding(hash, sizeof hash)));
}

bool IsHashPasswordConsegna(const QString &stored) {
    // The text starts with "$", so part 0 is empty, 1 is the algorithm, 2 the version, 3 the cost
    // and 4 the salt. Only the salt is compared, so the mark holds at any cost.
    return IsPasswordHash(stored) && stored.section(QLatin1Char('$'), 4, 4) == saleConsegnaCodificato();
}

QString PasswordConsegnaAmministratore() {
    static const QString kPredefinita = QStringLiteral("admin");
    const QString v = vlt::settings::machineValue(QStringLiteral("Settings"),
                                                  QStringLiteral("PasswordConsegna"), kPredefinita);
    // A password of blanks could never be typed at sign-in.
    if (v.trimmed().isEmpty()) {
        qWarning("Settings/PasswordConsegna is empty in %s: the default delivery password is used",
                 qPrintable(vlt::settings::machineFile()));
        return kPredefinita;
    }
    // Returned untrimmed: blanks around the configured password belong to it.
    return v;
}
