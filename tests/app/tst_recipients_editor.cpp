/*
 * Qt tests that drive a recipient editor, the new-contact panel inside it and a recipient detail
 * dialog by calling their handlers directly. The editor tests seed their own database, hand the
 * editor a main contact and a collection for pending rows, then compare the list, the numbered
 * boxes, the tables and that collection after each step. Answers to message boxes are queued in a
 * Script before the call that raises the box. The detail test needs no database: it builds one
 * recipient per data row and records what the dialog's callback receives.
 */
#include "DatabaseDelProgramma.h"
#include "app/contacts/dialogs/frmNuovoContatto.h"
#include "app/register/recipients/frmAggiungiDestinatari.h"
#include "app/register/recipients/frmDettaglioDestinatario.h"
#include "core/contacts/NuovoContatto.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

using vlt::dialogs::Script;

namespace {

// Seeded database shared in shape by the editor tests. Entry 1 has C0000001 as main contact and
// C0000002 and C0000003 as further recipients; C0000005 and C0000006 are contacts outside the
// entry, so tests can add them. Group 4 mixes a listed contact, C0000002, with an unlisted one,
// C0000006, which has no country.
struct Archivio : DatabaseDelProgramma {
    Archivio() {
        // The && chain stops at the first insert that fails and leaves ok false, so a test ends at
        // its QVERIFY(a.ok) instead of running on half the data.
        ok = ok &&
             c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune, IDCountry, Email, PEC) "
                    "VALUES "
                    "('C0000001', 'Rossi', 'Mario', 'Forlì', 1, NULL, NULL), "
                    "('C0000002', 'Bianchi', 'Anna', 'Cesena', 1, NULL, NULL), "
                    "('C0000003', 'Verdi', 'Luca', 'Rimini', 1, NULL, NULL), "
                    "('C0000005', 'O''Brien', 'Sean', 'Dublino', 8, NULL, 'ob@pec.ie'), "
                    "('C0000006', 'Neri', 'Ugo', 'Ravenna', NULL, NULL, NULL)") &&
             c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, EntrataUscita, IDContatto, "
                    "MittenteDestinatario) VALUES (1, 7, 2, 'C0000001', 'Rossi Mario')") &&
             c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, IDContatto, MittenteDestinatario, "
                    "Comune) VALUES (1, 'C0000002', 'Bianchi Anna', 'Cesena'), (1, 'C0000003', 'Verdi Luca', "
                    "'Rimini')") &&
             c.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (4, 'Amici d''ufficio')") &&
             c.exec("INSERT INTO DettaglioGruppiContatti (IDGruppo, IDContatto) VALUES (4, 'C0000006'), "
                    "(4, 'C0000002')");
    }
    int conta(const char *sql) { return c.scalar(sql).toInt(); }
};

// Must agree with the Protocolli row seeded above, because the editor gets the main contact from
// its caller as well as the entry's number.
clsDestinatari principale() {
    clsDestinatari p;
    p.IDContatto = "C0000001";
    p.MittenteDestinatario = "Rossi Mario";
    return p;
}

QStringList nomi(QTreeWidget *l) {
    QStringList out;
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        out << l->topLevelItem(i)->text(0);
    return out;
}

// Setting the current item and then calling the click handler stands in for a mouse click. Rows
// count from 0, and the main contact holds row 0 while there is one.
void seleziona(frmAggiungiDestinatari &f, int riga) {
    f.lista()->setCurrentItem(f.lista()->topLevelItem(riga));
    f.lstvDestinatari_Click();
}

} // namespace

// Qt Test finds the private slots through the meta-object and pairs each _data slot with the test
// of the same name.
class TstRecipientsEditor : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row. storedEntry counts rows in LogOperazioni, so
    // logging has to be on before an editor writes anything.
    void init() { Stato().LogOperazioniAttivo = true; }
    void storedEntry();
    void emptyList();
    void newContact();
    void newContactNation();
    void okAsksForUnsavedRow_data();
    void okAsksForUnsavedRow();
    void detail_data();
    void detail();
};

