/*
 * Turns a text and a keyword into ciphertext and back. Encrypt and Decrypt clear the last error,
 * have checkRequest refuse an unknown method or an empty input, and hand bytes to EncryptDecrypt,
 * which makes the key and picks the cipher. The step that fails sets m_errorMsg itself and returns
 * an empty or false result, so the callers above it only pass the failure on.
 */
#include "core/text/CryptoX.h"

#include "platform/crypto/Rc2.h"
#include "platform/crypto/Rc4.h"
#include "platform/lang/AnsiText.h"

#include <QCryptographicHash>

namespace {
// The old provider's default key length for both ciphers: 40 bits, taken
// from the start of the MD5 when no salt is asked for.
constexpr int kKeyBytes = 5;
constexpr int kRc2EffectiveBits = 40;
} // namespace

// An empty text given to Encrypt yields "-2147220441: Crypto.Encrypt - Both a string and a key are
// required".
void CryptoX::setError(qint32 number, const char *source, const char *message) {
    m_errorMsg = QString::number(number) + QLatin1String(source) + QLatin1String(message);
}

bool CryptoX::checkRequest(const QString &text, const char *source) {
    if (m_method != MethodRC2 && m_method != MethodRC4) {
        setError(-2147220440, source, "Invalid encryption type specified");
        return false;
    }
    if (text.isEmpty() || m_keyword.isEmpty()) {
        setError(-2147220441, source, "Both a string and a key are required");
        return false;
    }
    return true;
}

QString CryptoX::Encrypt(const QString &text) {
    m_errorMsg.clear();
    m_encrypted.clear();
    if (!checkRequest(text, ": Crypto.Encrypt - "))
        return {};
    const auto out = EncryptDecrypt(text.toUtf8(), true);
    if (!out)
        return {};
    // Latin-1 maps each byte to the character of the same code, so toLatin1 in Decrypt gets the
    // same bytes back.
    m_encrypted = m_asHex ? ConvertStringToHex(*out) : QString::fromLatin1(*out);
    return m_encrypted;
}

QString CryptoX::Decrypt(const QString &text) {
    m_errorMsg.clear();
    if (!checkRequest(text, ": Crypto.Decrypt - "))
        return {};
    QByteArray bytes;
    if (m_asHex) {
        bool ok = false;
        bytes = ConvertStringFromHex(text, &ok);
        if (!ok)
            return {};
    } else {
        bytes = text.toLatin1();
    }
    const auto out = EncryptDecrypt(bytes, false);
    if (!out)
        return {};
    return vlt::lang::fromUtf8OrAnsi(*out);
}

std::optional<QByteArray> CryptoX::EncryptDecrypt(const QByteArray &text, bool encrypt) {
    const QByteArray key =
        QCryptographicHash::hash(m_keyword.toUtf8(), QCryptographicHash::Md5).left(kKeyBytes);
    // RC4 is its own inverse, so the direction does not matter here. A wrong keyword gives garbled
    // bytes, not an error.
    if (m_method == MethodRC4)
        return vlt::crypto::rc4(key, text);
    const vlt::crypto::Rc2 rc2(key, kRc2EffectiveBits);
    if (encrypt)
        return rc2.encryptCbc(text);
    auto plain = rc2.decryptCbc(text);
    if (!plain)
        setError(-2147220443, ": Crypto.EncryptDecrypt - ", "Could not decrypt data");
    return plain;
}

QString CryptoX::ConvertStringToHex(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray CryptoX::ConvertStringFromHex(const QString &hex, bool *ok) {
    if (ok)
        *ok = false;
    // QByteArray::fromHex skips characters it does not know, so a damaged text has to be refused
    // before it gets there.
    if (hex.size() % 2 != 0) {
        setError(-2147220442, ": Crypo.ConvertStringFromHex - ", "Not a valid hex string");
        return {};
    }
    for (const QChar c : hex) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) {
            setError(-2147220442, ": Crypto.ConvertStringFromHex - ", "Not a valid hex string");
            return {};
        }
    }
    if (ok)
        *ok = true;
    return QByteArray::fromHex(hex.toLatin1());
}
