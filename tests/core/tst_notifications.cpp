// Notifications between users: the stores, read state and reminders, the
// four list queries and the due count reading the same rows, and two
// connections on one database.

#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/notifications/NotificheDovute.h"
#include "core/notifications/NotificheUtenti.h"
#include "core/register/RegoleProtocollo.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QtTest>

using namespace vlt;

namespace {
// The fixed moment passed as the current time, so that due or not due does not depend on when the
// tests run.
const QDateTime kAdesso(QDate(2024, 5, 10), QTime(12, 0));

// Counts the rows of a list query by wrapping its select as a subquery, so the number is what the
// list would show, joins and filters included. The bound values go along unchanged because the
// wrapper adds no parameter.
int righe(db::Connection &c, const QueryNotifiche &q) {
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM (") + q.select + QStringLiteral(") AS l"), q.valori)
        .toInt();
}

// The list filter meant to match the due count: received, unread, and a reminder no later than
// kAdesso. The lower bound stays unset, so old reminders still qualify.
FiltroNotifiche dovute() {
    FiltroNotifiche f;
    f.vista = VistaNotifiche::Ricevute;
    f.stato = StatoLettura::NonLette;
    f.avvisoA = kAdesso;
    return f;
}
} // namespace

class TstNotifications : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void dueRules_data();
    void dueRules();
    void countEqualsList_data();
    void countEqualsList();
    void listFilters_data();
    void listFilters();
    void pendingStore();
    void pendingThroughTheEntrySave();
    void pendingEmptiedOnAbandon();
    void ticksOnStoredRecord();
    void readState();
    void casesPrioritisedFirst_data();
    void casesPrioritisedFirst();
    void twoConnections();
    void reminderText_data();
    void reminderText();

private:
    QTemporaryDir m_lingua;
    std::unique_ptr<TestWorld> m_mondo;
    db::Connection m_conn;
};

void TstNotifications::initTestCase() {
    // Only the folder and the world are prepared here; the database is created by the first init,
    // which runs after this.
    ImpostaCartellaProgramma(m_lingua.path());
    m_mondo = std::make_unique<TestWorld>();
}

