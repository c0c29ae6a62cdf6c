/*
 * Runs the register window frmProtocollo and its command helpers against a test database and
 * checks what the user gets: which commands show, which dialog a click opens, and where the panel
 * and the list stand after a cancel or a save. Two fixtures supply the data: Registro inserts two
 * finished entries by SQL, while RegistroDaCompilare lets a test type entries through the panel
 * and the record bar. Dialogs and the other sections' windows are replaced by callbacks that note
 * what they were asked, and the tests compare those notes. Stato() is shared between tests, so
 * init() sets the user and permissions again before each row.
 */
#include "PannelloDiProva.h"
#include "TestServer.h"
#include "app/contacts/dialogs/frmCercaContatto.h"
#include "app/options/frmVisualizzaLog.h"
#include "app/register/PannelloFiltro.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmOpzioniStampaProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "app/register/recipients/CollegamentoDestinatari.h"
#include "app/register/recipients/ListaDestinatari.h"
#include "controls/list-view/ListRowsModel.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/register/ComandiProtocollo.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"
#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDriver>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <sqlite3.h>

namespace {

// Entries 1 (notified to user 2) and 2 (not notified).
struct Registro : DatabaseDelProgramma {
    // Entry i gets number 40 + i and the i-th of March of this year, so entry 2 is number 42, the
    // number log() expects in the viewer's title. The chain on ok stops at the first insert that
    // fails, and the tests check ok before they go on.
    Registro() {
        ok = ok && c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (2, 'mario')");
        for (int i = 1; ok && i <= 2; ++i)
            ok = c.exec(
                "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                "IDSettore, "
                "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto) VALUES (?, ?, ?, 1, 1, 1, 1, 1, "
                "'x')",
                {i, 40 + i, QStringLiteral("%1-03-0%2 00:00:00").arg(QDate::currentDate().year()).arg(i)});
        // Comes last because the notice refers to a user and an entry that the statements above
        // store.
        ok = ok && c.exec("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES (1, 2)");
        Stato().IDUtenteCorrente = 1;
        Stato().PermessiUtente = PermessiUtenteT();
    }
    // Stato() outlives the fixture, so the user is taken off here. Code that destroys a Registro
    // has to set the user again afterwards if it still needs one.
    ~Registro() { Stato().IDUtenteCorrente = 0; }
};

// What the fake windows of other sections were asked.
struct Finestre {
    QStringList chiamate;
    // The callbacks keep a pointer to this object, so a Finestre has to outlive the window that
    // receives them. The tests declare it before the window, which is therefore destroyed first.
    FinestreProtocollo f() {
        FinestreProtocollo r;
        r.CercaPratica = [this](frmProtocollo &, const QString &chiamante) {
            chiamate << "cerca " + chiamante;
        };
        r.NuovaPratica = [this](frmProtocollo &) { chiamate << "nuova"; };
        r.VaiAllaPratica = [this](const QString &n) { chiamate << "vai " + n; };
        // Notes the entry the panel shows at the moment of the call, so a test can tell which
        // entry the dialog was opened on and not just that it was opened.
        r.SegnalaAdUtente = [this](frmProtocollo &w) {
            chiamate << "segnala " + QString::number(w.fraProtocolloCont()->IDProtocolloCorrente());
        };
        r.PubblicaSuAlboPretorio = [this](frmProtocollo &) { chiamate << "pubblica"; };
        r.GestisciPubblicazioneAlboPretorio = [this](frmProtocollo &) { chiamate << "gestisci"; };
        return r;
    }
};

} // namespace

class TstRegisterCommands : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row. The shared register survives from one row of notifiche to the
    // next and is released when another test starts. The release has to come before the user is
    // set: the destructor of Registro sets the current user to 0, and the other order would leave
    // the test without one.
    void init() {
        if (QTest::currentTestFunction() != QByteArrayLiteral("notifiche"))
            m_notifiche.reset();
        Stato().IDUtenteCorrente = 1;
        Stato().PermessiUtente = PermessiUtenteT();
    }
    void numeroPratica_data();
    void numeroPratica();
    void notifiche_data();
    void notifiche();
    void log_data();
    void log();
    void albo_data();
    void albo();
    void comandiSenzaFinestre();
    void praticaConsegnata_data();
    void praticaConsegnata();
    void comandiPratica_data();
    void comandiPratica();
    void stampa();
    void timerBarra();
    void annullaNuovo_data();
    void annullaNuovo();
    void suggerimenti();
    void cercaContatto_data();
    void cercaContatto();
    void direzioneDopoDestinatari_data();
    void direzioneDopoDestinatari();
    void registroDopoSalvataggio_data();
    void registroDopoSalvataggio();
    void salvatoFuoriDalFiltro();

private:
    std::unique_ptr<Registro> m_notifiche; // its rows only read: one register for all
};

void TstRegisterCommands::numeroPratica_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("numero");
    QTest::newRow("title and number") << "Lavori - 12"
                                      << "12";
    // The number is what follows the last " - ", not the first: cutting at the first would give
    // "fase 2 - 12".
    QTest::newRow("title holding the separator") << "Lavori - fase 2 - 12"
                                                 << "12";
    QTest::newRow("number alone") << "12"
                                  << "12";
    // Without blanks the dash belongs to the text, so the whole text comes back instead of "12".
    QTest::newRow("dash without blanks") << "Lavori-12"
                                         << "Lavori-12";
    QTest::newRow("empty") << ""
                           << "";
}

void TstRegisterCommands::numeroPratica() {
    QFETCH(QString, testo);
    QFETCH(QString, numero);
    QCOMPARE(NumeroPraticaDaTesto(testo), numero);
}

