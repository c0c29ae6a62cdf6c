/*
 * Drives the classification scheme form against a fresh SQLite database and checks what it shows,
 * which toolbar buttons it enables and what it writes. A test builds a Mondo, fills it by SQL,
 * creates the form on its connection, then calls the form's handlers or acts on widgets found by
 * object name. Except in the desktop trial, a dialog Script is set up before the form, so that
 * boxes get queued answers and can be counted afterwards. Tree nodes are named by key: "_", "c" or
 * "s" for title, class or sub-class, followed by the row's id, not its number.
 */
#include "TestDatabase.h"
#include "TestWorld.h"
#include "app/archives/frmTitolario.h"
#include "app/common/TitolarioAlbero.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Expected texts are looked up by key, so the checks follow the language texts in use and not one
// fixed wording.
QString L(const char *key) {
    return LeggiStringaLingua(QString::fromLatin1(key));
}

using LT = LivelloTitolario;

// The connection is declared after the world that gives its file path, so it is destroyed first.
struct Mondo {
    TestWorld w;
    vlt::db::Connection c;
    bool ok = false;
    // The outcome is kept in ok because a check failing inside a constructor would not stop the
    // test that builds the object.
    Mondo() { ok = CreaDatabaseDiProva(c, w.file("VeltronaDB.sqlite")); }
    // Values in p fill the question marks in order. On failure the statement and the database's
    // error are printed, so a failed QVERIFY around it can be explained from the log.
    bool exec(const QString &sql, const QVariantList &p = {}) {
        if (c.exec(sql, p))
            return true;
        qWarning("%s: %s", qPrintable(sql), qPrintable(c.lastError()));
        return false;
    }
    // Title 1 "Affari" with classes 1..3 (keys 11..13); class 1 has
    // sub-class 1 (key 21); class 3 is used by entry 5.
    bool schema() {
        // Parents go in before their children, and the first failure stops the chain. Keys and
        // numbers differ (class number 3 has key 13), so a mix-up of the two shows in the results.
        return exec("INSERT INTO Titoli (IDTitolo, Titolo, Descrizione, Oggetto) VALUES (1, 1, 'Affari', "
                    "'Ogg T')") &&
               exec("INSERT INTO Classi (IDClasse, IDTitolo, Classe, Descrizione) VALUES (11, 1, 1, 'Uno'), "
                    "(12, 1, 2, 'Due'), (13, 1, 3, 'Tre')") &&
               exec("INSERT INTO SottoClassi (IDSottoClasse, IDClasse, SottoClasse, Descrizione) VALUES (21, "
                    "11, 1, 'Sub')") &&
               exec("INSERT INTO Protocolli (IDProtocollo, IDTitolo, IDClasse) VALUES (5, 1, 13)");
    }
};

// Tries an edit field first, then a label. An unknown name gives "<missing>", which fails the
// comparison with a readable value instead of crashing.
QString testo(frmTitolario &f, const char *nome) {
    if (auto *e = f.findChild<QLineEdit *>(QLatin1String(nome)))
        return e->text();
    if (auto *l = f.findChild<QLabel *>(QLatin1String(nome)))
        return l->text();
    return QStringLiteral("<missing>");
}

// The field must exist, as the pointer is used directly. setText also works on a read-only field,
// so a successful write does not prove that the field was open for typing; tests that care check
// isReadOnly.
void scrivi(frmTitolario &f, const char *nome, const QString &t) {
    f.findChild<QLineEdit *>(QLatin1String(nome))->setText(t);
}

