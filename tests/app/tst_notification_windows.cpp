// The notify dialog on a stored entry and on one being inserted, the
// notifications section's lists and settings, and the detail windows.

#include "ControlByName.h"
#include "DatabaseDelProgramma.h"
#include "ForeignSession.h"
#include "TestServer.h"
#include "app/common/CalendarioMese.h"
#include "app/common/DatePopup.h"
#include "app/common/FinestraModale.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/notifications/frmDettagliNotifica.h"
#include "app/notifications/frmNotifiche.h"
#include "app/notifications/frmSegnalaAdUtente.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/notifications/ImpostazioniUtente.h"
#include "core/notifications/NotificheDovute.h"
#include "core/register/collUtenti.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

namespace dlg = vlt::dialogs;

namespace {

// Users 1 (signed in), 2 'mario' (sector 1), 3 'luca' (own entries only, no
// sector); entry 1 in sector 1, stored; case 1.
struct Mondo : DatabaseDelProgramma {
    // Each statement runs only if those before it succeeded, so one failure leaves ok false and
    // the tests stop at their first QVERIFY. Sector 1 is no longer open to all users, which makes
    // the rows of DettaglioSettoriUtenti count: mario has one for it, luca gets none here.
    Mondo() {
        ok = ok &&
             c.exec("INSERT INTO Utenti (IDUtente, UserID, VisualizzaSoloPropri) VALUES (2, 'mario', 0), "
                    "(3, 'luca', 1)") &&
             c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = 0 WHERE IDSettore = 1") &&
             c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (1, 2)") &&
             c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                    "IDSettore, "
                    "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto, MittenteDestinatario) "
                    "VALUES (1, 41, '2024-03-01 00:00:00', 1, 1, 1, 1, 1, 'Domanda', 'Rossi')") &&
             c.exec("INSERT INTO Pratiche (IDPratica, Titolo, Chiusa) VALUES (1, 'Lavori', 0)");
        // Stato() is shared by the whole program, so it is emptied before the signed-in user is
        // set. Whatever is not assigned below then has its default value in each test.
        Stato() = StatoProgramma();
        Stato().IDUtenteCorrente = 1;
        Stato().UserIDCorrente = QStringLiteral("Amministratore");
        Stato().CartellaDocumenti = w.file(QStringLiteral("docs"));
    }
    // Leaves no signed-in user or documents folder behind for the next test.
    ~Mondo() { Stato() = StatoProgramma(); }
    // Counts notifications on entries, not those on cases, which have their own table. The
    // condition is pasted into the SQL as it stands, so pass only literal text; with no argument
    // the whole table is counted.
    int righe(const QString &where = QStringLiteral("1 = 1")) {
        return c.scalar("SELECT COUNT(*) FROM DettaglioProtocolliUtenti WHERE " + where).toInt();
    }
};

// Finds a user's row by the user ID in column 2, because the order of the rows is not fixed here.
// Gives null when the user is not listed; the row found stays owned by the tree.
QTreeWidgetItem *utente(frmSegnalaAdUtente &d, const QString &userID) {
    for (int i = 0; i < ctl<QTreeWidget>(d, "lstvUtenti")->topLevelItemCount(); ++i)
        if (ctl<QTreeWidget>(d, "lstvUtenti")->topLevelItem(i)->text(2) == userID)
            return ctl<QTreeWidget>(d, "lstvUtenti")->topLevelItem(i);
    return nullptr;
}

// Picks the day on the calendar the button drops down (null: closes it).
void scegliSulCalendario(QPushButton *pulsante, const QDate &giorno) {
    // Set from inside the timer's handler, which runs while the click below is still waiting for
    // the calendar to close. It tells a calendar that was handled from one that never appeared.
    bool visto = false;
    QTimer t;
    t.setInterval(10);
    QObject::connect(&t, &QTimer::timeout, [&] {
        auto *popup = qobject_cast<DatePopup *>(QApplication::activeModalWidget());
        // The calendar may not be up at the first ticks; the timer simply tries again 10 ms later.
        if (!popup)
            return;
        // Stopped before the key is sent, so that a later tick cannot send a second key to a
        // window that is closing.
        t.stop();
        visto = true;
        if (giorno.isValid())
            popup->calendar()->setData(giorno);
        // Return accepts the day set on the calendar, Escape leaves without one. The key goes to
        // the grid, as it would from the keyboard.
        QTest::keyClick(popup->calendar()->griglia(), giorno.isValid() ? Qt::Key_Return : Qt::Key_Escape);
    });
    // Must be started before the click, because the click does not come back until the calendar is
    // closed.
    t.start();
    pulsante->click();
    // A failure here returns from this helper only: the test is marked as failed, but its next
    // lines still run.
    QVERIFY(visto);
}

// Describes record 1 in sector 1 to the notify dialog. With memorizzato false the entry is still
// being inserted and ticks must wait; with modifica false the dialog only shows the notifications.
RecordDaSegnalare voce(bool memorizzato, bool modifica = true) {
    RecordDaSegnalare r;
    r.IDRecord = 1;
    r.memorizzato = memorizzato;
    r.modifica = modifica;
    r.IDSettore = 1;
    return r;
}

// Notification 1, from user 2 to the signed-in user, on entry 1 or case 1,
// and its detail window; null when it could not be stored.
std::unique_ptr<frmDettagliNotifica> dettaglio(Mondo &m, bool pratica, bool letto = false) {
    // Entries and cases keep their notifications in twin tables that differ in the name of the
    // record's key; the other columns used here have the same names.
    const QString tabella = pratica ? "DettaglioPraticheUtenti" : "DettaglioProtocolliUtenti";
    if (!m.c.exec("INSERT INTO " + tabella + " (IDDettaglio, " + (pratica ? "IDPratica" : "IDProtocollo") +
                      ", IDUtente, IDUtenteSegnalante, Letto) VALUES (1, 1, 1, 2, ?)",
                  {letto ? 1 : 0}))
        return {};
    // The concrete type is needed to call the method that fills the window, which has a different
    // name for each kind. The empty text stands for a notification without a reminder.
    if (pratica) {
        auto *p = new frmDettagliPraticaNotificata(m.c, 1);
        p->VisualizzaDettagliPratica(1, QString());
        return std::unique_ptr<frmDettagliNotifica>(p);
    }
    auto *p = new frmDettagliProtocolloNotificato(m.c, 1);
    p->VisualizzaDettagliProtocollo(1, QString());
    return std::unique_ptr<frmDettagliNotifica>(p);
}

} // namespace

