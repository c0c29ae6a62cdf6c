// The sign-in window and the stored passwords: a clear one hashed at its
// first use, the delivery password shown and changed.

#include "AccessoDiProva.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QLabel>

namespace dlg = vlt::dialogs;

// The tests start from a password stored in a known form, as clear text, as a user's hash or as
// the delivery hash, sign in through the window and read back what is stored. IDUtente 1 is
// Amministratore and 3 is luca, whose password starts out in clear.
class TstLoginPasswords : public QObject, AccessoDiProva {
    Q_OBJECT
private slots:
    void initTestCase() { preparaHash(); }
    void init() { apri(); }
    void cleanup() { chiudi(); }

    void clearPasswordIsAcceptedOnceThenHashed() {
        dlg::Script script;
        {
            frmLogin f(*db);
            signIn(f, "luca", "Verdi2009");
            QCOMPARE(f.result(), int(QDialog::Accepted));
        }
        const QString stored = storedPassword(3);
        QVERIFY(IsPasswordHash(stored));
        QVERIFY(!stored.contains("Verdi2009"));
        QVERIFY(VerificaHashPassword("Verdi2009", stored));
        // The next sign-in goes through the hash, which stays as it is.
        frmLogin again(*db);
        signIn(again, "luca", "Verdi2009");
        QCOMPARE(again.result(), int(QDialog::Accepted));
        QCOMPARE(storedPassword(3), stored);
        QVERIFY(script.shown().isEmpty());
    }

    // A hash made at another cost than today's is stored anew at the next
    // sign-in, so that every sign-in gets as fast as today's cost.
    void olderCostHashedAnew_data() {
        QTest::addColumn<bool>("older");
        QTest::newRow("older cost") << true;
        QTest::newRow("today's cost") << false;
    }
    void olderCostHashedAnew() {
        QFETCH(bool, older);
        // The cost is a setting for the whole process. It is put back before the sign-in, because
        // only against today's cost does the stored hash count as an older one; left changed, it
        // would also reach the tests that follow.
        const PasswordHashCost today = passwordHashCost();
        if (older)
            setPasswordHashCost({2, size_t(64) * 1024 * 1024});
        const QString before = HashPassword("Verdi2009");
        setPasswordHashCost(today);
        QVERIFY(db->exec("UPDATE Utenti SET Password = ? WHERE IDUtente = 3", {before}));
        dlg::Script script;
        frmLogin f(*db);
        signIn(f, "luca", "Verdi2009");
        QCOMPARE(f.result(), int(QDialog::Accepted));
        const QString after = storedPassword(3);
        // The text has to change in the first row and stay in the second, so a hash already at
        // today's cost is not rewritten.
        QCOMPARE(after != before, older);
        QVERIFY(VerificaHashPassword("Verdi2009", after));
        QVERIFY(!HashDaRifare(after));
        QVERIFY(script.shown().isEmpty());
    }

    // The hint is decided from the stored text alone, without hashing.
    void deliveryPasswordHint_data() {
        QTest::addColumn<QString>("stored"); // "delivery": the hash the new database gets
        QTest::addColumn<bool>("shown");
        // This value and "chosen admin" are markers that the test swaps for a real hash; the other
        // rows are stored literally.
        QTest::newRow("new database") << "delivery" << true;
        // Both hashes are made from admin, so the stored text has to show by itself which function
        // made it.
        QTest::newRow("same password, chosen by the user") << "chosen admin" << false;
        QTest::newRow("older database, delivery password in clear") << "admin" << true;
        QTest::newRow("older database, another password in clear") << "altra" << false;
        QTest::newRow("no password") << "" << false;
    }
    void deliveryPasswordHint() {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        if (stored == "delivery")
            stored = HashPasswordConsegna("admin");
        else if (stored == "chosen admin")
            stored = HashPassword("admin");
        QVERIFY(db->exec("UPDATE Utenti SET Password = ? WHERE IDUtente = 1", {stored}));
        QCOMPARE(AmministratoreConPasswordConsegna(*db), shown);
        dlg::Script script;
        frmLogin f(*db);
        // The window is never shown here, so isVisible would be false either way; isVisibleTo
        // tells whether the label would appear with the window.
        QCOMPARE(f.lblAdmin->isVisibleTo(&f), shown);
        QCOMPARE(f.lblAdmin->text(), shown ? QString(" admin") : QString());
    }

