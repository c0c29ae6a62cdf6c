#pragma once
// The reference archives section: correspondence types, document types with
// their templates, and users with their rights, each with its record bar,
// list and list print; below them the links to the municipalities and the
// filing-scheme editors and the own-password button.

#include "app/common/FinestraSezione.h"
#include "app/print/SequenzaReport.h"
#include "core/shell/SequenzaUscita.h"
#include "core/startup/RunState.h"
#include "platform/db/Connection.h"

#include <QList>
#include <functional>
#include <memory>

class OspiteSezioni;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class InvioComeTab;

namespace vlt::rekalon {
class Rekalon8_ML;
}
namespace vlt::sorvane {
class Sorvane8_ML;
}
namespace vlt::print {
class StampantePredefinita;
}

class frmArchiviDiBase : public FinestraSezione {
    Q_OBJECT
public:
    explicit frmArchiviDiBase(OspiteSezioni &principale);
    // Without the main window (tests): the connection alone.
    explicit frmArchiviDiBase(vlt::db::Connection &conn);
    ~frmArchiviDiBase() override;

    void CambiaLingua() override;
    void ImpostaLimitazioniInBaseAPermessi() override;

    // Each time the section is shown: the rights read again, the lists reloaded.
    void Form_Activate();
    void CaricaListViewTipiCorrispondenza();
    void CaricaListViewTipiDocumento();
    void CaricaListViewUtenti();

    void BarraNavigazioneCorrispondenza_ValidateBeforeSave(bool *cancel);
    void BarraNavigazioneDocumenti_ValidateBeforeSave(bool *cancel);
    void BarraNavigazioneUtenti_ValidateBeforeSave(bool *cancel);

    void cmdSfogliaModello_Click();
    void cmdPasswordUtente_Click();
    void pctComuni_Click();
    void pctGestisciTitolario_Click();
    void pctStampaTipoCorrispondenza_Click();
    void pctStampaTipoDocumenti_Click();
    void pctStampaUtenti_Click();
    void lstvUtenti_DblClick(const QString &idUtente);

    // Runs a list print; tests replace it to read the units.
    std::function<void(const vlt::print::RichiestaReport &)> EseguiStampa;
    // Opens a modal window; tests replace it.
    std::function<int(class QDialog &)> MostraModale;

    // Controls, by their names.
    QGroupBox *fraTipoCorrispondenza = nullptr;
    vlt::rekalon::Rekalon8_ML *BarraNavigazioneCorrispondenza = nullptr;
    vlt::sorvane::Sorvane8_ML *lstvTipiCorrispondenza = nullptr;
    QToolButton *pctStampaTipoCorrispondenza = nullptr;
    QLineEdit *txtIDTipoCorrispondenza = nullptr;      // box 18
    QLineEdit *txtDescrizioneCorrispondenza = nullptr; // box 8
    QLabel *lblDescrizioneCorrispondenza = nullptr;

    QGroupBox *fraTipoDocumento = nullptr;
    vlt::rekalon::Rekalon8_ML *BarraNavigazioneDocumenti = nullptr;
    vlt::sorvane::Sorvane8_ML *lstvTipiDocumento = nullptr;
    QToolButton *pctStampaTipoDocumenti = nullptr;
    QLineEdit *txtIDTipoDocumento = nullptr;      // box 19
    QLineEdit *txtDescrizioneDocumento = nullptr; // box 21
    QLineEdit *txtModello = nullptr;              // box 37
    QToolButton *cmdSfogliaModello = nullptr;
    QLabel *lblDescrizioneDocumento = nullptr;
    QLabel *lblModello = nullptr;

    QGroupBox *fraUtenti = nullptr;
    vlt::rekalon::Rekalon8_ML *BarraNavigazioneUtenti = nullptr;
    vlt::sorvane::Sorvane8_ML *lstvUtenti = nullptr;
    QToolButton *pctStampaUtenti = nullptr;
    QLineEdit *txtIDUtente = nullptr; // box 29
    QLineEdit *txtNome = nullptr;     // box 28
    QLineEdit *txtCognome = nullptr;  // box 25
    QLineEdit *txtUserID = nullptr;   // box 24
    QLineEdit *txtPassword = nullptr; // box 23: write-only, never bound
    QComboBox *cmbGruppo = nullptr;
    QLabel *lblNome = nullptr, *lblCognome = nullptr, *lblUserID = nullptr, *lblPassword = nullptr,
           *lblGruppo = nullptr, *lblDiritti = nullptr;
    QCheckBox *chkGestioneTipiCorrispondenza = nullptr, *chkGestioneTipiDocumenti = nullptr,
              *chkGestioneUtenti = nullptr, *chkGestioneOpzioniEUtility = nullptr,
              *chkGestioneSettori = nullptr, *chkGestionePratiche = nullptr, *chkGestioneTitolario = nullptr,
              *chkAccessoDisabilitato = nullptr, *chkVisualizzaSoloPropri = nullptr,
              *chkNuovoDisabilitato = nullptr, *chkModificaDisabilitato = nullptr,
              *chkEliminaDisabilitato = nullptr, *chkFileAssociatoProtocolloObbligatorio = nullptr,
              *chkTitolarioObbligatorio = nullptr;
    QList<QCheckBox *> chkDiritti; // the fourteen, in the order they are enabled

    QPushButton *cmdPasswordUtente = nullptr;
    QGroupBox *fraNonAbilitatoTipoCorrispondenza = nullptr;
    QLabel *lblNonAbilitatoTipoCorrispondenza = nullptr;
    QGroupBox *fraNonAbilitato = nullptr;
    QLabel *lblNonAbilitato = nullptr;
    QWidget *pctGestisciTitolario = nullptr;
    QPushButton *lblGestioneTitolario = nullptr;
    QWidget *pctComuni = nullptr;
    QPushButton *lblGestioneComuni = nullptr;
    QLabel *lblNotaObbligatori = nullptr; // lbl(0)

protected:
    void showEvent(QShowEvent *e) override;

private:
    void Costruisci();
    void Form_Load();
    void CollegaBarre();
    void NominaBarre();
    void CollegaBarreTipi();
    void CollegaBarraUtenti();
    void CollegaListe();
    void CaricaElenco(vlt::sorvane::Sorvane8_ML *lista, const QString &select,
                      const QStringList &intestazioni, const QList<int> &larghezze);
    // Rights read again from the signed-in user's row; false when the row
    // could not be read (the rights held stay).
    bool AggiornaPermessi();
    bool DirittoRevocato(bool PermessiUtenteT::*diritto, vlt::rekalon::Rekalon8_ML *barra, bool *cancel);
    void StampaElenco(const QString &chiaveTitolo, const QString &select, bool utenti, const QString &titolo);
    void ColoriUtente(bool modifica);
    void ApriRegistroFiltrato(int filtro, const QString &testo);

    OspiteSezioni *m_principale = nullptr;
    vlt::db::Connection &m_conn;
    InvioComeTab *m_invio = nullptr;
    std::unique_ptr<vlt::print::StampantePredefinita> m_stampanti;
    bool m_caricata = false;
    bool m_gestioneTitolario = false;
};
