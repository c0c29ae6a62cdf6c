#include "app/register/frmProtocollo.h"

#include "app/common/FormLayer.h"
#include "app/common/ListaEBarra.h"
#include "app/common/NomiPulsanti.h"
#include "app/common/PannelloDocumenti.h"
#include "app/common/TitolarioAlbero.h"
#include "core/options/OpzioniInstallazione.h"
#include "core/options/OpzioniUtente.h"
#include "core/startup/ErrorReport.h"

#include "app/register/PannelloFiltro.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/entry/ScansioneProtocollo.h"
#include "app/register/frmOpzioniStampaProtocollo.h"
#include "app/register/recipients/CollegamentoDestinatari.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/database/DataAccess.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <limits>
#include <utility>

using vlt::sorvane::Sorvane8_ML;

namespace {

// The direction pictures: an arrow in for incoming, out for outgoing.
QIcon iconaDirezione(bool entrata) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(entrata ? QColor(0, 120, 0) : QColor(170, 60, 0), 2));
    if (entrata) {
        g.drawLine(2, 8, 13, 8);
        g.drawLine(2, 8, 6, 4);
        g.drawLine(2, 8, 6, 12);
    } else {
        g.drawLine(2, 8, 13, 8);
        g.drawLine(13, 8, 9, 4);
        g.drawLine(13, 8, 9, 12);
    }
    return QIcon(p);
}

// The entry panel whole when the window has room for it beside the
// register's least rows, scrolled within what is left otherwise. It is laid
// out at its least height, as the window laid it out before it could scroll,
// and the split gives it that much whenever the window or the entry changes.
class AreaPannello : public QScrollArea {
public:
    explicit AreaPannello(QSplitter *parent) : QScrollArea(parent) {
        parent->installEventFilter(this);
        // A box the program puts the focus in is brought into view, as Tab
        // brings one.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *ora) {
            if (ora && widget() && widget()->isAncestorOf(ora))
                ensureWidgetVisible(ora);
        });
    }
    void ImpostaPannello(QWidget *w) {
        setWidget(w);
        w->installEventFilter(this);
        adatta();
    }
    QSize sizeHint() const override {
        return widget() ? QSize(minimumSizeHint().width(), serve()) : QScrollArea::sizeHint();
    }
    QSize minimumSizeHint() const override {
        const QWidget *w = widget();
        const int barra = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        return QSize(w ? w->minimumSizeHint().width() + barra + 2 * frameWidth() : 0,
                     fontMetrics().height() * 4);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        // Rows shown or hidden in the panel change what it needs.
        if (o == widget() && e->type() == QEvent::LayoutRequest) {
            updateGeometry();
            adatta();
            garantisci();
        }
        if (o == parentWidget() && e->type() == QEvent::Resize)
            QMetaObject::invokeMethod(
                this, [this] { garantisci(); }, Qt::QueuedConnection);
        return QScrollArea::eventFilter(o, e);
    }
    bool viewportEvent(QEvent *e) override {
        if (e->type() == QEvent::Resize)
            adatta();
        return QScrollArea::viewportEvent(e);
    }

private:
    int serve() const { return widget()->minimumSizeHint().height() + 2 * frameWidth(); }
    void adatta() {
        if (QWidget *w = widget()) {
            const QSize minimo = w->minimumSizeHint();
            w->resize(std::max(viewport()->width(), minimo.width()),
                      std::max(viewport()->height(), minimo.height()));
        }
    }
    // The panel's height from the others, down to their least.
    void garantisci() {
        auto *s = qobject_cast<QSplitter *>(parentWidget());
        if (!s || !widget() || !s->isVisible())
            return;
        const int io = s->indexOf(this);
        QList<int> misure = s->sizes();
        int manca = serve() - misure.value(io);
        for (int i = 0; i < misure.size() && manca > 0; ++i) {
            if (i == io)
                continue;
            const QWidget *x = s->widget(i);
            const int minimo = std::max(x->minimumSize().height(), x->minimumSizeHint().height());
            const int dato = std::min(manca, std::max(0, misure[i] - minimo));
            misure[i] -= dato;
            misure[io] += dato;
            manca -= dato;
        }
        if (misure != s->sizes())
            s->setSizes(misure);
    }
};

// Rows of the register kept in view whatever the entry shown below it.
constexpr int kRigheRegistroMinime = 3;

} // namespace

frmProtocollo::frmProtocollo(OspiteSezioni &main, QWidget *parent)
    : FinestraSezione(kSezioneProtocollo, parent), m_conn(main.connessione()), m_main(&main),
      m_idUtente(Stato().IDUtenteCorrente) {
    costruisci();
    m_finestre.PubblicaSuAlboPretorio = [](frmProtocollo &r) { r.apriAlboPretorio(false); };
    m_finestre.GestisciPubblicazioneAlboPretorio = [](frmProtocollo &r) { r.apriAlboPretorio(true); };
    Form_Load();
    NominaPulsantiDaSuggerimento(this);
}

void frmProtocollo::ImpostaAcquirenteScansione(vlt::scanning::Acquirer *a) {
    m_scansione->ImpostaAcquirente(a);
}

