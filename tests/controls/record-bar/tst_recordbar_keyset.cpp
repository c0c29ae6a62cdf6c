// A large table ordered by its integer key is walked in SQL one row at a
// time: every step must land where the key list would have, with the same
// state, position and count, and the record box must end up saying the same
// (its position may be counted in the background).

#include "RecordBarHost.h"
#include "platform/db/BackgroundCount.h"
#include "platform/db/QueuedWriteTransaction.h"
#include <QElapsedTimer>
#include <optional>

using namespace host;
using vlt::dialogs::Script;

namespace {

// Runs the steps on a fresh host; one line per step: key shown, state,
// position, count, record box. keyset: walk in SQL (else hold the key list).
QStringList trace(const QString &filter, const QStringList &steps, bool keyset, bool *walked) {
    clsADONavigator::setKeysetFrom(keyset ? 0 : 1000000000);
    Script script;
    answerYes(script);
    Host h;
    h.bar.setMessaggioConfermaNuovoDisabilitato(true);
    h.bar.setMessaggioConfermaEliminaDisabilitato(true);
    // Gaps in the keys, so a position is no key.
    h.conn.exec(
        "INSERT INTO Voci VALUES (9, 'Colla', 3, 2), (12, 'Timbri', NULL, 1), (40, 'Nastro', 2, NULL)");
    QStringList out;
    if (!h.openVoci({filter, {}}))
        return {QStringLiteral("not opened")};
    auto e = h.bar.FonteDati();
    *walked = e->keyset();
    vlt::db::Connection other;
    h.openOther(other);
    auto line = [&](const QString &step) {
        // The position of a walked table may come from the background.
        QCoreApplication::processEvents();
        for (int i = 0; i < 600 && h.bar.recordBox()->text().isEmpty() && h.bar.State() != Inserimento &&
                        h.bar.State() != Modifica;
             ++i)
            QTest::qWait(5);
        out << QStringLiteral("%1: %2 s%3 %4/%5 [%6]")
                   .arg(step, h.txtIDVoce->text())
                   .arg(h.bar.State())
                   .arg(e->AbsolutePosition().toString(), e->RecordCount().toString(),
                        h.bar.recordBox()->text());
    };
    line(QStringLiteral("open"));
    for (const QString &s : steps) {
        const QString arg = s.section(QLatin1Char(':'), 1);
        if (s == QLatin1String("first"))
            h.bar.button(Pulsante::Primo)->trigger();
        else if (s == QLatin1String("prev"))
            h.bar.button(Pulsante::Precedente)->trigger();
        else if (s == QLatin1String("next"))
            h.bar.button(Pulsante::Successivo)->trigger();
        else if (s == QLatin1String("last"))
            h.bar.button(Pulsante::Ultimo)->trigger();
        else if (s.startsWith(QLatin1String("to:")))
            h.bar.MoveTo(arg);
        else if (s.startsWith(QLatin1String("move:"))) {
            h.bar.recordBox()->setText(arg);
            emit h.bar.recordBox()->returnPressed();
        } else if (s == QLatin1String("delete"))
            h.bar.Delete();
        else if (s.startsWith(QLatin1String("add:"))) {
            h.bar.Addnew();
            h.txtTitolo->setText(arg);
            h.txtQuantita->setText(QStringLiteral("1"));
            h.bar.Update();
        } else if (s.startsWith(QLatin1String("gone:")))
            other.exec(QStringLiteral("DELETE FROM Voci WHERE IDVoce = ?"), {arg.toInt()});
        else if (s.startsWith(QLatin1String("came:")))
            other.exec(QStringLiteral("INSERT INTO Voci (IDVoce, Titolo, Quantita) VALUES (?, 'Altro', 1)"),
                       {arg.toInt()});
        line(s);
    }
    out << script.texts();
    return out;
}

} // namespace

