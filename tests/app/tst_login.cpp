#include "TestDatabase.h"
#include "TestWorld.h"
#include "app/login/frmLogin.h"
#include "core/signin/LogOperazioni.h"
#include "core/signin/PasswordHash.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using vlt::db::Connection;
namespace dlg = vlt::dialogs;

class TstLogin : public QObject {
    Q_OBJECT
private:
    TestWorld *world = nullptr;
    Connection *db = nullptr;
    // Slow hashes made once for all the tests.
    QString hashMario, hashAnna, hashZeta;

    void addUser(int id, const QString &name, const QString &password, bool disabled = false) {
        QVERIFY2(db->exec("INSERT INTO Utenti (IDUtente, UserID, Password, Disabilitato) VALUES (?, ?, ?, ?)",
                          {id, name, password, disabled}),
                 qPrintable(db->lastError()));
    }
    QString storedPassword(int id) {
        return db->scalar("SELECT Password FROM Utenti WHERE IDUtente = ?", {id}).toString();
    }
    int logRows() { return db->scalar("SELECT COUNT(*) FROM LogOperazioni").toInt(); }
    void setLog(bool on) { QVERIFY(db->exec("UPDATE Opzioni SET LogOperazioniAbilitato = ?", {on})); }
    QString lastAccess() { return vlt::settings::GetSetting("Veltrona", "Opzioni", "UltimoAccesso"); }

    // Fills the boxes and presses OK.
    void signIn(frmLogin &f, const QString &name, const QString &password) {
        f.cmbUtente->setEditText(name);
        f.txtPassword->setText(password);
        f.cmdOK_Click();
    }

private slots:
    void initTestCase() {
        hashMario = HashPassword("Rossi.77");
        hashAnna = HashPassword("Bianchi");
        hashZeta = HashPassword("zeta");
    }
    void init() {
        world = new TestWorld;
        db = new Connection;
        QVERIFY(CreaDatabaseDiProva(*db, world->file("VeltronaDB.sqlite")));
        Stato() = StatoProgramma();
        ImpostaElencoSchedeRete([] {
            SchedaRete s;
            s.nome = "eth0";
            s.ethernet = true;
            s.indirizzo = QByteArray::fromHex("001a2b3c4d5e");
            return QList<SchedaRete>{s};
        });
        // Users in UserID order: anna (2), luca (3), mario (4); zeta is disabled.
        addUser(4, "mario", hashMario);
        addUser(2, "anna", hashAnna);
        addUser(3, "luca", "Verdi2009"); // clear text, as an older database keeps it
        addUser(5, "zeta", hashZeta, true);
    }
    void cleanup() {
        ImpostaElencoSchedeRete({});
        Stato() = StatoProgramma();
        delete db;
        delete world;
    }

