/*
 * Runs the whole start of the program through Main, from the first folder windows to the sign-in
 * and the open main window, and checks what each road leaves in settings, on disk, in Stato() and
 * on screen. Two replaceable functions make this possible without a user: MostraFinestraModale
 * hands each modal window to a Pilota, and ApriLogin is either a scripted sign-in or the real one.
 * The program's own message boxes are answered by a dialogs::Script. Main returns to the test with
 * the main window still open, so cleanup shuts the program down before the next test starts.
 */
#include "DamagedPage.h"
#include "StartupFixtures.h"
#include "TestDatabase.h"
#include "TestHome.h"
#include "TestWorld.h"
#include "app/login/frmLogin.h"
#include "app/main-window/Main.h"
#include "app/main-window/frmEsecuzioneAutomatica.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/settings/frmImpostazioni.h"
#include "app/settings/frmImpostazioniDataBase.h"
#include "core/database/SchemaUpgrade.h"
#include "core/shell/SezioniMenu.h"
#include "core/signin/PasswordHash.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QtTest>

using namespace vlt;

namespace {
// Only a visible main window counts. The frame can exist hidden while the sign-in waits, so a null
// answer means that no main window is on screen, not that none was made.
mdiFrmPrincipale *finestraPrincipale() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<mdiFrmPrincipale *>(w); m && m->isVisible())
            return m;
    return nullptr;
}

// A computer where the program ran before: documents folder "docs" and
// database folder dbFolder stored, the start question settled or not.
void installazionePrecedente(const TestWorld &w, const QString &dbFolder, bool domandaRisolta) {
    // Only the documents folder is made here. The database folder is just stored, and the caller
    // decides whether it holds a good file, a damaged one or nothing.
    QDir().mkpath(w.file("docs"));
    settings::setMachineValue("Opzioni", "Documenti", w.file("docs"));
    settings::setMachineValue("Opzioni", "DataBase", w.file(dbFolder));
    // "False" means that the start question is settled and is not asked again. A plain "no" stores
    // "True", and the question comes back at the next start.
    if (domandaRisolta)
        settings::setMachineValue("Settings", "EsecuzioneAutomatica", "False");
}

// Answers the road's modal windows in turn, as a user would, and records
// which window came with which information text.
struct Pilota {
    struct Passo {
        QString folder; // typed into the folder box (the password at sign-in) when not empty
        QString action; // ok, close, cancel (then Yes), yes, no, tick-no
    };
    // One step is used up for each window, in the order the windows appear, even if that window
    // has no use for the action. The list must therefore match the expected windows exactly.
    QList<Passo> passi;
    QStringList windows;
    // Runs parallel to windows: a window that is not a folder window adds an empty text, so the
    // same index means the same window in both lists.
    QStringList infos;

    // The action comes first here, but Passo holds the folder first, so the initialiser swaps
    // them. Both are QString, and a wrong order would compile without a warning. Returning the
    // object lets a test write its steps as one chain.
    Pilota &then(const QString &action, const QString &folder = {}) {
        passi.append({folder, action});
        return *this;
    }

