#include "core/text/DateText.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

QString FormatoDataBreve() {
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

QDate DataDaValore(const QVariant &v) {
    if (v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    default:
        break;
    }
    const QString t = v.toString().trimmed();
    // "yyyy-MM-dd", optionally followed by a time after a blank or a "T".
    QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (d.isValid() && (t.size() == 10 || t.at(10) == QLatin1Char(' ') || t.at(10) == QLatin1Char('T')))
        return d;
    return {};
}

QString TestoDataBreve(const QVariant &v) {
    const QDate d = DataDaValore(v);
    if (d.isValid())
        return QLocale().toString(d, FormatoDataBreve());
    return v.isNull() ? QString() : v.toString();
}

QDate LeggiDataTesto(const QString &text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const QLocale loc;
    const QStringList formati{FormatoDataBreve(),          loc.dateFormat(QLocale::ShortFormat),
                              QStringLiteral("d/M/yyyy"),  QStringLiteral("d/M/yy"),
                              QStringLiteral("d-M-yyyy"),  QStringLiteral("d.M.yyyy"),
                              QStringLiteral("yyyy-MM-dd")};
    for (int giro = 0; giro < 2; ++giro) {
        for (const QString &f : formati) {
            QDate d = loc.toDate(t, f);
            if (!d.isValid())
                d = QDate::fromString(t, f);
            if (!d.isValid())
                continue;
            // Two-digit years fall in the century the office most likely meant.
            if (!f.contains(QLatin1String("yyyy")) && d.year() < 1930)
                d = d.addYears(100);
            return d;
        }
        // A date followed by a time: the date part counts.
        const int spazio = t.indexOf(QLatin1Char(' '));
        if (spazio < 0)
            break;
        t = t.left(spazio);
    }
    return DataDaValore(text);
}

QDateTime LeggiDataOraTesto(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    static const QStringList withTime = {QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                         QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
                                         QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"),
                                         QStringLiteral("d/M/yyyy H:mm:ss"),
                                         QStringLiteral("d/M/yyyy H.mm.ss"),
                                         QStringLiteral("d/M/yyyy H:mm"),
                                         QStringLiteral("d/M/yyyy H.mm")};
    static const QStringList dateOnly = {QStringLiteral("yyyy-MM-dd"), QStringLiteral("d/M/yyyy"),
                                         QStringLiteral("d-M-yyyy"), QStringLiteral("d.M.yyyy")};
    // The form the windows show comes before the fixed day-first forms, so a
    // month-first desktop reads back "3/5/2026" as the date it showed.
    const QString breve = FormatoDataBreve();
    for (const QString &f : {breve, breve + QStringLiteral(" H:mm:ss"), breve + QStringLiteral(" H:mm")}) {
        QDateTime d = QDateTime::fromString(t, f);
        if (d.isValid())
            return d;
    }
    for (const QString &f : withTime) {
        QDateTime d = QDateTime::fromString(t, f);
        if (d.isValid())
            return d;
    }
    for (const QString &f : dateOnly) {
        QDate d = QDate::fromString(t, f);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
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
