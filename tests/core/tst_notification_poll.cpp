// The unread-notification check on an injected clock, and the counts and
// user options it reads from the database.

#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/notifications/ImpostazioniUtente.h"
#include "core/notifications/NotificheDovute.h"
#include "core/shell/ControlloNotifiche.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QtTest>

using namespace vlt;

namespace {
// Host for the poll under test: its fields are either the answers the poll gets or counters of
// what it asked for, so a test sets the situation before a tick and reads the effects afterwards.
// ora must point at the test's clock before the first tick that counts, because the count
// dereferences it.
struct Ospite : OspiteControlloNotifiche {
    bool attiva = true;
    bool notifiche = false;
    int minuti = 5;
    int dovute = 1;
    QList<qint64> conteggi; // clock at each count
    int aggiornamenti = 0;
    int aperture = 0;
    bool timer = true;
    qint64 *ora = nullptr;
    bool SezioneAttiva() const override { return attiva; }
    bool NotificheAttive() const override { return notifiche; }
    int MinutiControlloNotifiche() const override { return minuti; }
    int ContaNotificheDovute() override {
        conteggi << *ora;
        return dovute;
    }
    void AggiornaNotificheRicevute() override { ++aggiornamenti; }
    void ApriNotificheNonLette() override { ++aperture; }
    void AttivaTimer(bool a) override { timer = a; }
};
} // namespace

class TstNotificationPoll : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void firstActiveTickCounts();
    void periodRunsFromTheAnswer();
    void modalWindowDelaysTheCount();
    void periodZeroCountsOnceThenStops();
    void notificationsSectionIsRefreshedNotAsked();
    void yesOpensTheNotifications();
    void messageTexts();
    void dueCounts();
    void userOptions_data();
    void userOptions();

private:
    // Members are destroyed in reverse order, so the connection goes before the world that named
    // its file, and the language folder goes last.
    QTemporaryDir m_lingua;
    std::unique_ptr<TestWorld> m_mondo;
    db::Connection m_conn;
};

void TstNotificationPoll::initTestCase() {
    // Nothing is written into this temporary folder, so texts come out as bare string numbers and
    // the messages expected below do not depend on a translation.
    ImpostaCartellaProgramma(m_lingua.path());
    m_mondo = std::make_unique<TestWorld>();
    QVERIFY(CreaDatabaseDiProva(m_conn, m_mondo->file("db.sqlite")));
}