// Qt Test runs the private slots one by one; a slot whose name ends in _data supplies the rows for
// the slot named like it without that ending. Each test builds its own Mondo, so none depends on
// what another has stored.
class TstNotificationWindows : public QObject {
    Q_OBJECT
private slots:
    void ticksOnStoredEntry();
    void tickNotWrittenIsPutBack();
    void okGivesTheReminderToEveryOpenRowOfTheSender();
    void questionsBeforeATick_data();
    void questionsBeforeATick();
    void unreadMembershipAsksNothing_data();
    void unreadMembershipAsksNothing();
    void ticksWhileInserting();
    void viewOnlyLayout();
    void listsShowWhatIsCounted();
    void caseIconShowsItsPicture_data();
    void caseIconShowsItsPicture();
    void settingsShowAndWriteOnlyChanges();
    void detailMarksAndJumps();
    void detailCalendarWritesTheReminder_data();
    void detailCalendarWritesTheReminder();
    void shiftButtonsMoveTheReminder_data();
    void shiftButtonsMoveTheReminder();
    void writeNotStoredIsTold_data();
    void writeNotStoredIsTold();
};

void TstNotificationWindows::ticksOnStoredEntry() {
    Mondo m;
    QVERIFY(m.ok);
    SegnalazioniInSospeso s;
    frmSegnalaAdUtente d(m.c, voce(true), s);
    // Changing the check state from code emits the tree's itemChanged just as a mouse click would,
    // so the row is written here, without waiting for OK.
    utente(d, "mario")->setCheckState(0, Qt::Checked);
    QCOMPARE(m.righe("IDUtente = 2 AND IDUtenteSegnalante = 1 AND Letto = 0"), 1);
    // For a stored entry the table is the only place a tick goes; the collection of waiting ones
    // must stay empty.
    QVERIFY(s.utenti.isEmpty());
    // The dialog is never shown, so isVisible() would be false for all its controls. isHidden()
    // tells whether the dialog itself hid this one.
    QVERIFY(!ctl<QTreeWidget>(d, "lwNotifiche")->isHidden());
    QCOMPARE(ctl<QTreeWidget>(d, "lwNotifiche")->topLevelItemCount(), 1);
    QVERIFY(ctl<QTreeWidget>(d, "lwNotifiche")->topLevelItem(0)->font(1).bold()); // unread
    // Unticking deletes that row; ticking again writes a new key.
    utente(d, "mario")->setCheckState(0, Qt::Unchecked);
    // The row is removed, not just marked as read, so the whole table is empty again.
    QCOMPARE(m.righe(), 0);
    utente(d, "mario")->setCheckState(0, Qt::Checked);
    QCOMPARE(m.righe("IDUtente = 2"), 1);
    // Reopened: the unread notification is ticked again.
    frmSegnalaAdUtente d2(m.c, voce(true), s);
    QCOMPARE(utente(d2, "mario")->checkState(0), Qt::Checked);
    // A user with no notification on the entry opens unticked, which shows that the ticks come
    // from the rows and not from a default.
    QCOMPARE(utente(d2, "Amministratore")->checkState(0), Qt::Unchecked);
}

// Another program holds the notifications past the bound: a tick or an
// untick that could not be written is told in the program's words, and the
// box shows again what is stored.
void TstNotificationWindows::tickNotWrittenIsPutBack() {
    Mondo m;
    QVERIFY(m.ok);
    QVERIFY(m.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, "
                     "IDUtenteSegnalante, Letto) VALUES (1, 1, 3, 1, 0)"));
    QVERIFY(ApriDatabaseDiProva(m.c, IndirizzoDatabaseDiProva(m.c), 300));
    // A short wait makes the blocked writes below give up after a fraction of a second instead of
    // holding up the test.
    m.c.setWriteWaitMs(300);
    SegnalazioniInSospeso s;
    frmSegnalaAdUtente d(m.c, voce(true), s);
    // luca's tick comes from the row stored above, so there is something to untick while the table
    // is held.
    QCOMPARE(utente(d, "luca")->checkState(0), Qt::Checked);
    dlg::Script script;
    // Answers Yes to questions, so that a refusal can only come from the write itself. The return
    // value is false for boxes with other buttons, which are the warnings this test collects.
    script.handler = [](const dlg::ShownBox &b, int *risposta, QString *) {
        *risposta = dlg::Yes; // the questions before a tick
        return b.buttons == dlg::YesNo;
    };
    {
        // Lives in its own block, so the second connection is closed before the last untick needs
        // the table.
        ForeignSession altro(m.c);
        QVERIFY(altro.isOpen());
        // PostgreSQL can lock the one table, and this mode keeps out readers as well as writers.
        // SQLite has no table locks between connections, so there the exclusive transaction takes
        // the whole file.
        if (m.c.dialect() == vlt::db::Dialect::PostgreSQL)
            QVERIFY(altro.exec("BEGIN") &&
                    altro.exec("LOCK TABLE DettaglioProtocolliUtenti IN ACCESS EXCLUSIVE MODE"));
        else
            QVERIFY(altro.exec("BEGIN EXCLUSIVE"));
        // One insert and one delete are tried while the lock is held. Their order matters: the
        // warnings are checked below by position, mario's first and luca's second.
        utente(d, "mario")->setCheckState(0, Qt::Checked);
        utente(d, "luca")->setCheckState(0, Qt::Unchecked);
        altro.exec("ROLLBACK");
    }
    // Questions are left out, so the count below does not depend on whether a tick asked something
    // first.
    QStringList avvisi;
    for (const dlg::ShownBox &b : script.shown())
        if (b.buttons != dlg::YesNo)
            avvisi << b.text;
    // Each names the tick refused, then says why in the program's words.
    QCOMPARE(avvisi.size(), 2);
    // DE04 is the common ending that gives the reason; the beginning, checked next, differs
    // between a tick and an untick.
    for (const QString &a : avvisi)
        QVERIFY2(a.endsWith(LeggiStringaLingua("DE04")), qPrintable(a));
    // SU12 is the text for a tick that was refused, SU13 the one for an untick; in both [U] gives
    // way to the user ID.
    QVERIFY2(avvisi.value(0).startsWith(LeggiStringaLingua("SU12").replace("[U]", "mario")),
             qPrintable(avvisi.value(0)));
    QVERIFY2(avvisi.value(1).startsWith(LeggiStringaLingua("SU13").replace("[U]", "luca")),
             qPrintable(avvisi.value(1)));
    QCOMPARE(utente(d, "mario")->checkState(0), Qt::Unchecked);
    QCOMPARE(utente(d, "luca")->checkState(0), Qt::Checked);
    // Still exactly luca's row: the refused insert added nothing and the refused delete took
    // nothing away.
    QCOMPARE(m.righe(), 1);
    // Let go: the untick now deletes the stored row.
    utente(d, "luca")->setCheckState(0, Qt::Unchecked);
    QCOMPARE(m.righe(), 0);
}

