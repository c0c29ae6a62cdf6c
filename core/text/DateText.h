#pragma once
// Dates as the user sees them (the locale's short form, with four-digit
// years) and as the database stores them (text "yyyy-MM-dd HH:mm:ss").

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

// The short date format shown to the user.
QString FormatoDataBreve();
// A stored date (QDate, QDateTime or stored text) as a date; invalid for Null
// or a text that is no date.
QDate DataDaValore(const QVariant &v);
// A stored date as short text; empty for Null.
QString TestoDataBreve(const QVariant &v);
// A date and time typed, shown or stored, read as platform/dates reads it
// ("14/12/26", "1/2/2024 10:20", "2024-03-05 10:20:30"); invalid when the
// text is no date.
QDateTime LeggiDataOraTesto(const QString &text);
// The date of such a text, a time after it allowed.
QDate LeggiDataTesto(const QString &text);
// A date as the program writes it into stored text (notes, log lines):
// always "dd/MM/yyyy", whatever the desktop; empty for Null or no date.
QString TestoDataFissa(const QVariant &v);
