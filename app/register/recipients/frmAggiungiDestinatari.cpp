/*
 * Runs the modal editor of an entry's recipients: a list on top, the boxes of one row below, and
 * commands to add, change or delete rows. The rows live in m_elenco; saving, deleting and adding a
 * group change it first and then refill the list, so a list position is an index into its rows.
 * m_modalita is empty while browsing and holds "Nuovo" or "Modifica" while a row is typed. In that
 * state the picker, the search and the new-contact panel fill the boxes, and
 * pctSalvaModifica_Click turns the boxes into a record. Closing ends in done, which hands over the
 * main contact.
 */
#include "app/register/recipients/frmAggiungiDestinatari.h"
#include "app/common/FormLayer.h"
#include "app/common/NomiPulsanti.h"

#include "app/common/FinestreCondivise.h"
#include "app/common/PannelloCercaContatto.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using vlt::dialogs::MsgBox;

namespace {

// The input row's boxes, numbered as the entry's boxes of the same columns.
enum Casella : int {
    // These numbers also end the boxes' object names (txtCasellaInserimento13 is the name box),
    // and RigaDigitata uses them as bare digits, so a renumbering must be carried there too.
    CasellaEmail = 0,
    CasellaPEC = 1,
    CasellaFax = 2,
    CasellaCAP = 4,
    CasellaComune = 5,
    CasellaNazione = 6,
    CasellaFrazione = 7,
    CasellaProvincia = 9,
    CasellaNome = 13,
    CasellaIndirizzo = 14,
    CasellaIDContatto = 15,
};
// In the order every routine walks them.
const int kOrdine[] = {CasellaNome,  CasellaIDContatto, CasellaIndirizzo, CasellaComune,
                       CasellaCAP,   CasellaProvincia,  CasellaFrazione,  CasellaNazione,
                       CasellaEmail, CasellaPEC,        CasellaFax};

// Column titles of the search results in the current language.
class TitoliRisultati : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        // The keys stand in the search's column order, where the hamlet comes before postal code
        // and province, unlike in the recipients list.
        static const char *const titoli[] = {"",     "0640", "0333", "0335", "0341", "0337",
                                             "0339", "0343", "0345", "FA34", "1277"};
        // Section 0 is the contact's key and has no title of its own: it falls through to the
        // source model, as row headers and other roles do.
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section > 0 && section < 11)
            return LeggiStringaLingua(titoli[section]);
        return QIdentityProxyModel::headerData(section, o, role);
    }
};

// Makes a command button with a style icon but no text: CambiaLingua sets that later. The
// expanding width lets the row commands fill their line.
QToolButton *comando(QWidget *parent, QStyle::StandardPixmap icona) {
    auto *b = new QToolButton(parent);
    b->setIcon(parent->style()->standardIcon(icona));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(36);
    return b;
}

} // namespace

