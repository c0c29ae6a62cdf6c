/*
 * Checks the windows in which the user sets the documents folder and the database folder: what OK
 * accepts, what browsing fills in and how cancelling ends the program. Each window reads its
 * folder from Stato() when it is built; an accepted change goes to the machine settings and back
 * to Stato(), while a refused one changes neither. The tests call the click handlers directly and
 * use a dialogs::Script, which has to exist and hold its answers before the click that raises the
 * box. Stato(), the ended flag and the connection are shared by the tests, so init() and cleanup()
 * reset them around each data row.
 */
#include "StartupFixtures.h"
#include "TestWorld.h"
#include "app/settings/frmImpostazioni.h"
#include "app/settings/frmImpostazioniDataBase.h"
#include "app/settings/frmImpostazioniDocumenti.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace vlt;

class TstFolderDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // No language files: every text shows as its key.
        ImpostaCartellaProgramma(m_lingua.path());
    }
    void init();
    void cleanup();
    void loadShowsTheCurrentFolder();
    void documentsOk_data();
    void documentsOk();
    void databaseOk_data();
    void databaseOk();
    void sameDatabaseFolderIsNotWritten();
    void newDatabaseInTheChosenFolder();
    void escAndCloseMeanCancel_data();
    void escAndCloseMeanCancel();
    void browse_data();
    void browse();
    void cancelAsksBeforeEnding();
    void unusedTwinBehavesAlike();

private:
    // Stays empty, and lives as long as the test object because the program folder points at it
    // through all the tests.
    QTemporaryDir m_lingua;
};

// Windows built later take their starting text from these folders, so values from an earlier row
// would show up in them.
void TstFolderDialogs::init() {
    AzzeraTerminazione();
    Stato().CartellaDocumenti.clear();
    Stato().CartellaDatabase.clear();
}

// Runs after failed tests too. It closes the connection before releasing it, and clears the ended
// flag that a Yes to the cancel question has set.
void TstFolderDialogs::cleanup() {
    ChiudiConnessione();
    rilasciaConnessione();
    AzzeraTerminazione();
}

