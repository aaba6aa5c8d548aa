/*
 * Tests the date and time helpers: epoch seconds that count the local wall-clock fields from
 * 1970-01-01 as if they were UTC, day numbers counted from 30.12.1899, year*1000+day ordinals,
 * splitting of seconds into calendar fields with rounding carry, and the dd.MM.yyyy HH:mm:ss
 * texts, settings and extremes built on them. Each _data slot builds rows that QtTest hands one by
 * one to the slot of the same name through QFETCH. Several tests read TZ and expect different
 * results under Europe/Berlin, Europe/Moscow or any other zone, so one run checks only the
 * expectations of its own zone.
 */
#include <QtTest>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include "epochtime.h"
#include "formatsettings.h"

// Epoch seconds, day numbers and the date-time helpers; run under several time zones.
class TestEpochTime : public QObject
{
    Q_OBJECT
private slots:
    void epochCases_data();
    void epochCases();
    void calendarAgainstQt();
    void dayRoundTrip_data();
    void dayRoundTrip();
    void dayNumbers_data();
    void dayNumbers();
    void calendarHelpers();
    void ordinalDates_data();
    void ordinalDates();
    void splitEpoch_data();
    void splitEpoch();
    void buildAndSplit();
    void twoDigitTexts_data();
    void twoDigitTexts();
    void texts();
    void utcOffset();
    void parseText_data();
    void parseText();
    void fieldTexts();
    void settings();
    void extremes();
    void daysText();
};

// Builds a Qt::LocalTime value; the defaulted fields make local(y, m, d) midnight of that day.
static QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

void TestEpochTime::epochCases_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<double>("seconds");

    // clang-format off
    QTest::newRow("epoch") << local(1970, 1, 1) << 0.0;
    QTest::newRow("half second local") << local(1970, 1, 1, 0, 0, 0, 500) << 0.5;
    QTest::newRow("half second utc")
        << QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0, 500), Qt::UTC) << 0.5;
    // 1330560000 = 15400 days * 86400, the value of 2012-03-01 00:00 UTC; the row expects it for
    // local midnight under every TZ, so the wall-clock fields are counted as if they were UTC.
    QTest::newRow("1 March 2012") << local(2012, 3, 1) << 1330560000.0;
    QTest::newRow("leap day 2000") << local(2000, 2, 29) << 951782400.0;
    QTest::newRow("last day of 400 years") << local(2000, 12, 31) << 978220800.0;
    // One second before the epoch gives -1, so earlier moments come out negative rather than
    // clamped.
    QTest::newRow("before 1970") << local(1969, 12, 31, 23, 59, 59) << -1.0;
    QTest::newRow("3725.5") << local(1970, 1, 1, 1, 2, 5, 500) << 3725.5;
    QTest::newRow("January of leap year") << local(2012, 1, 31, 12) << 1328011200.0;
    // clang-format on
}

void TestEpochTime::epochCases()
{
    QFETCH(QDateTime, value);
    QFETCH(double, seconds);

    QCOMPARE(toEpochSeconds(value), seconds);
    const QDateTime back = fromEpochSeconds(seconds);
    // The way back always yields a LocalTime value, whatever the spec of the value that produced
    // the seconds.
    QCOMPARE(back.timeSpec(), Qt::LocalTime);
    QCOMPARE(back.date(), value.date());
    QCOMPARE(back.time(), value.time());
    // Less than half a millisecond off still comes back to the same moment.
    QCOMPARE(fromEpochSeconds(seconds + 0.0004).time(), value.time());
    QCOMPARE(fromEpochSeconds(seconds - 0.0004).time(), value.time());
}

