// The record bar as a host window drives it: states, the order of its events,
// vetoes, messages, buttons, the record box, combos across windows and
// sources removed from inside a handler.

#include "RecordBarHost.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaMethod>

using namespace host;
using vlt::dialogs::Script;
namespace dlg = vlt::dialogs;

class TstRecordBar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }

    // The fifteen events in their declared order.
    void fifteenEventsInOrder() {
        const QMetaObject &mo = Rekalon8_ML::staticMetaObject;
        QStringList names;
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
            if (mo.method(i).methodType() == QMetaMethod::Signal)
                names << QString::fromLatin1(mo.method(i).name());
        QCOMPARE(names, QStringList({"OnCurrent", "AfterCurrent", "AddnewEvent", "BeforeInsert",
                                     "AfterInsert", "BeforeUpdate", "AfterUpdate", "DeleteEvent",
                                     "BeforeDelConfirm", "AfterDelConfirm", "AfterDelete",
                                     "ValidateBeforeSave", "Clone", "AfterAnnulla", "ClickPrint"}));
    }

    // On the only row ("1 di 1") no move is offered; with more rows they
    // come back.
    void noMoveOnTheOnlyRow() {
        Script script;
        Host h;
        QVERIFY(h.openContatti({QStringLiteral("Nome = ?"), {QStringLiteral("Rossi")}}));
        QCOMPARE(h.bar.recordBox()->text(), QStringLiteral("1 di 1"));
        for (Pulsante p : {Pulsante::Primo, Pulsante::Precedente, Pulsante::Successivo, Pulsante::Ultimo})
            QVERIFY2(!h.bar.button(p)->isEnabled(), qPrintable(chiavePulsante(p)));
        QVERIFY(h.bar.button(Pulsante::Modifica)->isEnabled());
        h.bar.ImpostaCondizione({});
        QCOMPARE(h.bar.recordBox()->text(), QStringLiteral("3 di 3"));
        QVERIFY(h.bar.button(Pulsante::Primo)->isEnabled());
    }

    // Every state from 1 to 7, on a text key and on a numeric key.
    void everyState() {
        Script script;
        Host h;
        // One row: 4 while opening, 3 once shown.
        int stateWhileOpening = 0;
        auto c =
            connect(&h.bar, &Rekalon8_ML::OnCurrent, [&] { stateWhileOpening = h.bar.FonteDati()->State(); });
        QVERIFY(h.openContatti({QStringLiteral("Nome = ?"), {QStringLiteral("Rossi")}}));
        disconnect(c);
        QCOMPARE(stateWhileOpening, int(UnicoRecord));
        QCOMPARE(h.bar.State(), int(UltimoRecord));
        QCOMPARE(h.txtNome->text(), QStringLiteral("Rossi"));

        h.bar.ImpostaCondizione({QStringLiteral("Nome = ?"), {QStringLiteral("nessuno")}});
        QCOMPARE(h.bar.State(), int(NessunRecord));
        QCOMPARE(h.txtNome->text(), QString());
        QCOMPARE(h.bar.recordBox()->text(), QStringLiteral("0"));
        h.bar.ImpostaCondizione({});
        QCOMPARE(h.bar.State(), int(UltimoRecord));
        QCOMPARE(h.txtNome->text(), QStringLiteral("Rossi")); // ordered by Nome
        QCOMPARE(h.bar.recordBox()->text(), QStringLiteral("3 di 3"));

        h.click(Pulsante::Primo);
        QCOMPARE(h.bar.State(), int(PrimoRecord));
        QCOMPARE(h.txtNome->text(), QStringLiteral("Bianchi"));
        h.click(Pulsante::Successivo);
        QCOMPARE(h.bar.State(), int(Intermedio));
        QCOMPARE(h.txtNome->text(), QStringLiteral("D'Amico"));
        script.answer(dlg::Yes);
        h.click(Pulsante::Nuovo);
        QCOMPARE(h.bar.State(), int(Inserimento));
        QCOMPARE(h.txtNome->text(), QString());
        QVERIFY(!h.txtID->isReadOnly());
        h.click(Pulsante::Annulla);
        QCOMPARE(h.bar.State(), int(Intermedio));
        QCOMPARE(h.txtNome->text(), QStringLiteral("D'Amico"));
        h.click(Pulsante::Modifica);
        QCOMPARE(h.bar.State(), int(Modifica));
        QVERIFY(h.txtID->isReadOnly()); // the key stays as it is while editing
        QVERIFY(!h.txtNome->isReadOnly());
        QVERIFY(h.txtCategoriaNome->isReadOnly()); // a column of another table is never unlocked
        h.click(Pulsante::Annulla);
        QVERIFY(h.txtNome->isReadOnly());

        // The numeric key: positions and the last row.
        QVERIFY(h.openVoci());
        QCOMPARE(h.bar.State(), int(UltimoRecord));
        QCOMPARE(h.txtIDVoce->text(), QStringLiteral("5"));
        h.click(Pulsante::Precedente);
        QCOMPARE(h.bar.State(), int(Intermedio));
        QCOMPARE(h.txtTitolo->text(), QStringLiteral("Toner"));
        h.bar.MoveTo(QStringLiteral("1"));
        QCOMPARE(h.bar.State(), int(Intermedio)); // a move to a key is 3 or 7
        QCOMPARE(h.txtTitolo->text(), QStringLiteral("Carta"));
        QCOMPARE(script.unexpected(), 0);
    }

    // Events of save, delete, cancel and duplicate, in order.
    void eventOrder_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("new, then save")
            << "insert" << QStringList{"BeforeInsert", "Addnew",    "ValidateBeforeSave",
                                       "AfterInsert",  "OnCurrent", "AfterCurrent"};
        QTest::newRow("edit, then save")
            << "update" << QStringList{"OnCurrent",   "AfterCurrent", "BeforeUpdate", "ValidateBeforeSave",
                                       "AfterUpdate", "OnCurrent",    "AfterCurrent"};
        QTest::newRow("delete") << "delete" << QStringList{"Delete",    "BeforeDelConfirm", "AfterDelConfirm",
                                                           "OnCurrent", "AfterCurrent",     "AfterDelete"};
        QTest::newRow("cancel raises AfterAnnulla once")
            << "cancel" << QStringList{"OnCurrent",    "AfterCurrent", "BeforeUpdate",
                                       "AfterAnnulla", "OnCurrent",    "AfterCurrent"};
        // The copy's handler runs once, after the record is shown again.
        QTest::newRow("duplicate") << "clone"
                                   << QStringList{"BeforeInsert", "OnCurrent", "AfterCurrent", "Clone"};
    }
    void eventOrder() {
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        Script script;
        answerYes(script);
        Host h;
        QVERIFY(h.openVoci());
        int stateInAfter = 0;
        QString titleInAfter;
        connect(&h.bar, &Rekalon8_ML::AfterInsert, [&] {
            stateInAfter = h.bar.State();
            titleInAfter = h.txtTitolo->text();
        });
        h.events.clear();
        if (action == "insert") {
            h.click(Pulsante::Nuovo);
            h.txtIDVoce->setText("9");
            h.txtTitolo->setText("Graffette");
            h.click(Pulsante::Salva);
            QCOMPARE(stateInAfter, int(Inserimento));
            QCOMPARE(titleInAfter, QStringLiteral("Graffette"));
            QCOMPARE(h.bar.State(), int(UltimoRecord));
        } else if (action == "update") {
            h.click(Pulsante::Modifica);
            h.txtTitolo->setText("Cartelline");
            h.click(Pulsante::Salva);
            QCOMPARE(h.value("SELECT Titolo FROM Voci WHERE IDVoce = 5").toString(),
                     QStringLiteral("Cartelline"));
        } else if (action == "delete") {
            h.click(Pulsante::Elimina);
            QCOMPARE(h.txtIDVoce->text(), QStringLiteral("4")); // the previous row
            QCOMPARE(h.bar.State(), int(Intermedio));
        } else if (action == "cancel") {
            h.click(Pulsante::Modifica);
            h.txtTitolo->setText("scartato");
            h.click(Pulsante::Annulla);
            QCOMPARE(h.txtTitolo->text(), QStringLiteral("Cartelle"));
        } else if (action == "clone") {
            connect(&h.bar, &Rekalon8_ML::Clone, [&] { h.txtIDVoce->setText("77"); });
            h.click(Pulsante::Duplica);
            QCOMPARE(h.txtIDVoce->text(), QStringLiteral("77")); // the handler's change stays
            QCOMPARE(h.txtTitolo->text(), QStringLiteral("Cartelle"));
            QCOMPARE(h.bar.State(), int(Inserimento));
        }
        QCOMPARE(h.events, expected);
    }

    // A veto in each cancellable event stops the step that follows it.
    void veto_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("button");
        QTest::newRow("BeforeInsert on new") << "BeforeInsert" << int(Pulsante::Nuovo);
        QTest::newRow("BeforeInsert on duplicate") << "BeforeInsert" << int(Pulsante::Duplica);
        QTest::newRow("ValidateBeforeSave") << "ValidateBeforeSave" << int(Pulsante::Salva);
        QTest::newRow("BeforeDelConfirm") << "BeforeDelConfirm" << int(Pulsante::Elimina);
        QTest::newRow("ClickPrint") << "ClickPrint" << int(Pulsante::Stampa);
    }
    void veto() {
        QFETCH(QString, event);
        QFETCH(int, button);
        Script script;
        answerYes(script);
        Host h;
        QVERIFY(h.openVoci());
        const auto veto = [](bool *cancel) { *cancel = true; };
        const auto bystander = [](bool *) {}; // a second handler never clears the flag
        for (auto sig : {&Rekalon8_ML::BeforeInsert, &Rekalon8_ML::ValidateBeforeSave,
                         &Rekalon8_ML::BeforeDelConfirm, &Rekalon8_ML::ClickPrint}) {
            const QString name = QString::fromLatin1(QMetaMethod::fromSignal(sig).name());
            if (name == event)
                connect(&h.bar, sig, veto);
            connect(&h.bar, sig, bystander);
        }
        if (event == "ValidateBeforeSave") {
            h.click(Pulsante::Modifica);
            h.txtTitolo->setText("vietato");
        }
        const QStringList before = h.rows("Voci");
        const int state = h.bar.State();
        script.clear();
        h.click(Pulsante(button));
        QCOMPARE(h.bar.State(), state);
        QCOMPARE(h.rows("Voci"), before);
        QVERIFY(h.printed.isEmpty());
        if (event == "BeforeDelConfirm")
            QCOMPARE(script.shown().size(), 1); // the question came first
        else
            QVERIFY(script.shown().isEmpty());
    }

    // Printing renders the window holding the bound controls, after the question.
    void printsTheBoundWindow() {
        Script script;
        Host h;
        QVERIFY(h.openCategorie());
        script.answer(dlg::No);
        h.click(Pulsante::Stampa);
        QVERIFY(h.printed.isEmpty());
        script.answer(dlg::Yes);
        h.click(Pulsante::Stampa);
        QCOMPARE(h.printed, QList<QWidget *>{&h.frmCategorie});
        QCOMPARE(script.shown().at(0).text, testo("AG14"));
    }

    // Buttons follow the state and the permissions.
    void buttonTable_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("scroll");
        QTest::addColumn<bool>("nuovo");
        QTest::addColumn<QString>("enabled"); // the buttons on, by initial
        QTest::addColumn<int>("box");
        QTest::addColumn<bool>("boxLocked");
        // P Primo, R Precedente, S Successivo, U Ultimo, N Nuovo, M Modifica,
        // V Salva, E Elimina, A Annulla, D Duplica, T Stampa
        const int pos = int(TestoRecordBox::Posizione);
        QTest::newRow("1 empty") << 1 << true << true << "NT" << int(TestoRecordBox::Zero) << true;
        QTest::newRow("1 empty, no new") << 1 << true << false << "T" << int(TestoRecordBox::Zero) << true;
        QTest::newRow("2 first") << 2 << true << true << "SUNMEDT" << pos << false;
        QTest::newRow("2 first, no scrolling") << 2 << false << true << "NMEDT" << pos << true;
        QTest::newRow("3 last") << 3 << true << true << "PRNMEDT" << pos << false;
        QTest::newRow("4 only") << 4 << true << true << "NMEDT" << pos << false;
        QTest::newRow("5 new") << 5 << true << true << "VAT" << int(TestoRecordBox::Vuoto) << true;
        QTest::newRow("6 editing") << 6 << true << true << "VAT" << int(TestoRecordBox::Vuoto) << true;
        QTest::newRow("7 between") << 7 << true << true << "PRSUNMEDT" << pos << false;
        QTest::newRow("7 between, no new") << 7 << true << false << "PRSUMEDT" << pos << false;
    }
    void buttonTable() {
        QFETCH(int, state);
        QFETCH(bool, scroll);
        QFETCH(bool, nuovo);
        QFETCH(QString, enabled);
        QFETCH(int, box);
        QFETCH(bool, boxLocked);
        Permessi p;
        p.tastiScorrimento = scroll;
        p.nuovo = nuovo;
        const StatoPulsanti s = statoPulsanti(state, p);
        const QString initials = QStringLiteral("PRSUNMVEADT");
        QString on;
        for (int i = 0; i < NumeroPulsanti; ++i)
            if (s.enabled[size_t(i)])
                on += initials[i];
        QCOMPARE(on, enabled);
        QCOMPARE(int(s.box), box);
        QCOMPARE(s.boxLocked, boxLocked);
    }

    // The bar applies the table: consultation only, then editing.
    void permissionsOnTheBar() {
        Script script;
        Host h;
        QVERIFY(h.openVoci());
        h.bar.setConsultazioneEnabled(false);
        h.bar.AggiornaStatoPulsanti();
        QVERIFY(!h.bar.button(Pulsante::Modifica)->isEnabled());
        QVERIFY(!h.bar.button(Pulsante::Stampa)->isEnabled());
        QVERIFY(h.bar.button(Pulsante::Nuovo)->isEnabled());
        h.bar.setConsultazioneEnabled(true);
        QVERIFY(h.bar.ModificaEnabled() && h.bar.EliminaEnabled() && h.bar.DuplicaEnabled());
        h.bar.setBarEnabled(false);
        QVERIFY(!h.bar.toolbar()->isEnabled());
        QCOMPARE(h.bar.recordBox()->text(), QString());
        h.bar.SetFonteDatiAttiva(QStringLiteral("frmVoci"));
        QVERIFY(h.bar.toolbar()->isEnabled());
        QVERIFY(h.bar.button(Pulsante::Primo)->isEnabled());
        QVERIFY(!h.bar.button(Pulsante::Successivo)->isEnabled());
    }

    // Save checks: each stops the save with its message and keeps the edit.
    void validation_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: saved
        QTest::addColumn<QString>("stored");
        const QString tooLong = testo("AG16") + " Nome\r" + testo("AG17") + " 20 " + testo("AG18");
        const QString notNumber = testo("AG16") + " Importo\r" + testo("AG19");
        // Longer than the box now takes: stored so by an older program.
        QTest::newRow("stored text too long") << "txtNome" << QString(21, 'x') << tooLong << "";
        QTest::newRow("text as long as allowed") << "txtNome" << QString(20, 'x') << "" << QString(20, 'x');
        QTest::newRow("apostrophe kept") << "txtNome"
                                         << "D'Annunzio"
                                         << ""
                                         << "D'Annunzio";
        QTest::newRow("blanks kept around text") << "txtNome"
                                                 << " Verdi "
                                                 << ""
                                                 << " Verdi ";
        QTest::newRow("blanks only are NULL") << "txtNote"
                                              << "   "
                                              << ""
                                              << "<null>";
        QTest::newRow("not a number") << "txtImporto"
                                      << "dodici" << notNumber << "";
        QTest::newRow("decimal comma") << "txtImporto"
                                       << "12,5"
                                       << ""
                                       << "12.5";
        QTest::newRow("not a date") << "txtNascita"
                                    << "31/02/2024" << testo("AG23") + " Nascita"
                                    << "";
        QTest::newRow("date") << "txtNascita"
                              << "31/12/2024"
                              << ""
                              << "2024-12-31 00:00:00";
        QTest::newRow("date and time") << "txtNascita"
                                       << "05/03/2024 14:07:09"
                                       << ""
                                       << "2024-03-05 14:07:09";
        QTest::newRow("two-digit year") << "txtNascita"
                                        << "01/02/24"
                                        << ""
                                        << "2024-02-01 00:00:00";
        QTest::newRow("two-digit year, last century") << "txtNascita"
                                                      << "3/5/80"
                                                      << ""
                                                      << "1980-05-03 00:00:00";
        QTest::newRow("no leading zeros") << "txtNascita"
                                          << "1/2/2024"
                                          << ""
                                          << "2024-02-01 00:00:00";
        QTest::newRow("dotted date") << "txtNascita"
                                     << "14.12.2026"
                                     << ""
                                     << "2026-12-14 00:00:00";
        QTest::newRow("three-digit year") << "txtNascita"
                                          << "14/12/026" << testo("AG23") + " Nascita"
                                          << "";
        const QString control = testo("AG16") + " Nome\r" + testo("DE06");
        QTest::newRow("pasted NUL") << "txtNome" << QString("Ro") + QChar(0) + "ssi" << control << "";
        QTest::newRow("escape character")
            << "txtNome" << QString("Ro") + QChar(0x1b) + "ssi" << control << "";
        QTest::newRow("lines of a note") << "txtNote"
                                         << "uno\ndue"
                                         << ""
                                         << "uno\ndue";
    }
    // A refusal names the box by its caption, as the clerk reads it; a box
    // without one by its column.
    void refusalNamesTheCaption() {
        Script script;
        Host h;
        QVERIFY(h.openContatti());
        h.bar.MoveTo("C0000002");
        h.bar.Edit();
        auto *importo = h.frmContatti.findChild<QLineEdit *>("txtImporto");
        QVERIFY(importo);
        importo->setAccessibleName(QStringLiteral("Importo dovuto"));
        importo->setText(QStringLiteral("dodici"));
        h.bar.Update();
        QCOMPARE(script.texts(), QStringList{testo("AG16") + " Importo dovuto\r" + testo("AG19")});
        QCOMPARE(h.bar.State(), int(Modifica));
    }
    void validation() {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        Script script;
        Host h;
        QVERIFY(h.openContatti());
        h.bar.MoveTo("C0000002");
        if (box == "txtNome" && typed.size() > 20) {
            if (h.conn.dialect() == vlt::db::Dialect::PostgreSQL)
                QSKIP("the server never stores a text longer than its column");
            QVERIFY(h.conn.exec("UPDATE Contatti SET Nome = ? WHERE IDContatto = 'C0000002'", {typed}));
        }
        h.bar.Edit();
        QWidget *w = h.frmContatti.findChild<QWidget *>(box);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(typed);
        else
            static_cast<QPlainTextEdit *>(w)->setPlainText(typed);
        const QString column = w->property("Tag").toString();
        const QStringList before = h.rows("Contatti");
        h.bar.Update();
        if (message.isEmpty()) {
            QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join('\n')));
            QVERIFY(h.bar.State() == int(Intermedio) || h.bar.State() == int(UltimoRecord));
            const QVariant v =
                h.value(QStringLiteral("SELECT %1 FROM Contatti WHERE IDContatto = 'C0000002'").arg(column));
            QCOMPARE(v.isNull() ? QStringLiteral("<null>") : v.toString(), stored);
        } else {
            QCOMPARE(script.texts(), QStringList{message});
            QCOMPARE(h.bar.State(), int(Modifica));
            QCOMPARE(h.rows("Contatti"), before);
            QCOMPARE(w->property("Tag").toString(), column);
            QVERIFY(!qobject_cast<QLineEdit *>(w) || qobject_cast<QLineEdit *>(w)->text() == typed);
        }
    }

    // A text pasted or typed past its column stays whole in the box: the save
    // says which box is too long and keeps the edit, nothing cut and stored.
    // A longer text stored before shows whole too.
    void longTextsAreRefusedNotCut() {
        Script script;
        Host h;
        h.bar.setMessaggioConfermaNuovoDisabilitato(true);
        QVERIFY(h.openContatti());
        h.bar.MoveTo("C0000002");
        const QString before = h.txtNome->text();
        h.bar.Edit();
        h.txtNome->clear();
        QGuiApplication::clipboard()->setText(QString(21, 'k'));
        h.txtNome->paste();
        QCOMPARE(h.txtNome->text(), QString(21, 'k'));
        h.bar.Update();
        QCOMPARE(script.texts(),
                 QStringList{testo("AG16") + " Nome\r" + testo("AG17") + " 20 " + testo("AG18")});
        QCOMPARE(h.bar.State(), int(Modifica));
        QCOMPARE(h.value("SELECT Nome FROM Contatti WHERE IDContatto = 'C0000002'").toString(), before);
        h.bar.Annulla();
        // Only SQLite lets a longer text in.
        if (h.conn.dialect() == vlt::db::Dialect::SQLite) {
            QVERIFY(h.conn.exec("UPDATE Contatti SET Nome = ? WHERE IDContatto = 'C0000002'",
                                {QString(30, 'z')}));
            h.bar.MoveTo("C0000002");
            QCOMPARE(h.txtNome->text(), QString(30, 'z'));
        }
        script.clear();
        h.bar.Addnew();
        h.txtID->clear();
        QTest::keyClicks(h.txtID, "C00000099");
        QCOMPARE(h.txtID->text(), QStringLiteral("C00000099"));
        QCOMPARE(script.unexpected(), 0);
    }

    // A number that is not whole in a whole-number column is refused.
    void wholeNumbers() {
        Script script;
        Host h;
        QVERIFY(h.openVoci());
        h.bar.Edit();
        h.txtQuantita->setText("2,5");
        h.bar.Update();
        QCOMPARE(script.texts(), QStringList{testo("AG16") + " Quantita\r" + testo("AG19")});
        h.txtQuantita->setText("12");
        h.bar.Update();
        QCOMPARE(h.value("SELECT Quantita FROM Voci WHERE IDVoce = 5").toInt(), 12);
    }

    // Combos: one query fills entry and key; a saved choice stores the key.
    void comboKeys() {
        Script script;
        Host h;
        QVERIFY(h.openContatti());
        h.bar.MoveTo("C0000001");
        QCOMPARE(h.cboCategoria->currentText(), QStringLiteral("Clienti"));
        QCOMPARE(h.cboPaese->currentText(), QStringLiteral("Italia - IT"));
        QCOMPARE(h.txtCategoriaNome->text(), QStringLiteral("Clienti"));
        // Ordered by the shown column.
        QCOMPARE(h.cboCategoria->itemText(0), QStringLiteral("Clienti"));
        QCOMPARE(h.cboCategoria->itemText(1), QStringLiteral("Enti"));
        QCOMPARE(h.cboCategoria->itemData(1).toInt(), 3);
        h.bar.Edit();
        h.cboCategoria->setCurrentIndex(1);
        h.cboPaese->setCurrentIndex(h.cboPaese->findText("Francia - FR"));
        h.bar.SincronizzaTabelleCombo(h.cboCategoria);
        QCOMPARE(h.txtCategoriaNome->text(), QStringLiteral("Enti"));
        h.bar.Update();
        QCOMPARE(h.value("SELECT IDCategoria FROM Contatti WHERE IDContatto = 'C0000001'").toInt(), 3);
        QCOMPARE(h.value("SELECT Sigla FROM Contatti WHERE IDContatto = 'C0000001'").toString(),
                 QStringLiteral("FR"));
        // A value the list lacks selects nothing, and the host still hears AfterCurrent.
        const bool sqlite = h.conn.dialect() == vlt::db::Dialect::SQLite;
        QVERIFY(h.conn.exec(sqlite ? "PRAGMA foreign_keys = OFF" : "SET session_replication_role = replica"));
        QVERIFY(h.conn.exec("UPDATE Contatti SET IDCategoria = 99 WHERE IDContatto = 'C0000003'"));
        if (!sqlite)
            QVERIFY(h.conn.exec("SET session_replication_role = DEFAULT"));
        h.events.clear();
        h.bar.MoveTo("C0000003");
        QCOMPARE(h.events, QStringList({"OnCurrent", "AfterCurrent"}));
        QCOMPARE(h.cboCategoria->currentIndex(), -1);
        QCOMPARE(h.txtNome->text(), QStringLiteral("Bianchi"));
        QVERIFY(script.shown().isEmpty());
    }

    // A row added through one window's source shows up in the combos of both
    // registered windows; their choices stay.
    void combosInStepAcrossWindows() {
        Script script;
        answerYes(script);
        Host h;
        QVERIFY(h.openContatti());
        QVERIFY(h.openVoci());
        QVERIFY(h.openCategorie());
        h.bar.AddInLoadedFormsSet(&h.frmContatti);
        h.bar.AddInLoadedFormsSet(&h.frmVoci);
        h.bar.AddInLoadedFormsSet(&h.frmVoci); // a second time: kept once
        const QString contattoShown = h.cboCategoria->currentText();
        const QString voceShown = h.cboCategoriaVoce->currentText();
        QCOMPARE(h.cboCategoria->count(), 3);

        h.bar.SetFonteDatiAttiva("fraCategorie");
        h.bar.Addnew();
        h.txtIDCategoria->setText("4");
        h.txtDescrizione->setText("Associazioni");
        h.bar.Update();
        QCOMPARE(h.txtFuori->text(), QString()); // outside the frame: not bound
        h.bar.UpdateCombo();
        for (QComboBox *c : {h.cboCategoria, h.cboCategoriaVoce}) {
            QCOMPARE(c->count(), 4);
            QCOMPARE(c->itemText(0), QStringLiteral("Associazioni"));
            QCOMPARE(c->itemData(0).toInt(), 4);
        }
        QCOMPARE(h.cboCategoria->currentText(), contattoShown);
        QCOMPARE(h.cboCategoriaVoce->currentText(), voceShown);
        QVERIFY(h.cboPaese->count() == 2);                            // other lookup tables untouched
        QCOMPARE(h.bar.ContenitoreName(), QStringLiteral("frmVoci")); // the last one refilled stays active
    }

    // A handler may remove the source it is hearing from.
    void removeSourceInsideAfterCurrent() {
        Script script;
        Host h;
        QVERIFY(h.openVoci());
        bool removed = false;
        connect(&h.bar, &Rekalon8_ML::AfterCurrent, [&] {
            if (!removed)
                removed = h.bar.RemoveFonteDati("frmVoci");
        });
        h.click(Pulsante::Primo);
        QVERIFY(removed);
        QVERIFY(!h.bar.FonteDati());
        QVERIFY(!h.bar.fonte("frmVoci"));
        QCOMPARE(h.bar.State(), 0);
        h.bar.Addnew(); // nothing active: nothing happens
        QVERIFY(script.shown().isEmpty());
        QVERIFY(h.openVoci()); // and it can be added again
        QCOMPARE(h.bar.State(), int(UltimoRecord));
    }

    // Removing an editing source: Yes saves first and keeps the source when
    // the save fails; Cancel keeps it active.
    void removeWhileEditing() {
        Script script;
        Host h;
        QVERIFY(h.openVoci());
        QVERIFY(h.openContatti());
        h.bar.Edit();
        h.txtImporto->setText("dodici"); // not a number
        script.answer(dlg::Yes);
        QVERIFY(!h.bar.RemoveFonteDati("FRMCONTATTI"));
        QVERIFY(h.bar.fonte("frmContatti"));
        QCOMPARE(h.bar.State(), int(Modifica));
        QCOMPARE(h.txtImporto->text(), QStringLiteral("dodici"));
        script.answer(dlg::Cancel);
        QVERIFY(!h.bar.RemoveFonteDati("frmContatti"));
        QCOMPARE(h.bar.FonteDati(), h.bar.fonte("frmContatti"));
        h.txtNome->setText("Rossini");
        h.txtImporto->setText("12");
        script.answer(dlg::Yes);
        QVERIFY(h.bar.RemoveFonteDati("frmContatti"));
        QVERIFY(!h.bar.fonte("frmContatti"));
        QCOMPARE(h.value("SELECT Nome FROM Contatti WHERE IDContatto = 'C0000001'").toString(),
                 QStringLiteral("Rossini"));
        // A second source under the same key is refused.
        QVERIFY(h.openVoci());
        QVERIFY(script.shown().last().text.startsWith("Rekalon_AddFonteDati 457"));
    }

    // The record box reads the desktop's numbers and rounds halves to even.
    void recordBox_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // Titolo afterwards
        QTest::addColumn<bool>("warned");
        QTest::newRow("2") << "2"
                           << "Penne" << false;
        QTest::newRow("2,5 goes to 2") << "2,5"
                                       << "Penne" << false;
        QTest::newRow("3,5 goes to 4") << "3,5"
                                       << "Toner" << false;
        QTest::newRow("0 is the first") << "0"
                                        << "Carta" << false;
        QTest::newRow("past the end is the last") << "99"
                                                  << "Cartelle" << false;
        QTest::newRow("letters") << "tre"
                                 << "Cartelle" << true;
        QTest::newRow("the position text itself") << "5 di 5"
                                                  << "Cartelle" << true;
    }
    void recordBox() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, warned);
        Script script;
        Host h;
        QVERIFY(h.openVoci());
        h.bar.recordBox()->setText(typed);
        QTest::keyClick(h.bar.recordBox(), Qt::Key_Return);
        QCOMPARE(h.txtTitolo->text(), shown);
        QCOMPARE(script.texts(), warned ? QStringList{testo("AG07")} : QStringList{});
        QCOMPARE(h.bar.recordBox()->text(),
                 QStringLiteral("%1 di 5").arg(h.bar.FonteDati()->AbsolutePosition().toInt()));
    }

    // Screen readers hear the record box by what it holds, not as a bare number.
    void recordBoxHasAName() {
        Host h;
        QCOMPARE(h.bar.recordBox()->accessibleName(), testo("AG45"));
    }

    // The bar is worked from the keyboard: Tab reaches its buttons in the
    // order they read (disabled ones are passed over), Space and Enter press
    // them, and the button holding the focus shows it.
    void keyboardAlone() {
        Script script;
        Host h;
        QVERIFY(h.openContatti());
        h.bar.show();
        h.bar.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h.bar));
        auto widget = [&](Pulsante p) { return h.bar.toolbar()->widgetForAction(h.bar.button(p)); };
        // Last row: first, previous, the record box, new, modify, delete, duplicate, print.
        QList<QWidget *> expected = {widget(Pulsante::Primo),    widget(Pulsante::Precedente),
                                     h.bar.recordBox(),          widget(Pulsante::Nuovo),
                                     widget(Pulsante::Modifica), widget(Pulsante::Elimina),
                                     widget(Pulsante::Duplica),  widget(Pulsante::Stampa)};
        QCOMPARE(h.bar.State(), int(UltimoRecord));
        widget(Pulsante::Primo)->setFocus(Qt::TabFocusReason);
        QList<QWidget *> visited;
        for (int i = 0; i < expected.size(); ++i) {
            visited << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(visited, expected);
        QCOMPARE(QApplication::focusWidget(), widget(Pulsante::Primo)); // round to the first again

        // Space on "new", Enter on "cancel", the keypad's Enter on "modify".
        QWidget *nuovo = widget(Pulsante::Nuovo);
        nuovo->setFocus(Qt::TabFocusReason);
        script.answer(dlg::Yes);
        QTest::keyClick(nuovo, Qt::Key_Space);
        QCOMPARE(h.bar.State(), int(Inserimento));
        widget(Pulsante::Annulla)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget(Pulsante::Annulla), Qt::Key_Return);
        // Back on the last row: only the buttons that can act there.
        QCOMPARE(h.bar.State(), int(UltimoRecord));
        QWidget *modifica = widget(Pulsante::Modifica);
        const QImage resting = modifica->grab().toImage();
        nuovo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(nuovo, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), modifica);
        QVERIFY2(modifica->grab().toImage() != resting, "the focused button looks like the others");
        QTest::keyClick(modifica, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(h.bar.State(), int(Modifica));
        h.click(Pulsante::Annulla);
        QCOMPARE(script.unexpected(), 0);
    }

    // A move to an unknown key says so and stays.
    void moveToUnknownKey() {
        Script script;
        Host h;
        QVERIFY(h.openContatti());
        h.bar.MoveTo("C0000002");
        h.bar.MoveTo("C9999999");
        QCOMPARE(script.texts(), QStringList{testo("AG42") + " C9999999"});
        QCOMPARE(h.txtID->text(), QStringLiteral("C0000002"));
        QCOMPARE(h.bar.State(), int(Intermedio));
        h.click(Pulsante::Successivo); // the list still works
        QCOMPARE(h.txtID->text(), QStringLiteral("C0000001"));
    }

    // The message switches written before any source reach later ones.
    void messageSwitchesReachLaterSources() {
        Script script;
        Host h;
        h.bar.setMessaggioConfermaEliminaDisabilitato(true);
        h.bar.setMessaggioConfermaNuovoDisabilitato(true);
        QVERIFY(h.openVoci());
        h.bar.Delete();
        QVERIFY(script.shown().isEmpty());
        QCOMPARE(h.value("SELECT count(*) FROM Voci").toInt(), 4);
        h.bar.Addnew();
        QVERIFY(script.shown().isEmpty());
        QCOMPARE(h.bar.State(), int(Inserimento));
    }

    // Deleting the last row shows "no row" with the display's events and
    // empties the controls; new then cancel in the empty table ends in 7,
    // with nothing left to edit or delete.
    void deleteTheOnlyRow() {
        Script script;
        answerYes(script);
        Host h;
        QVERIFY(h.openContatti({QStringLiteral("IDContatto = ?"), {QStringLiteral("C0000002")}}));
        h.events.clear();
        QString nameAtAfterCurrent = "-";
        auto c = connect(&h.bar, &Rekalon8_ML::AfterCurrent, [&] { nameAtAfterCurrent = h.txtNome->text(); });
        h.bar.Delete();
        disconnect(c);
        QCOMPARE(h.events, QStringList({"Delete", "BeforeDelConfirm", "AfterDelConfirm", "OnCurrent",
                                        "AfterCurrent", "AfterDelete"}));
        QCOMPARE(nameAtAfterCurrent, QString());
        QCOMPARE(h.bar.State(), int(NessunRecord));
        QCOMPARE(h.txtNome->text(), QString());
        QCOMPARE(h.value("SELECT count(*) FROM Contatti").toInt(), 2);
        h.bar.Addnew();
        h.txtNome->setText("provvisorio");
        h.events.clear();
        h.bar.Annulla();
        QCOMPARE(h.events, QStringList({"AfterAnnulla", "OnCurrent", "AfterCurrent"}));
        // No row to go back to: nothing to move to, edit or delete.
        QCOMPARE(h.bar.State(), int(NessunRecord));
        QCOMPARE(h.txtNome->text(), QString());
        QVERIFY(h.txtNome->isReadOnly());
        const int shown = script.shown().size();
        h.events.clear();
        h.bar.Edit();
        h.bar.Delete();
        QCOMPARE(h.events, QStringList());
        QCOMPARE(h.bar.State(), int(NessunRecord));
        QCOMPARE(script.shown().size(), shown);
        QCOMPARE(h.value("SELECT count(*) FROM Contatti").toInt(), 2);
    }

    // A row another computer deleted first: the record box had moved to it
    // while the screen still showed the row before. Nothing is deleted here,
    // the user is told, and the list is read again.
    void deleteOfARowAlreadyGone() {
        Script script;
        answerYes(script);
        Host h;
        QVERIFY(h.openVoci());
        vlt::db::Connection other;
        QVERIFY(h.openOther(other));
        QVERIFY(other.exec("DELETE FROM Voci WHERE IDVoce = 3"));
        h.bar.recordBox()->setText("3");
        QTest::keyClick(h.bar.recordBox(), Qt::Key_Return);
        QCOMPARE(h.txtTitolo->text(), QStringLiteral("Cartelle")); // still the row before
        h.events.clear();
        script.clear();
        h.click(Pulsante::Elimina);
        QCOMPARE(script.texts(), QStringList({testo("AG12"), testo("TS04")}));
        QVERIFY(!h.events.contains("AfterDelConfirm"));
        QVERIFY(!h.events.contains("AfterDelete"));
        QCOMPARE(h.value("SELECT count(*) FROM Voci").toInt(), 4);
        QCOMPARE(h.bar.FonteDati()->RecordCount().toInt(), 4);
        QCOMPARE(h.txtTitolo->text(), QStringLiteral("Penne"));
        QCOMPARE(h.bar.recordBox()->text(), QStringLiteral("2 di 4"));
    }

    // Ordering by a control's column; by a lookup combo, by the shown text.
    void order() {
        Script script;
        Host h;
        QVERIFY(h.openVoci());
        h.bar.FonteDati()->Order(h.txtTitolo, false);
        QCOMPARE(h.bar.State(), int(PrimoRecord));
        QCOMPARE(h.txtTitolo->text(), QStringLiteral("Toner"));
        h.bar.FonteDati()->Order(h.cboCategoriaVoce, true);
        // No category sorts where the backend puts Null: first on SQLite, last on the server.
        const bool sqlite = h.conn.dialect() == vlt::db::Dialect::SQLite;
        QCOMPARE(h.txtTitolo->text(), sqlite ? QStringLiteral("Buste") : QStringLiteral("Carta"));
        h.bar.AggiornaStatoPulsanti();
        h.click(Pulsante::Successivo);
        const QString second = sqlite ? QStringLiteral("Carta") : QStringLiteral("Cartelle"); // Clienti
        QCOMPARE(h.txtTitolo->text(), second);
        h.txtTitolo->setProperty("Tag", QStringLiteral("Titolo; DROP TABLE Voci"));
        h.bar.FonteDati()->Order(h.txtTitolo, true);
        QCOMPARE(h.txtTitolo->text(), second);
        QCOMPARE(h.value("SELECT count(*) FROM Voci").toInt(), 5);
    }
};

QTEST_MAIN(TstRecordBar)
#include "tst_recordbar.moc"
