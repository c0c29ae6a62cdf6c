#include "DatabaseDelProgramma.h"
#include "app/common/CalendarioMese.h"
#include "app/common/DatePopup.h"
#include "app/common/TitolarioAlbero.h"
#include "app/contacts/dialogs/frmCercaContatto.h"
#include "app/contacts/dialogs/frmNuovoContatto.h"
#include "app/main-window/Main.h"
#include "app/register/PannelloFiltro.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/record-bar/clsADONavigator.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

namespace {

// This year's entries 1-3 of sector 1; entry 2 cancelled; entry 1 by
// contact C1 (with a nation), entry 3 by C2 (stored without one).
struct Mondo : DatabaseDelProgramma {
    explicit Mondo(bool titolario = false, const QStringList &altro = {}) {
        const int anno = QDate::currentDate().year();
        auto data = [anno](int mese) {
            return QStringLiteral("%1-%2-01 00:00:00").arg(anno).arg(mese, 2, 10, QLatin1Char('0'));
        };
        ok = ok &&
             c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, IDCountry) "
                    "VALUES ('C0000001', 'Rossi', 'Anna', (SELECT MIN(IDCountry) FROM Country))") &&
             c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES ('C0000002', 'Bianchi')");
        for (int i = 1; ok && i <= 3; ++i)
            ok = c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                        "IDSettore, "
                        "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto, Annullato, IDContatto) "
                        "VALUES (?, ?, ?, 1, 1, 1, 1, 1, 'Oggetto', ?, ?)",
                        {i, 10 + i, data(i), i == 2 ? 1 : 0,
                         i == 1   ? "C0000001"
                         : i == 3 ? "C0000002"
                                  : QVariant()});
        if (titolario)
            ok = ok && c.exec("INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (1, 1, 'Affari')");
        for (const QString &sql : altro)
            ok = ok && c.exec(sql);
        Stato().IDUtenteCorrente = 1;
        Stato().PermessiUtente = PermessiUtenteT();
    }
    ~Mondo() { Stato().IDUtenteCorrente = 0; }
};

int righe(frmProtocollo &w) {
    return w.lista()->RecordCount();
}

// The register window over its own world, shown, its boxes scripted.
struct Registro {
    Mondo m;
    vlt::dialogs::Script s;
    frmProtocollo w;
    PannelloFiltro *p;
    explicit Registro(bool titolario = false, const QStringList &altro = {})
        : m(titolario, altro), w(m.c, 1), p(w.filtro()) {
        w.resize(1200, 800);
        w.show();
    }
};

// Replaces how modal windows are shown for the length of a case.
struct Modale {
    std::function<int(QDialog &)> prima = MostraFinestraModale;
    explicit Modale(std::function<int(QDialog &)> f) { MostraFinestraModale = std::move(f); }
    ~Modale() { MostraFinestraModale = prima; }
};

} // namespace

class TstRegisterFilter : public QObject {
    Q_OBJECT
private slots:
    void annullati();
    void selettoriData_data();
    void selettoriData();
    void calendariFermateTab();
    void contattoScelto_data();
    void contattoScelto();
    void dialoghiContatto_data();
    void dialoghiContatto();
    void filtriVisibili_data();
    void filtriVisibili();
    void maniglie();
    void alberoTitolarioConStili();
    void pratichePrimoUso_data();
    void pratichePrimoUso();
    void nienteTrovato_data();
    void nienteTrovato();
    void apertoVuoto();
    void testoCercatoUnaVolta_data();
    void testoCercatoUnaVolta();
    void provaSulDesktop();
};

