#include "app/mail/frmAggiungiDestinatariEmail.h"

#include "app/common/FinestraModale.h"
#include "app/common/FinestreCondivise.h"
#include "app/common/FormLayer.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace dialogs = vlt::dialogs;

namespace {
QString L(const char *k) {
    return LeggiStringaLingua(QLatin1String(k));
}
// The boxes in list-column order, with their caption keys.
const QList<QPair<int, const char *>> &colonne() {
    static const QList<QPair<int, const char *>> c{{13, "0332"}, {0, "0345"}, {1, "FA34"},
                                                   {14, "0333"}, {5, "0335"}, {4, "0337"},
                                                   {9, "0339"},  {7, "0341"}, {6, "0343"}};
    return c;
}
} // namespace

frmAggiungiDestinatariEmail::frmAggiungiDestinatariEmail(vlt::db::Connection &conn, QWidget *parent)
    : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("frmAggiungiDestinatariEmail"));
    setModal(true);
    auto *g = new QGridLayout(this);
    int r = 0;
    for (const auto &[numero, chiave] : colonne()) {
        auto *etichetta = new QLabel(L(chiave), this);
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtCasellaInserimento_%1").arg(numero));
        txtCasellaInserimento.insert(numero, box);
        g->addWidget(etichetta, r / 3, (r % 3) * 2);
        g->addWidget(box, r / 3, (r % 3) * 2 + 1);
        ++r;
    }
    const int righeBox = (r + 2) / 3;
    auto bottone = [this](const char *name) {
        auto *b = vlt::form::makeBound<QPushButton>(this, QLatin1String(name), {});
        b->setAutoDefault(false);
        return b;
    };
    pctNuovo = bottone("pctNuovo");
    pctModifica = bottone("pctModifica");
    pctSalvaModifica = bottone("pctSalvaModifica");
    pctEliminaDestinatario = bottone("pctEliminaDestinatario");
    cmdCercaContatto = bottone("cmdCercaClientePerFiltro");
    cmdNuovoContatto = bottone("cmdNuovoContatto");
    cmdOK = bottone("cmdOK");
    auto *comandi = new QHBoxLayout;
    for (QPushButton *b : {pctNuovo, pctModifica, pctSalvaModifica, pctEliminaDestinatario, cmdCercaContatto,
                           cmdNuovoContatto})
        comandi->addWidget(b);
    comandi->addStretch();
    g->addLayout(comandi, righeBox, 0, 1, 6);
    lstvDestinatari = new QTreeWidget(this);
    lstvDestinatari->setObjectName(QStringLiteral("lstvDestinatari"));
    lstvDestinatari->setRootIsDecorated(false);
    lstvDestinatari->setColumnCount(9);
    g->addWidget(lstvDestinatari, righeBox + 1, 0, 1, 6);
    auto *fondo = new QHBoxLayout;
    fondo->addStretch();
    fondo->addWidget(cmdOK);
    g->addLayout(fondo, righeBox + 2, 0, 1, 6);
    resize(900, 560);

    ImpostaCaption();
    BloccaCaselleDestinatario(true);
    fineModifica();
    lstvDestinatari_Click();

    connect(pctNuovo, &QPushButton::clicked, this, &frmAggiungiDestinatariEmail::pctNuovo_Click);
    connect(pctModifica, &QPushButton::clicked, this, &frmAggiungiDestinatariEmail::pctModifica_Click);
    connect(pctSalvaModifica, &QPushButton::clicked, this,
            &frmAggiungiDestinatariEmail::pctSalvaModifica_Click);
    connect(pctEliminaDestinatario, &QPushButton::clicked, this,
            &frmAggiungiDestinatariEmail::pctEliminaDestinatario_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmAggiungiDestinatariEmail::cmdOK_Click);
    connect(lstvDestinatari, &QTreeWidget::itemSelectionChanged, this,
            &frmAggiungiDestinatariEmail::lstvDestinatari_Click);
    connect(cmdCercaContatto, &QPushButton::clicked, this, [this] {
        m_chiamante = QStringLiteral("GestioneProtocollo");
        ApriCercaContatto(m_conn, this, this, MostraFinestraModale);
    });
    connect(cmdNuovoContatto, &QPushButton::clicked, this, [this] {
        m_chiamante = QStringLiteral("Protocollo");
        ApriNuovoContatto(m_conn, this, this, MostraFinestraModale);
    });
}

