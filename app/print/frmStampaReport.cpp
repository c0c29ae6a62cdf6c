#include "app/print/frmStampaReport.h"

#include "controls/html-report/Quorvel_ML.h"
#include "core/text/Language.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace vlt::print {

namespace {

// A window with no dialog or main-window class of Qt is heard as a bare
// filler inside the desktop, not as a window of the program.
QAccessibleInterface *FabbricaFinestra(const QString &, QObject *o) {
    if (auto *w = qobject_cast<frmStampaReport *>(o))
        return new QAccessibleWidget(w, QAccessible::Window);
    return nullptr;
}

} // namespace

frmStampaReport::frmStampaReport(StampantePredefinita &printers, QWidget *parent)
    : QWidget(parent, Qt::Window), m_printers(printers) {
    static const bool fabbrica = (QAccessible::installFactory(FabbricaFinestra), true);
    Q_UNUSED(fabbrica);
    setObjectName(QStringLiteral("frmStampaReport"));
    Quorvel1 = new quorvel::Quorvel_ML(this);
    Quorvel1->setObjectName(QStringLiteral("Quorvel1"));
    Quorvel1->setPreparaStampante([this](QPrinter &p) { m_printers.PreparaStampante(p); });
    cmdEsci = new QPushButton(this);
    cmdEsci->setObjectName(QStringLiteral("cmdEsci"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdEsci);
    auto *root = new QVBoxLayout(this);
    root->addWidget(Quorvel1, 1);
    root->addLayout(buttons);
    // No shorter than the report's commands, view and counters need.
    setMinimumSize(820, 520);
    resize(820, 567);

    setWindowTitle(LeggiStringaLingua(QStringLiteral("SR01")));
    cmdEsci->setText(LeggiStringaLingua(QStringLiteral("1833")));
    connect(cmdEsci, &QPushButton::clicked, this, &frmStampaReport::cmdEsci_Click);
    // Escape leaves as the exit button does, like every other window.
    auto *esci = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esci, &QShortcut::activated, this, &frmStampaReport::cmdEsci_Click);
}

frmStampaReport::~frmStampaReport() = default;

frmStampaReport &frmStampaReport::Istanza(StampantePredefinita &printers) {
    static QPointer<frmStampaReport> window;
    if (!window) {
        window = new frmStampaReport(printers);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    return *window;
}

void frmStampaReport::MostraDavanti() {
    show();
    raise();
    activateWindow();
    // Each report is read from its start, wherever the focus was left.
    Quorvel1->Vista()->setFocus(Qt::ActiveWindowFocusReason);
}

void frmStampaReport::cmdEsci_Click() {
    close();
}

void frmStampaReport::changeEvent(QEvent *event) {
    // The report shown has no caption but the title, which each report sets.
    if (event->type() == QEvent::WindowTitleChange)
        Quorvel1->Vista()->setAccessibleName(windowTitle());
    QWidget::changeEvent(event);
}

void frmStampaReport::closeEvent(QCloseEvent *event) {
    if (m_stampaInCorso) {
        event->ignore();
        return;
    }
    event->accept();
    m_printers.ImpostaStampantePredefinita(m_printers.StampantePredefinitaSalvata());
}

void frmStampaReport::ApriAvanzamento(int total) {
    ChiudiAvanzamento();
    auto *progress = new QProgressDialog(LeggiStringaLingua(QStringLiteral("SR02")),
                                         LeggiStringaLingua(QStringLiteral("SR03")), 0, total, this);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(1000);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    connect(Quorvel1, &quorvel::Quorvel_ML::Avanzamento, progress, [progress](int units) {
        if (progress->maximum() > 0)
            progress->setValue(qMin(units, progress->maximum()));
        else
            progress->setValue(0);
    });
    connect(progress, &QProgressDialog::canceled, Quorvel1, &quorvel::Quorvel_ML::AnnullaComposizione);
    m_progress = progress;
}

void frmStampaReport::ChiudiAvanzamento() {
    if (m_progress) {
        // Gone at once: a print dialog opened next runs its own event loop,
        // where the box would otherwise show itself once its delay is over
        // and go on saying a report is being composed.
        m_progress->disconnect();
        m_progress->reset();
        m_progress->hide();
        m_progress->deleteLater();
    }
    m_progress.clear();
}

} // namespace vlt::print
