// The sectors section in the program's main window: unticking "managed by
// all users" on a new sector saves the sector there and then and goes on
// editing it, so its members can be ticked; a sector without a name is
// refused and keeps the tick. Language texts show as their keys.

#include "ControlByName.h"
#include "DatabaseDelProgramma.h"
#include "app/archives/frmGestioneSettori.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/archives/ArchiviDiBase.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

namespace dlg = vlt::dialogs;
using vlt::rekalon::Rekalon8_ML;

namespace {

// The administrator, with the sectors right, and user 2 'mario'.
struct Ufficio : DatabaseDelProgramma {
    // Owns the main window; settori points to a section inside it and is valid for as long as that
    // window lives.
    std::unique_ptr<mdiFrmPrincipale> principale;
    frmGestioneSettori *settori = nullptr;

    Ufficio() {
        ok = ok &&
             c.exec("INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome) VALUES (2, 'mario', 'Mario', "
                    "'Verdi')") &&
             c.exec("UPDATE Utenti SET GestioneSettori = 1 WHERE IDUtente = 1");
        // The program state is shared by the whole process, so it is emptied before this user is
        // set up. The permissions are read after the update above, or the sectors right would be
        // missing, and the window is built once they are in place.
        Stato() = StatoProgramma();
        Stato().IDUtenteCorrente = 1;
        Stato().UserIDCorrente = QStringLiteral("admin");
        Stato().CartellaDocumenti = w.file(QStringLiteral("docs"));
        ok = ok && archivi::LeggiPermessi(c, 1, Stato().PermessiUtente, nullptr);
        principale = std::make_unique<mdiFrmPrincipale>(c);
        // The backup is replaced by an empty action, so running or closing the window makes none.
        principale->EseguiBackup = [](const QString &) {};
        principale->show();
        principale->ClickSuMenu(PosizioneDaNomeSezione(kSezioneAziendeSettori));
        settori = dynamic_cast<frmGestioneSettori *>(principale->Sezione(kSezioneAziendeSettori));
        ok = ok && settori;
    }
    ~Ufficio() {
        // The window goes first, while the user's state and the database are still there. Clearing
        // the state afterwards keeps it from reaching the next test.
        principale.reset();
        Stato() = StatoProgramma();
    }
    int conta(const QString &sql, const QVariantList &v = {}) { return c.scalar(sql, v).toInt(); }
    // The user's id is stored in the row's first column as user data. An id not in the list ticks
    // nothing.
    void spunta(int idUtente) {
        QTreeWidget *l = settori->lstvUtentiSettori;
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            if (l->topLevelItem(i)->data(0, Qt::UserRole).toInt() == idUtente)
                l->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
};

} // namespace

class TstSectorUntick : public QObject {
    Q_OBJECT
    QTemporaryDir m_lingua;

private slots:
    // The folder is new and empty, so a text lookup finds nothing and gives back its key. That is
    // why a box can be compared with "0698" below.
    void initTestCase() { ImpostaCartellaProgramma(m_lingua.path()); }

