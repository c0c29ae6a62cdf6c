#pragma once
// The case files' dialogs: the sector and user-in-charge pickers of the case
// window, the case search and the new case the register opens. Each hands
// its result back through accessors; the caller writes it where it belongs.

#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QToolButton;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace vlt::sorvane {
class Sorvane8_ML;
}

// Shows a case dialog modally (MostraFinestraModale); true on Accepted.
bool MostraDialogoPratica(QDialog &d);

// The sectors the user may give a case, and a row for no sector.
class frmSelezionaSettorePratica : public QDialog {
    Q_OBJECT
public:
    frmSelezionaSettorePratica(vlt::db::Connection &conn, int IDUtente, const QString &IDSettoreAttuale,
                               QWidget *parent = nullptr);
    // The chosen sector (empty key: no sector); false when none was chosen.
    bool Scelta(QString *chiave, QString *nome) const;
    void cmdSeleziona_Click();

private:
    // Controls, named as the window knows them.
    QTreeWidget *sorvaneSettori = nullptr;
    QPushButton *cmdSeleziona = nullptr;
    QLabel *lblStatoTrattativa = nullptr;
    bool m_scelto = false;
    QString m_chiave, m_nome;
};

// Every user, for the user in charge.
class frmSelezionaUtentePratica : public QDialog {
    Q_OBJECT
public:
    frmSelezionaUtentePratica(vlt::db::Connection &conn, const QString &IDUtenteAttuale,
                              QWidget *parent = nullptr);
    bool Scelta(QString *chiave, QString *nome) const;
    void cmdSeleziona_Click();

private:
    // Controls, named as the window knows them.
    QTreeWidget *lstvUtenti = nullptr;
    QPushButton *cmdSeleziona = nullptr;
    QLabel *lblStatoTrattativa = nullptr;
    bool m_scelto = false;
    QString m_chiave, m_nome;
};

// Finds a case by number, text and state among those the user may see.
class frmCercaPratica : public QDialog {
    Q_OBJECT
public:
    frmCercaPratica(vlt::db::Connection &conn, QWidget *parent = nullptr);
    void CercaPratica();
    void cmdSeleziona_Click();
    // The chosen case (0: none) and its title.
    int IDPraticaScelta() const { return m_id; }
    QString TitoloScelto() const { return m_titolo; }

private:
    // Controls, named as the window knows them.
    QLineEdit *txtNumero = nullptr;
    QLineEdit *txtTesto = nullptr;
    QRadioButton *opt[3] = {};
    QPushButton *cmdCerca = nullptr;
    QPushButton *cmdSeleziona = nullptr;
    QPushButton *cmdAnnulla = nullptr;
    vlt::sorvane::Sorvane8_ML *lstvRisultati = nullptr;
    vlt::db::Connection &m_conn;
    int m_id = 0;
    QString m_titolo;
};

// The sector a new case takes from the entry it is made from.
struct SettoreNuovaPratica {
    QVariant IDSettore; // Null: none
    QString Settore;
};

// A case in one step: title, opening date and a first note.
class frmNuovaPratica : public QDialog {
    Q_OBJECT
public:
    // oggettoProtocollo and settore: the subject and the sector of the entry
    // being typed; the case is seen by those who see the entry.
    frmNuovaPratica(vlt::db::Connection &conn, const QString &oggettoProtocollo,
                    const SettoreNuovaPratica &settore = {}, QWidget *parent = nullptr);
    void cmdSalva_Click();
    void cmdOggettoInDescrizione_Click();
    // The stored case (0 until one was stored) and its title.
    int IDPraticaCreata() const { return m_id; }
    QString TitoloCreato() const { return m_titolo; }

private:
    // Controls, named as the window knows them.
    QLineEdit *txtIDPratica = nullptr;
    QLineEdit *txtTitolo = nullptr;
    QLineEdit *txtDataApertura = nullptr;
    QToolButton *cmdDataAperturaPratica = nullptr;
    QLineEdit *txtSettore = nullptr;
    QPlainTextEdit *txtNote = nullptr;
    QPushButton *cmdOggettoInDescrizione = nullptr;
    QPushButton *cmdSalva = nullptr;
    QPushButton *cmdAnnulla = nullptr;
    vlt::db::Connection &m_conn;
    QString m_oggetto;
    QVariant m_IDSettore;
    int m_id = 0;
    QString m_titolo;
};
