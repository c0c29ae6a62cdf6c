#pragma once
// The about box: version, support contacts, web site and the computer's
// network address.

#include <QDialog>

class QLabel;
class QPushButton;

class frmInformazioni : public QDialog {
    Q_OBJECT
public:
    explicit frmInformazioni(QWidget *parent = nullptr);
    QLabel *imgLogo = nullptr;
    QLabel *lblVersione = nullptr;
    QLabel *lblAssistenza = nullptr;
    QLabel *lblEmail = nullptr;
    QLabel *lblLingua = nullptr;
    QLabel *lblNote = nullptr;
    QLabel *lblWeb = nullptr;
    QLabel *lblMacAddress = nullptr;
    QPushButton *cmdOK = nullptr;

    void cmdOK_Click();
    void lblWeb_Click();
    void imgLogo_Click();

private:
    void Form_Load();
};