    void newSectorSavedWhenUnticked() {
        Ufficio u;
        QVERIFY(u.ok);
        dlg::Script s;
        frmGestioneSettori *g = u.settori;
        Rekalon8_ML *bar = g->BarraNavigazioneSettori;
        const int prima = u.conta("SELECT COUNT(*) FROM Settori");
        s.answer(dlg::Yes); // the bar's own "new record?"
        bar->Addnew();
        QCOMPARE(bar->State(), int(vlt::rekalon::Inserimento));
        // Forgets the bar's question, so the final count of 0 covers just the unticking and the
        // save.
        s.clear();
        QVERIFY(g->chkGestitoDaTuttiGliUtenti->isChecked());
        g->txtSettore->setText(QStringLiteral("Ragioneria"));
        // click() also emits clicked, as a mouse would, while setChecked would only change the
        // state.
        g->chkGestitoDaTuttiGliUtenti->click();
        QCOMPARE(u.conta("SELECT COUNT(*) FROM Settori"), prima + 1);
        const int id = u.conta("SELECT IDSettore FROM Settori WHERE Settore = 'Ragioneria'");
        QVERIFY(id > 0);
        QCOMPARE(u.conta("SELECT GestitoDaTuttiGliUtenti FROM Settori WHERE IDSettore = ?", {id}), 0);
        // The administrator is its member; the edit goes on over the stored sector.
        QCOMPARE(
            u.conta("SELECT COUNT(*) FROM DettaglioSettoriUtenti WHERE IDSettore = ? AND IDUtente = 1", {id}),
            1);
        // The bar has moved from inserting to editing. Were it still inserting, the Update below
        // would add a second sector.
        QCOMPARE(bar->State(), int(vlt::rekalon::Modifica));
        QCOMPARE(g->txtIDSettore->text().toInt(), id);
        QVERIFY(!g->chkGestitoDaTuttiGliUtenti->isChecked());
        QVERIFY(g->lstvUtentiSettori->isVisibleTo(g));
        u.spunta(2);
        // The sector count stays at prima + 1, and the members become two: the administrator,
        // added by the first save, and mario.
        bar->Update();
        QCOMPARE(u.conta("SELECT COUNT(*) FROM Settori"), prima + 1);
        QCOMPARE(u.conta("SELECT COUNT(*) FROM DettaglioSettoriUtenti WHERE IDSettore = ?", {id}), 2);
        QCOMPARE(s.shown().size(), 0);
    }

    void unnamedSectorKeepsItsTick() {
        Ufficio u;
        QVERIFY(u.ok);
        dlg::Script s;
        frmGestioneSettori *g = u.settori;
        const int prima = u.conta("SELECT COUNT(*) FROM Settori");
        s.answer(dlg::Yes);
        g->BarraNavigazioneSettori->Addnew();
        s.clear();
        // Blanks alone count as no name.
        g->txtSettore->setText(QStringLiteral("   "));
        g->chkGestitoDaTuttiGliUtenti->click();
        QCOMPARE(s.shown().size(), 1);
        QCOMPARE(s.shown()[0].text, QStringLiteral("0698"));
        QCOMPARE(s.shown()[0].title, QStringLiteral("Veltrona"));
        QCOMPARE(s.shown()[0].icon, int(dlg::Exclamation));
        // The click had already removed the tick, so the refusal has to put it back, and the list
        // of members stays hidden with it.
        QVERIFY(g->chkGestitoDaTuttiGliUtenti->isChecked());
        QVERIFY(!g->lstvUtentiSettori->isVisibleTo(g));
        QCOMPARE(g->BarraNavigazioneSettori->State(), int(vlt::rekalon::Inserimento));
        QCOMPARE(u.conta("SELECT COUNT(*) FROM Settori"), prima);
        // Ends the insertion, so that the window is not torn down in the middle of it.
        g->BarraNavigazioneSettori->Annulla();
    }

    // A name already taken: the save is refused, nothing is written and the
    // new sector stays typed.
    void refusedSaveKeepsTheNewSector() {
        Ufficio u;
        QVERIFY(u.ok);
        // Takes the name of a sector already stored, so the clash does not depend on what the test
        // database calls it.
        const QString preso = u.c.scalar("SELECT Settore FROM Settori ORDER BY IDSettore").toString();
        QVERIFY(!preso.isEmpty());
        dlg::Script s;
        frmGestioneSettori *g = u.settori;
        const int prima = u.conta("SELECT COUNT(*) FROM Settori");
        s.answer(dlg::Yes);
        g->BarraNavigazioneSettori->Addnew();
        s.clear();
        g->txtSettore->setText(preso);
        g->chkGestitoDaTuttiGliUtenti->click();
        QCOMPARE(s.shown().size(), 1);
        QCOMPARE(u.conta("SELECT COUNT(*) FROM Settori"), prima);
        // Members are written along with the sector, so a refused save must leave this table empty
        // as well.
        QCOMPARE(u.conta("SELECT COUNT(*) FROM DettaglioSettoriUtenti"), 0);
        QCOMPARE(g->BarraNavigazioneSettori->State(), int(vlt::rekalon::Inserimento));
        // No key was given, so the form still holds a new sector and the name can be corrected and
        // saved again.
        QVERIFY(g->txtIDSettore->text().isEmpty());
        g->BarraNavigazioneSettori->Annulla();
    }
};

QTEST_MAIN(TstSectorUntick)
#include "tst_sector_untick.moc"
