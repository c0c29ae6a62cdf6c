#pragma once
// The similar-contact warning: a stored contact with the same data as the
// one being entered, shown read-only, with the choice to go on or to give the
// new contact up. Giving up acts on the window that raised the warning
// (FormChiamante) and on no other.

#include "core/contacts/ConsegnaContatto.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vlt::db {
class Connection;
}

class frmDettagliContatto : public QDialog {
    Q_OBJECT
public:
    explicit frmDettagliContatto(vlt::db::Connection &conn, QWidget *parent = nullptr);

    // The window whose new contact is being entered.
    ChiamanteAvvisoContatto *FormChiamante = nullptr;
    // Fills the card with the stored contact and lays it out for a person or
    // an organisation, for Italy or abroad.
    void VisualizzaDettagliContatto(const QString &IDContatto);

    void pctProseguiInserimento_Click();
    void pctAnnullaInserimento_Click();

    QGroupBox *fraAnagraficaCont = nullptr;
    QLabel *lblMessaggio = nullptr;
    QLabel *lblMessaggio2 = nullptr;
    QLabel *lblCognome = nullptr;
    QLabel *lblNome = nullptr;
    QLineEdit *txtIDContatto = nullptr;
    QLineEdit *txtStatoGiuridico = nullptr, *txtRagioneSociale = nullptr, *txtNome = nullptr,
              *txtNazione = nullptr;
    QLineEdit *txtIndirizzo = nullptr, *txtComune = nullptr, *txtCap = nullptr, *txtProvincia = nullptr;
    QLineEdit *txtFrazione = nullptr, *txtTelefono = nullptr, *txtFax = nullptr, *txtEmail = nullptr;
    QLineEdit *txtPEC = nullptr, *txtCodFiscale = nullptr, *txtPartitaIVA = nullptr;
    QPlainTextEdit *txtNote = nullptr;
    QPushButton *pctProseguiInserimento = nullptr;
    QPushButton *pctAnnullaInserimento = nullptr;

private:
    void Form_Load();
    QLineEdit *casella(const char *chiaveDidascalia, QLabel **didascalia = nullptr);

    vlt::db::Connection &m_conn;
    QLabel *m_lblProvincia = nullptr, *m_lblFrazione = nullptr, *m_lblCodFiscale = nullptr;
};