frmProtocollo::frmProtocollo(vlt::db::Connection &conn, int idUtente, QWidget *parent)
    : FinestraSezione(kSezioneProtocollo, parent), m_conn(conn), m_idUtente(idUtente) {
    costruisci();
    Form_Load();
    NominaPulsantiDaSuggerimento(this);
}

void frmProtocollo::costruisci() {
    setObjectName(QStringLiteral("frmProtocollo"));
    fraFiltro = new PannelloFiltro(m_conn, this);

    tvTitolarioFiltro = new QTreeWidget(this);
    tvTitolarioFiltro->setObjectName(QStringLiteral("tvTitolarioFiltro"));
    tvTitolarioFiltro->setHeaderHidden(true);
    lblFiltroTitolario = new QLabel(this);
    lblResettaFiltroTitoloario = new QPushButton(this);
    lblResettaFiltroTitoloario->setObjectName(QStringLiteral("lblResettaFiltroTitoloario"));
    lblResettaFiltroTitoloario->setFlat(true);
    auto *alberoBox = new QWidget(this);
    auto *alberoL = new QVBoxLayout(alberoBox);
    alberoL->setContentsMargins(0, 0, 0, 0);
    alberoL->addWidget(lblFiltroTitolario);
    alberoL->addWidget(tvTitolarioFiltro, 1);
    alberoL->addWidget(lblResettaFiltroTitoloario);

    sorvaneProtocolli = new Sorvane8_ML(this);
    sorvaneProtocolli->setObjectName(QStringLiteral("sorvaneProtocolli"));
    sorvaneProtocolli->setImageList({iconaDirezione(true), iconaDirezione(false)});

    m_separatore = new QSplitter(Qt::Horizontal, this);
    m_separatore->setObjectName(QStringLiteral("pctSeparatore"));
    m_separatore->addWidget(alberoBox);
    m_separatore->addWidget(sorvaneProtocolli);
    m_separatore->setCollapsible(1, false);
    m_separatore->setStretchFactor(1, 1);
    impostaListaEManiglie();

    m_barra = new vlt::rekalon::Rekalon8_ML(this);
    m_barra->setObjectName(QStringLiteral("BarraNavigazioneRecord"));
    m_pannello = new PannelloProtocollo(m_conn, m_barra, this);
    m_pannello->setObjectName(QStringLiteral("fraProtocolloCont"));
    RegistraBarra(m_barra, QStringLiteral("1771"));
    CollegaDestinatari(m_conn, *m_pannello, m_barra, m_main ? SchedaContattoDa(*m_main) : nullptr);
    if (m_main) {
        m_pannello->ImpostaSchedaContatto(SchedaContattoDa(*m_main));
        PannelloDocumenti::Ospite &o = m_pannello->Documenti()->ospite();
        OspiteSezioni *main = m_main;
        o.menu = [main](DocumentiRecord &d, const QPoint &p) { main->MostraMenuFile(d, false, p); };
        o.registrazioneImpronta = [main] { return main->OpzioniInstallazione().RegistrazioneImpronta; };
        o.collegamentiVisibili = [main] { return main->OpzioniInstallazione().CreaCollegamentoVisibile; };
        o.estraiAllegati = [main] { return main->OpzioniUtente().EstraiAllegatiDaEmail; };
        o.fileObbligatorio = [main] { return main->OpzioniUtente().FileAssociatoProtocolloObbligatorio; };
        // The user's options decide whether an entry needs a file and a class.
        m_pannello->LeggiRegoleDa([main] {
            RegoleSalvataggio r;
            r.FileAssociatoObbligatorio = main->OpzioniUtente().FileAssociatoProtocolloObbligatorio;
            r.TitolarioObbligatorio = main->OpzioniUtente().TitolarioObbligatorio;
            return r;
        });
    }
    m_scansione = std::make_unique<ScansioneProtocollo>(*m_pannello, *m_barra, m_conn, [this] {
        OpzioniScansione o;
        o.SettoreSuTimbro = LeggiOpzioni(m_conn).flag.value(QStringLiteral("SettoreSuTimbro"));
        if (m_main) {
            o.RegistrazioneImpronta = m_main->OpzioniInstallazione().RegistrazioneImpronta;
            o.FileAssociatoProtocolloObbligatorio =
                m_main->OpzioniUtente().FileAssociatoProtocolloObbligatorio;
            o.TitolarioObbligatorio = m_main->OpzioniUtente().TitolarioObbligatorio;
            o.cartellaPagine = m_main->CartellaPagineScansione();
        }
        return o;
    });
    m_pannello->Documenti()->ospite().scansione = [this](const QString &cartella) {
        m_scansione->Apri(this, cartella);
    };
    m_pannello->Documenti()->ospite().valoriSegnalibri = [this] { return ValoriSegnalibri(); };
    connect(m_pannello->cmdModello, &QPushButton::clicked, this, &frmProtocollo::cmdModello_Click);

    cmdEsci = new QPushButton(this);
    cmdEsci->setObjectName(QStringLiteral("cmdEsci"));
    pctStampaEtichetta = new QToolButton(this);
    pctStampaEtichetta->setObjectName(QStringLiteral("pctStampaEtichetta"));
    pctStampaEtichetta->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    pctStampaEtichetta->setText(QStringLiteral("🖶"));
    auto *fondo = new QHBoxLayout;
    fondo->addWidget(m_barra);
    fondo->addWidget(pctStampaEtichetta);
    creaComandi(fondo);
    fondo->addStretch();
    fondo->addWidget(cmdEsci);

    auto *sopra = new QSplitter(Qt::Vertical, this);
    auto *registro = new QWidget(sopra);
    auto *regL = new QVBoxLayout(registro);
    regL->setContentsMargins(0, 0, 0, 0);
    regL->addWidget(fraFiltro);
    regL->addWidget(m_separatore, 1);
    sorvaneProtocolli->setMinimumRows(kRigheRegistroMinime);
    auto *areaPannello = new AreaPannello(sopra);
    areaPannello->setObjectName(QStringLiteral("areaProtocolloCont"));
    areaPannello->ImpostaPannello(m_pannello);
    areaPannello->setFrameShape(QFrame::NoFrame);
    areaPannello->setFocusPolicy(Qt::NoFocus);
    sopra->addWidget(registro);
    sopra->addWidget(areaPannello);
    sopra->setCollapsible(0, false);
    sopra->setCollapsible(1, false);
    // The register takes what the entry leaves.
    sopra->setStretchFactor(0, 1);
    m_pannello->OspitaSuggerimenti(registro);

    auto *l = new QVBoxLayout(this);
    l->addWidget(sopra, 1);
    l->addLayout(fondo);
    // Tab reads the window from the top: filter, classes and list, the entry
    // (the case's buttons beside its case), then the bar and the commands.
    vlt::form::tabOrder({m_pannello->txtCasellaInserimento(PannelloProtocollo::CasellaTitoloPratica),
                         cmdCercaPraticaPerFiltro, cmdCreaNuovaPratica, cmdVaiAllaPratica,
                         m_pannello->cmbStatiProtocollo});
    vlt::form::tabOrder({fraFiltro, alberoBox, sorvaneProtocolli, m_pannello, m_barra, pctStampaEtichetta,
                         cmdVisualizzaLog, cmdInviaEmail, cmdPubblicaSuAlboPretorio, pctSegnalaAdUtente,
                         pctVisualizzaNotifiche, cmdEsci});
    // A type-ahead's box is left behind by a panel's order: put back beside
    // its neighbours.
    fraFiltro->OrdineTab();
    vlt::form::tabOrder({m_pannello->txtCasellaInserimento(PannelloProtocollo::CasellaMittenteDestinatario),
                         m_pannello->miravexContatti, m_pannello->cmdCercaClientePerFiltro});

    connect(fraFiltro, &PannelloFiltro::Esegui, this, &frmProtocollo::cmdFiltraProtocollo_Click);
    connect(fraFiltro, &PannelloFiltro::NumeroInvio, this, [this] { txtIDProtocollo_KeyDown(13); });
    connect(fraFiltro, &PannelloFiltro::Resetta, this, &frmProtocollo::cmdResettaFiltro_Click);
    connect(tvTitolarioFiltro, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *i) { tvTitolarioFiltro_NodeClick(i); });
    connect(lblResettaFiltroTitoloario, &QPushButton::clicked, this, [this] {
        tvTitolarioFiltro->clearSelection();
        tvTitolarioFiltro->setCurrentItem(nullptr);
        fraFiltro->ImpostaClassificazione({}, {}, {});
    });
    UnisciListaEBarra(sorvaneProtocolli, m_barra);
    // While an entry is typed the list waits: its rows would move off the
    // entry shown, and a reader would hear another one.
    vlt::form::oneSectionEditedAtATime({{m_barra, m_pannello, sorvaneProtocolli}});
    connect(sorvaneProtocolli, &Sorvane8_ML::ClickListItem, this, [this](const QModelIndex &i) {
        // Shift held: the user is choosing rows, not moving the entry.
        if (!(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier))
            sorvaneProtocolli_ClickListItem(i.data(Qt::UserRole).toInt());
    });
    connect(cmdEsci, &QPushButton::clicked, this, [this] {
        if (m_main)
            m_main->Esci();
    });
    connect(pctStampaEtichetta, &QToolButton::clicked, this, &frmProtocollo::pctStampaEtichetta_Click);
    // The entry panel shows the entry the register points at, and the
    // register follows what the panel stores.
    connect(this, &frmProtocollo::ProtocolloScelto, this, [this](int id) {
        if (!m_pannello->InModifica() && m_pannello->IDProtocolloCorrente() != id)
            m_barra->MoveTo(QString::number(id));
    });
    connect(this, &frmProtocollo::RegistroVuoto, m_pannello, &PannelloProtocollo::PulisciCampi);
    connect(m_pannello, &PannelloProtocollo::RegistroDaAggiornare, this,
            [this](int inserito, int modificato) {
                fraFiltro->setVisible(true);
                if (!mostraProtocolloInserito(inserito) && !mostraProtocolloModificato(modificato)) {
                    m_chiaviDopoNuovo = inserito > 0;
                    VisualizzaProtocolli();
                    m_chiaviDopoNuovo = false;
                }
            });
    connect(m_pannello, &PannelloProtocollo::ModalitaCambiata, this, [this](bool inModifica) {
        m_inModifica = inModifica;
        fraFiltro->setEnabled(!inModifica);
        // The classification filter, like the others, waits for the entry.
        m_separatore->widget(0)->setEnabled(!inModifica);
    });
}

