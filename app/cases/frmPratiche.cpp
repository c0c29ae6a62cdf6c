#include "app/cases/frmPratiche.h"
#include "app/common/FormLayer.h"
#include "core/notifications/NotificheUtenti.h"

#include "app/cases/DialoghiPratica.h"
#include "app/cases/PannelloPratica.h"
#include "app/common/ControlRoutines.h"
#include "app/common/DatePopup.h"
#include "app/common/FinestraModale.h"
#include "app/common/FinestreCondivise.h"
#include "app/common/InvioComeTab.h"
#include "app/common/Suggerimenti.h"
#include "controls/list-view/ListRowsModel.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/cases/Pratiche.h"
#include "core/notifications/ImpostazioniUtente.h"
#include "core/options/OpzioniInstallazione.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vlt;

frmPratiche::frmPratiche(OspiteSezioni &principale)
    : FinestraSezione(kSezionePratiche), m_principale(principale), m_conn(principale.connessione()) {
    costruisci();
}

frmPratiche::~frmPratiche() = default;

void frmPratiche::costruisci() {
    setObjectName(QStringLiteral("frmPratiche"));
    auto *pagina = new QVBoxLayout(this);
    fraNonAbilitato = new QGroupBox(this);
    fraNonAbilitato->setObjectName(QStringLiteral("fraNonAbilitato"));
    lblNonAbilitato = new QLabel(fraNonAbilitato);
    (new QVBoxLayout(fraNonAbilitato))->addWidget(lblNonAbilitato);
    fraNonAbilitato->hide();
    pagina->addWidget(fraNonAbilitato, 0, Qt::AlignHCenter | Qt::AlignTop);

    pctSeparatorePratiche = new QSplitter(Qt::Vertical, this);
    pctSeparatorePratiche->setObjectName(QStringLiteral("pctSeparatorePratiche"));
    pctSeparatorePratiche->setChildrenCollapsible(false);
    pagina->addWidget(pctSeparatorePratiche, 1);

    // Filter and list.
    fraFiltroPratica = new QGroupBox(pctSeparatorePratiche);
    fraFiltroPratica->setObjectName(QStringLiteral("fraFiltroPratica"));
    auto etichetta = [this](const QString &chiave) {
        auto *l = new QLabel(fraFiltroPratica);
        m_etichette.insert(chiave, l);
        return l;
    };
    txtIDPratica = new QLineEdit(fraFiltroPratica);
    txtIDPratica->setObjectName(QStringLiteral("txtIDPratica"));
    txtIDPratica->setMaximumWidth(90);
    txtPraticaTesto = new QLineEdit(fraFiltroPratica);
    txtPraticaTesto->setObjectName(QStringLiteral("txtPraticaTesto"));
    cmbFiltroPraticaSettore = new QComboBox(fraFiltroPratica);
    cmbFiltroPraticaSettore->setObjectName(QStringLiteral("cmbFiltroPraticaSettore"));
    cmbFiltroPraticaSettore->setEditable(true);
    cmbFiltroPraticaSettore->setInsertPolicy(QComboBox::NoInsert);
    txtDataAperturaDa = new QLineEdit(fraFiltroPratica);
    txtDataAperturaDa->setObjectName(QStringLiteral("txtDataAperturaDa"));
    txtDataAperturaA = new QLineEdit(fraFiltroPratica);
    txtDataAperturaA->setObjectName(QStringLiteral("txtDataAperturaA"));
    for (QLineEdit *d : {txtDataAperturaDa, txtDataAperturaA})
        d->setMaximumWidth(100);
    lblContattoFiltro = new QLabel(fraFiltroPratica);
    lblContattoFiltro->setObjectName(QStringLiteral("lblContattoFiltro"));
    miravexContattiFiltro = new miravex::Miravex8_ML(fraFiltroPratica);
    miravexContattiFiltro->setObjectName(QStringLiteral("miravexContattiFiltro"));
    miravexContattiFiltro->setConnection(m_conn);
    miravexContattiFiltro->Init_class(QStringLiteral("IDContatto, Contatto, Comune"),
                                      QStringLiteral("NomeCognomeContatti"), QStringLiteral("Contatto"));
    cmdCercaClienteFiltro = new QToolButton(fraFiltroPratica);
    cmdCercaClienteFiltro->setObjectName(QStringLiteral("cmdCercaClienteFiltro"));
    cmdCercaClienteFiltro->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
    if (cmdCercaClienteFiltro->icon().isNull())
        cmdCercaClienteFiltro->setText(QStringLiteral("…"));
    // A date picked runs the list on the dates alone, as typing them does.
    const auto perData = [this] {
        txtIDPratica->clear();
        applica();
    };
    cmdDataAperturaDa = DatePopup::forBox(txtDataAperturaDa, QStringLiteral("DataAperturaDa"), perData);
    cmdDataAperturaA = DatePopup::forBox(txtDataAperturaA, QStringLiteral("DataAperturaA"), perData);
    cmdVisualizzaPratiche = new QPushButton(fraFiltroPratica);
    cmdVisualizzaPratiche->setObjectName(QStringLiteral("cmdVisualizzaPratiche"));
    cmdResettaFiltroPratiche = new QToolButton(fraFiltroPratica);
    cmdResettaFiltroPratiche->setObjectName(QStringLiteral("cmdResettaFiltroPratiche"));
    cmdResettaFiltroPratiche->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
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
        optApertaChiusa[i] = new QRadioButton(fraFiltroPratica);
        optApertaChiusa[i]->setObjectName(QStringLiteral("optApertaChiusa%1").arg(i));
        r2->addWidget(optApertaChiusa[i]);
    }
    optApertaChiusa[1]->setChecked(true);
    r2->addWidget(lblContattoFiltro);
    r2->addWidget(miravexContattiFiltro, 1);
    r2->addWidget(cmdCercaClienteFiltro);
    r2->addWidget(cmdVisualizzaPratiche);
    r2->addWidget(cmdResettaFiltroPratiche);
    righe->addLayout(r2);
    sorvanePratiche = new sorvane::Sorvane8_ML(fraFiltroPratica);
    sorvanePratiche->setObjectName(QStringLiteral("sorvanePratiche"));
    sorvanePratiche->setCountLaterFrom(1000);
    sorvanePratiche->setMinimumHeight(120);
    righe->addWidget(sorvanePratiche, 1);

    // Record panel and its bar.
    auto *basso = new QWidget(pctSeparatorePratiche);
    auto *lb = new QVBoxLayout(basso);
    lb->setContentsMargins(0, 0, 0, 0);
    BarraNavigazionePratiche = new rekalon::Rekalon8_ML(basso);
    BarraNavigazionePratiche->setObjectName(QStringLiteral("BarraNavigazionePratiche"));
    BarraNavigazionePratiche->CambiaLingua(CartellaProgramma());
    fraPratica = new PannelloPratica(m_conn, BarraNavigazionePratiche, basso);
    lb->addWidget(fraPratica, 1);
    cmdSegnalaPratica = vlt::form::make<QPushButton>(basso, QStringLiteral("cmdSegnalaPratica"), true);
    lb->addLayout(vlt::form::cell({{BarraNavigazionePratiche}, {nullptr, 1}, {cmdSegnalaPratica}}));
    connect(cmdSegnalaPratica, &QPushButton::clicked, this, [this] {
        fraPratica->SegnalaAdUtenti();
        AggiornaSegnalaPratica();
    });
    for (auto segnale : {&rekalon::Rekalon8_ML::AfterCurrent, &rekalon::Rekalon8_ML::BeforeUpdate,
                         &rekalon::Rekalon8_ML::AfterInsert, &rekalon::Rekalon8_ML::AfterUpdate,
                         &rekalon::Rekalon8_ML::AfterAnnulla, &rekalon::Rekalon8_ML::AfterDelete})
        connect(BarraNavigazionePratiche, segnale, this, &frmPratiche::AggiornaSegnalaPratica);
    connect(BarraNavigazionePratiche, &rekalon::Rekalon8_ML::AddnewEvent, this,
            &frmPratiche::AggiornaSegnalaPratica);
    pctSeparatorePratiche->setStretchFactor(0, 1);
    pctSeparatorePratiche->setStretchFactor(1, 1);
    RegistraBarra(BarraNavigazionePratiche, QStringLiteral("1772"));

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

    // Events.
    connect(cmdVisualizzaPratiche, &QPushButton::clicked, this, [this] { cmdVisualizzaPratiche_Click(); });
    connect(cmdResettaFiltroPratiche, &QToolButton::clicked, this,
            [this] { cmdResettaFiltroPratiche_Click(); });
    connect(txtIDPratica, &QLineEdit::returnPressed, this, [this] { applica(); });
    connect(txtPraticaTesto, &QLineEdit::textEdited, this, [this] {
        txtIDPratica->clear();
        applica();
    });
    connect(cmbFiltroPraticaSettore, &QComboBox::currentTextChanged, this, [this] {
        txtIDPratica->clear();
        applica();
    });
    for (QLineEdit *d : {txtDataAperturaDa, txtDataAperturaA})
        connect(d, &QLineEdit::editingFinished, this, [this] { applica(); });
    for (QRadioButton *o : optApertaChiusa)
        connect(o, &QRadioButton::clicked, this, [this] {
            txtIDPratica->clear();
            applica();
        });
    connect(sorvanePratiche, &sorvane::Sorvane8_ML::ClickListItem, this, [this](const QModelIndex &i) {
        if (fraPratica->InModifica())
            return;
        BarraNavigazionePratiche->MoveTo(i.siblingAtColumn(0).data(sorvane::TagRole).toString());
    });
    connect(sorvanePratiche, &sorvane::Sorvane8_ML::DoubleClickListItem, this, [this](const QModelIndex &i) {
        sorvanePratiche_DoubleClick(i.siblingAtColumn(1).data().toString());
    });
    connect(fraPratica, &PannelloPratica::PraticaSalvata, this, [this] { VisualizzaPratiche(); });
    creaSuggerimenti();
    connect(miravexContattiFiltro, &miravex::Miravex8_ML::SelectedElement, this,
            &frmPratiche::miravexContattiFiltro_SelectedElement);
    connect(miravexContattiFiltro, &miravex::Miravex8_ML::NewElement, this,
            [this](const QString &) { miravexContattiFiltro_NewElement(); });
    connect(miravexContattiFiltro, &miravex::Miravex8_ML::DeselectElement, this, [this] {
        m_idContattoFiltro.clear();
        applica();
    });
    connect(cmdCercaClienteFiltro, &QToolButton::clicked, this, &frmPratiche::cmdCercaClienteFiltro_Click);

    // Load.
    CambiaLingua();
    const QSettings s(QSettings::UserScope, kTitoloProgramma, QStringLiteral("frmPratiche"));
    pctSeparatorePratiche->restoreState(s.value(QStringLiteral("TopSepPratiche")).toByteArray());
    connect(pctSeparatorePratiche, &QSplitter::splitterMoved, this, [this] {
        QSettings(QSettings::UserScope, kTitoloProgramma, QStringLiteral("frmPratiche"))
            .setValue(QStringLiteral("TopSepPratiche"), pctSeparatorePratiche->saveState());
    });
    if (m_principale.OpzioniInstallazione().VisualizzaUltimoMese)
        txtDataAperturaDa->setText(QDate::currentDate().addDays(-30).toString(QStringLiteral("dd/MM/yyyy")));
    ImpostaLimitazioniInBaseAPermessi();
    fraPratica->CollegaBarra();
    caricaSettoriFiltro();
    suggerimentoConsultazione();
    (new InvioComeTab(this))->Installa();
}

