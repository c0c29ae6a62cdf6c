#pragma once
// The register's filter panel (fraFiltro): number, dates, types, text,
// direction, sector, case file and contact. It holds texts; the checks and
// the query are the core's (QueryRegistro). Every change that the register
// runs at once ends in Esegui().

#include "core/contacts/ConsegnaContatto.h"
#include "core/register/QueryRegistro.h"

#include <QGroupBox>

class DatePopup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
namespace vlt::db {
class Connection;
}
namespace vlt::miravex {
class Miravex8_ML;
}

class PannelloFiltro : public QGroupBox, public ChiamanteContatto {
    Q_OBJECT
public:
    PannelloFiltro(vlt::db::Connection &conn, QWidget *parent = nullptr);

    void CambiaLingua();
    // Tab through the filter as it reads; again after the window orders its parts.
    void OrdineTab();
    // Refills the four combo boxes (their chosen texts are dropped) and lays
    // the panel out again.
    void CaricaComboFiltro(int idUtente);
    // The case-file box: emptied and marked at load, its titles read the
    // first time it is entered, clicked or typed into.
    void PreparaComboPratiche();
    void CaricaComboPratiche();
    // Which filters show and how row 0 shares its width, by the combo boxes'
    // item counts.
    void RidimensionaFiltro();
    // Empties every filter, the protocol dates included; runs nothing itself.
    void PulisciFiltro();
    // The default protocol-date range into the pickers and the date boxes.
    void ImpostaDatePredefinite(bool ultimoMese);
    // Checks the boxes (message and focus on the first bad one); false when
    // one failed.
    bool LeggiFiltro(FiltroProtocolli *f);
    // Blocks the runs while the panel itself sets several boxes.
    void setSospeso(bool s) { m_sospeso = s; }

    // Filters other windows set.
    void ImpostaContatto(const QString &idContatto, const QString &nome);
    void ImpostaClassificazione(std::optional<int> titolo, std::optional<int> classe,
                                std::optional<int> sottoClasse);

    // The contact dialogs hand their contact back here ("FiltroProtocollo").
    QString Chiamante() const override { return QStringLiteral("FiltroProtocollo"); }
    void RiceviContatto(const ContattoConsegnato &contatto) override;

    // Contact filter handlers.
    void miravexContattiFiltro_SelectedElement(const QString &chiave);
    void miravexContattiFiltro_NewElement();
    void cmdCercaClienteFiltro_Click();
    // The button of a date box: the picker takes the box's date when it holds
    // one, fills the box, runs and opens its calendar.
    void cmdData_Click(int indice);
    // A date picked in a calendar: into its box, run, focus to the box.
    void dtpData_Change(int indice, const QDate &data);

    QLineEdit *txtIDProtocollo, *txtTesto, *txtDataProtDa, *txtDataProtA, *txtDataDocDa, *txtDataDocA,
        *txtIDContatto;
    QComboBox *cmbFiltroTipoCorrispondenza, *cmbFiltroTipoDocumento, *cmbFiltroSettore, *cmbFiltroPratica;
    QRadioButton *optEntrataUscitaFiltro[3];
    QPushButton *cmdFiltraProtocollo, *cmdResettaFiltro;
    QToolButton *cmdCercaClienteFiltro;
    vlt::miravex::Miravex8_ML *miravexContattiFiltro;
    // The ">" buttons of the date boxes, in the order prot. from, prot. to,
    // doc. from, doc. to.
    QToolButton *cmdDataProtDa, *cmdDataProtA, *cmdDataDocDa, *cmdDataDocA;
    // The calendar of a date box (same order), made when first asked for.
    DatePopup *selettoreData(int indice);

signals:
    // A change that runs the register at once.
    void Esegui();
    // Enter in the number box.
    void NumeroInvio();
    // The reset button.
    void Resetta();

private:
    void nominaControlli();
    bool eventFilter(QObject *o, QEvent *e) override;
    void esegui();
    void creaSelettoriData();
    void disponi();
    QLineEdit *casellaData(int indice) const;

    vlt::db::Connection &m_conn;
    QLabel *lblNumProtocollo, *lblDataProtocolloDa, *lblDataProtocolloA, *lblTesto, *lblDataDocDa,
        *lblDataDocA, *lblTipoCorrispondenza, *lblTipoDoc, *lblAziendaSettore, *lblFiltroPratica,
        *lblContattoFiltro;
    QWidget *m_colContatto = nullptr, *m_colPratica = nullptr, *m_colSettore = nullptr;
    QHBoxLayout *m_riga0 = nullptr;
    std::optional<int> m_titolo, m_classe, m_sottoClasse;
    bool m_sospeso = false;
    DatePopup *m_selettori[4] = {};
    QDate m_dateSelettori[4]; // each calendar's date, kept while it is not made
    bool m_pratichePresenti = false, m_praticheDaCaricare = false;
};
