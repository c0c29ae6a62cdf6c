#pragma once
#include <optional>
// The detail windows of one notification: an entry's (with its summary and
// the jump to the register) and a case file's (with its summary, linked
// entries and priority). The recipient marks it read or unread; reminder and
// priority changes are written at once.

#include "app/notifications/CalendarioAvviso.h"
#include "core/notifications/NotificheUtenti.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vlt::db {
class Connection;
}

// A notification's read mark, reminder or priority written (ok) or told in
// the program's words over finestra: `chiave` names what was not stored.
bool ScritturaNotificaRiuscita(QWidget *finestra, vlt::db::Connection &c, bool ok, const char *chiave);

// Its controls are its own: callers and tests reach them by name and read
// the window's state through the accessors.
class frmDettagliNotifica : public QDialog {
    Q_OBJECT
public:
    frmDettagliNotifica(vlt::db::Connection &conn, TipoNotifica tipo, int IDDettaglio,
                        QWidget *parent = nullptr);

    int IDDettaglio() const { return m_id; }
    // The jump to the record; unset leaves cmdVai disabled.
    std::function<void(int IDRecord)> Vai;
    // Whether the target section is inserting or editing (then the jump only shows it).
    std::function<bool()> RecordInModifica;
    // Opened from the received view: the jump marks the notification read.
    bool DaRicevute = false;

    void cmdLetto_Click();
    void cmdDaLeggere_Click();
    void cmdOK_Click();
    void cmdVai_Click();
    void cmdDataAvviso_Click();
    void SpostaAvviso(int secondi);
    // False when another computer's reminder refused it (named in a box).
    bool ScriviAvviso();
    bool ScriviAvvisoSeCambiato();
    // Opened over the record it speaks of: no jump.
    void NascondiVai();

protected:
    // Controls, named as the window knows them (the record kinds place them).
    ControlliAvviso m_avviso;
    QLineEdit *txtDataAvviso = nullptr;
    QPushButton *cmdLetto = nullptr;
    QPushButton *cmdDaLeggere = nullptr;
    QPushButton *cmdVai = nullptr;
    QPushButton *cmdOK = nullptr;

    // A field's value under its caption's key, named as the window knows it.
    QLabel *riga(const QString &nome, const char *chiave, bool duePunti = true);
    vlt::db::Connection &m_conn;
    TipoNotifica m_tipo;
    int m_id;
    int m_IDRecord = 0;
    bool m_nonDisponibile = false; // a record the reader may no longer see
    QFormLayout *m_campi = nullptr;
    QString m_avvisoMostrato; // the reminder as shown, or as last written
    // A reminder refused over one another computer set meanwhile: not
    // written again at the close unless changed once more.
    std::optional<QString> m_avvisoRifiutato;

private:
    // Read (true) or unread in the database; a failure is told.
    bool SegnaLetta(bool letta);
    void creaControlli();
    void collega();
    bool m_chiusa = false;
};

class frmDettagliProtocolloNotificato : public frmDettagliNotifica {
    Q_OBJECT
public:
    frmDettagliProtocolloNotificato(vlt::db::Connection &conn, int IDDettaglio, QWidget *parent = nullptr);
    void VisualizzaDettagliProtocollo(int IDProtocollo, const QString &DataAvviso);

private:
    QLabel *lblNumProtocollo, *lblDataProtocollo, *lblTipoCorrispondenza, *lblTipiDocumento,
        *lblDataDocumento, *lblOggetto, *lblContattoIntestazione, *lblPratica, *lblUtente, *lblSettore,
        *lblNumFile;
    QPlainTextEdit *txtContatto, *txtNote;
};

class frmDettagliPraticaNotificata : public frmDettagliNotifica {
    Q_OBJECT
public:
    frmDettagliPraticaNotificata(vlt::db::Connection &conn, int IDDettaglio, QWidget *parent = nullptr);
    void VisualizzaDettagliPratica(int IDPratica, const QString &DataAvviso);

private:
    QLabel *lblNumPratica, *lblTitolo, *lblDataApertura, *lblSettorePratica, *lblProtocolliPratica,
        *lblNumFile;
    QPlainTextEdit *txtNoteTrattativa;
    QComboBox *imgcomboPriorita;
};