void frmPratiche::creaSuggerimenti() {
    using SP = QStyle::StandardPixmap;
    pctSuggerimentoPrimoAvvio = CreaSuggerimento(this, QStringLiteral("pctSuggerimentoPrimoAvvio"), "lbl_5",
                                                 "1850", {{"Label4", "1940", "document-new", SP::SP_FileIcon}});
    pctSuggerimentoNuovaPratica = CreaSuggerimento(
        this, QStringLiteral("pctSuggerimentoNuovaPratica"), "lbl_1", "1858",
        {{"Label9", "1859", "", SP::SP_CustomBase}, {"Label7", "1847", "document-save", SP::SP_DialogSaveButton}});
    pctSuggerimentoModificaPratica =
        CreaSuggerimento(this, QStringLiteral("pctSuggerimentoModificaPratica"), "lbl_0", "1860",
                         {{"Label1", "1847", "document-save", SP::SP_DialogSaveButton}});
    pctSeparatorePratiche->installEventFilter(new SeguiArea(this, [this] { posizionaSuggerimenti(); }));
    connect(pctSeparatorePratiche, &QSplitter::splitterMoved, this, [this] { posizionaSuggerimenti(); });
    auto *b = BarraNavigazionePratiche;
    connect(b, &rekalon::Rekalon8_ML::AddnewEvent, this, [this] { mostraSuggerimento(pctSuggerimentoNuovaPratica); });
    connect(b, &rekalon::Rekalon8_ML::Clone, this, [this] { mostraSuggerimento(pctSuggerimentoNuovaPratica); });
    connect(b, &rekalon::Rekalon8_ML::BeforeUpdate, this,
            [this] { mostraSuggerimento(pctSuggerimentoModificaPratica); });
    connect(b, &rekalon::Rekalon8_ML::AfterInsert, this, [] { ++Stato().NumeroPratiche; });
    for (auto segnale : {&rekalon::Rekalon8_ML::AfterCurrent, &rekalon::Rekalon8_ML::AfterAnnulla})
        connect(b, segnale, this, [this] {
            if (!fraPratica->InModifica())
                suggerimentoConsultazione();
        });
    // A save ends the edit, though the bar still reports it while it shows the stored row.
    for (auto segnale : {&rekalon::Rekalon8_ML::AfterInsert, &rekalon::Rekalon8_ML::AfterUpdate})
        connect(b, segnale, this, &frmPratiche::suggerimentoConsultazione);
}

