/*
 * Runs the entry panel of the register: it builds the boxes and pickers of one entry, follows the
 * record bar's events and writes, deletes and files the entry. Addnew, Clone or BeforeUpdate
 * prepares the typing, ValidateBeforeSave may refuse, salvaProtocollo writes as the bar's row
 * writer, and AfterInsert, AfterUpdate or AfterAnnulla closes the edit. The boxes in m_caselle
 * hold the values, often hidden behind another widget that writes into them. The run state's
 * CartellaTemp tells whether files are being staged, so it is set before the document panel is
 * refreshed and cleared only after the staged files are dealt with.
 */
#include "app/register/entry/PannelloProtocollo.h"

#include "app/common/DatePopup.h"
#include "app/common/FinestreCondivise.h"
#include "app/register/dialogs/frmAnnullaProtocollo.h"
#include "app/register/dialogs/frmDettagliProtocollo.h"

#include "app/common/FormLayer.h"
#include "app/common/PannelloDocumenti.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/record-bar/TagText.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/cases/Pratiche.h"
#include "core/contacts/ConsegnaContatto.h"
#include "core/database/DataAccess.h"
#include "core/database/LetturaValore.h"
#include "core/documents/FileTrascinati.h"
#include "core/documents/ImportaEmail.h"
#include "core/files/RecordFolders.h"
#include "core/files/StagedDocuments.h"
#include "core/register/CampiInserimento.h"
#include "core/register/ComandiProtocollo.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/ProtocolLogSummary.h"
#include "core/register/QueryRegistro.h"
#include "core/register/RicercaDuplicati.h"
#include "core/register/SalvataggioProtocollo.h"
#include "core/register/VisibilitaSalvataggio.h"
#include "core/register/collDestinatari.h"
#include "core/register/collUtenti.h"
#include "core/signin/LogOperazioni.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/RowMerge.h"
#include "platform/dialogs/Dialogs.h"
#include <QTreeWidget>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <limits>
#include <tuple>
#include <utility>

using vlt::rekalon::Rekalon8_ML;
namespace dlg = vlt::dialogs;

namespace {

// The busy pointer while a save or a deletion waits its turn; put back
// before anything is shown, whatever the outcome.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. A copied object
    // would restore twice and take away a pointer that someone else had set.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Used both as the panel's object name and as the name of the bar's active source. attivo()
// compares the bar's container with it, so the two uses must keep the same text or the handlers
// stop reacting.
const QString kContenitore = QStringLiteral("fraProtocolloCont");
const QString kTabella = QStringLiteral("Protocolli");
// Kinds of the notes of what an edit wrote at once about its staged files.
const QString kNotaImpronta = QStringLiteral("ImprontaSHA1");
// The two kinds are written into the notes kept beside the staged files and compared again by a
// later run in ritiraScrittureDiProgrammiFiniti. Changing a text here would leave older notes
// unrecognised.
const QString kNotaLog = QStringLiteral("LogOperazioni");
const QString kDescrizione = QStringLiteral("Descrizione");
using vlt::form::BoundBox;
using vlt::form::BoxKind;
using vlt::rekalon::lookupTag;

// Dates go into the boxes in the form the bar reads back on this desktop.
QString oggiTesto() {
    return TestoDataBreve(QDate::currentDate());
}

} // namespace

namespace {
// The subject's bound, the longest text its box ever took: a longer paste
// stays whole in the box and the save says it is too long.
constexpr int kLunghezzaMassimaOggetto = 32767;

// The entry as the contact dialogs' caller: the contact they hand back
// becomes the entry's main contact, read again by its key.
class CorrispondenteDelProtocollo : public ChiamanteContatto {
public:
    CorrispondenteDelProtocollo(PannelloProtocollo &p, QString chiamante)
        : m_p(p), m_chiamante(std::move(chiamante)) {}
    QString Chiamante() const override { return m_chiamante; }
    // The result is dropped on purpose of the interface, which returns nothing: a key that finds
    // no contact leaves the boxes as they were.
    void RiceviContatto(const ContattoConsegnato &c) override { m_p.ImpostaContattoPrincipale(c.IDContatto); }

private:
    // A plain reference without ownership. The object is made on the stack around a modal dialog,
    // so it never has to outlive the panel it points to.
    PannelloProtocollo &m_p;
    QString m_chiamante;
};
} // namespace
// Builds the panel in a fixed order: the controls first, then the suggestions, then the captions,
// because CambiaLingua uses the widgets made before it. The bar may be null; the panel then shows
// its controls but follows no record events.
PannelloProtocollo::PannelloProtocollo(vlt::db::Connection &conn, Rekalon8_ML *bar, QWidget *parent)
    : QWidget(parent), m_conn(conn), m_bar(bar) {
    setObjectName(kContenitore);
    // The entry's own dialogs; callers (tests) may put others in their place.
    m_dialogoDuplicato = [this](int id) {
        // The dialog gets no bar, so it cannot itself leave the insert or move to the other entry.
        // ValidateBeforeSave does both once this function has returned false.
        frmDettagliProtocollo d(m_conn, nullptr, window());
        d.VisualizzaDettagliProtocollo(id);
        d.exec();
        // True means go on inserting. Only AnnullaInserimento gives false, so a dialog closed with
        // its choice still at Nessuna counts as going on.
        return d.SceltaFatta() != frmDettagliProtocollo::Scelta::AnnullaInserimento;
    };
    m_dialogoAnnullamento = [this](int id) {
        frmAnnullaProtocollo d(m_conn, window());
        d.VisualizzaDettagliProtocollo(id);
        d.exec();
        return d.MotiviAnnullamento();
    };
    creaControlli();
    creaSuggerimenti();
    CambiaLingua();
    if (!m_bar)
        return;
    // Direct connections: the bar waits for each handler.
    connect(m_bar, &Rekalon8_ML::OnCurrent, this, &PannelloProtocollo::BarraNavigazioneRecord_OnCurrent);
    connect(m_bar, &Rekalon8_ML::AfterCurrent, this,
            &PannelloProtocollo::BarraNavigazioneRecord_AfterCurrent);
    connect(m_bar, &Rekalon8_ML::AddnewEvent, this, [this](QWidget *) { BarraNavigazioneRecord_Addnew(); });
    connect(m_bar, &Rekalon8_ML::Clone, this, [this](QWidget *) { BarraNavigazioneRecord_Clone(); });
    connect(m_bar, &Rekalon8_ML::BeforeUpdate, this,
            &PannelloProtocollo::BarraNavigazioneRecord_BeforeUpdate);
    connect(m_bar, &Rekalon8_ML::AfterInsert, this, &PannelloProtocollo::BarraNavigazioneRecord_AfterInsert);
    connect(m_bar, &Rekalon8_ML::AfterUpdate, this, &PannelloProtocollo::BarraNavigazioneRecord_AfterUpdate);
    connect(m_bar, &Rekalon8_ML::AfterAnnulla, this,
            &PannelloProtocollo::BarraNavigazioneRecord_AfterAnnulla);
    // The handler answers through a bool pointer that the bar reads as soon as the signal returns.
    // A queued call would come too late to stop the save and could write through a pointer that no
    // longer exists.
    connect(m_bar, &Rekalon8_ML::ValidateBeforeSave, this,
            &PannelloProtocollo::BarraNavigazioneRecord_ValidateBeforeSave, Qt::DirectConnection);
    connect(m_bar, &Rekalon8_ML::BeforeDelConfirm, this,
            &PannelloProtocollo::BarraNavigazioneRecord_BeforeDelConfirm, Qt::DirectConnection);
    connect(m_bar, &Rekalon8_ML::AfterDelete, this, &PannelloProtocollo::BarraNavigazioneRecord_AfterDelete);
    // The bar hands the actual writing and deleting of a row back to the panel. Both functions
    // capture this, which is why the destructor has to replace them with empty ones.
    m_bar->setRowWriter(
        kTabella,
        [this](vlt::db::Connection &c, const vlt::rekalon::SaveContext &ctx) {
            return salvaProtocollo(c, ctx);
        },
        [this](vlt::db::Connection &c, const QVariant &chiave) {
            return eliminaProtocollo(c, chiave.toInt());
        });
    // A save can fail after the validation has already shown a number in the box. The bar calls
    // this on failure, so the number that was never given disappears again.
    m_bar->setSaveFailedHandler([this] {
        if (attivo())
            ritiraAnteprimaNumero();
    });
}

// The bar is not owned here and may live longer than the panel. Its row writer and failure handler
// hold a captured this and are emptied by hand, while the signal connections end by themselves
// with the receiving object.
PannelloProtocollo::~PannelloProtocollo() {
    if (m_bar) {
        m_bar->setRowWriter(kTabella, {}, {});
        m_bar->setSaveFailedHandler({});
    }
}

// The entry's bound boxes, in the order they take in the focus chain: first
// the hidden ones that carry values (box 65 is bound to IDPratica only with
// the case type-ahead), then the shown ones (the fax, the cancellation note
// and the case title shown when their turn comes).
QList<BoundBox> PannelloProtocollo::tabellaCaselle() {
    using Riga = std::pair<Casella, const char *>;
    // clang-format off
    const std::initializer_list<Riga> nascoste = {
        {CasellaImprontaSHA1, "ImprontaSHA1"},   {CasellaIDContatto, "IDContatto"},
        {CasellaEntrataUscita, "EntrataUscita"}, {CasellaIDProtocollo, "IDProtocollo"},
        {CasellaFileAssociato, "FileAssociato"}, {CasellaIDUtente, "IDUtente"},
        {CasellaNumProtocolloSecondario, "NumProtocolloSecondario"}, {CasellaIDSpedizione, "IDSpedizione"},
        {CasellaCodiceSpedizione, "CodiceSpedizione"}, {CasellaCosto, "Costo"},
        {CasellaIDSottoClasse, "IDSottoClasse"}, {CasellaIDClasse, "IDClasse"},
        {CasellaCollocazione, "Collocazione"},   {CasellaIDTitolo, "IDTitolo"},
        {CasellaDataOraReali, "DataOraReali"},   {CasellaIDPratica, ""}};
    const std::initializer_list<Riga> visibili = {
        {CasellaNumProtocollo, "NumProtocollo"}, {CasellaDataProtocollo, "DataProtocollo"},
        {CasellaDataDocumento, "DataDocumento"}, {CasellaMittenteDestinatario, "MittenteDestinatario"},
        {CasellaIndirizzo, "Indirizzo"}, {CasellaCAP, "CAP"}, {CasellaComune, "Comune"}, {CasellaNazione, "Nazione"},
        {CasellaFrazione, "Frazione"},   {CasellaProvincia, "Provincia"}, {CasellaNote, "Note"},
        {CasellaOggetto, "Oggetto"},     {CasellaEmail, "Email"},         {CasellaFax, "Fax"},
        {CasellaNoteAnnullamento, "NoteAnnullamento"}, {CasellaTitoloPratica, ""}};
    // clang-format on
    const QList<int> nascosteDopo = {CasellaFax, CasellaNoteAnnullamento, CasellaTitoloPratica};
    QList<BoundBox> tabella;
    for (const auto &[n, colonna] : nascoste)
        tabella << BoundBox{n, QLatin1String(colonna), BoxKind::Line, 0, true};
    for (const auto &[n, colonna] : visibili) {
        // The last value of a BoundBox makes it start hidden. So CasellaNote becomes a shown box
        // of several lines, CasellaNoteAnnullamento a hidden one of several lines, and CasellaFax
        // a hidden single line although it stands in the list of the shown ones.
        const bool note = n == CasellaNote || n == CasellaNoteAnnullamento;
        tabella << BoundBox{n, QLatin1String(colonna), note ? BoxKind::Lines : BoxKind::Line, 0,
                            nascosteDopo.contains(n)};
    }
    return tabella;
}

