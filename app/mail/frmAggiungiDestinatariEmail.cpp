/*
 * Lets the user put together a list of e-mail recipients and turns it into one address text on OK.
 * The rows live in m_righe; the tree shows them in the same order, and the boxes above hold the
 * row being viewed or typed. m_ModalitaModifica steers the window: empty means browsing, "Nuovo"
 * adds a row and "Modifica" replaces the current one, and fineModifica brings the controls in line
 * after each change. Rows are filled from the contact picker, the search panel, a contact group or
 * by hand. Two stacked areas swap in the new-contact panel and the search panel without opening
 * another window.
 */
#include "app/mail/frmAggiungiDestinatariEmail.h"
#include "controls/list-view/WholeCellText.h"

#include "app/common/CampiNuovoContatto.h"
#include "app/common/FinestreCondivise.h"
#include "app/common/FormLayer.h"
#include "app/common/InvioComeTab.h"
#include "app/common/PannelloCercaContatto.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/contacts/NazioneRicordata.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dialogs = vlt::dialogs;

namespace {
const QString kTitolo = QStringLiteral("Veltrona");
// The boxes in list-column order, with their caption keys.
const QList<QPair<int, const char *>> &colonne() {
    // Each pair is a box number and a caption key. The order is shared with caselleDaRiga and
    // riempiLista, which list the row's values by position, so a column moved here must move there
    // too.
    static const QList<QPair<int, const char *>> c{{13, "0332"}, {0, "0345"}, {1, "FA34"},
                                                   {14, "0333"}, {5, "0335"}, {4, "0337"},
                                                   {9, "0339"},  {7, "0341"}, {6, "0343"}};
    return c;
}
// The new-contact panel's boxes in the order Enter and Tab move through them:
// field, caption key, how it is formatted while typing.
struct CampoPannello {
    // campo is the key in m_nuovo and, with "txt" in front, the object name of the box; chiave is
    // the key of its caption.
    const char *campo, *chiave;
    CampoContatto tipo;
};
// Other methods look boxes up by these names, and m_nuovo.value gives a null pointer for a name it
// does not hold, so a renamed field must be renamed in each lookup as well.
const CampoPannello kCampiNuovo[] = {
    {"Cognome", "FA14", CampoContatto::Cognome},
    {"Nome", "FA13", CampoContatto::Nome},
    {"Indirizzo", "0333", CampoContatto::Indirizzo},
    {"Comune", "0335", CampoContatto::Comune},
    {"Cap", "0337", CampoContatto::CAP},
    {"Provincia", "0339", CampoContatto::Provincia},
    {"Frazione", "0341", CampoContatto::Frazione},
    {"Telefono", "FA12", CampoContatto::Telefono},
    {"Fax", "1277", CampoContatto::Fax},
    {"Email", "0345", CampoContatto::Email},
    {"PEC", "FA34", CampoContatto::PEC},
    {"PartitaIVA", "FA33", CampoContatto::PartitaIVA},
    {"CodFiscale", "FA32", CampoContatto::CodFiscale},
};
} // namespace

