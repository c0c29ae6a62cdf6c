#pragma once
// The e-mail recipients chooser: the user gathers recipients by hand, with
// the contact picker, the contact search, whole contact groups, or as new
// contacts entered in the window's own panel (stored through the contacts'
// rules, with their similar-contact warning and town picker). Its confirm
// gives one address per row, each followed by ";".

#include "core/contacts/ConsegnaContatto.h"
#include "core/contacts/NuovoContatto.h"
#include "core/mail/DestinatariEmail.h"

#include <QDialog>
#include <QMap>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class PannelloCercaContatto;
class SelettoreComune;

namespace vlt::db {
class Connection;
} // namespace vlt::db
namespace vlt::miravex {
class Miravex8_ML;
}

class frmAggiungiDestinatariEmail : public QDialog, public ChiamanteAvvisoContatto {
    Q_OBJECT
public:
    explicit frmAggiungiDestinatariEmail(vlt::db::Connection &conn, QWidget *parent = nullptr);

    // The addresses of the confirmed list ("" when the window was closed otherwise).
    QString txtEmailDestinatari() const { return m_risultato; }
    QList<RigaDestinatarioEmail> Righe() const { return m_righe; }

    void pctNuovo_Click();
    void pctModifica_Click();
    void pctSalvaModifica_Click();
    void pctEliminaDestinatario_Click();
    void pctAggiungiDaGruppo_Click();
    void cmdOK_Click();
    // The new-contact panel's commands.
    void cmdSalva_Click();
    void cmdAnnulla_Click();
    // What the new-contact panel holds, keys from the lists' entries.
    DatiNuovoContatto Dati() const;
    // The similar-contact warning's cancel gives the new contact up.
    void AnnullaInserimentoContatto(const QString &esistente) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Casella {
        Nome = 13,
        Email = 0,
        PEC = 1,
        Indirizzo = 14,
        Comune = 5,
        CAP = 4,
        Provincia = 9,
        Frazione = 7,
        Nazione = 6
    };
    QGroupBox *creaDestinatario();
    QLayout *creaComandi();
    QGroupBox *creaLista();
    void invioComeTab();
    void collega();
    void costruisciNuovoContatto();
    void creaCampiNuovoContatto();
    void collegaNuovoContatto();
    void cmbStatoGiuridico_Click();
    void AggiornaLayoutPerNazione();
    bool AvvisaContattoSimile();
    void ImpostaCaption();
    void nomiAccessibili();
    void CaricaGruppiContatti();
    void lstvDestinatari_Click();
    void riempiLista();
    void BloccaCaselleDestinatario(bool blocca);
    void fineModifica();
    RigaDestinatarioEmail rigaDaCaselle() const;
    void caselleDaRiga(const RigaDestinatarioEmail &r);
    void miravexContatti_SelectedElement(const QString &primaryKey);
    void miravexContatti_DeselectElement();
    void miravexContatti_NewElement(const QString &protoItem);
    void cmdCercaClientePerFiltro_Click();
    void RisultatoScelto(const QStringList &colonne);
    void chiudiRicerca();

    vlt::db::Connection &m_conn;
    QList<RigaDestinatarioEmail> m_righe;
    QString m_ModalitaModifica; // "Nuovo", "Modifica" or empty
    QString m_idInModifica;     // the hidden contact box
    QString m_risultato;
    QMap<int, QLineEdit *> txtCasellaInserimento;
    QStackedWidget *m_areaDettaglio, *m_areaLista;
    QGroupBox *fraDestinatario, *fraListaDestinatari, *fraNuovoContatto;
    PannelloCercaContatto *fraCercaContatto;
    vlt::miravex::Miravex8_ML *miravexContatti;
    QToolButton *cmdCercaClientePerFiltro;
    QTreeWidget *lstvDestinatari;
    QPushButton *pctNuovo, *pctModifica, *pctSalvaModifica, *pctEliminaDestinatario, *pctAggiungiDaGruppo,
        *cmdOK;
    QLabel *lblGruppo;
    QComboBox *cmbGruppiContatti;
    // new-contact panel
    QComboBox *cmbStatoGiuridico, *cmbNazione;
    QMap<QString, QLineEdit *> m_nuovo; // by field name
    QPlainTextEdit *txtNote;
    QPushButton *cmdSalva, *cmdAnnulla;
    QToolButton *cmdCopiaCodFiscale;
    QCheckBox *chkFormattazioneCampi;
    SelettoreComune *m_selettoreComune;
    QList<QWidget *> m_ordineNuovo; // the panel's tab order
    // Each contact entered in the panel is warned about once.
    bool m_avvisoDuplicatoMostrato = false;
};
