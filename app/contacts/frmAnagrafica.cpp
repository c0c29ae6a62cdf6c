/*
 * Runs the contacts section: a filtered list above, the card of one contact with an address page
 * and a referents page below, and a column of group ticks beside it. The record bar moves between
 * contacts and saves them; its events, wired in collegaBarra, switch the card between browsing and
 * typing, swap the list for a hint and check the data first. Group ticks are collected in memory
 * and written by a hook inside the bar's save, while referents are written at once by cmd_Click.
 * Filter text, group and bold letter form one filter, shared by the list and the printed report.
 * Widgets must exist before Form_Load runs.
 */
#include "app/contacts/frmAnagrafica.h"

#include "app/common/CampiNuovoContatto.h"
#include "app/common/ControlRoutines.h"
#include "app/common/FinestraModale.h"
#include "app/common/FinestreCondivise.h"
#include "app/common/FormLayer.h"
#include "app/common/InvioComeTab.h"
#include "app/common/ListaEBarra.h"
#include "app/common/NomiPulsanti.h"
#include "app/common/frmDettagliTrattativa.h"
#include "app/contacts/ReferentiContatto.h"
#include "app/contacts/ReportContatti.h"
#include "app/contacts/StampeContatti.h"
#include "app/contacts/dialogs/frmDettagliContatto.h"
#include "app/contacts/dialogs/frmGruppiContatti.h"
#include "app/contacts/frmOpzioniStampa.h"
#include "app/print/SequenzaReport.h"
#include "app/print/StampantePredefinita.h"
#include "app/print/frmStampaReport.h"
#include "controls/html-report/Quorvel_ML.h"
#include "controls/list-view/ListRowsModel.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/record-bar/TagText.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/contacts/EliminazioneContatto.h"
#include "core/contacts/NazioneRicordata.h"
#include "core/contacts/NuovoContatto.h"
#include "core/contacts/RicercaContatti.h"
#include "core/database/DataAccess.h"
#include "core/files/ShellOpen.h"
#include "core/options/OpzioniUtente.h"
#include "core/register/AppartenenzeSettoriGruppi.h"
#include "core/register/RicercaDuplicati.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/DbFailure.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace vlt;

namespace {

using vlt::form::FieldState;

// A combo shows its state on its face too.
void colora(QWidget *w, FieldState stato) {
    // Callers pass lookups in m_caselle, which give null for a number without a box.
    if (!w)
        return;
    vlt::form::paintField(w, stato);
    // The combo's face copies the Base colour from the palette as paintField left it, so this step
    // has to follow that call. Reading the palette earlier would copy the colour of the previous
    // state.
    if (qobject_cast<QComboBox *>(w)) {
        QPalette p = w->palette();
        p.setColor(QPalette::Button, p.color(QPalette::Base));
        w->setPalette(p);
    }
}

// Bold is more than a look on the letter buttons: LetteraScelta finds the chosen letter by
// searching for the bold font, so setting it here changes what the next query filters on.
void grassetto(QPushButton *b, bool on) {
    QFont f = b->font();
    f.setBold(on);
    b->setFont(f);
}

// Joins the name of the failing routine and a space in front of the database's own text, with 0 as
// the error number, for the two queries of this window that report by name.
void erroreProcedura(const QString &procedura, const QString &descrizione) {
    MostraErrore(procedura + QLatin1Char(' '), 0, descrizione);
}

} // namespace

// The order of the calls matters. buildUi makes the widgets, RegistraBarra and Form_Load then use
// them, and the buttons are named last because their tooltips are set by CambiaLingua, which
// Form_Load calls.
frmAnagrafica::frmAnagrafica(db::Connection &conn, OspiteSezioni *principale, QWidget *parent)
    : FinestraSezione(kSezioneAnagrafica, parent), m_conn(conn), m_principale(principale) {
    setObjectName(QStringLiteral("frmAnagrafica"));
    buildUi();
    RegistraBarra(BarraNavigazioneAnagrafica, QStringLiteral("1773"));
    Form_Load();
    NominaPulsantiDaSuggerimento(this);
}

frmAnagrafica::~frmAnagrafica() = default;

// Shows one given contact from outside the section. Setting the filter text makes a visible window
// read the list again, and that may already bring the card to the first row; the bar is moved
// afterwards, and just when the key on the card is still a different one.
void frmAnagrafica::MostraContattoInScheda(const QString &IDContatto, const QString &nome) {
    // Filtering or moving would drop what the user is typing on the card.
    if (SchedaInModifica())
        return;
    // The letters are cleared by hand because the text change may not do it: a hidden window
    // ignores the signal, and an unchanged text sends none. A letter left bold would still narrow
    // the next query.
    for (QPushButton *b : cmdLettera) {
        QFont f = b->font();
        f.setBold(false);
        b->setFont(f);
    }
    txtAnagraficaTesto->setText(nome);
    auto *chiave = qobject_cast<QLineEdit *>(txtCasellaInserimento(0));
    if (!chiave || chiave->text() != IDContatto)
        BarraNavigazioneAnagrafica->MoveTo(IDContatto);
}

// Gives the printer settings object, making one at the first call when m_stampanti is still null.
// The unique_ptr owns the one made here, while m_stampanti just points at the one in use, so a
// pointer set beforehand is returned as it is and no second object is made.
print::StampantePredefinita &frmAnagrafica::Stampanti() {
    if (!m_stampanti) {
        m_stampantiProprie = std::make_unique<print::StampantePredefinita>();
        m_stampanti = m_stampantiProprie.get();
    }
    return *m_stampanti;
}

// ---- building

// The card's boxes: the contact's bound columns, then the referent being
// typed (written by the card's own routines, not by the bar).
QList<vlt::form::BoundBox> frmAnagrafica::tabellaCaselle() {
    using vlt::form::BoxKind;
    // A box with a column name counts as bound: coloraCampiLegati repaints it whenever the card
    // changes between browsing and typing.
    const auto legata = [](int n, const char *colonna, BoxKind tipo = BoxKind::Line) {
        return vlt::form::BoundBox{n, QLatin1String(colonna), tipo, 0, false};
    };
    // The empty column name keeps a referent's box out of the bound set. coloraCampiLegati passes
    // over it, and BloccaCaselleReferente paints and locks it instead.
    const auto referente = [](int n, bool nascosta = false) {
        return vlt::form::BoundBox{n, QString(), BoxKind::Line, 0, nascosta};
    };
    // clang-format off
    return {legata(CasellaRagioneSociale, "RagioneSociale"), legata(CasellaNome, "Nome"),
            legata(CasellaIndirizzo, "Indirizzo"), legata(CasellaComune, "Comune"), legata(CasellaCAP, "CAP"),
            legata(CasellaProvincia, "Provincia"), legata(CasellaFrazione, "Frazione"),
            legata(CasellaTelefono, "Telefono"), legata(CasellaNumeroFax, "NumeroFax"), legata(CasellaEmail, "Email"),
            legata(CasellaPEC, "PEC"), legata(CasellaPartIVA, "PartIVA"), legata(CasellaCodFiscale, "CodFiscale"),
            legata(CasellaSitoWeb, "SitoWeb"), legata(CasellaNote, "Note", BoxKind::Lines),
            {CasellaIDContatto, QStringLiteral("IDContatto"), BoxKind::Line, 0, true},
            referente(CasellaIDReferente, true), referente(CasellaPosizioneReferente),
            referente(CasellaCognomeReferente), referente(CasellaNomeReferente), referente(CasellaTelefonoReferente),
            referente(CasellaCellulareReferente), referente(CasellaEmailReferente),
            referente(CasellaIDContattoReferente, true), referente(CasellaStatoReferente, true)};
    // clang-format on
}