// Group, search, change and removal on an entry already stored.
void TstRecipientsEditor::storedEntry() {
    Archivio a;
    QVERIFY(a.ok);
    Script script;
    // Declared before the editor, which goes on adding to it after construction, so that it is
    // destroyed after the editor.
    collDestinatari inSospeso;
    frmAggiungiDestinatari f(a.c, {1, "06/03/2024", "7", "2"}, principale(), inSospeso);
    // The main contact comes first, then the stored recipients.
    QCOMPARE(nomi(f.lista()), (QStringList{"Rossi Mario", "Bianchi Anna", "Verdi Luca"}));
    // Boxes are addressed by number: in these tests 13 is the name, 15 the contact key, 5 the
    // town, 6 the nation and 1 the mail address.
    QCOMPARE(f.casella(13)->text(), QString("Rossi Mario"));
    QVERIFY(f.casella(13)->isReadOnly());

    // The group with an apostrophe adds its member not listed yet.
    QCOMPARE(f.gruppi()->count(), 1);
    f.gruppi()->setCurrentIndex(0);
    script.answer(vlt::dialogs::Yes);
    f.pctAggiungiDaGruppo_Click();
    // Group 4 holds C0000006 and C0000002. The second is already listed, so only Neri is added and
    // the pending count goes from 0 to 1.
    QCOMPARE(nomi(f.lista()).last(), QString("Neri Ugo"));
    QCOMPARE(inSospeso.Count(), 1);

    // A contact found by the search becomes a pending row.
    f.pctNuovo_Click();
    QCOMPARE(f.ModalitaRiga(), QString("Nuovo"));
    f.cmdCercaClientePerFiltro_Click();
    // The lower-case text with an apostrophe has to match O'Brien alone: the search ignores case
    // and the quote must not break the query.
    f.testoDaCercare()->setText("o'b");
    f.cmdCerca_Click();
    QCOMPARE(f.risultati()->model()->rowCount(), 1);
    f.cmdSeleziona_Click();
    QCOMPARE(f.casella(15)->text(), QString("C0000005"));
    // This contact has a NULL Email and only a PEC, so the box falls back to the PEC.
    QCOMPARE(f.casella(1)->text(), QString("ob@pec.ie"));
    f.pctSalvaModifica_Click();
    QCOMPARE(f.ModalitaRiga(), QString());
    // Neri and O'Brien are both pending now, while the table keeps its 2 seeded rows: additions
    // are not written by the row's save.
    QCOMPARE(inSospeso.Count(), 2);
    QCOMPARE(a.conta("SELECT COUNT(*) FROM DettaglioProtocolliClienti"), 2);

    // Changing a stored row is written at once with its log row.
    const int logPrima = a.conta("SELECT COUNT(*) FROM LogOperazioni");
    // Row 2 is Verdi: the list now reads Rossi, Bianchi, Verdi, Neri, O'Brien. The first three are
    // stored, the last two pending.
    seleziona(f, 2);
    f.pctModifica_Click();
    f.casella(5)->setText("Riccione");
    f.pctSalvaModifica_Click();
    QCOMPARE(
        a.c.scalar("SELECT Comune FROM DettaglioProtocolliClienti WHERE IDContatto = 'C0000003'").toString(),
        QString("Riccione"));
    QCOMPARE(a.conta("SELECT COUNT(*) FROM LogOperazioni"), logPrima + 1);

    // Changing it to a contact already listed is refused; the row stays.
    seleziona(f, 2);
    f.pctModifica_Click();
    // C0000002 is Bianchi in row 1, so saving it over Verdi would list one contact twice.
    f.miravexContatti_SelectedElement("C0000002");
    script.answer(vlt::dialogs::OK);
    f.pctSalvaModifica_Click();
    QVERIFY(script.anyTextContains(LeggiStringaLingua("1035")));
    QCOMPARE(f.lista()->topLevelItem(2)->text(0), QString("Verdi Luca"));
    QCOMPARE(f.casella(15)->text(), QString("C0000003"));

    // Removing the main contact removes no other row.
    seleziona(f, 0);
    script.answer(vlt::dialogs::Yes);
    f.pctEliminaDestinatario_Click();
    // The main contact is kept in Protocolli, not in this table, so the 2 detail rows must survive
    // its removal.
    QCOMPARE(a.conta("SELECT COUNT(*) FROM DettaglioProtocolliClienti"), 2);
    QCOMPARE(nomi(f.lista()).first(), QString("Bianchi Anna"));
    // Between the removal and OK the entry has no main contact. OK then promotes the first row
    // left, Bianchi, and reports the change.
    QVERIFY(f.principale().IDContatto.isEmpty());
    f.cmdOK_Click();
    QCOMPARE(f.principale().IDContatto, QString("C0000002"));
    QVERIFY(f.principaleCambiato());
    QVERIFY2(script.unexpected() == 0, qPrintable(script.texts().join(" | ")));
}

