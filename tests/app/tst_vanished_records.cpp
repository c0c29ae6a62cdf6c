// Another program deletes the record a window shows, or the row next to it:
// "Modifica record", "Salva" and "Record successivo" say so (TS04), and the
// bar and the list drop it together. The bar then shows a row of the list,
// its count is the list's, and no record the list does not hold is shown or
// editable. The windows work on a connection of their own, the other program
// on the test's.

#include "ControlByName.h"
#include "DatabaseDelProgramma.h"
#include "PrincipaleDiProva.h"
#include "TestDatabase.h"
#include "app/archives/frmArchiviDiBase.h"
#include "app/archives/frmGestioneSettori.h"
#include "app/cases/PannelloPratica.h"
#include "app/cases/frmPratiche.h"
#include "app/contacts/frmAnagrafica.h"
#include "app/register/PannelloFiltro.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/archives/ArchiviDiBase.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/dialogs/Dialogs.h"

#include <QAction>
#include <QLineEdit>
#include <QtTest>

#include <memory>

namespace dlg = vlt::dialogs;
using vlt::rekalon::Pulsante;
using vlt::rekalon::Rekalon8_ML;
using vlt::sorvane::Sorvane8_ML;

namespace {

// The administrator's program on a connection of its own, every question
// answered Yes.
struct Ufficio : DatabaseDelProgramma {
    vlt::db::Connection finestre;
    // Answers the dialogs and logs them, so avvisi() can read back what was shown.
    dlg::Script script;
    Ufficio() {
        // Stato() is shared by the whole program, so it starts from defaults here and is put back
        // by the destructor. Otherwise one data row's user and rights would carry over into the
        // next.
        Stato() = StatoProgramma();
        Stato().IDUtenteCorrente = 1;
        Stato().UserIDCorrente = QStringLiteral("admin");
        const QString oggi = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        // Each statement runs only if the ones before it succeeded, and the test checks the
        // outcome once through ok. The UPDATE reaches only the sectors already there; sectors 7 to
        // 9 come later and set the same flag themselves. Three rows go into each table because the
        // test needs a list of at least three.
        ok = ok && c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = ?", {true}) &&
             c.exec(
                 "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                 "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto, MittenteDestinatario) "
                 "VALUES (1, 1, ?, 1, 1, 1, 1, 1, 'uno', 'Rossi'), (2, 2, ?, 1, 1, 1, 1, 1, 'due', 'Rossi'), "
                 "(3, 3, ?, 1, 1, 1, 1, 1, 'tre', 'Rossi')",
                 {oggi, oggi, oggi}) &&
             c.exec(
                 "INSERT INTO Contatti (IDContatto, IDStatoGiuridico, RagioneSociale, IDCountry) VALUES "
                 "('C0000001', 3, 'Verdi', 1), ('C0000002', 3, 'Neri', 1), ('C0000003', 3, 'Bianchi', 1)") &&
             c.exec(
                 "INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, IDUtente, IDSettore, Chiusa) VALUES "
                 "(1, 'Lavori', ?, 1, 1, 0), (2, 'Acquisti', ?, 1, 1, 0), (3, 'Bilancio', ?, 1, 1, 0)",
                 {oggi, oggi, oggi}) &&
             c.exec("INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (7, 'Tributi', "
                    "1), (8, 'Tecnico', 1), (9, 'Anagrafe', 1)") &&
             c.exec("INSERT INTO TipiDocumento (IDTipoDocumento, Descrizione) VALUES (90, 'Circolare'), "
                    "(91, 'Decreto'), (92, 'Verbale')");
        // The windows' connection opens on the same database as c, once the rows are in. A failed
        // insert skips both this and the reading of the rights.
        ok = ok && ApriDatabaseDiProva(finestre, IndirizzoDatabaseDiProva(c), 2000) &&
             archivi::LeggiPermessi(c, 1, Stato().PermessiUtente, nullptr);
        // A box counts as a question if it has Yes and No buttons or the question icon. The
        // handler declines any other box, and avvisi() uses the same condition, so a box is either
        // answered Yes here or reported there.
        script.handler = [](const dlg::ShownBox &b, int *risposta, QString *) {
            if (b.buttons != dlg::YesNo && b.icon != dlg::Question)
                return false;
            *risposta = dlg::Yes;
            return true;
        };
    }
    ~Ufficio() { Stato() = StatoProgramma(); }
    // Reads the whole log since the last clear(), in the order shown. A box without text is given
    // as its title and detail, so a failed comparison still tells which box it was.
    QStringList avvisi() const {
        QStringList out;
        for (const dlg::ShownBox &b : script.shown())
            if (b.buttons != dlg::YesNo && b.icon != dlg::Question)
                out << (b.text.isEmpty() ? b.title + QStringLiteral(": ") + b.detail : b.text);
        return out;
    }
};