void frmProtocollo::cmdModello_Click() {
    PannelloDocumenti &documenti = *m_pannello->Documenti();
    if (m_main)
        m_main->mnuModello_Click(documenti);
    else
        NuovoDocumentoDaModello(documenti);
}

bool frmProtocollo::opzione(const QString &tabella, const QString &campo, const QString &criterio,
                            const QVariantList &valori) const {
    return Nz(DLookup(m_conn, campo, tabella, criterio, valori), 0).toInt() != 0;
}

void frmProtocollo::Form_Load() {
    m_pannello->RimandaOffertaDocumenti();
    CambiaLingua();
    m_pannello->ImpostaLimitazioniInBaseAPermessi();
    ReadWhileBinding letto;
    m_pannello->CollegaBarra(&letto);
    // Read for the bar a moment ago, nothing written since.
    m_visibili = letto.condition && m_idUtente == Stato().IDUtenteCorrente
                     ? CondizioneSQL(*letto.condition)
                     : CondizioneBarraProtocolli(m_conn, m_idUtente);
    m_improntaVisibili = ImprontaVisibilita(m_conn, m_idUtente);
    fraFiltro->CaricaComboFiltro(m_idUtente);
    fraFiltro->ImpostaDatePredefinite(
        opzione(QStringLiteral("Opzioni"), QStringLiteral("VisualizzaUltimoMese")));
    if (letto.scheme)
        CaricaTitolario(*letto.scheme, tvTitolarioFiltro);
    else
        caricaTitolario();
    // No entry yet: the filter has nothing to narrow (one row tells, a count
    // would read them all).
    fraFiltro->setVisible(m_conn.scalar(QStringLiteral("SELECT 1 FROM Protocolli LIMIT 1")).isValid());
    m_pannello->MostraSuggerimentoPrimoAvvio(fraFiltro->isHidden());
    VisualizzaProtocolli();
    frmResize();
    AggiornaComandiProtocollo();
    // Documents a failed move or a crash left waiting: asked in front of the
    // register once it is on screen, never over an empty desktop.
    m_offertaAllaComparsa = true;
}

