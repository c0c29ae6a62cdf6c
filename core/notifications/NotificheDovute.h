#pragma once
// Counts of a user's due notifications: unread, with no reminder or a
// reminder that is not later than now. They feed the main window's check.

#include "platform/db/Connection.h"

#include <QDateTime>

// Due notifications of entries (DettaglioProtocolliUtenti) and of case files
// (DettaglioPraticheUtenti) addressed to the user, counted as rows; 0 when the
// query fails (ok, when given, tells a failure from none). "Now" is the
// program's local time, as the reminders are stored. Only notifications the
// received lists show are counted (their record still exists).
int NumeroProtocolliNonLetti(vlt::db::Connection &conn, int IDUtente, bool *ok = nullptr,
                             const QDateTime &adesso = QDateTime::currentDateTime());
int NumeroPraticheNonLette(vlt::db::Connection &conn, int IDUtente, bool *ok = nullptr,
                           const QDateTime &adesso = QDateTime::currentDateTime());