void TstRegisterCommands::notifiche_data() {
    QTest::addColumn<QString>("chiave");
    QTest::addColumn<bool>("notificato");
    QTest::newRow("notified") << "1" << true;
    QTest::newRow("notified, blanks around") << " 1 " << true;
    QTest::newRow("not notified") << "2" << false;
    QTest::newRow("no entry") << "" << false;
    QTest::newRow("no key") << "abc" << false;
    // Put into the query as plain text, this key would match the notice of entry 1 and answer
    // true. False shows that it is rejected as a number.
    QTest::newRow("text that would widen the query") << "2 OR 1=1" << false;
    QTest::newRow("zero") << "0" << false;
}

void TstRegisterCommands::notifiche() {
    QFETCH(QString, chiave);
    QFETCH(bool, notificato);
    // Built by the first row that runs and reused by the following ones. If building it failed, ok
    // stays false and each row fails at the check below.
    if (!m_notifiche)
        m_notifiche = std::make_unique<Registro>();
    Registro &r = *m_notifiche;
    QVERIFY(r.ok);
    QCOMPARE(VerificaNotificheProtocollo(r.c, chiave), notificato);
}

void TstRegisterCommands::log_data() {
    QTest::addColumn<int>("entry"); // 0: none shown
    QTest::addColumn<QString>("classificato");
    QTest::addColumn<QString>("numero"); // what [P] becomes; empty: the viewer is not opened
    QTest::newRow("plain number") << 2 << ""
                                  << "42";
    QTest::newRow("classified number shown") << 2 << "VI.3/42"
                                             << "VI.3/42";
    QTest::newRow("no entry") << 0 << ""
                              << "";
}

void TstRegisterCommands::log() {
    QFETCH(int, entry);
    QFETCH(QString, classificato);
    QFETCH(QString, numero);
    Registro r;
    QVERIFY(r.ok);
    vlt::dialogs::Script s;
    frmProtocollo w(r.c, 1);
    // Moving to an entry gives the panel a number and a date. Clearing the fields instead gives a
    // panel without an entry although the register still holds two.
    if (entry)
        w.BarraNavigazioneRecord()->MoveTo(QString::number(entry));
    else
        w.fraProtocolloCont()->PulisciCampi();
    // The classified number counts when its box is shown, so the test fills the box and shows it
    // as well; the title must then carry "VI.3/42" in place of 42.
    if (!classificato.isEmpty()) {
        w.fraProtocolloCont()->txtProtTitolario->setText(classificato);
        w.fraProtocolloCont()->txtProtTitolario->show();
    }
    QStringList aperte;
    // Stands in for running the dialog: it notes the title and the entry id set in the viewer's
    // filter, then returns at once. Another kind of dialog would leave its object name here and
    // fail the comparison.
    w.MostraModale = [&](QDialog &d) {
        auto *v = qobject_cast<frmVisualizzaLog *>(&d);
        aperte << (v ? v->windowTitle() + "|" + v->txtIDProtocolloFiltro->text() : d.objectName());
        return 0;
    };
    w.cmdVisualizzaLog->click();
    if (numero.isEmpty()) {
        QCOMPARE(aperte, QStringList());
        return;
    }
    const QString data = w.fraProtocolloCont()->testoCasella(PannelloProtocollo::CasellaDataProtocollo);
    QVERIFY(!data.isEmpty());
    // The title carries the number the user sees, 42 or VI.3/42, while the filter holds the
    // entry's id, 2. Mixing the two up would show the log of another entry.
    QCOMPARE(aperte, QStringList{TitoloLogProtocollo(LeggiStringaLingua("1911"), numero, data) + "|" +
                                 QString::number(entry)});
    // The expected title above is made by the same helper as the real one, so a placeholder left
    // in both would go unnoticed without this check.
    QVERIFY(!aperte.first().contains("[P]") && !aperte.first().contains("[D]"));
    QCOMPARE(s.texts(), QStringList());
}

void TstRegisterCommands::albo_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("pubblicato");
    QTest::addColumn<bool>("modifica");
    // The dialog opened, "1416" for the refusal, empty when the command is off.
    QTest::addColumn<QString>("atteso");
    QTest::newRow("not published") << 2 << false << false << "pubblica";
    QTest::newRow("published") << 2 << true << false << "gestisci";
    QTest::newRow("no entry") << 0 << false << false << "";
    QTest::newRow("being edited") << 2 << false << true << "1416";
}

void TstRegisterCommands::albo() {
    QFETCH(int, entry);
    QFETCH(bool, pubblicato);
    QFETCH(bool, modifica);
    QFETCH(QString, atteso);
    Registro r;
    QVERIFY(r.ok);
    // The row without an entry needs an empty register, otherwise the window has entries to show.
    // The notices are deleted before the entries they refer to.
    if (!entry)
        QVERIFY(r.c.exec("DELETE FROM DettaglioProtocolliUtenti") && r.c.exec("DELETE FROM Protocolli"));
    vlt::dialogs::Script s;
    Finestre fin;
    frmProtocollo w(r.c, 1);
    // Has to precede the checks on the button: without these callbacks the publishing command
    // stays hidden, as comandiSenzaFinestre() shows.
    w.ImpostaFinestre(fin.f());
    if (entry)
        w.BarraNavigazioneRecord()->MoveTo(QString::number(entry));
    QVERIFY(!w.cmdPubblicaSuAlboPretorio->isHidden());
    QCOMPARE(w.cmdPubblicaSuAlboPretorio->isEnabled(), entry != 0);
    // The choice between publishing and managing follows the box on the panel: nothing is written
    // to the database here, and the checked row still expects "gestisci".
    w.fraProtocolloCont()->chkPubblicato->setChecked(pubblicato);
    if (modifica)
        w.BarraNavigazioneRecord()->Edit();
    QCOMPARE(w.fraProtocolloCont()->InModifica(), modifica);
    // The click is made in the disabled case too. QAbstractButton ignores it there, so neither a
    // call nor a message may be noted.
    w.cmdPubblicaSuAlboPretorio->click();
    if (atteso.isEmpty()) {
        QCOMPARE(fin.chiamate, QStringList());
        QCOMPARE(s.texts(), QStringList());
    } else if (atteso == "1416") {
        QCOMPARE(fin.chiamate, QStringList());
        QCOMPARE(s.texts(), QStringList{LeggiStringaLingua("1416")});
        QCOMPARE(s.shown().first().title, LeggiStringaLingua("0014"));
        QCOMPARE(s.shown().first().icon, int(vlt::dialogs::Exclamation));
    } else {
        QCOMPARE(fin.chiamate, QStringList{atteso});
        QCOMPARE(s.texts(), QStringList());
    }
    if (modifica)
        w.BarraNavigazioneRecord()->Annulla();
}

