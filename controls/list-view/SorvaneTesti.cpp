/*
 * Turns stored values into display text and matches text against find patterns. TestoMostrato
 * calls FormattaValore, which looks at the pattern's first section to choose number or date
 * formatting and falls back to TestoSemplice when the value does not suit it. Both formatters read
 * the section through tokens, so quoted and escaped characters are never taken for placeholders.
 * DataMemorizzata is the one test of what counts as a date, for plain and patterned text alike.
 * The find matching is separate and shares nothing with the formatting.
 */
#include "controls/list-view/SorvaneTesti.h"

#include "platform/dates/DateReading.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace vlt::sorvane {

// Strings must have exactly one of three shapes, told apart below by length: 10 characters for a
// date, 16 with minutes, 19 with seconds. An impossible date such as "2024-02-30" passes the
// expression but still comes back invalid, so callers need only check isValid().
QDateTime DataMemorizzata(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QString: {
        static const QRegularExpression form(
            QStringLiteral(R"(^\d{4}-\d{2}-\d{2}( \d{2}:\d{2}(:\d{2})?)?$)"));
        const QString s = v.toString();
        if (!form.match(s).hasMatch())
            return {};
        if (s.size() == 10)
            return QDateTime(QDate::fromString(s, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        return QDateTime::fromString(s, s.size() == 16 ? QStringLiteral("yyyy-MM-dd HH:mm")
                                                       : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    default:
        return {};
    }
}

namespace {

// Goes by the stored type, so a string holding "12" is not a number here; FormattaValore parses
// such strings itself.
bool isNumber(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isInteger(const QVariant &v) {
    return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// Integers keep all their digits by avoiding double. Fifteen significant digits hide binary noise:
// 0.1 + 0.2 comes out as 0.3, with the locale's decimal sign.
QString plainNumber(const QVariant &v) {
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    if (isInteger(v))
        return l.toString(v.toLongLong());
    return l.toString(v.toDouble(), 'g', 15);
}

// The digits of a number pattern section and the literals around them.
struct NumberPattern {
    QString prefix, suffix;
    int minInt = 0;
    int minDec = 0, maxDec = 0;
    bool group = false;
    bool percent = false;
};

// Splits a section into literal text and placeholder characters; quoted and
// escaped characters are literal.
QList<QPair<QChar, bool>> tokens(const QString &p) {
    QList<QPair<QChar, bool>> out; // char, isLiteral
    for (int i = 0; i < p.size(); ++i) {
        const QChar c = p.at(i);
        if (c == u'"') {
            int j = i + 1;
            while (j < p.size() && p.at(j) != u'"')
                out.append({p.at(j++), true});
            i = j;
        } else if (c == u'\\' && i + 1 < p.size()) {
            out.append({p.at(++i), true});
        } else {
            out.append({c, false});
        }
    }
    return out;
}

// One unquoted date letter is enough to rule a number out, so a unit containing such a letter must
// be quoted: "0 \"pcs\"" is a number pattern, "0 pcs" is not because of its s.
bool isNumberPattern(const QString &section) {
    bool digits = false;
    for (const auto &t : tokens(section)) {
        if (t.second)
            continue;
        const QChar c = t.first.toLower();
        if (c == u'd' || c == u'm' || c == u'y' || c == u'h' || c == u'n' || c == u's' || c == u'w' ||
            c == u'q')
            return false;
        if (c == u'0' || c == u'#')
            digits = true;
    }
    return digits;
}

// One pass over the tokens fills NumberPattern, then the value is rounded, trimmed, padded and
// grouped in that order. For 1234.5 and "#,##0.00": minInt 1, two fixed decimals, grouping on;
// "1234.50" becomes "1,234.50" in an English locale.
QString formatNumber(double value, const QString &section) {
    NumberPattern np;
    bool inDigits = false, afterDigits = false, afterPoint = false;
    for (const auto &t : tokens(section)) {
        const QChar c = t.first;
        if (!t.second && (c == u'0' || c == u'#')) {
            inDigits = true;
            if (afterPoint) {
                ++np.maxDec;
                // The last 0 after the point sets how many decimals must stay: "0.0#" gives minDec
                // 1 and maxDec 2, so 2.5 shows one decimal and 2.25 shows two.
                if (c == u'0')
                    np.minDec = np.maxDec;
            } else if (c == u'0') {
                ++np.minInt;
            }
            continue;
        }
        // Once text has followed the digits a point is literal, as the one ending "0 kg." is.
        if (!t.second && c == u'.' && !afterPoint && !afterDigits) {
            afterPoint = true;
            inDigits = true;
            continue;
        }
        if (!t.second && c == u',' && inDigits && !afterPoint) {
            np.group = true;
            continue;
        }
        // No continue here: the sign also joins the prefix or suffix, so 0.25 with "0%" shows as
        // "25%".
        if (!t.second && c == u'%')
            np.percent = true;
        if (inDigits)
            afterDigits = true;
        (afterDigits ? np.suffix : np.prefix) += c;
    }
    if (np.percent)
        value *= 100;
    const double factor = std::pow(10.0, np.maxDec);
    // Rounds the absolute value, so halves move away from zero on both sides: with "0", 2.5 gives
    // 3 and -2.5 gives -3.
    double rounded = std::round(std::fabs(value) * factor) / factor;
    QString digits = QString::number(rounded, 'f', np.maxDec);
    QString intPart = digits.section(u'.', 0, 0);
    QString decPart = np.maxDec > 0 ? digits.section(u'.', 1, 1) : QString();
    while (decPart.size() > np.minDec && decPart.endsWith(u'0'))
        decPart.chop(1);
    // Without a 0 before the point a zero integer part disappears: 0.5 with "#.00" starts at the
    // decimal sign.
    if (intPart == QStringLiteral("0") && np.minInt == 0)
        intPart.clear();
    while (intPart.size() < np.minInt)
        intPart.prepend(u'0');
    const QLocale l;
    if (np.group) {
        const QString sep = l.groupSeparator();
        // Works from right to left so that earlier insertions do not shift the positions still to
        // come: 1234567 is split at 4, then at 1. Padding comes first, so its zeros are grouped
        // too.
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, sep);
    }
    QString out = intPart;
    if (!decPart.isEmpty())
        out += l.decimalPoint() + decPart;
    // Tests the rounded value so that -0.001 with "0.00" shows no minus. The sign stands before
    // the prefix, ahead of a currency symbol.
    const bool negative = value < 0 && rounded != 0;
    return (negative ? QStringLiteral("-") : QString()) + np.prefix + out + np.suffix;
}

QString formatDate(const QDateTime &dt, const QString &section) {
    const auto toks = tokens(section);
    QString out;
    const QLocale l;
    // Whether the next date/time letter run after position i is an s (seconds).
    auto nextIsSecond = [&](int i) {
        for (int j = i; j < toks.size(); ++j) {
            if (toks[j].second)
                continue;
            const QChar c = toks[j].first.toLower();
            if (c == u's')
                return true;
            if (c == u'd' || c == u'y' || c == u'h' || c == u'n' || c == u'm')
                return false;
        }
        return false;
    };
    // Stays true across separators and literals until another date or time letter, which is how
    // the mm in "hh:mm" is read as minutes.
    bool afterHour = false;
    for (int i = 0; i < toks.size();) {
        const QChar c = toks[i].first;
        if (toks[i].second) {
            out += c;
            ++i;
            continue;
        }
        const QChar lc = c.toLower();
        int n = 1;
        // A run is the same letter repeated in either case; its length picks the form, as d, dd,
        // ddd and dddd do for day, padded day, short name and long name.
        while (i + n < toks.size() && !toks[i + n].second && toks[i + n].first.toLower() == lc)
            ++n;
        const int next = i + n;
        switch (lc.unicode()) {
        case 'd':
            out += n == 1   ? QString::number(dt.date().day())
                   : n == 2 ? QStringLiteral("%1").arg(dt.date().day(), 2, 10, QLatin1Char('0'))
                   : n == 3 ? l.dayName(dt.date().dayOfWeek(), QLocale::ShortFormat)
                            : l.dayName(dt.date().dayOfWeek(), QLocale::LongFormat);
            afterHour = false;
            break;
        case 'y':
            out += n <= 2 ? QStringLiteral("%1").arg(dt.date().year() % 100, 2, 10, QLatin1Char('0'))
                          : QString::number(dt.date().year());
            afterHour = false;
            break;
        case 'h':
            out += n == 1 ? QString::number(dt.time().hour())
                          : QStringLiteral("%1").arg(dt.time().hour(), 2, 10, QLatin1Char('0'));
            afterHour = true;
            break;
        case 'n':
            out += n == 1 ? QString::number(dt.time().minute())
                          : QStringLiteral("%1").arg(dt.time().minute(), 2, 10, QLatin1Char('0'));
            afterHour = false;
            break;
        case 's':
            out += n == 1 ? QString::number(dt.time().second())
                          : QStringLiteral("%1").arg(dt.time().second(), 2, 10, QLatin1Char('0'));
            afterHour = false;
            break;
        case 'm':
            // In "yyyymmddHHMMSS" the first mm is followed by d and gives the month, while the
            // second follows the hour and gives minutes. In "mm:ss" the s ahead decides. Three or
            // more letters are always a month name.
            if ((afterHour || nextIsSecond(next)) && n <= 2) {
                out += n == 1 ? QString::number(dt.time().minute())
                              : QStringLiteral("%1").arg(dt.time().minute(), 2, 10, QLatin1Char('0'));
            } else {
                out += n == 1   ? QString::number(dt.date().month())
                       : n == 2 ? QStringLiteral("%1").arg(dt.date().month(), 2, 10, QLatin1Char('0'))
                       : n == 3 ? l.monthName(dt.date().month(), QLocale::ShortFormat)
                                : l.monthName(dt.date().month(), QLocale::LongFormat);
            }
            afterHour = false;
            break;
        default:
            out += QString(n, c);
            break;
        }
        i = next;
    }
    return out;
}

} // namespace

// Null is tested first because a typed null would otherwise print as a value, such as 0 for a null
// integer. Strings in a stored date shape are shown as dates too, not as they are written.
QString TestoSemplice(const QVariant &v) {
    if (v.isNull())
        return {};
    if (isNumber(v))
        return plainNumber(v);
    const QDateTime dt = DataMemorizzata(v);
    if (dt.isValid()) {
        QString s = QLocale().toString(dt.date(), dates::shortDateFormat());
        if (dt.time() != QTime(0, 0))
            s += u' ' + dt.time().toString(QStringLiteral("HH:mm:ss"));
        return s;
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

QString FormattaValore(const QVariant &v, const QString &pattern) {
    if (pattern.isEmpty() || v.isNull())
        return TestoSemplice(v);
    const QString section = pattern.section(u';', 0, 0);
    if (isNumberPattern(section)) {
        bool ok = false;
        // Text is read in the locale's form first and in the plain point form second: with a
        // decimal comma, "12,5" succeeds at once. Text that fails both is shown unformatted.
        double d = isNumber(v) ? v.toDouble() : QLocale().toDouble(v.toString().trimmed(), &ok);
        if (!isNumber(v) && !ok)
            d = v.toString().trimmed().toDouble(&ok);
        if (!isNumber(v) && !ok)
            return TestoSemplice(v);
        return formatNumber(d, section);
    }
    const QDateTime dt = DataMemorizzata(v);
    if (dt.isValid())
        return formatDate(dt, section);
    return TestoSemplice(v);
}

// Null returns before the padding, so an empty number field is an empty string and not 20 spaces.
// "12,50" gets 15 spaces in front.
QString TestoMostrato(const QVariant &v, const QString &pattern, int tipoCampo) {
    if (v.isNull())
        return {};
    QString t = FormattaValore(v, pattern);
    if (tipoCampo == 1)
        t = t.size() > 20 ? t.right(20) : t.rightJustified(20, u' ');
    return t;
}

namespace {
// Matches t from ti against p from pi. Other pattern elements consume one character each in the
// loop; only * recurses, trying each possible length for its run.
bool matchFrom(const QString &t, int ti, const QString &p, int pi) {
    while (pi < p.size()) {
        const QChar c = p.at(pi);
        if (c == u'*') {
            while (pi < p.size() && p.at(pi) == u'*')
                ++pi;
            if (pi == p.size())
                return true;
            // k may reach t.size(), so the run can take all the remaining text; the recursive call
            // then sees an empty rest.
            for (int k = ti; k <= t.size(); ++k)
                if (matchFrom(t, k, p, pi))
                    return true;
            return false;
        }
        if (ti >= t.size())
            return false;
        const QChar tc = t.at(ti);
        if (c == u'?') {
            ++pi;
        } else if (c == u'#') {
            if (!tc.isDigit())
                return false;
            ++pi;
        } else if (c == u'[') {
            const int close = p.indexOf(u']', pi + 1);
            if (close < 0) {
                // An unclosed bracket stands for itself.
                if (tc != c)
                    return false;
                ++pi;
            } else {
                QString set = p.mid(pi + 1, close - pi - 1);
                bool negate = set.startsWith(u'!');
                if (negate)
                    set.remove(0, 1);
                bool in = false;
                for (int k = 0; k < set.size(); ++k) {
                    // A hyphen makes a range only with a character on both sides, so "[a-]"
                    // accepts a or the hyphen itself.
                    if (k + 2 < set.size() && set.at(k + 1) == u'-') {
                        if (tc >= set.at(k) && tc <= set.at(k + 2))
                            in = true;
                        k += 2;
                    } else if (tc == set.at(k)) {
                        in = true;
                    }
                }
                // Fails when the character is missing from a plain set or present in a negated
                // one. "[]" therefore matches no character and "[!]" matches any.
                if (in == negate)
                    return false;
                pi = close + 1;
            }
        } else {
            if (tc != c)
                return false;
            ++pi;
        }
        ++ti;
    }
    return ti == t.size();
}
} // namespace

// Matching starts at both beginnings and must use up the text, so an empty pattern fits only an
// empty text.
bool CorrispondeAlModello(const QString &text, const QString &pattern) {
    return matchFrom(text, 0, pattern, 0);
}

} // namespace vlt::sorvane
