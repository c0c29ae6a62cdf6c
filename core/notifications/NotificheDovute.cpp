#include "core/notifications/NotificheDovute.h"

namespace {
int contaDovute(vlt::db::Connection &conn, const QString &tabella, int IDUtente, bool *ok,
                const QDateTime &adesso) {
    bool letto = false;
    const QVariant v = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabella +
                                       QStringLiteral(" WHERE IDUtente = ? AND Letto = 0"
                                                      " AND (DataAvviso IS NULL OR DataAvviso <= ?)"),
                                   {IDUtente, adesso}, &letto);
    if (ok)
        *ok = letto;
    return letto ? v.toInt() : 0;
}
} // namespace

int NumeroProtocolliNonLetti(vlt::db::Connection &conn, int IDUtente, bool *ok, const QDateTime &adesso) {
    return contaDovute(conn, QStringLiteral("DettaglioProtocolliUtenti"), IDUtente, ok, adesso);
}

int NumeroPraticheNonLette(vlt::db::Connection &conn, int IDUtente, bool *ok, const QDateTime &adesso) {
    return contaDovute(conn, QStringLiteral("DettaglioPraticheUtenti"), IDUtente, ok, adesso);
}