// A contact saved into an empty list becomes the main contact, not a pending row.
void TstRecipientsEditor::emptyList() {
    Archivio a;
    QVERIFY(a.ok);
    Script script;
    collDestinatari inSospeso;
    // No stored entry and an empty main contact, so the list starts with no rows.
    frmAggiungiDestinatari f(a.c, {}, clsDestinatari{}, inSospeso);
    QCOMPARE(f.lista()->topLevelItemCount(), 0);
    f.pctNuovo_Click();
    f.miravexContatti_SelectedElement("C0000006"); // no nation: found all the same
    QCOMPARE(f.casella(13)->text(), QString("Neri Ugo"));
    f.pctSalvaModifica_Click();
    QCOMPARE(inSospeso.Count(), 0);
    QCOMPARE(f.principale().IDContatto, QString("C0000006"));
    // Removing it leaves an entry without a main contact.
    script.answer(vlt::dialogs::Yes);
    f.pctEliminaDestinatario_Click();
    QCOMPARE(f.lista()->topLevelItemCount(), 0);
    QVERIFY(f.principale().MittenteDestinatario.isEmpty());
    QCOMPARE(script.unexpected(), 0);
}

// A name the editor does not know opens its own new-contact panel in place
// of the recipient row; the contact saved there fills the row and becomes a
// recipient with the row's save. Given up, the panel leaves nothing behind.
void TstRecipientsEditor::newContact() {
    Archivio a;
    QVERIFY(a.ok);
    Script script;
    collDestinatari inSospeso;
    frmAggiungiDestinatari f(a.c, {1, "", "7", "2"}, principale(), inSospeso);
    // A child widget reports isVisible only when its window is shown, so the visibility checks
    // below need this call.
    f.show();
    f.pctNuovo_Click();
    QWidget *riga = f.findChild<QWidget *>("fraDestinatario");
    const int contatti = a.conta("SELECT COUNT(*) FROM Contatti");
    f.miravexContatti_NewElement("Studio Gialli");
    auto *n = qobject_cast<frmNuovoContatto *>(f.pannelloNuovoContatto());
    QVERIFY(n);
    // A part of the editor, not a window of its own, where the row was.
    QVERIFY(!n->isWindow());
    QVERIFY(n->isVisible());
    QVERIFY(!riga->isVisible());
    n->cmdAnnulla_Click();
    QVERIFY(!f.pannelloNuovoContatto());
    QVERIFY(riga->isVisible());
    QCOMPARE(a.conta("SELECT COUNT(*) FROM Contatti"), contatti);

    f.miravexContatti_NewElement("Studio Gialli");
    // The first panel is gone after Annulla, so the pointer has to be fetched again for the second
    // one.
    n = qobject_cast<frmNuovoContatto *>(f.pannelloNuovoContatto());
    QVERIFY(n);
    n->cmbNazione->setCurrentIndex(n->cmbNazione->findText("FRANCE"));
    n->txtCognome->setText(QStringLiteral("Studio Gialli"));
    n->txtComune->setText(QStringLiteral("Lione"));
    n->cmdSalva_Click();
    QVERIFY(!f.pannelloNuovoContatto());
    QVERIFY(riga->isVisible());
    // The panel writes the contact at once, but the recipient is pending only after the row's own
    // save: the count stays 0 here and becomes 1 below.
    QCOMPARE(a.conta("SELECT COUNT(*) FROM Contatti"), contatti + 1);
    QCOMPARE(f.casella(13)->text(), QString("Studio Gialli"));
    QCOMPARE(f.casella(5)->text(), QString("Lione"));
    QCOMPARE(f.casella(6)->text(), QString("FRANCE"));
    QVERIFY(!f.casella(15)->text().isEmpty());
    QCOMPARE(inSospeso.Count(), 0);
    f.pctSalvaModifica_Click();
    QCOMPARE(inSospeso.Count(), 1);
    QCOMPARE(nomi(f.lista()).last(), QString("Studio Gialli"));
    QCOMPARE(script.unexpected(), 0);
}

