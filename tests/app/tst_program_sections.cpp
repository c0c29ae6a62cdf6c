// The program's own sections together in the main window: the exit's
// pending-edit pass over the register and the reference archives, rights
// saved on one's own user row reaching the register's bar, the log viewer's
// jump to a row's entry, and the jump from a contact to the register.
// Language texts show as their keys.

#include "DatabaseDelProgramma.h"
#include "StatoRegistroDiProva.h"
#include "app/archives/frmArchiviDiBase.h"
#include "app/common/DatePopup.h"
#include "app/contacts/frmAnagrafica.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/options/frmOpzioniUtility.h"
#include "app/options/frmVisualizzaLog.h"
#include "app/register/PannelloFiltro.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/record-bar/TagText.h"
#include "core/archives/ArchiviDiBase.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace dlg = vlt::dialogs;
using vlt::rekalon::Rekalon8_ML;

namespace {

// Typed into one field and then looked for in the tables. No fixture row contains it, so finding
// it means that the typing was stored.
const QString kDigitato = QStringLiteral("Digitato prima di uscire");

// Entries 1-3 of this year by user 1, all with contact C0000007 as a
// recipient (1 also as its main contact, 2 with C0000008), and a log row for
// each; contact C0000009 without entries; the program's main window with its
// own sections, signed in as user idUtente. Without settori no sector is
// managed by all users.
struct Programma : DatabaseDelProgramma {
    // The tests reach the sections through this window, and the destructor releases it before
    // anything else.
    std::unique_ptr<mdiFrmPrincipale> principale;

    // The database steps are chained through ok: after a failure the following statements are
    // skipped, and the tests check ok before using the object. The order matters, because the
    // rights are written to the user's row before LeggiPermessi reads them, and the window is
    // built once user and rights are in place.
    explicit Programma(int idUtente = 1, const QStringList &diritti = {}, bool settori = true) {
        ok =
            ok && PreparaStatoRegistro(w, c) &&
            c.exec("INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome) VALUES (2, 'anna', 'Anna', "
                   "'Bianchi')") &&
            c.exec(
                "INSERT INTO Contatti (IDContatto, RagioneSociale, Nome) "
                "VALUES ('C0000007', 'Rossi', 'Maria'), ('C0000008', 'Verdi', ''), ('C0000009', 'Neri', '')");
        // A column name cannot be bound as a parameter, so it is put into the text; the names are
        // literals in the tests. The user id is bound.
        for (const QString &d : diritti)
            ok = ok && c.exec(QString("UPDATE Utenti SET %1 = 1 WHERE IDUtente = ?").arg(d), {idUtente});
        if (!settori) // user 2 works in none
            ok = ok && c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = 0");
        const int anno = QDate::currentDate().year();
        for (int i = 1; ok && i <= 3; ++i) {
            // Main contact: C0000007 for entry 1, C0000008 for entry 2, none for entry 3. The
            // detail row added below makes C0000007 a recipient of all three, so a jump from that
            // contact has to look beyond the main contact.
            const QVariant contatto = i == 3 ? QVariant() : QVariant(i == 1 ? "C0000007" : "C0000008");
            ok =
                c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                       "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDContatto, "
                       "MittenteDestinatario, Oggetto) VALUES (?, ?, ?, 1, 1, 1, 1, 1, ?, ?, ?)",
                       {i, i, QStringLiteral("%1-0%2-01 00:00:00").arg(anno).arg(i), contatto,
                        i == 1 ? "Rossi Maria" : "Verdi", QStringLiteral("voce %1").arg(i)}) &&
                c.exec(
                    "INSERT INTO DettaglioProtocolliClienti (IDProtocollo, IDContatto, MittenteDestinatario) "
                    "VALUES (?, 'C0000007', 'Rossi Maria')",
                    {i}) &&
                c.exec(
                    "INSERT INTO LogOperazioni (IDUtente, DataOra, Operazione, IDProtocollo, MACaddress) "
                    "VALUES (1, ?, ?, ?, '')",
                    {QDateTime(QDate(anno, i, 1), QTime(9, 0)), QStringLiteral("admin:voce %1").arg(i), i});
        }
        // The entries were inserted by SQL with their numbers already set, so the numbering has to
        // catch up before the program registers a new one.
        ok = ok && AllineaNumerazione(c);
        Stato().IDUtenteCorrente = idUtente;
        Stato().UserIDCorrente = idUtente == 1 ? "admin" : "anna";
        ok = ok && archivi::LeggiPermessi(c, idUtente, Stato().PermessiUtente, nullptr);
        principale = std::make_unique<mdiFrmPrincipale>(c);
        // An empty function, so that the exit sequence starts no copy through it.
        principale->EseguiBackup = [](const QString &) {};
    }
    // The window goes first, while the connection and the global state its sections use still
    // exist. The database in the base class is destroyed only after this body.
    ~Programma() {
        principale.reset();
        Stato() = StatoProgramma();
    }

