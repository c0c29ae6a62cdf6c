/*
 * Takes a report from the units the host adds to the pages it shows, prints and saves, leaving
 * page breaks and assembly to ReportComposer. ResettaValori empties the composer, its fixed parts
 * included, so those are set after it; AggiungiUnita then feeds units in, and VisualizzaContenuto
 * assembles them and shows page one. m_documento records how far this has come: with Nessuno there
 * is nothing to print or save, with Misura the current page is used, with Report the whole
 * document. The page combo lists the pages from "1" on, so an item's index is its page number less
 * one.
 */
#include "controls/html-report/Quorvel_ML.h"

#include "controls/html-report/PreviewText.h"
#include "controls/html-report/QuorvelLingua.h"
#include "controls/html-report/ReportComposer.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/FailureBox.h"
#include "platform/html/HtmlForQt.h"
#include "platform/lang/AnsiText.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace vlt::quorvel {

// Works out how the text would read after the key, then takes the first item that begins with it;
// selStart is the length of that searched text. With items 1 to 12 and the text "1", typing 2
// without a selection searches "12" and gives index 11 and selStart 2. A text that no item begins
// with leaves index at -1 and clear false.
AutoFindEsito AutoFind(const QStringList &items, const QString &text, int selStart, int selLength,
                       int keyCode) {
    AutoFindEsito r;
    QString search;
    if (keyCode == 8) {
        // At position 0 or 1 a backspace leaves no text in front of the cursor. An empty search
        // would match the first item, so the caller is told to empty the box instead.
        if (selStart <= 1) {
            r.clear = true;
            return r;
        }
        // With a selection, backspace drops it and the character before it: "123" with "3"
        // selected has selStart 2 and searches "1".
        search = selLength == 0 ? text.left(text.size() - 1).toUpper() : text.left(selStart - 1);
    } else if (keyCode >= 32 && keyCode <= 127) {
        const QChar typed(keyCode);
        // The typed character replaces the selected rest: "10" with "0" selected and 2 typed
        // searches "12".
        search = selLength > 0 ? text.left(selStart) + typed : (text + typed).toUpper();
    } else {
        return r;
    }
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).startsWith(search, Qt::CaseInsensitive)) {
            r.index = i;
            r.selStart = int(search.size());
            break;
        }
    return r;
}

namespace {
// Runs a step of the control and turns anything thrown into the control's
// error box.
template <typename F> void guarded(F &&f, const std::function<void(const QString &)> &onError) {
    // Only a std::exception carries a message to pass on; its text is read in the local 8-bit
    // encoding. Anything else gets a fixed wording.
    try {
        f();
    } catch (const std::exception &e) {
        onError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        onError(QStringLiteral("unknown error"));
    }
}
} // namespace

// buildUi has to run before ResettaValori, which writes to the view, the labels and the page
// combo.
Quorvel_ML::Quorvel_ML(QWidget *parent) : QWidget(parent), m_composer(std::make_unique<ReportComposer>()) {
    buildUi();
    // A missing temporary folder is reported but does not stop the control: the composer then
    // keeps its pages in memory.
    if (m_composer->temporaryFolder().isEmpty())
        reportError(QStringLiteral("TempDirectory"), m_composer->errorString());
    ResettaValori();
}

Quorvel_ML::~Quorvel_ML() = default;