// Every day from 1600 to 2400 (leap rules of 4, 100 and 400 years) against Qt's calendar.
void TestEpochTime::calendarAgainstQt()
{
    const QDate epoch(1970, 1, 1);
    for (QDate d(1600, 1, 1); d <= QDate(2400, 12, 31); d = d.addDays(1)) {
        // daysTo from 1970-01-01 is negative for earlier days, so days before the epoch expect
        // negative multiples of 86400.
        const double expected = double(epoch.daysTo(d)) * 86400.0;
        const double s = epochSeconds(d.year(), d.month(), d.day(), 0, 0, 0.0);
        if (s != expected)
            QFAIL(qPrintable(d.toString(Qt::ISODate) + ": " + QString::number(s, 'f', 0)));
        int y, m, dd, h, mi;
        double sec;
        // 45296.25 = 12*3600 + 34*60 + 56.25, so every day must split back to 12:34:56.25 on the
        // same date.
        QVERIFY(calendarFromSeconds(s + 45296.25, &y, &m, &dd, &h, &mi, &sec));
        if (QDate(y, m, dd) != d || h != 12 || mi != 34 || qAbs(sec - 56.25) > 1e-4)
            QFAIL(qPrintable(d.toString(Qt::ISODate) + " came back as "
                             + QDate(y, m, dd).toString(Qt::ISODate)));
    }
}

void TestEpochTime::dayRoundTrip_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("gapZones"); // zones in which the day has a one-hour gap

    // clang-format off
    QTest::newRow("ordinary day") << QDate(2012, 5, 10) << QString();
    // gapZones names the TZ values in which one hour of this day is skipped; the fall-back rows
    // name none because a repeated hour leaves no clock time invalid.
    QTest::newRow("Berlin spring forward") << QDate(2012, 3, 25) << "Europe/Berlin";
    QTest::newRow("Berlin fall back") << QDate(2012, 10, 28) << QString();
    QTest::newRow("Moscow last spring forward") << QDate(2011, 3, 27) << "Europe/Moscow Europe/Berlin";
    QTest::newRow("Moscow back to winter") << QDate(2014, 10, 26) << QString();
    QTest::newRow("leap day") << QDate(2000, 2, 29) << QString();
    QTest::newRow("epoch") << QDate(1970, 1, 1) << QString();
    QTest::newRow("before epoch") << QDate(1969, 12, 31) << QString();
    // 30.12.1899 is day number 0; the next rows check days on both sides of it and far before it.
    QTest::newRow("zero date") << QDate(1899, 12, 30) << QString();
    QTest::newRow("before zero date") << QDate(1899, 12, 29) << QString();
    QTest::newRow("far before zero date") << QDate(1812, 9, 7) << QString();
    // clang-format on
}

// Every whole second of the day, and every millisecond value across the day, must come
// back exactly through both numeric forms.
void TestEpochTime::dayRoundTrip()
{
    QFETCH(QDate, day);
    QFETCH(QString, gapZones);

    // dayStart is the value of local midnight; every clock second s of the day is expected at
    // dayStart + s, which holds even on changeover days because wall-clock fields are counted.
    const double dayStart = epochSeconds(day.year(), day.month(), day.day(), 0, 0, 0.0);
    int gap = 0;
    // Pass 0 uses whole seconds; pass 1 adds (s*7)%1000 milliseconds, which runs through all 1000
    // values across the day, e.g. s = 143 gives 1001 % 1000 = 1 ms.
    for (int pass = 0; pass < 2; ++pass) {
        for (int s = 0; s < 86400; ++s) {
            const int ms = pass == 0 ? 0 : (s * 7) % 1000;
            const QTime t = QTime::fromMSecsSinceStartOfDay(s * 1000 + ms);
            const QDateTime value(day, t, Qt::LocalTime);
            if (!value.isValid()) { // a clock time that this zone skips
                ++gap;
                // The number such a skipped clock time would have must also give an invalid
                // QDateTime rather than a shifted one.
                QVERIFY(!fromEpochSeconds(dayStart + s + ms / 1000.0).isValid());
                continue;
            }
            const double e = toEpochSeconds(value);
            if (qAbs(e - (dayStart + s + ms / 1000.0)) > 1e-6)
                QFAIL(qPrintable(t.toString("HH:mm:ss.zzz") + " gives " + QString::number(e, 'f', 4)));
            const QDateTime fromE = fromEpochSeconds(e);
            // QDateTime equality compares instants, so time and spec are checked as well to catch
            // a value that names the same moment with other fields.
            if (fromE != value || fromE.time() != t || fromE.timeSpec() != Qt::LocalTime)
                QFAIL(qPrintable("epoch seconds: " + t.toString("HH:mm:ss.zzz") + " came back as "
                                 + fromE.toString("yyyy-MM-dd HH:mm:ss.zzz")));

            const double n = dayNumber(value);
            // Both day-number functions are expected to give the same value for every moment.
            QCOMPARE(dateTimeToDayNumber(value), n);
            const QDateTime fromN = fromDayNumber(n);
            if (fromN != value || fromN.time() != t || fromN.date() != day)
                QFAIL(qPrintable("day number: " + t.toString("HH:mm:ss.zzz") + " came back as "
                                 + fromN.toString("yyyy-MM-dd HH:mm:ss.zzz")));
        }
    }
    // Splitting on blanks lets one row name several zones; a matching TZ expects 3600 skipped
    // seconds in each of the two passes.
    const bool gapHere =
        gapZones.split(' ', Qt::SkipEmptyParts).contains(QString::fromLocal8Bit(qgetenv("TZ")));
    QCOMPARE(gap, gapHere ? 2 * 3600 : 0);
}