// One record window: its bar and list, the table, and a change typed in an
// edit; filtra narrows the list to one record (where the test does).
struct Finestra {
    // Holds the main window for "entry" and "case"; the other windows stand alone and are held by
    // propria. The bar and list pointers own nothing and are valid only while these live.
    std::unique_ptr<PrincipaleDiProva> programma;
    std::unique_ptr<QWidget> propria;
    Rekalon8_ML *bar = nullptr;
    Sorvane8_ML *lista = nullptr;
    QString tabella, colonna;
    std::function<void()> modifica;
    // Set only for "entry" and "case". Calling it empty would throw, so the data rows ask for
    // "edit alone" with those two windows only.
    std::function<void(const QVariant &)> filtra;
};

// Builds the named window on the windows' connection and fills in what the test needs to drive it.
// An unknown name matches no branch and leaves bar and lista null, which the test checks before
// using them.
Finestra apri(Ufficio &u, const QString &quale) {
    Finestra f;
    if (quale == "entry" || quale == "case") {
        RegistroSezioni r;
        r.Registra(kSezioneProtocollo, [](OspiteSezioni &m) { return new frmProtocollo(m); });
        r.Registra(kSezionePratiche, [](OspiteSezioni &m) { return new frmPratiche(m); });
        f.programma = std::make_unique<PrincipaleDiProva>(u.finestre, r, u.w.file("docs"), 3);
        // The sign-in as the administrator, with his rights.
        archivi::LeggiPermessi(u.c, 1, Stato().PermessiUtente, nullptr);
    }
    if (quale == "entry") {
        frmProtocollo *r = f.programma->registro();
        f.bar = r->BarraNavigazioneRecord();
        f.lista = r->lista();
        f.tabella = "Protocolli";
        f.colonna = "IDProtocollo";
        f.modifica = [r] { r->fraProtocolloCont()->impostaCasella(PannelloProtocollo::CasellaNote, "Nota"); };
        f.filtra = [r](const QVariant &k) {
            r->filtro()->txtIDProtocollo->setText(k.toString());
            r->cmdFiltraProtocollo_Click();
        };
    } else if (quale == "case") {
        f.programma->principale->ClickSuMenuPratiche();
        auto *p = dynamic_cast<frmPratiche *>(f.programma->principale->Sezione(kSezionePratiche));
        f.bar = ctl<Rekalon8_ML>(p, "BarraNavigazionePratiche");
        f.lista = ctl<Sorvane8_ML>(p, "sorvanePratiche");
        f.tabella = "Pratiche";
        f.colonna = "IDPratica";
        f.modifica = [p] {
            ctl<PannelloPratica>(p, "fraPratica")
                ->casella(PannelloPratica::CasellaTitolo)
                ->setText("Nuovo titolo");
        };
        f.filtra = [p](const QVariant &k) { p->VaiAPratica(k.toString()); };
    } else if (quale == "contact") {
        auto w = std::make_unique<frmAnagrafica>(u.finestre);
        // Activation is called directly, since nothing here waits for the window system to
        // activate the window. The sector and document type windows are treated alike.
        w->frmActivate();
        f.bar = w->BarraNavigazioneAnagrafica;
        f.lista = w->SorvaneClienti;
        f.tabella = "Contatti";
        f.colonna = "IDContatto";
        // The raw pointer is taken before w is moved into propria. The move changes the owner and
        // not the window's address, so the lambda stays good, also after the Finestra is returned.
        f.modifica = [p = w.get()] { p->ImpostaTesto(frmAnagrafica::CasellaTelefono, "051 1"); };
        f.propria = std::move(w);
    } else if (quale == "sector") {
        auto w = std::make_unique<frmGestioneSettori>(u.finestre);
        w->Form_Activate();
        f.bar = w->BarraNavigazioneSettori;
        f.lista = w->lstvSettori;
        f.tabella = "Settori";
        f.colonna = "IDSettore";
        f.modifica = [p = w.get()] { p->txtSettore->setText("Nuovo nome"); };
        f.propria = std::move(w);
    } else if (quale == "document type") {
        auto w = std::make_unique<frmArchiviDiBase>(u.finestre);
        w->Form_Activate();
        f.bar = w->BarraNavigazioneDocumenti;
        f.lista = w->lstvTipiDocumento;
        f.tabella = "TipiDocumento";
        f.colonna = "IDTipoDocumento";
        f.modifica = [p = w.get()] { p->txtDescrizioneDocumento->setText("Nuovo nome"); };
        f.propria = std::move(w);
    }
    if (f.bar) {
        f.bar->CambiaLingua(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
        f.bar->setSaveWaitMs(2000);
    }
    return f;
}

// Keys in row order, so an index into the result can be compared with the list's RigaCorrente(). A
// list with no model gives an empty result.
QStringList chiaviDellaLista(Sorvane8_ML *l) {
    QStringList out;
    if (vlt::db::PagedQueryModel *m = l->rst())
        for (int i = 0; i < m->rowCount(); ++i)
            out << m->rowKey(i).toString();
    return out;
}

// Triggers the button's action, then runs the events already waiting, so that work queued by the
// command is done before the caller looks. Work on a timer needs the qWait calls in the test.
void premi(Rekalon8_ML *bar, Pulsante p) {
    bar->button(p)->trigger();
    QCoreApplication::processEvents();
}

} // namespace

