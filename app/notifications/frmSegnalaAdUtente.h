#pragma once
// The dialog that notifies users about a register entry or a case file. On a
// record being inserted the ticks only collect pending users (stored by the
// record's own save); on a stored one each tick writes or deletes its row at
// once. OK gives the reminder (and a case's priority) to every unread
// notification of this sender about the record, or to the pending users.

#include "app/common/FinestreCondivise.h"
#include "app/notifications/CalendarioAvviso.h"
#include "core/notifications/NotificheUtenti.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vlt::db {
class Connection;
}

struct RecordDaSegnalare {
    TipoNotifica tipo = TipoNotifica::Protocollo;
    int IDRecord = 0;
    bool memorizzato = false; // stored: ticks write at once
    bool modifica = false;    // inserting or editing: users can be ticked
    int IDSettore = 0;        // the record's sector (0: none)
};

// Its controls are its own: callers and tests reach them by name and read
// the window's state through the accessors.
class frmSegnalaAdUtente : public QDialog {
    Q_OBJECT
public:
    // pending: the users collected while the record is inserted.
    frmSegnalaAdUtente(vlt::db::Connection &conn, const RecordDaSegnalare &record,
                       SegnalazioniInSospeso &pending, QWidget *parent = nullptr);

    // Opens the detail of one of the signed-in user's own notifications.
    std::function<void(int IDDettaglio)> ApriDettaglio;

    void cmdOK_Click();
    void SpostaAvviso(int secondi);

private:
    void creaControlli();
    void collegaEventi();
    void nominaControlli();
    void riempiUtenti();
    void riempiNotifiche();
    void mostraAvvisoMemorizzato();
    void lstvUtenti_ItemCheck(QTreeWidgetItem *riga);
    // The questions before a user is ticked; false: the tick is taken back.
    bool confermaSpunta(QTreeWidgetItem *riga, int utente);
    // A stored record's tick or untick written at once; false when it failed.
    bool scriviSpunta(QTreeWidgetItem *riga, int utente, bool spuntato);
    void impostaDettaglio(QTreeWidgetItem *riga, int IDDettaglio);

    // Controls, named as the window knows them.
    QTreeWidget *lstvUtenti = nullptr;
    QLabel *lblDataAvviso = nullptr;
    ControlliAvviso m_avviso;
    QLineEdit *txtDataAvviso = nullptr;
    QComboBox *cmbPriorita = nullptr; // case files only
    QPushButton *cmdOK = nullptr;
    QLabel *lblSegnalato = nullptr;
    QTreeWidget *lwNotifiche = nullptr;

    vlt::db::Connection &m_conn;
    RecordDaSegnalare m_record;
    SegnalazioniInSospeso &m_pending;
    bool m_riempimento = false;
};

// A case notification's priorities: none, then the four levels (data 0-4).
void RiempiPriorita(QComboBox *combo);

// Opens the dialog on an entry; the entry's pending users are the register's
// collection (each with the reminder chosen at OK).
void ApriSegnalaProtocolloAdUtente(vlt::db::Connection &conn, const RecordDaSegnalare &record,
                                   collUtenti &pending, QWidget *parent);
// The case file's dialog opens through app/common/FinestreCondivise.h.
