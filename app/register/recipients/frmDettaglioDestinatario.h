#pragma once
// One row of the register window's recipients list, box by box, with a jump
// to the row's contact card. Nothing typed here is kept.

#include "core/register/clsDestinatari.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class frmDettaglioDestinatario : public QDialog {
    Q_OBJECT
public:
    // The jump to a contact's card: the contact key and the name to filter by.
    using ApriScheda = std::function<void(const QString &IDContatto, const QString &nome)>;

    // inArrivo: the entry is incoming; inModifica: the register's bar is
    // inserting or editing (the jump is then not offered).
    frmDettaglioDestinatario(const clsDestinatari &riga, bool inArrivo, bool inModifica, ApriScheda apri,
                             QWidget *parent = nullptr);

    void cmdAnagraficaCliente_Click();
    QLineEdit *casella(const QString &nome) const;
    bool layoutItaliano() const { return m_italia; }
    QPushButton *comandoScheda() const { return cmdAnagraficaCliente; }

private:
    QString m_IDContatto;
    ApriScheda m_apri;
    bool m_italia = false;
    QLineEdit *txtDestinatario, *txtIndirizzo, *txtComune, *txtCap, *txtProvincia, *txtFrazione, *txtNazione,
        *txtEmail, *txtFax;
    QLabel *lblMittenteDestinatario, *lblProvincia, *lblFrazione;
    QPushButton *cmdEsci, *cmdAnagraficaCliente;
};
