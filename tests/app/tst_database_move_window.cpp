// The database window as an administrator reaches it from the utilities
// page while the program runs on its SQLite file: Cancel only closes it, a
// new choice holds from the next start and says so, an empty server chosen
// without the register is asked about, and the register moves to an empty
// server database from it, its counts shown, the program then closing. The
// cases that need a PostgreSQL server run when the test command gives one
// (VELTRONA_TEST_PG).

#include "OspiteDiProva.h"
#include "PannelloServerDiProva.h"
#include "TestDatabase.h"
#include "TestServer.h"
#include "TestWorld.h"
#include "app/common/FinestraModale.h"
#include "app/options/frmOpzioniUtility.h"
#include "app/settings/PannelloServerDatabase.h"
#include "app/settings/frmImpostazioniDataBase.h"
#include "app/settings/frmTrasferimentoRegistro.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/files/StagedDocuments.h"
#include "core/register/SalvataggioProtocollo.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/db/Schema.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace vlt;

namespace {

QList<QWidget *> elenco(std::initializer_list<QWidget *> w) {
    return w;
}

} // namespace

class TstDatabaseMoveWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reachedFromTheOptions();
    void tabFollowsTheReadingOrder();
    void emptyServerIsAskedAbout();
    void registerMovesFromTheWindow();
    void moveRefused_data();
    void moveRefused();
    void progressWindowTellsAFailure_data();
    void progressWindowTellsAFailure();

private:
    QTemporaryDir m_lingua;
    std::unique_ptr<TestWorld> m_mondo;
    std::unique_ptr<db::Connection> m_conn;
};

void TstDatabaseMoveWindow::initTestCase() {
    ImpostaCartellaProgramma(m_lingua.path()); // texts show as their keys
}

void TstDatabaseMoveWindow::init() {
    AzzeraTerminazione();
    m_mondo = std::make_unique<TestWorld>();
    m_conn = std::make_unique<db::Connection>();
    QDir().mkpath(m_mondo->file("db"));
    QDir().mkpath(m_mondo->file("docs"));
    QVERIFY(CreaDatabaseDiProva(*m_conn, m_mondo->file("db/" + kNomeFileDatabase)));
    Stato() = StatoProgramma();
    Stato().IDUtenteCorrente = 1;
    Stato().UserIDCorrente = "Amministratore";
    Stato().PermessiUtente.GestioneOpzioniUtility = true;
    Stato().CartellaDatabase = m_mondo->file("db");
    Stato().CartellaDocumenti = m_mondo->file("docs");
    settings::setMachineValue("Opzioni", "DataBase", Stato().CartellaDatabase);
}

void TstDatabaseMoveWindow::cleanup() {
    MostraFinestraModale = [](QDialog &d) { return d.exec(); };
    m_conn.reset();
    m_mondo.reset();
    AzzeraTerminazione();
}

