#include "core/database/LetturaValore.h"

#include "core/startup/RunState.h"

namespace {
// ADO's "operation not allowed when the object is closed".
constexpr int kConnessioneChiusa = 3704;
} // namespace

vlt::db::Connection *ConnessioneAperta(GuastoDB *g) {
    vlt::db::Connection *c = Stato().ConnessioneDB;
    if (!c || !c->isOpen()) {
        *g = {kConnessioneChiusa, QStringLiteral("connection closed")};
        return nullptr;
    }
    return c;
}

bool LeggiValore(const QString &sql, const QVariantList &params, QVariant *out, GuastoDB *g) {
    vlt::db::Connection *c = ConnessioneAperta(g);
    return c && LeggiValore(*c, sql, params, out, g);
}

bool LeggiValore(vlt::db::Connection &c, const QString &sql, const QVariantList &params, QVariant *out,
                 GuastoDB *g) {
    bool ok = false;
    *out = c.scalar(sql, params, &ok);
    if (!ok)
        *g = {c.lastNativeError(), c.lastError()};
    return ok;
}

bool EseguiComando(const QString &sql, const QVariantList &params, GuastoDB *g) {
    vlt::db::Connection *c = ConnessioneAperta(g);
    if (!c)
        return false;
    if (!c->exec(sql, params)) {
        *g = {c->lastNativeError(), c->lastError()};
        return false;
    }
    return true;
}
