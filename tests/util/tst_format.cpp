/*
 * Tests the two process-wide format records, localeFormat taken from the system locale and
 * fixedFormat with fixed short formats and a '.' decimal point, and the helpers that turn numbers
 * and dates into text and back. The run's locale comes from LC_ALL, and each expectation that
 * depends on it picks its C or Russian column through russian(). floatText rounds to a given
 * number of decimals and drops trailing zeros; textToFloat parses the integer and fraction parts
 * separately and reports failure through an optional flag. The record's copy rules, its date and
 * time separators, zero padding and date-time text are tested as well.
 */
#include <QtTest>

#include "formatsettings.h"

#include <cmath>

// Number and date text through the two process-wide format records. The test runs under the
// C and the Russian locale (set through the environment, since the records are built before main).
class TestFormat : public QObject
{
    Q_OBJECT

    bool russian() const { return QLocale::system().language() == QLocale::Russian; }

private slots:
    void records();
    void copyKeepsOwnLocale();

    void floatTextFixed_data();
    void floatTextFixed();
    void floatTextLocale_data();
    void floatTextLocale();

    void textToFloatFixed_data();
    void textToFloatFixed();
    void textToFloatLocale_data();
    void textToFloatLocale();
    void roundTrip();

    void zeroPadding_data();
    void zeroPadding();
    void separators_data();
    void separators();

    void dateTime_data();
    void dateTime();
};

void TestFormat::records()
{
    // The run's locale comes from the environment; make sure it took.
    QCOMPARE(russian(), qgetenv("LC_ALL").startsWith("ru_RU"));
    const QLocale system = QLocale::system();
    // Index 0 of the month and day names is month 1 and day 1 of the system locale, index 11 is
    // month 12 and index 6 is day 7.
    QCOMPARE(localeFormat.decimalPoint, system.decimalPoint());
    QCOMPARE(localeFormat.groupSeparator, system.groupSeparator());
    QCOMPARE(localeFormat.shortDateFormat, system.dateFormat(QLocale::ShortFormat));
    QCOMPARE(localeFormat.shortTimeFormat, system.timeFormat(QLocale::ShortFormat));
    QCOMPARE(localeFormat.shortMonthNames[0], system.monthName(1, QLocale::ShortFormat));
    QCOMPARE(localeFormat.longMonthNames[11], system.monthName(12, QLocale::LongFormat));
    QCOMPARE(localeFormat.shortDayNames[0], system.dayName(1, QLocale::ShortFormat));
    QCOMPARE(localeFormat.longDayNames[6], system.dayName(7, QLocale::LongFormat));
    // Group separators are left out when writing and rejected when parsing, which the group
    // separator rows below rely on.
    QCOMPARE(localeFormat.locale->numberOptions(),
             QLocale::NumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator));

    // The fixed record overrides only the short formats and the decimal point.
    QCOMPARE(fixedFormat.shortDateFormat, QStringLiteral("dd.MM.yyyy"));
    QCOMPARE(fixedFormat.shortTimeFormat, QStringLiteral("HH:mm:ss"));
    QCOMPARE(fixedFormat.decimalPoint, QLatin1Char('.'));
    QCOMPARE(fixedFormat.groupSeparator, localeFormat.groupSeparator);
    QCOMPARE(fixedFormat.longDateFormat, localeFormat.longDateFormat);
    QCOMPARE(fixedFormat.longTimeFormat, localeFormat.longTimeFormat);
    QCOMPARE(fixedFormat.longMonthNames[2], localeFormat.longMonthNames[2]);
    // Same locale name, but each record owns a QLocale object of its own.
    QCOMPARE(fixedFormat.locale->name(), localeFormat.locale->name());
    QVERIFY(fixedFormat.locale != localeFormat.locale);

    if (russian()) {
        // Under Russian the locale record uses ',' and a day-first short date.
        QCOMPARE(localeFormat.decimalPoint, QLatin1Char(','));
        QCOMPARE(localeFormat.shortDateFormat, QStringLiteral("dd.MM.yyyy"));
    }
}

