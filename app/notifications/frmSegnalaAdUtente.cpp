/*
 * Runs the dialog that notifies users about a register entry or a case file and lists the
 * notifications already sent about it. The two Apri functions at the end build it and show it
 * modally. Ticking a user goes through lstvUtenti_ItemCheck, which asks for any confirmation and
 * then either changes the pending set or writes to the database, depending on whether the record
 * is stored. The reminder and priority wait for cmdOK_Click. Code that changes the user list
 * itself raises m_riempimento first, so that its changes are not taken for clicks.
 */
#include "app/notifications/frmSegnalaAdUtente.h"

#include "app/common/FinestraModale.h"
#include "app/common/FormLayer.h"
#include "app/notifications/CalendarioAvviso.h"
#include "app/notifications/frmDettagliNotifica.h"
#include "core/register/collUtenti.h"
#include "core/startup/ErrorReport.h"

#include "core/register/CondizioniVisibilita.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace vlt;

namespace {
constexpr int kChiaveRole = Qt::UserRole;        // IDUtente, or IDDettaglio in the notifications list
constexpr int kDettaglioRole = Qt::UserRole + 1; // the row this user got from the dialog
// Copied from VisualizzaSoloPropri; confermaSpunta reads it to ask before such a user is ticked on
// an entry.
constexpr int kSoloPropriRole = Qt::UserRole + 2;

// An invalid date gives an empty cell instead of a formatted one; 2 March 2024 at 9:05 gives
// 02/03/2024 09:05.
QString testoData(const QDateTime &t) {
    return t.isValid() ? QLocale().toString(t, QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
}
} // namespace

// Each item's position equals its data: i = 2 adds text 1932 with data 3 at index 3. The dialog
// relies on this, since it selects by index and reads the choice back with currentData, so a level
// inserted out of order would break it.
void RiempiPriorita(QComboBox *combo) {
    combo->addItem(QString(), 0);
    const char *chiavi[] = {"1930", "1931", "1932", "1934"};
    for (int i = 0; i < 4; ++i)
        combo->addItem(LeggiStringaLingua(chiavi[i]), i + 1);
}

// The record is copied, but the connection and the pending set are kept by reference and must
// outlive the dialog. creaControlli has to come first because the later steps use its widgets. The
// signals are already connected when riempiUtenti fills the list, which is why that method needs
// its guard.
frmSegnalaAdUtente::frmSegnalaAdUtente(db::Connection &conn, const RecordDaSegnalare &record,
                                       SegnalazioniInSospeso &pending, QWidget *parent)
    : QDialog(parent), m_conn(conn), m_record(record), m_pending(pending) {
    setObjectName(QStringLiteral("frmSegnalaAdUtente"));
    creaControlli();
    collegaEventi();
    riempiUtenti();
    if (!record.memorizzato)
        txtDataAvviso->setText(TestoAvviso(pending.DataAvviso));
    else
        mostraAvvisoMemorizzato();
    riempiNotifiche();
    const bool pratica = record.tipo == TipoNotifica::Pratica;
    // Without modifica the dialog only displays: the users and the reminder controls disappear,
    // the priority of a case stays visible but locked, and OK just closes.
    if (!record.modifica) {
        for (QWidget *w : std::initializer_list<QWidget *>{
                 lstvUtenti, lblDataAvviso, txtDataAvviso, m_avviso.cmdDataAvviso, m_avviso.cmdTogli1Ora,
                 m_avviso.cmdAumenta1Ora, m_avviso.cmdAumenta30Minuti})
            w->hide();
        if (cmbPriorita)
            cmbPriorita->setEnabled(false);
        setWindowTitle(LeggiStringaLingua(pratica ? "0674" : "0502"));
    } else {
        setWindowTitle(LeggiStringaLingua(pratica ? "SU10" : "SU01"));
    }
    // Runs after creaControlli has set the captions, because the notifications list takes its
    // accessible name from the text of lblSegnalato.
    nominaControlli();
}

// The users above; the reminder, the priority of a case and OK; the
// notifications already sent below.
void frmSegnalaAdUtente::creaControlli() {
    using vlt::form::make;
    auto *v = new QVBoxLayout(this);
    lstvUtenti = make<QTreeWidget>(this, QStringLiteral("lstvUtenti"));
    lstvUtenti->setHeaderLabels(
        {LeggiStringaLingua("FA13"), LeggiStringaLingua("FA14"), LeggiStringaLingua("FB27")});
    lstvUtenti->setRootIsDecorated(false);
    lstvUtenti->setMinimumSize(520, 160);
    v->addWidget(lstvUtenti);
    auto *riga = new QGridLayout;
    lblDataAvviso = make<QLabel>(this, QStringLiteral("lblDataAvviso"));
    riga->addWidget(lblDataAvviso, 0, 0, 1, 4);
    m_avviso = ControlliAvviso::crea(this);
    // The same widget that m_avviso owns and shifts, kept under its own name so that the reading
    // and writing code need not go through m_avviso.
    txtDataAvviso = m_avviso.txtDataAvviso;
    m_avviso.cmdDataAvviso->setFixedWidth(28);
    riga->addLayout(m_avviso.riga(), 1, 0, 1, 4);
    if (m_record.tipo == TipoNotifica::Pratica) {
        cmbPriorita = make<QComboBox>(this, QStringLiteral("cmbPriorita"));
        RiempiPriorita(cmbPriorita);
        // Index and value coincide, and qBound keeps an out-of-range value selectable: 7 becomes 4
        // and -1 becomes 0. On a stored case, mostraAvvisoMemorizzato replaces this choice later
        // if it finds an open notification.
        cmbPriorita->setCurrentIndex(qBound(0, m_pending.Priorita, 4));
        riga->addWidget(make<QLabel>(this, QStringLiteral("lblPriorita")), 2, 0);
        riga->addWidget(cmbPriorita, 2, 1);
    }
    cmdOK = make<QPushButton>(this, QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    riga->addWidget(cmdOK, 1, 4);
    v->addLayout(riga);
    lblSegnalato = make<QLabel>(this, QStringLiteral("lblSegnalato"), true);
    lwNotifiche = make<QTreeWidget>(this, QStringLiteral("lwNotifiche"), true);
    lwNotifiche->setRootIsDecorated(false);
    lwNotifiche->setMinimumWidth(640);
    lwNotifiche->setHeaderLabels({LeggiStringaLingua("1870"), LeggiStringaLingua("1871"),
                                  LeggiStringaLingua("1872"), LeggiStringaLingua("1873"),
                                  LeggiStringaLingua("0503"), LeggiStringaLingua("1204")});
    v->addWidget(lblSegnalato);
    v->addWidget(lwNotifiche);
    vlt::form::setCaptions(this,
                           {{"lblDataAvviso", "SU09"},
                            {"lblPriorita", "1929"},
                            {"cmdOK", "FL03"},
                            {"lblSegnalato", m_record.tipo == TipoNotifica::Pratica ? "SU11" : "SU08"}});
}

// Named as their captions read; the users' list, which has none, by what its
// ticks do.
void frmSegnalaAdUtente::nominaControlli() {
    m_avviso.nomina(LeggiStringaLingua("SU09"));
    vlt::form::setAccessibleNames({
        {lstvUtenti, LeggiStringaLingua("SU14")},
        {cmbPriorita, LeggiStringaLingua("1929")},
        {cmdOK, LeggiStringaLingua("FL03")},
        {lwNotifiche, lblSegnalato->text()},
    });
}

void frmSegnalaAdUtente::collegaEventi() {
    connect(cmdOK, &QPushButton::clicked, this, &frmSegnalaAdUtente::cmdOK_Click);
    connect(m_avviso.cmdDataAvviso, &QPushButton::clicked, this, [this] { m_avviso.scegliGiorno(); });
    // itemChanged fires for changes of data as well as of ticks, and for those made by code as
    // well as by the user. The tick lives in column 0, and m_riempimento filters out the dialog's
    // own changes.
    connect(lstvUtenti, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *r, int colonna) {
        if (colonna == 0 && !m_riempimento)
            lstvUtenti_ItemCheck(r);
    });
    connect(lwNotifiche, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *r) {
        // Only one's own received notification opens; the dialog closes after it.
        if (!r || r->data(1, kChiaveRole).toInt() != Stato().IDUtenteCorrente || !ApriDettaglio)
            return;
        // The dialog is hidden while the detail is open and is accepted only once the callback
        // returns.
        hide();
        ApriDettaglio(r->data(0, kChiaveRole).toInt());
        accept();
    });
}

