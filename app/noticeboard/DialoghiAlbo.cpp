#include "app/noticeboard/DialoghiAlbo.h"

#include "app/common/FinestraModale.h"
#include "core/files/ShellOpen.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

using namespace vlt;

namespace {
const QString kCR = QStringLiteral("\n");

QString L(const char *chiave) {
    return LeggiStringaLingua(QString::fromLatin1(chiave));
}

QLabel *etichetta(const QString &testo, QWidget *parent) {
    auto *l = new QLabel(testo, parent);
    l->setWordWrap(true);
    return l;
}
} // namespace

// --- shared ---

DialogoAlbo::DialogoAlbo(db::Connection &conn, const ContestoAlbo &contesto, QWidget *parent)
    : QDialog(parent), m_conn(conn), m_c(contesto), m_servizio(m_rete, contesto.imp.AttesaMassimaMs) {
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    lblTitolo = new QLabel(this);
    lblTitolo->setObjectName(QStringLiteral("lblTitolo"));
    QFont f = lblTitolo->font();
    f.setBold(true);
    lblTitolo->setFont(f);
    lblMessaggio = new QLabel(this);
    lblMessaggio->setObjectName(QStringLiteral("lblMessaggio"));
    cmdEsci = new QPushButton(L("1833"), this);
    cmdEsci->setObjectName(QStringLiteral("cmdEsci"));
    connect(cmdEsci, &QPushButton::clicked, this, &DialogoAlbo::cmdEsci_Click);
    connect(&m_servizio, &ServizioAlbo::SecondoDiAttesa, this, [this](int secondi) {
        lblMessaggio->setText(m_testoAttesa + QString(secondi % 4, QLatin1Char('.')));
    });
}

void DialogoAlbo::reject() {
    // The window's close and Escape go the exit button's way, when it may be used.
    if (m_chiuso)
        QDialog::reject();
    else if (cmdEsci->isEnabled())
        cmdEsci_Click();
}

void DialogoAlbo::cmdEsci_Click() {
    if (m_servizio.InAttesa()) {
        m_chiusura = true;
        m_servizio.Annulla();
        return;
    }
    uscita();
    chiudi();
}

void DialogoAlbo::chiudi(PassoAlbo prossimo) {
    if (m_chiuso)
        return;
    m_chiuso = true;
    m_chiusura = true;
    m_servizio.Annulla();
    m_prossimo = prossimo;
    QDialog::reject();
}

void DialogoAlbo::inizioAttesa(const QString &testo) {
    if (!m_cursore)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_cursore = true;
    m_testoAttesa = testo;
    lblTitolo->hide();
    lblMessaggio->setText(testo);
}

void DialogoAlbo::fineAttesa() {
    if (m_cursore)
        QApplication::restoreOverrideCursor();
    m_cursore = false;
    lblMessaggio->clear();
    lblTitolo->show();
}

bool DialogoAlbo::chiusoNellAttesa() {
    if (!m_chiusura)
        return false;
    chiudi();
    return true;
}

void DialogoAlbo::mostraErrore(const QString &errore, const QString &titolo) {
    dialogs::ParentWindowScope finestra(this);
    dialogs::MsgBox(L("AB03") + kCR + errore, dialogs::Exclamation, titolo);
}

// --- publish ---

