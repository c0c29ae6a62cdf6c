#pragma once
// The contacts section: a filterable contact list above the record card of
// one Contatti row, bound through the navigation bar, with its referents tab
// and group ticks.

#include "app/common/FinestraSezione.h"
#include "app/common/InterfacceSezioni.h"
#include "app/contacts/FiltroContatti.h"
#include "app/contacts/ReferentiContatto.h"
#include "core/contacts/ConsegnaContatto.h"
#include "core/contacts/NuovoContatto.h"
#include "core/shell/SequenzaUscita.h"
#include "platform/db/Connection.h"

#include <QMap>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vlt::rekalon {
class Rekalon8_ML;
}
namespace vlt::sorvane {
class Sorvane8_ML;
}
namespace vlt::miravex {
class Miravex8_ML;
}
namespace vlt::print {
class StampantePredefinita;
class frmStampaReport;
} // namespace vlt::print

namespace vlt::form {
struct BoundBox;
enum class FieldState;
} // namespace vlt::form

class frmAnagrafica : public FinestraSezione, public SezioneSchedaContatto, public ChiamanteAvvisoContatto {
    Q_OBJECT
public:
    explicit frmAnagrafica(vlt::db::Connection &conn, OspiteSezioni *principale = nullptr,
                           QWidget *parent = nullptr);
    ~frmAnagrafica() override;

    void frmActivate() override;
    // Just made: the contact groups were read a moment ago.
    void PrimaAttivazione() override;
    void frmResize() override;
    void CambiaLingua() override;
    void ImpostaLimitazioniInBaseAPermessi() override;
    void MostraContattoInScheda(const QString &IDContatto, const QString &nome) override;
    // The similar-contact warning gave the new contact up: show the stored one.
    void AnnullaInserimentoContatto(const QString &esistente) override;

    // List and groups.
    void VisualizzaClienti();
    void MostraPrimoDellElenco();
    void CaricaGruppiContatti();
    void VisualizzaGruppiContatto(const QString &idContatto);
    FiltroContatti FiltroCorrente() const;

    // Address layout.
    void PosizionaControlliItalia();
    void PosizionaControlliEstero();
    void AggiornaLayoutPerNazione();

    // Referents tab.
    void VisualizzaReferenti(const QString &idContatto);
    void VisualizzaReferente(const QString &idReferente);
    void PulisciCaselleReferente();
    static int CasellaReferentePerColonna(const QString &colonna);
    void BloccaCaselleReferente(bool bloccate);

    // Report and jumps.
    bool PassaHTMLAnagraficaAStampa(bool anteprima);
    void VisualizzaProtocolliContatto(const QString &idContatto);
    void VisualizzaPraticheContatto(const QString &idContatto);

    void BarraNavigazioneAnagrafica_ValidateBeforeSave(bool *cancel);

    // Handlers the user reaches.
    void cmdVisualizzaClienti_Click();
    void cmdLettera_Click(int index);
    void cmdResettaFiltro_Click();
    void SorvaneClienti_ClickListItem(int row);
    void lstvGruppiUtenti_ItemCheck(QTreeWidgetItem *item);
    void pctGestisciGruppi_Click();
    void cmdApriSito_Click();
    void cmd_Click(int index);
    void lstvReferenti_ItemClick(QTreeWidgetItem *item);
    void tbsReferenti_Click();
    void cmdCopiaCodFiscale_Click();
    void pctStampaEtichetta_Click();

    // The card's boxes by number (txtCasellaInserimento<number>), named by
    // the column they carry; 100 and up hold the referent being typed.
    enum Casella : int {
        CasellaIDContatto = 0,
        CasellaRagioneSociale = 1,
        CasellaNome = 2,
        CasellaSitoWeb = 3,
        CasellaIndirizzo = 16,
        CasellaNote = 22,
        CasellaProvincia = 26,
        CasellaEmail = 27,
        CasellaCAP = 30,
        CasellaNumeroFax = 31,
        CasellaTelefono = 32,
        CasellaFrazione = 33,
        CasellaComune = 34,
        CasellaCodFiscale = 52,
        CasellaPartIVA = 53,
        CasellaPEC = 54,
        CasellaIDReferente = 100,
        CasellaPosizioneReferente = 101,
        CasellaCognomeReferente = 102,
        CasellaNomeReferente = 103,
        CasellaTelefonoReferente = 104,
        CasellaCellulareReferente = 105,
        CasellaEmailReferente = 106,
        CasellaIDContattoReferente = 107,
        CasellaStatoReferente = 108,
    };

    // The card's entry box of that index (QLineEdit, or the notes box).
    QWidget *txtCasellaInserimento(int index) const { return m_caselle.value(index); }
    QString Testo(int index) const;
    void ImpostaTesto(int index, const QString &testo);
    bool SchedaInModifica() const; // the bar inserts or edits a contact
    QString LetteraScelta() const;