void TestEpochTime::dayNumbers_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<double>("number");

    // clang-format off
    QTest::newRow("zero date") << local(1899, 12, 30) << 0.0;
    // 1900-01-01 is two days after the zero date and 12:00 adds 0.5.
    QTest::newRow("1900-01-01 12:00") << local(1900, 1, 1, 12) << 2.5;
    // Before the zero date the time of day is added away from zero: 29.12.1899 is day -1 and 06:00
    // adds 0.25 to the magnitude, giving -1.25 rather than -0.75.
    QTest::newRow("29.12.1899 06:00") << local(1899, 12, 29, 6) << -1.25;
    QTest::newRow("28.12.1899 18:00") << local(1899, 12, 28, 18) << -2.75;
    // 40973 days after the zero date, plus 25689 = 7*3600 + 8*60 + 9 seconds as a fraction of a
    // day.
    QTest::newRow("2012-03-05 07:08:09") << local(2012, 3, 5, 7, 8, 9) << 40973.0 + 25689.0 / 86400.0;
    // clang-format on
}

void TestEpochTime::dayNumbers()
{
    QFETCH(QDateTime, value);
    QFETCH(double, number);
    QCOMPARE(dayNumber(value), number);
    QCOMPARE(dateTimeToDayNumber(value), number);
    QCOMPARE(fromDayNumber(number), value);
    QCOMPARE(dayNumberToDateTime(number), value);
    QCOMPARE(fromDayNumber(number).timeSpec(), Qt::LocalTime);
}