// Builds the whole window in reading order. Most connections wait until the end, because their
// handlers reach widgets from several parts: a list refresh, for example, needs the filter boxes,
// the list, the bar and the card together.
void frmAnagrafica::buildUi() {
    using vlt::form::make;
    using vlt::form::place;
    auto *radice = new QVBoxLayout(this);
    radice->setContentsMargins(2, 2, 2, 2);

    fraAnagrafica = make<QWidget>(this, QStringLiteral("fraAnagrafica"));
    auto *pannello = new QVBoxLayout(fraAnagrafica);
    pannello->setContentsMargins(0, 0, 0, 0);
    radice->addWidget(fraAnagrafica, 1);

    // Filter bar.
    pctFiltroAnagrafica = make<QWidget>(fraAnagrafica, QStringLiteral("pctFiltroAnagrafica"));
    auto *filtro = new QVBoxLayout(pctFiltroAnagrafica);
    filtro->setContentsMargins(4, 4, 4, 4);
    lbl[15] = make<QLabel>(pctFiltroAnagrafica);
    txtAnagraficaTesto = make<QLineEdit>(pctFiltroAnagrafica, QStringLiteral("txtAnagraficaTesto"));
    lblGruppoFiltro = make<QLabel>(pctFiltroAnagrafica);
    cmbGruppiContatti = make<QComboBox>(pctFiltroAnagrafica, QStringLiteral("cmbGruppiContatti"));
    cmbGruppiContatti->setMinimumWidth(160);
    cmdVisualizzaClienti = make<QPushButton>(pctFiltroAnagrafica);
    cmdResettaFiltro = make<QToolButton>(pctFiltroAnagrafica);
    cmdResettaFiltro->setText(QStringLiteral("×"));
    filtro->addLayout(vlt::form::cell({{lbl[15]},
                                       {txtAnagraficaTesto, 1},
                                       {lblGruppoFiltro},
                                       {cmbGruppiContatti},
                                       {cmdVisualizzaClienti},
                                       {cmdResettaFiltro}}));
    auto *lettere = new QHBoxLayout;
    lettere->setSpacing(0);
    // The character code is both the key in cmdLettera and part of the object name, so C is 67 and
    // its button is cmdLettera67. LetteraScelta turns the key back into the letter, and the lambda
    // keeps its own copy of the code for the click.
    for (int c = 'A'; c <= 'Z'; ++c) {
        auto *b = make<QPushButton>(pctFiltroAnagrafica, QStringLiteral("cmdLettera%1").arg(c));
        b->setText(QString(QChar(c)));
        b->setFixedWidth(26);
        // With TabFocus a mouse click on a letter leaves the keyboard focus where it was, while
        // Tab can still reach the button.
        b->setFocusPolicy(Qt::TabFocus);
        cmdLettera[c] = b;
        lettere->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, c] { cmdLettera_Click(c); });
    }
    lettere->addStretch(1);
    filtro->addLayout(lettere);
    pannello->addWidget(pctFiltroAnagrafica);

    // List, or the hint that takes its place while a contact is typed.
    SorvaneClienti = make<sorvane::Sorvane8_ML>(fraAnagrafica, QStringLiteral("SorvaneClienti"));
    // The first page shows while a long list is counted; the next keystroke
    // stops a count still running.
    SorvaneClienti->setCountLaterFrom(1000);
    // One page at a time, as the register's list (the user's own choice,
    // kept with the list's layout, still wins).
    SorvaneClienti->setPaged(true);
    // The filter lets eventFilter answer the context menu of the list with the jumps to the other
    // sections.
    SorvaneClienti->installEventFilter(this);
    pannello->addWidget(SorvaneClienti, 1);
    pctSuggerimentoNuovoContatto = make<QLabel>(fraAnagrafica, {}, true);
    pctSuggerimentoModificaContatto = make<QLabel>(fraAnagrafica, {}, true);
    for (QLabel *s : {pctSuggerimentoNuovoContatto, pctSuggerimentoModificaContatto}) {
        s->setWordWrap(true);
        s->setAlignment(Qt::AlignCenter);
        s->setFrameShape(QFrame::StyledPanel);
        pannello->addWidget(s, 1);
    }

    // The card.
    fraAnagraficaCont = make<QWidget>(fraAnagrafica, QStringLiteral("fraAnagraficaCont"));
    auto *scheda = new QHBoxLayout(fraAnagraficaCont);
    scheda->setContentsMargins(0, 0, 0, 0);
    auto *sinistra = new QVBoxLayout;
    scheda->addLayout(sinistra, 1);
    pannello->addWidget(fraAnagraficaCont);

    // Each box is made where the layout places it, so the focus chain
    // follows the card.
    const QList<vlt::form::BoundBox> tabella = tabellaCaselle();
    // Makes one numbered box from its row in the table and files it in m_caselle under that
    // number. Testo, ImpostaTesto and eventFilter all find boxes through this map, so a box made
    // any other way would be unknown to them.
    auto nuovaCasella = [this, &tabella](int indice, QWidget *padre) {
        QWidget *w = vlt::form::makeBox(padre, QStringLiteral("txtCasellaInserimento"),
                                        vlt::form::boxOf(tabella, indice));
        // The notes box would otherwise swallow Tab as a character and trap the keyboard; with
        // this setting Tab moves on to the next field.
        if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
            p->setTabChangesFocus(true);
            p->setFixedHeight(60);
        }
        w->installEventFilter(this);
        m_caselle.insert(indice, w);
        return w;
    };
    // Labels are filed by number, and CambiaLingua and NominaControlli look them up by the same
    // numbers. A number listed there without a label made here would be used as a null pointer.
    auto etichetta = [this](int indice, QWidget *padre) { return lbl[indice] = make<QLabel>(padre); };

    auto *testa = new QGridLayout;
    place(testa, {{etichetta(16, fraAnagraficaCont), 0, 0},
                  {lblCognome = make<QLabel>(fraAnagraficaCont), 0, 1},
                  {lblNome = make<QLabel>(fraAnagraficaCont), 0, 2},
                  {etichetta(6, fraAnagraficaCont), 0, 3}});
    // The tag names the key column, the table and the column to show. DatiScheda later takes the
    // shown text from currentText and the key from currentData.
    cmbStatoGiuridico = vlt::form::makeBound<QComboBox>(
        fraAnagraficaCont, QStringLiteral("cmbStatoGiuridico"),
        rekalon::lookupTag(QStringLiteral("IDStatoGiuridico"), QStringLiteral("StatiGiuridici"),
                           QStringLiteral("Descrizione")));
    cmbNazione = vlt::form::makeBound<QComboBox>(
        fraAnagraficaCont, QStringLiteral("cmbNazione"),
        rekalon::lookupTag(QStringLiteral("IDCountry"), QStringLiteral("Country"), QStringLiteral("Name")));
    for (QComboBox *c : {cmbStatoGiuridico, cmbNazione})
        c->installEventFilter(this);
    // C++ evaluates a braced list from left to right, so the boxes inside it are created in the
    // order in which they are written. That is what the focus chain relies on here and in the
    // lists below.
    place(testa, {{cmbStatoGiuridico, 1, 0},
                  {nuovaCasella(CasellaRagioneSociale, fraAnagraficaCont), 1, 1},
                  {nuovaCasella(CasellaNome, fraAnagraficaCont), 1, 2},
                  {cmbNazione, 1, 3}});
    vlt::form::stretchColumns(testa, {0, 2, 2, 1});
    sinistra->addLayout(testa);
    // The key box gets no place in a layout and is marked hidden in the table. It still holds the
    // key of the contact on the card, which groups, referents, deletion and the jumps all read.
    nuovaCasella(CasellaIDContatto, fraAnagraficaCont);

    tbsReferenti = make<QTabBar>(fraAnagraficaCont);
    // Two blank tabs; CambiaLingua fills in the captions by index. Tab 0 stands for the address
    // page and tab 1 for the referents, which must match the order in which the pages are added to
    // pagineScheda.
    tbsReferenti->addTab(QString());
    tbsReferenti->addTab(QString());
    chkFormattazioneCampi = make<QCheckBox>(fraAnagraficaCont);
    sinistra->addLayout(vlt::form::cell({{tbsReferenti}, {nullptr, 1}, {chkFormattazioneCampi}}));

    pagineScheda = make<QStackedWidget>(fraAnagraficaCont);
    sinistra->addWidget(pagineScheda);

    // Tab 1: address and contact details.
    auto *dettagli = make<QWidget>(pagineScheda);
    auto *g = new QGridLayout(dettagli);
    g->setContentsMargins(0, 0, 0, 0);
    place(g, {{etichetta(10, dettagli), 0, 0},
              {etichetta(9, dettagli), 0, 1},
              {etichetta(8, dettagli), 0, 2},
              {etichetta(7, dettagli), 0, 3},
              {nuovaCasella(CasellaIndirizzo, dettagli), 1, 0}});
    auto *cellaComune = make<QWidget>(dettagli);
    auto *sovrapposti = new QStackedLayout(cellaComune);
    // StackAll keeps the plain town box and the town picker in the same cell at once. Which one is
    // seen depends on their own visibility, set by mostraCampiIndirizzo, which also raises the
    // picker above the box.
    sovrapposti->setStackingMode(QStackedLayout::StackAll);
    sovrapposti->addWidget(nuovaCasella(CasellaComune, cellaComune));
    miravexComuni = make<miravex::Miravex8_ML>(cellaComune, QStringLiteral("miravexComuni"));
    sovrapposti->addWidget(miravexComuni);
    // The cell takes its height from the plain box, so the row stays equally high whichever of the
    // two widgets is showing.
    cellaComune->setFixedHeight(m_caselle.value(CasellaComune)->sizeHint().height());
    const auto pulsante = [](QWidget *padre, const QString &testo) {
        auto *b = make<QToolButton>(padre);
        b->setText(testo);
        return b;
    };
    place(g, {{cellaComune, 1, 1},
              {nuovaCasella(CasellaCAP, dettagli), 1, 2},
              {nuovaCasella(CasellaProvincia, dettagli), 1, 3},
              {etichetta(13, dettagli), 2, 0},
              {nuovaCasella(CasellaFrazione, dettagli), 3, 0},
              {etichetta(14, dettagli), 4, 0},
              {etichetta(12, dettagli), 4, 1},
              {etichetta(11, dettagli), 4, 2, 1, 2},
              {nuovaCasella(CasellaTelefono, dettagli), 5, 0},
              {nuovaCasella(CasellaNumeroFax, dettagli), 5, 1},
              {nuovaCasella(CasellaEmail, dettagli), 5, 2, 1, 2},
              {etichetta(50, dettagli), 6, 0},
              {etichetta(4, dettagli), 6, 1},
              {etichetta(2, dettagli), 6, 2, 1, 2},
              {nuovaCasella(CasellaPEC, dettagli), 7, 0},
              {vlt::form::cell({{nuovaCasella(CasellaPartIVA, dettagli), 1},
                                {cmdCopiaCodFiscale = pulsante(dettagli, QStringLiteral(">"))}}),
               7, 1},
              {nuovaCasella(CasellaCodFiscale, dettagli), 7, 2, 1, 2},
              {etichetta(0, dettagli), 8, 0},
              {vlt::form::cell({{nuovaCasella(CasellaSitoWeb, dettagli), 1},
                                {cmdApriSito = pulsante(dettagli, QStringLiteral("↗"))}}),
               9, 0, 1, 4},
              {etichetta(5, dettagli), 10, 0},
              {nuovaCasella(CasellaNote, dettagli), 11, 0, 1, 4}});
    vlt::form::stretchColumns(g, {3, 2, 1, 1});
    pagineScheda->addWidget(dettagli);

    // Tab 2: referents.
    pctReferenti = make<QWidget>(pagineScheda, QStringLiteral("pctReferenti"));
    auto *r = new QGridLayout(pctReferenti);
    r->setContentsMargins(0, 0, 0, 0);
    place(r, {{etichetta(64, pctReferenti), 0, 0},
              {etichetta(63, pctReferenti), 0, 1},
              {etichetta(60, pctReferenti), 0, 2},
              {nuovaCasella(CasellaCognomeReferente, pctReferenti), 1, 0},
              {nuovaCasella(CasellaNomeReferente, pctReferenti), 1, 1},
              {nuovaCasella(CasellaEmailReferente, pctReferenti), 1, 2},
              {etichetta(62, pctReferenti), 2, 0},
              {etichetta(61, pctReferenti), 2, 1},
              {etichetta(65, pctReferenti), 2, 2},
              {nuovaCasella(CasellaTelefonoReferente, pctReferenti), 3, 0},
              {nuovaCasella(CasellaCellulareReferente, pctReferenti), 3, 1},
              {nuovaCasella(CasellaPosizioneReferente, pctReferenti), 3, 2}});
    for (int i : {CasellaIDReferente, CasellaIDContattoReferente, CasellaStatoReferente})
        nuovaCasella(i, pctReferenti); // hidden: they carry the referent's keys and state
    auto *pulsanti = new QHBoxLayout;
    // The numbers are fixed by the switch in cmd_Click: 0 new, 1 modify, 2 save, 3 delete, 4
    // cancel. Delete and cancel are never shown together, since statoPulsanti hides one when it
    // shows the other.
    for (int i = 0; i <= 4; ++i) {
        cmd[i] = make<QPushButton>(pctReferenti, QStringLiteral("cmd%1").arg(i));
        pulsanti->addWidget(cmd[i]);
        connect(cmd[i], &QPushButton::clicked, this, [this, i] { cmd_Click(i); });
    }
    pulsanti->addStretch(1);
    r->addLayout(pulsanti, 4, 0, 1, 3);
    lstvReferenti = make<QTreeWidget>(pctReferenti, QStringLiteral("lstvReferenti"));
    lstvReferenti->setRootIsDecorated(false);
    lstvReferenti->setColumnCount(5);
    r->addWidget(lstvReferenti, 5, 0, 1, 3);
    r->setRowStretch(5, 1);
    pagineScheda->addWidget(pctReferenti);

    // Groups column.
    auto *destra = new QVBoxLayout;
    pctGestisciGruppi = make<QToolButton>(fraAnagraficaCont);
    pctGestisciGruppi->setToolButtonStyle(Qt::ToolButtonTextOnly);
    destra->addWidget(pctGestisciGruppi, 0, Qt::AlignRight);
    destra->addWidget(lblGruppi = make<QLabel>(fraAnagraficaCont));
    lstvGruppiUtenti = make<QTreeWidget>(fraAnagraficaCont, QStringLiteral("lstvGruppiUtenti"));
    lstvGruppiUtenti->setRootIsDecorated(false);
    lstvGruppiUtenti->setColumnCount(1);
    destra->addWidget(lstvGruppiUtenti, 1);
    // This panel takes the place of the group list when there are no groups at all;
    // CaricaGruppiContatti chooses between the two.
    pctListeContatti = make<QWidget>(fraAnagraficaCont, {}, true);
    lbl[1] = make<QLabel>(pctListeContatti);
    QFont titolo = lbl[1]->font();
    titolo.setBold(true);
    lbl[1]->setFont(titolo);
    // These two labels have no member of their own. CambiaLingua finds them again by object name
    // and uses the result unchecked, so a changed name here must be changed there too.
    auto *label1 = make<QLabel>(pctListeContatti, QStringLiteral("Label1"));
    auto *label4 = make<QLabel>(pctListeContatti, QStringLiteral("Label4"));
    for (QLabel *l : {lbl[1], label1, label4})
        l->setWordWrap(true);
    cmdGestisciGruppi2 = make<QPushButton>(pctListeContatti);
    auto *vuoto = new QVBoxLayout(pctListeContatti);
    // The list type is spelled out because the elements are labels and a button, and C++ can't
    // deduce a common type for them in a bare braced list.
    for (QWidget *w : std::initializer_list<QWidget *>{lbl[1], label1, label4, cmdGestisciGruppi2})
        vuoto->addWidget(w);
    vuoto->addStretch(1);
    destra->addWidget(pctListeContatti, 1);
    auto *colonnaGruppi = make<QWidget>(fraAnagraficaCont);
    colonnaGruppi->setLayout(destra);
    colonnaGruppi->setFixedWidth(200);
    scheda->addWidget(colonnaGruppi);

    // Bar and required-fields note.
    BarraNavigazioneAnagrafica =
        make<rekalon::Rekalon8_ML>(this, QStringLiteral("BarraNavigazioneAnagrafica"));
    lbl[18] = make<QLabel>(this);
    radice->addLayout(vlt::form::cell({{BarraNavigazioneAnagrafica}, {nullptr, 1}, {lbl[18]}}));

    // A single shot joins a burst of resizes into one pass. The first wait is 200 ms, and
    // tmrResize_Timer shortens the later ones to 100.
    tmrResize = new QTimer(this);
    tmrResize->setSingleShot(true);
    tmrResize->setInterval(200);
    connect(tmrResize, &QTimer::timeout, this, &frmAnagrafica::tmrResize_Timer);

    // Handlers.
    connect(cmdVisualizzaClienti, &QPushButton::clicked, this, &frmAnagrafica::cmdVisualizzaClienti_Click);
    // Every key reads the list at once; a newer key drops the read before.
    connect(txtAnagraficaTesto, &QLineEdit::textChanged, this, &frmAnagrafica::cmdVisualizzaClienti_Click);
    connect(cmbGruppiContatti, &QComboBox::currentIndexChanged, this,
            &frmAnagrafica::cmdVisualizzaClienti_Click);
    connect(cmdResettaFiltro, &QToolButton::clicked, this, &frmAnagrafica::cmdResettaFiltro_Click);
    UnisciListaEBarra(SorvaneClienti, BarraNavigazioneAnagrafica);
    connect(SorvaneClienti, &sorvane::Sorvane8_ML::ClickListItem, this,
            [this](const QModelIndex &i) { SorvaneClienti_ClickListItem(i.row()); });
    // itemChanged is sent for ticks set by the program as well as by the user. The routines that
    // set ticks raise m_aggiornaSpunte meanwhile, so that the handler answers the user's ticks
    // alone.
    connect(lstvGruppiUtenti, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *item) { lstvGruppiUtenti_ItemCheck(item); });
    connect(pctGestisciGruppi, &QToolButton::clicked, this, &frmAnagrafica::pctGestisciGruppi_Click);
    connect(cmdGestisciGruppi2, &QPushButton::clicked, this, &frmAnagrafica::pctGestisciGruppi_Click);
    connect(cmdApriSito, &QToolButton::clicked, this, &frmAnagrafica::cmdApriSito_Click);
    connect(cmdCopiaCodFiscale, &QToolButton::clicked, this, &frmAnagrafica::cmdCopiaCodFiscale_Click);
    // textChanged also fires when the bar fills the box, so the button that opens the site follows
    // each move to another contact and not just typing. The call below sets the state for the
    // still empty card.
    if (auto *sito = qobject_cast<QLineEdit *>(m_caselle.value(CasellaSitoWeb)))
        connect(sito, &QLineEdit::textChanged, this, &frmAnagrafica::comandiDellaScheda);
    comandiDellaScheda();
    connect(lstvReferenti, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { lstvReferenti_ItemClick(item); });
    // SelezionaScheda and tbsReferenti_Click move the tab themselves with m_tabInCorso raised, and
    // then this handler must stay quiet, or the page would be switched twice.
    connect(tbsReferenti, &QTabBar::currentChanged, this, [this] {
        if (!m_tabInCorso)
            tbsReferenti_Click();
    });
    connect(cmbStatoGiuridico, &QComboBox::currentIndexChanged, this,
            &frmAnagrafica::cmbStatoGiuridico_Click);
    connect(cmbNazione, &QComboBox::currentIndexChanged, this, &frmAnagrafica::AggiornaLayoutPerNazione);
    connect(miravexComuni, &miravex::Miravex8_ML::SelectedElement, this,
            &frmAnagrafica::miravexComuni_SelectedElement);
    connect(miravexComuni, &miravex::Miravex8_ML::DeselectElement, this,
            &frmAnagrafica::miravexComuni_DeselectElement);
    connect(miravexComuni, &miravex::Miravex8_ML::NewElement, this,
            [this](const QString &testo) { ApriSuNuovoComune(m_conn, this, testo); });
    // textEdited is sent for the user's typing and not for setText. So FormattaCasella can write
    // the formatted text back without calling itself, and values loaded from the database keep
    // their form. The notes box isn't a QLineEdit and is passed over.
    for (auto it = m_caselle.cbegin(); it != m_caselle.cend(); ++it) {
        const int i = it.key();
        if (auto *e = qobject_cast<QLineEdit *>(it.value()))
            connect(e, &QLineEdit::textEdited, this, [this, i] { FormattaCasella(i); });
    }
    // This box and the filter text below aren't in m_caselle. For them eventFilter offers the
    // event to InvioComeTab and then hands it to the base class.
    for (QCheckBox *c : {chkFormattazioneCampi})
        c->installEventFilter(this);
    txtAnagraficaTesto->installEventFilter(this);
}

