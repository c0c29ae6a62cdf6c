#pragma once
// What the documents and database folder windows share: the layout, the
// browse button with its write test, and Cancel, which ends the program.

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class FinestraCartella : public QDialog {
    Q_OBJECT
public:
    QFrame *Picture1 = nullptr;
    QLabel *lblInfo = nullptr; // set by the opener
    QLabel *lblSelezionaUtente = nullptr;
    QToolButton *cmdSfogliaDocumenti = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdAnnulla = nullptr;

    void cmdSfogliaDocumenti_Click();
    void cmdAnnulla_Click();
    virtual void cmdOK_Click() = 0;

    // Esc and the close button mean Cancel, with its question.
    void reject() override;

protected:
    FinestraCartella(const QString &promptKeyText, const QString &browsePrompt, QWidget *parent);
    // Comes in front of the program's other windows when shown.
    void showEvent(QShowEvent *e) override;
    void Form_Load(const QString &value);
    // Owner of the folder browser.
    virtual QWidget *proprietarioSfoglia() { return this; }
    // Opened while the program runs: Cancel only closes the window.
    void AnnullaSoloChiude() { m_annullaChiude = true; }
    QLineEdit *casella() const { return m_casella; }

private:
    QLineEdit *m_casella = nullptr;
    QString m_browsePrompt;
    bool m_annullaChiude = false;
};