// The enabled buttons of the three toolbars, as "T:NM C:N S:".
QString pulsanti(frmTitolario &f) {
    // A button is shown by the first letter of its name, in the fixed order N, M, S, E, A. The
    // index is cast to the level, so the prefixes have to stay in the order of the enum's values.
    // A form open on a title with classes gives "T:NM C:N S:".
    QStringList r;
    const char *nomi[] = {"T:", "C:", "S:"};
    for (int l = 0; l < 3; ++l) {
        QString s = QString::fromLatin1(nomi[l]);
        for (const char *k : {"Nuovo", "Modifica", "Salva", "Elimina", "Annulla"})
            if (f.Pulsante(LT(l), QLatin1String(k))->isEnabled())
                s += QLatin1Char(k[0]);
        r << s;
    }
    return r.join(' ');
}

// Null when no node has the key; tests rely on this to check that a node is gone.
QTreeWidgetItem *nodo(frmTitolario &f, const QString &chiave) {
    return NodoDaChiave(f.findChild<QTreeWidget *>("tvTitolario"), chiave);
}

} // namespace

class TstSchemeEditor : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, so the folder is set before a form or a text is needed.
    void initTestCase() { ImpostaCartellaProgramma(VELTRONA_BIN_DIR); }
    void emptySchemeOpensWithDefaults();
    void addTitleClassSubClass();
    void nodeClickButtons_data();
    void nodeClickButtons();
    void clickDuringEditEndsItCleanly();
    void styleChangeDuringEditEndsItCleanly();
    void deleteUsedLevelIsRefused();
    void deleteLastClassShowsParent();
    void templateSaveAndExit();
    void trialOnADesktop();
};

void TstSchemeEditor::emptySchemeOpensWithDefaults() {
    Mondo m;
    QVERIFY(m.ok);
    // Covers both kinds of unusable style: unset for titles and sub-classes, and 7, which no
    // option stands for, for classes. The levels do not share one default: they come back as 0, 1
    // and 2.
    QVERIFY(m.exec("UPDATE Opzioni SET VisualizzazioneTitoli = NULL, VisualizzazioneClassi = 7, "
                   "VisualizzazioneSottoClassi = NULL, VisualizzazioneTitolario = NULL"));
    vlt::dialogs::Script s;
    frmTitolario f(m.c);
    // The script was in place before the form was built, so this also covers boxes raised while
    // loading.
    QVERIFY(s.shown().isEmpty());
    // Loading stores each level's code; one no option stands for opens as the default.
    vlt::db::Recordset rs = m.c.query(
        "SELECT VisualizzazioneTitoli, VisualizzazioneClassi, VisualizzazioneSottoClassi FROM Opzioni");
    QCOMPARE(rs.value(0).toInt(), 0);
    QCOMPARE(rs.value(1).toInt(), 1);
    QCOMPARE(rs.value(2).toInt(), 2);
    QCOMPARE(testo(f, "txtVisualizzazioneTitolario"), ModelloTitolarioPredefinito());
    // With an empty scheme a new title is the one thing that can be added: a class needs a title
    // and a sub-class needs a class.
    QCOMPARE(pulsanti(f), QString("T:N C: S:"));
    QVERIFY(f.ChiaveNodoCorrente().isEmpty());
    QVERIFY(f.findChild<QLineEdit *>("txtTitolo")->isReadOnly());
    // The integer divisions give a minimum of 666 by 600 pixels.
    QVERIFY(f.width() >= 10000 / 15 && f.height() >= 9000 / 15);
}

