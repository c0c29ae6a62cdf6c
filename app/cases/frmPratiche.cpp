/*
 * Runs the cases section: filter and case list above, the record panel, its linked register
 * entries and the contact card below. A filter change goes through applica to VisualizzaPratiche,
 * which fills the list and moves the record bar to its first case; the panel then emits
 * PraticaMostrata, and entries and card follow. m_sospeso holds back filter signals while code
 * fills the boxes. While a case is typed the filter is hidden, and jumps and reloads check
 * InModifica first. Prints, contact searches and moves to the register or the contact section also
 * start here.
 */
#include "app/cases/frmPratiche.h"
#include "app/common/FormLayer.h"
#include "app/common/ListaEBarra.h"
#include "app/mail/InvioEmail.h"
#include "app/scanning/frmVBScan.h"
#include "core/notifications/NotificheUtenti.h"

#include "app/cases/DialoghiPratica.h"
#include "app/cases/PannelloPratica.h"
#include "app/cases/ReportPratica.h"
#include "app/cases/frmOpzioniStampaPratica.h"
#include "app/common/ControlRoutines.h"
#include "app/common/DatePopup.h"
#include "app/common/FinestraModale.h"
#include "app/common/FinestreCondivise.h"
#include "app/common/InvioComeTab.h"
#include "app/common/PannelloDocumenti.h"
#include "app/common/Suggerimenti.h"
#include "app/common/frmDettagliTrattativa.h"
#include "app/print/StampantePredefinita.h"
#include "app/print/frmStampaReport.h"
#include "controls/list-view/ListRowsModel.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/cases/ContattoPratica.h"
#include "core/cases/Pratiche.h"
#include "core/cases/StampePratica.h"
#include "core/database/DataAccess.h"
#include "core/notifications/ImpostazioniUtente.h"
#include "core/options/OpzioniInstallazione.h"
#include "core/options/OpzioniUtente.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/ModelliProtocollo.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "core/text/TextRoutines.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"
#include "platform/shell/Shell.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace vlt;

frmPratiche::frmPratiche(OspiteSezioni &principale)
    : FinestraSezione(kSezionePratiche), m_principale(principale), m_conn(principale.connessione()) {
    costruisci();
}

// Defined in this file, where StampantePredefinita is a complete type, as deleting what
// m_stampanti holds requires.
frmPratiche::~frmPratiche() = default;

// The order of the steps counts. The controls must exist before their events are connected, and
// the events before CollegaBarra, because binding the bar shows a first case and its signals are
// what fill the linked entries. Captions and permissions are set in between, on finished controls.
void frmPratiche::costruisci() {
    setObjectName(QStringLiteral("frmPratiche"));
    auto *pagina = new QVBoxLayout(this);
    fraNonAbilitato = vlt::form::make<QGroupBox>(this, QStringLiteral("fraNonAbilitato"));
    lblNonAbilitato = vlt::form::make<QLabel>(fraNonAbilitato, QStringLiteral("lblNonAbilitato"));
    (new QVBoxLayout(fraNonAbilitato))->addWidget(lblNonAbilitato);
    fraNonAbilitato->hide();
    pagina->addWidget(fraNonAbilitato, 0, Qt::AlignHCenter | Qt::AlignTop);

    pctSeparatorePratiche = vlt::form::make<QSplitter>(this, QStringLiteral("pctSeparatorePratiche"));
    pctSeparatorePratiche->setOrientation(Qt::Vertical);
    pctSeparatorePratiche->setChildrenCollapsible(false);
    pagina->addWidget(pctSeparatorePratiche, 1);
    costruisciFiltro();
    costruisciPannello();
    collegaBarraPratiche();
    impostaPannello();
    collegaEventi();

    // Load.
    CambiaLingua();
    // Kept with the user's other settings, as the notifications' separator.
    const QString sep = vlt::settings::GetSetting(kTitoloProgramma, QStringLiteral("Settings"),
                                                  QStringLiteral("TopSepPratiche"));
    // With no stored value the panes keep the split given by their stretch factors. The splitter's
    // state is binary, so it is stored as Base64 text and decoded here.
    if (!sep.isEmpty())
        pctSeparatorePratiche->restoreState(QByteArray::fromBase64(sep.toLatin1()));
    connect(pctSeparatorePratiche, &QSplitter::splitterMoved, this, [this] {
        vlt::settings::SaveSetting(kTitoloProgramma, QStringLiteral("Settings"),
                                   QStringLiteral("TopSepPratiche"),
                                   QString::fromLatin1(pctSeparatorePratiche->saveState().toBase64()));
    });
    // The filter starts thirty days back when the option is on: opened on 31/03 it reads 01/03.
    // setText does not raise editingFinished, so filling the box here does not run the list.
    if (m_principale.OpzioniInstallazione().VisualizzaUltimoMese)
        txtDataAperturaDa->setText(QDate::currentDate().addDays(-30).toString(QStringLiteral("dd/MM/yyyy")));
    ImpostaLimitazioniInBaseAPermessi();
    // Puts the card in its state without a contact first. If the bar then opens on a case,
    // PraticaMostrata fills the card with that case's contact.
    VisualizzaContattoPratica(QString());
    fraPratica->CollegaBarra();
    caricaSettoriFiltro();
    suggerimentoConsultazione();
    (new InvioComeTab(this))->Installa();
}

// The filter boxes above the case list, made in the order the focus goes
// through them.
void frmPratiche::costruisciFiltro() {
    using vlt::form::make;
    fraFiltroPratica = make<QGroupBox>(pctSeparatorePratiche, QStringLiteral("fraFiltroPratica"));
    txtIDPratica = make<QLineEdit>(fraFiltroPratica, QStringLiteral("txtIDPratica"));
    txtIDPratica->setMaximumWidth(90);
    txtPraticaTesto = make<QLineEdit>(fraFiltroPratica, QStringLiteral("txtPraticaTesto"));
    cmbFiltroPraticaSettore = make<QComboBox>(fraFiltroPratica, QStringLiteral("cmbFiltroPraticaSettore"));
    // A sector can be typed as well as picked. NoInsert keeps what is typed from being added to
    // the choices when Enter is pressed.
    cmbFiltroPraticaSettore->setEditable(true);
    cmbFiltroPraticaSettore->setInsertPolicy(QComboBox::NoInsert);
    txtDataAperturaDa = make<QLineEdit>(fraFiltroPratica, QStringLiteral("txtDataAperturaDa"));
    txtDataAperturaA = make<QLineEdit>(fraFiltroPratica, QStringLiteral("txtDataAperturaA"));
    for (QLineEdit *d : {txtDataAperturaDa, txtDataAperturaA})
        d->setMaximumWidth(100);
    lblContattoFiltro = make<QLabel>(fraFiltroPratica, QStringLiteral("lblContattoFiltro"));
    miravexContattiFiltro =
        make<miravex::Miravex8_ML>(fraFiltroPratica, QStringLiteral("miravexContattiFiltro"));
    miravexContattiFiltro->setConnection(m_conn);
    miravexContattiFiltro->Init_class(QStringLiteral("IDContatto, Contatto, Comune"),
                                      QStringLiteral("NomeCognomeContatti"), QStringLiteral("Contatto"));
    cmdCercaClienteFiltro = make<QToolButton>(fraFiltroPratica, QStringLiteral("cmdCercaClienteFiltro"));
    cmdCercaClienteFiltro->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
    // An icon theme may lack this icon, and the button would then be blank, so it gets a text
    // instead.
    if (cmdCercaClienteFiltro->icon().isNull())
        cmdCercaClienteFiltro->setText(QStringLiteral("…"));
    // A date picked runs the list on the dates alone, as typing them does.
    const auto perData = [this] {
        txtIDPratica->clear();
        applica();
    };
    cmdDataAperturaDa = DatePopup::forBox(txtDataAperturaDa, QStringLiteral("DataAperturaDa"), perData);
    cmdDataAperturaA = DatePopup::forBox(txtDataAperturaA, QStringLiteral("DataAperturaA"), perData);
    cmdVisualizzaPratiche = make<QPushButton>(fraFiltroPratica, QStringLiteral("cmdVisualizzaPratiche"));
    cmdResettaFiltroPratiche =
        make<QToolButton>(fraFiltroPratica, QStringLiteral("cmdResettaFiltroPratiche"));
    cmdResettaFiltroPratiche->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    disponiFiltro();
}

