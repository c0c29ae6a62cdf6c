#pragma once
// The sign-in window, last step of start-up. exec() answers Accepted once a
// user has signed in (run state filled, access logged); Rejected when the
// user gave up, and the caller then ends the program.

#include "core/signin/Login.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(vlt::db::Connection &conn, QWidget *parent = nullptr);

    bool VerificaLogin();
    void CambiaLingua();

    // Controls, named as the window's design names them.
    QComboBox *cmbUtente = nullptr;
    QLineEdit *txtPassword = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdAnnulla = nullptr;
    QLabel *lblSelezionaUtente = nullptr;
    QLabel *lblPassword = nullptr;
    QLabel *lblAdmin = nullptr;
    QLabel *Image1 = nullptr;

public slots:
    void cmdOK_Click();
    void cmdAnnulla_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    enum class Esito { Rifiutato, Accettato, CambioAnnullato };

    vlt::db::Connection &m_conn;
    bool m_schemaAhead = false; // the register's schema read while the box waits

    void Form_Load();
    void Form_Activate();
    int cmbUtente_KeyPress(int keyAscii);
    void txtPassword_KeyPress();
    Esito verifica();
    bool CambiaPasswordConsegna(int IDUtente);
};
