#pragma once
// The window shown while the program starts.

#include <QWidget>

class QLabel;

class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget *parent = nullptr);
    QLabel *imgLogo = nullptr;
    QLabel *lblVersione = nullptr;
    QLabel *lblSitoWeb = nullptr;
    void imgLogo_Click();

private:
    void Form_Load();
};
