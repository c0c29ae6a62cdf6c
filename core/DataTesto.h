#pragma once
// Dates as the entry boxes show them.

#include <QDateTime>
#include <QString>

// Reads a date typed in an entry box: ISO ("2024-03-05", "2024-03-05 10:20:30"),
// day first ("05/03/2024", "5/3/2024 10:20:30"), else the locale's own forms.
// An invalid QDateTime when the text is no date.
QDateTime LeggiDataTesto(const QString &text);

// A date as the entry boxes show it: "dd/MM/yyyy".
QString TestoDataBreve(const QDate &d);
