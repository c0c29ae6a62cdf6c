/*
 * Stores and removes the rows that tie users to sectors and contacts to groups, then counts what
 * is left in the two detail tables. Each test builds its own Sedi, checks that its setup worked,
 * and keeps a dialog script alive during the calls so that it can tell whether a message was
 * shown. The last test provokes failures and checks that they end in a message instead of a
 * changed table.
 */
#include "DatabaseDelProgramma.h"
#include "core/register/AppartenenzeSettoriGruppi.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QtTest>

namespace {

struct Sedi : DatabaseDelProgramma {
    Sedi() {
        // The statements run only if the base set itself up, and the first failure leaves ok false
        // for the test to check.
        ok = ok && c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria')") &&
             c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (2, 'mario'), (3, 'luisa')");
    }
    int conta(const QString &tabella, const QString &where, const QVariantList &p) {
        // Table and condition are joined into the SQL as they are, and only the values in p are
        // bound, so callers pass fixed text for the first two.
        return c.scalar("SELECT COUNT(*) FROM " + tabella + " WHERE " + where, p).toInt();
    }
};

} // namespace

class TstAppartenenze : public QObject {
    Q_OBJECT
private slots:
    void settoriUtenti();
    void gruppiContatti();
    void guasti();
};

void TstAppartenenze::settoriUtenti() {
    Sedi s;
    QVERIFY(s.ok);
    // Rows already in the table would upset the counts below.
    QVERIFY(s.c.exec("DELETE FROM DettaglioSettoriUtenti"));
    vlt::dialogs::Script script;
    MemorizzaSettoreUtente(s.c, 2, 2);
    MemorizzaSettoreUtente(s.c, 2, 2); // no key: a second identical row
    MemorizzaSettoreUtente(s.c, 2, 3);
    MemorizzaSettoreUtente(s.c, 2, 1);
    MemorizzaSettoreUtente(s.c, 1, 2);
    QCOMPARE(s.conta("DettaglioSettoriUtenti", "IDSettore = ? AND IDUtente = ?", {2, 2}), 2);

    EliminaSettoreUtente(s.c, 2, 2); // every copy goes, nobody else's row
    // Of the five rows stored, user 2 keeps the one in sector 1, and sector 2 keeps users 3 and 1.
    QCOMPARE(s.conta("DettaglioSettoriUtenti", "IDUtente = ?", {2}), 1);
    QCOMPARE(s.conta("DettaglioSettoriUtenti", "IDSettore = ?", {2}), 2);

    // Comparing the statement counter shows that the refusal comes before the database is touched,
    // which a row count could not tell.
    const qint64 prima = s.c.statementsRun();
    EliminaSettoreUtente(s.c, 2, 1); // the administrator stays, no statement runs
    QCOMPARE(s.c.statementsRun(), prima);
    QCOMPARE(s.conta("DettaglioSettoriUtenti", "IDSettore = ? AND IDUtente = ?", {2, 1}), 1);

    EliminaUtentiSettore(s.c, 2); // the administrator's row included
    QCOMPARE(s.conta("DettaglioSettoriUtenti", "IDSettore = ?", {2}), 0);
    QCOMPARE(s.conta("DettaglioSettoriUtenti", "IDSettore = ?", {1}), 1);
    QCOMPARE(script.shown().size(), 0);
}

void TstAppartenenze::gruppiContatti() {
    Sedi s;
    QVERIFY(s.ok);
    vlt::dialogs::Script script;
    // The quote and the SQL words must be stored and matched as plain text; the count of one
    // further down depends on it.
    const QString strano = "C');DELETE--"; // as long as a key may be
    MemorizzaGruppoContatto(s.c, 1, "C0000001");
    MemorizzaGruppoContatto(s.c, 1, "C0000002");
    MemorizzaGruppoContatto(s.c, 2, "C0000001");
    MemorizzaGruppoContatto(s.c, 2, strano);
    MemorizzaGruppoContatto(s.c, 3, "C0000002");

    EliminaGruppoContatto(s.c, 1, "C0000009"); // not a member: nothing happens
    EliminaGruppoContatto(s.c, 1, "C0000002");
    QCOMPARE(s.conta("DettaglioGruppiContatti", "IDGruppo = ?", {1}), 1);

    EliminaAssociazioneAGruppi(s.c, "C0000001");
    QCOMPARE(s.conta("DettaglioGruppiContatti", "IDContatto = ?", {"C0000001"}), 0);
    QCOMPARE(s.conta("DettaglioGruppiContatti", "IDContatto = ?", {strano}), 1);

    // The contact with the odd key is by now the last one in group 2, since C0000001 has left both
    // its groups.
    SvuotaGruppo(s.c, 2);
    QCOMPARE(s.conta("DettaglioGruppiContatti", "IDGruppo = ?", {2}), 0);
    QCOMPARE(s.conta("DettaglioGruppiContatti", "IDGruppo = ?", {3}), 1);
    QCOMPARE(script.shown().size(), 0);
}

void TstAppartenenze::guasti() {
    Sedi s;
    QVERIFY(s.ok);
    vlt::dialogs::Script script;
    const int prima = s.conta("DettaglioSettoriUtenti", "1 = 1", {});
    MemorizzaSettoreUtente(s.c, 99, 2); // no such sector: refused, no row left
    QCOMPARE(s.conta("DettaglioSettoriUtenti", "1 = 1", {}), prima);
    QCOMPARE(script.shown().size(), 1);
    // The detail opens with the name of the routine and a carriage return, then the error.
    QVERIFY(script.shown()[0].detail.startsWith("MemorizzaSettoreUtente \rErr = "));
    QCOMPARE(script.shown()[0].text, LeggiStringaLingua(QStringLiteral("AG44")));
    QCOMPARE(script.shown()[0].title, LeggiStringaLingua("0024"));

    // With the connection closed both deletions must fail, and each has to show one message of its
    // own.
    s.c.close();
    script.clear();
    SvuotaGruppo(s.c, 1);
    EliminaAssociazioneAGruppi(s.c, "C0000001");
    QCOMPARE(script.shown().size(), 2);
    QVERIFY(script.shown()[0].detail.startsWith("EliminaGruppoContatto \r")); // its old location word
    QVERIFY(script.shown()[1].detail.startsWith("EliminaAssociazioneAGruppi \r"));
}

QTEST_GUILESS_MAIN(TstAppartenenze)
#include "tst_appartenenze.moc"
