/*
 * Checks CryptoX from outside: fixed ciphertexts, round trips, failures and the hex conversion.
 * Method, keyword and output form are set on an object before Encrypt or Decrypt; a failing call
 * returns an empty string and leaves its reason in ErrorMsg(). Encrypted() gives the last result
 * of Encrypt, apart from what Decrypt returns. A slot ending in _data supplies the rows for the
 * slot of the same name, which runs once per row with a fresh object.
 */
#include "core/text/CryptoX.h"

#include <QtTest>

namespace {
// The fixed hex in knownCiphertexts_data and errors depends on this keyword, so another value
// breaks those comparisons.
const QString kKeyword = QStringLiteral("qatrenvolusko");
}

class TstCryptoX : public QObject {
    Q_OBJECT
private slots:
    void defaults() {
        CryptoX c;
        QCOMPARE(c.Method(), 1);
        // knownCiphertexts and errors do not call setAsHex, so their expected texts rest on this
        // default.
        QVERIFY(c.AsHex());
        QVERIFY(c.ErrorMsg().isEmpty());
    }

    // MD5 of the keyword, 40-bit key, no salt: the same bytes OpenSSL gives
    // for rc2-40-cbc / rc4-40 with the first five bytes of that MD5.
    void knownCiphertexts_data() {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("hex");
        QTest::newRow("RC2 abc") << 1 << "abc"
                                 << "C879802B188383F6";
        QTest::newRow("RC2 Prova") << 1 << "Prova"
                                   << "C6FD3BA4BDA2E653";
        // The 18 bytes are padded to 24, hence 48 hex digits.
        QTest::newRow("RC2 two blocks") << 1 << "Benvenuto in [[T]]"
                                        << "9D629C0073FEA05068107703744302ECA67A1EB617E0264E";
        // RC4 is a stream cipher and adds no padding: 3 bytes stay 3, written as 6 digits.
        QTest::newRow("RC4 abc") << 2 << "abc"
                                 << "05A535";
    }
    void knownCiphertexts() {
        QFETCH(int, method);
        QFETCH(QString, plain);
        QFETCH(QString, hex);
        CryptoX c;
        c.setKeyword(kKeyword);
        c.setMethod(method);
        QCOMPARE(c.Encrypt(plain), hex);
        QCOMPARE(c.Encrypted(), hex);
        QCOMPARE(c.Decrypt(hex), plain);
        QVERIFY(c.ErrorMsg().isEmpty());
        QCOMPARE(c.Encrypted(), hex); // Decrypt leaves it alone
    }

    void roundTrip_data() {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("asHex");
        QTest::addColumn<QString>("plain");
        const QStringList texts = {"a", "12345678", "Città, perché l'ufficio è chiuso?", QString(300, u'z'),
                                   "  spazi e \"virgolette\"  "};
        // 2 methods, 2 output forms and 5 texts give 20 rows.
        for (int method : {1, 2})
            for (bool asHex : {true, false})
                for (const QString &t : texts)
                    QTest::addRow("m%d %s %s", method, asHex ? "hex" : "raw", qPrintable(t.left(12)))
                        << method << asHex << t;
    }
    void roundTrip() {
        QFETCH(int, method);
        QFETCH(bool, asHex);
        QFETCH(QString, plain);
        CryptoX c;
        c.setKeyword(kKeyword);
        c.setMethod(method);
        c.setAsHex(asHex);
        const QString e = c.Encrypt(plain);
        QVERIFY(!e.isEmpty());
        QVERIFY(e != plain);
        // Lengths count UTF-8 bytes, not characters: an accented letter such as à takes two.
        const qsizetype bytes = plain.toUtf8().size();
        // RC2 pads up to the next multiple of 8 and adds a whole block when the length already is
        // one: 1 byte gives 8, 8 give 16, 300 give 304. RC4 keeps the length.
        const qsizetype cipherBytes = method == 1 ? (bytes / 8 + 1) * 8 : bytes;
        // Raw output has one character for each cipher byte and hex has two, so "12345678" under
        // RC2 gives 16 characters or 32.
        QCOMPARE(e.size(), asHex ? 2 * cipherBytes : cipherBytes);
        QCOMPARE(c.Decrypt(e), plain);
        QVERIFY(c.ErrorMsg().isEmpty());

        CryptoX other; // another keyword never gives the text back
        other.setKeyword(QStringLiteral("altra chiave"));
        other.setMethod(method);
        other.setAsHex(asHex);
        // RC4 has no padding that could reveal a wrong key, so the check asks only for a different
        // text, not for an error.
        QVERIFY(other.Decrypt(e) != plain);
    }