// Prepares the finished widgets once: captions, the bar's data source and events, the town picker,
// the stored options, groups and rights, and lastly the browsing look and the order of the fields.
void frmAnagrafica::Form_Load() {
    CambiaLingua();
    // The source is filed under the object name of the card's container. Both this method and
    // activate select it by that name, so the name must stay the same in all the calls.
    BarraNavigazioneAnagrafica->AddFonteDati(m_conn, QStringLiteral("Contatti"), fraAnagraficaCont,
                                             QStringLiteral("IDContatto"));
    BarraNavigazioneAnagrafica->SetFonteDatiAttiva(fraAnagraficaCont->objectName());
    collegaBarra();

    const StatoProgramma &s = Stato();
    miravexComuni->setCasellaAttivaBackColor(s.ColoreCampoAttivo);
    miravexComuni->setCasellaInattivaBackColor(s.ColoreCampoModificabile);
    miravexComuni->setConnection(m_conn);
    miravexComuni->Init_class(QStringLiteral("IDPaese, Paese, CAP, Provincia"), QStringLiteral("Paesi"),
                              QStringLiteral("Paese"), 2500);
    miravexComuni->setListviewWidht(5000);
    miravexComuni->hide();
    // The stored option is read first. The connection below listens to clicked, which setChecked
    // doesn't send, so loading the option doesn't write it back to the database.
    chkFormattazioneCampi->setChecked(FormattazioneAutomatica(m_conn, s.IDUtenteCorrente));
    connect(chkFormattazioneCampi, &QCheckBox::clicked, this, [this](bool attiva) {
        ImpostaFormattazioneAutomatica(m_conn, Stato().IDUtenteCorrente, attiva);
    });
    chkFormattazioneCampi->hide();

    CaricaGruppiContatti();
    ImpostaLimitazioniInBaseAPermessi();
    coloraCampiLegati(FieldState::Browse);
    // The referent's page starts as it stands outside an edit: boxes locked, save off and cancel
    // hidden, the same state that statoPulsanti gives for false.
    BloccaCaselleReferente(true);
    cmd[2]->setEnabled(false);
    cmd[4]->hide();
    // No nation is known yet, so the card starts in the foreign layout. activate chooses again by
    // the nation shown when the section opens.
    PosizionaControlliEstero();
    // Tab and Enter visit the card in the order of its fields, the tabs and
    // the buttons beside the boxes included.
    QList<QWidget *> ordine{cmbStatoGiuridico,
                            m_caselle.value(CasellaRagioneSociale),
                            m_caselle.value(CasellaNome),
                            cmbNazione,
                            tbsReferenti,
                            chkFormattazioneCampi,
                            m_caselle.value(CasellaIndirizzo),
                            miravexComuni};
    // The picker comes directly before the plain town box in the order. As mostraCampiIndirizzo
    // shows one and hides the other, and Qt passes over hidden widgets, the user meets a single
    // town field.
    for (int i : {CasellaComune, CasellaCAP, CasellaProvincia, CasellaFrazione, CasellaTelefono,
                  CasellaNumeroFax, CasellaEmail, CasellaPEC, CasellaPartIVA})
        ordine << m_caselle.value(i);
    ordine << cmdCopiaCodFiscale << m_caselle.value(CasellaCodFiscale) << m_caselle.value(CasellaSitoWeb)
           << cmdApriSito << m_caselle.value(CasellaNote);
    vlt::form::tabOrder(ordine);
    tmrResize->start(200);
}

// Wires the bar's life cycle to the card. The three events that begin typing call AspettoModifica
// first, because AggiornaLayoutPerNazione reads the flag it sets to decide between the town picker
// and the plain box. The events that end typing call AspettoConsultazione, which undoes the look
// and brings the list back.
void frmAnagrafica::collegaBarra() {
    using B = rekalon::Rekalon8_ML;
    B *b = BarraNavigazioneAnagrafica;
    connect(b, &B::AddnewEvent, this, [this] {
        AspettoModifica();
        // Only a preview: the save takes the key under its lock, so a read
        // that fails here (another program holds the database) is not told.
        GuastoDB anteprima;
        ImpostaTesto(CasellaIDContatto,
                     GeneraID(m_conn, QStringLiteral("Contatti"), QStringLiteral("IDContatto"),
                              QStringLiteral("C"), 1, 8, &anteprima));
        // A new contact may be warned about once; the flag set during an earlier insertion must
        // not silence the warning for this one.
        m_avvisoDuplicatoMostrato = false;
        miravexComuni->InsertInTextbox(QString());
        chkFormattazioneCampi->show();
        // The remembered nation goes in before the layout is chosen, since the layout depends on
        // the nation's text. The explicit call after it is needed because a combo whose index
        // doesn't change sends no signal.
        ProponiNazioneRicordata(cmbNazione, kNazioneContatti);
        AggiornaLayoutPerNazione();
        // A new contact has no memberships. With both the ticked and the stored set empty,
        // salvaGruppi will insert exactly the groups that are ticked from now on.
        TickGruppi({});
        m_gruppiMemorizzati.clear();
        SelezionaScheda(0);
        MostraElenco(false, pctSuggerimentoNuovoContatto);
        cmbStatoGiuridico->setFocus();
    });
    // A copy keeps the texts and combos on the card but neither the key nor the groups of the
    // contact it came from. The key is taken at the save, through the hook set below.
    connect(b, &B::Clone, this, [this] {
        AspettoModifica();
        ImpostaTesto(CasellaIDContatto, QString());
        chkFormattazioneCampi->show();
        MostraElenco(false, pctSuggerimentoNuovoContatto);
        TickGruppi({});
        m_gruppiMemorizzati.clear();
        // The picker holds a text of its own, so it has to be given the town of the card;
        // otherwise it would show an older one as soon as the layout puts it in front.
        miravexComuni->InsertInTextbox(Testo(CasellaComune));
        AggiornaLayoutPerNazione();
    });
    connect(b, &B::BeforeUpdate, this, [this] {
        AspettoModifica();
        miravexComuni->InsertInTextbox(Testo(CasellaComune));
        chkFormattazioneCampi->show();
        AggiornaLayoutPerNazione();
        MostraElenco(false, pctSuggerimentoModificaContatto);
    });
    connect(b, &B::ValidateBeforeSave, this, &frmAnagrafica::BarraNavigazioneAnagrafica_ValidateBeforeSave);
    connect(b, &B::AfterInsert, this, [this] {
        // The save went through, so the ticked set is now what the database holds. After a refused
        // save this line isn't reached, and the next attempt still sees the same difference to
        // write.
        m_gruppiMemorizzati = m_gruppiSpuntati;
        AspettoConsultazione();
        VisualizzaClienti();
    });
    connect(b, &B::AfterUpdate, this, [this] {
        m_gruppiMemorizzati = m_gruppiSpuntati;
        AspettoConsultazione();
        VisualizzaClienti();
    });
    connect(b, &B::AfterAnnulla, this, [this] {
        AspettoConsultazione();
        // Ticks made during the edit were never stored: show the stored ones.
        VisualizzaGruppiContatto(Testo(CasellaIDContatto));
    });
    // Runs when the bar has arrived at a record. Without a key there are no memberships to read.
    // Going back to the first tab keeps the referents' page from showing the people of the contact
    // just left.
    connect(b, &B::AfterCurrent, this, [this] {
        if (!Testo(CasellaIDContatto).isEmpty())
            VisualizzaGruppiContatto(Testo(CasellaIDContatto));
        SelezionaScheda(0);
    });
    // The contact goes with its referents and memberships in one transaction,
    // or not at all while entries, recipients or case files use it.
    connect(b, &B::BeforeDelConfirm, this, [this](bool *cancel) {
        *cancel = true;
        // The bar's own deletion is cancelled beforehand in all cases, and EliminaContatto does
        // the work instead. For an outcome other than Eliminato the card and the list stay as they
        // are.
        if (EliminaContatto(m_conn, Testo(CasellaIDContatto), Stato().IDUtenteCorrente) !=
            EsitoEliminazione::Eliminato)
            return;
        // The record on the card no longer exists, so the source moves to its first one before the
        // list is read again.
        if (auto fonte = BarraNavigazioneAnagrafica->FonteDati())
            fonte->MoveFirst();
        VisualizzaClienti();
    });
    connect(b, &B::AfterDelete, this, &frmAnagrafica::VisualizzaClienti);
    connect(b, &B::ClickPrint, this, [this](bool *cancel) {
        *cancel = true;
        pctStampaEtichetta_Click();
    });
    // A new contact's key is taken under the save's lock, where no other
    // program can take the same one; the key shown while typing is a preview.
    b->setNewKeyHook([](db::Connection &conn, const QString &tabella) -> QVariant {
        // The hook answers for one table. An invalid QVariant means that it has no key to give,
        // both for other tables and when GeneraID comes back empty.
        if (tabella.compare(QStringLiteral("Contatti"), Qt::CaseInsensitive) != 0)
            return {};
        GuastoDB g;
        const QString k = GeneraID(conn, QStringLiteral("Contatti"), QStringLiteral("IDContatto"),
                                   QStringLiteral("C"), 1, 8, &g);
        return k.isEmpty() ? QVariant() : QVariant(k);
    });
    // Group ticks and the folded search text are stored with the contact,
    // inside its save.
    b->setSaveHook([this](db::Connection &conn, const rekalon::SaveContext &ctx, QString *error) {
        // The key comes from the save's context and not from the box, where a new contact shows a
        // mere preview that can differ from the key finally taken. The first step that fails puts
        // its text in error, and false makes the save fail with it.
        if (!ctx.key.toString().isEmpty() && !AggiornaTestoRicerca(conn, ctx.key.toString())) {
            *error = conn.lastError();
            return false;
        }
        return salvaGruppi(conn, ctx.key.toString(), error);
    });
}

