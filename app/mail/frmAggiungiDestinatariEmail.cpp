#include "app/mail/frmAggiungiDestinatariEmail.h"

#include "app/common/FormLayer.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/contacts/NuovoContatto.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dialogs = vlt::dialogs;

namespace {
QString L(const char *k) {
    return LeggiStringaLingua(QLatin1String(k));
}
const QString kTitolo = QStringLiteral("Veltrona");
// The boxes in list-column order, with their caption keys.
const QList<QPair<int, const char *>> &colonne() {
    static const QList<QPair<int, const char *>> c{{13, "0332"}, {0, "0345"}, {1, "FA34"},
                                                   {14, "0333"}, {5, "0335"}, {4, "0337"},
                                                   {9, "0339"},  {7, "0341"}, {6, "0343"}};
    return c;
}
// The new-contact panel's boxes: field, caption key, row, column, span.
struct CampoPannello {
    const char *campo, *chiave;
    int riga, colonna, ampiezza;
};
const CampoPannello kCampiNuovo[] = {
    {"Cognome", "FA14", 0, 1, 1},    {"Nome", "FA13", 0, 2, 1},     {"Indirizzo", "0333", 1, 0, 2},
    {"Comune", "0335", 1, 2, 1},     {"CAP", "0337", 1, 3, 1},      {"Provincia", "0339", 2, 0, 1},
    {"Frazione", "0341", 2, 1, 1},   {"Telefono", "FA12", 2, 2, 1}, {"Fax", "1277", 2, 3, 1},
    {"Email", "0345", 3, 0, 1},      {"PEC", "FA34", 3, 1, 1},      {"CodFiscale", "FA32", 3, 2, 1},
    {"PartitaIVA", "FA33", 3, 3, 1},
};
} // namespace

