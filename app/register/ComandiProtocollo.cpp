// The register entry's commands: print chooser, log, notice board, notify
// panels, case-file commands, and the bar's data source registered again
// while no entry is shown.

#include "app/mail/InvioEmail.h"
#include "app/register/frmProtocollo.h"

#include "app/common/FinestraModale.h"
#include "app/common/FinestreCondivise.h"
#include "app/common/InterfacceSezioni.h"
#include "app/print/StampantePredefinita.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/entry/ScansioneProtocollo.h"
#include "app/register/frmOpzioniStampaProtocollo.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/files/RecordFolders.h"
#include "core/noticeboard/AlboPretorio.h"
#include "core/register/ComandiProtocollo.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {

QToolButton *pulsante(QWidget *parent, const char *nome, QStyle::StandardPixmap icona) {
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setIcon(parent->style()->standardIcon(icona));
    b->setAutoRaise(true);
    b->hide();
    return b;
}

// Puts the case commands beside the entry's case field, in its grid cell;
// whatever shares that cell (the case type-ahead and its text) moves along.
void affiancaAllaPratica(PannelloProtocollo &p, std::initializer_list<QWidget *> comandi) {
    auto *griglia = qobject_cast<QGridLayout *>(p.layout());
    const int i = griglia ? griglia->indexOf(p.cmbPratica) : -1;
    if (i < 0)
        return;
    int r, c, rs, cs;
    griglia->getItemPosition(i, &r, &c, &rs, &cs);
    QList<QWidget *> campo;
    for (int k = 0; k < griglia->count(); ++k) {
        int r2, c2, rs2, cs2;
        griglia->getItemPosition(k, &r2, &c2, &rs2, &cs2);
        if (r2 == r && c2 == c && griglia->itemAt(k)->widget())
            campo << griglia->itemAt(k)->widget();
    }
    // A layout, not a widget of its own: the field stays beside its label,
    // which screen readers hear it by.
    auto *l = new QHBoxLayout;
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    auto *sovrapposti = new QGridLayout;
    sovrapposti->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : campo) {
        griglia->removeWidget(w);
        sovrapposti->addWidget(w, 0, 0);
    }
    l->addLayout(sovrapposti, 1);
    for (QWidget *w : comandi)
        l->addWidget(w);
    griglia->addLayout(l, r, c, rs, cs);
}

} // namespace

frmProtocollo::~frmProtocollo() = default;

