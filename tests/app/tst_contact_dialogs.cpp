/*
 * Drives the contact dialogs (search, quick entry, duplicate warning and groups) against a seeded
 * database and checks what they store, show and hand back. Each test builds its own Registro,
 * checks its ok flag, then opens a dialog on the same connection; the search and entry tests also
 * pass a receiver that records the contacts delivered to it. Handlers are mostly called directly,
 * without showing the window. Message boxes go through a Script, which holds queued answers and
 * the texts shown, so it is created before the step that may raise one. The LastCountry setting
 * lives outside the database and carries over from one test to the next.
 */
#include "DatabaseDelProgramma.h"
#include "RiceventeContatto.h"
#include "RispostaAvviso.h"
#include "app/contacts/dialogs/frmCercaContatto.h"
#include "app/contacts/dialogs/frmDettagliContatto.h"
#include "app/contacts/dialogs/frmGruppiContatti.h"
#include "app/contacts/dialogs/frmNuovoContatto.h"
#include "app/main-window/Main.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The inserts extend the base's ok flag with &&, so the first failure skips the rest and leaves ok
// false for the test to catch. The two contacts are opposites: a person in Italy with a full
// address and an apostrophe in the surname, and an organisation abroad with most fields NULL. The
// one group holds only the second contact.
struct Registro : DatabaseDelProgramma {
    Registro() {
        ok = ok &&
             c.exec(
                 "INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Indirizzo, Comune, CAP, Provincia, "
                 "Frazione, IDStatoGiuridico, IDCountry, Email, NumeroFax) VALUES "
                 "('C0000001', 'D''Angelo', 'Maria', 'Via Po 1', 'Roma', '00100', 'RM', 'Ostia', 1, 1, "
                 "'m@posta.it', '06 9'), "
                 "('C0000002', 'Acme Ltd', NULL, '1 High St', 'London', NULL, NULL, NULL, 3, 8, NULL, "
                 "NULL)") &&
             c.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (1, 'Fornitori')") &&
             c.exec("INSERT INTO DettaglioGruppiContatti (IDGruppo, IDContatto) VALUES (1, 'C0000002')");
        // The current user is kept in the run state, not in the database, so it is set with every
        // fixture.
        Stato().IDUtenteCorrente = 1;
    }
    // Reads a single value, a count or a key. NULL converts to 0 here, so a test that must tell
    // NULL from 0 calls c.scalar itself.
    int conta(const QString &sql) { return c.scalar(sql).toInt(); }
};

// Records each contact id passed to the cancel callback, so a test can see which caller was told,
// and how often.
class Avvisato : public ChiamanteAvvisoContatto {
public:
    void AnnullaInserimentoContatto(const QString &esistente) override { annullati << esistente; }
    QStringList annullati;
};

// The match is exact and case-sensitive. If the text is not in the list, findText gives -1 and the
// box ends up with no selection rather than an error.
void scegli(QComboBox *cbo, const QString &testo) {
    cbo->setCurrentIndex(cbo->findText(testo));
}

// One contact handed over when expected; an entry gets the address too.
void verificaConsegna(const RiceventeContatto &dest, bool consegnato, bool indirizzo, const QString &id,
                      const QString &nome, const QString &via) {
    // A failed QCOMPARE returns from this helper only and the calling test goes on, which is why
    // callers check that ricevuti is not empty before reading its first entry.
    QCOMPARE(dest.ricevuti.size(), consegnato ? 1 : 0);
    if (!consegnato)
        return;
    const ContattoConsegnato &c = dest.ricevuti.at(0);
    QCOMPARE(c.IDContatto, id);
    QCOMPARE(c.Nome, nome);
    // For kinds that do not take the address, the field must arrive empty even though the stored
    // contact has one.
    QCOMPARE(c.Indirizzo, indirizzo ? via : QString());
    QCOMPARE(c.Nazione, indirizzo ? QString("ITALY") : QString());
}

