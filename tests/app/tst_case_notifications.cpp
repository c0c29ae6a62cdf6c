// Notifying users about a case file, through the real case, notifications
// and register sections of a main window: the notify command while a case is
// typed, edited or duplicated, the dialog's modes and texts, the detail
// window's plain text and its jump, the cases a user may see in the register,
// and the case list's order, days and refresh.

#include "ControlByName.h"
#include "DatabaseDelProgramma.h"
#include "app/cases/PannelloPratica.h"
#include "app/cases/frmPratiche.h"
#include "app/common/FinestraModale.h"
#include "app/common/PannelloDocumenti.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/notifications/frmDettagliNotifica.h"
#include "app/notifications/frmNotifiche.h"
#include "app/notifications/frmSegnalaAdUtente.h"
#include "app/register/PannelloFiltro.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/notifications/ImpostazioniUtente.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

namespace dlg = vlt::dialogs;

namespace {

// Case 8's title. As rich text it would show a bold X and load a picture, so finding these exact
// characters proves plain display. It also marks case 8 in the lists that must leave it out.
const QString kTitoloOstile = QStringLiteral("<b>X</b><img src=\"/tmp/immagine.png\">");

// Users 1 (administrator), 2 'mario' (member of sector 2), 3 'luca' (own
// entries only, no sector). Sector 1 managed by everyone, sector 2 not.
// Case 7 'Lavori' (sector 1), case 8 with a hostile title (sector 2), case 9
// closed after ten days (sector 1).
struct Mondo : DatabaseDelProgramma {
    // Owns the main window. It is built on the connection and reads Stato(), so the destructor
    // drops it before either goes away.
    std::unique_ptr<mdiFrmPrincipale> programma;
    mdiFrmPrincipale *principale = nullptr;

