// The reference archives, sectors, municipalities and own-password windows
// driven through their record bars as a user would: rights shown and applied
// at once, users saved with hashed passwords, templates taken into the
// documents folder, deletions refused with what uses the row, sector members
// written with the sector. Language texts show as their keys.

#include "TestDatabase.h"
#include "TestWorld.h"
#include "app/archives/frmArchiviDiBase.h"
#include "app/archives/frmComuni.h"
#include "app/archives/frmGestioneSettori.h"
#include "app/archives/frmPasswordUtente.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/archives/ArchiviDiBase.h"
#include "core/signin/PasswordHash.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using vlt::db::Connection;
namespace dlg = vlt::dialogs;

// A Qt Test class whose slots each run on a new folder and database, made by init and dropped by
// cleanup. A test first calls accedi, which puts the rights both in the user's row and in the
// shared Stato(), then builds a window on the same connection. It works the window through its
// record bar, its buttons or its own methods. The outcome is read in three places: the widgets,
// the boxes gathered by a dlg::Script, and the rows left in the tables.
class TstArchivesWindows : public QObject {
    Q_OBJECT
    TestWorld *world = nullptr;
    // Made in init and deleted in cleanup. The windows take it by reference, so they are locals of
    // the tests and are gone before cleanup runs, even when a failed check returns early.
    Connection *db = nullptr;
    // Shared by all the tests and handed over as the program folder in init. Nothing here writes
    // into it, so the tests can look for codes such as 0738 in the boxes.
    QTemporaryDir lingua;
    CostoHashMinimo costo;

    // A failed QVERIFY2 returns from this helper, not from the test that called it: the failure is
    // recorded and the calling test carries on with its next line.
    void exec(const QString &sql, const QVariantList &v = {}) {
        QVERIFY2(db->exec(sql, v), qPrintable(db->lastError()));
    }
    // Checks no error itself, unlike exec, so a query that fails shows up just through the
    // comparison made on its result.
    QVariant val(const QString &sql, const QVariantList &v = {}) { return db->scalar(sql, v); }
    // Signs user id in with these rights (all others off).
    void accedi(int id, const QStringList &diritti) {
        // All six are cleared first, so a second call within one test can take a right away:
        // collegamentiAgliEditor signs user 2 in with GestioneTitolario and later with nothing.
        exec("UPDATE Utenti SET GestioneUtenti = 0, GestioneTipiDocumenti = 0, GestioneTipiCorrispondenza = "
             "0, "
             "GestioneSettori = 0, NuovoDisabilitato = 0, GestioneTitolario = 0 WHERE IDUtente = ?",
             {id});
        // A column name cannot be a bound parameter, so it is put into the statement as text; the
        // strings in diritti must therefore be column names of Utenti.
        for (const QString &d : diritti)
            exec(QString("UPDATE Utenti SET %1 = 1 WHERE IDUtente = ?").arg(d), {id});
        // The state is global to the process, so it is replaced whole to keep what an earlier test
        // left there from leaking into this one.
        Stato() = StatoProgramma();
        Stato().IDUtenteCorrente = id;
        Stato().CartellaDocumenti = world->file("docs");
        // Comes last because it fills PermessiUtente for this user from the database: called
        // before the updates above, it would miss the rights just set.
        archivi::LeggiPermessi(*db, id, Stato().PermessiUtente, nullptr);
    }
    // Every yes/no question of the bars answered Yes.
    static void siAlleDomande(dlg::Script &s) {
        // The handler captures nothing, so it stays valid after this function returns. For a box
        // with another icon it returns false and leaves the answer untouched.
        s.handler = [](const dlg::ShownBox &b, int *answer, QString *) {
            if (b.icon != dlg::Question)
                return false;
            *answer = dlg::Yes;
            return true;
        };
    }

private slots:
    void init() {
        ImpostaCartellaProgramma(lingua.path());
        world = new TestWorld;
        QDir().mkpath(world->file("docs"));
        db = new Connection;
        // A check that fails in init makes Qt Test skip the test function, so no test runs on a
        // half-made database.
        QVERIFY(CreaDatabaseDiProva(*db, world->file("VeltronaDB.sqlite")));
        // User 2 is the ordinary user of the tests, and passwordPropria relies on this password.
        // User 1 is already in the database just created; with 2 the highest number, the next new
        // user gets 3.
        exec("INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome, Password) VALUES (2, 'anna', 'Anna', "
             "'Bianchi', ?)",
             {HashPassword("segreta")});
    }
    void cleanup() {
        // The connection goes first, as its database file lies at a path given out by world.
        delete db;
        delete world;
    }

