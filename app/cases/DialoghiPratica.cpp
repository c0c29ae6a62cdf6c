#include "app/cases/DialoghiPratica.h"

#include "app/common/DatePopup.h"
#include "app/common/FinestraModale.h"
#include "app/common/FormLayer.h"
#include "app/common/InvioComeTab.h"
#include "controls/list-view/ListRowsModel.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/cases/Pratiche.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dates/DateReading.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace vlt;

bool MostraDialogoPratica(QDialog &d) {
    return MostraFinestraModale(d) == QDialog::Accepted;
}

namespace {
QTreeWidget *elenco(QWidget *padre, const QString &nome, const QStringList &intestazioni) {
    auto *t = new QTreeWidget(padre);
    t->setObjectName(nome);
    t->setRootIsDecorated(false);
    t->setHeaderLabels(intestazioni);
    t->setMinimumSize(420, 220);
    return t;
}

QTreeWidgetItem *riga(QTreeWidget *t, const QString &chiave, const QStringList &testi) {
    auto *it = new QTreeWidgetItem(t, testi);
    it->setData(0, Qt::UserRole, chiave);
    return it;
}

void piede(QDialog *d, QVBoxLayout *l, QPushButton *seleziona) {
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(seleziona);
    l->addLayout(b);
    d->setWindowTitle(kTitoloProgramma);
}
} // namespace

// --- sector picker ---

frmSelezionaSettorePratica::frmSelezionaSettorePratica(db::Connection &conn, int IDUtente,
                                                       const QString &IDSettoreAttuale, QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmSelezionaSettorePratica"));
    auto *l = new QVBoxLayout(this);
    lblStatoTrattativa = new QLabel(LeggiStringaLingua("SS01"), this);
    l->addWidget(lblStatoTrattativa);
    sorvaneSettori = elenco(this, QStringLiteral("sorvaneSettori"),
                            {LeggiStringaLingua("0362"), LeggiStringaLingua("0630")});
    l->addWidget(sorvaneSettori, 1);
    cmdSeleziona = new QPushButton(LeggiStringaLingua("1838"), this);
    cmdSeleziona->setDefault(true);
    piede(this, l, cmdSeleziona);
    const db::SqlCondition s = SelectSettoriPratica(IDUtente);
    db::Recordset rs = conn.query(s.sql, s.values);
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
        riga(sorvaneSettori, rs.value(0).toString(), {rs.value(1).toString(), rs.value(2).toString()});
    riga(sorvaneSettori, QString(), {QLatin1Char(' ') + LeggiStringaLingua("0690")});
    for (int i = 0; i < sorvaneSettori->topLevelItemCount(); ++i)
        if (sorvaneSettori->topLevelItem(i)->data(0, Qt::UserRole).toString() == IDSettoreAttuale.trimmed())
            sorvaneSettori->setCurrentItem(sorvaneSettori->topLevelItem(i));
    sorvaneSettori->resizeColumnToContents(0);
    connect(cmdSeleziona, &QPushButton::clicked, this, &frmSelezionaSettorePratica::cmdSeleziona_Click);
    connect(sorvaneSettori, &QTreeWidget::itemDoubleClicked, this,
            &frmSelezionaSettorePratica::cmdSeleziona_Click);
}

void frmSelezionaSettorePratica::cmdSeleziona_Click() {
    QTreeWidgetItem *it = sorvaneSettori->currentItem();
    m_scelto = it != nullptr;
    if (it) {
        m_chiave = it->data(0, Qt::UserRole).toString();
        m_nome = m_chiave.isEmpty() ? QString() : it->text(0);
    }
    m_scelto ? accept() : reject();
}

bool frmSelezionaSettorePratica::Scelta(QString *chiave, QString *nome) const {
    *chiave = m_chiave;
    *nome = m_nome;
    return m_scelto;
}

// --- user picker ---

