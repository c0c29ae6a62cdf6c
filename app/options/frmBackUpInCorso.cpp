/*
 * Runs one backup on the window's own thread. The constructor starts a timer, and its first tick
 * runs the whole job inside tmrAnimazione_Timer; progress comes back through Avanzamento, which
 * lets waiting events in. Cancel, close and Escape can therefore arrive while the job is still on
 * the call stack, where they set flags that are read later.
 */
#include "app/options/frmBackUpInCorso.h"

#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

frmBackUpInCorso::frmBackUpInCorso(vlt::db::Connection &conn, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      m_conn(conn) {
    setObjectName(QStringLiteral("frmBackUpInCorso"));
    setWindowTitle(LeggiStringaLingua("BK01"));
    setModal(true);
    lblOperazioneInCorso = new QLabel(LeggiStringaLingua("BK02"), this);
    lblmsg = new QLabel(LeggiStringaLingua("BK03"), this);
    lblmsg->setWordWrap(true);
    barAvanzamento = new QProgressBar(this);
    barAvanzamento->setRange(0, 1000);
    barAvanzamento->setValue(0);
    lblOperazioneInCorso->setBuddy(barAvanzamento); // the bar is heard by the work it measures
    cmdAnnulla = new QPushButton(LeggiStringaLingua("0472"), this);
    cmdOK = new QPushButton(LeggiStringaLingua("FL03"), this);
    cmdOK->setVisible(false);
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(cmdAnnulla);
    pulsanti->addWidget(cmdOK);
    auto *l = new QVBoxLayout(this);
    l->addWidget(lblOperazioneInCorso);
    l->addWidget(barAvanzamento);
    l->addWidget(lblmsg);
    l->addLayout(pulsanti);
    setMinimumWidth(420);
    connect(cmdAnnulla, &QPushButton::clicked, this, &frmBackUpInCorso::cmdAnnulla_Click);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    tmrAnimazione = new QTimer(this);
    // The job type, the folder and DopoBackup must be set before this first tick.
    tmrAnimazione->setInterval(300);
    connect(tmrAnimazione, &QTimer::timeout, this, &frmBackUpInCorso::tmrAnimazione_Timer);
    tmrAnimazione->start();
}

// The bar counts thousandths, rounded down and kept within 0 and 1000: 3 of 8 gives 375, and a
// total of zero leaves it alone. Events are handled before the flag is read, so a cancel clicked
// now already makes this call return false.
bool frmBackUpInCorso::Avanzamento(qint64 fatto, qint64 totale) {
    if (totale > 0)
        barAvanzamento->setValue(int(qBound<qint64>(qint64(0), fatto * 1000 / totale, qint64(1000))));
    // The window answers between two steps of the copy (cancel, repaint).
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !m_annulla.load();
}

void frmBackUpInCorso::tmrAnimazione_Timer() {
    // Stopped first, or the events let in by Avanzamento would bring further ticks during the
    // copy.
    tmrAnimazione->stop();
    if (m_eseguito || m_inCorso)
        return;
    m_inCorso = true;
    OpzioniBackup o;
    o.cancel = &m_annulla;
    o.progress = [this](qint64 fatto, qint64 totale) { return Avanzamento(fatto, totale); };
    {
        vlt::dialogs::ParentWindowScope finestra(this);
        m_esito = EseguiBackupTipo(TipoBackup, m_conn, CartellaBackup, o);
    }
    // Cleared before DopoBackup and accept, so a close from there is no longer taken for a cancel.
    m_inCorso = false;
    m_eseguito = true;
    if (m_esito.esito == EsitoCopia::Riuscita)
        barAvanzamento->setValue(1000);
    lblOperazioneInCorso->setVisible(false);
    lblmsg->setText(LeggiStringaLingua(m_esito.chiaveMessaggio));
    cmdAnnulla->setVisible(false);
    cmdOK->setVisible(true);
    cmdOK->setFocus();
    if (DopoBackup)
        DopoBackup(TipoBackup, m_esito);
    if (m_chiudiAllaFine)
        accept();
}

void frmBackUpInCorso::cmdAnnulla_Click() {
    if (!m_eseguito && !m_inCorso) {
        // Closed before the job began: nothing is copied.
        tmrAnimazione->stop();
        // Marks the job as done, so a later tick cannot start it.
        m_eseguito = true;
        accept();
        return;
    }
    m_annulla.store(true);
    cmdAnnulla->setEnabled(false);
}

void frmBackUpInCorso::closeEvent(QCloseEvent *e) {
    if (m_inCorso) {
        // A close while copying cancels the copy; the window closes after it.
        m_chiudiAllaFine = true;
        cmdAnnulla_Click();
        // The job is still running further down the call stack, so the window has to stay until it
        // returns.
        e->ignore();
        return;
    }
    tmrAnimazione->stop();
    QDialog::closeEvent(e);
}

// Escape comes here without a close event, so the same postponement is needed.
void frmBackUpInCorso::reject() {
    if (m_inCorso) {
        m_chiudiAllaFine = true;
        cmdAnnulla_Click();
        return;
    }
    tmrAnimazione->stop();
    QDialog::reject();
}
