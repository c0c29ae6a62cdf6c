// The case section as a clerk meets it in the program's main window, with
// all its real sections: the history opened large, the commands over the
// stored case folder, the jump from a case notification while a case is
// typed, the send of a case's files, and the exit question for a case being
// edited. Language texts show as their keys.

#include "ControlByName.h"
#include "DatabaseDelProgramma.h"
#include "ModaleDiProva.h"
#include "app/cases/PannelloPratica.h"
#include "app/cases/frmPratiche.h"
#include "app/common/PannelloDocumenti.h"
#include "app/common/frmDettagliTrattativa.h"
#include "app/contacts/frmAnagrafica.h"
#include "app/mail/frmInviaEmail.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/notifications/frmNotifiche.h"
#include "app/register/frmProtocollo.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace dlg = vlt::dialogs;
using vlt::rekalon::Rekalon8_ML;

namespace {

const QString kStoria = QStringLiteral("01/03/2026 09:00:00 - admin\r\nprima nota\r\n") + QString(100, '-') +
                        QStringLiteral("\r\n02/03/2026 10:00:00 - admin\r\nseconda nota");

// User 1 signed in; user 2 'mario'. Case 7 'Lavori' with its history, its
// folder "7" holding lettera.pdf and the sub-folder "atti", its contact
// C0000001 with an address; case 8 without a folder. The main window with
// the program's own sections.
struct Ufficio : DatabaseDelProgramma {
    std::unique_ptr<mdiFrmPrincipale> principale;
    QString dossiers;

    explicit Ufficio(bool modificaDisabilitata = false) {
        dossiers = w.file(QStringLiteral("docs/Dossiers"));
        ok = ok && c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (2, 'mario')") &&
             c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = 1") &&
             c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, IDCountry, Email) VALUES "
                    "('C0000001', 'Rossi', 1, 'rossi@x.it')") &&
             c.exec("INSERT INTO Pratiche (IDPratica, Titolo, Descrizione, DataApertura, Chiusa, IDUtente, "
                    "IDSettore, CartellaFile, IDContatto) VALUES "
                    "(7, 'Lavori', ?, '2026-03-01 00:00:00', 0, 1, 1, '7', 'C0000001'), "
                    "(8, 'Senza', 'm', '2026-03-02 00:00:00', 0, 1, 1, NULL, NULL)",
                    {kStoria}) &&
             QDir().mkpath(dossiers + QStringLiteral("/7/atti"));
        w.write(QStringLiteral("docs/Dossiers/7/lettera.pdf"), "pdf");
        Stato() = StatoProgramma();
        Stato().IDUtenteCorrente = 1;
        Stato().UserIDCorrente = QStringLiteral("admin");
        Stato().PermessiUtente.GestionePratiche = true;
        Stato().PermessiUtente.ModificaDisabilitato = modificaDisabilitata;
        Stato().CartellaDocumenti = w.file(QStringLiteral("docs"));
        Stato().NumeroPratiche = 2;
        principale = std::make_unique<mdiFrmPrincipale>(c);
        principale->EseguiBackup = [](const QString &) {};
        principale->show();
    }
    ~Ufficio() {
        principale.reset();
        Stato() = StatoProgramma();
    }
    // The case section showing the case.
    frmPratiche *pratica(const QString &numero) {
        principale->ClickSuMenuPratiche();
        auto *f = dynamic_cast<frmPratiche *>(principale->Sezione(kSezionePratiche));
        f->VaiAPratica(numero);
        return f;
    }
    // The case section with a new case being typed ("in corso").
    frmPratiche *praticaInCorso(dlg::Script &s) {
        frmPratiche *f = pratica(QStringLiteral("8"));
        s.answer(dlg::Yes); // the bar's own "new record?"
        ctl<Rekalon8_ML>(f, "BarraNavigazionePratiche")->Addnew();
        ctl<PannelloPratica>(f, "fraPratica")->casella(PannelloPratica::CasellaTitolo)->setText("in corso");
        return f;
    }
};

