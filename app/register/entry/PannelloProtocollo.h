#pragma once
// The entry side of the register window: the panel fraProtocolloCont whose
// boxes the window's navigation bar binds to one row of Protocolli, and the
// handlers that run when the bar starts, saves, edits, cancels, duplicates or
// deletes an entry. The window hosts it and talks to it only through the
// members below; other windows never write into its controls.

#include "controls/record-bar/Rekalon8_ML.h"
#include "core/archives/Titolario.h"
#include "core/files/StagedDocuments.h"
#include "core/mail/RegoleEmail.h"
#include "core/register/ClassificazioneProtocollo.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/LogRows.h"
#include "core/register/ProtocolLogSummary.h"
#include "core/register/RegoleProtocollo.h"
#include "platform/db/Connection.h"

#include <QDialog>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

struct CartellaRimasta;

class QCheckBox;

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class PannelloDocumenti;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;
class QFrame;
class QGridLayout;
class QTreeWidget;
class QTreeWidgetItem;

namespace vlt::miravex {
class Miravex8_ML;
}
namespace vlt::form {
struct BoundBox;
enum class FieldState;
} // namespace vlt::form

// The main contact of an entry as a contact window hands it over.
struct ContattoProtocollo {
    QString IDContatto;
    QString MittenteDestinatario;
    QString Indirizzo;
    QString CAP;
    QString Comune;
    QString Frazione;
    QString Provincia;
    QString Nazione;
    QString Email;
    QString Fax;
};

// What binding the bar read, for the window that opens with it: read again
// at once, it would give the same, a round trip each on a server.
struct ReadWhileBinding {
    std::optional<CondizioneProtocolli> condition; // of the signed-in user
    std::optional<QList<NodoTitolario>> scheme;    // the filing scheme's nodes
};

class PannelloProtocollo : public QWidget {
    Q_OBJECT
public:
    // The window's bar; the panel connects to its events and owns its save hook.
    PannelloProtocollo(vlt::db::Connection &conn, vlt::rekalon::Rekalon8_ML *bar, QWidget *parent = nullptr);
    ~PannelloProtocollo() override;

    // Makes the panel the bar's data source for Protocolli (the window's
    // load), restricted by the signed-in user's visibility condition.
    bool CollegaBarra(ReadWhileBinding *read = nullptr);

    // --- what the window and other windows may use ---
    int IDProtocolloCorrente() const; // 0 while none is shown
    QString NumProtocolloCorrente() const;
    bool InModifica() const; // the bar is inserting or editing
    // Fills the entry being inserted from a dropped message (and sets the
    // state of the entry a certified-mail receipt acknowledges).
    void ImportaEmailProtocollo(const QString &percorso, const QString &testo);
    PannelloDocumenti *Documenti() const { return fraDocumenti; }
    // The entry's case file as shown: the case combo's text, or the box's
    // when the combo is hidden.
    QString PraticaMostrata() const;
    // The case file's number alone ("" for none).
    QString NumeroPraticaMostrata() const;
    // The case combo takes the focus (its duplicate check runs) unless hidden.
    void FuocoSuPratica();
    // Makes a case file the entry's (the case search, a new case); only
    // while the entry is being typed.
    void ImpostaPratica(const QString &IDPratica, const QString &titolo);
    // The same for a case the new-case dialog stored just now: a cancel of
    // the edit takes it back, unless something else holds it meanwhile.
    void ImpostaPraticaCreata(const QString &IDPratica, const QString &titolo);
    // The sector chosen for the entry (Null: none) and its name.
    QVariant IDSettoreScelto() const;
    QString SettoreScelto() const;
    // The entry's number as shown: classified when that box shows, else plain.
    QString NumeroMostrato() const;
    bool PubblicatoSuAlbo() const;
    // What the e-mail routes read of the entry shown, and its selected files.
    DatiProtocolloEmail DatiEmail() const;
    QStringList FileSelezionatiEmail() const;
    // Fills the main contact of the entry being typed (contact search, new contact).
    void ImpostaContattoPrincipale(const ContattoProtocollo &c);
    // Reads the contact by key and fills it in; false when there is none.
    bool ImpostaContattoPrincipale(const QString &IDContatto);
    // The classification chosen in the filing-scheme tree.
    void ImpostaClassificazione(const QString &IDTitolo, const QString &IDClasse,
                                const QString &IDSottoClasse, const QString &collocazione);
    // The options the save reads.
    void ImpostaRegole(const RegoleSalvataggio &r) { m_regole = r; }
    // The rules read at each save (the user's options may change meanwhile).
    void LeggiRegoleDa(std::function<RegoleSalvataggio()> f) { m_fonteRegole = std::move(f); }
    // Where this user's programs stage documents (by default in the user's data folder).
    void ImpostaRadicePreparazione(const QString &radice) { m_radicePreparazione = radice; }
    QString RadicePreparazione() const { return m_radicePreparazione; }
    // Offers to move every entry's documents left waiting by a failed move or a crash.
    void OffriTuttiIDocumentiInAttesa();
    // The register is opening: the entry shown first asks nothing about its
    // waiting documents before OffriTuttiIDocumentiInAttesa has asked for all.
    void RimandaOffertaDocumenti() { m_offertaGeneraleAttesa = true; }
    // Shows the one-time numbering choice (the register holds no entry yet).
    void MostraSceltaNumerazione(bool mostra);