void frmPratiche::suggerimentoConsultazione() {
    const bool abilitato = Stato().PermessiUtente.GestionePratiche || Stato().IDUtenteCorrente == 1;
    // Counted at sign-in; a case made since (here or from the register) shows
    // in the list, and a filter that finds nothing must not hide the filter.
    if (sorvanePratiche->RecordCount() > 0)
        Stato().NumeroPratiche = std::max(Stato().NumeroPratiche, int(sorvanePratiche->RecordCount()));
    const bool nessuna = Stato().NumeroPratiche <= 0;
    fraFiltroPratica->setVisible(!nessuna);
    mostraSuggerimento(nessuna && abilitato ? pctSuggerimentoPrimoAvvio : nullptr);
}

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
    const QList<int> parti = pctSeparatorePratiche->sizes();
    const QPoint origine = pctSeparatorePratiche->mapTo(this, QPoint(0, 0));
    // Over the list's pane; over the whole section while the list is hidden.
    const bool lista = !parti.isEmpty() && fraFiltroPratica->isVisibleTo(this) && parti[0] > 0;
    const QSize area(pctSeparatorePratiche->width(), lista ? parti[0] : pctSeparatorePratiche->height());
    for (QFrame *s : {pctSuggerimentoPrimoAvvio, pctSuggerimentoNuovaPratica, pctSuggerimentoModificaPratica}) {
        s->adjustSize();
        s->move(origine + QPoint(std::max(0, (area.width() - s->width()) / 2),
                                 std::max(0, (area.height() - s->height()) / 2)));
    }
}