void TestFormat::copyKeepsOwnLocale()
{
    // The three arguments are the short date format, the short time format and the decimal point.
    FormatSettings a(QStringLiteral("yyyy-MM-dd"), QStringLiteral("hh.mm"), QLatin1Char(','));
    FormatSettings b;
    QLocale *own = b.locale;
    // Assignment copies every text but keeps b's own locale pointer, so each record still owns
    // exactly one QLocale.
    b = a;
    QCOMPARE(b.locale, own);
    QCOMPARE(b.shortDateFormat, QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(b.shortTimeFormat, QStringLiteral("hh.mm"));
    QCOMPARE(b.decimalPoint, QLatin1Char(','));
    QCOMPARE(b.longDayNames[3], a.longDayNames[3]);

    // The copy constructor gives c a QLocale of its own.
    FormatSettings c(a);
    QVERIFY(c.locale != a.locale);
    QCOMPARE(c.shortDateFormat, a.shortDateFormat);
    // The decimal point comes from the record's field, not from its locale: 1.5 is written "1,5"
    // under any system locale.
    QCOMPARE(floatText(c, 1.5, 8), QStringLiteral("1,5"));

    // readLocale changes the texts, not the digits' locale.
    FormatSettings d;
    QLocale *dOwn = d.locale;
    // readLocale takes the decimal point and names from the German locale, yet the record's own
    // locale pointer stays the same.
    d.readLocale(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(d.locale, dOwn);
    QCOMPARE(d.decimalPoint, QLatin1Char(','));
    QCOMPARE(d.longMonthNames[2], QStringLiteral("März"));
}

void TestFormat::floatTextFixed_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("round up at 2") << 123.456 << 2 << "123.46";
    // Trailing zeros are dropped: 1.05 at eight decimals stays "1.05".
    QTest::newRow("no trailing zeros") << 1.05 << 8 << "1.05";
    // Halves round away from zero: -1.25 at one decimal becomes -1.3 and 2.5 at none becomes 3.
    QTest::newRow("negative half away") << -1.25 << 1 << "-1.3";
    QTest::newRow("half at 0 decimals") << 2.5 << 0 << "3";
    QTest::newRow("below half at 0") << 3.4 << 0 << "3";
    QTest::newRow("3.5 at 0") << 3.5 << 0 << "4";
    QTest::newRow("-3.5 at 0") << -3.5 << 0 << "-4";
    QTest::newRow("-0.5 at 0") << -0.5 << 0 << "-1";
    // Rounding to eight decimals gives 2.00000000, the zeros are dropped and the point with them,
    // leaving "2".
    QTest::newRow("carry into integer") << 1.9999999999 << 8 << "2";
    QTest::newRow("negative carry") << -1.9999999999 << 8 << "-2";
    QTest::newRow("negative below one") << -0.5 << 8 << "-0.5";
    // A value that rounds to zero is written "0", with no minus sign.
    QTest::newRow("tiny negative vanishes") << -0.000000001 << 8 << "0";
    QTest::newRow("tiny vanishes") << 0.000000001 << 8 << "0";
    QTest::newRow("fraction vanishes") << 1.000000001 << 8 << "1";
    QTest::newRow("whole") << 42.0 << 8 << "42";
    QTest::newRow("zero") << 0.0 << 8 << "0";
    QTest::newRow("leading fraction zeros") << 2.0005 << 8 << "2.0005";
    QTest::newRow("eight digits") << 0.12345678 << 8 << "0.12345678";
    // A value exactly at the eighth decimal survives rounding and keeps its sign.
    QTest::newRow("negative small") << -0.00000001 << 8 << "-0.00000001";
    // Up to eleven decimals are accepted.
    QTest::newRow("eleven digits") << 0.5 << 11 << "0.5";
    // Large values keep all integer digits, with no exponent.
    QTest::newRow("large") << 1234567890123.25 << 2 << "1234567890123.25";
    QTest::newRow("epoch seconds") << 1331017689.125 << 8 << "1331017689.125";
    // clang-format on
}

void TestFormat::floatTextFixed()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    // The decimal count is passed as a short.
    QCOMPARE(floatText(fixedFormat, value, short(decimals)), text);
}

