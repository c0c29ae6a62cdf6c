#include "core/register/LogRows.h"

#include "core/startup/ErrorReport.h"
#include "core/signin/LogOperazioni.h"

void RigheLogInSospeso::Memorizza(vlt::db::Connection &conn) const {
    for (const RigaLog &r : righe)
        MemorizzaOperazione(conn, r.Testo, r.IDProtocollo, r.IDPratica);
    if (ScollegaIDProtocollo == 0)
        return;
    if (!conn.exec(QStringLiteral("UPDATE LogOperazioni SET IDProtocollo = NULL WHERE IDProtocollo = ?"),
                   {ScollegaIDProtocollo}))
        MostraErrore(routine + QLatin1Char(' '), conn.lastNativeError(), conn.lastError());
}