// Two rows of boxes over the list.
void frmPratiche::disponiFiltro() {
    // The labels are filed under their language key, and CambiaLingua gives them their text from
    // it. A key can serve one label here, since a second insert under the same key would replace
    // the first and leave it without a caption.
    auto etichetta = [this](const QString &chiave) {
        auto *l = new QLabel(fraFiltroPratica);
        m_etichette.insert(chiave, l);
        return l;
    };
    auto *righe = new QVBoxLayout(fraFiltroPratica);
    auto *r1 = new QHBoxLayout;
    r1->addWidget(etichetta(QStringLiteral("FR31")));
    r1->addWidget(txtIDPratica);
    r1->addWidget(etichetta(QStringLiteral("1523")));
    r1->addWidget(txtPraticaTesto, 2);
    r1->addWidget(etichetta(QStringLiteral("0633")));
    r1->addWidget(cmbFiltroPraticaSettore, 1);
    righe->addLayout(r1);
    auto *r2 = new QHBoxLayout;
    r2->addWidget(etichetta(QStringLiteral("FR32")));
    r2->addWidget(txtDataAperturaDa);
    r2->addWidget(cmdDataAperturaDa);
    r2->addWidget(etichetta(QStringLiteral("FR33")));
    r2->addWidget(txtDataAperturaA);
    r2->addWidget(cmdDataAperturaA);
    for (int i = 0; i < 3; ++i) {
        optApertaChiusa[i] =
            vlt::form::make<QRadioButton>(fraFiltroPratica, QStringLiteral("optApertaChiusa%1").arg(i));
        r2->addWidget(optApertaChiusa[i]);
    }
    // Button 1 is the starting choice and the one a reset returns to. The list runs on clicked,
    // which setChecked does not emit, so choosing a button from code is silent.
    optApertaChiusa[1]->setChecked(true);
    r2->addWidget(lblContattoFiltro);
    r2->addWidget(miravexContattiFiltro, 1);
    r2->addWidget(cmdCercaClienteFiltro);
    r2->addWidget(cmdVisualizzaPratiche);
    r2->addWidget(cmdResettaFiltroPratiche);
    righe->addLayout(r2);
    sorvanePratiche =
        vlt::form::make<sorvane::Sorvane8_ML>(fraFiltroPratica, QStringLiteral("sorvanePratiche"));
    sorvanePratiche->setCountLaterFrom(1000);
    sorvanePratiche->setMinimumHeight(120);
    righe->addWidget(sorvanePratiche, 1);
    // The pickers were made after the boxes: Tab reads the rows as laid out.
    vlt::form::tabOrder({txtIDPratica, txtPraticaTesto, cmbFiltroPraticaSettore, txtDataAperturaDa,
                         cmdDataAperturaDa, txtDataAperturaA, cmdDataAperturaA, optApertaChiusa[0],
                         optApertaChiusa[1], optApertaChiusa[2], miravexContattiFiltro, cmdCercaClienteFiltro,
                         cmdVisualizzaPratiche, cmdResettaFiltroPratiche, sorvanePratiche});
}

// The record panel and its bar, the linked entries and the contact card.
void frmPratiche::costruisciPannello() {
    auto *basso = new QWidget(pctSeparatorePratiche);
    auto *lb = new QVBoxLayout(basso);
    lb->setContentsMargins(0, 0, 0, 0);
    BarraNavigazionePratiche =
        vlt::form::make<rekalon::Rekalon8_ML>(basso, QStringLiteral("BarraNavigazionePratiche"));
    BarraNavigazionePratiche->CambiaLingua(CartellaProgramma());
    fraPratica = new PannelloPratica(m_conn, BarraNavigazionePratiche, basso);
    lb->addWidget(fraPratica, 1);
    auto *collegati = costruisciCollegati(basso);
    auto *sotto = new QHBoxLayout;
    sotto->addLayout(collegati, 3);
    sotto->addWidget(costruisciSchedaCliente(basso), 1);
    lb->addLayout(sotto, 1);
    cmdSegnalaPratica = vlt::form::make<QPushButton>(basso, QStringLiteral("cmdSegnalaPratica"), true);
    lb->addLayout(vlt::form::cell({{BarraNavigazionePratiche}, {nullptr, 1}, {cmdSegnalaPratica}}));
    // The bar was made first, for the panel; Tab reaches it below them.
    vlt::form::tabOrder({fraPratica->documenti(), cmdNuovoProtocollo, sorvaneProtocolliPratica,
                         pctStampaPratica, pctSchedaCliente, BarraNavigazionePratiche, cmdSegnalaPratica});
}

// The entries linked to the case, their cost and the print command.
QVBoxLayout *frmPratiche::costruisciCollegati(QWidget *basso) {
    using vlt::form::make;
    lblProtocolliPratica = make<QLabel>(basso, QStringLiteral("lblProtocolliPratica"));
    // A QLabel has no double-click signal, so eventFilter watches for it.
    lblProtocolliPratica->installEventFilter(this);
    cmdNuovoProtocollo = make<QPushButton>(basso, QStringLiteral("cmdNuovoProtocollo"), true);
    sorvaneProtocolliPratica = make<sorvane::Sorvane8_ML>(basso, QStringLiteral("sorvaneProtocolliPratica"));
    sorvaneProtocolliPratica->setCountLaterFrom(1000);
    sorvaneProtocolliPratica->setMinimumHeight(110);
    // Numbers come padded for the text sort; beside the direction icon the
    // padding would push the digits out of the column.
    sorvaneProtocolliPratica->righe()->setCellHook(
        [](const QModelIndex &i, int role, const QVariant &mostrato) -> QVariant {
            // This touches the displayed text and no other role: in columns 0 and 7 "   125"
            // becomes "125", and other columns pass unchanged. Counted from zero, column 7 is the
            // cost when costs are switched on, otherwise the narrow last column, where trimming
            // does no harm.
            if (role != Qt::DisplayRole)
                return {};
            return i.column() == 0 || i.column() == 7 ? QVariant(mostrato.toString().trimmed()) : mostrato;
        });
    lblCosto = make<QLabel>(basso, QStringLiteral("lblCosto"));
    lblCosto->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pctStampaPratica = make<QToolButton>(basso, QStringLiteral("pctStampaPratica"));
    pctStampaPratica->setIcon(QIcon::fromTheme(QStringLiteral("document-print"),
                                               style()->standardIcon(QStyle::SP_DialogSaveButton)));
    pctStampaPratica->setIconSize(QSize(28, 28));
    auto *collegati = new QVBoxLayout;
    collegati->addLayout(vlt::form::cell({{lblProtocolliPratica}, {cmdNuovoProtocollo}, {nullptr, 1}}));
    collegati->addWidget(sorvaneProtocolliPratica, 1);
    // Keeps the print command at the bottom while the list is hidden.
    collegati->addStretch(0);
    collegati->addLayout(vlt::form::cell({{nullptr, 1}, {lblCosto}, {pctStampaPratica}}));
    return collegati;
}

// The case's contact card: name, address, links and the people to ask for.
QGroupBox *frmPratiche::costruisciSchedaCliente(QWidget *basso) {
    pctSchedaCliente = vlt::form::make<QGroupBox>(basso, QStringLiteral("pctSchedaCliente"));
    auto *scheda = new QVBoxLayout(pctSchedaCliente);
    auto riga = [this](const QString &nome) {
        auto *l = vlt::form::make<QLabel>(pctSchedaCliente, nome);
        // Contact data is shown as typed. With automatic detection, a name containing something
        // like <b> could be taken for markup.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        return l;
    };
    lblCliente = riga(QStringLiteral("lblCliente"));
    QFont grassetto = lblCliente->font();
    grassetto.setBold(true);
    lblCliente->setFont(grassetto);
    cmdAnagraficaCliente =
        vlt::form::make<QToolButton>(pctSchedaCliente, QStringLiteral("cmdAnagraficaCliente"));
    cmdAnagraficaCliente->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    connect(cmdAnagraficaCliente, &QToolButton::clicked, this, [this] { cmdAnagraficaCliente_Click(); });
    scheda->addLayout(vlt::form::cell({{lblCliente, 1}, {cmdAnagraficaCliente}}));
    lblResidenza = riga(QStringLiteral("lblResidenza"));
    lblEmail = riga(QStringLiteral("lblEmail"));
    lblTelefoni = riga(QStringLiteral("lblTelefoni"));
    lblWeb = riga(QStringLiteral("lblWeb"));
    for (QLabel *l : {lblResidenza, lblEmail, lblTelefoni, lblWeb})
        scheda->addWidget(l);
    for (int i = 0; i < 3; ++i)
        scheda->addWidget(lblReferente[i] = riga(QStringLiteral("lblReferente%1").arg(i + 1)));
    scheda->addStretch();
    // The two labels are made to look like links. They do not act as such by themselves: the click
    // is caught in eventFilter.
    for (QLabel *l : {lblEmail, lblWeb}) {
        l->setCursor(Qt::PointingHandCursor);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::Link));
        l->setPalette(p);
    }
    for (QWidget *w : {static_cast<QWidget *>(lblEmail), static_cast<QWidget *>(lblWeb),
                       static_cast<QWidget *>(lblCliente), static_cast<QWidget *>(pctSchedaCliente)})
        w->installEventFilter(this);
    return pctSchedaCliente;
}