// Cancelled entries are grey up to the cancelled column, which shows the
// language's yes or no word; numbers show whole.
void TstRegisterFilter::annullati() {
    Registro r;
    QVERIFY(r.m.ok);
    auto &[m, s, w, p] = r;
    auto *rg = w.lista()->righe();
    QCOMPARE(rg->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const int id = rg->index(row, 0).data(vlt::sorvane::TagRole).toInt();
        const bool annullato = id == 2;
        QCOMPARE(rg->index(row, 12).data().toString(), LeggiStringaLingua(annullato ? "0508" : "0506"));
        QCOMPARE(rg->index(row, 0).data().toString(), QString::number(10 + id));
        for (int col = 0; col < rg->columnCount(); ++col) {
            const QVariant colore = rg->index(row, col).data(Qt::ForegroundRole);
            QCOMPARE(colore.isValid(), annullato && col < 12);
            if (colore.isValid())
                QCOMPARE(colore.value<QColor>(), QColor(192, 192, 192));
        }
    }
    // Each fill greys again: the same after a sort by the header.
    w.lista()->lstv_ColumnClick(0);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(rg->index(row, 1).data(Qt::ForegroundRole).isValid(),
                 rg->index(row, 0).data(vlt::sorvane::TagRole).toInt() == 2);
    QVERIFY(s.shown().isEmpty());
}

// A date box's button: the box takes the picker's date (or keeps its own
// valid one) and runs; a date picked goes into the box, runs and gives it
// the focus.
void TstRegisterFilter::selettoriData_data() {
    QTest::addColumn<int>("indice");      // prot. from, prot. to, doc. from, doc. to
    QTest::addColumn<QString>("scritto"); // typed into the box first ("-": as loaded)
    QTest::addColumn<QDate>("atteso");    // the box's date after the button
    const int anno = QDate::currentDate().year();
    QTest::newRow("protocol from as loaded") << 0 << "-" << QDate(anno, 1, 1);
    QTest::newRow("protocol to as loaded") << 1 << "-" << QDate(anno, 12, 31);
    QTest::newRow("empty document date takes today") << 2 << "-" << QDate::currentDate();
    QTest::newRow("empty protocol date takes the picker's") << 0 << "" << QDate(anno, 1, 1);
    QTest::newRow("typed date kept") << 3 << TestoDataBreve(QDate(anno, 3, 15)) << QDate(anno, 3, 15);
    QTest::newRow("bad text replaced") << 1 << "domani" << QDate(anno, 12, 31);
}

void TstRegisterFilter::selettoriData() {
    QFETCH(int, indice);
    QFETCH(QString, scritto);
    QFETCH(QDate, atteso);
    Registro r;
    QVERIFY(r.m.ok);
    auto &[m, s, w, p] = r;
    QLineEdit *box[] = {p->txtDataProtDa, p->txtDataProtA, p->txtDataDocDa, p->txtDataDocA};
    QToolButton *cmd[] = {p->cmdDataProtDa, p->cmdDataProtA, p->cmdDataDocDa, p->cmdDataDocA};
    if (scritto != QLatin1String("-"))
        box[indice]->setText(scritto);
    QSignalSpy corse(p, &PannelloFiltro::Esegui);
    cmd[indice]->click();
    DatePopup *dtp[4] = {};
    dtp[indice] = p->selettoreData(indice);
    QVERIFY(dtp[indice]->isVisible());
    QCOMPARE(dtp[indice]->calendar()->data(), atteso);
    QCOMPARE(box[indice]->text(), TestoDataBreve(atteso));
    QCOMPARE(corse.count(), 1);
    // Picking a date in the calendar by keys.
    const QDate scelta = atteso.addDays(-3);
    for (int k = 0; k < 3; ++k)
        QTest::keyClick(dtp[indice]->calendar()->griglia(), Qt::Key_Left);
    QTest::keyClick(dtp[indice]->calendar()->griglia(), Qt::Key_Return);
    QVERIFY(!dtp[indice]->isVisible());
    QCOMPARE(box[indice]->text(), TestoDataBreve(scelta));
    QCOMPARE(dtp[indice]->date(), scelta);
    QCOMPARE(corse.count(), 2);
    QCOMPARE(w.focusWidget(), box[indice]);
    QVERIFY(s.shown().isEmpty());
}