// The editor's new contact remembers its nation under its own section, not
// the contacts card's, and proposes it the next time.
void TstRecipientsEditor::newContactNation() {
    Archivio a;
    QVERIFY(a.ok);
    Script script;
    const QString titolo = kTitoloProgramma;
    // Settings outlive the test's database, and another test also saves a contact with FRANCE.
    // Both keys are cleared so that the first round starts with no remembered nation.
    vlt::settings::DeleteSetting(titolo, "Opzioni", "LastCountry");
    vlt::settings::DeleteSetting(titolo, "Settings", "LastCountry");
    collDestinatari inSospeso;
    frmAggiungiDestinatari f(a.c, {1, "", "7", "2"}, principale(), inSospeso);
    QString proposta;
    // One full round of adding a contact, returning its key or an empty string if no panel opened.
    // The proposed nation is read before it is overwritten with FRANCE. The name carries the
    // current contact count, which grows with each save, so the two rounds use different names.
    auto nuovo = [&] {
        f.pctNuovo_Click();
        f.miravexContatti_NewElement("Studio");
        auto *n = qobject_cast<frmNuovoContatto *>(f.pannelloNuovoContatto());
        if (!n)
            return QString();
        proposta = n->cmbNazione->currentText();
        n->cmbNazione->setCurrentIndex(n->cmbNazione->findText("FRANCE"));
        n->txtCognome->setText(QStringLiteral("Studio %1").arg(a.conta("SELECT COUNT(*) FROM Contatti")));
        n->cmdSalva_Click();
        return f.casella(15)->text();
    };
    const QString id = nuovo();
    QVERIFY(!id.isEmpty());
    const QString francia =
        a.c.scalar("SELECT IDCountry FROM Contatti WHERE IDContatto = ?", {id}).toString();
    QVERIFY(!francia.isEmpty());
    QCOMPARE(vlt::settings::GetSetting(titolo, "Opzioni", "LastCountry"), francia);
    QCOMPARE(vlt::settings::GetSetting(titolo, "Settings", "LastCountry"), QString());
    // Closes the first row before the second round opens a new one.
    f.pctSalvaModifica_Click();
    QVERIFY(!nuovo().isEmpty());
    QCOMPARE(proposta, QString("FRANCE"));
    QCOMPARE(script.unexpected(), 0);
}