    // Takes the place of exec(): the window gets no event loop, its button handlers are called
    // directly, and the result they leave in the dialog is returned. With no step left, or with
    // "close", no handler runs and the result stays as it was, which for a new QDialog is 0, the
    // same as Rejected.
    int operator()(QDialog &d) {
        windows << d.metaObject()->className();
        auto *cartella = qobject_cast<FinestraCartella *>(&d);
        infos << (cartella ? cartella->lblInfo->text() : QString());
        if (passi.isEmpty())
            return d.result(); // unexpected window: closed
        Passo p = passi.takeFirst();
        if (cartella) {
            // An empty folder leaves the box alone, so "ok" then accepts the folder that the
            // window itself proposed.
            if (!p.folder.isEmpty())
                cartella->findChild<QLineEdit *>()->setText(p.folder);
            if (p.action == "ok")
                cartella->cmdOK_Click();
            else if (p.action == "cancel")
                cartella->cmdAnnulla_Click();
        } else if (auto *l = qobject_cast<frmLogin *>(&d)) {
            if (p.action == "cancel") {
                // The program asks for confirmation after a cancel, so a test using this step must
                // also script a Yes in its dialogs::Script.
                l->cmdAnnulla_Click();
            } else if (p.action == "sign-in") {
                // For "sign-in" the folder field of the step carries the password.
                l->txtPassword->setText(p.folder);
                l->cmdOK_Click();
            }
        } else if (auto *q = qobject_cast<frmEsecuzioneAutomatica *>(&d)) {
            // The box is ticked before the button is pressed, since the handler reads it on
            // closing. "tick-no" then falls through to cmdNo_Click below, as does every action
            // other than "yes" and "close".
            if (p.action == "tick-no")
                q->chkNonChiedereAncora->click();
            if (p.action == "yes")
                q->cmdSi_Click();
            else if (p.action != "close")
                q->cmdNo_Click();
        }
        return d.result();
    }
};
} // namespace

class TstStartupRoad : public QObject {
    Q_OBJECT
    // The databases made here are fixtures: their passwords are hashed at the least cost.
    CostoHashMinimo m_costoHash;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstRunThenSecondRun();
    void storedTextsWithBlanks();
    void missingDatabaseEndsQuietly_data();
    void missingDatabaseEndsQuietly();
    void databaseThatCannotBeOpened_data();
    void databaseThatCannotBeOpened();
    void foldersThatCannotBeMade();
    void cancelOnTheFirstWindowStoresNothing();
    void refusedLoginEndsTheRun();
    void realLoginWindow_data();
    void realLoginWindow();
    void mainWindowMadeWhileSignInWaits();
    void damagedCasesToldOncePerRun();

private:
    void run(Pilota &p, int loginResult = QDialog::Accepted);
    // Counts the scripted sign-ins of run(); the real window does not raise it. Zero after Main
    // means that the start ended before anyone could sign in.
    int m_logins = 0;
    QTemporaryDir m_lingua;
    std::function<int(db::Connection &)> m_loginVero;
};

void TstStartupRoad::initTestCase() {
    // No language files: every text shows as its key.
    ImpostaCartellaProgramma(m_lingua.path());
    // Saved before any test calls run(), which overwrites ApriLogin. cleanup does not put it back,
    // so every test sets ApriLogin again before Main, either through run() or by hand.
    m_loginVero = ApriLogin;
}

// Each test begins like a fresh process: no termination pending, a new state with no user or
// folders, and a new connection for Main to open.
void TstStartupRoad::init() {
    AzzeraTerminazione();
    Stato() = StatoProgramma();
    m_logins = 0;
    nuovaConnessione();
}

void TstStartupRoad::cleanup() {
    ChiudiProgramma();
    // Windows closed with deleteLater() are destroyed only when this event is delivered, and no
    // event loop is running here. They must be gone before the connection they may use is
    // released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rilasciaConnessione();
    AzzeraTerminazione();
    // The function set by a test refers to its local Pilota, which no longer exists at this point,
    // so the normal exec() is put back.
    MostraFinestraModale = [](QDialog &d) { return d.exec(); };
}

// Pilota is captured by reference and must outlive the call to Main. The scripted sign-in sets the
// user in Stato() before it returns, even when loginResult is Rejected, so a refused run is
// decided by the result alone.
void TstStartupRoad::run(Pilota &p, int loginResult) {
    MostraFinestraModale = [&p](QDialog &d) { return p(d); };
    ApriLogin = [this, loginResult](db::Connection &) {
        ++m_logins;
        // The administrator signs in.
        Stato().IDUtenteCorrente = 1;
        Stato().UserIDCorrente = QStringLiteral("admin");
        return loginResult;
    };
    Main(DB());
}