// Each date box is followed by its calendar button, named after it, then by
// the next box; Tab changes no date.
void TstRegisterFilter::calendariFermateTab() {
    Registro r;
    QVERIFY(r.m.ok);
    auto &[m, s, w, p] = r;
    QLineEdit *box[] = {p->txtDataProtDa, p->txtDataProtA, p->txtDataDocDa, p->txtDataDocA};
    QToolButton *cmd[] = {p->cmdDataProtDa, p->cmdDataProtA, p->cmdDataDocDa, p->cmdDataDocA};
    for (int i = 0; i < 4; ++i) {
        const QString prima = box[i]->text();
        box[i]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box[i], Qt::Key_Tab);
        QCOMPARE(w.focusWidget(), cmd[i]);
        QVERIFY2(cmd[i]->accessibleName().startsWith(box[i]->accessibleName() + QStringLiteral(" - ")),
                 qPrintable(cmd[i]->accessibleName()));
        QCOMPARE(box[i]->text(), prima);
        QTest::keyClick(cmd[i], Qt::Key_Tab);
        QVERIFY(w.focusWidget() != cmd[i] && !qobject_cast<QToolButton *>(w.focusWidget()));
    }
    QVERIFY(s.shown().isEmpty());
}

// The type-ahead's choice filters by the contact's key; a key of no contact
// says so and keeps the filter as it was.
void TstRegisterFilter::contattoScelto_data() {
    QTest::addColumn<QString>("chiave");
    QTest::addColumn<QString>("filtro"); // the key box afterwards
    QTest::addColumn<int>("primo");      // the entry listed
    QTest::addColumn<QString>("messaggio");
    QTest::newRow("contact with a nation") << "C0000001"
                                           << "C0000001" << 1 << "";
    QTest::newRow("contact stored without a nation") << "C0000002"
                                                     << "C0000002" << 3 << "";
    QTest::newRow("no such contact") << "C0000099"
                                     << "C0000001" << 1 << "1423";
    QTest::newRow("quote in the key") << "C' OR '1'='1"
                                      << "C0000001" << 1 << "1423";
}

void TstRegisterFilter::contattoScelto() {
    QFETCH(QString, chiave);
    QFETCH(QString, filtro);
    QFETCH(int, primo);
    QFETCH(QString, messaggio);
    Registro r;
    QVERIFY(r.m.ok);
    auto &[m, s, w, p] = r;
    emit p->miravexContattiFiltro->SelectedElement(QStringLiteral("C0000001"));
    QCOMPARE(righe(w), 1);
    QSignalSpy corse(p, &PannelloFiltro::Esegui);
    emit p->miravexContattiFiltro->SelectedElement(chiave);
    QCOMPARE(p->txtIDContatto->text(), filtro);
    QCOMPARE(corse.count(), messaggio.isEmpty() ? 1 : 0);
    QCOMPARE(righe(w), 1);
    QCOMPARE(w.PrimoProtocollo(), primo);
    if (messaggio.isEmpty()) {
        QVERIFY(s.shown().isEmpty());
        return;
    }
    QCOMPARE(s.shown().size(), 1);
    QCOMPARE(s.shown().first().text, LeggiStringaLingua(messaggio));
    QCOMPARE(s.shown().first().title, LeggiStringaLingua("0014"));
    QCOMPARE(s.shown().first().icon, int(vlt::dialogs::Critical));
}

// The search button and the type-ahead's "new element" open the contact
// dialogs for the filter; the contact they hand back filters the register.
void TstRegisterFilter::dialoghiContatto_data() {
    QTest::addColumn<bool>("nuovo");
    QTest::addColumn<bool>("conferma"); // the dialog hands a contact back
    QTest::addColumn<int>("attese");    // rows listed afterwards
    QTest::newRow("search, chosen") << false << true << 1;
    QTest::newRow("search, cancelled") << false << false << 3;
    QTest::newRow("new contact, saved") << true << true << 0;
    QTest::newRow("new contact, cancelled") << true << false << 3;
}

