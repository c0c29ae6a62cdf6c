/*
 * Puts up two radio buttons and keeps the dialog open until a choice is stored or the user agrees
 * to end the program. ChiediSceltaNumerazione creates the dialog, hands it to the caller's show
 * function and turns the result into go on or stop. Both buttons set m_chiusoDalProgramma before
 * they finish the dialog. closeEvent reads that flag to tell a finished answer from a click on the
 * window's own close button, which it treats as Annulla.
 */
#include "app/options/frmNumerazioneProtocollo.h"

#include "core/options/SceltaNumerazione.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace vlt;

frmNumerazioneProtocollo::frmNumerazioneProtocollo(db::Connection &conn, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      m_conn(conn) {
    setObjectName(QStringLiteral("frmNumerazioneProtocollo"));
    setWindowTitle(kTitoloProgramma + QStringLiteral(" - ") + LeggiStringaLingua("IM01"));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    Label1 = new QLabel(LeggiStringaLingua("IM05"), this);
    optNumerazioneProtocollo[0] = new QRadioButton(LeggiStringaLingua("IM04"), this);
    optNumerazioneProtocollo[1] = new QRadioButton(LeggiStringaLingua("IM03"), this);
    cmdOK = new QPushButton(LeggiStringaLingua("FL03"), this);
    cmdAnnulla = new QPushButton(LeggiStringaLingua("0472"), this);
    // With autoDefault on, a focused button takes Enter as a click itself, before keyPressEvent of
    // the dialog can swallow the key.
    for (QPushButton *b : {cmdOK, cmdAnnulla})
        b->setAutoDefault(false);
    auto *l = new QVBoxLayout(this);
    l->addWidget(Label1);
    l->addWidget(optNumerazioneProtocollo[0]);
    l->addWidget(optNumerazioneProtocollo[1]);
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(cmdOK);
    pulsanti->addWidget(cmdAnnulla);
    l->addLayout(pulsanti);
    setMinimumWidth(400);
    cmdOK->setFocus();
    connect(cmdOK, &QPushButton::clicked, this, &frmNumerazioneProtocollo::cmdOK_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &frmNumerazioneProtocollo::cmdAnnulla_Click);
}

void frmNumerazioneProtocollo::cmdOK_Click() {
    dialogs::ParentWindowScope finestra(this);
    if (!optNumerazioneProtocollo[0]->isChecked() && !optNumerazioneProtocollo[1]->isChecked()) {
        dialogs::MsgBox(LeggiStringaLingua("1169"), dialogs::Exclamation, kTitoloProgramma);
        return;
    }
    // Two buttons give one yes or no: the second one ticked passes true, the first one passes
    // false. The check above has ruled out neither being ticked.
    if (!MemorizzaSceltaNumerazione(m_conn, optNumerazioneProtocollo[1]->isChecked())) {
        // Not stored: the question stays, to be answered again.
        MostraErroreDatabase(QStringLiteral("cmdOK_Click "), m_conn, false);
        return;
    }
    m_chiusoDalProgramma = true;
    accept();
}

void frmNumerazioneProtocollo::cmdAnnulla_Click() {
    dialogs::ParentWindowScope finestra(this);
    if (dialogs::MsgBox(LeggiStringaLingua("0392"), dialogs::YesNo | dialogs::Question, kTitoloProgramma) !=
        dialogs::Yes)
        return;
    m_chiusoDalProgramma = true;
    reject();
    ChiudiProgramma();
}

void frmNumerazioneProtocollo::closeEvent(QCloseEvent *e) {
    if (m_chiusoDalProgramma || ChiusuraProgrammaInCorso()) {
        e->accept();
        return;
    }
    // The close is refused first, then the same confirmation as Annulla is asked. After a No the
    // window is still there; after a Yes cmdAnnulla_Click ends it.
    e->ignore();
    cmdAnnulla_Click();
}

void frmNumerazioneProtocollo::keyPressEvent(QKeyEvent *e) {
    // Neither Enter nor Esc answers the question.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(e);
}

bool ChiediSceltaNumerazione(db::Connection &conn, const std::function<int(QDialog &)> &show,
                             QWidget *parent) {
    if (!SceltaNumerazioneDovuta(conn))
        return true;
    frmNumerazioneProtocollo f(conn, parent);
    // An accepted answer is not enough, since the program may have been ended while the dialog was
    // running.
    return show(f) == QDialog::Accepted && !ProgrammaTerminato();
}
