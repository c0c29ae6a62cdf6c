#pragma once
// The sectors section: the sectors with their record bar and list, the users
// who work in a sector not managed by all users, and the option that numbers
// entries separately per sector. Member ticks are kept with the edit and
// written with the sector, in its save.

#include "app/common/FinestraSezione.h"
#include "core/startup/RunState.h"
#include "platform/db/Connection.h"
#include <QSet>
#include <optional>

class OspiteSezioni;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace vlt::rekalon {
class Rekalon8_ML;
struct SaveContext;
} // namespace vlt::rekalon
namespace vlt::sorvane {
class Sorvane8_ML;
}

class frmGestioneSettori : public FinestraSezione {
    Q_OBJECT
public:
    explicit frmGestioneSettori(OspiteSezioni &principale);
    explicit frmGestioneSettori(vlt::db::Connection &conn);
    ~frmGestioneSettori() override;

    void CambiaLingua() override;
    void ImpostaLimitazioniInBaseAPermessi() override;
    void Form_Activate();
    void VisualizzaSettori();
    void VisualizzaUtentiSettori();
    void CaricaUtentiSettore(int idSettore);
    void chkProtocolloSeparatoSettori_Click();
    void pctHelpProtocolloSeparatoSettori_Click();
    void lstvSettori_DblClick(const QString &settore);

    QWidget *fraGestioneSettori = nullptr;
    QGroupBox *fraSettori = nullptr;
    vlt::rekalon::Rekalon8_ML *BarraNavigazioneSettori = nullptr;
    vlt::sorvane::Sorvane8_ML *lstvSettori = nullptr;
    QLineEdit *txtIDSettore = nullptr; // box 43
    QLineEdit *txtSettore = nullptr;   // box 44
    QPlainTextEdit *txtNote = nullptr; // box 36
    QCheckBox *chkGestitoDaTuttiGliUtenti = nullptr;
    QTreeWidget *lstvUtentiSettori = nullptr;
    QLabel *lblUtentiSettori = nullptr;
    QCheckBox *chkProtocolloSeparatoSettori = nullptr;
    QToolButton *pctHelpProtocolloSeparatoSettori = nullptr;
    QWidget *pctSuggerimentoNuovoSettore = nullptr;
    QLabel *lblSuggerimentoNuovo = nullptr;
    QWidget *pctSuggerimentoModificaSettore = nullptr;
    QLabel *lblSuggerimentoModifica = nullptr;
    QLabel *lblSettore = nullptr;     // lbl(44)
    QLabel *lblDescrizione = nullptr; // lbl(48)
    QLabel *lblObbligatori = nullptr; // lbl(2)
    QGroupBox *fraNonAbilitato = nullptr;
    QLabel *lblNonAbilitato = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void Costruisci();
    void CollegaBarra();
    bool InModifica() const;
    void FineModifica(bool ricarica);
    bool ScriviMembriCambiati(vlt::db::Connection &c, int id, const vlt::rekalon::SaveContext &ctx,
                              QString *error);
    void lstvUtentiSettori_ItemCheck(QTreeWidgetItem *item);
    void AggiornaPermessi();

    OspiteSezioni *m_principale = nullptr;
    vlt::db::Connection &m_conn;
    bool m_caricamento = false;                // ticks being set by the window, not by the user
    std::optional<QSet<int>> m_membriIniziali; // the members as an edit found them
    bool m_tuttiIniziale = false;              // the all-users flag as an edit found it
};