// Creates the widgets first and lays them out at the end, since the layout table takes their
// pointers. makeBoxes must come before the pickers, the handlers and the layout, because they all
// look their boxes up in m_caselle.
void PannelloProtocollo::creaControlli() {
    auto *griglia = new QGridLayout(this);
    griglia->setContentsMargins(4, 4, 4, 4);
    m_caselle = vlt::form::makeBoxes(this, QStringLiteral("txtCasellaInserimento_"), tabellaCaselle());
    const auto box = [this](Casella n) { return m_caselle.value(n); };
    // The cast is unchecked and relies on tabellaCaselle keeping this box a single line. QLineEdit
    // would otherwise cut a paste at its own default length, and the length check of the save
    // would never see that something was lost.
    static_cast<QLineEdit *>(m_caselle.value(CasellaOggetto))->setMaxLength(std::numeric_limits<int>::max());
    // The number is given by the save: while an entry is edited its box takes
    // nothing, also where the accessibility tree writes past read-only.
    connect(static_cast<QLineEdit *>(m_caselle.value(CasellaNumProtocollo)), &QLineEdit::textChanged, this,
            [this](const QString &t) {
                // Putting the old number back raises textChanged once more, but then the text
                // equals m_numeroInModifica and the chain ends. The lock is on from
                // BarraNavigazioneRecord_BeforeUpdate until the edit is saved or cancelled.
                if (m_numeroBloccato && m_bar && m_bar->State() == vlt::rekalon::Modifica &&
                    t != m_numeroInModifica)
                    impostaCasella(CasellaNumProtocollo, m_numeroInModifica);
            });
    // The note's lines are stored joined by CR LF, as the note is written.
    m_caselle.value(CasellaNoteAnnullamento)->setProperty("vltCrLf", true);

    txtProtTitolario = vlt::form::makeBound<QLineEdit>(this, QStringLiteral("txtProtTitolario"),
                                                       QStringLiteral("NumProtocolloTitolario"), true);
    txtProtTitolario->setReadOnly(true);
    cmbTipiDocumento = vlt::form::makeBound<QComboBox>(
        this, QStringLiteral("cmbTipiDocumento"),
        lookupTag(QStringLiteral("IDTipoDocumento"), QStringLiteral("TipiDocumento"), kDescrizione));
    cmbTipoCorrispondenza =
        vlt::form::makeBound<QComboBox>(this, QStringLiteral("cmbTipoCorrispondenza"),
                                        lookupTag(QStringLiteral("IDTipoCorrispondenza"),
                                                  QStringLiteral("TipiCorrispondenza"), kDescrizione));
    cmbSettori = vlt::form::makeBound<QComboBox>(
        this, QStringLiteral("cmbSettori"),
        lookupTag(QStringLiteral("IDSettore"), QStringLiteral("Settori"), QStringLiteral("Settore")));
    cmbPratica = vlt::form::makeBound<QComboBox>(
        this, QStringLiteral("cmbPratica"),
        lookupTag(QStringLiteral("IDPratica"), QStringLiteral("Pratiche"), QStringLiteral("Titolo"),
                  {QStringLiteral(" - "), QStringLiteral("IDPratica")}));
    cmbStatiProtocollo = vlt::form::makeBound<QComboBox>(this, QStringLiteral("cmbStatiProtocollo"),
                                                         lookupTag(QStringLiteral("IDStatoProtocollo"),
                                                                   QStringLiteral("StatoProtocollo"),
                                                                   QStringLiteral("StatoProtocollo")));
    chkAnnullato =
        vlt::form::makeBound<QCheckBox>(this, QStringLiteral("chkAnnullato"), QStringLiteral("Annullato"));
    chkPubblicato = vlt::form::makeBound<QCheckBox>(this, QStringLiteral("chkPubblicato"),
                                                    QStringLiteral("Pubblicato"), true);
    chkPresenteCopiaCartacea = vlt::form::makeBound<QCheckBox>(
        this, QStringLiteral("chkPresenteCopiaCartacea"), QStringLiteral("PresenteCopiaCartacea"));

    // One exclusive choice, so assistive tools see two radio buttons; only
    // the code clears both (azzeraDirezione).
    for (int i = 0; i < 2; ++i) {
        optEntrataUscita[i] = new QRadioButton(this);
        optEntrataUscita[i]->setObjectName(QStringLiteral("optEntrataUscita_%1").arg(i));
        // Toggled, not clicked: assistive tools toggle the button without a click.
        connect(optEntrataUscita[i], &QRadioButton::toggled, this,
                [this, i](bool acceso) { optEntrataUscita_Click(i, acceso); });
    }
    dtpDataProtocollo = new QDateEdit(this);
    dtpDataProtocollo->setObjectName(QStringLiteral("dtpDataProtocollo"));
    dtpDataDocumento = new QDateEdit(this);
    dtpDataDocumento->setObjectName(QStringLiteral("dtpDataDocumento"));
    for (QDateEdit *d : {dtpDataProtocollo, dtpDataDocumento}) {
        d->setDisplayFormat(FormatoDataBreve());
        d->setDate(QDate::currentDate()); // not Qt's 1 Jan 2000 before the first entry is shown
    }
    // The pickers write into their boxes only while the user types an entry:
    // a day he picks on the calendar, or a date he types into the picker.
    const QList<QPair<QDateEdit *, int>> caselleDate{{dtpDataProtocollo, CasellaDataProtocollo},
                                                     {dtpDataDocumento, CasellaDataDocumento}};
    for (const auto &[picker, casella] : caselleDate) {
        const auto scrivi = [this, casella](const QDate &d) {
            if (InModifica())
                impostaCasella(casella, TestoDataBreve(d));
        };
        DatePopup::forDateEdit(picker, m_caselle.value(casella), scrivi);
        connect(picker, &QDateEdit::dateChanged, this, [picker, scrivi](const QDate &d) {
            // dateChanged also fires when code calls setDate, as preparaNuovo and
            // ImportaEmailProtocollo do. The focus test keeps those calls from writing, so code
            // that sets a picker must set its box as well.
            if (picker->hasFocus())
                scrivi(d);
        });
    }

    using vlt::form::make;
    lblUtente = make<QLabel>(this, QStringLiteral("lblUtente"));
    lblSettore = make<QLabel>(this, QStringLiteral("lblSettore"));
    lblMittenteDestinatario = make<QLabel>(this, QStringLiteral("lblMittenteDestinatario"));
    lblAnnullato = make<QLabel>(this, QStringLiteral("lblAnnullato"), true);
    lblClass = make<QLabel>(this, QStringLiteral("lblClass"));
    lblClassificazione = make<QLabel>(this, QStringLiteral("lblClassificazione"));
    lblFileAssociati = make<QLabel>(this, QStringLiteral("lblFileAssociati"));
    lblFileAssociati->installEventFilter(this);
    fraDocumenti = new PannelloDocumenti(ConfigurazioneProtocollo(), this);
    fraDocumenti->setObjectName(QStringLiteral("fraDocumenti"));
    fraDocumenti->setMinimumHeight(110);
    fraDocumenti->MostraEtichetta(false); // the panel's own caption stands beside it
    // Comes after fraDocumenti has been created, because it installs the callbacks through which
    // that panel asks about the entry.
    collegaDocumenti();

    miravexContatti = new vlt::miravex::Miravex8_ML(this);
    miravexContatti->setObjectName(QStringLiteral("miravexContatti"));
    miravexContatti->setConnection(m_conn);
    miravexContatti->Init_class(QStringLiteral("IDContatto,Contatto,Comune"),
                                QStringLiteral("NomeCognomeContatti"), QStringLiteral("Contatto"));
    miravexContatti->hide();
    connect(miravexContatti, &vlt::miravex::Miravex8_ML::SelectedElement, this,
            &PannelloProtocollo::miravexContatti_SelectedElement);
    connect(miravexContatti, &vlt::miravex::Miravex8_ML::NewElement, this, [this](const QString &) {
        if (!InModifica())
            return;
        // Lives only for the length of the modal dialog. The contact made there comes back through
        // RiceviContatto, which fills the entry's boxes before this handler ends.
        CorrispondenteDelProtocollo chiamante(*this, QStringLiteral("Protocollo"));
        ApriNuovoContatto(m_conn, &chiamante, window(), [](QDialog &d) { return d.exec(); });
    });

    cmdAggiungiDestinatari = new QPushButton(this);
    cmdAggiungiDestinatari->setObjectName(QStringLiteral("cmdAggiungiDestinatari"));
    cmdAggiungiDestinatari->hide();
    connect(cmdAggiungiDestinatari, &QPushButton::clicked, this, &PannelloProtocollo::RichiestaDestinatari);
    cmdAnagraficaCliente = new QPushButton(this);
    cmdAnagraficaCliente->setObjectName(QStringLiteral("cmdAnagraficaCliente"));
    connect(cmdAnagraficaCliente, &QPushButton::clicked, this,
            &PannelloProtocollo::cmdAnagraficaCliente_Click);
    cmdCercaClientePerFiltro = new QPushButton(this);
    cmdCercaClientePerFiltro->setObjectName(QStringLiteral("cmdCercaClientePerFiltro"));
    cmdCercaClientePerFiltro->hide();
    connect(cmdCercaClientePerFiltro, &QPushButton::clicked, this, [this] {
        // Sent before the edit test, so listeners hear of the click while an entry is only browsed
        // too. The search that fills the contact is limited to an entry being typed.
        emit RichiestaCercaContatto();
        if (!InModifica())
            return;
        CorrispondenteDelProtocollo chiamante(*this, QStringLiteral("GestioneProtocollo"));
        ApriCercaContatto(m_conn, &chiamante, window(), [this](QDialog &d) {
            m_mostraRicerca(d);
            return 0;
        });
        // A contact was taken: the user goes on with the notes.
        if (!testoCasella(CasellaMittenteDestinatario).isEmpty())
            m_caselle.value(CasellaNote)->setFocus();
    });

    fraNumerazioneProtocollo = new QGroupBox(this);
    fraNumerazioneProtocollo->setObjectName(QStringLiteral("fraNumerazioneProtocollo"));
    auto *num = new QVBoxLayout(fraNumerazioneProtocollo);
    for (int i = 0; i < 2; ++i) {
        optNumerazioneProtocollo[i] = new QRadioButton(fraNumerazioneProtocollo);
        optNumerazioneProtocollo[i]->setObjectName(QStringLiteral("optNumerazioneProtocollo_%1").arg(i));
        num->addWidget(optNumerazioneProtocollo[i]);
    }
    fraNumerazioneProtocollo->hide();

    // Connected to clicked and not to toggled, so only the user raises the annulment question. The
    // setChecked calls in Clone, and those that undo the tick in the handler itself, pass without
    // starting it again.
    connect(chkAnnullato, &QCheckBox::clicked, this, &PannelloProtocollo::chkAnnullato_Click);

    // Layout: labels left of their boxes, three columns of pairs.
    using vlt::form::cell;
    const auto etichetta = [this](const char *nome) { return make<QLabel>(this, QLatin1String(nome)); };
    griglia->addWidget(fraNumerazioneProtocollo, 0, 0, 1, 6);
    // cmbPratica and the box CasellaTitoloPratica share cell (7, 3), as two ways of showing the
    // case; the second starts hidden. PraticaMostrata looks at whether the combo is hidden to know
    // which of them holds the case.
    vlt::form::place(griglia, {{etichetta("lblNumProtocollo"), 1, 0},
                               {cell({{box(CasellaNumProtocollo)}, {txtProtTitolario}}), 1, 1},
                               {etichetta("lblDataProtocollo"), 1, 2},
                               {cell({{box(CasellaDataProtocollo), 1}, {dtpDataProtocollo}}), 1, 3},
                               {etichetta("lblEntrataUscita"), 1, 4},
                               {cell({{optEntrataUscita[0]}, {optEntrataUscita[1]}, {nullptr}}), 1, 5},
                               {etichetta("lblTipoCorrispondenza"), 2, 0},
                               {cmbTipoCorrispondenza, 2, 1},
                               {etichetta("lblTipoDocumento"), 2, 2},
                               {cmbTipiDocumento, 2, 3},
                               {etichetta("lblDataDocumento"), 2, 4},
                               {cell({{box(CasellaDataDocumento), 1}, {dtpDataDocumento}}), 2, 5},
                               {lblMittenteDestinatario, 3, 0},
                               {cell({{box(CasellaMittenteDestinatario), 1},
                                      {miravexContatti, 1},
                                      {cmdCercaClientePerFiltro},
                                      {cmdAnagraficaCliente},
                                      {cmdAggiungiDestinatari}}),
                                3, 1, 1, 3},
                               {etichetta("lblEmail"), 3, 4},
                               {cell({{box(CasellaEmail)}, {box(CasellaFax)}}), 3, 5},
                               {etichetta("lblIndirizzo"), 4, 0},
                               {box(CasellaIndirizzo), 4, 1},
                               {etichetta("lblCAP"), 4, 2},
                               {box(CasellaCAP), 4, 3},
                               {etichetta("lblComune"), 4, 4},
                               {box(CasellaComune), 4, 5},
                               {etichetta("lblFrazione"), 5, 0},
                               {box(CasellaFrazione), 5, 1},
                               {etichetta("lblProvincia"), 5, 2},
                               {box(CasellaProvincia), 5, 3},
                               {etichetta("lblNazione"), 5, 4},
                               {box(CasellaNazione), 5, 5},
                               {etichetta("lblOggetto"), 6, 0},
                               {box(CasellaOggetto), 6, 1, 1, 5},
                               {lblSettore, 7, 0},
                               {cmbSettori, 7, 1},
                               {etichetta("lblPratica"), 7, 2},
                               {cmbPratica, 7, 3},
                               {etichetta("lblStatoProtocollo"), 7, 4},
                               {cmbStatiProtocollo, 7, 5},
                               {box(CasellaTitoloPratica), 7, 3},
                               {etichetta("lblNote"), 8, 0},
                               {box(CasellaNote), 8, 1, 1, 3},
                               {cell({{chkAnnullato},
                                      {lblAnnullato},
                                      {box(CasellaNoteAnnullamento)},
                                      {chkPresenteCopiaCartacea},
                                      {chkPubblicato}},
                                     true),
                                8, 4, 1, 2},
                               {lblClass, 9, 0},
                               {lblClassificazione, 9, 1, 1, 3},
                               {etichetta("lblUtenteCaption"), 9, 4},
                               {lblUtente, 9, 5},
                               {lblFileAssociati, 10, 0},
                               {fraDocumenti, 10, 1, 1, 5}});
    static_cast<QPlainTextEdit *>(box(CasellaNote))->setMaximumHeight(60);
    static_cast<QPlainTextEdit *>(box(CasellaNoteAnnullamento))->setMaximumHeight(50);
    vlt::form::stretchColumns(griglia, {0, 1, 0, 1, 0, 1});
    // The dates carry their time and show it whole; the sector's name beside
    // them takes no width from them.
    QStringList date;
    // Day 28 exists in every month and has two digits, so the twelve samples cover each month's
    // text at full length, also where the short date format spells the month. The time is added
    // because the stored dates carry it.
    for (int mese = 1; mese <= 12; ++mese)
        date << QDate(2000, mese, 28).toString(FormatoDataBreve()) + QStringLiteral(" 00:00:00");
    for (Casella c : {CasellaDataProtocollo, CasellaDataDocumento})
        vlt::form::wideEnoughFor(box(c), date);
    vlt::form::captionFollowsItsColumn(lblSettore);
    griglia->setRowStretch(11, 1);
    creaTitolario(griglia, 12);
    collegaGestoriCampi();
    collegaCampiInserimento();
}

void PannelloProtocollo::CambiaLingua() {
    miravexContatti->CambiaLingua(CartellaProgramma());
    // clang-format off
    vlt::form::setCaptions(this, {
        {"lblNumProtocollo", "PE01"}, {"lblDataProtocollo", "PE02", true}, {"lblEntrataUscita", "PE03", true},
        {"lblTipoCorrispondenza", "PE04", true}, {"lblTipoDocumento", "PE05", true}, {"lblDataDocumento", "PE06"},
        {"lblIndirizzo", "PE07"}, {"lblCAP", "PE08"}, {"lblComune", "PE09"}, {"lblFrazione", "PE10"},
        {"lblProvincia", "PE11"}, {"lblNazione", "PE12"}, {"lblOggetto", "PE13", true}, {"lblPratica", "PE14"},
        {"lblStatoProtocollo", "PE15"}, {"lblNote", "PE16"}, {"lblEmail", "PE17"}, {"lblUtenteCaption", "PE18"},
        {"lblSettore", "PE19"}, {"lblClass", "PE20"}, {"lblAnnullato", "PE21"}, {"chkAnnullato", "PE22"},
        {"chkPresenteCopiaCartacea", "PE23"}, {"chkPubblicato", "PE24"}, {"optEntrataUscita_0", "PE25"},
        {"optEntrataUscita_1", "PE26"}, {"cmdAggiungiDestinatari", "PE27"}, {"cmdAnagraficaCliente", "PE28"},
        {"cmdCercaClientePerFiltro", "PE29"}, {"fraNumerazioneProtocollo", "PE30"}, {"lblFileAssociati", "FP48"}});
    // clang-format on
    optNumerazioneProtocollo[0]->setText(
        QStringLiteral("Utilizza un'unica numerazione per i protocolli in entrata o in uscita"));
    optNumerazioneProtocollo[1]->setText(
        QStringLiteral("Utilizza una numerazione separata per i protocolli in entrata e in uscita"));
    if (cmdModello) {
        cmdModello->setText(LeggiStringaLingua(QStringLiteral("RL01")));
        cmdModello->setToolTip(LeggiStringaLingua(QStringLiteral("FP28")));
    }
    nominaCaselle();
    cambiaLinguaSuggerimenti();
    // The contact's caption depends on the direction as well as on the language. It is therefore
    // missing from the table above and set again here from the direction box.
    MostraDirezioneProtocollo();
}