// One database, emptied before each test: users 7 (recipient), 8 and 9
// (senders), an entry with its lookups, one without any, an open and a
// closed case.
void TstNotifications::init() {
    db::Connection &c = m_conn;
    // init runs before each test function and again for each data row. The database is created
    // only once and afterwards just emptied, so the connection stays open between tests.
    if (!c.isOpen())
        QVERIFY(CreaDatabaseDiProva(c, m_mondo->file(QStringLiteral("db.sqlite"))));
    // Only the rows with key 901 and the users above 1 are removed from the shared lookup tables,
    // so whatever else the new database holds there stays. A test that adds lookup rows under
    // other keys must remove them itself.
    for (const char *svuota :
         {"DELETE FROM DettaglioProtocolliUtenti", "DELETE FROM DettaglioPraticheUtenti",
          "DELETE FROM LogOperazioni", "DELETE FROM IssuedNumbers", "DELETE FROM Protocolli",
          "DELETE FROM Pratiche", "DELETE FROM DettaglioSettoriUtenti WHERE IDSettore = 901",
          "DELETE FROM Utenti WHERE IDUtente > 1", "DELETE FROM Settori WHERE IDSettore = 901",
          "DELETE FROM TipiCorrispondenza WHERE IDTipoCorrispondenza = 901",
          "DELETE FROM TipiDocumento WHERE IDTipoDocumento = 901",
          // As a new register: no key retired by the deletes above.
          "DELETE FROM RetiredKeys"})
        QVERIFY2(c.exec(QLatin1String(svuota)), qPrintable(c.lastError()));
    QVERIFY(c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (7, 'anna'), (8, 'bruno'), (9, 'carla')"));
    QVERIFY(c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (901, 'Tecnico')"));
    // The senders work in the entry's sector: a tick needs its sender to see the record.
    QVERIFY(c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (901, 7), (901, 8)"));
    QVERIFY(
        c.exec("INSERT INTO TipiCorrispondenza (IDTipoCorrispondenza, Descrizione) VALUES (901, 'Posta')"));
    QVERIFY(c.exec("INSERT INTO TipiDocumento (IDTipoDocumento, Descrizione) VALUES (901, 'Lettera')"));
    QVERIFY(c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, IDSettore, IDTipoCorrispondenza, "
                   "IDTipoDocumento, MittenteDestinatario, Oggetto, EntrataUscita) "
                   "VALUES (1, 11, 901, 901, 901, 'Rossi', 'Domanda', 1)"));
    // Entry 2 has no sector, types or contact, which lets a test see whether a list drops a record
    // whose lookups are missing.
    QVERIFY(c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo) VALUES (2, 12)"));
    QVERIFY(
        c.exec("INSERT INTO Pratiche (IDPratica, Titolo, Chiusa) VALUES (1, 'Aperta', 0), (2, 'Chiusa', 1)"));
}

void TstNotifications::dueRules_data() {
    QTest::addColumn<int>("letto");
    QTest::addColumn<int>("avvisoSecondi"); // from now; 0 none
    QTest::addColumn<bool>("dovuta");
    QTest::newRow("unread, no reminder") << 0 << 0 << true;
    QTest::newRow("unread, reminder past") << 0 << -3600 << true;
    // Also 0 seconds, but here it means a reminder exactly at kAdesso, which must already count.
    // The row name tells it apart from the rows without a reminder.
    QTest::newRow("unread, reminder now") << 0 << -0 << true;
    QTest::newRow("unread, reminder ahead") << 0 << 3600 << false;
    QTest::newRow("read, no reminder") << 1 << 0 << false;
    QTest::newRow("read, reminder past") << 1 << -3600 << false;
}

void TstNotifications::dueRules() {
    QFETCH(int, letto);
    QFETCH(int, avvisoSecondi);
    QFETCH(bool, dovuta);
    db::Connection &c = m_conn;
    // The words "no reminder" in the row name select an empty reminder; any other 0 becomes
    // kAdesso itself. Renaming a data row can therefore change what it tests.
    const QVariant avviso = avvisoSecondi == 0 && QByteArray(QTest::currentDataTag()).contains("no reminder")
                                ? QVariant()
                                : QVariant(kAdesso.addSecs(avvisoSecondi).toString("yyyy-MM-dd HH:mm:ss"));
    // Both kinds of notification must follow the same rules. Key 1 can be used twice because each
    // kind has its own table, and record 1 exists as an entry and as a case.
    for (const TipoNotifica tipo : {TipoNotifica::Protocollo, TipoNotifica::Pratica}) {
        QVERIFY(c.exec(QStringLiteral("INSERT INTO %1 (IDDettaglio, %2, IDUtente, IDUtenteSegnalante, Letto, "
                                      "DataAvviso) VALUES (1, 1, 7, 8, ?, ?)")
                           .arg(TabellaNotifiche(tipo), ColonnaRecordNotifiche(tipo)),
                       {letto, avviso}));
        bool ok = false;
        QCOMPARE(ContaNotificheDovute(c, tipo, 7, &ok, kAdesso), dovuta ? 1 : 0);
        QVERIFY(ok);
        QCOMPARE(righe(c, ComponiQueryNotifiche(tipo, dovute(), 7)), dovuta ? 1 : 0);
        // User 8 sent the notification and did not receive it, so it must not count for them
        // whatever its state.
        QCOMPARE(ContaNotificheDovute(c, tipo, 8, &ok, kAdesso), 0); // the sender
    }
    // Marking it unread again makes it count at once unless its reminder is ahead.
    QVERIFY(SegnaProtocolloComeNonLetto(c, 1));
    // The reminder survives the change of read state: with 3600 seconds ahead the row still waits,
    // while a past, present or empty reminder counts immediately.
    QCOMPARE(NumeroProtocolliNonLetti(c, 7, nullptr, kAdesso), avvisoSecondi > 0 ? 0 : 1);
    // Two hours later even the reminder set one hour ahead has passed, so the count is 1 for each
    // data row, including those that started as read.
    QCOMPARE(NumeroProtocolliNonLetti(c, 7, nullptr, kAdesso.addSecs(7200)), 1);
}

// Rows whose entry lacks its lookups or whose sender is gone are counted and
// listed alike.
void TstNotifications::countEqualsList_data() {
    QTest::addColumn<int>("utente");
    QTest::newRow("recipient of everything") << 7;
    QTest::newRow("sender only") << 8;
    QTest::newRow("recipient of one") << 9;
    QTest::newRow("nobody's") << 42;
}

void TstNotifications::countEqualsList() {
    QFETCH(int, utente);
    db::Connection &c = m_conn;
    const QString insP = "INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, "
                         "IDUtenteSegnalante, Letto, DataAvviso) VALUES (?, ?, ?, ?, 0, ?)";
    QVERIFY(c.exec(insP, {1, 1, 7, 8, QVariant()}));
    QVERIFY(c.exec(insP, {2, 2, 7, 8, QVariant()})); // entry without sector or types
    QVERIFY(c.exec(insP, {3, 1, 7, 9, QVariant()})); // sender deleted below
    QVERIFY(c.exec(insP, {4, 1, 9, 7, QVariant()}));
    // A reminder years after kAdesso: neither the count nor the list may include this row, which
    // is why user 7 ends with three due entries out of four.
    QVERIFY(c.exec(insP, {6, 1, 7, 8, "2030-01-01 00:00:00"}));
    const QString insC = "INSERT INTO DettaglioPraticheUtenti (IDDettaglio, IDPratica, IDUtente, "
                         "IDUtenteSegnalante, Letto, Priorita) VALUES (?, ?, ?, ?, 0, ?)";
    QVERIFY(c.exec(insC, {1, 1, 7, 8, QVariant()}));
    QVERIFY(c.exec(insC, {2, 2, 7, 9, 3})); // sender deleted below
    QVERIFY(c.exec(insC, {4, 2, 9, 8, QVariant()}));
    // User 9 is also a recipient here and must stay, so the deletion is imitated by moving the
    // rows they sent to 99, a key no user has.
    QVERIFY(
        c.exec("UPDATE DettaglioProtocolliUtenti SET IDUtenteSegnalante = 99 WHERE IDUtenteSegnalante = 9"));
    QVERIFY(
        c.exec("UPDATE DettaglioPraticheUtenti SET IDUtenteSegnalante = 99 WHERE IDUtenteSegnalante = 9"));
    for (const TipoNotifica tipo : {TipoNotifica::Protocollo, TipoNotifica::Pratica}) {
        bool ok = false;
        const int conto = ContaNotificheDovute(c, tipo, utente, &ok, kAdesso);
        QVERIFY(ok);
        // User 7 gets 3 entries and 2 cases, user 9 gets 1 of each, users 8 and 42 get 0. A list
        // that joined senders or lookups strictly would lose rows and fall short of the count.
        QCOMPARE(conto, righe(c, ComponiQueryNotifiche(tipo, dovute(), utente)));
    }
    if (utente == 7) {
        // Fixed numbers as well, because the comparison above would also pass if count and list
        // lost the same rows.
        QCOMPARE(NumeroProtocolliNonLetti(c, 7, nullptr, kAdesso), 3);
        QCOMPARE(NumeroPraticheNonLette(c, 7, nullptr, kAdesso), 2);
        // The deleted sender's row shows with an empty user.
        db::Recordset r = c.query(ComponiQueryNotifiche(TipoNotifica::Pratica, dovute(), 7).select +
                                      " ORDER BY DettaglioPraticheUtenti.IDDettaglio",
                                  ComponiQueryNotifiche(TipoNotifica::Pratica, dovute(), 7).valori);
        QCOMPARE(r.RecordCount(), 2);
        QVERIFY(r.row(1)[5].isNull());
        QCOMPARE(r.row(1)[10].toInt(), 7); // priority 3: image 7
        QCOMPARE(r.row(0)[10].toInt(), 3); // open case, no priority
    }
}

void TstNotifications::listFilters_data() {
    QTest::addColumn<int>("vista");
    QTest::addColumn<int>("stato");
    QTest::addColumn<QString>("da");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QList<int>>("chiavi");
    // Rows: 1 unread no reminder, 2 read reminder at 09:00 on 10/5, 3 unread
    // reminder 11/5, all to 7 from 8; 4 from 7 to 8.
    QTest::newRow("received, all, no bounds") << 0 << 0 << ""
                                              << "" << QList<int>{1, 2, 3};
    QTest::newRow("received, unread") << 0 << 1 << ""
                                      << "" << QList<int>{1, 3};
    QTest::newRow("received, read") << 0 << 2 << ""
                                    << "" << QList<int>{2};
    // The bound is compared with the time included: a reminder at 09:00 is later than midnight of
    // the same day, so a bound meant to cover a whole day has to reach its last second.
    QTest::newRow("upper bound at midnight leaves 9 o'clock out") << 0 << 0 << ""
                                                                  << "2024-05-10 00:00:00" << QList<int>{1};
    QTest::newRow("upper bound at 23:59:59") << 0 << 0 << ""
                                             << "2024-05-10 23:59:59" << QList<int>{1, 2};
    // Row 1 has no reminder and still passes. A bound filters only rows that have a reminder, in
    // this direction as in the other.
    QTest::newRow("lower bound") << 0 << 0 << "2024-05-11 00:00:00"
                                 << "" << QList<int>{1, 3};
    QTest::newRow("sent") << 1 << 0 << ""
                          << "" << QList<int>{4};
}

void TstNotifications::listFilters() {
    QFETCH(int, vista);
    QFETCH(int, stato);
    QFETCH(QString, da);
    QFETCH(QString, a);
    QFETCH(QList<int>, chiavi);
    db::Connection &c = m_conn;
    const QString ins =
        "INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, "
        "IDUtenteSegnalante, Letto, DataAvviso, DataOraSegnalazione) VALUES (?, 1, ?, ?, ?, ?, ?)";
    // User 7 is the viewer in all the cases and user 8 the other party, as sender of rows 1 to 3
    // and recipient of row 4.
    QVERIFY(c.exec(ins, {1, 7, 8, 0, QVariant(), "2024-05-01 10:00:00"}));
    QVERIFY(c.exec(ins, {2, 7, 8, 1, "2024-05-10 09:00:00", "2024-05-02 10:00:00"}));
    QVERIFY(c.exec(ins, {3, 7, 8, 0, "2024-05-11 09:00:00", "2024-05-03 10:00:00"}));
    QVERIFY(c.exec(ins, {4, 8, 7, 0, QVariant(), "2024-05-04 10:00:00"}));
    FiltroNotifiche f;
    f.vista = vista == 0 ? VistaNotifiche::Ricevute : VistaNotifiche::Inviate;
    // The number is cast straight to the enum, so the data rows rely on its order: 0 everything, 1
    // unread, 2 read. Reordering StatoLettura would silently change what they ask for.
    f.stato = StatoLettura(stato);
    // An empty text gives no valid moment, and the filter then leaves that side open.
    f.avvisoDa = LeggiDataAvviso(da);
    f.avvisoA = LeggiDataAvviso(a);
    const QueryNotifiche q = ComponiQueryNotifiche(TipoNotifica::Protocollo, f, 7);
    db::Recordset r = c.query(q.select + " ORDER BY DettaglioProtocolliUtenti.IDDettaglio", q.valori);
    // Checked before the rows are read, so a faulty statement reports the database's message and
    // is not taken for an empty list.
    QVERIFY2(r.isOpen(), qPrintable(c.lastError()));
    QList<int> trovate;
    for (int i = 0; i < r.RecordCount(); ++i)
        trovate << r.row(i)[0].toInt();
    QCOMPARE(trovate, chiavi);
    if (!trovate.isEmpty()) {
        // Number, contact and the other user's name are where the list reads them.
        QCOMPARE(r.row(0)[1].toString(), QString("11"));
        // The two views order their columns differently: the other user is in column 9 of the
        // received list and column 2 of the sent one, the contact in 2 and 4. Code that reads the
        // lists by position depends on this.
        const int colUtente = vista == 0 ? 9 : 2;
        QCOMPARE(r.row(0)[colUtente].toString(), vista == 0 ? QString("bruno") : QString("bruno"));
        QCOMPARE(r.row(0)[vista == 0 ? 2 : 4].toString(), QString("Rossi - "));
        // Only row 2 is stored as read, so 1 is expected just when it comes first, as it does with
        // the read filter.
        QCOMPARE(r.row(0)[ColonnaLetto(TipoNotifica::Protocollo, f.vista)].toInt(), trovate[0] == 2 ? 1 : 0);
    }
}

void TstNotifications::pendingStore() {
    db::Connection &c = m_conn;
    SegnalazioniInSospeso s;
    s.Aggiungi(7);
    s.Aggiungi(9);
    // Adding a user twice keeps one, and removing 9 closes the gap: 7 and 8 remain, in the order
    // they were added.
    s.Aggiungi(7); // once
    s.Aggiungi(8);
    s.Togli(9);
    s.DataAvviso = kAdesso.addSecs(3600);
    s.Priorita = 3;
    QString errore;
    {
        // Storing does not commit; the caller owns the transaction. A failed check leaves the
        // block early, and a transaction closed without commit keeps none of its rows.
        db::QueuedWriteTransaction t(c);
        QVERIFY(MemorizzaUtentiDestinatari(c, 1, s, 9, &errore, kAdesso));
        // The same pending set is stored a second time, so storing must not empty it. Clearing it
        // is left to the caller.
        QVERIFY(MemorizzaUtentiDestinatariPratica(c, 2, s, 9, &errore, kAdesso));
        QVERIFY(t.commit());
    }
    for (const TipoNotifica tipo : {TipoNotifica::Protocollo, TipoNotifica::Pratica}) {
        db::Recordset r =
            c.query(QStringLiteral("SELECT IDDettaglio, IDUtente, IDUtenteSegnalante, Letto, "
                                   "DataAvviso, Priorita, DataLettura FROM %1 ORDER BY IDDettaglio")
                        .arg(TabellaNotifiche(tipo)));
        QCOMPARE(r.RecordCount(), 2);
        for (int i = 0; i < 2; ++i) {
            // The keys start at 1 in both tables because init emptied them together with the
            // retired keys.
            QCOMPARE(r.row(i)[0].toInt(), i + 1); // first key 1, consecutive
            QCOMPARE(r.row(i)[1].toInt(), i == 0 ? 7 : 8);
            QCOMPARE(r.row(i)[2].toInt(), 9);
            QCOMPARE(r.row(i)[3].toInt(), 0);
            QCOMPARE(LeggiDataAvviso(r.row(i)[4]), kAdesso.addSecs(3600));
            // Entry rows never get a priority.
            if (tipo == TipoNotifica::Pratica)
                QCOMPARE(r.row(i)[5].toInt(), 3);
            else
                QVERIFY(r.row(i)[5].isNull());
            QVERIFY(r.row(i)[6].isNull());
        }
    }
    // A case store without priority leaves it empty.
    s.Priorita = 0;
    s.DataAvviso = {};
    {
        db::QueuedWriteTransaction t(c);
        QVERIFY(MemorizzaUtentiDestinatariPratica(c, 1, s, 9, &errore, kAdesso));
        QVERIFY(t.commit());
    }
    // The third store wrote keys 3 and 4 after the two rows already there. Priority 0 and an unset
    // reminder must arrive as NULL and not as a zero or an empty text.
    QVERIFY(c.scalar("SELECT Priorita FROM DettaglioPraticheUtenti WHERE IDDettaglio = 3").isNull());
    QVERIFY(c.scalar("SELECT DataAvviso FROM DettaglioPraticheUtenti WHERE IDDettaglio = 3").isNull());
    // Nothing pending: nothing written.
    SegnalazioniInSospeso vuote;
    // An empty set is a success, so a save without recipients goes through, and the count stays at
    // the two rows stored above.
    QVERIFY(MemorizzaUtentiDestinatari(c, 1, vuote, 9, &errore, kAdesso));
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM DettaglioProtocolliUtenti").toInt(), 2);
}

// The register's save writes the pending users inside the entry's own
// transaction: a save that fails leaves no row.
void TstNotifications::pendingThroughTheEntrySave() {
    db::Connection &c = m_conn;
    ScrittureNuovoProtocollo s;
    s.IDUtenteSegnalante = 8;
    s.utentiDaSegnalare = {{7, kAdesso}, {9, kAdesso}};
    // A further recipient the database refuses (no such table) fails the save.
    clsDestinatari bianchi;
    bianchi.MittenteDestinatario = QStringLiteral("Bianchi");
    s.destinatari = {bianchi};
    // With the table renamed, writing the further recipient fails while the pending users and the
    // entry itself could still be written. That is the situation in which a partial save would
    // show.
    QVERIFY(c.exec("ALTER TABLE DettaglioProtocolliClienti RENAME TO DettaglioAltrove"));
    {
        db::QueuedWriteTransaction t(c);
        QVERIFY(c.exec("INSERT INTO Protocolli (IDProtocollo, DataProtocollo, EntrataUscita, IDSettore) "
                       "VALUES (50, '2024-05-05 00:00:00', 1, 901)"));
        int numero = 0;
        QString errore;
        // The block ends without commit, which takes back the entry too; the same key 50 is
        // inserted again below.
        QVERIFY(!CompletaNuovoProtocollo(c, 50, s, &numero, &errore));
    }
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM DettaglioProtocolliUtenti").toInt(), 0);
    // The database is shared by the tests of this class, so the table must get its name back
    // before anything else writes recipients.
    QVERIFY(c.exec("ALTER TABLE DettaglioAltrove RENAME TO DettaglioProtocolliClienti"));
    s.destinatari.clear();
    {
        db::QueuedWriteTransaction t(c);
        QVERIFY(c.exec("INSERT INTO Protocolli (IDProtocollo, DataProtocollo, EntrataUscita, IDSettore) "
                       "VALUES (50, '2024-05-05 00:00:00', 1, 901)"));
        int numero = 0;
        QString errore;
        QVERIFY2(CompletaNuovoProtocollo(c, 50, s, &numero, &errore), qPrintable(errore));
        QVERIFY(t.commit());
    }
    // Users 7 and 9 make the two rows, and the sender is the one given in the save data, 8.
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM DettaglioProtocolliUtenti WHERE IDProtocollo = 50 AND "
                      "IDUtenteSegnalante = 8")
                 .toInt(),
             2);
}

