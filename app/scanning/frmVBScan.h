#pragma once
// The scanning window: pages acquired from a scanner or added from files,
// put in order, turned, stamped with the protocol number and attached to the
// record's documents folder as one BMP, JPEG or PDF file. The acquisition
// runs on a worker thread; the window only shows what it hands back.

#include "core/scanning/Acquirer.h"
#include "core/scanning/AllegaPagine.h"
#include "core/scanning/PageStore.h"
#include "core/scanning/RegoleScansione.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace vlt::db {
class Connection;
}
namespace vlt::scanning {
class AcquisitionRun;
class DeviceListing;
} // namespace vlt::scanning

// What the window needs of the register entry it attaches to (the register
// window implements it; a case file's window passes none).
class ProtocolloPerScansione {
public:
    virtual ~ProtocolloPerScansione() = default;
    virtual bool PannelloVisibile() const = 0; // the entry panel is shown
    virtual QString TipoDocumento() const = 0;
    virtual vlt::scanning::DatiVerificaTimbro DatiTimbro() const = 0;
    virtual vlt::scanning::TestoTimbro Timbro() const = 0;
    virtual int IDProtocollo() const = 0;
    virtual bool InInserimento() const = 0;
    virtual QString Impronta() const = 0;
    virtual void ImpostaImpronta(const QString &impronta) = 0;
    // Stores the entry through its bar and opens it for editing again; false
    // when it was not stored.
    virtual bool SalvaEModifica() = 0;
    virtual QString CartellaLavoroProtocollo() const = 0;
};

struct ContestoScansione {
    vlt::scanning::Acquirer *acquirer = nullptr;
    vlt::db::Connection *conn = nullptr;
    ProtocolloPerScansione *protocollo = nullptr;
    QString cartellaPagine;    // the user's private page folder
    QString cartellaLavoro;    // private work folder of the conversions
    QString cartellaProgramma; // font metrics, the stamp's background
    bool RegistrazioneImpronta = false;
    bool FileAssociatoProtocolloObbligatorio = false;
    bool SettoreSuTimbro = false;
};

// Its controls are its own: callers and tests reach them by name
// ("cmdAggiungiPDF" ...) and read the window's state through the accessors.
class frmVBScan : public QDialog {
    Q_OBJECT
public:
    frmVBScan(const ContestoScansione &contesto, QWidget *parent = nullptr);
    ~frmVBScan() override;

    // The folder the attached file goes to (the caller's file list shows it).
    QString CartellaDestinazione;

