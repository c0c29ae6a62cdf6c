/*
 * Builds a modal warning with an icon, a two-line message, a label that acts as a link and an OK
 * button. The constructor creates the widgets and then has CambiaLingua fill in the translated
 * texts. A click on the link label arrives through the event filter and opens the help page, while
 * OK accepts the dialog.
 */
#include "app/print/frmFontNonIstallato.h"

#include "core/startup/RunState.h"
#include "core/startup/SitoProgramma.h"
#include "core/text/Language.h"
#include "platform/shell/Shell.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

namespace vlt::print {

namespace {

const QColor kBlu(30, 84, 166);

} // namespace

// The scheme goes before sito and a path with its own leading slash after it, so sito must be a
// bare host name with no slash at its end.
QUrl IndirizzoIstruzioniFont(const QString &sito) {
    return QUrl(QStringLiteral("http://") + sito + QStringLiteral("/Utility/Install-New-Font.asp"));
}

frmFontNonIstallato::frmFontNonIstallato(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmFontNonIstallato"));
    setModal(true);
    setAutoFillBackground(true);
    QPalette bianco = palette();
    bianco.setColor(QPalette::Window, Qt::white);
    setPalette(bianco);
    // Set on the dialog before the children exist; the labels inherit the bold face, and the
    // underlined link font below starts from it.
    QFont grassetto = font();
    grassetto.setBold(true);
    setFont(grassetto);

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(44, 44));
    Picture1->setAlignment(Qt::AlignTop);

    // Copied after the white background was set, so the blue labels keep that background as well.
    QPalette blu = palette();
    blu.setColor(QPalette::WindowText, kBlu);
    lblMessaggio = new QLabel(this);
    lblMessaggio->setObjectName(QStringLiteral("lblMessaggio"));
    lblMessaggio->setWordWrap(true);
    // Plain text shows the language strings as they are, with no markup read in them, and still
    // honours the line break CambiaLingua puts in.
    lblMessaggio->setTextFormat(Qt::PlainText);
    lblMessaggio->setPalette(blu);

    lblIstruzioniVista = new QLabel(this);
    lblIstruzioniVista->setObjectName(QStringLiteral("lblIstruzioniVista"));
    lblIstruzioniVista->setTextFormat(Qt::PlainText);
    lblIstruzioniVista->setPalette(blu);
    QFont sottolineato = grassetto;
    sottolineato.setUnderline(true);
    lblIstruzioniVista->setFont(sottolineato);
    lblIstruzioniVista->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal and a plain text carries no link to activate, so the dialog
    // watches the label's mouse events itself.
    lblIstruzioniVista->installEventFilter(this);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSizeF(8.25);
    verdana.setBold(true);
    cmdOK->setFont(verdana);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmFontNonIstallato::cmdOK_Click);

    auto *g = new QGridLayout(this);
    // The icon spans both text rows in column 0; the texts span columns 1 and 2, and column 1
    // takes the spare width.
    g->addWidget(Picture1, 0, 0, 2, 1);
    g->addWidget(lblMessaggio, 0, 1, 1, 2);
    g->addWidget(lblIstruzioniVista, 1, 1, 1, 2);
    g->addWidget(cmdOK, 2, 2, Qt::AlignRight);
    g->setColumnStretch(1, 1);
    // 7155 twips wide at the screen's resolution, as the message needs.
    setMinimumWidth(qRound(7155 * logicalDpiX() / 1440.0));
    // Needs the labels to exist, since it writes to them directly.
    CambiaLingua();
    cmdOK->setFocus();
}

void frmFontNonIstallato::CambiaLingua() {
    setWindowTitle(kTitoloProgramma + QStringLiteral(" - ") + LeggiStringaLingua(QStringLiteral("0014")));
    lblIstruzioniVista->setText(LeggiStringaLingua(QStringLiteral("IF01")));
    lblMessaggio->setText(LeggiStringaLingua(QStringLiteral("1273")) + QLatin1Char('\n') +
                          LeggiStringaLingua(QStringLiteral("1274")));
}

// Opened by the desktop; the notice stays open whatever the outcome.
void frmFontNonIstallato::lblIstruzioni_Click() {
    shell::openUrl(IndirizzoIstruzioniFont(kSitoWebProgramma));
}

void frmFontNonIstallato::cmdOK_Click() {
    accept();
}

bool frmFontNonIstallato::eventFilter(QObject *watched, QEvent *event) {
    // The type is tested before the cast, as only a mouse event may be read as QMouseEvent. A
    // handled release stops here; other events go on to QDialog.
    if (watched == lblIstruzioniVista && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        lblIstruzioni_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vlt::print