frmAggiungiDestinatariEmail::frmAggiungiDestinatariEmail(vlt::db::Connection &conn, QWidget *parent)
    : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("frmAggiungiDestinatariEmail"));
    setModal(true);
    const StatoProgramma &st = Stato();
    auto *principale = new QVBoxLayout(this);

    // Recipient row; the new-contact panel takes its place while a contact is entered.
    m_areaDettaglio = new QStackedWidget(this);
    fraDestinatario = new QGroupBox;
    fraDestinatario->setObjectName(QStringLiteral("fraDestinatario"));
    auto *g = new QGridLayout(fraDestinatario);
    miravexContatti = new vlt::miravex::Miravex8_ML(fraDestinatario);
    miravexContatti->setObjectName(QStringLiteral("miravexContatti"));
    miravexContatti->hide();
    cmdCercaClientePerFiltro = new QToolButton(fraDestinatario);
    cmdCercaClientePerFiltro->setObjectName(QStringLiteral("cmdCercaClientePerFiltro"));
    cmdCercaClientePerFiltro->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    int r = 0;
    for (const auto &[numero, chiave] : colonne()) {
        auto *etichetta = new QLabel(L(chiave), fraDestinatario);
        auto *box = new QLineEdit(fraDestinatario);
        box->setObjectName(QStringLiteral("txtCasellaInserimento_%1").arg(numero));
        txtCasellaInserimento.insert(numero, box);
        if (numero == Nome) {
            auto *nome = new QHBoxLayout;
            nome->setSpacing(2);
            nome->addWidget(box, 1);
            nome->addWidget(miravexContatti, 1);
            nome->addWidget(cmdCercaClientePerFiltro);
            g->addWidget(etichetta, 0, 0);
            g->addLayout(nome, 0, 1, 1, 5);
            r = 3;
            continue;
        }
        g->addWidget(etichetta, r / 3, (r % 3) * 2);
        g->addWidget(box, r / 3, (r % 3) * 2 + 1);
        ++r;
    }
    m_areaDettaglio->addWidget(fraDestinatario);
    costruisciNuovoContatto();
    m_areaDettaglio->addWidget(fraNuovoContatto);
    principale->addWidget(m_areaDettaglio);

    auto bottone = [this](const char *name) {
        auto *b = vlt::form::makeBound<QPushButton>(this, QLatin1String(name), {});
        b->setAutoDefault(false);
        return b;
    };
    pctNuovo = bottone("pctNuovo");
    pctModifica = bottone("pctModifica");
    pctSalvaModifica = bottone("pctSalvaModifica");
    pctEliminaDestinatario = bottone("pctEliminaDestinatario");
    pctAggiungiDaGruppo = bottone("pctAggiungiDaGruppo");
    cmdOK = bottone("cmdOK");
    lblGruppo = new QLabel(this);
    cmbGruppiContatti = new QComboBox(this);
    cmbGruppiContatti->setObjectName(QStringLiteral("cmbGruppiContatti"));
    cmbGruppiContatti->setMinimumWidth(160);
    auto *comandi = new QHBoxLayout;
    for (QPushButton *b : {pctNuovo, pctModifica, pctSalvaModifica, pctEliminaDestinatario})
        comandi->addWidget(b);
    comandi->addStretch();
    comandi->addWidget(lblGruppo);
    comandi->addWidget(cmbGruppiContatti);
    comandi->addWidget(pctAggiungiDaGruppo);
    principale->addLayout(comandi);

    // Recipients list; the search panel takes its place while a search is open.
    fraListaDestinatari = new QGroupBox(this);
    m_areaLista = new QStackedWidget(fraListaDestinatari);
    lstvDestinatari = new QTreeWidget;
    lstvDestinatari->setObjectName(QStringLiteral("lstvDestinatari"));
    lstvDestinatari->setRootIsDecorated(false);
    lstvDestinatari->setColumnCount(9);
    lstvDestinatari->setMinimumHeight(170);
    m_areaLista->addWidget(lstvDestinatari);
    costruisciRicerca();
    m_areaLista->addWidget(fraCercaContatto);
    (new QVBoxLayout(fraListaDestinatari))->addWidget(m_areaLista);
    principale->addWidget(fraListaDestinatari, 1);
    auto *fondo = new QHBoxLayout;
    fondo->addStretch();
    fondo->addWidget(cmdOK);
    principale->addLayout(fondo);
    resize(980, 640);

    miravexContatti->setCasellaAttivaBackColor(st.ColoreCampoAttivo);
    miravexContatti->setCasellaInattivaBackColor(st.ColoreCampoModificabile);
    miravexContatti->setConnection(conn);
    miravexContatti->Init_class(QStringLiteral("IDContatto, Contatto, Comune"),
                                QStringLiteral("NomeCognomeContatti"), QStringLiteral("Contatto"));
    miravexContatti->CambiaLingua(CartellaProgramma());

    ImpostaCaption();
    CaricaGruppiContatti();
    BloccaCaselleDestinatario(true);
    fineModifica();

    connect(pctNuovo, &QPushButton::clicked, this, &frmAggiungiDestinatariEmail::pctNuovo_Click);
    connect(pctModifica, &QPushButton::clicked, this, &frmAggiungiDestinatariEmail::pctModifica_Click);
    connect(pctSalvaModifica, &QPushButton::clicked, this,
            &frmAggiungiDestinatariEmail::pctSalvaModifica_Click);
    connect(pctEliminaDestinatario, &QPushButton::clicked, this,
            &frmAggiungiDestinatariEmail::pctEliminaDestinatario_Click);
    connect(pctAggiungiDaGruppo, &QPushButton::clicked, this,
            &frmAggiungiDestinatariEmail::pctAggiungiDaGruppo_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmAggiungiDestinatariEmail::cmdOK_Click);
    connect(lstvDestinatari, &QTreeWidget::itemSelectionChanged, this,
            &frmAggiungiDestinatariEmail::lstvDestinatari_Click);
    connect(cmdCercaClientePerFiltro, &QToolButton::clicked, this,
            &frmAggiungiDestinatariEmail::cmdCercaClientePerFiltro_Click);
    connect(miravexContatti, &vlt::miravex::Miravex8_ML::SelectedElement, this,
            &frmAggiungiDestinatariEmail::miravexContatti_SelectedElement);
    connect(miravexContatti, &vlt::miravex::Miravex8_ML::DeselectElement, this,
            &frmAggiungiDestinatariEmail::miravexContatti_DeselectElement);
    connect(miravexContatti, &vlt::miravex::Miravex8_ML::NewElement, this,
            &frmAggiungiDestinatariEmail::miravexContatti_NewElement);
}