    // Qt Test calls this before the test of the same name without _data, then runs that test once
    // for each row. A row holds the rights to give, then what must show: users, document types,
    // correspondence types, and whether new records are allowed.
    void dirittiMostranoLeSezioni_data() {
        QTest::addColumn<QStringList>("diritti");
        QTest::addColumn<bool>("utenti");
        QTest::addColumn<bool>("documenti");
        QTest::addColumn<bool>("corrispondenza");
        QTest::addColumn<bool>("nuovo");
        QTest::newRow("none") << QStringList{} << false << false << false << true;
        QTest::newRow("users only") << QStringList{"GestioneUtenti"} << true << false << false << true;
        // NuovoDisabilitato works in reverse: having it turns new records off, so the last value
        // is false here and true in the rows without it.
        QTest::newRow("types, new disabled")
            << QStringList{"GestioneTipiDocumenti", "GestioneTipiCorrispondenza", "NuovoDisabilitato"}
            << false << true << true << false;
    }
    void dirittiMostranoLeSezioni() {
        QFETCH(QStringList, diritti);
        QFETCH(bool, utenti);
        QFETCH(bool, documenti);
        QFETCH(bool, corrispondenza);
        QFETCH(bool, nuovo);
        accedi(2, diritti);
        frmArchiviDiBase w(*db);
        w.Form_Activate();
        // The window is not shown, so isVisible would be false for every child. isHidden tells
        // whether the child itself was hidden, which is what the rights decide.
        QCOMPARE(!w.fraUtenti->isHidden(), utenti);
        QCOMPARE(w.fraUtenti->isEnabled(), utenti);
        // The own-password button is the counterpart of the users section: whoever cannot manage
        // users gets the button, and whoever can does not.
        QCOMPARE(!w.cmdPasswordUtente->isHidden(), !utenti);
        QCOMPARE(!w.fraTipoDocumento->isHidden(), documenti);
        // Follows the document types alone: in the "users only" row it shows although the users
        // section is open too.
        QCOMPARE(!w.fraNonAbilitato->isHidden(), !documenti);
        QCOMPARE(!w.fraTipoCorrispondenza->isHidden(), corrispondenza);
        // One open section is enough for the note; in the "none" row all three are false and it
        // must be hidden.
        QCOMPARE(!w.lblNotaObbligatori->isHidden(), utenti || documenti || corrispondenza);
        QCOMPARE(w.BarraNavigazioneDocumenti->NuovoEnabled(), nuovo);
        QCOMPARE(w.BarraNavigazioneDocumenti->DuplicaEnabled(), nuovo);
        QVERIFY(w.BarraNavigazioneUtenti->NuovoEnabled()); // the users bar is left alone
    }

    void collegamentiAgliEditor() {
        accedi(2, {"GestioneTitolario"});
        frmArchiviDiBase w(*db);
        w.Form_Activate();
        QVERIFY(!w.pctGestisciTitolario->isHidden());
        QCOMPARE(w.lblGestioneComuni->text(), QString("Gestione comuni"));
        QStringList aperte;
        // Stands in for the modal display: it notes the class of the dialog and returns at once,
        // so no dialog waits for input and the three clicks can follow one another.
        w.MostraModale = [&](QDialog &d) {
            aperte << d.metaObject()->className();
            return int(QDialog::Rejected);
        };
        w.lblGestioneTitolario->click();
        w.lblGestioneComuni->click();
        w.cmdPasswordUtente->click();
        QCOMPARE(aperte, (QStringList{"frmTitolario", "frmComuni", "frmPasswordUtente"}));
        // The rights change while the window is already open; activating it again must hide what
        // the first activation showed.
        accedi(2, {});
        w.Form_Activate();
        QVERIFY(w.pctGestisciTitolario->isHidden());
    }