// An abandoned insert leaves nothing pending for the next record: users,
// reminder and priority all go.
void TstNotifications::pendingEmptiedOnAbandon() {
    db::Connection &c = m_conn;
    SegnalazioniInSospeso s;
    s.Aggiungi(7);
    s.DataAvviso = kAdesso;
    s.Priorita = 4;
    s.Svuota(); // the abandon
    s.Aggiungi(8);
    QString errore;
    {
        db::QueuedWriteTransaction t(c);
        // Only user 8 may be stored. Had the abandon cleared just the users, the reminder and
        // priority 4 meant for user 7 would now be written for user 8.
        QVERIFY(MemorizzaUtentiDestinatariPratica(c, 1, s, 9, &errore, kAdesso));
        QVERIFY(t.commit());
    }
    db::Recordset r = c.query("SELECT IDUtente, DataAvviso, Priorita FROM DettaglioPraticheUtenti");
    QCOMPARE(r.RecordCount(), 1);
    QCOMPARE(r.row(0)[0].toInt(), 8);
    QVERIFY(r.row(0)[1].isNull());
    QVERIFY(r.row(0)[2].isNull());
}

void TstNotifications::ticksOnStoredRecord() {
    db::Connection &c = m_conn;
    // The run state is global to the program. Logging is needed for the log count below and is
    // switched off again at the end, so later tests write no log rows.
    Stato().LogOperazioniAttivo = true;
    Stato().UserIDCorrente = QStringLiteral("bruno");
    Stato().IDUtenteCorrente = 8;
    QString errore;
    // A single row with key 5 makes the two ways of numbering differ: row count plus one would
    // give 2, highest key plus one gives 6.
    QVERIFY(c.exec("INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, Letto) "
                   "VALUES (5, 2, 9, 0)"));
    const int a = MemorizzaUtenteDestinatario(c, TipoNotifica::Protocollo, 1, 7, 8, &errore, kAdesso);
    QCOMPARE(a, 6); // past the highest, not the count
    const int b = MemorizzaUtenteDestinatario(c, TipoNotifica::Protocollo, 1, 9, 8, &errore, kAdesso);
    QCOMPARE(b, 7);
    // One log row for each of the two ticks, filed under the entry that was notified.
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM LogOperazioni WHERE IDProtocollo = 1").toInt(), 2);
    // The untick deletes its own row only.
    QVERIFY(EliminaUtenteDestinatario(c, TipoNotifica::Protocollo, a, 8, &errore));
    // Removing a key that does not exist succeeds: the wanted state is already reached, as when
    // another program has deleted the row first.
    QVERIFY(EliminaUtenteDestinatario(c, TipoNotifica::Protocollo, 999, 8, &errore));
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM DettaglioProtocolliUtenti").toInt(), 2);
    // Row 5 belongs to entry 2 and the row of user 7 was just deleted, so only the one for user 9
    // is left on entry 1.
    const QList<NotificaRecord> n = NotificheDelRecord(c, TipoNotifica::Protocollo, 1);
    QCOMPARE(n.size(), 1);
    QCOMPARE(n[0].Destinatario, QString("carla"));
    QCOMPARE(n[0].Segnalante, QString("bruno"));
    // A reminder written to one row stays off the others.
    QVERIFY(ImpostaDataAvviso(c, TipoNotifica::Protocollo, {b}, kAdesso));
    QVERIFY(c.scalar("SELECT DataAvviso FROM DettaglioProtocolliUtenti WHERE IDDettaglio = 5").isNull());
    QCOMPARE(LeggiNotifica(c, TipoNotifica::Protocollo, b).DataAvviso, kAdesso);
    // A key taken twice is refused by the database.
    QVERIFY(!c.exec(
        "INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente) VALUES (5, 1, 7)"));
    Stato().LogOperazioniAttivo = false;
}