// The notify command and the linked entries follow the panel through the bar.
void frmPratiche::collegaBarraPratiche() {
    // What the dialog stores decides whether the button stays visible, so the button is worked out
    // again as soon as the dialog returns.
    connect(cmdSegnalaPratica, &QPushButton::clicked, this, [this] {
        fraPratica->SegnalaAdUtenti();
        AggiornaSegnalaPratica();
    });
    // The methods connected here read the panel's mode, so the panel must have changed it first.
    // Qt calls slots in the order they were connected, and the panel is built on this bar before
    // this method runs. Connecting these earlier could show the button and the entries for the
    // mode just left.
    for (auto segnale : {&rekalon::Rekalon8_ML::AfterCurrent, &rekalon::Rekalon8_ML::BeforeUpdate,
                         &rekalon::Rekalon8_ML::AfterInsert, &rekalon::Rekalon8_ML::AfterUpdate,
                         &rekalon::Rekalon8_ML::AfterAnnulla, &rekalon::Rekalon8_ML::AfterDelete})
        connect(BarraNavigazionePratiche, segnale, this, &frmPratiche::AggiornaSegnalaPratica);
    for (auto segnale : {&rekalon::Rekalon8_ML::AddnewEvent, &rekalon::Rekalon8_ML::Clone})
        connect(BarraNavigazionePratiche, segnale, this, &frmPratiche::AggiornaSegnalaPratica);
    // A deleted case leaves the list at once.
    connect(BarraNavigazionePratiche, &rekalon::Rekalon8_ML::AfterDelete, this,
            [this] { VisualizzaPratiche(); });
    for (auto segnale : {&rekalon::Rekalon8_ML::BeforeUpdate, &rekalon::Rekalon8_ML::AfterInsert,
                         &rekalon::Rekalon8_ML::AfterUpdate, &rekalon::Rekalon8_ML::AfterAnnulla})
        connect(BarraNavigazionePratiche, segnale, this, &frmPratiche::mostraProtocolliCollegati);
    for (auto segnale : {&rekalon::Rekalon8_ML::AddnewEvent, &rekalon::Rekalon8_ML::Clone})
        connect(BarraNavigazionePratiche, segnale, this, [this] { mostraProtocolliCollegati(); });
    connect(cmdNuovoProtocollo, &QPushButton::clicked, this, [this] { cmdNuovoProtocollo_Click(); });
    pctSeparatorePratiche->setStretchFactor(0, 1);
    pctSeparatorePratiche->setStretchFactor(1, 1);
    RegistraBarra(BarraNavigazionePratiche, QStringLiteral("1781"));
}

// The panel's pickers and the hosts of its documents.
void frmPratiche::impostaPannello() {
    // The choice is read once the dialog reports success, because the && stops there otherwise: on
    // a cancel chiave and nome are left as the caller had them. The sector picker also takes the
    // signed-in user, which the user picker does not.
    fraPratica->ImpostaSceltaSettore(
        [this](QWidget *padre, const QString &attuale, QString *chiave, QString *nome) {
            frmSelezionaSettorePratica d(m_conn, Stato().IDUtenteCorrente, attuale, padre);
            return MostraDialogoPratica(d) && d.Scelta(chiave, nome);
        });
    fraPratica->ImpostaSceltaUtente(
        [this](QWidget *padre, const QString &attuale, QString *chiave, QString *nome) {
            frmSelezionaUtentePratica d(m_conn, attuale, padre);
            return MostraDialogoPratica(d) && d.Scelta(chiave, nome);
        });

    {
        PannelloDocumenti::Ospite &o = fraPratica->documenti()->ospite();
        OspiteSezioni *main = &m_principale;
        o.menu = [main](DocumentiRecord &d, const QPoint &p) { main->MostraMenuFile(d, true, p); };
        // Scanned pages go straight into the case's folder shown (no entry to stamp).
        o.scansione = [this](const QString &cartella) {
            ContestoScansione c;
            c.conn = &m_conn;
            c.cartellaPagine = m_principale.CartellaPagineScansione();
            ApriScansione(this, c, cartella);
        };
        // Only the selected files: the user writes the recipient, as from the folder menu.
        o.inviaEmail = [this] {
            PannelloDocumenti *documenti = fraPratica->documenti();
            InviaEmailPratica({m_conn, Stato().IDUtenteCorrente, this, {}, {}}, documenti->FileSelezionati(),
                              QString());
            return true;
        };
        o.collegamentiVisibili = [main] { return main->OpzioniInstallazione().CreaCollegamentoVisibile; };
        // Looked up at each call and not kept, so a change to the user's row counts from the next
        // file on. Nz turns a null into 0.
        o.dopoAssociazioneFile = [this] {
            return Nz(DLookup(m_conn, QStringLiteral("DopoAssociazioneFile"), QStringLiteral("Utenti"),
                              QStringLiteral("IDUtente = ?"), {Stato().IDUtenteCorrente}),
                      0)
                .toInt();
        };
    }
}

// Each filter box runs the list; a number typed is dropped by any other filter.
void frmPratiche::collegaFiltro() {
    connect(cmdVisualizzaPratiche, &QPushButton::clicked, this, [this] { cmdVisualizzaPratiche_Click(); });
    connect(cmdResettaFiltroPratiche, &QToolButton::clicked, this,
            [this] { cmdResettaFiltroPratiche_Click(); });
    // A number runs the list on Enter, while free text runs it at each keystroke. Searching on a
    // half-typed number would show a different case.
    connect(txtIDPratica, &QLineEdit::returnPressed, this, [this] { applica(); });
    // textEdited comes from the user's typing alone, so code that clears this box does not run the
    // list. The sector box below has no such limit: currentTextChanged also fires when code
    // changes it, which is one reason the resets raise m_sospeso.
    connect(txtPraticaTesto, &QLineEdit::textEdited, this, [this] {
        txtIDPratica->clear();
        applica();
    });
    connect(cmbFiltroPraticaSettore, &QComboBox::currentTextChanged, this, [this] {
        txtIDPratica->clear();
        applica();
    });
    // editingFinished comes on Enter or when the box loses the focus, so a date is not checked,
    // and perhaps refused, while it is half typed.
    for (QLineEdit *d : {txtDataAperturaDa, txtDataAperturaA})
        connect(d, &QLineEdit::editingFinished, this, [this] { applica(); });
    for (QRadioButton *o : optApertaChiusa)
        connect(o, &QRadioButton::clicked, this, [this] {
            txtIDPratica->clear();
            applica();
        });
    connect(miravexContattiFiltro, &miravex::Miravex8_ML::SelectedElement, this,
            &frmPratiche::miravexContattiFiltro_SelectedElement);
    connect(miravexContattiFiltro, &miravex::Miravex8_ML::NewElement, this,
            [this](const QString &) { miravexContattiFiltro_NewElement(); });
    // The box holds a name, but the filter works on the key in m_idContattoFiltro. The two must
    // change together, or the list would stay narrowed to a contact no longer shown.
    connect(miravexContattiFiltro, &miravex::Miravex8_ML::DeselectElement, this, [this] {
        m_idContattoFiltro.clear();
        applica();
    });
    connect(cmdCercaClienteFiltro, &QToolButton::clicked, this, &frmPratiche::cmdCercaClienteFiltro_Click);
}

void frmPratiche::collegaEventi() {
    collegaFiltro();
    UnisciListaEBarra(sorvanePratiche, BarraNavigazionePratiche);
    // The row is found by the key stored under TagRole in its first column, not by its position,
    // so the order of the list does not matter. While a case is typed the click is ignored, since
    // moving the bar would leave that case.
    connect(sorvanePratiche, &sorvane::Sorvane8_ML::ClickListItem, this, [this](const QModelIndex &i) {
        if (fraPratica->InModifica())
            return;
        BarraNavigazionePratiche->MoveTo(i.siblingAtColumn(0).data(sorvane::TagRole).toString());
    });
    // Column 1, counted from zero, holds the title, which is what the register is filtered by.
    connect(sorvanePratiche, &sorvane::Sorvane8_ML::DoubleClickListItem, this, [this](const QModelIndex &i) {
        sorvanePratiche_DoubleClick(i.siblingAtColumn(1).data().toString());
    });
    connect(fraPratica, &PannelloPratica::PraticaSalvata, this, [this] { VisualizzaPratiche(); });
    // Runs when the panel shows a case. The contact key is read from the panel's box 0, and the
    // command for a new entry is worked out last because it depends on the case and its user in
    // charge.
    connect(fraPratica, &PannelloPratica::PraticaMostrata, this, [this] {
        VisualizzaProtocolliPerPratica();
        VisualizzaContattoPratica(fraPratica->casella(PannelloPratica::CasellaIDContatto)->text());
        mostraProtocolliCollegati();
    });
    connect(fraPratica, &PannelloPratica::ContattoCambiato, this, &frmPratiche::VisualizzaContattoPratica);
    connect(fraPratica, &PannelloPratica::ModoCambiato, this, &frmPratiche::mostraComandoScheda);
    connect(fraPratica, &PannelloPratica::StoriaRichiesta, this, &frmPratiche::txtNoteTrattativa_DblClick);
    connect(BarraNavigazionePratiche, &rekalon::Rekalon8_ML::AddnewEvent, this,
            [this] { VisualizzaContattoPratica(QString()); });
    connect(sorvaneProtocolliPratica, &sorvane::Sorvane8_ML::DoubleClickListItem, this,
            [this](const QModelIndex &i) {
                sorvaneProtocolliPratica_DoubleClick(i.siblingAtColumn(0).data(sorvane::TagRole).toInt());
            });
    connect(pctStampaPratica, &QToolButton::clicked, this, [this] { pctStampaPratica_Click(); });
    // cancel points to a variable of the code that emits the signal and is read when the emit
    // returns. The direct connection makes sure it is written by then, where a queued call would
    // come too late.
    connect(
        BarraNavigazionePratiche, &rekalon::Rekalon8_ML::ClickPrint, this,
        [this](bool *cancel) {
            // The bar does not print the window itself.
            if (cancel)
                *cancel = true;
            pctStampaPratica_Click();
        },
        Qt::DirectConnection);
    // A function and not a stored window: the shared report window is asked for when a print
    // starts, not when this section is built.
    FinestraReport = [this]() -> vlt::print::frmStampaReport & {
        return vlt::print::frmStampaReport::Istanza(Stampanti());
    };
    MostraModale = [](QDialog &d) { return MostraFinestraModale(d); };
    creaSuggerimenti();
}