void frmSegnalaAdUtente::riempiUtenti() {
    // Creating and ticking rows below emits itemChanged; without the guard, filling the list of a
    // stored record would write notifications for the users it ticks.
    m_riempimento = true;
    // The signed-in user's unread notifications of a stored record are ticked.
    QHash<int, int> gia;
    if (m_record.memorizzato)
        for (const NotificaRecord &n : NotificheDelRecord(m_conn, m_record.tipo, m_record.IDRecord))
            if (n.IDUtenteSegnalante == Stato().IDUtenteCorrente && !n.Letto && !gia.contains(n.IDUtente))
                gia.insert(n.IDUtente, n.IDDettaglio);
    for (const UtenteNotificabile &u : UtentiNotificabili(m_conn)) {
        auto *r = new QTreeWidgetItem(lstvUtenti, {u.Nome, u.Cognome, u.UserID});
        r->setData(0, kChiaveRole, u.IDUtente);
        r->setData(0, kSoloPropriRole, u.VisualizzaSoloPropri);
        // Users without an open notification get 0, the default of value(). scriviSpunta needs the
        // ID to know which row to delete when the tick is cleared.
        r->setData(0, kDettaglioRole, gia.value(u.IDUtente));
        r->setFlags(r->flags() | Qt::ItemIsUserCheckable);
        // A stored record takes its ticks from the database, one being inserted from the pending
        // set; the two sources are never mixed.
        const bool spuntato =
            m_record.memorizzato ? gia.contains(u.IDUtente) : m_pending.Contiene(u.IDUtente);
        r->setCheckState(0, spuntato ? Qt::Checked : Qt::Unchecked);
    }
    lstvUtenti->resizeColumnToContents(0);
    lstvUtenti->resizeColumnToContents(1);
    m_riempimento = false;
}

