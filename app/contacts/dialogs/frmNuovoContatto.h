#pragma once
// The quick new-contact dialog: creates a contact while the user fills
// something else, following the new-contact rules of core/contacts, and
// hands the new contact to the window whose contact picker opened it
// (through its ChiamanteContatto). Every way out closes the dialog.

#include "core/contacts/ConsegnaContatto.h"
#include "core/contacts/NazioneRicordata.h"
#include "core/contacts/NuovoContatto.h"

#include <QDialog>
#include <QSet>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace vlt::db {
class Connection;
}
namespace vlt::miravex {
class Miravex8_ML;
}

class frmNuovoContatto : public QDialog, public ChiamanteAvvisoContatto {
    Q_OBJECT
public:
    // sezioneNazione: the settings section that remembers the last nation.
    frmNuovoContatto(vlt::db::Connection &conn, ChiamanteContatto *chiamante, QWidget *parent = nullptr,
                     const QString &sezioneNazione = kNazioneContatti);

    // The caller text of the window that opened the dialog ("" without one).
    QString Chiamante() const;
    // The key of the contact stored, once saved.
    QString IDContattoSalvato() const { return m_salvato; }
    // What the boxes hold, keys from the combos' entries.
    DatiNuovoContatto Dati() const;

    void cmdSalva_Click();
    void cmdAnnulla_Click();
    void Timer1_Timer();
    // The similar-contact warning's cancel: the dialog closes itself at the
    // timer's tick, once the warning's handlers have returned.
    void AnnullaInserimentoContatto(const QString &esistente) override;
    // The similar-contact warning; true when it was shown.
    bool AvvisaContattoSimile();

    QGroupBox *Frame1 = nullptr;
    QComboBox *cmbStatoGiuridico = nullptr;
    QComboBox *cmbNazione = nullptr;
    QLineEdit *txtCognome = nullptr, *txtNome = nullptr, *txtIndirizzo = nullptr, *txtComune = nullptr;
    QLineEdit *txtCap = nullptr, *txtProvincia = nullptr, *txtFrazione = nullptr, *txtTelefono = nullptr;
    QLineEdit *txtFax = nullptr, *txtEmail = nullptr, *txtPEC = nullptr, *txtCodFiscale = nullptr;
    QLineEdit *txtPartitaIVA = nullptr;
    QPlainTextEdit *txtNote = nullptr;
    QCheckBox *chkFormattazioneCampi = nullptr;
    QPushButton *cmdSalva = nullptr;
    QPushButton *cmdAnnulla = nullptr;
    vlt::miravex::Miravex8_ML *miravexComuni = nullptr;
    QStackedWidget *stkComune = nullptr;
    QLabel *lblCognome = nullptr, *lblNome = nullptr, *lblProvincia = nullptr, *lblFrazione = nullptr;
    QLabel *lblCodFiscale = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void CambiaLingua();
    void CaricaNazioniEStatiGiuridici();
    void AggiornaLayoutPerNazione();
    void cmbStatoGiuridico_Click();
    void chkFormattazioneCampi_Click();
    void FormattaCasella(QLineEdit *box, CampoContatto campo);
    // The tax-code warning for the box's text and the nation.
    void AvvisaCodice(QLineEdit *box);

    vlt::db::Connection &m_conn;
    ChiamanteContatto *m_chiamante;
    QString m_sezioneNazione;
    bool m_avvisoDuplicatoMostrato = false;
    QString m_salvato;
    QSet<QLineEdit *> m_avvisoInAttesa; // left, its warning not shown yet
    bool m_avvisiDelSalvataggio = false;
};