    // numeroPratiche only sets the count kept in Stato(); the database holds three cases whatever
    // it is. Passing 150 therefore gets the behaviour for many cases without creating them.
    explicit Mondo(int utente = 1, int numeroPratiche = 3) {
        // Each statement runs only if the ones before it succeeded, so a single false ok stands
        // for any failed step. The window is built even then, which is why a test checks m.ok
        // before anything else.
        ok = ok &&
             c.exec("INSERT INTO Utenti (IDUtente, UserID, VisualizzaSoloPropri) VALUES (2, 'mario', 0), "
                    "(3, 'luca', 1)") &&
             c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = 1 WHERE IDSettore = 1") &&
             c.exec("INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (2, "
                    "'Riservato', 0)") &&
             c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (2, 2)") &&
             c.exec(
                 "INSERT INTO Pratiche (IDPratica, Titolo, Descrizione, DataApertura, DataChiusura, Chiusa, "
                 "IDUtente, IDSettore) VALUES (7, 'Lavori', 'm', '2026-03-01 00:00:00', NULL, 0, 1, 1), "
                 "(8, ?, 'm', '2026-03-02 00:00:00', NULL, 0, 2, 2), "
                 "(9, 'Chiusa', 'm', '2026-03-01 00:00:00', '2026-03-11 00:00:00', 1, 1, 1)",
                 {kTitoloOstile});
        // Registers just the three sections these tests open, each made by its factory with the
        // main window as its host.
        RegistroSezioni r;
        r.Registra(kSezioneProtocollo, [](OspiteSezioni &m) { return new frmProtocollo(m); });
        r.Registra(kSezionePratiche, [](OspiteSezioni &m) { return new frmPratiche(m); });
        r.Registra(kSezioneNotifiche, [](OspiteSezioni &m) { return new frmNotifiche(m); });
        // Signed in before the main window loads its first section.
        Stato() = StatoProgramma();
        Stato().IDUtenteCorrente = utente;
        // Fits users 1 and 3: whatever id is not 1 is signed in under the name 'luca'.
        Stato().UserIDCorrente = utente == 1 ? QStringLiteral("admin") : QStringLiteral("luca");
        Stato().PermessiUtente = PermessiUtenteT();
        Stato().PermessiUtente.GestionePratiche = true;
        Stato().CartellaDocumenti = w.file(QStringLiteral("docs"));
        Stato().NumeroPratiche = numeroPratiche;
        programma = std::make_unique<mdiFrmPrincipale>(c, r);
        // Replaced by an empty function, so a test run makes no backup.
        programma->EseguiBackup = [](const QString &) {};
        principale = programma.get();
    }
    ~Mondo() {
        // The window goes first, while the state and the connection it uses are still there; the
        // base class, which holds the connection, is destroyed after this body. Stato() is global,
        // so it is put back for the next test.
        programma.reset();
        Stato() = StatoProgramma();
    }
    // Goes through the menu click, as a user would, so the section is loaded and current before it
    // is looked up. The result is null if the section is of another type.
    frmPratiche *pratiche() {
        principale->ClickSuMenuPratiche();
        return dynamic_cast<frmPratiche *>(principale->Sezione(kSezionePratiche));
    }
    // The case window showing the case (all cases for none).
    frmPratiche *pratiche(const QString &numero) {
        frmPratiche *w = pratiche();
        w->VaiAPratica(numero);
        return w;
    }
    frmNotifiche *notifiche() {
        principale->ClickSuMenu(PosizioneDaNomeSezione(kSezioneNotifiche));
        return dynamic_cast<frmNotifiche *>(principale->Sezione(kSezioneNotifiche));
    }
    // Counts the case's rows for whichever user, read or unread.
    int notifichePratica(int id) {
        return c.scalar("SELECT COUNT(*) FROM DettaglioPraticheUtenti WHERE IDPratica = ?", {id}).toInt();
    }
    // 'a' is the user notified and 'da' the one who notifies: notifica(1, 8, 1, 2) is row 1,
    // telling user 1 about case 8 on behalf of mario. The row is unread and sets neither priority
    // nor reminder. It goes straight into the table, so windows already open are not told.
    bool notifica(int id, int pratica, int a, int da) {
        return c.exec(
            "INSERT INTO DettaglioPraticheUtenti (IDDettaglio, IDPratica, IDUtente, IDUtenteSegnalante, "
            "Letto, DataOraSegnalazione) VALUES (?, ?, ?, ?, 0, '2026-03-05 10:00:00')",
            {id, pratica, a, da});
    }
};

// Replaces how modal windows are shown for the length of a case.
struct Modale {
    // Takes the current function before the constructor's body replaces it, and the destructor
    // puts it back. The handlers capture a test's locals by reference, so the replacement must not
    // outlive the scope it is declared in.
    std::function<int(QDialog &)> prima = MostraFinestraModale;
    explicit Modale(std::function<int(QDialog &)> f) { MostraFinestraModale = std::move(f); }
    ~Modale() { MostraFinestraModale = prima; }
};

// Finds a user's row by the user name in column 2; null when the dialog does not list that user.
QTreeWidgetItem *utente(frmSegnalaAdUtente &d, const QString &userID) {
    for (int i = 0; i < ctl<QTreeWidget>(d, "lstvUtenti")->topLevelItemCount(); ++i)
        if (ctl<QTreeWidget>(d, "lstvUtenti")->topLevelItem(i)->text(2) == userID)
            return ctl<QTreeWidget>(d, "lstvUtenti")->topLevelItem(i);
    return nullptr;
}

// The controls a user reaches with the keyboard, outside the control
// libraries' own parts, that have no name or share one.
QStringList senzaNomeUnico(QWidget *finestra, const QList<QWidget *> &escluse) {
    // Names are counted over the whole window before any control is judged, because the second
    // holder of a name may come later in the search.
    QMap<QString, int> nomi;
    QList<QWidget *> raggiunti;
    for (QWidget *w : finestra->findChildren<QWidget *>()) {
        // isVisibleTo asks whether the control would show if the window did, so this also works on
        // a window never put on screen. Controls on hidden parts are left out.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(finestra))
            continue;
        // An editable combo's box is the combo itself.
        if (qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        bool esclusa = false;
        // Leaves out an excluded widget and everything inside it; null entries are passed over, so
        // a lookup that found nothing excludes nothing.
        for (QWidget *e : escluse)
            esclusa = esclusa || (e && (e == w || e->isAncestorOf(w)));
        if (esclusa)
            continue;
        raggiunti << w;
        ++nomi[w->accessibleName()];
    }
    QStringList r;
    // Every holder of a shared name is reported, not just the second one. An entry reads 'class
    // parent/object=accessible name', so a failing check tells which control to look at; an empty
    // list means all is well.
    for (QWidget *w : raggiunti)
        if (w->accessibleName().isEmpty() || nomi.value(w->accessibleName()) > 1)
            r << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
                     (w->parentWidget() ? w->parentWidget()->objectName() : QString()) + QLatin1Char('/') +
                     w->objectName() + QLatin1Char('=') + w->accessibleName();
    return r;
}

// The combo's texts in the order shown.
QStringList voci(QComboBox *c) {
    QStringList r;
    for (int i = 0; i < c->count(); ++i)
        r << c->itemText(i);
    return r;
}

} // namespace

// Each test builds a Mondo of its own, so rows written by one do not reach the next. What does
// outlive a test is global, namely Stato() and MostraFinestraModale, and the destructors of Mondo
// and Modale restore it.
class TstCaseNotifications : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before each test function and each data row, so the program folder is set
    // before a Mondo builds its windows.
    void init() { ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share")); }
    void notifyWhileTyped_data();
    void notifyWhileTyped();
    void caseTextsOfTheDialog();
    void detailShowsPlainText();
    void jumpToACaseNotifiedLater();
    void registerListsOnlyVisibleCases();
    void registerTypeAheadOnlyVisibleCases();
    void listOrderAndDaysOpen();
    void deletedCaseLeavesTheList();
    void caseListsBoldButIconPlain();
    void reminderKeepsItsSeconds();
    void controlsNamedOnce();
};

// Only the stored case has a number while it is being edited; the new one and the duplicate get
// theirs at the save, so their notifications have to wait for it.
void TstCaseNotifications::notifyWhileTyped_data() {
    QTest::addColumn<QString>("come");
    QTest::addColumn<bool>("subito"); // a tick writes at once
    QTest::newRow("new case") << "nuova" << false;
    QTest::newRow("stored case edited") << "modifica" << true;
    QTest::newRow("duplicate of a case") << "duplica" << false;
}

// The command shows while the case is typed; the dialog collects the users
// of a case not yet stored, which its save notifies with their priority and
// reminder, and writes at once on a stored case.
void TstCaseNotifications::notifyWhileTyped() {
    QFETCH(QString, come);
    QFETCH(bool, subito);
    Mondo m;
    QVERIFY(m.ok);
    dlg::Script s;
    frmPratiche *w = m.pratiche(QStringLiteral("7"));
    QCOMPARE(ctl<PannelloPratica>(w, "fraPratica")->IDPraticaCorrente(), 7);
    // Case 7 has no notifications yet, so while it is merely browsed there is nothing to show and
    // the command is hidden.
    QVERIFY(!ctl<QPushButton>(w, "cmdSegnalaPratica")->isVisibleTo(w));
    vlt::rekalon::Rekalon8_ML *bar = ctl<vlt::rekalon::Rekalon8_ML>(w, "BarraNavigazionePratiche");
    if (come == QStringLiteral("nuova")) {
        // The answer is queued before the command that asks, because the box is answered while
        // Addnew() is still running.
        s.answer(dlg::Yes);
        bar->Addnew();
        ctl<PannelloPratica>(w, "fraPratica")
            ->casella(PannelloPratica::CasellaTitolo)
            ->setText(QStringLiteral("Nuova"));
    } else if (come == QStringLiteral("duplica")) {
        s.answer(dlg::Yes);
        bar->button(vlt::rekalon::Pulsante::Duplica)->trigger();
    } else {
        bar->Edit();
    }
    QVERIFY(ctl<QPushButton>(w, "cmdSegnalaPratica")->isVisibleTo(w));
    QCOMPARE(ctl<QPushButton>(w, "cmdSegnalaPratica")->text(), LeggiStringaLingua("1899"));
    // Stays -1 if the dialog never reaches the tick, which matches neither expected count.
    int righeAlSegno = -1;
    {
        // Runs in place of showing the dialog and plays the user: ticks mario, sets priority and
        // reminder, presses OK. The inner scope ends right after the click, which restores the
        // normal way of showing windows.
        Modale modale([&](QDialog &d) {
            auto &f = dynamic_cast<frmSegnalaAdUtente &>(d);
            // Without a visible user list the dialog is merely showing notifications; returning
            // here leaves righeAlSegno at -1, and the test fails on it.
            if (!ctl<QTreeWidget>(f, "lstvUtenti")->isVisibleTo(&f))
                return 0;
            utente(f, QStringLiteral("mario"))->setCheckState(0, Qt::Checked);
            // Counted between the tick and OK, the one moment that tells the two ways apart: 1 row
            // already on the stored case, 0 on a case not yet saved.
            righeAlSegno = m.c.scalar("SELECT COUNT(*) FROM DettaglioPraticheUtenti").toInt();
            ctl<QComboBox>(f, "cmbPriorita")->setCurrentIndex(2);
            // Day first: 05/06/2031 is the fifth of June and must be stored as 2031-06-05
            // 10:30:00.
            ctl<QLineEdit>(f, "txtDataAvviso")->setText(QStringLiteral("05/06/2031 10:30"));
            f.cmdOK_Click();
            return 1;
        });
        ctl<QPushButton>(w, "cmdSegnalaPratica")->click();
    }
    QCOMPARE(righeAlSegno, subito ? 1 : 0);
    // The save gives a new case its number and must then write the users collected by the dialog
    // under that number.
    bar->Update();
    QVERIFY(!ctl<PannelloPratica>(w, "fraPratica")->InModifica());
    const int id = ctl<PannelloPratica>(w, "fraPratica")->IDPraticaCorrente();
    // The highest number in Mondo is 9, so a new or duplicated case becomes 10; the edited one
    // stays 7.
    QCOMPARE(id, subito ? 7 : 10);
    QCOMPARE(m.c.scalar("SELECT COUNT(*) FROM DettaglioPraticheUtenti WHERE IDPratica = ? AND IDUtente = 2 "
                        "AND IDUtenteSegnalante = 1 AND Priorita = 2 AND DataAvviso = '2031-06-05 10:30:00'",
                        {id})
                 .toInt(),
             1);
    // The same count without conditions: it would exceed 1 if the tick and the save both wrote a
    // row, or if a duplicate's notification also landed on case 7.
    QCOMPARE(m.c.scalar("SELECT COUNT(*) FROM DettaglioPraticheUtenti").toInt(), 1);
    // Browsing a case with notifications: the command shows them.
    QVERIFY(ctl<QPushButton>(w, "cmdSegnalaPratica")->isVisibleTo(w));
    QCOMPARE(ctl<QPushButton>(w, "cmdSegnalaPratica")->text(), LeggiStringaLingua("1898"));
    QCOMPARE(s.unexpected(), 0);
}

// The case's own words; a user who sees only his own entries is not asked
// about it; a user outside the sector is, and No writes nothing.
void TstCaseNotifications::caseTextsOfTheDialog() {
    Mondo m;
    QVERIFY(m.ok);
    // With a notification on case 8 the command is there while browsing, so the first click opens
    // the dialog in its showing mode.
    QVERIFY(m.notifica(1, 8, 1, 2));
    dlg::Script s;
    frmPratiche *w = m.pratiche(QStringLiteral("8"));
    QCOMPARE(ctl<PannelloPratica>(w, "fraPratica")->IDPraticaCorrente(), 8);
    QString titolo, etichetta;
    bool spuntato = false;
    // Serves both openings below. The first, while browsing, has no user list and yields only the
    // texts; the second, while editing, also ticks luca. Each opening overwrites titolo and
    // etichetta, so they are compared before the next click.
    Modale modale([&](QDialog &d) {
        auto &f = dynamic_cast<frmSegnalaAdUtente &>(d);
        titolo = f.windowTitle();
        etichetta = ctl<QLabel>(f, "lblSegnalato")->text();
        if (ctl<QTreeWidget>(f, "lstvUtenti")->isVisibleTo(&f)) {
            QTreeWidgetItem *luca = utente(f, QStringLiteral("luca"));
            luca->setCheckState(0, Qt::Checked);
            // Read back after the question has been answered: No must have taken the tick away
            // again.
            spuntato = luca->checkState(0) == Qt::Checked;
        }
        return 1;
    });
    ctl<QPushButton>(w, "cmdSegnalaPratica")->click();
    QCOMPARE(titolo, LeggiStringaLingua("0674"));
    QCOMPARE(etichetta, LeggiStringaLingua("SU11"));
    ctl<vlt::rekalon::Rekalon8_ML>(w, "BarraNavigazionePratiche")->Edit();
    // Answers the question raised when luca is ticked in the second opening.
    s.answer(dlg::No);
    ctl<QPushButton>(w, "cmdSegnalaPratica")->click();
    QCOMPARE(titolo, LeggiStringaLingua("SU10"));
    // luca fits both descriptions: he sees only his own entries and is outside sector 2. This one
    // text, over both openings, shows that the sector question is asked and the other is not.
    QCOMPARE(s.texts(),
             QStringList({LeggiStringaLingua("0679") + QStringLiteral("\r\n") + LeggiStringaLingua("0680")}));
    QVERIFY(!spuntato);
    // Still the one row inserted at the start; the refused tick added none.
    QCOMPARE(m.notifichePratica(8), 1);
    QCOMPARE(s.unexpected(), 0);
    // Gives up the edit before the window is destroyed, with the Yes queued for the question this
    // raises.
    s.answer(dlg::Yes);
    ctl<vlt::rekalon::Rekalon8_ML>(w, "BarraNavigazionePratiche")->Annulla();
}

// What the sender typed shows as typed: no bold, no picture from the disk.
void TstCaseNotifications::detailShowsPlainText() {
    Mondo m;
    QVERIFY(m.ok);
    QVERIFY(m.notifica(1, 8, 1, 2));
    frmDettagliPraticaNotificata d(m.c, 1);
    d.VisualizzaDettagliPratica(8, QString());
    QCOMPARE(ctl<QLabel>(d, "lblTitolo")->text(), kTitoloOstile);
    QCOMPARE(ctl<QLabel>(d, "lblTitolo")->textFormat(), Qt::PlainText);
    // A tooltip has no text format to set, and Qt renders it as rich text when it looks like
    // markup. The title must therefore be escaped in it, so that the reader sees the tags as
    // characters.
    QVERIFY(!ctl<QLabel>(d, "lblTitolo")->toolTip().contains(QStringLiteral("<img")));
    QVERIFY(ctl<QLabel>(d, "lblTitolo")->toolTip().contains(QStringLiteral("&lt;b&gt;X&lt;/b&gt;")));
    // The title may be repeated in other labels; wherever it is, the label must not be left to
    // guess the format.
    for (QLabel *l : d.findChildren<QLabel *>())
        if (l->text() == kTitoloOstile)
            QCOMPARE(l->textFormat(), Qt::PlainText);
}

// A case notified to the user after the case window opened: the detail's
// jump shows it, alone in the list, with no box.
void TstCaseNotifications::jumpToACaseNotifiedLater() {
    // User 3 is in no sector, so case 8, in sector 2 and opened by mario, becomes visible to him
    // only through a notification.
    Mondo m(3);
    QVERIFY(m.ok);
    dlg::Script s;
    frmPratiche *w = m.pratiche();
    QVERIFY(ctl<PannelloPratica>(w, "fraPratica")->IDPraticaCorrente() != 8);
    // Written after the case window has loaded its list, so that list cannot contain case 8 and
    // the jump has to load it anew.
    QVERIFY(m.notifica(1, 8, 3, 2));
    frmNotifiche *n = m.notifiche();
    // Stands in for showing the detail window: presses its jump button as the user would.
    n->MostraDettaglio = [](QDialog &d) {
        ctl(d, "cmdVai")->click();
        return 1;
    };
    n->ApriDettaglio(TipoNotifica::Pratica, 1, 8, QString());
    // The jump must reuse the case window opened earlier, not make another. The cast is there
    // because QCOMPARE wants both sides of one type.
    QCOMPARE(m.principale->Sezione(kSezionePratiche), static_cast<FinestraSezione *>(w));
    QCOMPARE(ctl<vlt::sorvane::Sorvane8_ML>(w, "sorvanePratiche")->RecordCount(), 1);
    QCOMPARE(ctl<PannelloPratica>(w, "fraPratica")->IDPraticaCorrente(), 8);
    QCOMPARE(ctl<PannelloPratica>(w, "fraPratica")->TitoloCorrente(), kTitoloOstile);
    // Not even an answered box is allowed, hence shown() and not the count of unexpected ones.
    QCOMPARE(s.shown().size(), 0);
}

// The register offers, by combo and filter, only the cases the user may see.
void TstCaseNotifications::registerListsOnlyVisibleCases() {
    Mondo m(3);
    QVERIFY(m.ok);
    dlg::Script s;
    m.principale->ClickSuMenuProtocollo();
    auto *r = dynamic_cast<frmProtocollo *>(m.principale->Sezione(kSezioneProtocollo));
    QVERIFY(r);
    // The entry form's combo lists a case as 'title - number' and the filter's by title alone.
    // That is why the hostile title is searched for inside each item here, but compared as a whole
    // item in the filter.
    const QStringList combo = voci(r->fraProtocolloCont()->cmbPratica);
    QVERIFY2(combo.contains(QStringLiteral("Lavori - 7")), qPrintable(combo.join(QLatin1Char('|'))));
    for (const QString &v : combo)
        QVERIFY2(!v.contains(QStringLiteral("<b>X")), qPrintable(v));
    // Filled explicitly, so the check reads the cases as they are now.
    r->filtro()->CaricaComboPratiche();
    const QStringList filtro = voci(r->filtro()->cmbFiltroPratica);
    QVERIFY(filtro.contains(QStringLiteral("Lavori")));
    QVERIFY(!filtro.contains(kTitoloOstile));
    QCOMPARE(s.unexpected(), 0);
}

// With many cases the register picks one by type-ahead: the same cases.
void TstCaseNotifications::registerTypeAheadOnlyVisibleCases() {
    // A count of 150 makes the register switch from the combo to type-ahead, though only the three
    // cases are stored. The check on PraticaConRicercaAttiva() makes sure the switch took place.
    Mondo m(3, 150);
    QVERIFY(m.ok);
    dlg::Script s;
    m.principale->ClickSuMenuProtocollo();
    auto *r = dynamic_cast<frmProtocollo *>(m.principale->Sezione(kSezioneProtocollo));
    PannelloProtocollo *p = r->fraProtocolloCont();
    QVERIFY(p->PraticaConRicercaAttiva());
    // Empties the box, types the text key by key so that the search runs as for a user, and counts
    // the rows offered. No list, or a closed one, counts as 0; rows left over from an earlier
    // search are thus not counted.
    auto trovate = [&](const QString &testo) {
        p->miravexPratica->InsertInTextbox(QString());
        QTest::keyClicks(p->miravexPratica->TextBox(), testo);
        QTreeWidget *l = p->miravexPratica->ListView();
        return l && p->miravexPratica->ElencoAperto() ? l->topLevelItemCount() : 0;
    };
    // 'Lav' finds case 7 alone. '<b>' begins the title of case 8, so a search over all cases would
    // find one row; for luca it must find none.
    QCOMPARE(trovate(QStringLiteral("Lav")), 1);
    // Nothing found: the box offers a new case, which the script declines.
    QCOMPARE(trovate(QStringLiteral("<b>")), 0);
}

void TstCaseNotifications::listOrderAndDaysOpen() {
    Mondo m;
    QVERIFY(m.ok);
    frmPratiche *w = m.pratiche(QString()); // every case
    // The model is fetched once and read after both refreshes below, so the test relies on the
    // list refilling this same model.
    QAbstractItemModel *lista = ctl<vlt::sorvane::Sorvane8_ML>(w, "sorvanePratiche")->ListView()->model();
    // The case number travels as the tag of a row's first cell, and column 7 holds the days open
    // as a value, so neither check depends on displayed text.
    auto chiave = [&](int riga) { return lista->index(riga, 0).data(vlt::sorvane::TagRole).toInt(); };
    auto giorni = [&](int riga) { return lista->index(riga, 7).data(vlt::sorvane::ValueRole).toInt(); };
    // The option is changed in memory and takes effect at the next VisualizzaPratiche(), which has
    // to be called each time.
    m.principale->OpzioniUtente().OrdinamentoPraticheCrescente = false;
    w->VisualizzaPratiche();
    QCOMPARE(ctl<vlt::sorvane::Sorvane8_ML>(w, "sorvanePratiche")->RecordCount(), 3);
    // The order goes by number, not by opening date: case 8 was opened a day after the others and
    // would come first by date. Descending gives 9, 8, 7.
    QCOMPARE(chiave(0), 9);
    QCOMPARE(chiave(2), 7);
    // A closed case counts from opening to closing, 1 to 11 March being 10 days; an open one, like
    // case 7 below, counts up to today.
    QCOMPARE(giorni(0), 10);
    QCOMPARE(giorni(2), int(QDate(2026, 3, 1).daysTo(QDate::currentDate())));
    m.principale->OpzioniUtente().OrdinamentoPraticheCrescente = true;
    w->VisualizzaPratiche();
    QCOMPARE(chiave(0), 7);
    QCOMPARE(chiave(2), 9);
}

void TstCaseNotifications::deletedCaseLeavesTheList() {
    Mondo m;
    QVERIFY(m.ok);
    dlg::Script s;
    frmPratiche *w = m.pratiche(QString());
    // Moves by case number, so the deletion below acts on case 9 and not on whichever case the
    // window opened with.
    ctl<vlt::rekalon::Rekalon8_ML>(w, "BarraNavigazionePratiche")->MoveTo(QStringLiteral("9"));
    QCOMPARE(ctl<PannelloPratica>(w, "fraPratica")->IDPraticaCorrente(), 9);
    s.answer(dlg::Yes);
    ctl<vlt::rekalon::Rekalon8_ML>(w, "BarraNavigazionePratiche")->Delete();
    // No matching row gives an invalid value, which proves the case is gone from the table and not
    // just from the list.
    QVERIFY(!m.c.scalar("SELECT IDPratica FROM Pratiche WHERE IDPratica = 9").isValid());
    QCOMPARE(ctl<vlt::sorvane::Sorvane8_ML>(w, "sorvanePratiche")->RecordCount(), 2);
    QAbstractItemModel *lista = ctl<vlt::sorvane::Sorvane8_ML>(w, "sorvanePratiche")->ListView()->model();
    // The right count is not enough, since another row could have been dropped; case 9 itself must
    // be absent.
    for (int r = 0; r < lista->rowCount(); ++r)
        QVERIFY(lista->index(r, 0).data(vlt::sorvane::TagRole).toInt() != 9);
}

// Unread case notifications: bold but for the number and the icon.
void TstCaseNotifications::caseListsBoldButIconPlain() {
    Mondo m;
    QVERIFY(m.ok);
    QVERIFY(m.notifica(1, 7, 1, 2));
    frmNotifiche *n = m.notifiche();
    n->MostraNotificheNonLette();
    QTableView *t = ctl<vlt::sorvane::Sorvane8_ML>(n, "sorvanePraticheNotificate")->ListView();
    QVERIFY(t);
    // Boldness is decided by the list's delegate, so it is asked cell by cell and nothing has to
    // be painted.
    auto *g = dynamic_cast<NotificheInGrassetto *>(t->itemDelegate());
    QVERIFY(g);
    QAbstractItemModel *lista = t->model();
    // The icon, then the hidden priority order.
    const int icona = lista->columnCount() - 2;
    // Pins the layout: eleven columns, with the icon at 9 and the hidden order at 10. A column
    // added or removed shows up here before it shifts the checks below.
    QCOMPARE(icona, 9);
    QVERIFY(g->grassetto(lista->index(0, 1)));
    // Columns 1 and 8 are the two ends of the bold range; 0 and 9, just outside it, must stay
    // plain.
    QVERIFY(g->grassetto(lista->index(0, icona - 1)));
    QVERIFY(!g->grassetto(lista->index(0, 0)));
    QVERIFY(!g->grassetto(lista->index(0, icona)));
}

// A reminder with seconds, opened from the received list and closed with OK:
// the box shows the seconds and the row keeps them.
void TstCaseNotifications::reminderKeepsItsSeconds() {
    Mondo m;
    QVERIFY(m.ok);
    QVERIFY(m.notifica(1, 7, 1, 2));
    // Needs no condition, as the table holds just the row inserted above. The 47 seconds are what
    // a box showing only hours and minutes would lose.
    QVERIFY(m.c.exec("UPDATE DettaglioPraticheUtenti SET DataAvviso = '2025-06-05 07:20:47'"));
    frmNotifiche *n = m.notifiche();
    n->MostraNotificheNonLette();
    auto *lista = ctl<vlt::sorvane::Sorvane8_ML>(n, "sorvanePraticheNotificate");
    QCOMPARE(lista->RecordCount(), 1);
    QString mostrato;
    // Presses OK without touching the box, so what is saved is the shown text read back. If it
    // showed 07:20, the row would end up with different seconds.
    n->MostraDettaglio = [&](QDialog &d) {
        mostrato = ctl<QLineEdit>(d, "txtDataAvviso")->text();
        ctl(d, "cmdOK")->click();
        return 1;
    };
    // Emitted by hand in place of a real double click on the first row; the section reacts as it
    // would to the user.
    emit lista->DoubleClickListItem(lista->ListView()->model()->index(0, 1));
    QCOMPARE(mostrato, QStringLiteral("05/06/2025 07:20:47"));
    QCOMPARE(m.c.scalar("SELECT DataAvviso FROM DettaglioPraticheUtenti WHERE IDDettaglio = 1").toString(),
             QStringLiteral("2025-06-05 07:20:47"));
}

// Every control of these windows reads to a screen reader as its caption,
// each under a name of its own.
void TstCaseNotifications::controlsNamedOnce() {
    Mondo m;
    QVERIFY(m.ok);
    QVERIFY(m.notifica(1, 7, 1, 2));
    dlg::Script s;
    frmPratiche *w = m.pratiche(QStringLiteral("7"));
    // The bar, the documents panel and the lists' paging name their own parts.
    auto parti = [&] {
        QList<QWidget *> e = {
            static_cast<QWidget *>(ctl<vlt::rekalon::Rekalon8_ML>(w, "BarraNavigazionePratiche")),
            static_cast<QWidget *>(
                ctl<PannelloDocumenti>(ctl<PannelloPratica>(w, "fraPratica"), "fraDocumentiPratica"))};
        for (auto *l : {ctl<vlt::sorvane::Sorvane8_ML>(w, "sorvanePratiche"),
                        ctl<vlt::sorvane::Sorvane8_ML>(w, "sorvaneProtocolliPratica")})
            for (QWidget *c : l->findChildren<QWidget *>())
                if (c != l->ListView())
                    e << c;
        return e;
    };
    QVERIFY2(senzaNomeUnico(w, parti()).isEmpty(), qPrintable(senzaNomeUnico(w, parti()).join(", ")));
    // Checked again while editing, when the set of visible controls the keyboard can reach may
    // differ.
    ctl<vlt::rekalon::Rekalon8_ML>(w, "BarraNavigazionePratiche")->Edit();
    QVERIFY2(senzaNomeUnico(w, parti()).isEmpty(), qPrintable(senzaNomeUnico(w, parti()).join(", ")));
    QStringList dialogo;
    {
        // The names have to be read while the dialog exists, but they are judged outside: the bare
        // return inside QVERIFY2 does not fit a lambda that returns int.
        Modale modale([&](QDialog &d) {
            dialogo = senzaNomeUnico(&d, {});
            return 0;
        });
        ctl<QPushButton>(w, "cmdSegnalaPratica")->click();
    }
    QVERIFY2(dialogo.isEmpty(), qPrintable(dialogo.join(", ")));
    // Leaves the edit, so that moving on to the notifications section below is not held up by a
    // case still open for changes.
    s.answer(dlg::Yes);
    ctl<vlt::rekalon::Rekalon8_ML>(w, "BarraNavigazionePratiche")->Annulla();
    frmDettagliPraticaNotificata d(m.c, 1);
    d.VisualizzaDettagliPratica(7, QString());
    QVERIFY2(senzaNomeUnico(&d, {}).isEmpty(), qPrintable(senzaNomeUnico(&d, {}).join(", ")));
    frmNotifiche *n = m.notifiche();
    QList<QWidget *> liste;
    // The same exclusion as for the case window: of the four lists only the tables are checked.
    for (auto *l : {ctl<vlt::sorvane::Sorvane8_ML>(n, "sorvaneProtocolliNotificati"),
                    ctl<vlt::sorvane::Sorvane8_ML>(n, "sorvaneNotificheProtocollo"),
                    ctl<vlt::sorvane::Sorvane8_ML>(n, "sorvanePraticheNotificate"),
                    ctl<vlt::sorvane::Sorvane8_ML>(n, "sorvaneNotifichePratiche")})
        for (QWidget *c : l->findChildren<QWidget *>())
            if (c != l->ListView())
                liste << c;
    QVERIFY2(senzaNomeUnico(n, liste).isEmpty(), qPrintable(senzaNomeUnico(n, liste).join(", ")));
}

QTEST_MAIN(TstCaseNotifications)
#include "tst_case_notifications.moc"