// The caller kinds: the search's caller text, the quick dialog's, and whether
// the kind receives the address.
void tipiChiamante() {
    // One table serves both data functions. Each test fetches only its own caller column, because
    // the two dialogs know the same caller by different texts, such as "GestionePratiche" and
    // "Pratiche". Row values must follow the column order.
    QTest::addColumn<QString>("ricerca");
    QTest::addColumn<QString>("nuovo");
    QTest::addColumn<bool>("consegnato");
    QTest::addColumn<bool>("indirizzo");
    QTest::newRow("entry") << "GestioneProtocollo"
                           << "Protocollo" << true << true;
    QTest::newRow("register filter") << "FiltroProtocollo"
                                     << "FiltroProtocollo" << true << false;
    QTest::newRow("case file") << "GestionePratiche"
                               << "Pratiche" << true << false;
    QTest::newRow("case filter") << "FiltroPratiche"
                                 << "FiltroPratica" << true << false;
    // The one row that expects no delivery, although the dialogs must still close as accepted.
    QTest::newRow("no caller text") << ""
                                    << "" << false << false;
}

} // namespace

// The macro specialises a Qt template, so it has to stand at global scope, after the anonymous
// namespace is closed.
Q_DECLARE_METATYPE(ContattoConsegnato)

class TstContactDialogs : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the slots in this order and calls a _data slot before its partner, which then
    // runs once per row.
    void ricercaConsegna_data();
    void ricercaConsegna();
    void ricercaSenzaRisultati();
    void nuovoConsegna_data();
    void nuovoConsegna();
    void nuovoControlliENazione();
    void nuovoCodiceFiscaleSalvatoDallaCasella_data();
    void nuovoCodiceFiscaleSalvatoDallaCasella();
    void nuovoLunghezzeColonne();
    void nuovoAvvisoAnnulla();
    void nuovoAvvisoProsegui();
    void avvisoAgisceSulChiamante();
    void gruppi();
};

void TstContactDialogs::ricercaConsegna_data() {
    tipiChiamante();
}

void TstContactDialogs::ricercaConsegna() {
    QFETCH(QString, ricerca);
    const QString chiamante = ricerca;
    QFETCH(bool, consegnato);
    QFETCH(bool, indirizzo);
    Registro r;
    QVERIFY(r.ok);
    RiceventeContatto dest(chiamante);
    frmCercaContatto f(r.c, &dest);
    QCOMPARE(f.Chiamante(), chiamante);
    vlt::dialogs::Script s;
    // Changing the text is enough to start the search, with no button press. The lower-case
    // "d'ang" must find "D'Angelo", which covers both case and the quoting of the apostrophe in
    // the query.
    f.txtTestoDaCercare->setText("d'ang");
    QCOMPARE(f.lstvRisultati->topLevelItemCount(), 1);
    QVERIFY(s.shown().isEmpty());
    // The test selects no row itself, so the handler has to work with what the search left in the
    // list.
    f.cmdSeleziona_Click();
    QCOMPARE(f.result(), int(QDialog::Accepted)); // closes whatever the mode
    verificaConsegna(dest, consegnato, indirizzo, "C0000001", "D'Angelo Maria", "Via Po 1");
    if (consegnato && !dest.ricevuti.isEmpty())
        QCOMPARE(dest.ricevuti.at(0).Fax, indirizzo ? QString("06 9") : QString());
}