    // Opens the section at a menu position as a click would. The result is null if that section is
    // not a T. The tests use 1 for the register, 2 for contacts, 5 for the archives and 7 for
    // options.
    template <class T> T *sezione(int menu) {
        principale->ClickSuMenu(menu);
        return dynamic_cast<T *>(principale->Sezione(NomeSezioneDaPosizione(menu)));
    }
    frmProtocollo *registro() { return sezione<frmProtocollo>(1); }
    // The query needs exactly one placeholder, which receives kDigitato.
    int conta(const QString &sql) { return c.scalar(sql, {kDigitato}).toInt(); }
};

// The entries the register lists, in key order.
QList<int> elencate(frmProtocollo *r) {
    // Reads the keys from the model behind the list, not from what is painted. A list with no
    // model yet gives an empty result, and sorting makes the comparison independent of the order
    // shown.
    QList<int> id;
    if (vlt::db::PagedQueryModel *m = r->lista()->rst())
        for (int i = 0; i < m->rowCount(); ++i)
            id << m->rowKey(i).toInt();
    std::sort(id.begin(), id.end());
    return id;
}

// The rows the record bar counts (its box: position, a word, count).
int contati(Rekalon8_ML *bar) {
    // Takes the last word of the box as the count, so a text ending in 3 gives 3. An empty box or
    // a last word that is not a number gives 0. Callers retry with QTRY_COMPARE, as the count may
    // arrive after the list.
    const QStringList parti = bar->recordBox()->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parti.isEmpty() ? 0 : parti.last().toInt();
}

// The boxes that asked a question, by their texts.
QStringList domande(const dlg::Script &s) {
    // Notices are left out and the order is kept, so a test can compare the whole sequence of
    // questions exactly.
    QStringList out;
    for (const dlg::ShownBox &b : s.shown())
        if (b.icon == dlg::Question)
            out << b.text;
    return out;
}

} // namespace

// Each test builds its own Programma, with a fresh database and main window, so rows do not pass
// from one test to the next. The machine settings do outlast a test, which is why init() removes
// the one that matters here.
class TstProgramSections : public QObject {
    Q_OBJECT
    QTemporaryDir m_lingua;

private slots:
    void initTestCase() { ImpostaCartellaProgramma(m_lingua.path()); }
    // The exit test compares the full list of questions, so an automatic backup switched on
    // elsewhere must not take part in it.
    void init() { vlt::settings::removeMachineValue("Settings", "BackupAutomatico"); }