void frmPratiche::AggiornaSegnalaPratica() {
    const bool modifica = fraPratica->InModifica();
    cmdSegnalaPratica->setText(LeggiStringaLingua(modifica ? "1899" : "1898"));
    cmdSegnalaPratica->setVisible(modifica || PraticaConNotifiche(m_conn, fraPratica->IDPraticaCorrente()));
}

void frmPratiche::CambiaLingua() {
    setWindowTitle(LeggiStringaLingua("FR01"));
    for (auto it = m_etichette.cbegin(); it != m_etichette.cend(); ++it)
        it.value()->setText(LeggiStringaLingua(it.key()) +
                            (it.key() == QStringLiteral("0633") ? QStringLiteral(":") : QString()));
    fraFiltroPratica->setTitle(LeggiStringaLingua("FP08") + QLatin1Char(':'));
    optApertaChiusa[0]->setText(LeggiStringaLingua("FR28"));
    optApertaChiusa[1]->setText(LeggiStringaLingua("FR27"));
    optApertaChiusa[2]->setText(LeggiStringaLingua("FR26"));
    cmdVisualizzaPratiche->setText(LeggiStringaLingua("FR34"));
    cmdResettaFiltroPratiche->setToolTip(LeggiStringaLingua("FP11"));
    lblNonAbilitato->setText(LeggiStringaLingua("1943"));
    lblContattoFiltro->setText(LeggiStringaLingua("1922") + QLatin1Char(':'));
    cmdCercaClienteFiltro->setToolTip(LeggiStringaLingua("1836"));
    miravexContattiFiltro->CambiaLingua(CartellaProgramma());
    fraPratica->CambiaLingua();
    if (pctSuggerimentoPrimoAvvio) {
        for (QFrame *h : {pctSuggerimentoPrimoAvvio, pctSuggerimentoNuovaPratica, pctSuggerimentoModificaPratica})
            TraduciSuggerimento(h);
        posizionaSuggerimenti();
    }
}