void frmAggiungiDestinatariEmail::costruisciRicerca() {
    fraCercaContatto = new QGroupBox;
    fraCercaContatto->setObjectName(QStringLiteral("fraCercaContatto"));
    lblTestoDaCercare = new QLabel;
    txtTestoDaCercare = new QLineEdit;
    txtTestoDaCercare->setObjectName(QStringLiteral("txtTestoDaCercare"));
    cmdCerca = new QPushButton;
    cmdCerca->setObjectName(QStringLiteral("cmdCerca"));
    cmdSeleziona = new QPushButton;
    cmdSeleziona->setObjectName(QStringLiteral("cmdSeleziona"));
    cmdAnnullaCerca = new QPushButton;
    cmdAnnullaCerca->setObjectName(QStringLiteral("cmdAnnullaCerca"));
    for (QPushButton *b : {cmdCerca, cmdSeleziona, cmdAnnullaCerca})
        b->setAutoDefault(false);
    lstvRisultati = new QTableView;
    lstvRisultati->setObjectName(QStringLiteral("lstvRisultati"));
    lstvRisultati->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstvRisultati->setSelectionMode(QAbstractItemView::SingleSelection);
    lstvRisultati->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstvRisultati->setSortingEnabled(true);
    lstvRisultati->verticalHeader()->hide();
    lstvRisultati->setWordWrap(false);
    m_risultati = new vlt::db::PagedQueryModel(m_conn, this);
    lstvRisultati->setModel(m_risultati);
    auto *cerca = new QGridLayout(fraCercaContatto);
    cerca->addWidget(lblTestoDaCercare, 0, 0);
    cerca->addWidget(txtTestoDaCercare, 0, 1);
    cerca->addWidget(cmdCerca, 0, 2);
    cerca->addWidget(lstvRisultati, 1, 0, 1, 3);
    auto *scelta = new QHBoxLayout;
    scelta->addStretch();
    scelta->addWidget(cmdSeleziona);
    scelta->addWidget(cmdAnnullaCerca);
    cerca->addLayout(scelta, 2, 0, 1, 3);
    connect(cmdCerca, &QPushButton::clicked, this, &frmAggiungiDestinatariEmail::cmdCerca_Click);
    connect(cmdSeleziona, &QPushButton::clicked, this, &frmAggiungiDestinatariEmail::cmdSeleziona_Click);
    connect(lstvRisultati, &QTableView::doubleClicked, this,
            &frmAggiungiDestinatariEmail::cmdSeleziona_Click);
    connect(cmdAnnullaCerca, &QPushButton::clicked, this, &frmAggiungiDestinatariEmail::chiudiRicerca);
    // Typing searches from the second letter on, without a message for no match.
    connect(txtTestoDaCercare, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t.size() >= 2)
            CercaCliente(t, false);
    });
}