void frmAggiungiDestinatariEmail::ImpostaCaption() {
    setWindowTitle(L("IE15"));
    pctNuovo->setText(L("IE16"));
    pctModifica->setText(L("IE17"));
    pctSalvaModifica->setText(L("IE18"));
    pctEliminaDestinatario->setText(L("IE19"));
    cmdCercaContatto->setText(L("IE20"));
    cmdNuovoContatto->setText(L("IE21"));
    cmdOK->setText(QStringLiteral("OK"));
    QStringList titoli;
    for (const auto &c : colonne())
        titoli << L(c.second);
    lstvDestinatari->setHeaderLabels(titoli);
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
    if (riga && m_ModalitaModifica.isEmpty())
        caselleDaRiga(m_righe.at(i));
    pctModifica->setEnabled(riga && m_ModalitaModifica.isEmpty());
    pctEliminaDestinatario->setEnabled(riga && m_ModalitaModifica.isEmpty());
}

void frmAggiungiDestinatariEmail::pctNuovo_Click() {
    for (QLineEdit *b : std::as_const(txtCasellaInserimento))
        b->clear();
    m_idInModifica.clear();
    m_ModalitaModifica = QStringLiteral("Nuovo");
    BloccaCaselleDestinatario(false);
    fineModifica();
    txtCasellaInserimento.value(Nome)->setFocus();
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
    cmdCercaContatto->setEnabled(edit);
    cmdNuovoContatto->setEnabled(edit);
    lstvDestinatari->setEnabled(!edit);
    lstvDestinatari_Click();
}

void frmAggiungiDestinatariEmail::pctSalvaModifica_Click() {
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
        dialogs::MsgBox(L("1035"), dialogs::Exclamation, QStringLiteral("Veltrona"));
        return;
    }
    if (esito == EsitoRiga::NomeVuoto) {
        txtCasellaInserimento.value(Nome)->setFocus();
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
    const int i = lstvDestinatari->indexOfTopLevelItem(lstvDestinatari->currentItem());
    if (i < 0 || dialogs::MsgBox(L("1042"), dialogs::YesNo | dialogs::Exclamation,
                                 QStringLiteral("Veltrona")) != dialogs::Yes)
        return;
    m_righe.removeAt(i);
    riempiLista();
    for (QLineEdit *b : std::as_const(txtCasellaInserimento))
        b->clear();
    if (!m_righe.isEmpty())
        lstvDestinatari->setCurrentItem(lstvDestinatari->topLevelItem(0));
    lstvDestinatari_Click();
}

void frmAggiungiDestinatariEmail::RiceviContatto(const ContattoConsegnato &contatto) {
    RigaDestinatarioEmail r;
    if (!LeggiRigaDestinatario(m_conn, contatto.IDContatto, r)) {
        dialogs::MsgBox(L("1423"), dialogs::Critical, L("0014"));
        return;
    }
    caselleDaRiga(r);
}

void frmAggiungiDestinatariEmail::cmdOK_Click() {
    if (!m_ModalitaModifica.isEmpty() &&
        dialogs::MsgBox(L("1043"), dialogs::YesNo | dialogs::Exclamation, L("0014")) == dialogs::Yes) {
        pctSalvaModifica_Click();
        if (!m_ModalitaModifica.isEmpty())
            return; // the row could not be stored: the user corrects it
    }
    m_risultato = IndirizziDaRighe(m_righe);
    accept();
}