// The order in the body matters: widgets are built, laid out and connected, then given their
// texts, and only then is data loaded into them. The window opens in browse state, with read-only
// boxes showing the first row if there is one.
frmAggiungiDestinatari::frmAggiungiDestinatari(vlt::db::Connection &conn, const ProtocolloDestinatari &p,
                                               const clsDestinatari &principale, collDestinatari &inSospeso,
                                               QWidget *parent)
    : QDialog(parent), m_conn(conn), m_elenco(conn, p, principale, inSospeso) {
    setObjectName(QStringLiteral("frmAggiungiDestinatari"));
    setModal(true);
    const StatoProgramma &st = Stato();

    // List panel; the search panel takes its place while a search is open.
    fraListaDestinatari = new QGroupBox(this);
    m_areaLista = new QStackedWidget(fraListaDestinatari);
    // Made without a parent; the stacked widget becomes its owner when the list is added to it.
    lstvDestinatari = new ListaDestinatari;
    lstvDestinatari->setMinimumHeight(170);
    m_areaLista->addWidget(lstvDestinatari);

    fraCercaContatto = new PannelloCercaContatto(conn, SelectCercaContatti, new TitoliRisultati);
    m_areaLista->addWidget(fraCercaContatto);
    (new QVBoxLayout(fraListaDestinatari))->addWidget(m_areaLista);

    // Row commands.
    pctNuovo = comando(this, QStyle::SP_FileIcon);
    pctModifica = comando(this, QStyle::SP_FileDialogDetailedView);
    pctSalvaModifica = comando(this, QStyle::SP_DialogSaveButton);
    pctEliminaDestinatario = comando(this, QStyle::SP_TrashIcon);
    pctNuovo->setObjectName(QStringLiteral("pctNuovo"));
    pctModifica->setObjectName(QStringLiteral("pctModifica"));
    pctSalvaModifica->setObjectName(QStringLiteral("pctSalvaModifica"));
    pctEliminaDestinatario->setObjectName(QStringLiteral("pctEliminaDestinatario"));
    // Under the row they serve: "Salva" is read after the row typed, before "OK".
    auto *comandi = new QHBoxLayout;
    for (QToolButton *b : {pctNuovo, pctModifica, pctSalvaModifica, pctEliminaDestinatario})
        comandi->addWidget(b);

    // Recipient panel: one row at a time.
    fraDestinatario = new QGroupBox(this);
    fraDestinatario->setObjectName(QStringLiteral("fraDestinatario"));
    auto *riga = new QGridLayout(fraDestinatario);
    for (int i : kOrdine) {
        auto *box = new QLineEdit(fraDestinatario);
        box->setObjectName(QStringLiteral("txtCasellaInserimento%1").arg(i));
        m_caselle.insert(i, box);
        m_etichette.insert(i, new QLabel(fraDestinatario));
        // Sends the box's focus changes through eventFilter, which colours the box being typed in.
        box->installEventFilter(this);
        vlt::form::paintField(box, vlt::form::FieldState::Browse);
    }
    // The contact's key travels with the row in a hidden box: MostraRiga writes it and
    // RigaDigitata reads it back, so a saved row stays tied to its contact.
    m_caselle[CasellaIDContatto]->hide();
    m_etichette[CasellaIDContatto]->hide();
    miravexContatti = new vlt::miravex::Miravex8_ML(fraDestinatario);
    miravexContatti->setObjectName(QStringLiteral("miravexContatti"));
    miravexContatti->hide();
    cmdCercaClientePerFiltro = new QToolButton(fraDestinatario);
    cmdCercaClientePerFiltro->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    cmdCercaClientePerFiltro->setEnabled(false);
    auto *nome = new QHBoxLayout;
    nome->setSpacing(2);
    nome->addWidget(m_caselle[CasellaNome], 1);
    // Name box and picker share this cell. pctNuovo_Click and pctModifica_Click swap the picker
    // in, and the save swaps the name box back.
    nome->addWidget(miravexContatti, 1);
    nome->addWidget(cmdCercaClientePerFiltro);
    // A logical row takes two grid rows, label above box. For example, metti(CasellaComune, 1, 1,
    // 2) puts the label on grid row 2 and the box on grid row 3, both across columns 1 and 2.
    auto metti = [&](int i, int r, int c, int span = 1) {
        riga->addWidget(m_etichette[i], r * 2, c, 1, span);
        riga->addWidget(m_caselle[i], r * 2 + 1, c, 1, span);
    };
    riga->addWidget(m_etichette[CasellaNome], 0, 0, 1, 3);
    riga->addLayout(nome, 1, 0, 1, 3);
    metti(CasellaIndirizzo, 0, 3, 3);
    metti(CasellaNazione, 1, 0);
    metti(CasellaComune, 1, 1, 2);
    metti(CasellaCAP, 1, 3);
    metti(CasellaProvincia, 1, 4);
    metti(CasellaFrazione, 1, 5);
    metti(CasellaEmail, 2, 0, 2);
    metti(CasellaPEC, 2, 2, 2);
    metti(CasellaFax, 2, 4, 2);

    // Group row and OK.
    lblGruppo = new QLabel(this);
    cmbGruppiContatti = new QComboBox(this);
    cmbGruppiContatti->setObjectName(QStringLiteral("cmbGruppiContatti"));
    cmbGruppiContatti->setMinimumWidth(150);
    pctAggiungiDaGruppo = comando(this, QStyle::SP_FileDialogNewFolder);
    pctAggiungiDaGruppo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // With auto-default on, Enter would press this button when it has the focus. With it off, the
    // key goes up to keyPressEvent and moves the focus on.
    cmdOK->setAutoDefault(false);
    auto *basso = new QHBoxLayout;
    auto *gruppo = new QVBoxLayout;
    gruppo->addWidget(lblGruppo);
    gruppo->addWidget(cmbGruppiContatti);
    basso->addLayout(gruppo);
    basso->addWidget(pctAggiungiDaGruppo, 0, Qt::AlignBottom);
    basso->addStretch();
    basso->addWidget(cmdOK, 0, Qt::AlignBottom);

    // Kept as a member because miravexContatti_NewElement later inserts its panel at the top of
    // this layout.
    m_centro = new QVBoxLayout;
    m_centro->addWidget(fraDestinatario);
    m_centro->addLayout(comandi);
    m_centro->addLayout(basso);
    auto *tutto = new QVBoxLayout(this);
    tutto->addWidget(fraListaDestinatari, 1);
    tutto->addLayout(m_centro);

    connect(pctNuovo, &QToolButton::clicked, this, &frmAggiungiDestinatari::pctNuovo_Click);
    connect(pctModifica, &QToolButton::clicked, this, &frmAggiungiDestinatari::pctModifica_Click);
    connect(pctSalvaModifica, &QToolButton::clicked, this, &frmAggiungiDestinatari::pctSalvaModifica_Click);
    connect(pctEliminaDestinatario, &QToolButton::clicked, this,
            &frmAggiungiDestinatari::pctEliminaDestinatario_Click);
    connect(pctAggiungiDaGruppo, &QToolButton::clicked, this,
            &frmAggiungiDestinatari::pctAggiungiDaGruppo_Click);
    connect(cmdCercaClientePerFiltro, &QToolButton::clicked, this,
            &frmAggiungiDestinatari::cmdCercaClientePerFiltro_Click);
    connect(fraCercaContatto, &PannelloCercaContatto::Scelto, this, &frmAggiungiDestinatari::RisultatoScelto);
    connect(fraCercaContatto, &PannelloCercaContatto::Annullato, this,
            &frmAggiungiDestinatari::cmdAnnullaCerca_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmAggiungiDestinatari::cmdOK_Click);
    connect(lstvDestinatari, &QTreeWidget::itemClicked, this, &frmAggiungiDestinatari::lstvDestinatari_Click);
    connect(miravexContatti, &vlt::miravex::Miravex8_ML::SelectedElement, this,
            &frmAggiungiDestinatari::miravexContatti_SelectedElement);
    connect(miravexContatti, &vlt::miravex::Miravex8_ML::DeselectElement, this,
            &frmAggiungiDestinatari::miravexContatti_DeselectElement);
    connect(miravexContatti, &vlt::miravex::Miravex8_ML::NewElement, this,
            &frmAggiungiDestinatari::miravexContatti_NewElement);

    CambiaLingua();
    miravexContatti->setCasellaAttivaBackColor(st.ColoreCampoAttivo);
    miravexContatti->setCasellaInattivaBackColor(st.ColoreCampoModificabile);
    miravexContatti->setConnection(conn);
    miravexContatti->Init_class(QStringLiteral("IDContatto, Contatto, Comune"),
                                QStringLiteral("NomeCognomeContatti"), QStringLiteral("Contatto"));
    miravexContatti->CambiaLingua(CartellaProgramma());

    // Must come before RiempiLista, which only shows the rows m_elenco already holds.
    m_elenco.Carica();
    RiempiLista(0);
    // Making a row current in code sends no itemClicked, so the handler is called directly to fill
    // the boxes and set the commands.
    if (lstvDestinatari->topLevelItemCount() > 0)
        lstvDestinatari_Click();
    CaricaGruppiContatti();
    BloccaCaselleInserimento(true);
    ColoraCaselle(vlt::form::FieldState::Browse);
    QPalette sfondo = palette();
    sfondo.setColor(QPalette::Window, st.ColoreSfondoForm);
    setPalette(sfondo);
    resize(820, 560);
    NominaPulsantiDaSuggerimento(this);
    // Tab reads as the window is laid out: the row line by line (the search
    // beside the name, the nation first on its line), the row's commands
    // under it, then the group and OK.
    QList<QWidget *> ordine{m_caselle[CasellaNome], miravexContatti, cmdCercaClientePerFiltro,
                            m_caselle[CasellaIndirizzo], m_caselle[CasellaNazione]};
    for (int i :
         {CasellaComune, CasellaCAP, CasellaProvincia, CasellaFrazione, CasellaEmail, CasellaPEC, CasellaFax})
        ordine << m_caselle[i];
    ordine << pctNuovo << pctModifica << pctSalvaModifica << pctEliminaDestinatario << cmbGruppiContatti
           << pctAggiungiDaGruppo << cmdOK;
    // setTabOrder links two widgets at a time, so each one is chained to the one before it. Name
    // box and picker are both in the chain, and Tab passes over the one that is hidden.
    for (int i = 1; i < ordine.size(); ++i)
        setTabOrder(ordine.at(i - 1), ordine.at(i));
}