void TstNotificationPoll::firstActiveTickCounts() {
    qint64 ora = 50'000;
    Ospite o;
    o.ora = &ora;
    // The clock is captured by reference: moving ora moves both the time the poll sees and the
    // time Ospite records.
    ControlloNotifiche c(o, [&] { return ora; });
    dialogs::Script s;
    s.answer(dialogs::No);
    c.Tick();
    // The very first tick counts although the default period is 5 minutes: the period separates
    // two counts and does not delay the first.
    QCOMPARE(o.conteggi, QList<qint64>{50'000});
    QCOMPARE(s.shown().size(), 1);
    QCOMPARE(s.shown()[0].text, QString("1791\r\n1792"));
    QCOMPARE(s.shown()[0].title, QString("Veltrona - 1793"));
    QCOMPARE(s.shown()[0].icon, int(dialogs::Information));
    QCOMPARE(s.shown()[0].buttons, int(dialogs::YesNo));
    QVERIFY(o.timer);
}

void TstNotificationPoll::periodRunsFromTheAnswer() {
    qint64 ora = 0;
    Ospite o;
    o.ora = &ora;
    ControlloNotifiche c(o, [&] { return ora; });
    dialogs::Script s;
    // The user takes 40 s to answer No each time.
    s.handler = [&](const dialogs::ShownBox &, int *risposta, QString *) {
        // Moving the clock inside the answer imitates a box left open for 40 s. A period measured
        // from the count instead of the answer would bring the next count 40 s earlier.
        ora += 40'000;
        *risposta = dialogs::No;
        return true;
    };
    for (int secondo = 0; secondo < 800; ++secondo) {
        // After an answer the clock is ahead of the loop, so the ticks for seconds 1 to 40 run at
        // 40'000 and time advances again from 41. The test keeps it from going backwards.
        if (ora < secondo * 1000)
            ora = secondo * 1000;
        c.Tick();
    }
    // Counted at 0; answered at 40 s; next count on the first tick after
    // 300 s from the answer, by the seconds of the tick before (341 + 1).
    QCOMPARE(o.conteggi.size(), 3);
    QCOMPARE(o.conteggi[0], 0);
    QCOMPARE(o.conteggi[1], 342'000);
    // Answered at 382 s: the tick at 683 s finds 301 seconds, more than 300, and the tick at 684 s
    // counts. The loop ends at 799 s, too early for a fourth count.
    QCOMPARE(o.conteggi[2], 342'000 + 40'000 + 302'000);
}

void TstNotificationPoll::modalWindowDelaysTheCount() {
    qint64 ora = 0;
    Ospite o;
    o.ora = &ora;
    // With nothing due no box is shown, so this test needs no script.
    o.dovute = 0;
    ControlloNotifiche c(o, [&] { return ora; });
    c.Tick(); // first count at 0
    o.attiva = false;
    // The loop leaves ora at 401'000, so the two active ticks below run at 402'000 and 403'000,
    // long past the 300 s period.
    for (ora = 1000; ora <= 400'000; ora += 1000)
        c.Tick();
    QCOMPARE(c.SecondiDaUltimoControllo(), 1); // pinned while no section window is active
    QCOMPARE(o.conteggi.size(), 1);
    o.attiva = true;
    ora += 1000;
    c.Tick(); // recomputes the seconds: no count yet
    QCOMPARE(o.conteggi.size(), 1);
    ora += 1000;
    c.Tick(); // the second tick counts
    QCOMPARE(o.conteggi.size(), 2);
}

void TstNotificationPoll::periodZeroCountsOnceThenStops() {
    qint64 ora = 0;
    Ospite o;
    o.ora = &ora;
    o.minuti = 0;
    ControlloNotifiche c(o, [&] { return ora; });
    dialogs::Script s;
    s.answer(dialogs::No);
    c.Tick();
    QCOMPARE(o.conteggi.size(), 1);
    // With a period of 0 there is no next count to wait for, so the poll switches the host's timer
    // off after the first one.
    QVERIFY(!o.timer);
}

void TstNotificationPoll::notificationsSectionIsRefreshedNotAsked() {
    qint64 ora = 0;
    Ospite o;
    o.ora = &ora;
    o.notifiche = true;
    o.dovute = 3;
    ControlloNotifiche c(o, [&] { return ora; });
    dialogs::Script s;
    c.Tick();
    QVERIFY(s.shown().isEmpty());
    QCOMPARE(o.aggiornamenti, 1);
    QCOMPARE(o.aperture, 0);
}

void TstNotificationPoll::yesOpensTheNotifications() {
    qint64 ora = 0;
    Ospite o;
    o.ora = &ora;
    ControlloNotifiche c(o, [&] { return ora; });
    dialogs::Script s;
    s.answer(dialogs::Yes);
    c.Tick();
    QCOMPARE(o.aperture, 1);
    QCOMPARE(o.aggiornamenti, 0);
}

void TstNotificationPoll::messageTexts() {
    QCOMPARE(TestoNotificheDovute(3), QString("1794 1795\r\n1796"));
    QCOMPARE(TitoloNotificheDovute(3), QString("Veltrona - 3 1798"));
    ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    const QString t = TestoNotificheDovute(3);
    // Put back before the check: a failing QVERIFY2 returns at once and would leave the other
    // language folder in place for the tests that follow.
    ImpostaCartellaProgramma(m_lingua.path());
    QVERIFY2(t.contains("3") && !t.contains("[X]"), qPrintable(t));
}

void TstNotificationPoll::dueCounts() {
    db::Connection &c = m_conn;
    QVERIFY(c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (7, 'anna'), (8, 'bruno')"));
    QVERIFY(c.exec("INSERT INTO Protocolli (IDProtocollo) VALUES (1), (2)"));
    QVERIFY(c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (1, 'x')"));
    const QDateTime adesso(QDate(2024, 5, 10), QTime(12, 0));
    // Entry rows of user 7: due (no reminder), due (reminder past), not yet
    // (reminder ahead), read, and one of another user.
    const QString ins =
        "INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, Letto, DataAvviso) "
        "VALUES (?, ?, ?, ?, ?)";
    QVERIFY(c.exec(ins, {1, 1, 7, 0, QVariant()}));
    QVERIFY(c.exec(ins, {2, 1, 7, 0, adesso.addSecs(-3600)}));
    QVERIFY(c.exec(ins, {3, 2, 7, 0, adesso.addSecs(3600)}));
    QVERIFY(c.exec(ins, {4, 2, 7, 1, QVariant()}));
    QVERIFY(c.exec(ins, {5, 2, 8, 0, QVariant()}));
    // The reminder equals the moment asked about, and the count of 1 below shows that this limit
    // is included.
    QVERIFY(
        c.exec("INSERT INTO DettaglioPraticheUtenti (IDDettaglio, IDPratica, IDUtente, Letto, DataAvviso) "
               "VALUES (1, 1, 7, 0, ?)",
               {adesso}));
    bool ok = false;
    QCOMPARE(NumeroProtocolliNonLetti(c, 7, &ok, adesso), 2);
    QVERIFY(ok);
    QCOMPARE(NumeroPraticheNonLette(c, 7, &ok, adesso), 1);
    // An hour later the reminder ahead is due too.
    QCOMPARE(NumeroProtocolliNonLetti(c, 7, nullptr, adesso.addSecs(3600)), 3);
    QCOMPARE(NumeroProtocolliNonLetti(c, 8, nullptr, adesso), 1);
    // A connection that was never opened gives 0 like a user with nothing due; only ok tells the
    // two apart.
    db::Connection chiusa;
    QCOMPARE(NumeroProtocolliNonLetti(chiusa, 7, &ok, adesso), 0);
    QVERIFY(!ok);
}

void TstNotificationPoll::userOptions_data() {
    QTest::addColumn<QVariant>("attiva");
    QTest::addColumn<QVariant>("minuti");
    QTest::addColumn<int>("atteso");
    QTest::newRow("on, 10") << QVariant(1) << QVariant(10) << 10;
    // An empty number of minutes loads as 0, the same as notifications switched off, and 0 is the
    // period that stops the poll.
    QTest::newRow("on, empty") << QVariant(1) << QVariant() << 0;
    QTest::newRow("off, 5") << QVariant(0) << QVariant(5) << 0;
}

void TstNotificationPoll::userOptions() {
    QFETCH(QVariant, attiva);
    QFETCH(QVariant, minuti);
    QFETCH(int, atteso);
    db::Connection &c = m_conn;
    // The function runs once per data row on the same database, so the user left by the previous
    // row has to go first.
    QVERIFY(c.exec("DELETE FROM Utenti WHERE IDUtente = 20"));
    QVERIFY(c.exec("INSERT INTO Utenti (IDUtente, UserID, AttivaNotifica, MinutiNotifica, NoTitolo, "
                   "TitolarioObbligatorio) VALUES (20, 'carla', ?, ?, 1, 1)",
                   {attiva, minuti}));
    OpzioniUtenteCorrente o;
    dialogs::Script s;
    QVERIFY(CaricaImpostazioniUtente(c, 20, o));
    QCOMPARE(o.MinutiControlloNotifiche, atteso);
    QVERIFY(!o.NoTitolo); // never taken from the row
    QVERIFY(o.TitolarioObbligatorio);
    // A user another program deleted: said so, options untouched.
    QVERIFY(!CaricaImpostazioniUtente(c, 99, o));
    QCOMPARE(o.MinutiControlloNotifiche, atteso);
    // The script was in place during both loads, so a single box also proves that the successful
    // one showed none.
    QCOMPARE(s.shown().size(), 1);
    QCOMPARE(s.shown()[0].icon, int(dialogs::Exclamation));
    QCOMPARE(s.shown()[0].text, LeggiStringaLingua("TS04"));
}

// Q_OBJECT is used in a .cpp file, so the moc output has to be included below or the test does not
// link.
QTEST_MAIN(TstNotificationPoll)
#include "tst_notification_poll.moc"