void TstRegisterFilter::dialoghiContatto() {
    QFETCH(bool, nuovo);
    QFETCH(bool, conferma);
    QFETCH(int, attese);
    Registro r;
    QVERIFY(r.m.ok);
    auto &[m, s, w, p] = r;
    QString aperto, chiamante, salvato;
    Modale modale([&](QDialog &d) {
        aperto = QString::fromLatin1(d.metaObject()->className());
        if (auto *c = qobject_cast<frmCercaContatto *>(&d)) {
            chiamante = c->Chiamante();
            c->CercaCliente(QStringLiteral("Bianchi"));
            if (!conferma)
                c->cmdAnnulla_Click();
            else
                c->cmdSeleziona_Click();
        } else if (auto *n = qobject_cast<frmNuovoContatto *>(&d)) {
            chiamante = n->Chiamante();
            if (!conferma) {
                n->cmdAnnulla_Click();
            } else {
                n->cmbStatoGiuridico->setCurrentIndex(0);
                n->txtCognome->setText(QStringLiteral("Verdi"));
                n->cmdSalva_Click();
                salvato = n->IDContattoSalvato();
            }
        }
        return d.result();
    });
    QSignalSpy corse(p, &PannelloFiltro::Esegui);
    if (nuovo)
        emit p->miravexContattiFiltro->NewElement(QStringLiteral("Verdi"));
    else
        p->cmdCercaClienteFiltro->click();
    QCOMPARE(aperto, QString::fromLatin1(nuovo ? "frmNuovoContatto" : "frmCercaContatto"));
    QCOMPARE(chiamante, QString("FiltroProtocollo"));
    QCOMPARE(corse.count(), conferma ? 1 : 0);
    QCOMPARE(righe(w), attese);
    if (!conferma) {
        QVERIFY(p->txtIDContatto->text().isEmpty());
        return;
    }
    QCOMPARE(p->txtIDContatto->text(), nuovo ? salvato : QString("C0000002"));
    QVERIFY(!p->txtIDContatto->text().isEmpty());
    QVERIFY(p->miravexContattiFiltro->GetText().contains(nuovo ? "Verdi" : "Bianchi"));
    QCOMPARE(s.shown().size(), 0);
}

// Which of the case-file and sector filters show, by what the user sees.
void TstRegisterFilter::filtriVisibili_data() {
    QTest::addColumn<bool>("dueSettori");
    QTest::addColumn<bool>("pratiche");
    QTest::addColumn<bool>("praticaVisibile");
    QTest::addColumn<bool>("settoreVisibile");
    QTest::newRow("one sector, no case file") << false << false << false << false;
    QTest::newRow("one sector, case files") << false << true << true << false;
    QTest::newRow("two sectors, no case file") << true << false << true << true;
    QTest::newRow("two sectors, case files") << true << true << true << true;
}

void TstRegisterFilter::filtriVisibili() {
    QFETCH(bool, dueSettori);
    QFETCH(bool, pratiche);
    QFETCH(bool, praticaVisibile);
    QFETCH(bool, settoreVisibile);
    QStringList altro;
    if (dueSettori)
        altro << "INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (2, 'Ragioneria', "
                 "1)";
    if (pratiche)
        altro << "INSERT INTO Pratiche (IDPratica, Titolo) VALUES (1, 'Lavori')";
    Registro r(false, altro);
    QVERIFY(r.m.ok);
    auto &[m, s, w, p] = r;
    QCOMPARE(p->cmbFiltroPratica->isVisible(), praticaVisibile);
    QCOMPARE(p->cmbFiltroSettore->isVisible(), settoreVisibile);
    QVERIFY(p->miravexContattiFiltro->isVisible());
    QVERIFY(p->cmdCercaClienteFiltro->isVisible());
    // The visible columns of the first row share its width evenly.
    const int colonne = 1 + int(praticaVisibile) + int(settoreVisibile);
    const int contatto = p->miravexContattiFiltro->width() + p->cmdCercaClienteFiltro->width();
    if (colonne > 1)
        QVERIFY(qAbs(contatto - p->cmbFiltroPratica->width()) <= 12);
    // Entering the section again drops the chosen texts and keeps the rest.
    p->txtTesto->setText(QStringLiteral("Oggetto"));
    w.frmActivate();
    QCOMPARE(p->txtTesto->text(), QString("Oggetto"));
    QCOMPARE(p->cmbFiltroPratica->isVisible(), praticaVisibile);
}