void TstStartupRoad::firstRunThenSecondRun() {
    TestWorld w;
    TestHome h(w.path());
    dialogs::Script s;
    Pilota p;
    // Accepts both proposed folders, then answers no to the start question with the box ticked,
    // which stores "False" and keeps the second run free of windows.
    p.then("ok").then("ok").then("tick-no");
    run(p);

    const QString root = h.path() + "/Veltrona";
    QCOMPARE(p.windows,
             QStringList({"frmImpostazioni", "frmImpostazioniDataBase", "frmEsecuzioneAutomatica"}));
    QCOMPARE(p.infos[0], QString("0001\n0002\n0003\n\n0004\n0005"));
    QCOMPARE(p.infos[1], QString("0001\n0007\n0003\n\n0004\n0005"));
    QVERIFY(QFileInfo(root + "/VLTDocuments/Dossiers").isDir());
    QVERIFY(QFileInfo(root + "/VLTDataBase/" + kNomeFileDatabase).isFile());
    QCOMPARE(settings::machineValue("Opzioni", "Documenti"), root + "/VLTDocuments");
    QCOMPARE(settings::machineValue("Opzioni", "DataBase"), root + "/VLTDataBase");
    QCOMPARE(settings::machineValue("Settings", "EsecuzioneAutomatica"), QString("False"));
    QCOMPARE(Stato().CartellaDocumenti, root + "/VLTDocuments");
    QCOMPARE(Stato().CartellaDatabase, root + "/VLTDataBase");
    QVERIFY(DB().isOpen());
    QVERIFY(!Stato().LogOperazioniAttivo);
    // Two computers can never store the same yearly number: the ledger of
    // issued numbers holds each once.
    QCOMPARE(
        DB().scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'UX_IssuedNumbers'")
            .toInt(),
        1);
    // The first run found this option off. Written into the database now, it must turn up in
    // Stato() after the second start, which shows that the option is read at each start.
    QVERIFY(DB().exec("UPDATE Opzioni SET LogOperazioniAbilitato = 1"));
    QVERIFY(DB().exec("INSERT INTO Protocolli (IDProtocollo) VALUES (1), (2)"));
    QCOMPARE(m_logins, 1);
    QVERIFY(!ProgrammaTerminato());
    QVERIFY(finestraPrincipale());
    QCOMPARE(finestraPrincipale()->windowTitle(),
             ComponiTitolo(CaptionSezione(kSezioneProtocollo), {}, "admin"));
    QVERIFY(Stato().DestinatariProtocollo && Stato().UtentiDaSegnalare && Stato().UtentiDaSegnalarePratica);
    QVERIFY(s.shown().isEmpty());

    // Closing the main window ends the run and releases what it held.
    s.answer(dialogs::Yes); // quit the program?
    finestraPrincipale()->close();
    // Forgets the quit question, so that the last check of this test speaks only of boxes shown by
    // the second run.
    s.clear();
    QVERIFY(ProgrammaTerminato());
    QVERIFY(!DB().isOpen());
    QVERIFY(!Stato().DestinatariProtocollo && !Stato().UtentiDaSegnalare &&
            !Stato().UtentiDaSegnalarePratica);

    // The second start goes straight to the login, and reads no whole
    // register before it (a count of every entry was read and never used).
    AzzeraTerminazione();
    Pilota second;
    QStringList primaDelLogin;
    DB().setStatementObserver([&](const QString &sql, const QVariantList &, qint64) {
        // m_logins is 1 after the first run and becomes 2 when the second sign-in begins, so
        // exactly the statements sent before that sign-in are kept. simplified() also folds line
        // breaks into blanks, which lets the dot in the pattern below reach across the whole
        // statement.
        if (m_logins < 2)
            primaDelLogin << sql.simplified();
    });
    run(second);
    // The observer refers to local variables of this test, so it is removed as soon as the run is
    // over.
    DB().setStatementObserver({});
    QVERIFY(second.windows.isEmpty());
    QCOMPARE(m_logins, 2);
    QVERIFY(Stato().LogOperazioniAttivo);
    // Without this check an observer that was never called would let the loop below pass with
    // nothing to examine.
    QVERIFY(!primaDelLogin.isEmpty());
    for (const QString &sql : std::as_const(primaDelLogin))
        QVERIFY2(!QRegularExpression(QStringLiteral("COUNT\\(.*FROM Protocolli\\b"),
                                     QRegularExpression::CaseInsensitiveOption)
                      .match(sql)
                      .hasMatch(),
                 qPrintable(sql));
    QVERIFY(finestraPrincipale());
    QVERIFY(s.shown().isEmpty());
}