    void nuovoUtenteConPasswordCifrata() {
        accedi(1, {"GestioneUtenti"});
        dlg::Script s;
        siAlleDomande(s);
        frmArchiviDiBase w(*db);
        w.Form_Activate();
        w.BarraNavigazioneUtenti->Addnew();
        // Users 1 and 2 exist, so the number proposed is 2 + 1 = 3.
        QCOMPARE(w.txtIDUtente->text(), QString("3"));
        w.txtNome->setText("Carlo");
        w.txtCognome->setText("D'Angelo");
        w.txtUserID->setText("carlo");
        w.BarraNavigazioneUtenti->Update();
        QVERIFY(s.texts().contains("0738")); // no password: refused
        // The refusal leaves the record being typed with its values, so just the password is added
        // before saving again.
        w.txtPassword->setText("Nuova.1");
        w.BarraNavigazioneUtenti->Update();
        QStringList avvisi; // every box but the bar's own questions
        for (const dlg::ShownBox &b : s.shown())
            if (b.icon != dlg::Question)
                avvisi << b.text;
        // Covers both saves: a single 0738 means the first was refused once and the second raised
        // no warning.
        QCOMPARE(avvisi, QStringList{"0738"});
        const QString hash = val("SELECT Password FROM Utenti WHERE IDUtente = 3").toString();
        // A password stored as typed would fail here; the next check shows that the hash really
        // belongs to "Nuova.1".
        QVERIFY(IsPasswordHash(hash));
        QVERIFY(VerificaHashPassword("Nuova.1", hash));
        // The apostrophe would end the text early in a statement put together with quotes, so this
        // checks that the name reaches the table intact.
        QCOMPARE(val("SELECT Cognome FROM Utenti WHERE IDUtente = 3").toString(), QString("D'Angelo"));
        // The test sets neither flag, so both come with the new record: 1 + 1 = 2 shows the two of
        // them on in one query.
        QCOMPARE(val("SELECT FormattazioneAutomatica + InvioEmailTramiteCDO FROM Utenti WHERE IDUtente = 3")
                     .toInt(),
                 2);
        QVERIFY(w.txtPassword->text().isEmpty());

        // Editing without typing a password keeps it; the box never shows it.
        w.BarraNavigazioneUtenti->Edit();
        QVERIFY(w.txtPassword->text().isEmpty());
        w.txtCognome->setText("Dangelo");
        w.BarraNavigazioneUtenti->Update();
        // The very same text must be there, so the empty box was neither hashed nor stored in
        // place of the password.
        QCOMPARE(val("SELECT Password FROM Utenti WHERE IDUtente = 3").toString(), hash);

        // A duplicate starts without a password and needs one.
        s.clear();
        // The boxes were cleared just before, otherwise the 0738 of the first refusal would
        // satisfy the check further down.
        w.BarraNavigazioneUtenti->MoveTo("3");
        w.BarraNavigazioneUtenti->button(vlt::rekalon::Pulsante::Duplica)->trigger();
        QVERIFY(w.txtPassword->text().isEmpty());
        w.txtUserID->setText("carlo2");
        w.BarraNavigazioneUtenti->Update();
        QVERIFY(s.texts().contains("0738"));
        w.BarraNavigazioneUtenti->Annulla();
    }