void TstSchemeEditor::addTitleClassSubClass() {
    Mondo m;
    QVERIFY(m.ok);
    // A different style for each level: 0 gives Roman numerals (I), 2 letters (the third class is
    // c) and 1 digits. Labels swapped between levels would therefore be noticed below.
    QVERIFY(m.exec("UPDATE Opzioni SET VisualizzazioneTitoli = 0, VisualizzazioneClassi = 2, "
                   "VisualizzazioneSottoClassi = 1"));
    vlt::dialogs::Script s;
    frmTitolario f(m.c);
    f.ToolbarTitolo_ButtonClick("Nuovo");
    QCOMPARE(f.StatoModifica(), QString("NuovoTitolo"));
    // The form is never shown here, so isVisible would be false in any case; isVisibleTo tells
    // whether the box would appear with the form.
    QVERIFY(!f.findChild<QGroupBox *>("fraVisualizzazione")->isVisibleTo(&f));
    // While a title is edited, just its own Salva and Annulla are open. The other two toolbars are
    // shut, so two edits cannot overlap.
    QCOMPARE(pulsanti(f), QString("T:SA C: S:"));
    // A description of blanks is refused and the edit goes on.
    scrivi(f, "txtTitolo", "   ");
    f.ToolbarTitolo_ButtonClick("Salva");
    QCOMPARE(s.texts(), QStringList{L("0771")});
    QCOMPARE(f.StatoModifica(), QString("NuovoTitolo"));
    // Blanks around the text are dropped on saving, and the apostrophes in the next field must
    // reach the table unchanged.
    scrivi(f, "txtTitolo", "  Amministrazione ");
    scrivi(f, "txtOggettoTitolo", "Oggetto 'con' apici");
    f.ToolbarTitolo_ButtonClick("Salva");
    QVERIFY(f.StatoModifica().isEmpty());
    QCOMPARE(testo(f, "lblTitolo"), QString("I"));
    QCOMPARE(testo(f, "txtTitolo"), QString("Amministrazione"));
    // The title saved is the last, without classes: it may be deleted at once.
    QCOMPARE(pulsanti(f), QString("T:NME C:N S:"));
    QCOMPARE(m.c.scalar("SELECT Descrizione FROM Titoli WHERE IDTitolo = 1").toString(),
             QString("Amministrazione"));
    QCOMPARE(m.c.scalar("SELECT Oggetto FROM Titoli WHERE IDTitolo = 1").toString(),
             QString("Oggetto 'con' apici"));
    // Nuovo works under the current title, and each class is saved before the next is begun. On an
    // empty table the keys run 1, 2, 3 like the numbers, hence "c3" for the last one.
    for (const char *d : {"Protocollo", "Personale", "Contratti"}) {
        f.ToolbarClasse_ButtonClick("Nuovo");
        scrivi(f, "txtClasse", d);
        f.ToolbarClasse_ButtonClick("Salva");
    }
    // The third class in the letter style.
    QCOMPARE(testo(f, "lblClasse"), QString("c"));
    QCOMPARE(f.ChiaveClasseCorrente(), QString("c3"));
    f.ToolbarSottoClasse_ButtonClick("Nuovo");
    scrivi(f, "txtSottoClasse", "Appalti");
    f.ToolbarSottoClasse_ButtonClick("Salva");
    QCOMPARE(testo(f, "lblSottoClasse"), QString("1"));
    // The title and the class have now lost Elimina because something hangs below them; the new
    // sub-class is the last and has nothing under it.
    QCOMPARE(pulsanti(f), QString("T:NM C:NM S:NME"));
    QVERIFY(nodo(f, "s1"));
    QCOMPARE(nodo(f, "s1")->parent(), nodo(f, "c3"));
    // A picker shows a stored classification by its key.
    QTreeWidget picker;
    CaricaTitolario(m.c, &picker);
    // The result tells whether the key was found: s1 becomes the current item, while s9 gives
    // false.
    QVERIFY(SelezionaNodoTitolario(&picker, "s1"));
    QCOMPARE(ChiaveNodo(picker.currentItem()), QString("s1"));
    QVERIFY(!SelezionaNodoTitolario(&picker, "s9"));
    QCOMPARE(nodo(f, "c3")->text(0), QString("c Contratti"));
    // The single box of the whole test is the refusal of the blank description.
    QCOMPARE(s.texts().size(), 1);
}