void TstRegisterCommands::comandiSenzaFinestre() {
    // Nobody offers the other sections' windows: their commands stay hidden.
    Registro r;
    QVERIFY(r.ok);
    vlt::dialogs::Script s;
    frmProtocollo w(r.c, 1);
    // Entry 1 has a notice, so the notifications panel would show here if the callbacks were set,
    // as it does in comandiPratica(). That makes its absence below meaningful.
    w.BarraNavigazioneRecord()->MoveTo("1");
    w.AggiornaComandiProtocollo();
    for (QWidget *b : std::initializer_list<QWidget *>{w.cmdPubblicaSuAlboPretorio, w.pctSegnalaAdUtente,
                                                       w.pctVisualizzaNotifiche, w.cmdCercaPraticaPerFiltro,
                                                       w.cmdCreaNuovaPratica, w.cmdVaiAllaPratica})
        QVERIFY2(b->isHidden(), qPrintable(b->objectName()));
    // The log viewer belongs to the register itself and does not depend on the callbacks.
    QVERIFY(!w.cmdVisualizzaLog->isHidden());
}

void TstRegisterCommands::praticaConsegnata_data() {
    // Uses the same two case counts, 1 and 1000, which lie on either side of the limit of 100
    // where the combo gives way to the type-ahead.
    comandiPratica_data();
}