// A reminder typed at OK goes to the rows ticked now; earlier notifications
// of the same entry keep their own.
// OK gives the reminder to every unread notification this sender made about
// the entry, earlier ones too; another sender's and a read one keep theirs.
// The box opens on the reminder they share.
void TstNotificationWindows::okGivesTheReminderToEveryOpenRowOfTheSender() {
    Mondo m;
    QVERIFY(m.ok);
    // Row 1 is unread and sent by user 1, so it must change. Row 2 differs in its sender and row 3
    // in being already read; each of them must stay as it is for that one reason.
    QVERIFY(m.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, "
                     "IDUtenteSegnalante, Letto, DataAvviso) VALUES (1, 1, 3, 1, 0, '2030-01-01 08:00:00'), "
                     "(2, 1, 3, 2, 0, '2030-02-02 09:00:00'), (3, 1, 2, 1, 1, '2030-03-03 10:00:00')"));
    SegnalazioniInSospeso s;
    frmSegnalaAdUtente d(m.c, voce(true), s);
    // Only row 1 is both unread and from the signed-in user, so its 1 January 2030, 08:00 is what
    // the box opens with, whatever rows 2 and 3 hold.
    QCOMPARE(ctl<QLineEdit>(d, "txtDataAvviso")->text(),
             TestoAvviso(QDateTime(QDate(2030, 1, 1), QTime(8, 0))));
    utente(d, "Amministratore")->setCheckState(0, Qt::Checked);
    // Typed with the day first: 05/06/2031 is 5 June and is stored as 2031-06-05.
    ctl<QLineEdit>(d, "txtDataAvviso")->setText("05/06/2031 10:30");
    d.cmdOK_Click();
    // Reads the reminder as the text stored, so the checks below also fix the format of the
    // column.
    auto avviso = [&](int id) {
        return m.c.scalar("SELECT DataAvviso FROM DettaglioProtocolliUtenti WHERE IDDettaglio = ?", {id})
            .toString();
    };
    QCOMPARE(avviso(1), QString("2031-06-05 10:30:00"));
    QCOMPARE(avviso(2), QString("2030-02-02 09:00:00"));
    QCOMPARE(avviso(3), QString("2030-03-03 10:00:00"));
    // The row written by the tick above has a key chosen by the program, so it is looked up by its
    // recipient. OK gives it the same reminder as the older row 1.
    QCOMPARE(m.c.scalar("SELECT DataAvviso FROM DettaglioProtocolliUtenti WHERE IDUtente = 1").toString(),
             QString("2031-06-05 10:30:00"));
    // An empty box empties them.
    frmSegnalaAdUtente vuoto(m.c, voce(true), s);
    ctl<QLineEdit>(vuoto, "txtDataAvviso")->clear();
    vuoto.cmdOK_Click();
    // The column becomes NULL, not an empty text, which is how a notification without a reminder
    // is stored.
    QVERIFY(m.c.scalar("SELECT DataAvviso FROM DettaglioProtocolliUtenti WHERE IDDettaglio = 1").isNull());
    QCOMPARE(avviso(2), QString("2030-02-02 09:00:00"));
    // A text that is no date is refused and the dialog stays.
    dlg::Script script;
    frmSegnalaAdUtente d2(m.c, voce(true), s);
    // The pattern is right but February has no 31st, so the text must be refused as a date and not
    // moved on to March.
    ctl<QLineEdit>(d2, "txtDataAvviso")->setText("31/02/2031");
    d2.cmdOK_Click();
    QCOMPARE(script.shown().size(), 1);
    // Rejected is also the result of a dialog that has not been closed yet, so this shows that OK
    // did not accept it.
    QCOMPARE(d2.result(), int(QDialog::Rejected));
}

// Each row gives the user to tick, the one answer given to all questions, how many questions are
// expected and whether a notification must be stored in the end.
void TstNotificationWindows::questionsBeforeATick_data() {
    QTest::addColumn<QString>("chi");
    QTest::addColumn<int>("risposta");
    QTest::addColumn<int>("domande");
    QTest::addColumn<bool>("scritta");
    // The No ends it at the first question: the sector question is not reached, hence 1 and not 2.
    QTest::newRow("own entries only, no") << "luca" << int(dlg::No) << 1 << false;
    // Yes to the own-only question, then the sector question (not a member).
    QTest::newRow("own entries only, yes") << "luca" << int(dlg::Yes) << 2 << true;
    // The answer is No on purpose: had a question been asked, the tick would have been refused, so
    // a stored row confirms the count of 0.
    QTest::newRow("sector member: no question") << "mario" << int(dlg::No) << 0 << true;
    QTest::newRow("the administrator: no question") << "Amministratore" << int(dlg::No) << 0 << true;
}

void TstNotificationWindows::questionsBeforeATick() {
    QFETCH(QString, chi);
    QFETCH(int, risposta);
    QFETCH(int, domande);
    QFETCH(bool, scritta);
    Mondo m;
    QVERIFY(m.ok);
    dlg::Script script;
    // Gives the same answer to each box. With Yes, luca's tick goes through two questions in a
    // row.
    script.handler = [risposta](const dlg::ShownBox &, int *r, QString *) {
        *r = risposta;
        return true;
    };
    SegnalazioniInSospeso s;
    frmSegnalaAdUtente d(m.c, voce(true), s);
    utente(d, chi)->setCheckState(0, Qt::Checked);
    QVERIFY(utente(d, chi));
    QCOMPARE(script.shown().size(), domande);
    if (domande > 0)
        QVERIFY2(script.shown()[0].text.contains(chi) || domande == 0, qPrintable(script.shown()[0].text));
    // Table and check box must agree: a tick answered with No leaves neither a row nor a mark.
    QCOMPARE(m.righe(), scritta ? 1 : 0);
    QCOMPARE(utente(d, chi)->checkState(0), scritta ? Qt::Checked : Qt::Unchecked);
}

// Membership is worked out from both tables, so each is held in turn.
void TstNotificationWindows::unreadMembershipAsksNothing_data() {
    QTest::addColumn<QString>("tabella");
    QTest::newRow("sectors held") << "Settori";
    QTest::newRow("sector members held") << "DettaglioSettoriUtenti";
}