class TstRecordBarKeyset : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }
    void cleanup() { clsADONavigator::setKeysetFrom(100000); }

    void walksLikeTheKeyList_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("steps");
        QTest::newRow("buttons") << QString() << "first next next prev last prev prev next last next";
        QTest::newRow("jumps") << QString()
                               << "to:9 next to:1 prev to:40 next to:7 move:3 move:99 move:-2 move:1";
        QTest::newRow("filtered") << "Quantita IS NOT NULL"
                                  << "first next to:12 to:9 prev last prev move:2 move:5";
        QTest::newRow("one row") << "IDVoce = 9"
                                 << "first next prev last move:4";
        QTest::newRow("no row") << "IDVoce = 0"
                                << "first next last";
        QTest::newRow("delete middle, first, last")
            << QString() << "to:4 delete next first delete last delete prev";
        QTest::newRow("delete every row") << "IDVoce < 3"
                                          << "first delete delete next";
        QTest::newRow("own inserts") << QString() << "to:2 add:Spago prev add:Gomma first last";
        QTest::newRow("insert outside the filter") << "Quantita > 4"
                                                   << "first add:Spillatrice next last";
        QTest::newRow("changed elsewhere")
            << QString()
            << "to:4 gone:4 next to:9 gone:9 prev came:50 last gone:50 next came:7 first next next";
        QTest::newRow("last row gone elsewhere") << QString() << "last gone:40 next prev";
    }
    void walksLikeTheKeyList() {
        QFETCH(QString, filter);
        QFETCH(QString, steps);
        const QStringList list = steps.split(QLatin1Char(' '));
        bool listWalked = true, sqlWalked = false;
        const QStringList expected = trace(filter, list, false, &listWalked);
        const QStringList got = trace(filter, list, true, &sqlWalked);
        QVERIFY(!listWalked);
        QVERIFY(sqlWalked);
        QCOMPARE(got.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
    }

    // Only a large table is walked in SQL; the record box counts it once the
    // window has been drawn, not while it opens.
    void largeTablesOnly() {
        Script script;
        Host h;
        clsADONavigator::setKeysetFrom(1000);
        QVERIFY(h.openVoci());
        QVERIFY(!h.bar.FonteDati()->keyset());
        QVERIFY(h.conn.exec("INSERT INTO Voci (IDVoce, Titolo) VALUES (1500, 'Ultima')"));
        QVERIFY(h.bar.RemoveFonteDati(QStringLiteral("frmVoci")));
        QVERIFY(h.openVoci());
        auto e = h.bar.FonteDati();
        QVERIFY(e->keyset());
        QCOMPARE(h.txtTitolo->text(), QStringLiteral("Ultima"));
        QVERIFY(!e->positionKnown());
        QCOMPARE(h.bar.recordBox()->text(), QString());
        QTRY_COMPARE(h.bar.recordBox()->text(), QStringLiteral("6 di 6"));
        QVERIFY(e->positionKnown());
        // Moving while it counts: the box ends up with the new position.
        h.bar.button(Pulsante::Primo)->trigger();
        h.bar.button(Pulsante::Successivo)->trigger();
        QTRY_COMPARE(h.bar.recordBox()->text(), QStringLiteral("2 di 6"));
        // Inside a transaction the rows are counted at once, after drawing.
        std::optional<vlt::db::QueuedWriteTransaction> tx;
        QVERIFY(tx.emplace(h.conn).active());
        QVERIFY(h.conn.exec("INSERT INTO Voci (IDVoce, Titolo) VALUES (1600, 'Penultima')"));
        h.bar.button(Pulsante::Ultimo)->trigger();
        QCOMPARE(h.txtTitolo->text(), QStringLiteral("Penultima"));
        QCoreApplication::processEvents();
        QCOMPARE(h.bar.recordBox()->text(), QStringLiteral("7 di 7"));
        tx->rollback();
        // Ordered by another column: the key list again.
        e->Order(h.txtTitolo, true);
        QVERIFY(!e->keyset());
        QCOMPARE(h.txtTitolo->text(), QStringLiteral("Buste"));
        QVERIFY(script.shown().isEmpty());
    }

    // The bar's count of its rows (on a large table the whole of it) holds
    // up no other count on the connection: on a server the counts take turns
    // on the session it keeps, and the bar's runs on a session of its own, so
    // a list's count (its "Sono presenti" line) comes while the bar's runs.
    void wholeCountHoldsUpNoList() {
        Script script;
        Host h;
        if (h.conn.dialect() != vlt::db::Dialect::PostgreSQL)
            QSKIP("a file's counts each open a connection of their own");
        clsADONavigator::setKeysetFrom(0);
        // Every row the bar's filter looks at takes 0.3 s: the bar's steps
        // read one row each along the key, its count every row.
        QVERIFY(h.conn.exec("SET enable_seqscan = off"));
        QVERIFY(h.openVoci({"(SELECT 1 FROM pg_sleep(0.3 + 0 * IDVoce)) = 1", {}}));
        auto e = h.bar.FonteDati();
        QVERIFY(e->keyset());
        QVERIFY(!e->positionKnown());
        // The bar's count has started (it waits for the bar to rest).
        QTest::qWait(500);
        QVERIFY(!e->positionKnown());
        QObject receiver;
        bool counted = false;
        QElapsedTimer clock;
        clock.start();
        auto list = vlt::db::BackgroundCount::start(h.conn, QStringLiteral("SELECT COUNT(*) FROM Voci"), {},
                                                    &receiver,
                                                    [&](bool ok, const QVariantList &row, const QString &) {
                                                        counted = ok && row.value(0).toInt() > 0;
                                                    });
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(counted, 10000);
        QVERIFY2(clock.elapsed() < 700, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!e->positionKnown());
        // The bar's own ends as before.
        QTRY_VERIFY_WITH_TIMEOUT(!h.bar.recordBox()->text().isEmpty(), 15000);
        QVERIFY(script.shown().isEmpty());
    }
};

QTEST_MAIN(TstRecordBarKeyset)
#include "tst_recordbar_keyset.moc"
