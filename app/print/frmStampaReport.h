#pragma once
// The report window: every HTML report of the program is composed, previewed
// and printed in it, through its report control. It refuses to close while a
// report is being composed, and puts back the program's saved printer when it
// closes.

#include "app/print/StampantePredefinita.h"

#include <QPointer>
#include <QWidget>

class QProgressDialog;
class QPushButton;

namespace vlt::quorvel {
class Quorvel_ML;
}

namespace vlt::print {

class frmStampaReport : public QWidget {
    Q_OBJECT
public:
    explicit frmStampaReport(StampantePredefinita &printers, QWidget *parent = nullptr);
    ~frmStampaReport() override;

    // The one report window of the program: made on first use, reused by
    // every report until it is closed.
    static frmStampaReport &Istanza(StampantePredefinita &printers);

    bool StampaInCorso() const { return m_stampaInCorso; }
    void setStampaInCorso(bool v) { m_stampaInCorso = v; }
    StampantePredefinita &Stampanti() { return m_printers; }

    // Shown in front of the other windows, the focus in the report.
    void MostraDavanti();

    // A progress dialog with a cancel button for a long composition
    // (total 0: unknown); it shows itself only when the work lasts.
    void ApriAvanzamento(int total);
    void ChiudiAvanzamento();

    quorvel::Quorvel_ML *Quorvel1 = nullptr;
    QPushButton *cmdEsci = nullptr;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void cmdEsci_Click();

    StampantePredefinita &m_printers;
    bool m_stampaInCorso = false;
    QPointer<QProgressDialog> m_progress;
};

} // namespace vlt::print