// Another program holds what tells whether the user ticked works in the
// entry's sector: the read that failed is told as the database's failure in
// the program's words, never asked as "not a member"; nothing is written.
void TstNotificationWindows::unreadMembershipAsksNothing() {
    QFETCH(QString, tabella);
    Mondo m;
    QVERIFY(m.ok);
    QVERIFY(ApriDatabaseDiProva(m.c, IndirizzoDatabaseDiProva(m.c), 300));
    m.c.setWriteWaitMs(300);
    // On SQLite the lock covers the whole file, so the second row would only repeat the first one.
    if (m.c.dialect() == vlt::db::Dialect::SQLite && tabella != QLatin1String("Settori"))
        QSKIP("a file is held whole");
    SegnalazioniInSospeso s;
    frmSegnalaAdUtente d(m.c, voce(true), s);
    dlg::Script script;
    {
        ForeignSession altro(m.c);
        QVERIFY(altro.isOpen());
        if (m.c.dialect() == vlt::db::Dialect::PostgreSQL)
            QVERIFY(altro.exec("BEGIN") &&
                    altro.exec(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(tabella)));
        else
            QVERIFY(altro.exec("BEGIN EXCLUSIVE"));
        // mario does belong to the sector. A question here would mean that a failed read had been
        // taken for an empty result.
        utente(d, "mario")->setCheckState(0, Qt::Checked);
        altro.exec("ROLLBACK");
    }
    QCOMPARE(script.texts().size(), 1);
    // The whole message is compared: first the tick that failed with the user's name, then on a
    // second line the database's reason.
    QCOMPARE(script.texts().value(0), LeggiStringaLingua("SU12").replace("[U]", "mario") + QLatin1Char('\n') +
                                          LeggiStringaLingua("DE04"));
    QCOMPARE(utente(d, "mario")->checkState(0), Qt::Unchecked);
    QCOMPARE(m.righe(), 0);
    // Let go: the member is ticked with no question.
    utente(d, "mario")->setCheckState(0, Qt::Checked);
    // Still the one box from before, since the script goes on collecting: the second tick added
    // none.
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(m.righe(), 1);
}

// While the entry is inserted nothing is written: the ticks and the reminder
// wait in the register's collection, which the entry's save stores.
void TstNotificationWindows::ticksWhileInserting() {
    Mondo m;
    QVERIFY(m.ok);
    collUtenti pending;
    // mario is already waiting before the dialog opens, as when the clerk comes back to it during
    // the same insertion.
    pending.Add(2);
    // Stands in for the modal display: the function that opens the dialog hands it over here, and
    // the handler does what the clerk would do. The cast to a reference throws if a different
    // dialog arrives.
    MostraFinestraModale = [](QDialog &d) {
        auto &f = dynamic_cast<frmSegnalaAdUtente &>(d);
        if (!ctl<QTreeWidget>(f, "lstvUtenti") || ctl<QTreeWidget>(f, "lstvUtenti")->topLevelItemCount() == 0)
            return 0;
        for (int i = 0; i < ctl<QTreeWidget>(f, "lstvUtenti")->topLevelItemCount(); ++i) {
            // Rows are told apart by user ID. mario's tick must have come from the waiting
            // collection, because no notification is stored; the administrator's is the new one.
            QTreeWidgetItem *r = ctl<QTreeWidget>(f, "lstvUtenti")->topLevelItem(i);
            if (r->text(2) == "mario")
                Q_ASSERT(r->checkState(0) == Qt::Checked);
            if (r->text(2) == "Amministratore")
                r->setCheckState(0, Qt::Checked);
        }
        ctl<QLineEdit>(f, "txtDataAvviso")->setText("05/06/2031 10:30");
        // Only with OK do the ticks and the reminder pass from the dialog to the register's
        // collection.
        f.cmdOK_Click();
        return 1;
    };
    ApriSegnalaProtocolloAdUtente(m.c, voce(false), pending, nullptr);
    // The hook is global. It is cleared before the checks because a check that fails returns at
    // once and would leave it set for the following tests.
    MostraFinestraModale = nullptr;
    QCOMPARE(m.righe(), 0);
    // Positions start from 1: mario, added before the dialog, stays first and the administrator
    // follows. The reminder is checked on mario's, to show that it also reaches those that were
    // waiting already.
    QCOMPARE(pending.Count(), 2);
    QCOMPARE(pending.Item(2)->IDUtente, 1);
    QCOMPARE(pending.Item(1)->DataAvviso, QDateTime(QDate(2031, 6, 5), QTime(10, 30)));
}

void TstNotificationWindows::viewOnlyLayout() {
    Mondo m;
    QVERIFY(m.ok);
    // Received by the signed-in user and already read, so the list has one line in normal weight
    // that this user may open.
    QVERIFY(m.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, "
                     "IDUtenteSegnalante, Letto) VALUES (1, 1, 1, 2, 1)"));
    SegnalazioniInSospeso s;
    frmSegnalaAdUtente d(m.c, voce(true, false), s);
    QVERIFY(ctl<QTreeWidget>(d, "lstvUtenti")->isHidden());
    QVERIFY(ctl<QLineEdit>(d, "txtDataAvviso")->isHidden());
    QVERIFY(!ctl<QTreeWidget>(d, "lwNotifiche")->isHidden());
    QVERIFY(!ctl<QTreeWidget>(d, "lwNotifiche")->topLevelItem(0)->font(1).bold()); // read
    // One's own received notification opens its detail.
    int aperta = 0;
    // Takes the place of the code that would open the detail window and keeps the key it is asked
    // for.
    d.ApriDettaglio = [&](int id) { aperta = id; };
    // The signal is emitted directly because the dialog is not on screen and has no line to
    // double-click with the mouse.
    emit ctl<QTreeWidget>(d, "lwNotifiche")
        ->itemDoubleClicked(ctl<QTreeWidget>(d, "lwNotifiche")->topLevelItem(0), 0);
    QCOMPARE(aperta, 1);
    d.cmdOK_Click();
    // With nothing to edit, OK must leave the notification as it was, still read.
    QCOMPARE(m.righe("Letto = 1"), 1);
}

