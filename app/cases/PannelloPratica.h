#pragma once
// The record panel fraPratica of the case window: the boxes the case bar
// binds to one row of Pratiche, the history memo, and the handlers that run
// when the bar starts, saves, edits or cancels a case. The bar's save hook is
// the panel's: a new case takes its number, its folder name and its log row
// inside the save's transaction.

#include "core/cases/Pratiche.h"
#include "core/contacts/ConsegnaContatto.h"
#include "core/notifications/NotificheUtenti.h"
#include "platform/db/Connection.h"

#include <QGroupBox>
#include <QMap>
#include <functional>

class PannelloDocumenti;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace vlt::miravex {
class Miravex8_ML;
}
namespace vlt::rekalon {
class Rekalon8_ML;
}

// Its controls are its own: callers and tests reach them by name and read
// the window's state through the accessors.
class PannelloPratica : public QGroupBox, public ChiamanteContatto {
    Q_OBJECT
public:
    enum Casella {
        CasellaIDContatto = 0,
        CasellaDescrizione = 38,
        CasellaTitolo = 39,
        CasellaIDUtente = 40,
        CasellaIDPratica = 41,
        CasellaDataApertura = 42,
        CasellaCartellaFile = 46,
        CasellaDataChiusura = 47,
        CasellaIDSettore = 50,
        CasellaNumPraticaSecondario = 55,
    };

    PannelloPratica(vlt::db::Connection &conn, vlt::rekalon::Rekalon8_ML *bar, QWidget *parent = nullptr);

    // Binds the bar to Pratiche within what the signed-in user may see.
    bool CollegaBarra();
    // Binds again when what the user may see changed since (a case notified
    // to him meanwhile); true when it did. Not while a case is typed.
    bool AggiornaVisibilita();
    // The visibility the bar was last bound with.
    const vlt::db::SqlCondition &CondizioneCollegata() const { return m_condizione; }
    void CambiaLingua();

    bool InModifica() const;
    // The panel shows a stored case, not one being typed (the bar may still
    // report the edit while it shows the row just saved).
    bool InConsultazione() const { return m_consultazione; }
    int IDPraticaCorrente() const;
    QString TitoloCorrente() const;
    QLineEdit *casella(int numero) const;
    // Where documents of a case being created wait (empty while browsing).
    QString CartellaStaging() const { return m_staging; }
    // The folder that holds the case folders.
    void ImpostaCartellaDossiers(const QString &cartella) { m_dossiers = cartella; }
    void ImpostaCartellaTemporanea(const QString &cartella) { m_temp = cartella; }

    // How the pickers are shown (tests replace them): the chosen key and
    // name, or false when nothing was chosen.
    using Scelta =
        std::function<bool(QWidget *padre, const QString &attuale, QString *chiave, QString *nome)>;
    void ImpostaSceltaSettore(Scelta f) { m_sceltaSettore = std::move(f); }
    void ImpostaSceltaUtente(Scelta f) { m_sceltaUtente = std::move(f); }
    void cmdPraticaSettore_Click();
    void lblUtentePratica_DblClick();
    void chkPraticaChiusa_Click();
    // The checks and questions of a deletion; false keeps the case.
    bool PrimaDiEliminare();
    // The notify dialog on the case shown: pending while it is being
    // inserted (stored with it), at once on a stored case.
    void SegnalaAdUtenti();

    // The case's contact: the type-ahead, the search and the quick new
    // contact hand it to box 0; the contact panel follows ContattoCambiato.
    void miravexContatti_SelectedElement(const QString &chiave);
    void miravexContatti_NewElement();
    void cmdCercaClientePerFiltro_Click();
    QString Chiamante() const override { return m_chiamanteContatto; }
    void RiceviContatto(const ContattoConsegnato &contatto) override;

    // The case's documents: its folder under Dossiers, staged while new.
    PannelloDocumenti *documenti() const { return fraDocumentiPratica; }
    // Over the stored case folder: the list read again, the folder's path
    // copied, the folder opened in the file manager.
    void cmdAggiornaFilePratica_Click();
    void cmdCopiaPercorsoFile_Click();
    void lblFilePraticaAssociati_DblClick();