void TstContactDialogs::ricercaSenzaRisultati() {
    Registro r;
    QVERIFY(r.ok);
    RiceventeContatto dest("GestioneProtocollo");
    frmCercaContatto f(r.c, &dest);
    vlt::dialogs::Script s;
    // One answer for each of the two searches below that find nothing.
    s.answer(vlt::dialogs::OK).answer(vlt::dialogs::OK);
    f.txtTestoDaCercare->setText("z"); // one character: no search
    QVERIFY(s.shown().isEmpty());
    f.txtTestoDaCercare->setText("zz");
    f.txtTestoDaCercare->setText("zzz"); // every change that finds nothing says so
    // The whole list is compared, so a message for the single "z" or a repeated one would fail
    // here.
    QCOMPARE(s.texts(), QStringList({LeggiStringaLingua("0497"), LeggiStringaLingua("0497")}));
    // An empty text with the button lists everyone, by name.
    f.txtTestoDaCercare->clear();
    f.cmdCerca_Click();
    QCOMPARE(f.lstvRisultati->topLevelItemCount(), 2);
    QCOMPARE(f.lstvRisultati->topLevelItem(0)->text(0).trimmed(), QString("Acme Ltd"));
    // Header clicks flip the direction.
    f.lstvRisultati_ColumnClick(0);
    // The list starts in ascending order, so the first click on the same column gives descending
    // order and the second restores it.
    QCOMPARE(f.lstvRisultati->topLevelItem(0)->text(0).trimmed(), QString("D'Angelo Maria"));
    f.lstvRisultati_ColumnClick(0);
    QCOMPARE(f.lstvRisultati->topLevelItem(0)->text(0).trimmed(), QString("Acme Ltd"));
    // Select on an empty list hands nothing over.
    f.lstvRisultati->clear();
    f.cmdSeleziona_Click();
    QVERIFY(dest.ricevuti.isEmpty());
    QVERIFY(f.result() != QDialog::Accepted);
}

void TstContactDialogs::nuovoConsegna_data() {
    tipiChiamante();
}

void TstContactDialogs::nuovoConsegna() {
    QFETCH(QString, nuovo);
    const QString chiamante = nuovo;
    QFETCH(bool, consegnato);
    QFETCH(bool, indirizzo);
    Registro r;
    QVERIFY(r.ok);
    RiceventeContatto dest(chiamante);
    frmNuovoContatto f(r.c, &dest);
    scegli(f.cmbStatoGiuridico, "Persona fisica");
    scegli(f.cmbNazione, "ITALY");
    // The spaces around the surname and after the address are deliberate: the handed-over values
    // are expected trimmed, as "Verdi Luca" and "Via Roma 2".
    f.txtCognome->setText(" Verdi ");
    f.txtNome->setText("Luca");
    f.txtIndirizzo->setText("Via Roma 2 ");
    f.txtComune->setText("Milano");
    f.txtFax->setText("02 1");
    vlt::dialogs::Script s;
    f.cmdSalva_Click();
    QVERIFY(s.shown().isEmpty());
    QCOMPARE(f.result(), int(QDialog::Accepted));
    // The fixture ends at C0000002, so the next key is C0000003.
    QCOMPARE(f.IDContattoSalvato(), QString("C0000003"));
    QCOMPARE(r.conta("SELECT COUNT(*) FROM Contatti WHERE IDContatto = 'C0000003' AND IDCountry = 1"), 1);
    QCOMPARE(vlt::settings::GetSetting(kTitoloProgramma, "Settings", "LastCountry"),
             QString("1")); // ITALY's key
    verificaConsegna(dest, consegnato, indirizzo, "C0000003", "Verdi Luca", "Via Roma 2");
    if (consegnato && !dest.ricevuti.isEmpty())
        QCOMPARE(dest.ricevuti.at(0).Fax, QString()); // never handed over by this dialog
}

// The boxes take no more than their columns hold: a long paste is cut at the
// column's length, as the server would refuse it and SQLite keep it.
void TstContactDialogs::nuovoLunghezzeColonne() {
    Registro r;
    QVERIFY(r.ok);
    RiceventeContatto dest("Protocollo");
    frmNuovoContatto f(r.c, &dest);
    f.txtCognome->clear();
    QTest::keyClicks(f.txtCognome, QString(335, 'a'));
    // Of the 335 characters typed, the first 255 stay and the other 80 are dropped.
    QCOMPARE(f.txtCognome->text().size(), 255);
    QCOMPARE(f.txtNome->maxLength(), 100);
}

