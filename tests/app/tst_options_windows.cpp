/*
 * Drives the backup and options windows through their widgets and compares what they show with
 * what the database rows and the stored settings hold. One database file, built in initTestCase,
 * serves the whole run, so a row written by one test is still there for the next; init() resets
 * only the global state, the settings and the backup folder. Message boxes are answered and
 * recorded by a dialogs::Script local to a test, and modal windows go to replaceable callbacks, so
 * nothing waits for a user. Fields that are stored on leaving them need a really active window,
 * which is why some tests wait for it.
 */
#include "TestDatabase.h"
#include "TestWorld.h"
#include "app/common/FinestraModale.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/options/PannelloOpzioniUtente.h"
#include "app/options/frmBackUpInCorso.h"
#include "app/options/frmNumerazioneProtocollo.h"
#include "app/options/frmOpzioni.h"
#include "app/options/frmOpzioniUtility.h"
#include "core/backup/Backup.h"
#include "core/mail/RegoleEmail.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

using namespace vlt;

namespace {
// Reads from the section that init() empties before each test. The names the tests ask for are
// also among those init() removes one by one from the machine values, so a value found here was
// written during the current test.
QString reg(const char *n) {
    return GetSettingReg(kTitoloProgramma, "Settings", QLatin1String(n));
}
// Plants a setting before the page is opened; backupFromThePage relies on the page picking up its
// folder from there.
void setReg(const char *n, const QString &v) {
    SaveSettingReg(kTitoloProgramma, "Settings", QLatin1String(n), v);
}
} // namespace

// The members last for the whole run and are filled in initTestCase. m_conn is declared after
// m_mondo and so destroyed before it: the connection goes away before the object that supplied the
// path of its file.
class TstOptionsWindows : public QObject {
    Q_OBJECT
    QTemporaryDir m_lingua;
    // A pointer, because it is built in initTestCase after the language folder has been set, not
    // together with the test object.
    std::unique_ptr<TestWorld> m_mondo;
    db::Connection m_conn;
    CostoHashMinimo m_costo;
    // Lowest user id in the test database, read once. init() signs this user in before each test,
    // and the tests use it to find the row the windows should have written.
    int m_admin = 0;