void TstStartupRoad::storedTextsWithBlanks() {
    TestWorld w;
    TestHome h(w.path());
    dialogs::Script s;
    QDir().mkpath(w.file("docs"));
    QVERIFY(CreaDatabaseIniziale(w.file("db  ")));
    // Stored as blanks, path, separator and blanks, this must come back as the bare path. The
    // database folder really has two blanks at the end of its name, so trimming it as well would
    // lead to a folder that does not exist.
    settings::setMachineValue("Opzioni", "Documenti", "  " + w.file("docs") + "/  ");
    settings::setMachineValue("Opzioni", "DataBase", w.file("db  "));
    settings::setMachineValue("Settings", "EsecuzioneAutomatica", " False ");
    Pilota p;
    run(p);
    QVERIFY(p.windows.isEmpty());
    QCOMPARE(Stato().CartellaDocumenti, w.file("docs"));
    QCOMPARE(Stato().CartellaDatabase, w.file("db  "));
    QCOMPARE(DB().fileName(), w.file("db  ") + "/" + kNomeFileDatabase);
    QCOMPARE(m_logins, 1);
    QVERIFY(s.shown().isEmpty());
}

void TstStartupRoad::missingDatabaseEndsQuietly_data() {
    QTest::addColumn<bool>("firstRun");
    QTest::newRow("registered folder without database") << false;
    QTest::newRow("first run, no database could be made") << true;
}

void TstStartupRoad::missingDatabaseEndsQuietly() {
    QFETCH(bool, firstRun);
    TestWorld w;
    TestHome h(w.path());
    dialogs::Script s;
    QDir().mkpath(w.file("empty"));
    // The start question is left open on purpose. It does not appear among the windows checked
    // below, so the start ends before reaching it.
    installazionePrecedente(w, "empty", false);
    Pilota p;
    if (firstRun) {
        // With the documents folder still stored, only the database half of a first run takes
        // place: the documents window is skipped and the first window is the one for the database.
        settings::removeMachineValue("Opzioni", "DataBase");
        ImpostaPassoFallitoPerProva(40);
        // The first run meets the window twice: once with the text of a first start, and again
        // with the notice that no database was found there.
        p.then("close");
    }
    p.then("close");
    run(p);
    ImpostaPassoFallitoPerProva(0);

    QVERIFY(ProgrammaTerminato());
    QCOMPARE(m_logins, 0);
    QVERIFY(!finestraPrincipale());
    QVERIFY(!DB().isOpen());
    QCOMPARE(p.infos.last(), QString("0013\n0015\n0004\n0005"));
    if (firstRun) {
        QCOMPARE(p.windows, QStringList({"frmImpostazioniDataBase", "frmImpostazioniDataBase"}));
        QCOMPARE(p.infos[0], QString("0001\n0007\n0003\n\n0004\n0005"));
        // Only the failed creation is reported; the end is quiet.
        QCOMPARE(s.shown().size(), 2);
        QVERIFY(s.shown()[1].text.startsWith("AV02"));
        // The default folder was stored although its database could not be made and the window was
        // merely closed.
        QCOMPARE(settings::machineValue("Opzioni", "DataBase"), h.path() + "/Veltrona/VLTDataBase");
    } else {
        QCOMPARE(p.windows, QStringList{"frmImpostazioniDataBase"});
        QVERIFY(s.shown().isEmpty());
        QCOMPARE(settings::machineValue("Opzioni", "DataBase"), w.file("empty"));
        QVERIFY(QDir(w.file("empty")).isEmpty());
    }
}

