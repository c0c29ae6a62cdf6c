#include "app/notifications/frmDettagliNotifica.h"

#include "app/common/FormLayer.h"
#include "app/notifications/CalendarioAvviso.h"
#include "app/notifications/frmSegnalaAdUtente.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace vlt;

namespace {
QString cartella(const QString &parte) {
    return Stato().CartellaDocumenti + QStringLiteral("/") + parte;
}

// A stored text as a tooltip: shown as typed, never as markup.
QString suggerimentoPiano(const QString &testo) {
    if (testo.isEmpty())
        return {};
    return QStringLiteral("<p style='white-space:pre-wrap'>") + testo.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QString conteggioFile(const QString &sottocartella) {
    if (sottocartella.trimmed().isEmpty())
        return {};
    const int n = ContaFileCartella(cartella(sottocartella));
    return n < 0 ? QString() : QString::number(n);
}
} // namespace

frmDettagliNotifica::frmDettagliNotifica(db::Connection &conn, TipoNotifica tipo, int IDDettaglio,
                                         QWidget *parent)
    : QDialog(parent), m_conn(conn), m_tipo(tipo), m_id(IDDettaglio) {
    auto *v = new QVBoxLayout(this);
    m_campi = new QFormLayout;
    v->addLayout(m_campi);
    auto *avviso = new QHBoxLayout;
    avviso->addWidget(new QLabel(LeggiStringaLingua("1205") + QStringLiteral(":"), this));
    txtDataAvviso = new QLineEdit(this);
    txtDataAvviso->setObjectName(QStringLiteral("txtDataAvviso"));
    avviso->addWidget(txtDataAvviso, 1);
    cmdDataAvviso = new QPushButton(QStringLiteral(">"), this);
    cmdDataAvviso->setObjectName(QStringLiteral("cmdDataAvviso"));
    // A small button: the box keeps the room for a date with its time.
    cmdDataAvviso->setFixedWidth(cmdDataAvviso->fontMetrics().height() * 2);
    avviso->addWidget(cmdDataAvviso);
    cmdTogli1Ora = new QPushButton(LeggiStringaLingua("SU04"), this);
    cmdTogli1Ora->setToolTip(LeggiStringaLingua("SU05"));
    cmdAumenta1Ora = new QPushButton(LeggiStringaLingua("SU06"), this);
    cmdAumenta1Ora->setToolTip(LeggiStringaLingua("SU07"));
    cmdAumenta30Minuti = new QPushButton(LeggiStringaLingua("SU02"), this);
    cmdAumenta30Minuti->setToolTip(LeggiStringaLingua("SU03"));
    for (QPushButton *b : {cmdTogli1Ora, cmdAumenta1Ora, cmdAumenta30Minuti})
        avviso->addWidget(b);
    v->addLayout(avviso);
    auto *pulsanti = new QHBoxLayout;
    cmdLetto = new QPushButton(LeggiStringaLingua("PN04"), this);
    cmdLetto->setObjectName(QStringLiteral("cmdLetto"));
    cmdDaLeggere = new QPushButton(LeggiStringaLingua("FN03"), this);
    cmdDaLeggere->setObjectName(QStringLiteral("cmdDaLeggere"));
    cmdVai = new QPushButton(LeggiStringaLingua(tipo == TipoNotifica::Protocollo ? "PN02" : "FP20"), this);
    cmdVai->setObjectName(QStringLiteral("cmdVai"));
    cmdOK = new QPushButton(LeggiStringaLingua("1833"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    for (QPushButton *b : {cmdLetto, cmdDaLeggere, cmdVai})
        pulsanti->addWidget(b);
    pulsanti->addStretch();
    pulsanti->addWidget(cmdOK);
    v->addLayout(pulsanti);

    // Only the recipient marks it; the sender and others see neither button.
    const DettaglioNotifica d = LeggiNotifica(conn, tipo, IDDettaglio);
    const bool destinatario = d.trovata && d.IDUtente == Stato().IDUtenteCorrente;
    cmdLetto->setVisible(destinatario && !d.Letto);
    cmdDaLeggere->setVisible(destinatario && d.Letto);
    cmdVai->setEnabled(false);

    connect(cmdTogli1Ora, &QPushButton::clicked, this, [this] { SpostaAvviso(-3600); });
    connect(cmdAumenta1Ora, &QPushButton::clicked, this, [this] { SpostaAvviso(3600); });
    connect(cmdAumenta30Minuti, &QPushButton::clicked, this, [this] { SpostaAvviso(1800); });
    connect(cmdDataAvviso, &QPushButton::clicked, this, &frmDettagliNotifica::cmdDataAvviso_Click);
    connect(cmdLetto, &QPushButton::clicked, this, &frmDettagliNotifica::cmdLetto_Click);
    connect(cmdDaLeggere, &QPushButton::clicked, this, &frmDettagliNotifica::cmdDaLeggere_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmDettagliNotifica::cmdOK_Click);
    connect(cmdVai, &QPushButton::clicked, this, &frmDettagliNotifica::cmdVai_Click);
    auto t = [](const char *chiave) { return LeggiStringaLingua(QLatin1String(chiave)); };
    vlt::form::setAccessibleNames({
        {txtDataAvviso, t("1205")},
        {cmdDataAvviso, t("1205") + QStringLiteral(" >")},
        {cmdTogli1Ora, t("SU05")},
        {cmdAumenta1Ora, t("SU07")},
        {cmdAumenta30Minuti, t("SU03")},
        {cmdLetto, cmdLetto->text()},
        {cmdDaLeggere, cmdDaLeggere->text()},
        {cmdVai, cmdVai->text()},
        {cmdOK, cmdOK->text()},
    });
}

QLabel *frmDettagliNotifica::riga(const QString &chiave, bool duePunti) {
    auto *valore = new QLabel(this);
    // What the sender typed is shown as typed: no markup, no pictures.
    valore->setTextFormat(Qt::PlainText);
    valore->setTextInteractionFlags(Qt::TextSelectableByMouse);
    valore->setWordWrap(true);
    m_campi->addRow(LeggiStringaLingua(chiave) + (duePunti ? QStringLiteral(":") : QString()), valore);
    return valore;
}

void frmDettagliNotifica::SpostaAvviso(int secondi) {
    const QDateTime base = LeggiDataOraTesto(txtDataAvviso->text());
    txtDataAvviso->setText(
        TestoAvviso((base.isValid() ? base : QDateTime::currentDateTime()).addSecs(secondi)));
    ScriviAvviso();
}

// A day picked becomes the reminder (no time) and is written at once.
void frmDettagliNotifica::cmdDataAvviso_Click() {
    const QDate giorno = ScegliGiorno(cmdDataAvviso, LeggiDataOraTesto(txtDataAvviso->text()).date());
    if (giorno.isValid()) {
        txtDataAvviso->setText(TestoAvviso(QDateTime(giorno, QTime(0, 0))));
        ScriviAvviso();
    }
    txtDataAvviso->setFocus();
}

// An empty or unreadable box clears the reminder.
void frmDettagliNotifica::ScriviAvviso() {
    ImpostaDataAvviso(m_conn, m_tipo, {m_id}, LeggiDataOraTesto(txtDataAvviso->text()));
}

void frmDettagliNotifica::cmdLetto_Click() {
    ScriviAvviso();
    if (m_tipo == TipoNotifica::Protocollo)
        SegnaProtocolloComeLetto(m_conn, m_id);
    else
        SegnaPraticaComeLetta(m_conn, m_id);
    accept();
}

void frmDettagliNotifica::cmdDaLeggere_Click() {
    if (m_tipo == TipoNotifica::Protocollo)
        SegnaProtocolloComeNonLetto(m_conn, m_id);
    else
        SegnaPraticaComeNonLetta(m_conn, m_id);
    accept();
}

void frmDettagliNotifica::cmdOK_Click() {
    ScriviAvviso();
    accept();
}

void frmDettagliNotifica::cmdVai_Click() {
    if (!Vai)
        return;
    hide();
    // A record being typed stays: the jump only shows its section, unread.
    const bool inModifica = RecordInModifica && RecordInModifica();
    if (!inModifica && DaRicevute) {
        if (m_tipo == TipoNotifica::Protocollo)
            SegnaProtocolloComeLetto(m_conn, m_id);
        else
            SegnaPraticaComeLetta(m_conn, m_id);
    }
    ScriviAvviso();
    Vai(m_IDRecord);
    accept();
}

frmDettagliProtocolloNotificato::frmDettagliProtocolloNotificato(db::Connection &conn, int IDDettaglio,
                                                                 QWidget *parent)
    : frmDettagliNotifica(conn, TipoNotifica::Protocollo, IDDettaglio, parent) {
    setObjectName(QStringLiteral("frmDettagliProtocolloNotificato"));
    setWindowTitle(LeggiStringaLingua("PN03"));
    lblNumProtocollo = riga("0635");
    lblDataProtocollo = riga("0636");
    lblTipoCorrispondenza = riga("0637");
    lblTipiDocumento = riga("0326");
    lblDataDocumento = riga("0188");
    lblOggetto = riga("0327", false);
    txtContatto = new QPlainTextEdit(this);
    txtContatto->setReadOnly(true);
    txtContatto->setMaximumHeight(70);
    lblContattoIntestazione = new QLabel(LeggiStringaLingua("0332") + QStringLiteral(":"), this);
    m_campi->addRow(lblContattoIntestazione, txtContatto);
    lblPratica = riga("0364");
    lblUtente = riga("1538", false);
    lblSettore = riga("PN07", false);
    txtNote = new QPlainTextEdit(this);
    txtNote->setReadOnly(true);
    txtNote->setMaximumHeight(70);
    m_campi->addRow(LeggiStringaLingua("0283") + QStringLiteral(":"), txtNote);
    lblNumFile = riga("PN06", false);
    vlt::form::setAccessibleNames(
        {{txtContatto, lblContattoIntestazione->text()}, {txtNote, LeggiStringaLingua("0283")}});
    resize(560, 520);
}

void frmDettagliProtocolloNotificato::VisualizzaDettagliProtocollo(int IDProtocollo,
                                                                   const QString &DataAvviso) {
    m_IDRecord = IDProtocollo;
    txtDataAvviso->setText(DataAvviso);
    cmdVai->setEnabled(bool(Vai));
    // An entry deleted meanwhile fills nothing.
    const RiepilogoProtocolloNotificato p = LeggiRiepilogoProtocollo(m_conn, IDProtocollo);
    if (!p.trovato)
        return;
    lblNumProtocollo->setText(p.NumProtocollo + QStringLiteral(" ") +
                              LeggiStringaLingua(p.Entrata ? "0103" : "0104"));
    lblDataProtocollo->setText(TestoDataBreve(p.DataProtocollo));
    lblTipoCorrispondenza->setText(p.TipoCorrispondenza);
    lblTipiDocumento->setText(p.TipoDocumento);
    lblDataDocumento->setText(TestoDataBreve(p.DataDocumento));
    lblOggetto->setText(p.Oggetto);
    lblOggetto->setToolTip(suggerimentoPiano(p.Oggetto));
    lblContattoIntestazione->setText(LeggiStringaLingua(p.Entrata ? "0331" : "0332") + QStringLiteral(":"));
    vlt::form::setAccessibleNames({{txtContatto, lblContattoIntestazione->text()}});
    txtContatto->setPlainText(p.Contatto);
    lblPratica->setText(p.Pratica);
    lblUtente->setText(p.UserID);
    lblSettore->setText(p.Settore);
    txtNote->setPlainText(p.Note);
    lblNumFile->setText(conteggioFile(p.FileAssociato));
}

frmDettagliPraticaNotificata::frmDettagliPraticaNotificata(db::Connection &conn, int IDDettaglio,
                                                           QWidget *parent)
    : frmDettagliNotifica(conn, TipoNotifica::Pratica, IDDettaglio, parent) {
    setObjectName(QStringLiteral("frmDettagliPraticaNotificata"));
    setWindowTitle(LeggiStringaLingua("PN10"));
    lblNumPratica = riga("0629");
    lblTitolo = riga("0630");
    lblDataApertura = riga("0631", false);
    txtNoteTrattativa = new QPlainTextEdit(this);
    txtNoteTrattativa->setReadOnly(true);
    txtNoteTrattativa->setMaximumHeight(90);
    m_campi->addRow(LeggiStringaLingua("FR05") + QStringLiteral(":"), txtNoteTrattativa);
    lblSettorePratica = riga("PN07", false);
    lblProtocolliPratica = riga("PN08", false);
    lblNumFile = riga("PN06", false);
    imgcomboPriorita = new QComboBox(this);
    imgcomboPriorita->setObjectName(QStringLiteral("imgcomboPriorita"));
    imgcomboPriorita->addItem(QString(), 0);
    const char *chiavi[] = {"1930", "1931", "1932", "1934"};
    for (int i = 0; i < 4; ++i)
        imgcomboPriorita->addItem(LeggiStringaLingua(chiavi[i]), i + 1);
    imgcomboPriorita->setCurrentIndex(
        qBound(0, LeggiNotifica(conn, TipoNotifica::Pratica, IDDettaglio).Priorita, 4));
    m_campi->addRow(LeggiStringaLingua("1929"), imgcomboPriorita);
    vlt::form::setAccessibleNames(
        {{txtNoteTrattativa, LeggiStringaLingua("FR05")}, {imgcomboPriorita, LeggiStringaLingua("1929")}});
    connect(imgcomboPriorita, &QComboBox::activated, this,
            [this] { ImpostaPriorita(m_conn, m_id, imgcomboPriorita->currentData().toInt()); });
    resize(520, 440);
}

void frmDettagliPraticaNotificata::VisualizzaDettagliPratica(int IDPratica, const QString &DataAvviso) {
    m_IDRecord = IDPratica;
    txtDataAvviso->setText(DataAvviso);
    cmdVai->setEnabled(bool(Vai)); // the case section's jump, where one is given
    const RiepilogoPraticaNotificata p = LeggiRiepilogoPratica(m_conn, IDPratica);
    lblProtocolliPratica->setText(p.ProtocolliCollegati > 0 ? QString::number(p.ProtocolliCollegati)
                                                            : QString());
    if (!p.trovata)
        return;
    lblNumPratica->setText(QString::number(IDPratica));
    lblTitolo->setText(p.Titolo);
    lblTitolo->setToolTip(suggerimentoPiano(p.Titolo));
    lblDataApertura->setText(TestoDataBreve(p.DataApertura));
    txtNoteTrattativa->setPlainText(p.Descrizione);
    lblSettorePratica->setText(p.Settore);
    if (!p.CartellaFile.trimmed().isEmpty())
        lblNumFile->setText(conteggioFile(QStringLiteral("Dossiers/") + p.CartellaFile));
}
