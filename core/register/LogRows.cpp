/*
 * Writes the queued log rows, then clears the entry link that the log keeps for a deleted entry.
 * Memorizza reports each failure itself, while Scrivi stops at the first one and leaves the reason
 * to the caller.
 */
#include "core/register/LogRows.h"

#include "core/database/LetturaValore.h"
#include "core/signin/LogOperazioni.h"
#include "core/startup/ErrorReport.h"

void RigheLogInSospeso::Memorizza(vlt::db::Connection &c) const {
    if (isEmpty())
        return;
    GuastoDB g;
    if (!ConnessioneAperta(c, &g)) {
        MostraErrore(routine + QLatin1Char(' '), g.numero, g.descrizione);
        return;
    }
    for (const RigaLog &r : righe)
        MemorizzaOperazione(c, r.Testo, r.IDProtocollo, r.IDPratica);
    // The UPDATE matches on the identifier alone, not on a row's age, so it must stay behind the
    // loop.
    if (ScollegaIDProtocollo == 0)
        return;
    if (!c.exec(QStringLiteral("UPDATE LogOperazioni SET IDProtocollo = NULL WHERE IDProtocollo = ?"),
                {ScollegaIDProtocollo}))
        MostraErrore(routine + QLatin1Char(' '), c.lastNativeError(), c.lastError());
}

bool RigheLogInSospeso::Scrivi(vlt::db::Connection &c, QString *errore) const {
    for (const RigaLog &r : righe)
        if (!ScriviOperazione(c, r.Testo, r.IDProtocollo, r.IDPratica, errore))
            return false;
    if (ScollegaIDProtocollo == 0 ||
        c.exec(QStringLiteral("UPDATE LogOperazioni SET IDProtocollo = NULL WHERE IDProtocollo = ?"),
               {ScollegaIDProtocollo}))
        return true;
    *errore = c.lastError();
    return false;
}
