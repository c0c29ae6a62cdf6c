/*
 * Runs the register move on a worker thread while a nested event loop keeps the modal window
 * answering. Showing the window queues Esegui, which starts the thread; each step the worker
 * reports comes back as a queued call to mostraAvanzamento, and the report's return value carries
 * the cancel flag the other way. Once the thread has ended, Esegui stores the result, calls
 * DopoTrasferimento, then either tells the failure and closes or turns the window into a table of
 * counts. m_inCorso and m_eseguito allow one run per window and decide what Cancel, Esc and the
 * close button do.
 */
#include "app/settings/frmTrasferimentoRegistro.h"

#include "app/common/FormLayer.h"
#include "app/common/NomiPulsanti.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/DatabaseServer.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

using namespace vlt;

namespace {

QString numero(qint64 n) {
    return QLocale().toString(n);
}

// The move as the worker runs it: both connections are its own.
EsitoTrasferimento trasferisci(const QString &fileDatabase, const ImpostazioniDataBase &impostazioni,
                               int utente, const SegnalaTrasferimento &avanzamento) {
    EsitoTrasferimento esito;
    // Qt's SQL connections may be used only on the thread that made them, so both are opened here
    // in the worker instead of being handed in by the window.
    db::Connection file, server;
    QString messaggio;
    if (ApriDatabase(file, fileDatabase, &messaggio) != db::OpenError::None) {
        esito.errore = messaggio;
        return esito;
    }
    const db::OpenError e = ApriDatabaseServer(server, impostazioni, &messaggio, false);
    if (e != db::OpenError::None) {
        // Another program's tables are tables all the same.
        esito.stato =
            e == db::OpenError::NotADatabase ? StatoTrasferimento::NonVuoto : StatoTrasferimento::Fallito;
        // Any other failure to open comes before a row is moved, so it leaves serverVuoto true.
        esito.serverVuoto = e != db::OpenError::NotADatabase;
        esito.errore = messaggio;
        return esito;
    }
    return TrasferisciRegistroSulServer(file, server, utente, avanzamento);
}

} // namespace