void TstSchemeEditor::nodeClickButtons_data() {
    // Expected values use the notation of pulsanti. Elimina (E) needs the last item of its level
    // with nothing below it and, for a class, no entry using it: class 2 is not the last, class 3
    // is used by entry 5, and sub-class 21 meets the conditions.
    QTest::addColumn<QString>("chiave");
    QTest::addColumn<QString>("attesi");
    QTest::newRow("title with classes") << "_1"
                                        << "T:NM C:N S:";
    QTest::newRow("class 1 of 3") << "c11"
                                  << "T:NM C:NM S:N";
    QTest::newRow("class 2 of 3") << "c12"
                                  << "T:NM C:NM S:N";
    QTest::newRow("last class, used by an entry") << "c13"
                                                  << "T:NM C:NM S:N";
    QTest::newRow("last sub-class") << "s21"
                                    << "T:NM C:NM S:NME";
}

void TstSchemeEditor::nodeClickButtons() {
    QFETCH(QString, chiave);
    QFETCH(QString, attesi);
    Mondo m;
    QVERIFY(m.ok && m.schema());
    vlt::dialogs::Script s;
    frmTitolario f(m.c);
    f.tvTitolario_NodeClick(nodo(f, chiave));
    QCOMPARE(pulsanti(f), attesi);
    QCOMPARE(f.ChiaveNodoCorrente(), chiave);
    // Class 3 is last and has no sub-classes, so the entry is what blocks it, and the disabled
    // button's tooltip must say so.
    if (chiave == "c13")
        QVERIFY(f.Pulsante(LT::Classe, "Elimina")->toolTip().contains(L("TS07")));
}

void TstSchemeEditor::clickDuringEditEndsItCleanly() {
    Mondo m;
    QVERIFY(m.ok && m.schema());
    vlt::dialogs::Script s;
    frmTitolario f(m.c);
    f.tvTitolario_NodeClick(nodo(f, "c12"));
    f.ToolbarClasse_ButtonClick("Modifica");
    scrivi(f, "txtClasse", "Cambiata");
    QCOMPARE(f.StatoModifica(), QString("ModificaClasse"));
    // The user clicks another node in the tree, as a user would.
    auto *tv = f.findChild<QTreeWidget *>("tvTitolario");
    // This goes through the tree's own signals, so the form's connection to them is tested too,
    // unlike the direct handler calls elsewhere.
    tv->setCurrentItem(nodo(f, "s21"));
    QVERIFY(f.StatoModifica().isEmpty());
    QVERIFY(f.findChild<QGroupBox *>("fraVisualizzazione")->isVisibleTo(&f));
    QVERIFY(f.findChild<QLineEdit *>("txtClasse")->isReadOnly());
    // The fields now show the class above the clicked sub-class (11, "Uno"). The typed "Cambiata"
    // is dropped, and class 12 keeps "Due" in the table.
    QCOMPARE(testo(f, "txtClasse"), QString("Uno"));
    QCOMPARE(testo(f, "txtSottoClasse"), QString("Sub"));
    QCOMPARE(pulsanti(f), QString("T:NM C:NM S:NME"));
    QCOMPARE(m.c.scalar("SELECT Descrizione FROM Classi WHERE IDClasse = 12").toString(), QString("Due"));
    // Save-and-exit closes: no edit is left hanging.
    f.cmdSalvaEsci_Click();
    QVERIFY(s.shown().isEmpty());
    QCOMPARE(f.result(), int(QDialog::Accepted));
}

