/*
 * Builds and runs one page that edits three archives: correspondence types, document types and
 * users. Both constructors go through Costruisci, which creates and lays out the widgets and ends
 * in Form_Load, where captions are set, the record bars are bound and the rights are applied. From
 * then on the bars' signals drive the work: they open and paint fields, have values checked before
 * a save and reload the lists after a write. The signed-in user's rights live in the state shared
 * through Stato(), and are read again when the page is shown and before a save.
 */
#include "app/archives/frmArchiviDiBase.h"

#include "app/archives/ArchiviComune.h"
#include "app/archives/frmComuni.h"
#include "app/archives/frmPasswordUtente.h"
#include "app/archives/frmTitolario.h"
#include "app/common/FormLayer.h"
#include "app/common/InterfacceSezioni.h"
#include "app/common/ListaEBarra.h"
#include "app/common/NomiPulsanti.h"
#include "app/print/frmStampaReport.h"
#include "controls/html-report/Quorvel_ML.h"
#include "controls/list-view/ListRowsModel.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/record-bar/TagText.h"
#include "core/archives/ArchiviDiBase.h"
#include "core/notifications/ImpostazioniUtente.h"
#include "core/shell/SezioniMenu.h"
#include "core/signin/Login.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vlt;

namespace {

// The tag is the table column the box stands for. With nascosta the box is hidden: that is how
// each section keeps the key of its current row, which handlers read back from the box as text and
// turn into a number.
QLineEdit *Casella(QWidget *frame, const QString &nome, const QString &tag, bool nascosta = false) {
    return vlt::form::makeBound<QLineEdit>(frame, nome, tag, nascosta);
}

// Widget name and column are passed separately because they do not always agree:
// chkAccessoDisabilitato stands for the column Disabilitato, and chkGestioneOpzioniEUtility for
// GestioneOpzioniUtility.
QCheckBox *Diritto(QWidget *frame, const char *nome, const char *colonna) {
    return vlt::form::makeBound<QCheckBox>(frame, QString::fromLatin1(nome), QString::fromLatin1(colonna));
}

// A raised button with its caption beside the icon: flat, it read as a
// label. Its caption and name are given with the archive's (NominaBarre).
QToolButton *IconaStampa(QWidget *frame, const QString &nome) {
    auto *b = new QToolButton(frame);
    b->setObjectName(nome);
    b->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

// The bar and the print icon on one row at the foot of a section.
void RigaBarra(QGridLayout *g, int riga, int colonne, QWidget *barra, QWidget *icona) {
    auto *h = new QHBoxLayout;
    h->addWidget(barra);
    h->addWidget(icona);
    // The stretch takes the spare width, so the bar and its icon stay side by side at the left.
    h->addStretch();
    g->addLayout(h, riga, 0, 1, colonne);
}

// The notice shown in place of a section the user may not manage.
QGroupBox *NonAbilitato(QWidget *padre, const QString &nome, QLabel *&etichetta) {
    auto *f = new QGroupBox(padre);
    f->setObjectName(nome);
    // The label goes back through the reference and has no text yet; CambiaLingua fills it in.
    etichetta = new QLabel(f);
    etichetta->setWordWrap(true);
    (new QVBoxLayout(f))->addWidget(etichetta);
    return f;
}

// Returns the key of the row, whichever of its cells was clicked. Column 0 shows a readable value,
// such as a description, and carries the key under TagRole, so its display text must not be used
// as a key.
QString ChiaveRiga(const QModelIndex &i) {
    return i.siblingAtColumn(0).data(sorvane::TagRole).toString();
}

} // namespace

// Opened inside a host window, the page takes over the host's connection and its titolario option.
// The reference is kept as a pointer, so the host must outlive the page.
frmArchiviDiBase::frmArchiviDiBase(OspiteSezioni &principale)
    : FinestraSezione(kSezioneArchiviDiBase), m_principale(&principale), m_conn(principale.connessione()),
      m_gestioneTitolario(principale.OpzioniUtente().GestioneTitolario) {
    Costruisci();
    NominaPulsantiDaSuggerimento(this);
}

// Opened with a connection alone, there is no host to jump to or to pass new rights on to; the
// methods that need one test m_principale first.
frmArchiviDiBase::frmArchiviDiBase(db::Connection &conn)
    : FinestraSezione(kSezioneArchiviDiBase), m_conn(conn) {
    Costruisci();
    NominaPulsantiDaSuggerimento(this);
}

frmArchiviDiBase::~frmArchiviDiBase() = default;

// The order of the steps matters. The widgets come first; InvioComeTab follows, since it covers
// only the children that exist when Installa runs; Form_Load is last because it reaches into every
// section.
void frmArchiviDiBase::Costruisci() {
    setObjectName(QStringLiteral("frmArchiviDiBase"));
    // The password, comuni and titolario windows are shown through this member, so the way they
    // run can be replaced in one place. Callers pass a dialog that lives on their stack, so a
    // replacement must not keep the reference after it returns.
    MostraModale = [](QDialog &d) { return d.exec(); };
    EseguiStampa = [this](const print::RichiestaReport &r) {
        // The printers object is made at the first print and reused by later ones. It is held in a
        // member because the print window is handed a reference to it, which a local object could
        // not keep valid.
        if (!m_stampanti)
            m_stampanti = std::make_unique<print::StampantePredefinita>();
        print::EseguiReport(print::frmStampaReport::Istanza(*m_stampanti), r);
    };

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Not a stop of its own: it follows the focus of the boxes inside it.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Made without a parent because setWidget hands it over to the scroll area, which then owns
    // and deletes it.
    auto *pctImpostazioni = new QWidget;
    pctImpostazioni->setObjectName(QStringLiteral("pctImpostazioni"));
    scroll->setWidget(pctImpostazioni);
    auto *esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    esterno->addWidget(scroll);
    auto *pagina = new QVBoxLayout(pctImpostazioni);
    const QMargins m = pagina->contentsMargins();
    pagina->setContentsMargins(m.left(), 2, m.right(), 2); // the frames' own margins suffice

    // Four rows of a short archive in view, so that the three archives fit
    // 1366×768 whole; the users' list is as high as the rights beside it.
    auto nuovaLista = [](QWidget *frame, const QString &nome, int altezza = 100) {
        auto *l = new sorvane::Sorvane8_ML(frame);
        l->setObjectName(nome);
        l->setMinimumHeight(altezza);
        return l;
    };
    auto nuovaBarra = [](QWidget *frame, const QString &nome) {
        auto *b = new rekalon::Rekalon8_ML(frame);
        b->setObjectName(nome);
        return b;
    };

    // Correspondence types.
    fraTipoCorrispondenza = new QGroupBox(pctImpostazioni);
    fraTipoCorrispondenza->setObjectName(QStringLiteral("fraTipoCorrispondenza"));
    lstvTipiCorrispondenza = nuovaLista(fraTipoCorrispondenza, QStringLiteral("lstvTipiCorrispondenza"));
    BarraNavigazioneCorrispondenza =
        nuovaBarra(fraTipoCorrispondenza, QStringLiteral("BarraNavigazioneCorrispondenza"));
    pctStampaTipoCorrispondenza =
        IconaStampa(fraTipoCorrispondenza, QStringLiteral("pctStampaTipoCorrispondenza"));
    txtIDTipoCorrispondenza = Casella(fraTipoCorrispondenza, QStringLiteral("txtIDTipoCorrispondenza"),
                                      QStringLiteral("IDTipoCorrispondenza"), true);
    txtDescrizioneCorrispondenza = Casella(
        fraTipoCorrispondenza, QStringLiteral("txtDescrizioneCorrispondenza"), QStringLiteral("Descrizione"));
    lblDescrizioneCorrispondenza = new QLabel(fraTipoCorrispondenza);
    {
        auto *g = new QGridLayout(fraTipoCorrispondenza);
        g->addWidget(lstvTipiCorrispondenza, 0, 0, 3, 1);
        g->addWidget(lblDescrizioneCorrispondenza, 0, 1);
        g->addWidget(txtDescrizioneCorrispondenza, 1, 1);
        // Row 2 holds nothing but the list's lower part and takes the spare height, so the caption
        // and its box stay together at the top. The column stretches below share the width 3 to 2
        // in favour of the list.
        g->setRowStretch(2, 1);
        RigaBarra(g, 3, 2, BarraNavigazioneCorrispondenza, pctStampaTipoCorrispondenza);
        g->setColumnStretch(0, 3);
        g->setColumnStretch(1, 2);
    }
    fraNonAbilitatoTipoCorrispondenza =
        NonAbilitato(pctImpostazioni, QStringLiteral("fraNonAbilitatoTipoCorrispondenza"),
                     lblNonAbilitatoTipoCorrispondenza);

    // Document types.
    fraTipoDocumento = new QGroupBox(pctImpostazioni);
    fraTipoDocumento->setObjectName(QStringLiteral("fraTipoDocumento"));
    lstvTipiDocumento = nuovaLista(fraTipoDocumento, QStringLiteral("lstvTipiDocumento"));
    BarraNavigazioneDocumenti = nuovaBarra(fraTipoDocumento, QStringLiteral("BarraNavigazioneDocumenti"));
    pctStampaTipoDocumenti = IconaStampa(fraTipoDocumento, QStringLiteral("pctStampaTipoDocumenti"));
    txtIDTipoDocumento = Casella(fraTipoDocumento, QStringLiteral("txtIDTipoDocumento"),
                                 QStringLiteral("IDTipoDocumento"), true);
    txtDescrizioneDocumento =
        Casella(fraTipoDocumento, QStringLiteral("txtDescrizioneDocumento"), QStringLiteral("Descrizione"));
    txtModello = Casella(fraTipoDocumento, QStringLiteral("txtModello"), QStringLiteral("Modello"));
    cmdSfogliaModello = new QToolButton(fraTipoDocumento);
    cmdSfogliaModello->setObjectName(QStringLiteral("cmdSfogliaModello"));
    cmdSfogliaModello->setText(QStringLiteral("..."));
    // Nothing is being typed yet, so there is no template to choose. CollegaBarreTipi enables the
    // button when a type is added or edited, and disables it again when the edit ends.
    cmdSfogliaModello->setEnabled(false);
    lblDescrizioneDocumento = new QLabel(fraTipoDocumento);
    lblModello = new QLabel(fraTipoDocumento);
    {
        auto *g = new QGridLayout(fraTipoDocumento);
        g->addWidget(lstvTipiDocumento, 0, 0, 5, 1);
        g->addWidget(lblDescrizioneDocumento, 0, 1, 1, 2);
        g->addWidget(txtDescrizioneDocumento, 1, 1, 1, 2);
        g->addWidget(lblModello, 2, 1, 1, 2);
        g->addWidget(txtModello, 3, 1);
        g->addWidget(cmdSfogliaModello, 3, 2);
        g->setRowStretch(4, 1);
        RigaBarra(g, 5, 3, BarraNavigazioneDocumenti, pctStampaTipoDocumenti);
        g->setColumnStretch(0, 3);
        g->setColumnStretch(1, 2);
    }
    fraNonAbilitato = NonAbilitato(pctImpostazioni, QStringLiteral("fraNonAbilitato"), lblNonAbilitato);

    // Users.
    fraUtenti = new QGroupBox(pctImpostazioni);
    fraUtenti->setObjectName(QStringLiteral("fraUtenti"));
    lstvUtenti = nuovaLista(fraUtenti, QStringLiteral("lstvUtenti"), 140);
    BarraNavigazioneUtenti = nuovaBarra(fraUtenti, QStringLiteral("BarraNavigazioneUtenti"));
    pctStampaUtenti = IconaStampa(fraUtenti, QStringLiteral("pctStampaUtenti"));
    txtIDUtente = Casella(fraUtenti, QStringLiteral("txtIDUtente"), QStringLiteral("IDUtente"), true);
    txtNome = Casella(fraUtenti, QStringLiteral("txtNome"), QStringLiteral("Nome"));
    txtCognome = Casella(fraUtenti, QStringLiteral("txtCognome"), QStringLiteral("Cognome"));
    txtUserID = Casella(fraUtenti, QStringLiteral("txtUserID"), QStringLiteral("UserID"));
    // The tag is empty because the password is not handled like the bound boxes: what is typed
    // here is stored by the save hook set in CollegaBarraUtenti. Form_Load also has to name this
    // box, since it finds the others by their tag.
    txtPassword = Casella(fraUtenti, QStringLiteral("txtPassword"), QString());
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setReadOnly(true);
    cmbGruppo = new QComboBox(fraUtenti);
    cmbGruppo->setObjectName(QStringLiteral("cmbGruppo"));
    // The tag holds three parts: the column IDGruppo, the table GruppiUtenti and its column
    // Descrizione. They are joined by the character U+00B8, written as a number so that it does
    // not depend on the encoding in which the source is read.
    cmbGruppo->setProperty("Tag", QStringLiteral("IDGruppo") + QChar(0xB8) + QStringLiteral("GruppiUtenti") +
                                      QChar(0xB8) + QStringLiteral("Descrizione"));
    lblNome = new QLabel(fraUtenti);
    lblCognome = new QLabel(fraUtenti);
    lblUserID = new QLabel(fraUtenti);
    lblPassword = new QLabel(fraUtenti);
    lblGruppo = new QLabel(fraUtenti);
    lblDiritti = new QLabel(fraUtenti);
    chkGestioneTipiCorrispondenza =
        Diritto(fraUtenti, "chkGestioneTipiCorrispondenza", "GestioneTipiCorrispondenza");
    chkGestioneTipiDocumenti = Diritto(fraUtenti, "chkGestioneTipiDocumenti", "GestioneTipiDocumenti");
    chkGestioneUtenti = Diritto(fraUtenti, "chkGestioneUtenti", "GestioneUtenti");
    chkNuovoDisabilitato = Diritto(fraUtenti, "chkNuovoDisabilitato", "NuovoDisabilitato");
    chkModificaDisabilitato = Diritto(fraUtenti, "chkModificaDisabilitato", "ModificaDisabilitato");
    chkEliminaDisabilitato = Diritto(fraUtenti, "chkEliminaDisabilitato", "EliminaDisabilitato");
    chkVisualizzaSoloPropri = Diritto(fraUtenti, "chkVisualizzaSoloPropri", "VisualizzaSoloPropri");
    chkAccessoDisabilitato = Diritto(fraUtenti, "chkAccessoDisabilitato", "Disabilitato");
    chkGestioneSettori = Diritto(fraUtenti, "chkGestioneSettori", "GestioneSettori");
    chkGestionePratiche = Diritto(fraUtenti, "chkGestionePratiche", "GestionePratiche");
    // Bound to its column: the box shows and stores the user's option.
    chkFileAssociatoProtocolloObbligatorio =
        Diritto(fraUtenti, "chkFileAssociatoProtocolloObbligatorio", "FileAssociatoProtocolloObbligatorio");
    chkTitolarioObbligatorio = Diritto(fraUtenti, "chkTitolarioObbligatorio", "TitolarioObbligatorio");
    chkGestioneTitolario = Diritto(fraUtenti, "chkGestioneTitolario", "GestioneTitolario");
    chkGestioneOpzioniEUtility = Diritto(fraUtenti, "chkGestioneOpzioniEUtility", "GestioneOpzioniUtility");
    // CollegaBarraUtenti walks this list to lock or unlock the rights together. A new right has to
    // be added here as well as to the layout below, or it would stay open to change while the
    // administrator's row is edited.
    chkDiritti = {chkGestioneTipiCorrispondenza,
                  chkGestioneTipiDocumenti,
                  chkGestioneUtenti,
                  chkNuovoDisabilitato,
                  chkModificaDisabilitato,
                  chkEliminaDisabilitato,
                  chkVisualizzaSoloPropri,
                  chkAccessoDisabilitato,
                  chkGestioneSettori,
                  chkGestionePratiche,
                  chkFileAssociatoProtocolloObbligatorio,
                  chkTitolarioObbligatorio,
                  chkGestioneTitolario,
                  chkGestioneOpzioniEUtility};
    {
        auto *g = new QGridLayout(fraUtenti);
        auto *campi = new QGridLayout;
        // One row of boxes, the group last: the whole page fits 1366×768.
        QLabel *etichette[] = {lblNome, lblCognome, lblUserID, lblPassword, lblGruppo};
        // The two arrays run in step: index 0 puts lblNome in row 0 and txtNome under it in row 1,
        // both in column 0. A box added to one needs its partner at the same place in the other,
        // and the loop's limit raised.
        QWidget *caselle[] = {txtNome, txtCognome, txtUserID, txtPassword, cmbGruppo};
        for (int i = 0; i < 5; ++i) {
            campi->addWidget(etichette[i], 0, i);
            campi->addWidget(caselle[i], 1, i);
            campi->setColumnStretch(i, 1);
        }
        auto *diritti = new QGridLayout;
        diritti->addWidget(lblDiritti, 0, 0, 1, 2);
        QCheckBox *sinistra[] = {chkGestioneTipiCorrispondenza, chkGestioneTipiDocumenti, chkGestioneUtenti,
                                 chkGestioneOpzioniEUtility,    chkGestioneSettori,       chkGestionePratiche,
                                 chkGestioneTitolario};
        QCheckBox *destra[] = {chkAccessoDisabilitato,  chkVisualizzaSoloPropri,
                               chkNuovoDisabilitato,    chkModificaDisabilitato,
                               chkEliminaDisabilitato,  chkFileAssociatoProtocolloObbligatorio,
                               chkTitolarioObbligatorio};
        // Both arrays hold seven boxes, and the limit is written by hand, so they must stay
        // equally long. Row 0 belongs to the heading: index 0 lands in row 1 and index 6 in row 7.
        for (int i = 0; i < 7; ++i) {
            diritti->addWidget(sinistra[i], i + 1, 0);
            diritti->addWidget(destra[i], i + 1, 1);
        }
        g->addWidget(lstvUtenti, 0, 0);
        g->addLayout(diritti, 0, 1);
        g->addLayout(campi, 1, 0, 1, 2);
        RigaBarra(g, 2, 2, BarraNavigazioneUtenti, pctStampaUtenti);
        g->setColumnStretch(0, 1);
        // The list, the rights column by column, the boxes, then the bar.
        QList<QWidget *> ordine{lstvUtenti};
        ordine << QList<QWidget *>(std::begin(sinistra), std::end(sinistra))
               << QList<QWidget *>(std::begin(destra), std::end(destra));
        ordine << txtNome << txtCognome << txtUserID << txtPassword << cmbGruppo << BarraNavigazioneUtenti
               << pctStampaUtenti;
        // Enter follows this order too, because InvioComeTab walks the same focus chain. A control
        // added to the section belongs in the list, or both Tab and Enter may reach it out of
        // turn.
        vlt::form::tabOrder(ordine);
    }

    cmdPasswordUtente = new QPushButton(pctImpostazioni);
    cmdPasswordUtente->setObjectName(QStringLiteral("cmdPasswordUtente"));

    // Makes a flat button that looks like a link, inside a container of its own. Both pointers are
    // references to members and are filled in here. The container is kept apart because
    // ImpostaLimitazioniInBaseAPermessi shows or hides the whole link through it.
    auto collegamento = [&](QWidget *&contenitore, QPushButton *&etichetta, const QString &nome,
                            const char *icona) {
        contenitore = new QWidget(pctImpostazioni);
        contenitore->setObjectName(nome);
        etichetta = new QPushButton(contenitore);
        etichetta->setFlat(true);
        etichetta->setIcon(QIcon::fromTheme(QString::fromLatin1(icona)));
        etichetta->setCursor(Qt::PointingHandCursor);
        auto *h = new QHBoxLayout(contenitore);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(etichetta);
    };
    collegamento(pctComuni, lblGestioneComuni, QStringLiteral("pctComuni"), "go-home");
    collegamento(pctGestisciTitolario, lblGestioneTitolario, QStringLiteral("pctGestisciTitolario"),
                 "folder");
    lblNotaObbligatori = new QLabel(pctImpostazioni);
    lblNotaObbligatori->setObjectName(QStringLiteral("lbl0"));

    // A section and the notice that replaces it are both placed in the page.
    // ImpostaLimitazioniInBaseAPermessi later leaves one of each pair visible, and the layout
    // gives no room to the hidden one. For the users, the password button plays the part of the
    // notice.
    pagina->addWidget(fraTipoCorrispondenza);
    pagina->addWidget(fraNonAbilitatoTipoCorrispondenza);
    pagina->addWidget(fraTipoDocumento);
    pagina->addWidget(fraNonAbilitato);
    pagina->addWidget(cmdPasswordUtente, 0, Qt::AlignLeft);
    pagina->addWidget(fraUtenti, 1);
    auto *piede = new QHBoxLayout;
    piede->addWidget(pctComuni);
    piede->addWidget(pctGestisciTitolario);
    piede->addStretch();
    piede->addWidget(lblNotaObbligatori);
    pagina->addLayout(piede);

    // Each box is heard by the caption above it; a combo box by no other.
    const std::pair<QLabel *, QWidget *> didascalie[] = {
        {lblDescrizioneCorrispondenza, txtDescrizioneCorrispondenza},
        {lblDescrizioneDocumento, txtDescrizioneDocumento},
        {lblModello, txtModello},
        {lblNome, txtNome},
        {lblCognome, txtCognome},
        {lblUserID, txtUserID},
        {lblPassword, txtPassword},
        {lblGruppo, cmbGruppo}};
    for (const auto &[etichetta, casella] : didascalie)
        etichetta->setBuddy(casella);

    m_invio = new InvioComeTab(this);
    m_invio->Installa();
    Form_Load();
}

// CambiaLingua goes first because CollegaBarre ends up in NominaBarre, which builds its names from
// the titles of the frames. The rights follow once the bars have their sources, since they switch
// the bars' commands on and off.
void frmArchiviDiBase::Form_Load() {
    CambiaLingua();
    CollegaBarre();
    ImpostaLimitazioniInBaseAPermessi();
    const StatoProgramma &st = Stato();
    QPalette p = palette();
    p.setColor(QPalette::Window, st.ColoreSfondoForm);
    setPalette(p);
    // The tag tells the fields of the page from other line edits found among its children. The
    // password box has no tag and must be named here, or it would start without the browsing
    // colour.
    for (QLineEdit *b : findChildren<QLineEdit *>())
        if (!b->property("Tag").toString().isEmpty() || b == txtPassword)
            vlt::form::paintField(b, vlt::form::FieldState::Browse);
    m_caricata = true;
}

void frmArchiviDiBase::CollegaBarre() {
    // One entry for each archive, so that the three bars are prepared alike. A further archive
    // also needs its place in NominaBarre and in the call that lets only one section be edited at
    // a time.
    struct Sorgente {
        rekalon::Rekalon8_ML *barra;
        const char *tabella;
        QGroupBox *frame;
        const char *chiave;
        const char *domandaUscita;
    };
    for (const Sorgente &s :
         {Sorgente{BarraNavigazioneCorrispondenza, "TipiCorrispondenza", fraTipoCorrispondenza,
                   "IDTipoCorrispondenza", "1775"},
          Sorgente{BarraNavigazioneDocumenti, "TipiDocumento", fraTipoDocumento, "IDTipoDocumento", "1777"},
          Sorgente{BarraNavigazioneUtenti, "Utenti", fraUtenti, "IDUtente", "1779"}}) {
        s.barra->CambiaLingua(CartellaProgramma());
        s.barra->AddFonteDati(m_conn, QString::fromLatin1(s.tabella), s.frame, QString::fromLatin1(s.chiave));
        // The source just added is selected by the object name of its frame, so the frames must
        // already have their names when this runs.
        s.barra->SetFonteDatiAttiva(s.frame->objectName());
        s.barra->setNewKeyHook(&archivi::ChiaveNelSalvataggio);
        RegistraBarra(s.barra, QString::fromLatin1(s.domandaUscita));
    }

    NominaBarre();
    CollegaBarreTipi();
    CollegaBarraUtenti();
    CollegaListe();
    // While one archive is typed, its list, the others and the links wait.
    vlt::form::oneSectionEditedAtATime(
        {{BarraNavigazioneCorrispondenza, fraTipoCorrispondenza, lstvTipiCorrispondenza},
         {BarraNavigazioneDocumenti, fraTipoDocumento, lstvTipiDocumento},
         {BarraNavigazioneUtenti, fraUtenti, lstvUtenti}},
        {cmdPasswordUtente, lblGestioneComuni, lblGestioneTitolario});
}

// The three bars are alike: each command, record box and list print is
// heard with its archive. A bar's own language pass names them anew, so this
// follows it.
void frmArchiviDiBase::NominaBarre() {
    struct Archivio {
        rekalon::Rekalon8_ML *barra;
        QGroupBox *frame;
        QToolButton *stampa;
    };
    for (const Archivio &a :
         {Archivio{BarraNavigazioneCorrispondenza, fraTipoCorrispondenza, pctStampaTipoCorrispondenza},
          Archivio{BarraNavigazioneDocumenti, fraTipoDocumento, pctStampaTipoDocumenti},
          Archivio{BarraNavigazioneUtenti, fraUtenti, pctStampaUtenti}}) {
        // With a frame titled "Users" the suffix is " - Users". The text on the print button stays
        // short, while its tooltip and accessible name carry the suffix, so that three equal
        // buttons can be told apart.
        const QString archivio = QStringLiteral(" - ") + a.frame->title();
        vlt::form::nameCommandsAfter(a.barra->toolbar(), a.frame->title());
        a.barra->recordBox()->setAccessibleName(LeggiStringaLingua("AG45") + archivio);
        a.stampa->setText(LeggiStringaLingua("RA16"));
        a.stampa->setToolTip(LeggiStringaLingua("RA16") + archivio);
        a.stampa->setAccessibleName(LeggiStringaLingua("RA16") + archivio);
    }
}

// Both types: the same key rule, colours, list reloads, checks and prints.
void frmArchiviDiBase::CollegaBarreTipi() {
    // What differs between the two types is held as data. The pointers to methods let one loop
    // connect either section to its own reload, check and print, so a change in the common
    // behaviour is made once.
    struct Sezione {
        rekalon::Rekalon8_ML *barra;
        QLineEdit *chiave;
        QLineEdit *nome;
        const char *tabella;
        const char *colonna;
        void (frmArchiviDiBase::*ricarica)();
        void (frmArchiviDiBase::*convalida)(bool *);
        void (frmArchiviDiBase::*stampa)();
        archivi::Tipo tipo;
    };
    const QList<Sezione> tipi{
        {BarraNavigazioneCorrispondenza, txtIDTipoCorrispondenza, txtDescrizioneCorrispondenza,
         "TipiCorrispondenza", "IDTipoCorrispondenza", &frmArchiviDiBase::CaricaListViewTipiCorrispondenza,
         &frmArchiviDiBase::BarraNavigazioneCorrispondenza_ValidateBeforeSave,
         &frmArchiviDiBase::pctStampaTipoCorrispondenza_Click, archivi::Tipo::Corrispondenza},
        {BarraNavigazioneDocumenti, txtIDTipoDocumento, txtDescrizioneDocumento, "TipiDocumento",
         "IDTipoDocumento", &frmArchiviDiBase::CaricaListViewTipiDocumento,
         &frmArchiviDiBase::BarraNavigazioneDocumenti_ValidateBeforeSave,
         &frmArchiviDiBase::pctStampaTipoDocumenti_Click, archivi::Tipo::Documento}};
    // The lambdas below copy the entry instead of referring to it: the list is gone by the time a
    // signal arrives, while the widgets, the literals and the methods it points to are still
    // there.
    for (const Sezione &s : tipi) {
        // Only document types have a template box and a browse button; the steps guarded by this
        // flag have no counterpart in the other section.
        const bool documenti = s.barra == BarraNavigazioneDocumenti;
        auto nuovaRiga = [this, s, documenti](bool clona) {
            // The key box is hidden, so nobody can type into it. Its number is asked of
            // NuovaChiave for this table and key column.
            s.chiave->setText(QString::number(archivi::NuovaChiave(m_conn, QString::fromLatin1(s.tabella),
                                                                   QString::fromLatin1(s.colonna))));
            if (documenti) {
                vlt::form::paintField(txtModello, vlt::form::FieldState::Browse);
                if (!clona) {
                    txtModello->setReadOnly(true);
                    cmdSfogliaModello->setEnabled(true);
                }
            }
            s.nome->setFocus();
            vlt::form::paintField(s.nome, vlt::form::FieldState::Active);
        };
        connect(s.barra, &rekalon::Rekalon8_ML::AddnewEvent, this, [nuovaRiga] { nuovaRiga(false); });
        connect(s.barra, &rekalon::Rekalon8_ML::Clone, this, [nuovaRiga] { nuovaRiga(true); });
        connect(s.barra, &rekalon::Rekalon8_ML::BeforeUpdate, this, [this, s, documenti] {
            if (documenti) {
                // During an edit the template box stays read-only and gets its path from the
                // browse button, so the button has to be enabled here. The description is the one
                // box left to type in, and it takes the focus.
                txtModello->setReadOnly(true);
                cmdSfogliaModello->setEnabled(true);
                vlt::form::paintField(txtModello, vlt::form::FieldState::Browse);
            }
            s.nome->setFocus();
            vlt::form::paintField(s.nome, vlt::form::FieldState::Active);
        });
        // Puts the section back to browsing after a save or a cancel. The list is read again only
        // after a save: a cancelled edit has written nothing, so the rows on view still match the
        // table.
        auto fine = [this, s, documenti](bool ricarica) {
            vlt::form::paintField(s.nome, vlt::form::FieldState::Browse);
            if (documenti) {
                vlt::form::paintField(txtModello, vlt::form::FieldState::Browse);
                cmdSfogliaModello->setEnabled(false);
            }
            if (ricarica)
                (this->*s.ricarica)();
        };
        connect(s.barra, &rekalon::Rekalon8_ML::AfterInsert, this, [fine] { fine(true); });
        connect(s.barra, &rekalon::Rekalon8_ML::AfterUpdate, this, [fine] { fine(true); });
        connect(s.barra, &rekalon::Rekalon8_ML::AfterAnnulla, this, [fine] { fine(false); });
        connect(s.barra, &rekalon::Rekalon8_ML::AfterDelete, this, [this, s] { (this->*s.ricarica)(); });
        connect(s.barra, &rekalon::Rekalon8_ML::BeforeDelConfirm, this, [this, s](bool *cancel) {
            // Held until the handler returns, so that it covers the notice shown below.
            dialogs::ParentWindowScope scope(this);
            // An empty reason means the type may be deleted. Otherwise the text is shown and the
            // deletion is cancelled before the bar asks for confirmation. The bar's own waiting
            // time is passed on as the limit for this check.
            const QString motivo = archivi::MotivoTipoNonEliminabile(
                m_conn, s.tipo, s.chiave->text().toInt(), Stato().IDUtenteCorrente, s.barra->SaveWaitMs());
            if (!motivo.isEmpty()) {
                MostraAvviso(dialogs::Failure::Refused, motivo);
                *cancel = true;
            }
        });
        connect(s.barra, &rekalon::Rekalon8_ML::ValidateBeforeSave, this, s.convalida);
        // Cancelling stops the bar's own print, and the section's report is run instead. The icon
        // beside the bar leads to the same method, so both ways print the same list.
        connect(s.barra, &rekalon::Rekalon8_ML::ClickPrint, this, [this, s](bool *cancel) {
            *cancel = true;
            (this->*s.stampa)();
        });
    }
    // Connected outside the loop because the button belongs to one section. Inside it the
    // connection would be made twice, and one click would open the file dialog twice.
    connect(cmdSfogliaModello, &QToolButton::clicked, this, &frmArchiviDiBase::cmdSfogliaModello_Click);
}

void frmArchiviDiBase::CollegaBarraUtenti() {
    auto nuovoUtente = [this] {
        // With no groups loaded there is no first entry to choose, and the combo is left as it is.
        if (cmbGruppo->count() > 0)
            cmbGruppo->setCurrentIndex(0);
        txtIDUtente->setText(QString::number(
            archivi::NuovaChiave(m_conn, QStringLiteral("Utenti"), QStringLiteral("IDUtente"))));
        // A password is never carried over: a new user gets one typed anew.
        txtPassword->clear();
        txtPassword->setReadOnly(false);
        txtPassword->setEnabled(true);
        // This paints the four text boxes of the user, txtNome among them, so it has to come
        // before the name gets the active colour two steps below.
        ColoriUtente(true);
        txtNome->setFocus();
        vlt::form::paintField(txtNome, vlt::form::FieldState::Active);
    };
    connect(BarraNavigazioneUtenti, &rekalon::Rekalon8_ML::AddnewEvent, this, [this, nuovoUtente] {
        // An earlier edit of the administrator's row may have left the rights disabled, so they
        // are opened again for a new user.
        for (QCheckBox *c : std::as_const(chkDiritti))
            c->setEnabled(true);
        nuovoUtente();
    });
    connect(BarraNavigazioneUtenti, &rekalon::Rekalon8_ML::Clone, this, nuovoUtente);
    // Opens a user for editing, with one exception: on the administrator's row the rights and the
    // three name boxes stay locked, and at most the password can be changed. For other users the
    // locks left by an earlier edit are lifted.
    connect(BarraNavigazioneUtenti, &rekalon::Rekalon8_ML::BeforeUpdate, this, [this] {
        const int id = txtIDUtente->text().toInt();
        const bool amministratore = id == archivi::kIDAmministratore;
        for (QCheckBox *c : std::as_const(chkDiritti))
            c->setEnabled(!amministratore);
        for (QLineEdit *b : {txtNome, txtCognome, txtUserID})
            b->setReadOnly(amministratore);
        // The box is emptied because a blank one means "leave the password alone": the save hook
        // writes only what is typed here from now on.
        txtPassword->clear();
        // Whether the password may be changed depends on both the user being edited and the one
        // signed in. The box is made read-only and disabled together, so that a refused one does
        // not take the focus.
        const bool password = archivi::PuoCambiarePassword(id, Stato().IDUtenteCorrente);
        txtPassword->setReadOnly(!password);
        txtPassword->setEnabled(password);
        if (amministratore) {
            // The administrator's names are read-only, so they keep the browsing colour. The focus
            // goes to the password, provided that it may be changed.
            for (QLineEdit *b : {txtNome, txtCognome, txtUserID})
                vlt::form::paintField(b, vlt::form::FieldState::Browse);
            if (password) {
                txtPassword->setFocus();
                vlt::form::paintField(txtPassword, vlt::form::FieldState::Active);
            }
        } else {
            ColoriUtente(true);
        }
    });
    connect(BarraNavigazioneUtenti, &rekalon::Rekalon8_ML::ValidateBeforeSave, this,
            &frmArchiviDiBase::BarraNavigazioneUtenti_ValidateBeforeSave);
    // The password and a new user's options go with the row, in its transaction.
    BarraNavigazioneUtenti->setSaveHook(
        [this](db::Connection &c, const rekalon::SaveContext &ctx, QString *errore) {
            // The key comes from the save in progress, and the writes go through the connection
            // handed to the hook, not through m_conn, so that they belong to the same transaction
            // as the row. Returning false with the error text filled in tells the bar that the
            // save failed.
            const int id = ctx.key.toInt();
            // A blank password is skipped, so editing a user's name or rights does not touch the
            // stored password.
            if (!txtPassword->text().isEmpty() && !SalvaPassword(c, id, txtPassword->text())) {
                *errore = LeggiStringaLingua("RA12");
                return false;
            }
            // Only a new row gets its options; an update must not set them again.
            if (ctx.inserting && !archivi::ImpostaOpzioniNuovoUtente(c, id)) {
                *errore = c.lastError();
                return false;
            }
            return true;
        });
    // Puts the users section back to browsing. The first flag asks for a new reading of the list,
    // the second says that a row was written: insert and update pass both as true, a cancel
    // neither. The password box is emptied first, so that what was typed does not stay behind for
    // the next row.
    auto fineUtente = [this](bool ricarica, bool scritto) {
        txtPassword->clear();
        txtPassword->setReadOnly(true);
        ColoriUtente(false);
        for (QLineEdit *b : {txtNome, txtCognome, txtUserID})
            b->setReadOnly(true);
        if (ricarica)
            CaricaListViewUtenti();
        // A change to the signed-in user's own row applies at once.
        if (scritto && txtIDUtente->text().toInt() == Stato().IDUtenteCorrente && AggiornaPermessi()) {
            // Say user 5 is signed in: saving user 7 does not get here, while saving user 5 reads
            // the rights again and applies them. With a host window the host is asked to apply
            // them, otherwise the page does it for itself.
            if (m_principale)
                m_principale->ImpostaLimitazioniInBaseAPermessi();
            else
                ImpostaLimitazioniInBaseAPermessi();
        }
    };
    connect(BarraNavigazioneUtenti, &rekalon::Rekalon8_ML::AfterInsert, this,
            [fineUtente] { fineUtente(true, true); });
    connect(BarraNavigazioneUtenti, &rekalon::Rekalon8_ML::AfterUpdate, this,
            [fineUtente] { fineUtente(true, true); });
    connect(BarraNavigazioneUtenti, &rekalon::Rekalon8_ML::AfterAnnulla, this,
            [fineUtente] { fineUtente(false, false); });
    connect(BarraNavigazioneUtenti, &rekalon::Rekalon8_ML::AfterDelete, this,
            [this] { CaricaListViewUtenti(); });
    connect(BarraNavigazioneUtenti, &rekalon::Rekalon8_ML::BeforeDelConfirm, this, [this](bool *cancel) {
        dialogs::ParentWindowScope scope(this);
        // When this returns true the user has already been told and the cancel flag is set, so
        // nothing is left to do but leave.
        bool revocato = DirittoRevocato(&PermessiUtenteT::GestioneUtenti, BarraNavigazioneUtenti, cancel);
        if (revocato)
            return;
        // The second test concerns the user to be deleted, together with the one signed in. A
        // reason that is not empty is shown as a refusal and cancels the deletion.
        const QString motivo =
            archivi::MotivoUtenteNonEliminabile(m_conn, txtIDUtente->text().toInt(), Stato().IDUtenteCorrente,
                                                BarraNavigazioneUtenti->SaveWaitMs());
        if (!motivo.isEmpty()) {
            MostraAvviso(dialogs::Failure::Refused, motivo);
            *cancel = true;
        }
    });
    connect(BarraNavigazioneUtenti, &rekalon::Rekalon8_ML::ClickPrint, this, [this](bool *cancel) {
        *cancel = true;
        pctStampaUtenti_Click();
    });
}

// Lists: a click shows the row while browsing; a double-click jumps.
void frmArchiviDiBase::CollegaListe() {
    // Ties a list to its bar. The name box is passed along because its read-only state is one of
    // the two signs that nothing is being typed.
    auto click = [this](sorvane::Sorvane8_ML *lista, rekalon::Rekalon8_ML *barra, QLineEdit *nome) {
        UnisciListaEBarra(lista, barra);
        connect(lista, &sorvane::Sorvane8_ML::ClickListItem, this, [barra, nome](const QModelIndex &i) {
            // Both conditions must hold, or a click on the list would move the bar away from a
            // record still being typed. The move goes by key, not by row number, so the list and
            // the bar need not be in the same order.
            if (nome->isReadOnly() && !rekalon::isTyping(barra->State()))
                barra->MoveTo(ChiaveRiga(i));
        });
    };
    click(lstvTipiCorrispondenza, BarraNavigazioneCorrispondenza, txtDescrizioneCorrispondenza);
    click(lstvTipiDocumento, BarraNavigazioneDocumenti, txtDescrizioneDocumento);
    click(lstvUtenti, BarraNavigazioneUtenti, txtNome);
    for (const auto &[lista, filtro] :
         {std::pair{lstvTipiCorrispondenza, RegistroFiltrabile::Filtro::TipoCorrispondenza},
          std::pair{lstvTipiDocumento, RegistroFiltrabile::Filtro::TipoDocumento}})
        connect(lista, &sorvane::Sorvane8_ML::DoubleClickListItem, this,
                [this, filtro](const QModelIndex &i) {
                    // The filter for a type is the text shown in column 0, its description, and
                    // not the key. Users are passed on by key instead, through
                    // lstvUtenti_DblClick.
                    ApriRegistroFiltrato(int(filtro), i.siblingAtColumn(0).data().toString());
                });
    connect(lstvUtenti, &sorvane::Sorvane8_ML::DoubleClickListItem, this,
            [this](const QModelIndex &i) { lstvUtenti_DblClick(ChiaveRiga(i)); });

    connect(pctStampaTipoCorrispondenza, &QToolButton::clicked, this,
            &frmArchiviDiBase::pctStampaTipoCorrispondenza_Click);
    connect(pctStampaTipoDocumenti, &QToolButton::clicked, this,
            &frmArchiviDiBase::pctStampaTipoDocumenti_Click);
    connect(pctStampaUtenti, &QToolButton::clicked, this, &frmArchiviDiBase::pctStampaUtenti_Click);
    connect(cmdPasswordUtente, &QPushButton::clicked, this, &frmArchiviDiBase::cmdPasswordUtente_Click);
    connect(lblGestioneComuni, &QPushButton::clicked, this, &frmArchiviDiBase::pctComuni_Click);
    connect(lblGestioneTitolario, &QPushButton::clicked, this, &frmArchiviDiBase::pctGestisciTitolario_Click);
}

// Changes colours only. Whether the boxes can be typed in is set by the callers, which have to
// keep the two in step.
void frmArchiviDiBase::ColoriUtente(bool modifica) {
    for (QLineEdit *b : {txtPassword, txtUserID, txtCognome, txtNome})
        vlt::form::paintField(b, modifica ? vlt::form::FieldState::Editable : vlt::form::FieldState::Browse);
}

// Sets the texts of the page from the language keys. The frame titles come first because
// NominaBarre and the accessible names at the end read them back from the frames. An asterisk
// marks the captions of required fields, and lblNotaObbligatori explains it.
void frmArchiviDiBase::CambiaLingua() {
    setWindowTitle(LeggiStringaLingua("FB01"));
    fraTipoCorrispondenza->setTitle(LeggiStringaLingua("0637"));
    lblDescrizioneCorrispondenza->setText(LeggiStringaLingua("0630") + QStringLiteral("*"));
    fraTipoDocumento->setTitle(LeggiStringaLingua("FB04"));
    cmdSfogliaModello->setToolTip(LeggiStringaLingua("FB05"));
    lblDescrizioneDocumento->setText(LeggiStringaLingua("0630") + QStringLiteral("*"));
    lblModello->setText(LeggiStringaLingua("FB07"));
    cmdPasswordUtente->setText(LeggiStringaLingua("FB08"));
    fraUtenti->setTitle(LeggiStringaLingua("FB09"));
    // Keys and boxes are paired by position: "FB10" goes with chkAccessoDisabilitato, "FB17" with
    // chkGestioneTipiDocumenti and "FB23" with chkGestioneTitolario. The order differs from that
    // of chkDiritti, so that list cannot stand in for this one.
    const char *chiavi[] = {"FB10", "FB11", "FB12", "FB13", "FB14", "FB15", "FB16",
                            "FB17", "FB18", "FB19", "FB20", "FB21", "FB22", "FB23"};
    QCheckBox *caselle[] = {
        chkAccessoDisabilitato,   chkVisualizzaSoloPropri,       chkNuovoDisabilitato,
        chkModificaDisabilitato,  chkEliminaDisabilitato,        chkFileAssociatoProtocolloObbligatorio,
        chkTitolarioObbligatorio, chkGestioneTipiDocumenti,      chkGestioneUtenti,
        chkGestioneSettori,       chkGestioneTipiCorrispondenza, chkGestioneOpzioniEUtility,
        chkGestionePratiche,      chkGestioneTitolario};
    for (int i = 0; i < 14; ++i)
        caselle[i]->setText(LeggiStringaLingua(chiavi[i]));
    // The bold tags make the label show rich text, so the translated text is escaped first; a "<"
    // or "&" in it then appears as written and is not taken for markup.
    lblDiritti->setText(QStringLiteral("<b>") + LeggiStringaLingua("FB24").toHtmlEscaped() +
                        QStringLiteral("</b>"));
    lblNome->setText(LeggiStringaLingua("FA13") + QStringLiteral("*"));
    lblPassword->setText(LeggiStringaLingua("FB26") + QStringLiteral("*"));
    txtPassword->setToolTip(LeggiStringaLingua("RA06"));
    lblUserID->setText(LeggiStringaLingua("FB27") + QStringLiteral("*"));
    lblCognome->setText(LeggiStringaLingua("FA14") + QStringLiteral("*"));
    lblGruppo->setText(LeggiStringaLingua("RA15"));
    for (rekalon::Rekalon8_ML *b :
         {BarraNavigazioneCorrispondenza, BarraNavigazioneDocumenti, BarraNavigazioneUtenti})
        b->CambiaLingua(CartellaProgramma());
    NominaBarre();
    lblGestioneTitolario->setText(LeggiStringaLingua("1894"));
    lblNotaObbligatori->setText(QStringLiteral("* ") + LeggiStringaLingua("1909"));
    lblNonAbilitatoTipoCorrispondenza->setText(LeggiStringaLingua("1945"));
    lblNonAbilitato->setText(LeggiStringaLingua("1946"));
    // A fixed caption in every language.
    lblGestioneComuni->setText(QStringLiteral("Gestione comuni"));
    // The lists by their section, the browse button by what it browses for.
    vlt::form::setAccessibleNames({{lstvTipiCorrispondenza, fraTipoCorrispondenza->title()},
                                   {lstvTipiDocumento, fraTipoDocumento->title()},
                                   {lstvUtenti, fraUtenti->title()},
                                   {cmdSfogliaModello, cmdSfogliaModello->toolTip()}});
}

// Reads the signed-in user's rights again into the shared state, and the titolario option along
// with them. It returns false when nobody is signed in or the rights could not be read, and the
// option then keeps its value. No widget changes here: a caller that wants the page to follow
// calls ImpostaLimitazioniInBaseAPermessi afterwards.
bool frmArchiviDiBase::AggiornaPermessi() {
    StatoProgramma &st = Stato();
    if (st.IDUtenteCorrente <= 0)
        return false;
    bool titolario = false;
    if (!archivi::LeggiPermessi(m_conn, st.IDUtenteCorrente, st.PermessiUtente, &titolario))
        return false;
    m_gestioneTitolario = titolario;
    // The host holds the same option, and a page built from it starts with that value, so the two
    // copies are changed together.
    if (m_principale)
        m_principale->OpzioniUtente().GestioneTitolario = titolario;
    return true;
}

// Makes the page match the rights held in the shared state, without reading the database. It can
// be run again at will, since each widget is set either way and not only hidden.
void frmArchiviDiBase::ImpostaLimitazioniInBaseAPermessi() {
    const PermessiUtenteT &p = Stato().PermessiUtente;
    // A hidden section is disabled as well, so no shortcut reaches it.
    auto mostra = [](QWidget *w, bool visibile) {
        w->setVisible(visibile);
        w->setEnabled(visibile);
    };
    // The widgets go in opposite pairs. A user who may manage users sees the whole section; one
    // who may not sees the button that changes their own password. The two type sections are
    // paired with their notices in the same way.
    mostra(fraUtenti, p.GestioneUtenti);
    mostra(cmdPasswordUtente, !p.GestioneUtenti);
    mostra(fraTipoDocumento, p.GestioneTipiDocumenti);
    mostra(fraNonAbilitato, !p.GestioneTipiDocumenti);
    mostra(fraTipoCorrispondenza, p.GestioneTipiCorrispondenza);
    mostra(fraNonAbilitatoTipoCorrispondenza, !p.GestioneTipiCorrispondenza);
    // These limits are set on the two type bars; the users' bar is not touched here. Duplicating
    // follows the right to create, because a copy is a new row.
    for (rekalon::Rekalon8_ML *b : {BarraNavigazioneCorrispondenza, BarraNavigazioneDocumenti}) {
        b->setDuplicaEnabled(!p.NuovoDisabilitato);
        b->setEliminaEnabled(!p.EliminaDisabilitato);
        b->setModificaEnabled(!p.ModificaDisabilitato);
        b->setNuovoEnabled(!p.NuovoDisabilitato);
    }
    mostra(pctGestisciTitolario, m_gestioneTitolario);
    // The note explains the asterisk on required fields, so it is shown as long as at least one of
    // the sections that have such fields is visible.
    lblNotaObbligatori->setVisible(p.GestioneUtenti || p.GestioneTipiDocumenti ||
                                   p.GestioneTipiCorrispondenza);
}

void frmArchiviDiBase::showEvent(QShowEvent *e) {
    FinestraSezione::showEvent(e);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Skipping it avoids reading the rights and the three lists again when the program
    // itself did not show the page.
    if (!e->spontaneous())
        Form_Activate();
}

// The rights come before the lists, so that the sections are shown or hidden before the rows are
// read. If the rights cannot be read the page keeps its present limits, and the lists are loaded
// all the same.
void frmArchiviDiBase::Form_Activate() {
    if (AggiornaPermessi())
        ImpostaLimitazioniInBaseAPermessi();
    CaricaListViewTipiCorrispondenza();
    CaricaListViewTipiDocumento();
    CaricaListViewUtenti();
}

// Fills a list from a query whose first field must be the key. The headings start at the second
// field, so the key gets none; ChiaveRiga finds it later in the row's tag. The query comes first,
// because the columns named below depend on it, and the rows are filled in at the end.
void frmArchiviDiBase::CaricaElenco(sorvane::Sorvane8_ML *lista, const QString &select,
                                    const QStringList &intestazioni, const QList<int> &larghezze) {
    lista->setRst(m_conn, select);
    lista->Init_class(kTitoloProgramma);
    // Columns are counted from 1, and a null one is skipped. There may be fewer widths than
    // headings: for the users, k = 0 gives Columns(1) its heading and 1395, while k = 2 gives
    // Columns(3) a heading and leaves its width as it was.
    for (int k = 0; k < intestazioni.size(); ++k)
        if (sorvane::clsColonna *c = lista->Columns(k + 1)) {
            c->Intestazione = intestazioni.at(k);
            if (k < larghezze.size())
                c->Larghezza = larghezze.at(k);
        }
    lista->PopulateList();
}

void frmArchiviDiBase::CaricaListViewTipiCorrispondenza() {
    CaricaElenco(lstvTipiCorrispondenza,
                 QStringLiteral("SELECT IDTipoCorrispondenza, Descrizione FROM TipiCorrispondenza"),
                 {LeggiStringaLingua("0630")}, {5300});
}

void frmArchiviDiBase::CaricaListViewTipiDocumento() {
    // Two headings but one width: the template column keeps the width it already has.
    CaricaElenco(lstvTipiDocumento,
                 QStringLiteral("SELECT IDTipoDocumento, Descrizione, Modello FROM TipiDocumento"),
                 {LeggiStringaLingua("0630"), LeggiStringaLingua("FB07")}, {2800});
}

void frmArchiviDiBase::CaricaListViewUtenti() {
    // The three headings follow the order of Nome, Cognome and UserID in the query; changing one
    // order means changing the other.
    CaricaElenco(lstvUtenti, QStringLiteral("SELECT IDUtente, Nome, Cognome, UserID FROM Utenti"),
                 {LeggiStringaLingua("FA13"), LeggiStringaLingua("FA14"), LeggiStringaLingua("FB27")},
                 {1395, 1395});
}

// Returns true when the save or deletion in hand must stop; the message has then been shown and
// the cancel flag set, so callers only return. The right is passed as a pointer to a member, which
// lets one method serve the three sections. While the right is still held it returns false and
// leaves the flag untouched.
bool frmArchiviDiBase::DirittoRevocato(bool PermessiUtenteT::*diritto, rekalon::Rekalon8_ML *barra,
                                       bool *cancel) {
    // The rights are read again before a write: one taken away meanwhile
    // stops it, also when the exit asks to save. The read waits within the
    // save's bound; one that fails stops it too, never reads as the rights.
    if (Stato().IDUtenteCorrente <= 0)
        return false;
    bool letti = false;
    LetturaNonRiuscita lettura;
    LeggiEntroIlLimite(
        m_conn, barra->SaveWaitMs(),
        [&] {
            // Two results are kept apart here: letti says whether the rights were read, while the
            // value returned says whether the attempt went through without a database error.
            letti = AggiornaPermessi();
            return letti || m_conn.lastError().isEmpty(); // the user's row gone: nothing to read
        },
        &lettura.occupato);
    // An error on the connection is what makes this a failed read. The operation stops, because
    // the rights in memory could be out of date.
    if (!letti && !m_conn.lastError().isEmpty()) {
        lettura.fallita = true;
        // The error is copied at once, since a later statement on the same connection could
        // replace it before the message is built.
        lettura.guasto = {m_conn.lastNativeError(), m_conn.lastError()};
        // Out of an edit the check stands before a delete: it says the record was not deleted.
        const bool eliminazione =
            barra->State() != rekalon::Inserimento && barra->State() != rekalon::Modifica;
        if (lettura.occupato && eliminazione)
            MostraAvviso(QStringLiteral("CZ07"));
        else
            MostraLetturaNonRiuscita(QStringLiteral("LeggiPermessi "), lettura);
        *cancel = true;
        return true;
    }
    if (!letti || Stato().PermessiUtente.*diritto)
        return false;
    dialogs::MsgBox(LeggiStringaLingua("RA13"), dialogs::Exclamation, LeggiStringaLingua("0014"));
    *cancel = true;
    // The shared state already holds the rights just read. Applying them now hides the section
    // whose right is gone, instead of waiting for the page to be shown again.
    ImpostaLimitazioniInBaseAPermessi();
    return true;
}

namespace {
// The save check both type sections share.
bool VerificaTipo(db::Connection &conn, rekalon::Rekalon8_ML *barra, QLineEdit *chiave, QLineEdit *nome,
                  const QString &tabella, const QString &colonna) {
    QString testo;
    LetturaNonRiuscita lettura;
    // Starts as free because a blank name skips the lookup; the text set for the blank name is
    // then what refuses the save.
    archivi::EsitoNome usato = archivi::EsitoNome::Libero;
    // Spaces alone count as blank. Otherwise the name is looked up together with the key of the
    // row being edited, so that a type saved with its name unchanged does not clash with itself. A
    // new row has no key of its own yet and passes an empty value.
    if (nome->text().trimmed().isEmpty())
        testo = LeggiStringaLingua("0532");
    else
        usato = archivi::NomeGiaUsato(conn, tabella, colonna, QStringLiteral("Descrizione"), nome->text(),
                                      barra->State() == rekalon::Inserimento ? QVariant()
                                                                             : QVariant(chiave->text()),
                                      barra->SaveWaitMs(), &lettura);
    // A lookup that failed says nothing about the name, so it is not taken as free: the failure is
    // reported and the save refused.
    if (usato == archivi::EsitoNome::NonLetto) {
        MostraLetturaNonRiuscita(QStringLiteral("NomeGiaUsato "), lettura);
        return false;
    }
    if (usato == archivi::EsitoNome::Usato)
        testo = archivi::TestoNomeGiaUsato(nome->text());
    // From here on the text is the verdict: an empty one accepts the name, any other is shown and
    // sends the focus back to the name box.
    if (testo.isEmpty())
        return true;
    dialogs::MsgBox(testo, dialogs::Exclamation, LeggiStringaLingua("0014"));
    nome->setFocus();
    return false;
}
} // namespace

// The right is checked before the name. DirittoRevocato sets the cancel flag itself, while
// VerificaTipo only returns its answer, so the flag is set here for it.
void frmArchiviDiBase::BarraNavigazioneCorrispondenza_ValidateBeforeSave(bool *cancel) {
    dialogs::ParentWindowScope scope(this);
    if (DirittoRevocato(&PermessiUtenteT::GestioneTipiCorrispondenza, BarraNavigazioneCorrispondenza, cancel))
        return;
    if (!VerificaTipo(m_conn, BarraNavigazioneCorrispondenza, txtIDTipoCorrispondenza,
                      txtDescrizioneCorrispondenza, QStringLiteral("TipiCorrispondenza"),
                      QStringLiteral("IDTipoCorrispondenza")))
        *cancel = true;
}

// Works in three stages: the right, the name and then the template file. The copy is left for last
// so that a save refused for its name or for a missing right leaves no new file among the
// documents.
void frmArchiviDiBase::BarraNavigazioneDocumenti_ValidateBeforeSave(bool *cancel) {
    dialogs::ParentWindowScope scope(this);
    if (DirittoRevocato(&PermessiUtenteT::GestioneTipiDocumenti, BarraNavigazioneDocumenti, cancel))
        return;
    if (!VerificaTipo(m_conn, BarraNavigazioneDocumenti, txtIDTipoDocumento, txtDescrizioneDocumento,
                      QStringLiteral("TipiDocumento"), QStringLiteral("IDTipoDocumento"))) {
        *cancel = true;
        return;
    }
    const QString radice = Stato().CartellaDocumenti;
    // The copy runs while the page waits, so the cursor shows it. It is put back before any
    // message box can open.
    setCursor(Qt::WaitCursor);
    const archivi::EsitoModello m = archivi::CopiaModelloInDocumenti(txtModello->text(), radice);
    unsetCursor();
    if (!m.errore.isEmpty()) {
        // The type keeps the template it had: nothing points at a missing copy.
        dialogs::MsgBox(m.errore, dialogs::Exclamation, LeggiStringaLingua("0014"));
        *cancel = true;
        return;
    }
    cmdSfogliaModello->setEnabled(false);
    // A copy is not always made. When none was needed and no error came back, the path in the box
    // is left as it is and nothing is announced.
    if (m.copiato) {
        // The text contains the mark [C], which is replaced with the documents folder. The change
        // is made in place, hence a variable of its own.
        QString testo = LeggiStringaLingua("0719");
        dialogs::MsgBox(testo.replace(QStringLiteral("[C]"), radice), dialogs::Information, kTitoloProgramma);
        // This runs before the row is written, so what gets stored is the path of the copy and not
        // that of the file first chosen.
        txtModello->setText(m.percorso);
    }
}

void frmArchiviDiBase::BarraNavigazioneUtenti_ValidateBeforeSave(bool *cancel) {
    dialogs::ParentWindowScope scope(this);
    if (DirittoRevocato(&PermessiUtenteT::GestioneUtenti, BarraNavigazioneUtenti, cancel))
        return;
    archivi::SchedaUtente u;
    // The key stays empty for a user being added, which tells the check that no stored row belongs
    // to this record. In an edit it names the user's own row.
    if (BarraNavigazioneUtenti->State() != rekalon::Inserimento)
        u.chiave = txtIDUtente->text();
    // The values are taken from the boxes because the row has not been saved yet; the table still
    // holds the old ones.
    u.nome = txtNome->text();
    u.cognome = txtCognome->text();
    u.userID = txtUserID->text();
    u.password = txtPassword->text();
    u.gestioneUtenti = chkGestioneUtenti->isChecked();
    const archivi::Rifiuto r =
        archivi::VerificaUtente(m_conn, u, Stato().IDUtenteCorrente, BarraNavigazioneUtenti->SaveWaitMs());
    if (r.accettato())
        return;
    // A refusal has two causes, told in different ways: the data needed for the check could not be
    // read, or a value breaks a rule and the refusal brings its own text.
    if (r.lettura.fallita)
        MostraLetturaNonRiuscita(QStringLiteral("VerificaUtente "), r.lettura);
    else
        dialogs::MsgBox(r.testo, dialogs::Exclamation, LeggiStringaLingua("0014"));
    // Puts the focus on the box the refusal is about. Nessuno means that no single box is to
    // blame, and the focus stays where it is. In every case the save is cancelled after the
    // switch.
    switch (r.campo) {
    case archivi::Campo::Nome:
        txtNome->setFocus();
        break;
    case archivi::Campo::Cognome:
        txtCognome->setFocus();
        break;
    case archivi::Campo::UserID:
        txtUserID->setFocus();
        break;
    case archivi::Campo::Password:
        txtPassword->setFocus();
        break;
    case archivi::Campo::Diritti:
        chkGestioneUtenti->setFocus();
        break;
    case archivi::Campo::Nessuno:
        break;
    }
    *cancel = true;
}

void frmArchiviDiBase::cmdSfogliaModello_Click() {
    dialogs::ParentWindowScope scope(this);
    const QString scelto =
        dialogs::openFile(LeggiStringaLingua("0743"), QString(), QStringLiteral("All Files (*)"));
    // An empty result means that the dialog was closed without a choice, and the old path is kept.
    // Only the path is entered here, made absolute so that it does not depend on the working
    // folder; the file itself is copied when the type is saved.
    if (!scelto.isEmpty())
        txtModello->setText(QFileInfo(scelto).absoluteFilePath());
}

void frmArchiviDiBase::cmdPasswordUtente_Click() {
    // Opened for the signed-in user, whichever row the users section is on.
    frmPasswordUtente f(m_conn, Stato().IDUtenteCorrente, this);
    MostraModale(f);
}

void frmArchiviDiBase::pctComuni_Click() {
    frmComuni f(m_conn, this);
    MostraModale(f);
}

void frmArchiviDiBase::pctGestisciTitolario_Click() {
    {
        // The inner block destroys the window before the register is told to rebuild its trees, so
        // the refresh starts once the editing is over.
        frmTitolario f(m_conn, this);
        MostraModale(f);
    }
    if (!m_principale)
        return;
    // Sezione is asked for the register without moving to it, so the user stays on this page. The
    // cast gives null both for a missing section and for one that is not a RegistroFiltrabile, and
    // the refresh is then skipped.
    if (auto *registro = dynamic_cast<RegistroFiltrabile *>(m_principale->Sezione(kSezioneProtocollo)))
        registro->AggiornaAlberiTitolario();
}

// Goes to the register and shows only the entries that match a text. The filter travels as an int
// and becomes the enum value again in the last step, so the number must come from
// RegistroFiltrabile::Filtro.
void frmArchiviDiBase::ApriRegistroFiltrato(int filtro, const QString &testo) {
    if (!m_principale)
        return;
    FinestraSezione *f = m_principale->VaiASezione(kSezioneProtocollo);
    auto *registro = dynamic_cast<RegistroFiltrabile *>(f);
    // The order of the two tests protects f: when it is null the cast is null as well, and f is
    // not used. A record being edited in the register stops the filter, although the move to that
    // section has already been made.
    if (!registro || f->RecordInModifica())
        return;
    // Cleared first, so that the new filter does not add itself to one set earlier in the
    // register.
    registro->PulisciFiltro();
    registro->FiltraPer(RegistroFiltrabile::Filtro(filtro), testo);
}

// Takes the same path as ApriRegistroFiltrato but selects by user key, because names need not be
// unique. An empty key, from a row without a tag, is ignored.
void frmArchiviDiBase::lstvUtenti_DblClick(const QString &idUtente) {
    if (!m_principale || idUtente.isEmpty())
        return;
    FinestraSezione *f = m_principale->VaiASezione(kSezioneProtocollo);
    auto *registro = dynamic_cast<RegistroFiltrabile *>(f);
    if (!registro || f->RecordInModifica())
        return;
    registro->PulisciFiltro();
    registro->VisualizzaProtocolliDiUtente(idUtente.toInt());
}

// Prints a list by preparing a request whose callbacks hand over the page settings and then one
// piece of HTML at a time. The flag utenti chooses between a three-column table and a plain list
// of descriptions.
void frmArchiviDiBase::StampaElenco(const QString &chiaveTitolo, const QString &select, bool utenti,
                                    const QString &titolo) {
    // Rows and headings are held by shared pointers because the callback below keeps using them.
    // Each copy of the callback refers to the same data instead of duplicating it.
    auto righe = std::make_shared<QList<QVariantList>>();
    // The rows are read from the database, not from the list on the page, so a record still being
    // typed is printed as it was last saved.
    db::Recordset rs = m_conn.query(select);
    for (int i = 0; i < rs.RecordCount(); ++i)
        righe->append(rs.row(i));
    auto intestazioni = std::make_shared<QStringList>();
    // The users' report begins with two units, the title and the row of column headings; the other
    // lists have the title alone. The sizes used below are taken from this list, so a unit added
    // here is counted without further changes.
    if (utenti)
        *intestazioni << archivi::UnitaTitoloUtenti(titolo)
                      << archivi::UnitaIntestazioneUtenti(LeggiStringaLingua("FA13"),
                                                          LeggiStringaLingua("FA14"),
                                                          LeggiStringaLingua("FB27"));
    else
        *intestazioni << archivi::UnitaTitoloElenco(titolo);
    print::RichiestaReport r;
    r.chiaveTitolo = chiaveTitolo;
    r.uscita = print::RichiestaReport::Uscita::DialogoStampa;
    r.orientamento = 1;
    r.finestraChiamante = this;
    // Its count is the rows it prints, not its titles.
    r.totaleUnita = int(righe->size());
    r.unitaDiTitolo = int(intestazioni->size());
    // The height depends on the number of rows. A result of zero or less means that none is
    // imposed, and the callback then leaves the page height alone.
    const int altezza = archivi::AltezzaPaginaElenco(int(righe->size()));
    r.impostaPagina = [utenti, altezza](quorvel::Quorvel_ML &q) {
        if (altezza > 0)
            q.setAltezzaMaxPagina(altezza);
        q.setIntestazioneIE(QString());
        const QString font = QStringLiteral("<font size='2' face='Verdana, Arial, Helvetica, sans-serif'>");
        // Header and footer go together: what is opened here is closed by the footer on the next
        // line, a table for the users and a font for the other lists. Change one only along with
        // the other.
        q.setIntestazione(utenti ? QStringLiteral("<table>") + font : font);
        q.setIntestazioneInf(utenti ? QStringLiteral("</table>") : QStringLiteral("</font>"));
    };
    // The counter is shared as well, so a copied callback goes on from the same place. It is never
    // set back, which makes a request good for one run; each print builds a new one.
    auto posizione = std::make_shared<int>(0);
    // Gives out the headings first, then the rows, and returns false when nothing is left. With
    // three users there are two headings, so calls 0 and 1 give the headings, calls 2 to 4 give
    // rows 0 to 2, and call 5 finds k = 3 and ends the report.
    r.prossimaUnita = [intestazioni, righe, posizione, utenti](QString *unita) {
        const int i = (*posizione)++;
        if (i < intestazioni->size()) {
            *unita = intestazioni->at(i);
            return true;
        }
        const int k = i - int(intestazioni->size());
        if (k >= righe->size())
            return false;
        // Field 0 is the key and is not printed, so the values start at 1. A field missing from a
        // row comes out as empty text, because value() does not fail on an index out of range.
        const QVariantList &riga = righe->at(k);
        *unita = utenti ? archivi::UnitaRigaUtenti(riga.value(1).toString(), riga.value(2).toString(),
                                                   riga.value(3).toString())
                        : archivi::UnitaRigaElenco(riga.value(1).toString());
        return true;
    };
    EseguiStampa(r);
}

// The key is selected although it is not printed, because StampaElenco expects the first printed
// value in field 1.
void frmArchiviDiBase::pctStampaTipoCorrispondenza_Click() {
    StampaElenco(QStringLiteral("0745"),
                 QStringLiteral("SELECT IDTipoCorrispondenza, Descrizione FROM TipiCorrispondenza"), false,
                 LeggiStringaLingua("0637"));
}

// Unlike the list on the page, the report leaves out the template and prints only the description.
void frmArchiviDiBase::pctStampaTipoDocumenti_Click() {
    StampaElenco(QStringLiteral("0746"),
                 QStringLiteral("SELECT IDTipoDocumento, Descrizione FROM TipiDocumento"), false,
                 LeggiStringaLingua("FB04"));
}

// The fields must keep this order, since StampaElenco sets its headings for name, surname and user
// ID and fills the columns by position.
void frmArchiviDiBase::pctStampaUtenti_Click() {
    StampaElenco(QStringLiteral("0747"), QStringLiteral("SELECT IDUtente, Nome, Cognome, UserID FROM Utenti"),
                 true, LeggiStringaLingua("FB09"));
}
