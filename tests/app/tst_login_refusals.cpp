// The sign-in window refuses a wrong name or password, and hostile text,
// and lets the next try in.

#include "AccessoDiProva.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

namespace dlg = vlt::dialogs;

// One body serves each row of refusals_data: it expects exactly one message, checks that the
// attempt left state, log, users and settings alone, then signs mario in through the same window.
class TstLoginRefusals : public QObject, AccessoDiProva {
    Q_OBJECT
private slots:
    void initTestCase() { preparaHash(); }
    void init() { apri(); }
    void cleanup() { chiudi(); }

    void refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // The password is mario's right one, so the refusal can only come from the name.
        QTest::newRow("placeholder user")
            << LeggiStringaLingua("0039") << "Rossi.77" << LeggiStringaLingua("0395");
        // Spaces alone count as no password and bring 0397, not the 0400 of a wrong one.
        QTest::newRow("blank password") << "mario"
                                        << "   " << LeggiStringaLingua("0397");
        QTest::newRow("wrong password") << "mario"
                                        << "Rossi.78" << LeggiStringaLingua("0400");
        QTest::newRow("password in another case") << "mario"
                                                  << "rossi.77" << LeggiStringaLingua("0400");
        QTest::newRow("clear password in another case") << "luca"
                                                        << "VERDI2009" << LeggiStringaLingua("0400");
        // Same message as for a wrong password, so it does not tell whether the name exists.
        QTest::newRow("unknown user") << "nessuno"
                                      << "x" << LeggiStringaLingua("0400");
        // The list leaves zeta out, but the box takes typed text, so the sign-in itself has to
        // refuse a disabled user.
        QTest::newRow("disabled user typed in") << "zeta"
                                                << "zeta" << LeggiStringaLingua("0400");
        // Joined into a statement, the quote would end the string and '1'='1' would hold for each
        // row. It has to be looked up as a plain name, which no user has.
        QTest::newRow("quotes: always true") << "' OR '1'='1"
                                             << "' OR '1'='1" << LeggiStringaLingua("0400");
        // As SQL this would return a row whose value is x, the very password typed.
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
        // The four listed users and the disabled zeta; for the row with DROP TABLE it also shows
        // that the table is still there.
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM Utenti").toInt(), 5);
        QCOMPARE(storedPassword(3), lucaBefore); // a wrong try does not touch a clear password
        QVERIFY(lastAccess().isEmpty());
        // A failed try leaves the window open for another one.
        signIn(f, "mario", "Rossi.77");
        QCOMPARE(f.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TstLoginRefusals)
#include "tst_login_refusals.moc"
