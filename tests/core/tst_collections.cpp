/*
 * Checks the two collections of the register, recipients and users to notify, when items are
 * added, looked up, changed and removed. Both take either a position counted from 1 or a text key,
 * and hand out shared items, so a change made through one reference is seen by later lookups.
 * Adding a key that is already there keeps the first item. A scripted dialog recorder stands in
 * for message boxes, which shows that normal use is silent and that a failed lookup reports
 * exactly one message.
 */
#include "TestWorld.h"
#include "core/register/collDestinatari.h"
#include "core/register/collUtenti.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QtTest>

class TstCollections : public QObject {
    Q_OBJECT
private slots:
    void recipients();
    void usersToNotify();
    void missingItemIsReported_data();
    void missingItemIsReported();
};

// Only the key and the name vary between contacts; the last argument, "0543", is the one read back
// as Fax.
static std::shared_ptr<clsDestinatari> addContact(collDestinatari &c, const QString &id,
                                                  const QString &name) {
    return c.Add(id, name, "Via Roma 1", "Forlì", "47121", "FC", "", "ITALIA", "a@b.it", "a@pec.it", "0543");
}

void TstCollections::recipients() {
    vlt::dialogs::Script script;
    collDestinatari c;
    const auto first = addContact(c, "C0000001", "Rossi");
    QCOMPARE(first->MittenteDestinatario, QString("Rossi"));
    QCOMPARE(first->Fax, QString("0543"));
    addContact(c, "C0000002", "Bianchi");

    // The same contact again, whatever the letter case: the first one stays,
    // the new record is handed back but not kept.
    const auto again = addContact(c, "c0000001", "Rossi bis");
    QCOMPARE(c.Count(), 2);
    QCOMPARE(again->MittenteDestinatario, QString("Rossi bis"));
    QCOMPARE(c.Item("c0000001"), first);
    QCOMPARE(c.Item(1)->MittenteDestinatario, QString("Rossi"));

    // Items are shared: a change through one reference shows through the other.
    c.Item(2)->Email = "nuovo@b.it";
    QCOMPARE(c.Item("C0000002")->Email, QString("nuovo@b.it"));

    QStringList order;
    for (const auto &d : c.NewEnum())
        order << d->IDContatto;
    QCOMPARE(order, QStringList({"C0000001", "C0000002"}));

    // Removing an unknown key or a position past the end does nothing and reports nothing, unlike
    // looking one up.
    c.Remove("C9999999");
    c.Remove(5);
    QCOMPARE(c.Count(), 2);
    c.Remove("c0000001");
    QCOMPARE(c.Count(), 1);
    // Positions close up after a removal: the second contact is now item 1.
    QCOMPARE(c.Item(1)->IDContatto, QString("C0000002"));
    c.RemoveAll();
    QCOMPARE(c.Count(), 0);
    c.RemoveAll();
    QVERIFY(script.shown().isEmpty());
}

void TstCollections::usersToNotify() {
    vlt::dialogs::Script script;
    collUtenti c;
    const auto u = c.Add(12);
    QVERIFY(u->DataAvviso.isNull());
    u->DataAvviso = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
    c.Add(7);
    // Adding 12 again must not replace the first item, or the notice date set above would be lost.
    c.Add(12);
    QCOMPARE(c.Count(), 2);
    QCOMPARE(c.Item("12"), u);
    QCOMPARE(c.Item(1), u);
    QCOMPARE(c.Item(2)->IDUtente, 7);
    QCOMPARE(c.Item("12")->DataAvviso, QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    QVERIFY(script.shown().isEmpty());
}

void TstCollections::missingItemIsReported_data() {
    QTest::addColumn<QVariant>("what"); // int: index, string: key
    // The error number and the message, joined by "|" and split again in the test.
    QTest::addColumn<QString>("text");
    QTest::newRow("index 0") << QVariant(0) << "9|" + LeggiStringaLingua("CO01");
    // The collection holds two users, so 3 is the first position past the end.
    QTest::newRow("count + 1") << QVariant(3) << "9|" + LeggiStringaLingua("CO01");
    QTest::newRow("unknown key") << QVariant("99") << "5|" + LeggiStringaLingua("CO02");
    // Keys are compared as text, so "012" does not find user 12.
    QTest::newRow("key with a leading zero") << QVariant("012") << "5|" + LeggiStringaLingua("CO02");
}

void TstCollections::missingItemIsReported() {
    QFETCH(QVariant, what);
    QFETCH(QString, text);
    collUtenti c;
    c.Add(12);
    c.Add(7);
    vlt::dialogs::Script script;
    // The type held by the QVariant picks the overload: an int is a position, a string a key.
    const auto item = what.typeId() == QMetaType::Int ? c.Item(what.toInt()) : c.Item(what.toString());
    QVERIFY(item == nullptr);
    QCOMPARE(script.shown().size(), 1);
    // The program's words; the number only in the details.
    QCOMPARE(script.shown().first().text, text.section(QLatin1Char('|'), 1));
    QCOMPARE(script.shown().first().detail,
             QStringLiteral("Errore n°:") + text.section(QLatin1Char('|'), 0, 0));
    QCOMPARE(script.shown().first().title, kTitoloProgramma);
    QCOMPARE(script.shown().first().buttons, int(vlt::dialogs::OKOnly));
    QCOMPARE(c.Count(), 2);
}

QTEST_GUILESS_MAIN(TstCollections)
#include "tst_collections.moc"