void TstSchemeEditor::styleChangeDuringEditEndsItCleanly() {
    Mondo m;
    QVERIFY(m.ok && m.schema());
    vlt::dialogs::Script s;
    frmTitolario f(m.c);
    f.tvTitolario_NodeClick(nodo(f, "c12"));
    f.ToolbarSottoClasse_ButtonClick("Nuovo");
    // Choosing a style stores it at once and renames the tree's nodes, so class number 3 becomes
    // "III Tre"; the open edit has to end first.
    f.optVisualizzazione_Click(LT::Classe, 0);
    QVERIFY(f.StatoModifica().isEmpty());
    QCOMPARE(m.c.scalar("SELECT VisualizzazioneClassi FROM Opzioni").toInt(), 0);
    QCOMPARE(nodo(f, "c13")->text(0), QString("III Tre"));
    // The first title is shown again, the class rows cleared.
    QCOMPARE(f.ChiaveTitoloCorrente(), QString("_1"));
    QVERIFY(f.ChiaveClasseCorrente().isEmpty());
    QCOMPARE(testo(f, "txtClasse"), QString());
    QCOMPARE(pulsanti(f), QString("T:NM C:N S:"));
    QVERIFY(f.findChild<QGroupBox *>("fraVisualizzazione")->isVisibleTo(&f));
}

void TstSchemeEditor::deleteUsedLevelIsRefused() {
    Mondo m;
    QVERIFY(m.ok);
    QVERIFY(m.exec(
        "INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (1, 1, 'Primo'), (2, 2, 'Secondo')"));
    // Two entries on title 2, so the refusal below has a count to report.
    QVERIFY(m.exec("INSERT INTO Protocolli (IDProtocollo, IDTitolo) VALUES (5, 2), (6, 2)"));
    vlt::dialogs::Script s;
    frmTitolario f(m.c);
    // The last title has no classes, so its Elimina is offered; the entries
    // that use it are told when the user asks.
    f.tvTitolario_NodeClick(nodo(f, "_2"));
    QVERIFY(f.Pulsante(LT::Titolo, "Elimina")->isEnabled());
    // Answers are queued before the click that asks. One is enough here: the first box is the
    // question, the second the refusal.
    s.answer(vlt::dialogs::Yes);
    f.ToolbarTitolo_ButtonClick("Elimina");
    QCOMPARE(s.shown().size(), 2);
    QCOMPARE(s.shown().at(0).text, L("0773") + " ''II Secondo''?");
    QCOMPARE(s.shown().at(0).buttons, int(vlt::dialogs::YesNo));
    // The refusal joins two texts with a line break, and the placeholder [N] becomes 2, the number
    // of entries using the title.
    QCOMPARE(s.shown().at(1).text, L("TS02") + "\n" + L("TS01").replace("[N]", "2"));
    QCOMPARE(m.c.scalar("SELECT COUNT(*) FROM Titoli").toInt(), 2);
    QVERIFY(nodo(f, "_2"));
    // No: nothing happens.
    s.clear();
    // With the entries gone, the answer No is the one thing left that can stop the deletion.
    QVERIFY(m.exec("DELETE FROM Protocolli"));
    s.answer(vlt::dialogs::No);
    f.ToolbarTitolo_ButtonClick("Elimina");
    QCOMPARE(m.c.scalar("SELECT COUNT(*) FROM Titoli").toInt(), 2);
    // Yes once nothing uses it: gone, the first title shown.
    s.answer(vlt::dialogs::Yes);
    f.ToolbarTitolo_ButtonClick("Elimina");
    QCOMPARE(m.c.scalar("SELECT COUNT(*) FROM Titoli").toInt(), 1);
    QCOMPARE(f.ChiaveTitoloCorrente(), QString("_1"));
    // Counted since the clear: the question answered No and the one answered Yes. A deletion that
    // succeeds shows no further box.
    QCOMPARE(s.shown().size(), 2);
}