// The case-file titles are read when the box is first used, not with the
// window; a title already written (or typed) stays and filters.
void TstRegisterFilter::pratichePrimoUso_data() {
    QTest::addColumn<QString>("uso");
    QTest::newRow("focus") << "focus";
    QTest::newRow("click") << "click";
    QTest::newRow("typed") << "typed";
    QTest::newRow("title set first") << "set";
}

void TstRegisterFilter::pratichePrimoUso() {
    QFETCH(QString, uso);
    Registro r(
        false,
        {"INSERT INTO Pratiche (IDPratica, Titolo) VALUES (1, 'Lavori'), (2, 'Bilancio'), (3, 'Lavori')",
         "UPDATE Protocolli SET IDPratica = 1 WHERE IDProtocollo = 3"});
    QVERIFY(r.m.ok);
    QComboBox *c = r.p->cmbFiltroPratica;
    QCOMPARE(c->count(), 0);
    QVERIFY(c->isVisible());
    QCOMPARE(righe(r.w), 3);
    if (uso == "focus") {
        QFocusEvent e(QEvent::FocusIn);
        QApplication::sendEvent(c, &e);
    } else if (uso == "click") {
        QTest::mouseClick(c->lineEdit(), Qt::LeftButton);
    } else if (uso == "typed") {
        QTest::keyClicks(c->lineEdit(), "La");
    } else {
        r.w.FiltraPerPratica(QStringLiteral("Lavori"));
        QCOMPARE(righe(r.w), 1);
        QFocusEvent e(QEvent::FocusIn);
        QApplication::sendEvent(c, &e);
    }
    QCOMPARE(c->count(), 2);
    QCOMPARE(c->itemText(0), QString("Bilancio"));
    if (uso == "typed" || uso == "set") {
        QCOMPARE(c->currentText(), QString("Lavori"));
        r.w.cmdFiltraProtocollo_Click();
        QCOMPARE(righe(r.w), 1);
    } else {
        QCOMPARE(c->currentText(), QString());
        QCOMPARE(righe(r.w), 3);
    }
}

// The classification filter shows the scheme as the entry's tree does, each
// level's number in its numbering style.
void TstRegisterFilter::alberoTitolarioConStili() {
    Registro r(false, {"INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (1, 1, 'Z'), (2, 2, 'A')",
                       "INSERT INTO Classi (IDClasse, IDTitolo, Classe, Descrizione) VALUES (5, 2, 3, 'B')",
                       "INSERT INTO SottoClassi (IDSottoClasse, IDClasse, SottoClasse, Descrizione) "
                       "VALUES (7, 5, 1, 'C')"});
    QVERIFY(r.m.ok);
    auto testi = [](QTreeWidget *t) {
        QStringList out;
        for (QTreeWidgetItemIterator it(t); *it; ++it)
            out << ChiaveNodo(*it) + u'=' + (*it)->text(0);
        return out;
    };
    QTreeWidget atteso;
    CaricaTitolario(r.m.c, &atteso);
    const QStringList filtro = testi(r.w.findChild<QTreeWidget *>("tvTitolarioFiltro"));
    QCOMPARE(filtro, testi(&atteso));
    QVERIFY2(filtro.first().startsWith("_1=I "), qPrintable(filtro.first()));
    QCOMPARE(filtro.size(), 4);
}

