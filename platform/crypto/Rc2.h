#pragma once
// RC2 block cipher (64-bit blocks, 16-bit word key schedule) with CBC and
// PKCS#5 padding, as the old Windows crypto provider applies it to short texts.

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

namespace vlt::crypto {

class Rc2 {
public:
    static constexpr int kBlock = 8;

    // key: 1 to 128 bytes; effectiveBits: 1 to 1024.
    Rc2(const QByteArray &key, int effectiveBits);

    void encryptBlock(uint8_t block[kBlock]) const;
    void decryptBlock(uint8_t block[kBlock]) const;

    // CBC with PKCS#5 padding: the result is always a whole number of blocks,
    // one more than fits the text.
    QByteArray encryptCbc(const QByteArray &plain, const QByteArray &iv = QByteArray(kBlock, '\0')) const;
    // Empty optional when the length is no whole number of blocks or the
    // padding is wrong (wrong key or damaged text).
    std::optional<QByteArray> decryptCbc(const QByteArray &cipher,
                                         const QByteArray &iv = QByteArray(kBlock, '\0')) const;

private:
    std::array<uint16_t, 64> m_k{};
};

} // namespace vlt::crypto
