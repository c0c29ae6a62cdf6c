/*
 * Shows a modal chooser with four rows, each a caption with a preview button and a print button,
 * all built from one table. A click ends in scegli, which hides the dialog and emits StampaScelta
 * with the kind of print and the mode. The owner sets the case number before showing it, since the
 * two prints of a single case are refused without one.
 */
#include "app/cases/frmOpzioniStampaPratica.h"

#include "app/print/RigaSceltaStampa.h"
#include "app/print/StampantePredefinita.h"
#include "core/text/Language.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

frmOpzioniStampaPratica::frmOpzioniStampaPratica(vlt::print::StampantePredefinita *printer, QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmOpzioniStampaPratica"));
    setModal(true);
    struct Riga {
        const char *etichetta, *chiaveEtichetta, *anteprima, *chiaveAnteprima, *stampa, *chiaveStampa;
        Stampa tipo;
    };
    // The order here is the order of the rows on screen. The names are object names, the ones
    // pulsante searches by.
    const Riga righe[] = {
        {"lblAnteprimaEtichetta", "SP19", "pctAnteprimaEtichetta", "SP13", "pctStampaEtichetta", "SP12",
         Stampa::Etichetta},
        {"Label5", "OP10", "pctAnteprimaListaPratiche", "OP04", "pctStampaListaPratiche", "OP05",
         Stampa::Lista},
        {"Label1", "OP09", "pctAnteprimaListaPraticheConStorico", "OP03", "pctStampaListaPraticheConStorico",
         "OP07", Stampa::ListaConStorico},
        {"Label2", "OP08", "pctAnteprimaDettagliPratica", "OP02", "pctStampaDettagliPratica", "OP06",
         Stampa::Dettaglio},
    };
    auto *g = new QGridLayout(this);
    g->setHorizontalSpacing(12);
    g->setVerticalSpacing(18);
    int n = 0;
    for (const Riga &r : righe) {
        const RigaSceltaStampa riga = CreaRigaSceltaStampa(this, r.etichetta, r.chiaveEtichetta, r.anteprima,
                                                           r.chiaveAnteprima, r.stampa, r.chiaveStampa);
        QLabel *l = riga.etichetta;
        QToolButton *a = riga.anteprima, *s = riga.stampa;
        g->addWidget(l, n, 0);
        g->addWidget(a, n, 1);
        g->addWidget(s, n, 2);
        ++n;
        // Copied out of the row because righe is a local array, gone by the time a button is
        // clicked.
        const Stampa tipo = r.tipo;
        connect(a, &QToolButton::clicked, this, [this, tipo] { scegli(tipo, true); });
        connect(s, &QToolButton::clicked, this, [this, tipo] { scegli(tipo, false); });
    }
    setWindowTitle(LeggiStringaLingua("OP01"));
    if (printer)
        printer->RipristinaESalva();
}

// Gives null when no button has that name.
QToolButton *frmOpzioniStampaPratica::pulsante(const QString &nome) const {
    return findChild<QToolButton *>(nome);
}

void frmOpzioniStampaPratica::scegli(Stampa s, bool anteprima) {
    // Hidden before the signal goes out, so the print it starts does not run under a modal
    // chooser.
    hide();
    const bool caso = s == Stampa::Etichetta || s == Stampa::Dettaglio;
    // A number of blanks counts as none: label and detail are then dropped without a message,
    // while the two lists go ahead.
    if (!caso || !m_numero.trimmed().isEmpty())
        emit StampaScelta(s, anteprima);
    // The label closes the chooser; the others keep it loaded.
    if (s == Stampa::Etichetta)
        done(QDialog::Accepted);
}
