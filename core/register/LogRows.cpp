#include "core/register/LogRows.h"

#include "core/startup/ErrorReport.h"
#include "core/signin/LogOperazioni.h"
#include "core/startup/RunState.h"

void RigheLogInSospeso::Memorizza() const {
    for (const RigaLog &r : righe)
        MemorizzaOperazione(r.Testo, r.IDProtocollo, r.IDPratica);
    if (ScollegaIDProtocollo == 0)
        return;
    if (!DB().exec(QStringLiteral("UPDATE LogOperazioni SET IDProtocollo = NULL WHERE IDProtocollo = ?"),
                   {ScollegaIDProtocollo}))
        MostraErrore(routine + QLatin1Char(' '), DB().lastNativeError(), DB().lastError());
}
