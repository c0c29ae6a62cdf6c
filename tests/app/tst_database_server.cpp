// The database window's choice between this computer only and the office's
// shared server, and the start-up road to that server. The cases that need a
// PostgreSQL server run when the test command gives one (VELTRONA_TEST_PG).

#include "PannelloServerDiProva.h"
#include "TestHome.h"
#include "TestServer.h"
#include "TestWorld.h"
#include "app/main-window/Main.h"
#include "app/main-window/frmEsecuzioneAutomatica.h"
#include "app/settings/PannelloServerDatabase.h"
#include "app/settings/frmImpostazioni.h"
#include "app/settings/frmImpostazioniDataBase.h"
#include "core/database/DatabaseSchema.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QToolButton>
#include <QtTest>

using namespace vlt;

namespace {

// A port free a moment ago: nothing answers there.
int portaChiusa() {
    QTcpServer s;
    // With no port given the system picks a free one. The number has to be read while the socket
    // still listens, and the port closes again when s goes out of scope on return.
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

} // namespace

// The window cases build frmImpostazioniDataBase directly, while the start-up cases set
// m_finestraDatabase and the stored settings first, then call run() and read m_finestre, m_db and
// the settings afterwards.
class TstDatabaseServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowOffersBothPlaces();
    void serverFieldsAreChecked();
    void connectionTestSaysWhy();
    void firstRunOnTheSharedServer();
    void unreachableServerOffersTheSettings();

private:
    void run();
    QTemporaryDir m_lingua;
    // Handed to Main by run(). A case that starts the program twice puts a new, closed connection
    // here before the second start.
    std::unique_ptr<db::Connection> m_db;
    // Plays the user at the database window during run(). Its return value is not used: what
    // counts is the result the window holds once the function is done.
    std::function<bool(frmImpostazioniDataBase &)> m_finestraDatabase;
    // Class names of the dialogs shown through MostraFinestraModale, in order. The sign-in goes
    // through ApriLogin and so does not appear here.
    QStringList m_finestre;
};

void TstDatabaseServer::initTestCase() {
    // No language files: every text shows as its key.
    ImpostaCartellaProgramma(m_lingua.path());
}

void TstDatabaseServer::init() {
    AzzeraTerminazione();
    Stato() = StatoProgramma();
    // Cleared before m_db is replaced on the next line, which destroys the connection of the case
    // before.
    ImpostaConnessioneDaChiudere(nullptr);
    m_db = std::make_unique<db::Connection>();
    m_finestre.clear();
    // Unless a case sets its own answer, the database window gets OK with whatever it shows.
    m_finestraDatabase = [](frmImpostazioniDataBase &f) {
        f.cmdOK_Click();
        return true;
    };
}

void TstDatabaseServer::cleanup() {
    ChiudiProgramma();
    // No event loop runs between the cases, so objects waiting on deleteLater are destroyed here
    // and not in the middle of the next case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AzzeraTerminazione();
    // The function run() installs holds this object and answers windows by itself, so the ordinary
    // exec() is put back.
    MostraFinestraModale = [](QDialog &d) { return d.exec(); };
}

// The start-up road with its windows answered: the documents window takes
// its default, the database window is m_finestraDatabase's, the start
// question is declined and the sign-in accepted.
void TstDatabaseServer::run() {
    // The dialogs are never executed: their slots are called directly and the result is read at
    // once, so no case waits for input. A dialog of another type is only recorded and keeps the
    // result it already had.
    MostraFinestraModale = [this](QDialog &d) {
        m_finestre << d.metaObject()->className();
        if (auto *f = qobject_cast<frmImpostazioni *>(&d))
            f->cmdOK_Click();
        else if (auto *f = qobject_cast<frmImpostazioniDataBase *>(&d))
            m_finestraDatabase(*f);
        else if (auto *q = qobject_cast<frmEsecuzioneAutomatica *>(&d))
            q->cmdNo_Click();
        return d.result();
    };
    ApriLogin = [](db::Connection &) {
        // The administrator signs in.
        Stato().IDUtenteCorrente = 1;
        Stato().UserIDCorrente = QStringLiteral("admin");
        return int(QDialog::Accepted);
    };
    // Main works on the connection the object owns, so a case can still query it, or see that it
    // never opened, after the return.
    Main(*m_db);
}