    void uscitaConModificheInSospeso_data() {
        QTest::addColumn<QString>("barra");
        QTest::addColumn<int>("risposta");
        // False leaves the subject of the entry empty, and that makes the save be refused.
        QTest::addColumn<bool>("completo");
        QTest::addColumn<QString>("domanda");
        // A count query with one placeholder for kDigitato; salvati is the number it must give
        // after the exit.
        QTest::addColumn<QString>("contaSalvati");
        QTest::addColumn<int>("salvati");
        QTest::addColumn<bool>("esce");
        // The key of a new entry is not known beforehand, so it is found by its text alone. The
        // query for an edited entry also requires key 2, so typing stored on another row would not
        // count.
        const QString nuovi = "SELECT COUNT(*) FROM Protocolli WHERE Oggetto = ?";
        const QString modificati = "SELECT COUNT(*) FROM Protocolli WHERE IDProtocollo = 2 AND Oggetto = ?";
        QTest::newRow("register inserting, save")
            << "nuovo" << int(dlg::Yes) << true << "1771" << nuovi << 1 << true;
        QTest::newRow("register inserting, drop")
            << "nuovo" << int(dlg::No) << true << "1771" << nuovi << 0 << true;
        QTest::newRow("register inserting, save refused")
            << "nuovo" << int(dlg::Yes) << false << "1771" << nuovi << 0 << false;
        QTest::newRow("register editing, save")
            << "modifica" << int(dlg::Yes) << true << "1771" << modificati << 1 << true;
        QTest::newRow("register editing, drop")
            << "modifica" << int(dlg::No) << true << "1771" << modificati << 0 << true;
        QTest::newRow("correspondence type")
            << "corrispondenza" << int(dlg::Yes) << true << "1775"
            << "SELECT COUNT(*) FROM TipiCorrispondenza WHERE Descrizione = ?" << 1 << true;
        QTest::newRow("document type")
            << "documento" << int(dlg::Yes) << true << "1777"
            << "SELECT COUNT(*) FROM TipiDocumento WHERE Descrizione = ?" << 1 << true;
        QTest::newRow("user") << "utente" << int(dlg::No) << true << "1779"
                              << "SELECT COUNT(*) FROM Utenti WHERE Cognome = ?" << 0 << true;
    }
    // Each section's bar in edit is asked about with its own question; Yes
    // stores it, No drops it, a refused save keeps the program open in edit.
    void uscitaConModificheInSospeso() {
        QFETCH(QString, barra);
        QFETCH(int, risposta);
        QFETCH(bool, completo);
        QFETCH(QString, domanda);
        QFETCH(QString, contaSalvati);
        QFETCH(int, salvati);
        QFETCH(bool, esce);
        Programma p;
        QVERIFY(p.ok);
        dlg::Script s;
        // Only questions are answered here. The first one of the exit gets Yes so that the
        // sequence goes on, and the section's own question gets the answer of the data row.
        s.handler = [&](const dlg::ShownBox &b, int *answer, QString *) {
            if (b.icon != dlg::Question)
                return false;
            *answer = b.text == domanda ? risposta : int(dlg::Yes);
            return true;
        };
        Rekalon8_ML *bar = nullptr;
        if (barra == "nuovo" || barra == "modifica") {
            frmProtocollo *r = p.registro();
            PannelloProtocollo *e = r->fraProtocolloCont();
            bar = r->BarraNavigazioneRecord();
            if (barra == "nuovo") {
                // Types, direction and main contact are all filled in, so the subject set further
                // down is what decides between an accepted and a refused save.
                bar->Addnew();
                e->cmbTipoCorrispondenza->setCurrentIndex(0);
                e->cmbTipiDocumento->setCurrentIndex(0);
                e->optEntrataUscita[0]->click();
                ContattoProtocollo k;
                k.MittenteDestinatario = "Rossi";
                e->ImpostaContattoPrincipale(k);
            } else {
                // Entry 2 is the one that the query for edited entries looks at.
                bar->MoveTo("2");
                bar->Edit();
            }
            e->impostaCasella(PannelloProtocollo::CasellaOggetto, completo ? kDigitato : QString());
        } else {
            auto *a = p.sezione<frmArchiviDiBase>(5);
            QVERIFY(a);
            if (barra == "corrispondenza") {
                bar = a->BarraNavigazioneCorrispondenza;
                bar->Addnew();
                a->txtDescrizioneCorrispondenza->setText(kDigitato);
            } else if (barra == "documento") {
                bar = a->BarraNavigazioneDocumenti;
                bar->Addnew();
                a->txtDescrizioneDocumento->setText(kDigitato);
            } else {
                bar = a->BarraNavigazioneUtenti;
                bar->Addnew();
                a->txtCognome->setText(kDigitato);
            }
        }
        QVERIFY(bar->State() == vlt::rekalon::Inserimento || bar->State() == vlt::rekalon::Modifica);
        // Forgets the boxes shown while the section was being prepared, so that only those of the
        // exit are compared.
        s.clear();

        // Called directly, so the outcome can be read and the bar still inspected afterwards, with
        // the window in place.
        const SequenzaUscita::Esito esito = p.principale->MDIForm_QueryUnload();
        // Exactly two: the general question, then the one of the section in edit. A section with
        // nothing pending must add none.
        QCOMPARE(domande(s), (QStringList{"0392", domanda}));
        QCOMPARE(esito == SequenzaUscita::Esito::Prosegui, esce);
        QCOMPARE(p.conta(contaSalvati), salvati);
        // A refused save leaves the typing as it was.
        QCOMPARE(bar->State() == vlt::rekalon::Inserimento || bar->State() == vlt::rekalon::Modifica, !esce);
    }

