/*
 * Runs single statements on a connection and keeps the reason for a failure apart from an empty
 * answer. Each statement first passes ConnessioneAperta and, if it fails, its error number and
 * text are copied from the connection into a GuastoDB. The bounded read wraps the plain read in a
 * retry loop, and its result then feeds the two functions that turn a refusal into words or a box.
 */
#include "core/database/LetturaValore.h"

#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QElapsedTimer>
#include <QThread>

vlt::db::Connection *ConnessioneAperta(vlt::db::Connection &c, GuastoDB *g) {
    // A session the server ended is opened again by the next statement.
    if (!c.isOpen() && !c.sessionLost()) {
        *g = {kErrChiuso, QStringLiteral("connection closed")};
        return nullptr;
    }
    return &c;
}

bool LeggiValore(vlt::db::Connection &c, const QString &sql, const QVariantList &params, QVariant *out,
                 GuastoDB *g) {
    if (!ConnessioneAperta(c, g))
        return false;
    bool ok = false;
    *out = c.scalar(sql, params, &ok);
    if (!ok)
        *g = {c.lastNativeError(), c.lastError()};
    return ok;
}

bool EseguiComando(vlt::db::Connection &c, const QString &sql, const QVariantList &params, GuastoDB *g) {
    if (!ConnessioneAperta(c, g))
        return false;
    if (!c.exec(sql, params)) {
        *g = {c.lastNativeError(), c.lastError()};
        return false;
    }
    return true;
}

bool LeggiEntroIlLimite(vlt::db::Connection &c, int attesaMassimaMs, const std::function<bool()> &leggi,
                        bool *occupato) {
    *occupato = false;
    // Within what is left of a bound set on the whole work (a save).
    attesaMassimaMs = c.waitLeft(attesaMassimaMs);
    QElapsedTimer orologio;
    orologio.start();
    // The bound is looked at only after a failed try, so leggi() runs at least once even with no
    // time left, and the last try may end past the bound by its own wait.
    for (;;) {
        if (leggi())
            return true;
        // Each try waits the connection's own time for the lock.
        if (!c.lastErrorWasBusy())
            return false;
        if (orologio.elapsed() >= attesaMassimaMs) {
            *occupato = true;
            return false;
        }
        QThread::msleep(20);
    }
}

bool LeggiValoreEntroIlLimite(vlt::db::Connection &c, int attesaMassimaMs, const QString &sql,
                              const QVariantList &params, QVariant *out, LetturaNonRiuscita *esito) {
    *esito = {};
    if (LeggiEntroIlLimite(
            c, attesaMassimaMs, [&] { return LeggiValore(c, sql, params, out, &esito->guasto); },
            &esito->occupato))
        return true;
    esito->fallita = true;
    return false;
}

QString TestoLetturaNonRiuscita(const LetturaNonRiuscita &esito) {
    // occupato goes before the driver's text, because the last busy try leaves its own text in
    // guasto too. A failure that came without any text falls back to AG44.
    const QString testo =
        esito.occupato ? LeggiStringaLingua(QStringLiteral("DB07")) : esito.guasto.descrizione;
    return testo.isEmpty() ? LeggiStringaLingua(QStringLiteral("AG44")) : testo;
}

void MostraLetturaNonRiuscita(const QString &luogo, const LetturaNonRiuscita &esito) {
    if (esito.occupato)
        MostraAvviso(QStringLiteral("DB07"));
    else
        MostraErrore(luogo, esito.guasto.numero, esito.guasto.descrizione);
}
