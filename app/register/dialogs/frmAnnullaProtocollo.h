#pragma once
// The cancellation dialog: the summary of the entry being cancelled and a box
// for the reasons. Confirm hands the reasons back (blanks at both ends
// removed); the register window turns them into the entry's cancellation
// note. Nothing is written to the database here.

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class RiepilogoProtocollo;

namespace vlt::db {
class Connection;
}

class frmAnnullaProtocollo : public QDialog {
    Q_OBJECT
public:
    frmAnnullaProtocollo(vlt::db::Connection &conn, QWidget *parent = nullptr);

    void VisualizzaDettagliProtocollo(qint64 IDProtocollo);
    // The confirmed reasons; empty when the dialog was left without confirming.
    QString MotiviAnnullamento() const { return m_motivi; }

    void cmdAnnullaProtocollo_Click();
    void cmdEsci_Click();

    RiepilogoProtocollo *riepilogo() const { return m_riepilogo; }
    QPlainTextEdit *txtMotiviAnnullamento = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    RiepilogoProtocollo *m_riepilogo;
    QLabel *lblMessaggio = nullptr;
    QLabel *lblMessaggio2 = nullptr;
    QPushButton *cmdAnnullaProtocollo = nullptr;
    QPushButton *cmdEsci = nullptr;
    QString m_motivi;
};

// Text with the blanks (U+0020 only) at both ends removed: line breaks and
// tabs count as text.
QString TogliSpaziEsterni(const QString &testo);
