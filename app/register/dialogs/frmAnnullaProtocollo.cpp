/*
 * Asks the user for the reasons before a register entry is cancelled, with the entry's summary in
 * view. The caller loads the entry through VisualizzaDettagliProtocollo(), runs the dialog and
 * then reads the reasons from MotiviAnnullamento(). Confirming trims the text, refuses an empty
 * result and stores it before closing with accept(); the exit button clears the stored text and
 * closes with reject().
 */
#include "app/register/dialogs/frmAnnullaProtocollo.h"
#include "app/common/FormLayer.h"

#include "app/register/dialogs/RiepilogoProtocollo.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {} // namespace

// Narrows two indexes towards each other and copies what lies between. For "  a b " (6 characters)
// inizio stops at 2 and fine at 5, so mid(2, 3) gives "a b". With blanks alone inizio reaches
// fine, the second loop does not run and the result is empty.
QString TogliSpaziEsterni(const QString &testo) {
    qsizetype inizio = 0, fine = testo.size();
    while (inizio < fine && testo.at(inizio) == u' ')
        ++inizio;
    while (fine > inizio && testo.at(fine - 1) == u' ')
        --fine;
    return testo.mid(inizio, fine - inizio);
}

frmAnnullaProtocollo::frmAnnullaProtocollo(vlt::db::Connection &conn, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAnnullaProtocollo"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint) |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(LeggiStringaLingua("AN01"));
    auto *icona = new QLabel(this);
    icona->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    lblMessaggio = new QLabel(LeggiStringaLingua("AN04"), this);
    lblMessaggio->setObjectName(QStringLiteral("lblMessaggio"));
    m_riepilogo = new RiepilogoProtocollo(conn, RiepilogoProtocollo::Ospite::Annullamento, this);
    lblMessaggio2 = new QLabel(LeggiStringaLingua("AN03"), this);
    lblMessaggio2->setObjectName(QStringLiteral("lblMessaggio2"));
    txtMotiviAnnullamento = new QPlainTextEdit(this);
    txtMotiviAnnullamento->setObjectName(QStringLiteral("txtMotiviAnnullamento"));
    lblMessaggio2->setBuddy(txtMotiviAnnullamento);
    txtMotiviAnnullamento->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the buttons instead of writing a tab character into the reasons.
    txtMotiviAnnullamento->setTabChangesFocus(true);
    vlt::form::paintField(txtMotiviAnnullamento, vlt::form::FieldState::Active);
    cmdAnnullaProtocollo = new QPushButton(LeggiStringaLingua("AN02"), this);
    cmdAnnullaProtocollo->setObjectName(QStringLiteral("cmdAnnullaProtocollo"));
    // Push buttons in a QDialog are auto-default unless told otherwise; with this off on both,
    // Enter pressed elsewhere in the dialog triggers neither of them.
    cmdAnnullaProtocollo->setAutoDefault(false);
    connect(cmdAnnullaProtocollo, &QPushButton::clicked, this,
            &frmAnnullaProtocollo::cmdAnnullaProtocollo_Click);
    cmdEsci = new QPushButton(LeggiStringaLingua("1833"), this);
    cmdEsci->setObjectName(QStringLiteral("cmdEsci"));
    cmdEsci->setAutoDefault(false);
    connect(cmdEsci, &QPushButton::clicked, this, &frmAnnullaProtocollo::cmdEsci_Click);

    auto *alto = new QHBoxLayout;
    alto->addWidget(icona);
    alto->addWidget(lblMessaggio, 1);
    auto *comandi = new QHBoxLayout;
    comandi->addStretch(1);
    comandi->addWidget(cmdAnnullaProtocollo);
    comandi->addWidget(cmdEsci);
    auto *v = new QVBoxLayout(this);
    v->addLayout(alto);
    v->addWidget(m_riepilogo, 1);
    v->addWidget(lblMessaggio2);
    v->addWidget(txtMotiviAnnullamento);
    v->addLayout(comandi);
    // Room for the whole summary at the desktop's font (the original's
    // 9855 x 6615 twips held smaller boxes).
    setFixedSize(900, 660);
    QPalette w = palette();
    w.setColor(QPalette::Window, Stato().ColoreSfondoForm);
    setPalette(w);
}

void frmAnnullaProtocollo::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Without this the focus would start in the summary, which was created earlier; the user can
    // type the reasons at once, each time the dialog is shown.
    txtMotiviAnnullamento->setFocus();
}

void frmAnnullaProtocollo::VisualizzaDettagliProtocollo(qint64 IDProtocollo) {
    m_riepilogo->VisualizzaDettagliProtocollo(IDProtocollo);
}

void frmAnnullaProtocollo::cmdAnnullaProtocollo_Click() {
    const vlt::dialogs::ParentWindowScope finestra(this);
    const QString motivi = TogliSpaziEsterni(txtMotiviAnnullamento->toPlainText());
    // A text of blanks alone counts as empty, and the dialog stays open for another try. A lone
    // line break passes, because just U+0020 is trimmed.
    if (motivi.isEmpty()) {
        vlt::dialogs::MsgBox(LeggiStringaLingua("1677"), vlt::dialogs::Exclamation,
                             LeggiStringaLingua("0014"));
        return;
    }
    // Stored before accept(), which ends the dialog's loop and signals its end, so whoever reacts
    // to that already finds the reasons.
    m_motivi = motivi;
    accept();
}

void frmAnnullaProtocollo::cmdEsci_Click() {
    // Drops reasons confirmed in an earlier run of the same dialog object, so the caller cannot
    // take them for this one's.
    m_motivi.clear();
    reject();
}