// Writes just the difference between the ticked and the stored groups. With groups 2 and 5 stored
// and 5 and 7 ticked, 7 is inserted, 2 is deleted and 5 isn't touched.
bool frmAnagrafica::salvaGruppi(db::Connection &conn, const QString &idContatto, QString *error) {
    // Without a key there is no contact to tie a group to, and that counts as success.
    if (idContatto.isEmpty())
        return true;
    // Inside the contact's transaction: a failed tick fails the save, shows
    // nothing while it is held, and the stored set moves only at the commit.
    GuastoDB g;
    for (int gr : std::as_const(m_gruppiSpuntati))
        if (!m_gruppiMemorizzati.contains(gr) && !MemorizzaGruppoContatto(conn, gr, idContatto, &g)) {
            *error = g.descrizione;
            return false;
        }
    for (int gr : std::as_const(m_gruppiMemorizzati))
        if (!m_gruppiSpuntati.contains(gr) && !EliminaGruppoContatto(conn, gr, idContatto, &g)) {
            *error = g.descrizione;
            return false;
        }
    return true;
}

// ---- captions, rights, section refresh, layout

void frmAnagrafica::CambiaLingua() {
    setWindowTitle(LeggiStringaLingua("FA01"));
    // The numbers are the positions in cmd, so each pair must agree with the action of that number
    // in cmd_Click.
    const QList<QPair<int, const char *>> pulsanti = {
        {0, "0470"}, {1, "0471"}, {2, "FA06"}, {3, "0469"}, {4, "0472"}};
    for (const auto &p : pulsanti)
        cmd[p.first]->setText(LeggiStringaLingua(p.second));
    const QList<QPair<int, const char *>> etichette = {
        {60, "0345"}, {61, "FA11"}, {62, "FA12"}, {63, "FA13"}, {64, "FA14"}, {65, "FA15"},
        {9, "0335"},  {13, "0341"}, {14, "FA12"}, {5, "0283"},  {8, "0337"},  {7, "0339"},
        {11, "0345"}, {10, "0333"}, {6, "0343"},  {16, "FA27"}, {12, "1277"}, {2, "FA32"},
        {4, "FA33"},  {50, "FA34"}, {15, "1523"}, {0, "1893"},  {1, "1897"}};
    for (const auto &e : etichette)
        lbl[e.first]->setText(LeggiStringaLingua(e.second));
    cmdCopiaCodFiscale->setToolTip(LeggiStringaLingua("FA17"));
    lblNome->setText(LeggiStringaLingua("FA13"));
    lblCognome->setText(LeggiStringaLingua("FA14"));
    lblGruppi->setText(LeggiStringaLingua("FA31"));
    cmdVisualizzaClienti->setText(LeggiStringaLingua("0652"));
    lblGruppoFiltro->setText(LeggiStringaLingua("1835") + QStringLiteral(":"));
    chkFormattazioneCampi->setText(LeggiStringaLingua("FA39"));
    BarraNavigazioneAnagrafica->CambiaLingua(CartellaProgramma());
    miravexComuni->CambiaLingua(CartellaProgramma());
    // The hints are rich text, with the title in bold. The captions are escaped so that a
    // character such as < in a translation is shown and not read as markup.
    pctSuggerimentoNuovoContatto->setText(QStringLiteral("<b>%1</b><br><br>%2<br><br>%3")
                                              .arg(LeggiStringaLingua("1852").toHtmlEscaped(),
                                                   LeggiStringaLingua("1853").toHtmlEscaped(),
                                                   LeggiStringaLingua("1847").toHtmlEscaped()));
    pctSuggerimentoModificaContatto->setText(
        QStringLiteral("<b>%1</b><br><br>%2")
            .arg(LeggiStringaLingua("1854").toHtmlEscaped(), LeggiStringaLingua("1847").toHtmlEscaped()));
    pctGestisciGruppi->setText(LeggiStringaLingua("FA40"));
    cmdGestisciGruppi2->setText(LeggiStringaLingua("FA40"));
    findChild<QLabel *>(QStringLiteral("Label1"))->setText(LeggiStringaLingua("1889"));
    findChild<QLabel *>(QStringLiteral("Label4"))->setText(LeggiStringaLingua("1890"));
    tbsReferenti->setTabText(1, LeggiStringaLingua("FA03"));
    tbsReferenti->setTabText(0, LeggiStringaLingua("1891"));
    // The asterisk explains the one that cmbStatoGiuridico_Click adds to the caption of the first
    // name field.
    lbl[18]->setText(QStringLiteral("* ") + LeggiStringaLingua("1909"));
    cmdResettaFiltro->setToolTip(LeggiStringaLingua("FP11"));
    cmdApriSito->setToolTip(LeggiStringaLingua("1936"));
    // These two calls close the method for a reason. The accessible names are copies of captions
    // and tooltips, so all the texts must be set before. The legal status then rewrites the
    // captions of the two name fields and gives those boxes their accessible names, which
    // NominaControlli leaves out.
    NominaControlli();
    cmbStatoGiuridico_Click();
}

// Screen readers hear each box by the caption above it, and a button whose
// caption is a sign by its tooltip.
void frmAnagrafica::NominaControlli() {
    const auto casella = [this](int i) { return m_caselle.value(i); };
    vlt::form::setAccessibleNames({
        {txtAnagraficaTesto, lbl[15]->text()},
        {cmbGruppiContatti, lblGruppoFiltro->text()},
        {cmdResettaFiltro, cmdResettaFiltro->toolTip()},
        {SorvaneClienti, windowTitle()},
        {cmbStatoGiuridico, lbl[16]->text()},
        {cmbNazione, lbl[6]->text()},
        {casella(CasellaIndirizzo), lbl[10]->text()},
        {casella(CasellaComune), lbl[9]->text()},
        {miravexComuni, lbl[9]->text()},
        {casella(CasellaCAP), lbl[8]->text()},
        {casella(CasellaProvincia), lbl[7]->text()},
        {casella(CasellaFrazione), lbl[13]->text()},
        {casella(CasellaTelefono), lbl[14]->text()},
        {casella(CasellaNumeroFax), lbl[12]->text()},
        {casella(CasellaEmail), lbl[11]->text()},
        {casella(CasellaPEC), lbl[50]->text()},
        {casella(CasellaPartIVA), lbl[4]->text()},
        {cmdCopiaCodFiscale, cmdCopiaCodFiscale->toolTip()},
        {casella(CasellaCodFiscale), lbl[2]->text()},
        {casella(CasellaSitoWeb), lbl[0]->text()},
        {cmdApriSito, cmdApriSito->toolTip()},
        {casella(CasellaNote), lbl[5]->text()},
        // The referents' page and the empty lists' note are groups of their own.
        {pctReferenti, tbsReferenti->tabText(1)},
        {casella(CasellaCognomeReferente), lbl[64]->text()},
        {casella(CasellaNomeReferente), lbl[63]->text()},
        {casella(CasellaEmailReferente), lbl[60]->text()},
        {casella(CasellaTelefonoReferente), lbl[62]->text()},
        {casella(CasellaCellulareReferente), lbl[61]->text()},
        {casella(CasellaPosizioneReferente), lbl[65]->text()},
        {lstvReferenti, tbsReferenti->tabText(1)},
        {lstvGruppiUtenti, lblGruppi->text()},
        {pctListeContatti, lbl[1]->text()},
        // The referents' commands share their captions with the bar's, and
        // the empty lists' button with the one above the lists.
        {cmd[0], cmd[0]->text() + QStringLiteral(" - ") + tbsReferenti->tabText(1)},
        {cmd[1], cmd[1]->text() + QStringLiteral(" - ") + tbsReferenti->tabText(1)},
        {cmd[2], cmd[2]->text() + QStringLiteral(" - ") + tbsReferenti->tabText(1)},
        {cmd[3], cmd[3]->text() + QStringLiteral(" - ") + tbsReferenti->tabText(1)},
        {cmd[4], cmd[4]->text() + QStringLiteral(" - ") + tbsReferenti->tabText(1)},
        {cmdGestisciGruppi2, lbl[1]->text() + QStringLiteral(" - ") + cmdGestisciGruppi2->text()},
    });
}

// The rights are stored as prohibitions, so each is negated here. Copying a contact follows the
// right to create one, since it also ends in a new contact.
void frmAnagrafica::ImpostaLimitazioniInBaseAPermessi() {
    const PermessiUtenteT &p = Stato().PermessiUtente;
    BarraNavigazioneAnagrafica->setDuplicaEnabled(!p.NuovoDisabilitato);
    BarraNavigazioneAnagrafica->setEliminaEnabled(!p.EliminaDisabilitato);
    BarraNavigazioneAnagrafica->setModificaEnabled(!p.ModificaDisabilitato);
    BarraNavigazioneAnagrafica->setNuovoEnabled(!p.NuovoDisabilitato);
}

// On a return to the section the groups are read again, as they may have changed meanwhile.
// PrimaAttivazione passes false because Form_Load has just read them.
void frmAnagrafica::frmActivate() {
    activate(true);
}

void frmAnagrafica::PrimaAttivazione() {
    activate(false);
}

// Brings the section up to date when it is shown: layout, bar, rights, list and, if asked, groups.
void frmAnagrafica::activate(bool readGroups) {
    BarraNavigazioneAnagrafica->setVisible(true);
    fraAnagrafica->setVisible(true);
    AggiornaLayoutPerNazione();
    BarraNavigazioneAnagrafica->SetFonteDatiAttiva(fraAnagraficaCont->objectName());
    const PermessiUtenteT &p = Stato().PermessiUtente;
    BarraNavigazioneAnagrafica->setEliminaEnabled(!p.EliminaDisabilitato);
    BarraNavigazioneAnagrafica->setTastiScorrimentoEnabled(true);
    BarraNavigazioneAnagrafica->setNuovoEnabled(!p.NuovoDisabilitato);
    VisualizzaClienti();
    if (readGroups)
        CaricaGruppiContatti();
    // Reading the memberships replaces the ticks on screen, so this is left out while the card is
    // being typed; ticks not yet saved would be lost.
    if (!Testo(CasellaIDContatto).isEmpty() && !SchedaInModifica())
        VisualizzaGruppiContatto(Testo(CasellaIDContatto));
}

// The layout follows the window through Qt's layouts; requests are coalesced
// into one pass of the timer.
void frmAnagrafica::frmResize() {
    if (tmrResize->isActive())
        return;
    tmrResize->start();
}

void frmAnagrafica::tmrResize_Timer() {
    if (layout())
        layout()->activate();
    // The longer first wait from Form_Load is over; later requests wait 100 ms.
    tmrResize->setInterval(100);
}

// ---- helpers

QString frmAnagrafica::Testo(int index) const {
    // A number without a box gives a null widget. Both casts then fail and the answer is an empty
    // text, so callers can't tell a missing box from an empty one.
    QWidget *w = m_caselle.value(index);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        return p->toPlainText();
    return {};
}

// Writes by program, which doesn't set off FormattaCasella. A number without a box is ignored.
void frmAnagrafica::ImpostaTesto(int index, const QString &testo) {
    QWidget *w = m_caselle.value(index);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(testo);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        p->setPlainText(testo);
}

// Asks the bar and not m_aspettoModifica. The two differ while the bar's events run, because the
// flag is raised in the event and the bar's state changes after it.
bool frmAnagrafica::SchedaInModifica() const {
    return rekalon::isTyping(BarraNavigazioneAnagrafica->State());
}

// Reads the chosen letter from the font of the buttons. cmdLettera_Click clears them all before it
// marks one, so at most one is bold; key 67 gives "C", and no bold button gives an empty text.
QString frmAnagrafica::LetteraScelta() const {
    for (auto it = cmdLettera.cbegin(); it != cmdLettera.cend(); ++it)
        if (it.value()->font().bold())
            return QString(QChar(it.key()));
    return {};
}

// The single source of the filter. VisualizzaClienti and PassaHTMLAnagraficaAStampa both use it,
// so the report holds the contacts that the list is filtered to. The group goes in by its name, as
// shown in the combo.
FiltroContatti frmAnagrafica::FiltroCorrente() const {
    return {txtAnagraficaTesto->text(), cmbGruppiContatti->currentText(), LetteraScelta()};
}

// Repaints the bound boxes and the two combos together. The referent's boxes have no column and
// keep the colour that their own lock gave them.
void frmAnagrafica::coloraCampiLegati(FieldState c) {
    for (const vlt::form::BoundBox &b : tabellaCaselle())
        if (!b.column.isEmpty())
            colora(m_caselle.value(b.number), c);
    colora(cmbStatoGiuridico, c);
    colora(cmbNazione, c);
}

void frmAnagrafica::AspettoModifica() {
    // Set before anything else, because the buttons and the nation's layout read this flag and not
    // the bar's state.
    m_aspettoModifica = true;
    comandiDellaScheda();
    coloraCampiLegati(FieldState::Editable);
    // Painting all the fields as editable also covered the one that has the focus. It gets its
    // active colour back here, if its Tag marks it as one of the bound fields.
    QWidget *f = QApplication::focusWidget();
    if (f && !f->property("Tag").toString().isEmpty())
        colora(f, FieldState::Active);
}