    // Registers only the section these tests open and puts an empty function in EseguiBackup, so
    // the main window starts no copy through it. The caller owns the window. pagina() returns a
    // bare pointer to a page built on a reference to it, so the window must be kept while the page
    // is in use.
    std::unique_ptr<mdiFrmPrincipale> principale() {
        RegistroSezioni r;
        r.Registra(kSezioneOpzioniEUtility, [](OspiteSezioni &m) { return new frmOpzioniUtility(m); });
        auto m = std::make_unique<mdiFrmPrincipale>(m_conn, r);
        m->EseguiBackup = [](const QString &) {};
        return m;
    }
    // Goes through the menu as a user would. The main window is not shown in these tests, so the
    // activation is called by hand. The result is null if the section is not of the expected type.
    frmOpzioniUtility *pagina(mdiFrmPrincipale &m) {
        m.ClickSuMenu(PosizioneDaNomeSezione(kSezioneOpzioniEUtility));
        auto *p = dynamic_cast<frmOpzioniUtility *>(m.Sezione(kSezioneOpzioniEUtility));
        if (p)
            p->frmActivate(); // what showing it does
        return p;
    }

private slots:
    void initTestCase() {
        ImpostaCartellaProgramma(m_lingua.path()); // texts show as their keys
        m_mondo = std::make_unique<TestWorld>();
        // SQLite creates a missing database file but not a missing folder, so the folder has to
        // exist before the database is made.
        QDir().mkpath(m_mondo->file("db"));
        QDir().mkpath(m_mondo->file("bak"));
        QVERIFY(CreaDatabaseDiProva(m_conn, m_mondo->file("db/VeltronaDB.sqlite")));
        // Enough pages for a copy in several steps.
        QVERIFY(m_conn.exec("CREATE TABLE Zavorra (ID INTEGER PRIMARY KEY, Dati BLOB)"));
        // The recursive part tests the previous value, so i = 2999 still yields 3000 and the query
        // gives exactly 3000 rows. At 4000 random bytes each that is about 12 MB, enough for a
        // cancel to arrive while the copy is under way.
        QVERIFY(m_conn.exec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 3000) "
                            "INSERT INTO Zavorra (Dati) SELECT randomblob(4000) FROM k"));
        m_admin = m_conn.scalar("SELECT MIN(IDUtente) FROM Utenti").toInt();
    }
    // Runs before each test and each data row. The database is not rebuilt here, so a test that
    // depends on a column has to set it itself.
    void init() {
        // Must come first: it replaces the whole object, and a field set before it would be lost.
        Stato() = StatoProgramma();
        Stato().IDUtenteCorrente = m_admin;
        Stato().UserIDCorrente = "admin";
        // Without this right the page hides its backup and log groups, as the end of logSwitch
        // checks.
        Stato().PermessiUtente.GestioneOpzioniUtility = true;
        Stato().CartellaDocumenti = m_mondo->file("docs");
        QDir().mkpath(Stato().CartellaDocumenti);
        settings::DeleteSetting(kTitoloProgramma, "Settings");
        // Removed from the machine values too, so that a folder or date left by one test cannot
        // make the page of the next one open already filled.
        for (const char *n :
             {"PercorsoBackup", "BackupAutomatico", "DataUltimoBackup", "DataPenultimoUltimoBackup"})
            settings::removeMachineValue("Settings", n);
        // Emptied because backupFromThePage lists the folder and expects exactly one file in it.
        QDir(m_mondo->file("bak")).removeRecursively();
        QDir().mkpath(m_mondo->file("bak"));
        AzzeraTerminazione();
    }
    void cleanup() { AzzeraTerminazione(); }

    // A database backup run from the page: asked, copied, labelled; a second
    // one cancelled midway leaves the first and the stored dates as they were.
    void backupFromThePage() {
        setReg("PercorsoBackup", m_mondo->file("bak"));
        auto m = principale();
        frmOpzioniUtility *p = pagina(*m);
        QVERIFY(p && !p->pctUtility->isHidden() && !p->fraBackup->isHidden());
        QCOMPARE(p->txtPercorsoBackup->text(), m_mondo->file("bak"));
        // Captured by reference in the callback below: false lets the first copy finish, true
        // makes the second run cancel itself.
        bool annulla = false;
        int mostrati = 0;
        // Takes the place of showing the runner modally. A dialog of another type is turned away
        // and not counted, so mostrati counts runners only.
        p->MostraModale = [&](QDialog &d) {
            auto *r = qobject_cast<frmBackUpInCorso *>(&d);
            if (!r)
                return int(QDialog::Rejected);
            ++mostrati;
            // A zero timer fires only when events are handled. The click is therefore queued
            // before the copy starts and reaches the button while the copy lets events through,
            // not earlier.
            if (annulla) // the user presses Cancel while the copy runs
                QTimer::singleShot(0, r->cmdAnnulla, &QPushButton::click);
            // Called directly instead of waiting for the timer. The copy is over when it returns,
            // so the buttons can be checked right after it.
            r->tmrAnimazione_Timer();
            // On failure QVERIFY executes a plain return, which does not compile in a lambda
            // returning int. The inner lambda returns void and takes that return; the failure is
            // still recorded, but the outer callback goes on.
            [&] { QVERIFY(!r->cmdOK->isHidden() && r->cmdAnnulla->isHidden()); }();
            // Also returned for the cancelled run, so the unchanged date checked later cannot be
            // the effect of a rejected dialog.
            return int(QDialog::Accepted);
        };
        dialogs::Script script;
        // One Yes is queued for each question. The count of two at the end shows that neither the
        // finished nor the cancelled copy brings up a further box.
        script.answer(dialogs::Yes);
        p->cmdBackup->click();
        QCOMPARE(mostrati, 1);
        QVERIFY(p->cmdBackup->isEnabled());
        const QString stamp = reg("DataUltimoBackup");
        QVERIFY(!stamp.isEmpty());
        // The name is rebuilt from the stored date, so the check fails if the date and the file on
        // disk do not belong together.
        const QString file = NomeFileBackupDatabase(m_mondo->file("bak"), stamp);
        QVERIFY(VerificaIntegritaDatabase(file, nullptr));
        QVERIFY(p->lblUltimoBackup->text().endsWith(stamp));

        QTest::qWait(1100); // the next backup gets another name
        annulla = true;
        script.answer(dialogs::Yes);
        p->cmdBackup->click();
        QCOMPARE(mostrati, 2);
        QCOMPARE(reg("DataUltimoBackup"), stamp);
        // Hidden files are listed as well, so a partial copy left behind under a dotted name would
        // also make the comparison fail.
        QCOMPARE(QDir(m_mondo->file("bak")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(file).fileName()});
        QCOMPARE(script.shown().size(), 2); // the two questions only
    }

    // The page's refusals before any runner opens.
    void backupRefused_data() {
        QTest::addColumn<QString>("cartella");
        QTest::addColumn<QString>("testo");
        // Spaces alone count as no folder, which has a text of its own, different from that of a
        // folder that does not exist.
        QTest::newRow("blank") << "   "
                               << "0806";
        // This box is put together from more than one text, hence two keys. Only the beginning is
        // compared, so whatever follows them is left free.
        QTest::newRow("missing folder") << "/nowhere/bak"
                                        << "0802 0803";
    }
    // Uses cmdBackupFile, where backupFromThePage uses cmdBackup, so the refusal is checked on the
    // other of the two buttons.
    void backupRefused() {
        QFETCH(QString, cartella);
        QFETCH(QString, testo);
        auto m = principale();
        frmOpzioniUtility *p = pagina(*m);
        p->txtPercorsoBackup->setText(cartella);
        // qFatal ends the whole run: a runner reaching this point means the folder was not checked
        // first. The return after it only satisfies the declared type.
        p->MostraModale = [](QDialog &) -> int {
            qFatal("no runner expected");
            return 0;
        };
        dialogs::Script script;
        p->cmdBackupFile->click();
        QCOMPARE(script.shown().size(), 1);
        QVERIFY(script.shown().first().text.startsWith(testo));
    }

    // Automatic backup with no folder is refused; a cancelled browse keeps
    // the folder stored before.
    void automaticBackupAndBrowse() {
        auto m = principale();
        frmOpzioniUtility *p = pagina(*m);
        dialogs::Script script;
        // No folder is stored, so the handler undoes the tick before setChecked() returns: the box
        // is clear again, "False" is written and one box explains why.
        p->chkBackupAutomatico->setChecked(true);
        QVERIFY(!p->chkBackupAutomatico->isChecked());
        QCOMPARE(reg("BackupAutomatico"), QString("False"));
        QCOMPARE(script.texts(), QStringList{"0784"});
        // Queues the folder that the browse will give back. cancelText() further down queues a
        // cancelled browse in the same way, and then both the setting and the box must keep this
        // folder.
        script.text(m_mondo->file("bak"));
        p->cmdSfoglia_Click();
        QCOMPARE(reg("PercorsoBackup"), m_mondo->file("bak"));
        script.cancelText();
        p->cmdSfoglia_Click();
        QCOMPARE(reg("PercorsoBackup"), m_mondo->file("bak"));
        QCOMPARE(p->txtPercorsoBackup->text(), m_mondo->file("bak"));
        script.answer(dialogs::OK);
        // Works as a second try because the refused tick left the box clear; setChecked(true) on a
        // box already ticked would emit no change and the handler would not run.
        p->chkBackupAutomatico->setChecked(true);
        QCOMPARE(reg("BackupAutomatico"), QString("True"));
    }

    // The log switch writes its own line on and off; without the right the
    // page shows neither the backup nor the log group.
    void logSwitch() {
        auto m = principale();
        frmOpzioniUtility *p = pagina(*m);
        // Earlier tests share this table, so only the difference from this count is meaningful.
        const int prima = m_conn.scalar("SELECT COUNT(*) FROM LogOperazioni").toInt();
        p->chkLogOperazioni->setChecked(true);
        QVERIFY(Stato().LogOperazioniAttivo);
        QCOMPARE(m_conn.scalar("SELECT LogOperazioniAbilitato FROM Opzioni").toInt(), 1);
        p->chkLogOperazioni->setChecked(false);
        QVERIFY(!Stato().LogOperazioniAttivo);
        QCOMPARE(m_conn.scalar("SELECT LogOperazioniAbilitato FROM Opzioni").toInt(), 0);
        // One row for switching on and one for switching off: the second is written even though
        // the log is being turned off by that same step.
        QCOMPARE(m_conn.scalar("SELECT COUNT(*) FROM LogOperazioni").toInt() - prima, 2);
        // scalar() gives a single value, and the descending order makes it the newest row, the one
        // from switching off: user, colon, text key.
        QCOMPARE(m_conn.scalar("SELECT Operazione FROM LogOperazioni ORDER BY IDOperazione DESC").toString(),
                 QString("admin:0788"));
        // The right is withdrawn while the page is already built, so the groups disappear only if
        // frmActivate() looks at the rights again.
        Stato().PermessiUtente.GestioneOpzioniUtility = false;
        p->frmActivate();
        QVERIFY(p->fraBackup->isHidden() && p->fraLogOperazioni->isHidden());
    }

    // The full dialog: a flag is stored with its layout value and applied to
    // the open sections; the password is never shown back and an empty box
    // keeps it; closing stores the server trimmed.
    void fullOptionsDialog() {
        OpzioniProgramma programma;
        OpzioniUtenteCorrente utente;
        QStringList applicate;
        {
            // The last argument is how the dialog tells the open sections about a flag. Here it
            // records name and value, such as "AttivaNumProtocolloSecondario=1".
            frmOpzioni f(m_conn, programma, utente, nullptr,
                         [&](const QString &c, bool v) { applicate << c + (v ? "=1" : "=0"); });
            f.show();
            f.activateWindow();
            // Qt gives keyboard focus only within an active window, and the text boxes below are
            // stored on losing it. Without this wait the setFocus() calls could pass with nothing
            // stored.
            QVERIFY(QTest::qWaitForWindowActive(&f));
            f.chk.value("AttivaNumProtocolloSecondario")->setChecked(true);
            QVERIFY(programma.AttivaNumProtocolloSecondario);
            QCOMPARE(m_conn.scalar("SELECT AttivaNumProtocolloSecondario FROM Opzioni").toInt(), 1);
            // Key 11 of the list layout follows the flag: 1000 when it is ticked, 0 when it is
            // cleared at the end of this test.
            QCOMPARE(settings::GetSetting(kTitoloProgramma, "sorvaneProtocolli", "11"), QString("1000"));
            QCOMPARE(applicate, QStringList{"AttivaNumProtocolloSecondario=1"});
            f.pannello->optInvioEmail[1]->click();
            QVERIFY(f.txtPassword->isEnabled());
            QCOMPARE(f.txtPassword->echoMode(), QLineEdit::Password);
            f.txtPassword->setFocus();
            f.txtPassword->setText("segreta");
            // Moving the focus here makes the password box lose it, and that stores the password.
            f.txtSMTP->setFocus();
            // The focus is not moved again after this text, so it falls to close() to store it,
            // without the spaces at either end.
            f.txtSMTP->setText("  smtp.example.org ");
            f.close();
        }
        QCOMPARE(m_conn.scalar("SELECT PasswordSMTP FROM Opzioni").toString(), QString("segreta"));
        QCOMPARE(m_conn.scalar("SELECT SMTP FROM Opzioni").toString(), QString("smtp.example.org"));
        QCOMPARE(
            m_conn.scalar("SELECT InvioEmailTramiteCDO FROM Utenti WHERE IDUtente = ?", {m_admin}).toInt(),
            1);
        {
            frmOpzioni f(m_conn, programma, utente);
            f.show();
            f.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&f));
            QVERIFY(f.chk.value("AttivaNumProtocolloSecondario")->isChecked());
            QVERIFY(f.txtPassword->text().isEmpty());
            // The box stays empty and the placeholder alone tells the user that a password is
            // stored.
            QCOMPARE(f.txtPassword->placeholderText(), QString("OU02"));
            // Entering and leaving the box without typing must count as no change. Taken as an
            // empty password, it would wipe "segreta", which is checked below.
            f.txtPassword->setFocus();
            f.txtSMTP->setFocus();
            f.chk.value("AttivaNumProtocolloSecondario")->setChecked(false);
            f.close();
        }
        QCOMPARE(m_conn.scalar("SELECT PasswordSMTP FROM Opzioni").toString(), QString("segreta"));
        QCOMPARE(settings::GetSetting(kTitoloProgramma, "sorvaneProtocolli", "11"), QString("0"));
    }

    // The per-user dialog: the server is shown read-only; the notes option
    // changes the row, the copy in memory and the layout; a missing barcode
    // font clears the box, stores it off and closes the dialog.
    void perUserDialog() {
        QVERIFY(m_conn.exec("UPDATE Opzioni SET SMTP = 'posta.example.org'"));
        // Both mail flags are set on purpose: the dialog has to settle on one button, and the
        // check below expects index 2, Outlook.
        QVERIFY(m_conn.exec("UPDATE Utenti SET InvioEmailTramiteCDO = 1, InvioEmailTramiteOutlook = 1, "
                            "StampaCodBarre = 0 WHERE IDUtente = ?",
                            {m_admin}));
        // This function and MostraFinestraModale are shared by the whole program, so the originals
        // are kept and put back at the end; otherwise the tests that follow would run with the
        // font missing and modal windows answered unseen.
        auto font = PannelloOpzioniUtente::FontCodiceABarrePresente;
        PannelloOpzioniUtente::FontCodiceABarrePresente = [] { return false; };
        OpzioniUtenteCorrente utente;
        dialogs::Script script;
        QStringList avvisi;
        const auto mostra = MostraFinestraModale;
        MostraFinestraModale = [&](QDialog &d) {
            // The notice has no owner and stays in front.
            if (!d.parentWidget() && d.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                avvisi << d.objectName();
            return int(QDialog::Accepted);
        };
        {
            frmOpzioniUtente f(m_conn, utente);
            f.show();
            QCOMPARE(f.txtSMTP->text(), QString("posta.example.org"));
            QVERIFY(!f.txtSMTP->isEnabled());
            QVERIFY(f.pannello->optInvioEmail[2]->isChecked());
            f.pannello->chkMostraNoteProtocollo->setChecked(true);
            QVERIFY(utente.NoteInListaProtocolli);
            QCOMPARE(m_conn.scalar("SELECT NoteInListaProtocolli FROM Utenti WHERE IDUtente = ?", {m_admin})
                         .toInt(),
                     1);
            // Key 12 belongs to the notes as key 11 belongs to the secondary number: ticking the
            // box writes 2000.
            QCOMPARE(settings::GetSetting(kTitoloProgramma, "sorvaneProtocolli", "12"), QString("2000"));
            // The refusal happens inside setChecked(): when it returns, the box is already clear
            // and the dialog hidden.
            f.pannello->chkCodBarre->setChecked(true);
            QVERIFY(!f.pannello->chkCodBarre->isChecked());
            QVERIFY(!f.isVisible());
            // Gives the event loop a turn while f still exists, so that events posted by the
            // closing are delivered before it is destroyed.
            QTest::qWait(10);
        }
        PannelloOpzioniUtente::FontCodiceABarrePresente = font;
        MostraFinestraModale = mostra;
        QCOMPARE(m_conn.scalar("SELECT StampaCodBarre FROM Utenti WHERE IDUtente = ?", {m_admin}).toInt(), 0);
        QCOMPARE(avvisi, QStringList{"frmFontNonIstallato"});
    }

    // The per-user settings of a user another program deleted, and of one
    // whose row could not be read: the program's words, never the routine.
    void perUserRowNotRead_data() {
        QTest::addColumn<bool>("chiusa");
        QTest::addColumn<QString>("testo");
        QTest::newRow("user deleted meanwhile") << false << "TS04";
        QTest::newRow("read failed") << true << "AG44";
    }
    void perUserRowNotRead() {
        QFETCH(bool, chiusa);
        QFETCH(QString, testo);
        // A second connection to the same file: closing it for the failed read leaves the shared
        // one open for the other tests.
        vlt::db::Connection c;
        QVERIFY(c.openSqlite(m_conn.fileName()));
        OpzioniUtenteCorrente utente;
        PannelloOpzioniUtente p(c, utente);
        dialogs::Script script;
        if (chiusa)
            c.close();
        // No user has id 99999, so that read works but finds no row and gives TS04. With the
        // connection closed the read itself fails and gives AG44.
        QVERIFY(!p.CaricaImpostazioniUtente(chiusa ? m_admin : 99999));
        QVERIFY(!script.shown().isEmpty());
        QCOMPARE(script.shown().last().text, LeggiStringaLingua(testo));
    }

    // The options of a user another program deleted are not opened: the
    // one box says so, and the caller shows no window.
    void optionsOfDeletedUserNotOpened() {
        const int prima = Stato().IDUtenteCorrente;
        Stato().IDUtenteCorrente = 99999;
        OpzioniUtenteCorrente utente;
        OpzioniProgramma programma;
        dialogs::Script script;
        {
            frmOpzioniUtente f(m_conn, utente);
            QVERIFY(!f.Caricata());
        }
        {
            frmOpzioni f(m_conn, programma, utente);
            QVERIFY(!f.Caricata());
        }
        // Put back before the last window is built. That one loads with the same connection and
        // the same utente, so the two refusals came from the user id alone.
        Stato().IDUtenteCorrente = prima;
        QCOMPARE(script.texts(), QStringList({LeggiStringaLingua("TS04"), LeggiStringaLingua("TS04")}));
        frmOpzioniUtente f(m_conn, utente);
        QVERIFY(f.Caricata());
    }

    // The per-user dialog shows the route the send command takes and stores
    // the row as shown: both flags on open as Outlook and are stored so, a
    // Null after-attach choice opens as copy and is stored so.
    void perUserDialogStoresWhatItShows_data() {
        // opzione and dopoMostrato are button indexes. In the last row the flags 1 and 1 with a
        // Null choice open on mail button 2 and after-attach button 0, and the row must then hold
        // 0, 1 and 0.
        QTest::addColumn<int>("cdo");
        QTest::addColumn<int>("outlook");
        QTest::addColumn<QVariant>("dopo");
        QTest::addColumn<int>("opzione");
        QTest::addColumn<int>("dopoMostrato");
        QTest::newRow("neither, Null choice") << 0 << 0 << QVariant() << 0 << 0;
        QTest::newRow("SMTP, move") << 1 << 0 << QVariant(1) << 1 << 1;
        QTest::newRow("Outlook, ask") << 0 << 1 << QVariant(2) << 2 << 2;
        QTest::newRow("both, Null choice") << 1 << 1 << QVariant() << 2 << 0;
    }
    void perUserDialogStoresWhatItShows() {
        QFETCH(int, cdo);
        QFETCH(int, outlook);
        QFETCH(QVariant, dopo);
        QFETCH(int, opzione);
        QFETCH(int, dopoMostrato);
        QVERIFY(m_conn.exec("UPDATE Utenti SET InvioEmailTramiteCDO = ?, InvioEmailTramiteOutlook = ?, "
                            "DopoAssociazioneFile = ? WHERE IDUtente = ?",
                            {cdo, outlook, dopo, m_admin}));
        OpzioniUtenteCorrente utente;
        dialogs::Script script;
        {
            // Nothing is clicked and close() is not called: opening the window and letting it go
            // out of scope is enough for the row to be written as shown.
            frmOpzioniUtente f(m_conn, utente);
            f.show();
            for (int i = 0; i < 3; ++i)
                QCOMPARE(f.pannello->optInvioEmail[i]->isChecked(), i == opzione);
            for (int i = 0; i < 3; ++i)
                QCOMPARE(f.pannello->optAssociazioneFile[i]->isChecked(), i == dopoMostrato);
        }
        const PercorsoEmail atteso = opzione == 1   ? PercorsoEmail::SMTP
                                     : opzione == 2 ? PercorsoEmail::ProgrammaPosta
                                                    : PercorsoEmail::ClientPredefinito;
        QCOMPARE(LeggiPercorsoEmail(m_conn, m_admin), atteso);
        QCOMPARE(
            m_conn.scalar("SELECT InvioEmailTramiteCDO FROM Utenti WHERE IDUtente = ?", {m_admin}).toInt(),
            opzione == 1 ? 1 : 0);
        QCOMPARE(m_conn.scalar("SELECT InvioEmailTramiteOutlook FROM Utenti WHERE IDUtente = ?", {m_admin})
                     .toInt(),
                 opzione == 2 ? 1 : 0);
        const QVariant dopoScritto =
            m_conn.scalar("SELECT DopoAssociazioneFile FROM Utenti WHERE IDUtente = ?", {m_admin});
        // Needed before the next check, because toInt() turns a Null into 0, which is also the
        // value for copy.
        QVERIFY(!dopoScritto.isNull());
        QCOMPARE(dopoScritto.toInt(), dopoMostrato);
        QCOMPARE(script.unexpected(), 0);
    }

    // A tick, choice or password the database does not take: one box, and
    // the window shows what is stored (the copy in memory, the lists'
    // layout and the mail route unchanged).
    void failedWriteShowsWhatIsStored_data() {
        QTest::addColumn<QString>("cosa");
        for (const char *c : {"installation tick", "user tick", "notes in the list", "mail route",
                              "after attaching", "SMTP password"})
            QTest::newRow(c) << c;
    }
    void failedWriteShowsWhatIsStored() {
        QFETCH(QString, cosa);
        // The password box is enabled only on the SMTP route, so that case starts with the flag at
        // 1 and the others at 0. The sum at the end expects the same 1 or 0.
        QVERIFY(m_conn.exec("UPDATE Utenti SET InvioEmailTramiteCDO = ?, InvioEmailTramiteOutlook = 0, "
                            "DopoAssociazioneFile = 0, NoteInListaProtocolli = 0, "
                            "OrdinamentoProtocolliCrescente = 0 WHERE IDUtente = ?",
                            {cosa == "SMTP password" ? 1 : 0, m_admin}));
        QVERIFY(m_conn.exec("UPDATE Opzioni SET AttivaNumProtocolloSecondario = 0, PasswordSMTP = NULL"));
        // init() does not clear this section, and perUserDialog leaves 2000 here, so the starting
        // value is written explicitly.
        settings::SaveSetting(kTitoloProgramma, "sorvaneProtocolli", "12", "0");
        OpzioniProgramma programma;
        OpzioniUtenteCorrente utente;
        QStringList applicate;
        dialogs::Script script;
        frmOpzioni f(m_conn, programma, utente, nullptr,
                     [&](const QString &c, bool v) { applicate << c + (v ? "=1" : "=0"); });
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        PannelloOpzioniUtente &p = *f.pannello;
        // SQLite now refuses writes on this connection but still reads, so the window can fetch
        // the stored value again. It is set only after the window is open, since opening must not
        // be what fails.
        QVERIFY(m_conn.exec("PRAGMA query_only = 1"));
        // Restores writing when a failed check returns early; otherwise the later tests on this
        // connection could not write. Declared after f, it also runs before f is destroyed.
        auto scrivibile = qScopeGuard([&] { m_conn.exec("PRAGMA query_only = 0"); });
        if (cosa == "installation tick") {
            f.chk.value("AttivaNumProtocolloSecondario")->setChecked(true);
            QVERIFY(!f.chk.value("AttivaNumProtocolloSecondario")->isChecked());
            QVERIFY(!programma.AttivaNumProtocolloSecondario);
        } else if (cosa == "user tick") {
            p.chkOrdinamentoProtocolliCrescente->setChecked(true);
            QVERIFY(!p.chkOrdinamentoProtocolliCrescente->isChecked());
            QVERIFY(!utente.OrdinamentoProtocolliCrescente);
        } else if (cosa == "notes in the list") {
            p.chkMostraNoteProtocollo->setChecked(true);
            QVERIFY(!p.chkMostraNoteProtocollo->isChecked());
            QVERIFY(!utente.NoteInListaProtocolli);
            QCOMPARE(settings::GetSetting(kTitoloProgramma, "sorvaneProtocolli", "12"), QString("0"));
        } else if (cosa == "mail route") {
            p.optInvioEmail[1]->click();
            // The choice falls back to button 0, and the password box stays disabled because it
            // follows the route in force, not the one clicked.
            QVERIFY(p.optInvioEmail[0]->isChecked());
            QVERIFY(!f.txtPassword->isEnabled());
        } else if (cosa == "after attaching") {
            p.optAssociazioneFile[1]->click();
            QVERIFY(p.optAssociazioneFile[0]->isChecked());
        } else {
            QVERIFY(f.txtPassword->isEnabled());
            f.txtPassword->setFocus();
            f.txtPassword->setText("segreta");
            f.txtSMTP->setFocus();
            // Unlike a tick, the typed password is not taken back: it stays in the box after the
            // failed write, so the user does not have to type it again.
            QCOMPARE(f.txtPassword->text(), QString("segreta"));
        }
        scrivibile.dismiss();
        QVERIFY(m_conn.exec("PRAGMA query_only = 0"));
        QCOMPARE(script.shown().size(), 1);
        if (cosa == "mail route")
            QVERIFY2(script.shown().first().text.startsWith(LeggiStringaLingua("OU07")),
                     qPrintable(script.shown().first().text));
        // The open sections must hear of a flag only once it is stored, so a refused write leaves
        // this list empty.
        QVERIFY(applicate.isEmpty());
        QCOMPARE(m_conn.scalar("SELECT AttivaNumProtocolloSecondario FROM Opzioni").toInt(), 0);
        QVERIFY(m_conn.scalar("SELECT PasswordSMTP FROM Opzioni").isNull());
        // The four columns started at 0, apart from the mail flag in the password case, so a
        // single write that got through would change the sum.
        QCOMPARE(m_conn
                     .scalar("SELECT InvioEmailTramiteCDO + DopoAssociazioneFile + NoteInListaProtocolli + "
                             "OrdinamentoProtocolliCrescente FROM Utenti WHERE IDUtente = ?",
                             {m_admin})
                     .toInt(),
                 cosa == "SMTP password" ? 1 : 0);
    }

    // The numbering question: OK without a choice is refused; once answered
    // it is never asked again.
    void numberingChoiceAskedOnce() {
        // Without this table the choice counts as not yet made, whatever ran before on the same
        // database.
        QVERIFY(m_conn.exec("DROP TABLE IF EXISTS SceltaNumerazione"));
        dialogs::Script script;
        int chieste = 0;
        auto mostra = [&](QDialog &d) {
            ++chieste;
            // The cast is unchecked: it holds as long as ChiediSceltaNumerazione passes no other
            // kind of dialog to this callback.
            auto &f = static_cast<frmNumerazioneProtocollo &>(d);
            // With no button chosen this OK shows 1169 and leaves the dialog open; the second OK,
            // after the choice, ends it and sets the result returned.
            f.cmdOK->click();
            f.optNumerazioneProtocollo[1]->setChecked(true);
            f.cmdOK->click();
            return f.result();
        };
        QVERIFY(ChiediSceltaNumerazione(m_conn, mostra));
        QCOMPARE(script.texts(), QStringList{"1169"});
        QCOMPARE(m_conn.scalar("SELECT ProtocolloSeparatoEntrataUscita FROM Opzioni").toInt(), 1);
        // True again, but without calling mostra: chieste stays at 1.
        QVERIFY(ChiediSceltaNumerazione(m_conn, mostra));
        QCOMPARE(chieste, 1);
    }
};

QTEST_MAIN(TstOptionsWindows)
#include "tst_options_windows.moc"