// The page offers the window to an administrator only; Cancel closes it
// without a word, and a new folder is stored for the next start, which the
// window says, while the running program keeps its own.
void TstDatabaseMoveWindow::reachedFromTheOptions() {
    OspiteDiProva ospite(*m_conn);
    Stato().PermessiUtente.GestioneOpzioniUtility = false;
    {
        frmOpzioniUtility p(ospite);
        p.frmActivate();
        QVERIFY(p.cmdDatabase->isHidden());
    }
    Stato().PermessiUtente.GestioneOpzioniUtility = true;
    frmOpzioniUtility p(ospite);
    p.frmActivate();
    QVERIFY(!p.cmdDatabase->isHidden());
    QCOMPARE(p.cmdDatabase->text(), QString("SV01"));
    QStringList aperte;
    std::function<void(frmImpostazioniDataBase &)> fai = [](frmImpostazioniDataBase &f) {
        f.cmdAnnulla->click();
    };
    p.MostraModale = [&](QDialog &d) {
        aperte << d.metaObject()->className();
        if (auto *f = qobject_cast<frmImpostazioniDataBase *>(&d)) {
            // The window says what is in use and that a choice waits for the next start.
            [&] {
                QCOMPARE(f->lblInfo->text(), QString("SV02"));
                QVERIFY(f->pannelloServer->optLocale->isChecked());
                QCOMPARE(f->txtDatabase->text(), m_mondo->file("db"));
                QVERIFY(!f->pannelloServer->cmdTrasferisci->isHidden());
            }();
            fai(*f);
        }
        return d.result();
    };
    dialogs::Script s;
    p.cmdDatabase->click();
    QCOMPARE(aperte, QStringList{"frmImpostazioniDataBase"});
    QVERIFY(s.shown().isEmpty());
    QVERIFY(!ProgrammaTerminato());

    // The same folder again: nothing to say. Another folder: stored, and said.
    fai = [](frmImpostazioniDataBase &f) { f.cmdOK_Click(); };
    p.cmdDatabase->click();
    QVERIFY(s.shown().isEmpty());
    QDir().mkpath(m_mondo->file("altro"));
    QVERIFY(
        QFile::copy(m_mondo->file("db/" + kNomeFileDatabase), m_mondo->file("altro/" + kNomeFileDatabase)));
    fai = [this](frmImpostazioniDataBase &f) {
        f.txtDatabase->setText(m_mondo->file("altro"));
        f.cmdOK_Click();
        QCOMPARE(f.result(), int(QDialog::Accepted));
    };
    p.cmdDatabase->click();
    QCOMPARE(s.texts(), QStringList{"SV04"});
    QCOMPARE(s.shown()[0].icon, int(dialogs::Information));
    QCOMPARE(settings::machineValue("Opzioni", "DataBase"), m_mondo->file("altro"));
    QCOMPARE(Stato().CartellaDatabase, m_mondo->file("db"));
    QVERIFY(!ProgrammaTerminato());
}

// By Tab from the choice down to the buttons, each control once, the
// folder's while this computer is chosen, the server's otherwise.
void TstDatabaseMoveWindow::tabFollowsTheReadingOrder() {
    frmImpostazioniDataBase f(*m_conn, [] { return false; });
    PannelloServerDatabase &p = *f.pannelloServer;
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    auto giro = [&](QWidget *primo) {
        primo->setFocus();
        QList<QWidget *> visti{QApplication::focusWidget()};
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == visti.first())
                break;
            visti << QApplication::focusWidget();
        }
        return visti;
    };
    const QList<QWidget *> suFile =
        elenco({p.optLocale, f.txtDatabase, f.cmdSfogliaDocumenti, f.cmdOK, f.cmdAnnulla});
    QCOMPARE(giro(p.optLocale), suFile);
    p.optServer->setChecked(true);
    const QList<QWidget *> suServer =
        elenco({p.optServer, p.txtHost, p.txtPorta, p.txtNomeDataBase, p.txtUtente, p.txtFilePassword,
                p.cmdSfogliaPassword, p.cmdProva, p.cmdTrasferisci, f.cmdOK, f.cmdAnnulla});
    QCOMPARE(giro(p.optServer), suServer);
}

// Choosing an empty server from a program on its file would start a new
// register there: asked first, nothing stored on No.
void TstDatabaseMoveWindow::emptyServerIsAskedAbout() {
    if (!ConServerDiProva())
        QSKIP("no PostgreSQL test server");
    db::ServerAddress a = ServerDiProva();
    a.database = NuovoDatabaseSulServer();
    frmImpostazioniDataBase f(*m_conn, [] { return false; });
    CompilaServer(*f.pannelloServer, a);
    dialogs::Script s;
    s.answer(dialogs::No);
    f.cmdOK_Click();
    QCOMPARE(s.texts(), QStringList{"SV26"});
    QCOMPARE(s.shown()[0].buttons, int(dialogs::YesNo));
    QVERIFY(f.result() != QDialog::Accepted);
    QVERIFY(settings::machineValue("ServerDataBase", "Tipo").isEmpty());
    s.clear();
    s.answer(dialogs::Yes);
    f.cmdOK_Click();
    QCOMPARE(s.texts(), (QStringList{"SV26", "SV04"}));
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(settings::machineValue("ServerDataBase", "Tipo"), QString("Server"));
}