frmSelezionaUtentePratica::frmSelezionaUtentePratica(db::Connection &conn, const QString &IDUtenteAttuale,
                                                     QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmSelezionaUtentePratica"));
    auto *l = new QVBoxLayout(this);
    lblStatoTrattativa = new QLabel(LeggiStringaLingua("0039"), this);
    l->addWidget(lblStatoTrattativa);
    lstvUtenti = elenco(this, QStringLiteral("lstvUtenti"),
                        {QStringLiteral("Nome"), QStringLiteral("Cognome"), QStringLiteral("UserID")});
    l->addWidget(lstvUtenti, 1);
    cmdSeleziona = new QPushButton(LeggiStringaLingua("1838"), this);
    cmdSeleziona->setDefault(true);
    piede(this, l, cmdSeleziona);
    db::Recordset rs =
        conn.query(QStringLiteral("SELECT IDUtente, Nome, Cognome, UserID FROM Utenti ORDER BY IDUtente"));
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext()) {
        QTreeWidgetItem *it = riga(lstvUtenti, rs.value(0).toString(),
                                   {rs.value(1).toString(), rs.value(2).toString(), rs.value(3).toString()});
        if (!lstvUtenti->currentItem() && rs.value(0).toString() == IDUtenteAttuale.trimmed())
            lstvUtenti->setCurrentItem(it);
    }
    connect(cmdSeleziona, &QPushButton::clicked, this, &frmSelezionaUtentePratica::cmdSeleziona_Click);
    connect(lstvUtenti, &QTreeWidget::itemDoubleClicked, this,
            &frmSelezionaUtentePratica::cmdSeleziona_Click);
}

void frmSelezionaUtentePratica::cmdSeleziona_Click() {
    QTreeWidgetItem *it = lstvUtenti->currentItem();
    m_scelto = it != nullptr;
    if (it) {
        m_chiave = it->data(0, Qt::UserRole).toString();
        m_nome = it->text(2);
    }
    m_scelto ? accept() : reject();
}

bool frmSelezionaUtentePratica::Scelta(QString *chiave, QString *nome) const {
    *chiave = m_chiave;
    *nome = m_nome;
    return m_scelto;
}

// --- case search ---

frmCercaPratica::frmCercaPratica(db::Connection &conn, QWidget *parent) : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("frmCercaPratica"));
    setWindowTitle(kTitoloProgramma + QStringLiteral(" - ") + LeggiStringaLingua("RK04"));
    setMinimumSize(662, 321);
    auto *l = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    txtNumero = new QLineEdit(this);
    txtNumero->setObjectName(QStringLiteral("txtNumero"));
    txtTesto = new QLineEdit(this);
    txtTesto->setObjectName(QStringLiteral("txtTesto"));
    g->addWidget(new QLabel(LeggiStringaLingua("FR31"), this), 0, 0);
    g->addWidget(txtNumero, 0, 1);
    g->addWidget(new QLabel(LeggiStringaLingua("1523"), this), 0, 2);
    g->addWidget(txtTesto, 0, 3);
    auto *opzioni = new QHBoxLayout;
    const char *chiavi[3] = {"FR28", "FR27", "FR26"};
    for (int i = 0; i < 3; ++i) {
        opt[i] = new QRadioButton(LeggiStringaLingua(QString::fromLatin1(chiavi[i])), this);
        opt[i]->setObjectName(QStringLiteral("opt%1").arg(i));
        opzioni->addWidget(opt[i]);
    }
    opt[1]->setChecked(true);
    cmdCerca = new QPushButton(LeggiStringaLingua("FR35"), this);
    cmdCerca->setObjectName(QStringLiteral("cmdCerca"));
    opzioni->addStretch();
    opzioni->addWidget(cmdCerca);
    g->addLayout(opzioni, 1, 0, 1, 4);
    g->setColumnStretch(3, 1);
    l->addLayout(g);
    lstvRisultati = new sorvane::Sorvane8_ML(this);
    lstvRisultati->setObjectName(QStringLiteral("lstvRisultati"));
    l->addWidget(lstvRisultati, 1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    cmdSeleziona = new QPushButton(LeggiStringaLingua("1838"), this);
    cmdSeleziona->setObjectName(QStringLiteral("cmdSeleziona"));
    cmdAnnulla = new QPushButton(LeggiStringaLingua("0472"), this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    b->addWidget(cmdSeleziona);
    b->addWidget(cmdAnnulla);
    l->addLayout(b);
    connect(cmdCerca, &QPushButton::clicked, this, &frmCercaPratica::CercaPratica);
    connect(txtNumero, &QLineEdit::returnPressed, this, &frmCercaPratica::CercaPratica);
    connect(txtTesto, &QLineEdit::returnPressed, this, &frmCercaPratica::CercaPratica);
    connect(txtTesto, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t.size() > 1)
            txtNumero->clear();
    });
    connect(cmdSeleziona, &QPushButton::clicked, this, &frmCercaPratica::cmdSeleziona_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstvRisultati, &sorvane::Sorvane8_ML::DoubleClickListItem, this,
            &frmCercaPratica::cmdSeleziona_Click);
    txtTesto->setFocus();
}