void frmProtocollo::creaComandi(QBoxLayout *fondo) {
    MostraModale = [](QDialog &d) { return MostraFinestraModale(d); };
    // Without a themed print icon the picture still shows one.
    if (pctStampaEtichetta->icon().isNull()) {
        pctStampaEtichetta->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        pctStampaEtichetta->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }

    cmdVisualizzaLog = new QPushButton(this);
    cmdVisualizzaLog->setObjectName(QStringLiteral("cmdVisualizzaLog"));
    cmdPubblicaSuAlboPretorio = new QPushButton(this);
    cmdPubblicaSuAlboPretorio->setObjectName(QStringLiteral("cmdPubblicaSuAlboPretorio"));
    cmdPubblicaSuAlboPretorio->hide();
    pctSegnalaAdUtente = pulsante(this, "pctSegnalaAdUtente", QStyle::SP_MessageBoxInformation);
    pctSegnalaAdUtente->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pctVisualizzaNotifiche = pulsante(this, "pctVisualizzaNotifiche", QStyle::SP_FileDialogInfoView);
    pctVisualizzaNotifiche->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    cmdInviaEmail = new QPushButton(this);
    cmdInviaEmail->setObjectName(QStringLiteral("cmdInviaEmail"));
    fondo->addWidget(cmdVisualizzaLog);
    fondo->addWidget(cmdInviaEmail);
    fondo->addWidget(cmdPubblicaSuAlboPretorio);
    fondo->addWidget(pctSegnalaAdUtente);
    fondo->addWidget(pctVisualizzaNotifiche);

    cmdCercaPraticaPerFiltro =
        pulsante(m_pannello, "cmdCercaPraticaPerFiltro", QStyle::SP_FileDialogContentsView);
    cmdCreaNuovaPratica = pulsante(m_pannello, "cmdCreaNuovaPratica", QStyle::SP_FileDialogNewFolder);
    cmdVaiAllaPratica = pulsante(m_pannello, "cmdVaiAllaPratica", QStyle::SP_ArrowForward);
    affiancaAllaPratica(*m_pannello, {cmdCercaPraticaPerFiltro, cmdCreaNuovaPratica, cmdVaiAllaPratica});

    tmrAggiornaBNR = new QTimer(this);
    tmrAggiornaBNR->setObjectName(QStringLiteral("tmrAggiornaBNR"));
    tmrAggiornaBNR->setInterval(500);
    tmrAggiornaBNR->setSingleShot(true);
    tmrRipristinaStampantePredefinita = new QTimer(this);
    tmrRipristinaStampantePredefinita->setObjectName(QStringLiteral("tmrRipristinaStampantePredefinita"));
    tmrRipristinaStampantePredefinita->setInterval(5000);
    tmrRipristinaStampantePredefinita->setSingleShot(true);

    connect(cmdVisualizzaLog, &QPushButton::clicked, this, &frmProtocollo::cmdVisualizzaLog_Click);
    connect(cmdInviaEmail, &QPushButton::clicked, this, &frmProtocollo::cmdInviaEmail_Click);
    connect(cmdPubblicaSuAlboPretorio, &QPushButton::clicked, this,
            &frmProtocollo::cmdPubblicaSuAlboPretorio_Click);
    // Both notification panels open the same dialog.
    connect(pctSegnalaAdUtente, &QToolButton::clicked, this, &frmProtocollo::pctSegnalaAdUtente_Click);
    connect(pctVisualizzaNotifiche, &QToolButton::clicked, this, &frmProtocollo::pctSegnalaAdUtente_Click);
    connect(cmdCercaPraticaPerFiltro, &QToolButton::clicked, this,
            &frmProtocollo::cmdCercaPraticaPerFiltro_Click);
    connect(cmdCreaNuovaPratica, &QToolButton::clicked, this, &frmProtocollo::cmdCreaNuovaPratica_Click);
    connect(cmdVaiAllaPratica, &QToolButton::clicked, this, &frmProtocollo::cmdVaiAllaPratica_Click);
    // The case type-ahead's "create new" answer opens the new case.
    connect(m_pannello->miravexPratica, &vlt::miravex::Miravex8_ML::NewElement, this,
            [this](const QString &) { cmdCreaNuovaPratica_Click(); });
    connect(tmrAggiornaBNR, &QTimer::timeout, this, &frmProtocollo::tmrAggiornaBNR_Timer);
    connect(tmrRipristinaStampantePredefinita, &QTimer::timeout, this,
            &frmProtocollo::tmrRipristinaStampantePredefinita_Timer);
    connect(m_barra, &vlt::rekalon::Rekalon8_ML::ClickPrint, this,
            &frmProtocollo::BarraNavigazioneRecord_ClickPrint, Qt::DirectConnection);
    registraStampe();
    connect(m_barra, &vlt::rekalon::Rekalon8_ML::AfterCurrent, this,
            &frmProtocollo::AggiornaComandiProtocollo);
    // An edit refused because his sectors changed ends here: what he sees
    // follows, once the bar has left the edit.
    connect(
        m_barra, &vlt::rekalon::Rekalon8_ML::AfterAnnulla, this, [this] { SeguiVisibilita(true); },
        Qt::QueuedConnection);
    // Told before the bar's state changes: the mode comes with the signal.
    connect(m_pannello, &PannelloProtocollo::ModalitaCambiata, this, &frmProtocollo::aggiornaComandi);
    connect(this, &frmProtocollo::RegistroVuoto, this, &frmProtocollo::AggiornaComandiProtocollo);
}