frmPubblicaSuAlboPretorio::frmPubblicaSuAlboPretorio(db::Connection &conn, const ContestoAlbo &contesto,
                                                     QWidget *parent)
    : DialogoAlbo(conn, contesto, parent) {
    setObjectName(QStringLiteral("frmPubblicaSuAlboPretorio"));
    setWindowTitle(L("AP01"));
    lblTitolo->setText(L("AP02"));
    lblMittente = etichetta(m_c.voce.MittenteDestinatario, this);
    lblMittente->setObjectName(QStringLiteral("lblMittente"));
    lblDescrizione = etichetta(m_c.voce.Oggetto, this);
    lblDescrizione->setObjectName(QStringLiteral("lblDescrizione"));
    lblTipologia = etichetta(m_c.voce.Tipologia, this);
    lblTipologia->setObjectName(QStringLiteral("lblTipologia"));

    const QString formato = QStringLiteral("dd/MM/yyyy");
    dptDataInizio = new QDateEdit(QDate::currentDate(), this);
    dptDataInizio->setObjectName(QStringLiteral("dptDataInizio"));
    dptDataInizio->setCalendarPopup(true);
    dptDataInizio->setDisplayFormat(formato);
    dptDataFine = new QDateEdit(QDate::currentDate().addDays(1), this);
    dptDataFine->setObjectName(QStringLiteral("dptDataFine"));
    dptDataFine->setCalendarPopup(true);
    dptDataFine->setDisplayFormat(formato);
    txtDataFine = new QLineEdit(this);
    txtDataFine->setObjectName(QStringLiteral("txtDataFine"));
    txtDataFine->setReadOnly(true);
    txtDataFine->setFocusPolicy(Qt::NoFocus);
    cmbNumGiorni = new QComboBox(this);
    cmbNumGiorni->setObjectName(QStringLiteral("cmbNumGiorni"));
    cmbNumGiorni->setEditable(true);
    cmbNumGiorni->setMinimumContentsLength(5);
    for (int i = 1; i <= 365; ++i)
        cmbNumGiorni->addItem(QString::number(i));
    cmbNumGiorni->setCurrentIndex(-1);
    cmbNumGiorni->setEditText({});

    listViewFiles = new QTreeWidget(this);
    listViewFiles->setObjectName(QStringLiteral("listViewFiles"));
    listViewFiles->setRootIsDecorated(false);
    listViewFiles->setHeaderLabels({L("0630"), QString(), QString()});
    listViewFiles->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    listViewFiles->setHeaderHidden(true);
    lblUploadCompletati = new QLabel(this);
    lblUploadCompletati->setObjectName(QStringLiteral("lblUploadCompletati"));
    cmdPubblica = new QPushButton(L("AP01"), this);
    cmdPubblica->setObjectName(QStringLiteral("cmdPubblica"));
    cmdPubblica->setEnabled(false);
    // Enter ends typing in the boxes; it never presses a button for the clerk.
    for (QPushButton *b : {cmdPubblica, cmdEsci}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto *dati = new QFormLayout;
    dati->addRow(L("0331") + QLatin1Char(':'), lblMittente);
    dati->addRow(L("0630") + QLatin1Char(':'), lblDescrizione);
    dati->addRow(L("AP04") + QLatin1Char(':'), lblTipologia);
    auto *date = new QGridLayout;
    date->addWidget(new QLabel(L("AP10"), this), 0, 0);
    date->addWidget(dptDataInizio, 0, 1);
    date->addWidget(new QLabel(L("AP09"), this), 1, 0);
    date->addWidget(dptDataFine, 1, 1);
    date->addWidget(txtDataFine, 1, 2);
    date->addWidget(new QLabel(L("AP08"), this), 2, 0);
    auto *giorni = new QHBoxLayout;
    giorni->addWidget(cmbNumGiorni);
    giorni->addWidget(new QLabel(L("AP07"), this));
    giorni->addStretch();
    date->addLayout(giorni, 2, 1, 1, 2);
    auto *fondo = new QHBoxLayout;
    fondo->addWidget(lblUploadCompletati, 1);
    fondo->addWidget(cmdPubblica);
    fondo->addWidget(cmdEsci);
    auto *l = new QVBoxLayout(this);
    l->addWidget(lblTitolo);
    l->addWidget(lblMessaggio);
    l->addLayout(dati);
    l->addLayout(date);
    l->addWidget(new QLabel(L("AP03") + QLatin1Char(':'), this));
    l->addWidget(listViewFiles, 1);
    l->addLayout(fondo);
    resize(640, 520);

    // Each control is named for assistive tools by its label or caption.
    dptDataInizio->setAccessibleName(L("AP10"));
    dptDataFine->setAccessibleName(L("AP09"));
    cmbNumGiorni->setAccessibleName(L("AP08"));
    listViewFiles->setAccessibleName(L("AP03"));
    cmdPubblica->setAccessibleName(cmdPubblica->text());
    cmdEsci->setAccessibleName(cmdEsci->text());

    ListFiles();
    connect(dptDataInizio, &QDateEdit::dateChanged, this, &frmPubblicaSuAlboPretorio::dptDataInizio_Change);
    connect(dptDataFine, &QDateEdit::editingFinished, this, &frmPubblicaSuAlboPretorio::dptDataFine_Change);
    connect(dptDataFine, &QDateEdit::dateChanged, this, [this] {
        // A date picked from the calendar counts at once; a typed one when typing ends.
        if (!dptDataFine->hasFocus())
            dptDataFine_Change();
    });
    connect(cmbNumGiorni, &QComboBox::currentTextChanged, this,
            &frmPubblicaSuAlboPretorio::cmbNumGiorni_Change);
    connect(listViewFiles, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *i) { ApriConShell(this, i->data(0, Qt::UserRole).toString()); });
    connect(cmdPubblica, &QPushButton::clicked, this, &frmPubblicaSuAlboPretorio::cmdPubblica_Click);
    QTimer::singleShot(200, this, &frmPubblicaSuAlboPretorio::tmrVerificaTipologia_Timer);
}