void TestEpochTime::calendarHelpers()
{
    // Between -1 and 0 the day is the zero date itself.
    QCOMPARE(fromDayNumber(-0.5), local(1899, 12, 30, 12));
    // A fraction that rounds up to a whole day moves to the next midnight.
    QCOMPARE(fromDayNumber(1.0 - 1e-10), local(1899, 12, 31));
    // A NaN day number and an infinite epoch value both give an invalid QDateTime.
    QVERIFY(!fromDayNumber(qQNaN()).isValid());
    QVERIFY(!fromEpochSeconds(qInf()).isValid());
    int y = 1, m = 1, d = 1, h = 1, mi = 1;
    double sec = 1;
    QVERIFY(!calendarFromSeconds(qInf(), &y, &m, &d, &h, &mi, &sec));
    // On failure calendarFromSeconds sets the month to 0, replacing the 1 it held before.
    QCOMPARE(m, 0);

    struct MD
    {
        int dayOfYear, year;
        bool ok;
        int month, day;
    };
    // Day 60 is 29 February in leap 2012 but 1 March in 2011; 366 is valid only in a leap year and
    // 0 never is; 1900 is not leap, so its day 365 is 31 December.
    const MD mds[] = {
        {60, 2012, true, 2, 29},   {60, 2011, true, 3, 1},    {366, 2011, false, 0, 0},
        {0, 2012, false, 0, 0},    {366, 2012, true, 12, 31}, {1, 1900, true, 1, 1},
        {365, 1900, true, 12, 31}, {31, 2001, true, 1, 31},   {32, 2001, true, 2, 1},
    };
    for (const MD &c : mds) {
        // The month and day start at -1, so the failing rows prove they are written as 0.
        int m = -1, d = -1;
        QCOMPARE(monthAndDay(c.dayOfYear, c.year, &m, &d), c.ok);
        QCOMPARE(m, c.month);
        QCOMPARE(d, c.day);
    }

    int first = 0, last = 0;
    // The month is split in tens of days: first argument 1 gives 1 to 10, 2 gives 11 to 20, 3
    // gives 21 to the month's last day (29 in February 2012, 30 in April); the row with 7 expects
    // February 2011's last day, 28.
    decadeDays(3, 2012, 2, &first, &last);
    QCOMPARE(first, 21);
    QCOMPARE(last, 29);
    decadeDays(7, 2011, 2, &first, &last);
    QCOMPARE(last, 28);
    decadeDays(1, 2011, 4, &first, &last);
    QCOMPARE(first, 1);
    QCOMPARE(last, 10);
    decadeDays(2, 2011, 4, &first, &last);
    QCOMPARE(first, 11);
    QCOMPARE(last, 20);
    decadeDays(3, 2011, 4, &first, &last);
    QCOMPARE(last, 30);
}

void TestEpochTime::ordinalDates_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<qint64>("ordinal");

    // clang-format off
    QTest::newRow("2012-03-01, leap year") << 2012 << 3 << 1 << qint64(2012061);
    QTest::newRow("2011-03-01") << 2011 << 3 << 1 << qint64(2011060);
    QTest::newRow("2012-02-29") << 2012 << 2 << 29 << qint64(2012060);
    QTest::newRow("2000-12-31") << 2000 << 12 << 31 << qint64(2000366);
    // clang-format on
    // Years whose thousandfold no longer fits an int (a date QDate still holds).
    // clang-format off
    QTest::newRow("last year that fits an int") << 2147483 << 12 << 31 << qint64(2147483365);
    QTest::newRow("2147484-01-01") << 2147484 << 1 << 1 << qint64(2147484001);
    // For a negative year the day is still added: -2147484000 + 1 = -2147483999.
    QTest::newRow("-2147484-01-01") << -2147484 << 1 << 1 << qint64(-2147483999);
    QTest::newRow("100000000-03-01, leap year") << 100000000 << 3 << 1 << qint64(100000000061);
    // clang-format on
}

void TestEpochTime::ordinalDates()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(qint64, ordinal);
    QVERIFY(QDate(year, month, day).isValid());
    QCOMPARE(qint64(ordinalDate(year, month, day)), ordinal);
    int m = 0, d = 0;
    // Subtracting year*1000 in 64 bits recovers the day of year, which monthAndDay must map back
    // to the original month and day.
    QVERIFY(monthAndDay(int(ordinal - qint64(year) * 1000), year, &m, &d));
    QCOMPARE(m, month);
    QCOMPARE(d, day);
}