void TestFormat::floatTextLocale_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("c");
    QTest::addColumn<QString>("ru");
    // clang-format off
    QTest::newRow("decimal point") << 2.75 << "2.75" << "2,75";
    // No group separator is written even for millions, under either locale.
    QTest::newRow("no group separator") << 1234567.5 << "1234567.5" << "1234567,5";
    QTest::newRow("negative") << -12.125 << "-12.125" << "-12,125";
    QTest::newRow("negative below one") << -0.25 << "-0.25" << "-0,25";
    QTest::newRow("whole") << 1000000.0 << "1000000" << "1000000";
    // clang-format on
}

void TestFormat::floatTextLocale()
{
    QFETCH(double, value);
    QFETCH(QString, c);
    QFETCH(QString, ru);
    // The expected text follows the run's locale.
    QCOMPARE(floatText(localeFormat, value, 8), russian() ? ru : c);
    // The fixed record writes the same digits with '.', whatever the locale.
    QCOMPARE(floatText(fixedFormat, value, 8), c);
}

void TestFormat::textToFloatFixed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("ok");
    // clang-format off
    QTest::newRow("integer") << "12" << 12.0 << true;
    // A point with nothing after it is accepted.
    QTest::newRow("point last") << "12." << 12.0 << true;
    QTest::newRow("3.") << "3." << 3.0 << true;
    QTest::newRow("fraction") << "1.05" << 1.05 << true;
    QTest::newRow("fraction of zeros") << "1.000" << 1.0 << true;
    QTest::newRow("leading zeros count") << "2.0005" << 2.0005 << true;
    QTest::newRow("negative") << "-3.25" << -3.25 << true;
    QTest::newRow("negative below one") << "-0.5" << -0.5 << true;
    // The empty integer part fails and counts as 0 while the fraction still adds 0.5, so the value
    // is 0.5 but the flag is false.
    QTest::newRow("empty integer part") << ".5" << 0.5 << false;
    QTest::newRow("not a number") << "abc" << 0.0 << false;
    QTest::newRow("empty") << "" << 0.0 << false;
    // The integer part 1 is kept; the fraction "2.3" fails, so the result is 1 and false.
    QTest::newRow("two points") << "1.2.3" << 1.0 << false;
    QTest::newRow("comma") << "1,5" << 0.0 << false;
    // Blanks around the text are accepted; a blank inside it is not.
    QTest::newRow("blanks around") << " 12 " << 12.0 << true;
    // The integer part follows the C prefixes: a leading 0 means octal, 0x or 0X hex, so "010" is
    // 8 and "08" fails.
    QTest::newRow("octal") << "010" << 8.0 << true;
    QTest::newRow("bad octal") << "08" << 0.0 << false;
    QTest::newRow("hex") << "0x1F" << 31.0 << true;
    QTest::newRow("hex upper") << "0XfF" << 255.0 << true;
    QTest::newRow("negative hex") << "-0x10" << -16.0 << true;
    QTest::newRow("hex prefix only") << "0x" << 0.0 << false;
    QTest::newRow("sign only") << "-" << 0.0 << false;
    QTest::newRow("plus sign") << "+7" << 7.0 << true;
    QTest::newRow("zero") << "0" << 0.0 << true;
    QTest::newRow("inner blank") << "1 2" << 0.0 << false;
    // The integer part must fit in a qint64: its largest and smallest values parse, one more than
    // the largest fails with 0.
    QTest::newRow("largest") << "9223372036854775807" << 9223372036854775807.0 << true;
    QTest::newRow("smallest") << "-9223372036854775808" << -9223372036854775808.0 << true;
    QTest::newRow("overflow") << "9223372036854775808" << 0.0 << false;
    // A bad fraction keeps the integer value 1 but fails.
    QTest::newRow("bad fraction") << "1.5x" << 1.0 << false;
    QTest::newRow("eight digits") << "1331017689.12345678" << 1331017689.12345678 << true;
    // clang-format on
}

