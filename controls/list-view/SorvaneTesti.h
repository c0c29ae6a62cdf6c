#pragma once
// How the list turns stored values into the texts it shows, and the find
// patterns it matches them against.

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace vlt::sorvane {

// A stored date ("yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", or a date value);
// invalid when the value is none.
QDateTime DataMemorizzata(const QVariant &v);

// A value's plain text: dates as the locale's short date with a four-digit
// year (and the time when it is not midnight), numbers in the locale's form
// without grouping, anything else as its text.
QString TestoSemplice(const QVariant &v);

// A value formatted with a pattern of the program's value formatting: numbers
// ("0", "#", ".", ",", "%", quoted or escaped literals, as "\"€\" 0.00" or
// "#,##0.00"; a pattern's first section only) and dates ("dd/mm/yyyy",
// "yyyymmddHHMMSS", "hh:nn"; m after h or before s is the minute). An empty
// pattern gives the plain text.
QString FormattaValore(const QVariant &v, const QString &pattern);

// The shown text of a field: empty for Null; formatted; right-justified in
// 20 characters on number columns (TipoCampo 1), keeping the last 20.
QString TestoMostrato(const QVariant &v, const QString &pattern, int tipoCampo);

// The find pattern matching of the list: * any run, ? one character,
// # one digit, [abc] [a-z] one of a set, [!a-z] one outside it; the whole
// text must match. Characters compare exactly (callers upper-case both sides).
bool CorrispondeAlModello(const QString &text, const QString &pattern);

} // namespace vlt::sorvane