void frmAggiungiDestinatariEmail::costruisciNuovoContatto() {
    fraNuovoContatto = new QGroupBox;
    fraNuovoContatto->setObjectName(QStringLiteral("fraNuovoContatto"));
    auto *g = new QGridLayout(fraNuovoContatto);
    cmbStatoGiuridico = new QComboBox;
    cmbStatoGiuridico->setObjectName(QStringLiteral("cmbStatoGiuridico"));
    cmbNazione = new QComboBox;
    cmbNazione->setObjectName(QStringLiteral("cmbNazione"));
    // The real keys ride with the texts: the lists' order is no key.
    vlt::db::Recordset stati = ElencoStatiGiuridici(m_conn);
    for (stati.MoveFirst(); stati.hasCurrent(); stati.MoveNext())
        cmbStatoGiuridico->addItem(stati.value(1).toString(), stati.value(0));
    vlt::db::Recordset nazioni = ElencoNazioni(m_conn);
    for (nazioni.MoveFirst(); nazioni.hasCurrent(); nazioni.MoveNext())
        cmbNazione->addItem(nazioni.value(1).toString(), nazioni.value(0));
    auto metti = [&](QWidget *w, const char *chiave, int riga, int col, int span) {
        auto *etichetta = new QLabel(L(chiave));
        etichetta->setObjectName(QStringLiteral("lbl_%1").arg(w->objectName()));
        g->addWidget(etichetta, riga * 2, col, 1, span);
        g->addWidget(w, riga * 2 + 1, col, 1, span);
    };
    metti(cmbStatoGiuridico, "FA27", 0, 0, 1);
    metti(cmbNazione, "0343", 0, 3, 1);
    for (const CampoPannello &c : kCampiNuovo) {
        auto *box = new QLineEdit;
        box->setObjectName(QStringLiteral("txt%1").arg(QLatin1String(c.campo)));
        m_nuovo.insert(QLatin1String(c.campo), box);
        metti(box, c.chiave, c.riga, c.colonna, c.ampiezza);
    }
    txtNote = new QPlainTextEdit;
    txtNote->setObjectName(QStringLiteral("txtNote"));
    txtNote->setMaximumHeight(50);
    metti(txtNote, "0283", 4, 0, 4);
    cmdSalva = new QPushButton;
    cmdSalva->setObjectName(QStringLiteral("cmdSalva"));
    cmdAnnulla = new QPushButton;
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    auto *fondo = new QHBoxLayout;
    fondo->addStretch();
    fondo->addWidget(cmdSalva);
    fondo->addWidget(cmdAnnulla);
    g->addLayout(fondo, 10, 0, 1, 4);
    for (QPushButton *b : {cmdSalva, cmdAnnulla})
        b->setAutoDefault(false);

    auto forma = [this] {
        const bool persona =
            FormaStatoGiuridico(m_conn, cmbStatoGiuridico->currentText()) == FormaGiuridica::Persona;
        m_nuovo.value(QStringLiteral("Nome"))->setEnabled(persona);
        fraNuovoContatto->findChild<QLabel *>(QStringLiteral("lbl_txtNome"))
            ->setText(persona ? L("FA13") : QString());
        fraNuovoContatto->findChild<QLabel *>(QStringLiteral("lbl_txtCognome"))
            ->setText(persona ? L("FA14") : L("0462"));
    };
    auto disposizione = [this] {
        const CampiIndirizzoVisibili v =
            CampiVisibili(PannelloContatto::NuovoContatto, DisposizionePerNazione(cmbNazione->currentText()));
        const QList<QPair<QString, bool>> mostra{{QStringLiteral("Frazione"), v.frazione},
                                                 {QStringLiteral("CodFiscale"), v.codiceFiscale},
                                                 {QStringLiteral("Provincia"), v.provincia}};
        for (const auto &[campo, visibile] : mostra) {
            m_nuovo.value(campo)->setVisible(visibile);
            fraNuovoContatto->findChild<QLabel *>(QStringLiteral("lbl_txt") + campo)->setVisible(visibile);
        }
    };
    connect(cmbStatoGiuridico, &QComboBox::currentIndexChanged, this, forma);
    connect(cmbNazione, &QComboBox::currentIndexChanged, this, disposizione);
    for (const char *campo : {"CodFiscale", "PartitaIVA"}) {
        QLineEdit *box = m_nuovo.value(QLatin1String(campo));
        const CampoContatto cc =
            qstrcmp(campo, "CodFiscale") == 0 ? CampoContatto::CodFiscale : CampoContatto::PartitaIVA;
        connect(box, &QLineEdit::editingFinished, this, [this, box, cc] {
            if (box->isModified()) {
                box->setModified(false);
                vlt::dialogs::ParentWindowScope scope(this);
                MostraAvvisoCodiceFiscale(cc, box->text(), cmbNazione->currentText());
            }
        });
    }
    connect(cmdSalva, &QPushButton::clicked, this, &frmAggiungiDestinatariEmail::cmdSalva_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &frmAggiungiDestinatariEmail::cmdAnnulla_Click);
    cmbStatoGiuridico->setCurrentIndex(cmbStatoGiuridico->count() > 2 ? 2 : -1);
    cmbNazione->setCurrentIndex(-1);
    forma();
    disposizione();
}