void frmCercaPratica::CercaPratica() {
    dialogs::ParentWindowScope scope(this);
    FiltroPratiche f;
    f.Numero = txtNumero->text();
    f.Testo = txtTesto->text();
    f.ApertaChiusa = opt[1]->isChecked() ? 1 : opt[2]->isChecked() ? 2 : 0;
    db::SqlCondition k;
    QString rifiuto;
    if (!txtNumero->text().isEmpty() && txtNumero->text().trimmed().isEmpty())
        rifiuto = QStringLiteral("0524");
    if (!rifiuto.isEmpty() || !CondizioneFiltroPratiche(f, &k, &rifiuto)) {
        dialogs::MsgBox(LeggiStringaLingua(rifiuto), dialogs::Exclamation, LeggiStringaLingua("0014"));
        txtNumero->setFocus();
        return;
    }
    // Only among the cases the user may see: the search reads their history too.
    const db::SqlCondition s =
        SelectCercaPratica(CondizioneBarraPratiche(m_conn, Stato().IDUtenteCorrente), k);
    lstvRisultati->CambiaLingua(CartellaProgramma());
    if (!lstvRisultati->setRst(m_conn, s.sql, s.values))
        return;
    lstvRisultati->rst()->setSort(1, Qt::DescendingOrder);
    lstvRisultati->Init_class(kTitoloProgramma);
    const struct {
        const char *chiave;
        int larghezza;
    } colonne[] = {{"0629", 1200}, {"0630", 4200}, {"0631", 1500}, {"1913", 800}, {"1876", 1500}};
    for (int c = 1; c <= 5; ++c)
        if (sorvane::clsColonna *col = lstvRisultati->Columns(c)) {
            col->Intestazione = LeggiStringaLingua(QString::fromLatin1(colonne[c - 1].chiave));
            col->Larghezza = colonne[c - 1].larghezza;
        }
    lstvRisultati->PopulateList();
    if (lstvRisultati->RecordCount() == 0)
        dialogs::MsgBox(LeggiStringaLingua("0526"), dialogs::Exclamation, kTitoloProgramma);
}

void frmCercaPratica::cmdSeleziona_Click() {
    if (!lstvRisultati->rst() || lstvRisultati->RecordCount() == 0)
        return;
    QTableView *v = lstvRisultati->ListView();
    if (!v || !v->model() || v->model()->rowCount() == 0)
        return;
    QModelIndex i = v->currentIndex();
    if (!i.isValid())
        i = v->model()->index(0, 0);
    m_id = i.siblingAtColumn(0).data(sorvane::TagRole).toInt();
    m_titolo = i.siblingAtColumn(1).data().toString();
    accept();
}

// --- new case ---

