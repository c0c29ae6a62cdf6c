/*
 * Lays out a chooser from a table of eight rows, each a caption with a preview and a print button,
 * and turns a click into one signal. The constructor tags a row's three widgets with their kind of
 * print, and AbilitaStampa later finds them by that tag. Clicks go through scegli, which hides the
 * window, checks that a number is set where one is needed, and emits StampaScelta. The number must
 * therefore be set before a receipt or label is chosen.
 */
#include "app/register/frmOpzioniStampaProtocollo.h"

#include "app/print/RigaSceltaStampa.h"
#include "app/print/StampantePredefinita.h"
#include "core/text/Language.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

namespace {} // namespace

frmOpzioniStampaProtocollo::frmOpzioniStampaProtocollo(vlt::print::StampantePredefinita *printer,
                                                       QWidget *parent)
    : QDialog(parent), m_printer(printer) {
    setObjectName(QStringLiteral("frmOpzioniStampaProtocollo"));
    setModal(true);
    struct Riga {
        const char *etichetta, *chiaveEtichetta, *anteprima, *chiaveAnteprima, *stampa, *chiaveStampa;
        Stampa tipo;
        bool note;
        int colonna, riga;
    };
    // Each name is followed by the language key of its text. The kind and the notes flag go out
    // with the signal, and the last two numbers are the block and the line in the grid.
    const Riga righe[] = {
        {"lblAnteprimaEtichetta", "SP19", "pctAnteprimaEtichetta", "SP13", "pctStampaEtichetta", "SP12",
         Stampa::Etichetta, false, 0, 0},
        {"lblAnteprimaRicevuta", "SP18", "pctAnteprimaRicevuta", "SP11", "pctStampaRicevuta", "SP10",
         Stampa::Ricevuta, false, 0, 1},
        {"lblAnteprimaProtocolliNoNote", "SP16", "pctAnteprimaProtocolliNoNote", "SP09",
         "pctStampaProtocolliNoNote", "SP06", Stampa::Protocolli, false, 0, 2},
        {"lblAnteprimaProtocolliNote", "SP17", "pctAnteprimaProtocolliNote", "SP08",
         "pctStampaProtocolliNote", "SP07", Stampa::Protocolli, true, 0, 3},
        {"lblAnteprimaNotifiche", "SP20", "pctAnteprimaNotifiche", "SR01", "pctStampaNotifiche", "SA01",
         Stampa::Notifiche, false, 1, 0},
        {"lblAnteprimaNotificheNote", "SP21", "pctAnteprimaNotificheConNote", "SR01",
         "pctStampaNotificheConNote", "SA01", Stampa::Notifiche, true, 1, 1},
        {"lblAnteprimaDistintaNoNote", "SP15", "pctAnteprimaDistintaNoNote", "SP02",
         "pctStampaDistintaNoNote", "SP05", Stampa::Distinta, false, 1, 2},
        {"lblAnteprimaDistintaNote", "SP14", "pctAnteprimaDistintaNote", "SP03", "pctStampaDistintaNote",
         "SP04", Stampa::Distinta, true, 1, 3},
    };
    auto *g = new QGridLayout(this);
    g->setHorizontalSpacing(12);
    g->setVerticalSpacing(18);
    for (const Riga &r : righe) {
        const RigaSceltaStampa riga = CreaRigaSceltaStampa(this, r.etichetta, r.chiaveEtichetta, r.anteprima,
                                                           r.chiaveAnteprima, r.stampa, r.chiaveStampa);
        QLabel *l = riga.etichetta;
        QToolButton *a = riga.anteprima, *s = riga.stampa;
        // The notifications' previews keep the report window's title as their
        // tip, but are heard as what they do.
        if (qstrcmp(r.chiaveAnteprima, "SR01") == 0)
            a->setAccessibleName(
                a->accessibleName().replace(LeggiStringaLingua("SR01"), LeggiStringaLingua("H07")));
        // Rows with and without notes carry the same tag, so one AbilitaStampa call switches both.
        for (QWidget *w : {static_cast<QWidget *>(l), static_cast<QWidget *>(a), static_cast<QWidget *>(s)})
            w->setProperty("stampa", int(r.tipo));
        // Each block takes three grid columns and leaves a fourth as a gap: block 0 fills columns
        // 0 to 2, block 1 fills 4 to 6.
        const int c = r.colonna * 4;
        g->addWidget(l, r.riga, c);
        g->addWidget(a, r.riga, c + 1);
        g->addWidget(s, r.riga, c + 2);
        const Stampa tipo = r.tipo;
        const bool note = r.note;
        connect(a, &QToolButton::clicked, this, [this, tipo, note] { scegli(tipo, note, true); });
        connect(s, &QToolButton::clicked, this, [this, tipo, note] { scegli(tipo, note, false); });
        if (tipo == Stampa::Ricevuta) {
            // Only the receipt's caption answers a click, as its preview.
            l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
            // Both forms of the caption are kept because AbilitaStampa swaps them. The link form
            // is escaped, so an "&" or "<" in the translated text is shown and not read as markup.
            l->setProperty("testo", LeggiStringaLingua(r.chiaveEtichetta));
            l->setProperty("link", QStringLiteral("<a href=\"#\">%1</a>")
                                       .arg(LeggiStringaLingua(r.chiaveEtichetta).toHtmlEscaped()));
            l->setText(l->property("link").toString());
            connect(l, &QLabel::linkActivated, this, [this] { scegli(Stampa::Ricevuta, false, true); });
        }
    }
    g->setColumnMinimumWidth(3, 30);
    Form_Load();
}

// Runs once, from the constructor: showing a hidden chooser again does not restore the printer
// again.
void frmOpzioniStampaProtocollo::Form_Load() {
    setWindowTitle(LeggiStringaLingua("SP01"));
    if (m_printer)
        m_printer->RipristinaESalva();
}

void frmOpzioniStampaProtocollo::AbilitaStampa(Stampa stampa, bool abilitata) {
    // The isValid test matters: a widget without the tag would read as 0, which is the value of
    // Stampa::Protocolli, and would be switched along with the register list.
    for (QWidget *w : findChildren<QWidget *>())
        if (w->property("stampa").isValid() && w->property("stampa").toInt() == int(stampa)) {
            w->setEnabled(abilitata);
            // A disabled receipt caption is no link.
            if (auto *l = qobject_cast<QLabel *>(w); l && l->property("link").isValid())
                l->setText(abilitata ? l->property("link").toString() : l->property("testo").toString());
        }
}

// Looks the button up by object name; the result is null when no tool button has that name.
QToolButton *frmOpzioniStampaProtocollo::pulsante(const QString &nome) const {
    return findChild<QToolButton *>(nome);
}

// With a blank number, a receipt or label emits nothing but still closes the chooser. The three
// lists are emitted whatever the number, and the window is only hidden.
void frmOpzioniStampaProtocollo::scegli(Stampa s, bool note, bool anteprima) {
    hide();
    const bool scheda = s == Stampa::Ricevuta || s == Stampa::Etichetta;
    if (!scheda || !m_numero.trimmed().isEmpty())
        emit StampaScelta(s, note, anteprima);
    // The receipt and the label close the chooser; the lists keep it loaded.
    if (scheda)
        done(QDialog::Accepted);
}