void TstRecipientsEditor::okAsksForUnsavedRow_data() {
    QTest::addColumn<int>("risposta");
    QTest::addColumn<int>("pendenti");
    QTest::newRow("yes saves the row") << int(vlt::dialogs::Yes) << 1;
    QTest::newRow("no drops it") << int(vlt::dialogs::No) << 0;
}

// The entry already has a main contact, so a saved row lands in the pending collection: Yes gives
// 1, No gives 0. Either way exactly one question is shown.
void TstRecipientsEditor::okAsksForUnsavedRow() {
    QFETCH(int, risposta);
    Archivio a;
    QVERIFY(a.ok);
    Script script;
    collDestinatari inSospeso;
    frmAggiungiDestinatari f(a.c, {1, "", "7", "2"}, principale(), inSospeso);
    f.pctNuovo_Click();
    f.miravexContatti_SelectedElement("C0000005");
    script.answer(risposta);
    f.cmdOK_Click();
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().first().text, LeggiStringaLingua("1043"));
    QTEST(inSospeso.Count(), "pendenti");
}

// Each row gives the nation, both addresses, the editing flag and the key, then the expected
// layout, shown address and whether the contact card opens.
void TstRecipientsEditor::detail_data() {
    QTest::addColumn<QString>("nazione");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("pec");
    QTest::addColumn<bool>("inModifica");
    QTest::addColumn<QString>("chiave");
    QTest::addColumn<bool>("italia");
    QTest::addColumn<QString>("emailMostrata");
    QTest::addColumn<bool>("apre");
    QTest::newRow("italy, e-mail") << "ITALY"
                                   << "a@b.it"
                                   << "p@pec.it" << false << "C1" << true << "a@b.it" << true;
    QTest::newRow("certified only") << "ITALY"
                                    << ""
                                    << "p@pec.it" << false << "C1" << true << "p@pec.it" << true;
    // The match on the nation is exact: "italy" does not get the Italian layout, though the card
    // still opens because the key C1 is present.
    QTest::newRow("italy in lower case") << "italy"
                                         << ""
                                         << "" << false << "C1" << false << "" << true;
    QTest::newRow("while editing") << "FRANCE"
                                   << ""
                                   << "" << true << "C1" << false << "" << false;
    // With an empty key the button is still there and gets pressed, but the callback must not run.
    QTest::newRow("no contact key") << ""
                                    << ""
                                    << "" << false << "" << false << "" << false;
}

void TstRecipientsEditor::detail() {
    QFETCH(QString, nazione);
    QFETCH(bool, inModifica);
    QFETCH(QString, chiave);
    // The spaces around the name are deliberate: the window title keeps them, while the callback
    // receives the trimmed "Rossi Mario".
    clsDestinatari r{chiave,  "  Rossi Mario ", "Via Roma 1", "Forlì", "47121", "FC",
                     "Ronco", nazione,          "",           "",      "0543"};
    QFETCH(QString, email);
    QFETCH(QString, pec);
    r.Email = email;
    r.PEC = pec;
    QString aperto;
    frmDettaglioDestinatario f(r, false, inModifica,
                               [&](const QString &id, const QString &nome) { aperto = id + "|" + nome; });
    QTEST(f.layoutItaliano(), "italia");
    QTEST(f.casella("txtEmail")->text(), "emailMostrata");
    // The dialog is never shown, so isVisible would be false in every case; isVisibleTo tells
    // whether the button itself has been hidden.
    QCOMPARE(f.comandoScheda()->isVisibleTo(&f), !inModifica);
    QVERIFY(f.windowTitle().endsWith(" - " + r.MittenteDestinatario));
    if (!inModifica)
        f.cmdAnagraficaCliente_Click();
    QFETCH(bool, apre);
    // For key C1 the callback leaves "C1|Rossi Mario"; when it is not called, the string stays
    // empty.
    QCOMPARE(aperto, apre ? chiave + "|Rossi Mario" : QString());
}

QTEST_MAIN(TstRecipientsEditor)
#include "tst_recipients_editor.moc"
