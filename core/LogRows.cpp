/*
 * Writes operations-log rows, either one at a time through ScriviRigaLog or as a held-back batch
 * through Memorizza. A failed statement is shown to the user and not returned, so callers carry on
 * without knowing of it.
 */
#include "core/LogRows.h"

#include "core/ErrorReport.h"
#include "core/RunState.h"

#include <QDateTime>

void RigheLogInSospeso::Memorizza() const {
    for (const RigaLog &r : righe)
        ScriviRigaLog(r.Testo, r.IDProtocollo, r.IDPratica);
    // Zero means there is nothing to unlink. The update follows the inserts, so rows just written
    // with this IDProtocollo lose the link too.
    if (ScollegaIDProtocollo == 0)
        return;
    if (!DB().exec(QStringLiteral("UPDATE LogOperazioni SET IDProtocollo = NULL WHERE IDProtocollo = ?"),
                   {ScollegaIDProtocollo}))
        MostraErrore(routine + QLatin1Char(' '), DB().lastNativeError(), DB().lastError());
}

// Stand-in for the operations-log writer until it is available here.
void ScriviRigaLog(const QString &testo, int IDProtocollo, int IDPratica) {
    const StatoProgramma &s = Stato();
    if (!s.LogOperazioniAttivo)
        return;
    // An id of 0 means no record and is stored as NULL.
    auto chiave = [](int id) { return id == 0 ? QVariant() : QVariant(id); };
    if (!DB().exec(QStringLiteral("INSERT INTO LogOperazioni (IDUtente, DataOra, MACaddress, IDProtocollo, "
                                  "IDPratica, Operazione) VALUES (?, ?, ?, ?, ?, ?)"),
                   {s.IDUtenteCorrente, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                    QString(), chiave(IDProtocollo), chiave(IDPratica), s.UserIDCorrente + QLatin1Char(':') + testo}))
        MostraErrore(QStringLiteral("MemorizzaOperazione "), DB().lastNativeError(), DB().lastError());
}