void frmAggiungiDestinatariEmail::ImpostaCaption() {
    setWindowTitle(kTitolo + QStringLiteral(" - ") + L("1903"));
    fraListaDestinatari->setTitle(QStringLiteral("> ") + L("1902") + QLatin1Char(':'));
    fraCercaContatto->setTitle(L("1836"));
    cmdCercaClientePerFiltro->setToolTip(L("1836"));
    lblTestoDaCercare->setText(L("1839") + QLatin1Char(':'));
    cmdCerca->setText(L("1839"));
    cmdSeleziona->setText(L("1838"));
    cmdAnnullaCerca->setText(L("0472"));
    lblGruppo->setText(L("1835"));
    pctAggiungiDaGruppo->setText(L("1904"));
    pctNuovo->setText(L("1907"));
    pctModifica->setText(L("1906"));
    pctSalvaModifica->setText(L("1908"));
    pctEliminaDestinatario->setText(L("1905"));
    cmdOK->setText(L("FL03"));
    cmdSalva->setText(L("CL02"));
    cmdAnnulla->setText(L("0472"));
    QStringList titoli;
    for (const auto &c : colonne())
        titoli << L(c.second);
    lstvDestinatari->setHeaderLabels(titoli);
}

void frmAggiungiDestinatariEmail::CaricaGruppiContatti() {
    cmbGruppiContatti->clear();
    for (const auto &[id, nome] : ElencoGruppiEmail(m_conn))
        cmbGruppiContatti->addItem(nome, id);
    cmbGruppiContatti->setCurrentIndex(-1);
    const bool ci = cmbGruppiContatti->count() > 0;
    cmbGruppiContatti->setVisible(ci);
    lblGruppo->setVisible(ci);
    pctAggiungiDaGruppo->setVisible(ci);
}

void frmAggiungiDestinatariEmail::BloccaCaselleDestinatario(bool blocca) {
    for (QLineEdit *b : std::as_const(txtCasellaInserimento)) {
        b->setReadOnly(blocca);
        vlt::form::paintField(b, blocca ? vlt::form::FieldState::Browse : vlt::form::FieldState::Editable);
    }
}

RigaDestinatarioEmail frmAggiungiDestinatariEmail::rigaDaCaselle() const {
    auto t = [this](int n) { return txtCasellaInserimento.value(n)->text(); };
    return {m_idInModifica, t(Nome), t(Email),     t(PEC),      t(Indirizzo),
            t(Comune),      t(CAP),  t(Provincia), t(Frazione), t(Nazione)};
}

void frmAggiungiDestinatariEmail::caselleDaRiga(const RigaDestinatarioEmail &r) {
    m_idInModifica = r.IDContatto;
    const QStringList v{r.Nome, r.Email,     r.PEC,      r.Indirizzo, r.Comune,
                        r.CAP,  r.Provincia, r.Frazione, r.Nazione};
    for (int i = 0; i < colonne().size(); ++i)
        txtCasellaInserimento.value(colonne().at(i).first)->setText(v.at(i));
}