// The folders must be in Stato() before the windows are built, since the text boxes are filled by
// the constructors; the windows need not be shown for that.
void TstFolderDialogs::loadShowsTheCurrentFolder() {
    Stato().CartellaDocumenti = "/srv/docs";
    Stato().CartellaDatabase = "/srv/db";
    frmImpostazioni d;
    frmImpostazioniDataBase b;
    QCOMPARE(d.txtDocumenti->text(), QString("/srv/docs"));
    QCOMPARE(b.txtDatabase->text(), QString("/srv/db"));
    QCOMPARE(d.windowTitle(), QString("IM01 - Veltrona"));
    QCOMPARE(d.lblSelezionaUtente->text(), QString("0819"));
    QCOMPARE(b.lblSelezionaUtente->text(), QString("IM02"));
    // Nothing of the program stays on top of its own boxes.
    QVERIFY(!(d.windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(!(b.windowFlags() & Qt::WindowStaysOnTopHint));
}

// Folders: "docs" exists, "file.txt" is a file, "missing" does not exist.
void TstFolderDialogs::documentsOk_data() {
    // "@" is replaced by the path of the row's TestWorld, so a row without it keeps a relative or
    // blank text. An empty key means that OK accepts the folder without showing a box.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    QTest::newRow("empty") << ""
                           << "0989"
                           << "0014";
    QTest::newRow("blanks only") << "   "
                                 << "0989"
                                 << "0014";
    QTest::newRow("relative, a dot") << "."
                                     << "CF01"
                                     << "0014";
    // The test world does hold a docs folder, but the bare name is refused for being relative
    // (CF01), not reported as missing (0991).
    QTest::newRow("relative, a name") << "docs"
                                      << "CF01"
                                      << "0014";
    QTest::newRow("a file") << "@/file.txt"
                            << "0991"
                            << "Veltrona";
    QTest::newRow("missing") << "@/missing"
                             << "0991"
                             << "Veltrona";
    // The trailing slash must survive: "@/docs/" is expected unchanged both in the machine
    // settings and in Stato().
    QTest::newRow("valid, separator kept") << "@/docs/"
                                           << ""
                                           << "";
}

void TstFolderDialogs::documentsOk() {
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QFETCH(QString, title);
    TestWorld w;
    dialogs::Script s;
    QDir().mkpath(w.file("docs"));
    w.write("file.txt", "x");
    typed.replace("@", w.path());
    frmImpostazioni d;
    d.txtDocumenti->setText(typed);
    d.cmdOK_Click();
    if (key.isEmpty()) {
        QVERIFY(s.shown().isEmpty());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(settings::machineValue("Opzioni", "Documenti"), typed);
        QCOMPARE(Stato().CartellaDocumenti, typed);
    } else {
        QCOMPARE(s.texts(), QStringList{key});
        QCOMPARE(s.shown()[0].title, title);
        QCOMPARE(s.shown()[0].icon, int(dialogs::Exclamation));
        QCOMPARE(s.shown()[0].parent, static_cast<QObject *>(&d));
        // Rejected is 0, which is also the result of a QDialog that has not been finished, so this
        // proves only that OK did not accept.
        QCOMPARE(d.result(), int(QDialog::Rejected)); // still open
        QVERIFY(!settings::hasMachineValue("Opzioni", "Documenti"));
        QVERIFY(Stato().CartellaDocumenti.isEmpty());
        QCOMPARE(d.txtDocumenti->text(), typed);
    }
}

void TstFolderDialogs::databaseOk_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    QTest::newRow("blanks only") << "  "
                                 << "1005"
                                 << "0014";
    QTest::newRow("a file") << "@/file.txt"
                            << "1007"
                            << "Veltrona";
    QTest::newRow("missing") << "@/missing"
                             << "1007"
                             << "Veltrona";
    QTest::newRow("relative, a dot") << "."
                                     << "CF01"
                                     << "0014";
    QTest::newRow("relative, with a separator") << "./db"
                                                << "CF01"
                                                << "0014";
    // The folder exists but lacks the database file, so the window asks CF02. No Yes is scripted
    // here, and the folder must still be empty afterwards; newDatabaseInTheChosenFolder covers the
    // Yes.
    QTest::newRow("folder without database, none made") << "@/empty"
                                                        << "CF02"
                                                        << "Veltrona";
    QTest::newRow("folder with the database") << "@/db"
                                              << ""
                                              << "";
}

void TstFolderDialogs::databaseOk() {
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QFETCH(QString, title);
    TestWorld w;
    dialogs::Script s;
    QDir().mkpath(w.file("empty"));
    // The file holds just the text "db" and is no real database. The last row is accepted all the
    // same, so the file's presence is enough for OK.
    w.write("db/" + kNomeFileDatabase, "db");
    w.write("file.txt", "x");
    typed.replace("@", w.path());
    frmImpostazioniDataBase d;
    d.txtDatabase->setText(typed);
    d.cmdOK_Click();
    if (key.isEmpty()) {
        QVERIFY(s.shown().isEmpty());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(settings::machineValue("Opzioni", "DataBase"), typed);
        QCOMPARE(Stato().CartellaDatabase, typed);
    } else {
        QCOMPARE(s.texts(), QStringList{key});
        QCOMPARE(s.shown()[0].title, title);
        QCOMPARE(s.shown()[0].parent, static_cast<QObject *>(&d));
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(!settings::hasMachineValue("Opzioni", "DataBase"));
        QVERIFY(Stato().CartellaDatabase.isEmpty());
    }
    // The window never makes a database.
    QVERIFY(
        QDir(w.file("empty")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

void TstFolderDialogs::sameDatabaseFolderIsNotWritten() {
    TestWorld w;
    dialogs::Script s;
    w.write("db/" + kNomeFileDatabase, "db");
    // Set before the window is built, so the text box already holds this folder and OK finds
    // nothing changed: it accepts but writes no setting.
    Stato().CartellaDatabase = w.file("db");
    {
        frmImpostazioniDataBase d;
        d.cmdOK_Click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(!settings::hasMachineValue("Opzioni", "DataBase"));
    }
    // Letter case counts: another folder to the window.
    w.write("DB/" + kNomeFileDatabase, "db");
    frmImpostazioniDataBase d;
    // Differs from the folder in Stato() only in letter case, "DB" against "db", and is still
    // written as a change. The database file put there beforehand keeps CF02 from being asked.
    d.txtDatabase->setText(w.file("DB"));
    d.cmdOK_Click();
    QCOMPARE(settings::machineValue("Opzioni", "DataBase"), w.file("DB"));
    QCOMPARE(Stato().CartellaDatabase, w.file("DB"));
}

void TstFolderDialogs::newDatabaseInTheChosenFolder() {
    TestWorld w;
    dialogs::Script s;
    QDir().mkpath(w.file("new office"));
    frmImpostazioniDataBase d;
    d.txtDatabase->setText(w.file("new office"));
    // Queued first because cmdOK_Click() asks CF02 before it returns. After the Yes, the same call
    // makes the database, stores the folder and accepts the window.
    s.answer(dialogs::Yes);
    d.cmdOK_Click();
    QCOMPARE(s.texts(), QStringList{"CF02"});
    QCOMPARE(s.shown()[0].parent, static_cast<QObject *>(&d));
    QCOMPARE(s.shown()[0].buttons, int(dialogs::YesNo));
    QCOMPARE(s.shown()[0].icon, int(dialogs::Question));
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(QFileInfo(w.file("new office/") + kNomeFileDatabase).isFile());
    QCOMPARE(settings::machineValue("Opzioni", "DataBase"), w.file("new office"));
    QCOMPARE(Stato().CartellaDatabase, w.file("new office"));
}

void TstFolderDialogs::escAndCloseMeanCancel_data() {
    QTest::addColumn<bool>("database");
    QTest::addColumn<bool>("esc");
    QTest::newRow("documents, Esc") << false << true;
    QTest::newRow("documents, close button") << false << false;
    QTest::newRow("database, Esc") << true << true;
    QTest::newRow("database, close button") << true << false;
}

void TstFolderDialogs::escAndCloseMeanCancel() {
    QFETCH(bool, database);
    QFETCH(bool, esc);
    TestWorld w;
    dialogs::Script s;
    // Both windows are handled through their common base, so one test body covers the four rows.
    std::unique_ptr<FinestraCartella> d;
    if (database)
        d.reset(new frmImpostazioniDataBase);
    else
        d.reset(new frmImpostazioni);
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    // Called twice on the same window: after No it must still be visible and the program running,
    // after Yes it must be closed and the program ended.
    auto leave = [&] {
        if (esc)
            QTest::keyClick(d.get(), Qt::Key_Escape);
        else
            d->close();
    };
    s.answer(dialogs::No);
    leave();
    QVERIFY(d->isVisible());
    QVERIFY(!ProgrammaTerminato());
    s.answer(dialogs::Yes);
    leave();
    QVERIFY(!d->isVisible());
    QVERIFY(ProgrammaTerminato());
    // Two entries mean one question for each attempt to leave, with no second one when the window
    // really closes.
    QCOMPARE(s.texts(), QStringList({"0392", "0392"}));
    for (const auto &b : s.shown())
        QCOMPARE(b.parent, static_cast<QObject *>(d.get()));
    QCOMPARE(s.unexpected(), 0);
    QVERIFY(!settings::hasMachineValue("Opzioni", "DataBase"));
    QVERIFY(!settings::hasMachineValue("Opzioni", "Documenti"));
}

void TstFolderDialogs::browse_data() {
    QTest::addColumn<QString>("chosen"); // "" = cancelled
    QTest::addColumn<bool>("taken");
    QTest::newRow("cancelled") << "" << false;
    QTest::newRow("writable folder") << "@/docs" << true;
    QTest::newRow("not a folder") << "@/file.txt" << false;
    QTest::newRow("gone") << "@/missing" << false;
}

void TstFolderDialogs::browse() {
    QFETCH(QString, chosen);
    QFETCH(bool, taken);
    TestWorld w;
    dialogs::Script s;
    QDir().mkpath(w.file("docs"));
    w.write("file.txt", "x");
    chosen.replace("@", w.path());
    if (chosen.isEmpty())
        s.cancelText();
    else
        s.text(chosen);
    // Queued for all rows, but only a refused folder raises the error box that uses it.
    s.answer(dialogs::OK);
    frmImpostazioni d;
    d.txtDocumenti->setText("/before");
    d.cmdSfogliaDocumenti_Click();
    // The folder picker itself is the first recorded box. A refused folder therefore gives two,
    // picker and error, while a cancelled or accepted choice gives one.
    QCOMPARE(s.shown()[0].kind, dialogs::Kind::Folder);
    QCOMPARE(s.shown()[0].text, QString("0993"));
    QCOMPARE(s.shown()[0].parent, static_cast<QObject *>(&d));
    QCOMPARE(d.txtDocumenti->text(), taken ? chosen : QString("/before"));
    if (!chosen.isEmpty() && !taken) {
        QCOMPARE(s.shown().size(), 2);
        QCOMPARE(s.shown()[1].text, "0014\n0995\n" + chosen + "\n\n0996");
        QCOMPARE(s.shown()[1].icon, int(dialogs::Critical));
        QCOMPARE(s.shown()[1].title, QString("0014"));
        QCOMPARE(s.shown()[1].parent, static_cast<QObject *>(&d));
    } else {
        QCOMPARE(s.shown().size(), 1);
    }
    // The write test leaves nothing behind.
    QVERIFY(QDir(w.file("docs")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // Browsing only changes the text box; even an accepted folder is not stored until OK.
    QVERIFY(!settings::hasMachineValue("Opzioni", "Documenti"));

    frmImpostazioniDataBase b;
    // Forgets the boxes of the first window, so that shown()[0] below is the picker of this one.
    s.clear();
    s.cancelText();
    b.cmdSfogliaDocumenti_Click();
    QCOMPARE(s.shown()[0].text, QString("1009"));
}

void TstFolderDialogs::cancelAsksBeforeEnding() {
    TestWorld w;
    dialogs::Script s;
    // SQLite opens an empty file as an empty database, which is enough to have a connection that
    // cancelling can close.
    w.write("db/" + kNomeFileDatabase, "");
    nuovaConnessione();
    QVERIFY(DB().openSqlite(w.file("db/" + kNomeFileDatabase)));
    frmImpostazioniDataBase d;
    d.txtDatabase->setText("/typed");
    s.answer(dialogs::No);
    d.cmdAnnulla_Click();
    QVERIFY(!ProgrammaTerminato());
    QCOMPARE(d.txtDatabase->text(), QString("/typed"));
    // No must leave everything as it was, the typed text and the open connection included. Yes
    // ends the program and closes the connection, without storing "/typed".
    QVERIFY(DB().isOpen());
    s.answer(dialogs::Yes);
    d.cmdAnnulla_Click();
    QVERIFY(ProgrammaTerminato());
    QVERIFY(!DB().isOpen());
    QCOMPARE(s.texts(), QStringList({"0392", "0392"}));
    QCOMPARE(s.shown()[0].buttons, int(dialogs::YesNo));
    QCOMPARE(s.shown()[0].icon, int(dialogs::Question));
    QCOMPARE(s.shown()[0].title, kTitoloProgramma);
    QVERIFY(!settings::hasMachineValue("Opzioni", "DataBase"));
}

void TstFolderDialogs::unusedTwinBehavesAlike() {
    TestWorld w;
    dialogs::Script s;
    QDir().mkpath(w.file("docs"));
    Stato().CartellaDocumenti = "/old";
    frmImpostazioniDocumenti d;
    QCOMPARE(d.txtDocumenti->text(), QString("/old"));
    // The blank text is refused and the window stays usable, so the second OK works on the same
    // object. The single 0989 in the list shows that the valid folder raised no box.
    d.txtDocumenti->setText("  ");
    d.cmdOK_Click();
    d.txtDocumenti->setText(w.file("docs"));
    d.cmdOK_Click();
    QCOMPARE(s.texts(), QStringList{"0989"});
    QCOMPARE(settings::machineValue("Opzioni", "Documenti"), w.file("docs"));
}

QTEST_MAIN(TstFolderDialogs)
#include "tst_folder_dialogs.moc"