// The handle on the splitter hides the classification filter and brings it
// back at the standard split; without a filing scheme there is neither.
void TstRegisterFilter::maniglie() {
    {
        Registro r;
        QVERIFY(r.m.ok);
        QVERIFY(!r.w.findChild<QTreeWidget *>("tvTitolarioFiltro")->isVisible());
        QVERIFY(!r.w.pctSpostaSeparatore(0)->isVisible());
        QVERIFY(!r.w.pctSpostaSeparatore(1)->isVisible());
    }
    Registro r(true);
    QVERIFY(r.m.ok);
    auto &[m, s, w, p] = r;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.frmResize();
    QSplitter *sp = w.pctSeparatore();
    const int standard = sp->sizes().value(0);
    QVERIFY(standard > 0);
    QVERIFY(qAbs(standard - w.width() / 4) <= 20);
    QVERIFY(w.pctSpostaSeparatore(0)->isVisible());
    QVERIFY(!w.pctSpostaSeparatore(1)->isVisible());
    QCOMPARE(w.pctSpostaSeparatore(0)->toolTip(), LeggiStringaLingua("FP09"));
    QCOMPARE(w.pctSpostaSeparatore(1)->toolTip(), LeggiStringaLingua("FP10"));
    // Hide: the list takes the width.
    w.pctSpostaSeparatore(0)->click();
    QCOMPARE(sp->sizes().value(0), 0);
    QVERIFY(!w.pctSpostaSeparatore(0)->isVisible());
    QVERIFY(w.pctSpostaSeparatore(1)->isVisible());
    // Show: the standard split again, not a dragged one.
    w.pctSpostaSeparatore(1)->click();
    QCOMPARE(sp->sizes().value(0), standard);
    QVERIFY(w.pctSpostaSeparatore(0)->isVisible());
    QVERIFY(!w.pctSpostaSeparatore(1)->isVisible());
    // A relayout after a drag or a hide puts the standard split back.
    sp->setSizes({standard / 2, sp->sizes().value(1) + standard / 2});
    w.pctSpostaSeparatore(0)->click();
    w.frmResize();
    QCOMPARE(sp->sizes().value(0), standard);
    QVERIFY(w.pctSpostaSeparatore(0)->isVisible());
    QVERIFY(s.shown().isEmpty());
}

// The window as a user sees it, left open on a desktop for a trial.
// A filter that finds nothing leaves no entry on show to be acted on, also
// for a clerk who sees every entry, and the bar does not bring one back; the
// next listing that finds entries shows them again.
void TstRegisterFilter::nienteTrovato_data() {
    QTest::addColumn<bool>("soloPropri");
    QTest::newRow("every entry") << false;
    QTest::newRow("own entries") << true;
}

void TstRegisterFilter::nienteTrovato() {
    QFETCH(bool, soloPropri);
    Registro r;
    QVERIFY(r.m.ok);
    auto &[m, s, w, p] = r;
    Stato().PermessiUtente.VisualizzaSoloPropri = soloPropri;
    PannelloProtocollo *pannello = w.fraProtocolloCont();
    vlt::rekalon::Rekalon8_ML *bar = w.BarraNavigazioneRecord();
    w.VisualizzaProtocolli();
    QVERIFY(!pannello->NumProtocolloCorrente().trimmed().isEmpty());
    QVERIFY(bar->ModificaEnabled());
    p->txtIDProtocollo->setText(QStringLiteral("999999999"));
    w.cmdFiltraProtocollo_Click();
    QCOMPARE(righe(w), 0);
    auto vuoto = [&] {
        QVERIFY(pannello->NumProtocolloCorrente().trimmed().isEmpty());
        QCOMPARE(pannello->IDProtocolloCorrente(), 0);
        QVERIFY(!bar->ModificaEnabled());
        QVERIFY(!bar->DuplicaEnabled());
        QVERIFY(!bar->EliminaEnabled());
    };
    vuoto();
    // Past the bar's own refresh: still nothing shown, and nothing read for
    // a bar that follows the empty list.
    const qint64 letture = m.c.statementsRun();
    QTest::qWait(800);
    vuoto();
    QCOMPARE(m.c.statementsRun(), letture);
    // The bar walks what the list shows: no record, so "next", "Modifica
    // record", "Invia per e-mail" and "Pubblica on line" act on nothing.
    if (!soloPropri) {
        QCOMPARE(bar->State(), int(vlt::rekalon::NessunRecord));
        QCOMPARE(bar->recordBox()->text(), QStringLiteral("0"));
    }
    const qsizetype boxes = s.shown().size();
    bar->button(vlt::rekalon::Pulsante::Successivo)->trigger();
    vuoto();
    bar->button(vlt::rekalon::Pulsante::Modifica)->trigger();
    QVERIFY(bar->State() != vlt::rekalon::Modifica);
    vuoto();
    QVERIFY(!w.cmdInviaEmail->isVisibleTo(&w));
    QVERIFY(!w.cmdPubblicaSuAlboPretorio->isEnabled());
    w.cmdInviaEmail_Click();
    w.cmdPubblicaSuAlboPretorio_Click();
    QCOMPARE(s.shown().size(), boxes);
    p->txtIDProtocollo->clear();
    w.cmdFiltraProtocollo_Click();
    QCOMPARE(righe(w), 3);
    QCOMPARE(pannello->IDProtocolloCorrente(), w.PrimoProtocollo());
    QVERIFY(bar->ModificaEnabled());
    QVERIFY(bar->DuplicaEnabled());
    QCOMPARE(s.unexpected(), 0);
    Stato().PermessiUtente = PermessiUtenteT();
}