// The order of the steps matters: the controls are made first, then captions, Tab order and Enter
// handling work on the finished set. The window then starts in browsing mode, and its main signals
// are connected last, so setting it up does not trigger their handlers.
frmAggiungiDestinatariEmail::frmAggiungiDestinatariEmail(vlt::db::Connection &conn, QWidget *parent)
    : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("frmAggiungiDestinatariEmail"));
    setModal(true);
    auto *principale = new QVBoxLayout(this);
    // Recipient row; the new-contact panel takes its place while a contact is entered.
    m_areaDettaglio = vlt::form::make<QStackedWidget>(this);
    m_areaDettaglio->addWidget(creaDestinatario());
    costruisciNuovoContatto();
    m_areaDettaglio->addWidget(fraNuovoContatto);
    principale->addWidget(m_areaDettaglio);
    principale->addLayout(creaComandi());
    principale->addWidget(creaLista(), 1);
    // Made last: OK comes last in the Tab order, as on screen.
    cmdOK = vlt::form::make<QPushButton>(this, QStringLiteral("cmdOK"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would press one;
    // here Enter moves between the fields.
    cmdOK->setAutoDefault(false);
    principale->addLayout(vlt::form::cell({{nullptr, 1}, {cmdOK}}));
    resize(980, 640);

    const StatoProgramma &st = Stato();
    miravexContatti->setCasellaAttivaBackColor(st.ColoreCampoAttivo);
    miravexContatti->setCasellaInattivaBackColor(st.ColoreCampoModificabile);
    miravexContatti->setConnection(conn);
    miravexContatti->Init_class(QStringLiteral("IDContatto, Contatto, Comune"),
                                QStringLiteral("NomeCognomeContatti"), QStringLiteral("Contatto"));
    miravexContatti->CambiaLingua(CartellaProgramma());

    ImpostaCaption();
    CaricaGruppiContatti();
    // Links each control with the next, so n controls give n - 1 links. It waits until the panel
    // has been added to the window, because setTabOrder needs both widgets in the same window.
    for (qsizetype i = 0; i + 1 < m_ordineNuovo.size(); ++i)
        setTabOrder(m_ordineNuovo.at(i), m_ordineNuovo.at(i + 1));
    invioComeTab();
    // Opens in the browsing state: boxes read-only, picker hidden, and nothing to change or delete
    // until a row is selected.
    BloccaCaselleDestinatario(true);
    fineModifica();
    collega();
}

// Lays out one label and box per entry of colonne(), three pairs to a line, with the name alone on
// the first line because it shares its cell with the picker and the search button.
QGroupBox *frmAggiungiDestinatariEmail::creaDestinatario() {
    using vlt::form::make;
    fraDestinatario = make<QGroupBox>(nullptr, QStringLiteral("fraDestinatario"));
    auto *g = new QGridLayout(fraDestinatario);
    miravexContatti =
        make<vlt::miravex::Miravex8_ML>(fraDestinatario, QStringLiteral("miravexContatti"), true);
    cmdCercaClientePerFiltro = make<QToolButton>(fraDestinatario, QStringLiteral("cmdCercaClientePerFiltro"));
    cmdCercaClientePerFiltro->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    int r = 0;
    for (const auto &[numero, chiave] : colonne()) {
        auto *etichetta = new QLabel(LeggiStringaLingua(chiave), fraDestinatario);
        auto *box = static_cast<QLineEdit *>(vlt::form::makeBox(
            fraDestinatario, QStringLiteral("txtCasellaInserimento_"), vlt::form::boxOf({}, numero)));
        // Kept by box number and not by position: the rest of the class reaches a box through its
        // number.
        txtCasellaInserimento.insert(numero, box);
        if (numero == Nome) {
            // The picker takes the name box's place while a row is typed.
            auto *nome = vlt::form::cell({{box, 1}, {miravexContatti, 1}, {cmdCercaClientePerFiltro}});
            nome->setSpacing(2);
            vlt::form::place(g, {{etichetta, 0, 0}, {nome, 0, 1, 1, 5}});
            r = 3;
            continue;
        }
        vlt::form::place(g, {{etichetta, r / 3, (r % 3) * 2}, {box, r / 3, (r % 3) * 2 + 1}});
        ++r;
    }
    return fraDestinatario;
}

QLayout *frmAggiungiDestinatariEmail::creaComandi() {
    // The names given here are the ones ImpostaCaption pairs with caption keys; a button renamed
    // in one place needs the same change in the other.
    auto bottone = [this](const char *name) {
        auto *b = vlt::form::make<QPushButton>(this, QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    pctNuovo = bottone("pctNuovo");
    pctModifica = bottone("pctModifica");
    pctSalvaModifica = bottone("pctSalvaModifica");
    pctEliminaDestinatario = bottone("pctEliminaDestinatario");
    lblGruppo = vlt::form::make<QLabel>(this, QStringLiteral("lblGruppo"));
    cmbGruppiContatti = vlt::form::make<QComboBox>(this, QStringLiteral("cmbGruppiContatti"));
    pctAggiungiDaGruppo = bottone("pctAggiungiDaGruppo");
    cmbGruppiContatti->setMinimumWidth(160);
    return vlt::form::cell({{pctNuovo},
                            {pctModifica},
                            {pctSalvaModifica},
                            {pctEliminaDestinatario},
                            {nullptr, 1},
                            {lblGruppo},
                            {cmbGruppiContatti},
                            {pctAggiungiDaGruppo}});
}

// Recipients list; the search panel takes its place while a search is open.
QGroupBox *frmAggiungiDestinatariEmail::creaLista() {
    fraListaDestinatari = vlt::form::make<QGroupBox>(this);
    m_areaLista = vlt::form::make<QStackedWidget>(fraListaDestinatari);
    lstvDestinatari = vlt::form::make<QTreeWidget>(nullptr, QStringLiteral("lstvDestinatari"));
    lstvDestinatari->setRootIsDecorated(false);
    // Must equal the number of entries in colonne(), which also supplies the header labels.
    lstvDestinatari->setColumnCount(9);
    lstvDestinatari->setMinimumHeight(170);
    vlt::sorvane::showWholeTextOfCutCells(lstvDestinatari);
    m_areaLista->addWidget(lstvDestinatari);
    // Created without a parent; adding it to the stacked widget below gives it one, which then
    // owns it.
    fraCercaContatto = new PannelloCercaContatto(m_conn, SelectCercaContattiEmail);
    m_areaLista->addWidget(fraCercaContatto);
    (new QVBoxLayout(fraListaDestinatari))->addWidget(m_areaLista);
    return fraListaDestinatari;
}

// Enter moves on in every field of the window but the pickers, which take it
// for their own choice.
void frmAggiungiDestinatariEmail::invioComeTab() {
    // Runs after all the fields exist, since findChildren sees just what is there at the time.
    for (QWidget *w : findChildren<QWidget *>()) {
        bool picker = false;
        // The climb starts at the widget itself and goes up through its parents, so the text box
        // inside a picker is recognised as part of it and left alone.
        for (QWidget *p = w; p && !picker; p = p->parentWidget())
            picker = qobject_cast<vlt::miravex::Miravex8_ML *>(p) != nullptr;
        if (!picker &&
            (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w)))
            w->installEventFilter(this);
    }
    // A plain text edit matches none of the types tested above, yet it needs the filter for the
    // colouring of the active field.
    txtNote->installEventFilter(this);
}

void frmAggiungiDestinatariEmail::collega() {
    using F = frmAggiungiDestinatariEmail;
    connect(pctNuovo, &QPushButton::clicked, this, &F::pctNuovo_Click);
    connect(pctModifica, &QPushButton::clicked, this, &F::pctModifica_Click);
    connect(pctSalvaModifica, &QPushButton::clicked, this, &F::pctSalvaModifica_Click);
    connect(pctEliminaDestinatario, &QPushButton::clicked, this, &F::pctEliminaDestinatario_Click);
    connect(pctAggiungiDaGruppo, &QPushButton::clicked, this, &F::pctAggiungiDaGruppo_Click);
    connect(cmdOK, &QPushButton::clicked, this, &F::cmdOK_Click);
    // The signal is the selection change, not a mouse click, so moving by keyboard and selecting a
    // row from code also reach the handler.
    connect(lstvDestinatari, &QTreeWidget::itemSelectionChanged, this, &F::lstvDestinatari_Click);
    connect(cmdCercaClientePerFiltro, &QToolButton::clicked, this, &F::cmdCercaClientePerFiltro_Click);
    connect(miravexContatti, &vlt::miravex::Miravex8_ML::SelectedElement, this,
            &F::miravexContatti_SelectedElement);
    connect(miravexContatti, &vlt::miravex::Miravex8_ML::DeselectElement, this,
            &F::miravexContatti_DeselectElement);
    connect(miravexContatti, &vlt::miravex::Miravex8_ML::NewElement, this, &F::miravexContatti_NewElement);
    connect(fraCercaContatto, &PannelloCercaContatto::Scelto, this, &F::RisultatoScelto);
    connect(fraCercaContatto, &PannelloCercaContatto::Annullato, this, &F::chiudiRicerca);
}

// Builds the panel in stages: controls, labels, fixed placements, connections, then the starting
// values. The places that depend on the nation are left to AggiornaLayoutPerNazione.
void frmAggiungiDestinatariEmail::costruisciNuovoContatto() {
    fraNuovoContatto = vlt::form::make<QGroupBox>(nullptr, QStringLiteral("fraNuovoContatto"));
    auto *g = new QGridLayout(fraNuovoContatto);
    g->setVerticalSpacing(2);
    creaCampiNuovoContatto();
    auto n = [this](const char *campo) { return m_nuovo.value(QLatin1String(campo)); };
    auto etichetta = [this](QWidget *w, const char *chiave) {
        // The label's name is "lbl_" plus the control's, for example "lbl_txtNome"; other methods
        // use it to find the label from the control, and nomiAccessibili to go the other way. The
        // buddy link is what AggiornaLayoutPerNazione searches by.
        auto *l = vlt::form::make<QLabel>(fraNuovoContatto, QStringLiteral("lbl_") + w->objectName());
        l->setText(LeggiStringaLingua(chiave));
        l->setBuddy(w);
    };
    etichetta(cmbStatoGiuridico, "FA27");
    etichetta(cmbNazione, "0343");
    for (const CampoPannello &c : kCampiNuovo)
        etichetta(n(c.campo), c.chiave);
    etichetta(txtNote, "0283");
    auto *codice = vlt::form::cell({{n("CodFiscale"), 1}, {cmdCopiaCodFiscale}});
    codice->setSpacing(2);
    vlt::form::place(g, {{fraNuovoContatto->findChild<QLabel *>(QStringLiteral("lbl_txtCodFiscale")), 6, 2},
                         {codice, 7, 2},
                         {vlt::form::cell({{chkFormattazioneCampi}, {nullptr, 1}, {cmdSalva}, {cmdAnnulla}}),
                          8, 0, 1, 5}});
    g->setColumnStretch(4, 2);
    for (int c = 0; c < 4; ++c)
        g->setColumnStretch(c, 2);
    collegaNuovoContatto();
    // Picks the third entry when the list has at least three, otherwise none. cmdAnnulla_Click
    // repeats the same rule when it resets the panel.
    cmbStatoGiuridico->setCurrentIndex(cmbStatoGiuridico->count() > 2 ? 2 : -1);
    // Adding the first item to a combo selects it, so the choice is cleared before the remembered
    // nation is proposed.
    cmbNazione->setCurrentIndex(-1);
    ProponiNazioneRicordata(cmbNazione, kNazioneDestinatariEmail);
    // Called directly because a combo sends no signal when its index does not change, and the
    // panel would then be left without its layout.
    cmbStatoGiuridico_Click();
    AggiornaLayoutPerNazione();
}

// The panel's controls, made before they are placed (the nation decides
// where), and its tab order.
void frmAggiungiDestinatariEmail::creaCampiNuovoContatto() {
    using vlt::form::make;
    cmbStatoGiuridico = make<QComboBox>(nullptr, QStringLiteral("cmbStatoGiuridico"));
    cmbNazione = make<QComboBox>(nullptr, QStringLiteral("cmbNazione"));
    // The real keys ride with the texts: the lists' order is no key.
    vlt::db::Recordset stati = ElencoStatiGiuridici(m_conn);
    // Column 0 is the key and column 1 the text; the key is stored as item data, from where Dati
    // takes it when saving.
    for (stati.MoveFirst(); stati.hasCurrent(); stati.MoveNext())
        cmbStatoGiuridico->addItem(stati.value(1).toString(), stati.value(0));
    vlt::db::Recordset nazioni = ElencoNazioni(m_conn);
    for (nazioni.MoveFirst(); nazioni.hasCurrent(); nazioni.MoveNext())
        cmbNazione->addItem(nazioni.value(1).toString(), nazioni.value(0));
    for (const CampoPannello &c : kCampiNuovo) {
        auto *box = make<QLineEdit>(nullptr, QStringLiteral("txt%1").arg(QLatin1String(c.campo)));
        m_nuovo.insert(QLatin1String(c.campo), box);
        const CampoContatto tipo = c.tipo;
        // textEdited comes from typing and not from setText, so clearing or filling a box from
        // code is not reformatted. The check box is created further down, which is fine because
        // this runs only once the user types.
        connect(box, &QLineEdit::textEdited, this, [this, box, tipo] {
            if (chkFormattazioneCampi->isChecked())
                FormattaCasellaContatto(box, FormattazioneCampo(PannelloContatto::NuovoContatto, tipo,
                                                                cmbNazione->currentText()));
        });
    }
    m_nuovo.value(QStringLiteral("CodFiscale"))->setMaxLength(25);
    m_nuovo.value(QStringLiteral("PartitaIVA"))->setMaxLength(25);
    auto n = [this](const char *campo) { return m_nuovo.value(QLatin1String(campo)); };
    m_selettoreComune =
        new SelettoreComune(m_conn, n("Comune"), n("Cap"), n("Provincia"), QStringLiteral("0473"));
    // Collects the Tab order while going through the fields: legal status, surname, first name,
    // nation, address, town picker, town box and so on. The nation is slipped in after the first
    // name because it is a combo and not part of kCampiNuovo.
    QList<QWidget *> ordine{cmbStatoGiuridico};
    for (const CampoPannello &c : kCampiNuovo) {
        // Abroad the picker is hidden and Tab goes on to the town box.
        if (qstrcmp(c.campo, "Comune") == 0)
            ordine << m_selettoreComune->miravexComuni()->TextBox();
        ordine << n(c.campo);
        if (qstrcmp(c.campo, "Nome") == 0)
            ordine << cmbNazione;
    }
    txtNote = make<QPlainTextEdit>(nullptr, QStringLiteral("txtNote"));
    // Tab leaves the notes instead of inserting a tab character, so the keyboard order does not
    // stop here.
    txtNote->setTabChangesFocus(true);
    txtNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ordine << txtNote;
    cmdCopiaCodFiscale = make<QToolButton>(nullptr, QStringLiteral("cmdCopiaCodFiscale"));
    cmdCopiaCodFiscale->setText(QStringLiteral(">"));
    chkFormattazioneCampi = make<QCheckBox>(nullptr, QStringLiteral("chkFormattazioneCampi"));
    chkFormattazioneCampi->setChecked(FormattazioneAutomatica(m_conn, Stato().IDUtenteCorrente));
    cmdSalva = make<QPushButton>(nullptr, QStringLiteral("cmdSalva"));
    cmdAnnulla = make<QPushButton>(nullptr, QStringLiteral("cmdAnnulla"));
    for (QWidget *w : std::as_const(ordine))
        if (w != m_selettoreComune->miravexComuni()->TextBox())
            vlt::form::paintField(w, vlt::form::FieldState::Editable);
    // Appended after the painting loop, so the check box and the buttons keep their normal look.
    ordine << chkFormattazioneCampi << cmdCopiaCodFiscale << cmdAnnulla << cmdSalva;
    // Kept for the constructor, which links the controls once the panel belongs to the window.
    m_ordineNuovo = ordine;
    for (QPushButton *b : {cmdSalva, cmdAnnulla})
        b->setAutoDefault(false);
}

void frmAggiungiDestinatariEmail::collegaNuovoContatto() {
    auto n = [this](const char *campo) { return m_nuovo.value(QLatin1String(campo)); };
    // Choosing a town fills the boxes from code, which does not send textEdited. It is sent by
    // hand so that town and province get the same formatting as typed text. The lambda holds its
    // own copy of n, since the local one is gone by then.
    connect(m_selettoreComune, &SelettoreComune::ComuneScelto, this, [n] {
        for (const char *campo : {"Comune", "Provincia"})
            emit n(campo)->textEdited(n(campo)->text());
    });
    connect(cmbStatoGiuridico, &QComboBox::currentIndexChanged, this,
            &frmAggiungiDestinatariEmail::cmbStatoGiuridico_Click);
    connect(cmbNazione, &QComboBox::currentIndexChanged, this,
            &frmAggiungiDestinatariEmail::AggiornaLayoutPerNazione);
    for (const CampoContatto cc : {CampoContatto::CodFiscale, CampoContatto::PartitaIVA}) {
        QLineEdit *box = n(cc == CampoContatto::CodFiscale ? "CodFiscale" : "PartitaIVA");
        connect(box, &QLineEdit::editingFinished, this, [this, box, cc] {
            // editingFinished also comes when the focus leaves an untouched box; isModified limits
            // the check to text the user has edited. The flag is cleared before the warning opens,
            // because the warning takes the focus away and could start the check again.
            if (box->isModified()) {
                box->setModified(false);
                vlt::dialogs::ParentWindowScope scope(this);
                MostraAvvisoCodiceFiscale(cc, box->text(), cmbNazione->currentText());
            }
        });
    }
    // Copies the VAT number into the tax code, not the other way round. setText leaves the box
    // unmodified, so the copy does not set off the check above.
    connect(cmdCopiaCodFiscale, &QToolButton::clicked, this,
            [n] { n("CodFiscale")->setText(n("PartitaIVA")->text()); });
    // Connected to clicked rather than toggled: the user's own click is stored, while setting the
    // box from the saved preference is not written back.
    connect(chkFormattazioneCampi, &QCheckBox::clicked, this, [this](bool attiva) {
        ImpostaFormattazioneAutomatica(m_conn, Stato().IDUtenteCorrente, attiva);
    });
    connect(cmdSalva, &QPushButton::clicked, this, &frmAggiungiDestinatariEmail::cmdSalva_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &frmAggiungiDestinatariEmail::cmdAnnulla_Click);
}

// Arranges the name boxes for a person or for an organisation. AggiornaLayoutPerNazione also calls
// it at its end, because placing the surname box there resets its width.
void frmAggiungiDestinatariEmail::cmbStatoGiuridico_Click() {
    const bool persona =
        FormaStatoGiuridico(m_conn, cmbStatoGiuridico->currentText()) == FormaGiuridica::Persona;
    auto *g = static_cast<QGridLayout *>(fraNuovoContatto->layout());
    QLineEdit *nome = m_nuovo.value(QStringLiteral("Nome"));
    // An organisation's name takes the first name's room; the first name keeps its text.
    nome->setEnabled(persona);
    nome->setVisible(persona);
    // Adding a widget the grid already holds moves it. For a person the box takes column 1; for an
    // organisation it spans columns 1 and 2, over the place of the hidden first name.
    g->addWidget(m_nuovo.value(QStringLiteral("Cognome")), 1, 1, 1, persona ? 1 : 2);
    fraNuovoContatto->findChild<QLabel *>(QStringLiteral("lbl_txtNome"))
        ->setText(persona ? LeggiStringaLingua("FA13") : QString());
    fraNuovoContatto->findChild<QLabel *>(QStringLiteral("lbl_txtCognome"))
        ->setText(persona ? LeggiStringaLingua("FA14") : LeggiStringaLingua("0462"));
}

// Places the fields again for the nation chosen. It can run any number of times, since each
// placement replaces the one before.
void frmAggiungiDestinatariEmail::AggiornaLayoutPerNazione() {
    const bool italia = DisposizionePerNazione(cmbNazione->currentText()) == DisposizioneIndirizzo::Italia;
    m_selettoreComune->MostraSelettore(italia);
    auto *g = static_cast<QGridLayout *>(fraNuovoContatto->layout());
    auto metti = [this, g](QWidget *w, int riga, int col, int span = 1) {
        for (QLabel *l : fraNuovoContatto->findChildren<QLabel *>())
            if (l->buddy() == w)
                g->addWidget(l, riga * 2, col, 1, span);
        // The town box is placed through m_selettoreComune, the widget that also holds the picker,
        // while its label is still found through the box itself.
        g->addWidget(w == m_nuovo.value(QStringLiteral("Comune")) ? m_selettoreComune : w, riga * 2 + 1, col,
                     1, span);
    };
    auto n = [this](const char *campo) { return m_nuovo.value(QLatin1String(campo)); };
    // Rows 1 and 2 are the same for every nation; abroad the boxes left in
    // rows 3 and 4 take the room of the hamlet and the tax code.
    metti(cmbStatoGiuridico, 0, 0);
    metti(n("Nome"), 0, 2);
    metti(cmbNazione, 0, 3);
    metti(txtNote, 0, 4);
    // Placed a second time so that the notes run over rows 1 to 7 beside all four field lines;
    // metti gives a box a single row.
    g->addWidget(txtNote, 1, 4, 7, 1);
    metti(n("Indirizzo"), 1, 0);
    metti(n("Comune"), 1, 1);
    metti(n("Cap"), 1, 2);
    metti(n("Provincia"), 1, 3);
    metti(n("Frazione"), 2, 0);
    metti(n("Telefono"), 2, italia ? 1 : 0);
    metti(n("Fax"), 2, italia ? 2 : 1);
    // Abroad the hamlet is hidden and the line closes up to the left: e-mail moves from column 3
    // to column 2 and spans both, so the line still ends at column 3.
    metti(n("Email"), 2, italia ? 3 : 2, italia ? 1 : 2);
    metti(n("PEC"), 3, 0);
    // Abroad the VAT number spans columns 1 to 3, covering the place where Italy shows the tax
    // code and its copy button.
    metti(n("PartitaIVA"), 3, 1, italia ? 1 : 3);
    for (QWidget *w : {static_cast<QWidget *>(n("Frazione")), static_cast<QWidget *>(n("CodFiscale")),
                       static_cast<QWidget *>(cmdCopiaCodFiscale)}) {
        w->setVisible(italia);
        // The copy button has no label of its own, so the search can come back empty.
        if (auto *l = fraNuovoContatto->findChild<QLabel *>(QStringLiteral("lbl_") + w->objectName()))
            l->setVisible(italia);
    }
    metti(m_nuovo.value(QStringLiteral("Cognome")), 0, 1);
    // Has to follow the line above, which put the surname back to one column; an organisation's
    // name gets its double width again here.
    cmbStatoGiuridico_Click();
}

void frmAggiungiDestinatariEmail::ImpostaCaption() {
    setWindowTitle(kTitolo + QStringLiteral(" - ") + LeggiStringaLingua("1903"));
    fraListaDestinatari->setTitle(QStringLiteral("> ") + LeggiStringaLingua("1902") + QLatin1Char(':'));
    cmdCercaClientePerFiltro->setToolTip(LeggiStringaLingua("1836"));
    vlt::form::setCaptions(this, {{"lblGruppo", "1835"},
                                  {"pctAggiungiDaGruppo", "1904"},
                                  {"pctNuovo", "1907"},
                                  {"pctModifica", "1906"},
                                  {"pctSalvaModifica", "1908"},
                                  {"pctEliminaDestinatario", "1905"},
                                  {"cmdOK", "FL03"},
                                  {"cmdSalva", "CL02"},
                                  {"chkFormattazioneCampi", "FA39"},
                                  {"cmdAnnulla", "0472"}});
    cmdCopiaCodFiscale->setToolTip(LeggiStringaLingua("FA17"));
    QStringList titoli;
    for (const auto &c : colonne())
        titoli << LeggiStringaLingua(c.second);
    lstvDestinatari->setHeaderLabels(titoli);
    // Comes last because it reads the button texts and tooltips set above.
    nomiAccessibili();
}

// Each control is named for assistive tools by its label, caption or tooltip.
void frmAggiungiDestinatariEmail::nomiAccessibili() {
    // Takes its argument by value because remove changes the string in place. "&Nome:" becomes
    // "Nome", without the shortcut mark and the colon a reader would speak.
    auto nome = [](QString t) { return t.remove(QLatin1Char(':')).remove(QLatin1Char('&')).trimmed(); };
    for (const auto &[numero, chiave] : colonne())
        txtCasellaInserimento.value(numero)->setAccessibleName(nome(LeggiStringaLingua(chiave)));
    lstvDestinatari->setAccessibleName(nome(LeggiStringaLingua("1902")));
    // The picker takes the name box's place while a row is typed, and its name.
    vlt::form::setAccessibleNames({{miravexContatti, txtCasellaInserimento.value(Nome)->accessibleName()},
                                   {cmbGruppiContatti, lblGruppo->text()}});
    // A button that shows just an icon has no text, so its tooltip serves as the name. This loop
    // must come before the save button's special name below, or it would overwrite it.
    for (QAbstractButton *b : findChildren<QAbstractButton *>())
        b->setAccessibleName(nome(b->text().isEmpty() ? b->toolTip() : b->text()));
    // Both save buttons read "Salva": the panel's says what it saves.
    cmdSalva->setAccessibleName(nome(cmdSalva->text()) + QStringLiteral(" - ") + LeggiStringaLingua("IE21"));
    // Skipping the four characters of "lbl_" turns "lbl_txtFax" into "txtFax", the name of the
    // field the label belongs to.
    for (QLabel *l : fraNuovoContatto->findChildren<QLabel *>())
        if (l->objectName().startsWith(QLatin1String("lbl_")))
            if (auto *w = fraNuovoContatto->findChild<QWidget *>(l->objectName().mid(4)))
                w->setAccessibleName(nome(l->text()));
}

// The group's id travels with its name as item data, and pctAggiungiDaGruppo_Click reads it from
// there.
void frmAggiungiDestinatariEmail::CaricaGruppiContatti() {
    cmbGruppiContatti->clear();
    for (const auto &[id, nome] : ElencoGruppiEmail(m_conn))
        cmbGruppiContatti->addItem(nome, id);
    // Undoes the automatic choice of the first item, so that the user has to pick a group. When
    // there are no groups, the label, list and button are hidden together.
    cmbGruppiContatti->setCurrentIndex(-1);
    const bool ci = cmbGruppiContatti->count() > 0;
    cmbGruppiContatti->setVisible(ci);
    lblGruppo->setVisible(ci);
    pctAggiungiDaGruppo->setVisible(ci);
}

// Boxes are made read-only rather than disabled, so their text can still be selected and copied
// while browsing.
void frmAggiungiDestinatariEmail::BloccaCaselleDestinatario(bool blocca) {
    for (QLineEdit *b : std::as_const(txtCasellaInserimento)) {
        b->setReadOnly(blocca);
        vlt::form::paintField(b, blocca ? vlt::form::FieldState::Browse : vlt::form::FieldState::Editable);
    }
}

// The values follow the member order of RigaDestinatarioEmail, with the contact's id in front. The
// id is empty when the row does not come from a stored contact.
RigaDestinatarioEmail frmAggiungiDestinatariEmail::rigaDaCaselle() const {
    auto t = [this](int n) { return txtCasellaInserimento.value(n)->text(); };
    return {m_idInModifica, t(Nome), t(Email),     t(PEC),      t(Indirizzo),
            t(Comune),      t(CAP),  t(Provincia), t(Frazione), t(Nazione)};
}

// The reverse of rigaDaCaselle: it also takes over the row's id, so that saving the boxes later
// keeps the row tied to its contact.
void frmAggiungiDestinatariEmail::caselleDaRiga(const RigaDestinatarioEmail &r) {
    m_idInModifica = r.IDContatto;
    const QStringList v{r.Nome, r.Email,     r.PEC,      r.Indirizzo, r.Comune,
                        r.CAP,  r.Provincia, r.Frazione, r.Nazione};
    // v and colonne() are walked side by side: position 4 is the town in v and box 5 in colonne().
    // A value added to one needs its partner in the other.
    for (int i = 0; i < colonne().size(); ++i)
        txtCasellaInserimento.value(colonne().at(i).first)->setText(v.at(i));
}

// Rebuilds the tree from m_righe, so position i in the tree is always row i of the list; the
// methods that change or delete a row rely on it. The rebuild loses the current item, and callers
// choose a new one.
void frmAggiungiDestinatariEmail::riempiLista() {
    lstvDestinatari->clear();
    for (const RigaDestinatarioEmail &r : std::as_const(m_righe))
        new QTreeWidgetItem(lstvDestinatari, {r.Nome, r.Email, r.PEC, r.Indirizzo, r.Comune, r.CAP,
                                              r.Provincia, r.Frazione, r.Nazione});
}

void frmAggiungiDestinatariEmail::lstvDestinatari_Click() {
    // Gives -1 when there is no current item, and the test below turns that into "no row".
    const int i = lstvDestinatari->indexOfTopLevelItem(lstvDestinatari->currentItem());
    const bool riga = i >= 0 && i < m_righe.size();
    // Boxes are loaded only while browsing; during an edit this would overwrite what the user is
    // typing.
    if (riga && m_ModalitaModifica.isEmpty()) {
        caselleDaRiga(m_righe.at(i));
        miravexContatti->InsertInTextbox(m_righe.at(i).Nome);
    }
    pctModifica->setEnabled(riga && m_ModalitaModifica.isEmpty());
    pctEliminaDestinatario->setEnabled(riga && m_ModalitaModifica.isEmpty());
}

void frmAggiungiDestinatariEmail::pctNuovo_Click() {
    for (QLineEdit *b : std::as_const(txtCasellaInserimento))
        b->clear();
    // Drops the id of the row last shown, so the new row is not saved as that contact.
    m_idInModifica.clear();
    miravexContatti->InsertInTextbox(QString());
    // The mode is set before fineModifica is called, because that method reads it to decide which
    // controls are on.
    m_ModalitaModifica = QStringLiteral("Nuovo");
    BloccaCaselleDestinatario(false);
    fineModifica();
    miravexContatti->setFocus();
}

// Unlike pctNuovo_Click it leaves the boxes and the id alone: they already hold the selected row.
void frmAggiungiDestinatariEmail::pctModifica_Click() {
    if (!lstvDestinatari->currentItem())
        return;
    m_ModalitaModifica = QStringLiteral("Modifica");
    BloccaCaselleDestinatario(false);
    fineModifica();
    // The button pressed is off now: the focus goes to the row's first box.
    miravexContatti->setFocus();
}

// Runs on entering an edit as well as on leaving it. The name box and the picker share one cell,
// so exactly one of them is made visible.
void frmAggiungiDestinatariEmail::fineModifica() {
    const bool edit = !m_ModalitaModifica.isEmpty();
    pctNuovo->setEnabled(!edit);
    pctSalvaModifica->setEnabled(edit);
    cmdCercaClientePerFiltro->setEnabled(edit);
    miravexContatti->setVisible(edit);
    txtCasellaInserimento.value(Nome)->setVisible(!edit);
    // The list is off during an edit, so the user cannot select another row there while
    // pctSalvaModifica_Click counts on the current one.
    lstvDestinatari->setEnabled(!edit);
    // Sets the change and delete buttons for the new mode and, when browsing, reloads the boxes
    // from the current row.
    lstvDestinatari_Click();
}

// Stores the typed row or leaves the edit open. An unchanged m_ModalitaModifica is the only sign
// of a refusal, and cmdOK_Click looks at it after calling this.
void frmAggiungiDestinatariEmail::pctSalvaModifica_Click() {
    vlt::dialogs::ParentWindowScope scope(this);
    // A position of 0 or more replaces that row; -1 adds a new one.
    const int indice = m_ModalitaModifica == QLatin1String("Modifica")
                           ? lstvDestinatari->indexOfTopLevelItem(lstvDestinatari->currentItem())
                           : -1;
    const EsitoRiga esito = ImpostaRigaDestinatario(m_righe, rigaDaCaselle(), indice);
    if (esito == EsitoRiga::SenzaIndirizzo) {
        // The typed row stays open to be corrected.
        dialogs::MsgBox(LeggiStringaLingua("1840"), dialogs::Exclamation, LeggiStringaLingua("0014"));
        return;
    }
    if (esito == EsitoRiga::Duplicato) {
        dialogs::MsgBox(LeggiStringaLingua("1035"), dialogs::Exclamation, kTitolo);
        return;
    }
    // An empty name gets no message: the focus goes back to the picker, where the name is entered.
    if (esito == EsitoRiga::NomeVuoto) {
        miravexContatti->setFocus();
        return;
    }
    // Emptied before the list is rebuilt, so that selecting the saved row loads it into the boxes.
    m_ModalitaModifica.clear();
    BloccaCaselleDestinatario(true);
    riempiLista();
    // A changed row keeps its place and a new one is last: with three rows after the addition,
    // index 2 is selected.
    lstvDestinatari->setCurrentItem(
        lstvDestinatari->topLevelItem(indice >= 0 ? indice : int(m_righe.size()) - 1));
    fineModifica();
    // On the row just saved, never passed on to "Elimina".
    lstvDestinatari->setFocus();
}

void frmAggiungiDestinatariEmail::pctEliminaDestinatario_Click() {
    vlt::dialogs::ParentWindowScope scope(this);
    const int i = lstvDestinatari->indexOfTopLevelItem(lstvDestinatari->currentItem());
    // The position is tested first, so no question appears when there is no current row.
    if (i < 0 || dialogs::MsgBox(LeggiStringaLingua("1042"), dialogs::YesNo | dialogs::Exclamation,
                                 kTitolo) != dialogs::Yes)
        return;
    m_righe.removeAt(i);
    riempiLista();
    // lstvDestinatari_Click does not empty the boxes when no row is left, so the deleted recipient
    // is cleared here.
    for (QLineEdit *b : std::as_const(txtCasellaInserimento))
        b->clear();
    miravexContatti->InsertInTextbox(QString());
    if (!m_righe.isEmpty())
        lstvDestinatari->setCurrentItem(lstvDestinatari->topLevelItem(0));
    // With an empty list no row gets selected, so the buttons are brought up to date by a direct
    // call.
    lstvDestinatari_Click();
    // Off "Elimina": one more key must not delete the next row.
    if (m_righe.isEmpty())
        pctNuovo->setFocus();
    else
        lstvDestinatari->setFocus();
}

void frmAggiungiDestinatariEmail::pctAggiungiDaGruppo_Click() {
    vlt::dialogs::ParentWindowScope scope(this);
    if (cmbGruppiContatti->currentIndex() < 0) {
        dialogs::MsgBox(LeggiStringaLingua("1040"), dialogs::Exclamation, kTitolo);
        cmbGruppiContatti->setFocus();
        return;
    }
    // The language files keep no blank at a text's end.
    QString domanda = LeggiStringaLingua("1038") + QLatin1Char(' ') + LeggiStringaLingua("1039");
    // Puts the name of the chosen group into the question in place of the "[L]" mark.
    domanda.replace(QLatin1String("[L]"), cmbGruppiContatti->currentText());
    if (dialogs::MsgBox(domanda, dialogs::YesNo | dialogs::Exclamation, kTitolo) != dialogs::Yes)
        return;
    // The rows already chosen stay; members without an address are named.
    const EsitoGruppo esito =
        AggiungiContattiDaGruppo(m_conn, m_righe, cmbGruppiContatti->currentData().toInt());
    // The tree is rebuilt before the warning, so the added rows are already visible behind it.
    riempiLista();
    if (!m_righe.isEmpty())
        lstvDestinatari->setCurrentItem(lstvDestinatari->topLevelItem(0));
    if (!esito.SenzaIndirizzo.isEmpty())
        dialogs::MsgBox(LeggiStringaLingua("1841") + QStringLiteral("\r\n") +
                            esito.SenzaIndirizzo.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") +
                            LeggiStringaLingua("1842"),
                        dialogs::Exclamation, LeggiStringaLingua("0014"));
}

// Fills the boxes from the chosen contact. If it cannot be read, the user is told and the boxes
// keep what they held.
void frmAggiungiDestinatariEmail::miravexContatti_SelectedElement(const QString &primaryKey) {
    if (m_ModalitaModifica.isEmpty())
        return;
    vlt::dialogs::ParentWindowScope scope(this);
    RigaDestinatarioEmail r;
    if (!LeggiRigaDestinatario(m_conn, primaryKey, r)) {
        dialogs::MsgBox(LeggiStringaLingua("0473"), dialogs::Critical, LeggiStringaLingua("0014"));
        return;
    }
    caselleDaRiga(r);
    // On to the next stop, as Tab goes: a reader hears the row in order.
    if (miravexContatti->PuoSpostareIlFuoco())
        miravexContatti->focusAfterControl();
}

void frmAggiungiDestinatariEmail::miravexContatti_DeselectElement() {
    if (m_ModalitaModifica.isEmpty())
        return; // the picker speaks only while a row is typed or changed
    // The typed name no longer matches the contact chosen before, so its address data and id must
    // not stay in the row.
    for (QLineEdit *b : std::as_const(txtCasellaInserimento))
        b->clear();
    m_idInModifica.clear();
    // While the search panel is open the focus stays there and is not pulled back to the boxes.
    if (m_areaLista->currentWidget() != fraCercaContatto)
        txtCasellaInserimento.value(Indirizzo)->setFocus();
}

void frmAggiungiDestinatariEmail::miravexContatti_NewElement(const QString &) {
    // The picker puts the typed text back once this handler returns; emptied
    // before it loses the focus, it does not offer the same name again.
    QTimer::singleShot(0, this, [this] {
        miravexContatti->InsertInTextbox(QString());
        // A fresh panel starts without a warning already given, so the search for a similar
        // contact can speak again.
        m_avvisoDuplicatoMostrato = false;
        m_areaDettaglio->setCurrentWidget(fraNuovoContatto);
        miravexContatti->hide();
        cmbStatoGiuridico->setFocus();
    });
}

// Gathers the panel into one record, used both for the similarity search and for saving. The box
// named "Cognome" fills RagioneSociale, as it holds either a surname or an organisation's name.
DatiNuovoContatto frmAggiungiDestinatariEmail::Dati() const {
    auto t = [this](const char *campo) { return m_nuovo.value(QLatin1String(campo))->text(); };
    DatiNuovoContatto d;
    d.StatoGiuridico = cmbStatoGiuridico->currentText();
    // With nothing selected the key is an invalid QVariant, so "no choice" stays distinct from a
    // real key.
    d.IDStatoGiuridico =
        cmbStatoGiuridico->currentIndex() >= 0 ? cmbStatoGiuridico->currentData() : QVariant();
    d.RagioneSociale = t("Cognome");
    d.Nome = t("Nome");
    d.Nazione = cmbNazione->currentText();
    d.IDCountry = cmbNazione->currentIndex() >= 0 ? cmbNazione->currentData() : QVariant();
    d.Indirizzo = t("Indirizzo");
    d.Comune = t("Comune");
    d.CAP = t("Cap");
    d.Provincia = t("Provincia");
    d.Frazione = t("Frazione");
    d.Telefono = t("Telefono");
    d.Fax = t("Fax");
    d.Email = t("Email");
    d.PEC = t("PEC");
    d.CodFiscale = t("CodFiscale");
    d.PartitaIVA = t("PartitaIVA");
    d.Note = txtNote->toPlainText();
    return d;
}

void frmAggiungiDestinatariEmail::cmdSalva_Click() {
    vlt::dialogs::ParentWindowScope scope(this);
    // Saved without passing the hamlet: the warning comes now.
    if (AvvisaContattoSimile())
        return;
    // Read once, so the data that was checked is the same data that is saved.
    const DatiNuovoContatto d = Dati();
    if (!ControllaDatiNuovoContatto(m_conn, d))
        return;
    // A failed insert was reported; what was typed stays to be saved again.
    if (SalvaNuovoContatto(m_conn, d).isEmpty())
        return;
    // Must precede cmdAnnulla_Click, which sets the nation box back to the remembered one.
    RicordaNazione(cmbNazione, kNazioneDestinatariEmail);
    // Cancelling doubles as "empty and close the panel". The saved contact is not put into the
    // row: the picker gets the focus back and the user chooses it there.
    cmdAnnulla_Click();
}

// Resets the panel for its next use and returns to the recipient row, whether the contact was
// saved, given up or found to exist already.
void frmAggiungiDestinatariEmail::cmdAnnulla_Click() {
    ProponiNazioneRicordata(cmbNazione, kNazioneDestinatariEmail);
    cmbStatoGiuridico->setCurrentIndex(cmbStatoGiuridico->count() > 2 ? 2 : -1);
    for (QLineEdit *b : std::as_const(m_nuovo))
        b->clear();
    txtNote->clear();
    m_selettoreComune->Svuota();
    m_areaDettaglio->setCurrentWidget(fraDestinatario);
    // miravexContatti_NewElement hid the picker when the panel opened; it comes back only if a row
    // is still being typed.
    if (!m_ModalitaModifica.isEmpty()) {
        miravexContatti->show();
        miravexContatti->setFocus();
    }
}

bool frmAggiungiDestinatariEmail::AvvisaContattoSimile() {
    // The call queued by eventFilter may run after the panel has been closed, and there is then
    // nothing to compare.
    if (m_areaDettaglio->currentWidget() != fraNuovoContatto)
        return false;
    const QString esistente = ContattoSimileDaAvvisare(m_conn, Dati(), m_avvisoDuplicatoMostrato);
    if (esistente.isEmpty())
        return false;
    MostraAvvisoContattoSimile(m_conn, this, this, esistente);
    return true;
}

// The argument is not used: the entry is simply dropped and the recipient row comes back.
void frmAggiungiDestinatariEmail::AnnullaInserimentoContatto(const QString &) {
    cmdAnnulla_Click();
}

bool frmAggiungiDestinatariEmail::eventFilter(QObject *watched, QEvent *event) {
    // Moving on with Enter is tried first and covers the whole window; the colouring below is for
    // the new-contact panel alone.
    if (InvioComeTab::Sposta(watched, event))
        return true;
    auto *w = qobject_cast<QWidget *>(watched);
    // Check boxes are left out because they are not painted as fields, and events of widgets
    // outside the panel go straight to the base class.
    if (!w || !fraNuovoContatto->isAncestorOf(w) || qobject_cast<QCheckBox *>(w))
        return QDialog::eventFilter(watched, event);
    // The panel's fields show which one is being typed in.
    if (event->type() == QEvent::FocusIn) {
        vlt::form::paintField(w, vlt::form::FieldState::Active);
        // Entering the hamlet, with the name and town known, is when a
        // similar stored contact is looked for.
        if (w == m_nuovo.value(QStringLiteral("Frazione")))
            QTimer::singleShot(0, this, &frmAggiungiDestinatariEmail::AvvisaContattoSimile);
    } else if (event->type() == QEvent::FocusOut) {
        vlt::form::paintField(w, vlt::form::FieldState::Editable);
    }
    return QDialog::eventFilter(watched, event);
}

// The panel covers the recipients list. RisultatoScelto and a cancelled search both leave through
// chiudiRicerca, which brings the list back.
void frmAggiungiDestinatariEmail::cmdCercaClientePerFiltro_Click() {
    m_areaLista->setCurrentWidget(fraCercaContatto);
    fraCercaContatto->Apri();
}

// The search and the row order their columns differently: the row wants postcode, province,
// hamlet, which are columns 7, 8 and 6 here. value(n) gives an empty string for a missing column
// instead of failing.
void frmAggiungiDestinatariEmail::RisultatoScelto(const QStringList &v) {
    // Columns: IDContatto, Cliente, Email, PEC, Indirizzo, Comune, Frazione, CAP, Provincia, Nazione.
    const RigaDestinatarioEmail riga{v.value(0), v.value(1).trimmed(), v.value(2), v.value(3), v.value(4),
                                     v.value(5), v.value(7),           v.value(8), v.value(6), v.value(9)};
    caselleDaRiga(riga);
    miravexContatti->InsertInTextbox(riga.Nome);
    chiudiRicerca();
}

void frmAggiungiDestinatariEmail::chiudiRicerca() {
    // Emptied on the way out, so the next search does not open on old results.
    fraCercaContatto->Svuota();
    m_areaLista->setCurrentWidget(lstvDestinatari);
}

void frmAggiungiDestinatariEmail::cmdOK_Click() {
    vlt::dialogs::ParentWindowScope scope(this);
    // An unfinished row is saved only on Yes. On No the dialog closes with the rows already in the
    // list, and the typed one is left out.
    if (!m_ModalitaModifica.isEmpty() &&
        dialogs::MsgBox(LeggiStringaLingua("1043"), dialogs::YesNo | dialogs::Exclamation,
                        LeggiStringaLingua("0014")) == dialogs::Yes) {
        pctSalvaModifica_Click();
        if (!m_ModalitaModifica.isEmpty())
            return; // the row could not be stored: the user corrects it
    }
    // Set before accept, so the result is ready when the modal call returns to the caller.
    m_risultato = IndirizziDaRighe(m_righe);
    accept();
}