class TstVanishedRecords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share")); }

    // Five windows by three actions make 15 rows, and the two single-record cases bring them to
    // 17.
    void recordShownDeleted_data() {
        QTest::addColumn<QString>("finestra");
        QTest::addColumn<QString>("azione"); // edit, save, next, or edit of the one record listed
        for (const char *f : {"entry", "contact", "case", "sector", "document type"})
            for (const char *a : {"edit", "save", "next"})
                QTest::addRow("%s, %s", f, a) << QString(f) << QString(a);
        QTest::newRow("entry, edit of the one record listed") << "entry"
                                                              << "edit alone";
        QTest::newRow("case, edit of the one record listed") << "case"
                                                             << "edit alone";
    }
    // Each data row builds its own Ufficio and window. The test notes the list's keys, deletes one
    // record through the other connection, gives the command, then compares bar and list with the
    // keys noted.
    void recordShownDeleted() {
        QFETCH(QString, finestra);
        QFETCH(QString, azione);
        Ufficio u;
        QVERIFY(u.ok);
        // Declared after u, so the window is destroyed first, while the connection it works on
        // still exists.
        Finestra f = apri(u, finestra);
        QVERIFY(f.bar && f.lista);
        QTest::qWait(50);
        // Opening the window must raise no warning, because the check after the command expects
        // exactly one in the whole log.
        QVERIFY2(u.avvisi().isEmpty(), qPrintable(u.avvisi().join(" | ")));
        if (azione == "edit alone") {
            f.filtra(2);
            QTest::qWait(50);
            QCOMPARE(chiaviDellaLista(f.lista), QStringList{"2"});
        }
        const QStringList prima = chiaviDellaLista(f.lista);
        QVERIFY2(prima.size() >= (azione == "edit alone" ? 1 : 3), qPrintable(prima.join(",")));
        // The record shown: the list's second row (its first for "next",
        // whose second row goes).
        premi(f.bar, Pulsante::Primo);
        if (azione == "edit" || azione == "save")
            premi(f.bar, Pulsante::Successivo);
        // The row number also indexes prima, which ties the bar's current key to the list's row
        // before anything is deleted.
        const int mostrata = f.lista->RigaCorrente();
        QVERIFY(mostrata >= 0);
        QCOMPARE(f.bar->FonteDati()->currentKey().toString(), prima.at(mostrata));
        const QString via = azione == "next" ? prima.at(1) : prima.at(mostrata);
        // Editing has to begin while the record still exists, so that the deletion falls between
        // the edit and the save.
        if (azione == "save") {
            premi(f.bar, Pulsante::Modifica);
            QCOMPARE(f.bar->State(), int(vlt::rekalon::Modifica));
            f.modifica();
        }
        // Contact keys are text: 'C0000002' would turn into 0 through toInt(). The other tables
        // have integer keys.
        const QVariant chiave = f.colonna == "IDContatto" ? QVariant(via) : QVariant(via.toInt());
        // Table and column names cannot be bound as parameters, so they are put into the text; the
        // key is bound.
        QVERIFY(u.c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(f.tabella, f.colonna), {chiave}));
        premi(f.bar, azione == "save"   ? Pulsante::Salva
                     : azione == "next" ? Pulsante::Successivo
                                        : Pulsante::Modifica);
        QTest::qWait(50);
        QCOMPARE(u.avvisi(), QStringList{LeggiStringaLingua("TS04")});
        // Under one title and icon from every window and command.
        QCOMPARE(u.script.shown().last().title, LeggiStringaLingua("CZ10"));
        QCOMPARE(u.script.shown().last().icon, int(dlg::Exclamation));
        QVERIFY(f.bar->State() != vlt::rekalon::Modifica && f.bar->State() != vlt::rekalon::Inserimento);
        // The list dropped it, and the bar walks the list.
        const QStringList dopo = chiaviDellaLista(f.lista);
        QVERIFY2(!dopo.contains(via), qPrintable(dopo.join(",")));
        // Exactly one row fewer: the deleted record is gone and no other row went with it.
        QCOMPARE(dopo.size(), prima.size() - 1);
        const QString di = QLatin1Char(' ') + LeggiStringaLingua("AG30") + QLatin1Char(' ');
        // Reached only by "edit alone", where the single row is gone. The other actions start from
        // three rows or more and keep at least two. The remaining checks need a current row, hence
        // the early return.
        if (dopo.isEmpty()) {
            QCOMPARE(f.bar->State(), int(vlt::rekalon::NessunRecord));
            QCOMPARE(f.bar->recordBox()->text(), QStringLiteral("0"));
            QVERIFY(!f.bar->button(Pulsante::Modifica)->isEnabled());
            QVERIFY(!f.bar->button(Pulsante::Elimina)->isEnabled());
            return;
        }
        const int riga = f.lista->RigaCorrente();
        QVERIFY(riga >= 0);
        QCOMPARE(f.bar->FonteDati()->currentKey().toString(), dopo.at(riga));
        // Rows count from 0 and the box from 1: row 1 of a two-row list reads "2", the AG30 word,
        // "2".
        QCOMPARE(f.bar->recordBox()->text(), QString::number(riga + 1) + di + QString::number(dopo.size()));
        // Walking on meets only the list's rows, with no box.
        u.script.clear();
        // As many presses as rows also tries the button at the end of the list. With two rows and
        // the first one shown, one press is enough to reach the last row and the second is made
        // from there.
        for (int i = 0; i < dopo.size(); ++i) {
            premi(f.bar, Pulsante::Successivo);
            QVERIFY(dopo.contains(f.bar->FonteDati()->currentKey().toString()));
        }
        QVERIFY2(u.avvisi().isEmpty(), qPrintable(u.avvisi().join(" | ")));
        // What is edited is a record the list holds.
        premi(f.bar, Pulsante::Modifica);
        QCOMPARE(f.bar->State(), int(vlt::rekalon::Modifica));
        QVERIFY(dopo.contains(f.bar->FonteDati()->currentKey().toString()));
        // Ends the edit just opened, so the window is not destroyed in the middle of a change.
        premi(f.bar, Pulsante::Annulla);
    }
};

QTEST_MAIN(TstVanishedRecords)
#include "tst_vanished_records.moc"
