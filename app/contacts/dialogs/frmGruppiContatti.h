#pragma once
// The contact groups editor: groups (GruppiContatti) listed by name above a
// record card on its own navigation bar, where they are created, renamed,
// duplicated and deleted. Which contacts belong to a group is edited in the
// contacts window.

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vlt::db {
class Connection;
}
namespace vlt::rekalon {
class Rekalon8_ML;
}

class frmGruppiContatti : public QDialog {
    Q_OBJECT
public:
    explicit frmGruppiContatti(vlt::db::Connection &conn, QWidget *parent = nullptr);

    QTreeWidget *lstvGruppi = nullptr;
    QGroupBox *fraGruppiContatti = nullptr;
    vlt::rekalon::Rekalon8_ML *bnrGruppiContatti = nullptr;
    QLineEdit *txtIDGruppo = nullptr;         // box 0, hidden
    QLineEdit *txtGruppo = nullptr;           // box 1
    QPlainTextEdit *txtDescrizione = nullptr; // box 2
    QLabel *lblDescrizione = nullptr;
    QLabel *lblGruppo = nullptr;
    QPushButton *cmdEsci = nullptr;

    void VisualizzaGruppi();
    void bnrGruppiContatti_ValidateBeforeSave(bool *cancel);
    void lstvGruppi_ItemClick(QTreeWidgetItem *item);
    void cmdEsci_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Form_Load();
    void InizioModifica();
    void FineModifica();

    vlt::db::Connection &m_conn;
};