    // The history as the box shows it; a double-click on it or on its
    // heading asks for it in a window of its own (StoriaRichiesta).
    QString TestoStoria() const;
    void txtNoteTrattativa_DblClick() { emit StoriaRichiesta(); }

signals:
    // A case was stored (new or changed) or the shown case changed.
    void PraticaSalvata(int IDPratica);
    void PraticaMostrata();
    // The contact of the case being typed changed (its key, "" for none).
    void ContattoCambiato(const QString &IDContatto);
    void StoriaRichiesta();
    // Browsing or typing began (after a save or a cancel too, before the bar
    // shows the row again).
    void ModoCambiato();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void costruisci();
    void disponi();
    void disponiNote(QGridLayout *g, int r);
    QLabel *etichetta(int numero);
    void collegaEventi();
    void collegaSalvataggio();
    void collegaNumero();
    void collegaComandi();
    void modoConsultazione();
    void modoModifica(bool nuova);
    void mostraEtichette(bool consultazione);
    bool convalida();
    // The program's own staging folder (a private temporary one when none can be made).
    QString radiceStaging();
    void preparaStaging(const QString &numero, bool nuova);
    void collegaDocumenti();
    void mostraDocumenti(bool modifica);
    void collegaComandiCartella();
    void aggiornaComandiCartella();
    // The stored case folder ("" when the case has none or its name is not plain).
    QString cartellaPratica() const;
    void mostraSceltaContatto(bool modifica);

    // Controls, named as the window knows them.
    QPlainTextEdit *txtNoteTrattativa = nullptr;
    QPlainTextEdit *txtNuovaNotaTrattativa = nullptr;
    QCheckBox *chkPraticaChiusa = nullptr;
    QLabel *lblSettorePratica = nullptr;
    QLabel *lblUtentePratica = nullptr;
    QLabel *lblPraticaChiusaIl = nullptr;
    QToolButton *cmdPraticaSettore = nullptr;
    QToolButton *cmdUtentePratica = nullptr;
    PannelloDocumenti *fraDocumentiPratica = nullptr;
    QToolButton *cmdCopiaPercorsoFile = nullptr;
    QToolButton *cmdAggiornaFilePratica = nullptr;
    QLabel *lblStoria = nullptr; // lbl(41), the history's heading
    vlt::miravex::Miravex8_ML *miravexContatti = nullptr;
    QLabel *lblContatto = nullptr;
    QToolButton *cmdCercaClientePerFiltro = nullptr;
    QToolButton *cmdDataAperturaPratica = nullptr;
    QToolButton *cmdDataChiusuraPratica = nullptr;
    vlt::db::Connection &m_conn;
    vlt::rekalon::Rekalon8_ML *m_bar;
    QMap<int, QWidget *> m_caselle;
    QMap<int, QLabel *> m_etichette;
    QString m_notaNascosta;   // automatic lines of this edit (sector)
    QString m_utenteIniziale; // IDUtente of the case when the edit began
    QString m_memoIniziale;   // the memo when the edit began
    QString m_numeroMostrato; // the preview number of a new case
    QString m_staging, m_dossiers, m_temp;
    // The staged folder is a new case's.
    bool m_stagingNuova = false;
    bool m_conDocumenti = false;
    bool m_modificaChiusa = false;  // saved or cancelled; the bar shows the row next
    QString m_titoloInEliminazione; // the title of the case being deleted, for its log rows
    bool m_consultazione = true;
    EsitoNumeroPratica m_esito;
    QString m_cartellaAssegnata;        // the folder a stored case's save gave it
    vlt::db::SqlCondition m_condizione; // the visibility the bar was bound with
    QString m_impronta;                 // his sectors when m_condizione was read
    SegnalazioniInSospeso m_segnalazioni;
    Scelta m_sceltaSettore, m_sceltaUtente;
    QString m_chiamanteContatto;
};
