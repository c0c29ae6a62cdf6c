#pragma once
// The signed-in user's own password: the current password, the new one and
// its confirmation, all masked and empty when the dialog opens.

#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QGroupBox;

class frmPasswordUtente : public QDialog {
    Q_OBJECT
public:
    frmPasswordUtente(vlt::db::Connection &conn, int idUtente, QWidget *parent = nullptr);

    void cmdSalva_Click();

    QGroupBox *fraPassword = nullptr;
    QLabel *lblPassAttuale = nullptr;
    QLineEdit *txtPassAttuale = nullptr;
    QLabel *lblPass = nullptr;
    QLineEdit *txtPass = nullptr;
    QLabel *lblPass2 = nullptr;
    QLineEdit *txtPass2 = nullptr;
    QPushButton *cmdSalva = nullptr;

private:
    void ImpostaCaption();

    vlt::db::Connection &m_conn;
    int m_idUtente;
};
