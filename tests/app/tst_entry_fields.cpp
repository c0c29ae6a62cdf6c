/*
 * Tests how the fields of the protocol entry panel behave under real focus and keys: colours,
 * Enter and Tab, the duplicate warning, the document template, the case file, dates, the log row
 * and the contact. The fixture sets the global state and the rows first, then mounts the panel,
 * replaces its duplicate dialog and text reading, connects the bar and shows the window, because
 * focus needs an active one. Much of the behaviour hangs on entering or leaving a box, so the
 * tests move the focus and then compare boxes, pickers and stored rows. The bar switches between
 * typing (Addnew, Edit) and browsing (after Update), and many rules hold in one mode only.
 */
#include "PannelloDiProva.h"
#include "app/common/CalendarioMese.h"
#include "app/common/DatePopup.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/register/collDestinatari.h"
#include "core/register/collUtenti.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <memory>

using vlt::rekalon::Rekalon8_ML;

namespace {

// The entry panel on a bar of its own, user 1; contact C1 "Rossi Mario"
// (e-mail and fax), case file 12 "Lavori", and a template for "Lettera".
struct Finestra : PannelloDiProva {
    // The keys of the stored entries the panel wanted to warn about, one for each time it called
    // the duplicate dialog.
    QList<int> duplicatiMostrati;

    explicit Finestra(int numeroPratiche = 1) {
        // The state is global and outlives a test, so both values are set for each window and
        // before the panel is mounted. The log stays off except in newEntryLog; the number of case
        // files decides the form of the case field.
        Stato().LogOperazioniAttivo = false;
        Stato().NumeroPratiche = numeroPratiche;
        ok = ok &&
             c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Indirizzo, Comune, Email, "
                    "NumeroFax, "
                    "IDCountry) VALUES ('C1', 'Rossi', 'Mario', 'Via Roma 1', 'Pisa', 'rossi@esempio.it', "
                    "'050 1', 1)") &&
             c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (12, 'Lavori')") &&
             c.exec("UPDATE TipiDocumento SET Modello = '/modelli/lettera.odt' WHERE IDTipoDocumento = 1");
        monta();
        // Records the key instead of opening a dialog. Returning true lets the entry go on:
        // duplicateOnEntering still saves its second entry after the warning.
        pannello->ImpostaDialogoDuplicato([this](int id) {
            duplicatiMostrati << id;
            return true;
        });
        // Replaces the reading of text by a function that does nothing.
        pannello->ImpostaLetturaTesto([](const QString &) {});
        collega();
        finestra.resize(900, 700);
        finestra.show();
        // A widget has the focus only in an active window. If the window never becomes active, ok
        // turns false and the test stops at its first check instead of failing at some later box.
        ok = ok && QTest::qWaitForWindowActive(&finestra);
    }
    // Boxes go by index. The ones used below: 0 fax, 3 protocol date, 10 notes, 11 subject, 12
    // document date, 13 name, 14 address, 15 contact key, 59 e-mail.
    QWidget *box(int i) const { return pannello->txtCasellaInserimento(i); }
    // A text not in the combo gives index -1, which leaves the combo with nothing selected rather
    // than reporting an error.
    void scegli(QComboBox *cmb, const QString &testo) { cmb->setCurrentIndex(cmb->findText(testo)); }
    // A new entry: type "Lettera", subject, contact C1, direction (0: none).
    void nuovo(const QString &oggetto, int verso = 1) {
        // The base call starts the entry with subject, contact and direction; the two types are
        // chosen after it, on the entry already open.
        PannelloDiProva::nuovo(oggetto, ContattoDiProva("C1", "Rossi Mario"), verso);
        scegli(pannello->cmbTipoCorrispondenza, "Posta ordinaria");
        scegli(pannello->cmbTipiDocumento, "Lettera");
    }
    // Gives w the focus as a click or Tab would.
    bool entra(QWidget *w) {
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        return w->hasFocus();
    }
    QColor sfondo(QWidget *w) const { return w->palette().color(QPalette::Base); }
    // A table name cannot be a bound parameter, so it is joined into the statement; callers pass
    // fixed names only.
    int conta(const char *tabella) { return c.scalar(QString("SELECT COUNT(*) FROM ") + tabella).toInt(); }
};

