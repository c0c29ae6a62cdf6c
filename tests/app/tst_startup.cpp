/*
 * Checks one by one the routines that a program start and end are built from: tidying stored
 * folder texts, making the first database, opening it, counting records and shutting down. The
 * tests work on files under a TestWorld folder, while a dialogs::Script answers the program's
 * boxes and records what was shown. The connection and the termination flag outlive a single test,
 * so init and cleanup put them back each time. A test that opens through CreaConnessione calls
 * nuovaConnessione first, then checks the result together with the stored folder or the boxes
 * shown.
 */
#include "ForeignSession.h"
#include "StartupFixtures.h"
#include "TestDatabase.h"
#include "TestHome.h"
#include "TestWorld.h"
#include "app/main-window/Main.h"
#include "core/database/SchemaUpgrade.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QApplication>
#include <QtTest>

using namespace vlt;

namespace {
QString fileDb(const QString &folder) {
    return folder + "/" + kNomeFileDatabase;
}
} // namespace

class TstStartup : public QObject {
    Q_OBJECT
    // The databases made here are fixtures: their passwords are hashed at the least cost.
    CostoHashMinimo m_costoHash;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void storedFolders_data();
    void storedFolders();
    void esisteFileOnlyForFolders();
    void defaultFoldersUnderHome();
    void newDatabaseOnFirstRun();
    void newDatabaseNeverReplacesAFile();
    void newDatabaseFailureLeavesNothing();
    void folderThatCannotBeCreated();
    void openingStoresTheFolder();
    void missingFileAsksForAFolder();
    void unopenableFile_data();
    void unopenableFile();
    void lockedFileInTheProgramsWords();
    void countsAnswerZeroOnFailure();
    void shutdownClosesAndEnds();

private:
    QTemporaryDir m_lingua;
};

void TstStartup::initTestCase() {
    // No language files: every text shows as its key.
    ImpostaCartellaProgramma(m_lingua.path());
    // ChiudiProgramma is expected to hide open windows, as shutdownClosesAndEnds checks; the
    // routine that does so is handed over here, once for all the tests.
    ImpostaChiusuraFinestre(ChiudiFinestreDelProgramma);
}

void TstStartup::init() {
    AzzeraTerminazione();
}

// Qt Test calls this after a failed test too, so a check that returns early still leaves no open
// connection behind. The connection is closed before it is released, and the flag is cleared
// because an aborted opening or a shutdown leaves it set.
void TstStartup::cleanup() {
    ChiudiConnessione();
    rilasciaConnessione();
    AzzeraTerminazione();
}

// The two folder texts follow different rules. Both lose one final separator, but only the
// documents folder is trimmed of blanks. So "  /srv/Docs/  " becomes "/srv/Docs" for documents and
// stays whole for the database, where the last character is a blank and not a separator.
void TstStartup::storedFolders_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("documenti");
    QTest::addColumn<QString>("database");
    QTest::newRow("blanks and separator") << "  /srv/Docs/  "
                                          << "/srv/Docs"
                                          << "  /srv/Docs/  ";
    QTest::newRow("one separator only") << "/srv/Docs//"
                                        << "/srv/Docs/"
                                        << "/srv/Docs/";
    QTest::newRow("trailing blanks") << "/srv/db  "
                                     << "/srv/db"
                                     << "/srv/db  ";
    // Removing the separator here would leave an empty text in place of the root folder.
    QTest::newRow("root stays") << "/"
                                << "/"
                                << "/";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TstStartup::storedFolders() {
    QFETCH(QString, stored);
    QFETCH(QString, documenti);
    QFETCH(QString, database);
    QCOMPARE(NormalizzaCartellaDocumenti(stored), documenti);
    QCOMPARE(NormalizzaCartellaDatabase(stored), database);
}

// The name speaks of files, but the answer is true only for an existing folder: a file that exists
// gives false, just like a missing path or a null text.
void TstStartup::esisteFileOnlyForFolders() {
    TestWorld w;
    QString file = w.write("a.txt", "x");
    QVERIFY(EsisteFile(w.path()));
    QVERIFY(!EsisteFile(file));
    QVERIFY(!EsisteFile(w.file("missing")));
    QVERIFY(!EsisteFile(QString()));
}