void TstStartupRoad::databaseThatCannotBeOpened_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("abort") << int(dialogs::Abort);
    QTest::newRow("retry with another folder") << int(dialogs::Retry);
    QTest::newRow("ignore") << int(dialogs::Ignore);
}

void TstStartupRoad::databaseThatCannotBeOpened() {
    QFETCH(int, answer);
    TestWorld w;
    TestHome h(w.path());
    dialogs::Script s;
    // None of these 4096 bytes belongs to an SQLite signature, so the opening is refused as not a
    // database. The same bytes are compared again after the run.
    const QByteArray damaged(4096, 'z');
    const QString bad = w.write("bad/" + kNomeFileDatabase, damaged);
    QVERIFY(CreaDatabaseIniziale(w.file("good")));
    // The start question is settled here, so that no window of the road comes between the error
    // box and the sign-in.
    installazionePrecedente(w, "bad", true);
    s.answer(answer);
    if (answer == dialogs::Retry)
        s.text(w.file("good"));
    else if (answer == dialogs::Ignore)
        s.answer(dialogs::OK);
    Pilota p;
    run(p);

    QCOMPARE(s.unexpected(), 0);
    QCOMPARE(s.shown()[0].text, "0016\n" + MessaggioAperturaDatabase(db::OpenError::NotADatabase, bad));
    QCOMPARE(s.shown()[0].buttons, int(dialogs::AbortRetryIgnore));
    QCOMPARE(ContenutoFile(bad), damaged);
    if (answer == dialogs::Retry) {
        QCOMPARE(m_logins, 1);
        QVERIFY(finestraPrincipale());
        QCOMPARE(Stato().CartellaDatabase, w.file("good"));
        QCOMPARE(settings::machineValue("Opzioni", "DataBase"), w.file("good"));
    } else {
        QVERIFY(ProgrammaTerminato());
        QCOMPARE(m_logins, 0);
        QVERIFY(!finestraPrincipale());
        QCOMPARE(settings::machineValue("Opzioni", "DataBase"), w.file("bad"));
    }
    if (answer == dialogs::Ignore)
        QCOMPARE(s.shown()[1].text, QString("0020\r0021"));
}

void TstStartupRoad::foldersThatCannotBeMade() {
    TestWorld w;
    TestHome h(w.path());
    dialogs::Script s;
    // A file where the default folders should go, and a file where the case
    // folder should go inside the documents folder the user picks.
    const QString blocker = w.write("home/Veltrona", "user's file");
    w.write("mydocs/Dossiers", "user's other file");
    QVERIFY(CreaDatabaseIniziale(w.file("mydb")));
    Pilota p;
    // The first two steps type folders over the proposed ones. The database folder already holds a
    // database, so its choice succeeds, while the documents folder is accepted even though its
    // Dossiers subfolder cannot be made.
    p.then("ok", w.file("mydocs")).then("ok", w.file("mydb")).then("no");
    run(p);

    // The order shows the road: the default documents folder is tried before its window opens, the
    // case folder after the user's choice, and the default database folder last.
    QCOMPARE(s.texts(), QStringList({"AV01\n" + h.path() + "/Veltrona/VLTDocuments",
                                     "AV01\n" + w.file("mydocs/Dossiers"),
                                     "AV01\n" + h.path() + "/Veltrona/VLTDataBase"}));
    for (const auto &b : s.shown())
        QCOMPARE(b.title, QString("0014"));
    // The windows still proposed the defaults; the user's choices were kept.
    QCOMPARE(settings::machineValue("Opzioni", "Documenti"), w.file("mydocs"));
    QCOMPARE(settings::machineValue("Opzioni", "DataBase"), w.file("mydb"));
    QCOMPARE(ContenutoFile(blocker), QByteArray("user's file"));
    QCOMPARE(ContenutoFile(w.file("mydocs/Dossiers")), QByteArray("user's other file"));
    QCOMPARE(m_logins, 1);
    QVERIFY(finestraPrincipale());
}

