#pragma once
// The main window: the frame in which the section windows run after login,
// one at a time in its client area, switched by its eight section menus and
// by the jump procedures other windows call. It owns the popup menus over a
// record's document files, the unread-notification check and the exit.

#include "app/common/FinestraSezione.h"
#include "core/notifications/ImpostazioniUtente.h"
#include "core/options/OpzioniInstallazione.h"
#include "core/scanning/PageFolderClaim.h"
#include "core/shell/ControlloNotifiche.h"
#include "core/shell/SequenzaUscita.h"
#include "core/shell/SezioniMenu.h"
#include "platform/db/Connection.h"

#include <QMainWindow>
#include <QMap>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>

class DocumentiRecord;
class QAction;
class QMenu;
class QSessionManager;
class QStackedWidget;
class QTimer;

class mdiFrmPrincipale : public QMainWindow, public OspiteSezioni, private OspiteControlloNotifiche {
    Q_OBJECT
public:
    explicit mdiFrmPrincipale(vlt::db::Connection &conn, const RegistroSezioni &sezioni = SezioniProgramma(),
                              QWidget *parent = nullptr);
    // The frame alone, made while the sign-in box waits for the password:
    // menus without their texts, no section, nothing of a user's read.
    // Accedi makes the rest once the user is signed in.
    struct SoloCornice {};
    mdiFrmPrincipale(vlt::db::Connection &conn, SoloCornice,
                     const RegistroSezioni &sezioni = SezioniProgramma(), QWidget *parent = nullptr);
    ~mdiFrmPrincipale() override;

    // Its native window and backing store at the size it will open at, the
    // store's memory touched: a new store's first paint otherwise pays for
    // every page of it. Still hidden; neither the user nor his texts.
    void PreparaSchermo();
    // After the sign-in: the user's options, the captions and title, the
    // first section. Once.
    void Accedi();
    bool AccessoFatto() const { return m_accessoFatto; }

    vlt::db::Connection &connessione() const override { return m_conn; }
    OpzioniUtenteCorrente &OpzioniUtente() override { return m_opzioniUtente; }
    OpzioniProgramma &OpzioniInstallazione() override { return m_opzioniProgramma; }
    // Applies a changed option to every loaded section that follows options.
    void ApplicaOpzioneAlleSezioni(const QString &colonna, bool valore) override;
    QStackedWidget *sezioni() const { return m_sezioni; }

    // Title: the section name (in capitals) ahead of the rest; "" for none.
    void CambiaTitolo(const QString &sezione);
    // Enables or disables the section menus 1 to 7 (the about box stays).
    void mnuEnable(bool abilita);
    // The click on the section menu at a position 1 to 8.
    void ClickSuMenu(int posizione);
    void mnu1_Click() { ClickSuMenu(1); }
    void mnu2_Click() { ClickSuMenu(2); }
    void mnu5_Click() { ClickSuMenu(5); }
    // Jumps: what a click on that section's menu does, wherever it stands.
    void ClickSuMenuProtocollo();
    void ClickSuMenuAnagrafica();
    void ClickSuMenuPratiche();
    void ClickSuMenuNotifiche();
    FinestraSezione *VaiASezione(const QString &chiave) override;
    void Esci() override { close(); }
    void AttivaControlloNotifiche(bool attivo) override { AttivaTimer(attivo); }
    // Lays the loaded section windows out again.
    void MDIForm_Resize() override;
    // Applies the rights again to the loaded section windows.
    void ImpostaLimitazioniInBaseAPermessi() override;

    // Loaded flags: the section's window exists (visible or hidden).
    bool SezioneCaricata(const QString &chiave) const { return m_finestre.contains(chiave); }
    FinestraSezione *Sezione(const QString &chiave) const override { return m_finestre.value(chiave); }
    QString SezioneCorrente() const;
    QAction *mnu(int posizione) const { return m_mnu[posizione]; }