// The boxes show what OK will give every open notification of this sender:
// the reminder and priority of the first one.
void frmSegnalaAdUtente::mostraAvvisoMemorizzato() {
    // Stops at the first unread notification sent by the signed-in user. If there is none, the
    // boxes keep what creaControlli gave them. The priority needs a second read, through
    // LeggiNotifica.
    for (const NotificaRecord &n : NotificheDelRecord(m_conn, m_record.tipo, m_record.IDRecord)) {
        if (n.IDUtenteSegnalante != Stato().IDUtenteCorrente || n.Letto)
            continue;
        txtDataAvviso->setText(TestoAvviso(n.DataAvviso));
        if (cmbPriorita)
            cmbPriorita->setCurrentIndex(
                qBound(0, LeggiNotifica(m_conn, m_record.tipo, n.IDDettaglio).Priorita, 4));
        return;
    }
}

void frmSegnalaAdUtente::riempiNotifiche() {
    lwNotifiche->clear();
    if (!m_record.memorizzato)
        return;
    // Read afresh on each call, because lstvUtenti_ItemCheck calls this again after a successful
    // write to show the added or removed row.
    const QList<NotificaRecord> righe = NotificheDelRecord(m_conn, m_record.tipo, m_record.IDRecord);
    for (const NotificaRecord &n : righe) {
        auto *r = new QTreeWidgetItem(lwNotifiche,
                                      {n.Segnalante, n.Destinatario, testoData(n.DataOraSegnalazione),
                                       testoData(n.DataAvviso), LeggiStringaLingua(n.Letto ? "0508" : "0506"),
                                       testoData(n.DataLettura)});
        // Column 0 carries the notification's ID and column 1 its recipient's; the double-click
        // handler checks the second before opening the first.
        r->setData(0, kChiaveRole, n.IDDettaglio);
        r->setData(1, kChiaveRole, n.IDUtente);
        // Unread rows are bold, from the stored flag.
        if (!n.Letto)
            for (int c = 0; c < 6; ++c) {
                QFont f = r->font(c);
                f.setBold(true);
                r->setFont(c, f);
            }
    }
    for (int c = 0; c < lwNotifiche->columnCount(); ++c)
        lwNotifiche->resizeColumnToContents(c);
    // The title and the list appear or vanish together, so clearing the last tick can hide both
    // and the first tick can bring them back.
    lblSegnalato->setVisible(!righe.isEmpty());
    lwNotifiche->setVisible(!righe.isEmpty());
}

