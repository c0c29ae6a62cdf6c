#pragma once
// The register's filter panel (fraFiltro): number, dates, types, text,
// direction, sector, case file and contact. It holds texts; the checks and
// the query are the core's (QueryRegistro). Every change that the register
// runs at once ends in Esegui().

#include "core/register/QueryRegistro.h"

#include <QGroupBox>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace vlt::db {
class Connection;
}
namespace vlt::miravex {
class Miravex8_ML;
}

class PannelloFiltro : public QGroupBox {
    Q_OBJECT
public:
    PannelloFiltro(vlt::db::Connection &conn, QWidget *parent = nullptr);

    void CambiaLingua();
    // Refills the four combo boxes (their chosen texts are dropped).
    void CaricaComboFiltro(int idUtente);
    // Empties every filter, the protocol dates included; runs nothing itself.
    void PulisciFiltro();
    // The default protocol-date range into the date boxes.
    void ImpostaDatePredefinite(bool ultimoMese);
    // Checks the boxes (message and focus on the first bad one); false when
    // one failed.
    bool LeggiFiltro(FiltroProtocolli *f);
    // Blocks the runs while the panel itself sets several boxes.
    void setSospeso(bool s) { m_sospeso = s; }

    // Filters other windows set.
    void ImpostaContatto(const QString &idContatto, const QString &nome);
    void ImpostaClassificazione(std::optional<int> titolo, std::optional<int> classe, std::optional<int> sottoClasse);

    QLineEdit *txtIDProtocollo, *txtTesto, *txtDataProtDa, *txtDataProtA, *txtDataDocDa, *txtDataDocA, *txtIDContatto;
    QComboBox *cmbFiltroTipoCorrispondenza, *cmbFiltroTipoDocumento, *cmbFiltroSettore, *cmbFiltroPratica;
    QRadioButton *optEntrataUscitaFiltro[3];
    QPushButton *cmdFiltraProtocollo, *cmdResettaFiltro;
    vlt::miravex::Miravex8_ML *miravexContattiFiltro;

signals:
    // A change that runs the register at once.
    void Esegui();
    // Enter in the number box.
    void NumeroInvio();
    // The reset button.
    void Resetta();

private:
    bool eventFilter(QObject *o, QEvent *e) override;
    void esegui();

    vlt::db::Connection &m_conn;
    QLabel *lblNumProtocollo, *lblDataProtocolloDa, *lblDataProtocolloA, *lblTesto, *lblDataDocDa, *lblDataDocA,
        *lblTipoCorrispondenza, *lblTipoDoc, *lblAziendaSettore, *lblFiltroPratica, *lblContattoFiltro;
    std::optional<int> m_titolo, m_classe, m_sottoClasse;
    bool m_sospeso = false;
};
