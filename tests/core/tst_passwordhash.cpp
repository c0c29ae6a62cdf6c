/*
 * Checks password hashing: salted hashes that verify, the cost written into each hash, the
 * delivery password taken from a machine setting, and the mark on the delivery password's hash.
 * The cost is state shared by all tests here. Those that lower it must set it back to
 * interactive() at the end, because later hashes are made with whatever cost is in force.
 */
#include "TestWorld.h"
#include "core/signin/PasswordHash.h"
#include "platform/settings/Settings.h"

#include <QtTest>

class TstPasswordHash : public QObject {
    Q_OBJECT
private slots:
    void hashAndVerify() {
        QString h = HashPassword("Segreta1");
        QVERIFY(IsPasswordHash(h));
        QVERIFY(!h.contains("Segreta1"));
        QVERIFY(h != HashPassword("Segreta1")); // salted
        QVERIFY(VerificaHashPassword("Segreta1", h));
        QVERIFY(!VerificaHashPassword("segreta1", h));          // case matters
        QVERIFY(!VerificaHashPassword("Segreta1", "Segreta1")); // clear text is no hash
        QVERIFY(!IsPasswordHash("admin"));
    }
    // The cost is the program's own unless a fixture lowers it, and a hash
    // verifies whatever the cost it was made with.
    void costIsCarriedByTheHash() {
        // Has to run before the cost is changed below, as it checks the value the program starts
        // with.
        QCOMPARE(passwordHashCost().opslimit, PasswordHashCost::interactive().opslimit);
        QCOMPARE(passwordHashCost().memlimit, PasswordHashCost::interactive().memlimit);
        const QString real = HashPassword("Segreta1");
        QVERIFY(real.contains("m=19456,t=2,"));
        setPasswordHashCost(PasswordHashCost::minimum());
        const QString cheap = HashPassword("Segreta1");
        QVERIFY(cheap.contains("m=8,t=1,"));
        // Each hash is verified while the other cost is in force: this one under the minimum, the
        // cheap one under the interactive cost. Verifying therefore relies on the m and t values
        // inside the hash.
        QVERIFY(VerificaHashPassword("Segreta1", real));
        setPasswordHashCost(PasswordHashCost::interactive());
        QVERIFY(VerificaHashPassword("Segreta1", cheap));
        QVERIFY(!VerificaHashPassword("Segreta2", cheap));
    }
    void deliveryPasswordIsASetting_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("password");
        QTest::newRow("missing") << false << ""
                                 << "admin";
        QTest::newRow("empty") << true << ""
                               << "admin";
        // A setting of blanks alone counts as empty, so the default applies.
        QTest::newRow("blanks") << true << "   "
                                << "admin";
        QTest::newRow("set") << true << "altra"
                             << "altra";
    }
    void deliveryPasswordIsASetting() {
        QFETCH(bool, set);
        QFETCH(QString, stored);
        QFETCH(QString, password);
        TestWorld w;
        if (set)
            vlt::settings::setMachineValue("Settings", "PasswordConsegna", stored);
        // True for the rows "empty" and "blanks" only: a missing setting falls back to admin
        // without a warning. It must come before the call, and the test fails if the announced
        // warning does not appear.
        if (set && password != stored)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("PasswordConsegna is empty .*default"));
        QCOMPARE(PasswordConsegnaAmministratore(), password);
    }
    void deliveryHashIsMarked() {
        const QString h = HashPasswordConsegna("admin");
        QVERIFY(IsPasswordHash(h));
        QVERIFY(VerificaHashPassword("admin", h));
        QVERIFY(!VerificaHashPassword("Admin", h));
        QVERIFY(IsHashPasswordConsegna(h));
        // Any password the user chooses gets a salt of its own, and loses the mark.
        QVERIFY(!IsHashPasswordConsegna(HashPassword("admin")));
        QVERIFY(!IsHashPasswordConsegna("admin"));
        // Whatever its cost, the delivery hash is never made anew: it would lose its mark.
        const QString chosen = HashPassword("admin");
        // At the current cost neither hash is due. Once the cost is lowered, the chosen password's
        // hash no longer matches it and is due, while the marked one still is not.
        QVERIFY(!HashDaRifare(h));
        QVERIFY(!HashDaRifare(chosen));
        setPasswordHashCost(PasswordHashCost::minimum());
        QVERIFY(!HashDaRifare(h));
        QVERIFY(HashDaRifare(chosen));
        setPasswordHashCost(PasswordHashCost::interactive());
    }
};

QTEST_GUILESS_MAIN(TstPasswordHash)
#include "tst_passwordhash.moc"
