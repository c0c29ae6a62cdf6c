#pragma once
// The folder browser of a record's documents: the list of the record's
// folder and sub-folders, the add, delete, shortcut and fingerprint buttons,
// renaming in place, and the drop of files and messages. The register's
// entries and the case files configure it (ConfigurazioneDocumenti) and say
// through an Ospite what their record is.

#include "core/documents/RegoleDocumenti.h"
#include "core/files/DocumentiRecord.h"
#include "core/files/RecordFolders.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// One box: testo, then a line per file saying where it went.
void MostraFileRimessi(const QString &testo, const QList<FileRimesso> &file);

class PannelloDocumenti : public QWidget, public DocumentiRecord {
    Q_OBJECT
public:
    // What the record window tells the browser.
    struct Ospite {
        std::function<QString()> chiave;      // the record's folder name
        std::function<bool()> inPreparazione; // files staged while the record is new
        std::function<bool()> modificabile;   // being inserted or edited
        std::function<bool()> nuovo;          // not stored yet: nothing is logged
        std::function<bool()> senzaNumero;    // dropped messages fill the record
        std::function<QString()> impronta;    // the record's fingerprint box
        std::function<void(const QString &)> impostaImpronta;
        std::function<void(const QString &)> memorizzaImpronta; // stored at once (records already saved)
        // Writes a file operation (K1, K2, names, appended) to the operations log.
        std::function<void(const QString &, const QString &, const QString &, const QString &)> registra;
        // The log row of a file the clerk opens, taken from the record as he
        // opens it; written only once the desktop has opened the file.
        std::function<std::function<void()>(const QString &nomeFile)> registraApertura;
        std::function<void(const QString &path, const QString &testo)> importaMessaggio;
        std::function<void(DocumentiRecord &, const QPoint &)> menu;
        std::function<bool()> registrazioneImpronta;
        std::function<bool()> estraiAllegati;
        std::function<int()> dopoAssociazioneFile;
        std::function<bool()> collegamentiVisibili;
        std::function<bool()> fileObbligatorio; // one item always stays
        // The roots the record's folder lies under; the program's by default.
        std::function<QString()> radiceDocumenti;
        std::function<QString()> radiceTemporanea;
        // The program's own staging folder: what a move replaces in a record
        // that has its folder waits there until the save or the cancel.
        std::function<QString()> sessione;
        std::function<bool()> inviaEmail; // sends the selected files with the record's own contact
        // Opens the scanning window over the folder given; none: no scan command.
        std::function<void(const QString &cartella)> scansione;
        // The record's key or number, named when its folder was made again;
        // the folder name (chiave) when not given.
        std::function<QString()> identificativo;
        // New document from a template (register entries): the template of
        // the entry's document type, its protocol number ("" until stored),
        // the save of the record as its bar's, and the bookmarks' values.
        std::function<QString()> modello;
        std::function<QString()> numeroProtocollo;
        std::function<bool()> salva;
        std::function<QMap<QString, QString>()> valoriSegnalibri;
    };

    explicit PannelloDocumenti(const ConfigurazioneDocumenti &configurazione, QWidget *parent = nullptr);
    // A record without a fingerprint box shows no fingerprint button.
    void setOspite(Ospite o);
    Ospite &ospite() { return m_ospite; }
    const ConfigurazioneDocumenti &configurazione() const { return m_config; }

    // Lists the folder the state selects again (root or open sub-folder).
    void ShowFile();
    // Back to the record's root folder, listed again.
    void TornaAllaRadice();
    // The record's root folder ("" when the record has none).
    QString CartellaRadice() const;
    QStringList NomiElencati() const;
    int NumeroVoci() const;
    void AbilitaComandiFile(bool modifica);
    void CambiaLingua();
    // The caption above the list; a window with its own caption hides it.
    void MostraEtichetta(bool mostra);
    QLabel *etichetta() const { return lblFileAssociati; }
    // A command of the record window's own, at the end of the row above the list.
    void AggiungiComando(QWidget *comando);

    // What the buttons and the drop do, callable by tests.
    void cmdAggiungi_Click();
    // The scanning window over the listed folder, which is listed again after.
    void cmdScansione_Click();
    void cmdElimina_Click();
    void cmdCollegamento_Click();
    void cmdVerificaImpronta_Click();
    void listViewFiles_DblClick(QTreeWidgetItem *item);
    void cmdLivelloSup_Click();
    // Copies and processes dropped local files and messages.
    void RiceviTrascinati(const QStringList &percorsi, const QList<QByteArray> &messaggi);
    QTreeWidget *lista() const { return listViewFiles; }

    // DocumentiRecord
    QString CartellaCorrente() const override;
    QStringList FileSelezionati() const override;
    bool InviaEmail() override { return m_ospite.inviaEmail && m_ospite.inviaEmail(); }
    void AggiornaElenco() override { ShowFile(); }
    void SelezionaVoce(const QString &nome, bool rinomina) override;
    void CreaSottoCartella() override;
    void ApriDocumento(const QString &path) override;
    QString PercorsoModello() const override;
    QString NumeroProtocollo() const override;
    QString CartellaLavoro() const override { return CartellaRadice(); }
    QString CartellaRecord() const override;
    bool SalvaRecord() override;
    QMap<QString, QString> ValoriSegnalibri() const override;
    void MostraOccupato(bool occupato) override;
    void FileArrivato(const QString &sorgente, const QString &destinazione) override;
    bool RicordaArrivo(const QString &sorgente, const QString &destinazione) override;
    void ArrivoMancato(const QString &destinazione) override;
    bool PrimaDiSostituire(const QString &path, QString *errore) override;

    // A record staged in a folder of its own is cancelled: the files moved in
    // go back where they came from; a box names those that stay (offered
    // again at the next edit of the record). A new record has no next edit:
    // nothing of it stays for the next new record of its key, and the box
    // names each file not back under its own name.
    void AnnullaArrivi(bool recordNuovo = false);
    // The record was saved: what its moves replaced goes to the trash.
    void ConfermaArrivi();
    // Where what a move replaced in the record's own folder waits ("" when
    // the record is staged or there is no staging folder).
    QString CartellaAccantonati() const;

signals:
    void ElencoCambiato();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    // The file names take the list's room beyond the other columns.
    void AllargaNomi();

private:
    void rinomina(QTreeWidgetItem *item);
    // Hands the file to the desktop; aperto runs once it opened, a failure
    // is told.
    void apri(const QString &path, std::function<void()> aperto);
    // The file menu at a point of the list's viewport.
    void apriMenuFile(const QPoint &punto);
    void dopoAggiunta(const QStringList &scritti);
    QString radiceDocumenti() const;
    QString identificativo() const;
    // Says why the folder to list is not there; false when it is not listed.
    bool cartellaDaElencare(QString *cartella);

    ConfigurazioneDocumenti m_config;
    Ospite m_ospite;
    QString m_sottoCartella; // "" at the root
    bool m_inRinomina = false;
    bool m_inAvviso = false; // a box about the folder is open
    QLabel *lblFileAssociati = nullptr;
    QTreeWidget *listViewFiles = nullptr;
    int m_larghezzaNomi = 0; // the names' own width
    QToolButton *cmdLivelloSup = nullptr;
    QToolButton *cmdAggiungi = nullptr;
    QToolButton *cmdScansione = nullptr;
    QToolButton *cmdElimina = nullptr;
    QToolButton *cmdCollegamento = nullptr;
    QToolButton *cmdVerificaImpronta = nullptr;
};
