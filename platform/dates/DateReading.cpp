#include "platform/dates/DateReading.h"

#include <QLocale>
#include <QRegularExpression>

namespace vlt::dates {

namespace {

enum class Order { DayMonthYear, MonthDayYear, YearMonthDay };

// The order of day, month and year in the desktop's short form (quoted
// literals aside).
Order desktopOrder() {
    static const QRegularExpression quoted(QStringLiteral("'[^']*'"));
    const QString f = QLocale().dateFormat(QLocale::ShortFormat).remove(quoted);
    const qsizetype d = f.indexOf(QLatin1Char('d')), m = f.indexOf(QLatin1Char('M')),
                    y = f.indexOf(QLatin1Char('y'));
    if (d < 0 || m < 0 || y < 0)
        return Order::DayMonthYear;
    if (y < m && y < d)
        return Order::YearMonthDay;
    return m < d ? Order::MonthDayYear : Order::DayMonthYear;
}

// A year of four digits as it stands, of two in the window 1930-2029.
int fullYear(const QString &digits) {
    const int n = digits.toInt();
    if (digits.size() != 2)
        return n;
    return n < 30 ? 2000 + n : 1900 + n;
}

QDateTime numericDate(const QString &text) {
    // day-month-year in some order, the same separator twice, then an optional time.
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{1,4})([/.-])([0-9]{1,2})\\2([0-9]{1,4})"
                       "(?:(?:\\s+|T)([0-9]{1,2})([:.])([0-9]{2})(?:\\6([0-9]{2})(?:\\.([0-9]{1,3}))?)?)?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    const QString a = m.captured(1), b = m.captured(3), c = m.captured(4);
    const Order order = a.size() == 4 ? Order::YearMonthDay : desktopOrder();
    QString day, month, year;
    switch (order) {
    case Order::DayMonthYear:
        day = a, month = b, year = c;
        break;
    case Order::MonthDayYear:
        month = a, day = b, year = c;
        break;
    case Order::YearMonthDay:
        year = a, month = b, day = c;
        break;
    }
    if (day.size() > 2 || month.size() > 2 || (year.size() != 2 && year.size() != 4))
        return {};
    const QDate date(fullYear(year), month.toInt(), day.toInt());
    if (!date.isValid())
        return {};
    if (!m.hasCaptured(5))
        return QDateTime(date, QTime(0, 0));
    const QTime time(m.captured(5).toInt(), m.captured(7).toInt(), m.captured(8).toInt(),
                     m.captured(9).leftJustified(3, QLatin1Char('0')).toInt());
    if (!time.isValid())
        return {};
    return QDateTime(date, time);
}

// The desktop's own short form, for those with month names or other marks
// ("14 Dec 2026", "2026. 12. 14."), also with a time. Its year is in full, so
// no century is guessed here.
QDateTime desktopDate(const QString &text) {
    const QLocale loc;
    const QString f = shortDateFormat();
    for (const QString &withTime : {f + QStringLiteral(" H:mm:ss"), f + QStringLiteral(" H:mm")}) {
        const QDateTime dt = loc.toDateTime(text, withTime);
        if (dt.isValid())
            return dt;
    }
    const QDate d = loc.toDate(text, f);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

} // namespace

QString shortDateFormat() {
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

QDateTime readDateTime(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const QDateTime dt = numericDate(t);
    return dt.isValid() ? dt : desktopDate(t);
}

QDate readDate(const QString &text) {
    return readDateTime(text).date();
}

} // namespace vlt::dates
