#pragma once
// The case prints composed into the report window: the detail sheet and the
// label of one case, and the case list over the list's statement. Each
// checks what may fail before the report window is touched and says so
// itself; true when the report was composed.

#include "core/cases/StampePratica.h"
#include "platform/db/Connection.h"

class QWidget;

namespace vlt::print {
class frmStampaReport;
}

struct RichiestaStampaPratica {
    int IDPratica = 0;
    int IDUtente = 0; // the reader: the detail lists only the entries he may see
    bool anteprima = true;
    QWidget *finestra = nullptr; // disabled while the report is made
    ContestoStampaPratica contesto;
    QString cartellaProgramma; // where the templates are
    // The label's margins in millimetres.
    int margineAlto = 0, margineSinistro = 0;
};

bool StampaDettaglioPratica(vlt::db::Connection &c, vlt::print::frmStampaReport &report,
                            const RichiestaStampaPratica &r);
bool StampaEtichettaPratica(vlt::db::Connection &c, vlt::print::frmStampaReport &report,
                            const RichiestaStampaPratica &r);

struct RichiestaListaPratiche {
    vlt::db::SqlCondition query; // the case list's statement
    bool conStorico = false, anteprima = true, numeroSecondario = false, crescente = false;
    QString nomeUfficio;
    QWidget *finestra = nullptr;
};
bool StampaListaPratiche(vlt::db::Connection &c, vlt::print::frmStampaReport &report,
                         const RichiestaListaPratiche &r);