// Binds the panel to the bar: it reads the filing scheme and the visibility conditions, opens the
// filtered source, makes it active and applies the user's rights. The result is that of
// AddFonteDati; without a bar nothing is done and false comes back. When read is given, it
// receives the conditions and the scheme's nodes, so the caller need not read them again.
bool PannelloProtocollo::CollegaBarra(ReadWhileBinding *read) {
    if (!m_bar)
        return false;
    QList<NodoTitolario> nodi;
    CaricaTitolarioProtocollo(&nodi);
    // The case field's condition and the bar's in one read.
    CondizioneProtocolli cond;
    CondizioneSQL pratiche;
    GuastoDB g;
    // A failed read is told, but the binding goes on with the two conditions as the call left
    // them.
    if (!ReadBothConditions(m_conn, Stato().IDUtenteCorrente, &cond, &pratiche, &g))
        MostraErrore(QStringLiteral("CondizioneBarraProtocolli "), m_conn, g.numero, g.descrizione);
    // Settles how the case is shown before the bar is given this panel as the container of its
    // fields.
    PreparaCampoPratica(CondizionePraticheVisibili(pratiche));
    nominaCaselle();
    // The condition is copied because the filter and the right to insert still use it below. The
    // nodes are moved, since nothing here reads them afterwards.
    if (read)
        *read = ReadWhileBinding{cond, std::move(nodi)};
    // His sectors as values, as the list's pages have them on a server.
    const CondizioneSQL letta = SettoriComeValori(m_conn, cond);
    const bool ok = m_bar->AddFonteDati(m_conn, kTabella, this, QStringLiteral("IDProtocollo"), {}, {}, {},
                                        vlt::rekalon::Filter{letta.sql, letta.values});
    m_bar->SetFonteDatiAttiva(kContenitore);
    // The contact's key has no box of its own: it is picked in the sender
    // or recipient box, whose name a refusal then gives.
    if (const auto motore = m_bar->FonteDati()) {
        motore->setCaptionControl(QStringLiteral("IDContatto"), miravexContatti->TextBox());
        // The classification, picked in the filing scheme's tree, is
        // captioned "Classificazione" where the entry shows it.
        for (const char *c : {"IDTitolo", "IDClasse", "IDSottoClasse"})
            motore->setCaptionControl(QLatin1String(c), lblClass);
    }
    ImpostaLimitazioniInBaseAPermessi();
    // The entry shown while the source opened, now with the panel's rules.
    BarraNavigazioneRecord_AfterCurrent();
    // Must follow ImpostaLimitazioniInBaseAPermessi, which sets the new command from the user's
    // permission alone. The condition can only narrow it: a true here still gives way to
    // NuovoDisabilitato.
    if (cond.NuovoEnabled.has_value())
        m_bar->setNuovoEnabled(*cond.NuovoEnabled && !Stato().PermessiUtente.NuovoDisabilitato);
    return ok;
}

// --- boxes ---

QString PannelloProtocollo::testoCasella(int indice) const {
    // An index without a box gives a null widget, both casts fail and the text is empty. Callers
    // therefore cannot tell a missing box from an empty one.
    QWidget *w = m_caselle.value(indice);
    if (auto *l = qobject_cast<QLineEdit *>(w))
        return l->text();
    // QPlainTextEdit returns its lines joined by a single LF. For the box marked vltCrLf the text
    // \"a\", LF, \"b\" is returned with CR LF in between, as it is stored; the plain notes keep
    // their LF.
    if (auto *t = qobject_cast<QPlainTextEdit *>(w))
        return t->property("vltCrLf").toBool()
                   ? t->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"))
                   : t->toPlainText();
    return {};
}

void PannelloProtocollo::impostaCasella(int indice, const QString &testo) {
    QWidget *w = m_caselle.value(indice);
    if (auto *l = qobject_cast<QLineEdit *>(w))
        l->setText(testo);
    else if (auto *t = qobject_cast<QPlainTextEdit *>(w))
        t->setPlainText(testo);
}

// While an entry is being inserted its key box holds only a preview, so 0 is returned instead of a
// key that may end up on another entry. An empty or non-numeric box gives 0 too.
int PannelloProtocollo::IDProtocolloCorrente() const {
    if (InModifica() && m_bar && m_bar->State() == vlt::rekalon::Inserimento)
        return 0;
    return testoCasella(CasellaIDProtocollo).trimmed().toInt();
}

QString PannelloProtocollo::NumProtocolloCorrente() const {
    return testoCasella(CasellaNumProtocollo);
}

// The bar's state decides: it locks the boxes only after it has shown the
// stored entry, so box 17 still looks editable while that entry is shown.
bool PannelloProtocollo::InModifica() const {
    // With a bar its state alone decides. Without one, the lock on the direction box stands in for
    // it.
    if (m_bar)
        return vlt::rekalon::isTyping(m_bar->State());
    return !vlt::form::isLocked(m_caselle.value(CasellaEntrataUscita));
}

// The bar can have another container as its active source. Its event handlers ask this first, so
// that events meant for that source do not touch the entry shown here. The names are compared
// without regard to case.
bool PannelloProtocollo::attivo() const {
    return m_bar && m_bar->ContenitoreName().compare(kContenitore, Qt::CaseInsensitive) == 0;
}

void PannelloProtocollo::coloraCampi(vlt::form::FieldState stato) {
    // Fields are recognised by a non-empty Tag property and by being a line, a text or a combo
    // box. Check boxes, pickers and widgets without a tag keep their look.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w->property("Tag").toString().isEmpty())
            continue;
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QComboBox *>(w))
            vlt::form::paintField(w, stato);
    }
}

void PannelloProtocollo::PulisciCampi() {
    // Every bound box, so nothing of an entry the user may not see stays shown.
    for (auto it = m_caselle.cbegin(); it != m_caselle.cend(); ++it)
        impostaCasella(it.key(), QString());
    for (QComboBox *c : {cmbTipoCorrispondenza, cmbTipiDocumento, cmbSettori, cmbPratica, cmbStatiProtocollo})
        c->setCurrentIndex(-1);
    txtProtTitolario->clear();
    lblUtente->clear();
    lblClassificazione->clear();
    fraDocumenti->lista()->clear();
    azzeraDirezione();
    if (m_bar)
        m_bar->setEliminaEnabled(false);
}

// Fills all the contact boxes together, so that no part of the former contact remains. Empty
// members empty their box.
void PannelloProtocollo::ImpostaContattoPrincipale(const ContattoProtocollo &c) {
    impostaCasella(CasellaIDContatto, c.IDContatto);
    impostaCasella(CasellaMittenteDestinatario, c.MittenteDestinatario);
    impostaCasella(CasellaIndirizzo, c.Indirizzo);
    impostaCasella(CasellaCAP, c.CAP);
    impostaCasella(CasellaComune, c.Comune);
    impostaCasella(CasellaFrazione, c.Frazione);
    impostaCasella(CasellaProvincia, c.Provincia);
    impostaCasella(CasellaNazione, c.Nazione);
    impostaCasella(CasellaEmail, c.Email.trimmed());
    impostaCasella(CasellaFax, c.Fax);
    // While an entry is typed the box with the name is hidden and the type-ahead stands in its
    // place. Both must hold the same name.
    miravexContatti->InsertInTextbox(c.MittenteDestinatario);
}

// Reads the contact by its key and fills the boxes from it. The country is taken by a left join,
// so a contact without one is still found. On a failed read or an unknown key it returns false and
// the boxes stay untouched.
bool PannelloProtocollo::ImpostaContattoPrincipale(const QString &IDContatto) {
    const vlt::db::Recordset rs = m_conn.query(
        QStringLiteral(
            "SELECT Contatti.IDContatto, Contatti.RagioneSociale, Contatti.Nome, Contatti.Indirizzo, "
            "Contatti.CAP, Contatti.Comune, Contatti.Frazione, Contatti.Provincia, Country.Name, "
            "Contatti.Email, Contatti.NumeroFax FROM Contatti LEFT JOIN Country ON "
            "Country.IDCountry = Contatti.IDCountry WHERE Contatti.IDContatto = ?"),
        {IDContatto});
    if (!rs.isOpen() || rs.RecordCount() < 1)
        return false;
    const QVariantList r = rs.row(0);
    auto t = [&](int i) { return r.value(i).isNull() ? QString() : r.value(i).toString(); };
    // The values go into the structure by position, so the order of the selected columns matters.
    // Company and first name are joined and trimmed: \"Alfa\" with a null name gives \"Alfa\",
    // without a trailing space.
    ImpostaContattoPrincipale(
        {t(0), (t(1) + QLatin1Char(' ') + t(2)).trimmed(), t(3), t(4), t(5), t(6), t(7), t(8), t(9), t(10)});
    return true;
}

// The three keys and the text are stored through hidden boxes, and the label only repeats the text
// for the eye. Setting the label alone would leave the entry's classification unchanged.
void PannelloProtocollo::ImpostaClassificazione(const QString &IDTitolo, const QString &IDClasse,
                                                const QString &IDSottoClasse, const QString &collocazione) {
    impostaCasella(CasellaIDTitolo, IDTitolo);
    impostaCasella(CasellaIDClasse, IDClasse);
    impostaCasella(CasellaIDSottoClasse, IDSottoClasse);
    impostaCasella(CasellaCollocazione, collocazione);
    lblClassificazione->setText(collocazione);
}

void PannelloProtocollo::MostraSceltaNumerazione(bool mostra) {
    fraNumerazioneProtocollo->setVisible(mostra);
}

// --- rights and showing an entry ---

void PannelloProtocollo::ImpostaLimitazioniInBaseAPermessi() {
    // Forgets the user names kept by BarraNavigazioneRecord_AfterCurrent, so each is read again
    // the next time an entry shows it.
    m_nomiUtenti.clear();
    if (!m_bar)
        return;
    const PermessiUtenteT &p = Stato().PermessiUtente;
    m_bar->setDuplicaEnabled(!p.NuovoDisabilitato);
    m_bar->setEliminaEnabled(!p.EliminaDisabilitato);
    m_bar->setModificaEnabled(!p.ModificaDisabilitato);
    m_bar->setNuovoEnabled(!p.NuovoDisabilitato);
    const QString utente = testoCasella(CasellaIDUtente).trimmed();
    // An entry without a user is not cleared here. The panel is emptied only when the box names a
    // user different from the current one.
    if (p.VisualizzaSoloPropri && !utente.isEmpty() && utente.toInt() != Stato().IDUtenteCorrente) {
        PulisciCampi();
        m_bar->setDuplicaEnabled(false);
        m_bar->setEliminaEnabled(false);
        m_bar->setModificaEnabled(false);
    }
}

// Acts only for a user limited to his own entries. He keeps the commands on an entry of his or on
// one he was notified of; otherwise the boxes are emptied and the commands go off. For other users
// BarraNavigazioneRecord_AfterCurrent sets the commands.
void PannelloProtocollo::BarraNavigazioneRecord_OnCurrent() {
    if (!attivo())
        return;
    // Other users' entries are told apart by key, not by the name shown.
    const PermessiUtenteT &p = Stato().PermessiUtente;
    if (p.VisualizzaSoloPropri) {
        const int utente = testoCasella(CasellaIDUtente).trimmed().toInt();
        // Tested before the user, and the notification is looked up only when the entry belongs to
        // someone else. Browsing one's own entries thus costs no extra query.
        const int id = testoCasella(CasellaIDProtocollo).toInt();
        // No entry shown (a list that found none) is none of his either.
        if (id <= 0 || (utente != Stato().IDUtenteCorrente &&
                        !VerificaProtocolloNotificato(m_conn, id, Stato().IDUtenteCorrente))) {
            PulisciCampi();
            m_bar->setDuplicaEnabled(false);
            m_bar->setEliminaEnabled(false);
            m_bar->setModificaEnabled(false);
        } else {
            m_bar->setDuplicaEnabled(!p.NuovoDisabilitato);
            m_bar->setEliminaEnabled(!p.EliminaDisabilitato);
            m_bar->setModificaEnabled(!p.ModificaDisabilitato);
            m_bar->setNuovoEnabled(!p.NuovoDisabilitato);
        }
    }
}

void PannelloProtocollo::mostraFile() {
    fraDocumenti->TornaAllaRadice();
}