// The move from the page: asked, run with its progress window, every
// table's counts shown, the server stored for the next start, the documents
// folder named, and the program closes.
void TstDatabaseMoveWindow::registerMovesFromTheWindow() {
    if (!ConServerDiProva())
        QSKIP("no PostgreSQL test server");
    {
        VoceProtocollo v;
        v.valori = {
            {"DataProtocollo", "2025-02-03 10:00:00"}, {"EntrataUscita", 1}, {"Oggetto", "Da spostare"}};
        QVERIFY(RegistraProtocollo(*m_conn, v).ok);
    }
    db::ServerAddress a = ServerDiProva();
    a.database = NuovoDatabaseSulServer();
    OspiteDiProva ospite(*m_conn);
    frmOpzioniUtility p(ospite);
    p.frmActivate();
    int righeMostrate = 0;
    QStringList conteggiDiversi;
    MostraFinestraModale = [&](QDialog &d) {
        auto *t = qobject_cast<frmTrasferimentoRegistro *>(&d);
        if (!t)
            return int(QDialog::Rejected);
        t->Esegui();
        righeMostrate = t->lstConteggi->topLevelItemCount();
        for (int i = 0; i < righeMostrate; ++i) {
            const QTreeWidgetItem *r = t->lstConteggi->topLevelItem(i);
            if (r->text(1) != r->text(2))
                conteggiDiversi << r->text(0);
        }
        [&] {
            QVERIFY(!t->lstConteggi->isHidden() && !t->cmdOK->isHidden() && t->cmdAnnulla->isHidden());
            QVERIFY(t->lblEsito->text().startsWith("SV10"));
        }();
        t->cmdOK->click();
        return t->result();
    };
    p.MostraModale = [&](QDialog &d) {
        if (auto *f = qobject_cast<frmImpostazioniDataBase *>(&d)) {
            CompilaServer(*f->pannelloServer, a);
            f->pannelloServer->cmdTrasferisci->click();
        }
        return d.result();
    };
    dialogs::Script s;
    s.answer(dialogs::Yes);
    p.cmdDatabase->click();
    QVERIFY2(s.texts() == (QStringList{"SV05", "SV06"}), qPrintable(s.texts().join('|')));
    QCOMPARE(s.shown()[0].buttons, int(dialogs::YesNo));
    QCOMPARE(righeMostrate, db::SchemaReader(*m_conn).tables().size());
    QVERIFY(conteggiDiversi.isEmpty());
    const ImpostazioniDataBase i = LeggiImpostazioniDataBase();
    QVERIFY(i.server);
    QCOMPARE(i.database, a.database);
    QCOMPARE(i.host, a.host);
    // The program closes once the page's click is over.
    QVERIFY(!ProgrammaTerminato());
    QTRY_VERIFY(ProgrammaTerminato());
    db::Connection server;
    QVERIFY(ApriDatabaseSulServer(server, a.database));
    QCOMPARE(server.scalar("SELECT Oggetto FROM Protocolli").toString(), QString("Da spostare"));
}

void TstDatabaseMoveWindow::moveRefused_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("testo");
    QTest::newRow("a record being typed") << "modifica"
                                          << "SV25";
    QTest::newRow("the server's database not empty") << "pieno"
                                                     << "SV11";
    QTest::newRow("the question declined") << "no"
                                           << "SV05";
    QTest::newRow("documents still on their way") << "documenti"
                                                  << "SV34";
}