    void listsEnabledUsersAndPreselectsTheLastOne_data() {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("selected");
        QTest::newRow("nothing remembered") << QString() << "Amministratore";
        QTest::newRow("remembered position") << "2"
                                             << "luca";
        QTest::newRow("beyond the end") << "17"
                                        << "Amministratore";
        QTest::newRow("not a number") << "x"
                                      << "Amministratore";
    }
    void listsEnabledUsersAndPreselectsTheLastOne() {
        QFETCH(QString, remembered);
        QFETCH(QString, selected);
        if (!remembered.isNull())
            vlt::settings::SaveSetting("Veltrona", "Opzioni", "UltimoAccesso", remembered);
        dlg::Script script;
        frmLogin f(*db);
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join('|')));
        QStringList items;
        for (int i = 0; i < f.cmbUtente->count(); ++i)
            items << f.cmbUtente->itemText(i);
        QCOMPARE(items, QStringList({"Amministratore", "anna", "luca", "mario"}));
        QCOMPARE(f.cmbUtente->currentText(), selected);
    }

    void nextStartPreselectsWhoSignedIn() {
        dlg::Script script;
        {
            frmLogin f(*db);
            signIn(f, "MARIO", "Rossi.77"); // the name typed in another case
            QCOMPARE(f.result(), int(QDialog::Accepted));
        }
        QCOMPARE(lastAccess(), QString("3"));
        QCOMPARE(Stato().UserIDCorrente, QString("MARIO"));
        QCOMPARE(Stato().IDUtenteCorrente, 4);
        frmLogin again(*db);
        QCOMPARE(again.cmbUtente->currentText(), QString("mario"));
    }

    void loadsKeyRightsAndCounts() {
        QVERIFY(db->exec("UPDATE Utenti SET GestioneUtenti = 1, EliminaDisabilitato = 1 WHERE IDUtente = 2"));
        Stato().PermessiUtente.GestioneSettori = true; // not the user's right: cleared by the load
        Stato().NumeroPratiche = -1;
        dlg::Script script;
        frmLogin f(*db);
        QCOMPARE(Stato().NumeroPratiche, db->scalar("SELECT COUNT(*) FROM Pratiche").toInt());
        signIn(f, "anna", "Bianchi");
        QCOMPARE(f.result(), int(QDialog::Accepted));
        const PermessiUtenteT &p = Stato().PermessiUtente;
        QVERIFY(p.GestioneUtenti);
        QVERIFY(p.EliminaDisabilitato);
        QVERIFY(!p.GestioneSettori);
        QVERIFY(!p.NuovoDisabilitato);
        QCOMPARE(Stato().IDUtenteCorrente, 2);
    }

    void refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("placeholder user")
            << LeggiStringaLingua("0039") << "Rossi.77" << LeggiStringaLingua("0395");
        QTest::newRow("blank password") << "mario"
                                        << "   " << LeggiStringaLingua("0397");
        QTest::newRow("wrong password") << "mario"
                                        << "Rossi.78" << LeggiStringaLingua("0400");
        QTest::newRow("password in another case") << "mario"
                                                  << "rossi.77" << LeggiStringaLingua("0400");
        QTest::newRow("clear password in another case") << "luca"
                                                        << "VERDI2009" << LeggiStringaLingua("0400");
        QTest::newRow("unknown user") << "nessuno"
                                      << "x" << LeggiStringaLingua("0400");
        QTest::newRow("disabled user typed in") << "zeta"
                                                << "zeta" << LeggiStringaLingua("0400");
        QTest::newRow("quotes: always true") << "' OR '1'='1"
                                             << "' OR '1'='1" << LeggiStringaLingua("0400");
        QTest::newRow("quotes: union") << "x' UNION SELECT 'x' FROM Utenti WHERE '1'='1"
                                       << "x" << LeggiStringaLingua("0400");
        QTest::newRow("quotes: comment") << "mario'; DROP TABLE Utenti; --"
                                         << "x" << LeggiStringaLingua("0400");
    }
    void refusals() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        setLog(true);
        const QString lucaBefore = storedPassword(3);
        dlg::Script script;
        frmLogin f(*db);
        signIn(f, name, password);
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().text, message);
        QCOMPARE(script.shown().first().title, LeggiStringaLingua("0014"));
        QCOMPARE(script.shown().first().icon, int(dlg::Exclamation));
        QCOMPARE(script.shown().first().parent, static_cast<QObject *>(&f)); // in front of the window
        QVERIFY(!(f.windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(f.result(), 0);
        QCOMPARE(Stato().IDUtenteCorrente, 0);
        QVERIFY(Stato().UserIDCorrente.isEmpty());
        QCOMPARE(logRows(), 0);
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM Utenti").toInt(), 5);
        QCOMPARE(storedPassword(3), lucaBefore); // a wrong try does not touch a clear password
        QVERIFY(lastAccess().isEmpty());
        // A failed try leaves the window open for another one.
        signIn(f, "mario", "Rossi.77");
        QCOMPARE(f.result(), int(QDialog::Accepted));
    }

    void emptyListAsksForAUser() {
        QVERIFY(db->exec("UPDATE Utenti SET Disabilitato = 1"));
        vlt::settings::SaveSetting("Veltrona", "Opzioni", "UltimoAccesso", "2");
        dlg::Script script;
        frmLogin f(*db);
        QVERIFY(script.shown().isEmpty());
        QCOMPARE(f.cmbUtente->count(), 0);
        f.txtPassword->setText("x");
        f.cmdOK_Click();
        QCOMPARE(script.texts(), QStringList{LeggiStringaLingua("0395")});
    }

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

    void accessIsLoggedOnlyWhileTheLogIsOn_data() {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void accessIsLoggedOnlyWhileTheLogIsOn() {
        QFETCH(bool, on);
        setLog(on);
        Stato().LogOperazioniAttivo = !on; // the window reads the switch again
        dlg::Script script;
        frmLogin f(*db);
        QCOMPARE(Stato().LogOperazioniAttivo, on);
        const QString before = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
        signIn(f, "Anna", "Bianchi");
        QCOMPARE(f.result(), int(QDialog::Accepted));
        if (!on) {
            QCOMPARE(logRows(), 0);
            return;
        }
        vlt::db::Recordset rs = db->query("SELECT * FROM LogOperazioni");
        QCOMPARE(rs.RecordCount(), 1);
        rs.MoveFirst();
        QCOMPARE(rs["IDUtente"].toInt(), 2);
        QCOMPARE(rs["Operazione"].toString(), "Anna:" + LeggiStringaLingua("0399"));
        QCOMPARE(rs["MACaddress"].toString(), QString("001A2B3C4D5E"));
        QVERIFY(rs["DataOra"].toString() >= before);
        QVERIFY(rs["IDProtocollo"].isNull());
        QVERIFY(rs["IDPratica"].isNull());
    }

    // The hint is decided from the stored text alone, without hashing.
    void deliveryPasswordHint_data() {
        QTest::addColumn<QString>("stored"); // "delivery": the hash the new database gets
        QTest::addColumn<bool>("shown");
        QTest::newRow("new database") << "delivery" << true;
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
        QCOMPARE(f.lblAdmin->isVisibleTo(&f), shown);
        QCOMPARE(f.lblAdmin->text(), shown ? QString(" admin") : QString());
    }

    void deliveryPasswordMustBeChanged() {
        vlt::settings::setMachineValue("Settings", "PasswordConsegna", "prima");
        QVERIFY(
            db->exec("UPDATE Utenti SET Password = ? WHERE IDUtente = 1", {HashPasswordConsegna("prima")}));
        setLog(true);
        dlg::Script script;
        frmLogin f(*db);
        QVERIFY(f.lblAdmin->isVisibleTo(&f));
        QCOMPARE(f.lblAdmin->text(), QString(" prima"));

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
        if (answered)
            script.text("Nuova.1");
        script.cancelText();
        signIn(f, "Amministratore", "prima");
        QCOMPARE(f.result(), 0);
        QCOMPARE(Stato().IDUtenteCorrente, 0);
        QVERIFY(Stato().UserIDCorrente.isEmpty());
        QCOMPARE(logRows(), 0);
        QVERIFY(lastAccess().isEmpty());
        QVERIFY(VerificaHashPassword("prima", storedPassword(1)));
        QVERIFY(!script.texts().contains(LeggiStringaLingua("0400")));
    }

    void enterInThePasswordBoxSignsInEscDoesNothing() {
        dlg::Script script;
        frmLogin f(*db);
        f.show();
        QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(f.isVisible());
        QCOMPARE(f.result(), 0);
        f.cmbUtente->setEditText("anna");
        QTest::keyClick(f.cmbUtente, Qt::Key_Return); // no default button
        QCOMPARE(f.result(), 0);
        QCOMPARE(f.cmbUtente->count(), 4); // the typed name was not added
        f.txtPassword->setText("Bianchi");
        QTest::keyClick(f.txtPassword, Qt::Key_Return);
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QVERIFY(script.shown().isEmpty());
    }

    void typeAheadCompletesFromTheList() {
        dlg::Script script;
        frmLogin f(*db);
        f.show();
        QLineEdit *le = f.cmbUtente->lineEdit();
        le->clear();
        QTest::keyClicks(le, "lu");
        QCOMPARE(f.cmbUtente->currentText(), QString("luca"));
        QCOMPARE(le->selectedText(), QString("ca"));
        QTest::keyClick(le, 'x'); // no name goes on like that
        QCOMPARE(f.cmbUtente->currentText(), QString("luca"));
        QTest::keyClick(le, 'c');
        QTest::keyClick(le, 'a');
        QCOMPARE(f.cmbUtente->currentText(), QString("luca"));
        QVERIFY(!le->hasSelectedText());
    }

    void cancelAsksBeforeLeaving() {
        dlg::Script script;
        frmLogin f(*db);
        f.show();
        script.answer(dlg::No);
        f.cmdAnnulla_Click();
        QCOMPARE(script.shown().size(), 1);
        const dlg::ShownBox &b = script.shown().first();
        QCOMPARE(b.text, LeggiStringaLingua("0392"));
        QCOMPARE(b.title, QString("Veltrona"));
        QCOMPARE(b.icon, int(dlg::Question));
        QCOMPARE(b.buttons, int(dlg::YesNo));
        QCOMPARE(b.parent, static_cast<QObject *>(&f));
        QVERIFY(f.isVisible());
        QVERIFY(db->isOpen());

        script.answer(dlg::Yes);
        f.cmdAnnulla_Click();
        QCOMPARE(f.result(), int(QDialog::Rejected));
        QVERIFY(!f.isVisible());
        QVERIFY(!db->isOpen());
        QCOMPARE(Stato().IDUtenteCorrente, 0);
    }
};

QTEST_MAIN(TstLogin)
#include "tst_login.moc"