QString L(const char *k) {
    return LeggiStringaLingua(QString::fromLatin1(k));
}

} // namespace

class TstEntryFields : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }

    void focusColours_data() {
        QTest::addColumn<int>("modo"); // 0 browse, 1 new entry
        QTest::addColumn<bool>("attivo");
        QTest::newRow("browse") << 0 << false;
        QTest::newRow("new entry") << 1 << true;
    }
    // The box entered turns active with its text selected while the entry is
    // typed; in browse mode nothing changes on entering and leaving greys it.
    void focusColours() {
        QFETCH(int, modo);
        QFETCH(bool, attivo);
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        if (modo == 1) {
            f.nuovo("Richiesta");
        } else {
            // Browsing needs an entry to show, so one is typed and saved; the save ends the typing
            // mode.
            f.nuovo("Richiesta");
            f.bar->Update();
            QVERIFY(!f.pannello->InModifica());
        }
        // Taken before the box gets the focus, as browse mode must leave this very colour in
        // place.
        const QColor prima = f.sfondo(f.box(11));
        QVERIFY(f.entra(f.box(11)));
        auto *oggetto = static_cast<QLineEdit *>(f.box(11));
        QCOMPARE(f.sfondo(oggetto), attivo ? Stato().ColoreCampoAttivo : prima);
        QCOMPARE(oggetto->selectedText(), attivo ? QString("Richiesta") : QString());
        // Entering the address is what makes the subject box lose the focus; the colour compared
        // next is that of the box just left.
        QVERIFY(f.entra(f.box(14)));
        QCOMPARE(f.sfondo(oggetto),
                 attivo ? Stato().ColoreCampoModificabile : Stato().ColoreCampoConsultazione);
        // The case combo turns grey on leaving, the type combos white.
        QVERIFY(f.entra(f.pannello->cmbTipiDocumento));
        QVERIFY(f.entra(f.pannello->cmbPratica));
        QCOMPARE(f.sfondo(f.pannello->cmbTipiDocumento),
                 attivo ? Stato().ColoreCampoModificabile : Stato().ColoreCampoConsultazione);
        QVERIFY(f.entra(f.box(14)));
        // The combo for the case file turns grey in both modes, so no choice on attivo is made
        // here.
        QCOMPARE(f.sfondo(f.pannello->cmbPratica), Stato().ColoreCampoConsultazione);
    }

    void enterMovesOn_data() {
        QTest::addColumn<int>("casella");
        QTest::addColumn<QString>("prossimo"); // "" : the box keeps the focus
        QTest::newRow("subject to the sector") << 11 << "cmbSettori";
        QTest::newRow("address to the postcode") << 14 << "txtCasellaInserimento_4";
        // The notes box takes several lines, so Return belongs to its text and the focus stays.
        QTest::newRow("notes keep Enter for a new line") << 10 << "";
    }
    // Enter moves on as Tab does, in the order the fields are laid out.
    void enterMovesOn() {
        QFETCH(int, casella);
        QFETCH(QString, prossimo);
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.nuovo("Richiesta");
        QVERIFY(f.entra(f.box(casella)));
        QTest::keyClick(f.box(casella), Qt::Key_Return);
        // The widget is compared by object name, which for the numbered boxes ends in their index,
        // as in txtCasellaInserimento_4.
        QCOMPARE(QApplication::focusWidget()->objectName(),
                 prossimo.isEmpty() ? f.box(casella)->objectName() : prossimo);
    }

    void duplicateOnEntering_data() {
        QTest::addColumn<QString>("campo"); // notes box or case combo
        QTest::addColumn<QString>("oggetto");
        QTest::addColumn<int>("verso");
        QTest::addColumn<QString>("dataSalvata");
        QTest::addColumn<QString>("dataNuova");
        QTest::addColumn<int>("avvisi");
        // The stored entry has direction 1 and the new one 2, yet the warning comes: the direction
        // has to be filled in but need not be equal.
        QTest::newRow("same, other direction") << "note"
                                               << "Lavori" << 2 << ""
                                               << "" << 1;
        QTest::newRow("same document date") << "note"
                                            << "Lavori" << 1 << "03/02/2026"
                                            << "03/02/2026" << 1;
        // A stored date against an empty one counts as different, while two empty dates count as
        // equal, as the first row shows.
        QTest::newRow("other document date") << "note"
                                             << "Lavori" << 1 << "03/02/2026"
                                             << "" << 0;
        QTest::newRow("other subject") << "note"
                                       << "Altro" << 1 << ""
                                       << "" << 0;
        QTest::newRow("empty subject") << "note"
                                       << "" << 1 << ""
                                       << "" << 0;
        QTest::newRow("empty direction") << "note"
                                         << "Lavori" << 0 << ""
                                         << "" << 0;
        QTest::newRow("case combo") << "pratica"
                                    << "Lavori" << 1 << ""
                                    << "" << 1;
    }
    // Entering the notes box or the case combo of a new entry warns once of
    // a stored entry that looks the same; the save does not search again.
    void duplicateOnEntering() {
        QFETCH(QString, campo);
        QFETCH(QString, oggetto);
        QFETCH(int, verso);
        QFETCH(QString, dataSalvata);
        QFETCH(QString, dataNuova);
        QFETCH(int, avvisi);
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.nuovo("Lavori");
        f.pannello->impostaCasella(PannelloProtocollo::CasellaDataDocumento, dataSalvata);
        f.bar->Update();
        QCOMPARE(f.conta("Protocolli"), 1);
        // Starts the count afresh, so that only warnings for the second entry are measured.
        f.duplicatiMostrati.clear();
        f.nuovo(oggetto, verso);
        f.pannello->impostaCasella(PannelloProtocollo::CasellaDataDocumento, dataNuova);
        QWidget *w = campo == "note" ? f.box(10) : static_cast<QWidget *>(f.pannello->cmbPratica);
        QVERIFY(f.entra(w));
        QCOMPARE(f.duplicatiMostrati.size(), avvisi);
        // The key handed over is that of the stored entry, the first in the table, and not of the
        // one being typed.
        if (avvisi)
            QCOMPARE(f.duplicatiMostrati.first(), 1);
        // Leaves the field and enters it again: the number of warnings must not grow on the second
        // visit.
        QVERIFY(f.entra(f.box(14)));
        QVERIFY(f.entra(w));
        QCOMPARE(f.duplicatiMostrati.size(), avvisi);
        // Only rows with a warning go on to the save, which must store the second entry without
        // warning again.
        if (!avvisi)
            return;
        f.bar->Update();
        QCOMPARE(f.duplicatiMostrati.size(), 1);
        QCOMPARE(f.conta("Protocolli"), 2);
    }

    // Editing a stored entry: entering the notes copies the name into the
    // contact picker and searches nothing.
    void notesWhileEditing() {
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.nuovo("Lavori");
        f.bar->Update();
        f.bar->Edit();
        QVERIFY(f.pannello->InModifica());
        // Puts a different text in the picker, so that "Rossi Mario" afterwards can only have been
        // copied from the name box.
        f.pannello->miravexContatti->InsertInTextbox("x");
        QVERIFY(f.entra(f.box(10)));
        QCOMPARE(f.pannello->miravexContatti->GetText(), QString("Rossi Mario"));
        QVERIFY(f.duplicatiMostrati.isEmpty());
    }

    void documentTemplate_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("descrizione"); // the type renamed first ("" keeps it)
        QTest::addColumn<QString>("modello");
        QTest::newRow("with template") << "Lettera"
                                       << ""
                                       << "/modelli/lettera.odt";
        QTest::newRow("without template") << "Fattura"
                                          << ""
                                          << "";
        // The template is looked up from the type's name; the apostrophe would end a text literal
        // if the name were pasted into SQL unescaped.
        QTest::newRow("quote in the name") << "l'atto"
                                           << "l'atto"
                                           << "/modelli/lettera.odt";
    }
    // Leaving the document type while typing an entry fills the template and
    // shows its command; entering the combo empties it again.
    void documentTemplate() {
        QFETCH(QString, tipo);
        QFETCH(QString, descrizione);
        QFETCH(QString, modello);
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        // The combo was filled when the panel was mounted, so after the rename it has to be
        // refreshed before "l'atto" can be found in it.
        if (!descrizione.isEmpty()) {
            QVERIFY(f.c.exec("UPDATE TipiDocumento SET Descrizione = ? WHERE IDTipoDocumento = 1",
                             {descrizione}));
            f.bar->RefreshCombo("fraProtocolloCont", f.pannello->cmbTipiDocumento);
        }
        f.nuovo("Richiesta");
        f.scegli(f.pannello->cmbTipiDocumento, tipo);
        // Entering the combo empties the template and leaving it fills it in again, so the focus
        // goes in, out and in once more to see both halves.
        QVERIFY(f.entra(f.pannello->cmbTipiDocumento));
        QVERIFY(f.pannello->txtModello->text().isEmpty());
        QVERIFY(f.entra(f.box(11)));
        QCOMPARE(f.pannello->txtModello->text(), modello);
        QCOMPARE(f.pannello->cmdModello->isVisibleTo(f.pannello), !modello.isEmpty());
        QVERIFY(f.entra(f.pannello->cmbTipiDocumento));
        QVERIFY(f.pannello->txtModello->text().isEmpty());
        // Stored: browsing hides the command and never fills the template.
        QVERIFY(f.entra(f.box(11)));
        f.bar->Update();
        QVERIFY(!f.pannello->cmdModello->isVisibleTo(f.pannello));
        // The same way in and out as before, now while browsing: leaving the combo must not look
        // up a template.
        QVERIFY(f.entra(f.pannello->cmbTipiDocumento));
        QVERIFY(f.entra(f.box(11)));
        QVERIFY(f.pannello->txtModello->text().isEmpty());
    }

    void caseField_data() {
        // The two rows lie on either side of the limit: up to 100 case files a plain combo is
        // used, from 101 a type-ahead box.
        QTest::addColumn<int>("pratiche");
        QTest::newRow("combo (100 case files)") << 100;
        QTest::newRow("type-ahead (101 case files)") << 101;
    }
    // The case file chosen in either form is stored with the entry and shown
    // as "title - number" when browsing.
    void caseField() {
        QFETCH(int, pratiche);
        vlt::dialogs::Script script;
        // The number is only what the global state reports; the table holds case file 12 alone in
        // both rows.
        Finestra f(pratiche);
        QVERIFY(f.ok);
        const bool ricerca = pratiche > 100;
        QCOMPARE(f.pannello->PraticaConRicercaAttiva(), ricerca);
        f.nuovo("Richiesta");
        QCOMPARE(f.pannello->cmbPratica->isVisibleTo(f.pannello), !ricerca);
        QCOMPARE(f.pannello->miravexPratica->isVisibleTo(f.pannello), ricerca);
        if (ricerca) {
            // Text and signal are given by hand, which stands for a user's choice in the list: the
            // signal carries the key, and the panel then composes "Lavori - 12".
            f.pannello->miravexPratica->InsertInTextbox("Lavori");
            emit f.pannello->miravexPratica->SelectedElement("12");
            QCOMPARE(f.casella(PannelloProtocollo::CasellaTitoloPratica), QString("Lavori - 12"));
        } else {
            f.scegli(f.pannello->cmbPratica, "Lavori - 12");
        }
        QCOMPARE(f.pannello->IDPraticaCorrente(), QString("12"));
        f.bar->Update();
        QCOMPARE(f.c.scalar("SELECT IDPratica FROM Protocolli").toInt(), 12);
        // The type-ahead box is for typing an entry only; after the save it is hidden in both
        // forms, and with the type-ahead form a plain box shows the title.
        QVERIFY(!f.pannello->miravexPratica->isVisibleTo(f.pannello));
        if (ricerca) {
            QVERIFY(f.pannello->txtCasellaInserimento(66)->isVisibleTo(f.pannello));
            QCOMPARE(f.casella(PannelloProtocollo::CasellaTitoloPratica), QString("Lavori - 12"));
            // Clearing the picker while editing drops the case file.
            f.bar->Edit();
            // While editing, the picker holds the title alone, without the number that the
            // browsing box adds.
            QCOMPARE(f.pannello->miravexPratica->GetText(), QString("Lavori"));
            emit f.pannello->miravexPratica->DeselectElement();
            f.bar->Update();
            // Deselecting stores NULL, not 0 or an empty key, so the entry refers to no case file.
            QVERIFY(f.c.scalar("SELECT IDPratica FROM Protocolli").isNull());
        }
    }

    // A date box and its picker are one Tab stop, the box: Tab from it goes
    // on past the picker and changes no box (an empty one stays empty, a date
    // with its time keeps the time); a picker entered with the mouse is left
    // by one Tab, not walked through its day, month and year.
    void tabThroughDatePickers() {
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.nuovo("Richiesta");
        auto *documento = static_cast<QLineEdit *>(f.box(12));
        // Emptied first, because the point is that passing the box by Tab does not fill in a date.
        documento->clear();
        QVERIFY(f.entra(documento));
        QTest::keyClick(documento, Qt::Key_Tab);
        QVERIFY(!documento->hasFocus());
        QVERIFY(!f.pannello->dtpDataDocumento->hasFocus());
        QCOMPARE(documento->text(), QString());
        auto *protocollo = static_cast<QLineEdit *>(f.box(3));
        auto *picker = f.pannello->dtpDataProtocollo;
        // The box carries a time the picker does not show. If the picker wrote its date back on
        // the way, "09:30:00" would be lost.
        protocollo->setText("28/12/2023 09:30:00");
        QVERIFY(f.entra(protocollo));
        QTest::keyClick(protocollo, Qt::Key_Tab);
        // Remembers where Tab led from the box; Tab from the picker must lead to the same widget,
        // as both count as one stop.
        QWidget *dopo = QApplication::focusWidget();
        QVERIFY(dopo && dopo != protocollo && dopo != picker);
        QCOMPARE(protocollo->text(), QString("28/12/2023 09:30:00"));
        QCOMPARE(picker->date(), QDate(2023, 12, 28));
        picker->setFocus(Qt::MouseFocusReason);
        QVERIFY(picker->hasFocus());
        QTest::keyClick(picker, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dopo);
        QVERIFY(f.entra(picker));
        // Going backwards from the picker leads to its own box, not to the field before it.
        QTest::keyClick(picker, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), protocollo);
        QCOMPARE(protocollo->text(), QString("28/12/2023 09:30:00"));
        // Abandons the entry, so the test ends without an open one and stores nothing.
        f.bar->Annulla();
    }

    void calendarioDellaVoce_data() {
        QTest::addColumn<int>("casella");
        QTest::addColumn<int>("tasto");
        QTest::addColumn<bool>("dallaCasella"); // the keys pressed in the box, not in the picker
        QTest::newRow("document date, F4") << 12 << int(Qt::Key_F4) << false;
        QTest::newRow("protocol date, Alt+Down") << 3 << int(Qt::Key_Down) << false;
        // A key of 0 means that no key is pressed: the calendar is opened by a click on the
        // picker's arrow.
        QTest::newRow("document date, its arrow") << 12 << 0 << false;
        QTest::newRow("document date's box, F4") << 12 << int(Qt::Key_F4) << true;
        QTest::newRow("protocol date's box, Alt+Down") << 3 << int(Qt::Key_Down) << true;
    }
    // The entry's date pickers open the program's calendar, which a screen
    // reader finds by the box's name; the day picked there goes into the box.
    void calendarioDellaVoce() {
        QFETCH(int, casella);
        QFETCH(int, tasto);
        QFETCH(bool, dallaCasella);
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.nuovo("Richiesta");
        auto *picker = casella == 12 ? f.pannello->dtpDataDocumento : f.pannello->dtpDataProtocollo;
        // A known date to start from, which counts only as long as the box has none: on taking the
        // focus the picker adopts its box's date.
        picker->setDate(QDate(2026, 3, 10));
        auto *box = static_cast<QLineEdit *>(f.box(casella));
        if (dallaCasella)
            box->setText("04/05/2026"); // the calendar opens at the date the box shows
        QWidget *premuto = dallaCasella ? static_cast<QWidget *>(box) : picker;
        // The focus has to move before the expected day is worked out, since entering the picker
        // may change its date.
        QVERIFY(f.entra(premuto));
        // One day after the date the calendar opens at. From the box that is 04/05/2026, read as 4
        // May, so 5 May is expected.
        const QDate dopo =
            dallaCasella ? QDate(2026, 5, 5) : picker->date().addDays(1); // it took its box's date, if any
        QString titolo;
        // Opening the calendar blocks the call that opens it until it closes, so the keys for it
        // are queued beforehand and run inside its own event loop. Right moves one day on and
        // Return picks it. If no calendar is open, the title stays empty and the check below
        // fails.
        QTimer::singleShot(0, [&] {
            auto *p = qobject_cast<DatePopup *>(QApplication::activeModalWidget());
            if (!p)
                return;
            titolo = p->windowTitle();
            QTest::keyClick(p->calendar()->griglia(), Qt::Key_Right);
            QTest::keyClick(p->calendar()->griglia(), Qt::Key_Return);
        });
        // Four pixels from the right edge is where the arrow sits; a click further left would land
        // in the date text.
        if (tasto == 0)
            QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 4, picker->height() / 2));
        else
            QTest::keyClick(premuto, Qt::Key(tasto),
                            tasto == Qt::Key_Down ? Qt::AltModifier : Qt::NoModifier);
        // The title is the box's name, " - " and the calendar's own title, which must appear once
        // and not be added twice.
        QVERIFY2(titolo.endsWith(" - " + L("AC01")) && titolo.count(L("AC01")) == 1, qPrintable(titolo));
        QCOMPARE(picker->date(), dopo);
        QCOMPARE(LeggiDataTesto(box->text()), dopo);
        f.bar->Annulla();
    }

    void typedDateKept_data() {
        QTest::addColumn<int>("casella");
        QTest::addColumn<QString>("uscita"); // how the box is left
        const QList<QPair<const char *, int>> caselle = {{"document date", 12}, {"protocol date", 3}};
        // Two boxes and three ways of leaving give six rows, with names such as "protocol date,
        // enter".
        for (const auto &[nome, casella] : caselle)
            for (const char *uscita : {"tab", "enter", "mouse"})
                QTest::addRow("%s, %s", nome, uscita) << casella << QString(uscita);
    }
    // A date typed into a box survives leaving it, whichever way: the picker
    // beside it takes the box's date instead of writing its own back.
    void typedDateKept() {
        QFETCH(int, casella);
        QFETCH(QString, uscita);
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.nuovo("Richiesta");
        auto *box = static_cast<QLineEdit *>(f.box(casella));
        QVERIFY(f.entra(box));
        // Selecting all makes the typed date replace whatever the box held, instead of being added
        // to it.
        box->selectAll();
        QTest::keyClicks(box, "28/12/2023");
        if (uscita == "tab")
            QTest::keyClick(box, Qt::Key_Tab);
        else if (uscita == "enter")
            QTest::keyClick(box, Qt::Key_Return);
        else
            QTest::mouseClick(f.box(11), Qt::LeftButton);
        QApplication::processEvents();
        QVERIFY(!box->hasFocus());
        // The text is parsed before comparing, so the check is on the day and does not depend on
        // how the box writes it.
        QCOMPARE(LeggiDataTesto(box->text()), QDate(2023, 12, 28));
        // The picker beside it shows it, however the box was left.
        auto *picker = casella == 12 ? f.pannello->dtpDataDocumento : f.pannello->dtpDataProtocollo;
        QVERIFY(QApplication::focusWidget() != picker);
        QCOMPARE(picker->date(), QDate(2023, 12, 28));
        f.bar->Update();
        // A refused save would leave the entry open; the messages shown are then printed as the
        // reason.
        QVERIFY2(!f.pannello->InModifica(), qPrintable(script.texts().join(" | ")));
        const char *colonna = casella == 12 ? "DataDocumento" : "DataProtocollo";
        QCOMPARE(DataDaValore(f.c.scalar(QString("SELECT %1 FROM Protocolli").arg(colonna))),
                 QDate(2023, 12, 28));
    }

    void mistypedDateKept_data() {
        QTest::addColumn<int>("casella");
        QTest::addColumn<QStringList>("battute"); // typed in turn, each left by Tab
        QTest::addColumn<QString>("rifiuto");
        QTest::newRow("no such day") << 12 << QStringList{"31/02/2026"} << "1371";
        // The first text is a good date that the picker can take over, the second is not a date.
        // Neither "10/11/2026" may come back into the box nor be stored.
        QTest::newRow("letters over a date") << 12 << QStringList{"10/11/2026", "abc"} << "1371";
        QTest::newRow("protocol date") << 3 << QStringList{"32/13/2026"} << "1365";
    }
    // A date the picker cannot read stays as typed when the box is left, and
    // the save refuses it: neither today nor the date typed before is stored.
    void mistypedDateKept() {
        QFETCH(int, casella);
        QFETCH(QStringList, battute);
        QFETCH(QString, rifiuto);
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.nuovo("Richiesta");
        auto *box = static_cast<QLineEdit *>(f.box(casella));
        // Each text is left by Tab before the next is typed, so the picker has its chance to write
        // into the box every time.
        for (const QString &testo : battute) {
            QVERIFY(f.entra(box));
            box->selectAll();
            QTest::keyClicks(box, testo);
            QTest::keyClick(box, Qt::Key_Tab);
            QApplication::processEvents();
            QCOMPARE(box->text(), testo);
        }
        QCOMPARE(box->text(), battute.last());
        f.bar->Update();
        // The refused save leaves the entry open with the typed text in place, so the user can
        // correct it. Exactly one message is expected, the one for that date box.
        QVERIFY(f.pannello->InModifica());
        QCOMPARE(box->text(), battute.last());
        QCOMPARE(f.conta("Protocolli"), 0);
        QCOMPARE(script.texts(), QStringList{LeggiStringaLingua(rifiuto)});
    }

    void newEntryLog_data() {
        QTest::addColumn<bool>("logGuasto");
        QTest::newRow("log row stored with the entry") << false;
        QTest::newRow("failing log row stores nothing") << true;
    }
    // The new entry's log row is written in the entry's own transaction.
    void newEntryLog() {
        QFETCH(bool, logGuasto);
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        // Switched on only now, as the fixture turns it off, and off again after the save because
        // the state is global.
        Stato().LogOperazioniAttivo = true;
        // The trigger makes every insert into the log table fail, and with it the save that wrote
        // the log row.
        if (logGuasto)
            QVERIFY(f.c.exec("CREATE TRIGGER guasto BEFORE INSERT ON LogOperazioni "
                             "BEGIN SELECT RAISE(ABORT, 'log full'); END"));
        f.nuovo("Richiesta");
        f.bar->Update();
        Stato().LogOperazioniAttivo = false;
        QCOMPARE(f.conta("Protocolli"), logGuasto ? 0 : 1);
        // The issued number must go the same way as the entry: if it stayed behind after a failed
        // save, a number would be used up without an entry.
        QCOMPARE(f.conta("IssuedNumbers"), logGuasto ? 0 : 1);
        // After the failure the entry is still open for another attempt, and at least one message
        // has told the user.
        QCOMPARE(f.pannello->InModifica(), logGuasto);
        if (logGuasto) {
            QVERIFY(!script.shown().isEmpty());
            return;
        }
        const vlt::db::Recordset rs = f.c.query("SELECT IDProtocollo, Operazione FROM LogOperazioni");
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.row(0).value(0).toInt(), 1);
        QVERIFY(rs.row(0).value(1).toString().startsWith("admin:"));
    }

    void contactChosen_data() {
        QTest::addColumn<QString>("chiave");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("emailDaMessaggio");
        // A focus of -1 marks the row in which the contact is not found and a message is expected
        // instead of a move.
        QTest::addColumn<QStringList>("attese"); // boxes 15, 13, 59, 0
        QTest::addColumn<int>("focus");
        QTest::newRow("e-mail type") << "C1"
                                     << "Posta ordinaria" << false
                                     << QStringList{"C1", "Rossi Mario", "rossi@esempio.it", ""} << 59;
        // Contact C1 has its own address, but the one that came with a message wins; the row
        // before shows the contact's address replacing it.
        QTest::newRow("address from a message kept")
            << "C1"
            << "Posta ordinaria" << true << QStringList{"C1", "Rossi Mario", "da@messaggio.it", ""} << 59;
        QTest::newRow("fax type") << "C1"
                                  << "Fax" << false
                                  << QStringList{"C1", "Rossi Mario", "rossi@esempio.it", "050 1"} << 0;
        // No contact C9 exists: key and name stay empty, and the address set beforehand is left as
        // it was.
        QTest::newRow("unknown contact")
            << "C9"
            << "Posta ordinaria" << false << QStringList{"", "", "da@messaggio.it", ""} << -1;
    }
    void contactChosen() {
        QFETCH(QString, chiave);
        QFETCH(QString, tipo);
        QFETCH(bool, emailDaMessaggio);
        QFETCH(QStringList, attese);
        QFETCH(int, focus);
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.bar->Addnew();
        f.scegli(f.pannello->cmbTipoCorrispondenza, tipo);
        // Every row starts with this address in the box, so it can be seen whether the choice of a
        // contact replaces it.
        f.pannello->impostaCasella(PannelloProtocollo::CasellaEmail, "da@messaggio.it");
        f.pannello->EmailDaMessaggio = emailDaMessaggio;
        // Chosen while the contact box has the focus, as a user chooses.
        f.pannello->miravexContatti->TextBox()->setFocus();
        emit f.pannello->miravexContatti->SelectedElement(chiave);
        QCOMPARE((QStringList{f.casella(PannelloProtocollo::CasellaIDContatto),
                              f.casella(PannelloProtocollo::CasellaMittenteDestinatario),
                              f.casella(PannelloProtocollo::CasellaEmail),
                              f.casella(PannelloProtocollo::CasellaFax)}),
                 attese);
        QCOMPARE(script.shown().size(), focus < 0 ? 1 : 0);
        // The focus is polled for a while rather than checked at once, since it may move only
        // after the signal has returned. It goes to the fax box for the type "Fax" and to the
        // e-mail box otherwise.
        if (focus < 0)
            QCOMPARE(script.shown().first().text, L("1423"));
        else
            QTRY_VERIFY(f.box(focus)->hasFocus());
        // Emptying the picker drops the contact but keeps the address.
        if (focus >= 0) {
            emit f.pannello->miravexContatti->DeselectElement();
            // "Via Roma 1" came from the contact's row and stays, although the key and the name
            // are emptied.
            QCOMPARE((QStringList{f.casella(PannelloProtocollo::CasellaIDContatto),
                                  f.casella(PannelloProtocollo::CasellaMittenteDestinatario),
                                  f.casella(PannelloProtocollo::CasellaIndirizzo)}),
                     (QStringList{"", "", "Via Roma 1"}));
        }
    }

    // The contact command opens the contact card, never without a contact.
    void contactCommand() {
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        QStringList aperti;
        f.pannello->ImpostaSchedaContatto(
            [&](const QString &id, const QString &nome) { aperti << id + "|" + nome; });
        // No entry has been started, so there is no contact key and the card must not be opened.
        f.pannello->cmdAnagraficaCliente_Click();
        QVERIFY(aperti.isEmpty());
        f.nuovo("Richiesta");
        // The blanks around the name are passed on as they stand; the contact is identified by the
        // key C1.
        f.pannello->impostaCasella(PannelloProtocollo::CasellaMittenteDestinatario, " Rossi Mario ");
        f.pannello->cmdAnagraficaCliente_Click();
        QCOMPARE(aperti, QStringList{"C1| Rossi Mario "});
    }
};

// Builds the application object with its event loop, which the focus, the timers and the modal
// calendar above depend on, and then runs the private slots.
QTEST_MAIN(TstEntryFields)
#include "tst_entry_fields.moc"