void TstStartupRoad::cancelOnTheFirstWindowStoresNothing() {
    TestWorld w;
    TestHome h(w.path());
    dialogs::Script s;
    s.answer(dialogs::Yes);
    Pilota p;
    p.then("cancel");
    run(p);
    QVERIFY(ProgrammaTerminato());
    QCOMPARE(s.texts(), QStringList{"0392"});
    QCOMPARE(p.windows, QStringList{"frmImpostazioni"});
    QVERIFY(!settings::hasMachineValue("Opzioni", "Documenti"));
    QVERIFY(!settings::hasMachineValue("Opzioni", "DataBase"));
    // The database part of the road comes after the documents window, so a cancel there must leave
    // no trace of it on disk.
    QVERIFY(!QFileInfo::exists(h.path() + "/Veltrona/VLTDataBase"));
    QCOMPARE(m_logins, 0);
}

void TstStartupRoad::refusedLoginEndsTheRun() {
    TestWorld w;
    TestHome h(w.path());
    dialogs::Script s;
    QVERIFY(CreaDatabaseIniziale(w.file("db")));
    installazionePrecedente(w, "db", false);
    Pilota p;
    p.then("no"); // the start question comes back while it is not settled
    run(p, QDialog::Rejected);
    QCOMPARE(p.windows, QStringList{"frmEsecuzioneAutomatica"});
    // A "no" without the tick stores "True", so the question stays open and is asked at the next
    // start.
    QCOMPARE(settings::machineValue("Settings", "EsecuzioneAutomatica"), QString("True"));
    QCOMPARE(m_logins, 1);
    QVERIFY(ProgrammaTerminato());
    QVERIFY(!DB().isOpen());
    QVERIFY(!finestraPrincipale());
}

void TstStartupRoad::realLoginWindow_data() {
    QTest::addColumn<bool>("signIn");
    QTest::newRow("administrator signs in") << true;
    QTest::newRow("sign-in cancelled") << false;
}

void TstStartupRoad::realLoginWindow() {
    QFETCH(bool, signIn);
    TestWorld w;
    TestHome h(w.path());
    dialogs::Script s;
    QVERIFY(CreaDatabaseIniziale(w.file("db")));
    installazionePrecedente(w, "db", true);
    Pilota p;
    if (signIn) {
        p.then("sign-in", PasswordConsegnaAmministratore());
        // The two texts answer the two requests for the new password, which must agree. If the
        // program asked for more, s.unexpected() would no longer be 0.
        s.text("Nuova-2024").text("Nuova-2024"); // the delivery password must be replaced
    } else {
        p.then("cancel");
        s.answer(dialogs::Yes);
    }
    MostraFinestraModale = [&p](QDialog &d) { return p(d); };
    ApriLogin = m_loginVero;
    Main(DB());

    QCOMPARE(p.windows, QStringList{"frmLogin"});
    QCOMPARE(s.unexpected(), 0);
    if (signIn) {
        QVERIFY(!ProgrammaTerminato());
        QCOMPARE(Stato().IDUtenteCorrente, 1);
        QVERIFY(finestraPrincipale());
    } else {
        QVERIFY(ProgrammaTerminato());
        QVERIFY(!DB().isOpen());
        QVERIFY(!finestraPrincipale());
    }
}

