#pragma once
// The question whether the program starts with the desktop session, asked at
// start until the user settles it.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class frmEsecuzioneAutomatica : public QDialog {
    Q_OBJECT
public:
    explicit frmEsecuzioneAutomatica(QWidget *parent = nullptr);
    QLabel *lblDomanda = nullptr;
    QCheckBox *chkNonChiedereAncora = nullptr;
    QPushButton *cmdSi = nullptr;
    QPushButton *cmdNo = nullptr;

    void chkNonChiedereAncora_Click();
    void cmdSi_Click();
    void cmdNo_Click();

private:
    void Form_Load();
};

// The start-up asks unless the stored answer, trimmed, is exactly "False".
bool ChiedereEsecuzioneAutomatica(const QString &stored);
