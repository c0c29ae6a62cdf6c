#pragma once
// The two notice-board dialogs: publish an entry with PDF documents of its
// folder, and manage (show, withdraw) its publication. Each hands over to the
// other through ApriAlboPretorio (app/common/FinestreCondivise.h), which
// shows them one after the other.

#include "app/common/FinestreCondivise.h"
#include "core/noticeboard/PubblicazioneAlbo.h"

#include <QDialog>
#include <QNetworkAccessManager>

namespace vlt::db {
class Connection;
}
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// What both dialogs work on.
struct ContestoAlbo {
    ImpostazioniAlbo imp;
    VoceAlbo voce;
    QString cartella;           // the entry's documents folder
    QString didascaliaPulsante; // caption of the register's publish command
};

// Which dialog comes after the one closing.
enum class PassoAlbo { Nessuno, Pubblica, Gestisci };

// What both dialogs share: the service, its waits and the close that ends one.
class DialogoAlbo : public QDialog {
    Q_OBJECT
public:
    DialogoAlbo(vlt::db::Connection &conn, const ContestoAlbo &contesto, QWidget *parent);
    PassoAlbo Prossimo() const { return m_prossimo; }

    void reject() override;

protected:
    // The exit button: during a wait it ends the wait and the operation closes
    // the dialog; otherwise uscita() runs and the dialog closes.
    void cmdEsci_Click();
    virtual void uscita() {}
    void chiudi(PassoAlbo prossimo = PassoAlbo::Nessuno);
    bool chiusuraRichiesta() const { return m_chiusura; }
    // The waiting text and the hourglass while an answer is awaited.
    void inizioAttesa(const QString &testo);
    void fineAttesa();
    template <class F> auto attendi(const QString &testo, F &&f) {
        inizioAttesa(testo);
        auto r = f();
        fineAttesa();
        return r;
    }
    // After a wait: true, with the dialog closed, when the exit was pressed meanwhile.
    bool chiusoNellAttesa();
    // A failed wait: the service's silence or error, told once.
    void mostraErrore(const QString &errore);

    vlt::db::Connection &m_conn;
    ContestoAlbo m_c;
    QNetworkAccessManager m_rete;
    ServizioAlbo m_servizio;

    // Controls, named as the dialogs know them; callers and tests reach them by name.
    QLabel *lblTitolo = nullptr;
    QLabel *lblMessaggio = nullptr;
    QPushButton *cmdEsci = nullptr;

private:
    PassoAlbo m_prossimo = PassoAlbo::Nessuno;
    QString m_testoAttesa;
    bool m_chiusura = false;
    bool m_chiuso = false;
    bool m_cursore = false;
};

class frmPubblicaSuAlboPretorio : public DialogoAlbo {
    Q_OBJECT
public:
    frmPubblicaSuAlboPretorio(vlt::db::Connection &conn, const ContestoAlbo &contesto,
                              QWidget *parent = nullptr);

    // The end date that counts, as sent; empty until chosen.
    QString DataFine() const;

    void tmrVerificaTipologia_Timer();
    void cmdPubblica_Click();
    void dptDataInizio_Change();
    void dptDataFine_Change();
    void cmbNumGiorni_Change();

private:
    void creaControlli();
    void disponi();
    void collega();
    void uscita() override;
    void ListFiles();
    void mostraGiorni(int giorni);
    // The files of the entry's folder checked for publishing.
    QStringList FileScelti() const;
    // The period and files to publish; false, told, when one is missing.
    bool datiPubblicazione(DatiPubblicazione &dati, QStringList &file);
    void esitoPubblicazione(const EsitoPubblicazione &e);

    QLabel *lblMittente = nullptr;
    QLabel *lblDescrizione = nullptr;
    QLabel *lblTipologia = nullptr;
    QDateEdit *dptDataInizio = nullptr;
    QDateEdit *dptDataFine = nullptr;
    QLineEdit *txtDataFine = nullptr; // the end date that counts; empty until chosen
    QComboBox *cmbNumGiorni = nullptr;
    QTreeWidget *listViewFiles = nullptr;
    QLabel *lblUploadCompletati = nullptr;
    QPushButton *cmdPubblica = nullptr;

    QString m_IDTipologia;
    QString m_IDPubblicazione; // a publication half-made: the exit withdraws it
    bool m_aggiorna = false;
};

class frmGestisciPubblicazioneAlboPretorio : public DialogoAlbo {
    Q_OBJECT
public:
    frmGestisciPubblicazioneAlboPretorio(vlt::db::Connection &conn, const ContestoAlbo &contesto,
                                         QWidget *parent = nullptr);

    // The publication's page at the service; empty until the service named it.
    QString IndirizzoPubblicazione() const;

    void tmrVerificaTipologia_Timer();
    void cmdElimina_Click();
    void cmdApriPagina_Click();

private:
    QString m_IDPubblicazione;
    QLabel *lblIndirizzo = nullptr;
    QPushButton *cmdApriPagina = nullptr;
    QPushButton *cmdElimina = nullptr;
};