void TestEpochTime::splitEpoch_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QDateTime>("expected"); // whole-second fields
    QTest::addColumn<int>("fraction");
    QTest::addColumn<double>("rounded");

    // The value of 23:59:00 on 31.12.2011; rows add seconds to it.
    const double newYearsEve = epochSeconds(2011, 12, 31, 23, 59, 0.0);
    // clang-format off
    QTest::newRow("carry into the new year") << newYearsEve + 59.9996 << 3 << local(2012, 1, 1) << 0 << 0.0;
    // The fraction is given in units of the precision: 0.25 at two digits is 25.
    QTest::newRow("hundredths") << newYearsEve + 7.25 << 2 << local(2011, 12, 31, 23, 59, 7) << 25 << 7.25;
    QTest::newRow("tenths round up") << newYearsEve + 7.96 << 1 << local(2011, 12, 31, 23, 59, 8) << 0 << 8.0;
    // With precision 0, 59.9997 rounds to 60 and carries into the leap day 29 February 2012.
    QTest::newRow("thousandths") << epochSeconds(2012, 2, 28, 23, 59, 59.9997) << 0
                                 << local(2012, 2, 29) << 0 << 0.0;
    // 59.99 at one digit is 60.0, which carries to 1 March because February 2011 has 28 days.
    QTest::newRow("end of February") << epochSeconds(2011, 2, 28, 23, 59, 59.99) << 1
                                     << local(2011, 3, 1) << 0 << 0.0;
    // clang-format on
}

void TestEpochTime::splitEpoch()
{
    QFETCH(double, seconds);
    QFETCH(int, precision);
    QFETCH(QDateTime, expected);
    QFETCH(int, fraction);
    QFETCH(double, rounded);

    int y, mo, d, h, mi, s, f;
    // r starts at -1 so the compare proves that the rounded seconds are written.
    double r = -1;
    splitEpochSeconds(seconds, &y, &mo, &d, &h, &mi, &s, &f, precision, &r);
    QCOMPARE(local(y, mo, d, h, mi, s), expected);
    QCOMPARE(f, fraction);
    QCOMPARE(r, rounded);
    // A null pointer for the rounded seconds is accepted and the fraction comes out the same.
    splitEpochSeconds(seconds, &y, &mo, &d, &h, &mi, &s, &f, precision, nullptr);
    QCOMPARE(f, fraction);
}

void TestEpochTime::buildAndSplit()
{
    QDateTime out = local(2001, 1, 1);
    QVERIFY(!makeDateTime(2011, 2, 29, 0, 0, 0, 0, out));
    // On failure makeDateTime leaves the output untouched; 29 February 2011 does not exist.
    QCOMPARE(out, local(2001, 1, 1));
    QVERIFY(!makeDateTime(2012, 2, 29, 24, 0, 0, 0, out));
    QVERIFY(makeDateTime(2012, 2, 29, 23, 59, 59, 999, out));
    QCOMPARE(out, local(2012, 2, 29, 23, 59, 59, 999));

    QTime t;
    QVERIFY(!makeTime(12, 60, 0, 0, t));
    QVERIFY(!t.isValid());
    QVERIFY(makeTime(12, 5, 6, 7, t));
    QCOMPARE(t, QTime(12, 5, 6, 7));
    QDate d;
    QVERIFY(!makeDate(2011, 13, 1, d));
    QVERIFY(makeDate(2011, 12, 1, d));
    QCOMPARE(d, QDate(2011, 12, 1));

    int y = -1, mo = -1, dd = -1, h = -1, mi = -1, s = -1, ms = -1;
    QVERIFY(!splitDateTime(QDateTime(), &y, &mo, &dd, &h, &mi, &s, &ms));
    // For an invalid value splitDateTime returns false and writes none of the outputs.
    QCOMPARE(y, -1);
    QVERIFY(splitDateTime(local(2012, 3, 5, 7, 8, 9, 250), &y, &mo, &dd, &h, &mi, &s, &ms));
    QCOMPARE(QVector<int>({y, mo, dd, h, mi, s, ms}), QVector<int>({2012, 3, 5, 7, 8, 9, 250}));
    double secs = 0;
    QVERIFY(splitDateTime(local(2012, 3, 5, 7, 8, 9, 250), &y, &mo, &dd, &h, &mi, &secs));
    // The double overload folds the milliseconds into the seconds: 9 + 250/1000 = 9.25.
    QCOMPARE(secs, 9.25);
    QVERIFY(!splitTime(QTime(), &h, &mi, &s, &ms));
    QVERIFY(!splitTime(QDateTime(), &h, &mi, &s, &ms));
    QVERIFY(splitTime(QTime(1, 2, 3, 4), &h, &mi, &s, &ms));
    QCOMPARE(QVector<int>({h, mi, s, ms}), QVector<int>({1, 2, 3, 4}));

    QVERIFY(isZeroDate(QDate(1899, 12, 30)));
    // The time of day is ignored; only the date has to be 30.12.1899, and an invalid date never
    // counts.
    QVERIFY(isZeroDate(local(1899, 12, 30, 15)));
    QVERIFY(!isZeroDate(QDate(1899, 12, 31)));
    QVERIFY(!isZeroDate(QDate()));
    QVERIFY(isMidnight(QTime(0, 0)));
    QVERIFY(isMidnight(QTime())); // an invalid time counts as midnight
    QVERIFY(!isMidnight(QTime(0, 0, 0, 1)));
    // For a QDateTime only the time part is checked against midnight.
    QVERIFY(isMidnight(local(2012, 3, 5)));
    QVERIFY(!isMidnight(local(2012, 3, 5, 0, 1)));
}