void frmPubblicaSuAlboPretorio::ListFiles() {
    listViewFiles->clear();
    QFileIconProvider icone;
    const QLocale locale;
    for (const QString &percorso : DocumentiPubblicabili(m_c.cartella)) {
        const QFileInfo f(percorso);
        auto *i =
            new QTreeWidgetItem(listViewFiles, {f.fileName(), locale.formattedDataSize(f.size()),
                                                locale.toString(f.lastModified(), QLocale::ShortFormat)});
        i->setIcon(0, icone.icon(f));
        i->setData(0, Qt::UserRole, percorso);
        i->setCheckState(0, Qt::Checked);
    }
    for (int c = 1; c < 3; ++c)
        listViewFiles->resizeColumnToContents(c);
}

void frmPubblicaSuAlboPretorio::tmrVerificaTipologia_Timer() {
    const QString attesa = L("1717") + kCR + L("1727");
    VerificaApertura v =
        attendi(attesa, [this] { return VerificaAperturaPubblica(m_conn, m_servizio, m_c.imp, m_c.voce); });
    if (chiusoNellAttesa())
        return;
    dialogs::ParentWindowScope finestra(this);
    if (v.esito == VerificaApertura::TipologiaSconosciuta) {
        QString domanda = L("1712") + L("1713") + kCR + L("1714");
        domanda.replace(QLatin1String("[T]"), m_c.voce.Tipologia);
        if (dialogs::MsgBox(domanda, dialogs::YesNo | dialogs::Exclamation, L("0014")) != dialogs::Yes) {
            chiudi();
            return;
        }
        v = attendi(attesa, [this] { return AggiungiTipologia(m_servizio, m_c.imp, m_c.voce); });
        if (chiusoNellAttesa())
            return;
    }
    switch (v.esito) {
    case VerificaApertura::GiaPubblicata:
        hide();
        dialogs::MsgBox(L("1707") + kCR + L("1708"), dialogs::Exclamation, L("0014"));
        chiudi(PassoAlbo::Gestisci);
        return;
    case VerificaApertura::IndirizzoNonValido:
        dialogs::MsgBox(L("1710"), dialogs::Critical, L("0014"));
        chiudi();
        return;
    case VerificaApertura::TipologiaNota:
        m_IDTipologia = v.IDTipologia;
        cmdPubblica->setEnabled(true);
        return;
    case VerificaApertura::TipologiaSconosciuta:
    case VerificaApertura::Fallita:
        mostraErrore(v.errore, L("0014"));
        return;
    }
}

void frmPubblicaSuAlboPretorio::mostraGiorni(int giorni) {
    m_aggiorna = true;
    const QString testo = QString::number(giorni);
    if (cmbNumGiorni->findText(testo) < 0)
        cmbNumGiorni->addItem(testo);
    cmbNumGiorni->setCurrentIndex(cmbNumGiorni->findText(testo));
    m_aggiorna = false;
}