frmNuovaPratica::frmNuovaPratica(db::Connection &conn, const QString &oggettoProtocollo, QWidget *parent)
    : QDialog(parent), m_conn(conn), m_oggetto(oggettoProtocollo) {
    setObjectName(QStringLiteral("frmNuovaPratica"));
    setWindowTitle(kTitoloProgramma + QStringLiteral(" - ") + LeggiStringaLingua("NP01"));
    auto *l = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    txtIDPratica = new QLineEdit(QString::number(GeneraProgressivoPratica(conn)), this);
    txtIDPratica->setObjectName(QStringLiteral("txtIDPratica"));
    txtIDPratica->setReadOnly(true);
    txtTitolo = new QLineEdit(this);
    txtTitolo->setObjectName(QStringLiteral("txtTitolo"));
    txtTitolo->setMaxLength(100);
    txtDataApertura = new QLineEdit(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")), this);
    txtDataApertura->setObjectName(QStringLiteral("txtDataApertura"));
    txtNote = new QPlainTextEdit(this);
    txtNote->setObjectName(QStringLiteral("txtNote"));
    cmdOggettoInDescrizione = new QPushButton(LeggiStringaLingua("NP02"), this);
    cmdOggettoInDescrizione->setObjectName(QStringLiteral("cmdOggettoInDescrizione"));
    cmdOggettoInDescrizione->setEnabled(!oggettoProtocollo.isEmpty());
    g->addWidget(new QLabel(LeggiStringaLingua("0629"), this), 0, 0);
    g->addWidget(txtIDPratica, 0, 1);
    g->addWidget(new QLabel(LeggiStringaLingua("0631"), this), 0, 2);
    cmdDataAperturaPratica = DatePopup::forBox(txtDataApertura, QStringLiteral("DataAperturaPratica"));
    g->addLayout(vlt::form::cell({{txtDataApertura, 1}, {cmdDataAperturaPratica}}), 0, 3);
    g->addWidget(new QLabel(LeggiStringaLingua("0630"), this), 1, 0);
    g->addWidget(txtTitolo, 1, 1, 1, 3);
    g->addWidget(cmdOggettoInDescrizione, 2, 1, 1, 3, Qt::AlignLeft);
    g->addWidget(new QLabel(LeggiStringaLingua("0283"), this), 3, 0, Qt::AlignTop);
    g->addWidget(txtNote, 3, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    l->addLayout(g, 1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    cmdSalva = new QPushButton(LeggiStringaLingua("CL02"), this);
    cmdSalva->setObjectName(QStringLiteral("cmdSalva"));
    cmdAnnulla = new QPushButton(LeggiStringaLingua("0472"), this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    b->addWidget(cmdSalva);
    b->addWidget(cmdAnnulla);
    l->addLayout(b);
    resize(560, 320);
    connect(cmdSalva, &QPushButton::clicked, this, &frmNuovaPratica::cmdSalva_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdOggettoInDescrizione, &QPushButton::clicked, this,
            &frmNuovaPratica::cmdOggettoInDescrizione_Click);
    (new InvioComeTab(this))->Installa();
    txtTitolo->setFocus();
}

void frmNuovaPratica::cmdOggettoInDescrizione_Click() {
    txtTitolo->setText(m_oggetto.left(100));
}

void frmNuovaPratica::cmdSalva_Click() {
    dialogs::ParentWindowScope scope(this);
    const QDate data = dates::readDate(txtDataApertura->text().trimmed());
    QString rifiuto;
    if (!data.isValid())
        rifiuto = QStringLiteral("0530");
    else if (txtTitolo->text().trimmed().isEmpty())
        rifiuto = QStringLiteral("0532");
    if (!rifiuto.isEmpty()) {
        dialogs::MsgBox(LeggiStringaLingua(rifiuto), dialogs::Exclamation, LeggiStringaLingua("0014"));
        return;
    }
    DatiNuovaPratica d;
    d.Titolo = txtTitolo->text();
    d.DataApertura = QDateTime(data, QTime(0, 0));
    d.Descrizione = AggiungiBloccoStoria(
        QString(), txtNote->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")), QString(),
        DataOraStoriaPratica(QDateTime::currentDateTime()), Stato().UserIDCorrente);
    d.IDUtente = Stato().IDUtenteCorrente;
    const EsitoNumeroPratica e = CreaNuovaPratica(m_conn, d);
    if (!e.ok) {
        // Nothing was stored: the dialog stays with what was typed.
        dialogs::MsgBox(QStringLiteral("SalvaNuovaPratica "), dialogs::Critical, LeggiStringaLingua("0024"),
                        e.errore);
        return;
    }
    m_id = e.IDPratica;
    m_titolo = d.Titolo;
    txtIDPratica->setText(QString::number(m_id));
    accept();
}