void frmAggiungiDestinatariEmail::riempiLista() {
    lstvDestinatari->clear();
    for (const RigaDestinatarioEmail &r : std::as_const(m_righe))
        new QTreeWidgetItem(lstvDestinatari, {r.Nome, r.Email, r.PEC, r.Indirizzo, r.Comune, r.CAP,
                                              r.Provincia, r.Frazione, r.Nazione});
}

void frmAggiungiDestinatariEmail::lstvDestinatari_Click() {
    const int i = lstvDestinatari->indexOfTopLevelItem(lstvDestinatari->currentItem());
    const bool riga = i >= 0 && i < m_righe.size();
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
    m_idInModifica.clear();
    miravexContatti->InsertInTextbox(QString());
    m_ModalitaModifica = QStringLiteral("Nuovo");
    BloccaCaselleDestinatario(false);
    fineModifica();
    miravexContatti->setFocus();
}

void frmAggiungiDestinatariEmail::pctModifica_Click() {
    if (!lstvDestinatari->currentItem())
        return;
    m_ModalitaModifica = QStringLiteral("Modifica");
    BloccaCaselleDestinatario(false);
    fineModifica();
}

void frmAggiungiDestinatariEmail::fineModifica() {
    const bool edit = !m_ModalitaModifica.isEmpty();
    pctNuovo->setEnabled(!edit);
    pctSalvaModifica->setEnabled(edit);
    cmdCercaClientePerFiltro->setEnabled(edit);
    miravexContatti->setVisible(edit);
    txtCasellaInserimento.value(Nome)->setVisible(!edit);
    lstvDestinatari->setEnabled(!edit);
    lstvDestinatari_Click();
}

void frmAggiungiDestinatariEmail::pctSalvaModifica_Click() {
    vlt::dialogs::ParentWindowScope scope(this);
    const int indice = m_ModalitaModifica == QLatin1String("Modifica")
                           ? lstvDestinatari->indexOfTopLevelItem(lstvDestinatari->currentItem())
                           : -1;
    const EsitoRiga esito = ImpostaRigaDestinatario(m_righe, rigaDaCaselle(), indice);
    if (esito == EsitoRiga::SenzaIndirizzo) {
        // The typed row stays open to be corrected.
        dialogs::MsgBox(L("1840"), dialogs::Exclamation, L("0014"));
        return;
    }
    if (esito == EsitoRiga::Duplicato) {
        dialogs::MsgBox(L("1035"), dialogs::Exclamation, kTitolo);
        return;
    }
    if (esito == EsitoRiga::NomeVuoto) {
        miravexContatti->setFocus();
        return;
    }
    m_ModalitaModifica.clear();
    BloccaCaselleDestinatario(true);
    riempiLista();
    lstvDestinatari->setCurrentItem(
        lstvDestinatari->topLevelItem(indice >= 0 ? indice : int(m_righe.size()) - 1));
    fineModifica();
}

void frmAggiungiDestinatariEmail::pctEliminaDestinatario_Click() {
    vlt::dialogs::ParentWindowScope scope(this);
    const int i = lstvDestinatari->indexOfTopLevelItem(lstvDestinatari->currentItem());
    if (i < 0 || dialogs::MsgBox(L("1042"), dialogs::YesNo | dialogs::Exclamation, kTitolo) != dialogs::Yes)
        return;
    m_righe.removeAt(i);
    riempiLista();
    for (QLineEdit *b : std::as_const(txtCasellaInserimento))
        b->clear();
    miravexContatti->InsertInTextbox(QString());
    if (!m_righe.isEmpty())
        lstvDestinatari->setCurrentItem(lstvDestinatari->topLevelItem(0));
    lstvDestinatari_Click();
}