// The section's received list holds exactly the rows the poll counts, the
// unread ones in bold; marking one unread refills it.
void TstNotificationWindows::listsShowWhatIsCounted() {
    Mondo m;
    QVERIFY(m.ok);
    QVERIFY(m.c.exec(
        "INSERT INTO Protocolli (IDProtocollo, NumProtocollo) VALUES (2, 42)")); // no sector or types
    const QString ins = "INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, "
                        "IDUtenteSegnalante, Letto, DataOraSegnalazione) VALUES (?, ?, 1, ?, ?, ?)";
    // The four rows differ in one respect each: row 1 is ordinary, row 2 is on an entry without
    // sector or types, row 3 has a sender who no longer exists and row 4 is read. Their dates rise
    // with their keys, which fixes the order expected below.
    QVERIFY(m.c.exec(ins, {1, 1, 2, 0, "2024-03-01 10:00:00"}));
    QVERIFY(m.c.exec(ins, {2, 2, 2, 0, "2024-03-02 10:00:00"}));
    QVERIFY(m.c.exec(ins, {3, 1, 77, 0, "2024-03-03 10:00:00"})); // sender deleted
    QVERIFY(m.c.exec(ins, {4, 1, 2, 1, "2024-03-04 10:00:00"}));
    // The same missing sender 77 for a case, so the second list is tested against lost lookups
    // too.
    QVERIFY(
        m.c.exec("INSERT INTO DettaglioPraticheUtenti (IDDettaglio, IDPratica, IDUtente, IDUtenteSegnalante, "
                 "Letto, Priorita) VALUES (1, 1, 1, 77, 0, 2)"));
    mdiFrmPrincipale principale(m.c, SezioniProgramma());
    // An empty action, so that no real backup is made from a test.
    principale.EseguiBackup = [](const QString &) {};
    // The menu works by position, so the section's name is turned into one; going through the menu
    // opens the section as a user would.
    principale.ClickSuMenu(PosizioneDaNomeSezione(kSezioneNotifiche));
    auto *n = dynamic_cast<frmNotifiche *>(principale.Sezione(kSezioneNotifiche));
    QVERIFY(n);
    n->MostraNotificheNonLette();
    // A row with a missing sender, sector or type must not drop out of the list while the poll
    // still counts it, or the user would be told of notifications that cannot be found.
    QCOMPARE(ctl<vlt::sorvane::Sorvane8_ML>(n, "sorvaneProtocolliNotificati")->RecordCount(),
             NumeroProtocolliNonLetti(m.c, 1));
    // The fixed number is needed as well: if list and count both lost the same row, they would
    // still agree. Rows 1, 2 and 3 are unread, row 4 is not.
    QCOMPARE(ctl<vlt::sorvane::Sorvane8_ML>(n, "sorvaneProtocolliNotificati")->RecordCount(), 3);
    QCOMPARE(ctl<vlt::sorvane::Sorvane8_ML>(n, "sorvanePraticheNotificate")->RecordCount(),
             NumeroPraticheNonLette(m.c, 1));
    // In the received view the list of sent notifications is put away.
    QVERIFY(ctl<vlt::sorvane::Sorvane8_ML>(n, "sorvaneNotificheProtocollo")->isHidden());
    // Newest first; bold from the stored flag, whatever the language's words.
    QTableView *t = ctl<vlt::sorvane::Sorvane8_ML>(n, "sorvaneProtocolliNotificati")->ListView();
    // Row 3 has the latest date, so it comes first. The key of the notification is carried by
    // column 0 under TagRole.
    QCOMPARE(t->model()->index(0, 0).data(vlt::sorvane::TagRole).toInt(), 3);
    auto *g = dynamic_cast<NotificheInGrassetto *>(t->itemDelegate());
    QVERIFY(g);
    // Column 2 of an unread row is bold while column 0 of the same row is not, so the delegate
    // decides by cell and not only by row.
    QVERIFY(g->grassetto(t->model()->index(0, 2)));
    QVERIFY(!g->grassetto(t->model()->index(0, 0)));
    // All: the read one too; then unread again through the button.
    ctl<QRadioButton>(n, "optProtocolliNotificati0")->click();
    QCOMPARE(ctl<vlt::sorvane::Sorvane8_ML>(n, "sorvaneProtocolliNotificati")->RecordCount(), 4);
    for (int r = 0; r < 4; ++r) {
        const QModelIndex i = t->model()->index(r, 2);
        // Goes by key and not by position: all rows are bold in column 2 except the one with key
        // 4, the read one.
        QCOMPARE(g->grassetto(i), i.siblingAtColumn(0).data(vlt::sorvane::TagRole).toInt() != 4);
    }
    // Row 1 is marked directly in the database, behind the list's back. Choosing the unread filter
    // has to read the table again, which leaves rows 2 and 3.
    QVERIFY(SegnaProtocolloComeLetto(m.c, 1));
    ctl<QRadioButton>(n, "optProtocolliNotificati1")->click();
    QCOMPARE(ctl<vlt::sorvane::Sorvane8_ML>(n, "sorvaneProtocolliNotificati")->RecordCount(), 2);
    // A screen reader checks "All" through the accessibility interface, with no click.
    QAccessibleInterface *tutte =
        QAccessible::queryAccessibleInterface(ctl<QRadioButton>(n, "optProtocolliNotificati0"));
    QVERIFY(tutte && tutte->actionInterface());
    // Toggling a button changes its state without emitting clicked(), so the list has to follow
    // the state to be refilled here.
    tutte->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(ctl<QRadioButton>(n, "optProtocolliNotificati0")->isChecked());
    QCOMPARE(ctl<vlt::sorvane::Sorvane8_ML>(n, "sorvaneProtocolliNotificati")->RecordCount(), 4);
    // The sent view of user 2 is someone else's: this user sent nothing.
    ctl<QComboBox>(n, "cmbNotifiche")->setCurrentIndex(1);
    // Setting the index from code does not emit activated(), the signal of a choice made by the
    // user, so the view is refreshed explicitly.
    n->AggiornaVista();
    QVERIFY(ctl<vlt::sorvane::Sorvane8_ML>(n, "sorvaneProtocolliNotificati")->isHidden());
    QCOMPARE(ctl<vlt::sorvane::Sorvane8_ML>(n, "sorvaneNotificheProtocollo")->RecordCount(), 0);
    // Sent notifications are not the sender's to mark, so the button is off in this view.
    QVERIFY(!ctl<QPushButton>(n, "cmdDaLeggere")->isEnabled());
}