void frmProtocollo::showEvent(QShowEvent *e) {
    FinestraSezione::showEvent(e);
    if (m_offertaAllaComparsa)
        QTimer::singleShot(0, this, [this] { offriDocumentiInAttesa(); });
}

void frmProtocollo::offriDocumentiInAttesa() {
    if (std::exchange(m_offertaAllaComparsa, false))
        m_pannello->OffriTuttiIDocumentiInAttesa();
}

void frmProtocollo::CambiaLingua() {
    setWindowTitle(LeggiStringaLingua("FP01"));
    cmdEsci->setText(LeggiStringaLingua("1833"));
    pctStampaEtichetta->setToolTip(LeggiStringaLingua("1511"));
    lblFiltroTitolario->setText(LeggiStringaLingua("1531"));
    lblResettaFiltroTitoloario->setText(LeggiStringaLingua("FP18"));
    m_pannello->CambiaLingua();
    fraFiltro->CambiaLingua();
    sorvaneProtocolli->CambiaLingua(CartellaProgramma());
    sorvaneProtocolli->setImageList(sorvaneProtocolli->ImageList(),
                                    {LeggiStringaLingua("NT04"), LeggiStringaLingua("NT05")});
    vlt::form::setAccessibleNames({{sorvaneProtocolli, windowTitle()},
                                   {pctStampaEtichetta, pctStampaEtichetta->toolTip()},
                                   {tvTitolarioFiltro, lblFiltroTitolario->text()}});
    m_barra->CambiaLingua(CartellaProgramma());
    lingueListaEManiglie();
    cambiaLinguaComandi();
}

void frmProtocollo::ImpostaLimitazioniInBaseAPermessi() {
    m_pannello->ImpostaLimitazioniInBaseAPermessi();
    // A user who sees no sector registers nothing, whatever his rights say.
    const CondizioneProtocolli c = CondizioneBarraProtocolli(m_conn, m_idUtente);
    if (c.NuovoEnabled.has_value())
        m_barra->setNuovoEnabled(*c.NuovoEnabled && !Stato().PermessiUtente.NuovoDisabilitato);
}

void frmProtocollo::frmActivate() {
    pctStampaEtichetta->setToolTip(LeggiStringaLingua("1511"));
    fraFiltro->CaricaComboFiltro(m_idUtente);
    SeguiVisibilita(false);
    // Opened empty, the register has no filter to read it again with: the
    // entries another program stored since are read when it is shown again.
    if (fraFiltro->isHidden() && !m_pannello->InModifica() &&
        m_conn.scalar(QStringLiteral("SELECT 1 FROM Protocolli LIMIT 1")).isValid()) {
        fraFiltro->setVisible(true);
        m_pannello->MostraSuggerimentoPrimoAvvio(false);
        VisualizzaProtocolli();
        frmResize();
    }
    if (tvTitolarioFiltro->topLevelItemCount() > 0)
        frmResize();
}