    void errors_data() {
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("encrypt method 3")
            << true << 3 << kKeyword << "abc"
            << "-2147220440: Crypto.Encrypt - Invalid encryption type specified";
        QTest::newRow("decrypt method 0")
            << false << 0 << kKeyword << "05A535"
            << "-2147220440: Crypto.Decrypt - Invalid encryption type specified";
        QTest::newRow("encrypt empty text")
            << true << 1 << kKeyword << ""
            << "-2147220441: Crypto.Encrypt - Both a string and a key are required";
        QTest::newRow("decrypt empty keyword")
            << false << 1 << ""
            << "C879802B188383F6"
            << "-2147220441: Crypto.Decrypt - Both a string and a key are required";
        QTest::newRow("odd hex") << false << 1 << kKeyword << "ABC"
                                 << "-2147220442: Crypo.ConvertStringFromHex - Not a valid hex string";
        // The length is even and 0A would be valid, so it is the lower case that is refused.
        QTest::newRow("lower-case hex")
            << false << 1 << kKeyword << "0a"
            << "-2147220442: Crypto.ConvertStringFromHex - Not a valid hex string";
        QTest::newRow("not hex") << false << 2 << kKeyword << "0G"
                                 << "-2147220442: Crypto.ConvertStringFromHex - Not a valid hex string";
        // 14 digits make 7 bytes, one short of the 8-byte block RC2 needs.
        QTest::newRow("cut block") << false << 1 << kKeyword << "C879802B188383"
                                   << "-2147220443: Crypto.EncryptDecrypt - Could not decrypt data";
        // This is one whole block, so the length passes and the failure comes from the padding
        // found after decryption.
        QTest::newRow("bad padding") << false << 1 << kKeyword << "0000000000000000"
                                     << "-2147220443: Crypto.EncryptDecrypt - Could not decrypt data";
    }
    void errors() {
        QFETCH(bool, encrypt);
        QFETCH(int, method);
        QFETCH(QString, keyword);
        QFETCH(QString, text);
        QFETCH(QString, error);
        CryptoX c;
        c.setMethod(method);
        c.setKeyword(keyword);
        // A known earlier value shows the difference between the two failures: Encrypt clears the
        // stored result, Decrypt leaves it.
        c.setEncrypted(QStringLiteral("prima"));
        const QString result = encrypt ? c.Encrypt(text) : c.Decrypt(text);
        QCOMPARE(result, QString());
        QCOMPARE(c.ErrorMsg(), error);
        QCOMPARE(c.Encrypted(), encrypt ? QString() : QStringLiteral("prima"));
        // The next good call clears the message.
        c.setMethod(1);
        c.setKeyword(kKeyword);
        QCOMPARE(c.Encrypt(QStringLiteral("abc")), QStringLiteral("C879802B188383F6"));
        QVERIFY(c.ErrorMsg().isEmpty());
    }

    void hexConversion() {
        QCOMPARE(CryptoX::ConvertStringToHex(QByteArray::fromHex("000aff7f")), QStringLiteral("000AFF7F"));
        CryptoX c;
        bool ok = false;
        // An empty array is also what a failure returns, so only the flag tells the two apart. It
        // starts false here, so true must come from the call.
        QCOMPARE(c.ConvertStringFromHex(QString(), &ok), QByteArray());
        QVERIFY(ok);
        QVERIFY(c.ErrorMsg().isEmpty());
        QCOMPARE(c.ConvertStringFromHex(QStringLiteral("000AFF7F"), &ok), QByteArray::fromHex("000aff7f"));
        QVERIFY(ok);
        QCOMPARE(c.ConvertStringFromHex(QStringLiteral("0a"), &ok), QByteArray());
        QVERIFY(!ok);
    }
};

QTEST_GUILESS_MAIN(TstCryptoX)
#include "tst_cryptox.moc"