// Gives the document panel its view of the entry as a set of callbacks. They read the boxes, the
// bar and the run state at the moment of the call, so nothing has to be handed over again when
// another entry is shown.
void PannelloProtocollo::collegaDocumenti() {
    PannelloDocumenti::Ospite o;
    // A stored entry shows its folder only once it has one (FileAssociato).
    o.chiave = [this] {
        // With a staging folder in use the key box names the entry, even if it is still a preview.
        // For a stored entry FileAssociato counts instead, and when it is empty there is no folder
        // to show.
        return Stato().CartellaTemp.isEmpty() ? testoCasella(CasellaFileAssociato).trimmed()
                                              : testoCasella(CasellaIDProtocollo).trimmed();
    };
    o.inPreparazione = [] { return !Stato().CartellaTemp.isEmpty(); };
    // Never the run's temporary folder: what waits there must outlive a crash.
    o.sessione = [this] { return StagingFolder(m_radicePreparazione); };
    o.modificabile = [this] { return InModifica(); };
    o.nuovo = [this] { return m_bar && m_bar->State() == vlt::rekalon::Inserimento; };
    o.senzaNumero = [this] { return m_bar && m_bar->State() == vlt::rekalon::Inserimento; };
    o.impronta = [this] { return testoCasella(CasellaImprontaSHA1); };
    o.impostaImpronta = [this](const QString &v) { impostaCasella(CasellaImprontaSHA1, v); };
    // Writes the fingerprint to the stored row at once, ahead of the entry's own save. A
    // successful write during staging is remembered twice: in a member for a cancel in this run,
    // and in a note on disk for a run that ends before the edit does.
    o.memorizzaImpronta = [this](const QString &v) {
        const QString id = testoCasella(CasellaIDProtocollo).trimmed();
        const bool scritta = scriviSulProtocollo(
            id.toInt(),
            [&] {
                return m_conn.exec(
                    QStringLiteral("UPDATE Protocolli SET ImprontaSHA1 = ? WHERE IDProtocollo = ?"),
                    {v.trimmed(), id.toInt()});
            },
            QStringLiteral("UpdateField "));
        if (scritta && !Stato().CartellaTemp.isEmpty()) {
            m_improntaInPreparazione = true;
            // The positions are the contract with ritiraScrittureDiProgrammiFiniti: kind,
            // database, entry key, fingerprint. The same trimmed value as in the update is noted,
            // because the later undo compares it with the stored one.
            RicordaScrittura(Stato().CartellaLavoroProtocollo,
                             {kNotaImpronta, m_conn.fileName(), id, v.trimmed()});
        }
    };
    // Logs a file operation through the visibility check, with the same double memory as the
    // fingerprint. Only rows written while files are staged are remembered, since only those are
    // taken back by a cancel of the staging.
    o.registra = [this](const QString &K1, const QString &K2, const QString &nomi, const QString &coda) {
        const QString testo =
            TestoOperazioneFile(K1, K2, nomi, testoCasella(CasellaEntrataUscita),
                                testoCasella(CasellaDataProtocollo), testoCasella(CasellaNumProtocollo)) +
            coda;
        const QString id = testoCasella(CasellaIDProtocollo).trimmed();
        QString errore;
        const bool scritta = scriviSulProtocollo(
            id.toInt(), [&] { return ScriviOperazione(m_conn, testo, id.toInt(), 0, &errore); },
            QStringLiteral("MemorizzaOperazione "));
        if (scritta && !Stato().CartellaTemp.isEmpty()) {
            m_operazioniInPreparazione << testo;
            // The note of a log row has five positions: kind, database, entry key, user key and
            // text. The user is noted because a later run that takes the row back may belong to
            // somebody else.
            RicordaScrittura(Stato().CartellaLavoroProtocollo,
                             {kNotaLog, m_conn.fileName(), id, QString::number(Stato().IDUtenteCorrente),
                              OperazioneDellUtente(testo)});
        }
    };
    // Composes the text now and returns a function that writes it when called. The log row thus
    // names the entry and file of the moment of opening, even if the bar has moved to another
    // entry before the function runs.
    o.registraApertura = [this](const QString &nome) -> std::function<void()> {
        const QString testo =
            QStringLiteral("ha aperto il file ") + nome + QStringLiteral(" allegato al protocollo num. ") +
            testoCasella(CasellaNumProtocollo) + QStringLiteral(" in ") +
            (testoCasella(CasellaEntrataUscita) == QLatin1String("1") ? QStringLiteral("Entrata")
                                                                      : QStringLiteral("Uscita")) +
            QStringLiteral(" del ") + testoCasella(CasellaDataProtocollo);
        const int id = testoCasella(CasellaIDProtocollo).trimmed().toInt();
        return [this, testo, id] { MemorizzaOperazione(m_conn, testo, id, 0); };
    };
    // Read at every add: another window may have changed it.
    o.dopoAssociazioneFile = [this] {
        return Nz(DLookup(m_conn, QStringLiteral("DopoAssociazioneFile"), QStringLiteral("Utenti"),
                          QStringLiteral("IDUtente = ?"), {Stato().IDUtenteCorrente}),
                  0)
            .toInt();
    };
    o.importaMessaggio = [this](const QString &p, const QString &t) { ImportaEmailProtocollo(p, t); };
    o.identificativo = [this] { return testoCasella(CasellaIDProtocollo).trimmed(); };
    o.modello = [this] { return txtModello ? txtModello->text() : QString(); };
    o.numeroProtocollo = [this] { return testoCasella(CasellaNumProtocollo); };
    // The template's document of an entry being typed goes into its stored folder.
    o.salva = [this] {
        if (!m_bar || !InModifica())
            return false;
        m_bar->Update();
        return !testoCasella(CasellaNumProtocollo).trimmed().isEmpty();
    };
    fraDocumenti->setOspite(std::move(o));
}

// Fills the entry being inserted from a dropped message; in other states it does nothing. If the
// message is a delivery receipt, the entry it answers is updated first, and whatever the outcome
// of that the new entry is still filled from the same message.
void PannelloProtocollo::ImportaEmailProtocollo(const QString &percorso, const QString &testo) {
    Q_UNUSED(percorso);
    if (!m_bar || m_bar->State() != vlt::rekalon::Inserimento)
        return;
    const RicevutaPEC r = LeggiRicevutaPEC(testo);
    if (r.eRicevuta()) {
        const RisultatoRicevuta esito = AggiornaStatoDaRicevuta(m_conn, r, Stato().IDUtenteCorrente);
        // A receipt that finds no entry changes nothing, and says so.
        if (esito.esito == EsitoRicevuta::NessunProtocollo)
            dlg::MsgBox(LeggiStringaLingua(QStringLiteral("DC05"))
                            .replace(QStringLiteral("[I]"), r.RiferimentoMessageID),
                        dlg::Exclamation, LeggiStringaLingua(QStringLiteral("0014")));
        else if (esito.esito == EsitoRicevuta::Rifiutata)
            MostraAvviso(dlg::Failure::Refused, esito.errore);
        else if (esito.esito == EsitoRicevuta::Fallita)
            MostraErroreDatabase(QStringLiteral("AggiornaStatoDaRicevuta "), m_conn, false, esito.errore);
    }
    const DatiDaMessaggio d =
        DatiPerProtocollo(r, optEntrataUscita[1]->isChecked(), testoCasella(CasellaOggetto),
                          testoCasella(CasellaCodiceSpedizione));
    if (d.DataDocumento.isValid()) {
        // Setting the picker from code does not reach the box, because the picker has no focus.
        // Both are therefore set.
        dtpDataDocumento->setDate(d.DataDocumento);
        impostaCasella(CasellaDataDocumento, TestoDataBreve(d.DataDocumento));
    }
    impostaCasella(CasellaOggetto, d.Oggetto);
    impostaCasella(CasellaCodiceSpedizione, d.CodiceSpedizione);
    // The first item whose lower-case text is in the list wins. With no match the choice already
    // made stays, and the comparison expects the list to be in lower case.
    for (int i = 0; i < cmbTipoCorrispondenza->count(); ++i)
        if (d.tipiCorrispondenza.contains(cmbTipoCorrispondenza->itemText(i).toLower())) {
            cmbTipoCorrispondenza->setCurrentIndex(i);
            break;
        }
    // From here on an empty value means the message says nothing about the field, and what the box
    // holds is kept.
    if (!d.IDSpedizione.isEmpty())
        impostaCasella(CasellaIDSpedizione, d.IDSpedizione);
    // Checking the button raises toggled, and optEntrataUscita_Click then writes 1 into the
    // direction box. If the button is already on nothing fires and nothing changes.
    if (!d.uscita)
        optEntrataUscita[0]->setChecked(true);
    if (!d.statoProtocollo.isEmpty())
        SelezionaStatoProtocollo(d.statoProtocollo);
    if (!d.indirizzo.isEmpty()) {
        const ContattoDaEmail c = CercaContattoDaEmail(m_conn, d.indirizzo);
        // The contact's own data are used except for two members: the address the message came
        // with replaces the stored one, and the fax already in the box is kept.
        if (c.trovato)
            ImpostaContattoPrincipale(ContattoProtocollo{c.IDContatto, c.MittenteDestinatario, c.Indirizzo,
                                                         c.CAP, c.Comune, c.Frazione, c.Provincia, c.Nazione,
                                                         d.indirizzo, testoCasella(CasellaFax)});
        impostaCasella(CasellaEmail, d.indirizzo);
        EmailDaMessaggio = true;
    }
    cmbTipiDocumento->setFocus();
}

// Brings everything beside the bound boxes in line with the entry just shown: commands, labels,
// number, direction and documents. It relies on the bar having filled the boxes already and leaves
// the panel in browse mode.
void PannelloProtocollo::BarraNavigazioneRecord_AfterCurrent() {
    if (!attivo())
        return;
    // Has to be emptied before mostraFile at the end. The document panel takes a non-empty value
    // as a sign of staging and would list the working folder of the last edit instead of this
    // entry's documents.
    Stato().CartellaTemp.clear();
    BarraNavigazioneRecord_OnCurrent();
    lblSettore->setText(cmbSettori->currentText().isEmpty() ? LeggiStringaLingua(QStringLiteral("PE19"))
                                                            : cmbSettori->currentText());
    const QString utente = testoCasella(CasellaIDUtente).trimmed();
    const int idUtente = utente.toInt();
    // Each user's name is read once and then kept by key, so moving through the list does not
    // repeat the query. ImpostaLimitazioniInBaseAPermessi empties the store.
    if (!utente.isEmpty() && !m_nomiUtenti.contains(idUtente)) {
        bool letto = false;
        const QVariant nome =
            m_conn.scalar(QStringLiteral("SELECT UserID FROM Utenti WHERE IDUtente = ?"), {idUtente}, &letto);
        // A failed read shows no name, and is not kept.
        if (letto)
            m_nomiUtenti.insert(idUtente, Nz(nome).toString());
    }
    lblUtente->setText(utente.isEmpty() ? QString() : m_nomiUtenti.value(idUtente));
    // Only the year's last entry may be deleted.
    const int id = testoCasella(CasellaIDProtocollo).trimmed().toInt();
    if (id > 0 && ProtocolloEliminabile(m_conn, id, testoCasella(CasellaDataProtocollo)))
        m_bar->setEliminaEnabled(!Stato().PermessiUtente.EliminaDisabilitato &&
                                 !testoCasella(CasellaNumProtocollo).isEmpty());
    else
        m_bar->setEliminaEnabled(false);
    // An annulled entry can be neither edited nor copied. The check box itself is hidden while
    // browsing; the label and the note tell the state instead.
    const bool annullato = chkAnnullato->isChecked();
    chkAnnullato->setVisible(false);
    lblAnnullato->setVisible(annullato);
    m_caselle.value(CasellaNoteAnnullamento)->setVisible(annullato);
    if (annullato) {
        m_bar->setModificaEnabled(false);
        m_bar->setDuplicaEnabled(false);
    } else if (!Stato().PermessiUtente.VisualizzaSoloPropri) {
        // What an annulled entry shown before took away comes back (the
        // restricted user's rule above has set them already).
        m_bar->setDuplicaEnabled(!Stato().PermessiUtente.NuovoDisabilitato);
        m_bar->setModificaEnabled(!Stato().PermessiUtente.ModificaDisabilitato);
    }
    // The plain number and the classified one stand in the same cell and exclude each other: with
    // a classified number only that is shown, without one the plain number.
    txtProtTitolario->setVisible(!txtProtTitolario->text().isEmpty());
    m_caselle.value(CasellaNumProtocollo)->setVisible(txtProtTitolario->text().isEmpty());
    lblClassificazione->setText(testoCasella(CasellaCollocazione));
    const bool classificato = !testoCasella(CasellaCollocazione).isEmpty();
    lblClass->setVisible(classificato);
    lblClassificazione->setVisible(classificato);
    AbilitaComandiFileProtocollo(false);
    offriDocumentiInAttesa(id);
    // A stored entry is shown for browsing (the bar may still report the
    // save it has just finished); starting an edit shows the editor again.
    cmdAggiungiDestinatari->hide();
    mostraDirezione(true);
    mostraFile();
}

// Lays a widget over the address rows and puts the covered fields to rest. The rows are found from
// the boxes and not written here: with CasellaIndirizzo in row 4 and CasellaNazione in row 5 the
// widget spans 5 - 4 + 1 = 2 rows over all the columns. If either box is not in the grid, nothing
// happens.
void PannelloProtocollo::SovrapponiAgliIndirizzi(QWidget *w) {
    auto *griglia = qobject_cast<QGridLayout *>(layout());
    const int da = griglia ? griglia->indexOf(m_caselle.value(CasellaIndirizzo)) : -1;
    const int a = griglia ? griglia->indexOf(m_caselle.value(CasellaNazione)) : -1;
    if (da < 0 || a < 0)
        return;
    int r0, r1, c, rs, cs;
    griglia->getItemPosition(da, &r0, &c, &rs, &cs);
    griglia->getItemPosition(a, &r1, &c, &rs, &cs);
    // What lies in those rows, captions and boxes, is no stop and takes no
    // typing while the widget shows over it.
    QList<QWidget *> sotto;
    // Runs before the widget joins the grid, so it cannot find itself among the covered ones. An
    // item counts only if it lies wholly within the rows; one that reaches beyond them stays
    // usable.
    for (int i = 0; i < griglia->count(); ++i) {
        int r, rr;
        griglia->getItemPosition(i, &r, &c, &rr, &cs);
        if (QWidget *x = griglia->itemAt(i)->widget(); x && r >= r0 && r + rr - 1 <= r1)
            sotto.append(x);
    }
    w->setParent(this);
    griglia->addWidget(w, r0, 0, r1 - r0 + 1, griglia->columnCount());
    w->raise();
    // Read where the rows it covers stand.
    QWidget::setTabOrder(m_caselle.value(CasellaNazione), w);
    vlt::form::covers(w, sotto);
}

void PannelloProtocollo::AbilitaComandiFileProtocollo(bool modifica) {
    fraDocumenti->AbilitaComandiFile(modifica);
    if (!modifica)
        lblFileAssociati->setText(LeggiStringaLingua(QStringLiteral("FP48")));
}

void PannelloProtocollo::MostraDirezioneProtocollo() {
    mostraDirezione(!InModifica());
}

void PannelloProtocollo::optEntrataUscita_Click(int indice, bool acceso) {
    // The other button going off is part of this one going on.
    if (m_impostaDirezione || !acceso)
        return;
    // The buttons are counted from 0 and the stored values from 1: button 0 writes 1 and button 1
    // writes 2. While browsing nothing is written, and the call below puts the buttons back to the
    // stored direction.
    if (InModifica())
        impostaCasella(CasellaEntrataUscita, QString::number(indice + 1));
    // Box 17 decides what the two buttons show.
    MostraDirezioneProtocollo();
}