void frmProtocollo::cambiaLinguaComandi() {
    cmdVisualizzaLog->setText(LeggiStringaLingua("RK01"));
    cmdInviaEmail->setText(LeggiStringaLingua("IE22"));
    pctSegnalaAdUtente->setText(LeggiStringaLingua("RK02"));
    pctVisualizzaNotifiche->setText(LeggiStringaLingua("RK03"));
    cmdCercaPraticaPerFiltro->setToolTip(LeggiStringaLingua("RK04"));
    cmdCreaNuovaPratica->setToolTip(LeggiStringaLingua("RK05"));
    cmdVaiAllaPratica->setToolTip(LeggiStringaLingua("RK06"));
    didascaliaPubblica();
}

// The one caption that follows the entry shown.
void frmProtocollo::didascaliaPubblica() {
    cmdPubblicaSuAlboPretorio->setText(m_pannello->PubblicatoSuAlbo() ? LeggiStringaLingua("1340")
                                                                      : LeggiStringaLingua("1341"));
}

void frmProtocollo::ImpostaFinestre(const FinestreProtocollo &f) {
    m_finestre = f;
    AggiornaComandiProtocollo();
}

// The panel's mode as it last announced it: the bar still reads as adding
// while the register moves to a just-saved entry.
void frmProtocollo::AggiornaComandiProtocollo() {
    aggiornaComandi(m_inModifica);
}

void frmProtocollo::aggiornaComandi(bool modifica) {
    const QString id = m_pannello->testoCasella(PannelloProtocollo::CasellaIDProtocollo).trimmed();
    const QString pratica = m_pannello->PraticaMostrata();
    // The others' captions change only with the language: set again at every
    // save, each tooltip named its button anew for a screen reader.
    didascaliaPubblica();
    cmdPubblicaSuAlboPretorio->setVisible(m_finestre.PubblicaSuAlboPretorio &&
                                          m_finestre.GestisciPubblicazioneAlboPretorio);
    // Only an entry shown can be published.
    cmdPubblicaSuAlboPretorio->setEnabled(!id.isEmpty() && m_barra->State() != vlt::rekalon::NessunRecord);
    pctSegnalaAdUtente->setVisible(m_finestre.SegnalaAdUtente && modifica);
    cmdInviaEmail->setVisible(!modifica && !id.isEmpty() && m_barra->State() != vlt::rekalon::NessunRecord);
    pctVisualizzaNotifiche->setVisible(m_finestre.SegnalaAdUtente && !modifica &&
                                       VerificaNotificheProtocollo(m_conn, id));
    cmdCercaPraticaPerFiltro->setVisible(bool(m_finestre.CercaPratica));
    cmdCercaPraticaPerFiltro->setEnabled(modifica);
    cmdCreaNuovaPratica->setVisible(bool(m_finestre.NuovaPratica));
    cmdCreaNuovaPratica->setEnabled(modifica);
    cmdVaiAllaPratica->setVisible(m_finestre.VaiAllaPratica && !modifica && !pratica.trimmed().isEmpty());

    // No entry shown (an empty register, or one the user may not see): the
    // bar's source is registered again once, never into an edit.
    if (!m_pannello->NumProtocolloCorrente().trimmed().isEmpty()) {
        // An entry is shown after all (a cancelled new entry gives way to
        // the stored one): the register stays where the user is.
        m_bnrArmato = false;
        tmrAggiornaBNR->stop();
    } else if (!modifica && !m_bnrArmato) {
        m_bnrArmato = true;
        tmrAggiornaBNR->start();
    }
}

