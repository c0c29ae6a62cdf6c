// The sign-in window: its list of users, what a sign-in loads and logs, its
// keys.

#include "AccessoDiProva.h"
#include "core/register/CampiInserimento.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

namespace dlg = vlt::dialogs;

// QObject has to stay the first base, as moc requires it there. AccessoDiProva is a private base
// that lends the tests their database, signIn and the readers of what a sign-in left behind. The
// window is driven through its own fields and handlers.
class TstLogin : public QObject, AccessoDiProva {
    Q_OBJECT
private slots:
    void initTestCase() { preparaHash(); }
    void init() { apri(); }
    void cleanup() { chiudi(); }

    void listsEnabledUsersAndPreselectsTheLastOne_data() {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("selected");
        // A null string, unlike an empty one, makes the test skip writing the setting, so this row
        // covers a start with no UltimoAccesso.
        QTest::newRow("nothing remembered") << QString() << "Amministratore";
        // The setting is a position in the list counted from 0: Amministratore is 0, anna 1, luca
        // 2.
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
        // What is kept is mario's place in the list, 3, and not his IDUtente, which is 4.
        QCOMPARE(lastAccess(), QString("3"));
        // The name stays as it was typed, though the list spells it mario.
        QCOMPARE(Stato().UserIDCorrente, QString("MARIO"));
        QCOMPARE(Stato().IDUtenteCorrente, 4);
        frmLogin again(*db);
        QCOMPARE(again.cmbUtente->currentText(), QString("mario"));
    }

    void loadsKeyRightsAndCounts() {
        QVERIFY(db->exec("UPDATE Utenti SET GestioneUtenti = 1, EliminaDisabilitato = 1 WHERE IDUtente = 2"));
        Stato().PermessiUtente.GestioneSettori = true; // not the user's right: cleared by the load
        // No count can be -1, so the check below holds only if the window's constructor has
        // already counted, before anyone signs in.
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

    // The cases are counted only as far as the case field's choice needs:
    // past the bound the field is a type-ahead, and no statement before the
    // sign-in reads every case file.
    void countsCasesUpToTheTypeAheadBound() {
        // Adds 300 rows, with IDPratica from 1001 to 1300, enough to take the count past the
        // bound.
        QVERIFY(db->exec("WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM n WHERE i < 1300) "
                         "INSERT INTO Pratiche (IDPratica, Titolo) SELECT i, 'Pratica' FROM n"));
        QStringList inviate;
        // Collects each statement sent while the constructor runs. It writes to the local list by
        // reference, so it is taken off right after, before that list can go out of scope.
        db->setStatementObserver([&](const QString &sql, const QVariantList &, qint64) { inviate << sql; });
        dlg::Script script;
        frmLogin f(*db);
        db->setStatementObserver({});
        QVERIFY(PraticaConRicerca(Stato().NumeroPratiche));
        // One more than the bound is enough to know that it was passed, so counting need not go
        // further.
        QVERIFY(Stato().NumeroPratiche <= kMassimoPraticheInCombo + 1);
        for (const QString &sql : std::as_const(inviate))
            QVERIFY2(!sql.contains(QLatin1String("FROM Pratiche")) || sql.contains(QLatin1String("LIMIT")),
                     qPrintable(sql));
    }

    void emptyListAsksForAUser() {
        // With nobody enabled the list is empty and the remembered position 2 points at nothing;
        // the constructor has to cope with both in silence.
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
        // Same layout as DataOra, from year down to seconds with leading zeros, so comparing the
        // texts compares the times. The row may fall in the same second, hence >= below.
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

    void enterInThePasswordBoxSignsInEscDoesNothing() {
        dlg::Script script;
        frmLogin f(*db);
        f.show();
        // QDialog by itself closes on Esc. Its Rejected is 0, the same as the result of a dialog
        // not yet answered, so it is the visibility check that proves the key did nothing.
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
        // Among the four names lu fits luca alone, so ca is added and left selected for the next
        // key to replace.
        QTest::keyClicks(le, "lu");
        QCOMPARE(f.cmbUtente->currentText(), QString("luca"));
        QCOMPARE(le->selectedText(), QString("ca"));
        QTest::keyClick(le, 'x'); // no name goes on like that
        QCOMPARE(f.cmbUtente->currentText(), QString("luca"));
        // Each letter replaces the completed rest: once the name is typed out to luca there is
        // nothing left to complete, so no selection remains.
        QTest::keyClick(le, 'c');
        QTest::keyClick(le, 'a');
        QCOMPARE(f.cmbUtente->currentText(), QString("luca"));
        QVERIFY(!le->hasSelectedText());
    }

    void cancelAsksBeforeLeaving() {
        dlg::Script script;
        frmLogin f(*db);
        f.show();
        // Queued before the click, because the handler asks its question and goes on with the
        // answer inside that one call.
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
        // Rejected is 0, as before any answer, so the closed window and the closed database are
        // what tell Yes from No.
        QCOMPARE(f.result(), int(QDialog::Rejected));
        QVERIFY(!f.isVisible());
        QVERIFY(!db->isOpen());
        QCOMPARE(Stato().IDUtenteCorrente, 0);
    }
};

QTEST_MAIN(TstLogin)
#include "tst_login.moc"