void TstNotifications::readState() {
    db::Connection &c = m_conn;
    QVERIFY(c.exec(
        "INSERT INTO DettaglioPraticheUtenti (IDDettaglio, IDPratica, IDUtente, Letto) VALUES (1, 1, 7, 0)"));
    // Marking as read sets the flag and the moment of reading together, and marking as unread
    // clears both, so an unread row never keeps an old reading date.
    QVERIFY(SegnaPraticaComeLetta(c, 1, kAdesso));
    DettaglioNotifica d = LeggiNotifica(c, TipoNotifica::Pratica, 1);
    QVERIFY(d.trovata && d.Letto);
    // The table holds a single row here, so the statement can do without a condition.
    QCOMPARE(LeggiDataAvviso(c.scalar("SELECT DataLettura FROM DettaglioPraticheUtenti")), kAdesso);
    QVERIFY(SegnaPraticaComeNonLetta(c, 1));
    QVERIFY(!LeggiNotifica(c, TipoNotifica::Pratica, 1).Letto);
    QVERIFY(c.scalar("SELECT DataLettura FROM DettaglioPraticheUtenti").isNull());
    QVERIFY(ImpostaPriorita(c, 1, 3));
    QCOMPARE(LeggiNotifica(c, TipoNotifica::Pratica, 1).Priorita, 3);
    // 0 stands for no priority and is stored as NULL, the same form the pending store writes.
    QVERIFY(ImpostaPriorita(c, 1, 0));
    QVERIFY(c.scalar("SELECT Priorita FROM DettaglioPraticheUtenti").isNull());
    // A row deleted meanwhile: nothing happens, no box.
    dialogs::Script s;
    QVERIFY(SegnaProtocolloComeLetto(c, 77, kAdesso));
    QVERIFY(!LeggiNotifica(c, TipoNotifica::Protocollo, 77).trovata);
    QVERIFY(s.shown().isEmpty());
}