// Without a priority the picture tells the state of the case: 3 when open, 4 when closed. With
// one, the picture is the priority plus 4, so 2 gives 6 and 4 gives 8, and the state no longer
// matters: the urgent case is closed and still shows 8.
void TstNotificationWindows::caseIconShowsItsPicture_data() {
    QTest::addColumn<bool>("inviate");
    QTest::addColumn<int>("chiusa");
    QTest::addColumn<QVariant>("priorita");
    QTest::addColumn<int>("figura");
    QTest::addColumn<QString>("nome");
    // A priority is announced with its caption in front, such as the caption, a colon and the word
    // for urgent; the open and closed states are announced by their word alone.
    const QString priorita = LeggiStringaLingua("1929") + QStringLiteral(": ");
    for (const bool inviate : {false, true}) {
        const char *vista = inviate ? "sent" : "received";
        QTest::addRow("%s, open case", vista)
            << inviate << 0 << QVariant() << 3 << LeggiStringaLingua("NT06");
        QTest::addRow("%s, closed case", vista)
            << inviate << 1 << QVariant() << 4 << LeggiStringaLingua("FR21");
        QTest::addRow("%s, normal priority", vista)
            << inviate << 0 << QVariant(2) << 6 << priorita + LeggiStringaLingua("1931");
        QTest::addRow("%s, urgent, closed", vista)
            << inviate << 1 << QVariant(4) << 8 << priorita + LeggiStringaLingua("1934");
    }
}

// The case lists' icon column shows the picture its number stands for, and
// is heard (and shown on hover) by what it means, never by the number.
void TstNotificationWindows::caseIconShowsItsPicture() {
    QFETCH(bool, inviate);
    QFETCH(int, chiusa);
    QFETCH(QVariant, priorita);
    QFETCH(int, figura);
    QFETCH(QString, nome);
    Mondo m;
    QVERIFY(m.ok);
    QVERIFY(m.c.exec("UPDATE Pratiche SET Chiusa = ?", {chiusa}));
    // Sender and recipient swap places with the view: user 1 receives from user 2, or sends to
    // user 2. An empty priority is stored as NULL.
    QVERIFY(
        m.c.exec("INSERT INTO DettaglioPraticheUtenti (IDDettaglio, IDPratica, IDUtente, IDUtenteSegnalante, "
                 "Letto, Priorita) VALUES (1, 1, ?, ?, 0, ?)",
                 {inviate ? 2 : 1, inviate ? 1 : 2, priorita}));
    mdiFrmPrincipale principale(m.c, SezioniProgramma());
    principale.EseguiBackup = [](const QString &) {};
    principale.ClickSuMenu(PosizioneDaNomeSezione(kSezioneNotifiche));
    auto *n = dynamic_cast<frmNotifiche *>(principale.Sezione(kSezioneNotifiche));
    QVERIFY(n);
    if (inviate) {
        ctl<QComboBox>(n, "cmbNotifiche")->setCurrentIndex(1);
        n->AggiornaVista();
    }
    // Each view has its own list control, and both must treat the icon in the same way.
    auto *lista =
        ctl<vlt::sorvane::Sorvane8_ML>(n, inviate ? "sorvaneNotifichePratiche" : "sorvanePraticheNotificate");
    QTableView *t = lista->ListView();
    QVERIFY(t);
    QCOMPARE(t->model()->rowCount(), 1);
    // Titled in the program's language on both backends, not by its field's
    // name (which the server folds to "icona").
    int icona = 0;
    // The column is found by its title, so the test does not depend on its position. If no title
    // matches, the loop ends at the column count and the next check fails.
    while (icona < t->model()->columnCount() &&
           t->model()->headerData(icona, Qt::Horizontal).toString() != LeggiStringaLingua("1915"))
        ++icona;
    QVERIFY(icona < t->model()->columnCount());
    // So is every other title, those of the narrow columns a screen reader
    // reads too.
    QStringList titoli;
    for (int k = 0; k < t->model()->columnCount(); ++k)
        titoli << t->model()->headerData(k, Qt::Horizontal).toString();
    QVERIFY2(titoli.contains(LeggiStringaLingua("1913")) && titoli.contains(LeggiStringaLingua("NT07")),
             qPrintable(titoli.join(QStringLiteral(" | "))));
    const QModelIndex cella = t->model()->index(0, icona);
    // The number stays available under ValueRole, while the display text checked next must be
    // empty, or it would be drawn beside the picture.
    QCOMPARE(cella.data(vlt::sorvane::ValueRole).toInt(), figura);
    QCOMPARE(cella.data().toString(), QString());
    const QIcon mostrata = cella.data(Qt::DecorationRole).value<QIcon>();
    QVERIFY(!mostrata.isNull());
    // Pictures are numbered from 1 but the list starts at 0, so picture 3 is at index 2. Icons
    // cannot be compared with ==, and equal cache keys show that it is the same one.
    QCOMPARE(mostrata.cacheKey(), lista->ImageList().at(figura - 1).cacheKey());
    QCOMPARE(cella.data(Qt::ToolTipRole).toString(), nome);
    QAccessibleInterface *tabella = QAccessible::queryAccessibleInterface(t);
    QVERIFY(tabella && tabella->tableInterface());
    // Asks for the cell as a screen reader does, through the table's accessibility interface, and
    // expects the same words as the tooltip.
    QAccessibleInterface *udita = tabella->tableInterface()->cellAt(0, icona);
    QVERIFY(udita);
    QCOMPARE(udita->text(QAccessible::Name), nome);
}

void TstNotificationWindows::settingsShowAndWriteOnlyChanges() {
    Mondo m;
    QVERIFY(m.ok);
    QVERIFY(m.c.exec("UPDATE Utenti SET AttivaNotifica = 1, MinutiNotifica = 12 WHERE IDUtente = 1"));
    mdiFrmPrincipale principale(m.c, SezioniProgramma());
    principale.EseguiBackup = [](const QString &) {};
    principale.ClickSuMenu(PosizioneDaNomeSezione(kSezioneNotifiche));
    auto *n = dynamic_cast<frmNotifiche *>(principale.Sezione(kSezioneNotifiche));
    QVERIFY(n);
    QVERIFY(ctl<QCheckBox>(n, "chkControllaNuoveNotifiche")->isChecked());
    QCOMPARE(ctl<QLineEdit>(n, "txtMinutiNotifica")->text(), QString("12"));
    // Tabbing through the box changes nothing.
    QVERIFY(m.c.exec("UPDATE Utenti SET AttivaNotifica = 0 WHERE IDUtente = 1"));
    // The stored flag was just changed to 0 while the check box still shows it on. If leaving the
    // field wrote the settings, the flag would be back at 1.
    QTest::keyClick(ctl<QLineEdit>(n, "txtMinutiNotifica"), Qt::Key_Tab);
    QCOMPARE(m.c.scalar("SELECT AttivaNotifica FROM Utenti WHERE IDUtente = 1").toInt(), 0);
    // A changed number is written; the check is not switched on by it.
    ctl<QLineEdit>(n, "txtMinutiNotifica")->setText("7");
    // Setting the text is not enough to stand for typing, so the handler is called directly.
    n->txtMinutiNotifica_Change();
    QCOMPARE(m.c.scalar("SELECT MinutiNotifica FROM Utenti WHERE IDUtente = 1").toInt(), 7);
    // The check box is still ticked, yet the stored flag stays 0: changing the minutes writes the
    // minutes alone.
    QCOMPARE(m.c.scalar("SELECT AttivaNotifica FROM Utenti WHERE IDUtente = 1").toInt(), 0);
    ctl<QCheckBox>(n, "chkControllaNuoveNotifiche")->setChecked(false);
    n->chkControllaNuoveNotifiche_Click();
    // Zero minutes in the main window's options means no polling. The number typed is not lost:
    // when the box is ticked again below, the options go back to 7.
    QCOMPARE(principale.OpzioniUtente().MinutiControlloNotifiche, 0);
    ctl<QCheckBox>(n, "chkControllaNuoveNotifiche")->setChecked(true);
    n->chkControllaNuoveNotifiche_Click();
    QCOMPARE(m.c.scalar("SELECT AttivaNotifica FROM Utenti WHERE IDUtente = 1").toInt(), 1);
    QCOMPARE(principale.OpzioniUtente().MinutiControlloNotifiche, 7);
}

