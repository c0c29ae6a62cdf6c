#pragma once
// The sector picker: a modal window listing the sectors the signed-in user
// works in. It preselects the row named as the register's sector combo shows
// now, and the choice selects the matching entry of that combo.

#include "platform/db/Connection.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace vlt::sorvane {
class Sorvane8_ML;
}

class frmSelezionaSettore : public QDialog {
    Q_OBJECT
public:
    frmSelezionaSettore(vlt::db::Connection &conn, int IDUtente, QComboBox *cmbSettori,
                        QWidget *parent = nullptr);

    vlt::sorvane::Sorvane8_ML *sorvaneSettori = nullptr;
    QPushButton *cmdSeleziona = nullptr;
    QLabel *lblStatoTrattativa = nullptr;
    QFrame *Picture1 = nullptr;

    // The sector of the current row (the one a reader hears, reached by the
    // arrows or a click) goes to the combo, and the picker closes. With no
    // row current the combo keeps its sector.
    void cmdSeleziona_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void Form_Load(vlt::db::Connection &conn, int IDUtente);
    QComboBox *m_cmbSettori;
};
