/*
 * Drives the protocol entry panel through its classification tree, its sector choice and the
 * fields that follow other fields, plus the dialog that picks a sector. Each test builds its own
 * Finestra, which fills a fresh set of rows, mounts the panel, hooks in a counting sector picker
 * and connects the record bar, in that order. The tests then act through the bar (Addnew, Update,
 * Edit) or the panel's handlers, and compare the boxes shown with the rows and settings stored.
 * Where a message box matters, a dialogs Script answers it and records what was shown.
 */
#include "PannelloDiProva.h"
#include "app/common/TitolarioAlbero.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/entry/frmSelezionaSettore.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/register/collDestinatari.h"
#include "core/register/collUtenti.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

using vlt::rekalon::Rekalon8_ML;

namespace {

QString L(const char *k) {
    return LeggiStringaLingua(QString::fromLatin1(k));
}

// The entry panel on a bar of its own, user 1, with title 2 "Affari", its
// class 3 "Personale" and sub-class 2 "Assunzioni" (subject "Assunzione"),
// and the template "title.class.sub-class/number".
struct Finestra : PannelloDiProva {
    int selettoreAperto = 0;
    int sceltaSelettore = -1;

    explicit Finestra(const QStringList &altriSettori = {}) {
        // The placeholders are built from the language strings, so the template matches whatever
        // words the loaded language uses for title, class, sub-class and number.
        const QString P = "[[" + L("T003") + "]]";
        // Row keys and visible numbers differ on purpose: title key 1 has number 2, class key 7
        // number 3, sub-class key 9 number 2. A test can thus tell a stored key (9) from a printed
        // number ("b"). The && chain stops at the first statement that fails and leaves ok false.
        ok =
            ok && c.exec("INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (1, 2, 'Affari')") &&
            c.exec("INSERT INTO Classi (IDClasse, IDTitolo, Classe, Descrizione) VALUES (7, 1, 3, "
                   "'Personale')") &&
            c.exec(
                "INSERT INTO SottoClassi (IDSottoClasse, IDClasse, SottoClasse, Descrizione, Oggetto) VALUES "
                "(9, 7, 2, 'Assunzioni', 'Assunzione')") &&
            c.exec("UPDATE Opzioni SET VisualizzazioneTitolario = ?",
                   {"[[" + L("T043") + "]].[[" + L("T044") + "]].[[" + L("T045") + "]]/" + P});
        // Keys start at 2 for the first extra sector. The picker test counts 3 rows after adding
        // two, so one sector is there already.
        for (int i = 0; i < altriSettori.size(); ++i)
            ok = ok &&
                 c.exec("INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (?, ?, 1)",
                        {i + 2, altriSettori[i]});
        monta();
        // The lambda keeps this pointer to the fixture, so a Finestra has to stay where it was
        // built: a copy would leave the panel counting in the old object.
        pannello->ImpostaSelettoreSettore([this](QComboBox *cmb) {
            ++selettoreAperto;
            if (sceltaSelettore >= 0)
                cmb->setCurrentIndex(sceltaSelettore);
        });
        collega();
    }
    void clic(const QString &chiave) {
        // Calls the click handler directly with the node found by its key, so no mouse event or
        // visible tree is needed. Keys are a prefix and a row key: "_1" title, "c7" class, "s9"
        // sub-class.
        pannello->tvTitolario_NodeClick(NodoDaChiave(pannello->tvTitolario, chiave));
    }
    void nuovo(const QString &oggetto) {
        // The qualified name is needed: this one-argument nuovo hides the base one, and an
        // unqualified call with a contact would not compile.
        PannelloDiProva::nuovo(oggetto, ContattoDiProva("C00000000001", "Rossi Mario"));
    }
};

} // namespace

class TstEntryClassPanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Must run before the first Finestra: its template comes from L(), which reads the
        // language strings of the program folder set here.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }

    void nodeAndSubject_data() {
        QTest::addColumn<QString>("nodo");
        QTest::addColumn<QString>("oggetto");
        QTest::addColumn<int>("risposta");        // 0: no question expected
        QTest::addColumn<QStringList>("livelli"); // title, class, sub-class
        QTest::addColumn<QString>("oggettoDopo");
        // With nothing typed there is nothing to lose, so the sub-class's "Assunzione" goes in
        // without a question. The next two rows have "Nomina" typed, which is replaced only after
        // Yes.
        QTest::newRow("empty subject copied") << "s9"
                                              << "" << 0 << QStringList{"1", "7", "9"} << "Assunzione";
        QTest::newRow("typed subject, Yes")
            << "s9"
            << "Nomina" << int(vlt::dialogs::Yes) << QStringList{"1", "7", "9"} << "Assunzione";
        QTest::newRow("typed subject, No keeps it")
            << "s9"
            << "Nomina" << int(vlt::dialogs::No) << QStringList{"1", "7", "9"} << "Nomina";
        // Class 7 was inserted without a subject, so "Nomina" stays and no question is due; the
        // sub-class box must be empty, as the click stopped one level higher.
        QTest::newRow("class: no subject") << "c7"
                                           << "Nomina" << 0 << QStringList{"1", "7", ""} << "Nomina";
        QTest::newRow("title") << "_1"
                               << "" << 0 << QStringList{"1", "", ""} << "";
    }
    // A click while adding fills the levels and offers the level's subject;
    // a new entry shows the text but no classified number until it is saved.
    void nodeAndSubject() {
        QFETCH(QString, nodo);
        QFETCH(QString, oggetto);
        QFETCH(int, risposta);
        QFETCH(QStringList, livelli);
        QFETCH(QString, oggettoDopo);
        vlt::dialogs::Script script;
        // An answer is queued only for rows that expect a question; the count of shown boxes below
        // then catches both a missing question and an unexpected one.
        if (risposta)
            script.answer(risposta);
        Finestra f;
        QVERIFY(f.ok);
        f.nuovo(oggetto);
        QVERIFY(f.pannello->fraTitolario->isVisibleTo(f.pannello));
        f.clic(nodo);
        QCOMPARE(script.shown().size(), risposta ? 1 : 0);
        // The extra parentheses keep the commas inside the braces from being read as separate
        // arguments of the QCOMPARE macro.
        QCOMPARE((QStringList{f.casella(PannelloProtocollo::CasellaIDTitolo),
                              f.casella(PannelloProtocollo::CasellaIDClasse),
                              f.casella(PannelloProtocollo::CasellaIDSottoClasse)}),
                 livelli);
        QCOMPARE(f.casella(PannelloProtocollo::CasellaOggetto), oggettoDopo);
        // Title number 2 is shown as the Roman numeral II.
        QVERIFY(f.pannello->lblClassificazioneSelezionata->text().startsWith("II Affari"));
        QCOMPARE(f.casella(PannelloProtocollo::CasellaCollocazione),
                 f.pannello->lblClassificazioneSelezionata->text());
        QVERIFY(f.pannello->txtProtTitolario->isHidden());
    }

    // The save stores the classified number; browsing ignores clicks; the
    // clearing label only empties what is shown.
    void savedEntryKeepsItsClassification() {
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.nuovo("Assunzione");
        f.clic("s9");
        f.bar->Update();
        // The subject typed already equals the sub-class's own, and neither the click nor the save
        // asks anything.
        QCOMPARE(script.shown().size(), 0);
        QVERIFY(!f.pannello->InModifica());
        const QVariantList r =
            f.c.query("SELECT IDSottoClasse, Collocazione, NumProtocolloTitolario FROM Protocolli").row(0);
        // Each level has its own number style: title 2 becomes "II", class 3 stays "3", sub-class
        // 2 becomes "b". With entry number 1 the template gives "II.3.b/1".
        QCOMPARE(r, (QVariantList{9, "II Affari; 3 Personale; b Assunzioni", "II.3.b/1"}));
        QVERIFY(!f.pannello->fraTitolario->isVisibleTo(f.pannello));
        // Taken as a real choice, a click on the title would blank the sub-class box, so the 9
        // still there shows that it was ignored.
        f.clic("_1");
        QCOMPARE(f.casella(PannelloProtocollo::CasellaIDSottoClasse), QString("9"));
        f.pannello->lblAnnullaSelezioneTitolario_Click();
        QCOMPARE(f.casella(PannelloProtocollo::CasellaIDSottoClasse), QString());
        // Reads the table again to show that the label emptied only the box; MoveTo below then
        // brings the stored values back.
        QCOMPARE(f.c.query("SELECT IDSottoClasse FROM Protocolli").row(0).value(0).toInt(), 9);
        // An edit shows the stored node again and composes the number.
        f.bar->MoveTo("1");
        f.bar->Edit();
        QVERIFY(f.pannello->fraTitolario->isVisibleTo(f.pannello));
        QCOMPARE(ChiaveNodo(f.pannello->tvTitolario->currentItem()), QString("s9"));
        f.clic("c7");
        // A class without a sub-class leaves that part of the template empty but keeps its
        // separators, hence the dot right before the slash.
        QCOMPARE(f.pannello->txtProtTitolario->text(), QString("II.3./1"));
        QVERIFY(f.pannello->txtProtTitolario->isVisibleTo(f.pannello));
    }

    // The classified number is stored with the entry, in the save's one commit.
    void classifiedNumberInTheSaveCommit() {
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        // A first entry is saved so that the second gets number 2, and "II.3.b/2" can only come
        // from the entry being saved.
        f.nuovo("Primo");
        f.bar->Update();
        f.nuovo("Assunzione");
        f.clic("s9");
        // Read after the entry is typed and the node clicked, so the difference counts the save's
        // commits alone.
        const qint64 prima = f.c.commitsMade();
        f.bar->Update();
        QVERIFY(!f.pannello->InModifica());
        QCOMPARE(f.c.commitsMade() - prima, 1);
        QCOMPARE(f.c.query("SELECT NumProtocolloTitolario FROM Protocolli WHERE IDProtocollo = 2")
                     .row(0)
                     .value(0)
                     .toString(),
                 QString("II.3.b/2"));
    }

    void sectorOfANewEntry_data() {
        QTest::addColumn<QStringList>("altri");
        QTest::addColumn<QString>("salvato");
        QTest::addColumn<int>("scelta");
        QTest::addColumn<int>("aperture");
        QTest::addColumn<int>("posizione");
        QTest::addColumn<bool>("etichetta");
        // The columns are the extra sectors, the setting saved before, the picker's choice, the
        // times it opens, the combo index left and whether the label is filled. With one sector
        // the stored "3" is overridden by index 0 and the picker stays shut.
        QTest::newRow("one sector: no question") << QStringList{} << "3" << -1 << 0 << 0 << false;
        QTest::newRow("several: picker, choice stored")
            << QStringList{"Ragioneria"} << "" << 1 << 1 << 1 << true;
        QTest::newRow("several: stored preselected")
            << QStringList{"Ragioneria", "Tributi"} << "2" << -1 << 1 << 2 << true;
        // Two sectors give indexes 0 and 1, so a stored 9 selects nothing: the combo ends at -1,
        // the label stays empty and "-1" is what the setting then holds.
        QTest::newRow("stored past the list") << QStringList{"Ragioneria"} << "9" << -1 << 1 << -1 << false;
    }
    void sectorOfANewEntry() {
        QFETCH(QStringList, altri);
        QFETCH(QString, salvato);
        QFETCH(int, scelta);
        QFETCH(int, aperture);
        QFETCH(int, posizione);
        QFETCH(bool, etichetta);
        vlt::dialogs::Script script;
        Finestra f(altri);
        QVERIFY(f.ok);
        // Has to be written before Addnew, since the expected positions follow from this value.
        QVERIFY(vlt::settings::SaveSetting(kTitoloProgramma, "Opzioni", "UltimoSettore", salvato));
        f.sceltaSelettore = scelta;
        f.bar->Addnew();
        QCOMPARE(f.selettoreAperto, aperture);
        QCOMPARE(f.pannello->cmbSettori->currentIndex(), posizione);
        QCOMPARE(vlt::settings::GetSetting(kTitoloProgramma, "Opzioni", "UltimoSettore"),
                 QString::number(posizione));
        QCOMPARE(!f.pannello->lblSettore->text().isEmpty(), etichetta);
        if (etichetta)
            QCOMPARE(f.pannello->lblSettore->text(), f.pannello->cmbSettori->currentText());
    }

    // A fax type swaps the e-mail box for the fax box; choosing a direction
    // turns a received entry into a sent one and back.
    void followingFields() {
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.bar->Addnew();
        auto *p = f.pannello;
        p->cmbTipoCorrispondenza->setCurrentIndex(p->cmbTipoCorrispondenza->findText("Fax"));
        // Box 0 is the fax number and box 59 the e-mail address; the label lblEmail serves both
        // and changes its text with them.
        QVERIFY(p->txtCasellaInserimento(0)->isVisibleTo(p));
        QVERIFY(!p->txtCasellaInserimento(59)->isVisibleTo(p));
        QCOMPARE(p->findChild<QLabel *>("lblEmail")->text(), L("1277"));
        p->cmbTipoCorrispondenza->setCurrentIndex(p->cmbTipoCorrispondenza->findText("E-mail"));
        QVERIFY(!p->txtCasellaInserimento(0)->isVisibleTo(p));
        QVERIFY(p->txtCasellaInserimento(59)->isVisibleTo(p));
        p->SelezionaStatoProtocollo("Ricevuto");
        QCOMPARE(p->cmbStatiProtocollo->currentText(), QString("Ricevuto"));
        // This name changes nothing: the state chosen before stays.
        p->SelezionaStatoProtocollo("Nessuno");
        QCOMPARE(p->cmbStatiProtocollo->currentText(), QString("Ricevuto"));
        p->optEntrataUscita[1]->click();
        QCOMPARE(p->cmbStatiProtocollo->currentText(), QString("Inviato"));
        p->optEntrataUscita[0]->click();
        QCOMPARE(p->cmbStatiProtocollo->currentText(), QString("Ricevuto"));
    }

    // The picker highlights the combo's sector and writes the chosen one back.
    void pickerWritesTheChoiceBack() {
        Finestra f({"Ragioneria", "Tributi"});
        QVERIFY(f.ok);
        auto *cmb = f.pannello->cmbSettori;
        cmb->setCurrentIndex(cmb->findText("Ragioneria"));
        frmSelezionaSettore p(f.c, 1, cmb);
        QTableView *v = p.sorvaneSettori->lstv;
        // The sector present from the start plus the two added ones; row 2 is therefore "Tributi".
        QCOMPARE(v->model()->rowCount(), 3);
        const QModelIndexList sel = v->selectionModel()->selectedRows(0);
        QCOMPARE(sel.size(), 1);
        QCOMPARE(sel.first().data().toString(), QString("Ragioneria"));
        v->selectRow(2);
        p.cmdSeleziona_Click();
        QCOMPARE(cmb->currentText(), QString("Tributi"));
        // Nothing selected: the combo keeps its sector.
        frmSelezionaSettore q(f.c, 1, cmb);
        // The dialog opens with the combo's sector highlighted, so the selection has to be cleared
        // to reach the case of no choice.
        q.sorvaneSettori->lstv->clearSelection();
        q.cmdSeleziona_Click();
        QCOMPARE(cmb->currentText(), QString("Tributi"));
    }
};

QTEST_MAIN(TstEntryClassPanel)
#include "tst_entry_class_panel.moc"