void TestFormat::textToFloatFixed()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(bool, ok);
    // The flag starts opposite to the expected result, proving textToFloat writes it in both
    // outcomes.
    bool done = !ok;
    const double got = textToFloat(fixedFormat, text, &done);
    QCOMPARE(done, ok);
    QCOMPARE(got, value);
    // ok may be null.
    QCOMPARE(textToFloat(fixedFormat, text, nullptr), value);
}

void TestFormat::textToFloatLocale_data()
{
    // A failed part counts as 0; the other part keeps its value.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("cValue");
    QTest::addColumn<bool>("cOk");
    QTest::addColumn<double>("ruValue");
    QTest::addColumn<bool>("ruOk");
    // clang-format off
    QTest::newRow("point") << "1.5" << 1.5 << true << 0.0 << false;
    QTest::newRow("comma") << "1,5" << 0.0 << false << 1.5 << true;
    QTest::newRow("negative comma") << "-2,25" << 0.0 << false << -2.25 << true;
    QTest::newRow("integer") << "1234" << 1234.0 << true << 1234.0 << true;
    // Under Russian the integer part "1 234" holds a group separator and fails, counting 0, while
    // ",5" adds 0.5; under C the whole text is one failing integer part.
    QTest::newRow("group separator") << QString::fromUtf8("1\u00a0234,5") << 0.0 << false << 0.5 << false;
    // Under C the integer "1,234" fails while ".5" gives 0.5; under Russian ',' splits the text
    // into 1 and a failing fraction "234.5", so the result is 1 and false.
    QTest::newRow("C group separator") << "1,234.5" << 0.5 << false << 1.0 << false;
    // clang-format on
}

void TestFormat::textToFloatLocale()
{
    QFETCH(QString, text);
    QFETCH(double, cValue);
    QFETCH(bool, cOk);
    QFETCH(double, ruValue);
    QFETCH(bool, ruOk);
    bool done = false;
    const double got = textToFloat(localeFormat, text, &done);
    QCOMPARE(done, russian() ? ruOk : cOk);
    QCOMPARE(got, russian() ? ruValue : cValue);
}

void TestFormat::roundTrip()
{
    const double values[] = {0.0,        1.5,         -1.5,       0.125,          -0.00000001,
                             12345.6789, -98765.4321, 1e12 + 0.5, 1331017689.125, 0.99999999};
    // Each value goes through text and back with both records.
    for (const FormatSettings *format : {&fixedFormat, &localeFormat}) {
        for (double v : values) {
            const QString text = floatText(*format, v, 8);
            bool ok = false;
            const double back = textToFloat(*format, text, &ok);
            QVERIFY2(ok, qPrintable(text));
            // The allowed error is 1e-9 for values up to 1 in size and 1e-9 times the value above
            // that.
            QVERIFY2(std::fabs(back - v) < 1e-9 * std::max(1.0, std::fabs(v)), qPrintable(text));
        }
    }
}

void TestFormat::zeroPadding_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("pad") << "7" << 3 << "007";
    // Digits longer than the width are kept whole, not cut.
    QTest::newRow("longer") << "1234" << 3 << "1234";
    QTest::newRow("exact") << "123" << 3 << "123";
    // An empty string becomes all zeros of the given width.
    QTest::newRow("empty") << "" << 2 << "00";
    QTest::newRow("zero width") << "5" << 0 << "5";
    // clang-format on
}