void frmAnagrafica::AspettoConsultazione() {
    m_aspettoModifica = false;
    comandiDellaScheda();
    coloraCampiLegati(FieldState::Browse);
    // While browsing the plain town box is shown for all nations, since the picker serves for
    // typing.
    miravexComuni->hide();
    m_caselle.value(CasellaComune)->show();
    chkFormattazioneCampi->hide();
    MostraElenco(true, nullptr);
}

// A command is on only where it can act: the copy into the tax code while
// the card is typed, the site while there is one.
void frmAnagrafica::comandiDellaScheda() {
    cmdCopiaCodFiscale->setEnabled(m_aspettoModifica);
    cmdApriSito->setEnabled(!Testo(CasellaSitoWeb).trimmed().isEmpty());
}

// Shows the list with its filter bar, or one of the two hints in their place. A null hint matches
// neither label and so hides both.
void frmAnagrafica::MostraElenco(bool elenco, QLabel *suggerimento) {
    pctFiltroAnagrafica->setVisible(elenco);
    SorvaneClienti->setVisible(elenco);
    pctSuggerimentoNuovoContatto->setVisible(suggerimento == pctSuggerimentoNuovoContatto);
    pctSuggerimentoModificaContatto->setVisible(suggerimento == pctSuggerimentoModificaContatto);
}

// Opens a tab from code. The signal is silenced and the handler called by hand, so that it runs
// exactly once even when the tab is already the current one and Qt sends nothing.
void frmAnagrafica::SelezionaScheda(int indice) {
    m_tabInCorso = true;
    tbsReferenti->setCurrentIndex(indice);
    m_tabInCorso = false;
    tbsReferenti_Click();
}

// ---- list and groups

void frmAnagrafica::VisualizzaClienti() {
    // Reads the list for the current filter. The query goes in first, then sorting, ranges,
    // captions and widths, and PopulateList shows the result at the end. A query that can't be set
    // is reported and leaves the method before the rest.
    const SelectContatti s = SelectElencoContatti(m_conn.dialect(), FiltroCorrente());
    SorvaneClienti->CambiaLingua(CartellaProgramma());
    if (!SorvaneClienti->setRst(m_conn, s.sql, s.valori)) {
        erroreProcedura(QStringLiteral("VisualizzaClienti"), SorvaneClienti->rst()->lastError());
        return;
    }
    SorvaneClienti->rst()->setKeySelect(s.sqlChiavi, s.valoriChiavi);
    // A typed filter may scan every contact: its rows are read aside, so
    // that the next key is taken at once and drops this read. A text the
    // program sets shows at once.
    const bool digitato = txtAnagraficaTesto->isModified() && !txtAnagraficaTesto->text().trimmed().isEmpty();
    // The reader is made at the first typed filter and kept in the member, so that the later
    // keystrokes share it.
    if (digitato && !m_lettore)
        m_lettore = std::make_shared<db::BackgroundCount::Reader>();
    SorvaneClienti->rst()->setFirstRowsAside(digitato, m_lettore);
    // With the rows read aside, the call at the end of this method may come before they have
    // arrived. The signal runs the same step again once they are there.
    if (digitato)
        connect(SorvaneClienti->rst(), &db::PagedQueryModel::firstRowsRead, this,
                &frmAnagrafica::MostraPrimoDellElenco);
    // Sorting and ranges both work on the first column. The ranges are set just when the filter
    // supplies them, as not each filter can be expressed in that way.
    SorvaneClienti->rst()->setSort(1, Qt::AscendingOrder);
    if (!s.intervalliContatto.isEmpty())
        SorvaneClienti->rst()->setRanges(1, s.intervalliContatto);
    SorvaneClienti->Init_class(kTitoloProgramma);
    struct Colonna {
        const char *chiave;
        int larghezza;
    };
    static const Colonna colonne[] = {{"1877", 2000}, {"0333", 2500}, {"0335", 1000}, {"0337", 700},
                                      {"0339", 900},  {"0341", 1000}, {"0343", 900},  {"FA12", 1100},
                                      {"1277", 1100}, {"1278", 1100}, {"FA34", 1200}, {"FA32", 1},
                                      {"FA33", 1300}};
    // The columns count from 1 and the table from 0, so column 4 takes entry 3, with caption 0337
    // and width 700. A new column needs both an entry in the table and a higher limit in this
    // loop.
    for (int k = 1; k <= 13; ++k) {
        if (sorvane::clsColonna *c = SorvaneClienti->Columns(k)) {
            c->Larghezza = colonne[k - 1].larghezza;
            c->Intestazione = LeggiStringaLingua(QString::fromLatin1(colonne[k - 1].chiave));
        }
    }
    SorvaneClienti->PopulateList();
    MostraPrimoDellElenco();
}

// The card follows the list's first contact once a filter shows its rows.
void frmAnagrafica::MostraPrimoDellElenco() {
    // Two or more rows bring the card to the first one. A single row does so just when a text or a
    // letter is set, and an empty list leaves the card on the contact it shows. While the card is
    // typed nothing moves.
    const int n = SorvaneClienti->RecordCount();
    const bool filtrato = !txtAnagraficaTesto->text().isEmpty() || !LetteraScelta().isEmpty();
    if ((n > 1 || (n >= 1 && filtrato)) && !SchedaInModifica()) {
        const QString primo = SorvaneClienti->rst()->rowKey(0).toString();
        // The bar isn't moved to the contact already shown, which saves reading the record again
        // at each keystroke.
        if (primo != Testo(CasellaIDContatto))
            BarraNavigazioneAnagrafica->MoveTo(primo);
    }
}

// Fills the tick list and the filter combo from the same query. It can run in the middle of an
// edit, so the ticks come from m_gruppiSpuntati and the chosen filter is kept.
void frmAnagrafica::CaricaGruppiContatti() {
    m_aggiornaSpunte = true;
    db::Recordset rs =
        m_conn.query(QStringLiteral("SELECT IDGruppo, Gruppo FROM GruppiContatti ORDER BY Gruppo"));
    lstvGruppiUtenti->clear();
    // The name is noted before the combo is emptied. Its signals are blocked meanwhile, because
    // emptying and refilling it would start a list query at each change of index.
    const QString scelto = cmbGruppiContatti->currentText();
    cmbGruppiContatti->blockSignals(true);
    cmbGruppiContatti->clear();
    // The blank first entry stands for no group filter; cmdLettera_Click and
    // cmdResettaFiltro_Click go back to it as index 0.
    cmbGruppiContatti->addItem(QString());
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) {
        auto *item = new QTreeWidgetItem(lstvGruppiUtenti, {Nz(rs.value(1)).toString()});
        item->setData(0, Qt::UserRole, rs.value(0));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, m_gruppiSpuntati.contains(rs.value(0).toInt()) ? Qt::Checked : Qt::Unchecked);
        cmbGruppiContatti->addItem(Nz(rs.value(1)).toString(), rs.value(0));
    }
    // findText gives -1 when the group chosen before no longer exists, and max turns that into 0,
    // the blank entry.
    cmbGruppiContatti->setCurrentIndex(std::max(0, cmbGruppiContatti->findText(scelto)));
    cmbGruppiContatti->blockSignals(false);
    lstvGruppiUtenti->setHeaderLabels({QStringLiteral("Lista")});
    // With no groups the empty list and its caption give way to the panel that explains them.
    const bool gruppi = lstvGruppiUtenti->topLevelItemCount() > 0;
    lstvGruppiUtenti->setVisible(gruppi);
    lblGruppi->setVisible(gruppi);
    pctListeContatti->setVisible(!gruppi);
    m_aggiornaSpunte = false;
}

// Makes the given set the ticked one, both in memory and on screen. The stored set isn't touched:
// callers that read or reset the memberships change it themselves, since the difference between
// the two is what a save writes.
void frmAnagrafica::TickGruppi(const QSet<int> &gruppi) {
    m_gruppiSpuntati = gruppi;
    m_aggiornaSpunte = true;
    for (int i = 0; i < lstvGruppiUtenti->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lstvGruppiUtenti->topLevelItem(i);
        item->setCheckState(0, gruppi.contains(item->data(0, Qt::UserRole).toInt()) ? Qt::Checked
                                                                                    : Qt::Unchecked);
    }
    m_aggiornaSpunte = false;
}

// Reads the memberships into both sets. They start out equal, so a save without a new tick writes
// nothing about groups.
void frmAnagrafica::VisualizzaGruppiContatto(const QString &idContatto) {
    QSet<int> gruppi;
    db::Recordset rs = m_conn.query(
        QStringLiteral("SELECT IDGruppo FROM DettaglioGruppiContatti WHERE IDContatto = ?"), {idContatto});
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext())
        gruppi.insert(rs.value(0).toInt());
    m_gruppiMemorizzati = gruppi;
    TickGruppi(gruppi);
}

// Answers a tick made by the user. While browsing it is taken back at once. While an existing
// contact is edited it just changes the ticked set, to be written with the next save. A group
// ticked on a new contact asks first and then saves the contact together with the membership.
void frmAnagrafica::lstvGruppiUtenti_ItemCheck(QTreeWidgetItem *item) {
    if (m_aggiornaSpunte || !item || !lstvGruppiUtenti->isVisible())
        return;
    const int idGruppo = item->data(0, Qt::UserRole).toInt();
    const bool spuntato = item->checkState(0) == Qt::Checked;
    // Puts the box back to the opposite of what the click made it. The flag keeps this change from
    // being taken for another click.
    auto ripristina = [&] {
        m_aggiornaSpunte = true;
        item->setCheckState(0, spuntato ? Qt::Unchecked : Qt::Checked);
        m_aggiornaSpunte = false;
    };
    if (!SchedaInModifica()) {
        ripristina(); // browsing: memberships change only while the card is edited
        return;
    }
    if (BarraNavigazioneAnagrafica->State() == rekalon::Inserimento && spuntato) {
        const int r = dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("0476")) + QStringLiteral("\n") +
                                          LeggiStringaLingua(QStringLiteral("0477")),
                                      dialogs::YesNo | dialogs::Exclamation, kTitoloProgramma);
        if (r != dialogs::Yes) {
            ripristina();
            return;
        }
        // The group joins the ticked set before Update, because the save hook stores what it finds
        // there. Added afterwards, it would miss the save it was asked for.
        m_gruppiSpuntati.insert(idGruppo);
        BarraNavigazioneAnagrafica->Update();
        // If the bar is still typing after Update, the save was refused. The group leaves the set
        // and the box is unticked, so the card is as it was before the click.
        if (SchedaInModifica()) {
            m_gruppiSpuntati.remove(idGruppo);
            ripristina();
            return;
        }
        // The contact is stored now, and the card is opened again so that the user can go on. The
        // ticks are then read from the database for the contact on the card.
        BarraNavigazioneAnagrafica->Edit();
        VisualizzaGruppiContatto(Testo(CasellaIDContatto));
        return;
    }
    if (spuntato)
        m_gruppiSpuntati.insert(idGruppo);
    else
        m_gruppiSpuntati.remove(idGruppo);
}

void frmAnagrafica::pctGestisciGruppi_Click() {
    frmGruppiContatti editor(m_conn, this);
    MostraFinestraModale(editor);
    // Groups may have been added, renamed or removed in the dialog. The list is rebuilt in any
    // case, but the memberships are read again just while browsing, so as to keep ticks that
    // aren't saved yet.
    CaricaGruppiContatti();
    if (!Testo(CasellaIDContatto).isEmpty() && !SchedaInModifica())
        VisualizzaGruppiContatto(Testo(CasellaIDContatto));
}

// ---- filters

void frmAnagrafica::cmdVisualizzaClienti_Click() {
    // Texts set while the section is hidden don't start a query; activate reads the list when the
    // section is shown.
    if (!isVisible())
        return;
    // A text or a group replaces the letter, just as a letter empties those two in
    // cmdLettera_Click.
    for (QPushButton *b : std::as_const(cmdLettera))
        grassetto(b, false);
    VisualizzaClienti();
}

// Each letter works as a switch: the first click on C lists the contacts for C, and a second click
// on it lists without a letter.
void frmAnagrafica::cmdLettera_Click(int index) {
    QPushButton *scelta = cmdLettera.value(index);
    if (!scelta)
        return;
    // The letter excludes text and group; emptying them runs one query, below.
    txtAnagraficaTesto->blockSignals(true);
    cmbGruppiContatti->blockSignals(true);
    txtAnagraficaTesto->clear();
    cmbGruppiContatti->setCurrentIndex(0);
    txtAnagraficaTesto->blockSignals(false);
    cmbGruppiContatti->blockSignals(false);
    // This must be known before all the letters are cleared below, or a second click could never
    // switch the letter off.
    const bool eraScelta = scelta->font().bold();
    for (QPushButton *b : std::as_const(cmdLettera))
        grassetto(b, false);
    if (!eraScelta)
        grassetto(scelta, true);
    VisualizzaClienti();
}

