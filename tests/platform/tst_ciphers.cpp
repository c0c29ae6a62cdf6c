/*
 * Checks the RC2 and RC4 routines against known results and then turns each result back into its
 * plaintext. RC2 is tried on single blocks with varied key lengths and in CBC mode with padding,
 * including input that must be refused; RC4 on short texts and on its bare keystream. Expected
 * values are written in hex, so results are converted before they are compared.
 */
#include "platform/crypto/Rc2.h"
#include "platform/crypto/Rc4.h"

#include <QtTest>

using vlt::crypto::Rc2;

class TstCiphers : public QObject {
    Q_OBJECT
private slots:
    // Published RC2 vectors (single blocks, varied key and effective lengths).
    void rc2Vectors_data() {
        // Key, plain and cipher are hex text; bits is the effective key length, which is separate
        // from the number of key bytes.
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        QTest::newRow("zero key, 63 bits")
            << QByteArray("0000000000000000") << 63 << QByteArray("0000000000000000")
            << QByteArray("ebb773f993278eff");
        QTest::newRow("ff key") << QByteArray("ffffffffffffffff") << 64 << QByteArray("ffffffffffffffff")
                                << QByteArray("278b27e42e2f0d49");
        QTest::newRow("30 key") << QByteArray("3000000000000000") << 64 << QByteArray("1000000000000001")
                                << QByteArray("30649edf9be7d2c2");
        QTest::newRow("one byte key")
            << QByteArray("88") << 64 << QByteArray("0000000000000000") << QByteArray("61a8a244adacccf0");
        QTest::newRow("seven byte key") << QByteArray("88bca90e90875a") << 64
                                        << QByteArray("0000000000000000") << QByteArray("6ccf4308974c267f");
        QTest::newRow("16 byte key, 64 bits")
            << QByteArray("88bca90e90875a7f0f79c384627bafb2") << 64 << QByteArray("0000000000000000")
            << QByteArray("1a807d272bbe5db1");
        // Same key and plaintext as the row before, but 128 effective bits instead of 64. The
        // different result shows that the effective length enters the key schedule.
        QTest::newRow("16 byte key, 128 bits")
            << QByteArray("88bca90e90875a7f0f79c384627bafb2") << 128 << QByteArray("0000000000000000")
            << QByteArray("2269552ab0f85ca6");
        // 129 bits are 16 whole bytes and one bit more, so the key reduction has to cope with a
        // partly used byte.
        QTest::newRow("33 byte key, 129 bits")
            << QByteArray("88bca90e90875a7f0f79c384627bafb216f80a6f85920584c42fceb0be255daf1e") << 129
            << QByteArray("0000000000000000") << QByteArray("5b78d3a43dfff1f1");
    }
    void rc2Vectors() {
        QFETCH(QByteArray, key);
        QFETCH(int, bits);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        const Rc2 rc2(QByteArray::fromHex(key), bits);
        QByteArray block = QByteArray::fromHex(plain);
        // Works in place on the 8 bytes of the buffer. The decryption below starts from that
        // result, so it must come after the comparison with cipher.
        rc2.encryptBlock(reinterpret_cast<uint8_t *>(block.data()));
        QCOMPARE(block.toHex(), cipher);
        rc2.decryptBlock(reinterpret_cast<uint8_t *>(block.data()));
        QCOMPARE(block.toHex(), plain);
    }

    // CBC with PKCS#5 padding, checked against OpenSSL's rc2-40-cbc (zero IV).
    void rc2CbcPadding() {
        const Rc2 rc2(QByteArray::fromHex("144404d117"), 40);
        // Three bytes are padded with five to fill one block of 8, hence 16 hex digits.
        QCOMPARE(rc2.encryptCbc("abc").toHex().toUpper(), QByteArray("C879802B188383F6"));
        QCOMPARE(rc2.encryptCbc("Benvenuto in [[T]]").toHex().toUpper(),
                 QByteArray("9D629C0073FEA05068107703744302ECA67A1EB617E0264E"));
        // The lengths sit on and around the block limit of 8, with an empty text and a longer one
        // besides.
        for (int n : {0, 1, 7, 8, 9, 16, 100}) {
            const QByteArray plain(n, 'x');
            const QByteArray c = rc2.encryptCbc(plain);
            // Padding is always added, even to a whole number of blocks: 7 bytes give 8, but 8
            // give 16 and none give 8.
            QCOMPARE(c.size(), (n / 8 + 1) * 8);
            // A refused decryption becomes "<fail>" and shows up as a mismatch instead of reading
            // an empty optional.
            QCOMPARE(rc2.decryptCbc(c).value_or("<fail>"), plain);
        }
        // Damaged ciphertext: a length that is no whole number of blocks, or
        // padding that does not check out.
        QVERIFY(!rc2.decryptCbc(QByteArray::fromHex("C879802B188383")).has_value());
        // Even an empty text encrypts to one block, so no ciphertext at all is an error and not an
        // empty result.
        QVERIFY(!rc2.decryptCbc(QByteArray()).has_value());
        // A full block passes the length check, so this one has to fail on its padding.
        QVERIFY(!rc2.decryptCbc(QByteArray::fromHex("0000000000000000")).has_value());
    }

    // Key and plain are raw bytes here, unlike the RC2 table; only cipher is hex.
    void rc4Vectors_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        QTest::newRow("Key") << QByteArray("Key") << QByteArray("Plaintext")
                             << QByteArray("bbf316e8d940af0ad3");
        QTest::newRow("Wiki") << QByteArray("Wiki") << QByteArray("pedia") << QByteArray("1021bf0420");
        QTest::newRow("Secret") << QByteArray("Secret") << QByteArray("Attack at dawn")
                                << QByteArray("45a01f645fc35b383552544b9bf5");
        // 40-bit key: the keystream itself (zero plaintext).
        QTest::newRow("40-bit keystream") << QByteArray::fromHex("0102030405") << QByteArray(16, '\0')
                                          << QByteArray("b2396305f03dc027ccc3524a0a1118a8");
    }
    void rc4Vectors() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        const QByteArray c = vlt::crypto::rc4(key, plain);
        QCOMPARE(c.toHex(), cipher);
        // RC4 XORs the data with a keystream, so the same call decrypts. This works only because
        // each call starts the keystream afresh from the key.
        QCOMPARE(vlt::crypto::rc4(key, c), plain);
    }
};

QTEST_GUILESS_MAIN(TstCiphers)
#include "tst_ciphers.moc"