void PannelloProtocollo::azzeraDirezione() {
    // Keeps optEntrataUscita_Click from taking these changes as the user's. The rollback restores
    // the former value, so a call from mostraDirezione, which has already raised the flag, does
    // not lower it too early.
    const QScopedValueRollback<bool> impostando(m_impostaDirezione, true);
    for (QRadioButton *o : optEntrataUscita) {
        // An exclusive radio button cannot be unchecked while it is the one that is on.
        // Exclusivity is lifted for the change, so that both buttons can be off together.
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
}

// Shows buttons and caption from the direction box, never the other way round. The mode comes as a
// parameter because some callers run while the bar still reports the former state. A value other
// than 1 or 2 clears both buttons and gives the neutral caption.
void PannelloProtocollo::mostraDirezione(bool browse) {
    const QScopedValueRollback<bool> impostando(m_impostaDirezione, true);
    const QString verso = testoCasella(CasellaEntrataUscita).trimmed();
    if (verso == QLatin1String("1")) {
        optEntrataUscita[0]->setChecked(true);
        optEntrataUscita[1]->setChecked(false);
        optEntrataUscita[0]->setEnabled(true);
        // This leaves the opposite button open only while an entry is being inserted. In any other
        // state the stored direction alone stays enabled.
        optEntrataUscita[1]->setEnabled(!browse && m_bar && m_bar->State() == vlt::rekalon::Inserimento);
        lblMittenteDestinatario->setText(LeggiStringaLingua(QStringLiteral("0331")) + QStringLiteral("*"));
        if (!browse)
            cmdAggiungiDestinatari->show();
    } else if (verso == QLatin1String("2")) {
        optEntrataUscita[1]->setChecked(true);
        optEntrataUscita[0]->setChecked(false);
        optEntrataUscita[0]->setEnabled(!browse && m_bar && m_bar->State() == vlt::rekalon::Inserimento);
        optEntrataUscita[1]->setEnabled(true);
        lblMittenteDestinatario->setText(LeggiStringaLingua(QStringLiteral("0332")) + QStringLiteral("*"));
        cmdAggiungiDestinatari->setVisible(!browse);
    } else {
        azzeraDirezione();
        lblMittenteDestinatario->setText(LeggiStringaLingua(QStringLiteral("0640")) + QStringLiteral("*"));
    }
    nominaContatto();
}

// --- new entry, duplicate, edit ---

void PannelloProtocollo::preparaNuovo(bool copia) {
    // The common start of a blank entry and of a copy. All the fields are painted editable first;
    // the loop further down then takes the number and the fingerprint back to read-only, so the
    // two steps cannot be swapped.
    coloraCampi(vlt::form::FieldState::Editable);
    m_duplicatoVerificato = false;
    m_duplicatoNonLetto = false;
    // Only a preview (the save takes the key under its lock): a read that
    // fails while another program holds the database is not told here.
    GuastoDB anteprima;
    const QString chiave = QString::number(
        GeneraID(m_conn, kTabella, QStringLiteral("IDProtocollo"), QString(), 1, 7, &anteprima).toLongLong());
    impostaCasella(CasellaIDProtocollo, chiave);
    impostaCasella(CasellaNumProtocollo, QString());
    for (int i : {CasellaNumProtocollo, CasellaImprontaSHA1})
        if (auto *l = qobject_cast<QLineEdit *>(m_caselle.value(i))) {
            l->setReadOnly(true);
            vlt::form::paintField(l, vlt::form::FieldState::Browse);
        }
    // A new entry has no classified number yet, so its box gives way to the plain number, which
    // stays empty until the save.
    txtProtTitolario->clear();
    txtProtTitolario->hide();
    m_caselle.value(CasellaNumProtocollo)->show();
    impostaCasella(CasellaDataProtocollo, oggiTesto());
    dtpDataProtocollo->setDate(QDate::currentDate());
    impostaCasella(CasellaIDUtente, QString::number(Stato().IDUtenteCorrente));
    lblUtente->setText(Stato().UserIDCorrente);
    m_caselle.value(CasellaMittenteDestinatario)->hide();
    miravexContatti->show();
    // A copy keeps the contact's name in the type-ahead, a blank entry starts with none. The box
    // behind it is only hidden, not emptied here.
    miravexContatti->InsertInTextbox(copia ? testoCasella(CasellaMittenteDestinatario) : QString());
    cmdCercaClientePerFiltro->show();
    cmdCercaClientePerFiltro->setEnabled(true);
    cmdAnagraficaCliente->hide();
    for (QRadioButton *o : optEntrataUscita)
        o->setEnabled(true);
    // Set before the working folder is prepared and the files are shown. From here on the document
    // panel works on staged files and uses the key box as the folder's name.
    Stato().CartellaTemp = cartellaPreparazione();
    PreparaCartellaLavoro(chiave);
    // Remembered for a cancel: ritiraFileInPreparazione passes it on to the document panel, to
    // tell the staging of a new entry from that of a stored one.
    m_nuovoInPreparazione = true;
    AbilitaComandiFileProtocollo(true);
    mostraFile();
    mostraTitolario(true);
    mostraSuggerimento(pctSuggerimentoNuovoProtocollo);
    emit ModalitaCambiata(true);
}

// Starts a blank entry: preparaNuovo does the part shared with a copy, and the lines here clear
// what only a blank entry lacks, such as direction, annulment and classification.
void PannelloProtocollo::BarraNavigazioneRecord_Addnew() {
    if (!attivo())
        return;
    preparaNuovo(false);
    impostaCasella(CasellaEntrataUscita, QString());
    azzeraDirezione();
    dtpDataDocumento->setDate(QDate::currentDate());
    chkAnnullato->hide();
    m_caselle.value(CasellaNoteAnnullamento)->hide();
    lblAnnullato->hide();
    lblClass->hide();
    lblClassificazione->hide();
    // The very first entry of the office chooses how entries are numbered.
    fraNumerazioneProtocollo->setVisible(
        m_conn.scalar(QStringLiteral("SELECT 1 FROM Protocolli LIMIT 1")).isNull());
    posizionaSuggerimenti();
    ScegliSettoreNuovoProtocollo();
    MostraDirezioneProtocollo();
    cmbTipoCorrispondenza->setFocus();
}

// Starts a copy of the shown entry. The source's key must be noted before preparaNuovo overwrites
// the key box. If entry 41 is copied with preview key 58, the first call notes 41; a second call
// finds the insert already running and keeps 41 instead of taking 58. The end of the edit sets
// m_fonteClonata back to 0.
void PannelloProtocollo::BarraNavigazioneRecord_Clone() {
    if (!attivo())
        return;
    // The bar raises it once or twice: the copy looks the same either way.
    if (m_bar->State() != vlt::rekalon::Inserimento || m_fonteClonata == 0)
        m_fonteClonata = testoCasella(CasellaIDProtocollo).trimmed().toInt();
    preparaNuovo(true);
    // A case he may not see is not his to copy: the copy starts with none.
    if (m_praticaConRicerca &&
        PraticaMostrabile(m_conn, Stato().IDUtenteCorrente, testoCasella(CasellaIDPratica)).isNull()) {
        // Key, title and type-ahead are emptied together. Leaving the key would save the copy into
        // a case the user cannot see on the form.
        impostaCasella(CasellaIDPratica, QString());
        impostaCasella(CasellaTitoloPratica, QString());
        miravexPratica->InsertInTextbox(QString());
    }
    // The copy has no folder and no fingerprint of its own yet. Keeping either would tie it to the
    // documents of the source.
    impostaCasella(CasellaFileAssociato, QString());
    impostaCasella(CasellaImprontaSHA1, QString());
    // A copy was never cancelled, published, sent or delivered.
    chkAnnullato->setChecked(false);
    chkPubblicato->setChecked(false);
    impostaCasella(CasellaNoteAnnullamento, QString());
    impostaCasella(CasellaIDSpedizione, QString());
    impostaCasella(CasellaCodiceSpedizione, QString());
    impostaCasella(CasellaCosto, QString());
    impostaCasella(CasellaDataOraReali, QString());
    cmbStatiProtocollo->setCurrentIndex(-1);
    MostraDirezioneProtocollo();
    // The source's further recipients wait as pending rows of the copy.
    if (auto dest = Stato().DestinatariProtocollo) {
        // Emptied first, so that a second call of this handler does not add every recipient twice.
        dest->RemoveAll();
        const vlt::db::Recordset rs = m_conn.query(
            QStringLiteral(
                "SELECT IDContatto, MittenteDestinatario, Indirizzo, Comune, CAP, Provincia, Frazione, "
                "Nazione, Email, PEC, Fax FROM DettaglioProtocolliClienti WHERE IDProtocollo = ?"),
            {m_fonteClonata});
        for (int i = 0; rs.isOpen() && i < rs.RecordCount(); ++i) {
            const QVariantList r = rs.row(i);
            auto t = [&](int k) { return r.value(k).isNull() ? QString() : r.value(k).toString(); };
            // The arguments are positional and follow the order of the selected columns; a null
            // column becomes an empty text. A query that did not open gives no rows, and the copy
            // then has only its main contact.
            dest->Add(t(0), t(1), t(2), t(3), t(4), t(5), t(6), t(7), t(8), t(9), t(10));
        }
    }
}

// Opens a stored entry for editing and notes what later steps compare with: its number, its date,
// the dates of its neighbours and the values shown. The notes must be taken here, before the user
// can type.
void PannelloProtocollo::BarraNavigazioneRecord_BeforeUpdate() {
    if (!attivo())
        return;
    coloraCampi(vlt::form::FieldState::Editable);
    for (int i : {CasellaNumProtocollo, CasellaImprontaSHA1})
        if (auto *l = qobject_cast<QLineEdit *>(m_caselle.value(i))) {
            l->setReadOnly(true);
            vlt::form::paintField(l, vlt::form::FieldState::Browse);
        }
    // The number is noted before the lock goes on, because the lock's handler writes this text
    // back into the box.
    m_numeroInModifica = testoCasella(CasellaNumProtocollo);
    m_numeroBloccato = true;
    miravexContatti->InsertInTextbox(testoCasella(CasellaMittenteDestinatario));
    miravexContatti->show();
    m_caselle.value(CasellaMittenteDestinatario)->hide();
    cmdCercaClientePerFiltro->show();
    cmdCercaClientePerFiltro->setEnabled(true);
    cmdAnagraficaCliente->hide();
    // Both buttons are opened first. When incoming and outgoing entries are numbered separately,
    // the call further down closes the opposite one again, so the entry stays in its own series.
    for (QRadioButton *o : optEntrataUscita)
        o->setEnabled(true);
    cmdAggiungiDestinatari->show();
    // The bar reports the edit only after this: the direction is shown as
    // edited now, whatever the numbering (numbered by direction, it stays).
    if (LeggiOpzioniNumerazione(m_conn).SeparataEntrataUscita)
        mostraDirezione(false);
    // Only an entry without a folder stages its files. One that already has a folder takes new
    // files there directly, and a cancel then undoes the arrivals one by one through
    // AnnullaArrivi.
    if (testoCasella(CasellaFileAssociato).trimmed().isEmpty()) {
        Stato().CartellaTemp = cartellaPreparazione();
        PreparaCartellaLavoro(testoCasella(CasellaIDProtocollo).trimmed());
        m_nuovoInPreparazione = false;
        mostraFile();
    }
    AbilitaComandiFileProtocollo(true);
    m_dataInModifica = testoCasella(CasellaDataProtocollo);
    m_precedente.clear();
    m_successivo.clear();
    bool nonSequenziale = false;
    QString errore;
    // A failed read keeps the dates in order; the save reads the option again.
    LeggiDataProtocolloNonSequenziale(m_conn, &nonSequenziale, &errore);
    if (!nonSequenziale) {
        // The function leaves its two results in shared variables. They are copied at once into
        // members, so that another call cannot change the bounds this edit is checked against.
        DataProtocolliPrecedenteESuccessivo(m_conn, testoCasella(CasellaNumProtocollo).toInt(),
                                            m_dataInModifica, serie());
        m_precedente = DataProtocolloPrecedente;
        m_successivo = DataProtocolloSuccessivo;
    }
    // The bar reports the edit only after this: the template is shown here.
    mostraModello();
    // Offered only on an entry that is not annulled yet, so an annulment cannot be taken back
    // through this box.
    chkAnnullato->setVisible(!chkAnnullato->isChecked());
    mostraTitolario(true);
    mostraSuggerimento(pctSuggerimentoModificaProtocollo);
    // The state before any typing. salvaProtocollo passes it with the values noted at the save, so
    // the log can tell what changed.
    m_valoriInizioModifica = valoriMostrati();
    // A new edit may again be told once that a write was refused; scriviSulProtocollo stays silent
    // after the first time.
    m_scritturaRifiutata = false;
    emit ModalitaCambiata(true);
}

// The shared end of an insert, an update and a cancel. It swaps the typing widgets for the
// browsing ones. The direction is shown with an explicit true, since the bar may still report the
// edit it is just closing.
void PannelloProtocollo::modalitaBrowse() {
    coloraCampi(vlt::form::FieldState::Browse);
    miravexContatti->hide();
    m_caselle.value(CasellaMittenteDestinatario)->show();
    cmdCercaClientePerFiltro->hide();
    cmdCercaClientePerFiltro->setEnabled(false);
    cmdAnagraficaCliente->show();
    mostraDirezione(true);
    AbilitaComandiFileProtocollo(false);
    fraNumerazioneProtocollo->hide();
    cmdAggiungiDestinatari->hide();
    mostraTitolario(false);
    mostraSuggerimento(nullptr);
    emit ModalitaCambiata(false);
}

// Undoes a cancelled edit: first files and log rows, then the cases made for it, then the look of
// the panel and the pending recipients and users. Files come before modalitaBrowse, while the
// working folder of the edit is still known.
void PannelloProtocollo::BarraNavigazioneRecord_AfterAnnulla() {
    if (!attivo())
        return;
    m_numeroBloccato = false;
    if (!Stato().CartellaTemp.isEmpty()) {
        ritiraFileInPreparazione();
    } else {
        dlg::ParentWindowScope finestra(window());
        fraDocumenti->AnnullaArrivi();
    }
    ritiraPraticheCreate();
    modalitaBrowse();
    if (Stato().DestinatariProtocollo)
        Stato().DestinatariProtocollo->RemoveAll();
    if (Stato().UtentiDaSegnalare)
        Stato().UtentiDaSegnalare->RemoveAll();
    m_fonteClonata = 0;
}

// A case made for the cancelled edit goes with it, as long as nothing else
// took it up meanwhile: its subject may be the entry's alone.
void PannelloProtocollo::ritiraPraticheCreate() {
    bool ritirate = false;
    // The list is taken out and emptied in one step, so a second call meanwhile finds nothing to
    // withdraw. A failure for one case is told and the others are still tried.
    for (const int id : std::exchange(m_praticheCreate, {})) {
        QString motivo;
        switch (RitiraPraticaNonUsata(m_conn, id, Stato().IDUtenteCorrente, &motivo)) {
        case EsitoRitiroPratica::Ritirata:
            ritirate = true;
            break;
        case EsitoRitiroPratica::Tenuta:
            break;
        case EsitoRitiroPratica::Fallita: {
            dlg::ParentWindowScope finestra(window());
            MostraErrore(QStringLiteral("RitiraPraticaNonUsata "), m_conn.lastNativeError(), motivo);
            break;
        }
        }
    }
    // The lists are read again once, after the loop, and only if a case has really gone.
    if (ritirate && m_bar)
        m_bar->UpdateCombo();
}

// The staged files of a cancelled edit never reach the entry's folder: the
// moved ones go back, and what was stored at once about them is taken back.
void PannelloProtocollo::ritiraFileInPreparazione() {
    dlg::ParentWindowScope finestra(window());
    fraDocumenti->AnnullaArrivi(std::exchange(m_nuovoInPreparazione, false));
    // Copies thrown away go now, by their bytes, unless something in the
    // folder came by a move and could not go back.
    const QString staged = Stato().CartellaLavoroProtocollo;
    if (!staged.isEmpty() && !SpostamentiRicordati(staged))
        removeForGood(staged);
    const int id = testoCasella(CasellaIDProtocollo).trimmed().toInt();
    // Each row is found again by its text and entry. One that cannot be removed is only written to
    // the diagnostic output, so the rest of the cancel goes on.
    for (const QString &t : std::as_const(m_operazioniInPreparazione))
        if (!RitiraOperazione(m_conn, t, id, 0))
            qWarning("Log row not taken back: %s", qPrintable(m_conn.lastError()));
    if (m_improntaInPreparazione)
        UpdateField(m_conn, kTabella, QStringLiteral("ImprontaSHA1"),
                    QVariant(QMetaType::fromType<QString>()), QStringLiteral("IDProtocollo = ?"), {id});
    // Comes last, because it empties the list and the flag just used and forgets the notes on
    // disk. Had it run earlier, the rows above would have stayed.
    lasciaFileInPreparazione();
}

// What an edit of a program that ended midway wrote at once about its
// staged files, taken back as its cancel would have: only in this database,
// and a fingerprint only while it is still the one that edit stored.
void PannelloProtocollo::ritiraScrittureDiProgrammiFiniti(const QList<QStringList> &note) {
    // The notes are read by position as they were stored: 1 the database, 2 the entry, then 3 the
    // fingerprint, or 3 the user and 4 the log text. A position missing from a short note reads as
    // an empty text.
    for (const QStringList &n : note) {
        if (n.value(1) != m_conn.fileName())
            continue;
        const int id = n.value(2).toInt();
        if (n.value(0) == kNotaImpronta)
            UpdateField(m_conn, kTabella, QStringLiteral("ImprontaSHA1"),
                        QVariant(QMetaType::fromType<QString>()),
                        QStringLiteral("IDProtocollo = ? AND ImprontaSHA1 = ?"), {id, n.value(3)});
        else if (n.value(0) == kNotaLog && !RitiraOperazioneDi(m_conn, n.value(3).toInt(), n.value(4), id, 0))
            qWarning("Log row not taken back: %s", qPrintable(m_conn.lastError()));
    }
}

// Runs a write on a stored entry only if the user may see that entry, and returns true only when
// it was written. A failure is shown each time, while a refusal is shown once per edit, so that
// adding several files does not bring the same message again and again.
bool PannelloProtocollo::scriviSulProtocollo(int IDProtocollo, const std::function<bool()> &scrivi,
                                             const QString &luogo) {
    QString motivo;
    const EsitoScritturaRecord e = ScriviSeVisibile(m_conn, Stato().IDUtenteCorrente, TipoRecord::Protocollo,
                                                    IDProtocollo, scrivi, &motivo);
    if (e == EsitoScritturaRecord::Scritta)
        return true;
    dlg::ParentWindowScope finestra(window());
    if (e == EsitoScritturaRecord::Fallita)
        MostraErrore(luogo, m_conn.lastNativeError(), motivo);
    else if (!std::exchange(m_scritturaRifiutata, true))
        dlg::MsgBox(motivo, dlg::OKOnly | dlg::Exclamation, kTitoloProgramma);
    return false;
}

// After the save the staged files are the entry's: nothing is taken back.
void PannelloProtocollo::lasciaFileInPreparazione() {
    // Depends on CartellaTemp still being set. Callers must therefore clear it only afterwards, or
    // the notes on disk would stay and a later run would take back writes that were saved.
    if (!Stato().CartellaTemp.isEmpty())
        DimenticaScritture(Stato().CartellaLavoroProtocollo);
    m_nuovoInPreparazione = false;
    m_operazioniInPreparazione.clear();
    m_improntaInPreparazione = false;
}

// --- save ---

BozzaProtocollo PannelloProtocollo::bozza() const {
    // The entry as the required-field check wants it. Types are given by the text shown and not by
    // key, and the documents only by their count.
    BozzaProtocollo b;
    b.DataProtocollo = testoCasella(CasellaDataProtocollo);
    b.TipoCorrispondenza = cmbTipoCorrispondenza->currentText();
    b.TipoDocumento = cmbTipiDocumento->currentText();
    b.DataDocumento = testoCasella(CasellaDataDocumento);
    b.EntrataUscita = testoCasella(CasellaEntrataUscita);
    b.Oggetto = testoCasella(CasellaOggetto);
    b.MittenteDestinatario = testoCasella(CasellaMittenteDestinatario);
    b.Email = testoCasella(CasellaEmail);
    b.IDTitolo = testoCasella(CasellaIDTitolo);
    b.IDClasse = testoCasella(CasellaIDClasse);
    b.IDSottoClasse = testoCasella(CasellaIDSottoClasse);
    b.NumeroDocumenti = fraDocumenti->NumeroVoci();
    return b;
}

// An empty direction or no chosen sector becomes 0. The pair tells which numbering series the
// neighbouring dates are looked up in.
SerieProtocollo PannelloProtocollo::serie() const {
    return {testoCasella(CasellaEntrataUscita).trimmed().toInt(), cmbSettori->currentData().toInt()};
}

// Takes the user to the field a refusal names. For the two types the list opens at once, and the
// contact leads to the type-ahead, because its own box is hidden while typing. Some fields have no
// place to go to, and the focus then stays where it is.
void PannelloProtocollo::spostaFocus(CampoProtocollo campo) {
    using C = CampoProtocollo;
    switch (campo) {
    case C::DataProtocollo:
        m_caselle.value(CasellaDataProtocollo)->setFocus();
        break;
    case C::TipoCorrispondenza:
        vlt::form::showListOf(cmbTipoCorrispondenza);
        break;
    case C::TipiDocumento:
        vlt::form::showListOf(cmbTipiDocumento);
        break;
    case C::DataDocumento:
        m_caselle.value(CasellaDataDocumento)->setFocus();
        break;
    case C::EntrataUscita:
        optEntrataUscita[0]->setFocus();
        break;
    case C::Oggetto:
        m_caselle.value(CasellaOggetto)->setFocus();
        break;
    case C::MittenteDestinatario:
        miravexContatti->setFocus();
        break;
    case C::Email:
        m_caselle.value(CasellaEmail)->setFocus();
        break;
    case C::FileAssociati:
    case C::Nessuno:
    case C::Titolario:
        break;
    }
}

// Checks an entry before the bar writes it, in a fixed order: numbering choice, subject length,
// required fields, then duplicates for a new entry or the date order for a changed one, and
// finally the folder. The first obstacle sets the flag and returns. When all is well the flag is
// not touched.
void PannelloProtocollo::BarraNavigazioneRecord_ValidateBeforeSave(bool *cancel) {
    if (!attivo())
        return;
    dlg::ParentWindowScope finestra(window());
    // Drops what an earlier, refused attempt had read, so a save cannot use the classification of
    // values that have since changed.
    m_titolarioDaSalvare = {};
    impostaCasella(CasellaEmail, testoCasella(CasellaEmail).trimmed());
    // The one-time numbering choice, stored at once.
    if (fraNumerazioneProtocollo->isVisibleTo(this)) {
        // The group is judged visible with respect to the panel, so the choice is required even if
        // the window around it is not on screen. Neither button is preset, and the user has to
        // decide.
        if (!optNumerazioneProtocollo[0]->isChecked() && !optNumerazioneProtocollo[1]->isChecked()) {
            dlg::MsgBox(LeggiStringaLingua(QStringLiteral("1169")), dlg::OKOnly | dlg::Exclamation,
                        kTitoloProgramma);
            *cancel = true;
            return;
        }
        const bool separata = optNumerazioneProtocollo[1]->isChecked();
        // A choice that could not be stored stops the save: its box was the one message.
        if (!UpdateField(m_conn, QStringLiteral("Opzioni"), QStringLiteral("ProtocolloSeparatoEntrataUscita"),
                         separata ? 1 : 0, QStringLiteral("1 = 1"), {})) {
            *cancel = true;
            return;
        }
        AllineaNumerazione(m_conn);
    }
    // A source of rules, if there is one, is asked at every save and takes the place of the fixed
    // ones. Whether the filing scheme is shown always comes from the panel itself.
    RegoleSalvataggio regole = m_fonteRegole ? m_fonteRegole() : m_regole;
    regole.TitolarioVisibile = m_titolarioVisibile;
    // The bound itself is allowed: 32767 characters pass, 32768 are refused. The text is left
    // whole, so the user can shorten it himself.
    if (testoCasella(CasellaOggetto).size() > kLunghezzaMassimaOggetto) {
        dlg::MsgBox(LeggiStringaLingua(QStringLiteral("AG16")) + QLatin1Char(' ') +
                        LeggiStringaLingua(QStringLiteral("PE13")) + QLatin1Char('\r') +
                        LeggiStringaLingua(QStringLiteral("AG17")) + QLatin1Char(' ') +
                        QString::number(kLunghezzaMassimaOggetto) + QLatin1Char(' ') +
                        LeggiStringaLingua(QStringLiteral("AG18")),
                    dlg::OKOnly | dlg::Exclamation, LeggiStringaLingua(QStringLiteral("0014")));
        spostaFocus(CampoProtocollo::Oggetto);
        *cancel = true;
        return;
    }
    const RifiutoProtocollo rifiuto = ControllaCampiObbligatori(bozza(), regole);
    if (rifiuto.rifiutato()) {
        dlg::MsgBox(LeggiStringaLingua(rifiuto.chiave), dlg::OKOnly | dlg::Exclamation,
                    LeggiStringaLingua(QStringLiteral("0014")));
        spostaFocus(rifiuto.campo);
        *cancel = true;
        return;
    }
    const int stato = m_bar->State();
    if (stato == vlt::rekalon::Inserimento) {
        if (!m_duplicatoVerificato && !testoCasella(CasellaIDContatto).isEmpty() &&
            !cmbTipiDocumento->currentText().isEmpty() && !testoCasella(CasellaOggetto).isEmpty() &&
            !testoCasella(CasellaEntrataUscita).isEmpty()) {
            bool letto = false;
            // Within the save's bound; no turn is held while the dialog shows.
            const int esistente = [&] {
                const BusyCursor busy;
                return ProtocolloEsistente(
                    m_conn, testoCasella(CasellaIDContatto), cmbTipiDocumento->currentText(),
                    testoCasella(CasellaOggetto), testoCasella(CasellaEntrataUscita),
                    testoCasella(CasellaDataDocumento), &letto,
                    m_bar ? m_bar->SaveWaitMs() : vlt::db::QueuedWriteTransaction::kDefaultMaxWaitMs);
            }();
            // A search that could not read stops the save: its box was the one message.
            if (!letto) {
                *cancel = true;
                return;
            }
            // Noted before the dialog opens. If the user goes on and a later check refuses the
            // save, the next attempt does not ask him about the same duplicate again; preparaNuovo
            // resets it for the next entry.
            m_duplicatoVerificato = true;
            if (esistente != 0 && m_dialogoDuplicato && !m_dialogoDuplicato(esistente)) {
                // The user chose the stored entry: drop this one and show it.
                *cancel = true;
                Stato().CartellaTemp.clear();
                // The insert has to be given up before the move, so the bar is out of it when it
                // shows the stored entry. The cancel raises BarraNavigazioneRecord_AfterAnnulla,
                // which resets the panel.
                m_bar->Annulla();
                m_bar->MoveTo(QString::number(esistente));
                return;
            }
        }
        m_duplicatoVerificato = true;
        // The classified number is filled by the save from the number it
        // gives, and shown after it from what is read here.
        const auto *collocazione = qobject_cast<QLineEdit *>(m_caselle.value(CasellaCollocazione));
        if (!leggiTitolarioDaSalvare(collocazione && !collocazione->isReadOnly())) {
            *cancel = true;
            return;
        }
        // Key, number and the order of the dates are the save's, under the lock.
        impostaCasella(CasellaDataOraReali,
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    } else if (stato == vlt::rekalon::Modifica) {
        bool nonSequenziale = false, occupato = false;
        QString errore;
        // The checks' reads wait within the save's bound, as the save itself
        // does: another program holding the file must not turn them into
        // error boxes, nor a failed read into a stored value.
        const bool letto = [&] {
            const BusyCursor busy;
            return LeggiEntroIlLimite(
                m_conn, m_bar ? m_bar->SaveWaitMs() : vlt::db::QueuedWriteTransaction::kDefaultMaxWaitMs,
                [&] { return LeggiDataProtocolloNonSequenziale(m_conn, &nonSequenziale, &errore); },
                &occupato);
        }();
        if (!letto) {
            if (occupato)
                MostraAvviso(QStringLiteral("DB07"));
            else
                MostraErrore(QStringLiteral("LeggiDataProtocolloNonSequenziale "), m_conn.lastNativeError(),
                             errore);
            *cancel = true;
            return;
        }
        const auto *collocazione = qobject_cast<QLineEdit *>(m_caselle.value(CasellaCollocazione));
        if (!leggiTitolarioDaSalvare(collocazione && !collocazione->isReadOnly())) {
            *cancel = true;
            return;
        }
        mostraNumeroTitolario();
        // The bounds are those noted when the edit began, while the option was read again just
        // above. The original date goes along too, so the check can tell a changed date from an
        // untouched one.
        const RifiutoData ordine =
            ControllaDataProtocolloModificato(testoCasella(CasellaDataProtocollo), m_precedente, m_successivo,
                                              m_dataInModifica, nonSequenziale);
        if (ordine.rifiutato()) {
            dlg::MsgBox(ordine.testo, dlg::OKOnly | dlg::Exclamation, ordine.titolo);
            *cancel = true;
            return;
        }
    }
    // The documents move after the commit; a changed entry's folder already
    // holding files, in sub-folders too, is refused now, before anything is
    // written (a new entry's key is known only once it is stored).
    const QString chiave = testoCasella(CasellaIDProtocollo).trimmed();
    if (stato == vlt::rekalon::Modifica && fraDocumenti->NumeroVoci() > 0 &&
        testoCasella(CasellaFileAssociato).trimmed().isEmpty()) {
        // The folder is named by the entry's key alone, so entry 58 belongs in the folder 58 below
        // the documents folder. The path is built here only to be shown in the message.
        const QDir destinazione(Stato().CartellaDocumenti + QLatin1Char('/') + chiave);
        if (!ChiaveCartellaValida(chiave) || CartellaProtocolloOccupata(chiave)) {
            QString t = LeggiStringaLingua(QStringLiteral("1403")) + QStringLiteral("\r\n") +
                        LeggiStringaLingua(QStringLiteral("1404")) + QStringLiteral("\r\n") +
                        LeggiStringaLingua(QStringLiteral("1405")) + QStringLiteral("\r\n") +
                        LeggiStringaLingua(QStringLiteral("1406"));
            t.replace(QStringLiteral("[C]"), destinazione.path());
            // The classified number may already have changed what the box shows. As the save ends
            // here, the old number comes back before the message appears.
            ritiraAnteprimaNumero();
            dlg::MsgBox(t, dlg::OKOnly | dlg::Critical, LeggiStringaLingua(QStringLiteral("0014")));
            *cancel = true;
            return;
        }
    }
    // Taken as the last step, after every check and after the address was trimmed, so the log
    // describes the values that are really about to be written.
    if (stato == vlt::rekalon::Modifica)
        m_valoriModifica = valoriMostrati();
}

// The entry as the window shows it, in the log's terms.
ValoriProtocollo PannelloProtocollo::valoriMostrati() const {
    ValoriProtocollo v;
    v.IDProtocollo = testoCasella(CasellaIDProtocollo).trimmed().toInt();
    v.NumProtocollo = testoCasella(CasellaNumProtocollo);
    v.DataProtocollo = testoCasella(CasellaDataProtocollo);
    v.EntrataUscita = testoCasella(CasellaEntrataUscita);
    v.DataDocumento = testoCasella(CasellaDataDocumento);
    v.Oggetto = testoCasella(CasellaOggetto);
    v.Note = testoCasella(CasellaNote);
    v.MittenteDestinatario = testoCasella(CasellaMittenteDestinatario);
    v.Indirizzo = testoCasella(CasellaIndirizzo);
    v.Comune = testoCasella(CasellaComune);
    v.CAP = testoCasella(CasellaCAP);
    v.Provincia = testoCasella(CasellaProvincia);
    v.Frazione = testoCasella(CasellaFrazione);
    v.Nazione = testoCasella(CasellaNazione);
    v.Email = testoCasella(CasellaEmail);
    v.NumProtocolloSecondario = testoCasella(CasellaNumProtocolloSecondario);
    v.NoteAnnullamento = testoCasella(CasellaNoteAnnullamento);
    v.IDTitolo = testoCasella(CasellaIDTitolo);
    v.IDClasse = testoCasella(CasellaIDClasse);
    v.IDSottoClasse = testoCasella(CasellaIDSottoClasse);
    v.Collocazione = testoCasella(CasellaCollocazione);
    v.TipoCorrispondenza = cmbTipoCorrispondenza->currentText();
    v.TipoDocumento = cmbTipiDocumento->currentText();
    v.Settore = cmbSettori->currentText();
    // The title is in the hidden-combo case kept in a box of its own; otherwise it is the combo's
    // text. Both snapshots of an edit go through here, so they compare like with like.
    v.Pratica = m_praticaConRicerca ? testoCasella(CasellaTitoloPratica) : cmbPratica->currentText();
    return v;
}

// Reads what the save needs from the filing scheme into m_titolarioDaSalvare, waiting no longer
// than a save would. On failure the member is emptied and one message is shown: the database was
// busy, a chosen level no longer exists, or the read itself failed.
bool PannelloProtocollo::leggiTitolarioDaSalvare(bool conClassificazione) {
    GuastoDB g;
    bool occupato = false;
    const bool letto = [&] {
        const BusyCursor busy;
        return LeggiEntroIlLimite(
            m_conn, m_bar ? m_bar->SaveWaitMs() : vlt::db::QueuedWriteTransaction::kDefaultMaxWaitMs,
            [&] {
                return LeggiTitolarioDaSalvare(
                    m_conn, testoCasella(CasellaIDTitolo), testoCasella(CasellaIDClasse),
                    testoCasella(CasellaIDSottoClasse), conClassificazione, &m_titolarioDaSalvare, &g);
            },
            &occupato);
    }();
    if (letto)
        return true;
    m_titolarioDaSalvare = {};
    dlg::ParentWindowScope finestra(window());
    if (occupato) {
        MostraAvviso(QStringLiteral("DB07"));
        return false;
    }
    // A level another program deleted meanwhile is refused by its box's
    // name, as the save itself would under its turn.
    QList<vlt::db::ReferencedRow> livelli;
    QStringList colonne;
    // Empty levels are left out of both lists in step, so the same index fits both. With a title
    // and a class chosen and the answers true and false, the first false is at 1 and the message
    // names IDClasse.
    for (const auto &[casella, tabella, colonna] :
         {std::tuple{CasellaIDTitolo, "Titoli", "IDTitolo"},
          std::tuple{CasellaIDClasse, "Classi", "IDClasse"},
          std::tuple{CasellaIDSottoClasse, "SottoClassi", "IDSottoClasse"}})
        if (const QString id = testoCasella(casella).trimmed(); !id.isEmpty()) {
            livelli.append({QLatin1String(tabella), QLatin1String(colonna), id.toLongLong()});
            colonne << QLatin1String(colonna);
        }
    QList<bool> presenti;
    const auto motore = m_bar ? m_bar->FonteDati() : nullptr;
    if (motore && !livelli.isEmpty() && vlt::db::referencedRowsExist(m_conn, livelli, &presenti) &&
        presenti.contains(false)) {
        MostraAvviso(
            QStringLiteral("CZ04"),
            LeggiStringaLingua(QStringLiteral("AG43")) + QLatin1Char('\n') +
                LeggiStringaLingua(QStringLiteral("CZ04"))
                    .replace(QLatin1String("[F]"), motore->captionOf(colonne.at(presenti.indexOf(false)))));
        return false;
    }
    MostraErrore(QStringLiteral("ComponiNumeroTitolario "), m_conn, g.numero, g.descrizione);
    return false;
}

// The bar's row writer for inserts and updates. It gathers all it needs from the window and the
// run state, lets RegistraProtocollo do the work, and keeps the number and key it gives for
// BarraNavigazioneRecord_AfterInsert. On failure it shows the reason and returns an outcome that
// is not successful.
vlt::rekalon::WriteOutcome PannelloProtocollo::salvaProtocollo(vlt::db::Connection &c,
                                                               const vlt::rekalon::SaveContext &ctx) {
    VoceProtocollo voce;
    // A new entry is passed with key 0. The key in its box is a preview, and another program may
    // have used it meanwhile.
    voce.IDProtocollo = ctx.inserting ? 0 : ctx.key.toInt();
    voce.IDUtente = Stato().IDUtenteCorrente;
    voce.valori = ctx.values;
    // Taken now: nothing of the window or the run state is read under the lock.
    voce.scritture.destinatari = CopiaDestinatari(Stato().DestinatariProtocollo.get());
    voce.scritture.protocollo = {0, testoCasella(CasellaDataProtocollo), testoCasella(CasellaNumProtocollo),
                                 testoCasella(CasellaEntrataUscita)};
    voce.modelloTitolario = m_titolarioDaSalvare.modello;
    if (ctx.inserting) {
        // Only a new entry notifies users and passes the names of its documents. The collection is
        // counted from 1, unlike the Qt lists around it.
        voce.scritture.IDUtenteSegnalante = Stato().IDUtenteCorrente;
        if (auto utenti = Stato().UtentiDaSegnalare)
            for (int i = 1; i <= utenti->Count(); ++i)
                if (const auto u = utenti->Item(i))
                    voce.scritture.utentiDaSegnalare.append({u->IDUtente, u->DataAvviso});
        voce.documenti = fraDocumenti->NomiElencati();
    } else {
        voce.perLog = m_valoriModifica;
        voce.perLogIniziale = m_valoriInizioModifica;
        voce.mostrati = ctx.shown;
        voce.memorizzati = ctx.before;
    }
    // The words of a refusal name the fields as the bar's boxes show them.
    if (const auto motore = m_bar ? m_bar->FonteDati() : nullptr) {
        voce.testoConflitto = [motore](const QStringList &colonne, const QVariantMap &ora) {
            return motore->conflictMessage(colonne, ora);
        };
        voce.didascalia = [motore](const QString &colonna) { return motore->captionOf(colonna); };
    }
    // Cleared before the attempt. Otherwise a number left from an earlier save could be taken by
    // AfterInsert for the one of this entry.
    m_numeroAssegnato = 0;
    m_chiaveAssegnata = 0;
    const EsitoRegistrazione e = [&] {
        const BusyCursor busy;
        return RegistraProtocollo(c, voce, m_bar ? m_bar->SaveWaitMs() : 30000);
    }();
    if (!e.ok) {
        dlg::ParentWindowScope finestra(window());
        MostraEsitoRegistrazione(e);
        if (!e.rifiuto.isEmpty() && ctx.inserting)
            m_caselle.value(CasellaDataProtocollo)->setFocus();
        vlt::rekalon::WriteOutcome o;
        // Tells the bar that the row no longer exists, so it can treat this differently from a
        // refusal the user can correct.
        o.gone = e.assente;
        return o;
    }
    m_numeroAssegnato = e.NumProtocollo;
    m_chiaveAssegnata = e.IDProtocollo;
    m_valoriModifica = {};
    return {true, e.IDProtocollo};
}

// Deletes an entry together with the documents still waiting for it. Whether any wait is found out
// first, and their folder is passed on to the deletion. The answer separates a deleted entry, one
// that was already gone, and one that is kept.
vlt::rekalon::DeleteOutcome PannelloProtocollo::eliminaProtocollo(vlt::db::Connection &c, int IDProtocollo) {
    const bool inAttesa = HasPendingDocuments(m_radicePreparazione, c.fileName(), IDProtocollo);
    const QString attesa =
        inAttesa ? PendingFolder(m_radicePreparazione, c.fileName(), IDProtocollo) : QString();
    const EsitoEliminazione e = [&] {
        const BusyCursor busy;
        return EliminaProtocollo(c, IDProtocollo, m_bar ? m_bar->SaveWaitMs() : 30000, attesa,
                                 Stato().IDUtenteCorrente);
    }();
    // The waiting documents go only once the row is really deleted. If the deletion is refused,
    // they must still be there to be offered again.
    if (e.ok && inAttesa)
        removeForGood(attesa);
    dlg::ParentWindowScope finestra(window());
    MostraEsitoEliminazione(e);
    if (e.ok)
        return vlt::rekalon::DeleteOutcome::Deleted;
    return e.assente ? vlt::rekalon::DeleteOutcome::Gone : vlt::rekalon::DeleteOutcome::Kept;
}

// A number shown before the save was a preview: a save that did not happen
// gave no number, so the box shows again what it showed before.
void PannelloProtocollo::ritiraAnteprimaNumero() {
    // The flag makes the call repeatable. Without a preview pending nothing is written, so a
    // second call cannot put an outdated number into the box.
    if (!m_anteprimaNumero)
        return;
    m_anteprimaNumero = false;
    impostaCasella(CasellaNumProtocollo, m_numeroPrimaDellAnteprima);
}

// Completes an insert once the row is stored. The real number and key go into the boxes first,
// because everything after them uses the key. If the preview was 58 and the save gave 59, the
// documents must go into folder 59.
void PannelloProtocollo::BarraNavigazioneRecord_AfterInsert() {
    if (!attivo())
        return;
    m_anteprimaNumero = false;
    // The number given under the lock replaces the preview.
    if (m_numeroAssegnato > 0)
        impostaCasella(CasellaNumProtocollo, QString::number(m_numeroAssegnato));
    // The key taken under the lock replaces the one shown while typing.
    if (m_chiaveAssegnata > 0)
        impostaCasella(CasellaIDProtocollo, QString::number(m_chiaveAssegnata));
    mostraNumeroTitolario();
    // Has to run while CartellaTemp is still set, since it forgets the notes of the staged writes
    // only in that case.
    lasciaFileInPreparazione();
    const QString staged = Stato().CartellaLavoroProtocollo;
    const QString chiave = testoCasella(CasellaIDProtocollo).trimmed();
    // What an earlier entry of this key left goes aside before anything of
    // this one arrives: the new entry lists only its own documents.
    const bool cartellaLibera = liberaCartellaProtocollo(chiave);
    if (fraDocumenti->NumeroVoci() > 0)
        spostaDocumentiRegistrati(chiave, cartellaLibera);
    // The record of where moved files came from is dropped only once the working folder no longer
    // exists. As long as something remains there, it is needed to put those files back.
    if (!rawExists(staged))
        DimenticaSpostamenti(staged);
    modalitaBrowse();
    Stato().CartellaTemp.clear();
    if (Stato().DestinatariProtocollo)
        Stato().DestinatariProtocollo->RemoveAll();
    if (Stato().UtentiDaSegnalare)
        Stato().UtentiDaSegnalare->RemoveAll();
    m_fonteClonata = 0;
    m_praticheCreate.clear();
    // Sent last, when the panel is back in browse mode and the documents have been dealt with, so
    // a listener that reads the entry again finds it complete.
    emit RegistroDaAggiornare(chiave.toInt());
}

// Completes a changed entry. The arrivals are confirmed first, so they now belong to it, and
// documents staged for an entry that had no folder are moved next. The bar's lists are read again
// before the panel returns to browsing.
void PannelloProtocollo::BarraNavigazioneRecord_AfterUpdate() {
    if (!attivo())
        return;
    m_numeroBloccato = false;
    const QString chiave = testoCasella(CasellaIDProtocollo).trimmed();
    fraDocumenti->ConfermaArrivi();
    lasciaFileInPreparazione();
    // Stays empty when the edit worked in the entry's own folder. The working folder in the run
    // state may then be left from another edit and must not be used.
    const QString staged = Stato().CartellaTemp.isEmpty() ? QString() : Stato().CartellaLavoroProtocollo;
    if (fraDocumenti->NumeroVoci() > 0 && testoCasella(CasellaFileAssociato).trimmed().isEmpty() &&
        !staged.isEmpty())
        spostaDocumentiRegistrati(chiave);
    if (!staged.isEmpty() && !rawExists(staged))
        DimenticaSpostamenti(staged);
    if (m_bar)
        m_bar->UpdateCombo();
    modalitaBrowse();
    m_praticheCreate.clear();
    if (Stato().DestinatariProtocollo)
        Stato().DestinatariProtocollo->RemoveAll();
    // The first place is for a new entry and the second for a changed one, hence the 0.
    // AfterInsert sends its key in the first place.
    emit RegistroDaAggiornare(0, chiave.toInt());
}

// The lasting staging folder is preferred. The temporary one serves only when no such folder is
// given, so that files can still be added to the entry.
QString PannelloProtocollo::cartellaPreparazione() const {
    const QString s = StagingFolder(m_radicePreparazione);
    return s.isEmpty() ? TempDirectory() : s;
}

// Makes room for the documents of a new entry. True means the folder's place is free, either
// because nothing lay there or because it was moved aside; the user is told in the second case.
// False means the old folder could not be moved and still blocks the place.
bool PannelloProtocollo::liberaCartellaProtocollo(const QString &chiave) {
    const CartellaRimasta r = SpostaCartellaRimasta(chiave);
    if (r.da.isEmpty())
        return true;
    avvisaCartellaRimasta(r);
    return !r.bloccata;
}

void PannelloProtocollo::avvisaCartellaRimasta(const CartellaRimasta &r) {
    dlg::ParentWindowScope finestra(window());
    QString t = LeggiStringaLingua(r.bloccata ? QStringLiteral("DR02") : QStringLiteral("DR01"));
    t.replace(QStringLiteral("[C]"), QDir::toNativeSeparators(r.da))
        .replace(QStringLiteral("[D]"), QDir::toNativeSeparators(r.a));
    dlg::MsgBox(t, dlg::OKOnly | (r.bloccata ? dlg::Critical : dlg::Information),
                LeggiStringaLingua(QStringLiteral("0014")), r.motivo);
}

// Brings the staged documents of a stored entry to its folder in two steps: they are parked under
// its key, then delivered. If parking fails, the older direct move is tried, and if that fails too
// the message says they were not set aside. With consegna false they stay parked, because the
// place is blocked.
void PannelloProtocollo::spostaDocumentiRegistrati(const QString &chiave, bool consegna) {
    const int id = chiave.toInt();
    // Kept aside under the entry's key first: what does not arrive now is
    // offered again later, also after a crash.
    if (!ParkStagedDocuments(m_radicePreparazione, Stato().CartellaLavoroProtocollo, m_conn.fileName(), id)) {
        if (SalvaCartellaLavoroProtocollo(chiave))
            memorizzaFileAssociato(id);
        else
            avvisaDocumentiNonSpostati(chiave, QString(), false);
        return;
    }
    if (consegna)
        consegnaDocumenti(id, true);
    else
        m_attesaAppenaSegnalata = id; // told already; they wait to be offered again
}

// Delivers the documents parked for one entry and then notes in the row that they have arrived. A
// folder found in the way and moved aside is told even if the delivery then fails. The result is
// false as long as documents are still waiting.
bool PannelloProtocollo::consegnaDocumenti(int IDProtocollo, bool avvisa) {
    QString errore;
    QString spostata;
    const bool consegnati = DeliverPendingDocuments(m_radicePreparazione, m_conn.fileName(), IDProtocollo,
                                                    Stato().CartellaDocumenti, &errore, &spostata);
    if (!spostata.isEmpty())
        avvisaCartellaRimasta({Stato().CartellaDocumenti + QLatin1Char('/') + QString::number(IDProtocollo),
                               spostata,
                               false,
                               {}});
    if (consegnati) {
        memorizzaFileAssociato(IDProtocollo);
        return true;
    }
    // Keeps offriDocumentiInAttesa from asking about these documents the next time the entry is
    // shown, as the user has only just heard of them.
    m_attesaAppenaSegnalata = IDProtocollo;
    if (avvisa)
        avvisaDocumentiNonSpostati(QString::number(IDProtocollo), errore);
    return false;
}

// Notes in the row that the entry has its folder. The box follows only if the write succeeded and
// the same entry is still shown, because OffriTuttiIDocumentiInAttesa calls this for entries that
// are not on screen.
void PannelloProtocollo::memorizzaFileAssociato(int IDProtocollo) {
    const QString chiave = QString::number(IDProtocollo);
    // Through the queued writer: FileAssociato says the documents have arrived.
    if (UpdateField(m_conn, kTabella, QStringLiteral("FileAssociato"), chiave,
                    QStringLiteral("IDProtocollo = ?"), {IDProtocollo}) &&
        testoCasella(CasellaIDProtocollo).trimmed() == chiave)
        impostaCasella(CasellaFileAssociato, chiave);
}

void PannelloProtocollo::avvisaDocumentiNonSpostati(const QString &chiave, const QString &errore,
                                                    bool messiDaParte) {
    dlg::ParentWindowScope finestra(window());
    // Offered again only when they were kept aside under the entry's key.
    QString t = LeggiStringaLingua(QStringLiteral("PE31")) + QStringLiteral("\r\n") +
                LeggiStringaLingua(messiDaParte ? QStringLiteral("PE32") : QStringLiteral("PE37"));
    t.replace(QStringLiteral("[C]"), Stato().CartellaDocumenti + QLatin1Char('/') + chiave);
    dlg::MsgBox(t, dlg::OKOnly | dlg::Critical, LeggiStringaLingua(QStringLiteral("0014")), errore);
}

// Asks whether the documents parked for the shown entry should be delivered now. The cheap tests
// come first, and the disk is looked at only for a stored entry without a folder. The note of a
// recent message is used up by one showing, whichever entry it named.
void PannelloProtocollo::offriDocumentiInAttesa(int IDProtocollo) {
    // At the register's opening the question for every entry comes first.
    if (m_offertaGeneraleAttesa || IDProtocollo <= 0 ||
        !testoCasella(CasellaFileAssociato).trimmed().isEmpty() ||
        !HasPendingDocuments(m_radicePreparazione, m_conn.fileName(), IDProtocollo))
        return;
    // Told a moment ago by the save itself.
    if (std::exchange(m_attesaAppenaSegnalata, 0) == IDProtocollo)
        return;
    dlg::ParentWindowScope finestra(window());
    if (dlg::MsgBox(LeggiStringaLingua(QStringLiteral("PE33")), dlg::YesNo | dlg::Question,
                    LeggiStringaLingua(QStringLiteral("0014"))) != dlg::Yes)
        return;
    if (consegnaDocumenti(IDProtocollo, true))
        mostraFile();
    // The attempt above may have set the note again when it failed. It is cleared, because here
    // the user asked for the delivery himself, and the question should come back the next time he
    // opens the entry.
    m_attesaAppenaSegnalata = 0;
}

// Runs once the register is open. It first repairs what an interrupted program left behind, files
// and then writes, and after that offers the documents still parked. From here on single entries
// may ask for themselves, whatever the user answers.
void PannelloProtocollo::OffriTuttiIDocumentiInAttesa() {
    m_offertaGeneraleAttesa = false;
    // What a program that ended in the middle of an edit had moved in.
    QList<QStringList> scritture;
    const QList<FileRimesso> rimessi = RimettiSpostamentiDiProgrammiFiniti(m_radicePreparazione, &scritture);
    ritiraScrittureDiProgrammiFiniti(scritture);
    if (!rimessi.isEmpty()) {
        dlg::ParentWindowScope finestra(window());
        MostraFileRimessi(LeggiStringaLingua(QStringLiteral("FY02")), rimessi);
    }
    const QList<int> chiavi = PendingEntries(m_radicePreparazione, m_conn.fileName());
    if (chiavi.isEmpty())
        return;
    dlg::ParentWindowScope finestra(window());
    const QString domanda = chiavi.size() == 1
                                ? LeggiStringaLingua(QStringLiteral("PE35"))
                                : LeggiStringaLingua(QStringLiteral("PE34"))
                                      .replace(QStringLiteral("[N]"), QString::number(chiavi.size()));
    if (dlg::MsgBox(domanda, dlg::YesNo | dlg::Question, LeggiStringaLingua(QStringLiteral("0014"))) !=
        dlg::Yes)
        return;
    QStringList rimasti;
    QString errore;
    for (int id : chiavi) {
        QString e;
        QString spostata;
        const bool consegnati = DeliverPendingDocuments(m_radicePreparazione, m_conn.fileName(), id,
                                                        Stato().CartellaDocumenti, &e, &spostata);
        if (!spostata.isEmpty())
            avvisaCartellaRimasta(
                {Stato().CartellaDocumenti + QLatin1Char('/') + QString::number(id), spostata, false, {}});
        // One failure does not stop the others. The keys and reasons are collected, and a single
        // message after the loop names all the entries whose documents still wait.
        if (!consegnati) {
            rimasti << QString::number(id);
            errore += e + QLatin1Char('\n');
            continue;
        }
        memorizzaFileAssociato(id);
    }
    // The entry on screen may be one of them.
    mostraFile();
    if (!rimasti.isEmpty())
        avvisaDocumentiNonSpostati(rimasti.join(QStringLiteral(", ")), errore.trimmed());
}

// --- delete ---

void PannelloProtocollo::BarraNavigazioneRecord_BeforeDelConfirm(bool *cancel) {
    // Decides whether the shown entry may go before the bar asks for its own confirmation. Both
    // facts are read in one bounded wait, and notifications are looked up only for an entry that
    // can be deleted at all. Leaving the flag alone lets the deletion go on.
    if (!attivo())
        return;
    dlg::ParentWindowScope finestra(window());
    const int id = testoCasella(CasellaIDProtocollo).trimmed().toInt();
    // Read within the deletion's bound: a database another program holds is
    // waited for, and a read that fails is told once, never read as a refusal.
    bool eliminabile = false, notifiche = false, occupato = false;
    GuastoDB g;
    const bool letto = [&] {
        const BusyCursor busy;
        return LeggiEntroIlLimite(
            m_conn, m_bar ? m_bar->SaveWaitMs() : vlt::db::QueuedWriteTransaction::kDefaultMaxWaitMs,
            [&] {
                return LeggiProtocolloEliminabile(m_conn, id, testoCasella(CasellaDataProtocollo),
                                                  &eliminabile, &g) &&
                       (!eliminabile || LeggiProtocolloHaNotifiche(m_conn, id, &notifiche, &g));
            },
            &occupato);
    }();
    if (!letto) {
        *cancel = true;
        // A delete that gives up says the entry was not deleted.
        if (occupato)
            MostraAvviso(QStringLiteral("CZ07"));
        else
            MostraErrore(QStringLiteral("UltimoProtocolloDellAnno "), m_conn, g.numero, g.descrizione);
        return;
    }
    if (!eliminabile) {
        *cancel = true;
        dlg::MsgBox(LeggiStringaLingua(QStringLiteral("1353")) + QStringLiteral("\r\n") +
                        LeggiStringaLingua(QStringLiteral("1354")),
                    dlg::OKOnly | dlg::Exclamation, LeggiStringaLingua(QStringLiteral("0014")));
        return;
    }
    // Reached only for a deletable entry. Notifications do not forbid the deletion, but the user
    // must agree to it, and any answer other than yes stops it.
    if (notifiche &&
        dlg::MsgBox(LeggiStringaLingua(QStringLiteral("1356")) + QStringLiteral("\r\n") +
                        LeggiStringaLingua(QStringLiteral("1357")),
                    dlg::YesNo | dlg::Exclamation, LeggiStringaLingua(QStringLiteral("0014"))) != dlg::Yes) {
        *cancel = true;
        return;
    }
}

// By now the boxes may show another entry or none. The delete command goes off first and comes
// back only if the entry now shown can itself be deleted and the user has the right.
void PannelloProtocollo::BarraNavigazioneRecord_AfterDelete() {
    if (!attivo())
        return;
    emit RegistroDaAggiornare();
    m_bar->setEliminaEnabled(false);
    const int id = testoCasella(CasellaIDProtocollo).trimmed().toInt();
    if (id > 0 && ProtocolloEliminabile(m_conn, id, testoCasella(CasellaDataProtocollo)))
        m_bar->setEliminaEnabled(!Stato().PermessiUtente.EliminaDisabilitato);
    txtProtTitolario->setVisible(!txtProtTitolario->text().isEmpty());
}

// --- annulling ---

void PannelloProtocollo::chkAnnullato_Click() {
    // Lets the tick through only for a user who is typing. Unticking asks nothing.
    if (!chkAnnullato->isEnabled() || !InModifica() || !chkAnnullato->isChecked())
        return;
    dlg::ParentWindowScope finestra(window());
    if (dlg::MsgBox(LeggiStringaLingua(QStringLiteral("1411")) + QStringLiteral("\r\n") +
                        LeggiStringaLingua(QStringLiteral("1412")),
                    dlg::YesNo | dlg::Exclamation,
                    LeggiStringaLingua(QStringLiteral("0014")).toUpper()) != dlg::Yes) {
        chkAnnullato->setChecked(false);
        return;
    }
    const QString motivo =
        m_dialogoAnnullamento
            ? m_dialogoAnnullamento(testoCasella(CasellaIDProtocollo).trimmed().toInt()).trimmed()
            : QString();
    // An annulment needs a reason. A dialog closed without one, or a reason made of blanks only,
    // takes the tick away again and leaves the note untouched.
    if (motivo.isEmpty()) {
        chkAnnullato->setChecked(false);
        return;
    }
    // Nothing is stored here: the note and the tick are bound fields and reach the row with the
    // save. Cancelling the edit therefore drops the annulment as well. The note is locked next, so
    // its reason, date and user stay as composed.
    impostaCasella(CasellaNoteAnnullamento,
                   NotaAnnullamento(motivo, QDate::currentDate(), Stato().UserIDCorrente));
    if (auto *t = qobject_cast<QPlainTextEdit *>(m_caselle.value(CasellaNoteAnnullamento)))
        t->setReadOnly(true);
    m_caselle.value(CasellaNoteAnnullamento)->show();
    chkAnnullato->hide();
    lblAnnullato->show();
}

// A case the user may not see has no title in box 66: nothing to show or
// jump to, while box 65 keeps its key.
QString PannelloProtocollo::PraticaMostrata() const {
    // isHidden tells whether the combo itself was hidden. isVisible would also be false while the
    // whole window is not on screen, and the wrong field would then be read.
    if (cmbPratica->isHidden())
        return testoCasella(CasellaTitoloPratica).isEmpty() ? QString() : testoCasella(CasellaIDPratica);
    return cmbPratica->currentText();
}

QString PannelloProtocollo::NumeroPraticaMostrata() const {
    if (cmbPratica->isHidden())
        return testoCasella(CasellaTitoloPratica).isEmpty() ? QString() : testoCasella(CasellaIDPratica);
    // With the combo the number has to be taken out of the item's text, since title and key are
    // shown together. The branch above has the key in a box of its own.
    return NumeroPraticaDaTesto(cmbPratica->currentText());
}

void PannelloProtocollo::FuocoSuPratica() {
    // Does nothing when the case is shown by the other field, so callers need not ask first.
    if (!cmbPratica->isHidden())
        cmbPratica->setFocus();
}

QString PannelloProtocollo::NumeroMostrato() const {
    // Gives the number as the user sees it: the classified one if its box is in use, otherwise the
    // plain one. The same choice is made in BarraNavigazioneRecord_AfterCurrent, which shows one
    // box and hides the other.
    return txtProtTitolario->isHidden() ? testoCasella(CasellaNumProtocollo) : txtProtTitolario->text();
}

bool PannelloProtocollo::PubblicatoSuAlbo() const {
    return chkPubblicato->isChecked();
}