void frmPratiche::ImpostaLimitazioniInBaseAPermessi() {
    const bool abilitato = Stato().PermessiUtente.GestionePratiche || Stato().IDUtenteCorrente == 1;
    pctSeparatorePratiche->setVisible(abilitato);
    fraNonAbilitato->setVisible(!abilitato);
    const PermessiUtenteT &p = Stato().PermessiUtente;
    BarraNavigazionePratiche->setNuovoEnabled(!p.NuovoDisabilitato);
    BarraNavigazionePratiche->setModificaEnabled(!p.ModificaDisabilitato);
    BarraNavigazionePratiche->setEliminaEnabled(!p.EliminaDisabilitato);
}

void frmPratiche::caricaSettoriFiltro() {
    m_sospeso = true;
    cmbFiltroPraticaSettore->clear();
    cmbFiltroPraticaSettore->addItem(QString());
    db::Recordset rs = m_conn.query(QStringLiteral("SELECT Settore FROM Settori ORDER BY Settore"));
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
        cmbFiltroPraticaSettore->addItem(rs.value(0).toString());
    cmbFiltroPraticaSettore->setCurrentIndex(0);
    m_sospeso = false;
}

void frmPratiche::frmActivate() {
    if (fraPratica->InModifica())
        return;
    VisualizzaPratiche();
}

void frmPratiche::applica() {
    if (!m_sospeso)
        cmdVisualizzaPratiche_Click();
}

void frmPratiche::cmdVisualizzaPratiche_Click() {
    if (fraFiltroPratica->isHidden() && pctSeparatorePratiche->isVisible())
        return;
    VisualizzaPratiche();
}