    void amministratoreProtetto() {
        // User 2 may manage users, so what is refused below depends on the row being that of user
        // 1 and not on a lacking right.
        accedi(2, {"GestioneUtenti"});
        dlg::Script s;
        siAlleDomande(s);
        frmArchiviDiBase w(*db);
        w.Form_Activate();
        w.BarraNavigazioneUtenti->MoveTo("1");
        w.BarraNavigazioneUtenti->Edit();
        for (QCheckBox *c : std::as_const(w.chkDiritti))
            QVERIFY(!c->isEnabled());
        QVERIFY(w.txtNome->isReadOnly());
        QVERIFY(!w.txtPassword->isEnabled()); // only the administrator changes it
        w.BarraNavigazioneUtenti->Annulla();
        w.BarraNavigazioneUtenti->Delete();
        QVERIFY(s.texts().contains("0722"));
        QCOMPARE(val("SELECT COUNT(*) FROM Utenti WHERE IDUtente = 1").toInt(), 1);
    }

    void dirittiPropriApplicatiSubito() {
        accedi(2, {"GestioneUtenti", "GestioneTipiDocumenti"});
        dlg::Script s;
        siAlleDomande(s);
        frmArchiviDiBase w(*db);
        w.Form_Activate();
        QVERIFY(!w.fraTipoDocumento->isHidden());
        // The signed-in user opens their own row, the case in which a save also changes what the
        // open window may show.
        w.BarraNavigazioneUtenti->MoveTo("2");
        w.BarraNavigazioneUtenti->Edit();
        w.chkGestioneUtenti->setChecked(false);
        w.BarraNavigazioneUtenti->Update();
        QVERIFY(s.texts().contains("RA11")); // nobody drops their own administration
        // The refused save left the edit open, so the right is put back and another one dropped
        // without calling Edit again.
        w.chkGestioneUtenti->setChecked(true);
        w.chkGestioneTipiDocumenti->setChecked(false);
        w.BarraNavigazioneUtenti->Update();
        QCOMPARE(w.BarraNavigazioneUtenti->State() == 5 || w.BarraNavigazioneUtenti->State() == 6, false);
        // Form_Activate is not called again: the save itself must hide the section and bring the
        // rights held in Stato() up to date.
        QVERIFY(w.fraTipoDocumento->isHidden());
        QVERIFY(!Stato().PermessiUtente.GestioneTipiDocumenti);
    }

    void dirittoRevocatoFermaIlSalvataggio() {
        accedi(2, {"GestioneTipiCorrispondenza"});
        dlg::Script s;
        siAlleDomande(s);
        frmArchiviDiBase w(*db);
        w.Form_Activate();
        w.BarraNavigazioneCorrispondenza->Addnew();
        w.txtDescrizioneCorrispondenza->setText("Telegramma");
        // Changes the row but not Stato(), which still holds the right. The save can be refused
        // just by looking at the database again.
        exec("UPDATE Utenti SET GestioneTipiCorrispondenza = 0 WHERE IDUtente = 2"); // taken away meanwhile
        w.BarraNavigazioneCorrispondenza->Update();
        QVERIFY(s.texts().contains("RA13"));
        QCOMPARE(val("SELECT COUNT(*) FROM TipiCorrispondenza WHERE Descrizione = 'Telegramma'").toInt(), 0);
        // The refusal also takes up the new rights: the section goes without the window being
        // activated again.
        QVERIFY(w.fraTipoCorrispondenza->isHidden());
    }

    void tipiNomiUniciEdEliminazione() {
        accedi(2, {"GestioneTipiCorrispondenza"});
        // The types are replaced by two known rows: 1 will be used by an entry, 2 will stay free.
        exec("DELETE FROM TipiCorrispondenza");
        exec("INSERT INTO TipiCorrispondenza VALUES (1, 'Lettera'), (2, 'Telegramma')");
        // An entry of a sector everyone sees: the refusal counts it.
        exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = 1 WHERE IDSettore = 1");
        exec("INSERT INTO Protocolli (IDProtocollo, IDTipoCorrispondenza, IDSettore) VALUES (1, 1, 1)");
        dlg::Script s;
        siAlleDomande(s);
        frmArchiviDiBase w(*db);
        w.Form_Activate();
        w.BarraNavigazioneCorrispondenza->MoveTo("2");
        w.BarraNavigazioneCorrispondenza->Edit();
        // Differs from type 1 just in its capitals, so the check for equal names must ignore case.
        w.txtDescrizioneCorrispondenza->setText("LETTERA");
        w.BarraNavigazioneCorrispondenza->Update();
        QVERIFY(s.texts().contains("04940495")); // renamed onto another type
        w.BarraNavigazioneCorrispondenza->Annulla();
        w.BarraNavigazioneCorrispondenza->MoveTo("1");
        w.BarraNavigazioneCorrispondenza->Delete();
        QVERIFY(s.texts().contains("RA01"));
        QCOMPARE(val("SELECT COUNT(*) FROM TipiCorrispondenza").toInt(), 2);
        // No entry uses type 2, so the same steps that were refused for type 1 now succeed and one
        // row remains.
        w.BarraNavigazioneCorrispondenza->MoveTo("2");
        w.BarraNavigazioneCorrispondenza->Delete();
        QCOMPARE(val("SELECT COUNT(*) FROM TipiCorrispondenza").toInt(), 1);
    }