void frmPratiche::creaSuggerimenti() {
    using SP = QStyle::StandardPixmap;
    pctSuggerimentoPrimoAvvio =
        CreaSuggerimento(this, QStringLiteral("pctSuggerimentoPrimoAvvio"), "lbl_5", "1850",
                         {{"Label4", "1940", "document-new", SP::SP_FileIcon}});
    pctSuggerimentoNuovaPratica =
        CreaSuggerimento(this, QStringLiteral("pctSuggerimentoNuovaPratica"), "lbl_1", "1858",
                         {{"Label9", "1859", "", SP::SP_CustomBase},
                          {"Label7", "1847", "document-save", SP::SP_DialogSaveButton}});
    pctSuggerimentoModificaPratica =
        CreaSuggerimento(this, QStringLiteral("pctSuggerimentoModificaPratica"), "lbl_0", "1860",
                         {{"Label1", "1847", "document-save", SP::SP_DialogSaveButton}});
    // The hints are children of this window laid over the splitter by hand. No layout moves them,
    // so they are placed again when the splitter's area changes or its handle is dragged.
    pctSeparatorePratiche->installEventFilter(new SeguiArea(this, [this] { posizionaSuggerimenti(); }));
    connect(pctSeparatorePratiche, &QSplitter::splitterMoved, this, [this] { posizionaSuggerimenti(); });
    auto *b = BarraNavigazionePratiche;
    // While a case is typed the filter and the list are away: a filter
    // would change the list under the case being edited.
    connect(b, &rekalon::Rekalon8_ML::AddnewEvent, this, [this] {
        fraFiltroPratica->hide();
        mostraSuggerimento(pctSuggerimentoNuovaPratica);
    });
    connect(b, &rekalon::Rekalon8_ML::Clone, this, [this] {
        fraFiltroPratica->hide();
        mostraSuggerimento(pctSuggerimentoNuovaPratica);
    });
    // On this bar BeforeUpdate marks the start of an edit on a stored case, not the moment of
    // saving, which is why the edit hint appears here.
    connect(b, &rekalon::Rekalon8_ML::BeforeUpdate, this, [this] {
        fraFiltroPratica->hide();
        mostraSuggerimento(pctSuggerimentoModificaPratica);
    });
    // Connected before the loop at the end of this method, so on the same signal the count is
    // raised before suggerimentoConsultazione reads it. After the very first case it goes from 0
    // to 1, and the filter comes back instead of the first-start hint.
    connect(b, &rekalon::Rekalon8_ML::AfterInsert, this, [] { ++Stato().NumeroPratiche; });
    // The bar can also report a row while the edit is still on. The hint and the hidden filter
    // must then stay as they are.
    connect(b, &rekalon::Rekalon8_ML::AfterCurrent, this, [this] {
        if (!fraPratica->InModifica())
            suggerimentoConsultazione();
    });
    // A cancel goes back to browsing, though the panel may still read as
    // editing while it is told.
    connect(b, &rekalon::Rekalon8_ML::AfterAnnulla, this, &frmPratiche::suggerimentoConsultazione);
    // A save ends the edit, though the bar still reports it while it shows the stored row.
    for (auto segnale : {&rekalon::Rekalon8_ML::AfterInsert, &rekalon::Rekalon8_ML::AfterUpdate})
        connect(b, segnale, this, &frmPratiche::suggerimentoConsultazione);
}

void frmPratiche::suggerimentoConsultazione() {
    // User 1 is let in whatever his permissions say. ImpostaLimitazioniInBaseAPermessi makes the
    // same test, and the two must agree, or the first-start hint would lie over the notice shown
    // to users without access.
    const bool abilitato = Stato().PermessiUtente.GestionePratiche || Stato().IDUtenteCorrente == 1;
    // Counted at sign-in; a case made since (here or from the register) shows
    // in the list, and a filter that finds nothing must not hide the filter.
    if (sorvanePratiche->RecordCount() > 0)
        Stato().NumeroPratiche = std::max(Stato().NumeroPratiche, int(sorvanePratiche->RecordCount()));
    // The count is raised here and not lowered: with 40 known cases and a filter that finds 3 it
    // stays 40, with 0 known and 2 listed it becomes 2. At zero the filter goes away, and the
    // first-start hint appears for a user who may work on cases.
    const bool nessuna = Stato().NumeroPratiche <= 0;
    fraFiltroPratica->setVisible(!nessuna);
    mostraSuggerimento(nessuna && abilitato ? pctSuggerimentoPrimoAvvio : nullptr);
}

// At most one hint is visible, and null hides the three of them. The one shown is raised because
// it shares its place with the splitter, which would otherwise be able to cover it.
void frmPratiche::mostraSuggerimento(QFrame *suggerimento) {
    for (QFrame *s : {pctSuggerimentoPrimoAvvio, pctSuggerimentoNuovaPratica, pctSuggerimentoModificaPratica})
        s->setVisible(s == suggerimento);
    posizionaSuggerimenti();
    if (suggerimento)
        suggerimento->raise();
}

void frmPratiche::posizionaSuggerimenti() {
    if (!pctSuggerimentoPrimoAvvio)
        return;
    // The splitter is vertical, so parti[0] is the height of the filter and list pane. isVisibleTo
    // asks whether the filter would show once this window does, which gives a right answer even
    // before the window is on screen.
    const QList<int> parti = pctSeparatorePratiche->sizes();
    const QPoint origine = pctSeparatorePratiche->mapTo(this, QPoint(0, 0));
    // Over the list's pane; over the whole section while the list is hidden.
    const bool lista = !parti.isEmpty() && fraFiltroPratica->isVisibleTo(this) && parti[0] > 0;
    const QSize area(pctSeparatorePratiche->width(), lista ? parti[0] : pctSeparatorePratiche->height());
    for (QFrame *s :
         {pctSuggerimentoPrimoAvvio, pctSuggerimentoNuovaPratica, pctSuggerimentoModificaPratica}) {
        s->adjustSize();
        // Centred but kept from a negative offset: in an area 800 wide a hint of 300 starts at
        // 250, and one wider than the area starts at its left edge. Its size is adjusted first,
        // since a change of language alters it.
        s->move(origine + QPoint(std::max(0, (area.width() - s->width()) / 2),
                                 std::max(0, (area.height() - s->height()) / 2)));
    }
}

void frmPratiche::AggiornaSegnalaPratica() {
    // The panel's mode, not the bar's state: the bar changes it only after
    // the events that call this.
    const bool modifica = !fraPratica->InConsultazione();
    cmdSegnalaPratica->setText(LeggiStringaLingua(modifica ? "1899" : "1898"));
    cmdSegnalaPratica->setAccessibleName(cmdSegnalaPratica->text());
    // While a case is typed the button is there without asking the database, because the || stops
    // at modifica. While browsing it appears for a case that has notifications.
    cmdSegnalaPratica->setVisible(modifica || PraticaConNotifiche(m_conn, fraPratica->IDPraticaCorrente()));
}