void TstNotifications::casesPrioritisedFirst_data() {
    QTest::addColumn<bool>("ricevute");
    QTest::newRow("received") << true;
    QTest::newRow("sent") << false;
}

// The case lists as the window reads them, a block of two rows at a time:
// highest priority first, rows without one last, newest first within each,
// also where a higher key was sent earlier (another computer's clock).
void TstNotifications::casesPrioritisedFirst() {
    QFETCH(bool, ricevute);
    db::Connection &c = m_conn;
    // One priority per key in order of creation, 0 meaning none. Three rows share priority 2, so
    // they do not fit in one block of two and the order has to hold across the border.
    const QList<int> priorita = {0, 2, 0, 4, 2, 2};
    QList<int> chiavi;
    for (int i = 0; i < priorita.size(); ++i) {
        QString errore;
        // The rows are sent one minute apart except the last, dated an hour before the first. It
        // has the highest key and the oldest time, so sorting by key instead of time would put it
        // ahead of the others with priority 2.
        const int k = MemorizzaUtenteDestinatario(c, TipoNotifica::Pratica, 1 + i % 2, 7, 8, &errore,
                                                  kAdesso.addSecs(i == 5 ? -3600 : 60 * i));
        QVERIFY2(k > 0, qPrintable(errore));
        QVERIFY(ImpostaPriorita(c, k, priorita[i]));
        chiavi << k;
    }
    FiltroNotifiche f;
    f.stato = StatoLettura::Tutte;
    f.vista = ricevute ? VistaNotifiche::Ricevute : VistaNotifiche::Inviate;
    // User 7 received the rows and user 8 sent them, so both views hold the same six and must give
    // the same order.
    const QueryNotifiche q = ComponiQueryNotifiche(TipoNotifica::Pratica, f, ricevute ? 7 : 8);
    db::PagedQueryModel m(c);
    QVERIFY2(m.setQuery(q.select, q.valori), qPrintable(m.lastError()));
    m.setBlockSize(2);
    QVERIFY(m.setSort(ColonnaOrdinamentoNotifiche(TipoNotifica::Pratica, f.vista), Qt::DescendingOrder));
    QList<int> ordine;
    for (int r = 0; r < m.rowCount(); ++r)
        ordine << m.rowKey(r).toInt();
    // Priority 4 comes first; then priority 2 by time, at +240, +60 and -3600 seconds; then the
    // two without priority, at +120 and 0.
    QCOMPARE(ordine, (QList<int>{chiavi[3], chiavi[4], chiavi[1], chiavi[5], chiavi[2], chiavi[0]}));
    QCOMPARE(m.value(0, 10).toInt(), 8); // priority 4: the red mark
    // Rows are fetched in blocks while the loop reads, so a failure there is asked for afterwards.
    QVERIFY(!m.hadError());
}