void TstSchemeEditor::deleteLastClassShowsParent() {
    Mondo m;
    QVERIFY(m.ok && m.schema());
    // Entry 5 uses class 3 and would keep Elimina disabled.
    QVERIFY(m.exec("DELETE FROM Protocolli"));
    vlt::dialogs::Script s;
    frmTitolario f(m.c);
    f.tvTitolario_NodeClick(nodo(f, "c13"));
    QVERIFY(f.Pulsante(LT::Classe, "Elimina")->isEnabled());
    s.answer(vlt::dialogs::Yes);
    f.ToolbarClasse_ButtonClick("Elimina");
    QVERIFY(!nodo(f, "c13"));
    // The selection moves up to the title, not across to class 2, so the class fields are emptied
    // and the class toolbar offers Nuovo alone.
    QCOMPARE(f.ChiaveNodoCorrente(), QString("_1"));
    QVERIFY(f.ChiaveClasseCorrente().isEmpty());
    QCOMPARE(pulsanti(f), QString("T:NM C:N S:"));
    // Adding a class again gives number 3 again.
    f.ToolbarClasse_ButtonClick("Nuovo");
    scrivi(f, "txtClasse", "Tre bis");
    f.ToolbarClasse_ButtonClick("Salva");
    QCOMPARE(testo(f, "lblClasse"), QString("3"));
    QCOMPARE(s.shown().size(), 1);
}

void TstSchemeEditor::templateSaveAndExit() {
    Mondo m;
    QVERIFY(m.ok);
    vlt::dialogs::Script s;
    {
        // The form lives in its own block, so it is destroyed before the table is read and the
        // next form is opened.
        frmTitolario f(m.c);
        f.ToolbarTitolo_ButtonClick("Nuovo");
        // Leaving is refused while an edit is open: a box is shown and the dialog is not accepted.
        // Annulla then ends the edit, and the same button works.
        f.cmdSalvaEsci_Click();
        QCOMPARE(s.texts(), QStringList{L("0752")});
        QCOMPARE(f.result(), int(QDialog::Rejected));
        f.ToolbarTitolo_ButtonClick("Annulla");
        // The placeholders are built from language texts, so the template fits the language in
        // use. The blanks around it are trimmed before storing.
        scrivi(f, "txtVisualizzazioneTitolario", "  [[" + L("T043") + "]]/[[" + L("T003") + "]]  ");
        f.cmdSalvaEsci_Click();
        QCOMPARE(f.result(), int(QDialog::Accepted));
    }
    QCOMPARE(m.c.scalar("SELECT VisualizzazioneTitolario FROM Opzioni").toString(),
             "[[" + L("T043") + "]]/[[" + L("T003") + "]]");
    {
        // Reset answered Yes, then Exit: nothing stored.
        frmTitolario f(m.c);
        s.answer(vlt::dialogs::Yes);
        // Reset changes the field alone. Leaving with Exit then keeps the template stored by the
        // first form.
        f.cmdResettaFormato_Click();
        QCOMPARE(testo(f, "txtVisualizzazioneTitolario"), ModelloTitolarioPredefinito());
        f.cmdEsci_Click();
    }
    QCOMPARE(m.c.scalar("SELECT VisualizzazioneTitolario FROM Opzioni").toString(),
             "[[" + L("T043") + "]]/[[" + L("T003") + "]]");
}

// Run by tests/trials/scheme_wm.sh only: the editor shown with a small scheme
// for VELTRONA_TRIAL_SECONDS, boxes answered by a person (or xdotool).
void TstSchemeEditor::trialOnADesktop() {
    // An unset variable reads as 0, so an ordinary run skips this test.
    const int secondi = qEnvironmentVariableIntValue("VELTRONA_TRIAL_SECONDS");
    if (secondi <= 0)
        QSKIP("a trial on a desktop, run by tests/trials/scheme_wm.sh");
    Mondo m;
    QVERIFY(m.ok && m.schema());
    QVERIFY(m.exec("UPDATE Titoli SET Descrizione = 'Amministrazione generale' WHERE IDTitolo = 1"));
    QVERIFY(m.exec("INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (2, 2, 'Risorse umane')"));
    // No dialog script here: boxes really open and wait for an answer.
    frmTitolario f(m.c);
    f.show();
    // qWait keeps handling events, so the window stays usable for the whole time.
    QTest::qWait(secondi * 1000);
}

QTEST_MAIN(TstSchemeEditor)
#include "tst_scheme_editor.moc"
