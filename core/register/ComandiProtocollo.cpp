/*
 * Answers small questions for the entry's commands: two work on text alone, the third looks for
 * one notification row and takes non-numeric text or a zero key as not notified.
 */
#include "core/register/ComandiProtocollo.h"

#include "platform/db/Recordset.h"

QString NumeroPraticaDaTesto(const QString &testoPratica) {
    // "A - B - 12" gives "12"; without the separator the split has one piece, so the whole text
    // comes back.
    return testoPratica.split(QStringLiteral(" - ")).constLast();
}

QString TitoloLogProtocollo(const QString &modello, const QString &numero, const QString &data) {
    QString t = modello;
    t.replace(QLatin1String("[P]"), numero);
    t.replace(QLatin1String("[D]"), data);
    return t;
}

bool VerificaNotificheProtocollo(vlt::db::Connection &conn, const QString &IDProtocollo) {
    // The key is bound, never spliced into the statement.
    bool ok = false;
    const qlonglong id = IDProtocollo.trimmed().toLongLong(&ok);
    if (!ok || id == 0)
        return false;
    const QVariant v = conn.scalar(
        QStringLiteral("SELECT IDProtocollo FROM DettaglioProtocolliUtenti WHERE IDProtocollo = ? LIMIT 1"),
        {id});
    return v.isValid() && !v.isNull() && v.toLongLong() != 0;
}