void frmPubblicaSuAlboPretorio::dptDataInizio_Change() {
    if (m_aggiorna || txtDataFine->text().isEmpty())
        return;
    mostraGiorni(GiorniPubblicazione(dptDataInizio->date(), dptDataFine->date()));
}

void frmPubblicaSuAlboPretorio::dptDataFine_Change() {
    if (m_aggiorna)
        return;
    int giorni = GiorniPubblicazione(dptDataInizio->date(), dptDataFine->date());
    if (giorni < 1) {
        {
            dialogs::ParentWindowScope finestra(this);
            dialogs::MsgBox(L("1703"), dialogs::Exclamation, L("0539"));
        }
        giorni = 1;
        m_aggiorna = true;
        dptDataFine->setDate(dptDataInizio->date().addDays(1));
        m_aggiorna = false;
    }
    txtDataFine->setText(TestoDataAlbo(dptDataFine->date()));
    mostraGiorni(giorni);
}

void frmPubblicaSuAlboPretorio::cmbNumGiorni_Change() {
    if (m_aggiorna)
        return;
    bool ok = false;
    const int giorni = cmbNumGiorni->currentText().trimmed().toInt(&ok);
    if (!ok || giorni < 1 || giorni > 36500)
        return;
    const QDate fine = dptDataInizio->date().addDays(giorni);
    m_aggiorna = true;
    dptDataFine->setDate(fine);
    m_aggiorna = false;
    txtDataFine->setText(TestoDataAlbo(fine));
}

void frmPubblicaSuAlboPretorio::cmdPubblica_Click() {
    dialogs::ParentWindowScope finestra(this);
    if (!dptDataInizio->date().isValid()) {
        dialogs::MsgBox(L("1694"), dialogs::Exclamation, L("0014"));
        dptDataInizio->setFocus();
        return;
    }
    if (txtDataFine->text().isEmpty()) {
        dialogs::MsgBox(L("1696"), dialogs::Exclamation, L("0014"));
        cmbNumGiorni->setFocus();
        return;
    }
    QStringList file;
    for (int i = 0; i < listViewFiles->topLevelItemCount(); ++i)
        if (listViewFiles->topLevelItem(i)->checkState(0) == Qt::Checked)
            file << listViewFiles->topLevelItem(i)->data(0, Qt::UserRole).toString();
    if (file.isEmpty()) {
        dialogs::MsgBox(L("1698"), dialogs::Exclamation, L("0014"));
        return;
    }

    DatiPubblicazione dati;
    dati.DataInizio = TestoDataAlbo(dptDataInizio->date());
    dati.DataFine = txtDataFine->text();
    dati.IDTipologia = m_IDTipologia;
    dati.NumFile = int(file.size());
    // The data request cannot be abandoned halfway: the service may have made
    // the publication without our knowing its number.
    cmdEsci->setEnabled(false);
    cmdPubblica->setEnabled(false);
    // The files sent are the ones checked now.
    listViewFiles->setEnabled(false);
    lblUploadCompletati->setText(L("1700"));
    const EsitoPubblicazione e = attendi(L("1717") + kCR + L("1727"), [&] {
        return PubblicaDocumento(m_conn, m_servizio, m_c.imp, m_c.voce, dati, file, [this](int inviati) {
            if (inviati == 0) {
                cmdEsci->setEnabled(true);
                return;
            }
            lblUploadCompletati->setText(L("1754").replace(QLatin1String("[X]"), QString::number(inviati)));
        });
    });
    cmdEsci->setEnabled(true);
    m_IDPubblicazione = e.esito == EsitoPubblicazione::InvioInterrotto ? e.IDPubblicazione : QString();
    switch (e.esito) {
    case EsitoPubblicazione::Online:
        hide();
        chiudi(PassoAlbo::Gestisci);
        return;
    case EsitoPubblicazione::DatiRifiutati:
        if (chiusuraRichiesta()) {
            chiudi();
            return;
        }
        dialogs::MsgBox(QStringLiteral("Non è possibile pubblicare il documento.") + kCR + L("1701") +
                            (e.errore.isEmpty() ? QString() : kCR + e.errore) +
                            (e.statoChiesto ? kCR + L("AB12") : QString()),
                        dialogs::Exclamation, L("0014"));
        cmdPubblica->setEnabled(true);
        listViewFiles->setEnabled(true);
        lblUploadCompletati->clear();
        return;
    case EsitoPubblicazione::InvioInterrotto:
        if (chiusuraRichiesta()) {
            uscita();
            chiudi();
            return;
        }
        // Half-made at the service: the exit withdraws it.
        dialogs::MsgBox(e.errore, dialogs::Exclamation, QStringLiteral("ERROR"));
        return;
    case EsitoPubblicazione::GiaRegistrata:
        // Its management shows what the service holds and can withdraw it.
        hide();
        dialogs::MsgBox(L("AB13"), dialogs::Exclamation, L("0014"));
        chiudi(PassoAlbo::Gestisci);
        return;
    case EsitoPubblicazione::StatoIgnoto:
        if (chiusuraRichiesta()) {
            chiudi();
            return;
        }
        // Publishing again could make a second publication: only the exit is left.
        dialogs::MsgBox(L("AB14") + (e.errore.isEmpty() ? QString() : kCR + e.errore), dialogs::Exclamation,
                        L("0014"));
        return;
    case EsitoPubblicazione::OnlineRifiutato:
        hide();
        dialogs::MsgBox(QString(L("1760") + kCR + L("1761") + kCR + L("1762"))
                            .replace(QLatin1String("[T]"), m_c.didascaliaPulsante),
                        dialogs::Exclamation, L("0014"));
        chiudi();
        return;
    }
}