void frmAggiungiDestinatariEmail::pctAggiungiDaGruppo_Click() {
    vlt::dialogs::ParentWindowScope scope(this);
    if (cmbGruppiContatti->currentIndex() < 0) {
        dialogs::MsgBox(L("1040"), dialogs::Exclamation, kTitolo);
        cmbGruppiContatti->setFocus();
        return;
    }
    // The language files keep no blank at a text's end.
    QString domanda = L("1038") + QLatin1Char(' ') + L("1039");
    domanda.replace(QLatin1String("[L]"), cmbGruppiContatti->currentText());
    if (dialogs::MsgBox(domanda, dialogs::YesNo | dialogs::Exclamation, kTitolo) != dialogs::Yes)
        return;
    // The rows already chosen stay; members without an address are named.
    const EsitoGruppo esito =
        AggiungiContattiDaGruppo(m_conn, m_righe, cmbGruppiContatti->currentData().toInt());
    riempiLista();
    if (!m_righe.isEmpty())
        lstvDestinatari->setCurrentItem(lstvDestinatari->topLevelItem(0));
    if (!esito.SenzaIndirizzo.isEmpty())
        dialogs::MsgBox(L("1841") + QStringLiteral("\r\n") +
                            esito.SenzaIndirizzo.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") +
                            L("1842"),
                        dialogs::Exclamation, L("0014"));
}

void frmAggiungiDestinatariEmail::miravexContatti_SelectedElement(const QString &primaryKey) {
    if (m_ModalitaModifica.isEmpty())
        return;
    vlt::dialogs::ParentWindowScope scope(this);
    RigaDestinatarioEmail r;
    if (!LeggiRigaDestinatario(m_conn, primaryKey, r)) {
        dialogs::MsgBox(L("0473"), dialogs::Critical, L("0014"));
        return;
    }
    caselleDaRiga(r);
    txtCasellaInserimento.value(Provincia)->setFocus();
}

void frmAggiungiDestinatariEmail::miravexContatti_DeselectElement() {
    if (m_ModalitaModifica.isEmpty())
        return; // the picker speaks only while a row is typed or changed
    for (QLineEdit *b : std::as_const(txtCasellaInserimento))
        b->clear();
    m_idInModifica.clear();
    if (m_areaLista->currentWidget() != fraCercaContatto)
        txtCasellaInserimento.value(Indirizzo)->setFocus();
}

void frmAggiungiDestinatariEmail::miravexContatti_NewElement(const QString &) {
    // The picker puts the typed text back once this handler returns; emptied
    // before it loses the focus, it does not offer the same name again.
    QTimer::singleShot(0, this, [this] {
        miravexContatti->InsertInTextbox(QString());
        m_areaDettaglio->setCurrentWidget(fraNuovoContatto);
        miravexContatti->hide();
        cmbStatoGiuridico->setFocus();
    });
}

void frmAggiungiDestinatariEmail::cmdSalva_Click() {
    vlt::dialogs::ParentWindowScope scope(this);
    auto t = [this](const char *campo) { return m_nuovo.value(QLatin1String(campo))->text(); };
    DatiNuovoContatto d;
    d.StatoGiuridico = cmbStatoGiuridico->currentText();
    d.IDStatoGiuridico =
        cmbStatoGiuridico->currentIndex() >= 0 ? cmbStatoGiuridico->currentData() : QVariant();
    d.RagioneSociale = t("Cognome");
    d.Nome = t("Nome");
    d.Nazione = cmbNazione->currentText();
    d.IDCountry = cmbNazione->currentIndex() >= 0 ? cmbNazione->currentData() : QVariant();
    d.Indirizzo = t("Indirizzo");
    d.Comune = t("Comune");
    d.CAP = t("CAP");
    d.Provincia = t("Provincia");
    d.Frazione = t("Frazione");
    d.Telefono = t("Telefono");
    d.Fax = t("Fax");
    d.Email = t("Email");
    d.PEC = t("PEC");
    d.CodFiscale = t("CodFiscale");
    d.PartitaIVA = t("PartitaIVA");
    d.Note = txtNote->toPlainText();
    if (!ControllaDatiNuovoContatto(m_conn, d))
        return;
    // A failed insert was reported; what was typed stays to be saved again.
    if (SalvaNuovoContatto(m_conn, d).isEmpty())
        return;
    cmdAnnulla_Click();
}