    void modelloCopiatoSenzaSovrascrivere() {
        accedi(2, {"GestioneTipiDocumenti"});
        // A file of the same name is already in the documents folder, so a plain copy of the
        // template would land on it.
        QFile altro(world->file("docs/Modello.odt"));
        QVERIFY(altro.open(QIODevice::WriteOnly));
        altro.write("di un altro tipo");
        altro.close();
        const QString sorgente = world->write("altrove/Modello.odt", "nuovo");
        dlg::Script s;
        siAlleDomande(s);
        // Must be given before cmdSfogliaModello_Click runs: it is the path that the click then
        // puts into txtModello.
        s.text(sorgente);
        frmArchiviDiBase w(*db);
        w.Form_Activate();
        w.BarraNavigazioneDocumenti->Addnew();
        QVERIFY(w.cmdSfogliaModello->isEnabled());
        QVERIFY(w.txtModello->isReadOnly());
        w.txtDescrizioneDocumento->setText("Delibera");
        w.cmdSfogliaModello_Click();
        // Choosing a template just notes its source path; the path in the documents folder
        // replaces it when the record is saved.
        QCOMPARE(w.txtModello->text(), sorgente);
        w.BarraNavigazioneDocumenti->Update();
        QVERIFY(s.texts().contains("0719"));
        const QString modello =
            val("SELECT Modello FROM TipiDocumento WHERE Descrizione = 'Delibera'").toString();
        // Modello.odt is taken in docs, so the template is stored as "Modello (2).odt" and the row
        // points to that copy.
        QCOMPARE(modello, world->file("docs/Modello (2).odt"));
        QVERIFY(!w.cmdSfogliaModello->isEnabled());
        // Read back from the disk: the file that was there first must still hold its own words and
        // not "nuovo".
        QVERIFY(altro.open(QIODevice::ReadOnly));
        QCOMPARE(altro.readAll(), QByteArray("di un altro tipo"));
    }

    void stampaUtentiConTestiProtetti() {
        accedi(1, {"GestioneUtenti"});
        // Puts markup in a name, to see that it is printed as text and does not act as a tag in
        // the report.
        exec("UPDATE Utenti SET Nome = 'Anna <b>' WHERE IDUtente = 2");
        frmArchiviDiBase w(*db);
        QStringList unita;
        QString titolo;
        // Takes the place of the printing and pulls the units one by one until prossimaUnita
        // returns false, as the report is handed out piece by piece and not as a list.
        w.EseguiStampa = [&](const vlt::print::RichiestaReport &r) {
            titolo = r.chiaveTitolo;
            QString u;
            while (r.prossimaUnita(&u))
                unita << u;
        };
        w.pctStampaUtenti_Click();
        QCOMPARE(titolo, QString("0747"));
        QCOMPARE(unita.size(), 4); // title, headings, two users
        QVERIFY(unita.join("").contains("Anna &lt;b&gt;"));
        QVERIFY(!unita.join("").contains("Anna <b>"));
    }