void TestEpochTime::twoDigitTexts_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("empty") << "" << "00";
    QTest::newRow("one digit") << "7" << "07";
    QTest::newRow("one native digit") << QString(QChar(0x0663)) << QString(QLatin1Char('0') + QChar(0x0663));
    QTest::newRow("one blank") << " " << "0 ";
    QTest::newRow("two digits") << "12" << "12";
    QTest::newRow("negative one digit") << "-5" << "-5";
    QTest::newRow("four digits") << "2012" << "2012";
    // clang-format on
}

void TestEpochTime::twoDigitTexts()
{
    QFETCH(QString, digits);
    QFETCH(QString, text);
    QCOMPARE(twoDigits(digits), text);
}

void TestEpochTime::texts()
{
    QCOMPARE(dateTimeToText(local(2012, 5, 10, 10)), QString("10.05.2012 10:00:00"));
    // At midnight the time is left out; 500 ms after midnight still prints as date only, since the
    // text stops at whole seconds.
    QCOMPARE(dateTimeToText(local(2012, 5, 10)), QString("10.05.2012"));
    QCOMPARE(dateTimeToText(local(2012, 5, 10, 0, 0, 0, 500)), QString("10.05.2012"));
    QCOMPARE(dateTimeToText(local(2012, 5, 10, 7, 8, 9)), QString("10.05.2012 07:08:09"));
    // An invalid value prints as the zero date, and a value with only a time prints as the time
    // alone.
    QCOMPARE(dateTimeToText(QDateTime()), QString("30.12.1899"));
    QCOMPARE(dateTimeToText(QDateTime(QDate(), QTime(7, 8, 9))), QString("07:08:09"));

    // The text describes the current moment, so only its shape is checked; the offset must be
    // whole hours.
    const QString rfc = rfcDateTimeText();
    QVERIFY2(QRegularExpression("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [1-9][0-9]? "
                                "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
                                "[0-2][0-9]:[0-5][0-9]:[0-5][0-9] [+-][0-9]{2}00$")
                 .match(rfc)
                 .hasMatch(),
             qPrintable(rfc));

    // Index 0 is empty so month numbers 1 to 12 index the table directly.
    QCOMPARE(genitiveMonthNames[0], QString());
    QCOMPARE(genitiveMonthNames[1], QString("января"));
    QCOMPARE(genitiveMonthNames[5], QString("мая"));
    QCOMPARE(genitiveMonthNames[12], QString("декабря"));
}