void frmAnagrafica::cmdResettaFiltro_Click() {
    if (dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("0611")), dialogs::YesNo | dialogs::Exclamation,
                        kTitoloProgramma) != dialogs::Yes)
        return;
    for (QPushButton *b : std::as_const(cmdLettera))
        grassetto(b, false);
    // Both changes would each start a query through their signals. Blocked, they leave that to the
    // single call at the end.
    txtAnagraficaTesto->blockSignals(true);
    cmbGruppiContatti->blockSignals(true);
    cmbGruppiContatti->setCurrentIndex(0);
    txtAnagraficaTesto->clear();
    txtAnagraficaTesto->blockSignals(false);
    cmbGruppiContatti->blockSignals(false);
    VisualizzaClienti();
}

// Brings the card to the row clicked. The key is carried by the first column under TagRole. A
// click while typing is ignored, so the record being typed isn't left.
void frmAnagrafica::SorvaneClienti_ClickListItem(int row) {
    if (SchedaInModifica() || !SorvaneClienti->ListView())
        return;
    const QModelIndex i = SorvaneClienti->ListView()->model()->index(row, 0);
    const QString id = i.data(sorvane::TagRole).toString();
    if (!id.isEmpty())
        BarraNavigazioneAnagrafica->MoveTo(id);
}

// Takes the name from the first column of the current row. Without a view or a current row the
// answer is an empty text.
QString frmAnagrafica::NomeRigaSelezionata() const {
    QTableView *v = SorvaneClienti->ListView();
    if (!v || !v->currentIndex().isValid())
        return {};
    return v->model()->index(v->currentIndex().row(), 0).data().toString().trimmed();
}

void frmAnagrafica::cmdApriSito_Click() {
    const QString sito = Testo(CasellaSitoWeb);
    if (!sito.trimmed().isEmpty())
        ApriConShell(this, sito);
}

// ---- jumps

// Opens the section, then lists the contact's records there unless the
// section holds a record being edited.
void frmAnagrafica::SaltaASezione(const QString &sezione, const QString &idContatto) {
    if (!m_principale)
        return;
    FinestraSezione *f = m_principale->VaiASezione(sezione);
    // The filter interface is apart from FinestraSezione, so the cast finds out whether this
    // section offers it. It gives null for a null window too, which makes the use of f in the next
    // condition valid whenever s is set.
    auto *s = dynamic_cast<SezioneFiltroContatto *>(f);
    if (s && !f->RecordInModifica())
        s->FiltraPerContatto(NomeRigaSelezionata(), idContatto);
}

void frmAnagrafica::VisualizzaProtocolliContatto(const QString &idContatto) {
    SaltaASezione(kSezioneProtocollo, idContatto);
}

void frmAnagrafica::VisualizzaPraticheContatto(const QString &idContatto) {
    SaltaASezione(kSezionePratiche, idContatto);
}

// ---- save check

bool frmAnagrafica::Organizzazione() const {
    // The answer comes from the text of the legal status, which FormaStatoGiuridico judges. The
    // captions of the name fields and the message for a missing name both depend on it.
    return FormaStatoGiuridico(m_conn, cmbStatoGiuridico->currentText()) == FormaGiuridica::Organizzazione;
}

// Gathers the card as it stands on screen, saved or not, for the search of similar contacts. The
// two combos give both the text and the key of their entry.
DatiNuovoContatto frmAnagrafica::DatiScheda() const {
    DatiNuovoContatto d;
    d.StatoGiuridico = cmbStatoGiuridico->currentText();
    d.IDStatoGiuridico = cmbStatoGiuridico->currentData();
    d.RagioneSociale = Testo(CasellaRagioneSociale);
    d.Nome = Testo(CasellaNome);
    d.Nazione = cmbNazione->currentText();
    d.IDCountry = cmbNazione->currentData();
    d.Indirizzo = Testo(CasellaIndirizzo);
    d.Comune = Testo(CasellaComune);
    d.CAP = Testo(CasellaCAP);
    d.Provincia = Testo(CasellaProvincia);
    d.Frazione = Testo(CasellaFrazione);
    d.Telefono = Testo(CasellaTelefono);
    d.Fax = Testo(CasellaNumeroFax);
    d.Email = Testo(CasellaEmail);
    d.PEC = Testo(CasellaPEC);
    d.CodFiscale = Testo(CasellaCodFiscale);
    d.PartitaIVA = Testo(CasellaPartIVA);
    d.Note = Testo(CasellaNote);
    return d;
}

void frmAnagrafica::AvvisaContattoSimile(const QString &esistente) {
    MostraAvvisoContattoSimile(m_conn, this, this, esistente);
}

// Called when the user gives up the new contact in favour of the one already there. The typing is
// cancelled first, so that the bar moves from a card that is no longer being edited.
void frmAnagrafica::AnnullaInserimentoContatto(const QString &esistente) {
    BarraNavigazioneAnagrafica->Annulla();
    BarraNavigazioneAnagrafica->MoveTo(esistente);
}

// The last word before the bar saves. Required fields are checked for each save, a similar contact
// is looked for just when inserting, and setting cancel keeps the card in typing.
void frmAnagrafica::BarraNavigazioneAnagrafica_ValidateBeforeSave(bool *cancel) {
    const QString titolo = LeggiStringaLingua(QStringLiteral("0014"));
    // Tells the reason and leads the user to the field: a combo opens its list, any other box gets
    // the focus.
    auto rifiuta = [&](const char *chiave, QWidget *campo) {
        dialogs::MsgBox(LeggiStringaLingua(QString::fromLatin1(chiave)),
                        dialogs::OKOnly | dialogs::Exclamation, titolo);
        if (auto *c = qobject_cast<QComboBox *>(campo))
            form::showListOf(c);
        else
            campo->setFocus();
        *cancel = true;
    };
    // The checks stop at the first empty field, so the user gets one message at a time: legal
    // status, then name, then nation. The name has a different message for an organisation, 0458
    // in place of 0456.
    if (cmbStatoGiuridico->currentText().isEmpty())
        rifiuta("0454", cmbStatoGiuridico);
    else if (Testo(CasellaRagioneSociale).isEmpty())
        rifiuta(Organizzazione() ? "0458" : "0456", m_caselle.value(CasellaRagioneSociale));
    else if (cmbNazione->currentText().isEmpty())
        rifiuta("0460", cmbNazione);

    // A change to an existing contact ends here. A search would be likely to find the contact
    // itself, and the nation is remembered from new contacts.
    if (BarraNavigazioneAnagrafica->State() != rekalon::Inserimento)
        return;
    if (!m_avvisoDuplicatoMostrato) {
        // Tells a search that found nothing from one that couldn't read: both return an empty
        // text, but the second leaves letto false.
        bool letto = false;
        const QString esistente = ContattoEsistente(
            m_conn, cmbStatoGiuridico->currentText(), Testo(CasellaRagioneSociale), Testo(CasellaNome),
            Testo(CasellaComune), Testo(CasellaTelefono), Testo(CasellaNumeroFax), Testo(CasellaEmail),
            Testo(CasellaPEC), Testo(CasellaCodFiscale), Testo(CasellaPartIVA), &letto,
            BarraNavigazioneAnagrafica->SaveWaitMs());
        // A search that could not read stops the save: its box was the one message.
        if (!letto) {
            *cancel = true;
            return;
        }
        if (!esistente.isEmpty()) {
            *cancel = true;
            // The flag goes up before the warning is shown. When the user keeps the contact and
            // saves again, the search is passed over and the save can go on.
            m_avvisoDuplicatoMostrato = true;
            AvvisaContattoSimile(esistente);
            return;
        }
    }
    // Reached by a new contact alone, and the nation is remembered just when none of the checks
    // above refused the save. The next new contact then starts with it.
    if (!*cancel)
        RicordaNazione(cmbNazione, kNazioneContatti);
}

// ---- nation, legal status, town

namespace {
// Applies a computed set of visible fields, each box together with its label so that no caption
// stands alone. The picker and the plain town box are opposites, and the picker is raised because
// the two lie on top of each other.
void mostraCampiIndirizzo(frmAnagrafica &f, const CampiIndirizzoVisibili &v) {
    f.txtCasellaInserimento(frmAnagrafica::CasellaFrazione)->setVisible(v.frazione);
    f.lbl[13]->setVisible(v.frazione);
    f.txtCasellaInserimento(frmAnagrafica::CasellaCodFiscale)->setVisible(v.codiceFiscale);
    f.lbl[2]->setVisible(v.codiceFiscale);
    f.txtCasellaInserimento(frmAnagrafica::CasellaProvincia)->setVisible(v.provincia);
    f.lbl[7]->setVisible(v.provincia);
    f.cmdCopiaCodFiscale->setVisible(v.copiaCodFiscale);
    f.miravexComuni->setVisible(v.selettoreComune);
    f.txtCasellaInserimento(frmAnagrafica::CasellaComune)->setVisible(!v.selettoreComune);
    if (v.selettoreComune)
        f.miravexComuni->raise();
}
} // namespace

void frmAnagrafica::PosizionaControlliItalia() {
    // The mode the bar's events set: the bar's state changes only after them.
    mostraCampiIndirizzo(
        *this, CampiVisibili(PannelloContatto::Scheda, DisposizioneIndirizzo::Italia, !m_aspettoModifica));
}

void frmAnagrafica::PosizionaControlliEstero() {
    // Passes true whatever the mode, so the foreign layout is the same for browsing and typing,
    // while the Italian one depends on the flag.
    mostraCampiIndirizzo(*this, CampiVisibili(PannelloContatto::Scheda, DisposizioneIndirizzo::Estero, true));
}

// Chooses the layout by the text of the nation combo. It runs when the nation changes, when typing
// starts and when the first tab or the section opens. A result other than Italia gets the foreign
// layout.
void frmAnagrafica::AggiornaLayoutPerNazione() {
    if (DisposizionePerNazione(cmbNazione->currentText()) == DisposizioneIndirizzo::Italia)
        PosizionaControlliItalia();
    else
        PosizionaControlliEstero();
}

// Adapts the two name fields to the legal status. An organisation has a single name, so the first
// caption changes and the second field disappears. The hidden box keeps its text, since nothing
// here empties it.
void frmAnagrafica::cmbStatoGiuridico_Click() {
    const bool organizzazione = Organizzazione();
    lblCognome->setText(LeggiStringaLingua(organizzazione ? QStringLiteral("0462") : QStringLiteral("FA14")) +
                        QStringLiteral("*"));
    lblNome->setText(organizzazione ? QString() : LeggiStringaLingua(QStringLiteral("FA13")));
    // The second box takes its spoken name from the language table and not from its label, because
    // the label is blank for an organisation.
    vlt::form::setAccessibleNames(
        {{m_caselle.value(CasellaRagioneSociale), lblCognome->text()},
         {m_caselle.value(CasellaNome), LeggiStringaLingua(QStringLiteral("FA13"))}});
    m_caselle.value(CasellaNome)->setVisible(!organizzazione);
}

// Fills postcode, town and province from the town picked. If it can't be read, a message is shown
// and the three boxes keep what they had.
void frmAnagrafica::miravexComuni_SelectedElement(const QString &idPaese) {
    Comune c;
    if (!LeggiComune(m_conn, idPaese, &c)) {
        dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("0473")), dialogs::OKOnly | dialogs::Critical,
                        LeggiStringaLingua(QStringLiteral("0014")));
        return;
    }
    ImpostaTesto(CasellaCAP, c.CAP);
    ImpostaTesto(CasellaComune, c.Paese);
    ImpostaTesto(CasellaProvincia, c.Provincia);
    // focusNextChild steps on from the widget that has the focus. Going to the province first
    // makes the step end on the field after it in the order set by Form_Load, beyond the boxes
    // just filled.
    m_caselle.value(CasellaProvincia)->setFocus();
    focusNextChild();
}

// Empties the town and lets the user go on from the postcode. Postcode and province keep their
// texts.
void frmAnagrafica::miravexComuni_DeselectElement() {
    ImpostaTesto(CasellaComune, QString());
    m_caselle.value(CasellaCAP)->setFocus();
}

// ---- card boxes

namespace {
// Translates box numbers into the fields that the shared formatting rules know. Boxes left out of
// the map, such as the notes and the keys, are never reformatted, since FormattaCasella checks for
// an entry first.
const QMap<int, CampoContatto> &campiContatto() {
    using F = frmAnagrafica;
    // clang-format off
    static const QMap<int, CampoContatto> m{
        {F::CasellaRagioneSociale, CampoContatto::Cognome}, {F::CasellaNome, CampoContatto::Nome},
        {F::CasellaIndirizzo, CampoContatto::Indirizzo}, {F::CasellaComune, CampoContatto::Comune},
        {F::CasellaCAP, CampoContatto::CAP}, {F::CasellaProvincia, CampoContatto::Provincia},
        {F::CasellaFrazione, CampoContatto::Frazione}, {F::CasellaTelefono, CampoContatto::Telefono},
        {F::CasellaNumeroFax, CampoContatto::Fax}, {F::CasellaEmail, CampoContatto::Email},
        {F::CasellaPEC, CampoContatto::PEC}, {F::CasellaCodFiscale, CampoContatto::CodFiscale},
        {F::CasellaPartIVA, CampoContatto::PartitaIVA}, {F::CasellaSitoWeb, CampoContatto::SitoWeb},
        {F::CasellaPosizioneReferente, CampoContatto::PosizioneReferente},
        {F::CasellaCognomeReferente, CampoContatto::CognomeReferente},
        {F::CasellaNomeReferente, CampoContatto::NomeReferente},
        {F::CasellaTelefonoReferente, CampoContatto::TelefonoReferente},
        {F::CasellaCellulareReferente, CampoContatto::CellulareReferente},
        {F::CasellaEmailReferente, CampoContatto::EmailReferente}};
    // clang-format on
    return m;
}
} // namespace