frmAggiungiDestinatari::~frmAggiungiDestinatari() = default;

void frmAggiungiDestinatari::CambiaLingua() {
    setWindowTitle(LeggiStringaLingua("DS01") + QStringLiteral(" - ") + kTitoloProgramma);
    fraListaDestinatari->setTitle(LeggiStringaLingua("DS02"));
    fraDestinatario->setTitle(LeggiStringaLingua("DS03"));
    // Ten of the eleven boxes have a title; the contact's key is missing here because its box and
    // label are hidden.
    static const std::pair<int, const char *> etichette[] = {
        {CasellaNome, "0332"},    {CasellaIndirizzo, "0333"}, {CasellaComune, "0335"},
        {CasellaCAP, "0337"},     {CasellaProvincia, "0339"}, {CasellaFrazione, "0341"},
        {CasellaNazione, "0343"}, {CasellaEmail, "0345"},     {CasellaPEC, "FA34"},
        {CasellaFax, "1277"}};
    for (const auto &[i, k] : etichette) {
        m_etichette[i]->setText(LeggiStringaLingua(k));
        vlt::form::setAccessibleNames({{m_caselle[i], m_etichette[i]->text()}});
    }
    // The type-ahead stands in for the name box while a row is typed.
    vlt::form::setAccessibleNames({{miravexContatti, m_etichette[CasellaNome]->text()},
                                   {cmbGruppiContatti, LeggiStringaLingua("1835")},
                                   {lstvDestinatari, fraListaDestinatari->title()}});
    pctNuovo->setText(LeggiStringaLingua("1907"));
    pctModifica->setText(LeggiStringaLingua("1906"));
    pctSalvaModifica->setText(LeggiStringaLingua("1908"));
    pctEliminaDestinatario->setText(LeggiStringaLingua("1905"));
    lblGruppo->setText(LeggiStringaLingua("1835"));
    pctAggiungiDaGruppo->setText(LeggiStringaLingua("1904"));
    cmdOK->setText(LeggiStringaLingua("FL03"));
    cmdCercaClientePerFiltro->setToolTip(LeggiStringaLingua("1836"));
    fraCercaContatto->CambiaLingua();
    // The list keeps an accessible name its window has given it, so the one set above stays when
    // the column titles change.
    lstvDestinatari->CambiaLingua();
}

