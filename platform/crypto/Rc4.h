#pragma once
// RC4 stream cipher: enciphering and deciphering are the same operation.

#include <QByteArray>

namespace vlt::crypto {

// key: 1 to 256 bytes.
QByteArray rc4(const QByteArray &key, const QByteArray &data);

} // namespace vlt::crypto
