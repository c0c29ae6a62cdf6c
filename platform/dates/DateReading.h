#pragma once
// The one reading of a date typed in a box or kept as text, shared by the
// program and the control libraries, so a date one of them accepts the other
// stores the same.
//
// Accepted: day, month and year in the desktop's order (day first unless its
// short date puts the month or the year first), separated all by "/", all by
// "-" or all by "."; day and month with or without a leading zero; the year
// in four digits, or in two: 00-29 are 2000-2029, 30-99 are 1930-1999. A
// four-digit first part is a year followed by month and day ("2026-12-14").
// A time may follow after a blank (or a "T"): H:mm or H:mm:ss (also with "."),
// with milliseconds after the seconds. Failing that, the desktop's own short
// form with the year in full ("14 Dec 2026", "2026. 12. 14."). Anything else
// is no date (a year of one or three digits, a missing year, mixed separators).

#include <QDate>
#include <QDateTime>
#include <QString>

namespace vlt::dates {

// The desktop's short date form with a four-digit year: how dates are shown.
QString shortDateFormat();

// The date and time of a text; invalid when the text is no date.
QDateTime readDateTime(const QString &text);
// The date of a text, a time after it allowed; invalid when the text is no date.
QDate readDate(const QString &text);

} // namespace vlt::dates