    // The dialogs of the entry (frmDettagliProtocollo, frmAnnullaProtocollo
    // unless replaced): the possible-duplicate summary (true: go on with the
    // insertion, false: drop it and show the stored entry) and the
    // cancellation reason (empty: not cancelled).
    using DialogoDuplicato = std::function<bool(int IDProtocolloEsistente)>;
    using DialogoAnnullamento = std::function<QString(int IDProtocollo)>;
    void ImpostaDialogoDuplicato(DialogoDuplicato f) { m_dialogoDuplicato = std::move(f); }
    // After a change of the user's sectors: the case combo and the type-ahead
    // offer only what he may see now (not while a record is typed).
    void AggiornaVisibilita();
    void ImpostaDialogoAnnullamento(DialogoAnnullamento f) { m_dialogoAnnullamento = std::move(f); }
    // How the contact search is shown (modal; tests replace it).
    void ImpostaMostraRicercaContatto(std::function<void(QDialog &)> f) { m_mostraRicerca = std::move(f); }

    // Lays a widget over the address rows of the main contact (the list of
    // further recipients, shown only when it names more than one contact).
    void SovrapponiAgliIndirizzi(QWidget *w);

    void ImpostaLimitazioniInBaseAPermessi();
    void PulisciCampi();
    void CambiaLingua();

    // The entry's boxes by number (txtCasellaInserimento_<number>), named
    // by the column they carry; box 65 carries the case file's key only
    // where the case file is picked by type-ahead, box 66 shows its title.
    enum Casella : int {
        CasellaFax = 0,
        CasellaImprontaSHA1 = 1,
        CasellaDataProtocollo = 3,
        CasellaCAP = 4,
        CasellaComune = 5,
        CasellaNazione = 6,
        CasellaFrazione = 7,
        CasellaProvincia = 9,
        CasellaNote = 10,
        CasellaOggetto = 11,
        CasellaDataDocumento = 12,
        CasellaMittenteDestinatario = 13,
        CasellaIndirizzo = 14,
        CasellaIDContatto = 15,
        CasellaEntrataUscita = 17,
        CasellaIDProtocollo = 20,
        CasellaNumProtocollo = 35,
        CasellaFileAssociato = 45,
        CasellaIDUtente = 48,
        CasellaNumProtocolloSecondario = 49,
        CasellaNoteAnnullamento = 51,
        CasellaIDSpedizione = 56,
        CasellaCodiceSpedizione = 57,
        CasellaCosto = 58,
        CasellaEmail = 59,
        CasellaIDSottoClasse = 60,
        CasellaIDClasse = 61,
        CasellaCollocazione = 62,
        CasellaIDTitolo = 63,
        CasellaDataOraReali = 64,
        CasellaIDPratica = 65,
        CasellaTitoloPratica = 66,
    };

    vlt::db::Connection &Connessione() const { return m_conn; }