void TstRegisterCommands::praticaConsegnata() {
    QFETCH(int, pratiche);
    const int prima = Stato().NumeroPratiche;
    Stato().NumeroPratiche = pratiche;
    // Puts the count back also when a failed check returns early. It is declared before the
    // register and the window, so it runs after both are destroyed and the window sees one count
    // for its whole life.
    auto ripristina = qScopeGuard([prima] { Stato().NumeroPratiche = prima; });
    Registro r;
    QVERIFY(r.ok);
    vlt::dialogs::Script s;
    Finestre fin;
    frmProtocollo w(r.c, 1);
    w.ImpostaFinestre(fin.f());
    PannelloProtocollo &p = *w.fraProtocolloCont();
    w.BarraNavigazioneRecord()->MoveTo("1");
    // Handed back while browsing: nothing changes.
    QVERIFY(r.c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (13, 'Nuova - bis')"));
    // Outside an edit the case handed back is ignored, although it exists in the database: the
    // panel still shows no case number.
    w.ImpostaPraticaProtocollo(13, "Nuova - bis");
    QCOMPARE(p.NumeroPraticaMostrata(), QString());
    // A case stored after the entry's edit began (the new-case dialog).
    w.BarraNavigazioneRecord()->Edit();
    QVERIFY(r.c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (14, 'Appena creata')"));
    // Case 14 was stored after the edit began, so a list of cases read at the start of the edit
    // does not hold it. The panel has to take the number and title as they are handed over.
    w.ImpostaPraticaProtocollo(14, "Appena creata");
    QCOMPARE(p.NumeroPraticaMostrata(), QStringLiteral("14"));
    // The combo shows title and number, "Appena creata - 14"; with 1000 cases the type-ahead is in
    // use and the panel reports the number alone.
    QCOMPARE(p.PraticaMostrata(),
             pratiche > 100 ? QStringLiteral("14") : QStringLiteral("Appena creata - 14"));
    // The case type-ahead's "create new" answer opens the new case.
    emit p.miravexPratica->NewElement(QStringLiteral("nuova"));
    // The word compared is the one the callback notes, not the text sent with the signal:
    // NuovaPratica receives the window and nothing else.
    QCOMPARE(fin.chiamate, QStringList{"nuova"});
    w.BarraNavigazioneRecord()->Annulla();
}

void TstRegisterCommands::comandiPratica_data() {
    QTest::addColumn<int>("pratiche"); // how many case files the program counts
    QTest::newRow("case combo") << 1;
    QTest::newRow("case type-ahead, combo hidden") << 1000;
}

void TstRegisterCommands::comandiPratica() {
    QFETCH(int, pratiche);
    const int prima = Stato().NumeroPratiche;
    Stato().NumeroPratiche = pratiche;
    auto ripristina = qScopeGuard([prima] { Stato().NumeroPratiche = prima; });
    Registro r;
    QVERIFY(r.ok);
    // The title holds the separator on purpose. The combo's text becomes "Lavori - fase 2 - 12",
    // and the jump further down must still arrive at case 12.
    QVERIFY(r.c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (12, 'Lavori - fase 2')"));
    QVERIFY(r.c.exec("UPDATE Protocolli SET IDPratica = 12 WHERE IDProtocollo = 2"));
    vlt::dialogs::Script s;
    Finestre fin;
    frmProtocollo w(r.c, 1);
    w.ImpostaFinestre(fin.f());
    PannelloProtocollo &p = *w.fraProtocolloCont();
    // Entry 1 is notified: the notifications panel shows, the case jump not.
    w.BarraNavigazioneRecord()->MoveTo("1");
    QCOMPARE(p.IDProtocolloCorrente(), 1);
    QVERIFY(!w.pctVisualizzaNotifiche->isHidden());
    QVERIFY(w.cmdVaiAllaPratica->isHidden());
    // The case search is shown but disabled while browsing, because a case can be chosen for an
    // entry in edit alone.
    QVERIFY(!w.cmdCercaPraticaPerFiltro->isEnabled());
    // Both notification panels open the same dialog on the entry shown.
    w.pctVisualizzaNotifiche->click();
    QCOMPARE(fin.chiamate, QStringList{"segnala 1"});
    // Entry 2 has a case whose title holds " - ".
    fin.chiamate.clear();
    // Moving from entry 1 to entry 2 swaps the two commands: the notifications panel goes, since
    // entry 2 has no notice, and the jump to the case appears, since it has one.
    w.BarraNavigazioneRecord()->MoveTo("2");
    QCOMPARE(p.IDProtocolloCorrente(), 2);
    QVERIFY(w.pctVisualizzaNotifiche->isHidden());
    QCOMPARE(p.cmbPratica->isHidden(), pratiche > 100);
    if (!p.cmbPratica->isHidden())
        QVERIFY(p.cmbPratica->currentText().endsWith(" - 12"));
    QVERIFY(!w.cmdVaiAllaPratica->isHidden());
    // The jump works in both rows, so the number cannot depend on the combo being on screen.
    w.cmdVaiAllaPratica->click();
    QCOMPARE(fin.chiamate, QStringList{"vai 12"});
    // While an entry is edited the case search and the new case are offered.
    fin.chiamate.clear();
    w.BarraNavigazioneRecord()->Edit();
    QVERIFY(w.cmdCercaPraticaPerFiltro->isEnabled());
    // The jump disappears during the edit, so the user cannot leave for another section with the
    // entry half changed.
    QVERIFY(w.cmdVaiAllaPratica->isHidden());
    QVERIFY(!w.pctSegnalaAdUtente->isHidden());
    w.cmdCercaPraticaPerFiltro->click();
    w.cmdCreaNuovaPratica->click();
    w.pctSegnalaAdUtente->click();
    // The search is told who asked for it, the name after "cerca", and the notification is opened
    // on entry 2 while it is still in edit.
    QCOMPARE(fin.chiamate, (QStringList{"cerca GestioneProtocollo", "nuova", "segnala 2"}));
    w.BarraNavigazioneRecord()->Annulla();
    QCOMPARE(s.unexpected(), 0);
}

void TstRegisterCommands::stampa() {
    Registro r;
    QVERIFY(r.ok);
    vlt::dialogs::Script s;
    frmProtocollo w(r.c, 1);
    w.BarraNavigazioneRecord()->MoveTo("2");
    QList<QPair<bool, bool>> liste;
    for (auto senza :
         {frmOpzioniStampaProtocollo::Stampa::Distinta, frmOpzioniStampaProtocollo::Stampa::Notifiche,
          frmOpzioniStampaProtocollo::Stampa::Ricevuta, frmOpzioniStampaProtocollo::Stampa::Etichetta})
        w.ImpostaRoutineStampa(int(senza), {});
    // Takes the notes flag first and the preview flag second. The loop above gave the other four
    // prints an empty routine, which is what disables their buttons.
    w.ImpostaRoutineStampa(int(frmOpzioniStampaProtocollo::Stampa::Protocolli),
                           [&](bool note, bool anteprima) { liste << qMakePair(note, anteprima); });
    QStringList abilitati;
    int aperture = 0;
    // Acts as the user inside the chooser: it lists the buttons that can be pressed, then presses
    // the list print with notes. It does so at each opening, so two openings make two prints.
    w.MostraModale = [&](QDialog &d) {
        ++aperture;
        auto *c = qobject_cast<frmOpzioniStampaProtocollo *>(&d);
        if (!c)
            return 0;
        for (const char *n :
             {"pctAnteprimaProtocolliNoNote", "pctStampaProtocolliNote", "pctStampaDistintaNote",
              "pctAnteprimaRicevuta", "pctStampaEtichetta", "pctStampaNotifiche"})
            if (c->pulsante(n)->isEnabled())
                abilitati << n;
        c->pulsante("pctStampaProtocolliNote")->click();
        return 0;
    };
    // The bar's print button opens the chooser instead of printing the window.
    bool cancel = false;
    w.BarraNavigazioneRecord_ClickPrint(&cancel);
    // Set to true, it tells the bar to leave out its own printing.
    QVERIFY(cancel);
    QCOMPARE(aperture, 1);
    // Only the prints with a routine are offered.
    QCOMPARE(abilitati, (QStringList{"pctAnteprimaProtocolliNoNote", "pctStampaProtocolliNote"}));
    // The button pressed is the print with notes, so the routine gets notes true and preview
    // false.
    QCOMPARE(liste, (QList<QPair<bool, bool>>{{true, false}}));
    // The print leaves this timer running. Its handler is called directly instead of waiting for
    // the interval, and it has to stop the timer or it would keep firing.
    QVERIFY(w.tmrRipristinaStampantePredefinita->isActive());
    w.tmrRipristinaStampantePredefinita_Timer();
    QVERIFY(!w.tmrRipristinaStampantePredefinita->isActive());
    // A list print leaves the chooser loaded: the next opening shows it again.
    QVERIFY(w.sceltaStampa());
    abilitati.clear();
    w.pctStampaEtichetta_Click();
    QCOMPARE(aperture, 2);
    // The second print comes from the callback, which presses the same list button although the
    // chooser was opened through the label command.
    QCOMPARE(liste.size(), 2);
    // The entry panel hidden: nothing is opened.
    w.fraProtocolloCont()->hide();
    w.pctStampaEtichetta_Click();
    QCOMPARE(aperture, 2);
    QCOMPARE(s.unexpected(), 0);
}

void TstRegisterCommands::timerBarra() {
    // An empty register: the bar's source is registered again once.
    DatabaseDelProgramma d;
    QVERIFY(d.ok);
    Stato().IDUtenteCorrente = 1;
    vlt::dialogs::Script s;
    frmProtocollo w(d.c, 1);
    QVERIFY(w.fraProtocolloCont()->NumProtocolloCorrente().isEmpty());
    QVERIFY(w.tmrAggiornaBNR->isActive());
    QCOMPARE(w.tmrAggiornaBNR->interval(), 500);
    // Counts the ticks from here on. The interval is 500 ms, so the wait of up to 3000 ms leaves
    // room for a slow machine.
    QSignalSpy ticks(w.tmrAggiornaBNR, &QTimer::timeout);
    QVERIFY(ticks.wait(3000));
    QCOMPARE(ticks.size(), 1);
    // The administrator sees everything: no condition on the bar.
    QVERIFY(w.BarraNavigazioneRecord()->Condizione().isEmpty());
    QCOMPARE(w.BarraNavigazioneRecord()->ContenitoreName(), QStringLiteral("fraProtocolloCont"));
    QVERIFY(w.FiltroProtocolliVisibili().isEmpty());
    // Once per spell without an entry, whatever shows the empty panel again.
    QVERIFY(!w.tmrAggiornaBNR->isActive());
    // Refreshing the commands with the panel still empty must not start the timer again, or the
    // bar would be registered afresh every half second for as long as the register is empty.
    w.AggiornaComandiProtocollo();
    QVERIFY(!w.tmrAggiornaBNR->isActive());
    // 700 ms is longer than the 500 ms interval, so a timer started again by mistake would have
    // ticked by now and the count would be 2.
    QTest::qWait(700);
    QCOMPARE(ticks.size(), 1);
    QCOMPARE(s.unexpected(), 0);
}

namespace {

// The register window over the test's own database, entries typed in its panel.
struct RegistroDaCompilare : DatabaseDelProgramma {
    // A member of the derived fixture, so it is destroyed before the base and its connection,
    // which the window uses. The two pointers below point into the window and are not owned.
    std::unique_ptr<frmProtocollo> finestra;
    PannelloProtocollo *p = nullptr;
    vlt::rekalon::Rekalon8_ML *bar = nullptr;
    bool continuaDopoDuplicato = true;
    RegistroDaCompilare() { ok = ok && PreparaStatoRegistro(w, c); }
    // The old window is destroyed before the new one is built, so two are not open together on the
    // connection. Pointers to widgets taken before this call are invalid after it.
    void apri() {
        finestra.reset();
        finestra = std::make_unique<frmProtocollo>(c, 1);
        p = finestra->fraProtocolloCont();
        bar = finestra->BarraNavigazioneRecord();
        bar->setMessaggioConfermaNuovoDisabilitato(true);
        // The answer is read when the question comes up, so a test can change the flag after the
        // window is open. False drops the new entry.
        p->ImpostaDialogoDuplicato([this](int) { return continuaDopoDuplicato; });
    }
    // Uses the same contact for each entry, so the subject alone decides whether two entries look
    // like duplicates.
    void nuovo(const QString &oggetto) {
        CompilaProtocollo(*p, *bar, oggetto, ContattoDiProva("C00000000001", "Rossi"));
    }
};

} // namespace

void TstRegisterCommands::annullaNuovo_data() {
    QTest::addColumn<bool>(
        "duplicato"); // dropped in the possible-duplicate dialog, else with the bar's cancel
    QTest::newRow("bar's cancel") << false;
    QTest::newRow("cancel the insertion of a duplicate") << true;
}

// A dropped new entry leaves the user on the entry the cancel shows, also
// once the bar's refresh timer would have run.
void TstRegisterCommands::annullaNuovo() {
    QFETCH(bool, duplicato);
    vlt::dialogs::Script s;
    RegistroDaCompilare r;
    QVERIFY(r.ok);
    r.apri();
    // The three subjects differ, and the entries get the ids 1, 2 and 3 that the moves below rely
    // on.
    for (const char *oggetto : {"Primo", "Secondo", "Terzo"}) {
        r.nuovo(oggetto);
        r.bar->Update();
    }
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(), 3);
    r.bar->MoveTo("1");
    if (duplicato) {
        // The window is on entry 3 when the new entry repeats the subject and contact of entry 2.
        // The answer is no, so nothing is stored and the panel goes to the entry that was
        // duplicated, 2, not back to 3.
        r.continuaDopoDuplicato = false;
        r.bar->MoveTo("3");
        r.nuovo("Secondo");
        r.bar->Update();
    } else {
        r.nuovo("Quarto");
        r.bar->Annulla();
    }
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(), 3);
    const int atteso = duplicato ? 2 : 1;
    QCOMPARE(r.p->IDProtocolloCorrente(), atteso);
    // With an interval of 500 ms this waits 800 ms, enough for a refresh started by the cancel to
    // run and move the panel if it were going to.
    QTest::qWait(r.finestra->tmrAggiornaBNR->interval() + 300);
    QCOMPARE(r.p->IDProtocolloCorrente(), atteso);
    // The register was filled from nothing, so numbers and ids run together and the same value
    // serves for both checks.
    QCOMPARE(r.p->NumProtocolloCorrente(), QString::number(atteso));
    QCOMPARE(s.unexpected(), 0);
}

// The hints: the first run's while the register is empty, the new entry's
// while one is typed, the edit's while one is changed, none while browsing;
// each lies over the register, clear of the entry panel.
void TstRegisterCommands::suggerimenti() {
    vlt::dialogs::Script s;
    RegistroDaCompilare r;
    QVERIFY(r.ok);
    r.apri();
    r.finestra->resize(1200, 900);
    // The window has to be on screen, because isVisible() is false for a child of a window that is
    // not shown.
    r.finestra->show();
    QVERIFY(QTest::qWaitForWindowExposed(r.finestra.get()));
    QFrame *primo = r.p->pctSuggerimentoPrimoAvvio;
    QFrame *nuovo = r.p->pctSuggerimentoNuovoProtocollo;
    QFrame *modifica = r.p->pctSuggerimentoModificaProtocollo;
    // Gives the one hint on screen, or null when there is none. With two on screen it returns an
    // address that is no hint's, so whatever comparison follows fails; the pointer is compared and
    // not followed.
    auto mostrato = [&]() -> QFrame * {
        QFrame *v = nullptr;
        for (QFrame *h : {primo, nuovo, modifica})
            if (h->isVisible()) {
                if (v)
                    return reinterpret_cast<QFrame *>(-1); // two at once
                v = h;
            }
        return v;
    };
    auto titolo = [](QFrame *h) { return qobject_cast<QLabel *>(h->layout()->itemAt(0)->widget())->text(); };
    QCOMPARE(titolo(primo), LeggiStringaLingua("1850"));
    QCOMPARE(titolo(nuovo), LeggiStringaLingua("1848"));
    QCOMPARE(titolo(modifica), LeggiStringaLingua("1843"));
    for (QFrame *h : {primo, nuovo, modifica})
        for (QLabel *l : h->findChildren<QLabel *>())
            QVERIFY2(!l->text().isEmpty() || !l->pixmap().isNull(), qPrintable(l->objectName()));
    // The deletion line is the edit's alone.
    QVERIFY(modifica->findChild<QLabel *>("Label3"));
    QVERIFY(!nuovo->findChild<QLabel *>("Label3"));
    // Panel and hint may have different parents, so both rectangles are brought into the window's
    // coordinates before they are compared. The hint must also fit inside the window entirely.
    auto fuoriDalPannello = [&](QFrame *h) {
        const QRect pannello(r.p->mapTo(r.finestra.get(), QPoint(0, 0)), r.p->size());
        const QRect suggerimento(h->mapTo(r.finestra.get(), QPoint(0, 0)), h->size());
        return !pannello.intersects(suggerimento) && r.finestra->rect().contains(suggerimento);
    };

    QCOMPARE(mostrato(), primo);
    QVERIFY(fuoriDalPannello(primo));
    r.nuovo("Primo");
    QCOMPARE(mostrato(), nuovo);
    QVERIFY(fuoriDalPannello(nuovo));
    r.bar->Annulla();
    // Nothing is stored yet, so the register is still empty, but the first run's hint does not
    // come back once a new entry has been started and dropped.
    QCOMPARE(mostrato(), nullptr);
    r.nuovo("Primo");
    QCOMPARE(mostrato(), nuovo);
    r.bar->Update();
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(), 1);
    QCOMPARE(mostrato(), nullptr);
    r.bar->Edit();
    QCOMPARE(mostrato(), modifica);
    QVERIFY(fuoriDalPannello(modifica));
    r.bar->Update();
    QCOMPARE(mostrato(), nullptr);
    r.bar->Edit();
    r.bar->Annulla();
    QCOMPARE(mostrato(), nullptr);
    // A register with entries opens without a hint.
    r.apri();
    // The hints are read again from the fixture because the earlier pointers went with the old
    // window. isVisibleTo() is needed since the new window is not shown, and isVisible() would be
    // false whatever the state.
    for (QFrame *h : {r.p->pctSuggerimentoPrimoAvvio, r.p->pctSuggerimentoNuovoProtocollo,
                      r.p->pctSuggerimentoModificaProtocollo})
        QVERIFY(!h->isVisibleTo(r.finestra.get()));
    QCOMPARE(s.unexpected(), 0);
}