namespace {
// Paints of a whole section window and resizes of the main window once it
// is on screen: what a second backing store or a second layout would show.
struct ConteggioPitture : QObject {
    int intere = 0, ridimensionamenti = 0;
    bool eventFilter(QObject *o, QEvent *e) override {
        auto *w = qobject_cast<QWidget *>(o);
        // Only a paint covering the section window's full rectangle counts; partial repaints are
        // normal. Installed on the application, the filter sees the events of every object, and it
        // returns false so that none of them is held back.
        if (w && e->type() == QEvent::Paint && qobject_cast<FinestraSezione *>(w) &&
            static_cast<QPaintEvent *>(e)->rect() == w->rect())
            ++intere;
        if (qobject_cast<mdiFrmPrincipale *>(o) && e->type() == QEvent::Resize && w->isVisible())
            ++ridimensionamenti;
        return false;
    }
};

// Gives the address of the pixels behind a window, used only as an identity: the same address
// before and after means that the store was kept. It is null when there is no store yet or when
// the store is not a QImage, and the cast is valid only because devType() was checked first.
const void *memoriaFinestra(QWidget *w) {
    QBackingStore *store = w->backingStore();
    QPaintDevice *d = store ? store->paintDevice() : nullptr;
    return d && d->devType() == QInternal::Image ? static_cast<QImage *>(d)->constBits() : nullptr;
}
} // namespace

// While the sign-in box waits, the main window's frame is made, hidden,
// with nothing of a user's: no section, no captions, no options. Signed
// in, that window opens with the store made then, painted whole once.
void TstStartupRoad::mainWindowMadeWhileSignInWaits() {
    TestWorld w;
    TestHome h(w.path());
    dialogs::Script s;
    QVERIFY(CreaDatabaseIniziale(w.file("db")));
    installazionePrecedente(w, "db", true);
    Pilota p;
    MostraFinestraModale = [&p](QDialog &d) { return p(d); };
    // A QPointer turns null if the window is destroyed, so a frame thrown away after the sign-in
    // fails the later comparison instead of leaving a dangling pointer.
    QPointer<mdiFrmPrincipale> cornice;
    const void *memoriaPrima = nullptr;
    // Collects whatever should not be there yet. QVERIFY cannot be used inside the lambda, because
    // it returns without a value from a function that must return int, so the findings are checked
    // together after Main.
    QStringList primaDellAccesso;
    ConteggioPitture conteggio;
    ApriLogin = [&](db::Connection &) {
        // The box waits for the password: the program's event loop turns.
        const bool cornicePronta = QTest::qWaitFor(
            [&] {
                // Looks at hidden windows too, unlike finestraPrincipale(). The frame is ready
                // only once it has a native window and pixels in memory; qWaitFor keeps processing
                // events for up to 5000 milliseconds until then.
                for (QWidget *x : QApplication::topLevelWidgets())
                    if (auto *m = qobject_cast<mdiFrmPrincipale *>(x))
                        cornice = m;
                return cornice && cornice->windowHandle() && memoriaFinestra(cornice);
            },
            5000);
        if (!cornicePronta) {
            primaDellAccesso << "no frame made while the box waits";
            return int(QDialog::Rejected);
        }
        if (cornice->isVisible())
            primaDellAccesso << "shown";
        if (cornice->AccessoFatto() || Stato().DestinatariProtocollo)
            primaDellAccesso << "loaded";
        for (QWidget *x : QApplication::allWidgets())
            if (auto *f = qobject_cast<FinestraSezione *>(x))
                primaDellAccesso << f->ChiaveSezione();
        for (int i = 1; i <= kNumeroSezioni; ++i)
            if (!cornice->mnu(i)->text().isEmpty())
                primaDellAccesso << cornice->mnu(i)->text();
        if (!cornice->windowTitle().isEmpty())
            primaDellAccesso << cornice->windowTitle();
        memoriaPrima = memoriaFinestra(cornice);
        // Counting starts just before the sign-in returns, so what was painted or resized while
        // the box was waiting stays out of the totals.
        qApp->installEventFilter(&conteggio);
        Stato().IDUtenteCorrente = 1;
        Stato().UserIDCorrente = QStringLiteral("admin");
        return int(QDialog::Accepted);
    };
    Main(DB());
    QVERIFY2(primaDellAccesso.isEmpty(), qPrintable(primaDellAccesso.join(", ")));
    mdiFrmPrincipale *m = finestraPrincipale();
    QVERIFY(m);
    QCOMPARE(m, cornice.data());
    QVERIFY(QTest::qWaitForWindowExposed(m));
    QTRY_VERIFY(m->Sezione(kSezioneProtocollo));
    // Gives a second paint or a late resize time to arrive; without the pause the counts could be
    // read too early and look right.
    QTest::qWait(300);
    qApp->removeEventFilter(&conteggio);
    QCOMPARE(m->windowTitle(), ComponiTitolo(CaptionSezione(kSezioneProtocollo), {}, "admin"));
    QCOMPARE(conteggio.intere, 1);
    QCOMPARE(conteggio.ridimensionamenti, 0);
    QCOMPARE(memoriaFinestra(m), memoriaPrima);
    QCOMPARE(s.unexpected(), 0);
}