Rekalon8_ML *barra(frmPratiche *f) {
    return ctl<Rekalon8_ML>(f, "BarraNavigazionePratiche");
}
PannelloDocumenti *documenti(frmPratiche *f) {
    return ctl<PannelloDocumenti>(f, "fraDocumentiPratica");
}
bool visibile(frmPratiche *f, const char *nome) {
    return ctl<QToolButton>(f, nome)->isVisibleTo(f);
}
QTreeWidgetItem *voce(PannelloDocumenti *d, const QString &nome) {
    for (int i = 0; i < d->lista()->topLevelItemCount(); ++i)
        if (d->lista()->topLevelItem(i)->toolTip(0) == nome)
            return d->lista()->topLevelItem(i);
    return nullptr;
}

} // namespace

class TstCaseSectionCommands : public QObject {
    Q_OBJECT
    QTemporaryDir m_lingua;

private slots:
    void initTestCase() { ImpostaCartellaProgramma(m_lingua.path()); }

    void historyOpensLarge_data();
    void historyOpensLarge();
    void folderCommandsOverTheStoredFolder();
    void folderCommandsNotForAUserWhoMayNotChange();
    void folderOpenedFromItsCaption();
    void goToCaseWhileOneIsTyped();
    void goToCaseFromAnEntryWhileOneIsTyped();
    void contactCardFromTheCase();
    void contactCardCommandBackAfterEachEdit();
    void caseFilesSentWithoutARecipient();
    void exitAsksTheCaseQuestion();
};

void TstCaseSectionCommands::historyOpensLarge_data() {
    QTest::addColumn<QString>("dove");
    QTest::addColumn<bool>("modifica");
    QTest::newRow("history box, browsing") << "txtNoteTrattativa" << false;
    QTest::newRow("its heading, browsing") << "lbl_41" << false;
    QTest::newRow("history box, editing") << "txtNoteTrattativa" << true;
    QTest::newRow("its heading, editing") << "lbl_41" << true;
}

// A double-click on the history or on its heading shows it in the details
// window, large and read-only, in browse and in edit alike; the window's
// details button is never offered.
void TstCaseSectionCommands::historyOpensLarge() {
    QFETCH(QString, dove);
    QFETCH(bool, modifica);
    Ufficio u;
    QVERIFY(u.ok);
    dlg::Script s;
    frmPratiche *f = u.pratica(QStringLiteral("7"));
    QCOMPARE(ctl<PannelloPratica>(f, "fraPratica")->IDPraticaCorrente(), 7);
    if (modifica)
        barra(f)->Edit();
    QCOMPARE(ctl<PannelloPratica>(f, "fraPratica")->InModifica(), modifica);
    const QString mostrata = ctl<QPlainTextEdit>(f, "txtNoteTrattativa")->toPlainText();
    QVERIFY(mostrata.contains(QStringLiteral("seconda nota")));
    int aperte = 0;
    QString chiamante, titolo, testo;
    bool solaLettura = false;
    f->MostraModale = [&](QDialog &d) {
        ++aperte;
        auto *dettagli = dynamic_cast<frmDettagliTrattativa *>(&d);
        if (!dettagli)
            return 0;
        chiamante = dettagli->NomeFormChiamante;
        titolo = dettagli->windowTitle();
        testo = dettagli->txtDettagliTrattativa->toPlainText();
        solaLettura = dettagli->txtDettagliTrattativa->isReadOnly();
        return 0;
    };
    QWidget *bersaglio = dove == QStringLiteral("lbl_41")
                             ? static_cast<QWidget *>(ctl<QLabel>(f, "lbl_41"))
                             : ctl<QPlainTextEdit>(f, "txtNoteTrattativa")->viewport();
    QVERIFY(bersaglio->isVisible());
    QTest::mouseDClick(bersaglio, Qt::LeftButton);
    QCOMPARE(aperte, 1);
    QCOMPARE(chiamante, QStringLiteral("frmPratiche"));
    QCOMPARE(titolo, QStringLiteral("Veltrona - FR05"));
    QCOMPARE(testo, mostrata);
    QVERIFY(solaLettura);
    // The case's edit goes on untouched.
    QCOMPARE(ctl<PannelloPratica>(f, "fraPratica")->InModifica(), modifica);
    const QWidget *dettagli = f->findChild<QWidget *>(QStringLiteral("cmdDettagliTrattativa"));
    QVERIFY(!dettagli || !dettagli->isVisibleTo(f));
    QCOMPARE(s.shown().size(), 0);
}

