#pragma once
// The register section: the filter panel and the classification tree over
// the register list, the entry panel below them. Other windows reach it
// through the public procedures here, never through its controls.

#include "app/common/FinestraSezione.h"
#include "app/common/FinestreProtocollo.h"
#include "app/common/InterfacceSezioni.h"
#include "app/print/StampantePredefinita.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/QueryRegistro.h"

#include <QHash>
#include <functional>
#include <memory>

class frmOpzioniStampaProtocollo;
namespace vlt::print {
class frmStampaReport;
}
class PannelloFiltro;
class QBoxLayout;
class QDialog;
class QLabel;
class QPushButton;
class QTimer;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace vlt::db {
class Connection;
}
namespace vlt::sorvane {
class Sorvane8_ML;
}
namespace vlt::rekalon {
class Rekalon8_ML;
}
class PannelloProtocollo;
class ScansioneProtocollo;
namespace vlt::scanning {
class Acquirer;
}

class frmProtocollo : public FinestraSezione,
                      public SezioneFiltroContatto,
                      public RegistroFiltrabile,
                      public SezioneConOpzioni {
    Q_OBJECT
public:
    explicit frmProtocollo(OspiteSezioni &main, QWidget *parent = nullptr);
    // Without a main window (tests): the connection and the signed-in user.
    frmProtocollo(vlt::db::Connection &conn, int idUtente, QWidget *parent = nullptr);
    ~frmProtocollo() override;

    void frmActivate() override;
    // Its making has just read the filter's lists and the clerk's sectors.
    void PrimaAttivazione() override {}
    QString ImprontaMostrata() const override { return m_improntaVisibili; }
    void frmResize() override;
    // The list, the combos and the bar follow a change of his sectors (with
    // conFiltro the filter's lists too); nothing when there was none.
    void SeguiVisibilita(bool conFiltro);
    void CambiaLingua() override;
    // The signed-in user's rights on the entry bar (again after they changed).
    void ImpostaLimitazioniInBaseAPermessi() override;

    // The register over the filter panel; a caller may narrow it to one
    // entry, one user's entries or one contact.
    struct Restrizione {
        std::optional<int> IDProtocollo;
        std::optional<int> IDUtente;
        QString IDContatto;
    };
    void VisualizzaProtocolli(const Restrizione &r = {});
    // One entry, if the signed-in user may see it.
    void VisualizzaProtocolloDaID(int idProtocollo) override;
    // Checks the filter boxes and runs the register.
    void cmdFiltraProtocollo_Click();
    void PulisciFiltro() override;
    void txtIDProtocollo_KeyDown(int keyCode);
    // Moves to one entry by its key, within what the user may see: the
    // filter narrowed to its number, date, direction and sector ("1630"
    // when there is none).
    void VaiAProtocollo(int idProtocollo) override;
    // Filters other windows set, each followed by a run.
    void FiltraPerContatto(const QString &nome, const QString &idContatto) override;
    void FiltraPerPratica(const QString &titolo) override;
    void NuovoProtocolloPerPratica(const QString &IDPratica, const QString &titolo,
                                   const QString &IDContatto) override;
    void FiltraPerSettore(const QString &settore);
    // The entry panel and the navigation bar bound to it.
    PannelloProtocollo *fraProtocolloCont() const { return m_pannello; }
    vlt::rekalon::Rekalon8_ML *BarraNavigazioneRecord() const { return m_barra; }
    // The print chooser over the current filter and the entry shown.
    void pctStampaEtichetta_Click();
    frmOpzioniStampaProtocollo *sceltaStampa() const { return m_sceltaStampa; }

    // --- the entry's commands (ComandiProtocollo.cpp) ---
    // The other sections' windows the commands open; unset ones stay hidden.
    void ImpostaFinestre(const FinestreProtocollo &f);
    const FinestreProtocollo &Finestre() const { return m_finestre; }
    // The scanner of the entry documents' scan command (SANE unless a test
    // gives its own).
    void ImpostaAcquirenteScansione(vlt::scanning::Acquirer *a);
    // The report routine of one print of the chooser (a
    // frmOpzioniStampaProtocollo::Stampa); a print without one is disabled.
    using RoutineStampa = std::function<void(bool conNote, bool anteprima)>;
    void ImpostaRoutineStampa(int stampa, RoutineStampa r);
    void BarraNavigazioneRecord_ClickPrint(bool *cancel);
    void tmrRipristinaStampantePredefinita_Timer();
    void cmdVisualizzaLog_Click();
    void cmdPubblicaSuAlboPretorio_Click();
    // The notice-board dialogs on the entry shown.
    void apriAlboPretorio(bool gestione);
    void pctSegnalaAdUtente_Click();
    void cmdInviaEmail_Click();
    void cmdCercaPraticaPerFiltro_Click();
    void cmdCreaNuovaPratica_Click();
    void cmdVaiAllaPratica_Click();
    // A new document from the template of the entry's document type.
    void cmdModello_Click();
    // The case file the search or the new-case dialog handed back, into the
    // entry being typed; the subject the new-case dialog may copy.
    void ImpostaPraticaProtocollo(int IDPratica, const QString &titolo);
    // A case the new-case dialog stored just now for the entry being typed:
    // a cancel of the edit takes it back.
    void ImpostaPraticaCreata(int IDPratica, const QString &titolo);
    QString OggettoProtocollo() const;
    // The sector chosen for the entry being typed (Null: none) and its name.
    QVariant IDSettoreProtocollo() const;
    QString SettoreProtocollo() const;
    void tmrAggiornaBNR_Timer();
    // Shows the commands that fit the entry shown and arms the bar's timer
    // when no entry is shown.
    void AggiornaComandiProtocollo();
    vlt::print::StampantePredefinita &Stampanti();

    // --- the register's prints (StampeProtocollo.cpp) ---
    // The label and the receipt of the entry shown; false after a failure.
    bool PassaHTMLEtichettaAStampa(bool anteprima);
    bool PassaHTMLRicevutaAStampa(bool anteprima);
    // The register list, the dispatch list and the notification status of
    // the entries the register lists now.
    void PassaHTMLAStampa(bool conNote, bool anteprima);
    void PassaHTMLDistintaAStampa(bool conNote, bool anteprima);
    void PassaHTMLStatoNotificheAStampa(bool conNote, bool anteprima);
    // The report window the prints compose into; tests replace it.
    std::function<vlt::print::frmStampaReport &()> FinestraReport;
    // The bookmark values of a document made from the entry's template, from
    // what the window shows of the entry (placeholder key -> value).
    QMap<QString, QString> ValoriSegnalibri() const;
    // The documents list's items (names or full paths) the receipt names; by
    // default the items the entry's documents list shows.
    std::function<QStringList()> DocumentiMostrati;
    // How the commands show their modal windows; tests replace it.
    std::function<int(QDialog &)> MostraModale;
    QPushButton *cmdVisualizzaLog = nullptr;
    QPushButton *cmdInviaEmail = nullptr;
    QPushButton *cmdPubblicaSuAlboPretorio = nullptr;
    QToolButton *pctSegnalaAdUtente = nullptr;
    QToolButton *pctVisualizzaNotifiche = nullptr;
    QToolButton *cmdCercaPraticaPerFiltro = nullptr;
    QToolButton *cmdCreaNuovaPratica = nullptr;
    QToolButton *cmdVaiAllaPratica = nullptr;
    QTimer *tmrAggiornaBNR = nullptr;
    QTimer *tmrRipristinaStampantePredefinita = nullptr;

    // The visibility condition in force for the signed-in user.
    const CondizioneSQL &FiltroProtocolliVisibili() const { return m_visibili; }
    PannelloFiltro *filtro() const { return fraFiltro; }
    vlt::sorvane::Sorvane8_ML *lista() const { return sorvaneProtocolli; }
    // The key of the list's first row (0 with an empty list).
    int PrimoProtocollo() const;

    // Jumps from the contacts and reference windows.
    void FiltraPer(Filtro filtro, const QString &testo) override;
    void VisualizzaProtocolliDiUtente(int idUtente) override;
    void AggiornaAlberiTitolario() override;
    // Options that change the list's columns or the entry panel's fields.
    void ApplicaOpzione(const QString &colonna, bool valore) override;

signals:
    // The entry the entry panel is to show (row click, first row of a run).
    void ProtocolloScelto(int idProtocollo);
    // The list is empty for a user who sees only his own entries.
    void RegistroVuoto();
    // A print chosen in the print chooser, for the report routines.
    void StampaScelta(int stampa, bool conNote, bool anteprima);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void offriDocumentiInAttesa();
    void costruisci();
    void creaComandi(QBoxLayout *fondo);
    void cambiaLinguaComandi();
    void didascaliaPubblica();
    void aggiornaComandi(bool modifica);
    void Form_Load();
    void riempiLista(const vlt::db::SqlCondition &q,
                     const QList<vlt::db::PagedQueryModel::KeyPart> &parti = {},
                     const vlt::db::PagedQueryModel::KeyRows &dellaChiave = {});
    // The register's statement for the filter's boxes and a restriction;
    // false with the reason in errore.
    // `nuoveChiavi`: the date range's key bounds read again (a refresh),
    // else those of the last refresh; `utente`: who reads, as it was put.
    bool consultazione(const Restrizione &r, FiltroProtocolli *f, vlt::db::SqlCondition *q, QString *errore,
                       bool nuoveChiavi = false, UtenteRegistro *utente = nullptr);
    // A new entry just saved, put on top of the list read when the list and
    // its filter are as they were; false: the register is read again.
    bool mostraProtocolloInserito(int idProtocollo);
    // A changed entry just saved, read again where it is in the list (as above).
    bool mostraProtocolloModificato(int idProtocollo);
    bool listaDaTenere(bool conTesto = false);
    void sceltoPrimo();
    // The optional columns shown as the options say.
    void impostaColonne(int righe, bool secondario, bool note, bool costo, bool copia);
    void tvTitolarioFiltro_NodeClick(QTreeWidgetItem *node);
    void caricaTitolario();
    void cmdResettaFiltro_Click();
    void sorvaneProtocolli_ClickListItem(int idProtocollo);
    // The bar walks what the register lists while it shows one contact's
    // entries (the contacts' jump, the contact filter), else every entry
    // the user may see.
    void seguiContattoConBarra(const QString &idContatto);
    vlt::db::SqlCondition condizioneBarra() const;
    bool opzione(const QString &tabella, const QString &campo, const QString &criterio = {},
                 const QVariantList &valori = {}) const;
    void registraStampe();
    void stampaRegistro(int tipo, bool conNote, bool anteprima, const QString &procedura);
    bool stampaScheda(bool etichetta, bool anteprima);

    // The list's colours and words, the splitter's handles (frmProtocolloLista.cpp).
public:
    void sorvaneProtocolli_PopulatedList();
    void pctSpostaSeparatore_Click();
    QToolButton *pctSpostaSeparatore(int indice) const { return indice == 0 ? m_maniglia[0] : m_maniglia[1]; }
    QSplitter *pctSeparatore() const { return m_separatore; }

private:
    void impostaListaEManiglie();
    void aggiornaManiglie();
    void lingueListaEManiglie();
    QToolButton *m_maniglia[2] = {};
    QString m_parolaSi, m_parolaNo;

    vlt::db::Connection &m_conn;
    OspiteSezioni *m_main = nullptr;
    int m_idUtente = 0;
    CondizioneSQL m_visibili;
    QString m_improntaVisibili;      // his sectors when m_visibili was read
    ChiaviDateRegistro m_chiaviDate; // read at the list's last refresh
    // The refresh after a new entry's save keeps the bounds read before it
    // when they hold every later key.
    bool m_chiaviDopoNuovo = false;
    bool m_inModifica = false;
    // Waiting documents are offered once the register is on screen.
    bool m_offertaAllaComparsa = false;

    PannelloFiltro *fraFiltro = nullptr;
    QSplitter *m_separatore = nullptr;
    QTreeWidget *tvTitolarioFiltro = nullptr;
    QLabel *lblFiltroTitolario = nullptr;
    QPushButton *lblResettaFiltroTitoloario = nullptr;
    vlt::sorvane::Sorvane8_ML *sorvaneProtocolli = nullptr;
    PannelloProtocollo *m_pannello = nullptr;
    vlt::rekalon::Rekalon8_ML *m_barra = nullptr;
    QPushButton *cmdEsci = nullptr;
    QToolButton *pctStampaEtichetta = nullptr;
    frmOpzioniStampaProtocollo *m_sceltaStampa = nullptr;
    FinestreProtocollo m_finestre;
    QHash<int, RoutineStampa> m_routineStampa;
    std::unique_ptr<vlt::print::StampantePredefinita> m_stampanti;
    std::unique_ptr<ScansioneProtocollo> m_scansione;
    bool m_bnrArmato = false;   // armed once per spell without an entry
    bool m_elencoVuoto = false; // the last listing found nothing
    QString m_contattoBarra;    // the contact the bar is narrowed to, "" none
};