void frmPubblicaSuAlboPretorio::uscita() {
    if (m_IDPubblicazione.isEmpty())
        return;
    const QString id = m_IDPubblicazione;
    m_IDPubblicazione.clear();
    cmdEsci->setEnabled(false);
    m_servizio.Riprendi();
    attendi(L("1717") + kCR + L("1727"),
            [&] { return RitiraPubblicazione(m_conn, m_servizio, m_c.imp, m_c.voce, id, false); });
}

// --- manage ---

frmGestisciPubblicazioneAlboPretorio::frmGestisciPubblicazioneAlboPretorio(db::Connection &conn,
                                                                           const ContestoAlbo &contesto,
                                                                           QWidget *parent)
    : DialogoAlbo(conn, contesto, parent) {
    setObjectName(QStringLiteral("frmGestisciPubblicazioneAlboPretorio"));
    setWindowTitle(L("AP02"));
    lblTitolo->setText(L("AP02"));
    lblIndirizzo = new QLabel(this);
    lblIndirizzo->setObjectName(QStringLiteral("lblIndirizzo"));
    lblIndirizzo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblIndirizzo->setWordWrap(true);
    cmdApriPagina = new QPushButton(L("AB04"), this);
    cmdApriPagina->setObjectName(QStringLiteral("cmdApriPagina"));
    cmdApriPagina->setEnabled(false);
    cmdElimina = new QPushButton(L("AP12"), this);
    cmdElimina->setObjectName(QStringLiteral("cmdElimina"));
    cmdElimina->setEnabled(false);

    for (QPushButton *b : {cmdApriPagina, cmdElimina, cmdEsci})
        b->setAccessibleName(b->text());
    lblIndirizzo->setAccessibleName(L("AP02")); // the publication's address, under the window's title

    auto *dati = new QFormLayout;
    dati->addRow(L("0331") + QLatin1Char(':'), etichetta(m_c.voce.MittenteDestinatario, this));
    dati->addRow(L("0630") + QLatin1Char(':'), etichetta(m_c.voce.Oggetto, this));
    auto *fondo = new QHBoxLayout;
    fondo->addWidget(cmdApriPagina);
    fondo->addStretch();
    fondo->addWidget(cmdElimina);
    fondo->addWidget(cmdEsci);
    auto *l = new QVBoxLayout(this);
    l->addWidget(lblTitolo);
    l->addWidget(lblMessaggio);
    l->addLayout(dati);
    l->addWidget(lblIndirizzo);
    l->addStretch();
    l->addLayout(fondo);
    resize(560, 260);

    connect(cmdElimina, &QPushButton::clicked, this, &frmGestisciPubblicazioneAlboPretorio::cmdElimina_Click);
    connect(cmdApriPagina, &QPushButton::clicked, this,
            &frmGestisciPubblicazioneAlboPretorio::cmdApriPagina_Click);
    QTimer::singleShot(200, this, &frmGestisciPubblicazioneAlboPretorio::tmrVerificaTipologia_Timer);
}