void TstNotificationWindows::detailMarksAndJumps() {
    Mondo m;
    QVERIFY(m.ok);
    // One notification in each direction: the signed-in user receives number 1 and is the sender
    // of number 2.
    QVERIFY(m.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, "
                     "IDUtenteSegnalante, Letto) VALUES (1, 1, 1, 2, 0), (2, 1, 2, 1, 0)"));
    {
        frmDettagliProtocolloNotificato d(m.c, 1);
        d.VisualizzaDettagliProtocollo(1, QString());
        QVERIFY(!ctl<QPushButton>(d, "cmdLetto")->isHidden());
        QVERIFY(ctl<QPushButton>(d, "cmdDaLeggere")->isHidden());
        // The button needs a Vai action to call, and none has been set on this window.
        QVERIFY(!ctl<QPushButton>(d, "cmdVai")->isEnabled()); // no jump given
        QVERIFY(ctl<QLabel>(d, "lblNumProtocollo")->text().startsWith("41 "));
        // The amount is in seconds, so 3600 is one hour. The result is in the table at once,
        // before any button closes the window, even though the box started empty.
        d.SpostaAvviso(3600);
        QVERIFY(
            !m.c.scalar("SELECT DataAvviso FROM DettaglioProtocolliUtenti WHERE IDDettaglio = 1").isNull());
        // The box is emptied by hand, which by itself writes nothing; marking as read then saves
        // the emptied reminder together with the mark.
        ctl<QLineEdit>(d, "txtDataAvviso")->clear();
        d.cmdLetto_Click();
        QVERIFY(
            m.c.scalar("SELECT DataAvviso FROM DettaglioProtocolliUtenti WHERE IDDettaglio = 1").isNull());
        QCOMPARE(m.righe("IDDettaglio = 1 AND Letto = 1"), 1);
    }
    {
        // The sender sees neither read button.
        frmDettagliProtocolloNotificato d(m.c, 2);
        // Whether a notification has been read is for its recipient to say, so both buttons are
        // hidden, not just the one that does not apply.
        QVERIFY(ctl<QPushButton>(d, "cmdLetto")->isHidden() &&
                ctl<QPushButton>(d, "cmdDaLeggere")->isHidden());
    }
    // The jump from the received view marks read unless the register is typing.
    QVERIFY(SegnaProtocolloComeNonLetto(m.c, 1));
    // The case that must not mark comes first, because it leaves the row unread for the second
    // round.
    for (const bool inModifica : {true, false}) {
        frmDettagliProtocolloNotificato d(m.c, 1);
        int vai = 0;
        d.Vai = [&](int id) { vai = id; };
        d.RecordInModifica = [=] { return inModifica; };
        d.DaRicevute = true;
        d.VisualizzaDettagliProtocollo(1, QString());
        d.cmdVai_Click();
        // The jump is made in both rounds; only the mark depends on whether the register is being
        // edited.
        QCOMPARE(vai, 1);
        QCOMPARE(m.righe("IDDettaglio = 1 AND Letto = 1"), inModifica ? 0 : 1);
    }
    // A notification deleted meanwhile opens without buttons or a box.
    dlg::Script script;
    // No notification has key 99, which is what a window finds when its row was deleted in the
    // meantime.
    frmDettagliPraticaNotificata p(m.c, 99);
    p.VisualizzaDettagliPratica(1, QString());
    QVERIFY(ctl<QPushButton>(p, "cmdLetto")->isHidden() && ctl<QPushButton>(p, "cmdDaLeggere")->isHidden());
    QVERIFY(!ctl<QPushButton>(p, "cmdVai")->isEnabled());
    QVERIFY(script.shown().isEmpty());
}

void TstNotificationWindows::detailCalendarWritesTheReminder_data() {
    QTest::addColumn<bool>("pratica");
    QTest::newRow("entry") << false;
    QTest::newRow("case") << true;
}

// A day picked on the calendar is the reminder at midnight, written before
// the window closes; a calendar closed without a day changes nothing.
void TstNotificationWindows::detailCalendarWritesTheReminder() {
    QFETCH(bool, pratica);
    Mondo m;
    QVERIFY(m.ok);
    const QString tabella = pratica ? "DettaglioPraticheUtenti" : "DettaglioProtocolliUtenti";
    const std::unique_ptr<frmDettagliNotifica> d = dettaglio(m, pratica);
    QVERIFY(d);
    d->show();
    const QString avviso = "SELECT DataAvviso FROM " + tabella + " WHERE IDDettaglio = 1";
    // The cancelled calendar is tried first, while box and column are still empty, so that
    // anything written by mistake would show.
    scegliSulCalendario(ctl<QPushButton>(*d, "cmdDataAvviso"), QDate());
    QVERIFY(ctl<QLineEdit>(*d, "txtDataAvviso")->text().isEmpty());
    QVERIFY(m.c.scalar(avviso).isNull());
    const QDate giorno(2025, 3, 14);
    scegliSulCalendario(ctl<QPushButton>(*d, "cmdDataAvviso"), giorno);
    // No time can be chosen on the calendar, so the reminder falls at 00:00 of the day picked.
    QCOMPARE(LeggiDataAvviso(m.c.scalar(avviso)), QDateTime(giorno, QTime(0, 0)));
    QCOMPARE(ctl<QLineEdit>(*d, "txtDataAvviso")->text(), TestoAvviso(QDateTime(giorno, QTime(0, 0))));
}