void frmPratiche::CambiaLingua() {
    setWindowTitle(LeggiStringaLingua("FR01"));
    // The keys of the map are language keys, filed by disponiFiltro. The sector's caption gets its
    // colon here, the others are used as they stand.
    for (auto it = m_etichette.cbegin(); it != m_etichette.cend(); ++it)
        it.value()->setText(LeggiStringaLingua(it.key()) +
                            (it.key() == QStringLiteral("0633") ? QStringLiteral(":") : QString()));
    fraFiltroPratica->setTitle(LeggiStringaLingua("FP08") + QLatin1Char(':'));
    vlt::form::setCaptions(this, {{"optApertaChiusa0", "FR28"},
                                  {"optApertaChiusa1", "FR27"},
                                  {"optApertaChiusa2", "FR26"},
                                  {"cmdVisualizzaPratiche", "FR34"},
                                  {"lblNonAbilitato", "1943"},
                                  {"lblProtocolliPratica", "FR18"},
                                  {"cmdNuovoProtocollo", "FR02"},
                                  {"pctSchedaCliente", "1922"}});
    cmdResettaFiltroPratiche->setToolTip(LeggiStringaLingua("FP11"));
    cmdNuovoProtocollo->setToolTip(LeggiStringaLingua("FR03"));
    pctStampaPratica->setToolTip(LeggiStringaLingua("OP01"));
    lblEmail->setToolTip(LeggiStringaLingua("1935"));
    lblWeb->setToolTip(LeggiStringaLingua("1936"));
    cmdAnagraficaCliente->setToolTip(LeggiStringaLingua("FP22"));
    lblContattoFiltro->setText(LeggiStringaLingua("1922") + QLatin1Char(':'));
    cmdCercaClienteFiltro->setToolTip(LeggiStringaLingua("1836"));
    miravexContattiFiltro->CambiaLingua(CartellaProgramma());
    fraPratica->CambiaLingua();
    // Comes after the captions, because the notify button is named from the text it carries at
    // this moment.
    nominaControlli();
    if (pctSuggerimentoPrimoAvvio) {
        for (QFrame *h :
             {pctSuggerimentoPrimoAvvio, pctSuggerimentoNuovaPratica, pctSuggerimentoModificaPratica})
            TraduciSuggerimento(h);
        posizionaSuggerimenti();
    }
}

// Each control is named as its caption reads; the filter's contact pickers
// say they are the filter's, the record's have the same captions.
void frmPratiche::nominaControlli() {
    const QString delFiltro = QStringLiteral(" (") + LeggiStringaLingua("FP08") + QLatin1Char(')');
    vlt::form::setAccessibleNames({
        {txtIDPratica, LeggiStringaLingua("FR31")},
        {txtPraticaTesto, LeggiStringaLingua("1523")},
        {cmbFiltroPraticaSettore, LeggiStringaLingua("0633")},
        {txtDataAperturaDa, LeggiStringaLingua("FR32")},
        {cmdDataAperturaDa, vlt::form::calendarName(LeggiStringaLingua("FR32"))},
        // "e il" alone says nothing read aloud.
        {txtDataAperturaA, LeggiStringaLingua("KC02")},
        {cmdDataAperturaA, vlt::form::calendarName(LeggiStringaLingua("KC02"))},
        {optApertaChiusa[0], LeggiStringaLingua("FR28")},
        {optApertaChiusa[1], LeggiStringaLingua("FR27")},
        {optApertaChiusa[2], LeggiStringaLingua("FR26")},
        {miravexContattiFiltro, LeggiStringaLingua("1922") + delFiltro},
        {cmdCercaClienteFiltro, LeggiStringaLingua("1836") + delFiltro},
        {cmdVisualizzaPratiche, LeggiStringaLingua("FR34")},
        {cmdResettaFiltroPratiche, LeggiStringaLingua("FP11")},
        {sorvanePratiche, LeggiStringaLingua("FR01")},
        {cmdNuovoProtocollo, LeggiStringaLingua("FR02")},
        {sorvaneProtocolliPratica, LeggiStringaLingua("FR18")},
        {pctStampaPratica, LeggiStringaLingua("OP01")},
        {cmdAnagraficaCliente, LeggiStringaLingua("FP22")},
        {cmdSegnalaPratica, cmdSegnalaPratica->text()},
    });
}

void frmPratiche::ImpostaLimitazioniInBaseAPermessi() {
    const bool abilitato = Stato().PermessiUtente.GestionePratiche || Stato().IDUtenteCorrente == 1;
    // The section is swapped as a whole: either the splitter or the notice is shown. The bar's
    // commands are set in both cases.
    pctSeparatorePratiche->setVisible(abilitato);
    fraNonAbilitato->setVisible(!abilitato);
    const PermessiUtenteT &p = Stato().PermessiUtente;
    // The permissions are kept as prohibitions, so they are turned round for the bar.
    BarraNavigazionePratiche->setNuovoEnabled(!p.NuovoDisabilitato);
    BarraNavigazionePratiche->setModificaEnabled(!p.ModificaDisabilitato);
    BarraNavigazionePratiche->setEliminaEnabled(!p.EliminaDisabilitato);
    // The command for a new entry depends on the same prohibition as the bar's new command, so it
    // is worked out again with them.
    mostraProtocolliCollegati();
}

void frmPratiche::mostraProtocolliCollegati() {
    // The panel's mode is asked and not InModifica, because after a save the bar may still report
    // the edit, and the entries would stay hidden for a case already stored.
    const bool consultazione = fraPratica->InConsultazione();
    lblProtocolliPratica->setVisible(consultazione);
    sorvaneProtocolliPratica->setVisible(consultazione);
    // A case without a user in charge offers no new entry.
    cmdNuovoProtocollo->setVisible(
        consultazione && !Stato().PermessiUtente.NuovoDisabilitato && fraPratica->IDPraticaCorrente() > 0 &&
        !fraPratica->casella(PannelloPratica::CasellaIDUtente)->text().trimmed().isEmpty());
}

void frmPratiche::caricaSettoriFiltro() {
    // Clearing the box, adding the first entry and choosing an index can change its text, and a
    // change of text runs the list. The flag holds that back until the choices are complete.
    m_sospeso = true;
    cmbFiltroPraticaSettore->clear();
    // The blank first choice means no sector filter. The resets rely on it being at index 0.
    cmbFiltroPraticaSettore->addItem(QString());
    db::Recordset rs = m_conn.query(QStringLiteral("SELECT Settore FROM Settori ORDER BY Settore"));
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
        cmbFiltroPraticaSettore->addItem(rs.value(0).toString());
    cmbFiltroPraticaSettore->setCurrentIndex(0);
    m_sospeso = false;
}

void frmPratiche::frmActivate() {
    // Coming back to the section must not reload the list or move the bar under a case being
    // typed.
    if (fraPratica->InModifica())
        return;
    // A move to the list's first case has shown its entries already.
    if (!VisualizzaPratiche())
        VisualizzaProtocolliPerPratica();
}

// Unlike frmActivate, this runs when the bar has just been bound. Passing true reuses the
// visibility the bar took, and entries already read for the case shown are not read a second time.
// With no case shown the entries are still asked for, which leaves their list empty.
void frmPratiche::PrimaAttivazione() {
    if (fraPratica->InModifica())
        return;
    // The bar listed the entries of the case it opened on as it was bound.
    if (!VisualizzaPratiche(true) &&
        (fraPratica->IDPraticaCorrente() <= 0 || m_entriesListedFor != fraPratica->IDPraticaCorrente()))
        VisualizzaProtocolliPerPratica();
}

// The way taken by the signals of the filter boxes. A reset that changes several boxes under
// m_sospeso therefore gives one run of the list at the end, not one for each box.
void frmPratiche::applica() {
    if (!m_sospeso)
        cmdVisualizzaPratiche_Click();
}

void frmPratiche::cmdVisualizzaPratiche_Click() {
    // A hidden filter means that a case is being typed or that there are no cases, and in both the
    // list is left alone. The second test lets the call through while the splitter itself is not
    // on screen.
    if (fraFiltroPratica->isHidden() && pctSeparatorePratiche->isVisible())
        return;
    VisualizzaPratiche();
}

// The list's captions and widths (the secondary number only where kept), and
// the usual values a column shows whole: days open up to four digits, a user
// name as long as the administrator's.
void frmPratiche::impostaColonneLista() {
    // The rows below follow the columns of the list's statement by position, so a column added to
    // one must be added to the other at the same place. A width of 1 leaves a column practically
    // out of sight with its data still readable: the secondary number gets 1000 where it is in use
    // and 1 elsewhere.
    const bool secondario = m_principale.OpzioniInstallazione().AttivaNumPraticaSecondario;
    const struct {
        const char *chiave;
        int larghezza;
        int tipo;
        QVariant campione;
    } colonne[] = {{"0629", 1450, 1, {}}, {"0630", 4500, 0, {}},
                   {"1922", 1800, 0, {}}, {"0631", 1500, 2, {}},
                   {"1913", 1, 0, {}},    {"1876", 1200, 0, QStringLiteral("Amministratore")},
                   {"0632", 1500, 2, {}}, {"1914", 600, 1, 9999},
                   {"0633", 1500, 0, {}}, {"0634", secondario ? 1000 : 1, 0, {}},
                   {"1915", 1, 0, {}}};
    // Columns counts from 1 and the array from 0, hence k - 1. A column the list does not have is
    // skipped, and a tipo of 0 leaves the column's own type in place.
    for (int k = 1; k <= int(std::size(colonne)); ++k)
        if (sorvane::clsColonna *c = sorvanePratiche->Columns(k)) {
            c->Intestazione = LeggiStringaLingua(colonne[k - 1].chiave);
            c->Larghezza = colonne[k - 1].larghezza;
            if (colonne[k - 1].tipo)
                c->TipoCampo = colonne[k - 1].tipo;
            c->Campione = colonne[k - 1].campione;
        }
}

