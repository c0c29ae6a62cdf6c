// The links between section windows: jumps from the contacts, reference and
// sector windows that filter the register, the scheme editor's close that
// refills the register's tree, options that change the register at once, and
// the town pickers' "new town" that opens the municipalities editor.

#include "DatabaseDelProgramma.h"
#include "PrincipaleDiProva.h"
#include "RiceventeContatto.h"
#include "app/archives/frmArchiviDiBase.h"
#include "app/archives/frmComuni.h"
#include "app/archives/frmGestioneSettori.h"
#include "app/contacts/dialogs/frmNuovoContatto.h"
#include "app/contacts/frmAnagrafica.h"
#include "app/mail/frmAggiungiDestinatariEmail.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/options/PannelloOpzioniUtente.h"
#include "app/register/PannelloFiltro.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/notifications/ImpostazioniUtente.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace dlg = vlt::dialogs;

namespace {

// Entries 1-4: entry 1 from last year (outside the default dates), 1 and 3
// by "Raccomandata", 2 a "Fattura", 1 and 4 in sector "Ragioneria", 3 and 4
// registered by user 2, 1 and 2 with contact 7.
struct Mondo : DatabaseDelProgramma {
    // Owns the main window. Being a member of the derived struct, it is destroyed before the
    // database in the base; the plain pointer below just refers into it.
    std::unique_ptr<PrincipaleDiProva> programma;
    mdiFrmPrincipale *principale = nullptr;

    Mondo() {
        const int anno = QDate::currentDate().year();
        // Sector 1 and user 1 are used by the entries below without being added here; the base
        // database is expected to supply them.
        ok = ok && c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria')") &&
             c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (2, 'mario')");
        // Stops at the first failed insert. The month is i + 1, so entry 1 is dated 1 February of
        // last year and entry 4 1 May of this year. By the conditions in the values, entry 1 gets
        // sector 2, correspondence type 2, document type 1, user 1 and contact 7, while entry 4
        // gets sector 2, types 1 and 1, user 2 and no contact.
        for (int i = 1; ok && i <= 4; ++i)
            ok = c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                        "IDSettore, "
                        "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDContatto, Oggetto) "
                        "VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, 'voce')",
                        {i, i, QStringLiteral("%1-0%2-01 00:00:00").arg(i == 1 ? anno - 1 : anno).arg(i + 1),
                         i == 1 || i == 4 ? 2 : 1, i % 2 ? 2 : 1, i == 2 ? 3 : 1, i >= 3 ? 2 : 1,
                         i <= 2 ? QVariant(QStringLiteral("7")) : QVariant()});
        // The register is the one section given a factory, and it has to be known before the main
        // window is built from the registry.
        RegistroSezioni r;
        r.Registra(kSezioneProtocollo, [](OspiteSezioni &m) { return new frmProtocollo(m); });
        programma = std::make_unique<PrincipaleDiProva>(c, r, w.file(QStringLiteral("docs")));
        principale = programma->principale.get();
    }

    // Opens the register on the first call and later returns the same window without clicking the
    // menu again. A call after a jump therefore does not hide where the jump led.
    frmProtocollo *registro() {
        if (!principale->SezioneCaricata(kSezioneProtocollo))
            principale->ClickSuMenuProtocollo();
        return dynamic_cast<frmProtocollo *>(principale->Sezione(kSezioneProtocollo));
    }
    // Keys are sorted because these tests compare which entries are listed, not their order. A
    // list without a model counts as empty.
    static QList<int> righe(frmProtocollo *w) {
        QList<int> id;
        if (auto *m = w->lista()->rst())
            for (int i = 0; i < m->rowCount(); ++i)
                id << m->rowKey(i).toInt();
        std::sort(id.begin(), id.end());
        return id;
    }
};

// The row of a list whose first column shows the text.
QModelIndex riga(vlt::sorvane::Sorvane8_ML *lista, const QString &testo) {
    QAbstractItemModel *m = lista->ListView()->model();
    // Asks for one exact match, searching from the first row. With no match, value(0) gives an
    // invalid index, which the caller checks.
    const QModelIndexList t = m->match(m->index(0, 0), Qt::DisplayRole, testo, 1, Qt::MatchExactly);
    return t.value(0);
}

} // namespace

