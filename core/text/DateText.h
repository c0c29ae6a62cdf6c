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
// A date and time typed or stored: ISO ("2024-03-05", "2024-03-05 10:20:30"),
// day first ("05/03/2024", "5/3/2024 10:20:30"), else the locale's own forms.
// Invalid when the text is no date.
QDateTime LeggiDataOraTesto(const QString &text);
// A date typed or shown in a window (short form, also with a time after it,
// or ISO); invalid when the text is no date.
QDate LeggiDataTesto(const QString &text);