void frmProtocollo::SeguiVisibilita(bool conFiltro) {
    const CondizioneSQL nuova = CondizioneBarraProtocolli(m_conn, m_idUtente);
    // A change of his sectors leaves the condition's text as it was.
    const QString impronta = ImprontaVisibilita(m_conn, m_idUtente);
    const bool cambiata = nuova.sql != m_visibili.sql || nuova.values != m_visibili.values ||
                          impronta.isEmpty() || impronta != m_improntaVisibili;
    m_visibili = nuova;
    m_improntaVisibili = impronta;
    if (!cambiata)
        return;
    if (conFiltro)
        fraFiltro->CaricaComboFiltro(m_idUtente);
    m_pannello->AggiornaVisibilita();
    fraFiltro->PreparaComboPratiche();
    if (!m_pannello->InModifica()) {
        const vlt::db::SqlCondition c = condizioneBarra();
        m_barra->ImpostaCondizione(vlt::rekalon::Filter{c.sql, c.values});
        ImpostaLimitazioniInBaseAPermessi();
    }
    VisualizzaProtocolli();
}

void frmProtocollo::frmResize() {
    // The classification filter shows only when the scheme has nodes; each
    // layout pass gives the list three quarters of the width.
    const bool albero = tvTitolarioFiltro->topLevelItemCount() > 0;
    m_separatore->widget(0)->setVisible(albero);
    if (albero) {
        const int w = std::max(width(), 400);
        m_separatore->setSizes({w / 4, w - w / 4});
    }
    aggiornaManiglie();
}

void frmProtocollo::caricaTitolario() {
    CaricaTitolario(m_conn, tvTitolarioFiltro);
}

void frmProtocollo::tvTitolarioFiltro_NodeClick(QTreeWidgetItem *node) {
    const QString k = ChiaveNodo(node);
    bool ok = false;
    const int id = k.mid(1).toInt(&ok);
    std::optional<int> titolo, classe, sottoClasse;
    if (ok && k.startsWith(QLatin1Char('s')))
        sottoClasse = id;
    else if (ok && k.startsWith(QLatin1Char('c')))
        classe = id;
    else if (ok && k.startsWith(QLatin1Char('_')))
        titolo = id;
    fraFiltro->ImpostaClassificazione(titolo, classe, sottoClasse);
}

void frmProtocollo::cmdFiltraProtocollo_Click() {
    if (fraFiltro->isHidden() || m_inModifica)
        return;
    FiltroProtocolli f;
    if (!fraFiltro->LeggiFiltro(&f))
        return;
    VisualizzaProtocolli();
}

bool frmProtocollo::consultazione(const Restrizione &r, FiltroProtocolli *out, vlt::db::SqlCondition *q,
                                  QString *errore, bool nuoveChiavi, UtenteRegistro *utente) {
    FiltroProtocolli &f = *out;
    // Boxes that do not pass the checks add nothing (the filter button
    // checks them first and says why).
    FiltroProtocolli letto;
    const EsitoVerificaFiltro e =
        VerificaFiltro({fraFiltro->txtIDProtocollo->text(), fraFiltro->txtDataProtDa->text(),
                        fraFiltro->txtDataProtA->text(), fraFiltro->txtDataDocDa->text(),
                        fraFiltro->txtDataDocA->text(), fraFiltro->txtTesto->text()},
                       &letto);
    if (e.chiaveMessaggio.isEmpty())
        fraFiltro->LeggiFiltro(&f);
    if (!r.IDContatto.trimmed().isEmpty() && fraFiltro->txtIDContatto->text().trimmed().isEmpty())
        f.IDContatto = r.IDContatto;
    f.IDProtocollo = r.IDProtocollo;
    f.IDUtente = r.IDUtente;
    UtenteRegistro u{m_visibili, m_idUtente, Stato().PermessiUtente.VisualizzaSoloPropri};
    // His sectors as values (the server's planner reads them on their index);
    // the subquery as it was if they could not be read.
    LeggiSettoriVisibili(m_conn, &u);
    if (utente)
        *utente = u;
    // A new entry's key is above every key read (its date is still tested).
    const bool tengono = m_chiaviDopoNuovo && !m_chiaviDate.basso.isNull() &&
                         m_chiaviDate.alto.toLongLong() == std::numeric_limits<qint32>::max();
    if (nuoveChiavi && !tengono)
        m_chiaviDate = LeggiChiaviDate(m_conn, f);
    return QueryRegistro(m_conn.dialect(), f, u, m_chiaviDate, q, errore);
}

void frmProtocollo::VisualizzaProtocolli(const Restrizione &r) {
    FiltroProtocolli f;
    vlt::db::SqlCondition q;
    QString errore;
    UtenteRegistro u;
    if (!consultazione(r, &f, &q, &errore, true, &u)) {
        // The one refusal of the query: a number that is not a whole number.
        vlt::dialogs::MsgBox(LeggiStringaLingua("1458"), vlt::dialogs::Exclamation,
                             LeggiStringaLingua("0014"), QStringLiteral("VisualizzaProtocolli ") + errore);
        return;
    }
    seguiContattoConBarra(f.IDContatto.trimmed());
    // A text search over every year reads the newest keys first; a user who
    // sees few entries, his own keys.
    const qint64 chiaveMassima =
        f.Testo.trimmed().isEmpty()
            ? 0
            : m_conn.scalar(QStringLiteral("SELECT MAX(IDProtocollo) FROM Protocolli")).toLongLong();
    const QList<vlt::db::PagedQueryModel::KeyPart> parti =
        PartiRicercaUtente(m_conn, f, u, chiaveMassima, &m_chiaviDate);
    // Whether the entry on show is among the rows found is read at its key
    // alone, not through every match of the text.
    const vlt::db::Dialect d = m_conn.dialect();
    const ChiaviDateRegistro letti = m_chiaviDate;
    riempiLista(q, parti, [d, f, u, letti](const QVariant &chiave, QString *sql, QVariantList *valori) {
        bool intera = false;
        const qint64 k = chiave.toLongLong(&intera);
        vlt::db::SqlCondition c;
        if (!intera || !QueryRegistroDellaChiave(d, f, u, letti, k, &c))
            return false;
        *sql = c.sql;
        *valori = c.values;
        return true;
    });
}