void frmPratiche::VisualizzaPratiche() {
    FiltroPratiche f;
    f.Numero = txtIDPratica->text();
    f.Testo = txtPraticaTesto->text();
    f.Settore = cmbFiltroPraticaSettore->currentText();
    f.DataDa = txtDataAperturaDa->text();
    f.DataA = txtDataAperturaA->text();
    f.IDContatto = m_idContattoFiltro;
    f.ApertaChiusa = optApertaChiusa[1]->isChecked() ? 1 : optApertaChiusa[2]->isChecked() ? 2 : 0;
    db::SqlCondition filtro;
    QString rifiuto;
    if (!CondizioneFiltroPratiche(f, &filtro, &rifiuto)) {
        dialogs::ParentWindowScope scope(this);
        dialogs::MsgBox(LeggiStringaLingua(rifiuto), dialogs::Exclamation, LeggiStringaLingua("0014"));
        (rifiuto == QStringLiteral("0524") ? txtIDPratica : txtDataAperturaDa)->setFocus();
        return;
    }
    const db::SqlCondition s =
        SelectListaPratiche(CondizioneBarraPratiche(m_conn, Stato().IDUtenteCorrente), filtro,
                            m_principale.OpzioniUtente().OrdinamentoPraticheCrescente);
    sorvanePratiche->CambiaLingua(CartellaProgramma());
    if (!sorvanePratiche->setRst(m_conn, s.sql, s.values))
        return;
    sorvanePratiche->Init_class(kTitoloProgramma);
    const bool secondario = m_principale.OpzioniInstallazione().AttivaNumPraticaSecondario;
    const struct {
        const char *chiave;
        int larghezza;
        int tipo;
    } colonne[] = {{"0629", 1450, 1}, {"0630", 4500, 0}, {"1922", 1800, 0},
                   {"0631", 1500, 2}, {"1913", 1, 0},    {"1876", 1200, 0},
                   {"0632", 1500, 2}, {"0633", 1500, 0}, {"0634", secondario ? 1000 : 1, 0},
                   {"1915", 1, 0}};
    for (int k = 1; k <= 10; ++k)
        if (sorvane::clsColonna *c = sorvanePratiche->Columns(k)) {
            c->Intestazione = LeggiStringaLingua(QString::fromLatin1(colonne[k - 1].chiave));
            c->Larghezza = colonne[k - 1].larghezza;
            if (colonne[k - 1].tipo)
                c->TipoCampo = colonne[k - 1].tipo;
        }
    sorvanePratiche->PopulateList();
    if (!fraPratica->InModifica())
        suggerimentoConsultazione();
    if (sorvanePratiche->RecordCount() > 0 && !fraPratica->InModifica()) {
        const QString primo = sorvanePratiche->rst()->rowKey(0).toString();
        if (primo.toInt() != fraPratica->IDPraticaCorrente())
            BarraNavigazionePratiche->MoveTo(primo);
    }
}

void frmPratiche::cmdResettaFiltroPratiche_Click() {
    dialogs::ParentWindowScope scope(this);
    if (dialogs::MsgBox(LeggiStringaLingua("0611"), dialogs::Exclamation | dialogs::YesNo,
                        kTitoloProgramma) != dialogs::Yes)
        return;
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

void frmPratiche::VaiAPratica(const QString &numeroPratica) {
    if (fraPratica->InModifica())
        return;
    m_sospeso = true;
    txtDataAperturaDa->clear();
    txtDataAperturaA->clear();
    txtPraticaTesto->clear();
    cmbFiltroPraticaSettore->setCurrentIndex(0);
    optApertaChiusa[0]->setChecked(true);
    txtIDPratica->setText(numeroPratica.trimmed());
    m_sospeso = false;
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
    m_idContattoFiltro = idContatto;
    miravexContattiFiltro->InsertInTextbox(nomeContatto);
    m_sospeso = false;
    VisualizzaPratiche();
}

void frmPratiche::sorvanePratiche_DoubleClick(const QString &titolo) {
    if (fraPratica->InModifica())
        return;
    if (auto *registro = dynamic_cast<RegistroFiltrabile *>(m_principale.VaiASezione(kSezioneProtocollo)))
        registro->FiltraPerPratica(titolo);
}

void frmPratiche::miravexContattiFiltro_SelectedElement(const QString &chiave) {
    if (!NomeContattoPratica(m_conn, chiave)) {
        dialogs::ParentWindowScope scope(this);
        dialogs::MsgBox(LeggiStringaLingua("1423"), dialogs::Critical | dialogs::OKOnly, LeggiStringaLingua("0014"));
        return;
    }
    m_idContattoFiltro = chiave;
    txtIDPratica->clear();
    applica();
}

void frmPratiche::miravexContattiFiltro_NewElement() {
    m_chiamanteContatto = QStringLiteral("FiltroPratica");
    ApriNuovoContatto(m_conn, this, window(), MostraFinestraModale);
}

void frmPratiche::cmdCercaClienteFiltro_Click() {
    m_chiamanteContatto = QStringLiteral("FiltroPratiche");
    ApriCercaContatto(m_conn, this, window(), MostraFinestraModale);
}

void frmPratiche::RiceviContatto(const ContattoConsegnato &c) {
    m_idContattoFiltro = c.IDContatto;
    miravexContattiFiltro->InsertInTextbox(c.Nome);
    cmdVisualizzaPratiche_Click();
}