void frmGestisciPubblicazioneAlboPretorio::tmrVerificaTipologia_Timer() {
    const VerificaGestione v =
        attendi(L("AP13"), [this] { return VerificaPubblicazione(m_conn, m_servizio, m_c.imp, m_c.voce); });
    if (chiusoNellAttesa())
        return;
    dialogs::ParentWindowScope finestra(this);
    switch (v.esito) {
    case VerificaGestione::Pubblicata:
        m_IDPubblicazione = v.IDPubblicazione;
        lblIndirizzo->setText(IndirizzoDettaglioPubblicazione(m_c.imp, m_IDPubblicazione));
        cmdApriPagina->setEnabled(true);
        cmdElimina->setEnabled(true);
        return;
    case VerificaGestione::NonPubblicata:
        hide();
        chiudi(PassoAlbo::Pubblica);
        return;
    case VerificaGestione::IndirizzoNonValido:
        dialogs::MsgBox(L("1710"), dialogs::Critical, L("0014"));
        chiudi();
        return;
    case VerificaGestione::Altro:
        return;
    case VerificaGestione::Fallita:
        mostraErrore(v.errore, L("0014"));
        return;
    }
}

void frmGestisciPubblicazioneAlboPretorio::cmdApriPagina_Click() {
    ApriConShell(this, IndirizzoDettaglioPubblicazione(m_c.imp, m_IDPubblicazione));
}

void frmGestisciPubblicazioneAlboPretorio::cmdElimina_Click() {
    dialogs::ParentWindowScope finestra(this);
    if (dialogs::MsgBox(L("1816"), dialogs::YesNo | dialogs::Exclamation, kTitoloProgramma) != dialogs::Yes)
        return;
    for (QPushButton *b : {cmdElimina, cmdEsci, cmdApriPagina})
        b->setEnabled(false);
    const EsitoRitiro r = attendi(L("1831"), [this] {
        return RitiraPubblicazione(m_conn, m_servizio, m_c.imp, m_c.voce, m_IDPubblicazione, true);
    });
    if (r.esito == EsitoRitiro::Eliminata)
        dialogs::MsgBox(L("1822"), dialogs::Information, L("1823"));
    else if (r.esito == EsitoRitiro::Rifiutata)
        dialogs::MsgBox(L("1824"), dialogs::Exclamation, L("0539"));
    else
        mostraErrore(r.errore, L("0539"));
    chiudi();
}

void ApriAlboPretorio(db::Connection &conn, const VoceAlbo &voce, const QString &cartella,
                      const QString &didascaliaPulsante, bool gestione, QWidget *parent) {
    ContestoAlbo c;
    c.imp = LeggiImpostazioniAlbo(conn);
    c.voce = voce;
    c.cartella = cartella;
    c.didascaliaPulsante = didascaliaPulsante;
    if (!IndirizzoBaseValido(c.imp.IndirizzoBase)) {
        dialogs::ParentWindowScope finestra(parent);
        dialogs::MsgBox(L("AB05"), dialogs::Exclamation, L("0014"));
        return;
    }
    PassoAlbo passo = gestione ? PassoAlbo::Gestisci : PassoAlbo::Pubblica;
    // A service that keeps contradicting itself does not keep the dialogs coming.
    for (int giri = 0; passo != PassoAlbo::Nessuno && giri < 4; ++giri) {
        std::unique_ptr<DialogoAlbo> d;
        if (passo == PassoAlbo::Pubblica)
            d = std::make_unique<frmPubblicaSuAlboPretorio>(conn, c, parent);
        else
            d = std::make_unique<frmGestisciPubblicazioneAlboPretorio>(conn, c, parent);
        MostraFinestraModale(*d);
        passo = d->Prossimo();
    }
}
