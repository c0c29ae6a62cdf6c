#include "app/register/PannelloFiltro.h"

#include "app/common/ControlRoutines.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

QString chiave(const char *k) { return LeggiStringaLingua(QString::fromLatin1(k)); }

} // namespace

PannelloFiltro::PannelloFiltro(vlt::db::Connection &conn, QWidget *parent) : QGroupBox(parent), m_conn(conn) {
    setObjectName(QStringLiteral("fraFiltro"));
    auto testo = [this](const char *nome) {
        auto *t = new QLineEdit(this);
        t->setObjectName(QString::fromLatin1(nome));
        return t;
    };
    auto etichetta = [this](const char *nome) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    auto combo = [this](const char *nome) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(nome));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumContentsLength(10);
        return c;
    };
    txtIDProtocollo = testo("txtIDProtocollo");
    txtTesto = testo("txtTesto");
    txtDataProtDa = testo("txtDataProtDa");
    txtDataProtA = testo("txtDataProtA");
    txtDataDocDa = testo("txtDataDocDa");
    txtDataDocA = testo("txtDataDocA");
    txtIDContatto = testo("txtIDContatto");
    txtIDContatto->hide();
    cmbFiltroTipoCorrispondenza = combo("cmbFiltroTipoCorrispondenza");
    cmbFiltroTipoDocumento = combo("cmbFiltroTipoDocumento");
    cmbFiltroSettore = combo("cmbFiltroSettore");
    cmbFiltroPratica = combo("cmbFiltroPratica");
    lblNumProtocollo = etichetta("lblNumProtocollo");
    lblDataProtocolloDa = etichetta("lblDataProtocolloDa");
    lblDataProtocolloA = etichetta("lblDataProtocolloA");
    lblTesto = etichetta("lblTesto");
    lblDataDocDa = etichetta("lblDataDocDa");
    lblDataDocA = etichetta("lblDataDocA");
    lblTipoCorrispondenza = etichetta("lblTipoCorrispondenza");
    lblTipoDoc = etichetta("lblTipoDoc");
    lblAziendaSettore = etichetta("lblAziendaSettore");
    lblFiltroPratica = etichetta("lblFiltroPratica");
    lblContattoFiltro = etichetta("lblContattoFiltro");
    for (int i = 0; i < 3; ++i) {
        optEntrataUscitaFiltro[i] = new QRadioButton(this);
        optEntrataUscitaFiltro[i]->setObjectName(QStringLiteral("optEntrataUscitaFiltro%1").arg(i));
    }
    optEntrataUscitaFiltro[0]->setChecked(true);
    cmdFiltraProtocollo = new QPushButton(this);
    cmdFiltraProtocollo->setObjectName(QStringLiteral("cmdFiltraProtocollo"));
    cmdFiltraProtocollo->setDefault(false);
    cmdResettaFiltro = new QPushButton(QStringLiteral("×"), this);
    cmdResettaFiltro->setObjectName(QStringLiteral("cmdResettaFiltro"));
    miravexContattiFiltro = new vlt::miravex::Miravex8_ML(this);
    miravexContattiFiltro->setObjectName(QStringLiteral("miravexContattiFiltro"));
    miravexContattiFiltro->setConnection(m_conn);
    miravexContattiFiltro->Init_class(QStringLiteral("IDContatto, Contatto, Comune"), QStringLiteral("NomeCognomeContatti"),
                                      QStringLiteral("Contatto"));

    auto *g = new QGridLayout(this);
    int r = 0;
    g->addWidget(lblNumProtocollo, r, 0);
    g->addWidget(txtIDProtocollo, r, 1);
    g->addWidget(lblTesto, r, 2);
    g->addWidget(txtTesto, r, 3, 1, 3);
    g->addWidget(lblContattoFiltro, r, 6);
    g->addWidget(miravexContattiFiltro, r, 7, 1, 2);
    ++r;
    g->addWidget(lblDataProtocolloDa, r, 0);
    g->addWidget(txtDataProtDa, r, 1);
    g->addWidget(lblDataProtocolloA, r, 2);
    g->addWidget(txtDataProtA, r, 3);
    g->addWidget(lblTipoCorrispondenza, r, 4);
    g->addWidget(cmbFiltroTipoCorrispondenza, r, 5);
    g->addWidget(lblAziendaSettore, r, 6);
    g->addWidget(cmbFiltroSettore, r, 7, 1, 2);
    ++r;
    g->addWidget(lblDataDocDa, r, 0);
    g->addWidget(txtDataDocDa, r, 1);
    g->addWidget(lblDataDocA, r, 2);
    g->addWidget(txtDataDocA, r, 3);
    g->addWidget(lblTipoDoc, r, 4);
    g->addWidget(cmbFiltroTipoDocumento, r, 5);
    g->addWidget(lblFiltroPratica, r, 6);
    g->addWidget(cmbFiltroPratica, r, 7, 1, 2);
    ++r;
    auto *versi = new QHBoxLayout;
    for (auto *o : optEntrataUscitaFiltro)
        versi->addWidget(o);
    versi->addStretch();
    g->addLayout(versi, r, 0, 1, 6);
    g->addWidget(cmdResettaFiltro, r, 7, Qt::AlignRight);
    g->addWidget(cmdFiltraProtocollo, r, 8);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);
    g->setColumnStretch(7, 1);

    // Runs at once: the combo boxes, the direction, the contact; the text
    // and three date boxes on leaving them; the number box on Enter.
    for (QComboBox *c : {cmbFiltroTipoCorrispondenza, cmbFiltroTipoDocumento, cmbFiltroSettore, cmbFiltroPratica}) {
        connect(c, &QComboBox::currentTextChanged, this, &PannelloFiltro::esegui);
        c->lineEdit()->installEventFilter(this);
    }
    for (auto *o : optEntrataUscitaFiltro)
        connect(o, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                esegui();
        });
    for (QLineEdit *t : {txtTesto, txtDataProtDa, txtDataDocDa, txtDataDocA})
        connect(t, &QLineEdit::editingFinished, this, [this, t] {
            if (t->isModified()) {
                t->setModified(false);
                esegui();
            }
        });
    txtIDProtocollo->installEventFilter(this);
    connect(cmdFiltraProtocollo, &QPushButton::clicked, this, &PannelloFiltro::Esegui);
    connect(cmdResettaFiltro, &QPushButton::clicked, this, &PannelloFiltro::Resetta);
    connect(miravexContattiFiltro, &vlt::miravex::Miravex8_ML::SelectedElement, this, [this](const QString &id) {
        txtIDContatto->setText(id);
        esegui();
    });
    connect(miravexContattiFiltro, &vlt::miravex::Miravex8_ML::DeselectElement, this, [this] {
        txtIDContatto->clear();
        esegui();
    });
}

