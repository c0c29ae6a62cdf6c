#pragma once
// The case-file section: the filter and the list of the cases the user may
// see above, the record panel of the current case with its bar below, split
// by a separator the user drags. What other sections ask of it goes through
// SezionePratiche and SezioneFiltroContatto.

#include "app/common/FinestraSezione.h"
#include "app/common/InterfacceSezioni.h"
#include "core/contacts/ConsegnaContatto.h"
#include "platform/db/Connection.h"

#include <functional>
#include <memory>

class PannelloPratica;
class QFrame;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QToolButton;
class QVBoxLayout;

namespace vlt::miravex {
class Miravex8_ML;
}
namespace vlt::rekalon {
class Rekalon8_ML;
}
namespace vlt::sorvane {
class Sorvane8_ML;
}
namespace vlt::print {
class frmStampaReport;
class StampantePredefinita;
} // namespace vlt::print
class frmOpzioniStampaPratica;

// Its controls are its own: callers and tests reach them by name and read
// the window's state through the accessors.
class frmPratiche : public FinestraSezione,
                    public SezionePratiche,
                    public SezioneFiltroContatto,
                    public ChiamanteContatto {
    Q_OBJECT
public:
    explicit frmPratiche(OspiteSezioni &principale);
    ~frmPratiche() override;

    void frmActivate() override;
    // Just made: the list read with the condition the bar was bound with a
    // moment ago, nothing read twice.
    void PrimaAttivazione() override;
    void CambiaLingua() override;
    void AggiornaSegnalaPratica();
    void ImpostaLimitazioniInBaseAPermessi() override;

    // SezionePratiche
    void VaiAPratica(const QString &numeroPratica) override;
    // SezioneFiltroContatto
    void FiltraPerContatto(const QString &nomeContatto, const QString &idContatto) override;

    // Fills the list; true when it moved to its first case (whose entries
    // then show). Just bound, with the bar's condition as read then.
    bool VisualizzaPratiche(bool appenaCollegata = false);
    void cmdVisualizzaPratiche_Click();
    void cmdResettaFiltroPratiche_Click();
    // The register lists the entries of the case.
    void sorvanePratiche_DoubleClick(const QString &titolo);

    // The entries linked to the case shown, with the cost column and total
    // when the installation keeps costs.
    void VisualizzaProtocolliPerPratica();
    // Opens the entry in the register when the user may see it.
    void sorvaneProtocolliPratica_DoubleClick(int IDProtocollo);
    // The register lists the case's entries.
    void lblProtocolliPratica_DblClick();
    // The register starts a new entry of the case, with the case's contact.
    void cmdNuovoProtocollo_Click();

    // The case's contact card; its links and jumps.
    void VisualizzaContattoPratica(const QString &IDContatto);
    void cmdAnagraficaCliente_Click();
    void lblEmail_Click();
    void lblWeb_Click();
    void lblCliente_DblClick();
    // The case history, large and read-only, from a double-click on it or its heading.
    void txtNoteTrattativa_DblClick();

    // The print chooser and the three prints it opens.
    void pctStampaPratica_Click();
    bool PassaHTMLDettaglioPraticaAStampa(bool anteprima);
    bool PassaHTMLEtichettaPraticaAStampa(bool anteprima);
    bool PassaHTMLPraticheAStampa(bool conStorico, bool anteprima);
    // The report window the prints use (tests hand their own).
    std::function<vlt::print::frmStampaReport &()> FinestraReport;
    // How the chooser is shown (tests replace it).
    std::function<int(QDialog &)> MostraModale;
    // The filter's contact: the type-ahead, the search and the quick new
    // contact; only the key filters.
    void miravexContattiFiltro_SelectedElement(const QString &chiave);
    void miravexContattiFiltro_NewElement();
    void cmdCercaClienteFiltro_Click();
    QString Chiamante() const override { return m_chiamanteContatto; }
    void RiceviContatto(const ContattoConsegnato &contatto) override;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // Controls, named as the window knows them.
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
    vlt::miravex::Miravex8_ML *miravexContattiFiltro = nullptr;
    QToolButton *cmdCercaClienteFiltro = nullptr;
    QToolButton *cmdDataAperturaDa = nullptr;
    QToolButton *cmdDataAperturaA = nullptr;
    QToolButton *cmdResettaFiltroPratiche = nullptr;
    QPushButton *cmdVisualizzaPratiche = nullptr;
    // Notify users while the case is typed; show its notifications while browsing.
    QPushButton *cmdSegnalaPratica = nullptr;
    QSplitter *pctSeparatorePratiche = nullptr;
    QGroupBox *fraNonAbilitato = nullptr;
    QLabel *lblNonAbilitato = nullptr;
    QLabel *lblProtocolliPratica = nullptr;
    QPushButton *cmdNuovoProtocollo = nullptr;
    vlt::sorvane::Sorvane8_ML *sorvaneProtocolliPratica = nullptr;
    QLabel *lblCosto = nullptr;
    QToolButton *pctStampaPratica = nullptr;
    QGroupBox *pctSchedaCliente = nullptr;
    QLabel *lblCliente = nullptr;
    QLabel *lblResidenza = nullptr;
    QLabel *lblEmail = nullptr;
    QLabel *lblTelefoni = nullptr;
    QLabel *lblWeb = nullptr;
    QLabel *lblReferente[3] = {};
    QToolButton *cmdAnagraficaCliente = nullptr;
    // Hints over the list: no case yet, a new case typed, a case changed.
    QFrame *pctSuggerimentoPrimoAvvio = nullptr;
    QFrame *pctSuggerimentoNuovaPratica = nullptr;
    QFrame *pctSuggerimentoModificaPratica = nullptr;

    void costruisci();
    void costruisciFiltro();
    void disponiFiltro();
    void nominaControlli();
    void costruisciPannello();
    QVBoxLayout *costruisciCollegati(QWidget *basso);
    QGroupBox *costruisciSchedaCliente(QWidget *basso);
    void collegaBarraPratiche();
    void impostaPannello();
    void collegaFiltro();
    void collegaEventi();
    void applica();
    void caricaSettoriFiltro();
    void impostaColonneLista();
    void creaSuggerimenti();
    // The hint of the moment (none for nullptr), centred over the list's pane.
    void mostraSuggerimento(QFrame *suggerimento);
    void posizionaSuggerimenti();
    // Browsing: the first-run hint while no case is stored, the filter otherwise.
    void suggerimentoConsultazione();

    // While the register holds an entry being typed: says so, shows the
    // register and answers true.
    bool registroOccupato();
    // The linked entries and the new-entry command show while browsing.
    void mostraProtocolliCollegati();
    // The registry button shows while a stored case with a contact is browsed.
    void mostraComandoScheda();
    vlt::print::StampantePredefinita &Stampanti();
    // The names the documents list shows, in its order.
    QStringList documentiMostrati() const;

    OspiteSezioni &m_principale;
    std::unique_ptr<vlt::print::StampantePredefinita> m_stampanti;
    frmOpzioniStampaPratica *m_sceltaStampa = nullptr;
    vlt::db::Connection &m_conn;
    QString m_idContattoFiltro;
    QString m_chiamanteContatto;
    QMap<QString, QLabel *> m_etichette;
    bool m_sospeso = false;
    bool m_contattoTrovato = false; // the card shows a contact read from the registry
    int m_entriesListedFor = 0;     // the case whose entries the lower list holds
};