void TstContactDialogs::nuovoControlliENazione() {
    Registro r;
    QVERIFY(r.ok);
    // The setting outlasts a test, and nuovoConsegna saves a nation in it. Without this the dialog
    // would not open as on first use.
    vlt::settings::DeleteSetting(kTitoloProgramma, "Settings", "LastCountry");
    RiceventeContatto dest("Protocollo");
    frmNuovoContatto f(r.c, &dest);
    // First use: no nation, the foreign layout; the third legal status.
    QCOMPARE(f.cmbNazione->currentIndex(), -1);
    // The dialog is never shown, so isVisible would be false for every box; isHidden tells which
    // ones were hidden explicitly.
    QVERIFY(f.txtFrazione->isHidden());
    QVERIFY(f.txtProvincia->isHidden());
    QCOMPARE(f.cmbStatoGiuridico->currentIndex(), 2);
    QVERIFY(!f.txtNome->isEnabled()); // an organisation
    scegli(f.cmbNazione, "ITALY");
    QVERIFY(!f.txtFrazione->isHidden());
    QVERIFY(!f.txtCodFiscale->isHidden());
    // Italy swaps the plain town box for the miravexComuni control, and another nation swaps it
    // back. The cast gives QCOMPARE two operands of the same type.
    QCOMPARE(f.stkComune->currentWidget(), static_cast<QWidget *>(f.miravexComuni));
    scegli(f.cmbNazione, "FRANCE");
    QCOMPARE(f.stkComune->currentWidget(), static_cast<QWidget *>(f.txtComune));

    // A failed check keeps the dialog open and stores nothing.
    vlt::dialogs::Script s;
    s.answer(vlt::dialogs::OK);
    f.cmdSalva_Click();
    QCOMPARE(s.texts(), QStringList{LeggiStringaLingua("1060")});
    // A QDialog starts with result 0, so the dialog has not been accepted and can be used again
    // below.
    QCOMPARE(f.result(), 0);
    QCOMPARE(r.conta("SELECT COUNT(*) FROM Contatti"), 2);

    // Saved with no nation: Null, not a key that names no nation.
    f.cmbNazione->setCurrentIndex(-1);
    f.txtCognome->setText("Apolide Srl");
    f.cmdSalva_Click();
    QCOMPARE(f.result(), int(QDialog::Accepted));
    // Read through scalar because conta would turn NULL into 0.
    QVERIFY(r.c.scalar("SELECT IDCountry FROM Contatti WHERE IDContatto = 'C0000003'").isNull());
    QCOMPARE(r.conta("SELECT COUNT(*) FROM Contatti WHERE IDContatto = 'C0000003' AND IDStatoGiuridico = 3"),
             1);
    // Saving without a nation leaves the setting empty; FRANCE, chosen earlier and then cleared,
    // is not remembered.
    QCOMPARE(vlt::settings::GetSetting(kTitoloProgramma, "Settings", "LastCountry"), QString());

    // A remembered nation (its key) opens in its layout.
    vlt::settings::SaveSetting(kTitoloProgramma, "Settings", "LastCountry", "1");
    // A second dialog is needed, since f was built before the setting was saved.
    frmNuovoContatto g(r.c, &dest);
    QCOMPARE(g.cmbNazione->currentText(), QString("ITALY"));
    QVERIFY(!g.txtFrazione->isHidden());
}

void TstContactDialogs::nuovoCodiceFiscaleSalvatoDallaCasella_data() {
    QTest::addColumn<bool>("conMouse");
    QTest::newRow("Salva clicked") << true;
    QTest::newRow("Salva by its shortcut") << false;
}