    void dirittiPropriRaggiungonoIlRegistro_data() {
        QTest::addColumn<bool>("settore");
        QTest::newRow("user with a sector") << true;
        QTest::newRow("user without a sector") << false; // registers nothing anyway
    }
    // Rights saved on one's own user row reach the register's bar at once,
    // and come back the same way.
    void dirittiPropriRaggiungonoIlRegistro() {
        QFETCH(bool, settore);
        // Signed in as user 2, who may manage users and will edit row 2, which is their own.
        Programma p(2, {"GestioneUtenti"}, settore);
        QVERIFY(p.ok);
        dlg::Script s;
        s.handler = [](const dlg::ShownBox &b, int *answer, QString *) {
            *answer = b.icon == dlg::Question ? int(dlg::Yes) : int(dlg::OK);
            return true;
        };
        // Taken once, before the archives are opened, and not fetched again: the same bar must
        // change without the register being reopened.
        Rekalon8_ML *registro = p.registro()->BarraNavigazioneRecord();
        QCOMPARE(registro->NuovoEnabled(), settore);
        auto *a = p.sezione<frmArchiviDiBase>(5);
        QVERIFY(a);
        // The first pass takes the right away and the second gives it back, so an update that
        // works in one direction only would fail.
        for (bool disabilitato : {true, false}) {
            a->BarraNavigazioneUtenti->MoveTo("2");
            a->BarraNavigazioneUtenti->Edit();
            a->chkNuovoDisabilitato->setChecked(disabilitato);
            a->BarraNavigazioneUtenti->Update();
            // A state below Inserimento means that the bar has left editing, so the save was
            // accepted.
            QVERIFY(a->BarraNavigazioneUtenti->State() < vlt::rekalon::Inserimento);
            QCOMPARE(a->BarraNavigazioneDocumenti->NuovoEnabled(), !disabilitato);
            // New needs both a sector and the right, while Duplicate follows the right alone. For
            // a user without a sector, in the second pass, New stays off and Duplicate comes on.
            QCOMPARE(registro->NuovoEnabled(), settore && !disabilitato);
            QCOMPARE(registro->DuplicaEnabled(), !disabilitato);
            // Checks the button itself as well as the bar's property, since the two could drift
            // apart.
            QCOMPARE(registro->button(vlt::rekalon::Pulsante::Nuovo)->isEnabled(), settore && !disabilitato);
        }
    }

    void listaFermaMentreSiDigita_data() {
        QTest::addColumn<bool>("nuovo");
        QTest::newRow("new user") << true;
        QTest::newRow("user edited") << false;
    }
    // While a user is typed, the keys on the users' list move no row: the
    // record typed stays the one shown and Salva stores it, on its own row.
    void listaFermaMentreSiDigita() {
        QFETCH(bool, nuovo);
        Programma p(1, {"GestioneUtenti"});
        QVERIFY(p.ok);
        dlg::Script s;
        s.handler = [](const dlg::ShownBox &b, int *answer, QString *) {
            *answer = b.icon == dlg::Question ? int(dlg::Yes) : int(dlg::OK);
            return true;
        };
        auto *a = p.sezione<frmArchiviDiBase>(5);
        QVERIFY(a);
        Rekalon8_ML *b = a->BarraNavigazioneUtenti;
        b->MoveTo("2");
        // Fills in enough for Update() to accept the new user; the edited one already has these
        // values.
        if (nuovo) {
            b->Addnew();
            a->txtUserID->setText("carlo");
            a->txtCognome->setText("Neri");
            a->txtPassword->setText("Nuova.1");
        } else {
            b->Edit();
        }
        QVERIFY(vlt::rekalon::isTyping(b->State()));
        // The id shown when typing begins. A new user has one before being saved too, and the
        // final query expects the stored row to carry that same id.
        const QString id = a->txtIDUtente->text();
        a->txtNome->setText(kDigitato);
        QTableView *v = a->lstvUtenti->lstv;
        QVERIFY(v);
        QVERIFY(!v->isEnabled()); // no Tab stop either
        // Keys that would move the current row or act on it. They are sent straight to the list,
        // and as a disabled widget it must drop them.
        for (int tasto : {Qt::Key_Home, Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Return})
            QTest::keyClick(v, Qt::Key(tasto));
        QCOMPARE(a->txtIDUtente->text(), id);
        QCOMPARE(a->txtNome->text(), kDigitato);
        b->Update();
        QVERIFY(!vlt::rekalon::isTyping(b->State()));
        // Finding the id by the typed name shows that the text went to its own row, and the count
        // after it that no second row received it.
        QCOMPARE(p.c.scalar("SELECT IDUtente FROM Utenti WHERE Nome = ?", {kDigitato}).toString(), id);
        QCOMPARE(p.conta("SELECT COUNT(*) FROM Utenti WHERE Nome = ?"), 1);
        QVERIFY(v->isEnabled());
    }