// The box has already changed when this runs, so a refusal or a failed write has to put the old
// state back. Only ticking asks for confirmation; clearing a tick goes straight on.
void frmSegnalaAdUtente::lstvUtenti_ItemCheck(QTreeWidgetItem *riga) {
    const int utente = riga->data(0, kChiaveRole).toInt();
    const bool spuntato = riga->checkState(0) == Qt::Checked;
    dialogs::ParentWindowScope finestra(this);
    if (spuntato && !confermaSpunta(riga, utente)) {
        // Without the guard, taking the tick back would enter this method again as an untick and,
        // on a stored record, try to delete a notification that was never written.
        m_riempimento = true;
        riga->setCheckState(0, Qt::Unchecked);
        m_riempimento = false;
        return;
    }
    // Nothing reaches the database here. The pending set changes at once, so ticks stay in it even
    // if the dialog is closed without OK.
    if (!m_record.memorizzato) {
        if (spuntato)
            m_pending.Aggiungi(utente);
        else
            m_pending.Togli(utente);
        return;
    }
    if (!scriviSpunta(riga, utente, spuntato)) {
        m_riempimento = true;
        // Restores the opposite of what was asked: a failed tick is cleared, a failed untick is
        // ticked again, so the box keeps matching the stored rows.
        riga->setCheckState(0, spuntato ? Qt::Unchecked : Qt::Checked);
        m_riempimento = false;
        return;
    }
    riempiNotifiche();
}

namespace {
// What a failure refused: the tick of the user on that row, or its clearing.
QString testoSpunta(const QTreeWidgetItem *riga, bool spuntato) {
    // Column 2 holds the UserID, which takes the place of [U] in the message.
    return LeggiStringaLingua(spuntato ? "SU12" : "SU13").replace(QStringLiteral("[U]"), riga->text(2));
}
} // namespace

// Up to two questions are asked in turn, first about users limited to their own records, then
// about the sector. Answering No to either returns false, and the caller clears the tick.
bool frmSegnalaAdUtente::confermaSpunta(QTreeWidgetItem *riga, int utente) {
    // Seeing only one's own records concerns entries, not case files.
    if (m_record.tipo == TipoNotifica::Protocollo && riga->data(0, kSoloPropriRole).toBool()) {
        QString testo = LeggiStringaLingua("0509") + LeggiStringaLingua("0510") + QStringLiteral("\r\n") +
                        LeggiStringaLingua("0511");
        testo.replace(QStringLiteral("[U]"), riga->text(2));
        if (dialogs::MsgBox(testo, dialogs::YesNo | dialogs::Exclamation, LeggiStringaLingua("0014")) ==
            dialogs::No)
            return false;
    }
    const bool pratica = m_record.tipo == TipoNotifica::Pratica;
    // A case without a sector is anyone's to see.
    const bool senzaSettore = pratica && m_record.IDSettore == 0;
    if (senzaSettore)
        return true;
    GuastoDB letta;
    // False can mean either that the user is outside the sector or that the read failed; the
    // description in letta tells the two apart.
    if (VerificaSettoreUtente(m_conn, utente, m_record.IDSettore, &letta))
        return true;
    // An unread membership is a failure of the database, never an answer.
    if (!letta.descrizione.isEmpty()) {
        MostraErroreDatabase(QStringLiteral("VerificaSettoreUtente "), m_conn, false, letta.descrizione,
                             testoSpunta(riga, true));
        return false;
    }
    // The user is outside the sector, which is a warning and not a bar: any answer other than No
    // lets the tick stand.
    return dialogs::MsgBox(LeggiStringaLingua(pratica ? "0679" : "0513") + QStringLiteral("\r\n") +
                               LeggiStringaLingua(pratica ? "0680" : "0514"),
                           dialogs::YesNo | dialogs::Exclamation, LeggiStringaLingua("0014")) != dialogs::No;
}

