/*
 * Reads typed dates by trying fixed formats before the locale's own, and writes dates back with
 * day, month and four-digit year. The first format that gives a valid date wins, so the order of
 * the lists matters.
 */
#include "core/DataTesto.h"

#include <QLocale>
#include <QStringList>

QDateTime LeggiDataTesto(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // A format must fit the whole text, hence one entry per separator and precision: "5/3/2024
    // 10.20" fits only the last.
    static const QStringList withTime = {QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                         QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
                                         QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"),
                                         QStringLiteral("d/M/yyyy H:mm:ss"),
                                         QStringLiteral("d/M/yyyy H.mm.ss"),
                                         QStringLiteral("d/M/yyyy H:mm"),
                                         QStringLiteral("d/M/yyyy H.mm")};
    static const QStringList dateOnly = {QStringLiteral("yyyy-MM-dd"), QStringLiteral("d/M/yyyy"),
                                         QStringLiteral("d-M-yyyy"), QStringLiteral("d.M.yyyy")};
    for (const QString &f : withTime) {
        QDateTime d = QDateTime::fromString(t, f);
        if (d.isValid())
            return d;
    }
    // A date without a time becomes midnight of that day.
    for (const QString &f : dateOnly) {
        QDate d = QDate::fromString(t, f);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    // The locale comes last, so 05/03/2024 is 5 March even where the month is written first.
    const QLocale loc;
    for (auto fmt : {QLocale::ShortFormat, QLocale::LongFormat}) {
        QDateTime dt = loc.toDateTime(t, fmt);
        if (dt.isValid())
            return dt;
        QDate d = loc.toDate(t, fmt);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    return {};
}

QString TestoDataBreve(const QDate &d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}