void frmAggiungiDestinatari::CaricaGruppiContatti() {
    cmbGruppiContatti->clear();
    vlt::db::Recordset rs =
        m_conn.query(QStringLiteral("SELECT IDGruppo, Gruppo FROM GruppiContatti ORDER BY Gruppo"));
    // The group is later taken by its key, never by its name.
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
        cmbGruppiContatti->addItem(rs.value(1).toString(), rs.value(0));
    // A combo box makes its first item current as soon as it is added. Going back to -1 forces a
    // deliberate choice, which pctAggiungiDaGruppo_Click checks for.
    cmbGruppiContatti->setCurrentIndex(-1);
    // With no groups stored, the box, its label and its command disappear together.
    const bool ci = cmbGruppiContatti->count() > 0;
    cmbGruppiContatti->setVisible(ci);
    lblGruppo->setVisible(ci);
    pctAggiungiDaGruppo->setVisible(ci);
}

// Refills the list from m_elenco and makes the given row current. An index outside the rows, such
// as -1, selects nothing. The boxes are not touched: a caller that wants them to follow calls
// lstvDestinatari_Click or MostraRiga.
void frmAggiungiDestinatari::RiempiLista(int selezione) {
    const QList<RigaElencoDestinatari> &righe = m_elenco.righe();
    // The three zeros hide e-mail, certified e-mail and fax, which can be read in the boxes of the
    // chosen row.
    lstvDestinatari->Riempi(righe, {170, 130, 110, 55, 70, 70, 80, 0, 0, 0});
    if (selezione >= 0 && selezione < righe.size())
        lstvDestinatari->setCurrentItem(lstvDestinatari->topLevelItem(selezione));
}

int frmAggiungiDestinatari::RigaSelezionata() const {
    return lstvDestinatari->RigaSelezionata();
}

// Read-only rather than disabled, so the text can still be selected and copied. eventFilter reads
// the same flag and does not paint a locked box as active.
void frmAggiungiDestinatari::BloccaCaselleInserimento(bool blocca) {
    for (int i : kOrdine)
        m_caselle[i]->setReadOnly(blocca);
}