void frmAggiungiDestinatariEmail::cmdAnnulla_Click() {
    cmbStatoGiuridico->setCurrentIndex(cmbStatoGiuridico->count() > 2 ? 2 : -1);
    for (QLineEdit *b : std::as_const(m_nuovo))
        b->clear();
    txtNote->clear();
    m_areaDettaglio->setCurrentWidget(fraDestinatario);
    if (!m_ModalitaModifica.isEmpty()) {
        miravexContatti->show();
        miravexContatti->setFocus();
    }
}

void frmAggiungiDestinatariEmail::cmdCercaClientePerFiltro_Click() {
    m_areaLista->setCurrentWidget(fraCercaContatto);
    vlt::form::paintField(txtTestoDaCercare, vlt::form::FieldState::Editable);
    txtTestoDaCercare->setFocus();
}

void frmAggiungiDestinatariEmail::CercaCliente(const QString &testo, bool avvisaSeVuoto) {
    vlt::dialogs::ParentWindowScope scope(this);
    const vlt::db::SqlCondition q = SelectCercaContattiEmail(testo);
    m_risultati->setQuery(q.sql, q.values);
    m_risultati->setSort(1, Qt::AscendingOrder);
    lstvRisultati->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    lstvRisultati->setColumnHidden(0, true);
    lstvRisultati->setColumnWidth(1, 230);
    if (m_risultati->rowCount() == 0) {
        if (avvisaSeVuoto)
            dialogs::MsgBox(L("0497"), dialogs::Exclamation, kTitolo);
        return;
    }
    lstvRisultati->selectRow(0);
}

void frmAggiungiDestinatariEmail::cmdCerca_Click() {
    vlt::dialogs::ParentWindowScope scope(this);
    if (txtTestoDaCercare->text().trimmed().isEmpty()) {
        dialogs::MsgBox(L("1071"), dialogs::Exclamation, kTitolo);
        txtTestoDaCercare->setFocus();
        return;
    }
    CercaCliente(txtTestoDaCercare->text(), true);
    lstvRisultati->setFocus();
}

void frmAggiungiDestinatariEmail::cmdSeleziona_Click() {
    if (m_risultati->rowCount() == 0)
        return;
    const QModelIndex cur = lstvRisultati->currentIndex();
    const int r = cur.isValid() ? cur.row() : 0;
    auto v = [&](int c) {
        const QVariant x = m_risultati->value(r, c);
        return x.isNull() ? QString() : x.toString();
    };
    // Columns: IDContatto, Cliente, Email, PEC, Indirizzo, Comune, Frazione, CAP, Provincia, Nazione.
    const RigaDestinatarioEmail riga{v(0), v(1).trimmed(), v(2), v(3), v(4), v(5), v(7), v(8), v(6), v(9)};
    caselleDaRiga(riga);
    miravexContatti->InsertInTextbox(riga.Nome);
    chiudiRicerca();
}

void frmAggiungiDestinatariEmail::chiudiRicerca() {
    txtTestoDaCercare->clear();
    m_risultati->setQuery(QStringLiteral("SELECT IDContatto FROM Contatti WHERE 1 = 0"));
    m_areaLista->setCurrentWidget(lstvDestinatari);
}

void frmAggiungiDestinatariEmail::cmdOK_Click() {
    vlt::dialogs::ParentWindowScope scope(this);
    if (!m_ModalitaModifica.isEmpty() &&
        dialogs::MsgBox(L("1043"), dialogs::YesNo | dialogs::Exclamation, L("0014")) == dialogs::Yes) {
        pctSalvaModifica_Click();
        if (!m_ModalitaModifica.isEmpty())
            return; // the row could not be stored: the user corrects it
    }
    m_risultato = IndirizziDaRighe(m_righe);
    accept();
}
