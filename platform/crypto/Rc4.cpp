/*
 * Shuffles a 256-byte table by the key, then XORs each data byte with one drawn from the table,
 * which keeps changing as it goes.
 */
#include "platform/crypto/Rc4.h"

#include <array>
#include <cstdint>
#include <utility>

namespace vlt::crypto {

QByteArray rc4(const QByteArray &key, const QByteArray &data) {
    // An empty key would make klen zero and i % klen a division by zero.
    if (key.isEmpty())
        return {};
    std::array<uint8_t, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = uint8_t(i);
    const int klen = int(qMin<qsizetype>(key.size(), 256));
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = uint8_t(j + s[i] + uint8_t(key[i % klen]));
        std::swap(s[i], s[j]);
    }
    QByteArray out(data.size(), Qt::Uninitialized);
    uint8_t a = 0, b = 0;
    for (qsizetype n = 0; n < data.size(); ++n) {
        a = uint8_t(a + 1);
        b = uint8_t(b + s[a]);
        std::swap(s[a], s[b]);
        out[n] = char(uint8_t(data[n]) ^ s[uint8_t(s[a] + s[b])]);
    }
    return out;
}

} // namespace vlt::crypto
