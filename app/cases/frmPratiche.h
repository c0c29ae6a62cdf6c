#pragma once
// The case-file section: the filter and the list of the cases the user may
// see above, the record panel of the current case with its bar below, split
// by a separator the user drags. What other sections ask of it goes through
// SezionePratiche and SezioneFiltroContatto.

#include "app/common/FinestraSezione.h"
#include "app/common/InterfacceSezioni.h"
#include "platform/db/Connection.h"

class PannelloPratica;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QToolButton;

namespace vlt::rekalon {
class Rekalon8_ML;
}
namespace vlt::sorvane {
class Sorvane8_ML;
}

class frmPratiche : public FinestraSezione, public SezionePratiche, public SezioneFiltroContatto {
    Q_OBJECT
public:
    explicit frmPratiche(OspiteSezioni &principale);
    ~frmPratiche() override;

    void frmActivate() override;
    void CambiaLingua() override;
    void AggiornaSegnalaPratica();
    void ImpostaLimitazioniInBaseAPermessi() override;

    // SezionePratiche
    void VaiAPratica(const QString &numeroPratica) override;
    // SezioneFiltroContatto
    void FiltraPerContatto(const QString &nomeContatto, const QString &idContatto) override;

    void VisualizzaPratiche();
    void cmdVisualizzaPratiche_Click();
    void cmdResettaFiltroPratiche_Click();
    // The register lists the entries of the case.
    void sorvanePratiche_DoubleClick(const QString &titolo);

    PannelloPratica *fraPratica = nullptr;
    vlt::rekalon::Rekalon8_ML *BarraNavigazionePratiche = nullptr;
    vlt::sorvane::Sorvane8_ML *sorvanePratiche = nullptr;
    QGroupBox *fraFiltroPratica = nullptr;
    QLineEdit *txtIDPratica = nullptr;
    QLineEdit *txtPraticaTesto = nullptr;
    QComboBox *cmbFiltroPraticaSettore = nullptr;
    QLineEdit *txtDataAperturaDa = nullptr;
    QLineEdit *txtDataAperturaA = nullptr;
    QRadioButton *optApertaChiusa[3] = {};
    QLabel *lblContattoFiltro = nullptr;
    QToolButton *cmdResettaFiltroPratiche = nullptr;
    QPushButton *cmdVisualizzaPratiche = nullptr;
    // Notify users while the case is typed; show its notifications while browsing.
    QPushButton *cmdSegnalaPratica = nullptr;
    QSplitter *pctSeparatorePratiche = nullptr;
    QGroupBox *fraNonAbilitato = nullptr;
    QLabel *lblNonAbilitato = nullptr;

private:
    void costruisci();
    void applica();
    void caricaSettoriFiltro();

    OspiteSezioni &m_principale;
    vlt::db::Connection &m_conn;
    QString m_idContattoFiltro;
    QMap<QString, QLabel *> m_etichette;
    bool m_sospeso = false;
};
