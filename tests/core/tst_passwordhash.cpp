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
        QVERIFY(!VerificaHashPassword("segreta1", h)); // case matters
        QVERIFY(!VerificaHashPassword("Segreta1", "Segreta1")); // clear text is no hash
        QVERIFY(!IsPasswordHash("admin"));
    }
    void deliveryPasswordIsASetting() {
        TestWorld w;
        QCOMPARE(PasswordConsegnaAmministratore(), QString("admin"));
        vlt::settings::setMachineValue("Settings", "PasswordConsegna", "altra");
        QCOMPARE(PasswordConsegnaAmministratore(), QString("altra"));
    }
};

QTEST_GUILESS_MAIN(TstPasswordHash)
#include "tst_passwordhash.moc"