void PannelloFiltro::esegui() {
    if (!m_sospeso)
        emit Esegui();
}

bool PannelloFiltro::eventFilter(QObject *o, QEvent *e) {
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (o == txtIDProtocollo && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            emit NumeroInvio();
            return true;
        }
        // Type-ahead restricted to the list, as the combo boxes complete.
        for (QComboBox *c : {cmbFiltroTipoCorrispondenza, cmbFiltroTipoDocumento, cmbFiltroSettore, cmbFiltroPratica}) {
            if (o != c->lineEdit())
                continue;
            const QString t = k->text();
            int codice = k->key() == Qt::Key_Backspace ? 8 : (t.size() == 1 ? t.at(0).unicode() : 0);
            if (codice == 0)
                return false;
            return AutoFind(c, codice, true) == 0;
        }
    }
    return QGroupBox::eventFilter(o, e);
}

void PannelloFiltro::CambiaLingua() {
    setTitle(chiave("FP08") + QLatin1Char(':'));
    lblContattoFiltro->setText(chiave("1877") + QLatin1Char(':'));
    lblFiltroPratica->setText(chiave("0364") + QLatin1Char(':'));
    lblAziendaSettore->setText(chiave("0633") + QLatin1Char(':'));
    lblNumProtocollo->setText(chiave("1520") + QLatin1Char(':'));
    lblDataProtocolloDa->setText(chiave("FP17"));
    lblDataProtocolloA->setText(chiave("1527"));
    lblTesto->setText(chiave("1523"));
    lblDataDocDa->setText(chiave("1526"));
    lblDataDocA->setText(chiave("1527"));
    lblTipoCorrispondenza->setText(chiave("FP16"));
    lblTipoDoc->setText(chiave("1529"));
    optEntrataUscitaFiltro[0]->setText(chiave("FP14"));
    optEntrataUscitaFiltro[1]->setText(chiave("1335"));
    optEntrataUscitaFiltro[2]->setText(chiave("1336"));
    cmdFiltraProtocollo->setText(chiave("0652"));
    cmdResettaFiltro->setToolTip(chiave("FP11"));
    miravexContattiFiltro->CambiaLingua(CartellaProgramma());
}