// One program notifies, the other counts and lists it at its next poll.
void TstNotifications::twoConnections() {
    db::Connection altro;
    QVERIFY(ApriDatabaseDiProva(altro, IndirizzoDatabaseDiProva(m_conn)));
    // The real clock is needed because the counts below are called without a moment and use their
    // own current time. The rows have no reminder, so they are due at once.
    const QDateTime adesso = QDateTime::currentDateTime();
    QCOMPARE(NumeroProtocolliNonLetti(altro, 7), 0);
    QString errore;
    QVERIFY(MemorizzaUtenteDestinatario(m_conn, TipoNotifica::Protocollo, 1, 7, 8, &errore, adesso) > 0);
    SegnalazioniInSospeso s;
    s.Aggiungi(7);
    s.Priorita = 2;
    {
        db::QueuedWriteTransaction t(m_conn);
        QVERIFY(MemorizzaUtentiDestinatariPratica(m_conn, 2, s, 8, &errore, adesso));
        QVERIFY(t.commit());
    }
    QCOMPARE(NumeroProtocolliNonLetti(altro, 7) + NumeroPraticheNonLette(altro, 7), 2);
    // The default filter already means the received view: user 7 has sent nothing, so a default of
    // sent would find no rows.
    FiltroNotifiche f;
    QCOMPARE(righe(altro, ComponiQueryNotifiche(TipoNotifica::Protocollo, f, 7)), 1);
    QCOMPARE(righe(altro, ComponiQueryNotifiche(TipoNotifica::Pratica, f, 7)), 1);
    // Marked read by the recipient's program: the sender's sent list shows it read.
    const int chiave = altro.scalar("SELECT IDDettaglio FROM DettaglioProtocolliUtenti").toInt();
    QVERIFY(SegnaProtocolloComeLetto(altro, chiave));
    f.vista = VistaNotifiche::Inviate;
    f.stato = StatoLettura::Lette;
    // The change was written through the other connection, so this also shows that the first one
    // reads it without being reopened.
    QCOMPARE(righe(m_conn, ComponiQueryNotifiche(TipoNotifica::Protocollo, f, 8)), 1);
    QCOMPARE(NumeroProtocolliNonLetti(m_conn, 7), 0);
    // Keys taken by both programs never clash.
    for (int i = 0; i < 5; ++i) {
        // The two connections take turns, so a key remembered by one program from its last insert
        // would already be taken by the other.
        QVERIFY(MemorizzaUtenteDestinatario(m_conn, TipoNotifica::Protocollo, 1, 9, 8, &errore, adesso) > 0);
        QVERIFY(MemorizzaUtenteDestinatario(altro, TipoNotifica::Protocollo, 1, 8, 7, &errore, adesso) > 0);
    }
    // One row from the start of the test plus five rounds of two make 11, and DISTINCT would lower
    // the number if a key were repeated.
    QCOMPARE(m_conn.scalar("SELECT COUNT(DISTINCT IDDettaglio) FROM DettaglioProtocolliUtenti").toInt(), 11);
}