void TstRegisterCommands::cercaContatto_data() {
    QTest::addColumn<QString>("scelto"); // the name the search leaves in box 13
    QTest::addColumn<bool>("note");      // the focus then in the notes box
    QTest::newRow("contact taken") << "Rossi Mario" << true;
    QTest::newRow("search closed without one") << "" << false;
}

void TstRegisterCommands::cercaContatto() {
    QFETCH(QString, scelto);
    QFETCH(bool, note);
    Registro r;
    QVERIFY(r.ok);
    vlt::dialogs::Script s;
    frmProtocollo w(r.c, 1);
    PannelloProtocollo &p = *w.fraProtocolloCont();
    w.show();
    // Being exposed is not enough here: hasFocus() is true only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.BarraNavigazioneRecord()->MoveTo("2");
    w.BarraNavigazioneRecord()->Edit();
    // Empties the name first, so that after the search the box holds just what the search left
    // there.
    p.impostaCasella(PannelloProtocollo::CasellaMittenteDestinatario, QString());
    QString chiamante;
    // Takes the place of showing the search dialog and does what the user would do in it: leave a
    // name in the box, or an empty text when it is closed without a choice.
    p.ImpostaMostraRicercaContatto([&](QDialog &d) {
        chiamante = dynamic_cast<frmCercaContatto *>(&d) ? "frmCercaContatto" : "";
        p.impostaCasella(PannelloProtocollo::CasellaMittenteDestinatario, scelto);
    });
    // Puts the focus on the button to begin with, so that focus found in the notes box can only
    // come from the handling of the search.
    p.cmdCercaClientePerFiltro->setFocus();
    p.cmdCercaClientePerFiltro->click();
    QCOMPARE(chiamante, QStringLiteral("frmCercaContatto"));
    QCOMPARE(p.txtCasellaInserimento(10)->hasFocus(), note);
    w.BarraNavigazioneRecord()->Annulla();
}

