#pragma once
// The one order in which every report routine drives the report window and
// its control: printer, language, window, reset, page setup, units, show,
// then preview or print. The routine itself runs its query first and stops
// with its own message when there are no rows.

#include <QString>
#include <functional>

class QWidget;

namespace vlt::quorvel {
class Quorvel_ML;
}

namespace vlt::print {

class frmStampaReport;

struct RichiestaReport {
    enum class Uscita {
        Anteprima,     // the window stays open with the report
        StampaDiretta, // hidden, printed on the program's printer without dialog
        DialogoStampa, // printed through the print dialog (reference-data lists)
    };

    QString chiaveTitolo;   // language key of the window caption
    QString cartellaLingue; // folder of the language files; empty: the program's
    Uscita uscita = Uscita::Anteprima;
    bool nascondiSubito = false;          // a label or receipt printed at once: never shown
    QString stampanteEtichette;           // made the program's printer first (labels)
    int orientamento = 0;                 // 1 portrait, 2 landscape, 0 as it is
    QWidget *finestraChiamante = nullptr; // disabled while the report is made
    int totaleUnita = 0;                  // records, for the progress dialog; 0 unknown
    int unitaDiTitolo = 0;                // the first units are titles, not counted as records
    std::function<void(quorvel::Quorvel_ML &)> impostaPagina; // parts, margins, page height
    // The next unit of the report, in report order; false when there is none.
    std::function<bool(QString *unita)> prossimaUnita;
    // The height key of the unit just given (Quorvel_ML::AggiungiUnita); none: laid out.
    std::function<QString()> chiaveAltezzaUnita;
};

enum class EsitoReport { Mostrato, Stampato, Annullato };

EsitoReport EseguiReport(frmStampaReport &finestra, const RichiestaReport &richiesta);

} // namespace vlt::print