void frmProtocollo::tmrAggiornaBNR_Timer() {
    tmrAggiornaBNR->stop();
    if (m_pannello->InModifica() || !m_pannello->NumProtocolloCorrente().trimmed().isEmpty())
        return;
    // A filter that found nothing: registering the source again would show
    // the bar's last entry beside the empty list, or (for a clerk of his own
    // entries) read a page of them that the bar, following the list, never
    // shows.
    if (m_elencoVuoto)
        return;
    if (!m_barra->RemoveFonteDati(m_pannello->objectName()))
        return;
    m_pannello->CollegaBarra();
    m_visibili = CondizioneBarraProtocolli(m_conn, m_idUtente);
    const vlt::db::SqlCondition c = condizioneBarra();
    m_barra->ImpostaCondizione(vlt::rekalon::Filter{c.sql, c.values});
}

// --- printing ---

vlt::print::StampantePredefinita &frmProtocollo::Stampanti() {
    if (!m_stampanti)
        m_stampanti = std::make_unique<vlt::print::StampantePredefinita>();
    return *m_stampanti;
}

void frmProtocollo::ImpostaRoutineStampa(int stampa, RoutineStampa r) {
    if (r)
        m_routineStampa.insert(stampa, std::move(r));
    else
        m_routineStampa.remove(stampa);
}

void frmProtocollo::BarraNavigazioneRecord_ClickPrint(bool *cancel) {
    // The bar does not print the window itself.
    if (cancel)
        *cancel = true;
    pctStampaEtichetta_Click();
}

void frmProtocollo::pctStampaEtichetta_Click() {
    Stampanti().RipristinaESalva();
    if (m_pannello->isHidden())
        return;
    // Loaded once; the list prints leave it loaded and hidden.
    if (!m_sceltaStampa) {
        m_sceltaStampa = new frmOpzioniStampaProtocollo(&Stampanti(), this);
        connect(m_sceltaStampa, &frmOpzioniStampaProtocollo::StampaScelta, this,
                [this](frmOpzioniStampaProtocollo::Stampa s, bool note, bool anteprima) {
                    emit StampaScelta(int(s), note, anteprima);
                    if (const RoutineStampa r = m_routineStampa.value(int(s)))
                        r(note, anteprima);
                });
        connect(m_sceltaStampa, &QDialog::finished, this, [this] {
            m_sceltaStampa->deleteLater();
            m_sceltaStampa = nullptr;
        });
    }
    for (auto s :
         {frmOpzioniStampaProtocollo::Stampa::Protocolli, frmOpzioniStampaProtocollo::Stampa::Distinta,
          frmOpzioniStampaProtocollo::Stampa::Notifiche, frmOpzioniStampaProtocollo::Stampa::Ricevuta,
          frmOpzioniStampaProtocollo::Stampa::Etichetta})
        m_sceltaStampa->AbilitaStampa(s, m_routineStampa.contains(int(s)));
    m_sceltaStampa->setNumeroProtocollo(m_pannello->NumProtocolloCorrente());
    MostraModale(*m_sceltaStampa);
    tmrRipristinaStampantePredefinita->start();
}

void frmProtocollo::tmrRipristinaStampantePredefinita_Timer() {
    tmrRipristinaStampantePredefinita->stop();
    Stampanti().RipristinaESalva();
}

// --- log, notice board, notifications ---

void frmProtocollo::cmdVisualizzaLog_Click() {
    const QString id = m_pannello->testoCasella(PannelloProtocollo::CasellaIDProtocollo).trimmed();
    if (id.isEmpty())
        return;
    const QString numero = m_pannello->NumeroMostrato();
    MostraLogProtocollo(
        m_conn, this, id,
        TitoloLogProtocollo(LeggiStringaLingua("1911"), numero,
                            m_pannello->testoCasella(PannelloProtocollo::CasellaDataProtocollo)),
        m_main ? ProtocolloNelRegistroDa(*m_main) : nullptr, MostraModale);
}

