// Texts a window has room for are shown whole, in the program's own font, on
// a 1280×1024 screen: the register's and the cases' list captions and dates,
// the case list's days and user, the note in the options' SMTP password box;
// and every section fits a 1366×768 screen.

#include "AccessibleNames.h"
#include "DatabaseDelProgramma.h"
#include "StatoRegistroDiProva.h"
#include "app/archives/frmTitolario.h"
#include "app/cases/DialoghiPratica.h"
#include "app/contacts/dialogs/frmCercaContatto.h"
#include "app/mail/frmInviaEmail.h"
#include "app/main-window/frmInformazioni.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/options/frmOpzioni.h"
#include "app/options/frmVisualizzaLog.h"
#include "app/register/dialogs/frmAnnullaProtocollo.h"
#include "app/register/dialogs/frmDettagliProtocollo.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/list-view/clsColonna.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/notifications/ImpostazioniUtente.h"
#include "core/options/OpzioniInstallazione.h"
#include "core/shell/GeometriaFinestra.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

namespace {

// Entries of this year from a contact, by registered mail, one in a case,
// in the office's one sector.
struct Ufficio : DatabaseDelProgramma {
    // Opened last in the constructor, when the rows and the user's permissions it works from are
    // in place.
    std::unique_ptr<mdiFrmPrincipale> principale;
    // Each step runs only if those before it succeeded, and the outcome stays in ok. The window is
    // opened in either case, so a test must check ok before it relies on the data. An empty
    // settore leaves the sector's name as the prepared database has it.
    explicit Ufficio(const QString &settore = QString()) {
        // Worked out once, so the case and its entries carry the same moment; the time matters to
        // the tests that want dates shown with their hours.
        const QString oggi =
            QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:30:00");
        ok = ok && PreparaStatoRegistro(w, c) &&
             c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome) VALUES ('C0000001', 'Rossi', "
                    "'Ada')") &&
             c.exec("INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente) VALUES "
                    "(1, 'Lavori della sede', ?, 0, 1)",
                    {oggi});
        // Entries 1 and 3 get EntrataUscita 1, entry 2 gets 2, and all three belong to case 1. A
        // failed insertion ends the loop through ok.
        for (int i = 1; ok && i <= 3; ++i)
            ok = c.exec(
                "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                "DataDocumento, Oggetto, IDContatto, MittenteDestinatario, IDTipoCorrispondenza, "
                "IDTipoDocumento, IDUtente, IDSettore, IDPratica) VALUES (?, ?, ?, ?, ?, ?, 'C0000001', "
                "'Rossi Ada', 2, 1, 1, 1, 1)",
                {i, i, oggi, i % 2 ? 1 : 2, oggi, QStringLiteral("Richiesta %1").arg(i)});
        if (!settore.isEmpty())
            ok = ok && c.exec("UPDATE Settori SET Settore = ? WHERE IDSettore = 1", {settore});
        // Stato() is shared by the whole process, so the permissions are set before the window is
        // built and taken back in the destructor. Rights not named here keep their default.
        PermessiUtenteT tutti;
        tutti.GestionePratiche = tutti.GestioneOpzioniUtility = true;
        Stato().PermessiUtente = tutti;
        principale = std::make_unique<mdiFrmPrincipale>(c);
        // Replaced by a function that does nothing, so no test runs a real backup through this
        // hook.
        principale->EseguiBackup = [](const QString &) {};
        // The size of the larger screen; tests for the smaller one resize the window after this.
        principale->resize(1280, 1024);
        principale->show();
    }
    // The window goes first, while the state and the database it was opened with still exist. Then
    // the shared state returns to its defaults for the next test; the database, held by the base
    // class, is destroyed last.
    ~Ufficio() {
        principale.reset();
        Stato() = StatoProgramma();
    }
};

// Each column the user sees, cut where its caption or one of its shown
// texts is wider than the column.
QStringList ColonneTagliate(vlt::sorvane::Sorvane8_ML *lista) {
    // Returns one line for each finding, with the width there is and the width needed, so that a
    // failure reports all cut columns at once. An empty list means that none is cut.
    QStringList tagliate;
    auto *vista = lista->findChild<QTableView *>();
    QHeaderView *h = vista->horizontalHeader();
    for (int i = 0; i < h->count(); ++i) {
        // A hidden column, or one shrunk to a pixel or less, isn't seen by the user and can't be
        // cut.
        if (h->isSectionHidden(i) || h->sectionSize(i) <= 1)
            continue;
        const QString testata = vista->model()->headerData(i, Qt::Horizontal).toString();
        // The header's own size hint includes the margins around the caption, which a plain
        // measure of the text would miss.
        if (h->sectionSize(i) < h->sectionSizeHint(i))
            tagliate << QStringLiteral("caption \"%1\": %2 px for %3")
                            .arg(testata)
                            .arg(h->sectionSize(i))
                            .arg(h->sectionSizeHint(i));
        // The header counts from 0 and Columns from 1, so section 0 is Columns(1). Without the
        // shift each caption would be paired with the type of the column before it.
        const auto *colonna = lista->Columns(i + 1);
        // Only columns of type 2, the dates, must show their cells whole; other texts may be
        // shortened. The cast is needed because QTableView redeclares sizeHintForColumn as
        // protected, while it is public in QAbstractItemView.
        if (colonna && colonna->TipoCampo == 2 &&
            h->sectionSize(i) < static_cast<QAbstractItemView *>(vista)->sizeHintForColumn(i))
            tagliate << QStringLiteral("dates of \"%1\": %2 px for %3")
                            .arg(testata)
                            .arg(h->sectionSize(i))
                            .arg(static_cast<QAbstractItemView *>(vista)->sizeHintForColumn(i));
    }
    return tagliate;
}