void frmAggiungiDestinatari::ColoraCaselle(vlt::form::FieldState stato) {
    for (int i : kOrdine)
        vlt::form::paintField(m_caselle[i], stato);
}

// The order is new, change, save, delete. Browsing a filled list passes (true, true, false, true),
// typing a row passes (false, false, true, false), and deleting the last row passes (true, false,
// false, false).
void frmAggiungiDestinatari::ImpostaComandi(bool nuovo, bool modifica, bool salva, bool elimina) {
    pctNuovo->setEnabled(nuovo);
    pctModifica->setEnabled(modifica);
    pctSalvaModifica->setEnabled(salva);
    pctEliminaDestinatario->setEnabled(elimina);
}

void frmAggiungiDestinatari::SvuotaCaselle() {
    for (int i : kOrdine)
        m_caselle[i]->clear();
}

// Writes a whole record into the boxes, the hidden key included. The picker holds its own text, so
// callers that need the name there also call InsertInTextbox.
void frmAggiungiDestinatari::MostraRiga(const clsDestinatari &d) {
    m_caselle[CasellaIDContatto]->setText(d.IDContatto);
    m_caselle[CasellaNome]->setText(d.MittenteDestinatario);
    m_caselle[CasellaIndirizzo]->setText(d.Indirizzo);
    m_caselle[CasellaComune]->setText(d.Comune);
    m_caselle[CasellaCAP]->setText(d.Cap);
    m_caselle[CasellaProvincia]->setText(d.Provincia);
    m_caselle[CasellaFrazione]->setText(d.Frazione);
    m_caselle[CasellaNazione]->setText(d.Nazione);
    m_caselle[CasellaEmail]->setText(d.Email);
    m_caselle[CasellaPEC]->setText(d.PEC);
    m_caselle[CasellaFax]->setText(d.Fax);
}

// Builds the record by position, so the digits must follow the field order of clsDestinatari: key,
// name, address, town, postal code, province, hamlet, nation, e-mail, certified e-mail, fax. The
// name comes from box 13, which stays hidden while a row is typed; the picker's own text is not
// read here.
clsDestinatari frmAggiungiDestinatari::RigaDigitata() const {
    auto t = [this](int i) { return m_caselle.value(i)->text(); };
    return {t(15), t(13), t(14), t(5), t(4), t(9), t(7), t(6), t(0), t(1), t(2)};
}

void frmAggiungiDestinatari::lstvDestinatari_Click() {
    const int r = RigaSelezionata();
    if (lstvDestinatari->topLevelItemCount() == 0) {
        ImpostaComandi(false, false, false, false);
        return;
    }
    if (r >= 0) {
        const clsDestinatari &d = m_elenco.righe().at(r).dati;
        // The picker is hidden at this point but gets the name as well, because pctModifica_Click
        // shows it without setting its text.
        miravexContatti->InsertInTextbox(d.MittenteDestinatario);
        MostraRiga(d);
    }
    ImpostaComandi(true, true, false, true);
}

// Opens an empty row for typing. Nothing is added to m_elenco until pctSalvaModifica_Click runs,
// which tells a new row from a changed one by m_modalita.
void frmAggiungiDestinatari::pctNuovo_Click() {
    SvuotaCaselle();
    miravexContatti->InsertInTextbox(QString());
    // A click on a row would write that row over what is being typed, so the list stays disabled
    // until the save.
    lstvDestinatari->setEnabled(false);
    ImpostaComandi(false, false, true, false);
    m_caselle[CasellaNome]->hide();
    miravexContatti->show();
    BloccaCaselleInserimento(false);
    m_modalita = QStringLiteral("Nuovo");
    cmdCercaClientePerFiltro->setEnabled(true);
    ColoraCaselle(vlt::form::FieldState::Editable);
    miravexContatti->setFocus();
}

// Opens the current row for typing. The save changes whichever row is current in the list, and
// disabling the list keeps the user from moving to another one meanwhile.
void frmAggiungiDestinatari::pctModifica_Click() {
    BloccaCaselleInserimento(false);
    ImpostaComandi(false, false, true, false);
    m_caselle[CasellaNome]->hide();
    miravexContatti->show();
    cmdCercaClientePerFiltro->setEnabled(true);
    lstvDestinatari->setEnabled(false);
    m_modalita = QStringLiteral("Modifica");
    ColoraCaselle(vlt::form::FieldState::Editable);
}

