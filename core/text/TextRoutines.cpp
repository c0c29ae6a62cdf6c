/*
 * Capitalises names, checks Italian tax codes and formats money by the current locale.
 * ControllaCodiceFiscale tests the code position by position and leaves the check letter to Digit,
 * while FormattazioneValuta builds its format from the items VBGetLocaleInfo gives. The routines
 * keep no state, but the locale ones follow QLocale's default at the time of the call.
 */
#include "core/text/TextRoutines.h"

#include <QLocale>

#include <algorithm>

namespace {

// Plain ASCII on purpose: Digit subtracts 'A' and uses the result as an index into a table of 26,
// which an accented letter would overrun.
bool lettera(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}
bool cifra(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Letters standing for the digits 0-9 in codes of holders who would
// otherwise share one.
const QString kOmocodia = QStringLiteral("LMNPQRSTUV");

bool cifraOSostituta(QChar c, int maxDigit = 9) {
    if (cifra(c))
        return c.unicode() - '0' <= maxDigit;
    // The place in the string is the digit: L is 0, M is 1, V is 9. With maxDigit 7, T still
    // passes and U does not.
    const int i = kOmocodia.indexOf(c);
    return i >= 0 && i <= maxDigit;
}

// Unlike toUpper, this never changes the length ("ß" would become "SS"), so the 16 characters
// counted afterwards are those given.
QString maiuscoleAscii(const QString &s) {
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return r;
}

int decimaliValuta(const QLocale &loc) {
    // The locale's money decimals show in how it writes an amount.
    const QString s = loc.toCurrencyString(1.5, QStringLiteral("#"));
    int i = 0;
    while (i < s.size() && !s.at(i).isDigit())
        ++i;
    // "#1.50" gives 2 and "#2" gives 0. Passing "#" as the symbol keeps the points and digits of a
    // real one out of the count.
    const int point = s.indexOf(loc.decimalPoint(), i);
    if (point < 0)
        return 0;
    int n = 0;
    for (int j = point + loc.decimalPoint().size(); j < s.size() && s.at(j).isDigit(); ++j)
        ++n;
    return n;
}

} // namespace

QString InizialiMaiuscole(const QString &text) {
    QString r = text;
    for (qsizetype i = 0; i < r.size(); ++i) {
        // "DELL'ARTE s.p.a." becomes "Dell'Arte S.P.A.". Looking back into the text being changed
        // is fine, as the separators have no case.
        const bool start = i == 0 || r.at(i - 1) == QLatin1Char(' ') || r.at(i - 1) == QLatin1Char('.') ||
                           r.at(i - 1) == QLatin1Char('\'');
        r[i] = start ? r.at(i).toUpper() : r.at(i).toLower();
    }
    return r;
}

int ControllaCodiceFiscale(const QString &code) {
    if (code.size() == 11 && std::all_of(code.begin(), code.end(), cifra))
        return 0;
    const QString c = maiuscoleAscii(code);
    if (c.size() != 16)
        return 1;
    for (int i = 0; i < 6; ++i)
        if (!lettera(c.at(i)))
            return 1;
    if (!cifraOSostituta(c.at(6)) || !cifraOSostituta(c.at(7)))
        return 1;
    if (!QStringLiteral("ABCDEHLMPRST").contains(c.at(8)))
        return 1;
    // The day of birth has 40 added for women, so it runs up to 71 and its first digit up to 7.
    if (!cifraOSostituta(c.at(9), 7) || !cifraOSostituta(c.at(10)))
        return 1;
    QString check;
    // This also covers the characters not tested above, since Digit refuses anything outside A-Z
    // and 0-9. Its success means check holds one letter, so at(0) is valid below.
    if (Digit(c.left(15), check) != 0)
        return 1;
    return c.at(15) == check.at(0) ? 0 : 1;
}

int Digit(const QString &first15, QString &check) {
    static const int dispari[26] = {1,  0,  5, 7, 9, 13, 15, 17, 19, 21, 2,  4,  18,
                                    20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
    check.clear();
    if (first15.size() != 15)
        return 2;
    int sum = 0;
    for (int i = 0; i < 15; ++i) {
        const QChar c = first15.at(i);
        int value;
        if (lettera(c))
            value = c.unicode() - 'A';
        else if (cifra(c))
            value = c.unicode() - '0';
        else
            return 1;
        // Positions count from 1: odd positions go through the table.
        sum += (i % 2 == 0) ? dispari[value] : value;
    }
    // A digit counts like the letter of the same rank, 0 like A. Fifteen times "A" sums to 8,
    // eight odd positions at 1 each and the even ones at 0, which gives "I".
    check = QChar('A' + sum % 26);
    return 0;
}

QString VBGetLocaleInfo(int item) {
    const QLocale loc;
    switch (item) {
    case 14: // LOCALE_SDECIMAL
    case 22: // LOCALE_SMONDECIMALSEP
        return loc.decimalPoint();
    case 15: // LOCALE_STHOUSAND
    case 23: // LOCALE_SMONTHOUSANDSEP
        return loc.groupSeparator();
    case 20: // LOCALE_SCURRENCY
        return StrFromSz(loc.currencySymbol(QLocale::CurrencySymbol));
    case 21: // LOCALE_SINTLSYMBOL
        return loc.currencySymbol(QLocale::CurrencyIsoCode);
    case 25: // LOCALE_ICURRDIGITS
        return QString::number(decimaliValuta(loc));
    default:
        return {};
    }
}

QString StrFromSz(const QString &text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return (nul < 0 ? text : text.left(nul)).trimmed();
}

QString FormattaValuta(double amount) {
    return QLocale().toCurrencyString(amount);
}

QString FormattazioneValuta() {
    const QString symbol = VBGetLocaleInfo(20);
    const int decimals = VBGetLocaleInfo(25).toInt();
    // The quotes make the symbol literal text in the format. The point added below is a format
    // sign, written "." even where the locale shows a comma.
    QString format = QLatin1Char('"') + symbol + QStringLiteral("\" 0");
    if (decimals > 0)
        format += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return format;
}
