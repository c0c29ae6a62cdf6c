/*
 * Selects the entries of one case file, then walks them in key order, clearing each link and
 * composing the log line from language strings and the selected values. Failures leave through the
 * segnala lambda, which either shows them or hands them back. No transaction is opened here, so a
 * caller that wants the whole run undone must hold one.
 */
#include "core/register/CaseDetach.h"

#include "core/database/DataAccess.h"
#include "core/database/LetturaValore.h"
#include "core/signin/LogOperazioni.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"

bool DisassociaProtocolliDaPratica(vlt::db::Connection &c, int IDPratica, const QString &titoloPratica,
                                   GuastoDB *guasto) {
    // Returns false in both cases, so a failing step can report and leave in one statement.
    auto segnala = [guasto, &c](const GuastoDB &g) {
        if (guasto)
            *guasto = g;
        else
            MostraErrore(QStringLiteral("DisassociaProtocolliDaPratica "), c, g.numero, g.descrizione);
        return false;
    };
    GuastoDB g;
    if (!ConnessioneAperta(c, &g))
        return segnala(g);
    // Reads the connection's last error when called, so it must follow the failed statement before
    // another one runs.
    auto errore = [&c, &segnala] { return segnala({c.lastNativeError(), c.lastError()}); };
    vlt::db::Recordset rs =
        c.query(QStringLiteral("SELECT IDProtocollo, EntrataUscita, DataProtocollo, NumProtocollo "
                               "FROM Protocolli WHERE IDPratica = ? ORDER BY IDProtocollo"),
                {IDPratica});
    if (!rs.isOpen())
        return errore();
    const QString numero = QString::number(IDPratica);
    // Case file 12 titled "Bilancio" becomes "12 (12 - Bilancio)".
    const QString pratica =
        numero + QStringLiteral(" (") + numero + QStringLiteral(" - ") + titoloPratica + QLatin1Char(')');
    // A case file without entries skips the loop and counts as success.
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) {
        const int IDProtocollo = rs.value(QStringLiteral("IDProtocollo")).toInt();
        if (!c.exec(QStringLiteral("UPDATE Protocolli SET IDPratica = NULL WHERE IDProtocollo = ?"),
                    {IDProtocollo}))
            return errore();
        // Logged once the entry is really detached.
        const QVariant direzione = rs.value(QStringLiteral("EntrataUscita"));
        const QVariant num = rs.value(QStringLiteral("NumProtocollo"));
        // Only direction "1" picks string 0103; other values, Null included, pick 0104.
        QString t = LeggiStringaLingua("0095") + LeggiStringaLingua("0096") + QLatin1Char(' ') +
                    (Nz(direzione).toString() == QLatin1String("1") ? LeggiStringaLingua("0103")
                                                                    : LeggiStringaLingua("0104")) +
                    QLatin1Char(' ') + LeggiStringaLingua("0108");
        t.replace(QLatin1String("[R]"), pratica);
        t.replace(QLatin1String("[D]"), TestoDataFissa(rs.value(QStringLiteral("DataProtocollo"))));
        // A Null number leaves nothing where [P] stood.
        t.replace(QLatin1String("[P]"), num.isNull() ? QString() : num.toString());
        if (!guasto) {
            MemorizzaOperazione(c, t, IDProtocollo, 0);
            continue;
        }
        // A separate struct collects the log failure, so text and number reach segnala together.
        GuastoDB log;
        if (!ScriviOperazione(c, t, IDProtocollo, 0, &log.descrizione, &log.numero))
            return segnala(log);
    }
    return true;
}