void TstRegisterCommands::direzioneDopoDestinatari_data() {
    QTest::addColumn<bool>("separata");
    QTest::newRow("one series") << false;
    QTest::newRow("series by direction") << true;
}

// After the recipients editor, the main contact alone leaves the direction
// free unless entries are numbered by direction.
void TstRegisterCommands::direzioneDopoDestinatari() {
    QFETCH(bool, separata);
    Registro r;
    QVERIFY(r.ok);
    vlt::dialogs::Script s;
    frmProtocollo w(r.c, 1);
    PannelloProtocollo &p = *w.fraProtocolloCont();
    // Changed after the window was built, so the setting has to be read from the database later
    // than that for the second row to pass.
    QVERIFY(r.c.exec("UPDATE Opzioni SET ProtocolloSeparatoEntrataUscita = ?", {separata ? 1 : 0}));
    w.BarraNavigazioneRecord()->setMessaggioConfermaNuovoDisabilitato(true);
    w.BarraNavigazioneRecord()->Addnew();
    QVERIFY2(p.InModifica(), qPrintable(s.texts().join(" | ")));
    p.optEntrataUscita[1]->click();
    // Before the recipients editor closes both directions are still free, in both rows. The check
    // shows that the locking below comes from the refresh.
    QVERIFY(p.optEntrataUscita[0]->isEnabled());
    AggiornaListaDestinatari(r.c, p); // as the editor's closing does
    QVERIFY(ListaDestinatariDelPannello(p)->isHidden());
    // Outgoing was chosen, so incoming is the direction that may be locked; the chosen one stays
    // enabled in either case.
    QCOMPARE(p.optEntrataUscita[0]->isEnabled(), !separata);
    QVERIFY(p.optEntrataUscita[1]->isEnabled());
    w.BarraNavigazioneRecord()->Annulla();
}