// The column a list heads with the text of a language key (-1: none).
int ColonnaIntitolata(const QAbstractItemView *vista, const QString &chiave) {
    // The key is turned into its text first, so the tests don't depend on the wording or on the
    // columns' order. If two columns had the same caption, the first would be returned.
    const QString caption = LeggiStringaLingua(chiave);
    for (int i = 0; i < vista->model()->columnCount(); ++i)
        if (vista->model()->headerData(i, Qt::Horizontal).toString() == caption)
            return i;
    return -1;
}

// The width a one-line box has for its text, inside its frame and margins.
int TestoVisibile(const QLineEdit *b) {
    // Follows the steps QLineEdit takes to place its text: the style gives the contents inside the
    // frame, then the box's text margins are taken off, then its fixed inner margin.
    QStyleOptionFrame o;
    o.initFrom(b);
    o.lineWidth = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, b);
    const QRect testo = b->style()->subElementRect(QStyle::SE_LineEditContents, &o, b) - b->textMargins();
    // The inner margin is on both sides: contents 200 px wide, with no text margins, leave 196 px
    // for the text.
    constexpr int kMargineInterno = 2;
    return testo.width() - 2 * kMargineInterno;
}

// A control and where it lies.
QString Posto(const QWidget *w, const QRect &r) {
    // Gives lines such as "… at 10,20 80×24", in the coordinates of the rectangle passed in, so
    // the caller decides whether they refer to the window or to a holder.
    return QStringLiteral("%1 at %2,%3 %4×%5")
        .arg(accessible_names::describe(w))
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// What of a window is cut: a control a user reaches lying (or its scrolled
// page lying) outside the window, a one-line caption narrower than its text.
QStringList Tagliati(QWidget *finestra) {
    // Works in three checks: each control against the widgets that hold it, each control or its
    // scrolled area against the window, each label against its own text. Labels that wrap, are
    // empty or show a picture are left out of the last one, as their width says nothing about a
    // cut text.
    const QRect area = finestra->rect();
    QStringList tagliati;
    for (QWidget *w : finestra->findChildren<QWidget *>()) {
        // isVisibleTo leaves out what is hidden inside the window, such as a page that isn't
        // current. Only what Tab reaches is measured, so decorations may go beyond the edge.
        if (!w->isVisibleTo(finestra) || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        // A scrolled page shows what the keyboard reaches in it.
        QWidget *misurato = w;
        // The loop doesn't stop at the first scrolled area, so with one inside another the
        // outermost is measured: that one has to lie in the window for the rest to be reachable.
        for (QWidget *p = w->parentWidget(); p && p != finestra; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea *>(p))
                misurato = p;
        const QRect r(misurato->mapTo(finestra, QPoint(0, 0)), misurato->size());
        // Nor is it cut by what holds it, on the page or off it: a frame laid
        // out smaller than its boxes shows them cut wherever it is scrolled.
        for (QWidget *p = w->parentWidget(); p && p != finestra; p = p->parentWidget()) {
            // Going up, the widgets inside the page are checked, the page included. The walk ends
            // at the view, whose parent is the scrolled area: the page may well be larger than
            // that.
            if (qobject_cast<QAbstractScrollArea *>(p) ||
                qobject_cast<QAbstractScrollArea *>(p->parentWidget()))
                break; // the page of a scrolled area shows it by scrolling
            const QRect dentro(w->mapTo(p, QPoint(0, 0)), w->size());
            if (!p->rect().contains(dentro)) {
                tagliati << Posto(w, dentro) + QStringLiteral(" cut by ") + Posto(p, p->rect());
                // The first holder that cuts the control is enough; going on would repeat the same
                // cut for each widget further out.
                break;
            }
        }
        // In a window 1366 wide, a control 100 px wide at x 1300 ends at 1400 and is reported. A
        // control already reported as cut by its holder can appear here a second time.
        if (!area.contains(r))
            tagliati << Posto(w, r) + QStringLiteral(" in %1×%2").arg(area.width()).arg(area.height());
    }
    // A caption shows its whole text.
    for (QLabel *l : finestra->findChildren<QLabel *>())
        if (l->isVisibleTo(finestra) && !l->wordWrap() && !l->text().isEmpty() && l->pixmap().isNull() &&
            l->width() < l->sizeHint().width())
            tagliati << QStringLiteral("%1 \"%2\": %3 px for %4")
                            .arg(accessible_names::describe(l), l->text())
                            .arg(l->width())
                            .arg(l->sizeHint().width());
    return tagliati;
}

} // namespace

// In the tests the dialog script is declared before the office, so it is destroyed after it and is
// still there for whatever the main window shows while opening or closing. Most tests gather their
// findings in a list and check it once at the end, so that one run tells every cut instead of the
// first.
class TstTextsFit : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all the tests, because the texts measured here are read from the program's
    // folder. VELTRONA_SOURCE_DIR must be defined by the build as a string literal, or it couldn't
    // be joined to "/share".
    void initTestCase() { ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share")); }

    // The first column is the section's key, the second the object name of the list. Both are
    // needed, as the case section holds two lists.
    void listeDelleSezioni_data() {
        QTest::addColumn<QString>("sezione");
        QTest::addColumn<QString>("lista");
        QTest::newRow("register") << kSezioneProtocollo << "sorvaneProtocolli";
        QTest::newRow("case files") << kSezionePratiche << "sorvanePratiche";
        QTest::newRow("a case's entries") << kSezionePratiche << "sorvaneProtocolliPratica";
        QTest::newRow("contacts") << kSezioneAnagrafica << "SorvaneClienti";
    }
    // Every caption and every date of a section's list shows whole, and the
    // columns use the width the list has.
    void listeDelleSezioni() {
        QFETCH(QString, sezione);
        QFETCH(QString, lista);
        vlt::dialogs::Script s;
        Ufficio u;
        QVERIFY(u.ok);
        QWidget *finestra = u.principale->VaiASezione(sezione);
        QVERIFY(finestra);
        auto *l = finestra->findChild<vlt::sorvane::Sorvane8_ML *>(lista);
        QVERIFY(l);
        // Rows may arrive after the section is opened. Measured on an empty list, the dates would
        // ask for no width and the test would prove nothing.
        QVERIFY(QTest::qWaitFor([l] { return l->findChild<QTableView *>()->model()->rowCount() > 0; }));
        QStringList tagliate = ColonneTagliate(l);
        auto *vista = l->findChild<QTableView *>();
        // Columns narrower than the view leave an empty strip on the right, reported here even if
        // no text is cut. Columns wider than the view are accepted, as the list can scroll.
        if (vista->horizontalHeader()->length() < vista->viewport()->width())
            tagliate << QStringLiteral("columns %1 px wide in a list of %2 px")
                            .arg(vista->horizontalHeader()->length())
                            .arg(vista->viewport()->width());
        QVERIFY2(tagliate.isEmpty(), qPrintable(tagliate.join(QLatin1Char('\n'))));
    }

    // The column is named by its language key, which ColonnaIntitolata turns into the caption to
    // look for.
    void celleDellaListaPratiche_data() {
        QTest::addColumn<QString>("colonna");
        QTest::addColumn<QString>("testo");
        QTest::newRow("days open, four digits") << "1914"
                                                << "9999";
        QTest::newRow("user") << "1876"
                              << "Amministratore";
    }
    // A case's usual values show whole in the case list: a days count of four
    // digits, a user name of fourteen letters.
    void celleDellaListaPratiche() {
        QFETCH(QString, colonna);
        QFETCH(QString, testo);
        vlt::dialogs::Script s;
        Ufficio u;
        QVERIFY(u.ok);
        // Opened 9999 days before today, the case shows 9999 days whatever day the test runs. Both
        // updates come before the section is opened, so its list is filled with them.
        QVERIFY(u.c.exec("UPDATE Pratiche SET DataApertura = ?",
                         {QDate::currentDate().addDays(-9999).toString(QStringLiteral("yyyy-MM-dd")) +
                          QStringLiteral(" 09:30:00")}));
        QVERIFY(u.c.exec("UPDATE Utenti SET UserID = 'Amministratore' WHERE IDUtente = 1"));
        QWidget *finestra = u.principale->VaiASezione(kSezionePratiche);
        QVERIFY(finestra);
        auto *l = finestra->findChild<vlt::sorvane::Sorvane8_ML *>(QStringLiteral("sorvanePratiche"));
        QVERIFY(l);
        auto *vista = l->findChild<QTableView *>();
        QVERIFY(QTest::qWaitFor([vista] { return vista->model()->rowCount() > 0; }));
        const int i = ColonnaIntitolata(vista, colonna);
        QVERIFY2(i >= 0, qPrintable(colonna));
        // Makes sure the wanted text is in the cell that gets measured; otherwise a shorter one
        // would fit and the width check would pass without meaning.
        QCOMPARE(vista->model()->index(0, i).data().toString().trimmed(), testo);
        const int serve = static_cast<QAbstractItemView *>(vista)->sizeHintForColumn(i);
        QVERIFY2(vista->horizontalHeader()->sectionSize(i) >= serve,
                 qPrintable(QStringLiteral("\"%1\": %2 px for %3")
                                .arg(testo)
                                .arg(vista->horizontalHeader()->sectionSize(i))
                                .arg(serve)));
        // The room for these values mustn't come from making the columns wider than the list,
        // which would push the last ones out of view.
        QVERIFY(vista->horizontalHeader()->length() <= vista->viewport()->width());
    }

    // One row for each section in the program's own list, so a section added there is tested
    // without a change here.
    void sezioniIn1366x768_data() {
        QTest::addColumn<QString>("sezione");
        for (const QString &k : kOrdineRidimensionamento)
            QTest::newRow(qPrintable(k)) << k;
    }
    // On a 1366×768 screen the main window of a first start lies with its
    // frame inside the screen, and every control of every section lies
    // inside it (or inside a scrolled page that does).
    void sezioniIn1366x768() {
        QFETCH(QString, sezione);
        vlt::dialogs::Script s;
        Ufficio u;
        QVERIFY(u.ok);
        const QRect schermo(0, 0, 1366, 768);
        const GeometriaFinestra g = LeggiGeometriaFinestra(schermo);
        // The stored rectangle has the frame's corner as its position but the size without the
        // frame. Growing the size alone, and not the position, gives the outer rectangle to
        // compare with the screen.
        const QRect conCornice(g.rettangolo.topLeft(), g.rettangolo.size().grownBy(kCorniceStimata));
        QVERIFY2(schermo.contains(conCornice), qPrintable(QStringLiteral("%1×%2 with its frame at %3,%4")
                                                              .arg(conCornice.width())
                                                              .arg(conCornice.height())
                                                              .arg(conCornice.x())
                                                              .arg(conCornice.y())));
        // Every section loaded: the window can shrink no further than its
        // largest section allows.
        for (const QString &k : kOrdineRidimensionamento)
            QVERIFY(u.principale->VaiASezione(k));
        // Done after the loop, because each section loaded can raise the window's minimum size:
        // resized earlier, the window could grow again. The loop ends on the last section, so the
        // one under test is opened once more.
        u.principale->resize(g.rettangolo.size());
        QWidget *finestra = u.principale->VaiASezione(sezione);
        QVERIFY(finestra);
        QCoreApplication::processEvents();
        // A window that can't shrink enough keeps a larger size, in which all controls would seem
        // to fit. The check on the size makes that case fail.
        QCOMPARE(u.principale->size(), g.rettangolo.size());
        const QStringList tagliati = Tagliati(finestra);
        QVERIFY2(tagliati.isEmpty(), qPrintable(tagliati.join(QLatin1Char('\n'))));
    }

    // An entry's dates and its type show whole at 1366×768, beginning first,
    // whatever the length of its sector's name beside them.
    void dateDelProtocolloIntere() {
        vlt::dialogs::Script s;
        // The long name goes in through the constructor, so it is in the database before the
        // window opens.
        Ufficio u(QStringLiteral("Servizi demografici, stato civile ed elettorale"));
        QVERIFY(u.ok);
        u.principale->resize(LeggiGeometriaFinestra(QRect(0, 0, 1366, 768)).rettangolo.size());
        QWidget *finestra = u.principale->VaiASezione(kSezioneProtocollo);
        QVERIFY(finestra);
        auto *l = finestra->findChild<vlt::sorvane::Sorvane8_ML *>(QStringLiteral("sorvaneProtocolli"));
        QVERIFY(QTest::qWaitFor([l] { return l->findChild<QTableView *>()->model()->rowCount() > 0; }));
        auto *settore = finestra->findChild<QLabel *>(QStringLiteral("lblSettore"));
        // The name appears once the entry has been loaded into the form. Before that the boxes
        // beside it would be measured without the long text competing for the width.
        QVERIFY(QTest::qWaitFor([settore] { return settore->text().startsWith(QStringLiteral("Servizi")); }));
        QCoreApplication::processEvents();
        QStringList tagliati;
        for (const char *nome : {"txtCasellaInserimento_3", "txtCasellaInserimento_12"}) {
            auto *b = finestra->findChild<QLineEdit *>(QLatin1String(nome)); // protocol and document date
            QVERIFY2(b, nome);
            // A date without its time is shorter and would fit more easily, so its absence counts
            // as a failure rather than a success.
            if (!b->text().contains(QLatin1Char(':')))
                tagliati << QLatin1String(nome) + QStringLiteral(": no time in \"") + b->text() +
                                QStringLiteral("\"");
            const int serve = b->fontMetrics().horizontalAdvance(b->text());
            // Width alone isn't enough: a line edit scrolls to keep its caret in view, so the
            // caret has to be at 0 for the text to be seen from its beginning.
            if (TestoVisibile(b) < serve || b->cursorPosition() != 0)
                tagliati << QStringLiteral("%1 \"%2\": %3 px for %4, from %5")
                                .arg(QLatin1String(nome), b->text())
                                .arg(TestoVisibile(b))
                                .arg(serve)
                                .arg(b->cursorPosition());
        }
        auto *tipo = finestra->findChild<QComboBox *>(QStringLiteral("cmbTipiDocumento"));
        QVERIFY(tipo);
        // The minimum hint includes the arrow and the frame, so a comparison with the text alone
        // would accept a box that is too narrow.
        if (tipo->width() < tipo->minimumSizeHint().width())
            tagliati << QStringLiteral("document type: %1 px for %2")
                            .arg(tipo->width())
                            .arg(tipo->minimumSizeHint().width());
        QVERIFY2(tagliati.isEmpty(), qPrintable(tagliati.join(QLatin1Char('\n'))));
    }

    // The reference archives of an administrator (every archive shown) lie
    // whole in the window at 1366×768: the page needs no scrolling, so no box
    // is cut at its bottom edge.
    void archiviInteriIn1366x768() {
        vlt::dialogs::Script s;
        Ufficio u;
        QVERIFY(u.ok);
        // Ufficio grants only two rights. The others are added before the section is opened, so
        // the page is measured with the archives they allow, at its tallest.
        PermessiUtenteT tutti;
        tutti.GestioneUtenti = tutti.GestioneTipiDocumenti = tutti.GestioneTipiCorrispondenza = true;
        tutti.GestioneSettori = tutti.GestionePratiche = tutti.GestioneOpzioniUtility = true;
        Stato().PermessiUtente = tutti;
        u.principale->resize(LeggiGeometriaFinestra(QRect(0, 0, 1366, 768)).rettangolo.size());
        QWidget *finestra = u.principale->VaiASezione(kSezioneArchiviDiBase);
        QVERIFY(finestra);
        QCoreApplication::processEvents();
        auto *pagina = finestra->findChild<QWidget *>(QStringLiteral("pctImpostazioni"));
        QVERIFY(pagina && pagina->parentWidget());
        const QRect vista = pagina->parentWidget()->rect(); // the scrolled area's view
        QStringList tagliati;
        // Tagliati accepts a control that can be scrolled into view, so it would say nothing of a
        // page too tall for its view. The two heights are therefore compared here.
        if (pagina->height() > vista.height())
            tagliati << QStringLiteral("the page is %1 px high in a view of %2")
                            .arg(pagina->height())
                            .arg(vista.height());
        tagliati << Tagliati(finestra);
        QVERIFY2(tagliati.isEmpty(), qPrintable(tagliati.join(QLatin1Char('\n'))));
    }

    // The contact count includes the entry's own. Annulment and editing are there because they
    // change what the entry's panel shows, and with it the height left for the list.
    void righeDelRegistroInVista_data() {
        QTest::addColumn<int>("contatti");
        QTest::addColumn<bool>("annullato");
        QTest::addColumn<bool>("inModifica");
        QTest::addColumn<QSize>("schermo");
        const QSize piccolo(1366, 768), grande(1280, 1024);
        QTest::newRow("one contact") << 1 << false << false << piccolo;
        QTest::newRow("five contacts") << 5 << false << false << piccolo;
        QTest::newRow("five contacts, annulled") << 5 << true << false << piccolo;
        QTest::newRow("five contacts, being edited") << 5 << false << true << piccolo;
        QTest::newRow("five contacts, annulled, tall screen") << 5 << true << false << grande;
    }
    // At 1366×768 the register keeps rows in view whatever the entry shown
    // below it, which scrolls within what is left; a taller screen shows the
    // entry whole.
    void righeDelRegistroInVista() {
        QFETCH(int, contatti);
        QFETCH(bool, annullato);
        QFETCH(bool, inModifica);
        QFETCH(QSize, schermo);
        vlt::dialogs::Script s;
        Ufficio u;
        QVERIFY(u.ok);
        // Starts from 1 because the entry already has its own contact: five contacts mean four
        // rows added, one contact none. They all go to entry 3, the one shown later.
        for (int i = 1; i < contatti; ++i)
            QVERIFY(u.c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario, "
                             "Comune, CAP) VALUES (3, ?, 'Cesena', '47521')",
                             {QStringLiteral("Contatto numero %1").arg(i)}));
        if (annullato)
            QVERIFY(u.c.exec("UPDATE Protocolli SET Annullato = 1, NoteAnnullamento = 'Doppio' WHERE "
                             "IDProtocollo = 3"));
        // The window gets the size the program would give it on that screen, not the size of the
        // screen.
        u.principale->resize(LeggiGeometriaFinestra(QRect(QPoint(0, 0), schermo)).rettangolo.size());
        QWidget *finestra = u.principale->VaiASezione(kSezioneProtocollo);
        QVERIFY(finestra);
        auto *l = finestra->findChild<vlt::sorvane::Sorvane8_ML *>(QStringLiteral("sorvaneProtocolli"));
        auto *vista = l->findChild<QTableView *>();
        // All three rows are needed, as the record bar is then moved to entry 3.
        QVERIFY(QTest::qWaitFor([vista] { return vista->model()->rowCount() >= 3; }));
        auto *barra =
            finestra->findChild<vlt::rekalon::Rekalon8_ML *>(QStringLiteral("BarraNavigazioneRecord"));
        QVERIFY(barra);
        barra->MoveTo(QStringLiteral("3"));
        // Triggered as the user would do it, so the form goes through its real change to editing.
        if (inModifica)
            barra->button(vlt::rekalon::Pulsante::Modifica)->trigger();
        QCoreApplication::processEvents();
        auto *altri = finestra->findChild<QTreeWidget *>(QStringLiteral("lstvDestinatari"));
        QVERIFY(altri);
        // The list of further contacts must be there exactly when there are some. It also proves
        // that the entry with the added contacts is the one on show, without which the count of
        // rows would test an easier case.
        QCOMPARE(altri->isVisible(), contatti > 1);
        constexpr int kRigheMinime = 3;
        // The integer division counts whole rows only: 100 px with rows of 30 px gives 3, and the
        // 10 px left over don't count.
        const int inVista = vista->viewport()->height() / vista->rowHeight(0);
        QVERIFY2(inVista >= kRigheMinime,
                 qPrintable(QStringLiteral("%1 rows in view: the list is %2 px high, the window %3 px")
                                .arg(inVista)
                                .arg(vista->viewport()->height())
                                .arg(finestra->height())));
        // Only the tall screen has to show the entry whole. visibleRegion leaves out what the
        // holders clip, so it covers the whole panel only if nothing of it is scrolled away.
        if (schermo.height() >= 1024) {
            auto *pannello = finestra->findChild<QWidget *>(QStringLiteral("fraProtocolloCont"));
            QVERIFY(pannello);
            QVERIFY2(pannello->visibleRegion().boundingRect() == pannello->rect(),
                     qPrintable(QStringLiteral("%1 px of the entry's %2 in view")
                                    .arg(pannello->visibleRegion().boundingRect().height())
                                    .arg(pannello->height())));
        }
    }

    // The texts select the branch in the test below; a value other than the first two opens the
    // mail window.
    void oggettiDallInizio_data() {
        QTest::addColumn<QString>("finestra");
        QTest::newRow("possible duplicate") << "duplicate";
        QTest::newRow("annulment") << "annulment";
        QTest::newRow("mail") << "mail";
    }
    // A long subject shown read-only reads from its beginning.
    void oggettiDallInizio() {
        QFETCH(QString, finestra);
        vlt::dialogs::Script s;
        Ufficio u;
        QVERIFY(u.ok);
        const QString oggetto =
            QStringLiteral("Richiesta di accesso agli atti del procedimento edilizio numero "
                           "quarantadue relativo alla sede municipale di via Roma");
        QVERIFY(u.c.exec("UPDATE Protocolli SET Oggetto = ?", {oggetto}));
        // Owns whichever window is opened, while each branch keeps a pointer of the exact type for
        // its own call. Declared after the office, it is destroyed before the database the window
        // uses.
        std::unique_ptr<QWidget> w;
        if (finestra == QLatin1String("duplicate")) {
            auto *d = new frmDettagliProtocollo(u.c, nullptr);
            w.reset(d);
            d->VisualizzaDettagliProtocollo(2);
        } else if (finestra == QLatin1String("annulment")) {
            auto *d = new frmAnnullaProtocollo(u.c);
            w.reset(d);
            d->VisualizzaDettagliProtocollo(2);
        } else {
            auto *d = new frmInviaEmail(u.c, 1, {});
            w.reset(d);
            d->ImpostaOggetto(oggetto);
        }
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QLineEdit *b = nullptr;
        // The box is found by its content, as the three windows don't need to share a name for it.
        // A subject shortened by the box wouldn't match, and the check after the loop would fail.
        for (QLineEdit *e : w->findChildren<QLineEdit *>())
            if (e->text() == oggetto)
                b = e;
        QVERIFY(b);
        // If the subject fitted the box it would be read whole with the caret anywhere, and the
        // next check would prove nothing.
        QVERIFY(TestoVisibile(b) < b->fontMetrics().horizontalAdvance(oggetto)); // the case that matters
        QCOMPARE(b->cursorPosition(), 0);
    }

    // The names must match those compared in the test below. One that matches none opens the
    // operations log, which is the last branch and has no comparison of its own.
    void dialoghiInteri_data() {
        QTest::addColumn<QString>("dialogo");
        for (const char *d : {"new case", "case search", "annulment", "possible duplicate", "mail",
                              "contact search", "options", "operations log", "filing scheme"})
            QTest::newRow(d) << QString::fromLatin1(d);
    }
    // The main dialogs fit a 1366×768 screen with their frame, and nothing
    // in them is cut.
    void dialoghiInteri() {
        QFETCH(QString, dialogo);
        vlt::dialogs::Script s;
        Ufficio u;
        QVERIFY(u.ok);
        // Declared before the window, because the options dialog is given both: locals are
        // destroyed in reverse order, so they outlast it.
        OpzioniProgramma programma;
        OpzioniUtenteCorrente utente;
        std::unique_ptr<QWidget> w;
        if (dialogo == QLatin1String("new case"))
            w = std::make_unique<frmNuovaPratica>(
                u.c, QStringLiteral("Richiesta"),
                SettoreNuovaPratica{1, QStringLiteral("Azienda principale")});
        else if (dialogo == QLatin1String("case search"))
            w = std::make_unique<frmCercaPratica>(u.c);
        else if (dialogo == QLatin1String("annulment")) {
            // Kept under its own type until the entry is loaded, since the call isn't available
            // through QWidget; only then does it move to the common pointer.
            auto d = std::make_unique<frmAnnullaProtocollo>(u.c);
            d->VisualizzaDettagliProtocollo(2);
            w = std::move(d);
        } else if (dialogo == QLatin1String("possible duplicate")) {
            auto d = std::make_unique<frmDettagliProtocollo>(u.c, nullptr);
            d->VisualizzaDettagliProtocollo(2);
            w = std::move(d);
        } else if (dialogo == QLatin1String("mail"))
            w = std::make_unique<frmInviaEmail>(u.c, 1, QStringList());
        else if (dialogo == QLatin1String("contact search"))
            w = std::make_unique<frmCercaContatto>(u.c, nullptr);
        else if (dialogo == QLatin1String("options"))
            w = std::make_unique<frmOpzioni>(u.c, programma, utente);
        else if (dialogo == QLatin1String("filing scheme"))
            w = std::make_unique<frmTitolario>(u.c);
        else
            w = std::make_unique<frmVisualizzaLog>(u.c);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The widget's size doesn't include the frame, so the frame's estimated margins are taken
        // off the screen before comparing.
        const QSize spazio = QSize(1366, 768).shrunkBy(kCorniceStimata);
        QVERIFY2(w->width() <= spazio.width() && w->height() <= spazio.height(),
                 qPrintable(QStringLiteral("%1×%2").arg(w->width()).arg(w->height())));
        const QStringList tagliati = Tagliati(w.get());
        QVERIFY2(tagliati.isEmpty(), qPrintable(tagliati.join(QLatin1Char('\n'))));
    }

    // With no node the test looks at what the window shows by itself on opening, the title; the
    // other rows choose a node of the tree first.
    void oggettiDelTitolarioInteri_data() {
        QTest::addColumn<QString>("casella");
        QTest::addColumn<QString>("nodo"); // chosen in the tree; none: as the window opens
        QTest::newRow("title, on opening") << "txtOggettoTitolo" << QString();
        QTest::newRow("subclass, chosen") << "txtOggettoSottoClasse"
                                          << "Assunzioni";
        QTest::newRow("class, chosen") << "txtOggettoClasse"
                                       << "Personale";
    }
    // A level's default object of the longest length the box takes shows
    // whole, from its beginning.
    void oggettiDelTitolarioInteri() {
        QFETCH(QString, casella);
        QFETCH(QString, nodo);
        vlt::dialogs::Script s;
        Ufficio u;
        QVERIFY(u.ok);
        // Exactly 60 characters, which is why the last word is cut short. The test compares this
        // length with the box's limit, so if the limit changes the text must change with it.
        const QString oggetto =
            QStringLiteral("Domanda di contributo per la manutenzione della sede comunal");
        QVERIFY(
            u.c.exec("INSERT INTO Titoli (IDTitolo, Titolo, Descrizione, Oggetto) VALUES (1, 1, 'Affari', ?)",
                     {oggetto}));
        // The three levels are chained by their IDs, title 1, class 7 and subclass 9, which differ
        // on purpose from the numbers in Classe and SottoClasse: 3 and 2.
        QVERIFY(u.c.exec("INSERT INTO Classi (IDClasse, IDTitolo, Classe, Descrizione, Oggetto) VALUES "
                         "(7, 1, 3, 'Personale', ?)",
                         {oggetto}));
        QVERIFY(
            u.c.exec("INSERT INTO SottoClassi (IDSottoClasse, IDClasse, SottoClasse, Descrizione, Oggetto) "
                     "VALUES (9, 7, 2, 'Assunzioni', ?)",
                     {oggetto}));
        // Built after the insertions, so the tree and the boxes have the three levels to read.
        frmTitolario w(u.c);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (!nodo.isEmpty()) {
            auto *albero = w.findChild<QTreeWidget *>(QStringLiteral("tvTitolario"));
            QVERIFY(albero);
            albero->expandAll();
            QTreeWidgetItem *scelto = nullptr;
            // The description is compared with the end of the node's text, so whatever precedes it
            // doesn't matter.
            for (QTreeWidgetItemIterator it(albero); *it; ++it)
                if ((*it)->text(0).endsWith(nodo))
                    scelto = *it;
            QVERIFY(scelto);
            // Making the node current is what fills its boxes, as a click of the user would.
            albero->setCurrentItem(scelto);
        }
        auto *b = w.findChild<QLineEdit *>(casella);
        QVERIFY(b);
        QCOMPARE(b->text(), oggetto);
        // Keeps the test honest about its longest case: with a higher limit, a text of 60
        // characters would no longer be the worst one.
        QCOMPARE(b->maxLength(), int(oggetto.size()));
        const int serve = b->fontMetrics().horizontalAdvance(oggetto);
        QVERIFY2(TestoVisibile(b) >= serve && b->cursorPosition() == 0,
                 qPrintable(QStringLiteral("%1 px for %2, from %3")
                                .arg(TestoVisibile(b))
                                .arg(serve)
                                .arg(b->cursorPosition())));
    }

    // With a password stored, the note in its empty box reads whole.
    void notaPasswordSMTP() {
        vlt::dialogs::Script s;
        DatabaseDelProgramma d;
        QVERIFY(d.ok);
        // Written before the dialog is built, because the note depends on a password being stored.
        // No main window is needed, so the plain database is enough.
        QVERIFY(ScriviPasswordSMTP(d.c, QStringLiteral("segreta")));
        OpzioniProgramma programma;
        OpzioniUtenteCorrente utente;
        frmOpzioni f(d.c, programma, utente);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QLineEdit *b = nullptr;
        // The server's password, as a screen reader finds it.
        for (QLineEdit *e : f.findChildren<QLineEdit *>())
            if (e->echoMode() == QLineEdit::Password && e->accessibleName() == LeggiStringaLingua("FB26"))
                b = e;
        QVERIFY(b);
        // Checked before the width: an empty or different note could fit without the right one
        // fitting.
        QCOMPARE(b->placeholderText(), LeggiStringaLingua("OU02"));
        QVERIFY2(b->fontMetrics().horizontalAdvance(b->placeholderText()) <= TestoVisibile(b),
                 qPrintable(QStringLiteral("%1 px of text in %2 px")
                                .arg(b->fontMetrics().horizontalAdvance(b->placeholderText()))
                                .arg(TestoVisibile(b))));
    }

    // The lists are of two kinds, the program's own grid and plain trees, and both must behave
    // alike.
    void testiTagliatiInteri_data() {
        QTest::addColumn<QString>("sezione"); // empty: the case search dialog
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QString>("colonna");
        QTest::newRow("notification dates") << kSezioneNotifiche << "sorvaneProtocolliNotificati"
                                            << "1203";
        QTest::newRow("contacts' names") << kSezioneAnagrafica << "SorvaneClienti"
                                         << "1877";
        QTest::newRow("contacts' e-mails") << kSezioneAnagrafica << "SorvaneClienti"
                                           << "1278";
        QTest::newRow("a case's linked entries") << kSezionePratiche << "sorvaneProtocolliPratica"
                                                 << "0327";
        QTest::newRow("case search") << QString() << "lstvRisultati"
                                     << "0630";
        QTest::newRow("an entry's further contacts") << kSezioneProtocollo << "lstvDestinatari"
                                                     << "0640";
    }
    // A cell whose column is too narrow for its text shows the whole text on
    // hover, and is heard by it; a cell shown whole pops nothing up.
    void testiTagliatiInteri() {
        QFETCH(QString, sezione);
        QFETCH(QString, lista);
        QFETCH(QString, colonna);
        vlt::dialogs::Script s;
        Ufficio u;
        QVERIFY(u.ok);
        // The long values are written before any section is opened. The two rows added after them
        // fill lists that would be empty otherwise: a further contact for entry 3 and a
        // notification for user 1.
        QVERIFY(u.c.exec("UPDATE Contatti SET Email = 'ufficio.protocollo.generale@comune.example.it'"));
        QVERIFY(u.c.exec("UPDATE Protocolli SET Oggetto = 'Richiesta di accesso agli atti del procedimento "
                         "edilizio della sede municipale'"));
        QVERIFY(u.c.exec("UPDATE Pratiche SET Titolo = 'Lavori di ristrutturazione della sede municipale'"));
        QVERIFY(
            u.c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario, Comune) "
                     "VALUES (3, 'Bianchi Bruno', 'Cesena')"));
        QVERIFY(u.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, "
                         "IDUtenteSegnalante, Letto, DataOraSegnalazione) VALUES (1, 3, 1, 1, 0, "
                         "'2024-03-01 10:00:00')"));
        // Declared after the office, so the search window is destroyed before the database it
        // reads.
        std::unique_ptr<frmCercaPratica> ricerca;
        QWidget *finestra = nullptr;
        if (sezione.isEmpty()) {
            ricerca = std::make_unique<frmCercaPratica>(u.c);
            ricerca->show();
            // Run with no criteria entered, which is enough to fill the results.
            ricerca->CercaPratica();
            finestra = ricerca.get();
        } else {
            finestra = u.principale->VaiASezione(sezione);
            // Entry 3 is the one with a further contact; with another on show the list would stay
            // empty and the wait below would fail.
            if (sezione == kSezioneProtocollo)
                finestra->findChild<vlt::rekalon::Rekalon8_ML *>(QStringLiteral("BarraNavigazioneRecord"))
                    ->MoveTo(QStringLiteral("3"));
        }
        QVERIFY(finestra);
        QAbstractItemView *vista = nullptr;
        // findChild also looks at the type, so a name that belongs to a tree gives null here and
        // the second branch takes it. For the grid, the table inside it is what gets measured.
        if (auto *l = finestra->findChild<vlt::sorvane::Sorvane8_ML *>(lista))
            vista = l->findChild<QTableView *>();
        else
            vista = finestra->findChild<QTreeWidget *>(lista);
        QVERIFY(vista);
        QVERIFY(QTest::qWaitFor([vista] { return vista->isVisible() && vista->model()->rowCount() > 0; }));
        const int c = ColonnaIntitolata(vista, colonna);
        QVERIFY2(c >= 0, qPrintable(colonna));
        const QModelIndex cella = vista->model()->index(0, c);
        const QString intero = cella.data().toString().trimmed();
        // An empty cell would have nothing to shorten, and no tooltip to expect.
        QVERIFY(!intero.isEmpty());
        auto *tabella = qobject_cast<QTableView *>(vista);
        // The two views have no common call for their header. The cast is sound because a view
        // that isn't a table can only be the tree found above.
        QHeaderView *testata =
            tabella ? tabella->horizontalHeader() : static_cast<QTreeView *>(vista)->header();
        // Sends the tooltip event straight to the view, so the test doesn't depend on the real
        // pointer or on the hover delay. The cell is scrolled into view first, or its centre could
        // lie outside the viewport.
        auto passaSopra = [vista, cella] {
            vista->scrollTo(cella);
            const QPoint p = vista->visualRect(cella).center();
            QHelpEvent e(QEvent::ToolTip, p, vista->viewport()->mapToGlobal(p));
            QApplication::sendEvent(vista->viewport(), &e);
        };
        // A tip may be left from the row before, and hideText takes it away only after a short
        // delay: hence the wait.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        // With 20 px more than the text needs the cell is shown whole. sendEvent returns after the
        // event has been handled, so a tip wrongly shown would already be there for the next
        // check.
        testata->resizeSection(c, vista->sizeHintForColumn(c) + 20);
        passaSopra();
        QVERIFY2(!QToolTip::isVisible(), qPrintable(QToolTip::text()));
        // 30 px are too few for any of the texts in the table, so the same cell is now cut.
        testata->resizeSection(c, 30);
        passaSopra();
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), intero);
        // A screen reader gets the cell through the table interface, not through the tooltip, so
        // the name is checked on its own while the column is still narrow.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(vista);
        QVERIFY(a && a->tableInterface());
        QAccessibleInterface *udita = a->tableInterface()->cellAt(0, c);
        QVERIFY(udita);
        QCOMPARE(udita->text(QAccessible::Name).trimmed(), intero);
        // Leaves no tip behind for the next row or test.
        QToolTip::hideText();
    }

    // The about box is wide enough for its title in a window manager's bold
    // title font beside the frame's buttons (it was 234 px, and cut it).
    void titoloInformazioni() {
        frmInformazioni f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The title is drawn by the window manager, not by the widget, so its width can only be
        // estimated: the window's font in bold, plus a fixed allowance for the buttons. A title of
        // 180 px would need a window of 276.
        QFont grassetto = f.font();
        grassetto.setBold(true);
        constexpr int kPulsantiCornice = 96;
        const int serve = QFontMetrics(grassetto).horizontalAdvance(f.windowTitle()) + kPulsantiCornice;
        QVERIFY2(f.width() >= serve, qPrintable(QStringLiteral("%1 px for %2").arg(f.width()).arg(serve)));
    }
};

QTEST_MAIN(TstTextsFit)
#include "tst_texts_fit.moc"