// Rewrites a box while the user types, if the option is ticked and a rule exists for this field
// and nation. It also serves the referent's boxes, which are typed while the card itself is only
// browsed.
void frmAnagrafica::FormattaCasella(int index) {
    auto *e = qobject_cast<QLineEdit *>(m_caselle.value(index));
    if (!chkFormattazioneCampi->isChecked() || !e || !campiContatto().contains(index))
        return;
    const Formattazione f =
        FormattazioneCampo(PannelloContatto::Scheda, campiContatto().value(index), cmbNazione->currentText());
    if (f == Formattazione::Nessuna)
        return;
    // setText sends the cursor to the end. Putting it back lets the user go on typing in the
    // middle of a word.
    const int cursore = e->cursorPosition();
    e->setText(Formatta(f, e->text()));
    e->setCursorPosition(cursore);
}

// A locked box can't have been changed by the user, so leaving it gives no warning. The number
// must be in campiContatto; the two codes passed by eventFilter are.
void frmAnagrafica::ControllaCodice(int index) {
    if (!vlt::form::isLocked(m_caselle.value(index)))
        MostraAvvisoCodiceFiscale(campiContatto().value(index), Testo(index), cmbNazione->currentText());
}

// Looks for a similar contact while a new one is typed, before the user has filled in everything.
// An existing contact under edit isn't searched for.
void frmAnagrafica::CercaContattoSimile() {
    if (BarraNavigazioneAnagrafica->State() != rekalon::Inserimento)
        return;
    const QString esistente = ContattoSimileDaAvvisare(m_conn, DatiScheda(), m_avvisoDuplicatoMostrato);
    if (!esistente.isEmpty())
        AvvisaContattoSimile(esistente);
}

// The lock is checked here too, so the copy can't write into a tax code that isn't open for
// typing.
void frmAnagrafica::cmdCopiaCodFiscale_Click() {
    if (!vlt::form::isLocked(m_caselle.value(CasellaCodFiscale)))
        ImpostaTesto(CasellaCodFiscale, Testo(CasellaPartIVA));
}

// A double click on the notes opens them in a dialog of their own; the other boxes do nothing.
// Nothing is read back from the dialog here.
void frmAnagrafica::txtCasellaInserimento_DblClick(int index) {
    if (index != CasellaNote)
        return;
    frmDettagliTrattativa::Contenuto c;
    c.testo = Testo(CasellaNote);
    // The trim removes the space that is left at the end when the contact has no second name.
    c.nomeCliente = (Testo(CasellaRagioneSociale) + QLatin1Char(' ') + Testo(CasellaNome)).trimmed();
    frmDettagliTrattativa d(QStringLiteral("frmAnagrafica"), c, this);
    d.exec();
}

// One filter for the list, the boxes, the combos and the check box. The list's menu comes first,
// then Enter acting as Tab, and last the focus and double clicks of the numbered boxes.
bool frmAnagrafica::eventFilter(QObject *watched, QEvent *event) {
    auto *w = qobject_cast<QWidget *>(watched);
    if (watched == SorvaneClienti && event->type() == QEvent::ContextMenu) {
        const QString id = Testo(CasellaIDContatto);
        // Returning false leaves the event to its normal path. The menu needs a contact on the
        // card and isn't offered while that card is being typed.
        if (id.isEmpty() || SchedaInModifica())
            return false;
        QMenu menu(this);
        menu.addAction(LeggiStringaLingua(QStringLiteral("CW01")), this,
                       [this, id] { VisualizzaProtocolliContatto(id); });
        menu.addAction(LeggiStringaLingua(QStringLiteral("CW02")), this,
                       [this, id] { VisualizzaPraticheContatto(id); });
        menu.exec(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    if (InvioComeTab::Sposta(watched, event))
        return true;
    // Finds the number from the widget, the reverse of the usual lookup. Combos, the check box and
    // the filter text aren't in the map, get -1 and go to the base class.
    const int indice = m_caselle.key(w, -1);
    if (indice < 0)
        return FinestraSezione::eventFilter(watched, event);
    // Fields whose entry starts the search for a similar contact. The set for leaving, below, adds
    // the two codes and the PEC, which are worth searching once they are complete.
    static const QSet<int> cercaEntrando{CasellaNome,     CasellaEmail,    CasellaNumeroFax,
                                         CasellaTelefono, CasellaFrazione, CasellaComune};
    static const QSet<int> cercaUscendo{CasellaNome,       CasellaEmail,    CasellaNumeroFax,
                                        CasellaTelefono,   CasellaFrazione, CasellaComune,
                                        CasellaCodFiscale, CasellaPartIVA,  CasellaPEC};
    switch (event->type()) {
    case QEvent::FocusIn:
        // A locked box keeps its browsing colour and isn't searched for, although it can still
        // take the focus.
        if (!vlt::form::isLocked(w)) {
            colora(w, FieldState::Active);
            SelezionaTesto(w);
            if (cercaEntrando.contains(indice))
                QTimer::singleShot(0, this, &frmAnagrafica::CercaContattoSimile);
        }
        break;
    case QEvent::FocusOut:
        // Boxes of the card go back to their resting colour in all cases. The referent's boxes,
        // numbered from CasellaIDReferente up, do so just when unlocked; a locked one keeps the
        // colour from BloccaCaselleReferente.
        if (indice < CasellaIDReferente || !vlt::form::isLocked(w))
            colora(w, vlt::form::restingState(w));
        if (indice == CasellaCodFiscale || indice == CasellaPartIVA)
            ControllaCodice(indice);
        // The zero timer runs the search after the change of focus is finished. A warning opened
        // from inside the event would take the focus while Qt is still passing it on.
        if (cercaUscendo.contains(indice))
            QTimer::singleShot(0, this, &frmAnagrafica::CercaContattoSimile);
        break;
    case QEvent::MouseButtonDblClick:
        txtCasellaInserimento_DblClick(indice);
        break;
    default:
        break;
    }
    // The event goes on to the base class and isn't consumed, so the box still handles its own
    // focus and clicks.
    return FinestraSezione::eventFilter(watched, event);
}

// ---- referents

void frmAnagrafica::VisualizzaReferenti(const QString &idContatto) {
    // Fills the list with the referents of one contact and stores each key with its row, for
    // VisualizzaReferente. It also sets the buttons for browsing: new is on, modify and delete
    // need at least one row, save is off. The boxes aren't emptied here; that is left to the
    // callers.
    lstvReferenti->clear();
    for (const Referente &r : LeggiReferenti(m_conn, idContatto)) {
        auto *item = new QTreeWidgetItem(lstvReferenti,
                                         {r.NomeCompleto(), r.Telefono, r.Cellulare, r.Email, r.Posizione});
        item->setData(0, Qt::UserRole, r.IDReferente);
    }
    lstvReferenti->setHeaderLabels(
        {LeggiStringaLingua("FA14") + QLatin1Char(' ') + LeggiStringaLingua("FA13"),
         LeggiStringaLingua("FA12"), LeggiStringaLingua("FA11"), LeggiStringaLingua("0345"),
         LeggiStringaLingua("FA15")});
    const bool righe = lstvReferenti->topLevelItemCount() > 0;
    cmd[0]->setEnabled(true);
    cmd[1]->setEnabled(righe);
    cmd[3]->setEnabled(righe);
    cmd[2]->setEnabled(false);
}

// Copies one referent into the boxes, read afresh from the database. The hidden key box is what
// modify and delete act on. If the referent isn't found, the boxes keep their content.
void frmAnagrafica::VisualizzaReferente(const QString &idReferente) {
    const std::optional<Referente> r = LeggiReferente(m_conn, idReferente);
    if (!r)
        return;
    ImpostaTesto(CasellaIDReferente, r->IDReferente);
    ImpostaTesto(CasellaPosizioneReferente, r->Posizione);
    ImpostaTesto(CasellaCognomeReferente, r->Cognome);
    ImpostaTesto(CasellaNomeReferente, r->Nome);
    ImpostaTesto(CasellaTelefonoReferente, r->Telefono);
    ImpostaTesto(CasellaCellulareReferente, r->Cellulare);
    ImpostaTesto(CasellaEmailReferente, r->Email);
}

// Leads from a column name to the box that shows it, so that AggiornaReferente can name a field as
// the user sees it. An unknown column falls back to the surname.
int frmAnagrafica::CasellaReferentePerColonna(const QString &colonna) {
    static const QHash<QString, int> caselle{{QStringLiteral("Posizione"), CasellaPosizioneReferente},
                                             {QStringLiteral("Cognome"), CasellaCognomeReferente},
                                             {QStringLiteral("Nome"), CasellaNomeReferente},
                                             {QStringLiteral("Telefono"), CasellaTelefonoReferente},
                                             {QStringLiteral("Cellulare"), CasellaCellulareReferente},
                                             {QStringLiteral("Email"), CasellaEmailReferente}};
    return caselle.value(colonna, CasellaCognomeReferente);
}

// Relies on the referent's visible boxes having consecutive numbers from position to email. The
// key box isn't cleared, so callers that no longer show a referent empty it themselves.
void frmAnagrafica::PulisciCaselleReferente() {
    for (int i = CasellaPosizioneReferente; i <= CasellaEmailReferente; ++i)
        ImpostaTesto(i, QString());
}

// Locks or opens the same run of boxes and gives them the matching colour. Read-only, unlike
// disabled, still lets the user select and copy.
void frmAnagrafica::BloccaCaselleReferente(bool bloccate) {
    for (int i = CasellaPosizioneReferente; i <= CasellaEmailReferente; ++i) {
        if (auto *e = qobject_cast<QLineEdit *>(m_caselle.value(i))) {
            e->setReadOnly(bloccate);
            colora(e, bloccate ? FieldState::Browse : FieldState::Editable);
        }
    }
}

void frmAnagrafica::lstvReferenti_ItemClick(QTreeWidgetItem *item) {
    if (item)
        VisualizzaReferente(item->data(0, Qt::UserRole).toString());
}

// Works as a small state machine whose state is the text of the hidden box CasellaStatoReferente:
// "Nuovo" while adding, "Modifica" while changing, empty otherwise. New and modify open the boxes,
// save and cancel close them.
void frmAnagrafica::cmd_Click(int index) {
    // During an edit save and cancel replace the other commands. The list is switched off as well,
    // because a click on another row would overwrite the values being typed.
    auto statoPulsanti = [this](bool modifica) {
        cmd[0]->setEnabled(!modifica);
        cmd[1]->setEnabled(!modifica);
        cmd[3]->setEnabled(!modifica);
        cmd[2]->setEnabled(modifica);
        cmd[3]->setVisible(!modifica);
        cmd[4]->setVisible(modifica);
        lstvReferenti->setEnabled(!modifica);
    };
    auto mostraPrimo = [this] {
        if (QTreeWidgetItem *primo = lstvReferenti->topLevelItem(0)) {
            lstvReferenti->setCurrentItem(primo);
            VisualizzaReferente(primo->data(0, Qt::UserRole).toString());
        }
    };
    const QString idContatto = Testo(CasellaIDContatto);
    switch (index) {
    case 2: { // save
        // One of the two names is enough, and blanks don't count. The edit stays open with the
        // cursor in the surname.
        if (Testo(CasellaCognomeReferente).trimmed().isEmpty() &&
            Testo(CasellaNomeReferente).trimmed().isEmpty()) {
            dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("0467")),
                            dialogs::OKOnly | dialogs::Exclamation,
                            LeggiStringaLingua(QStringLiteral("0014")));
            m_caselle.value(CasellaCognomeReferente)->setFocus();
            return;
        }
        // The first field, the key, stays empty: a new referent gets its key from
        // InserisciReferente, and a change passes the key as a separate argument.
        const Referente r{QString(),
                          Testo(CasellaPosizioneReferente),
                          Testo(CasellaCognomeReferente),
                          Testo(CasellaNomeReferente),
                          Testo(CasellaTelefonoReferente),
                          Testo(CasellaCellulareReferente),
                          Testo(CasellaEmailReferente)};
        // Two results are kept apart: scritto tells whether the data was stored, and assente
        // whether the failure came from a record that is gone. The first allows another try, the
        // second ends the edit.
        bool assente = false;
        bool scritto = true;
        if (Testo(CasellaStatoReferente) == QStringLiteral("Nuovo")) {
            const QVariant id = InserisciReferente(m_conn, idContatto, r, &assente);
            scritto = id.isValid();
            // The new key goes into the box, so the referent just added can be changed or deleted
            // without being picked from the list.
            if (scritto)
                ImpostaTesto(CasellaIDReferente, id.toString());
        } else if (Testo(CasellaStatoReferente) == QStringLiteral("Modifica")) {
            QString rifiuto;
            // Receives both the new values and those shown when the edit began. A text in rifiuto
            // means that the change was refused; it is shown, and the edit stays open with what
            // was typed.
            scritto = AggiornaReferente(
                m_conn, Testo(CasellaIDReferente), r, m_referenteMostrato, &assente, &rifiuto,
                [this](const QString &colonna) {
                    return m_caselle.value(CasellaReferentePerColonna(colonna))->accessibleName();
                });
            if (!rifiuto.isEmpty()) {
                dialogs::ParentWindowScope scope(this);
                MostraAvviso(dialogs::Failure::Changed, rifiuto);
                return;
            }
        }
        if (!scritto) {
            // Nothing stored: said once, the typed values stay for another try.
            dialogs::ParentWindowScope scope(this);
            if (!assente) {
                // Held past the bound as every record's save says it, else in
                // the words of the failure's kind (server gone ...).
                if (m_conn.lastErrorWasBusy() ||
                    vlt::db::classifyFailure(m_conn) == vlt::db::FailureKind::Locked)
                    MostraAvviso(QStringLiteral("DB07"), {}, m_conn.lastError());
                else
                    MostraErroreDatabase(QStringLiteral("SalvaReferente "), m_conn, false, {},
                                         LeggiStringaLingua(QStringLiteral("AG43")));
                return;
            }
            MostraAvviso(QStringLiteral("TS04"), {}, m_conn.lastError());
            // The referent, or its contact, was deleted meanwhile: the edit
            // ends, and a contact gone leaves the card for what its list
            // holds now.
            BloccaCaselleReferente(true);
            // This turns modify and delete on whatever the list holds. The two lines before the
            // return set them again by the number of rows.
            statoPulsanti(false);
            ImpostaTesto(CasellaStatoReferente, QString());
            PulisciCaselleReferente();
            ImpostaTesto(CasellaIDReferente, QString());
            // If the contact itself is gone, the card leaves it and the contact list is read
            // again. Otherwise just the referent was missing, and the referents of the same
            // contact are shown from the first.
            if (const auto fonte = BarraNavigazioneAnagrafica->FonteDati(); fonte && fonte->leaveIfGone()) {
                BarraNavigazioneAnagrafica->AggiornaStatoPulsanti();
                VisualizzaClienti();
            } else {
                VisualizzaReferenti(idContatto);
                mostraPrimo();
            }
            cmd[1]->setEnabled(lstvReferenti->topLevelItemCount() > 0);
            cmd[3]->setEnabled(lstvReferenti->topLevelItemCount() > 0);
            return;
        }
        // The boxes keep the values just saved while the list is read again, so the referent stays
        // on view. At least one row exists now, which is why modify and delete are turned on
        // without counting.
        BloccaCaselleReferente(true);
        VisualizzaReferenti(idContatto);
        statoPulsanti(false);
        cmd[1]->setEnabled(true);
        cmd[3]->setEnabled(true);
        ImpostaTesto(CasellaStatoReferente, QString());
        break;
    }
    case 3: // delete
        // Without a key no referent is on view and there is nothing to delete.
        if (Testo(CasellaIDReferente).isEmpty())
            return;
        if (dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("1933")), dialogs::YesNo | dialogs::Exclamation,
                            kTitoloProgramma) != dialogs::Yes)
            return;
        // A failed deletion leaves the list and the boxes untouched, so the user still sees the
        // referent that was kept.
        if (!EliminaReferente(m_conn, Testo(CasellaIDReferente))) {
            dialogs::ParentWindowScope scope(this);
            MostraAvviso(QStringLiteral("CZ07"), {}, m_conn.lastError());
            return;
        }
        VisualizzaReferenti(idContatto);
        // The boxes are emptied before the first row is shown, because mostraPrimo does nothing on
        // an empty list and the deleted referent would stay on view.
        PulisciCaselleReferente();
        ImpostaTesto(CasellaIDReferente, QString());
        mostraPrimo();
        break;
    case 0: // new
        // A referent belongs to a contact, so nothing can be added while the card is empty.
        if (idContatto.isEmpty())
            return;
        PulisciCaselleReferente();
        ImpostaTesto(CasellaIDContattoReferente, idContatto);
        BloccaCaselleReferente(false);
        ImpostaTesto(CasellaStatoReferente, QStringLiteral("Nuovo"));
        statoPulsanti(true);
        m_caselle.value(CasellaCognomeReferente)->setFocus();
        break;
    case 1: // modify
        if (Testo(CasellaIDReferente).isEmpty())
            return;
        BloccaCaselleReferente(false);
        // Keeps the values as they were before typing. AggiornaReferente gets them at the save
        // along with the new ones, so they have to be taken here and not later.
        m_referenteMostrato = {Testo(CasellaIDReferente),       Testo(CasellaPosizioneReferente),
                               Testo(CasellaCognomeReferente),  Testo(CasellaNomeReferente),
                               Testo(CasellaTelefonoReferente), Testo(CasellaCellulareReferente),
                               Testo(CasellaEmailReferente)};
        ImpostaTesto(CasellaStatoReferente, QStringLiteral("Modifica"));
        statoPulsanti(true);
        break;
    case 4: { // cancel
        // Noted before the state is emptied at the end, since it decides what to show next: the
        // first referent after a cancelled addition, or the same one read again after a cancelled
        // change.
        const bool nuovo = Testo(CasellaStatoReferente) == QStringLiteral("Nuovo");
        BloccaCaselleReferente(true);
        VisualizzaReferenti(idContatto);
        if (nuovo)
            mostraPrimo();
        else if (!Testo(CasellaIDReferente).isEmpty())
            VisualizzaReferente(Testo(CasellaIDReferente));
        // Has to come before the two lines below it, because it turns modify and delete on even
        // for an empty list, and they then correct that by counting the rows.
        statoPulsanti(false);
        cmd[1]->setEnabled(lstvReferenti->topLevelItemCount() > 0);
        cmd[3]->setEnabled(lstvReferenti->topLevelItemCount() > 0);
        ImpostaTesto(CasellaStatoReferente, QString());
        break;
    }
    default:
        break;
    }
}

