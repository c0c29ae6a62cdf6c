#pragma once
// Enciphers and deciphers short texts with RC2 (Method 1, the default) or RC4
// (Method 2) under a key made from the MD5 of the Keyword, as the old Windows
// crypto provider did it: no salt, its default 40-bit key length, RC2 in CBC
// mode with a zero IV and PKCS#5 padding. Ciphertext is upper-case hex when
// AsHex is set (the default). This hides texts from casual reading; it is no
// protection.
//
// Texts are enciphered as their UTF-8 bytes; deciphered bytes that are not
// valid UTF-8 are read as Windows-1252. Without AsHex a ciphertext is a text
// of one character per byte.
//
// Failures give the empty text, with ErrorMsg = number, source and message.

#include <QByteArray>
#include <QString>
#include <optional>

class CryptoX {
public:
    enum : int { MethodRC2 = 1, MethodRC4 = 2 };

    QString ErrorMsg() const { return m_errorMsg; }
    void setErrorMsg(const QString &v) { m_errorMsg = v; }
    QString Keyword() const { return m_keyword; }
    void setKeyword(const QString &v) { m_keyword = v; }
    QString Encrypted() const { return m_encrypted; }
    void setEncrypted(const QString &v) { m_encrypted = v; }
    int Method() const { return m_method; }
    void setMethod(int v) { m_method = v; }
    bool AsHex() const { return m_asHex; }
    void setAsHex(bool v) { m_asHex = v; }

    QString Encrypt(const QString &text);
    QString Decrypt(const QString &text);

    // Two upper-case hex digits a byte.
    static QString ConvertStringToHex(const QByteArray &bytes);
    // Refuses an odd length and anything but 0-9 and A-F (sets ErrorMsg).
    QByteArray ConvertStringFromHex(const QString &hex, bool *ok = nullptr);

private:
    bool checkRequest(const QString &text, const char *source);
    std::optional<QByteArray> EncryptDecrypt(const QByteArray &text, bool encrypt);
    void setError(qint32 number, const char *source, const char *message);

    QString m_errorMsg;
    QString m_keyword;
    QString m_encrypted;
    int m_method = MethodRC2;
    bool m_asHex = true;
};