frmTrasferimentoRegistro::frmTrasferimentoRegistro(const QString &fileDatabase,
                                                   const ImpostazioniDataBase &server, int IDUtente,
                                                   QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      m_file(fileDatabase), m_server(server), m_utente(IDUtente) {
    setObjectName(QStringLiteral("frmTrasferimentoRegistro"));
    setWindowTitle(LeggiStringaLingua("SV30"));
    setModal(true);
    lblFase = form::make<QLabel>(this, QStringLiteral("lblFase"));
    lblFase->setText(LeggiStringaLingua("SV07"));
    barAvanzamento = form::make<QProgressBar>(this, QStringLiteral("barAvanzamento"));
    barAvanzamento->setRange(0, 1000);
    barAvanzamento->setValue(0);
    lblFase->setBuddy(barAvanzamento); // the bar is heard by the work it measures
    lblEsito = form::make<QLabel>(this, QStringLiteral("lblEsito"));
    lblEsito->setWordWrap(true);
    lblEsito->setVisible(false);
    lstConteggi = form::make<QTreeWidget>(this, QStringLiteral("lstConteggi"));
    lstConteggi->setRootIsDecorated(false);
    lstConteggi->setHeaderLabels(
        {LeggiStringaLingua("SV27"), LeggiStringaLingua("SV28"), LeggiStringaLingua("SV29")});
    lstConteggi->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lstConteggi->setMinimumHeight(lstConteggi->fontMetrics().height() * 20);
    lstConteggi->setVisible(false);
    cmdAnnulla = form::make<QPushButton>(this, QStringLiteral("cmdAnnulla"));
    cmdAnnulla->setText(LeggiStringaLingua("0472"));
    cmdOK = form::make<QPushButton>(this, QStringLiteral("cmdOK"));
    cmdOK->setText(LeggiStringaLingua("FL03"));
    cmdOK->setVisible(false);
    form::setAccessibleNames({{lstConteggi, LeggiStringaLingua("SV31")}});
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(cmdAnnulla);
    pulsanti->addWidget(cmdOK);
    auto *l = new QVBoxLayout(this);
    l->addWidget(lblFase);
    l->addWidget(barAvanzamento);
    l->addWidget(lblEsito);
    l->addWidget(lstConteggi, 1);
    l->addLayout(pulsanti);
    setMinimumWidth(520);
    form::tabOrder({lstConteggi, cmdAnnulla, cmdOK});
    connect(cmdAnnulla, &QPushButton::clicked, this, &frmTrasferimentoRegistro::cmdAnnulla_Click);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

void frmTrasferimentoRegistro::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Queued so that the nested loop in Esegui does not start inside the show event. The flags are
    // tested again when the timer fires, because Esegui may have been called directly in between.
    if (!m_eseguito && !m_inCorso)
        QTimer::singleShot(0, this, [this] {
            if (!m_eseguito && !m_inCorso)
                Esegui();
        });
}

void frmTrasferimentoRegistro::mostraAvanzamento(const AvanzamentoTrasferimento &a) {
    QString testo;
    switch (a.fase) {
    case AvanzamentoTrasferimento::Fase::Schema:
        testo = LeggiStringaLingua("SV07");
        // A range of 0 to 0 turns the bar into a busy indicator, for a phase that has no count to
        // measure. The counted phases must therefore set their range again.
        barAvanzamento->setRange(0, 0);
        break;
    case AvanzamentoTrasferimento::Fase::Righe:
        testo = LeggiStringaLingua("SV08").replace(QLatin1String("[T]"), a.tabella);
        barAvanzamento->setRange(0, 1000);
        // Thousandths of the table's rows: 250 of 2000 gives 125. The bound holds the bar at 1000
        // if more rows arrive than were counted, and an empty table shows 0 instead of dividing by
        // zero.
        barAvanzamento->setValue(
            a.totale > 0 ? int(qBound<qint64>(qint64(0), a.fatte * 1000 / a.totale, qint64(1000))) : 0);
        break;
    case AvanzamentoTrasferimento::Fase::Indici:
        // fatte counts the indexes already finished, so the text names the one in work: with 3 of
        // 12 done it says 4 of 12 while the bar stands at 250.
        testo = LeggiStringaLingua("SV09")
                    .replace(QLatin1String("[N]"), numero(a.fatte + 1))
                    .replace(QLatin1String("[M]"), numero(a.totale));
        barAvanzamento->setRange(0, 1000);
        barAvanzamento->setValue(a.totale > 0 ? int(a.fatte * 1000 / a.totale) : 0);
        break;
    case AvanzamentoTrasferimento::Fase::Statistiche:
        testo = LeggiStringaLingua("SV24");
        barAvanzamento->setRange(0, 0);
        break;
    }
    // Many reports of one table give the same text, so the label is set and announced only when
    // the phase, table or index changes.
    if (lblFase->text() != testo) {
        lblFase->setText(testo);
        AnnunciaNomeCambiato(lblFase);
    }
}

void frmTrasferimentoRegistro::Esegui() {
    if (m_inCorso || m_eseguito)
        return;
    m_inCorso = true;
    // The worker gets copies of the settings, so it reads no member of the window except the
    // atomic cancel flag.
    const QString file = m_file;
    const ImpostazioniDataBase server = m_server;
    const int utente = m_utente;
    QPointer<frmTrasferimentoRegistro> finestra(this);
    // The worker tells each step as it starts; the window shows the latest.
    const SegnalaTrasferimento segnala = [this, finestra](const AvanzamentoTrasferimento &a) {
        // Runs on the worker's thread, where widgets must not be touched, so the painting is
        // posted to the window's thread. The step is captured by value because the worker goes on
        // without waiting for it to be shown.
        QMetaObject::invokeMethod(
            this,
            [finestra, a] {
                if (finestra)
                    finestra->mostraAvanzamento(a);
            },
            Qt::QueuedConnection);
        // False asks the move to stop; a cancel reaches the worker only with its next report.
        return !m_annulla.load();
    };
    EsitoTrasferimento esito;
    // The thread writes esito and calls segnala by reference, both locals of this method, so it
    // must not return before the thread has ended.
    std::unique_ptr<QThread> lavoro(QThread::create(
        [&esito, file, server, utente, &segnala] { esito = trasferisci(file, server, utente, segnala); }));
    QEventLoop attendi;
    // The quit is posted as an event: if the thread ends before exec() starts, the loop still
    // finds it and leaves. A direct call at that moment would be lost and the wait would never
    // end.
    connect(lavoro.get(), &QThread::finished, &attendi, &QEventLoop::quit, Qt::QueuedConnection);
    setCursor(Qt::BusyCursor);
    lavoro->start();
    attendi.exec();
    // finished is emitted just before the thread really stops; the wait makes it right to read
    // esito and to destroy the QThread.
    lavoro->wait();
    // What the worker told last must not paint over the result.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    unsetCursor();
    m_esito = esito;
    // Both flags change before the callback and the message box, so Eseguito() and Esito() already
    // answer there and closing the window no longer means cancelling.
    m_inCorso = false;
    m_eseguito = true;
    if (DopoTrasferimento)
        DopoTrasferimento(m_esito);
    const QString testo = TestoEsitoTrasferimento(m_esito, DescrizioneServer(m_server));
    if (!m_esito.riuscito()) {
        dialogs::ParentWindowScope finestraBox(this);
        // An occupied server, a cancel or refused data get the milder icon; the other failures are
        // shown as critical.
        const bool rifiuto = m_esito.stato == StatoTrasferimento::NonVuoto ||
                             m_esito.stato == StatoTrasferimento::Annullato ||
                             m_esito.stato == StatoTrasferimento::DatoRifiutato;
        dialogs::MsgBox(testo, rifiuto ? dialogs::Exclamation : dialogs::Critical, kTitoloProgramma);
        QDialog::reject();
        return;
    }
    barAvanzamento->setRange(0, 1000);
    barAvanzamento->setValue(1000);
    lblFase->setVisible(false);
    barAvanzamento->setVisible(false);
    lblEsito->setText(testo);
    lblEsito->setVisible(true);
    mostraConteggi();
    cmdAnnulla->setVisible(false);
    cmdOK->setVisible(true);
    cmdOK->setDefault(true);
    cmdOK->setFocus();
    // Grown to hold the result and every table's row, within the screen.
    adjustSize();
    AnnunciaNomeCambiato(lblEsito);
}

void frmTrasferimentoRegistro::mostraConteggi() {
    lstConteggi->clear();
    for (const ConteggioTabella &c : m_esito.conteggi) {
        auto *riga = new QTreeWidgetItem(lstConteggi, {c.tabella, numero(c.file), numero(c.server)});
        riga->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        riga->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    lstConteggi->resizeColumnToContents(1);
    lstConteggi->resizeColumnToContents(2);
    lstConteggi->setVisible(true);
}

// During the move this only raises the flag and greys the button; the window stays until Esegui
// sees the thread end. If the move completes before noticing the flag, its counts are shown as
// usual.
void frmTrasferimentoRegistro::cmdAnnulla_Click() {
    if (!m_inCorso) {
        QDialog::reject();
        return;
    }
    m_annulla.store(true);
    cmdAnnulla->setEnabled(false);
}

void frmTrasferimentoRegistro::closeEvent(QCloseEvent *e) {
    // Closed while moving: the move is cancelled and tells its end.
    if (m_inCorso) {
        cmdAnnulla_Click();
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// QDialog turns Esc into this call. Letting it through during the move would hide the window while
// Esegui is still waiting in its loop.
void frmTrasferimentoRegistro::reject() {
    if (m_inCorso) {
        cmdAnnulla_Click();
        return;
    }
    QDialog::reject();
}