void frmAggiungiDestinatari::pctSalvaModifica_Click() {
    vlt::dialogs::ParentWindowScope scope(this);
    // Read before RiempiLista, which clears the list and its current row with it.
    int selezione = RigaSelezionata();
    const clsDestinatari d = RigaDigitata();
    // This test comes before the mode: with no rows at all, the one typed becomes the main contact
    // and stands at index 0.
    if (m_elenco.righe().isEmpty()) {
        m_elenco.ImpostaPrincipale(d);
        selezione = 0;
    } else if (m_modalita == QLatin1String("Nuovo")) {
        // Only an accepted row moves the selection to the end: with three rows before, the new one
        // is index 3. After a refusal the earlier row is selected again.
        if (m_elenco.AggiungiRigaDestinatario(d) == ElencoDestinatari::Esito::Fatto)
            selezione = int(m_elenco.righe().size()) - 1; // the row the boxes show
    } else if (selezione >= 0) {
        // The kind is read before the change, because an accepted change moves a pending row. With
        // four rows, changing the pending one at index 1 leaves it at index 3, and that is the
        // index to select.
        const bool inSospeso = m_elenco.righe().at(selezione).tipo == TipoRigaDestinatario::InSospeso;
        const ElencoDestinatari::Esito esito = m_elenco.ModificaDestinatario(selezione, d);
        if (esito == ElencoDestinatari::Esito::Fatto && inSospeso)
            selezione = int(m_elenco.righe().size()) - 1; // a changed pending row goes to the end
        else if (esito != ElencoDestinatari::Esito::Fatto)
            MostraRiga(m_elenco.righe().at(selezione).dati); // a refused change keeps the row
    }
    RiempiLista(selezione);
    // Back to browse state, whatever happened to the row. The picker is
    // emptied first so that hiding it asks nothing about its text.
    ImpostaComandi(true, true, false, true);
    miravexContatti->InsertInTextbox(QString());
    miravexContatti->hide();
    m_caselle[CasellaNome]->show();
    BloccaCaselleInserimento(true);
    cmdCercaClientePerFiltro->setEnabled(false);
    lstvDestinatari->setEnabled(true);
    m_modalita.clear();
    ColoraCaselle(vlt::form::FieldState::Browse);
}

// Deletes the current row once the user has confirmed. If rows remain, the first one is selected
// and shown through lstvDestinatari_Click; otherwise the boxes are emptied.
void frmAggiungiDestinatari::pctEliminaDestinatario_Click() {
    vlt::dialogs::ParentWindowScope scope(this);
    if (lstvDestinatari->topLevelItemCount() == 0)
        return;
    if (MsgBox(LeggiStringaLingua("1042"), vlt::dialogs::YesNo | vlt::dialogs::Exclamation) !=
        vlt::dialogs::Yes)
        return;
    m_elenco.EliminaDestinatario(RigaSelezionata());
    RiempiLista(0);
    if (lstvDestinatari->topLevelItemCount() > 0) {
        lstvDestinatari_Click();
        return;
    }
    SvuotaCaselle();
    miravexContatti->InsertInTextbox(QString());
    // Nothing is left to change or delete. A row typed from here becomes the main contact, because
    // the save finds the list empty.
    ImpostaComandi(true, false, false, false);
}

void frmAggiungiDestinatari::pctAggiungiDaGruppo_Click() {
    vlt::dialogs::ParentWindowScope scope(this);
    // CaricaGruppiContatti leaves no group chosen, so this is what happens when the command is
    // pressed before a group is picked.
    if (cmbGruppiContatti->currentIndex() < 0 || cmbGruppiContatti->currentText().isEmpty()) {
        MsgBox(LeggiStringaLingua("1040"), vlt::dialogs::Exclamation);
        cmbGruppiContatti->setFocus();
        return;
    }
    // The language files keep no blank at a text's end.
    QString domanda = LeggiStringaLingua("1038") + QLatin1Char(' ') + LeggiStringaLingua("1039");
    // Replaced after the two texts are joined, so the marker may stand in either of them.
    domanda.replace(QLatin1String("[L]"), cmbGruppiContatti->currentText());
    if (MsgBox(domanda, vlt::dialogs::YesNo | vlt::dialogs::Exclamation) != vlt::dialogs::Yes)
        return;
    // This command stays enabled while a row is typed, so the index is restored after the refill:
    // in "Modifica" the save works on the row current in the list.
    const int selezione = RigaSelezionata();
    m_elenco.AggiungiContattiDaGruppo(cmbGruppiContatti->currentData().toInt());
    RiempiLista(selezione);
}