    void stampaElencoContaLeRighe_data() {
        // The table name does double duty: it chooses which print method to call and is the table
        // whose rows are counted.
        QTest::addColumn<QString>("tabella");
        QTest::newRow("correspondence types") << "TipiCorrispondenza";
        QTest::newRow("document types") << "TipiDocumento";
        QTest::newRow("users") << "Utenti";
    }
    // "Stampa elenco": its count is the rows it prints, not its titles.
    void stampaElencoContaLeRighe() {
        QFETCH(QString, tabella);
        accedi(1, {"GestioneUtenti", "GestioneTipiDocumenti", "GestioneTipiCorrispondenza"});
        frmArchiviDiBase w(*db);
        vlt::print::RichiestaReport richiesta;
        int unita = 0;
        w.EseguiStampa = [&](const vlt::print::RichiestaReport &r) {
            // A copy is kept because r belongs to the call, while the totals are compared after
            // the print method has returned.
            richiesta = r;
            QString u;
            while (r.prossimaUnita(&u))
                ++unita;
        };
        if (tabella == "Utenti")
            w.pctStampaUtenti_Click();
        else if (tabella == "TipiDocumento")
            w.pctStampaTipoDocumenti_Click();
        else
            w.pctStampaTipoCorrispondenza_Click();
        const int righe = val("SELECT COUNT(*) FROM " + tabella).toInt();
        // With an empty table the comparisons below would be 0 against 0 and prove little.
        QVERIFY(righe > 0);
        QCOMPARE(richiesta.totaleUnita, righe);
        // For the users, four units come out, a title, the headings and two users; taking away the
        // two title units leaves 2, the rows of the table.
        QCOMPARE(unita - richiesta.unitaDiTitolo, righe);
    }

    void membriScrittiConIlSettore() {
        accedi(1, {"GestioneSettori"});
        const int settori = val("SELECT COUNT(*) FROM Settori").toInt();
        dlg::Script s;
        siAlleDomande(s);
        frmGestioneSettori w(*db);
        w.Form_Activate();
        // Finds the user by the number kept in the item's UserRole, not by position, so the order
        // of the list does not matter. A number that is not in the list changes nothing, without a
        // failure.
        auto spunta = [&](int idUtente, bool si) {
            for (int i = 0; i < w.lstvUtentiSettori->topLevelItemCount(); ++i) {
                QTreeWidgetItem *it = w.lstvUtentiSettori->topLevelItem(i);
                if (it->data(0, Qt::UserRole).toInt() == idUtente)
                    it->setCheckState(0, si ? Qt::Checked : Qt::Unchecked);
            }
        };
        w.BarraNavigazioneSettori->Addnew();
        // A new sector starts open to all users; the box must be cleared for the ticked members to
        // count.
        QVERIFY(w.chkGestitoDaTuttiGliUtenti->isChecked());
        w.txtSettore->setText("  Ragioneria  ");
        w.chkGestitoDaTuttiGliUtenti->setChecked(false);
        spunta(2, true);
        spunta(1, false); // the administrator stays a member
        w.BarraNavigazioneSettori->Annulla();
        // Members are ticked before the sector exists in the table, so cancelling must leave
        // neither a sector nor member rows behind.
        QCOMPARE(val("SELECT COUNT(*) FROM Settori").toInt(), settori);
        QCOMPARE(val("SELECT COUNT(*) FROM DettaglioSettoriUtenti").toInt(), 0);

        w.BarraNavigazioneSettori->Addnew();
        w.txtSettore->setText("  Ragioneria  ");
        w.chkGestitoDaTuttiGliUtenti->setChecked(false);
        spunta(2, true);
        spunta(1, false);
        w.BarraNavigazioneSettori->Update();
        QVERIFY2(s.unexpected() == 0, qPrintable(s.texts().join(" | ")));
        // The exact name finds the row although it was typed with spaces around it, so the save
        // trims it.
        const int id = val("SELECT IDSettore FROM Settori WHERE Settore = 'Ragioneria'").toInt();
        QVERIFY(id > 0);
        // User 1 was unticked and must be there all the same: members 1 and 2 make the count 2.
        QCOMPARE(val("SELECT COUNT(*) FROM DettaglioSettoriUtenti WHERE IDSettore = ? AND IDUtente IN (1, 2)",
                     {id})
                     .toInt(),
                 2);

        // Ticks while browsing change nothing.
        spunta(2, false);
        QCOMPARE(val("SELECT COUNT(*) FROM DettaglioSettoriUtenti WHERE IDSettore = ?", {id}).toInt(), 2);

        // An edit that drops a member and is cancelled keeps the members.
        w.BarraNavigazioneSettori->Edit();
        spunta(2, false);
        w.BarraNavigazioneSettori->Annulla();
        QCOMPARE(val("SELECT COUNT(*) FROM DettaglioSettoriUtenti WHERE IDSettore = ?", {id}).toInt(), 2);

        // A sector used by a case file is refused before its members go.
        exec("INSERT INTO Pratiche (IDPratica, IDSettore) VALUES (1, ?)", {id});
        s.clear();
        w.BarraNavigazioneSettori->Delete();
        QVERIFY(s.texts().contains("RA05"));
        QCOMPARE(val("SELECT COUNT(*) FROM DettaglioSettoriUtenti WHERE IDSettore = ?", {id}).toInt(), 2);
    }