void frmAnagrafica::tbsReferenti_Click() {
    // The layout is applied again when the address page comes back, so that its fields fit the
    // nation and the mode of the card.
    if (tbsReferenti->currentIndex() == 0) {
        pagineScheda->setCurrentIndex(0);
        AggiornaLayoutPerNazione();
        return;
    }
    // Referents need a stored contact, so a card being typed is saved first. If it is still typing
    // afterwards, the save was refused and the user goes back to the first tab to put it right.
    if (SchedaInModifica()) {
        BarraNavigazioneAnagrafica->Update();
        if (SchedaInModifica()) {
            SelezionaScheda(0);
            return;
        }
        // The events of the save can put the tab back to the first one, as AfterCurrent does. The
        // user asked for the referents, so the tab is set again, silently, to keep this method
        // from calling itself.
        m_tabInCorso = true;
        tbsReferenti->setCurrentIndex(1);
        m_tabInCorso = false;
    }
    pagineScheda->setCurrentIndex(1);
    VisualizzaReferenti(Testo(CasellaIDContatto));
    // The boxes are emptied before the first row is read; otherwise a contact without referents
    // would show those of the contact seen before.
    PulisciCaselleReferente();
    ImpostaTesto(CasellaIDReferente, QString());
    if (QTreeWidgetItem *primo = lstvReferenti->topLevelItem(0)) {
        lstvReferenti->setCurrentItem(primo);
        VisualizzaReferente(primo->data(0, Qt::UserRole).toString());
    }
}

// ---- printing

void frmAnagrafica::pctStampaEtichetta_Click() {
    Stampanti().RipristinaESalva();
    // When this member is set it replaces the whole dialog, and none of the callbacks below are
    // prepared.
    if (MostraOpzioniStampa) {
        MostraOpzioniStampa();
        return;
    }
    // The dialog is local and modal, so the callbacks that capture this window can't outlive it.
    // The dialog chooses what to print, and each callback carries it out for the card or for the
    // filtered list.
    frmOpzioniStampa scelta(Stampanti(), this);
    scelta.StampaListaContatti = [this](bool anteprima) { PassaHTMLAnagraficaAStampa(anteprima); };
    // A print that did not happen is told, as the report window's is.
    using print::SegnalaStampaNonRiuscita;
    scelta.StampaScheda = [this](bool anteprima) {
        SegnalaStampaNonRiuscita(StampaSchedaContatto(*this, anteprima));
    };
    scelta.StampaEtichetta = [this](bool anteprima) {
        // The second argument tells the two formats apart: false for a label, true for an
        // envelope. The callbacks for the whole list use the same sign.
        SegnalaStampaNonRiuscita(StampaIndirizzoContatto(*this, false, anteprima));
    };
    scelta.StampaBusta = [this](bool anteprima) {
        SegnalaStampaNonRiuscita(StampaIndirizzoContatto(*this, true, anteprima));
    };
    scelta.StampaListaEtichette = [this] { SegnalaStampaNonRiuscita(StampaIndirizziElenco(*this, false)); };
    scelta.StampaListaBuste = [this] { SegnalaStampaNonRiuscita(StampaIndirizziElenco(*this, true)); };
    // The user's label printer is read when the dialog asks and not beforehand. If the options
    // can't be read the answer is an empty name.
    scelta.StampanteEtichette = [this] {
        const auto opzioni = LeggiOpzioniUtente(m_conn, Stato().IDUtenteCorrente);
        return opzioni ? opzioni->StampanteEtichette : QString();
    };
    MostraFinestraModale(scelta);
}

// Prints or previews the contacts of the current filter. It reads them through a model of its own,
// so the page and position of the list on screen don't change. The answer is false for a failed
// query, an empty result or a cancelled report.
bool frmAnagrafica::PassaHTMLAnagraficaAStampa(bool anteprima) {
    const SelectContatti s = SelectReportContatti(m_conn.dialect(), FiltroCorrente());
    auto modello = std::make_shared<db::PagedQueryModel>(m_conn);
    // The steps run in this order and stop at the first that fails, so lastError belongs to that
    // step. Sorting and ranges are the same as for the list.
    if (!modello->setQuery(s.sql, s.valori) || !modello->setSort(1, Qt::AscendingOrder) ||
        (!s.intervalliContatto.isEmpty() && !modello->setRanges(1, s.intervalliContatto))) {
        erroreProcedura(QStringLiteral("PassaHTMLAnagraficaAStampa"), modello->lastError());
        return false;
    }
    const int righe = modello->rowCount();
    // An empty report isn't opened; the user gets a message instead.
    if (righe == 0) {
        dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("0487")), dialogs::OKOnly | dialogs::Exclamation,
                        LeggiStringaLingua(QStringLiteral("0014")));
        return false;
    }
    // A report window set in m_finestraReport is preferred; otherwise the shared one is used, with
    // the printers of this window.
    print::frmStampaReport &finestra =
        m_finestraReport ? *m_finestraReport : print::frmStampaReport::Istanza(Stampanti());
    const QString societa =
        GetSettingReg(kTitoloProgramma, QStringLiteral("Settings"), QStringLiteral("Società"));
    print::RichiestaReport r;
    r.chiaveTitolo = QStringLiteral("0489");
    r.uscita =
        anteprima ? print::RichiestaReport::Uscita::Anteprima : print::RichiestaReport::Uscita::StampaDiretta;
    r.finestraChiamante = this;
    r.totaleUnita = righe;
    r.impostaPagina = [societa](quorvel::Quorvel_ML &q) {
        q.setIntestazione(IntestazioneReportContatti(kTitoloProgramma, societa));
        q.setIntestazionePagina(IntestazionePaginaReportContatti());
        q.setIntestazionePaginaInf(PiePaginaReportContatti());
        q.setIntestazioneInf(FineReportContatti());
        q.setSeparatorePagina(SeparatorePaginaReportContatti());
    };
    // The counter is shared because a std::function may be copied, and all copies must go on from
    // the same row. The model is held by the callback in the same way, so it lives as long as the
    // report can ask for rows.
    auto riga = std::make_shared<int>(0);
    r.prossimaUnita = [modello, riga, righe](QString *unita) {
        // Hands out one contact at each call. With 3 rows it gives rows 0, 1 and 2, and the fourth
        // call answers false to end the report. The limit is the count taken before, the same
        // number passed as totaleUnita.
        if (*riga >= righe)
            return false;
        *unita = UnitaReportContatto(RigaContatto::daValori(modello->rowValues((*riga)++)));
        return true;
    };
    // Each outcome other than Annullato counts as true.
    return print::EseguiReport(finestra, r) != print::EsitoReport::Annullato;
}