void frmProtocollo::seguiContattoConBarra(const QString &idContatto) {
    if (m_pannello->InModifica())
        return;
    m_contattoBarra = idContatto;
    // His sectors as read now, as the list reads them: a sector given back
    // to him meanwhile is the bar's too, or it would lack its entries.
    const vlt::db::SqlCondition c = condizioneBarra();
    const auto fonte = m_barra->FonteDati();
    if (fonte && fonte->mCondizione.sql == c.sql && fonte->mCondizione.params == c.values)
        return;
    m_barra->ImpostaCondizione(vlt::rekalon::Filter{c.sql, c.values});
}

vlt::db::SqlCondition frmProtocollo::condizioneBarra() const {
    // His sectors as values, as the list's pages have them on a server.
    const CondizioneSQL visibili = SettoriComeValori(m_conn, m_visibili);
    if (m_contattoBarra.isEmpty())
        return visibili;
    vlt::db::SqlCondition c = CondizioneContattoProtocolli(m_contattoBarra);
    if (!visibili.isEmpty()) {
        c.sql = QLatin1Char('(') + visibili.sql + QStringLiteral(") AND ") + c.sql;
        c.values = visibili.values + c.values;
    }
    return c;
}

void frmProtocollo::VisualizzaProtocolloDaID(int idProtocollo) {
    // The filter on show may leave the entry out: it is emptied, and the bar
    // reaches what the list shows.
    fraFiltro->setSospeso(true);
    PulisciFiltro();
    fraFiltro->setSospeso(false);
    seguiContattoConBarra(QString());
    // Still within what the user may see: a notified entry is visible anyway.
    FiltroProtocolli f;
    f.IDProtocollo = idProtocollo;
    vlt::db::SqlCondition q;
    if (QueryRegistro(m_conn.dialect(), f,
                      {m_visibili, m_idUtente, Stato().PermessiUtente.VisualizzaSoloPropri}, &q))
        riempiLista(q);
}

void frmProtocollo::riempiLista(const vlt::db::SqlCondition &q,
                                const QList<vlt::db::PagedQueryModel::KeyPart> &parti,
                                const vlt::db::PagedQueryModel::KeyRows &dellaChiave) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    sorvaneProtocolli->setColonnaIndiceImmagine(9);
    // A large register shows its newest entries while the rest is counted,
    // no further than a thousand: a common word's every match is counted
    // only once the clerk goes past them.
    sorvaneProtocolli->setCountLaterFrom(1000);
    sorvaneProtocolli->setCountCap(1000);
    const bool ok = sorvaneProtocolli->setRst(m_conn, q.sql, q.values);
    // The list's options and the user's in one read (a round trip each on a
    // server): the optional columns, the notes column, the order.
    const vlt::db::Recordset o = m_conn.query(
        QStringLiteral(
            "SELECT o.AttivaNumProtocolloSecondario, o.AttivaCostoProtocollo, "
            "o.AbilitaPresenteCopiaCartacea, u.NoteInListaProtocolli, "
            "u.OrdinamentoProtocolliCrescente FROM Opzioni o LEFT JOIN Utenti u ON u.IDUtente = ?"),
        {m_idUtente});
    auto attiva = [&](int i) { return o.isOpen() && o.hasCurrent() && Nz(o.value(i), 0).toInt() != 0; };
    if (ok) {
        // A page's keys first, then only its rows: a year of entries is
        // ordered by key alone.
        sorvaneProtocolli->rst()->setRowSelect(RigheRegistro());
        sorvaneProtocolli->rst()->setKeyRows(dellaChiave);
        const bool crescente = attiva(4);
        sorvaneProtocolli->rst()->setSort(-1, crescente ? Qt::AscendingOrder : Qt::DescendingOrder);
        if (!parti.isEmpty())
            sorvaneProtocolli->rst()->setKeyParts(parti);
    }
    sorvaneProtocolli->Init_class(kTitoloProgramma);
    impostaColonne(ok ? sorvaneProtocolli->RecordCount() : 0, attiva(0), attiva(3), attiva(1), attiva(2));
    sorvaneProtocolli->PopulateList();
    QGuiApplication::restoreOverrideCursor();
    if (!ok) {
        // The list has told it already, unless it failed in a way of its own.
        MostraErroreDatabase(QStringLiteral("VisualizzaProtocolli "), m_conn, true,
                             sorvaneProtocolli->rst() ? sorvaneProtocolli->rst()->lastError() : QString());
        return;
    }
    sceltoPrimo();
}