    void deliveryPasswordMustBeChanged() {
        // Replaces admin as the delivery password, so the hint and the sign-in have to follow this
        // setting.
        vlt::settings::setMachineValue("Settings", "PasswordConsegna", "prima");
        QVERIFY(
            db->exec("UPDATE Utenti SET Password = ? WHERE IDUtente = 1", {HashPasswordConsegna("prima")}));
        setLog(true);
        dlg::Script script;
        frmLogin f(*db);
        QVERIFY(f.lblAdmin->isVisibleTo(&f));
        QCOMPARE(f.lblAdmin->text(), QString(" prima"));

        // Answers are used in order. The empty password brings FL07 and prima, the delivery one,
        // FL08, both before a confirmation is asked; Nuova.1 against Nuova.2 brings FL09. After
        // each refusal the round starts again at FL05, and the last pair, Nuova.1 twice, is taken.
        script.text("").answer(dlg::OK).text("prima").answer(dlg::OK);
        script.text("Nuova.1").text("Nuova.2").answer(dlg::OK).text("Nuova.1").text("Nuova.1");
        signIn(f, "Amministratore", "prima");
        QCOMPARE(script.texts(),
                 QStringList(
                     {LeggiStringaLingua("FL05"), LeggiStringaLingua("FL07"), LeggiStringaLingua("FL05"),
                      LeggiStringaLingua("FL08"), LeggiStringaLingua("FL05"), LeggiStringaLingua("FL06"),
                      LeggiStringaLingua("FL09"), LeggiStringaLingua("FL05"), LeggiStringaLingua("FL06")}));
        QCOMPARE(script.unexpected(), 0);
        for (const dlg::ShownBox &b : script.shown())
            QCOMPARE(b.parent, static_cast<QObject *>(&f));
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(Stato().IDUtenteCorrente, 1);
        QVERIFY(VerificaHashPassword("Nuova.1", storedPassword(1)));
        QCOMPARE(logRows(), 1);

        // The delivery password no longer opens the account, nor is it shown.
        script.clear();
        // Clears what the first sign-in left in the shared state, so that the second one is judged
        // on its own.
        Stato() = StatoProgramma();
        frmLogin again(*db);
        QVERIFY(!again.lblAdmin->isVisibleTo(&again));
        QVERIFY(!again.lblAdmin->text().contains("prima"));
        signIn(again, "Amministratore", "prima");
        QCOMPARE(script.texts(), QStringList{LeggiStringaLingua("0400")});
    }

    void cancellingTheNewPasswordKeepsTheUserOut_data() {
        QTest::addColumn<int>("answered"); // prompts answered before the cancel
        QTest::newRow("at the new password") << 0;
        QTest::newRow("at the confirmation") << 1;
    }
    void cancellingTheNewPasswordKeepsTheUserOut() {
        QFETCH(int, answered);
        vlt::settings::setMachineValue("Settings", "PasswordConsegna", "prima");
        QVERIFY(SalvaPassword(*db, 1, "prima"));
        setLog(true);
        dlg::Script script;
        frmLogin f(*db);
        // With 0 the cancel meets the first prompt; with 1 Nuova.1 answers that one and the cancel
        // meets the confirmation.
        if (answered)
            script.text("Nuova.1");
        script.cancelText();
        signIn(f, "Amministratore", "prima");
        // The right password alone signs nobody in: until the change is finished the window is not
        // accepted, and the state, the log, the remembered user and the stored password stay as
        // they were.
        QCOMPARE(f.result(), 0);
        QCOMPARE(Stato().IDUtenteCorrente, 0);
        QVERIFY(Stato().UserIDCorrente.isEmpty());
        QCOMPARE(logRows(), 0);
        QVERIFY(lastAccess().isEmpty());
        QVERIFY(VerificaHashPassword("prima", storedPassword(1)));
        QVERIFY(!script.texts().contains(LeggiStringaLingua("0400")));
    }
};

QTEST_MAIN(TstLoginPasswords)
#include "tst_login_passwords.moc"