// Takes the contact chosen in the picker, reads its record by key and fills every box from it.
// Outside typing the signal is ignored, so the boxes of a row being browsed do not change.
void frmAggiungiDestinatari::miravexContatti_SelectedElement(const QString &primaryKey) {
    if (m_modalita.isEmpty())
        return;
    vlt::dialogs::ParentWindowScope scope(this);
    clsDestinatari d;
    // If the record cannot be read, the user is told and the boxes keep what they held.
    if (!LeggiContattoDestinatario(m_conn, primaryKey, &d)) {
        MsgBox(LeggiStringaLingua("1051"), vlt::dialogs::Critical, LeggiStringaLingua("0014"));
        return;
    }
    MostraRiga(d);
    // On to the next stop, as Tab goes: a reader hears the row in order.
    if (miravexContatti->PuoSpostareIlFuoco())
        miravexContatti->focusAfterControl();
}

void frmAggiungiDestinatari::miravexContatti_NewElement(const QString &) {
    // The pointer doubles as the sign that the panel is open: a second request is ignored until
    // nuovoContattoChiuso sets it back to null.
    if (fraNuovoContatto)
        return;
    // The editor's own new-contact panel takes the row's place: the contact
    // is stored by its save and becomes a recipient with the row's save.
    // The picker gives up the name, so that leaving it does not ask again.
    miravexContatti->InsertInTextbox(QString());
    // From here the pointer is set, so miravexContatti_DeselectElement leaves the boxes alone
    // while the panel is open.
    fraNuovoContatto = CreaPannelloNuovoContatto(m_conn, this);
    fraNuovoContatto->setObjectName(QStringLiteral("fraNuovoContatto"));
    // The panel is a QDialog placed in the layout, not run with exec, so its end is heard through
    // finished, whether or not a contact was saved.
    connect(fraNuovoContatto, &QDialog::finished, this, &frmAggiungiDestinatari::nuovoContattoChiuso);
    fraDestinatario->hide();
    // Position 0 is just above the row commands, where the recipient panel stands. That one is
    // hidden, not removed, so showing it again is enough to restore the layout.
    m_centro->insertWidget(0, fraNuovoContatto);
    fraNuovoContatto->show();
    // The typing goes on in the panel's first box.
    for (QWidget *w = fraNuovoContatto->nextInFocusChain(); w != fraNuovoContatto; w = w->nextInFocusChain())
        if (fraNuovoContatto->isAncestorOf(w) && w->isVisibleTo(fraNuovoContatto) &&
            (w->focusPolicy() & Qt::TabFocus)) {
            // The focus chain is a ring that also runs through widgets outside the panel, so the
            // loop skips those and gives up when it is back at the panel.
            w->setFocus(Qt::TabFocusReason);
            break;
        }
}

void frmAggiungiDestinatari::nuovoContattoChiuso() {
    // Must be read while the panel still exists. An empty key is handled below as no contact
    // saved.
    const QString id = ContattoSalvatoNelPannello(fraNuovoContatto);
    fraNuovoContatto->hide();
    // This runs inside the panel's own finished signal, so deleting it at once would destroy the
    // sender while it is still emitting. deleteLater waits for the event loop.
    fraNuovoContatto->deleteLater();
    fraNuovoContatto = nullptr;
    fraDestinatario->show();
    clsDestinatari d;
    if (id.isEmpty() || !LeggiContattoDestinatario(m_conn, id, &d)) {
        // Without a contact the typing goes on in the picker, where another name can be tried.
        miravexContatti->setFocus();
        return;
    }
    MostraRiga(d);
    miravexContatti->InsertInTextbox(d.MittenteDestinatario);
    m_caselle[CasellaNome]->setFocus();
}

// Dropping the contact empties every box, the hidden key too, so the row cannot keep the key of a
// contact it no longer names.
void frmAggiungiDestinatari::miravexContatti_DeselectElement() {
    if (m_modalita.isEmpty() || fraNuovoContatto)
        return; // the picker speaks only while a row is typed or changed
    // The focus stays where the user went: sent on to the address, the
    // empty picker let Tab reach neither "Salva" nor "OK".
    SvuotaCaselle();
}

QLineEdit *frmAggiungiDestinatari::testoDaCercare() const {
    return fraCercaContatto->txtTestoDaCercare;
}