bool frmProtocollo::mostraProtocolloInserito(int idProtocollo) {
    if (idProtocollo <= 0 || !listaDaTenere() || !sorvaneProtocolli->showInsertedRow(idProtocollo))
        return false;
    sceltoPrimo();
    return true;
}

bool frmProtocollo::mostraProtocolloModificato(int idProtocollo) {
    if (idProtocollo <= 0 || !listaDaTenere(true) || !sorvaneProtocolli->showUpdatedRow(idProtocollo))
        return false;
    sceltoPrimo();
    return true;
}

// The list holds the rows of the filter as it stands: its own new or changed
// entry may be taken into it.
bool frmProtocollo::listaDaTenere(bool conTesto) {
    const vlt::db::PagedQueryModel *m = sorvaneProtocolli->rst();
    FiltroProtocolli f;
    vlt::db::SqlCondition q;
    // A text search reads its parts anew for a new entry (above their keys);
    // a changed one keeps its key.
    return m && consultazione({}, &f, &q, nullptr) && (conTesto || f.Testo.trimmed().isEmpty()) &&
           q.sql.trimmed() == m->query() && q.values == m->queryValues();
}

void frmProtocollo::sceltoPrimo() {
    const int primo = PrimoProtocollo();
    const bool soloPropri = Stato().PermessiUtente.VisualizzaSoloPropri;
    // The bar still holds entries the list did not find (it shows none of
    // them, following the list).
    m_elencoVuoto = primo == 0 && m_barra->FonteDati() && m_barra->FonteDati()->currentKey().isValid();
    if (primo == 0) {
        // Nothing found: no entry the list does not hold stays on show to be
        // acted on; an entry being typed is left alone.
        if (soloPropri || !m_inModifica) {
            emit RegistroVuoto();
            m_barra->setDuplicaEnabled(false);
            m_barra->setModificaEnabled(false);
            m_barra->setEliminaEnabled(false);
        }
        return;
    }
    if (!m_inModifica || soloPropri)
        emit ProtocolloScelto(primo);
}

void frmProtocollo::impostaColonne(int righe, bool secondario, bool note, bool costo, bool copia) {
    struct Col {
        int k;
        const char *chiave;
        int larghezza;
        int tipo;
    };
    const Col colonne[] = {
        {1, "0635", 1450, 1},
        {2, "1533", 1100, 2},
        {3, "0327", 2000, 0},
        {4, "0637", 1000, 0},
        {5, "0326", 1000, 0},
        {6, "0188", 1100, 2},
        {7, "0640", 2000, 0},
        {8, "1538", 1300, 0},
        {9, "0633", 1300, 0},
        {10, "1201", 1, 0},
        {11, "1540", secondario ? 1000 : 1, 0},
        {12, "0283", note ? 2000 : 1, 0},
        {13, "FP25", righe > 0 ? 1 : 0, 0},
        {14, "FP54", costo ? 1450 : 1, 1},
        {15, nullptr, 1200, 0},
        {16, "1542", copia ? 600 : 1, 0},
    };
    for (const Col &c : colonne) {
        auto *col = sorvaneProtocolli->Columns(c.k);
        if (!col)
            continue;
        if (c.chiave)
            col->Intestazione = LeggiStringaLingua(c.chiave);
        col->Larghezza = c.larghezza;
        col->TipoCampo = c.tipo;
        if (c.k == 14) {
            col->Allineamento = 1;
            col->Formattazione = QLocale().currencySymbol() + QStringLiteral(" #,##0.00");
        }
    }
}

int frmProtocollo::PrimoProtocollo() const {
    auto *m = sorvaneProtocolli->rst();
    return m && m->rowCount() > 0 ? m->rowKey(0).toInt() : 0;
}

void frmProtocollo::sorvaneProtocolli_ClickListItem(int id) {
    if (m_inModifica)
        return;
    if (id > 0)
        emit ProtocolloScelto(id);
}

void frmProtocollo::PulisciFiltro() {
    fraFiltro->PulisciFiltro();
    tvTitolarioFiltro->setCurrentItem(nullptr);
}

void frmProtocollo::cmdResettaFiltro_Click() {
    if (vlt::dialogs::MsgBox(LeggiStringaLingua("0611"), vlt::dialogs::YesNo | vlt::dialogs::Exclamation,
                             kTitoloProgramma) != vlt::dialogs::Yes)
        return;
    fraFiltro->setSospeso(true);
    fraFiltro->PulisciFiltro();
    fraFiltro->ImpostaDatePredefinite(
        opzione(QStringLiteral("Opzioni"), QStringLiteral("VisualizzaUltimoMese")));
    tvTitolarioFiltro->setCurrentItem(nullptr);
    fraFiltro->setSospeso(false);
    cmdFiltraProtocollo_Click();
}

void frmProtocollo::txtIDProtocollo_KeyDown(int keyCode) {
    if (keyCode != 13)
        return;
    QLineEdit *box = fraFiltro->txtIDProtocollo;
    const QString t = box->text().trimmed();
    if (!t.startsWith(QLatin1Char('0'))) {
        cmdFiltraProtocollo_Click();
        return;
    }
    // A leading "0": an entry's key (a scanned label or another window).
    box->clear();
    bool ok = false;
    const int id = t.toInt(&ok);
    VaiAProtocollo(ok ? id : 0);
}