    // The popup menus over a record's document files: the register entry's
    // (mnuFile) or the case file's (mnuFilePratica), set for the given
    // documents panel. Prepara only sets the items; Mostra also pops it up.
    QMenu *PreparaMenuFile(DocumentiRecord &documenti, bool pratica);
    void MostraMenuFile(DocumentiRecord &documenti, bool pratica, const QPoint &posizioneGlobale) override;
    QString CartellaPagineScansione() override;
    QMenu *mnuFile() const { return m_mnuFile; }
    QMenu *mnuFilePratica() const { return m_mnuFilePratica; }
    QAction *Voce(const QString &nome) const { return m_voci.value(nome); }
    // New document from the entry's template, for the register's template button.
    void mnuModello_Click(DocumentiRecord &documenti) override;

    // The backup runner called by the exit when backup on exit is on.
    std::function<void(const QString &cartella)> EseguiBackup;
    // Tells screen readers a window's name changed with its title, this
    // window's or any other of the program (tests listen here).
    std::function<void(QObject *)> AnnunciaNome;
    // Whether a section window is the active window (the check's condition).
    std::function<bool()> SezioneAttivaFn;

    QTimer *tmrNotificheNonLette = nullptr;
    void tmrNotificheNonLette_Timer();

    // The exit sequence as the close box runs it; Prosegui ends the run.
    SequenzaUscita::Esito MDIForm_QueryUnload();

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    // Back from another window: a change of the user's sectors made meanwhile
    // is shown by the section on screen.
    void VisibilitaAllAttivazione();
    void MDIForm_Load();
    void ImpostaCaptionMenuContestuali();
    void ImpostaCaptionMenuSezioni();
    void RipristinaPosizioneFinestra();
    void AdattaCorniceAlloSchermo();
    void MemorizzaPosizioneFinestra();
    void ApriSezione(const QString &chiave);
    // The focus into the section on screen, unless it is there already.
    void FuocoNellaSezione();
    void CreaMenuFile();
    void EseguiSuDocumenti(const std::function<void(DocumentiRecord &)> &comando);
    void FineSessione(QSessionManager &manager);
    void ChiudiSezioni();
    // Releases what the window holds; with chiudiProgramma, ends the run.
    void Termina(bool chiudiProgramma);
    SequenzaUscita CreaSequenzaUscita();
    // The planner's statistics brought up to date off this thread, once the
    // first section is on screen.
    void AggiornaStatisticheInDisparte();

    // The check's host.
    bool SezioneAttiva() const override;
    bool NotificheAttive() const override;
    int MinutiControlloNotifiche() const override { return m_opzioniUtente.MinutiControlloNotifiche; }
    int ContaNotificheDovute() override;
    void AggiornaNotificheRicevute() override;
    void ApriNotificheNonLette() override;
    void AttivaTimer(bool attivo) override;

    vlt::db::Connection &m_conn;
    QString m_improntaVisibili; // the user's sectors as the sections last showed them
    RegistroSezioni m_registro;
    OpzioniUtenteCorrente m_opzioniUtente;
    OpzioniProgramma m_opzioniProgramma;
    QStackedWidget *m_sezioni = nullptr;
    QMap<QString, FinestraSezione *> m_finestre;
    QStringList m_ordineCaricamento;
    QAction *m_mnu[kNumeroSezioni + 1] = {};
    QMenu *m_mnuFile = nullptr;
    QMenu *m_mnuFilePratica = nullptr;
    QMap<QString, QAction *> m_voci;
    DocumentiRecord *m_documenti = nullptr;
    std::unique_ptr<ControlloNotifiche> m_controllo;
    std::unique_ptr<vlt::scanning::PageFolderClaim> m_cartellaPagine;
    std::unique_ptr<QThread> m_statistiche;
    bool m_uscitaInCorso = false;
    bool m_terminata = false;
    bool m_corniceAdattata = false;
    bool m_accessoFatto = false;
    QSize m_dimensionePosta; // the size the window was given before it was shown
};