class TstSectionLinks : public QObject {
    Q_OBJECT
private slots:
    void salti_data() {
        QTest::addColumn<QString>("da");
        QTest::addColumn<QList<int>>("attese");
        // Three of the five rows expect entry 1, which the default dates hide, so they pass only
        // if the jump really clears the dates.
        QTest::newRow("contact card") << "contatto" << QList<int>{1, 2};
        QTest::newRow("correspondence type") << "tipoCorrispondenza" << QList<int>{1, 3};
        QTest::newRow("document type") << "tipoDocumento" << QList<int>{2};
        QTest::newRow("sector") << "settore" << QList<int>{1, 4};
        QTest::newRow("registering user") << "utente" << QList<int>{3, 4};
    }
    // A jump empties the filter (dates included) and lists only what it names.
    void salti() {
        QFETCH(QString, da);
        QFETCH(QList<int>, attese);
        Mondo m;
        QVERIFY(m.ok);
        dlg::Script s;
        // Loads the register first, so the jump has to change a list already filtered by the
        // default dates.
        QCOMPARE(Mondo::righe(m.registro()), (QList<int>{2, 3, 4}));
        if (da == "contatto") {
            // The contact window stands alone here and reaches the register through the main
            // window it is given.
            frmAnagrafica a(m.c, m.principale);
            a.VisualizzaProtocolliContatto("7");
        } else if (da == "settore") {
            frmGestioneSettori g(*m.principale);
            // The list is filled before the double-click, which names the sector by its text; the
            // user further down is named by id.
            g.VisualizzaSettori();
            g.lstvSettori_DblClick("Ragioneria");
        } else {
            frmArchiviDiBase a(*m.principale);
            if (da == "utente") {
                a.lstvUtenti_DblClick("2");
            } else {
                // Both lists must be filled before a row can be looked up in them.
                a.CaricaListViewTipiCorrispondenza();
                a.CaricaListViewTipiDocumento();
                auto *lista = da == "tipoDocumento" ? a.lstvTipiDocumento : a.lstvTipiCorrispondenza;
                QVERIFY(lista->ListView());
                const QModelIndex i = riga(lista, da == "tipoDocumento" ? "Fattura" : "Raccomandata");
                QVERIFY(i.isValid());
                // Sends the list's own signal instead of calling a handler, so the window's
                // connection to it is tested as well.
                emit lista->DoubleClickListItem(i);
            }
        }
        QCOMPARE(m.principale->SezioneCorrente(), kSezioneProtocollo);
        QCOMPARE(Mondo::righe(m.registro()), attese);
        // Checked separately because the document type and user rows do not list entry 1, and
        // their results alone would not show that the dates were cleared.
        QVERIFY(m.registro()->filtro()->txtDataProtDa->text().isEmpty());
    }

    // While the register edits an entry a jump only shows the register.
    void saltoDuranteModifica() {
        Mondo m;
        QVERIFY(m.ok);
        dlg::Script s;
        frmProtocollo *w = m.registro();
        // Puts the register's record bar into editing, the state in which a jump must leave the
        // filter alone.
        w->BarraNavigazioneRecord()->Edit();
        QVERIFY(w->RecordInModifica());
        frmArchiviDiBase a(*m.principale);
        a.lstvUtenti_DblClick("2");
        frmAnagrafica c(m.c, m.principale);
        c.VisualizzaProtocolliContatto("7");
        // Two kinds of jump were tried, by user and by contact. The list, the empty contact and
        // the default start date must all be as before, or the entry being edited could drop out
        // of the list.
        QCOMPARE(Mondo::righe(w), (QList<int>{2, 3, 4}));
        QVERIFY(w->filtro()->txtIDContatto->text().isEmpty());
        QVERIFY(!w->filtro()->txtDataProtDa->text().isEmpty());
    }

    // Closing the scheme editor refills the filter tree, shown once it has a node.
    void titolarioRiempito() {
        Mondo m;
        QVERIFY(m.ok);
        dlg::Script s;
        frmProtocollo *w = m.registro();
        auto *albero = w->findChild<QTreeWidget *>("tvTitolarioFiltro");
        // With no scheme the tree is empty and the panel around it is hidden, so the panel's
        // visibility is what gets checked.
        QCOMPARE(albero->topLevelItemCount(), 0);
        QVERIFY(!albero->parentWidget()->isVisibleTo(w));
        // Written straight to the table, so the register cannot know of the title until the
        // editor's close makes it read again.
        QVERIFY(m.c.exec(
            "INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (1, 'I', 'Amministrazione')"));
        frmArchiviDiBase a(*m.principale);
        // Replaces the modal display, so the editor returns at once. It returns 0, the value of a
        // rejected dialog: the refill must not depend on the editor being accepted.
        a.MostraModale = [](QDialog &) { return 0; };
        a.pctGestisciTitolario_Click();
        QCOMPARE(albero->topLevelItemCount(), 1);
        QVERIFY(albero->parentWidget()->isVisibleTo(w));
    }