// Refresh and copy-path show only while the stored case folder itself is
// listed: the path goes on the clipboard as plain text with its separator,
// the refresh lists what came into the folder meanwhile.
void TstCaseSectionCommands::folderCommandsOverTheStoredFolder() {
    Ufficio u;
    QVERIFY(u.ok);
    dlg::Script s;
    frmPratiche *f = u.pratica(QStringLiteral("7"));
    PannelloDocumenti *d = documenti(f);
    QVERIFY(voce(d, QStringLiteral("lettera.pdf")));
    QVERIFY(visibile(f, "cmdCopiaPercorsoFile") && visibile(f, "cmdAggiornaFilePratica"));
    QCOMPARE(ctl<QToolButton>(f, "cmdCopiaPercorsoFile")->accessibleName(), QStringLiteral("FR12"));
    QCOMPARE(ctl<QToolButton>(f, "cmdAggiornaFilePratica")->accessibleName(), QStringLiteral("FR13"));

    QGuiApplication::clipboard()->setText(QStringLiteral("prima"));
    ctl<QToolButton>(f, "cmdCopiaPercorsoFile")->click();
    const QMimeData *appunti = QGuiApplication::clipboard()->mimeData();
    QVERIFY(appunti);
    QCOMPARE(appunti->text(), u.dossiers + QStringLiteral("/7/"));
    QVERIFY(!appunti->hasUrls());

    u.w.write(QStringLiteral("docs/Dossiers/7/arrivato.txt"), "x");
    QVERIFY(!voce(d, QStringLiteral("arrivato.txt")));
    ctl<QToolButton>(f, "cmdAggiornaFilePratica")->click();
    QVERIFY(voce(d, QStringLiteral("arrivato.txt")));

    // A sub-folder listed: hidden; back at the case folder: shown again.
    d->listViewFiles_DblClick(voce(d, QStringLiteral("atti")));
    QVERIFY(!visibile(f, "cmdCopiaPercorsoFile") && !visibile(f, "cmdAggiornaFilePratica"));
    d->cmdLivelloSup_Click();
    QVERIFY(visibile(f, "cmdCopiaPercorsoFile") && visibile(f, "cmdAggiornaFilePratica"));

    // A stored case edited keeps its folder listed, and the commands.
    barra(f)->Edit();
    QVERIFY(visibile(f, "cmdCopiaPercorsoFile") && visibile(f, "cmdAggiornaFilePratica"));
    barra(f)->Annulla();

    // A case without a folder, and the same case edited (its files staged).
    f = u.pratica(QStringLiteral("8"));
    QCOMPARE(ctl<PannelloPratica>(f, "fraPratica")->IDPraticaCorrente(), 8);
    QVERIFY(!visibile(f, "cmdCopiaPercorsoFile") && !visibile(f, "cmdAggiornaFilePratica"));
    barra(f)->Edit();
    QVERIFY(!visibile(f, "cmdCopiaPercorsoFile") && !visibile(f, "cmdAggiornaFilePratica"));
    barra(f)->Annulla();
    // A new case: staged too.
    s.answer(dlg::Yes); // the bar's own "new record?"
    barra(f)->Addnew();
    QVERIFY(!visibile(f, "cmdCopiaPercorsoFile") && !visibile(f, "cmdAggiornaFilePratica"));
    barra(f)->Annulla();
    QCOMPARE(s.unexpected(), 0);
}