    void protocolloDalLog_data() {
        QTest::addColumn<QString>("registro");
        QTest::addColumn<QStringList>("avvisi");
        // Entries listed afterwards. A jump narrows the list to entry 1, while a refused one
        // leaves all three.
        QTest::addColumn<QList<int>>("righe");
        QTest::newRow("browsing") << "consultazione" << QStringList{} << QList<int>{1};
        QTest::newRow("own entries only") << "soloPropri" << QStringList{} << QList<int>{1};
        QTest::newRow("editing") << "modifica" << QStringList{"0835\r\n0836"} << QList<int>{1, 2, 3};
    }
    // The ">" of a log row closes the viewer and shows the register on the
    // row's entry; while the register is typing an entry, it only says why.
    void protocolloDalLog() {
        QFETCH(QString, registro);
        QFETCH(QStringList, avvisi);
        QFETCH(QList<int>, righe);
        // The fixture's entries belong to user 1, so entry 1 stays within reach even when that
        // user may see only their own.
        Programma p(1, registro == "soloPropri" ? QStringList{"VisualizzaSoloPropri"} : QStringList{});
        QVERIFY(p.ok);
        dlg::Script s;
        s.handler = [](const dlg::ShownBox &, int *answer, QString *) {
            *answer = dlg::OK;
            return true;
        };
        frmProtocollo *r = p.registro();
        if (registro == "modifica") {
            // Entry 3, not 1, so that staying on the entry being edited can be told from having
            // jumped.
            r->BarraNavigazioneRecord()->MoveTo("3");
            r->BarraNavigazioneRecord()->Edit();
        }
        auto *u = p.sezione<frmOpzioniUtility>(7);
        QVERIFY(u);
        bool offerto = false;
        int esito = -1;
        // Runs in place of the modal loop. The viewer is reached only through d, so the values
        // checked later are copied into variables outside.
        u->MostraModale = [&](QDialog &d) {
            // A reference cast throws if another dialog arrives, so the test cannot go on with the
            // wrong window.
            auto &f = dynamic_cast<frmVisualizzaLog &>(d);
            const qint64 riga =
                p.c.scalar("SELECT IDOperazione FROM LogOperazioni WHERE IDProtocollo = 1").toLongLong();
            f.VisualizzaDettaglioLog(riga);
            // The viewer is not shown here, so isVisible() would be false in any case.
            // isVisibleTo() tells whether the button would appear if the viewer did.
            offerto = f.cmdProtocollo->isVisibleTo(&f);
            s.clear();
            f.cmdProtocollo->click();
            esito = f.result();
            // The page gets the result that the click produced, as it would from a real modal run,
            // and acts on it after the viewer has ended.
            return esito;
        };
        u->cmdVisualizzaLog_Click();
        QVERIFY(offerto);
        // Accepted in the editing case too: the viewer closes either way, and the notice is the
        // only thing that tells the user why no jump followed.
        QCOMPARE(esito, int(QDialog::Accepted));
        QCOMPARE(s.texts(), avvisi);
        QCOMPARE(p.principale->SezioneCorrente(), kSezioneProtocollo);
        QCOMPARE(r->fraProtocolloCont()->IDProtocolloCorrente(), registro == "modifica" ? 3 : 1);
        QCOMPARE(r->RecordInModifica(), registro == "modifica");
        QCOMPARE(elencate(r), righe);
    }

    // A row whose entry is gone offers no jump.
    void protocolloDalLogEliminato() {
        Programma p;
        QVERIFY(p.ok);
        // The detail row names the entry, so it is deleted first. The log row stays and keeps its
        // IDProtocollo, which now leads nowhere.
        QVERIFY(p.c.exec("DELETE FROM DettaglioProtocolliClienti WHERE IDProtocollo = 2") &&
                p.c.exec("DELETE FROM Protocolli WHERE IDProtocollo = 2"));
        dlg::Script s;
        auto *u = p.sezione<frmOpzioniUtility>(7);
        // Starts as true so that the test fails if the callback does not run; in protocolloDalLog
        // the same variable starts as false for the same reason.
        bool offerto = true;
        u->MostraModale = [&](QDialog &d) {
            auto &f = dynamic_cast<frmVisualizzaLog &>(d);
            f.VisualizzaDettaglioLog(
                p.c.scalar("SELECT IDOperazione FROM LogOperazioni WHERE IDProtocollo = 2").toLongLong());
            offerto = f.cmdProtocollo->isVisibleTo(&f);
            return 0;
        };
        u->cmdVisualizzaLog_Click();
        QVERIFY(!offerto);
    }

