#pragma once
// The question asked when a file is attached to a record and the user's rule
// says to ask each time: copy it into the record's folder, move it there, or
// give up. The caller reads OperazioneScelta once the dialog closed.

#include <QDialog>

class QLabel;
class QPushButton;

class frmCopiaSposta : public QDialog {
    Q_OBJECT
public:
    explicit frmCopiaSposta(QWidget *parent = nullptr);

    // "Copia", "Sposta", or "" to give up (also when closed without a button).
    QString OperazioneScelta;

    QLabel *Label1 = nullptr;
    QPushButton *cmdCopia = nullptr;
    QPushButton *cmdSposta = nullptr;
    QPushButton *cmdAnnulla = nullptr;

    void cmdCopia_Click();
    void cmdSposta_Click();
    void cmdAnnulla_Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void Form_Load();
    void scegli(const QString &operazione);
};