void TstCaseSectionCommands::folderCommandsNotForAUserWhoMayNotChange() {
    Ufficio u(true);
    QVERIFY(u.ok);
    dlg::Script s;
    vlt::shell::Recorder aperti;
    frmPratiche *f = u.pratica(QStringLiteral("7"));
    QVERIFY(voce(documenti(f), QStringLiteral("lettera.pdf")));
    QVERIFY(!visibile(f, "cmdCopiaPercorsoFile") && !visibile(f, "cmdAggiornaFilePratica"));
    QTest::mouseDClick(ctl<QLabel>(f, "lblFilePraticaAssociati"), Qt::LeftButton);
    QCOMPARE(s.shown().size(), 0);
    QVERIFY(aperti.opened.isEmpty());
}

// The double-click on the documents' caption asks, then opens the stored
// case folder in the file manager, whatever folder is listed; nothing for a
// case without a folder or whose folder is gone.
void TstCaseSectionCommands::folderOpenedFromItsCaption() {
    Ufficio u;
    QVERIFY(u.ok);
    dlg::Script s;
    vlt::shell::Recorder aperti;
    frmPratiche *f = u.pratica(QStringLiteral("7"));
    QLabel *didascalia = ctl<QLabel>(f, "lblFilePraticaAssociati");
    QVERIFY(didascalia->isVisible());
    s.answer(dlg::No);
    QTest::mouseDClick(didascalia, Qt::LeftButton);
    QCOMPARE(s.shown().size(), 1);
    QCOMPARE(s.shown()[0].text, QStringLiteral("0613\r\n0579"));
    QCOMPARE(s.shown()[0].title, QStringLiteral("Veltrona"));
    QCOMPARE(s.shown()[0].icon, int(dlg::Exclamation));
    QCOMPARE(s.shown()[0].buttons, int(dlg::YesNo));
    QVERIFY(aperti.opened.isEmpty());

    documenti(f)->listViewFiles_DblClick(voce(documenti(f), QStringLiteral("atti")));
    s.answer(dlg::Yes);
    QTest::mouseDClick(didascalia, Qt::LeftButton);
    QCOMPARE(aperti.opened, QList<QUrl>{QUrl::fromLocalFile(u.dossiers + QStringLiteral("/7"))});

    // The stored folder removed meanwhile, or no folder stored: nothing is asked.
    s.clear();
    QVERIFY(QDir(u.dossiers + QStringLiteral("/7")).removeRecursively());
    QTest::mouseDClick(didascalia, Qt::LeftButton);
    f = u.pratica(QStringLiteral("8"));
    QCOMPARE(ctl<PannelloPratica>(f, "fraPratica")->IDPraticaCorrente(), 8);
    QTest::mouseDClick(didascalia, Qt::LeftButton);
    QVERIFY(s.texts().filter(QStringLiteral("0613")).isEmpty());
    QCOMPARE(aperti.opened.size(), 1);
}

// "Vai alla pratica" from a received case notification while a case is
// typed: the user is told, the case section shows with the typed case, and
// the notification stays unread.
void TstCaseSectionCommands::goToCaseWhileOneIsTyped() {
    Ufficio u;
    QVERIFY(u.ok);
    QVERIFY(u.c.exec("INSERT INTO DettaglioPraticheUtenti (IDDettaglio, IDPratica, IDUtente, "
                     "IDUtenteSegnalante, Letto, DataOraSegnalazione) VALUES (1, 7, 1, 2, 0, "
                     "'2026-03-05 10:00:00')"));
    dlg::Script s;
    frmPratiche *f = u.praticaInCorso(s);
    QCOMPARE(barra(f)->State(), int(vlt::rekalon::Inserimento));
    u.principale->ClickSuMenuNotifiche();
    auto *n = dynamic_cast<frmNotifiche *>(u.principale->Sezione(kSezioneNotifiche));
    QVERIFY(n && n->VistaRicevute());
    n->MostraDettaglio = [](QDialog &d) {
        ctl(d, "cmdVai")->click();
        return 1;
    };
    s.clear();
    n->ApriDettaglio(TipoNotifica::Pratica, 1, 7, QString());
    QCOMPARE(s.shown().size(), 1);
    QCOMPARE(s.shown()[0].text, QStringLiteral("1262\r\n1263"));
    QCOMPARE(s.shown()[0].title, QStringLiteral("Veltrona"));
    QCOMPARE(s.shown()[0].icon, int(dlg::Information));
    QCOMPARE(u.principale->SezioneCorrente(), kSezionePratiche);
    QCOMPARE(barra(f)->State(), int(vlt::rekalon::Inserimento));
    QCOMPARE(ctl<PannelloPratica>(f, "fraPratica")->TitoloCorrente(), QStringLiteral("in corso"));
    QCOMPARE(u.c.scalar("SELECT Letto FROM DettaglioPraticheUtenti WHERE IDDettaglio = 1").toInt(), 0);
    barra(f)->Annulla();
}