    // Signed in, the program builds the register alone: no other section,
    // and no calendar or dialog waiting hidden behind it (each is built when
    // first opened). The bar's position is the list's.
    void accessoCostruisceSoloIlRegistro() {
        Programma p;
        QVERIFY(p.ok);
        dlg::Script s;
        p.principale->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.principale.get()));
        QStringList sezioni, nascosti;
        // allWidgets() also returns hidden widgets and those without a parent, so a window built
        // in advance is found even though it was not shown.
        for (QWidget *w : QApplication::allWidgets()) {
            if (auto *f = qobject_cast<FinestraSezione *>(w))
                sezioni << f->ChiaveSezione();
            // Class and object name are collected so that a failure says which dialog was built
            // too early.
            if (qobject_cast<QDialog *>(w))
                nascosti << QLatin1String(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
        }
        QCOMPARE(sezioni, QStringList{kSezioneProtocollo});
        // Asks whether a section exists without opening it. Going through sezione() here would
        // build the very sections that must be absent.
        for (int i = 1; i <= kNumeroSezioni; ++i)
            QCOMPARE(p.principale->SezioneCaricata(NomeSezioneDaPosizione(i)), i == 1);
        QVERIFY2(nascosti.isEmpty(), qPrintable(nascosti.join(QStringLiteral(", "))));
        frmProtocollo *r = p.registro();
        QTRY_COMPARE(contati(r->BarraNavigazioneRecord()), 3);
        // A calendar opened is built then, and works.
        r->filtro()->cmdDataProtDa->click();
        // The counterpart of the check above: the calendar absent at sign-in must appear once its
        // button has been clicked.
        QVERIFY(r->filtro()->selettoreData(0)->isVisible());
        QVERIFY(s.texts().isEmpty());
    }

    void saltoDaContatto_data() {
        QTest::addColumn<QString>("contatto");
        QTest::addColumn<QList<int>>("righe");
        // C0000008 is the main contact of entry 2 and appears in no detail row, so only that entry
        // is expected.
        QTest::newRow("main contact of one entry") << "C0000008" << QList<int>{2};
        QTest::newRow("recipient of every entry") << "C0000007" << QList<int>{1, 2, 3};
        QTest::newRow("no entry") << "C0000009" << QList<int>{};
    }
    // After the jump from a contact the bar walks the entries the list
    // shows; with the contact filter emptied, every entry again.
    void saltoDaContatto() {
        QFETCH(QString, contatto);
        QFETCH(QList<int>, righe);
        Programma p;
        QVERIFY(p.ok);
        dlg::Script s;
        frmProtocollo *r = p.registro();
        // Waits for the first count to settle, so that the count read after the jump is not
        // confused with the one still arriving from the opening.
        QTRY_COMPARE(contati(r->BarraNavigazioneRecord()), 3);
        auto *a = p.sezione<frmAnagrafica>(2);
        QVERIFY(a);
        a->VisualizzaProtocolliContatto(contatto);
        QCOMPARE(p.principale->SezioneCorrente(), kSezioneProtocollo);
        QCOMPARE(elencate(r), righe);
        // The list and the bar are checked separately: a bar still walking all the entries would
        // show 3 here while the list shows fewer.
        QTRY_COMPARE(contati(r->BarraNavigazioneRecord()), righe.size());
        // The register stands on the highest key listed: 3 for entries 1 to 3, 2 for entry 2
        // alone, and 0 when the contact has no entries.
        QCOMPARE(r->fraProtocolloCont()->IDProtocolloCorrente(), righe.isEmpty() ? 0 : righe.last());

        // Emptying the filter and applying it are two steps; the list and the count are compared
        // after the second.
        r->PulisciFiltro();
        r->cmdFiltraProtocollo_Click();
        QCOMPARE(elencate(r), (QList<int>{1, 2, 3}));
        QTRY_COMPARE(contati(r->BarraNavigazioneRecord()), 3);
        QVERIFY(s.texts().isEmpty());
    }
};

QTEST_MAIN(TstProgramSections)
#include "tst_program_sections.moc"