// All the results start from 10:30 on 5 June 2031: one hour less is 09:30, one hour more 11:30 and
// thirty minutes more 11:00.
void TstNotificationWindows::shiftButtonsMoveTheReminder_data() {
    QTest::addColumn<QString>("pulsante");
    QTest::addColumn<QString>("atteso");
    QTest::newRow("-1h") << "cmdTogli1Ora"
                         << "05/06/2031 09:30";
    QTest::newRow("+1h") << "cmdAumenta1Ora"
                         << "05/06/2031 11:30";
    QTest::newRow("+30m") << "cmdAumenta30Minuti"
                          << "05/06/2031 11:00";
}

// Each shift moves the reminder the box shows: the notify dialog keeps it
// for OK, the detail writes the moved one at once.
void TstNotificationWindows::shiftButtonsMoveTheReminder() {
    QFETCH(QString, pulsante);
    QFETCH(QString, atteso);
    Mondo m;
    QVERIFY(m.ok);
    // The detail shows the reminder stored (one stored otherwise meanwhile
    // is not overwritten unseen).
    QVERIFY(m.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, "
                     "IDUtenteSegnalante, Letto, DataAvviso) VALUES (1, 1, 1, 2, 0, '2031-06-05 10:30:00')"));
    // Kept in a variable because constData() points into it; both windows name their shift buttons
    // alike, so it serves twice.
    const QByteArray nome = pulsante.toLatin1();
    SegnalazioniInSospeso pending;
    frmSegnalaAdUtente s(m.c, voce(false), pending);
    ctl<QLineEdit>(s, "txtDataAvviso")->setText("05/06/2031 10:30");
    ctl(s, nome.constData())->click();
    QCOMPARE(ctl<QLineEdit>(s, "txtDataAvviso")->text(), atteso);
    // The moved reminder is so far only in the box; the waiting collection must not receive it
    // before OK.
    QVERIFY(!pending.DataAvviso.isValid()); // kept for OK
    frmDettagliProtocolloNotificato d(m.c, 1);
    // The text passed is the same moment as the one stored above, only written with the day first.
    d.VisualizzaDettagliProtocollo(1, "05/06/2031 10:30");
    ctl(d, nome.constData())->click();
    QCOMPARE(ctl<QLineEdit>(d, "txtDataAvviso")->text(), atteso);
    // Column and box write the same moment differently, so both are read back as dates before they
    // are compared.
    QCOMPARE(
        LeggiDataAvviso(m.c.scalar("SELECT DataAvviso FROM DettaglioProtocolliUtenti WHERE IDDettaglio = 1")),
        LeggiDataOraTesto(atteso));
}

// Each row names an action that writes and the key of the message expected when the write fails.
// Marks share one message, the reminder and the priority have their own.
void TstNotificationWindows::writeNotStoredIsTold_data() {
    QTest::addColumn<QString>("come");
    QTest::addColumn<QString>("chiave");
    QTest::newRow("Segna come già letto") << "letto"
                                          << "NT09";
    QTest::newRow("Segna come da leggere") << "daLeggere"
                                           << "NT09";
    QTest::newRow("reminder typed, OK") << "avviso"
                                        << "NT10";
    QTest::newRow("Vai from the received view") << "vai"
                                                << "NT09";
    QTest::newRow("priority") << "priorita"
                              << "NT11";
}

// A mark, reminder or priority the database refuses is told in the
// program's words; the dialog stays with what the clerk typed or chose back
// at what is stored, and no jump is made.
void TstNotificationWindows::writeNotStoredIsTold() {
    QFETCH(QString, come);
    QFETCH(QString, chiave);
    Mondo m;
    QVERIFY(m.ok);
    const bool pratica = come == "priorita";
    const QString tabella = pratica ? "DettaglioPraticheUtenti" : "DettaglioProtocolliUtenti";
    // To be marked as unread the notification must start as read; the other actions start from an
    // unread one.
    const std::unique_ptr<frmDettagliNotifica> d = dettaglio(m, pratica, come == "daLeggere");
    QVERIFY(d);
    int vai = 0;
    d->Vai = [&](int id) { vai = id; };
    d->DaRicevute = true;
    d->show();
    dlg::Script script;
    const bool sqlite = m.c.dialect() == vlt::db::Dialect::SQLite;
    QVERIFY(m.c.exec(sqlite ? "PRAGMA query_only = 1" : "SET default_transaction_read_only = on"));
    auto *avviso = ctl<QLineEdit>(*d, "txtDataAvviso");
    if (come == "letto") {
        d->cmdLetto_Click();
    } else if (come == "daLeggere") {
        d->cmdDaLeggere_Click();
    } else if (come == "avviso") {
        // A valid date, so OK gets past the reading of the text and fails at the write.
        avviso->setText("03/05/2031 10:00");
        d->cmdOK_Click();
    } else if (come == "vai") {
        d->cmdVai_Click();
    } else {
        // Selecting from code does not emit activated(), so it is emitted by hand to stand for the
        // clerk's choice.
        auto *priorita = ctl<QComboBox>(*d, "imgcomboPriorita");
        priorita->setCurrentIndex(3);
        emit priorita->activated(3);
        // The stored priority is NULL, and index 0 is how the box shows that, so the choice of 3
        // must have been taken back.
        QCOMPARE(priorita->currentIndex(), 0);
    }
    // Writing is allowed again before the final checks, so the connection is not left read-only.
    QVERIFY(m.c.exec(sqlite ? "PRAGMA query_only = 0" : "SET default_transaction_read_only = off"));
    QCOMPARE(script.shown().size(), 1);
    QVERIFY2(script.shown().first().text.startsWith(LeggiStringaLingua(chiave)),
             qPrintable(script.shown().first().text));
    QVERIFY(d->isVisible());
    QCOMPARE(vai, 0);
    // A typed reminder is kept so that the clerk can try again; in the other cases the box was
    // empty and stays so.
    QCOMPARE(avviso->text(), come == "avviso" ? QString("03/05/2031 10:00") : QString());
    // Finds the row only if nothing at all changed: the read mark it started with, no reminder and
    // no priority.
    QCOMPARE(m.c.scalar("SELECT COUNT(*) FROM " + tabella + " WHERE Letto = " +
                        (come == "daLeggere" ? "1" : "0") + " AND DataAvviso IS NULL AND Priorita IS NULL")
                 .toInt(),
             1);
}

// Supplies main() with a QApplication, which widgets need. The include after it brings in the
// generated meta-object code, necessary because a class with Q_OBJECT is declared in a source
// file.
QTEST_MAIN(TstNotificationWindows)
#include "tst_notification_windows.moc"
