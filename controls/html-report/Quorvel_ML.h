#pragma once
// The HTML report control: the host hands it the fixed parts of a report and
// then one unit of HTML at a time; the control breaks pages by laid-out
// height, shows the finished report page by page, previews, prints with or
// without the print dialog and saves it as an .htm file.
//
// Errors are shown in the control's own message box (title "H01"); nothing
// is thrown into the host.

#include "controls/html-report/ReportPrinter.h"

#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPrinter;
class QTextBrowser;
class QToolButton;

namespace vlt::quorvel {

class ReportComposer;

// The page combo's type-ahead on a key: the item to select (-1 none), where
// the selection of the completed rest starts, or an emptied text.
struct AutoFindEsito {
    int index = -1;
    int selStart = 0;
    bool clear = false;
};
AutoFindEsito AutoFind(const QStringList &items, const QString &text, int selStart, int selLength,
                       int keyCode);

class Quorvel_ML : public QWidget {
    Q_OBJECT
public:
    explicit Quorvel_ML(QWidget *parent = nullptr);
    ~Quorvel_ML() override;

    QString Intestazione() const;
    void setIntestazione(const QString &v);
    QString IntestazioneInf() const;
    void setIntestazioneInf(const QString &v);
    QString IntestazionePagina() const;
    void setIntestazionePagina(const QString &v);
    QString IntestazionePaginaInf() const;
    void setIntestazionePaginaInf(const QString &v);
    QString Corpo() const;
    void setCorpo(const QString &v);
    QString SeparatorePagina() const;
    void setSeparatorePagina(const QString &v);
    int AltezzaMaxPagina() const;
    void setAltezzaMaxPagina(int v);
    int AltezzaSenzaCorpo() const { return m_altezzaSenzaCorpo; }
    void setAltezzaSenzaCorpo(int v) { m_altezzaSenzaCorpo = v; }
    // The records added: units but the titles (setUnitaDiTitolo).
    int NumRecordAggiunti() const;
    // The first n units of the report are its titles, not records (until
    // ResettaValori).
    void setUnitaDiTitolo(int n) { m_unitaDiTitolo = n; }
    int NumPagineGenerate() const;

    // Page setup of the report, margins in millimetres; setting any of them
    // makes VisualizzaContenuto apply all six to the prints that follow.
    int MargineSinistroIE() const { return m_margineSinistro; }
    void setMargineSinistroIE(int mm);
    int MargineDestroIE() const { return m_margineDestro; }
    void setMargineDestroIE(int mm);
    int MargineSuperioreIE() const { return m_margineSuperiore; }
    void setMargineSuperioreIE(int mm);
    int MargineInferioreIE() const { return m_margineInferiore; }
    void setMargineInferioreIE(int mm);
    QString PiePaginaIE() const { return m_piePagina; }
    void setPiePaginaIE(const QString &v);
    QString IntestazioneIE() const { return m_intestazioneIE; }
    void setIntestazioneIE(const QString &v);
    // The page setup prints use now.
    ImpostazioniPagina ImpostazioniApplicate() const { return m_applicate; }

    void ResettaValori();
    // Adds one unit, closing the page first when the unit does not fit.
    // False when the composition was cancelled: the unit is not added.
    // Units of one chiaveAltezza lay out at the same height (ReportComposer::add).
    bool AggiungiUnita(const QString &unitaDaAggiungere, const QString &chiaveAltezza = {});
    QString AltezzaPagina();
    void CalcolaAltezzaSenzaCorpo();
    // Assembles the report ("Stampa.htm") and shows its first page.
    void VisualizzaContenuto();

    void Stampa();              // through the print dialog
    void StampaSuPredefinita(); // on the program's printer, no dialog
    void Anteprima();           // print preview dialog
    void SalvaPaginaConNome();

    void DisabilitaComandi();
    void AbilitaComandi();
    void CambiaLingua(const QString &percorsoFileLingua);

    // Shows a page of the finished report (the page combo's jump).
    void VaiAPagina(int page);
    int PaginaMostrata() const { return m_paginaMostrata; }

    // Long reports: Avanzamento is emitted at most every 100 ms while units are
    // added; AnnullaComposizione makes every later AggiungiUnita refuse its
    // unit until ResettaValori.
    void AnnullaComposizione() { m_cancelled = true; }
    bool ComposizioneAnnullata() const { return m_cancelled; }

    // The host prepares every printer the control makes (printer name,
    // orientation, or a PDF file in tests); the print dialog can be replaced
    // (true = print).
    void setPreparaStampante(std::function<void(QPrinter &)> f) { m_printerSetup = std::move(f); }
    void setDialogoStampa(std::function<bool(QPrinter &)> f) { m_printDialog = std::move(f); }
    void setDialogoAnteprima(std::function<void(QPrinter &, const std::function<void(QPrinter *)> &)> f) {
        m_previewDialog = std::move(f);
    }

    QString CartellaTemporanea() const;
    const ReportComposer &Composizione() const { return *m_composer; }
    QTextBrowser *Vista() const { return WebBrowser1; }
    QComboBox *ComboPagine() const { return cmbPagine; }

signals:
    void Avanzamento(int unitaAggiunte);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Documento { Nessuno, Misura, Report };

    void buildUi();
    void markPageSetupChanged();
    void showCounts();
    void enableCommands(bool on);
    void print(QPrinter &printer);
    void preparePrinter(QPrinter &printer);
    void reportError(const QString &where, const QString &detail);
    void cmbPagine_Click();

    std::unique_ptr<ReportComposer> m_composer;
    int m_altezzaSenzaCorpo = 0;
    int m_unitaDiTitolo = 0;
    int m_margineSinistro = 0, m_margineDestro = 0, m_margineSuperiore = 0, m_margineInferiore = 0;
    QString m_piePagina, m_intestazioneIE;
    bool m_impostazioniPaginaModificate = false;
    ImpostazioniPagina m_applicate;
    Documento m_documento = Documento::Nessuno;
    int m_paginaMostrata = 0;
    bool m_cancelled = false;
    QElapsedTimer m_sinceProgress;

    std::function<void(QPrinter &)> m_printerSetup;
    std::function<bool(QPrinter &)> m_printDialog;
    std::function<void(QPrinter &, const std::function<void(QPrinter *)> &)> m_previewDialog;

    QToolButton *lblStampa = nullptr;
    QToolButton *lblAnteprima = nullptr;
    QToolButton *lblSalvaConNome = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *cmbPagine = nullptr;
    QTextBrowser *WebBrowser1 = nullptr;
    QLabel *lblNumPagineGenerate = nullptr;
    QLabel *lblRecord = nullptr;
};

} // namespace vlt::quorvel