void frmProtocollo::VaiAProtocollo(int id) {
    QVariant trovato;
    if (id > 0) {
        QString criterio = QStringLiteral("IDProtocollo = ?");
        QVariantList valori{id};
        if (!m_visibili.isEmpty()) {
            criterio = QStringLiteral("(IDProtocollo = ?) AND (") + m_visibili.sql + QLatin1Char(')');
            valori << m_visibili.values;
        }
        trovato =
            DLookup(m_conn, QStringLiteral("IDProtocollo"), QStringLiteral("Protocolli"), criterio, valori);
    }
    if (Nz(trovato, 0).toInt() == 0) {
        vlt::dialogs::MsgBox(LeggiStringaLingua("1630"), vlt::dialogs::Exclamation, kTitoloProgramma);
        return;
    }
    vlt::db::Recordset rs = m_conn.query(
        QStringLiteral("SELECT Protocolli.NumProtocollo, Protocolli.DataProtocollo, "
                       "Protocolli.EntrataUscita, Settori.Settore "
                       "FROM Protocolli LEFT JOIN Settori ON Settori.IDSettore = Protocolli.IDSettore "
                       "WHERE Protocolli.IDProtocollo = ?"),
        {id});
    if (!rs.isOpen() || !rs.hasCurrent())
        return;
    QLineEdit *box = fraFiltro->txtIDProtocollo;
    fraFiltro->setSospeso(true);
    fraFiltro->PulisciFiltro();
    box->setText(rs.value(0).toString());
    if (!fraFiltro->cmbFiltroSettore->isHidden())
        fraFiltro->cmbFiltroSettore->setEditText(rs.value(3).toString());
    const QString data = TestoDataBreve(rs.value(1));
    fraFiltro->txtDataProtDa->setText(data);
    fraFiltro->txtDataProtA->setText(data);
    fraFiltro->optEntrataUscitaFiltro[rs.value(2).toInt() == 2 ? 2 : 1]->setChecked(true);
    fraFiltro->setSospeso(false);
    // Once the filter holds it: the bar, narrowed to a contact before,
    // would not reach it.
    cmdFiltraProtocollo_Click();
    emit ProtocolloScelto(id);
}

void frmProtocollo::FiltraPerContatto(const QString &nome, const QString &idContatto) {
    fraFiltro->setSospeso(true);
    PulisciFiltro();
    fraFiltro->ImpostaContatto(idContatto, nome);
    fraFiltro->setSospeso(false);
    cmdFiltraProtocollo_Click();
}

void frmProtocollo::FiltraPerPratica(const QString &titolo) {
    fraFiltro->setSospeso(true);
    PulisciFiltro();
    fraFiltro->setSospeso(false);
    fraFiltro->cmbFiltroPratica->setEditText(titolo);
}

void frmProtocollo::NuovoProtocolloPerPratica(const QString &IDPratica, const QString &titolo,
                                              const QString &IDContatto) {
    // The bar's new command carries the user's right and his sectors.
    if (m_pannello->InModifica() || !m_barra->NuovoEnabled())
        return;
    FiltraPerPratica(titolo);
    m_barra->Addnew();
    if (!m_pannello->InModifica())
        return;
    m_pannello->ImpostaPratica(IDPratica, titolo);
    if (!IDContatto.trimmed().isEmpty())
        m_pannello->ImpostaContattoPrincipale(IDContatto.trimmed());
}

void frmProtocollo::FiltraPerSettore(const QString &settore) {
    fraFiltro->setSospeso(true);
    PulisciFiltro();
    fraFiltro->setSospeso(false);
    fraFiltro->cmbFiltroSettore->setEditText(settore);
}

void frmProtocollo::FiltraPer(Filtro filtro, const QString &testo) {
    switch (filtro) {
    case Filtro::TipoCorrispondenza:
        fraFiltro->cmbFiltroTipoCorrispondenza->setEditText(testo);
        break;
    case Filtro::TipoDocumento:
        fraFiltro->cmbFiltroTipoDocumento->setEditText(testo);
        break;
    case Filtro::Settore:
        fraFiltro->cmbFiltroSettore->setEditText(testo);
        break;
    }
}

void frmProtocollo::VisualizzaProtocolliDiUtente(int idUtente) {
    Restrizione r;
    r.IDUtente = idUtente;
    VisualizzaProtocolli(r);
}

void frmProtocollo::AggiornaAlberiTitolario() {
    caricaTitolario();
    frmResize();
}

void frmProtocollo::ApplicaOpzione(const QString &colonna, bool valore) {
    // The list's optional columns take their widths from the options on
    // every run; the paper-copy box is the one field shown by an option.
    static const QStringList colonneLista{
        QStringLiteral("AttivaNumProtocolloSecondario"), QStringLiteral("AttivaCostoProtocollo"),
        QStringLiteral("NoteInListaProtocolli"), QStringLiteral("AbilitaPresenteCopiaCartacea")};
    if (colonna == QLatin1String("AbilitaPresenteCopiaCartacea"))
        m_pannello->chkPresenteCopiaCartacea->setVisible(valore);
    if (colonneLista.contains(colonna))
        VisualizzaProtocolli();
}