QTableView *frmAggiungiDestinatari::risultati() const {
    return fraCercaContatto->lstvRisultati;
}

// The search covers only the recipients list, so the row being typed stays in view. The button is
// enabled only while a row is typed, so the result has a row to go into.
void frmAggiungiDestinatari::cmdCercaClientePerFiltro_Click() {
    m_areaLista->setCurrentWidget(fraCercaContatto);
    fraCercaContatto->Apri();
}

void frmAggiungiDestinatari::cmdCerca_Click() {
    fraCercaContatto->cmdCerca_Click();
}

void frmAggiungiDestinatari::cmdSeleziona_Click() {
    fraCercaContatto->cmdSeleziona_Click();
}

// The search gives the hamlet at 4, before postal code 5 and province 6, while the record wants it
// after them, hence 3, 5, 6, 4. value() turns a missing column into an empty text. The result only
// fills the boxes; the save stores it.
void frmAggiungiDestinatari::RisultatoScelto(const QStringList &v) {
    // Columns of the search: IDContatto, Cliente, Indirizzo, Comune, Frazione,
    // CAP, Provincia, Nazione, Email, PEC, NumeroFax.
    const clsDestinatari d{v.value(0), v.value(1).trimmed(), v.value(2), v.value(3), v.value(5), v.value(6),
                           v.value(4), v.value(7),           v.value(8), v.value(9), v.value(10)};
    MostraRiga(d);
    miravexContatti->InsertInTextbox(d.MittenteDestinatario);
    ChiudiRicerca();
}

void frmAggiungiDestinatari::cmdAnnullaCerca_Click() {
    ChiudiRicerca();
}

// A choice and a cancelled search both end here, so the next search starts from an emptied panel
// and the list is back in view.
void frmAggiungiDestinatari::ChiudiRicerca() {
    fraCercaContatto->Svuota();
    m_areaLista->setCurrentWidget(lstvDestinatari);
}

// If a row is still being typed, the user is asked whether to save it. Yes runs the normal save
// first, and No leaves the typed text behind; the window closes in both cases.
void frmAggiungiDestinatari::cmdOK_Click() {
    vlt::dialogs::ParentWindowScope scope(this);
    if (!m_modalita.isEmpty() &&
        MsgBox(LeggiStringaLingua("1043"), vlt::dialogs::YesNo | vlt::dialogs::Exclamation,
               LeggiStringaLingua("0014")) == vlt::dialogs::Yes)
        pctSalvaModifica_Click();
    accept();
}

// accept and reject both end in done, so OK, Escape and the window's close button all pass through
// here.
void frmAggiungiDestinatari::done(int r) {
    // However the window closes, an entry without a main contact takes the first row.
    if (!m_consegnato) {
        // Set before the handover, so that a further call of done does not repeat it.
        m_consegnato = true;
        m_elenco.ConsegnaContattoPrincipale();
    }
    QDialog::done(r);
}

// Only colours and selects: the event then goes on to the base class, so the box still handles its
// focus as usual.
bool frmAggiungiDestinatari::eventFilter(QObject *o, QEvent *e) {
    auto *box = qobject_cast<QLineEdit *>(o);
    if (box && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
        if (e->type() == QEvent::FocusIn && !box->isReadOnly()) {
            vlt::form::paintField(box, vlt::form::FieldState::Active);
            // With the whole text selected, typing replaces the old value.
            box->selectAll();
        } else if (e->type() == QEvent::FocusOut) {
            // Not limited to editable boxes: one that was locked while it had the focus must lose
            // the active colour too.
            vlt::form::paintField(box, vlt::form::restingState(box));
        }
    }
    return QDialog::eventFilter(o, e);
}

void frmAggiungiDestinatari::keyPressEvent(QKeyEvent *e) {
    // Enter moves on as Tab does.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        // The search panel's two stops use Enter themselves, to start the search and to take the
        // current result, so they are tested before the general move.
        if (focusWidget() == fraCercaContatto->txtTestoDaCercare) {
            cmdCerca_Click();
            return;
        }
        if (focusWidget() == fraCercaContatto->lstvRisultati) {
            cmdSeleziona_Click();
            return;
        }
        // The key is not passed on to QDialog, which would use Enter to press a default button.
        focusNextChild();
        return;
    }
    // Other keys keep the usual dialog handling; Escape, for example, rejects the dialog and so
    // reaches done.
    QDialog::keyPressEvent(e);
}