void TstStartup::defaultFoldersUnderHome() {
    TestWorld w;
    TestHome h(w.path());
    QCOMPARE(CartellaDocumentiPredefinita(), h.path() + "/Veltrona/VLTDocuments");
    QCOMPARE(CartellaDatabasePredefinita(), h.path() + "/Veltrona/VLTDataBase");
}

void TstStartup::newDatabaseOnFirstRun() {
    TestWorld w;
    dialogs::Script s;
    const QString folder = w.file("a/b/VLTDataBase");
    QVERIFY(CreaDatabaseIniziale(folder));
    db::Connection c;
    QVERIFY(c.openSqlite(fileDb(folder)));
    QVERIFY(VerificaEsistenzaTabella(c, "Protocolli"));
    // Already current: the upgrade at start has nothing left to do.
    QVERIFY(!AggiornaDBAVersioneCorrente(c));
    // Only the database: no work files left beside it, and nothing to tell.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{kNomeFileDatabase});
    QVERIFY(s.shown().isEmpty());
}

// The file only has the database's name, and its content is plain text. Creation still answers
// true, so callers must read that result as "a file is there", not as "the database can be
// opened".
void TstStartup::newDatabaseNeverReplacesAFile() {
    TestWorld w;
    dialogs::Script s;
    const QString path = w.write("db/" + kNomeFileDatabase, "stored records");
    QVERIFY(CreaDatabaseIniziale(w.file("db")));
    QCOMPARE(ContenutoFile(path), QByteArray("stored records"));
}