// Reads the boxes, runs the statement, fills the list and brings the bar to its first case. True
// means that the bar was moved and arrived there, so the entries have been shown through
// PraticaMostrata. False covers a refused filter, a failed query, an empty list and a bar already
// on the right case, and callers that need the entries then read them themselves.
bool frmPratiche::VisualizzaPratiche(bool appenaCollegata) {
    FiltroPratiche f;
    f.Numero = txtIDPratica->text();
    f.Testo = txtPraticaTesto->text();
    f.Settore = cmbFiltroPraticaSettore->currentText();
    f.DataDa = txtDataAperturaDa->text();
    f.DataA = txtDataAperturaA->text();
    f.IDContatto = m_idContattoFiltro;
    // Buttons 1 and 2 pass their own number, and button 0 passes 0.
    f.ApertaChiusa = optApertaChiusa[1]->isChecked() ? 1 : optApertaChiusa[2]->isChecked() ? 2 : 0;
    db::SqlCondition filtro;
    QString rifiuto;
    // Refused before the list is touched, so the previous rows stay. rifiuto is the language key
    // of the message and also decides where the focus goes: 0524 to the number, anything else to
    // the first date.
    if (!CondizioneFiltroPratiche(f, &filtro, &rifiuto)) {
        dialogs::ParentWindowScope scope(this);
        dialogs::MsgBox(LeggiStringaLingua(rifiuto), dialogs::Exclamation, LeggiStringaLingua("0014"));
        (rifiuto == QStringLiteral("0524") ? txtIDPratica : txtDataAperturaDa)->setFocus();
        return false;
    }
    // The user's visibility goes into the statement next to the filter, so no choice of filter can
    // widen what he sees. Right after binding, the bar's own condition is taken, which also spares
    // reading it twice.
    const db::SqlCondition s =
        SelectListaPratiche(m_conn.dialect(),
                            appenaCollegata ? fraPratica->CondizioneCollegata()
                                            : CondizioneBarraPratiche(m_conn, Stato().IDUtenteCorrente),
                            filtro, m_principale.OpzioniUtente().OrdinamentoPraticheCrescente);
    sorvanePratiche->CambiaLingua(CartellaProgramma());
    // The sort below works on rst(), so it has to wait until the statement has been accepted.
    if (!sorvanePratiche->setRst(m_conn, s.sql, s.values))
        return false;
    // The paged list reads in its own order (by key, ascending unless told).
    sorvanePratiche->rst()->setSort(-1, m_principale.OpzioniUtente().OrdinamentoPraticheCrescente
                                            ? Qt::AscendingOrder
                                            : Qt::DescendingOrder);
    sorvanePratiche->Init_class(kTitoloProgramma);
    impostaColonneLista();
    sorvanePratiche->PopulateList();
    if (!fraPratica->InModifica())
        suggerimentoConsultazione();
    // The list reads the visibility afresh; the bar must reach the same cases.
    const bool cambiata = !appenaCollegata && !fraPratica->InModifica() && fraPratica->AggiornaVisibilita();
    if (sorvanePratiche->RecordCount() > 0 && !fraPratica->InModifica()) {
        const QString primo = sorvanePratiche->rst()->rowKey(0).toString();
        // With case 57 first in the list and the bar already on 57 nothing moves and the result is
        // false. If the visibility has changed, the bar was bound afresh and is sent to the first
        // row even then.
        if (cambiata || primo.toInt() != fraPratica->IDPraticaCorrente()) {
            BarraNavigazionePratiche->MoveTo(primo);
            // Compared again after the move, because MoveTo need not have reached the case.
            // Answering true regardless would leave the caller with another case's entries on
            // screen.
            return fraPratica->IDPraticaCorrente() == primo.toInt();
        }
    }
    return false;
}

void frmPratiche::cmdResettaFiltroPratiche_Click() {
    dialogs::ParentWindowScope scope(this);
    // An answer other than yes leaves the filter as it is.
    if (dialogs::MsgBox(LeggiStringaLingua("0611"), dialogs::Exclamation | dialogs::YesNo,
                        kTitoloProgramma) != dialogs::Yes)
        return;
    // Raised until the boxes are back to their starting values, the thirty days included when that
    // option is on. Without it the change of sector would run the list while the other boxes are
    // only partly reset.
    m_sospeso = true;
    txtDataAperturaDa->setText(m_principale.OpzioniInstallazione().VisualizzaUltimoMese
                                   ? QDate::currentDate().addDays(-30).toString(QStringLiteral("dd/MM/yyyy"))
                                   : QString());
    txtDataAperturaA->clear();
    txtIDPratica->clear();
    txtPraticaTesto->clear();
    cmbFiltroPraticaSettore->setCurrentIndex(0);
    m_idContattoFiltro.clear();
    miravexContattiFiltro->InsertInTextbox(QString());
    optApertaChiusa[1]->setChecked(true);
    m_sospeso = false;
    cmdVisualizzaPratiche_Click();
}

// Shows one case by its number, giving up the filter the user had set. While a case is typed the
// request is ignored.
void frmPratiche::VaiAPratica(const QString &numeroPratica) {
    if (fraPratica->InModifica())
        return;
    m_sospeso = true;
    txtDataAperturaDa->clear();
    txtDataAperturaA->clear();
    txtPraticaTesto->clear();
    cmbFiltroPraticaSettore->setCurrentIndex(0);
    // A contact chosen before would hide the case asked for.
    m_idContattoFiltro.clear();
    miravexContattiFiltro->InsertInTextbox(QString());
    // Button 0 rather than the usual 1: a case opened by its number must not depend on the choice
    // made in these buttons before.
    optApertaChiusa[0]->setChecked(true);
    txtIDPratica->setText(numeroPratica.trimmed());
    m_sospeso = false;
    // Called directly and not through cmdVisualizzaPratiche_Click, so the list runs even while the
    // filter is hidden, for example when no case had been counted so far.
    VisualizzaPratiche();
}

void frmPratiche::FiltraPerContatto(const QString &nomeContatto, const QString &idContatto) {
    if (fraPratica->InModifica())
        return;
    m_sospeso = true;
    txtIDPratica->clear();
    txtPraticaTesto->clear();
    txtDataAperturaDa->clear();
    txtDataAperturaA->clear();
    cmbFiltroPraticaSettore->setCurrentIndex(0);
    optApertaChiusa[0]->setChecked(true);
    // The key does the filtering and the name is what the box shows. Both come from the caller and
    // are taken as a pair, with no lookup here.
    m_idContattoFiltro = idContatto;
    miravexContattiFiltro->InsertInTextbox(nomeContatto);
    m_sospeso = false;
    VisualizzaPratiche();
}

void frmPratiche::sorvanePratiche_DoubleClick(const QString &titolo) {
    if (fraPratica->InModifica())
        return;
    // The section is reached through an interface. If it cannot be opened, or does not offer the
    // filter, the cast gives null and nothing more happens.
    if (auto *registro = dynamic_cast<RegistroFiltrabile *>(m_principale.VaiASezione(kSezioneProtocollo)))
        registro->FiltraPerPratica(titolo);
}