    // --- controls, named as the window knows them (tests read them) ---
    QWidget *txtCasellaInserimento(int indice) const { return m_caselle.value(indice); }
    QString testoCasella(int indice) const;
    ValoriProtocollo valoriMostrati() const;
    void impostaCasella(int indice, const QString &testo);
    QComboBox *cmbTipiDocumento = nullptr;
    QComboBox *cmbTipoCorrispondenza = nullptr;
    QComboBox *cmbSettori = nullptr;
    QComboBox *cmbPratica = nullptr;
    QComboBox *cmbStatiProtocollo = nullptr;
    QCheckBox *chkAnnullato = nullptr;
    QCheckBox *chkPubblicato = nullptr;
    QCheckBox *chkPresenteCopiaCartacea = nullptr;
    QRadioButton *optEntrataUscita[2] = {nullptr, nullptr};
    QDateEdit *dtpDataProtocollo = nullptr;
    QDateEdit *dtpDataDocumento = nullptr;
    QLineEdit *txtProtTitolario = nullptr;
    QLabel *lblUtente = nullptr;
    QLabel *lblSettore = nullptr;
    QLabel *lblMittenteDestinatario = nullptr;
    QLabel *lblAnnullato = nullptr;
    QLabel *lblClass = nullptr;
    QLabel *lblClassificazione = nullptr;
    QLabel *lblFileAssociati = nullptr;
    PannelloDocumenti *fraDocumenti = nullptr;
    vlt::miravex::Miravex8_ML *miravexContatti = nullptr;
    QPushButton *cmdAggiungiDestinatari = nullptr;
    QPushButton *cmdAnagraficaCliente = nullptr;
    QPushButton *cmdCercaClientePerFiltro = nullptr;
    QGroupBox *fraNumerazioneProtocollo = nullptr;
    QRadioButton *optNumerazioneProtocollo[2] = {nullptr, nullptr};

    // --- hints laid over the register above the panel ---
    QFrame *pctSuggerimentoPrimoAvvio = nullptr;         // the register holds no entry
    QFrame *pctSuggerimentoNuovoProtocollo = nullptr;    // a new entry or a copy is typed
    QFrame *pctSuggerimentoModificaProtocollo = nullptr; // an entry is changed
    // The widget the hints are centred over (the register side of the window).
    void OspitaSuggerimenti(QWidget *area);
    // The window's load: the first-run hint while the register holds no entry.
    void MostraSuggerimentoPrimoAvvio(bool mostra);

    // --- classification of the entry (filing-scheme tree) ---
    QFrame *fraTitolario = nullptr;
    QTreeWidget *tvTitolario = nullptr;
    QLabel *lblClassificazioneSelezionata = nullptr;
    QLabel *lblAnnullaSelezioneTitolario = nullptr;
    // Reads the filing scheme into the tree (the window's load and after the
    // scheme changes); the nodes read, when asked.
    void CaricaTitolarioProtocollo(QList<NodoTitolario> *nodi = nullptr);
    void tvTitolario_NodeClick(QTreeWidgetItem *node);
    void lblAnnullaSelezioneTitolario_Click();
    // Shows the classified number over the plain one and the classification text.
    void ComponiNumeroTitolario();
    // The filing-scheme tree is offered (the scheme holds titles).
    bool TitolarioVisibile() const { return m_titolarioVisibile; }

    // --- sector of a new entry ---
    // Lets the user choose among the sectors in the sector combo (by default
    // the modal frmSelezionaSettore; tests replace it).
    using SelettoreSettore = std::function<void(QComboBox *cmbSettori)>;
    void ImpostaSelettoreSettore(SelettoreSettore f) { m_selettoreSettore = std::move(f); }

    // --- fields that follow other fields ---
    void cmbTipoCorrispondenza_Click();
    // Selects the delivery state with exactly that name; none: unchanged.
    void SelezionaStatoProtocollo(const QString &stato);
    void lblSettore_DblClick();

    // --- the entry's own fields: focus, colours, template, case file ---
    QLineEdit *txtModello = nullptr; // the document type's template file
    QPushButton *cmdModello = nullptr;
    vlt::miravex::Miravex8_ML *miravexPratica = nullptr;
    // Box 59 holds an address taken from a dropped message: choosing a
    // contact leaves it alone. Cleared when a new entry, a copy or an edit starts.
    bool EmailDaMessaggio = false;
    // The case file is chosen in miravexPratica (many case files) and kept in
    // box 65, instead of cmbPratica; decided when the bar is tied.
    bool PraticaConRicercaAttiva() const { return m_praticaConRicerca; }
    QString IDPraticaCorrente() const;
    void txtCasellaInserimento_GotFocus(int indice);
    void txtCasellaInserimento_LostFocus(int indice);
    void cmdAnagraficaCliente_Click();
    // Opens a contact in the contacts section (key, name as the entry has it).
    using ApriSchedaContatto = std::function<void(const QString &IDContatto, const QString &nome)>;
    void ImpostaSchedaContatto(ApriSchedaContatto f) { m_apriScheda = std::move(f); }
    // Shows a long text of the entry (notes, cancellation note) to read.
    using LetturaTesto = std::function<void(const QString &testo)>;
    void ImpostaLetturaTesto(LetturaTesto f) { m_letturaTesto = std::move(f); }

