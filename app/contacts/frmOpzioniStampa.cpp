/*
 * Builds a modal dialog from one table of printouts and turns a click on a row into a call of the
 * callback set for that row. The constructor walks the table and keeps each row's link and buttons
 * in maps keyed by row number, which the other methods look up. The callbacks have to be set
 * before the dialog is shown, because each show enables or disables the rows from them. Links and
 * buttons all lead to Esegui, which chooses the printer, closes the dialog and runs the callback.
 */
#include "app/contacts/frmOpzioniStampa.h"

#include "app/common/NomiPulsanti.h"
#include "app/print/StampantePredefinita.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace {

struct DefinizioneRiga {
    int riga;
    const char *collegamento; // link caption key
    const char *anteprima;    // preview tooltip key, nullptr when none
    const char *stampa;       // print tooltip key
};

// The order here is the order on screen. Each row that abilitaRighe lists needs an entry, since
// its widgets are looked up there without a null check.
const DefinizioneRiga kRighe[] = {{frmOpzioniStampa::Scheda, "SA17", "SA05", "SA11"},
                                  {frmOpzioniStampa::Etichetta, "SA16", "SA02", "SA06"},
                                  {frmOpzioniStampa::Busta, "SA15", "SA03", "SA07"},
                                  {frmOpzioniStampa::ListaEtichette, "SA14", nullptr, "SA08"},
                                  {frmOpzioniStampa::ListaBuste, "SA13", nullptr, "SA09"},
                                  {frmOpzioniStampa::ListaContatti, "SA12", "SA04", "SA10"}};

} // namespace