// The reminder as the boxes show it: the time only when it is not midnight,
// and what the box shows reads back as the same reminder.
void TstNotifications::reminderText_data() {
    QTest::addColumn<QDateTime>("avviso");
    QTest::addColumn<QString>("testo");
    QTest::newRow("none") << QDateTime() << QString();
    QTest::newRow("midnight") << QDateTime(QDate(2031, 6, 5), QTime(0, 0)) << "05/06/2031";
    QTest::newRow("time") << QDateTime(QDate(2031, 6, 5), QTime(10, 30)) << "05/06/2031 10:30";
    QTest::newRow("one minute past") << QDateTime(QDate(2031, 12, 31), QTime(0, 1)) << "31/12/2031 00:01";
    // Seconds are shown only when they are not zero. Dropping them here would make the text read
    // back as 07:20:00, a different reminder.
    QTest::newRow("seconds") << QDateTime(QDate(2031, 6, 5), QTime(7, 20, 47)) << "05/06/2031 07:20:47";
    // The test for midnight has to look at the seconds too; with hours and minutes alone this
    // would show as a bare date.
    QTest::newRow("one second past") << QDateTime(QDate(2031, 6, 5), QTime(0, 0, 1)) << "05/06/2031 00:00:01";
}

void TstNotifications::reminderText() {
    QFETCH(QDateTime, avviso);
    QFETCH(QString, testo);
    QCOMPARE(TestoAvviso(avviso), testo);
    // Without a reminder only the empty text is checked, since there is no moment to read back.
    if (avviso.isValid())
        QCOMPARE(LeggiDataOraTesto(testo), avviso);
}

QTEST_MAIN(TstNotifications)
#include "tst_notifications.moc"