void TestEpochTime::utcOffset()
{
    const QByteArray zone = qgetenv("TZ");
    struct Case
    {
        QDateTime value;
        const char *utc;
        const char *moscow;
        const char *berlin;
    };
    // Under Europe/Moscow the offset is +0400 in both 2012 dates and +0300 in 2016; under
    // Europe/Berlin it follows summer (+0200) and winter (+0100); any other TZ expects +0000.
    const Case cases[] = {
        {local(2012, 6, 1, 12), "+0000", "+0400", "+0200"},
        {local(2012, 1, 15, 12), "+0000", "+0400", "+0100"},
        {local(2016, 1, 15, 12), "+0000", "+0300", "+0100"},
    };
    for (const Case &c : cases) {
        // A copy is passed because utcOffsetText changes the value it gets.
        QDateTime value = c.value;
        const char *expected = zone == "Europe/Moscow"   ? c.moscow
                               : zone == "Europe/Berlin" ? c.berlin
                                                         : c.utc;
        QCOMPARE(utcOffsetText(value), QString(expected));
        // The caller's value is relabelled as UTC with its fields unchanged.
        QCOMPARE(value.timeSpec(), Qt::UTC);
        QCOMPARE(value.time(), QTime(12, 0));
    }
    QDateTime invalid;
    QVERIFY(utcOffsetText(invalid).endsWith("00"));
    // An invalid value still yields a text ending in "00" and is valid afterwards.
    QVERIFY(invalid.isValid());
}

void TestEpochTime::parseText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QDateTime>("result");

    // The fallback has a distinct time, 01:01:01, so a failed parse returning it is visible.
    const QDateTime fallback = local(2000, 1, 1, 1, 1, 1);
    // clang-format off
    QTest::newRow("date and time") << "5.3.2012 7:8:9" << false << local(2012, 3, 5, 7, 8, 9);
    QTest::newRow("date only") << "5.3.2012" << false << local(2012, 3, 5);
    QTest::newRow("padded") << "05.03.2012 07:08:09" << false << local(2012, 3, 5, 7, 8, 9);
    QTest::newRow("time only") << "7:8:9" << false << QDateTime(QDate(), QTime(7, 8, 9));
    // Text after the date must be a full H:m:s time; a lone trailing blank, a single colon or a
    // field out of range fails the whole parse.
    QTest::newRow("blank and no time") << "5.3.2012 " << true << fallback;
    QTest::newRow("31 February") << "31.2.2012" << true << fallback;
    QTest::newRow("empty") << "" << true << fallback;
    QTest::newRow("one point") << "5.3" << true << fallback;
    QTest::newRow("letters in day") << "x.3.2012" << true << fallback;
    QTest::newRow("bad year") << "5.3.20x2" << true << fallback;
    QTest::newRow("one colon") << "5.3.2012 7:8" << true << fallback;
    QTest::newRow("hour 25") << "5.3.2012 25:0:0" << true << fallback;
    QTest::newRow("bad time alone") << "7:61:0" << true << fallback;
    QTest::newRow("bad seconds") << "7:8:9x" << true << fallback;
    // clang-format on
}

void TestEpochTime::parseText()
{
    QFETCH(QString, text);
    QFETCH(bool, failed);
    QFETCH(QDateTime, result);

    const QDateTime fallback = local(2000, 1, 1, 1, 1, 1);
    // f starts at the opposite of the expected flag, so the compare proves parseDateTimeText wrote
    // it.
    bool f = !failed;
    const QDateTime value = parseDateTimeText(text, &f, fallback);
    QCOMPARE(f, failed);
    QCOMPARE(value.date(), result.date());
    QCOMPARE(value.time(), result.time());
    // A null flag pointer is accepted and the result is the same.
    QCOMPARE(parseDateTimeText(text, nullptr, fallback).time(), result.time());
}

void TestEpochTime::fieldTexts()
{
    QString y, mo, d, h, mi, s, tail = "old";
    // The year is padded to four digits; with 250 ms the tail gains the tenths digit, "09.2",
    // replacing "old".
    dateTimeFieldTexts(812, 3, 5, 7, 8, 9, 250, &y, &mo, &d, &h, &mi, &s, &tail, false);
    QCOMPARE(QStringList({y, mo, d, h, mi, s, tail}),
             QStringList({"0812", "03", "05", "07", "08", "09", "09.2"}));
    // With 99 ms the tail is "09." when the last argument is true; the next call, with false,
    // gives "09".
    dateTimeFieldTexts(2012, 12, 31, 23, 59, 9, 99, &y, &mo, &d, &h, &mi, &s, &tail, true);
    QCOMPARE(QStringList({y, mo, d, h, mi, s, tail}),
             QStringList({"2012", "12", "31", "23", "59", "09", "09."}));
    // Null pointers for the other fields are accepted; only the tail is written.
    dateTimeFieldTexts(2012, 12, 31, 23, 59, 9, 99, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &tail, false);
    QCOMPARE(tail, QString("09"));
}