void TstDatabaseMoveWindow::moveRefused() {
    QFETCH(QString, caso);
    QFETCH(QString, testo);
    if (caso != "modifica" && caso != "documenti" && !ConServerDiProva())
        QSKIP("no PostgreSQL test server");
    db::ServerAddress a = ServerDiProva();
    a.database = caso == "modifica" || caso == "documenti" ? QString("x") : NuovoDatabaseSulServer();
    if (caso == "pieno") {
        db::Connection c;
        QVERIFY(ApriDatabaseSulServer(c, a.database));
        dialogs::Script s;
        QVERIFY(CreaDatabaseBase(c) && EseguiPassiAggiornamento(c).completato);
    }
    if (caso == "documenti") {
        // An entry's documents that did not reach its folder at the save.
        const QString attesa = PendingFolder(DefaultStagingRoot(), m_conn->fileName(), 7);
        QVERIFY(QDir().mkpath(attesa));
        QFile f(attesa + "/lettera.pdf");
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    frmImpostazioniDataBase f(*m_conn, [&caso] { return caso == "modifica"; });
    CompilaServer(*f.pannelloServer, a);
    bool mostrata = false;
    MostraFinestraModale = [&](QDialog &) {
        mostrata = true;
        return int(QDialog::Rejected);
    };
    dialogs::Script s;
    s.answer(dialogs::No);
    f.pannelloServer->cmdTrasferisci->click();
    QCOMPARE(s.texts().size(), 1);
    QVERIFY2(s.texts()[0].startsWith(testo), qPrintable(s.texts()[0]));
    QVERIFY(!mostrata);
    QVERIFY(!f.RegistroTrasferito());
    QVERIFY(f.result() != QDialog::Accepted);
    QVERIFY(settings::machineValue("ServerDataBase", "Tipo").isEmpty());
}

// A move that ends without the register on the server is told in one box
// (a refusal, or a failure with the server's words behind), the window
// closes and the settings stay as they were.
void TstDatabaseMoveWindow::progressWindowTellsAFailure_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<int>("icona");
    QTest::newRow("another program's tables") << "altro"
                                              << "SV11" << int(dialogs::Exclamation);
    QTest::newRow("no server at the address") << "porta"
                                              << "SV21" << int(dialogs::Critical);
}

void TstDatabaseMoveWindow::progressWindowTellsAFailure() {
    QFETCH(QString, caso);
    QFETCH(QString, testo);
    QFETCH(int, icona);
    if (!ConServerDiProva())
        QSKIP("no PostgreSQL test server");
    ImpostazioniDataBase i;
    i.server = true;
    const db::ServerAddress a = ServerDiProva();
    i.host = a.host;
    i.porta = a.port;
    i.utente = a.user;
    i.database = NuovoDatabaseSulServer();
    if (caso == "altro") {
        db::Connection c;
        QVERIFY(ApriDatabaseSulServer(c, i.database));
        QVERIFY(c.exec("CREATE TABLE Fatture (Numero INTEGER)"));
    } else {
        QTcpServer chiusa;
        QVERIFY(chiusa.listen(QHostAddress::LocalHost));
        i.host = "127.0.0.1";
        i.porta = chiusa.serverPort();
    }
    frmTrasferimentoRegistro t(m_conn->fileName(), i, 1);
    int dette = 0;
    t.DopoTrasferimento = [&](const EsitoTrasferimento &e) { dette += e.riuscito() ? 100 : 1; };
    dialogs::Script s;
    t.Esegui();
    QCOMPARE(dette, 1);
    QCOMPARE(s.shown().size(), 1);
    QVERIFY2(s.shown()[0].text.startsWith(testo), qPrintable(s.shown()[0].text));
    QCOMPARE(s.shown()[0].icon, icona);
    QCOMPARE(t.result(), int(QDialog::Rejected));
    QVERIFY(t.lstConteggi->isHidden());
    if (caso == "porta")
        QVERIFY2(s.shown()[0].text.contains("PG01"), qPrintable(s.shown()[0].text));
}

QTEST_MAIN(TstDatabaseMoveWindow)
#include "tst_database_move_window.moc"
