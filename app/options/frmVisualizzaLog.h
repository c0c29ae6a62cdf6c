#pragma once
// The operations-log viewer: the rows of LogOperazioni, newest first,
// narrowed by a date range, a user, a text and (set by the register) one
// entry; paged, exported and printed through the list view, the detail of
// the row clicked below it.

#include "core/options/FiltroLogOperazioni.h"

#include <QDialog>
#include <functional>

namespace vlt::db {
class Connection;
}
namespace vlt::print {
struct RichiestaReport;
}
namespace vlt::sorvane {
class Sorvane8_ML;
}
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class frmVisualizzaLog : public QDialog {
    Q_OBJECT
public:
    // idProtocollo: the entry whose rows alone it lists, set before anything
    // is read (empty: the whole log).
    explicit frmVisualizzaLog(vlt::db::Connection &conn, QWidget *parent = nullptr,
                              const QString &idProtocollo = {});
    ~frmVisualizzaLog() override;

    QLineEdit *txtDataLogDa = nullptr;
    QToolButton *cmdDataLogDa = nullptr;
    QLineEdit *txtDataLogA = nullptr;
    QToolButton *cmdDataLogA = nullptr;
    QComboBox *cmbUtentiFiltro = nullptr;
    QLineEdit *txtTestoFiltro = nullptr;
    QLineEdit *txtIDProtocolloFiltro = nullptr; // hidden; set by the register
    QPushButton *cmdVisualizzaLog = nullptr;
    vlt::sorvane::Sorvane8_ML *sorvaneLogOperazioni = nullptr;
    QGroupBox *Frame1 = nullptr;
    QLineEdit *txtData = nullptr;
    QLineEdit *txtUtente = nullptr;
    QLabel *lblProtocollo = nullptr;
    QLineEdit *txtProtocollo = nullptr;
    QPlainTextEdit *txtOperazione = nullptr;
    QLineEdit *txtIDProtocollo = nullptr; // hidden
    QPushButton *cmdProtocollo = nullptr; // ">": the row's entry in the register
    QPushButton *cmdStampa = nullptr;
    QPushButton *cmdEsci = nullptr;

    // Builds the query from the filters, refills the list and shows the
    // detail of its first (newest) row; an empty list empties the detail.
    void VisualizzaLogOperazioni();
    void VisualizzaDettaglioLog(qint64 IDOperazione);
    // Checks the dates, then VisualizzaLogOperazioni.
    void cmdVisualizzaLog_Click();
    // The filtered rows as a report in the report window.
    void cmdStampa_Click();

    FiltroLog Filtro() const;

    // Opens an entry in the register (ProtocolloNelRegistroDa); without one
    // the row's entry is not offered.
    using ApriProtocollo = std::function<void(int IDProtocollo)>;
    void ImpostaApriProtocollo(ApriProtocollo f);
    // Closes the viewer and opens the row's entry.
    void cmdProtocollo_Click();

    // Runs the report in the report window; tests replace it.
    std::function<void(const vlt::print::RichiestaReport &)> EseguiStampa;

private:
    void ScegliData(QLineEdit *box, QToolButton *pulsante);
    void svuotaDettaglio();
    void nominaControlli();

    vlt::db::Connection &m_conn;
    ApriProtocollo m_apriProtocollo;
};