    // The print chooser; tests replace it.
    std::function<void()> MostraOpzioniStampa;
    void setStampanti(vlt::print::StampantePredefinita &stampanti) { m_stampanti = &stampanti; }
    void setFinestraReport(vlt::print::frmStampaReport *finestra) { m_finestraReport = finestra; }
    vlt::print::StampantePredefinita &Stampanti();
    // The print dialog of the card, label and envelope prints (dialogo), or
    // the printer of a preview's print as chosen; false: cancelled. Unset,
    // the platform's print dialog; tests send the prints to a file.
    std::function<bool(QPrinter &, bool dialogo)> UscitaStampa;

    vlt::rekalon::Rekalon8_ML *BarraNavigazioneAnagrafica = nullptr;
    vlt::miravex::Miravex8_ML *miravexComuni = nullptr;
    vlt::sorvane::Sorvane8_ML *SorvaneClienti = nullptr;
    QTimer *tmrResize = nullptr;
    QWidget *fraAnagrafica = nullptr;
    QWidget *pctFiltroAnagrafica = nullptr;
    QWidget *fraAnagraficaCont = nullptr;
    QWidget *pctReferenti = nullptr;
    QWidget *pctListeContatti = nullptr;
    QLabel *pctSuggerimentoNuovoContatto = nullptr;
    QLabel *pctSuggerimentoModificaContatto = nullptr;
    QLineEdit *txtAnagraficaTesto = nullptr;
    QComboBox *cmbGruppiContatti = nullptr;
    QComboBox *cmbStatoGiuridico = nullptr;
    QComboBox *cmbNazione = nullptr;
    QPushButton *cmdVisualizzaClienti = nullptr;
    QToolButton *cmdResettaFiltro = nullptr;
    QMap<int, QPushButton *> cmdLettera;
    QMap<int, QPushButton *> cmd;
    QMap<int, QLabel *> lbl;
    QLabel *lblNome = nullptr;
    QLabel *lblCognome = nullptr;
    QLabel *lblGruppi = nullptr;
    QLabel *lblGruppoFiltro = nullptr;
    QTabBar *tbsReferenti = nullptr;
    QStackedWidget *pagineScheda = nullptr;
    QTreeWidget *lstvGruppiUtenti = nullptr;
    QTreeWidget *lstvReferenti = nullptr;
    QToolButton *pctGestisciGruppi = nullptr;
    QPushButton *cmdGestisciGruppi2 = nullptr;
    QCheckBox *chkFormattazioneCampi = nullptr;
    QToolButton *cmdApriSito = nullptr;
    QToolButton *cmdCopiaCodFiscale = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What an activation shows again; the groups only when asked.
    void activate(bool readGroups);
    // Reads the typed filter's rows on a connection it keeps between keys.
    std::shared_ptr<vlt::db::BackgroundCount::Reader> m_lettore;
    void buildUi();
    void Form_Load();
    void tmrResize_Timer();
    void collegaBarra();
    void AspettoModifica();
    void AspettoConsultazione();
    void comandiDellaScheda();
    void MostraElenco(bool elenco, QLabel *suggerimento);
    void TickGruppi(const QSet<int> &gruppi);
    void SelezionaScheda(int indice);
    void CercaContattoSimile();
    void ControllaCodice(int index);
    void FormattaCasella(int index);
    void cmbStatoGiuridico_Click();
    void NominaControlli();
    void miravexComuni_SelectedElement(const QString &idPaese);
    void miravexComuni_DeselectElement();
    void txtCasellaInserimento_DblClick(int index);
    bool Organizzazione() const;
    DatiNuovoContatto DatiScheda() const;
    void AvvisaContattoSimile(const QString &esistente);
    QString NomeRigaSelezionata() const;
    void SaltaASezione(const QString &sezione, const QString &idContatto);
    void coloraCampiLegati(vlt::form::FieldState c);
    bool salvaGruppi(vlt::db::Connection &conn, const QString &idContatto, QString *error);

    vlt::db::Connection &m_conn;
    OspiteSezioni *m_principale = nullptr;
    static QList<vlt::form::BoundBox> tabellaCaselle();
    QMap<int, QWidget *> m_caselle;
    // The referent as the card showed it when its edit began.
    Referente m_referenteMostrato;
    QSet<int> m_gruppiSpuntati;    // the ticks on the checklist
    QSet<int> m_gruppiMemorizzati; // the stored memberships of the shown contact
    bool m_aggiornaSpunte = false;
    bool m_tabInCorso = false;
    bool m_avvisoDuplicatoMostrato = false;
    bool m_aspettoModifica = false; // between the edit's start and its save or cancel
    vlt::print::StampantePredefinita *m_stampanti = nullptr;
    std::unique_ptr<vlt::print::StampantePredefinita> m_stampantiProprie;
    vlt::print::frmStampaReport *m_finestraReport = nullptr;
};