void frmPratiche::VisualizzaProtocolliPerPratica() {
    const int id = fraPratica->IDPraticaCorrente();
    // Reset first and set again once the query has been accepted. After a failure it stays 0, so
    // PrimaAttivazione does not take the entries for listed.
    m_entriesListedFor = 0;
    if (id <= 0)
        lblCosto->clear();
    if (fraPratica->InModifica())
        return;
    // Read afresh: the options window may have changed it.
    const bool costo =
        Nz(DLookup(m_conn, QStringLiteral("AttivaCostoProtocollo"), QStringLiteral("Opzioni")), 0).toInt() !=
        0;
    // Only what the register would show him: the list, its count and its total.
    // No case shown (a filter that found none): no entry either, never the
    // previous case's.
    const CondizioneSQL visibili = id > 0 ? CondizioneBarraProtocolli(m_conn, Stato().IDUtenteCorrente)
                                          : CondizioneSQL{QStringLiteral("1 = 0"), {}};
    // With no case shown the condition is false for each row, so the statement still runs and
    // gives an empty list with its columns in place.
    const db::SqlCondition s = SelectProtocolliPratica(id, costo, visibili);
    sorvaneProtocolliPratica->CambiaLingua(CartellaProgramma());
    sorvaneProtocolliPratica->setImageList(
        {style()->standardIcon(QStyle::SP_ArrowRight), style()->standardIcon(QStyle::SP_ArrowLeft)},
        {LeggiStringaLingua("NT04"), LeggiStringaLingua("NT05")});
    if (!sorvaneProtocolliPratica->setRst(m_conn, s.sql, s.values))
        return;
    m_entriesListedFor = std::max(id, 0);
    sorvaneProtocolliPratica->rst()->setSort(-1, m_principale.OpzioniUtente().OrdinamentoProtocolliCrescente
                                                     ? Qt::AscendingOrder
                                                     : Qt::DescendingOrder);
    sorvaneProtocolliPratica->Init_class(kTitoloProgramma);
    struct Colonna {
        const char *chiave;
        int larghezza, tipo;
    };
    // These follow the statement's columns by position: 8 without costs and 9 with them, the cost
    // coming just before the last. SelectProtocolliPratica is given the same costo flag, and the
    // two must stay in step or the headings would slip by one.
    QList<Colonna> colonne = {{"0635", 1450, 1}, {"0636", 1100, 2}, {"0327", 1500, 0}, {"0637", 1000, 0},
                              {"0326", 1000, 0}, {"0188", 1100, 2}, {"0640", 1500, 0}};
    // The missing key marks the cost column. The loop below recognises it by that and gives it a
    // fixed heading, the alignment and the currency format.
    if (costo)
        colonne.append({nullptr, 1300, 1});
    colonne.append({"1201", 1, 0});
    for (int k = 1; k <= colonne.size(); ++k)
        if (sorvane::clsColonna *c = sorvaneProtocolliPratica->Columns(k)) {
            const Colonna &d = colonne[k - 1];
            c->Intestazione = d.chiave ? LeggiStringaLingua(d.chiave) : QStringLiteral("Costo");
            c->Larghezza = d.larghezza;
            if (d.tipo)
                c->TipoCampo = d.tipo;
            if (!d.chiave) {
                c->Allineamento = 1;
                c->Formattazione = FormattazioneValuta();
            }
        }
    // Follows the number of columns, 8 or 9, so it moves along when the cost is added.
    sorvaneProtocolliPratica->setColonnaIndiceImmagine(int(colonne.size()));
    sorvaneProtocolliPratica->PopulateList();
    double totale = 0;
    if (!costo || id <= 0)
        lblCosto->clear();
    else if (CostoProtocolliPratica(m_conn, id, visibili, &totale))
        lblCosto->setText(LeggiStringaLingua("1924") + QLatin1Char(' ') + FormattaValuta(totale) +
                          QStringLiteral("   "));
}

// Asked before a jump to the register. True means that an entry is being typed there: the user has
// been told and taken to it, and the caller must stop.
bool frmPratiche::registroOccupato() {
    FinestraSezione *f = m_principale.Sezione(kSezioneProtocollo);
    // A register section that does not exist yet has nothing to lose and counts as free.
    if (!f || !f->RecordInModifica())
        return false;
    // Moving would drop what the user is typing in the register.
    dialogs::ParentWindowScope scope(this);
    dialogs::MsgBox(LeggiStringaLingua("0835") + QStringLiteral("\r\n") + LeggiStringaLingua("0836"),
                    dialogs::Information, kTitoloProgramma);
    m_principale.VaiASezione(kSezioneProtocollo);
    return true;
}

void frmPratiche::sorvaneProtocolliPratica_DoubleClick(int IDProtocollo) {
    if (registroOccupato())
        return;
    dialogs::ParentWindowScope scope(this);
    if (IDProtocollo <= 0)
        return;
    // The list may have been read a while ago, so the right to see this entry is checked again at
    // the moment it is opened.
    if (!ProtocolloVisibileDaPratica(m_conn, IDProtocollo, Stato().IDUtenteCorrente)) {
        dialogs::MsgBox(LeggiStringaLingua("0615"), dialogs::Exclamation, LeggiStringaLingua("0014"));
        return;
    }
    if (auto *registro = dynamic_cast<RegistroFiltrabile *>(m_principale.VaiASezione(kSezioneProtocollo))) {
        // The register's filter is cleared first, since it could leave out the entry asked for
        // next.
        registro->PulisciFiltro();
        registro->VisualizzaProtocolloDaID(IDProtocollo);
    }
}

void frmPratiche::lblProtocolliPratica_DblClick() {
    // The panel's mode is tested first, so a double-click while a case is typed does nothing,
    // without a message about the register or a jump to it.
    if (!fraPratica->InConsultazione() || registroOccupato())
        return;
    sorvanePratiche_DoubleClick(fraPratica->TitoloCorrente());
}

void frmPratiche::cmdNuovoProtocollo_Click() {
    if (registroOccupato() || !fraPratica->InConsultazione() || fraPratica->IDPraticaCorrente() <= 0)
        return;
    // May be empty, and is passed on as it is: a case without a contact can still get an entry.
    const QString contatto = fraPratica->casella(PannelloPratica::CasellaIDContatto)->text().trimmed();
    if (auto *registro = dynamic_cast<RegistroFiltrabile *>(m_principale.VaiASezione(kSezioneProtocollo)))
        registro->NuovoProtocolloPerPratica(
            fraPratica->casella(PannelloPratica::CasellaIDPratica)->text().trimmed(),
            fraPratica->TitoloCorrente(), contatto);
}

vlt::print::StampantePredefinita &frmPratiche::Stampanti() {
    // Made at first use and then kept, so the chooser and the report window work on the same
    // printer choice.
    if (!m_stampanti)
        m_stampanti = std::make_unique<vlt::print::StampantePredefinita>();
    return *m_stampanti;
}

QStringList frmPratiche::documentiMostrati() const {
    QStringList r;
    const QTreeWidget *l = fraPratica->documenti()->lista();
    // Takes the tooltip of each item's first column and not its visible text, in the order of the
    // list.
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        r << l->topLevelItem(i)->toolTip(0);
    return r;
}

void frmPratiche::pctStampaPratica_Click() {
    // Loaded once; the list and detail prints leave it loaded and hidden.
    if (!m_sceltaStampa) {
        m_sceltaStampa = new frmOpzioniStampaPratica(&Stampanti(), this);
        connect(m_sceltaStampa, &frmOpzioniStampaPratica::StampaScelta, this,
                [this](frmOpzioniStampaPratica::Stampa s, bool anteprima) {
                    using S = frmOpzioniStampaPratica::Stampa;
                    if (s == S::Etichetta)
                        PassaHTMLEtichettaPraticaAStampa(anteprima);
                    else if (s == S::Dettaglio)
                        PassaHTMLDettaglioPraticaAStampa(anteprima);
                    else
                        PassaHTMLPraticheAStampa(s == S::ListaConStorico, anteprima);
                });
        // finished comes when the label closes the chooser through done, or when the user closes
        // it, but not from the hide that precedes a list or detail print. The dialog is still
        // inside its own signal here, so it is deleted later, and the null pointer makes the next
        // click build a new one.
        connect(m_sceltaStampa, &QDialog::finished, this, [this] {
            m_sceltaStampa->deleteLater();
            m_sceltaStampa = nullptr;
        });
    }
    // Set at each opening, because a chooser kept from an earlier print still holds the number of
    // the case shown then.
    m_sceltaStampa->setNumeroPratica(fraPratica->casella(PannelloPratica::CasellaIDPratica)->text());
    MostraModale(*m_sceltaStampa);
}

namespace {
RichiestaStampaPratica richiestaPratica(db::Connection &c, int id, bool anteprima, QWidget *finestra) {
    RichiestaStampaPratica r;
    r.IDPratica = id;
    r.IDUtente = Stato().IDUtenteCorrente;
    r.anteprima = anteprima;
    r.finestra = finestra;
    r.cartellaProgramma = CartellaProgramma();
    r.contesto.nomeUfficio =
        GetSettingReg(kTitoloProgramma, QStringLiteral("Settings"), QStringLiteral("Società"));
    // The options are read from the database for each print. When they cannot be had the label's
    // margins stay at 0 and codiceBarre keeps its default, and the print goes on.
    if (const std::optional<ValoriOpzioniUtente> u = LeggiOpzioniUtente(c, Stato().IDUtenteCorrente)) {
        r.contesto.codiceBarre = u->StampaCodBarre;
        r.margineAlto = MargineEtichetta(u->MargineSuperioreEtichetta);
        r.margineSinistro = MargineEtichetta(u->MargineSinistroEtichetta);
    }
    return r;
}
} // namespace

bool frmPratiche::PassaHTMLDettaglioPraticaAStampa(bool anteprima) {
    const int id = fraPratica->IDPraticaCorrente();
    // No case shown means nothing to print, and the command ends without a message.
    if (id <= 0)
        return false;
    RichiestaStampaPratica r = richiestaPratica(m_conn, id, anteprima, this);
    // The names come from the panel's list as it stands on screen. The label is made without them.
    r.contesto.documenti = documentiMostrati();
    // Stays alive until the print returns, so the message boxes raised on the way are covered by
    // it.
    dialogs::ParentWindowScope scope(this);
    return StampaDettaglioPratica(m_conn, FinestraReport(), r);
}