void TstDatabaseServer::windowOffersBothPlaces() {
    TestWorld w;
    QDir().mkpath(w.file("db"));
    // The temporary QFile leaves an empty file and closes it at the end of the statement. That is
    // enough for the OK below, which checks the folder and not a register inside it.
    QFile(w.file("db/" + kNomeFileDatabase)).open(QIODevice::WriteOnly);
    Stato().CartellaDatabase = w.file("db");
    frmImpostazioniDataBase f;
    PannelloServerDatabase &p = *f.pannelloServer;
    QCOMPARE(p.fraPosizione->title(), QString("PG11"));
    QCOMPARE(p.optLocale->text(), QString("PG12"));
    QCOMPARE(p.optServer->text(), QString("PG13"));
    // This computer only, by default: the folder counts, the server does not.
    QVERIFY(p.optLocale->isChecked());
    QVERIFY(f.txtDatabase->isEnabled() && f.cmdSfogliaDocumenti->isEnabled());
    QVERIFY(!p.fraServer->isEnabled());
    p.optServer->setChecked(true);
    QVERIFY(!f.txtDatabase->isEnabled() && !f.cmdSfogliaDocumenti->isEnabled() &&
            !f.lblSelezionaUtente->isEnabled());
    QVERIFY(p.fraServer->isEnabled());
    // Every server box is named by its label.
    for (QLineEdit *e : {p.txtHost, p.txtNomeDataBase, p.txtUtente, p.txtFilePassword}) {
        // Gathered over all the labels of the frame, so a later label that belongs to another box
        // does not undo a match.
        bool nominata = false;
        for (QLabel *l : p.fraServer->findChildren<QLabel *>())
            nominata = nominata || l->buddy() == e;
        QVERIFY(nominata);
    }
    // PostgreSQL's standard port, offered before anything is typed.
    QCOMPARE(p.txtPorta->value(), 5432);

    // Back to the file: OK takes the folder, and stores no server choice.
    p.optLocale->setChecked(true);
    dialogs::Script s;
    f.cmdOK_Click();
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QVERIFY(s.shown().isEmpty());
    // Nothing is written because no server was ever stored. Where one was, the same choice writes
    // "Locale", as serverFieldsAreChecked shows.
    QVERIFY(settings::machineValue("ServerDataBase", "Tipo").isEmpty());
}

void TstDatabaseServer::serverFieldsAreChecked() {
    TestWorld w;
    frmImpostazioniDataBase f;
    f.pannelloServer->optServer->setChecked(true);
    // Only the host is filled in. OK must answer with a single message, stay unaccepted and leave
    // the settings untouched.
    f.pannelloServer->txtHost->setText("server.ufficio");
    dialogs::Script s;
    f.cmdOK_Click();
    QCOMPARE(s.texts(), QStringList{"PG20"});
    QVERIFY(f.result() != QDialog::Accepted);
    QVERIFY(settings::machineValue("ServerDataBase", "Tipo").isEmpty());
    // A server the settings named before: choosing the file again says so.
    ImpostazioniDataBase prima;
    prima.server = true;
    prima.host = "server.ufficio";
    SalvaImpostazioniDataBase(prima);
    QDir().mkpath(w.file("db"));
    QFile(w.file("db/" + kNomeFileDatabase)).open(QIODevice::WriteOnly);
    // A second window is needed, since f was built before the server was stored and the choice is
    // read when the window is made.
    frmImpostazioniDataBase g;
    QVERIFY(g.pannelloServer->optServer->isChecked());
    QCOMPARE(g.pannelloServer->txtHost->text(), QString("server.ufficio"));
    g.pannelloServer->optLocale->setChecked(true);
    g.txtDatabase->setText(w.file("db"));
    g.cmdOK_Click();
    QCOMPARE(g.result(), int(QDialog::Accepted));
    QCOMPARE(settings::machineValue("ServerDataBase", "Tipo"), QString("Locale"));
    // Going back to the file changes only the kind of place: the address stays stored beside
    // "Locale".
    QCOMPARE(settings::machineValue("ServerDataBase", "Host"), QString("server.ufficio"));
}

void TstDatabaseServer::connectionTestSaysWhy() {
    if (!ConServerDiProva())
        QSKIP("no PostgreSQL test server");
    TestWorld w;
    frmImpostazioniDataBase f;
    db::ServerAddress a = ServerDiProva();
    a.port = portaChiusa();
    CompilaServer(*f.pannelloServer, a);
    dialogs::Script s;
    f.pannelloServer->cmdProva->click();
    QCOMPARE(s.shown().size(), 1);
    // Only the start is compared, because the reason for the failure follows the key.
    QVERIFY2(s.shown()[0].text.startsWith("PG01"), qPrintable(s.shown()[0].text));
    QCOMPARE(s.shown()[0].icon, int(dialogs::Exclamation));
    QCOMPARE(f.pannelloServer->lblEsito->text(), s.shown()[0].text);
    // OK does not take a server that cannot be used.
    f.cmdOK_Click();
    QVERIFY(f.result() != QDialog::Accepted);
    QVERIFY(settings::machineValue("ServerDataBase", "Tipo").isEmpty());

    // The same window is filled again, this time with the real port and a newly made database, so
    // the earlier failure must not hold back the test or OK.
    a = ServerDiProva();
    a.database = NuovoDatabaseSulServer();
    CompilaServer(*f.pannelloServer, a);
    s.clear();
    f.pannelloServer->cmdProva->click();
    QCOMPARE(s.texts(), QStringList{"PG09"}); // empty: made at the first start
    QCOMPARE(s.shown()[0].icon, int(dialogs::Information));
    s.clear();
    f.cmdOK_Click();
    QCOMPARE(f.result(), int(QDialog::Accepted));
    const ImpostazioniDataBase i = LeggiImpostazioniDataBase();
    QVERIFY(i.server);
    QCOMPARE(i.host, a.host);
    QCOMPARE(i.porta, a.port);
    QCOMPARE(i.database, a.database);
    QCOMPARE(i.utente, a.user);
}