    // A user ticked as a member whom another program deleted meanwhile: the
    // one box names the tick, in the program's words; nothing is stored and
    // the sector stays being typed.
    void membroEliminatoNelFrattempo_data() {
        QTest::addColumn<bool>("nuovo");
        QTest::newRow("new sector") << true;
        QTest::newRow("edited sector") << false;
    }
    void membroEliminatoNelFrattempo() {
        QFETCH(bool, nuovo);
        accedi(1, {"GestioneSettori"});
        // User 9 must exist before the window is built, so that the list has an item to tick; the
        // row is deleted further down.
        exec("INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome) VALUES (9, 'ugo', 'Ugo', 'Neri')");
        exec("INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (8, 'Tributi', 0)");
        exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (8, 1)");
        // The count of the whole table before the save, here the one member of sector 8; it must
        // be the same after the refusal.
        const int membri = val("SELECT COUNT(*) FROM DettaglioSettoriUtenti").toInt();
        dlg::Script s;
        siAlleDomande(s);
        frmGestioneSettori w(*db);
        w.Form_Activate();
        if (nuovo) {
            w.BarraNavigazioneSettori->Addnew();
            w.txtSettore->setText("Ragioneria");
            w.chkGestitoDaTuttiGliUtenti->setChecked(false);
        } else {
            w.BarraNavigazioneSettori->MoveTo("8");
            w.BarraNavigazioneSettori->Edit();
        }
        for (int i = 0; i < w.lstvUtentiSettori->topLevelItemCount(); ++i)
            if (w.lstvUtentiSettori->topLevelItem(i)->data(0, Qt::UserRole).toInt() == 9)
                w.lstvUtentiSettori->topLevelItem(i)->setCheckState(0, Qt::Checked);
        // The list still holds the ticked item while its row is gone, so the save meets a member
        // that no longer exists.
        exec("DELETE FROM Utenti WHERE IDUtente = 9");
        s.clear();
        w.BarraNavigazioneSettori->Update();
        QStringList avvisi;
        for (const dlg::ShownBox &b : s.shown())
            if (b.icon != dlg::Question)
                avvisi << b.text;
        QCOMPARE(avvisi.size(), 1);
        // Compares the text up to the [U] placeholder, where the message puts in a value. Without
        // a placeholder section returns the whole text, so the check works in both cases.
        QVERIFY2(avvisi.value(0).contains(LeggiStringaLingua("ST08").section("[U]", 0, 0)),
                 qPrintable(avvisi.value(0)));
        // The bar must stay in the state it was in, inserting or editing, so that the user can
        // correct the ticks and save again.
        QCOMPARE(w.BarraNavigazioneSettori->State(),
                 int(nuovo ? vlt::rekalon::Inserimento : vlt::rekalon::Modifica));
        QCOMPARE(val("SELECT COUNT(*) FROM DettaglioSettoriUtenti").toInt(), membri);
        // The sector and its members stand or fall together: a new sector must not remain when one
        // of its members cannot be written.
        QCOMPARE(val("SELECT COUNT(*) FROM Settori WHERE Settore = 'Ragioneria'").toInt(), 0);
        w.BarraNavigazioneSettori->Annulla();
    }