// The register's jump to an entry's case while another case is being typed:
// the same word as the notification's jump, and the typed case stays.
void TstCaseSectionCommands::goToCaseFromAnEntryWhileOneIsTyped() {
    Ufficio u;
    QVERIFY(u.ok);
    // Both types, as every stored entry has them: the register lists only such entries, and the bar
    // shows what the list shows.
    QVERIFY(u.c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                     "IDUtente, IDSettore, Oggetto, IDPratica, IDTipoCorrispondenza, IDTipoDocumento) "
                     "SELECT 1, 1, '2026-03-05 00:00:00', 1, 1, 1, 'Voce', 7, "
                     "(SELECT MIN(IDTipoCorrispondenza) FROM TipiCorrispondenza), "
                     "(SELECT MIN(IDTipoDocumento) FROM TipiDocumento)"));
    dlg::Script s;
    frmPratiche *f = u.praticaInCorso(s);
    u.principale->ClickSuMenuProtocollo();
    auto *registro = dynamic_cast<frmProtocollo *>(u.principale->Sezione(kSezioneProtocollo));
    QVERIFY(registro);
    // The entry came after the register was first read, as from another
    // program: the register is read again, as "Visualizza" does.
    registro->VisualizzaProtocolli();
    auto *vai = ctl<QToolButton>(registro, "cmdVaiAllaPratica");
    QTRY_VERIFY(vai->isVisibleTo(registro));
    s.clear();
    vai->click();
    QCOMPARE(s.shown().size(), 1);
    QCOMPARE(s.shown()[0].text, QStringLiteral("1262\r\nRK07"));
    QCOMPARE(s.shown()[0].icon, int(dlg::Information));
    QCOMPARE(u.principale->SezioneCorrente(), kSezionePratiche);
    QCOMPARE(barra(f)->State(), int(vlt::rekalon::Inserimento));
    QCOMPARE(ctl<PannelloPratica>(f, "fraPratica")->TitoloCorrente(), QStringLiteral("in corso"));
    barra(f)->Annulla();
    // With nothing typed the jump lists the entry's case.
    u.principale->ClickSuMenuProtocollo();
    s.clear();
    vai->click();
    QCOMPARE(s.shown().size(), 0);
    QCOMPARE(u.principale->SezioneCorrente(), kSezionePratiche);
    QCOMPARE(ctl<PannelloPratica>(f, "fraPratica")->TitoloCorrente(), QStringLiteral("Lavori"));
}

// The case's contact button opens the contact's card in the contacts section.
void TstCaseSectionCommands::contactCardFromTheCase() {
    Ufficio u;
    QVERIFY(u.ok);
    dlg::Script s;
    frmPratiche *f = u.pratica(QStringLiteral("7"));
    auto *scheda = ctl<QToolButton>(f, "cmdAnagraficaCliente");
    QVERIFY(scheda->isVisibleTo(f));
    scheda->click();
    QCOMPARE(u.principale->SezioneCorrente(), kSezioneAnagrafica);
    auto *a = dynamic_cast<frmAnagrafica *>(u.principale->Sezione(kSezioneAnagrafica));
    QVERIFY(a);
    QCOMPARE(a->Testo(0), QStringLiteral("C0000001"));
    QCOMPARE(s.unexpected(), 0);
}

