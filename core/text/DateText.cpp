/*
 * Reads dates out of stored values and writes them as text, for the screen or in a fixed form.
 * Both writers go through DataDaValore, so they accept the same stored values.
 */
#include "core/text/DateText.h"

#include "platform/dates/DateReading.h"

#include <QDateTime>
#include <QLocale>

QString FormatoDataBreve() {
    return vlt::dates::shortDateFormat();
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
    // The size is tested first, so at(10) is read only when an eleventh character exists.
    // "2024-03-05T10:20" passes, "2024-03-051" does not.
    if (d.isValid() && (t.size() == 10 || t.at(10) == QLatin1Char(' ') || t.at(10) == QLatin1Char('T')))
        return d;
    return {};
}

QString TestoDataBreve(const QVariant &v) {
    const QDate d = DataDaValore(v);
    if (d.isValid())
        return QLocale().toString(d, FormatoDataBreve());
    // A value that is no date is shown as it stands rather than hidden.
    return v.isNull() ? QString() : v.toString();
}

QDate LeggiDataTesto(const QString &text) {
    return vlt::dates::readDate(text);
}

QDateTime LeggiDataOraTesto(const QString &text) {
    return vlt::dates::readDateTime(text);
}

QString TestoDataFissa(const QVariant &v) {
    const QDate d = DataDaValore(v);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}
