/*
 * Runs one report from printer choice to output in the shared report window. The request supplies
 * callbacks: units are pulled one at a time and handed to the control until there are no more or
 * the control refuses one. The in-progress flag of the window brackets the composition, and the
 * calling window is disabled until the report is shown, printed or cancelled.
 */
#include "app/print/SequenzaReport.h"

#include "app/print/frmStampaReport.h"
#include "controls/html-report/Quorvel_ML.h"
#include "core/text/Language.h"

#include <QPointer>
#include <QWidget>

namespace vlt::print {

EsitoReport EseguiReport(frmStampaReport &finestra, const RichiestaReport &r) {
    StampantePredefinita &printers = finestra.Stampanti();
    if (!r.stampanteEtichette.isEmpty())
        printers.ImpostaStampantePredefinita(r.stampanteEtichette);
    // The orientation is stored under the current printer's name, so the switch above must come
    // first.
    if (r.orientamento != 0)
        printers.ImpostaOrientamentoStampante(printers.LeggiStampanteCorrente(), r.orientamento);

    // The guarded pointer turns null if the calling window is destroyed during the work, hence the
    // test before each use.
    QPointer<QWidget> chiamante = r.finestraChiamante;
    if (chiamante)
        chiamante->setEnabled(false);
    quorvel::Quorvel_ML &q = *finestra.Quorvel1;
    q.CambiaLingua(r.cartellaLingue.isEmpty() ? CartellaProgramma() : r.cartellaLingue);
    if (!r.nascondiSubito) {
        // Reused by the next report: it comes in front again.
        finestra.MostraDavanti();
    }
    // While this is set closeEvent refuses to close, so the window and its control outlast the
    // loop below.
    finestra.setStampaInCorso(true);
    finestra.setWindowTitle(LeggiStringaLingua(r.chiaveTitolo));
    q.ResettaValori();
    q.setUnitaDiTitolo(r.unitaDiTitolo);
    q.DisabilitaComandi();
    if (r.impostaPagina)
        r.impostaPagina(q);

    finestra.ApriAvanzamento(r.totaleUnita);
    QString unita;
    bool annullato = false;
    while (r.prossimaUnita && r.prossimaUnita(&unita)) {
        if (!q.AggiungiUnita(unita, r.chiaveAltezzaUnita ? r.chiaveAltezzaUnita() : QString())) {
            annullato = true;
            break;
        }
    }
    finestra.ChiudiAvanzamento();

    if (annullato) {
        // Nothing half-made is shown or printed.
        q.ResettaValori();
        q.AbilitaComandi();
        // Must be cleared before close(), which would otherwise be ignored.
        finestra.setStampaInCorso(false);
        if (chiamante)
            chiamante->setEnabled(true);
        // Closing also puts back the saved printer, and deletes a window made by Istanza: finestra
        // must not be used after this.
        finestra.close();
        return EsitoReport::Annullato;
    }

    q.VisualizzaContenuto();
    q.AbilitaComandi();
    finestra.setStampaInCorso(false);

    EsitoReport esito = EsitoReport::Mostrato;
    switch (r.uscita) {
    case RichiestaReport::Uscita::StampaDiretta:
        // Hiding does not pass through closeEvent, so the window stays alive for the next report.
        finestra.hide();
        q.StampaSuPredefinita();
        esito = EsitoReport::Stampato;
        break;
    case RichiestaReport::Uscita::DialogoStampa:
        q.Stampa();
        // Printed at once: the window shows nothing to keep open, cancelled
        // or not.
        finestra.hide();
        esito = EsitoReport::Stampato;
        break;
    case RichiestaReport::Uscita::Anteprima:
        break;
    }
    if (chiamante)
        chiamante->setEnabled(true);
    return esito;
}

} // namespace vlt::print