void TstRegisterCommands::registroDopoSalvataggio_data() {
    QTest::addColumn<int>("prima"); // entries before the save
    QTest::addColumn<bool>("altroProgramma");
    QTest::addColumn<int>("annoPrima"); // entries of last year typed after them
    QTest::newRow("nothing else written") << 150 << false << 0;
    QTest::newRow("another program's entry meanwhile") << 150 << true << 0;
    QTest::newRow("the register's first entry") << 0 << false << 0;
    QTest::newRow("last year's entries typed after this year's") << 150 << false << 3;
    QTest::newRow("last year's entries typed later, another program's entry") << 150 << true << 3;
}

// After a save the register lists every entry, the new one first and the
// panel on it, also what another program saved meanwhile; when only the
// save changed the register, a register past its first block is not read
// or counted again.
void TstRegisterCommands::registroDopoSalvataggio() {
    QFETCH(int, prima);
    QFETCH(bool, altroProgramma);
    QFETCH(int, annoPrima);
    vlt::dialogs::Script s;
    RegistroDaCompilare r;
    QVERIFY(r.ok);
    const QDate oggi = QDate::currentDate();
    // Takes the connection as a parameter so that the second program's entry can be written by the
    // same statement. The id serves as the entry's number too.
    auto registra = [](vlt::db::Connection &c, int id, const QDate &giorno = QDate::currentDate()) {
        return c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                      "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto) "
                      "VALUES (?, ?, ?, 1, 1, 1, 1, 1, 'x')",
                      {id, id, giorno.toString("yyyy-MM-dd 00:00:00")});
    };
    std::optional<vlt::db::QueuedWriteTransaction> tx;
    QVERIFY(tx.emplace(r.c).active());
    for (int id = 1; id <= prima; ++id)
        QVERIFY(registra(r.c, id));
    // These entries get ids above this year's, for example 151 to 153 after 150, so the order by
    // id and the order by date disagree.
    for (int i = 1; i <= annoPrima; ++i)
        QVERIFY(registra(r.c, prima + i, oggi.addYears(-1)));
    // From here on prima is the number of stored entries and also the highest id: 153 when three
    // of last year's were added.
    prima += annoPrima;
    QVERIFY(tx->commit());
    QVERIFY(AllineaNumerazione(r.c));
    // The new entry's contact is in the registry before the list is read.
    QVERIFY(RegistraContattoDiProva(r.c, "C00000000001"));
    r.apri();
    vlt::sorvane::Sorvane8_ML *lista = r.finestra->lista();
    QTRY_VERIFY(lista->rst()->countKnown());
    // The filter's default range starts with this year, so last year's entries are stored but not
    // listed.
    QCOMPARE(lista->RecordCount(), prima - annoPrima);
    // Kept to find out after the save whether the list still works on the same model or has
    // replaced it. It is compared as an address and not used otherwise.
    const vlt::db::PagedQueryModel *letto = lista->rst();

    if (altroProgramma) {
        // A connection of its own, closed at the end of this block, plays the other program. The
        // window is not told of its entry.
        vlt::db::Connection altro;
        QVERIFY(ApriDatabaseDiProva(altro, IndirizzoDatabaseDiProva(r.c)));
        QVERIFY(registra(altro, prima + 1));
    }
    r.nuovo("Nuovo");
    r.p->cmbSettori->setCurrentIndex(0);
    // The key bounds of the list's dates are not read again after the save
    // (SQLite traces its statements): they hold every later key.
    QStringList letture;
    // Stays null when the driver is not SQLite. The statements are then not traced and the check
    // on them passes without proving anything.
    sqlite3 *db = nullptr;
    if (const QVariant h = r.c.database().driver()->handle(); qstrcmp(h.typeName(), "sqlite3*") == 0)
        db = *static_cast<sqlite3 *const *>(h.constData());
    // The callback has no captures, as a C function pointer requires, so the list is passed
    // through the context argument. For this event SQLite hands over the statement's text as the
    // last argument.
    if (db)
        sqlite3_trace_v2(
            db, SQLITE_TRACE_STMT,
            [](unsigned, void *out, void *, void *sql) {
                const QString testo = QString::fromUtf8(static_cast<const char *>(sql));
                if (testo.contains("MIN(IDProtocollo"))
                    static_cast<QStringList *>(out)->append(testo);
                return 0;
            },
            &letture);
    r.bar->Update();
    // The tracing has to end before the list goes out of scope: the connection lives longer and
    // would go on writing into a destroyed object.
    if (db)
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
    // The first entry of an empty register is left out, since there were no earlier bounds to
    // keep.
    if (prima > 0)
        QVERIFY2(letture.isEmpty(), qPrintable(letture.join('\n')));
    const QVariantList salvato =
        r.c.query("SELECT IDProtocollo, IDSettore FROM Protocolli WHERE Oggetto = 'Nuovo'").row(0);
    QVERIFY(!salvato.value(1).isNull());
    const int id = salvato.value(0).toInt();
    // With 150 entries of this year, three of last year's and the other program's, the highest id
    // before the save is 154 and the new entry gets 155.
    QCOMPARE(id, prima + (altroProgramma ? 2 : 1));
    QCOMPARE(r.p->IDProtocolloCorrente(), id);
    // The case commands are back to browsing.
    QVERIFY(!r.finestra->cmdCreaNuovaPratica->isEnabled());
    QVERIFY(!r.finestra->cmdCercaPraticaPerFiltro->isEnabled());
    // In this case the same model must still be in place with its count known at once, without
    // waiting, which shows that the list was neither read nor counted again.
    if (prima > 0 && !altroProgramma && annoPrima == 0 && r.c.dialect() == vlt::db::Dialect::SQLite) {
        QCOMPARE(lista->rst(), letto);
        QVERIFY(lista->rst()->countKnown());
    }
    // In the other cases the list may have been read again, and its count can arrive later.
    QTRY_VERIFY(lista->rst()->countKnown());
    // The list holds this year's entries (the filter's default range).
    vlt::db::Recordset atteso =
        r.c.query("SELECT IDProtocollo FROM Protocolli WHERE DataProtocollo >= ? ORDER BY IDProtocollo DESC",
                  {QDate(oggi.year(), 1, 1).toString("yyyy-MM-dd 00:00:00")});
    // With 150 entries, three of last year's and the other program's, this is 152: 150 plus two,
    // last year's left out. The dates are stored as year-month-day text, so comparing them as text
    // keeps their order.
    QCOMPARE(lista->RecordCount(), atteso.RecordCount());
    QCOMPARE(lista->righe()->rowCount(), atteso.RecordCount());
    // The rows show one column fewer than the query returns. The entry's id is read from the tag
    // of the first cell, as the loop below does.
    QCOMPARE(lista->righe()->columnCount(), lista->rst()->columnCount() - 1);
    for (int i = 0; i < atteso.RecordCount(); ++i)
        QCOMPARE(lista->righe()->data(lista->righe()->index(i, 0), vlt::sorvane::TagRole).toInt(),
                 atteso.row(i).value(0).toInt());
    QCOMPARE(s.unexpected(), 0);
}

