#pragma once
// Finds one contact by free text and hands it to the window that opened the
// dialog, through that window's ChiamanteContatto; its caller text says what
// the window does with it. Reads only.

#include "core/contacts/ConsegnaContatto.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace vlt::db {
class Connection;
}

class frmCercaContatto : public QDialog {
    Q_OBJECT
public:
    frmCercaContatto(vlt::db::Connection &conn, ChiamanteContatto *chiamante, QWidget *parent = nullptr);

    // The caller text of the window that opened the dialog ("" without one).
    QString Chiamante() const;
    // Runs the search of testo and fills the result list again.
    void CercaCliente(const QString &testo);

    QGroupBox *Frame1 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *txtTestoDaCercare = nullptr;
    QTreeWidget *lstvRisultati = nullptr;
    QPushButton *cmdCerca = nullptr;
    QPushButton *cmdSeleziona = nullptr;
    QPushButton *cmdAnnulla = nullptr;

    void cmdCerca_Click();
    void cmdSeleziona_Click();
    void cmdAnnulla_Click();
    void lstvRisultati_ColumnClick(int colonna);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Form_Load();
    void txtTestoDaCercare_Change(const QString &testo);

    vlt::db::Connection &m_conn;
    ChiamanteContatto *m_chiamante;
    bool m_discendente = false;
};