void frmProtocollo::cmdPubblicaSuAlboPretorio_Click() {
    // No entry shown: nothing to publish (an entry being typed is saved first).
    if (!m_pannello->InModifica() &&
        (m_barra->State() == vlt::rekalon::NessunRecord ||
         m_pannello->testoCasella(PannelloProtocollo::CasellaIDProtocollo).trimmed().isEmpty()))
        return;
    if (m_pannello->testoCasella(PannelloProtocollo::CasellaIDProtocollo).trimmed().isEmpty() ||
        m_pannello->InModifica()) {
        vlt::dialogs::MsgBox(LeggiStringaLingua("1416"), vlt::dialogs::Exclamation,
                             LeggiStringaLingua("0014"));
        return;
    }
    const auto &apri = m_pannello->PubblicatoSuAlbo() ? m_finestre.GestisciPubblicazioneAlboPretorio
                                                      : m_finestre.PubblicaSuAlboPretorio;
    if (apri)
        apri(*this);
}

void frmProtocollo::apriAlboPretorio(bool gestione) {
    const PannelloProtocollo &p = *m_pannello;
    VoceAlbo v;
    v.IDProtocollo = p.testoCasella(20).trimmed().toInt();
    v.NumProtocollo = p.testoCasella(35).trimmed();
    v.DataProtocollo = p.testoCasella(3).trimmed();
    v.Entrata = p.testoCasella(17).trimmed() == QLatin1String("1");
    v.Oggetto = p.testoCasella(11);
    v.MittenteDestinatario = p.testoCasella(13);
    v.Tipologia = p.cmbTipiDocumento->currentText();
    const QString cartella = p.testoCasella(PannelloProtocollo::CasellaFileAssociato).trimmed();
    ApriAlboPretorio(m_conn, v,
                     ChiaveCartellaValida(cartella) ? Stato().CartellaDocumenti + QLatin1Char('/') + cartella
                                                    : QString(),
                     cmdPubblicaSuAlboPretorio->text(), gestione, this);
}

void frmProtocollo::pctSegnalaAdUtente_Click() {
    if (m_finestre.SegnalaAdUtente)
        m_finestre.SegnalaAdUtente(*this);
}

void frmProtocollo::cmdInviaEmail_Click() {
    // No entry shown, nothing to send.
    if (m_barra->State() == vlt::rekalon::NessunRecord ||
        m_pannello->testoCasella(PannelloProtocollo::CasellaIDProtocollo).trimmed().isEmpty())
        return;
    ContestoInvioEmail ctx{m_conn, m_idUtente, this, {}, {}};
    InviaEmailProtocollo(ctx, m_pannello->DatiEmail(), m_pannello->FileSelezionatiEmail());
}

// --- case files ---

void frmProtocollo::cmdCercaPraticaPerFiltro_Click() {
    if (!m_finestre.CercaPratica)
        return;
    m_finestre.CercaPratica(*this, QStringLiteral("GestioneProtocollo"));
    // The combo's focus handler runs the possible-duplicate check; a hidden
    // combo takes no focus.
    m_pannello->FuocoSuPratica();
}

void frmProtocollo::cmdCreaNuovaPratica_Click() {
    if (m_finestre.NuovaPratica)
        m_finestre.NuovaPratica(*this);
}

void frmProtocollo::ImpostaPraticaProtocollo(int IDPratica, const QString &titolo) {
    m_pannello->ImpostaPratica(QString::number(IDPratica), titolo);
}

void frmProtocollo::ImpostaPraticaCreata(int IDPratica, const QString &titolo) {
    m_pannello->ImpostaPraticaCreata(QString::number(IDPratica), titolo);
}

QString frmProtocollo::OggettoProtocollo() const {
    return m_pannello->testoCasella(PannelloProtocollo::CasellaOggetto);
}

QVariant frmProtocollo::IDSettoreProtocollo() const {
    return m_pannello->IDSettoreScelto();
}

QString frmProtocollo::SettoreProtocollo() const {
    return m_pannello->SettoreScelto();
}

void frmProtocollo::cmdVaiAllaPratica_Click() {
    if (!m_finestre.VaiAllaPratica)
        return;
    m_finestre.VaiAllaPratica(m_pannello->NumeroPraticaMostrata().trimmed());
}