void Quorvel_ML::buildUi() {
    auto command = [this](const char *name, const QString &text, const QIcon &icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setIcon(icon);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    // The style's standard icon is the fallback when the icon theme has none of that name; the
    // next two buttons do the same.
    lblStampa = command(
        "lblStampa", QStringLiteral("Stampa"),
        QIcon::fromTheme(QStringLiteral("document-print"), style()->standardIcon(QStyle::SP_FileIcon)));
    lblAnteprima = command("lblAnteprima", QStringLiteral("Anteprima"),
                           QIcon::fromTheme(QStringLiteral("document-print-preview"),
                                            style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    lblSalvaConNome = command("lblSalvaConNome", QStringLiteral("Esporta in HTML"),
                              QIcon::fromTheme(QStringLiteral("document-save-as"),
                                               style()->standardIcon(QStyle::SP_DialogSaveButton)));
    Label1 = new QLabel(QStringLiteral("Vai a pagina:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cmbPagine = new QComboBox(this);
    cmbPagine->setObjectName(QStringLiteral("cmbPagine"));
    // A combo has a line edit only while it is editable, so this must come before the event filter
    // is installed on it.
    cmbPagine->setEditable(true);
    // Entered text must not become an item: VaiAPagina relies on one entry per page, in page
    // order.
    cmbPagine->setInsertPolicy(QComboBox::NoInsert);
    cmbPagine->setMinimumContentsLength(6);
    cmbPagine->lineEdit()->installEventFilter(this);
    Label1->setBuddy(cmbPagine);

    WebBrowser1 = new QTextBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // Clicking a link in the report must not load another document over the page shown.
    WebBrowser1->setOpenLinks(false);
    readWithoutMarkers(WebBrowser1);
    lblNumPagineGenerate = new QLabel(this);
    lblNumPagineGenerate->setObjectName(QStringLiteral("lblNumPagineGenerate"));
    lblRecord = new QLabel(this);
    lblRecord->setObjectName(QStringLiteral("lblRecord"));

    auto *commands = new QHBoxLayout;
    commands->addWidget(lblStampa);
    commands->addWidget(lblAnteprima);
    commands->addWidget(lblSalvaConNome);
    commands->addSpacing(24);
    commands->addWidget(Label1);
    commands->addWidget(cmbPagine);
    commands->addStretch(1);
    auto *counts = new QHBoxLayout;
    counts->addWidget(lblNumPagineGenerate);
    counts->addSpacing(24);
    counts->addWidget(lblRecord);
    counts->addStretch(1);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addLayout(commands);
    root->addWidget(WebBrowser1, 1);
    root->addLayout(counts);
    setMinimumSize(600, 453);

    connect(lblStampa, &QToolButton::clicked, this, &Quorvel_ML::Stampa);
    connect(lblAnteprima, &QToolButton::clicked, this, &Quorvel_ML::Anteprima);
    connect(lblSalvaConNome, &QToolButton::clicked, this, &Quorvel_ML::SalvaPaginaConNome);
    // activated is sent for the user's own choices only, so the setCurrentIndex call in VaiAPagina
    // does not come back through here.
    connect(cmbPagine, &QComboBox::activated, this, [this](int) { cmbPagine_Click(); });
}

void Quorvel_ML::reportError(const QString &where, const QString &detail) {
    dialogs::FailureBox(dialogs::Failure::Routine, LeggiStringaLingua(QStringLiteral("AG44")),
                        &LeggiStringaLingua, where + QStringLiteral(" \nErr = 0  ") + detail);
}

QString Quorvel_ML::CartellaTemporanea() const {
    return m_composer->temporaryFolder();
}

// Parts
QString Quorvel_ML::Intestazione() const {
    return m_composer->intestazione;
}
void Quorvel_ML::setIntestazione(const QString &v) {
    m_composer->intestazione = v;
}
QString Quorvel_ML::IntestazioneInf() const {
    return m_composer->intestazioneInf;
}
void Quorvel_ML::setIntestazioneInf(const QString &v) {
    m_composer->intestazioneInf = v;
}
QString Quorvel_ML::IntestazionePagina() const {
    return m_composer->intestazionePagina;
}
void Quorvel_ML::setIntestazionePagina(const QString &v) {
    m_composer->intestazionePagina = v;
}
QString Quorvel_ML::IntestazionePaginaInf() const {
    return m_composer->intestazionePaginaInf;
}
void Quorvel_ML::setIntestazionePaginaInf(const QString &v) {
    m_composer->intestazionePaginaInf = v;
}
QString Quorvel_ML::Corpo() const {
    return m_composer->corpo();
}
void Quorvel_ML::setCorpo(const QString &v) {
    m_composer->setCorpo(v);
}
QString Quorvel_ML::SeparatorePagina() const {
    return m_composer->separatorePagina;
}
void Quorvel_ML::setSeparatorePagina(const QString &v) {
    m_composer->separatorePagina = v;
}
int Quorvel_ML::AltezzaMaxPagina() const {
    return m_composer->altezzaMaxPagina;
}
void Quorvel_ML::setAltezzaMaxPagina(int v) {
    m_composer->altezzaMaxPagina = v;
}
// Titles are set as a number up front, so before they have all been added the difference is
// negative and is held at 0: with 2 titles, no units give 0 and 5 units give 3.
int Quorvel_ML::NumRecordAggiunti() const {
    return std::max(0, m_composer->units() - m_unitaDiTitolo);
}
int Quorvel_ML::NumPagineGenerate() const {
    return m_composer->pages();
}

// A setter only stores its value and raises this flag. Prints read m_applicate, which
// VisualizzaContenuto fills, so a change made after it has no effect until it runs again.
void Quorvel_ML::markPageSetupChanged() {
    m_impostazioniPaginaModificate = true;
}
void Quorvel_ML::setMargineSinistroIE(int mm) {
    m_margineSinistro = mm;
    markPageSetupChanged();
}
void Quorvel_ML::setMargineDestroIE(int mm) {
    m_margineDestro = mm;
    markPageSetupChanged();
}
void Quorvel_ML::setMargineSuperioreIE(int mm) {
    m_margineSuperiore = mm;
    markPageSetupChanged();
}
void Quorvel_ML::setMargineInferioreIE(int mm) {
    m_margineInferiore = mm;
    markPageSetupChanged();
}
void Quorvel_ML::setPiePaginaIE(const QString &v) {
    m_piePagina = v;
    markPageSetupChanged();
}
void Quorvel_ML::setIntestazioneIE(const QString &v) {
    m_intestazioneIE = v;
    markPageSetupChanged();
}

void Quorvel_ML::showCounts() {
    lblNumPagineGenerate->setText(LeggiStringaLingua(QStringLiteral("H02")) +
                                  QString::number(NumPagineGenerate()));
    lblRecord->setText(QStringLiteral("Record: ") + QString::number(NumRecordAggiunti()));
}

// Must run between two reports. The composer is reset first so that showCounts reads the new
// counts, and the host has to hand over the fixed parts again afterwards.
void Quorvel_ML::ResettaValori() {
    m_composer->reset();
    m_altezzaSenzaCorpo = 0;
    m_unitaDiTitolo = 0;
    // Only the flag is cleared. The margins, header and footer keep their values, and m_applicate
    // stays in force for prints until a setter is called and VisualizzaContenuto runs.
    m_impostazioniPaginaModificate = false;
    m_documento = Documento::Nessuno;
    m_paginaMostrata = 0;
    m_cancelled = false;
    WebBrowser1->clear();
    showCounts();
    cmbPagine->clear();
    // A report has one open page from the start, so the list begins with its number; AggiungiUnita
    // appends the later ones.
    cmbPagine->addItem(QStringLiteral("1"));
}

// The result tells only whether the composition was cancelled: an exception is shown in the error
// box and the method still returns true.
bool Quorvel_ML::AggiungiUnita(const QString &unitaDaAggiungere, const QString &chiaveAltezza) {
    if (m_cancelled)
        return false;
    guarded(
        [&] {
            // add returns true when the unit opened a new page, and the page count is then that
            // page's number. This keeps the combo at one item per page.
            if (m_composer->add(unitaDaAggiungere, chiaveAltezza))
                cmbPagine->addItem(QString::number(NumPagineGenerate()));
            // A report assembled earlier lacks this unit, so page jumps are off until
            // VisualizzaContenuto runs again.
            m_documento = Documento::Misura;
            // The timer is invalid until its first start, so the very first unit is reported at
            // once; later ones wait for the 100 ms to pass.
            if (!m_sinceProgress.isValid() || m_sinceProgress.elapsed() >= 100) {
                m_sinceProgress.start();
                showCounts();
                // A slot called directly from here may cancel. This unit is already in the report
                // by then, and the next one is refused.
                emit Avanzamento(NumRecordAggiunti());
            }
        },
        [this](const QString &e) { reportError(QStringLiteral("AggiungiUnita"), e); });
    return true;
}

// Lays out the open page as it stands and returns its height in text form. It also sets the state
// back to Misura, so VaiAPagina does nothing until the report is assembled again.
QString Quorvel_ML::AltezzaPagina() {
    m_documento = Documento::Misura;
    return QString::number(m_composer->measurePage());
}

// Measures the fixed parts alone and stores the result for AltezzaSenzaCorpo; unlike AltezzaPagina
// it leaves m_documento as it is.
void Quorvel_ML::CalcolaAltezzaSenzaCorpo() {
    m_altezzaSenzaCorpo = m_composer->measureWithoutUnits();
}

void Quorvel_ML::VisualizzaContenuto() {
    guarded(
        [&] {
            // The six values are applied together, so those the host did not set take part with
            // their stored values, 0 for a margin never set.
            if (m_impostazioniPaginaModificate) {
                m_applicate.header = m_intestazioneIE;
                m_applicate.footer = m_piePagina;
                m_applicate.marginBottom = PollicieDaMillimetri(m_margineInferiore);
                m_applicate.marginTop = PollicieDaMillimetri(m_margineSuperiore);
                m_applicate.marginLeft = PollicieDaMillimetri(m_margineSinistro);
                m_applicate.marginRight = PollicieDaMillimetri(m_margineDestro);
            }
            m_composer->assemble();
            // The state must change before VaiAPagina is called, which refuses to show anything
            // unless it is Report.
            m_documento = Documento::Report;
            showCounts();
            VaiAPagina(1);
        },
        [this](const QString &e) { reportError(QStringLiteral("VisualizzaContenuto"), e); });
}

// Asks the composer for one page as a complete HTML document and loads it into the view. Without
// an assembled report, or with a page outside 1 to NumPagineGenerate, the view stays as it is.
void Quorvel_ML::VaiAPagina(int page) {
    if (m_documento != Documento::Report || page < 1 || page > NumPagineGenerate())
        return;
    WebBrowser1->setHtml(vlt::html::forTextDocument(m_composer->pageDocument(page)));
    m_paginaMostrata = page;
    // Keeps the combo in step when the jump came from elsewhere: page 3 selects index 2.
    if (cmbPagine->currentIndex() != page - 1)
        cmbPagine->setCurrentIndex(page - 1);
}

// Goes by the text of the box, not by the selected index; text that is not a number is ignored.
void Quorvel_ML::cmbPagine_Click() {
    bool ok = false;
    const int page = cmbPagine->currentText().toInt(&ok);
    if (ok)
        VaiAPagina(page);
}

// Handles every key press in the combo's line edit itself: the key becomes a code for AutoFind,
// whose answer empties the box or selects a page and shows it. A key that is not backspace and
// does not give exactly one character keeps code 0 and changes nothing.
bool Quorvel_ML::eventFilter(QObject *watched, QEvent *event) {
    if (watched == cmbPagine->lineEdit() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        int code = 0;
        if (key->key() == Qt::Key_Backspace)
            code = 8;
        else if (key->text().size() == 1)
            code = key->text().at(0).unicode();
        QLineEdit *edit = cmbPagine->lineEdit();
        QStringList items;
        for (int i = 0; i < cmbPagine->count(); ++i)
            items << cmbPagine->itemText(i);
        // selectionStart is -1 when nothing is selected, so the cursor position takes its place.
        const int selStart = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        const AutoFindEsito r =
            AutoFind(items, edit->text(), selStart, int(edit->selectedText().size()), code);
        if (r.clear) {
            edit->clear();
        } else if (r.index >= 0) {
            cmbPagine->setCurrentIndex(r.index);
            cmbPagine_Click();
            // The selection comes last because setCurrentIndex rewrites the text of the box. It
            // covers what follows the searched text, so the next key typed replaces that rest.
            edit->setSelection(r.selStart, int(edit->text().size()) - r.selStart);
        }
        // Only page numbers in the list can be chosen: no key reaches the box.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Quorvel_ML::preparePrinter(QPrinter &printer) {
    if (m_printerSetup)
        m_printerSetup(printer);
}

// The common end of direct printing, the print dialog and the preview. An assembled report is
// printed whole; in state Misura only the current page is.
void Quorvel_ML::print(QPrinter &printer) {
    if (m_documento == Documento::Nessuno)
        return;
    QString error;
    guarded(
        [&] {
            if (!StampaReport(printer, *m_composer,
                              m_documento == Documento::Report ? Contenuto::Report
                                                               : Contenuto::PaginaCorrente,
                              m_applicate, &error)) {
                // No printer to print on is the user's to mend: said in the program's words.
                if (error == kStampanteNonAperta)
                    dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("TQ07")),
                                    dialogs::OKOnly | dialogs::Exclamation,
                                    LeggiStringaLingua(QStringLiteral("H01")));
                else
                    reportError(QStringLiteral("Stampa"), error);
            }
        },
        [this](const QString &e) { reportError(QStringLiteral("Stampa"), e); });
}

// The host prepares the printer before the dialog opens, so the dialog starts from those settings
// and the user's choices come on top.
void Quorvel_ML::Stampa() {
    if (m_documento == Documento::Nessuno)
        return;
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    // The lambda is called on the spot, so the built-in dialog is made only when the host gave no
    // replacement.
    const bool accepted = m_printDialog ? m_printDialog(printer) : [&] {
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        return dialog.exec() == QDialog::Accepted;
    }();
    if (accepted)
        print(printer);
}

void Quorvel_ML::StampaSuPredefinita() {
    if (m_documento == Documento::Nessuno)
        return;
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    print(printer);
}

void Quorvel_ML::Anteprima() {
    if (m_documento == Documento::Nessuno)
        return;
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    // The preview draws through print, so it shows the same content with the same page setup as
    // the paper. The dialog can ask for this more than once, each time a fresh drawing is needed.
    const std::function<void(QPrinter *)> paint = [this](QPrinter *p) { print(*p); };
    if (m_previewDialog) {
        m_previewDialog(printer, paint);
        return;
    }
    // exec blocks until the dialog is closed, which keeps the local printer and the callback alive
    // for as long as they are used.
    QPrintPreviewDialog dialog(&printer, this);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, paint);
    dialog.exec();
}

void Quorvel_ML::SalvaPaginaConNome() {
    if (m_documento == Documento::Nessuno)
        return;
    QString path = dialogs::saveFile(LeggiStringaLingua(QStringLiteral("H03")), QDir::homePath(),
                                     QStringLiteral("HTML (*.htm)"));
    // An empty path means no file was chosen.
    if (path.isEmpty())
        return;
    // "report" becomes "report.htm", while "report.html" keeps its own ending.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".htm");
    // Before assembly there is no report text, so the open page is saved in the form in which it
    // is measured.
    const QString text = m_documento == Documento::Report
                             ? m_composer->reportText()
                             : m_composer->measuringDocument(m_composer->corpo()) + QStringLiteral("\r\n");
    QFile::remove(path);
    QFile out(path);
    // The host's pages declare the Windows code page; what it lacks is kept
    // as character references.
    const QByteArray bytes = lang::htmlToWindows1252(text);
    // write may only fill the file's buffer, so a disk error can show first at flush; all three
    // steps have to succeed.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
        reportError(QStringLiteral("SalvaPaginaConNome"), out.errorString());
}

// Switches the commands and the page combo together; the view stays enabled, so the page shown can
// still be scrolled.
void Quorvel_ML::enableCommands(bool on) {
    const QList<QWidget *> commands{lblStampa, lblAnteprima, lblSalvaConNome, cmbPagine};
    for (QWidget *w : commands)
        w->setEnabled(on);
}

void Quorvel_ML::DisabilitaComandi() {
    enableCommands(false);
}

// AggiungiUnita refreshes the counts at intervals, so the last units may not be in them yet; they
// are brought up to date here.
void Quorvel_ML::AbilitaComandi() {
    showCounts();
    enableCommands(true);
}

void Quorvel_ML::CambiaLingua(const QString &percorsoFileLingua) {
    // The namespace is needed: the member of the same name hides the free function, and an
    // unqualified call would call this method again without end. The new language must be loaded
    // before the texts below are read.
    quorvel::CambiaLingua(percorsoFileLingua);
    lblStampa->setText(LeggiStringaLingua(QStringLiteral("H04")));
    lblSalvaConNome->setText(LeggiStringaLingua(QStringLiteral("H05")));
    Label1->setText(LeggiStringaLingua(QStringLiteral("H06")));
    lblAnteprima->setText(LeggiStringaLingua(QStringLiteral("H07")));
    showCounts();
}

} // namespace vlt::quorvel
