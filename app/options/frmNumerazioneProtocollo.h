#pragma once
// The one-time question: one numbering for incoming and outgoing entries,
// or two separate ones. OK stores the answer; refusing to answer ends the
// program. ChiediSceltaNumerazione opens it only while the choice is due.

#include <QDialog>
#include <functional>

namespace vlt::db {
class Connection;
}
class QLabel;
class QPushButton;
class QRadioButton;

class frmNumerazioneProtocollo : public QDialog {
    Q_OBJECT
public:
    explicit frmNumerazioneProtocollo(vlt::db::Connection &conn, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QRadioButton *optNumerazioneProtocollo[2] = {};
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdAnnulla = nullptr;

    void cmdOK_Click();
    void cmdAnnulla_Click();

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    vlt::db::Connection &m_conn;
    bool m_chiusoDalProgramma = false;
};

// Asks the choice when it is due (never made, no entry yet), through show.
// True when the program goes on.
bool ChiediSceltaNumerazione(vlt::db::Connection &conn, const std::function<int(QDialog &)> &show,
                             QWidget *parent = nullptr);
