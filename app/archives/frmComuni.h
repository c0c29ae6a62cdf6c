#pragma once
// The municipalities editor: a record bar over Paesi, the card of its eight
// boxes, the list of every town and a type-ahead search by name, province,
// postal code or cadastral code.

#include "platform/db/Connection.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vlt::rekalon {
class Rekalon8_ML;
}
namespace vlt::sorvane {
class Sorvane8_ML;
}
namespace vlt::miravex {
class Miravex8_ML;
}

class frmComuni : public QDialog {
    Q_OBJECT
public:
    explicit frmComuni(vlt::db::Connection &conn, QWidget *parent = nullptr);
    ~frmComuni() override;

    // A town picker's "new town": the editor, shown modally, on a new record
    // holding the typed name; nothing is handed back.
    static void ApriSuNuovoComune(vlt::db::Connection &conn, QWidget *parent, const QString &nomeComune);

    // True when the bar could not bind Paesi.
    bool Errore() const { return m_errore; }
    void CaricaListView();
    void cmbCercaPer_Click();

    vlt::rekalon::Rekalon8_ML *BarraNavigazioneComuni = nullptr;
    vlt::sorvane::Sorvane8_ML *lstvComuni = nullptr;
    vlt::miravex::Miravex8_ML *miravexComuni = nullptr;
    QComboBox *cmbCercaPer = nullptr;
    QLineEdit *txtCasellaInserimento[8] = {};
    QLabel *lblCasella[8] = {};
    QLabel *lblCerca = nullptr;
    QLabel *lblCercaPer = nullptr;
    QLabel *lblScheda = nullptr;
    QPushButton *cmdEsci = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void ImpostaCaption();
    void NuovaChiave();

    vlt::db::Connection &m_conn;
    bool m_errore = false;
    bool m_chiusa = false;
};