void TestFormat::zeroPadding()
{
    QFETCH(QString, digits);
    QFETCH(int, width);
    QFETCH(QString, text);
    QCOMPARE(zeroPad(digits, width), text);
}

void TestFormat::separators_data()
{
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("timeFormat");
    QTest::addColumn<QChar>("dateSep");
    QTest::addColumn<QChar>("timeSep");
    QTest::addColumn<QString>("newDate");
    QTest::addColumn<QString>("newTime");
    // clang-format off
    QTest::newRow("dots and colons") << "dd.MM.yyyy" << "HH:mm:ss" << QChar('.') << QChar(':')
                                     << "dd/MM/yyyy" << "HH-mm-ss";
    // A format with no separator reports a null QChar, and setting a new separator changes
    // nothing.
    QTest::newRow("letters only") << "ddMMyyyy" << "HHmmss" << QChar() << QChar()
                                  << "ddMMyyyy" << "HHmmss";
    // Only the separator found is replaced: ':' becomes '-', while the blank before AP stays.
    QTest::newRow("am pm") << "M/d/yy" << "h:mm AP" << QChar('/') << QChar(':')
                           << "M/d/yy" << "h-mm AP";
    QTest::newRow("empty") << "" << "" << QChar() << QChar() << "" << "";
    // clang-format on
}

void TestFormat::separators()
{
    QFETCH(QString, dateFormat);
    QFETCH(QString, timeFormat);
    QFETCH(QChar, dateSep);
    QFETCH(QChar, timeSep);
    QFETCH(QString, newDate);
    QFETCH(QString, newTime);
    // The decimal point plays no part in the separator checks.
    FormatSettings f(dateFormat, timeFormat, QLatin1Char('.'));
    QCOMPARE(f.dateSeparator(), dateSep);
    QCOMPARE(f.timeSeparator(), timeSep);
    // Every occurrence of the old separator is replaced: "dd.MM.yyyy" becomes "dd/MM/yyyy".
    f.setDateSeparator(QLatin1Char('/'));
    f.setTimeSeparator(QLatin1Char('-'));
    QCOMPARE(f.shortDateFormat, newDate);
    QCOMPARE(f.shortTimeFormat, newTime);
    // Worked case: ignoring case, 'A', 'B' and 'A' are all in "ab", so the first other character
    // is 'c' at index 3.
    QCOMPARE(FormatSettings::indexOfOther(QStringLiteral("ab"), QStringLiteral("ABAc")), 3);
    // Empty text has no other character and gives -1.
    QCOMPARE(FormatSettings::indexOfOther(QStringLiteral("ab"), QString()), -1);
}

void TestFormat::dateTime_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("utc") << QDateTime(QDate(2012, 3, 5), QTime(7, 8, 9), Qt::UTC) << "05.03.2012 07:08:09";
    // The local and UTC rows expect the same text, so the stored clock time is written without
    // shifting it to another zone.
    QTest::newRow("local") << QDateTime(QDate(2012, 3, 5), QTime(7, 8, 9), Qt::LocalTime)
                           << "05.03.2012 07:08:09";
    // Milliseconds are dropped, not rounded: 23:59:59.999 stays 23:59:59 on the same day.
    QTest::newRow("milliseconds dropped") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)
                                          << "31.12.1999 23:59:59";
    // An invalid date-time gives empty text.
    QTest::newRow("invalid") << QDateTime() << "";
    // clang-format on
}

void TestFormat::dateTime()
{
    QFETCH(QDateTime, value);
    QFETCH(QString, text);
    // fixedFormat's short date and time formats give "dd.MM.yyyy HH:mm:ss", so 5 March 2012
    // 07:08:09 becomes "05.03.2012 07:08:09".
    QCOMPARE(dateTimeText(fixedFormat, value), text);
}

// QTEST_GUILESS_MAIN builds a QCoreApplication, and the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
