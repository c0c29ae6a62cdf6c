#pragma once
// The contact's small prints from the contacts window: the card, one address
// label or envelope of the contact shown, and runs of labels or envelopes
// over the rows the contacts list shows. Each goes to the program's printer
// of the moment, in one print job.

#include "app/print/ModuloStampa.h"

class frmAnagrafica;

// The fields of the contact shown, as typed on the card (unsaved edits too).
CampiIndirizzo CampiSchedaAnagrafica(const frmAnagrafica &f);

// The card, the label (etichetta) and the envelope (busta) of the contact
// shown; a preview shows the print first, and prints when asked.
vlt::print::EsitoStampa StampaSchedaContatto(frmAnagrafica &f, bool anteprima);
vlt::print::EsitoStampa StampaIndirizzoContatto(frmAnagrafica &f, bool busta, bool anteprima);
// One label or envelope per row of the list: every row of its filter, or the
// page shown when it is paged; in list order.
vlt::print::EsitoStampa StampaIndirizziElenco(frmAnagrafica &f, bool buste);