void TestEpochTime::settings()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("t.ini");
    const QDateTime fallback = local(1999, 9, 9, 9, 9, 9);
    {
        QSettings s(path, QSettings::IniFormat);
        writeDateTimeSetting(s, "a/when", local(2012, 3, 5, 17, 8, 9, 999));
        writeDateTimeSetting(s, "a/none", QDateTime());
        s.setValue("a/bad", "5.3.2012");
    }
    QSettings s(path, QSettings::IniFormat);
    // The value is stored as text down to whole seconds, so the 999 ms are dropped rather than
    // rounded up.
    QCOMPARE(s.value("a/when").toString(), QString("05.03.2012 17:08:09"));
    QCOMPARE(readDateTimeSetting(s, "a/when", fallback), local(2012, 3, 5, 17, 8, 9));
    // An invalid value is stored as an empty text, and reading an empty or missing key returns the
    // fallback.
    QCOMPARE(s.value("a/none").toString(), QString());
    QCOMPARE(readDateTimeSetting(s, "a/none", fallback), fallback);
    QCOMPARE(readDateTimeSetting(s, "a/missing", fallback), fallback);
    // "5.3.2012", which parseDateTimeText accepts as a date, reads back here as an invalid value,
    // not as the fallback.
    QVERIFY(!readDateTimeSetting(s, "a/bad", fallback).isValid());
}

void TestEpochTime::extremes()
{
    const QStringList texts{"",
                            "05.03.2012 07:08:09",
                            "garbage",
                            "01.01.2010 00:00:00",
                            "05.03.2012 07:08:09",
                            "31.12.2013 23:59:59",
                            "01.01.2010 00:00:00"};
    QDateTime latest, earliest;
    int li = 0, ei = 0;
    latestAndEarliest(texts, &latest, &earliest, &li, &ei, &fixedFormat);
    QCOMPARE(latest, local(2013, 12, 31, 23, 59, 59));
    QCOMPARE(earliest, local(2010, 1, 1));
    // The latest text appears once, at index 5; the earliest appears at 3 and 6 and the first of
    // them is reported.
    QCOMPARE(li, 5);
    QCOMPARE(ei, 3);

    latestAndEarliest({"", "x"}, &latest, &earliest, &li, &ei, &fixedFormat);
    // When no text parses, the results stay at their start values, 1 January of year 1 and of
    // 4000, with both indexes -1.
    QCOMPARE(latest, local(1, 1, 1));
    QCOMPARE(earliest, local(4000, 1, 1));
    QCOMPARE(li, -1);
    QCOMPARE(ei, -1);

    // Without a record the user's locale formats are read.
    const QString now = dateTimeText(localeFormat, local(2012, 3, 5, 7, 8, 0));
    // The earliest value and its index may be passed as null pointers.
    latestAndEarliest({now}, &latest, nullptr, &li, nullptr, nullptr);
    QCOMPARE(li, 0);
    QCOMPARE(latest.date(), QDate(2012, 3, 5));
}

void TestEpochTime::daysText()
{
    // Days from 1 January of year 0: 1 January 2000 is day 730485.
    QCOMPARE(dateTextFromDays(730485, fixedFormat), QString("01.01.2000"));
    // 2000 is a leap year, so 59 days after 1 January is 29 February.
    QCOMPARE(dateTextFromDays(730485 + 59, fixedFormat), QString("29.02.2000"));
}

QTEST_GUILESS_MAIN(TestEpochTime)
#include "tst_epochtime.moc"