    // Handlers of the bar's events (public so the exit sequence can validate).
    void BarraNavigazioneRecord_ValidateBeforeSave(bool *cancel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Opens the entry's stored documents folder in the desktop's file manager.
    void lblFileAssociati_DblClick();

signals:
    // The register must be read again (after a save or a deletion); after
    // a new entry's save, its key; after a changed entry's, that one's.
    void RegistroDaAggiornare(int protocolloInserito = 0, int protocolloModificato = 0);
    // The panel went from browsing to typing or back: the window hides or
    // shows its register side.
    void ModalitaCambiata(bool inModifica);
    // The user asked for the recipients editor, the contact search, the
    // contact's card.
    void RichiestaDestinatari();
    void RichiestaCercaContatto();
    void RichiestaSchedaContatto(const QString &IDContatto);

private:
    static QList<vlt::form::BoundBox> tabellaCaselle();
    void creaControlli();
    void creaTitolario(QGridLayout *griglia, int righe);
    void mostraTitolario(bool modifica);
    // The classification the save takes, read within its bound before its
    // turn; false after the one message.
    bool leggiTitolarioDaSalvare(bool conClassificazione);
    void mostraNumeroTitolario();
    void ScegliSettoreNuovoProtocollo();
    void collegaGestoriCampi();
    void apriSelettoreSettore();
    bool attivo() const;
    void collegaCampiInserimento();
    // The case pickers limited to the cases he may see (keyed condition).
    void PreparaCampoPratica(const CondizioneSQL &visibili);
    void mostraCampoPratica(bool modifica);
    void aggiornaTestoPratica();
    void miravexPratica_SelectedElement(const QString &chiave);
    void cmbTipiDocumento_LostFocus();
    // The document type's template into txtModello, its button shown when there is one.
    void mostraModello();
    void controllaDuplicatoEntrando();
    void comboFocus(QComboBox *c, bool entrata);
    vlt::rekalon::Rekalon8_ML *bar() const { return m_bar; }
    void coloraCampi(vlt::form::FieldState stato);
    void AbilitaComandiFileProtocollo(bool modifica);
    void MostraDirezioneProtocollo();
    void mostraDirezione(bool browse);
    void optEntrataUscita_Click(int indice, bool acceso);
    void azzeraDirezione();
    // Names for screen readers, from the captions of the current language.
    void nominaCaselle();
    void nominaContatto();
    void creaSuggerimenti();
    void cambiaLinguaSuggerimenti();
    // Shows one hint (none: null) and hides the others.
    void mostraSuggerimento(QFrame *suggerimento);
    void posizionaSuggerimenti();
    void mostraFile();
    void collegaDocumenti();
    BozzaProtocollo bozza() const;
    SerieProtocollo serie() const;
    void spostaFocus(CampoProtocollo campo);
    void preparaNuovo(bool copia);
    void modalitaBrowse();

    void BarraNavigazioneRecord_OnCurrent();
    void BarraNavigazioneRecord_AfterCurrent();
    void BarraNavigazioneRecord_Addnew();
    void BarraNavigazioneRecord_Clone();
    void BarraNavigazioneRecord_BeforeUpdate();
    void BarraNavigazioneRecord_AfterInsert();
    void BarraNavigazioneRecord_AfterUpdate();
    void BarraNavigazioneRecord_AfterAnnulla();
    void BarraNavigazioneRecord_BeforeDelConfirm(bool *cancel);
    void BarraNavigazioneRecord_AfterDelete();
    // After a contact's choice made with Enter: on to the e-mail or fax box.
    void spostaDopoContatto();
    // The bar's writer and deleter of Protocolli rows: the register's routines.
    vlt::rekalon::WriteOutcome salvaProtocollo(vlt::db::Connection &c, const vlt::rekalon::SaveContext &ctx);
    vlt::rekalon::DeleteOutcome eliminaProtocollo(vlt::db::Connection &c, int IDProtocollo);
    // Moves aside what an earlier entry of the key left in its folder, and
    // says so; false when it is still there.
    bool liberaCartellaProtocollo(const QString &chiave);
    // Says where an earlier entry's folder went, or that it could not go.
    void avvisaCartellaRimasta(const CartellaRimasta &r);
    // A stored entry's staged documents go to its folder, and FileAssociato
    // says so; with consegna unset they are only kept aside under the key.
    void spostaDocumentiRegistrati(const QString &chiave, bool consegna = true);
    // A cancelled edit of a staged entry: moved files go back, log rows and
    // the fingerprint stored for its files are taken back.
    void ritiraFileInPreparazione();
    void lasciaFileInPreparazione();
    // A write on the stored entry made at once while it is edited, refused
    // when he may no longer see it (told once in the edit).
    bool scriviSulProtocollo(int IDProtocollo, const std::function<bool()> &scrivi, const QString &luogo);
    void ritiraScrittureDiProgrammiFiniti(const QList<QStringList> &note);
    QString cartellaPreparazione() const;
    bool consegnaDocumenti(int IDProtocollo, bool avvisa);
    void memorizzaFileAssociato(int IDProtocollo);
    void avvisaDocumentiNonSpostati(const QString &chiave, const QString &errore, bool messiDaParte = true);
    // The entry shown has documents waiting: the user may move them now.
    void offriDocumentiInAttesa(int IDProtocollo);
    void ritiraAnteprimaNumero();
    void chkAnnullato_Click();
    void miravexContatti_SelectedElement(const QString &chiave);

    vlt::db::Connection &m_conn;
    QPointer<vlt::rekalon::Rekalon8_ML> m_bar;
    QMap<int, QWidget *> m_caselle;
    RegoleSalvataggio m_regole;
    std::function<RegoleSalvataggio()> m_fonteRegole;
    bool m_duplicatoVerificato = false; // DuplicatoProtocolloVerificato
    bool m_offertaGeneraleAttesa = false;
    bool m_duplicatoNonLetto = false; // the search on entering could not read: told once
    bool m_titolarioVisibile = false;
    int m_fonteClonata = 0;
    // Cases the new-case dialog stored during this edit.
    QList<int> m_praticheCreate;
    void ritiraPraticheCreate();
    QString m_dataInModifica; // DataProtocolloInModifica
    QString m_precedente, m_successivo;
    // A changed entry as shown, for the save's log rows.
    ValoriProtocollo m_valoriModifica;
    ValoriProtocollo m_valoriInizioModifica; // as the edit found it
    // What the save gave, for the steps after the commit.
    int m_numeroAssegnato = 0;
    int m_chiaveAssegnata = 0;
    QString m_radicePreparazione = DefaultStagingRoot();
    int m_attesaAppenaSegnalata = 0; // the save has just said its documents did not arrive
    // Written at once for files added while the entry is staged (log rows,
    // the first fingerprint): taken back when the edit is cancelled.
    QStringList m_operazioniInPreparazione;
    bool m_improntaInPreparazione = false;
    bool m_scritturaRifiutata = false; // VZ01 already shown in this edit
    // The names of the users who registered the entries shown, read once
    // (again after a user's row was saved: the rights applied anew).
    QMap<int, QString> m_nomiUtenti;
    bool m_nuovoInPreparazione = false; // the staged folder is a new entry's
    // The number box holds a preview put there by the save's checks, over this.
    bool m_anteprimaNumero = false;
    QString m_numeroPrimaDellAnteprima;
    // While an entry is edited its number box keeps this.
    bool m_numeroBloccato = false;
    QString m_numeroInModifica;
    TitolarioDaSalvare m_titolarioDaSalvare;
    DialogoDuplicato m_dialogoDuplicato;
    DialogoAnnullamento m_dialogoAnnullamento;
    SelettoreSettore m_selettoreSettore;
    bool m_praticaConRicerca = false;
    bool m_impostaDirezione = false; // the buttons are being set from box 17
    QPointer<QWidget> m_areaSuggerimenti;
    ApriSchedaContatto m_apriScheda;
    LetturaTesto m_letturaTesto;
    std::function<void(QDialog &)> m_mostraRicerca = [](QDialog &d) { d.exec(); };
};