    void passwordPropria() {
        // No right is needed to change one's own password.
        accedi(2, {});
        dlg::Script s;
        frmPasswordUtente f(*db, 2);
        QVERIFY(f.txtPass->text().isEmpty() && f.txtPassAttuale->text().isEmpty());
        QCOMPARE(f.txtPass->echoMode(), QLineEdit::Password);
        f.txtPassAttuale->setText("sbagliata");
        f.txtPass->setText("Nuova.2");
        f.txtPass2->setText("Nuova.2");
        f.cmdSalva_Click();
        QVERIFY(s.texts().contains("RA14"));
        // 0 is the result of a dialog not yet finished, so the wrong current password did not
        // accept it.
        QCOMPARE(f.result(), 0);
        // Just the current password is corrected: the refusal leaves the two new ones in their
        // boxes, and the second attempt saves them.
        f.txtPassAttuale->setText("segreta");
        f.cmdSalva_Click();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QVERIFY(VerificaHashPassword("Nuova.2",
                                     val("SELECT Password FROM Utenti WHERE IDUtente = 2").toString()));
    }

    void comuniChiaveENomeRichiesto() {
        accedi(1, {});
        const int massimo = val("SELECT MAX(IDPaese) FROM Paesi").toInt();
        dlg::Script s;
        siAlleDomande(s);
        frmComuni f(*db);
        QVERIFY(!f.Errore());
        f.BarraNavigazioneComuni->Addnew();
        // The key proposed is one above the highest in the table, and the row is looked up by that
        // number after the save.
        QCOMPARE(f.txtCasellaInserimento[0]->text(), QString::number(massimo + 1));
        // Spaces alone count as no name. The refusal keeps the new record open, so the name is
        // then typed into the same record.
        f.txtCasellaInserimento[1]->setText("   ");
        f.BarraNavigazioneComuni->Update();
        QVERIFY(s.texts().contains("0532"));
        f.txtCasellaInserimento[1]->setText("Vallecupa");
        f.BarraNavigazioneComuni->Update();
        QCOMPARE(val("SELECT Paese FROM Paesi WHERE IDPaese = ?", {massimo + 1}).toString(),
                 QString("Vallecupa"));
    }

    // The towns' columns are headed by the boxes' captions, not by the
    // table's column names.
    void comuniIntestatiDalleDidascalie() {
        accedi(1, {});
        frmComuni f(*db);
        QAbstractItemModel *m = f.lstvComuni->lstv->model();
        QStringList titoli;
        for (int k = 0; k < m->columnCount(); ++k)
            titoli << m->headerData(k, Qt::Horizontal).toString();
        // Built with the same lookup the captions use, so the comparison does not depend on the
        // wording. Number and order of the columns must match as well.
        QStringList attesi;
        for (const char *chiave : {"0335", "0339", "0337", "CI08", "CI07", "CI06", "CI05"})
            attesi << LeggiStringaLingua(chiave);
        QCOMPARE(titoli, attesi);
    }

    void comuniSeguonoIDiritti() {
        accedi(2, {"NuovoDisabilitato"});
        // Form_Activate is not called here: this window applies the rights while it is being
        // built, so accedi must come first.
        frmComuni f(*db);
        QVERIFY(!f.BarraNavigazioneComuni->NuovoEnabled());
        QVERIFY(!f.BarraNavigazioneComuni->DuplicaEnabled());
        // NuovoDisabilitato stops new records and duplicates; existing ones can still be edited.
        QVERIFY(f.BarraNavigazioneComuni->ModificaEnabled());
    }
};

// Supplies main with the Qt application that widgets need and runs the private slots as tests. The
// moc file is included below because a class with Q_OBJECT is declared in this source and not in a
// header.
QTEST_MAIN(TstArchivesWindows)
#include "tst_archives_windows.moc"
