// One reading of typed dates for the program and the control libraries:
// two-digit years in 1930-2029, day and month with or without zeros, the
// desktop's order, and nothing else.

#include "platform/dates/DateReading.h"

#include <QLocale>
#include <QtTest>

using vlt::dates::readDate;
using vlt::dates::readDateTime;

class TstDateReading : public QObject {
    Q_OBJECT
private slots:
    // Runs after every data row. The default locale is shared by the whole process, so a row's
    // desktop would otherwise leak into later tests.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    // Each row names a desktop locale, the typed text and the moment it must give. The texts are
    // mostly ambiguous or borderline ones, where a looser reader would still return some date.
    void reading_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: refused

        // A default QDateTime is invalid and its date is null, so it serves as the expected answer
        // for both readers when a text is refused.
        const QDateTime none;
        // A date typed without a time means midnight.
        auto day = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); };
        // Day first.
        QTest::newRow("two-digit year this century") << "it_IT"
                                                     << "14/12/26" << day(2026, 12, 14);
        QTest::newRow("leading zeros, two digits") << "it_IT"
                                                   << "01/02/24" << day(2024, 2, 1);
        QTest::newRow("no leading zeros") << "it_IT"
                                          << "1/2/2024" << day(2024, 2, 1);
        QTest::newRow("no zeros, two-digit year") << "it_IT"
                                                  << "1/2/24" << day(2024, 2, 1);
        QTest::newRow("window: 00") << "it_IT"
                                    << "1/1/00" << day(2000, 1, 1);
        // Last year of the window that falls in this century; 30 in the next row already goes back
        // to 1930.
        QTest::newRow("window: 29") << "it_IT"
                                    << "31/12/29" << day(2029, 12, 31);
        QTest::newRow("window: 30") << "it_IT"
                                    << "1/1/30" << day(1930, 1, 1);
        QTest::newRow("window: 99") << "it_IT"
                                    << "31/12/99" << day(1999, 12, 31);
        // The window applies to two-digit years only: 26 would become 2026, but 1926 stays.
        QTest::newRow("four digits kept") << "it_IT"
                                          << "14/12/1926" << day(1926, 12, 14);
        QTest::newRow("blanks around") << "it_IT"
                                       << "  14/12/2026 " << day(2026, 12, 14);
        QTest::newRow("dots") << "it_IT"
                              << "14.12.26" << day(2026, 12, 14);
        QTest::newRow("dashes") << "it_IT"
                                << "14-12-2026" << day(2026, 12, 14);
        QTest::newRow("leap day") << "it_IT"
                                  << "29/02/2024" << day(2024, 2, 29);
        QTest::newRow("with time") << "it_IT"
                                   << "5/3/2024 10:20:30" << QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30));
        // A dot may separate hours and minutes as well, and seconds left out count as zero.
        QTest::newRow("with short time") << "it_IT"
                                         << "05/03/24 9.05" << QDateTime(QDate(2024, 3, 5), QTime(9, 5));
        // Stored and ISO forms, whatever the desktop.
        QTest::newRow("stored") << "it_IT"
                                << "2026-12-14 08:07:06" << QDateTime(QDate(2026, 12, 14), QTime(8, 7, 6));
        // The desktop here is month first, yet the year in front settles the order.
        QTest::newRow("ISO date") << "en_US"
                                  << "2026-12-14" << day(2026, 12, 14);
        // The digits after the point are a fraction of a second, so .5 is 500 ms and not 5.
        QTest::newRow("ISO with T and ms")
            << "it_IT"
            << "2026-12-14T08:07:06.5" << QDateTime(QDate(2026, 12, 14), QTime(8, 7, 6, 500));
        // A month-first desktop reads its own order.
        QTest::newRow("month first") << "en_US"
                                     << "3/5/2026" << day(2026, 3, 5);
        QTest::newRow("month first, two digits") << "en_US"
                                                 << "12/14/26" << day(2026, 12, 14);
        // 14 cannot be a month, and the reader must not fall back to day first. Otherwise 14/12
        // and 3/5 would be read in different orders on the same desktop.
        QTest::newRow("month first refuses day first") << "en_US"
                                                       << "14/12/26" << none;
        // Day first would make this 26 December 2014, which is also a real date, so only the
        // locale's order decides.
        QTest::newRow("year first desktop") << "ja_JP"
                                            << "26/12/14" << day(2026, 12, 14);
        // Shown forms with more than digits.
        QTest::newRow("C locale's own") << "C"
                                        << "14 Dec 2026" << day(2026, 12, 14);
        // The separator here is a dot with a blank, and another dot follows the day.
        QTest::newRow("spaced year first") << "hu_HU"
                                           << "2026. 12. 14." << day(2026, 12, 14);
        // Refused.
        QTest::newRow("empty") << "it_IT"
                               << "   " << none;
        QTest::newRow("no year") << "it_IT"
                                 << "14/12" << none;
        // Only two or four digits make a year; 6 and 026 are refused rather than guessed at.
        QTest::newRow("one-digit year") << "it_IT"
                                        << "14/12/6" << none;
        QTest::newRow("three-digit year") << "it_IT"
                                          << "14/12/026" << none;
        // Both separators must be the same, though slash and dot are each accepted alone.
        QTest::newRow("mixed separators") << "it_IT"
                                          << "14/12.2026" << none;
        // An impossible day is refused and not moved on to the start of March.
        QTest::newRow("no such day") << "it_IT"
                                     << "31/02/2024" << none;
        QTest::newRow("no such month") << "it_IT"
                                       << "1/13/2024" << none;
        QTest::newRow("three-digit day") << "it_IT"
                                         << "014/12/2026" << none;
        // A bad time spoils the whole text: readDate() has to refuse it too, although the date in
        // front is good.
        QTest::newRow("no such hour") << "it_IT"
                                      << "14/12/2026 25:00" << none;
        QTest::newRow("trailing text") << "it_IT"
                                       << "14/12/2026 x" << none;
        QTest::newRow("words") << "it_IT"
                               << "domani" << none;
        // Six digits without separators are not split into day, month and year.
        QTest::newRow("number") << "it_IT"
                                << "141226" << none;
    }
    // Validity is compared first, so a refused text is never compared as a moment. readDate() must
    // agree with readDateTime() in each row: the same day without the time, or a null date.
    void reading() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QLocale::setDefault(QLocale(locale));
        const QDateTime got = readDateTime(text);
        QCOMPARE(got.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(got, expected);
        QCOMPARE(readDate(text), expected.date());
    }

    // Whatever a desktop shows is read back as the same date.
    void shownFormReadsBack_data() {
        // The locales differ in order, separators and extra characters, so the round trip covers
        // forms the table above does not spell out.
        QTest::addColumn<QString>("locale");
        for (const char *l :
             {"it_IT", "en_US", "en_GB", "de_DE", "C", "hu_HU", "ko_KR", "bg_BG", "ja_JP", "sv_SE"})
            QTest::newRow(l) << QString::fromLatin1(l);
    }
    void shownFormReadsBack() {
        QFETCH(QString, locale);
        // Has to come before the formatting, because QLocale() takes the default set here.
        QLocale::setDefault(QLocale(locale));
        // 14 cannot be a month, 2 January would turn into 1 February if day and month were
        // swapped, and the last is a leap day. All three years lie within 1930-2029, so a format
        // that shows two digits loses nothing.
        for (const QDate &d : {QDate(2026, 12, 14), QDate(1999, 1, 2), QDate(2024, 2, 29)}) {
            const QString shown = QLocale().toString(d, vlt::dates::shortDateFormat());
            QCOMPARE(readDate(shown), d);
            // A time typed after the shown form must still be split off, even where the date
            // itself contains blanks.
            QCOMPARE(readDateTime(shown + " 10:20:30"), QDateTime(d, QTime(10, 20, 30)));
        }
    }
};

QTEST_GUILESS_MAIN(TstDateReading)
#include "tst_date_reading.moc"