void TstDatabaseServer::firstRunOnTheSharedServer() {
    if (!ConServerDiProva())
        QSKIP("no PostgreSQL test server");
    TestWorld w;
    TestHome h(w.path());
    // With this stored, the start question stays out of the list of windows expected below.
    settings::setMachineValue("Settings", "EsecuzioneAutomatica", "False");
    db::ServerAddress a = ServerDiProva();
    a.database = NuovoDatabaseSulServer();
    m_finestraDatabase = [a](frmImpostazioniDataBase &f) {
        CompilaServer(*f.pannelloServer, a);
        f.cmdOK_Click();
        return true;
    };
    dialogs::Script s;
    run();
    // Nothing is stored yet for the documents or the database, so both windows come up, in this
    // order.
    QCOMPARE(m_finestre, QStringList({"frmImpostazioni", "frmImpostazioniDataBase"}));
    QVERIFY(!ProgrammaTerminato());
    QVERIFY(m_db->isOpen());
    QCOMPARE(m_db->dialect(), db::Dialect::PostgreSQL);
    // The empty database became a current one without a word.
    QCOMPARE(m_db->scalar("SELECT count(*) FROM Utenti").toInt(), 1);
    // The rows show that the start also created and filled the tables, beyond opening the
    // connection.
    QCOMPARE(m_db->scalar("SELECT count(*) FROM StatoProtocollo").toInt(), 9);
    QVERIFY2(s.shown().isEmpty(), qPrintable(s.texts().join('|')));
    QCOMPARE(settings::machineValue("ServerDataBase", "Tipo"), QString("Server"));

    // The next start goes straight to the server and the sign-in.
    ChiudiProgramma();
    // The mark left by closing must go before the next run(), or the second start would begin as
    // an ended program.
    AzzeraTerminazione();
    m_finestre.clear();
    m_db = std::make_unique<db::Connection>();
    run();
    QVERIFY(m_finestre.isEmpty());
    QVERIFY(m_db->isOpen() && m_db->dialect() == db::Dialect::PostgreSQL);
    // The script was not cleared in between, so this covers both starts.
    QVERIFY(s.shown().isEmpty());
}

void TstDatabaseServer::unreachableServerOffersTheSettings() {
    if (!ConServerDiProva())
        QSKIP("no PostgreSQL test server");
    TestWorld w;
    TestHome h(w.path());
    QDir().mkpath(w.file("docs"));
    // The documents folder is already stored, so the database window is the only one the start can
    // need.
    settings::setMachineValue("Opzioni", "Documenti", w.file("docs"));
    settings::setMachineValue("Settings", "EsecuzioneAutomatica", "False");
    db::ServerAddress a = ServerDiProva();
    a.database = NuovoDatabaseSulServer();
    ImpostazioniDataBase i;
    i.server = true;
    i.host = a.host;
    i.porta = portaChiusa();
    i.database = a.database;
    i.utente = a.user;
    SalvaImpostazioniDataBase(i);
    // Retry (still nothing), then Ignore: the window, where the port is put right.
    m_finestraDatabase = [a](frmImpostazioniDataBase &f) {
        // Only the port is corrected. Host, database and user come from the settings saved above,
        // which the window shows.
        f.pannelloServer->txtPorta->setValue(a.port);
        f.cmdOK_Click();
        return true;
    };
    dialogs::Script s;
    // The first attempt fails and gets Retry, the second fails and gets Ignore, which opens the
    // window. The third, on the corrected port, connects without a message: two boxes in all.
    s.answer(dialogs::Retry).answer(dialogs::Ignore);
    run();
    QVERIFY2(s.shown().size() == 2, qPrintable(s.texts().join('|')));
    for (const auto &b : s.shown()) {
        QVERIFY2(b.text.startsWith("PG01") && b.text.endsWith("\n\nPG21"), qPrintable(b.text));
        QCOMPARE(b.buttons, int(dialogs::AbortRetryIgnore));
    }
    QCOMPARE(m_finestre, QStringList{"frmImpostazioniDataBase"});
    QVERIFY(m_db->isOpen());
    // The correction was stored by OK, so it also holds for later starts.
    QCOMPARE(LeggiImpostazioniDataBase().porta, a.port);

    // Abort ends the program.
    ChiudiProgramma();
    AzzeraTerminazione();
    // The window stored the working port, so a closed one is saved again to make this start fail.
    i.porta = portaChiusa();
    SalvaImpostazioniDataBase(i);
    m_db = std::make_unique<db::Connection>();
    s.clear();
    s.answer(dialogs::Abort);
    run();
    // The mark was reset before this run, so it can only come from the Abort.
    QVERIFY(ProgrammaTerminato());
    QVERIFY(!m_db->isOpen());
    QCOMPARE(s.shown().size(), 1);
}

// Creates the QApplication the windows need and runs the private slots in the order declared, with
// init and cleanup around each case.
QTEST_MAIN(TstDatabaseServer)
#include "tst_database_server.moc"