// Returns true only when the database accepted the change. A refusal, flagged by rifiutato, shows
// its own message in errore, while other failures go to MostraErroreDatabase; rifiutato is
// therefore tested first in both branches.
bool frmSegnalaAdUtente::scriviSpunta(QTreeWidgetItem *riga, int utente, bool spuntato) {
    QString errore;
    bool rifiutato = false;
    // One who may no longer see the record is told so once; nothing is written.
    auto rifiuta = [&] {
        dialogs::MsgBox(errore, dialogs::OKOnly | dialogs::Exclamation, kTitoloProgramma);
        return false;
    };
    if (spuntato) {
        const int id = MemorizzaUtenteDestinatario(m_conn, m_record.tipo, m_record.IDRecord, utente,
                                                   Stato().IDUtenteCorrente, &errore,
                                                   QDateTime::currentDateTime(), &rifiutato);
        if (rifiutato)
            return rifiuta();
        if (id == 0) {
            dialogs::ParentWindowScope finestra(this);
            MostraErroreDatabase(QStringLiteral("MemorizzaUtenteDestinatario "), m_conn, false, errore,
                                 testoSpunta(riga, true));
            return false;
        }
        // Keeps the new ID on the row so that a later untick in the same dialog deletes that
        // notification: if the write returned 57, the untick passes 57 and then resets the role to
        // 0.
        impostaDettaglio(riga, id);
        return true;
    }
    if (!EliminaUtenteDestinatario(m_conn, m_record.tipo, riga->data(0, kDettaglioRole).toInt(),
                                   Stato().IDUtenteCorrente, &errore, &rifiutato)) {
        if (rifiutato)
            return rifiuta();
        // The notification is still stored: its tick stays.
        dialogs::ParentWindowScope finestra(this);
        MostraErroreDatabase(QStringLiteral("EliminaUtenteDestinatario "), m_conn, false, errore,
                             testoSpunta(riga, false));
        return false;
    }
    impostaDettaglio(riga, 0);
    return true;
}

// setData on column 0 emits itemChanged just as a click does, so without the guard storing the ID
// would run the tick handler again and write a second time.
void frmSegnalaAdUtente::impostaDettaglio(QTreeWidgetItem *riga, int IDDettaglio) {
    m_riempimento = true;
    riga->setData(0, kDettaglioRole, IDDettaglio);
    m_riempimento = false;
}

void frmSegnalaAdUtente::SpostaAvviso(int secondi) {
    m_avviso.sposta(secondi);
}