    void opzioni_data() {
        // Options belong either to the program (Opzioni) or to the user (Utenti), so each row
        // names its table as well as its column.
        QTest::addColumn<QString>("tabella");
        QTest::addColumn<QString>("colonna");
        QTest::addColumn<int>("k"); // the list column it widens
        QTest::addColumn<int>("larghezza");
        QTest::newRow("secondary number") << "Opzioni"
                                          << "AttivaNumProtocolloSecondario" << 11 << 1000;
        QTest::newRow("cost") << "Opzioni"
                              << "AttivaCostoProtocollo" << 14 << 1450;
        QTest::newRow("paper copy") << "Opzioni"
                                    << "AbilitaPresenteCopiaCartacea" << 16 << 600;
        QTest::newRow("notes") << "Utenti"
                               << "NoteInListaProtocolli" << 12 << 2000;
    }
    // An option turned on and off shows and hides its column at once.
    void opzioni() {
        QFETCH(QString, tabella);
        QFETCH(QString, colonna);
        QFETCH(int, k);
        QFETCH(int, larghezza);
        Mondo m;
        QVERIFY(m.ok);
        dlg::Script s;
        frmProtocollo *w = m.registro();
        // On first, then off, so both directions are seen on the same open window.
        for (bool v : {true, false}) {
            // The table is written before the sections are told. Names of tables and columns
            // cannot be bound as values, so they are put into the text, while the value is bound.
            QVERIFY(m.c.exec(QString("UPDATE %1 SET %2 = ?").arg(tabella, colonna), {v ? 1 : 0}));
            m.principale->ApplicaOpzioneAlleSezioni(colonna, v);
            // A hidden column has width 1, not 0.
            QCOMPARE(w->lista()->Columns(k)->Larghezza, v ? larghezza : 1);
        }
        // The loop ends with the option off, so the paper copy box is hidden in that row of data
        // and still visible in the others, which never touched its option.
        QCOMPARE(w->fraProtocolloCont()->chkPresenteCopiaCartacea->isVisibleTo(w->fraProtocolloCont()),
                 colonna != "AbilitaPresenteCopiaCartacea");
    }

    // The notes box of the user options: the register shows what was ticked.
    void noteDaiPannelloOpzioni() {
        Mondo m;
        QVERIFY(m.ok);
        dlg::Script s;
        frmProtocollo *w = m.registro();
        OpzioniUtenteCorrente opz;
        PannelloOpzioniUtente p(m.c, opz);
        QVERIFY(p.CaricaImpostazioniUtente(1));
        // The panel reports a change through this hook. Joining it to the main window lets the
        // tick reach the open register, as it would in the program.
        p.ApplicaAlleSezioni = [&](const QString &c, bool v) {
            m.principale->ApplicaOpzioneAlleSezioni(c, v);
        };
        for (bool v : {true, false}) {
            p.chkMostraNoteProtocollo->setChecked(v);
            // Column 12 is the notes column, with the same widths as in the notes row of the test
            // above.
            QCOMPARE(w->lista()->Columns(12)->Larghezza, v ? 2000 : 1);
        }
    }

    void nuovoComune_data() {
        QTest::addColumn<QString>("finestra");
        QTest::newRow("contact card") << "scheda";
        QTest::newRow("new-contact dialog") << "nuovo";
        QTest::newRow("e-mail recipients chooser") << "email";
    }
    // "New town" opens the municipalities editor on a new record with the name.
    void nuovoComune() {
        QFETCH(QString, finestra);
        Mondo m;
        QVERIFY(m.ok);
        dlg::Script s;
        s.answer(dlg::Yes).answer(dlg::No); // the bar's "new record?", then "save?" on closing
        // Stays -1 if the editor never opens, so the comparison at the end fails.
        int stato = -1;
        QString nome;
        // Reads the editor once it runs modally, then closes it unsaved.
        QTimer attesa;
        // The editor blocks the code that opens it, but its event loop still runs timers. Polling
        // every 10 ms catches it as soon as it is the active modal window.
        attesa.setInterval(10);
        connect(&attesa, &QTimer::timeout, [&] {
            auto *f = qobject_cast<frmComuni *>(QApplication::activeModalWidget());
            if (!f)
                return;
            // Stopped before closing, or another tick could find the editor again while its
            // "save?" question is being handled.
            attesa.stop();
            stato = f->BarraNavigazioneComuni->State();
            nome = f->txtCasellaInserimento[1]->text();
            f->close();
            // Runs after the close has been dealt with. The guarded pointer turns null if the
            // editor is already deleted; if the close was refused, reject ends the modal loop,
            // which would otherwise hang the test.
            QTimer::singleShot(0, [d = QPointer<QDialog>(f)] {
                if (d) // its close was refused
                    d->reject();
            });
        });
        // Called just before the signal, once the window under test exists.
        auto leggi = [&] { attesa.start(); };
        const int paesi = m.c.scalar("SELECT COUNT(*) FROM Paesi").toInt();
        if (finestra == "scheda") {
            frmAnagrafica a(m.c, m.principale);
            leggi();
            emit a.miravexComuni->NewElement("Vallecupa");
        } else if (finestra == "email") {
            frmAggiungiDestinatariEmail f(m.c);
            leggi();
            // The picker is found by object name here; the other two windows give it as a member.
            emit f.findChild<vlt::miravex::Miravex8_ML *>("miravexComuni")->NewElement("Vallecupa");
        } else {
            // Declared before the dialog that holds its address, so it outlives it.
            RiceventeContatto dest("");
            frmNuovoContatto f(m.c, &dest);
            leggi();
            emit f.miravexComuni->NewElement("Vallecupa");
        }
        QCOMPARE(stato, 5); // inserting
        QCOMPARE(nome, QString("Vallecupa"));
        // The typed town is dropped by the No on closing, so no row may have been added.
        QCOMPARE(m.c.scalar("SELECT COUNT(*) FROM Paesi").toInt(), paesi);
    }
};

QTEST_MAIN(TstSectionLinks)
#include "tst_section_links.moc"