    const vlt::scanning::PageStore &pagine() const { return m_store; }
    int paginaSelezionata() const { return PaginaSelezionata; }
    bool timbroAttivo() const { return TimbroAttivo; }
    // The stamp's label shows over the first page: only then does the PDF carry it.
    bool timbroVisibile() const { return TimbroAttivo && PaginaSelezionata == 0 && !m_store.isEmpty(); }
    bool conservaPagine() const { return ConservaPagine; }
    int risoluzioneScansione() const { return RisoluzioneScansione; }
    // Until its end was handled: the last pages may still be on their way.
    bool scansioneInCorso() const { return m_run != nullptr; }

signals:
    void pagineCambiate();                      // added, deleted, moved or turned
    void paginaSelezionataCambiata(int pagina); // from 0
    void timbroCambiato(bool attivo);
    void scansioneTerminata();

public slots:
    void cmdAvvia1Scansione_Click();
    void cmdAvviaScansione_Click();
    void cmdSelectTwainSource_Click();
    void imgScan1_Click(int indice);
    void cmdSpostaSu_Click();
    void cmdSpostaGiu_Click();
    void cmdEliminaImmagine_Click();
    void cmdRuota180_Click();
    void cmdZoom_Click();
    void cmdAggiungiDaFile_Click();
    void chkTimbro_Click();
    void cmdAggiungiImmagine_Click();
    void cmdAggiungiBMP_Click();
    void cmdAggiungiPDF_Click();
    void done(int r) override;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void creaControlli();
    void creaPagina();
    void disponi();
    void CambiaLingua();
    void collega();
    void Form_Load();
    void optDriver_Click(int indice);
    void avvia(bool alimentatore);
    void abilitaAcquisizione(bool abilita);
    void AccodaPagina(const QString &nome);
    void aggiornaStriscia();
    void mostraPagina();
    void AbilitaPulsanti(bool abilita);
    void allega(vlt::scanning::FormatoAllegato formato);
    bool chiediNomeAllegato(vlt::scanning::FormatoAllegato formato, QString *nome);
    vlt::scanning::TimbroPdf timbroPdf() const;
    void registraAllegato(bool pdf, const QString &percorso);
    void finisciScansione(const vlt::scanning::AcquireResult &r);
    QString testoTimbro() const;
    void lblTimbro_MouseDown(const QPoint &presa);
    void trascinaTimbro();
    bool accettaTimbro(QObject *o, const QPoint &punto) const;
    void picScan_DragDrop(const QPoint &punto);
    void imgScan1_DragDrop(int indice, const QPoint &punto);
    void lblTimbro_DragDrop(const QPoint &punto);
    void posaTimbro(const QPoint &posizione);
    void coloraTimbro(const QColor &sfondo);
    void nomina(QWidget *controllo, const QString &testo);

    // Controls, named as the window knows them.
    QRadioButton *optDriver[2] = {};
    QComboBox *cmbSorgenti = nullptr;
    QPushButton *cmdSelectTwainSource = nullptr, *cmdAvvia1Scansione = nullptr, *cmdAvviaScansione = nullptr;
    QCheckBox *chkTimbro = nullptr;
    QListWidget *imgScan1 = nullptr;
    QScrollArea *AreaPagina = nullptr;
    QLabel *picScan = nullptr, *lblTimbro = nullptr, *Label2 = nullptr;
    QPushButton *cmdSpostaSu = nullptr, *cmdSpostaGiu = nullptr, *cmdRuota180 = nullptr,
                *cmdEliminaImmagine = nullptr, *cmdZoom = nullptr, *cmdAggiungiDaFile = nullptr;
    QPushButton *cmdAggiungiImmagine = nullptr, *cmdAggiungiBMP = nullptr, *cmdAggiungiPDF = nullptr,
                *cmdAnnulla = nullptr;
    QFrame *fraInterrompiScansioni = nullptr;
    QPushButton *cmdInterrompi = nullptr;
    QButtonGroup *m_driver = nullptr;

    bool TimbroAttivo = false;
    bool ConservaPagine = false;
    int PaginaSelezionata = 0;
    int RisoluzioneScansione = 100;

    ContestoScansione m_c;
    vlt::scanning::PageStore m_store;
    vlt::scanning::ScanSettings m_twain;
    std::unique_ptr<vlt::scanning::AcquisitionRun> m_run;
    std::unique_ptr<vlt::scanning::DeviceListing> m_listing;
    QList<vlt::scanning::ScanDevice> m_devices;
    QHash<QString, QIcon> m_miniature; // by page file name
    QString m_suffissoRun;
    bool m_alimentatore = false;
    bool m_adattaFinestra = false;
    QPoint m_presaTimbro;
    bool m_timbroPremuto = false;    // pressed, the drag not started yet
    QPointF m_posTimbro{0.05, 0.05}; // the stamp's place over the page, as fractions
};

// Opens the scanning window over parent for the folder the caller's file list
// shows; returns once it has closed (the caller then lists its files again).
// What the context leaves empty takes the program's own: the SANE scanners,
// the page folder in the user's configuration folder, the run's temporary
// folder, the program's folder.
void ApriScansione(QWidget *parent, const ContestoScansione &contesto, const QString &cartellaDestinazione);