void frmSegnalaAdUtente::cmdOK_Click() {
    if (!m_record.modifica) {
        accept();
        return;
    }
    const QString testo = txtDataAvviso->text().trimmed();
    const QDateTime avviso = LeggiDataOraTesto(testo);
    // An empty or blank box is accepted and means no reminder. Text that does not parse as a date
    // shows a message and leaves the dialog open, with nothing saved.
    if (!testo.isEmpty() && !avviso.isValid()) {
        dialogs::ParentWindowScope finestra(this);
        dialogs::MsgBox(LeggiStringaLingua("0500"), dialogs::Exclamation, LeggiStringaLingua("0014"));
        return;
    }
    // Entries have no priority box, so they pass 0.
    const int priorita = cmbPriorita ? cmbPriorita->currentData().toInt() : 0;
    QString errore;
    bool rifiutato = false;
    if (!m_record.memorizzato) {
        // Unlike the ticks, the reminder and priority enter the pending set only here, so closing
        // the dialog another way leaves the earlier values.
        m_pending.DataAvviso = avviso;
        m_pending.Priorita = priorita;
    } else if (!DataAvvisoInNotifica(m_conn, m_record.tipo, m_record.IDRecord, Stato().IDUtenteCorrente,
                                     avviso, priorita, &errore, &rifiutato)) {
        dialogs::ParentWindowScope finestra(this);
        if (rifiutato)
            dialogs::MsgBox(errore, dialogs::OKOnly | dialogs::Exclamation, kTitoloProgramma);
        else
            MostraErroreDatabase(QStringLiteral("DataAvvisoInNotifica "), m_conn, false);
    }
    accept();
}

namespace {
// The detail of one's own notification, without the jump: the caller already
// shows the record.
template <class Finestra>
void apriDettaglio(db::Connection &conn, TipoNotifica tipo, int IDDettaglio, QWidget *parent) {
    // Read before the window is built, since it supplies the record ID and the reminder text the
    // window displays. The if constexpr compiles just the call that belongs to the chosen window
    // type, as each has its own display method.
    const DettaglioNotifica n = LeggiNotifica(conn, tipo, IDDettaglio);
    Finestra d(conn, IDDettaglio, parent);
    if constexpr (std::is_same_v<Finestra, frmDettagliProtocolloNotificato>)
        d.VisualizzaDettagliProtocollo(n.IDRecord, TestoAvviso(n.DataAvviso));
    else
        d.VisualizzaDettagliPratica(n.IDRecord, TestoAvviso(n.DataAvviso));
    d.NascondiVai();
    MostraFinestraModale(d);
}
} // namespace

void ApriSegnalaProtocolloAdUtente(db::Connection &conn, const RecordDaSegnalare &record, collUtenti &pending,
                                   QWidget *parent) {
    // The dialog works on this copy, which is declared before it so that the reference it holds
    // stays valid for its whole life.
    SegnalazioniInSospeso s = SegnalazioniDaCollezione(pending);
    frmSegnalaAdUtente d(conn, record, s, parent);
    // The detail gets the caller's window as parent, not this dialog, which is hidden by then.
    d.ApriDettaglio = [&conn, parent](int id) {
        apriDettaglio<frmDettagliProtocolloNotificato>(conn, TipoNotifica::Protocollo, id, parent);
    };
    MostraFinestraModale(d);
    // The collection is rebuilt from the copy however the dialog was closed. Every user gets the
    // one shared reminder, and a user for whom Add returns nothing is skipped.
    pending.RemoveAll();
    for (int utente : s.utenti)
        if (const auto u = pending.Add(utente))
            u->DataAvviso = s.DataAvviso;
}

// Works directly on the caller's pending set, so nothing is copied back afterwards. An IDSettore
// of 0 makes confermaSpunta skip the sector check.
void ApriSegnalaPraticaAdUtente(db::Connection &conn, int IDPratica, bool memorizzata, bool modifica,
                                int IDSettore, SegnalazioniInSospeso &pending, QWidget *parent) {
    RecordDaSegnalare r;
    r.tipo = TipoNotifica::Pratica;
    r.IDRecord = IDPratica;
    r.memorizzato = memorizzata;
    r.modifica = modifica;
    r.IDSettore = IDSettore;
    frmSegnalaAdUtente d(conn, r, pending, parent);
    d.ApriDettaglio = [&conn, parent](int id) {
        apriDettaglio<frmDettagliPraticaNotificata>(conn, TipoNotifica::Pratica, id, parent);
    };
    MostraFinestraModale(d);
}