void TstStartup::newDatabaseFailureLeavesNothing() {
    TestWorld w;
    dialogs::Script s;
    ImpostaPassoFallitoPerProva(40);
    const bool made = CreaDatabaseIniziale(w.file("db"));
    // Disarmed before the first check, because a failing QVERIFY returns from the test at once and
    // would leave the failure armed for the tests that follow.
    ImpostaPassoFallitoPerProva(0);
    QVERIFY(!made);
    QVERIFY(QDir(w.file("db")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The upgrade's own report of the step, then why there is no database.
    QCOMPARE(s.shown().size(), 2);
    QVERIFY(s.shown()[1].text.startsWith("AV02\n" + w.file("db") + "\n"));
    QCOMPARE(s.shown()[1].title, QString("0014"));
}

void TstStartup::folderThatCannotBeCreated() {
    TestWorld w;
    dialogs::Script s;
    // A plain file takes the name of the parent folder, so neither subfolder can be made, whatever
    // the user's rights. Each routine reports its own path, and the file in the way must survive.
    w.write("Veltrona", "a file in the way");
    QVERIFY(!PreparaCartella(w.file("Veltrona/VLTDocuments")));
    QVERIFY(!CreaDatabaseIniziale(w.file("Veltrona/VLTDataBase")));
    QCOMPARE(s.texts(), QStringList({"AV01\n" + w.file("Veltrona/VLTDocuments"),
                                     "AV01\n" + w.file("Veltrona/VLTDataBase")}));
    QCOMPARE(s.shown()[0].icon, int(dialogs::Exclamation));
    QCOMPARE(ContenutoFile(w.file("Veltrona")), QByteArray("a file in the way"));
}

void TstStartup::openingStoresTheFolder() {
    TestWorld w;
    dialogs::Script s;
    QVERIFY(CreaDatabaseIniziale(w.file("db")));
    // A named variable and not a temporary, because CreaConnessione may write another folder back
    // into it, as missingFileAsksForAFolder shows.
    QString folder = w.file("db");
    nuovaConnessione();
    QVERIFY(CreaConnessione(folder, kNomeFileDatabase, DB(), "Opzioni", "DataBase"));
    QVERIFY(DB().isOpen());
    QCOMPARE(settings::machineValue("Opzioni", "DataBase"), w.file("db"));
    QVERIFY(s.shown().isEmpty());
}

void TstStartup::missingFileAsksForAFolder() {
    TestWorld w;
    dialogs::Script s;
    QVERIFY(CreaDatabaseIniziale(w.file("good")));
    QDir().mkpath(w.file("empty"));
    // The answers stand in the order of the questions: OK to the notice, then the folder for the
    // folder dialog.
    s.answer(dialogs::OK).text(w.file("good"));
    QString folder = w.file("empty");
    nuovaConnessione();
    QVERIFY(CreaConnessione(folder, kNomeFileDatabase, DB(), "Opzioni", "DataBase"));
    QCOMPARE(folder, w.file("good"));
    QCOMPARE(settings::machineValue("Opzioni", "DataBase"), w.file("good"));
    QCOMPARE(s.shown().size(), 2);
    QCOMPARE(s.shown()[0].text, QString("0013"));
    QCOMPARE(s.shown()[0].title, QString("0014"));
    QCOMPARE(s.shown()[1].kind, dialogs::Kind::Folder);
    QCOMPARE(s.shown()[1].text, QString("0015"));
    // SQLite can create an empty file when it opens a path that does not exist, so this makes sure
    // that the search for the database left nothing in the wrong folder.
    QVERIFY(!QFile::exists(fileDb(w.file("empty"))));
    QCOMPARE(s.unexpected(), 0);
}

void TstStartup::unopenableFile_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opened");
    QTest::newRow("abort") << int(dialogs::Abort) << false;
    QTest::newRow("retry with another folder") << int(dialogs::Retry) << true;
    QTest::newRow("ignore") << int(dialogs::Ignore) << false;
}

void TstStartup::unopenableFile() {
    QFETCH(int, answer);
    QFETCH(bool, opened);
    TestWorld w;
    dialogs::Script s;
    // This gives 215 bytes: the 15 letters of SQLite's signature, then 200 bytes of 0x7f. The real
    // signature ends with a zero byte, so the file looks right at first and is still refused as
    // not a database.
    const QByteArray damaged = QByteArray("SQLite format 3") + QByteArray(200, '\x7f');
    const QString bad = w.write("bad/" + kNomeFileDatabase, damaged);
    QVERIFY(CreaDatabaseIniziale(w.file("good")));
    // Stored beforehand so that the end of the test can tell the cases apart: only a successful
    // retry may replace this folder with the good one.
    settings::setMachineValue("Opzioni", "DataBase", w.file("bad"));
    s.answer(answer);
    if (answer == dialogs::Retry)
        s.text(w.file("good"));
    // Ignore does not carry on without a database. It brings a second, critical box that needs its
    // own OK, and the program ends as it does after Abort.
    if (answer == dialogs::Ignore)
        s.answer(dialogs::OK);

    QString folder = w.file("bad");
    nuovaConnessione();
    QCOMPARE(CreaConnessione(folder, kNomeFileDatabase, DB(), "Opzioni", "DataBase"), opened);

    // value(0) gives an empty box when nothing was shown, so the comparisons below fail with a
    // message instead of reading past the end of the list.
    const dialogs::ShownBox first = s.shown().value(0);
    QCOMPARE(first.text, "0016\n" + MessaggioAperturaDatabase(db::OpenError::NotADatabase, bad));
    QCOMPARE(first.title, QString("0014"));
    QCOMPARE(first.icon, int(dialogs::Exclamation));
    QCOMPARE(first.buttons, int(dialogs::AbortRetryIgnore));
    QCOMPARE(s.unexpected(), 0);
    // The damaged file is left as it was, whatever the answer.
    QCOMPARE(ContenutoFile(bad), damaged);
    if (opened) {
        QVERIFY(!ProgrammaTerminato());
        QVERIFY(DB().isOpen());
        QCOMPARE(folder, w.file("good"));
        QCOMPARE(settings::machineValue("Opzioni", "DataBase"), w.file("good"));
    } else {
        QVERIFY(ProgrammaTerminato());
        QVERIFY(!DB().isOpen());
        QCOMPARE(settings::machineValue("Opzioni", "DataBase"), w.file("bad"));
    }
    if (answer == dialogs::Ignore) {
        QCOMPARE(s.shown().size(), 2);
        QCOMPARE(s.shown()[1].text, QString("0020\r0021"));
        QCOMPARE(s.shown()[1].title, kTitoloProgramma);
        QCOMPARE(s.shown()[1].icon, int(dialogs::Critical));
    }
}

// A database another program holds locked: the program's own words, with
// the routine and the driver's code only in the details.
void TstStartup::lockedFileInTheProgramsWords() {
    TestWorld w;
    dialogs::Script s;
    QVERIFY(CreaDatabaseIniziale(w.file("db")));
    db::Connection other;
    QVERIFY(other.openSqlite(fileDb(w.file("db"))));
    ForeignSession fuori(other);
    QVERIFY(fuori.exec("BEGIN EXCLUSIVE"));
    // The update changes no value, but it is a real write inside the exclusive transaction. The
    // lock must last until CreaConnessione has returned, hence the ROLLBACK only after that call.
    QVERIFY(fuori.exec("UPDATE Utenti SET Nome = Nome"));
    s.answer(dialogs::Abort);
    QString folder = w.file("db");
    nuovaConnessione();
    QVERIFY(!CreaConnessione(folder, kNomeFileDatabase, DB(), "Opzioni", "DataBase"));
    QVERIFY(fuori.exec("ROLLBACK"));
    QCOMPARE(s.shown().size(), 1);
    const dialogs::ShownBox &b = s.shown().first();
    QCOMPARE(b.text,
             MessaggioAperturaDatabase(db::OpenError::Locked, fileDb(w.file("db"))) + "\r\r0022\r0023");
    QVERIFY2(b.detail.startsWith("CreaConnessione Err = 5 "), qPrintable(b.detail));
}

void TstStartup::countsAnswerZeroOnFailure() {
    TestWorld w;
    dialogs::Script s;
    db::Connection c;
    // A count of 0 can mean an empty table or a failed query, and only this flag tells them apart.
    // It starts as true so that the first check proves the routine itself cleared it.
    bool ok = true;
    QCOMPARE(ContaProtocolli(c, &ok), 0); // no connection
    QVERIFY(!ok);
    QVERIFY(CreaDatabaseIniziale(w.file("db")));
    QVERIFY(c.openSqlite(fileDb(w.file("db"))));
    QVERIFY(c.exec("INSERT INTO Protocolli (IDProtocollo) VALUES (1), (2), (3)"));
    QVERIFY(c.exec("INSERT INTO Pratiche (IDPratica) VALUES (1)"));
    QCOMPARE(ContaProtocolli(c, &ok), 3);
    QVERIFY(ok);
    QCOMPARE(ContaPratiche(c), 1);
    // The table held one row a moment ago, so the 0 that follows comes from the failed query, and
    // ok, still true from the count before, has to turn false.
    QVERIFY(c.exec("DROP TABLE Pratiche"));
    QCOMPARE(ContaPratiche(c, &ok), 0);
    QVERIFY(!ok);
}

void TstStartup::shutdownClosesAndEnds() {
    TestWorld w;
    dialogs::Script s;
    QWidget window;
    window.show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QVERIFY(CreaDatabaseIniziale(w.file("db")));
    nuovaConnessione();
    QVERIFY(DB().openSqlite(fileDb(w.file("db"))));
    ChiudiProgramma();
    QVERIFY(!window.isVisible());
    QVERIFY(!DB().isOpen());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(ProgrammaTerminato());
    QCOMPARE(CodiceUscita(), 0);
    // Again, with nothing left to close: no message, no failure.
    AzzeraTerminazione();
    ChiudiProgramma();
    QVERIFY(ProgrammaTerminato());
    QVERIFY(s.shown().isEmpty());
}

// The test class has Q_OBJECT and is declared in a .cpp file, so moc's output has to be included
// after it; without that the program would not link.
QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