frmOpzioniStampa::frmOpzioniStampa(vlt::print::StampantePredefinita &stampanti, QWidget *parent)
    : QDialog(parent), m_stampanti(stampanti) {
    setObjectName(QStringLiteral("frmOpzioniStampa"));
    setModal(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    auto *g = new QGridLayout(this);
    int r = 0;
    for (const DefinizioneRiga &d : kRighe) {
        if (r > 0) {
            // Separators take the odd grid rows: the first printout sits in row 0, the next line
            // in row 1, the second printout in row 2, and so on to row 10.
            auto *linea = new QFrame(this);
            linea->setFrameShape(QFrame::HLine);
            g->addWidget(linea, r++, 0, 1, 3);
        }
        auto *link = new QLabel(this);
        link->setCursor(Qt::PointingHandCursor);
        QPalette colori = link->palette();
        // The Disabled colour group is left alone, so a link without a callback still looks greyed
        // out.
        colori.setColor(QPalette::Active, QPalette::WindowText, QColor(0, 78, 152));
        colori.setColor(QPalette::Inactive, QPalette::WindowText, QColor(0, 78, 152));
        link->setPalette(colori);
        link->setTextFormat(Qt::PlainText);
        link->installEventFilter(this);
        m_collegamenti[d.riga] = link;
        g->addWidget(link, r, 0);
        const int riga = d.riga;
        if (d.anteprima) {
            auto *a = new QToolButton(this);
            a->setIcon(QIcon::fromTheme(QStringLiteral("document-print-preview"),
                                        style()->standardIcon(QStyle::SP_FileDialogContentsView)));
            connect(a, &QToolButton::clicked, this, [this, riga] { Esegui(Riga(riga), true); });
            m_anteprima[riga] = a;
            g->addWidget(a, r, 1);
        }
        auto *s = new QToolButton(this);
        s->setIcon(QIcon::fromTheme(QStringLiteral("document-print"),
                                    style()->standardIcon(QStyle::SP_DialogSaveButton)));
        connect(s, &QToolButton::clicked, this, [this, riga] { Esegui(Riga(riga), false); });
        m_stampa[riga] = s;
        g->addWidget(s, r, 2);
        ++r;
    }
    setMinimumWidth(360);
    // Captions and tooltips are set only here, so this has to follow the loop that creates the
    // widgets.
    CambiaLingua();
    NominaPulsantiDaSuggerimento(this);
}

// Returns nullptr for a row without that button, for example pulsante(ListaBuste, true).
QToolButton *frmOpzioniStampa::pulsante(Riga riga, bool anteprima) const {
    return anteprima ? m_anteprima.value(riga) : m_stampa.value(riga);
}

void frmOpzioniStampa::CambiaLingua() {
    setWindowTitle(LeggiStringaLingua(QStringLiteral("SA01")));
    for (const DefinizioneRiga &d : kRighe) {
        m_collegamenti[d.riga]->setText(LeggiStringaLingua(QString::fromLatin1(d.collegamento)));
        if (d.anteprima)
            m_anteprima[d.riga]->setToolTip(LeggiStringaLingua(QString::fromLatin1(d.anteprima)));
        m_stampa[d.riga]->setToolTip(LeggiStringaLingua(QString::fromLatin1(d.stampa)));
    }
}

void frmOpzioniStampa::showEvent(QShowEvent *e) {
    abilitaRighe();
    QDialog::showEvent(e);
}

// A link label prints, as the row's print button does.
bool frmOpzioniStampa::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        // An event filter also sees mouse events for disabled labels, hence the isEnabled check.
        for (auto it = m_collegamenti.cbegin(); it != m_collegamenti.cend(); ++it)
            if (it.value() == watched && it.value()->isEnabled()) {
                Esegui(Riga(it.key()), false);
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

void frmOpzioniStampa::abilitaRighe() {
    const QMap<int, bool> presenti{
        {Scheda, bool(StampaScheda)},         {Etichetta, bool(StampaEtichetta)},
        {Busta, bool(StampaBusta)},           {ListaEtichette, bool(StampaListaEtichette)},
        {ListaBuste, bool(StampaListaBuste)}, {ListaContatti, bool(StampaListaContatti)}};
    for (auto it = presenti.cbegin(); it != presenti.cend(); ++it) {
        m_collegamenti[it.key()]->setEnabled(it.value());
        m_stampa[it.key()]->setEnabled(it.value());
        if (QToolButton *a = m_anteprima.value(it.key()))
            a->setEnabled(it.value());
    }
}

void frmOpzioniStampa::Esegui(Riga riga, bool anteprima) {
    const bool etichette = riga == Etichetta || riga == ListaEtichette;
    if (etichette) {
        // With no label printer named, the current printer stays as it is.
        const QString nome = StampanteEtichette ? StampanteEtichette() : QString();
        if (!nome.isEmpty())
            m_stampanti.ImpostaStampantePredefinita(nome);
    } else {
        // Set before printing too, so that a label printer chosen by an earlier run does not carry
        // over to this row.
        m_stampanti.ImpostaStampantePredefinita(m_stampanti.StampantePredefinitaSalvata());
    }
    if (riga == ListaContatti) {
        hide();
        // Esegui is public and can be called for a disabled row, so the callback is tested again.
        // Here accept() follows the printout, so accepted() is emitted once the callback has
        // returned; the other rows emit it before printing.
        if (StampaListaContatti)
            StampaListaContatti(anteprima);
        accept();
        return;
    }
    accept();
    switch (riga) {
    case Scheda:
        if (StampaScheda)
            StampaScheda(anteprima);
        break;
    case Etichetta:
        if (StampaEtichetta)
            StampaEtichetta(anteprima);
        break;
    case Busta:
        if (StampaBusta)
            StampaBusta(anteprima);
        break;
    // The two label and envelope lists take no flag, so anteprima is ignored for them.
    case ListaEtichette:
        if (StampaListaEtichette)
            StampaListaEtichette();
        break;
    case ListaBuste:
        if (StampaListaBuste)
            StampaListaBuste();
        break;
    default:
        break;
    }
    // Puts the saved printer back if the callback switched to another one.
    if (!etichette)
        m_stampanti.ImpostaStampantePredefinita(m_stampanti.StampantePredefinitaSalvata());
}