// An entry saved while the filter lists nothing stays on show: it is the
// clerk's own, just stored, not one left over from another listing.
void TstRegisterCommands::salvatoFuoriDalFiltro() {
    vlt::dialogs::Script s;
    RegistroDaCompilare r;
    QVERIFY(r.ok);
    QVERIFY(RegistraContattoDiProva(r.c, "C00000000001"));
    r.apri();
    // No entry has this id, so the list is empty before the new entry is typed and stays empty
    // after it is saved.
    r.finestra->filtro()->txtIDProtocollo->setText(QStringLiteral("999999"));
    r.finestra->cmdFiltraProtocollo_Click();
    QCOMPARE(r.finestra->lista()->RecordCount(), 0);
    r.nuovo("Fuori dal filtro");
    r.p->cmbSettori->setCurrentIndex(0);
    r.bar->Update();
    const int id =
        r.c.scalar("SELECT IDProtocollo FROM Protocolli WHERE Oggetto = 'Fuori dal filtro'").toInt();
    QVERIFY(id > 0);
    QCOMPARE(r.finestra->lista()->RecordCount(), 0);
    QCOMPARE(r.p->IDProtocolloCorrente(), id);
    // The entry must be open to further editing, so the bar has to be on it as well and not just
    // the panel.
    QVERIFY(r.bar->ModificaEnabled());
    // Outlasts the bar's 500 ms refresh, which could otherwise move the panel away because the
    // list holds nothing.
    QTest::qWait(700);
    QCOMPARE(r.p->IDProtocolloCorrente(), id);
    QCOMPARE(s.unexpected(), 0);
}

// Supplies main() with a QApplication, which the widgets need. The test class is declared in this
// source and not in a header, so its generated moc code is included right after.
QTEST_MAIN(TstRegisterCommands)
#include "tst_register_commands.moc"