// An invalid tax code saved straight from its box is warned of once, before
// the contact is stored, as when the box is left by Tab.
void TstContactDialogs::nuovoCodiceFiscaleSalvatoDallaCasella() {
    QFETCH(bool, conMouse);
    Registro r;
    QVERIFY(r.ok);
    RiceventeContatto dest("Protocollo");
    frmNuovoContatto f(r.c, &dest);
    scegli(f.cmbStatoGiuridico, "Persona fisica");
    scegli(f.cmbNazione, "ITALY");
    f.txtCognome->setText("Verdi");
    f.txtNome->setText("Luca");
    f.show();
    f.activateWindow();
    // Focus events reach only an active window, and this test depends on the tax code box really
    // having the focus.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.txtCodFiscale->setFocus();
    QTRY_VERIFY(f.txtCodFiscale->hasFocus());
    // Eleven characters, while a person's tax code has sixteen, so the check must reject it.
    QTest::keyClicks(f.txtCodFiscale, "VRDLCU00A01");
    vlt::dialogs::Script s;
    s.answer(vlt::dialogs::OK);
    // The two ways differ in focus: a mouse click normally moves it to the button before the click
    // is handled, while animateClick leaves it in the box, so the save itself has to bring about
    // the check.
    if (conMouse)
        QTest::mouseClick(f.cmdSalva, Qt::LeftButton);
    else
        f.cmdSalva->animateClick(); // as its access key does, the focus left in the box
    // animateClick releases the button a moment later, so the result is polled rather than read at
    // once.
    QTRY_COMPARE(f.result(), int(QDialog::Accepted));
    // Leaves time for a late second warning to appear before the texts are counted.
    QTest::qWait(50);
    QCOMPARE(s.texts(), QStringList{LeggiStringaLingua("0481")});
    // The warning does not block the save: the code is stored as typed.
    QCOMPARE(r.conta("SELECT COUNT(*) FROM Contatti WHERE CodFiscale = 'VRDLCU00A01'"), 1);
}

void TstContactDialogs::nuovoAvvisoAnnulla() {
    Registro r;
    QVERIFY(r.ok);
    RiceventeContatto dest("Protocollo");
    frmNuovoContatto f(r.c, &dest);
    scegli(f.cmbStatoGiuridico, "Persona fisica");
    // Same surname, name and town as C0000001, which makes the save raise the duplicate warning.
    f.txtCognome->setText("D'Angelo");
    f.txtNome->setText("Maria");
    f.txtComune->setText("Roma");
    // Set up before the save because the warning is answered during that call; true stands for
    // cancelling the entry, false for going on.
    RispostaAvviso risposta(true);
    QSignalSpy chiuso(&f, &QDialog::rejected);
    f.cmdSalva_Click();
    QCOMPARE(risposta.mostrati, QStringList{"C0000001"});
    // The dialog closes itself at the timer's tick: nothing stored or handed.
    QVERIFY(f.Timer1->isActive());
    // The close comes from the timer and not from the save call, so the signal is awaited for up
    // to two seconds. The timer must then be stopped, or it would tick again on a closed dialog.
    QTRY_COMPARE_WITH_TIMEOUT(chiuso.size(), 1, 2000);
    QVERIFY(!f.Timer1->isActive());
    QCOMPARE(r.conta("SELECT COUNT(*) FROM Contatti"), 2);
    QVERIFY(dest.ricevuti.isEmpty());
}

void TstContactDialogs::nuovoAvvisoProsegui() {
    Registro r;
    QVERIFY(r.ok);
    RiceventeContatto dest("Pratiche");
    frmNuovoContatto f(r.c, &dest);
    scegli(f.cmbStatoGiuridico, "Società");
    // Name and town differ from the stored "Acme Ltd" and "London" only in letter case and must
    // still count as a duplicate.
    f.txtCognome->setText("ACME LTD");
    f.txtComune->setText("london");
    RispostaAvviso risposta(false);
    f.cmdSalva_Click(); // warned: this press ends there
    QCOMPARE(risposta.mostrati, QStringList{"C0000002"});
    QCOMPARE(r.conta("SELECT COUNT(*) FROM Contatti"), 2);
    QVERIFY(!f.Timer1->isActive());
    // The first press only showed the warning and left two contacts. Having been told to go on,
    // the dialog stores the third one now and delivers it with the name as typed.
    f.cmdSalva_Click(); // no second warning
    QCOMPARE(risposta.mostrati.size(), 1);
    QCOMPARE(r.conta("SELECT COUNT(*) FROM Contatti"), 3);
    QCOMPARE(dest.ricevuti.size(), 1);
    QCOMPARE(dest.ricevuti.at(0).Nome, QString("ACME LTD"));
}