// A damaged page of the cases, met by the sign-in window's count and again by
// the register's case box, and by a list read after the connection was
// opened anew: the damaged database is told once in the run.
void TstStartupRoad::damagedCasesToldOncePerRun() {
    TestWorld w;
    TestHome h(w.path());
    dialogs::Script s;
    QVERIFY(CreaDatabaseIniziale(w.file("db")));
    const QString path = w.file("db/" + kNomeFileDatabase);
    {
        db::Connection c;
        QVERIFY(c.openSqlite(path));
        QVERIFY(db::writeInTurn(c, [&] {
            // As many as the register's case combo lists, so that both the
            // sign-in's count and the combo read the damaged page.
            for (int i = 1; i <= 100; ++i)
                if (!c.exec("INSERT INTO Pratiche (IDPratica, Titolo, Descrizione, DataApertura, Chiusa, "
                            "IDUtente, IDSettore) VALUES (?, ?, ?, '2026-03-01 00:00:00', 0, 1, 1)",
                            {i, QStringLiteral("Pratica %1").arg(i), QString(200, u'x')}))
                    return false;
            return true;
        }));
    }
    QVERIFY(damageMiddleLeaf(path, "Pratiche", true));
    installazionePrecedente(w, "db", true);
    Pilota p;
    p.then("sign-in", PasswordConsegnaAmministratore());
    s.text("Nuova-2024").text("Nuova-2024");
    MostraFinestraModale = [&p](QDialog &d) { return p(d); };
    ApriLogin = m_loginVero;
    Main(DB());
    // Lets the event loop turn, so that the register section can open and its case box can meet
    // the damaged page before the messages are counted.
    QTest::qWait(300);

    QCOMPARE(p.windows, QStringList{"frmLogin"});
    QVERIFY(finestraPrincipale());
    QVERIFY(finestraPrincipale()->Sezione(kSezioneProtocollo));
    const auto danni = [&] {
        int n = 0;
        // Each comparison adds 1 or 0, so the result is how many of the boxes shown carry this
        // text.
        for (const dialogs::ShownBox &b : s.shown())
            n += b.text == "DE03";
        return n;
    };
    QCOMPARE(danni(), 1);
    // A new opening must not bring the message back: what was already told belongs to the run, not
    // to the connection.
    QVERIFY(DB().reopen());
    bool letto = true;
    // The largest description can be found only by reading the rows, so this query runs into the
    // damaged page. letto starts as true, and its change to false shows that the read really
    // failed.
    DB().scalar("SELECT MAX(Descrizione) FROM Pratiche", {}, &letto);
    QVERIFY(!letto);
    // Reports the failure just met in the way the program does. The count has to stay at 1, which
    // shows that the repeat was held back and not merely that nobody reported it.
    MostraErrore("Prova ", DB(), DB().lastNativeError(), DB().lastError());
    QCOMPARE(danni(), 1);
}

QTEST_MAIN(TstStartupRoad)
#include "tst_startup_road.moc"