bool frmPratiche::PassaHTMLEtichettaPraticaAStampa(bool anteprima) {
    const int id = fraPratica->IDPraticaCorrente();
    if (id <= 0)
        return false;
    dialogs::ParentWindowScope scope(this);
    return StampaEtichettaPratica(m_conn, FinestraReport(), richiestaPratica(m_conn, id, anteprima, this));
}

bool frmPratiche::PassaHTMLPraticheAStampa(bool conStorico, bool anteprima) {
    RichiestaListaPratiche r;
    // What the list shows now: its filter and the user's visibility.
    if (db::PagedQueryModel *lista = sorvanePratiche->rst())
        r.query = {lista->query(), lista->queryValues()};
    else
        return false;
    r.conStorico = conStorico;
    r.anteprima = anteprima;
    r.numeroSecondario = m_principale.OpzioniInstallazione().AttivaNumPraticaSecondario;
    // Handed over beside the statement because the list gets its direction from setSort on its
    // model as well. The print can then run the same way as the rows on screen.
    r.crescente = m_principale.OpzioniUtente().OrdinamentoPraticheCrescente;
    r.nomeUfficio = GetSettingReg(kTitoloProgramma, QStringLiteral("Settings"), QStringLiteral("Società"));
    r.finestra = this;
    dialogs::ParentWindowScope scope(this);
    return StampaListaPratiche(m_conn, FinestraReport(), r);
}

// Turns clicks on plain labels and on the card into commands. On the card the height decides: with
// the layout starting at 20, a double-click at 12 hits the header band and opens the contact's own
// section, one at 40 falls through to the next branch and opens the detail window. The header test
// must therefore stay before the general one.
bool frmPratiche::eventFilter(QObject *o, QEvent *e) {
    // The heading of the linked entries lists them in the register.
    if (o == lblProtocolliPratica && e->type() == QEvent::MouseButtonDblClick)
        lblProtocolliPratica_DblClick();
    else if (o == lblEmail && e->type() == QEvent::MouseButtonRelease)
        lblEmail_Click();
    else if (o == lblWeb && e->type() == QEvent::MouseButtonRelease)
        lblWeb_Click();
    else if (o == pctSchedaCliente && e->type() == QEvent::MouseButtonDblClick &&
             pctSchedaCliente->layout() &&
             static_cast<QMouseEvent *>(e)->position().y() < pctSchedaCliente->layout()->geometry().top())
        // The panel's header band and caption open the contact's card.
        cmdAnagraficaCliente_Click();
    else if ((o == lblCliente || o == pctSchedaCliente) && e->type() == QEvent::MouseButtonDblClick)
        lblCliente_DblClick();
    // The base class gets the event in each case, so the commands above add to the normal handling
    // and do not swallow the event.
    return FinestraSezione::eventFilter(o, e);
}

void frmPratiche::VisualizzaContattoPratica(const QString &IDContatto) {
    // Everything is emptied before the new contact is read, so whichever way this method ends,
    // nothing of the previous contact remains on the card.
    for (QLabel *l : {lblCliente, lblResidenza, lblEmail, lblTelefoni, lblWeb})
        l->clear();
    lblCliente->setToolTip(QString());
    for (QLabel *l : lblReferente)
        l->clear(), l->hide();
    // The card command is hidden until a contact has really been read, and comes back at the end
    // of this method if a case is being browsed.
    m_contattoTrovato = false;
    mostraComandoScheda();
    if (IDContatto.trimmed().isEmpty()) {
        lblCliente->setText(LeggiStringaLingua("1948"));
        return;
    }
    SchedaContattoPratica s;
    LeggiContattoPratica(m_conn, IDContatto.trimmed(), &s);
    // The tooltip is the card's record of the contact's name. Other methods read it instead of the
    // label, whose text may be the notice for a case without a contact.
    lblCliente->setToolTip(s.nome);
    // A key that yields no name leaves the card blank and its command hidden.
    if (s.nome.isEmpty())
        return;
    lblCliente->setText(s.nome);
    lblResidenza->setText(s.residenza);
    lblEmail->setText(s.email);
    lblEmail->setVisible(!s.email.isEmpty());
    lblTelefoni->setText(s.telefono);
    lblWeb->setText(s.web);
    // The card has room for three people, so with five the last two are left out. posizioni is
    // read with the same index and must be at least as long as the part of referenti shown.
    for (int i = 0; i < s.referenti.size() && i < 3; ++i) {
        lblReferente[i]->setText(s.referenti[i]);
        lblReferente[i]->setToolTip(s.posizioni[i]);
        lblReferente[i]->show();
    }
    m_contattoTrovato = true;
    mostraComandoScheda();
    pctSchedaCliente->show();
}

// The bar still reports the edit while it shows the row after a save or a
// cancel: the panel's own mode says whether a stored case is browsed.
void frmPratiche::mostraComandoScheda() {
    // Called when the contact changes and when the mode changes, since either can decide the
    // answer.
    cmdAnagraficaCliente->setVisible(m_contattoTrovato && fraPratica->InConsultazione());
}

void frmPratiche::cmdAnagraficaCliente_Click() {
    const QString id = fraPratica->casella(PannelloPratica::CasellaIDContatto)->text().trimmed();
    if (id.isEmpty())
        return;
    // The same precaution as registroOccupato takes for the register: a card being typed stays as
    // it is, and the user is brought to it instead.
    if (FinestraSezione *f = m_principale.Sezione(kSezioneAnagrafica); f && f->RecordInModifica()) {
        // Moving would drop what the user is typing on the contact's card.
        dialogs::ParentWindowScope scope(this);
        dialogs::MsgBox(LeggiStringaLingua("1937") + QStringLiteral("\r\n") + LeggiStringaLingua("1938"),
                        dialogs::Information, kTitoloProgramma);
        m_principale.VaiASezione(kSezioneAnagrafica);
        return;
    }
    if (auto *s = dynamic_cast<SezioneSchedaContatto *>(m_principale.VaiASezione(kSezioneAnagrafica)))
        s->MostraContattoInScheda(id, lblCliente->toolTip());
}

void frmPratiche::lblEmail_Click() {
    // Only a plain address: nothing typed in the field may add headers or files.
    const QUrl u = UrlEmailContatto(lblEmail->text());
    // An invalid URL means that the label's text was not accepted as an address, and the click
    // then does nothing.
    if (u.isValid())
        vlt::shell::openUrl(u);
}

void frmPratiche::lblWeb_Click() {
    // Only web sites: a stored file path or other scheme is not opened.
    const QUrl u = UrlSitoWebContatto(lblWeb->text());
    if (u.isValid())
        vlt::shell::openUrl(u);
}

void frmPratiche::lblCliente_DblClick() {
    frmDettagliTrattativa::Contenuto c;
    c.nomeCliente = lblCliente->toolTip();
    // The lines are read back from the labels, so the window shows what the card shows without
    // another query. Labels of missing people were cleared and contribute empty lines.
    c.righeScheda = {lblResidenza->text(), lblEmail->text(), lblTelefoni->text(), lblWeb->text()};
    for (QLabel *l : lblReferente)
        c.righeScheda << l->text();
    frmDettagliTrattativa d(QStringLiteral("frmPraticheSchedaCliente"), c, this);
    MostraModale(d);
}

void frmPratiche::txtNoteTrattativa_DblClick() {
    frmDettagliTrattativa::Contenuto c;
    c.testo = fraPratica->TestoStoria();
    frmDettagliTrattativa d(QStringLiteral("frmPratiche"), c, this);
    MostraModale(d);
}

void frmPratiche::miravexContattiFiltro_SelectedElement(const QString &chiave) {
    // The key is looked up before it is used. When no contact answers to it the user is told, and
    // the filter keeps the key it had.
    if (!NomeContattoPratica(m_conn, chiave)) {
        dialogs::ParentWindowScope scope(this);
        dialogs::MsgBox(LeggiStringaLingua("1423"), dialogs::Critical | dialogs::OKOnly,
                        LeggiStringaLingua("0014"));
        return;
    }
    m_idContattoFiltro = chiave;
    txtIDPratica->clear();
    applica();
}

void frmPratiche::miravexContattiFiltro_NewElement() {
    // Names the command that asked for a contact. It is set before the dialog opens, because the
    // contact may be handed over while the dialog is still up.
    m_chiamanteContatto = QStringLiteral("FiltroPratica");
    ApriNuovoContatto(m_conn, this, window(), MostraFinestraModale);
}

void frmPratiche::cmdCercaClienteFiltro_Click() {
    // Differs from the name used for a new contact by its last letter, so code that compares the
    // caller must spell it exactly.
    m_chiamanteContatto = QStringLiteral("FiltroPratiche");
    ApriCercaContatto(m_conn, this, window(), MostraFinestraModale);
}

void frmPratiche::RiceviContatto(const ContattoConsegnato &c) {
    // Here ends a search or a new contact started from the filter. The key goes to the filter and
    // the name to the box, and the list is run after both are in place.
    m_idContattoFiltro = c.IDContatto;
    miravexContattiFiltro->InsertInTextbox(c.Nome);
    cmdVisualizzaPratiche_Click();
}