void TstContactDialogs::avvisoAgisceSulChiamante() {
    Registro r;
    QVERIFY(r.ok);
    // Two possible callers, of which only the one set in FormChiamante may be told of the
    // cancellation.
    Avvisato chi, altro;
    frmDettagliContatto avviso(r.c);
    avviso.FormChiamante = &chi;
    avviso.VisualizzaDettagliContatto("C0000002");
    // An organisation abroad: one name box, no province or tax code.
    QVERIFY(avviso.txtNome->isHidden());
    QCOMPARE(avviso.lblCognome->text(), LeggiStringaLingua("0462"));
    QVERIFY(avviso.txtProvincia->isHidden());
    QVERIFY(avviso.txtCodFiscale->isHidden());
    QCOMPARE(avviso.txtComune->text(), QString("London"));
    avviso.pctAnnullaInserimento_Click();
    QCOMPARE(chi.annullati, QStringList{"C0000002"});
    QVERIFY(altro.annullati.isEmpty());

    frmDettagliContatto persona(r.c);
    persona.FormChiamante = &chi;
    persona.VisualizzaDettagliContatto("C0000001");
    QVERIFY(!persona.txtNome->isHidden());
    QVERIFY(!persona.txtCodFiscale->isHidden());
    persona.pctProseguiInserimento_Click();
    // persona shares chi with the first warning, so the count stays at the 1 recorded there.
    QCOMPARE(chi.annullati.size(), 1); // continue touches no window
}

void TstContactDialogs::gruppi() {
    Registro r;
    QVERIFY(r.ok);
    frmGruppiContatti f(r.c);
    auto *bar = f.bnrGruppiContatti;
    QCOMPARE(f.lstvGruppi->topLevelItemCount(), 1);
    // Headed by the name's caption, not by the column's name.
    QCOMPARE(f.lstvGruppi->headerItem()->text(0), LeggiStringaLingua("1835"));
    vlt::dialogs::Script s;
    // With these confirmations turned off, the duplicate refusal is the only message that needs an
    // answer.
    bar->setMessaggioConfermaNuovoDisabilitato(true);
    bar->setMessaggioConfermaEliminaDisabilitato(true);

    // A duplicate name (other letter case) is refused, a new one stored as key 2.
    bar->Addnew();
    f.txtGruppo->setText("FORNITORI");
    s.answer(vlt::dialogs::OK);
    bar->Update();
    // The refused entry stays pending: the corrected name below is stored by another Update,
    // without a new Addnew.
    QCOMPARE(bar->State(), 5);
    // value(0) gives an empty string if no message came, where at(0) would abort. Only the
    // beginning is compared, so the message may carry further text.
    QVERIFY(s.texts().value(0).startsWith(LeggiStringaLingua("0494")));
    f.txtGruppo->setText("Enti d'Italia");
    bar->Update();
    // Here conta returns the key itself: 2, the next after the seeded group 1.
    QCOMPARE(r.conta("SELECT IDGruppo FROM GruppiContatti WHERE Gruppo = 'Enti d''Italia'"), 2);
    QCOMPARE(f.lstvGruppi->topLevelItemCount(), 2);

    // Deleting a group removes its members, not the contacts.
    bar->MoveTo("1");
    QCOMPARE(f.txtGruppo->text(), QString("Fornitori"));
    bar->Delete();
    QCOMPARE(r.conta("SELECT COUNT(*) FROM GruppiContatti WHERE IDGruppo = 1"), 0);
    // The seeded membership of C0000002 goes with the group, while both contacts remain.
    QCOMPARE(r.conta("SELECT COUNT(*) FROM DettaglioGruppiContatti"), 0);
    QCOMPARE(r.conta("SELECT COUNT(*) FROM Contatti"), 2);
    QCOMPARE(f.lstvGruppi->topLevelItemCount(), 1);
}

// Generates main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstContactDialogs)
#include "tst_contact_dialogs.moc"