void PannelloFiltro::CaricaComboFiltro(int idUtente) {
    const bool sospeso = m_sospeso;
    m_sospeso = true;
    auto riempi = [this](QComboBox *c, const QString &sql, const QVariantList &v) {
        c->clear();
        vlt::db::Recordset rs = m_conn.query(sql, v);
        if (rs.isOpen())
            FillComboWhitRecordset(c, rs, QString(), 0);
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    };
    riempi(cmbFiltroTipoCorrispondenza,
           QStringLiteral("SELECT IDTipoCorrispondenza, Descrizione FROM TipiCorrispondenza ORDER BY Descrizione"), {});
    riempi(cmbFiltroTipoDocumento, QStringLiteral("SELECT IDTipoDocumento, Descrizione FROM TipiDocumento ORDER BY Descrizione"),
           {});
    riempi(cmbFiltroSettore,
           QStringLiteral("SELECT Settori.IDSettore, Settori.Settore FROM Settori WHERE Settori.GestitoDaTuttiGliUtenti <> 0 "
                          "OR Settori.IDSettore IN (SELECT IDSettore FROM DettaglioSettoriUtenti WHERE IDUtente = ?) "
                          "ORDER BY Settori.IDSettore"),
           {idUtente});
    riempi(cmbFiltroPratica,
           QStringLiteral("SELECT MIN(IDPratica), Titolo FROM Pratiche GROUP BY Titolo ORDER BY Titolo"), {});
    // The sector filter shows with more than one sector, the case filter
    // with at least one case file.
    const bool settori = cmbFiltroSettore->count() > 1, pratiche = cmbFiltroPratica->count() > 0;
    cmbFiltroSettore->setVisible(settori);
    lblAziendaSettore->setVisible(settori);
    cmbFiltroPratica->setVisible(pratiche);
    lblFiltroPratica->setVisible(pratiche);
    m_sospeso = sospeso;
}

void PannelloFiltro::PulisciFiltro() {
    const bool sospeso = m_sospeso;
    m_sospeso = true;
    miravexContattiFiltro->InsertInTextbox(QString());
    for (QLineEdit *t : {txtIDContatto, txtIDProtocollo, txtDataDocA, txtDataDocDa, txtDataProtA, txtDataProtDa, txtTesto})
        t->clear();
    for (QComboBox *c : {cmbFiltroTipoCorrispondenza, cmbFiltroTipoDocumento, cmbFiltroPratica, cmbFiltroSettore}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    optEntrataUscitaFiltro[0]->setChecked(true);
    m_titolo.reset();
    m_classe.reset();
    m_sottoClasse.reset();
    m_sospeso = sospeso;
}

void PannelloFiltro::ImpostaDatePredefinite(bool ultimoMese) {
    QDate da, a;
    IntervalloPredefinito(QDate::currentDate(), ultimoMese, &da, &a);
    txtDataProtDa->setText(TestoDataBreve(da));
    txtDataProtA->setText(TestoDataBreve(a));
}

bool PannelloFiltro::LeggiFiltro(FiltroProtocolli *f) {
    FiltroProtocolli n;
    const EsitoVerificaFiltro e = VerificaFiltro(
        {txtIDProtocollo->text(), txtDataProtDa->text(), txtDataProtA->text(), txtDataDocDa->text(), txtDataDocA->text()}, &n);
    if (!e.chiaveMessaggio.isEmpty()) {
        vlt::dialogs::MsgBox(LeggiStringaLingua(e.chiaveMessaggio), vlt::dialogs::Exclamation | vlt::dialogs::OKOnly,
                             LeggiStringaLingua(QStringLiteral("0014")));
        if (auto *w = findChild<QLineEdit *>(e.casella))
            w->setFocus();
        return false;
    }
    n.Testo = txtTesto->text();
    n.TipoCorrispondenza = cmbFiltroTipoCorrispondenza->currentText();
    n.TipoDocumento = cmbFiltroTipoDocumento->currentText();
    n.Settore = cmbFiltroSettore->currentText();
    n.Pratica = cmbFiltroPratica->currentText();
    n.EntrataUscita = optEntrataUscitaFiltro[1]->isChecked() ? 1 : optEntrataUscitaFiltro[2]->isChecked() ? 2 : 0;
    n.IDContatto = txtIDContatto->text().trimmed();
    n.IDTitolo = m_titolo;
    n.IDClasse = m_classe;
    n.IDSottoClasse = m_sottoClasse;
    *f = n;
    return true;
}

void PannelloFiltro::ImpostaContatto(const QString &idContatto, const QString &nome) {
    miravexContattiFiltro->InsertInTextbox(nome);
    txtIDContatto->setText(idContatto);
}

void PannelloFiltro::ImpostaClassificazione(std::optional<int> titolo, std::optional<int> classe,
                                            std::optional<int> sottoClasse) {
    m_titolo = titolo;
    m_classe = classe;
    m_sottoClasse = sottoClasse;
    esegui();
}
