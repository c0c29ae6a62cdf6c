#pragma once
// Dates as the user sees them (the locale's short form, with four-digit
// years) and as the database stores them (text "yyyy-MM-dd HH:mm:ss").

#include <QDate>
#include <QString>
#include <QVariant>

// The short date format shown to the user.
QString FormatoDataBreve();
// A stored date (QDate, QDateTime or stored text) as a date; invalid for Null
// or a text that is no date.
QDate DataDaValore(const QVariant &v);
// A stored date as short text; empty for Null.
QString TestoDataBreve(const QVariant &v);
// A date typed or shown in a window (short form, also with a time after it,
// or ISO); invalid when the text is no date.
QDate LeggiDataTesto(const QString &text);
