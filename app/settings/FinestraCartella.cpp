/*
 * Builds the folder window that a derived class completes with its own cmdOK_Click. The
 * constructor lays out the notice, prompt, path box and buttons; the derived constructor then
 * calls Form_Load with the current value. Browsing changes only the path box, so nothing is stored
 * before OK. Esc and the close button arrive at reject(), which leads to the same code as the
 * Cancel button: it either just closes the window or asks and ends the program.
 */
#include "app/settings/FinestraCartella.h"

#include "app/common/AspettoFinestre.h"
#include "app/common/NomiPulsanti.h"
#include "app/settings/ControlliCartelle.h"
#include "core/files/RecordFolders.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vlt;

FinestraCartella::FinestraCartella(const QString &promptText, const QString &browsePrompt, QWidget *parent)
    : QDialog(parent), m_browsePrompt(browsePrompt) {
    // Not "stay on top": the boxes this window opens must come in front of it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(LeggiStringaLingua("IM01") + QStringLiteral(" - ") + kTitoloProgramma);

    Picture1 = new QFrame(this);
    Picture1->setFrameShape(QFrame::StyledPanel);
    Picture1->setAutoFillBackground(true); // keeps the system window colour
    lblInfo = new QLabel(Picture1);
    lblInfo->setWordWrap(true);
    lblInfo->setMinimumWidth(440);
    auto *infoLayout = new QVBoxLayout(Picture1);
    infoLayout->addWidget(lblInfo);

    lblSelezionaUtente = new QLabel(promptText, this);
    m_casella = new QLineEdit(this);
    lblSelezionaUtente->setBuddy(m_casella);
    cmdSfogliaDocumenti = new QToolButton(this);
    cmdSfogliaDocumenti->setText(QStringLiteral("..."));
    cmdSfogliaDocumenti->setToolTip(LeggiStringaLingua("FB05"));
    cmdSfogliaDocumenti->setAccessibleName(cmdSfogliaDocumenti->toolTip()); // "..." is no word read aloud
    cmdOK = new QPushButton(LeggiStringaLingua("FL03"), this);
    cmdOK->setDefault(true);
    cmdAnnulla = new QPushButton(LeggiStringaLingua("0472"), this);

    auto *row = new QHBoxLayout;
    row->addWidget(m_casella, 1);
    row->addWidget(cmdSfogliaDocumenti);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdAnnulla);
    // Derived windows insert their own parts into this column. The database window casts it to
    // QVBoxLayout, and its panel relies on the buttons being the last row, so keep both the type
    // and the order.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Picture1);
    layout->addWidget(lblSelezionaUtente);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // The window follows its layout's size hint: it cannot be resized by hand, but grows when
    // lblInfo gets its text or a derived window adds rows.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdSfogliaDocumenti, &QToolButton::clicked, this, &FinestraCartella::cmdSfogliaDocumenti_Click);
    // cmdOK_Click is still pure virtual here. Connecting it is fine because the call is resolved
    // at the click, when the derived object is complete.
    connect(cmdOK, &QPushButton::clicked, this, &FinestraCartella::cmdOK_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &FinestraCartella::cmdAnnulla_Click);
    NominaPulsantiDaSuggerimento(this);
}

// Left to the derived constructor to call, since the database window first has to add its panel to
// the layout.
void FinestraCartella::Form_Load(const QString &value) {
    m_casella->setText(value);
    ApplicaColoreSfondo(this);
    CentraSulloSchermo(this);
}

void FinestraCartella::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    raise();
    activateWindow();
}

void FinestraCartella::cmdSfogliaDocumenti_Click() {
    dialogs::ParentWindowScope boxes(this);
    QString folder = SfogliaCartella(proprietarioSfoglia(), m_browsePrompt);
    if (folder.isEmpty())
        return;
    // Only a folder that passes the write test reaches the box; after a refusal the earlier text
    // stays.
    if (VerificaScritturaCartella(folder)) {
        m_casella->setText(folder);
        return;
    }
    dialogs::MsgBox(TestoCartellaNonScrivibile(folder), dialogs::Critical, LeggiStringaLingua("0014"));
}

void FinestraCartella::cmdAnnulla_Click() {
    if (m_annullaChiude) {
        QDialog::reject();
        return;
    }
    dialogs::ParentWindowScope boxes(this);
    if (dialogs::MsgBox(LeggiStringaLingua("0392"), dialogs::YesNo | dialogs::Question, kTitoloProgramma) !=
        dialogs::Yes)
        return;
    // Ends at once: no shutdown sequence, nothing stored.
    ChiudiConnessione();
    TerminaProgramma(0);
    // Calls the base version on purpose: this class's reject() leads back to this method and,
    // unless ProgrammaTerminato() already holds, would ask the question again.
    QDialog::reject();
}

void FinestraCartella::reject() {
    // Closed by the shutdown itself: nothing left to ask.
    if (ProgrammaTerminato() || m_annullaChiude) {
        QDialog::reject();
        return;
    }
    // Answering anything but Yes returns without closing, so the window stays open after Esc too.
    cmdAnnulla_Click();
}