void TstRegisterFilter::provaSulDesktop() {
    const int secondi = qEnvironmentVariableIntValue("VELTRONA_TRIAL_SECONDS");
    if (secondi <= 0)
        QSKIP("a trial on a desktop: VELTRONA_TRIAL_SECONDS sets how long the window stays");
    Mondo m(true);
    QVERIFY(m.ok);
    QVERIFY(m.c.exec(
        "INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (2, 'Ragioneria', 1)"));
    QVERIFY(m.c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (1, 'Lavori pubblici')"));
    QVERIFY(m.c.exec("UPDATE Protocolli SET NumProtocollo = NumProtocollo + 123450"));
    frmProtocollo w(m.c, 1);
    w.resize(1240, 940);
    w.show();
    QTest::qWait(secondi * 1000);
}

// A register opened empty has no filter to read it with: entries another
// program stores meanwhile are listed when it is shown again, and its bar
// walks only what the list shows.
void TstRegisterFilter::apertoVuoto() {
    Registro r(false, {"DELETE FROM Protocolli"});
    QVERIFY(r.m.ok);
    QVERIFY(r.p->isHidden());
    QCOMPARE(righe(r.w), 0);
    QVERIFY(
        r.m.c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                   "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto) VALUES (7, 17, ?, "
                   "1, 1, 1, 1, 1, 'Altro programma')",
                   {QStringLiteral("%1-02-01 00:00:00").arg(QDate::currentDate().year())}));
    vlt::rekalon::Rekalon8_ML *bar = r.w.BarraNavigazioneRecord();
    bar->button(vlt::rekalon::Pulsante::Ultimo)->trigger();
    QCOMPARE(bar->recordBox()->text(), QString("0"));
    r.w.frmActivate();
    QVERIFY(r.p->isVisible());
    QCOMPARE(righe(r.w), 1);
    QCOMPARE(bar->recordBox()->text(), QString("1 di 1"));
    QCOMPARE(bar->FonteDati()->currentKey().toInt(), 7);
    QVERIFY(r.s.shown().isEmpty());
}

void TstRegisterFilter::testoCercatoUnaVolta_data() {
    QTest::addColumn<bool>("clic"); // "Visualizza" clicked, else Tab
    QTest::newRow("Visualizza clicked") << true;
    QTest::newRow("Tab to the next box") << false;
}

// A word typed and then "Visualizza" clicked is searched once: the box left
// for the button does not search it a second time before the click does.
void TstRegisterFilter::testoCercatoUnaVolta() {
    QFETCH(bool, clic);
    Registro r;
    QVERIFY(r.m.ok);
    auto &[m, s, w, p] = r;
    QVERIFY(QTest::qWaitForWindowActive(&w));
    p->txtTesto->setFocus();
    QTest::keyClicks(p->txtTesto, QStringLiteral("Oggetto"));
    QSignalSpy corse(p, &PannelloFiltro::Esegui);
    if (clic)
        QTest::mouseClick(p->cmdFiltraProtocollo, Qt::LeftButton);
    else
        QTest::keyClick(p->txtTesto, Qt::Key_Tab);
    QCOMPARE(corse.count(), 1);
    QCOMPARE(righe(w), 3);
    // Left again unchanged: nothing to search anew.
    p->txtTesto->setFocus();
    QTest::keyClick(p->txtTesto, Qt::Key_Tab);
    QCOMPARE(corse.count(), 1);
    QVERIFY(s.shown().isEmpty());
}

QTEST_MAIN(TstRegisterFilter)
#include "tst_register_filter.moc"
