#pragma once
// The notifications section: the signed-in user's received or sent
// notifications, entries above and case files below, with the read-state and
// reminder filters, the mark-unread buttons and the periodic check's settings.

#include "app/common/FinestraSezione.h"
#include "core/notifications/NotificheUtenti.h"

#include <QStyledItemDelegate>
#include <functional>

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QToolButton;
namespace vlt::sorvane {
class Sorvane8_ML;
}

// Unread rows are bold from the second column to ultimaGrassetto (the one
// before the icon of a case list, before the entry key of an entry list),
// read from the row's stored flag.
class NotificheInGrassetto : public QStyledItemDelegate {
public:
    NotificheInGrassetto(int colonnaLetto, int ultimaGrassetto, QObject *parent);
    bool grassetto(const QModelIndex &index) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    int m_colonna;
    int m_ultima;
};

// Its controls are its own: callers and tests reach them by name and read
// the window's state through the accessors.
class frmNotifiche : public FinestraSezione, public SezioneNotificheRicevute {
    Q_OBJECT
public:
    explicit frmNotifiche(OspiteSezioni &ospite, QWidget *parent = nullptr);

    void frmActivate() override;
    void CambiaLingua() override;
    void VisualizzaNotificheRicevute() override;
    void MostraNotificheNonLette() override;

    void VisualizzaProtocolliNotificati();
    void VisualizzaNotificheProtocolli();
    void VisualizzaPraticheNotificate();
    void VisualizzaNotifichePratiche();
    void AggiornaVista();
    bool VistaRicevute() const;
    FiltroNotifiche Filtro() const;

    void cmdDaLeggere_Click();
    void cmdPraticaDaLeggere_Click();
    void chkControllaNuoveNotifiche_Click();
    void txtMinutiNotifica_Change();
    // Opens the detail of a row of one of the four lists (tests call it).
    void ApriDettaglio(TipoNotifica tipo, int IDDettaglio, int IDRecord, const QString &avviso);

    // How the detail windows are shown (modal; tests replace it).
    std::function<int(QDialog &)> MostraDettaglio;

private:
    // Controls, named as the window knows them.
    QComboBox *cmbNotifiche = nullptr;
    QRadioButton *optProtocolliNotificati[3] = {};
    QLineEdit *txtDataSegnalazioneDa = nullptr;
    QLineEdit *txtDataSegnalazione = nullptr;
    QToolButton *cmdDataSegnalazioneDa = nullptr;
    QToolButton *cmdDataSegnalazione = nullptr;
    QLabel *lblProtocolli = nullptr;
    QLabel *lblPratiche = nullptr;
    vlt::sorvane::Sorvane8_ML *sorvaneProtocolliNotificati = nullptr;
    vlt::sorvane::Sorvane8_ML *sorvaneNotificheProtocollo = nullptr;
    vlt::sorvane::Sorvane8_ML *sorvanePraticheNotificate = nullptr;
    vlt::sorvane::Sorvane8_ML *sorvaneNotifichePratiche = nullptr;
    QSplitter *pctSeparatoreNotifiche = nullptr;
    QLabel *lblSuggerimento = nullptr;
    QPushButton *cmdDaLeggere = nullptr;
    QPushButton *cmdPraticaDaLeggere = nullptr;
    QCheckBox *chkControllaNuoveNotifiche = nullptr;
    QLineEdit *txtMinutiNotifica = nullptr;
    QLabel *lblMinuti = nullptr;

    void riempi(vlt::sorvane::Sorvane8_ML *lista, vlt::sorvane::Sorvane8_ML *altra, TipoNotifica tipo,
                VistaNotifiche vista);
    void doppioClick(vlt::sorvane::Sorvane8_ML *lista, TipoNotifica tipo, VistaNotifiche vista,
                     const QModelIndex &riga);
    void scegliData(QLineEdit *box, QToolButton *pulsante, bool fine);
    QFrame *costruisciBarra();
    void costruisciListe();
    QHBoxLayout *costruisciFondo();
    void collegaEventi();
    void applicaPeriodo();

    OspiteSezioni &m_ospite;
    QLabel *m_etichette[5] = {};
    ImpostazioniControllo m_impostazioni;
};
