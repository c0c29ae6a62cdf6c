/*
 * Shows a text in a large box with buttons that change its font size. The constructor builds the
 * widgets and ends in Form_Load, which picks title and text by the opener's name, applies the
 * stored font size and places the window. The two size buttons go through CambiaDimensione, which
 * changes the font and stores the new size at once, so the next window opened starts from it,
 * whichever opener it has.
 */
#include "app/common/frmDettagliTrattativa.h"

#include "app/common/AspettoFinestre.h"
#include "core/shell/GeometriaFinestra.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
const QString kSettings = QStringLiteral("Settings");
const QString kFontSize = QStringLiteral("FontSizeDettaglio");
// Point size used until a valid stored one replaces it in Form_Load.
constexpr double kDimensionePredefinita = 11.25;
} // namespace

// For the name "Rossi" and the single line "Via Roma 1" the result is "ROSSI", CR LF, "Via Roma
// 1", CR LF. With no lines only the name and its line end remain.
QString TestoSchedaCliente(const QString &nomeCliente, const QStringList &righe) {
    const QString crlf = QStringLiteral("\r\n");
    QString t = nomeCliente.toUpper() + crlf;
    for (const QString &r : righe)
        t += r + crlf;
    return t;
}

double DimensioneCarattereDettaglio() {
    // Written as a plain number; older values may carry a decimal comma.
    QString v = GetSettingReg(kTitoloProgramma, kSettings, kFontSize).trimmed();
    // "11,25" is read as 11.25. An empty, non-numeric, zero or negative value ends as 0, which
    // Form_Load takes as nothing stored.
    v.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && d > 0 ? d : 0;
}

frmDettagliTrattativa::frmDettagliTrattativa(const QString &nomeFormChiamante, const Contenuto &contenuto,
                                             QWidget *parent)
    : QDialog(parent), NomeFormChiamante(nomeFormChiamante) {
    txtDettagliTrattativa = new QPlainTextEdit(this);
    txtDettagliTrattativa->setTabChangesFocus(true); // Tab reaches the window's buttons
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(kDimensionePredefinita);
    txtDettagliTrattativa->setFont(f);
    txtDettagliTrattativa->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fraFontSize = new QWidget(this);
    cmdMeno = new QPushButton(QStringLiteral("-"), fraFontSize);
    cmdPiu = new QPushButton(QStringLiteral("+"), fraFontSize);
    // The signs are heard as what they do to the text.
    cmdMeno->setToolTip(LeggiStringaLingua("AC02"));
    cmdMeno->setAccessibleName(cmdMeno->toolTip());
    cmdPiu->setToolTip(LeggiStringaLingua("AC03"));
    cmdPiu->setAccessibleName(cmdPiu->toolTip());
    auto *scala = new QHBoxLayout(fraFontSize);
    scala->setContentsMargins(0, 0, 0, 0);
    for (double pt : {6.0, 8.25, 9.75}) {
        auto *a = new QLabel(QStringLiteral("A"), fraFontSize);
        QFont fa(QStringLiteral("Arial"));
        fa.setPointSizeF(pt);
        a->setFont(fa);
        scala->addWidget(a, 0, Qt::AlignBottom);
    }
    scala->addWidget(cmdMeno);
    scala->addWidget(cmdPiu);
    for (QPushButton *b : {cmdMeno, cmdPiu}) {
        // One and a half times the button's natural height: a height of 24 gives a width of 36.
        b->setFixedWidth(b->sizeHint().height() * 3 / 2);
        // Buttons in a dialog are auto-default, and a focused one would take the Enter key over
        // from cmdChiudi.
        b->setAutoDefault(false);
    }
    cmdChiudi = new QPushButton(this);
    cmdChiudi->setDefault(true);
    auto *sotto = new QHBoxLayout;
    sotto->addWidget(fraFontSize);
    sotto->addStretch(1);
    sotto->addWidget(cmdChiudi);
    auto *l = new QVBoxLayout(this);
    l->addWidget(txtDettagliTrattativa, 1);
    l->addLayout(sotto);
    // Never smaller than 7000 x 9000 twips.
    setMinimumSize(7000 / kTwipsPerPixel, 9000 / kTwipsPerPixel);
    connect(cmdPiu, &QPushButton::clicked, this, &frmDettagliTrattativa::cmdPiu_Click);
    connect(cmdMeno, &QPushButton::clicked, this, &frmDettagliTrattativa::cmdMeno_Click);
    connect(cmdChiudi, &QPushButton::clicked, this, &frmDettagliTrattativa::cmdChiudi_Click);
    // Has to come last: it fills the widgets created above and sizes the window from the minimum
    // set above.
    Form_Load(contenuto);
}

void frmDettagliTrattativa::Form_Load(const Contenuto &c) {
    const QString prefisso = kTitoloProgramma + QStringLiteral(" - ");
    // An opener not named below keeps this title, without the program's prefix, and an empty box.
    QString titolo = QStringLiteral("Dettagli trattativa"), testo;
    if (NomeFormChiamante == QLatin1String("frmProtocollo") ||
        NomeFormChiamante == QLatin1String("frmAnagrafica")) {
        titolo = prefisso + LeggiStringaLingua("0283");
        testo = c.testo;
    } else if (NomeFormChiamante == QLatin1String("frmPratiche")) {
        titolo = prefisso + LeggiStringaLingua("FR05");
        testo = c.testo;
        // The history is changed only through its case's new notes.
        txtDettagliTrattativa->setReadOnly(true);
    } else if (NomeFormChiamante == QLatin1String("frmPraticheSchedaCliente")) {
        // For the card the text is composed from the name and the lines; c.testo is not used.
        titolo = prefisso + c.nomeCliente;
        testo = TestoSchedaCliente(c.nomeCliente, c.righeScheda);
    }
    setWindowTitle(titolo);
    txtDettagliTrattativa->setAccessibleName(titolo); // the text has no label but the title
    cmdChiudi->setText(LeggiStringaLingua("1833"));
    txtDettagliTrattativa->setPlainText(testo);
    // With no usable stored size the font set in the constructor stays.
    if (const double d = DimensioneCarattereDettaglio(); d > 0) {
        QFont f = txtDettagliTrattativa->font();
        f.setPointSizeF(d);
        txtDettagliTrattativa->setFont(f);
    }
    ApplicaColoreSfondo(this);
    resize(minimumSize());
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        // Centred across the screen, but with only a third of the free height above: in an area
        // 1080 high, a window of 600 leaves 160 above and 320 below.
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 3);
    }
}

void frmDettagliTrattativa::CambiaDimensione(double delta) {
    QFont f = txtDettagliTrattativa->font();
    // A size the font cannot take is left alone.
    const double nuova = f.pointSizeF() + delta;
    // From 11.25 the steps down end at 1.25; one more would give 0.25, so the click changes
    // nothing and stores nothing.
    if (nuova < 1)
        return;
    f.setPointSizeF(nuova);
    txtDettagliTrattativa->setFont(f);
    // The size is read back from the box after the change. QString::number writes a decimal point
    // whatever the locale, which DimensioneCarattereDettaglio can read.
    SaveSettingReg(kTitoloProgramma, kSettings, kFontSize,
                   QString::number(txtDettagliTrattativa->font().pointSizeF()));
}

void frmDettagliTrattativa::cmdPiu_Click() {
    CambiaDimensione(1);
}
void frmDettagliTrattativa::cmdMeno_Click() {
    CambiaDimensione(-1);
}
void frmDettagliTrattativa::cmdChiudi_Click() {
    accept();
}