// The registry button leaves while the case is typed and is back on every
// road out of the edit, with the case still shown.
void TstCaseSectionCommands::contactCardCommandBackAfterEachEdit() {
    Ufficio u;
    QVERIFY(u.ok);
    dlg::Script s;
    s.answer(dlg::Yes);
    frmPratiche *f = u.pratica(QStringLiteral("7"));
    QVERIFY(visibile(f, "cmdAnagraficaCliente"));
    const std::pair<const char *, std::function<void()>> uscite[] = {
        {"cancel", [&] { barra(f)->Annulla(); }},
        {"save", [&] { barra(f)->Update(); }},
        {"cancel again", [&] { barra(f)->Annulla(); }},
    };
    for (const auto &[nome, esci] : uscite) {
        barra(f)->Edit();
        QVERIFY2(!visibile(f, "cmdAnagraficaCliente"), nome);
        esci();
        QVERIFY2(!ctl<PannelloPratica>(f, "fraPratica")->InModifica(), nome);
        QCOMPARE(ctl<PannelloPratica>(f, "fraPratica")->IDPraticaCorrente(), 7);
        QVERIFY2(visibile(f, "cmdAnagraficaCliente"), nome);
        // The button is in the tree a screen reader reads.
        QVERIFY2(ctl<QToolButton>(f, "cmdAnagraficaCliente")->isVisible(), nome);
    }
    QCOMPARE(s.unexpected(), 0);
}

// The folder menu's send of the case's selected files, on the SMTP route:
// the dialog opens with the files and no recipient, as from the main window.
void TstCaseSectionCommands::caseFilesSentWithoutARecipient() {
    Ufficio u;
    QVERIFY(u.ok);
    QVERIFY(u.c.exec("UPDATE Utenti SET InvioEmailTramiteCDO = 1, InvioEmailTramiteOutlook = 0 "
                     "WHERE IDUtente = 1") &&
            u.c.exec("UPDATE Opzioni SET SMTP = '127.0.0.1', PortaSMTP = '25', SSL = 0"));
    dlg::Script s;
    frmPratiche *f = u.pratica(QStringLiteral("7"));
    barra(f)->Edit();
    PannelloDocumenti *d = documenti(f);
    voce(d, QStringLiteral("lettera.pdf"))->setSelected(true);
    QStringList allegati;
    QString destinatari = QStringLiteral("(not opened)");
    ModaleDiProva m([&](QDialog &dlg) {
        if (auto *invio = dynamic_cast<frmInviaEmail *>(&dlg)) {
            for (const QString &a : invio->Allegati())
                allegati << QFileInfo(a).fileName();
            destinatari = ctl<QLineEdit>(dlg, "txtDestinatario")->text();
        }
        return 0;
    });
    u.principale->PreparaMenuFile(*d, true);
    QVERIFY(u.principale->Voce("mnuInviaViaEmail")->isVisible());
    u.principale->Voce("mnuInviaViaEmail")->trigger();
    QCOMPARE(allegati, QStringList{QStringLiteral("lettera.pdf")});
    QCOMPARE(destinatari, QString());
    QCOMPARE(s.unexpected(), 0);
    barra(f)->Annulla();
}

// Closing the program while a case is edited asks the case's own question.
void TstCaseSectionCommands::exitAsksTheCaseQuestion() {
    Ufficio u;
    QVERIFY(u.ok);
    dlg::Script s;
    s.handler = [](const dlg::ShownBox &b, int *risposta, QString *) {
        *risposta = b.text == QStringLiteral("0392") ? int(dlg::Yes) : int(dlg::No);
        return true;
    };
    frmPratiche *f = u.pratica(QStringLiteral("7"));
    barra(f)->Edit();
    s.clear();
    u.principale->MDIForm_QueryUnload();
    QCOMPARE(s.texts(), (QStringList{QStringLiteral("0392"), QStringLiteral("1781")}));
}

QTEST_MAIN(TstCaseSectionCommands)
#include "tst_case_section_commands.moc"
