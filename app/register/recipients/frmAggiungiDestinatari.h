#pragma once
// The recipients editor: the main contact, the stored and the pending
// senders or recipients of the entry being edited. Pending rows go into the
// shared collection (stored with the entry's save); stored rows are changed
// or removed at once. On closing, principale() is the main contact the
// register window's boxes take when principaleCambiato().

#include "app/common/FormLayer.h"
#include "app/register/recipients/ListaDestinatari.h"
#include "core/register/RigheDestinatari.h"

#include <QDialog>
#include <QMap>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;
class PannelloCercaContatto;

namespace vlt::miravex {
class Miravex8_ML;
}

class frmAggiungiDestinatari : public QDialog {
    Q_OBJECT
public:
    frmAggiungiDestinatari(vlt::db::Connection &conn, const ProtocolloDestinatari &p,
                           const clsDestinatari &principale, collDestinatari &inSospeso,
                           QWidget *parent = nullptr);
    ~frmAggiungiDestinatari() override;

    const clsDestinatari &principale() const { return m_elenco.principale(); }
    bool principaleCambiato() const { return m_elenco.principaleCambiato(); }
    QString ModalitaRiga() const { return m_modalita; }

    // The commands, as the window's buttons run them.
    void pctNuovo_Click();
    void pctModifica_Click();
    void pctSalvaModifica_Click();
    void pctEliminaDestinatario_Click();
    void pctAggiungiDaGruppo_Click();
    void cmdCercaClientePerFiltro_Click();
    void cmdCerca_Click();
    void cmdSeleziona_Click();
    void cmdAnnullaCerca_Click();
    void cmdOK_Click();
    void miravexContatti_SelectedElement(const QString &primaryKey);
    void miravexContatti_DeselectElement();
    void lstvDestinatari_Click();
    void miravexContatti_NewElement(const QString &testo);

    // The new-contact panel while it is open in place of the row, else null.
    QDialog *pannelloNuovoContatto() const { return fraNuovoContatto; }

    // For tests and the trial: the widgets by their names.
    QTreeWidget *lista() const { return lstvDestinatari; }
    QLineEdit *casella(int indice) const { return m_caselle.value(indice); }
    QComboBox *gruppi() const { return cmbGruppiContatti; }
    QLineEdit *testoDaCercare() const;
    QTableView *risultati() const;
    vlt::miravex::Miravex8_ML *picker() const { return miravexContatti; }

public slots:
    void done(int r) override;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void CambiaLingua();
    void CaricaGruppiContatti();
    void RiempiLista(int selezione);
    void BloccaCaselleInserimento(bool blocca);
    void ColoraCaselle(vlt::form::FieldState stato);
    void ImpostaComandi(bool nuovo, bool modifica, bool salva, bool elimina);
    void SvuotaCaselle();
    void MostraRiga(const clsDestinatari &d);
    clsDestinatari RigaDigitata() const;
    int RigaSelezionata() const;
    void RisultatoScelto(const QStringList &colonne);
    void ChiudiRicerca();
    void nuovoContattoChiuso();

    vlt::db::Connection &m_conn;
    ElencoDestinatari m_elenco;
    QString m_modalita;
    bool m_consegnato = false;

    QGroupBox *fraListaDestinatari;
    QStackedWidget *m_areaLista;
    ListaDestinatari *lstvDestinatari;
    QToolButton *pctNuovo, *pctModifica, *pctSalvaModifica, *pctEliminaDestinatario;
    QGroupBox *fraDestinatario;
    QVBoxLayout *m_centro;
    QDialog *fraNuovoContatto = nullptr;
    QMap<int, QLineEdit *> m_caselle;
    QMap<int, QLabel *> m_etichette;
    vlt::miravex::Miravex8_ML *miravexContatti;
    QToolButton *cmdCercaClientePerFiltro;
    QLabel *lblGruppo;
    QComboBox *cmbGruppiContatti;
    QToolButton *pctAggiungiDaGruppo;
    QPushButton *cmdOK;
    PannelloCercaContatto *fraCercaContatto;
};
