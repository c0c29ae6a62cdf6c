/*
 * Counts a user's due notifications by handing ContaNotificheDovute the kind of record; the
 * failure flag and the moment pass through unchanged.
 */
#include "core/notifications/NotificheDovute.h"

#include "core/notifications/NotificheUtenti.h"

int NumeroProtocolliNonLetti(vlt::db::Connection &conn, int IDUtente, bool *ok, const QDateTime &adesso) {
    return ContaNotificheDovute(conn, TipoNotifica::Protocollo, IDUtente, ok, adesso);
}

int NumeroPraticheNonLette(vlt::db::Connection &conn, int IDUtente, bool *ok, const QDateTime &adesso) {
    return ContaNotificheDovute(conn, TipoNotifica::Pratica, IDUtente, ok, adesso);
}
