/*
 * Converts between calendar fields and numeric time scales. One scale is seconds since 1970-01-01,
 * worked out by hand from Gregorian 400-, 100- and 4-year cycles with no time zone applied. The
 * other is day numbers counted from zeroDate and zeroDateTime. The file also builds and splits
 * QDate, QTime and QDateTime values, formats and parses dd.MM.yyyy hh:mm:ss texts, and stores
 * date-times in QSettings. The month tables are indexed 1 to 12 with slot 0 unused. Numbers are
 * written through localeFormat's locale.
 */
#include "epochtime.h"

#include "formatsettings.h"
#include "librarystatics.h"
#include "numbers.h"
#include "textutil.h"

#include <QLocale>
#include <QSettings>

#include <cmath>

// February has its common-year length here; functions that need the leap day add it themselves.
const int daysPerMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days before the first of each month in a common year; for example, March gives 31 + 28 = 59.
const int daysBeforeMonth[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// Month names in the genitive case, as written after a day number; slot 0 is empty.
const QString genitiveMonthNames[13] = {
    QString(),
    QStringLiteral("января"),
    QStringLiteral("февраля"),
    QStringLiteral("марта"),
    QStringLiteral("апреля"),
    QStringLiteral("мая"),
    QStringLiteral("июня"),
    QStringLiteral("июля"),
    QStringLiteral("августа"),
    QStringLiteral("сентября"),
    QStringLiteral("октября"),
    QStringLiteral("ноября"),
    QStringLiteral("декабря"),
};

namespace {

const qint64 secondsTo1970 = 62135596800LL; // 0001-01-01 00:00 to 1970-01-01 00:00
const qint64 daysTo1970 = 719163;           // 0001-01-01 to 1970-01-01
const qint64 secondsPerDay = 86400;
const qint64 msecsPerDay = 86400000;
// Days in Gregorian cycles: 400*365 + 97, 100*365 + 24 and 4*365 + 1.
const qint64 days400 = 146097;
const qint64 days100 = 36524;
const qint64 days4 = 1461;

// Writes through an optional out-pointer and skips a null one, so callers can ask for any subset
// of fields.
template <typename T>
void put(T *out, const T &value)
{
    if (out)
        *out = value;
}

// A month outside 1..12 counts as having no days before it, instead of reading past the table.
int monthOffset(int month)
{
    return month >= 1 && month <= 12 ? daysBeforeMonth[month] : 0;
}

// Clock fields of a time; an invalid time counts as midnight.
struct Clock
{
    int hour = 0, minute = 0, second = 0, msec = 0;
};

Clock clockOf(const QTime &t)
{
    Clock c;
    if (t.isValid()) {
        c.hour = t.hour();
        c.minute = t.minute();
        c.second = t.second();
        c.msec = t.msec();
    }
    return c;
}

QString number(qint64 n)
{
    return localeFormat.locale->toString(n);
}

QString twoDigitNumber(qint64 n)
{
    return twoDigits(number(n));
}

// Rounds toward negative infinity, whereas C++ '/' truncates toward zero; floorDiv(-1500, 1000) is
// -2, while -1500 / 1000 is -1.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

double epochSeconds(int year, int month, int day, int hour, int minute, double seconds)
{
    const qint64 y = year;
    qint64 d = day + monthOffset(month);
    if (QDate::isLeapYear(year) && (month == 1 || month == 2))
        d -= 1; // the year's leap day is already counted by year / 4 ... below
    // Example: for 1970-01-01, 1969*365 + 492 - 19 + 4 - 719163 + 1 = 0.
    const qint64 days = (y - 1) * 365 + y / 4 - y / 100 + y / 400 - daysTo1970 + d;
    // Hour and minute are widened to 64 bits before multiplying; seconds keep their fraction.
    return double(days * secondsPerDay + qint64(hour) * 3600 + qint64(minute) * 60) + seconds;
}

double toEpochSeconds(const QDateTime &value)
{
    const QDate date = value.date();
    const Clock c = clockOf(value.time());
    return epochSeconds(date.year(), date.month(), date.day(), c.hour, c.minute, c.second + c.msec / 1000.0);
}

bool calendarFromSeconds(double seconds, int *year, int *month, int *day, int *hour, int *minute,
                         double *second)
{
    // Shifting to seconds since 0001-01-01 lets the cycle arithmetic below start at year 1.
    // Non-finite values, and values beyond 9e18 (near the qint64 limit), zero every field and
    // fail.
    const double x = seconds + double(secondsTo1970);
    if (!std::isfinite(x) || std::fabs(x) > 9e18) {
        put(year, 0);
        put(month, 0);
        put(day, 0);
        put(hour, 0);
        put(minute, 0);
        put(second, 0.0);
        return false;
    }
    // The whole part drives the calendar, and the fraction goes only into the second.
    const double f = fractionalPart(x);
    const qint64 n = qint64(x);

    // Example: 1970-01-01 00:00 gives x = 62135596800, dayCount 719162 and s 0.
    const qint64 dayCount = n / secondsPerDay;
    const qint64 s = n % secondsPerDay;
    put(hour, int(s / 3600));
    put(minute, int((s % 3600) / 60));
    put(second, double(s % 60) + f);

    const qint64 q400 = dayCount / days400;
    qint64 r = dayCount % days400;
    qint64 c100, c4, c1, dayOfYear;
    if (r == days400 - 1) {
        // The last day of a 400-year cycle is the 366th day of its leap year.
        c100 = 3;
        c4 = 24;
        c1 = 3;
        dayOfYear = 366;
    } else {
        // Tracing dayCount 719162: q400 4, r 134774, c100 3, r100 25202, c4 17, r4 365, c1 1 and
        // dayOfYear 1, which gives 1 January 1970.
        c100 = r / days100;
        const qint64 r100 = r % days100;
        c4 = r100 / days4;
        const qint64 r4 = r100 % days4;
        c1 = r4 / 365;
        // c1 reaches 4 only when r4 is 1460, the 366th day of the leap year that ends a four-year
        // block; it stays in year 3 with day 1460 - 1095 + 1 = 366.
        if (c1 == 4) {
            c1 = 3;
            dayOfYear = r4 - 1095 + 1;
        } else {
            dayOfYear = r4 - c1 * 365 + 1;
        }
    }
    const int y = int(q400 * 400 + c100 * 100 + c4 * 4 + c1 + 1);
    put(year, y);
    int m = 0, d = 0;
    // monthAndDay checks the day of year, and its result becomes this function's result.
    const bool ok = monthAndDay(int(dayOfYear), y, &m, &d);
    put(month, m);
    put(day, d);
    return ok;
}

QDateTime fromEpochSeconds(double seconds)
{
    // Beyond 1e15 seconds, some 30 million years, the result is an invalid QDateTime.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        return QDateTime();
    // Nearest millisecond first, then the fields of the whole second: the clock is built
    // from its fields, so every millisecond value comes back as it was written.
    const qint64 ms = std::llround(seconds * 1000.0);
    // floorDiv keeps the millisecond part in 0..999 for times before 1970: ms -1500 gives whole -2
    // and 500 ms.
    const qint64 whole = floorDiv(ms, 1000);
    int year, month, day, hour, minute;
    double second;
    calendarFromSeconds(double(whole), &year, &month, &day, &hour, &minute, &second);
    // The fields are taken as local clock time, so no zone offset is applied to the epoch value.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, int(second), int(ms - whole * 1000)),
                     Qt::LocalTime);
}

void splitEpochSeconds(double seconds, int *year, int *month, int *day, int *hour, int *minute, int *second,
                       int *fraction, int precision, double *roundedSeconds)
{
    int y, mo, d, h, mi;
    double sv;
    calendarFromSeconds(seconds, &y, &mo, &d, &h, &mi, &sv);
    int s = int(sv);
    // Precision 1 keeps tenths and 2 keeps hundredths; any other value keeps milliseconds.
    const int scale = precision == 1 ? 10 : precision == 2 ? 100 : 1000;
    int f = roundToInt(fractionalPart(sv) * scale);
    // Rounding the fraction can make a whole second, which then carries upward one field at a
    // time. Example: 23:59:59.96 at precision 1 gives f = 10, so the result is 00:00:00.0 of the
    // next day.
    if (f >= scale) {
        ++s;
        f = 0;
    }
    if (s > 59) {
        s = 0;
        ++mi;
    }
    if (mi > 59) {
        mi = 0;
        ++h;
    }
    if (h > 23) {
        h = 0;
        ++d;
    }
    // The day is checked against the length of the month the fields had before any month carry.
    if (d > QDate(y, mo, 1).daysInMonth()) {
        d = 1;
        ++mo;
    }
    if (mo > 12) {
        mo = 1;
        ++y;
    }
    put(year, y);
    put(month, mo);
    put(day, d);
    put(hour, h);
    put(minute, mi);
    put(second, s);
    put(fraction, f);
    // Holds the second after the carry plus the rounded fraction; it is 0.0 in the example above.
    put(roundedSeconds, s + double(f) / scale);
}

// The year times 1000 plus the day of the year; 2024-03-01 gives 2024061 (59 + 1, plus the leap
// day).
qint64 ordinalDate(int year, int month, int day)
{
    qint64 dayOfYear = qint64(monthOffset(month)) + day;
    if (QDate::isLeapYear(year) && month > 2)
        ++dayOfYear;
    return qint64(year) * 1000 + dayOfYear;
}

bool monthAndDay(int dayOfYear, int year, int *month, int *day)
{
    const bool leap = QDate::isLeapYear(year);
    // A day of the year below 1 or beyond the year's length zeroes the month and day and fails.
    if (dayOfYear < 1 || dayOfYear > (leap ? 366 : 365)) {
        put(month, 0);
        put(day, 0);
        return false;
    }
    int m = 1;
    for (; m <= 12; ++m) {
        const int length = m == 2 && leap ? 29 : daysPerMonth[m];
        // Month lengths are subtracted until the remainder fits. Day 60 of a leap year: 60 - 31
        // leaves 29, which fits February's 29 days, so the date is 29 February.
        if (dayOfYear - length <= 0)
            break;
        dayOfYear -= length;
    }
    put(month, m);
    put(day, dayOfYear);
    return true;
}

// The decades of a month are days 1-10, 11-20, and 21 to the month's end; any decade other than 1
// or 2 counts as the third.
void decadeDays(int decade, int year, int month, int *firstDay, int *lastDay)
{
    if (decade == 1) {
        put(firstDay, 1);
        put(lastDay, 10);
    } else if (decade == 2) {
        put(firstDay, 11);
        put(lastDay, 20);
    } else {
        put(firstDay, 21);
        put(lastDay, QDate(year, month, 1).daysInMonth());
    }
}

double dayNumber(const QDateTime &value)
{
    const qint64 days = zeroDate.daysTo(value.date());
    const QTime time = value.time();
    const double fraction = double(time.isValid() ? time.msecsSinceStartOfDay() : 0) / double(msecsPerDay);
    // The clock fraction is added on or after zeroDate and subtracted before it, so the whole part
    // always names the day. One day before at 06:00 gives -1.25, and fromDayNumber turns that back
    // into the same date and time.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

double dateTimeToDayNumber(const QDateTime &value)
{
    // Gives the same number as dayNumber, but the day count comes from QDateTime::daysTo against
    // zeroDateTime, and the fraction comes from the clock fields.
    const qint64 days = zeroDateTime.daysTo(value);
    const Clock c = clockOf(value.time());
    const double ms = double(c.hour) * 3600000.0 + c.minute * 60000.0 + c.second * 1000.0 + c.msec;
    return days >= 0 ? double(days) + ms / double(msecsPerDay) : double(days) - ms / double(msecsPerDay);
}

QDateTime fromDayNumber(double dayNumber)
{
    if (!std::isfinite(dayNumber) || std::fabs(dayNumber) > 1e9)
        return QDateTime();
    double whole = 0;
    const double f = std::modf(dayNumber, &whole);
    qint64 days = qint64(whole);
    // Nearest millisecond of the day's fraction; the date-time is built from the date and
    // the clock time, never by adding milliseconds across a daylight-saving change.
    qint64 ms = std::llround(std::fabs(f) * double(msecsPerDay));
    // A fraction that rounds to a full day moves on to the next day's midnight; for example,
    // 0.9999999999 becomes midnight at the start of day 1.
    if (ms >= msecsPerDay) {
        ms -= msecsPerDay;
        ++days;
    }
    return QDateTime(zeroDate.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::LocalTime);
}

QDateTime dayNumberToDateTime(double dayNumber)
{
    return fromDayNumber(dayNumber);
}

bool makeDateTime(int year, int month, int day, int hour, int minute, int second, int msec, QDateTime &out)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // If either the date or the time is invalid, out is left untouched.
    if (!date.isValid() || !time.isValid())
        return false;
    out = QDateTime(date, time, Qt::LocalTime);
    return true;
}

bool makeTime(int hour, int minute, int second, int msec, QTime &out)
{
    // out is assigned even when the fields are invalid; the result says whether it can be used.
    out = QTime(hour, minute, second, msec);
    return out.isValid();
}

bool makeDate(int year, int month, int day, QDate &out)
{
    out = QDate(year, month, day);
    return out.isValid();
}

bool splitDateTime(const QDateTime &value, int *year, int *month, int *day, int *hour, int *minute,
                   int *second, int *msec)
{
    if (!value.isValid())
        return false;
    const QDate date = value.date();
    // An invalid time inside a valid date-time reports midnight through clockOf.
    const Clock c = clockOf(value.time());
    put(year, date.year());
    put(month, date.month());
    put(day, date.day());
    put(hour, c.hour);
    put(minute, c.minute);
    put(second, c.second);
    put(msec, c.msec);
    return true;
}

bool splitDateTime(const QDateTime &value, int *year, int *month, int *day, int *hour, int *minute,
                   double *seconds)
{
    int second = 0, msec = 0;
    if (!splitDateTime(value, year, month, day, hour, minute, &second, &msec))
        return false;
    // Gives seconds with the milliseconds as a fraction; 5 s and 250 ms give 5.25.
    put(seconds, second + msec / 1000.0);
    return true;
}

bool splitTime(const QDateTime &value, int *hour, int *minute, int *second, int *msec)
{
    if (!value.isValid())
        return false;
    return splitTime(value.time(), hour, minute, second, msec);
}

bool splitTime(const QTime &value, int *hour, int *minute, int *second, int *msec)
{
    if (!value.isValid())
        return false;
    put(hour, value.hour());
    put(minute, value.minute());
    put(second, value.second());
    put(msec, value.msec());
    return true;
}

bool isZeroDate(const QDateTime &value)
{
    return isZeroDate(value.date());
}

bool isZeroDate(const QDate &value)
{
    // The zero date is checked by its fields alone; the time of day plays no part.
    return value.year() == 1899 && value.month() == 12 && value.day() == 30;
}

bool isMidnight(const QDateTime &value)
{
    return isMidnight(value.time());
}

bool isMidnight(const QTime &value)
{
    const Clock c = clockOf(value);
    return c.hour == 0 && c.minute == 0 && c.second == 0 && c.msec == 0;
}

// Pads on the left with '0' to width 2. rightJustified does not truncate by default, so a
// four-digit year stays whole.
QString twoDigits(const QString &digits)
{
    return digits.rightJustified(2, QLatin1Char('0'));
}

QString utcOffsetText(QDateTime &value)
{
    // value is an in-out argument: an invalid value becomes the current time, and its fields are
    // then relabelled as UTC.
    if (!value.isValid())
        value = QDateTime::currentDateTime();
    const QDateTime utc = value.toTimeSpec(Qt::UTC);
    value.setTimeSpec(Qt::UTC);
    // The offset is the local clock minus the same moment in UTC. It is written in whole hours
    // with minutes always "00": local 12:00 at UTC+3 gives "+0300".
    const qint64 offset = utc.secsTo(value);
    return QLatin1Char(offset >= 0 ? '+' : '-') + twoDigitNumber(std::llabs(offset) / 3600)
           + QStringLiteral("00");
}

QString rfcDateTimeText()
{
    const QDateTime now = QDateTime::currentDateTime();
    // A copy is made because utcOffsetText rewrites its argument.
    QDateTime copy = now;
    // The C locale gives English day and month abbreviations whatever the program's locale is.
    return QLocale(QLocale::C, QLocale::AnyCountry).toString(now, QStringLiteral("ddd, d MMM yyyy HH:mm:ss "))
           + utcOffsetText(copy);
}

QString dateTimeToText(const QDateTime &value)
{
    QString text;
    const QDate date = value.date();
    // twoDigitNumber only pads, so the year keeps all its digits: "05.03.2024".
    if (date.isValid())
        text = twoDigitNumber(date.day()) + QLatin1Char('.') + twoDigitNumber(date.month()) + QLatin1Char('.')
               + twoDigitNumber(date.year());
    const QTime time = value.time();
    // The time is written only when the hour, minute or second is nonzero; milliseconds are never
    // shown.
    if (time.isValid() && (time.hour() != 0 || time.minute() != 0 || time.second() != 0)) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += twoDigitNumber(time.hour()) + QLatin1Char(':') + twoDigitNumber(time.minute())
                + QLatin1Char(':') + twoDigitNumber(time.second());
    }
    // When neither part produced text, the zero date's text is returned.
    if (text.isEmpty())
        text = QStringLiteral("30.12.1899");
    return text;
}

QDateTime parseDateTimeText(QString text, bool *failed, const QDateTime &fallback)
{
    // failed is set first and cleared only just before a successful return, so every early return
    // reports failure along with the fallback.
    put(failed, true);
    if (text.isEmpty())
        return fallback;

    QDate date;
    bool withDate = false;
    QString timeText = text;
    const int p1 = text.indexOf(QLatin1Char('.'));
    // A '.' means the text starts with a date: day and month before the first two points, then a
    // year, either alone or followed by a blank and a time.
    if (p1 >= 0) {
        const int p2 = text.indexOf(QLatin1Char('.'), p1 + 1);
        int day = 0, month = 0, year = 0;
        if (p2 < 0 || !parseInt(text.left(p1), &day) || !parseInt(text.mid(p1 + 1, p2 - p1 - 1), &month))
            return fallback;
        const QString rest = text.mid(p2 + 1);
        const int blank = rest.indexOf(QLatin1Char(' '));
        if (blank < 0) {
            if (!parseInt(rest, &year))
                return fallback;
            // A date alone is taken at local midnight; "05.03.2024" gives 5 March 2024 00:00.
            const QDateTime result(QDate(year, month, day), QTime(0, 0), Qt::LocalTime);
            if (!result.isValid())
                return fallback;
            put(failed, false);
            return result;
        }
        if (!parseInt(rest.left(blank), &year))
            return fallback;
        date = QDate(year, month, day);
        withDate = true;
        timeText = rest.mid(blank + 1);
    }

    const int c1 = timeText.indexOf(QLatin1Char(':'));
    const int c2 = c1 < 0 ? -1 : timeText.indexOf(QLatin1Char(':'), c1 + 1);
    int hour = 0, minute = 0, second = 0;
    // A time needs hours, minutes and seconds: "12:30" lacks the second colon and is refused,
    // while "12:30:15" is accepted.
    if (c2 < 0 || !parseInt(timeText.left(c1), &hour) || !parseInt(timeText.mid(c1 + 1, c2 - c1 - 1), &minute)
        || !parseInt(timeText.mid(c2 + 1), &second))
        return fallback;
    const QTime time(hour, minute, second);
    if (withDate) {
        // Qt would put midnight in place of an invalid time: such a text is refused instead.
        const QDateTime result(date, time, Qt::LocalTime);
        if (!time.isValid() || !result.isValid())
            return fallback;
        put(failed, false);
        return result;
    }
    if (!time.isValid())
        return fallback;
    put(failed, false);
    // A time alone comes back with a null date.
    return QDateTime(QDate(), time, Qt::LocalTime);
}

void dateTimeFieldTexts(int year, int month, int day, int hour, int minute, int second, int msec,
                        QString *yearText, QString *monthText, QString *dayText, QString *hourText,
                        QString *minuteText, QString *secondText, QString *secondsTail,
                        bool pointWithoutTenths)
{
    put(yearText, padText(number(year), QLatin1Char('0'), 4, true));
    put(monthText, twoDigitNumber(month));
    put(dayText, twoDigitNumber(day));
    put(hourText, twoDigitNumber(hour));
    put(minuteText, twoDigitNumber(minute));
    const QString seconds = twoDigitNumber(second);
    put(secondText, seconds);
    // The tail is the second text followed by the tenths, or by a bare point when asked.
    if (secondsTail) {
        *secondsTail = seconds;
        // Only tenths are written: msec 250 gives "SS.2", and below 100 ms there is no digit, only
        // the point when pointWithoutTenths is set.
        if (msec >= 100)
            *secondsTail += QLatin1Char('.') + number(msec / 100);
        else if (pointWithoutTenths)
            *secondsTail += QLatin1Char('.');
    }
}

void writeDateTimeSetting(QSettings &settings, const QString &key, const QDateTime &value)
{
    // An invalid value is stored as an empty string, which readDateTimeSetting maps back to its
    // fallback.
    settings.setValue(key,
                      value.isValid() ? value.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString());
}

QDateTime readDateTimeSetting(QSettings &settings, const QString &key, const QDateTime &fallback)
{
    const QString text = settings.value(key, QString()).toString();
    if (text.isEmpty())
        return fallback;
    // Text that does not match the pattern gives an invalid QDateTime, not the fallback.
    return QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

void latestAndEarliest(const QStringList &texts, QDateTime *latest, QDateTime *earliest, int *latestIndex,
                       int *earliestIndex, const FormatSettings *format)
{
    // A null format falls back to localeFormat; its short date and time formats, joined by a
    // blank, form the pattern every text must match.
    const FormatSettings &record = format ? *format : localeFormat;
    const QString pattern = record.shortDateFormat + QLatin1Char(' ') + record.shortTimeFormat;
    // When no text parses, these starting bounds come back unchanged with indexes -1; strict
    // comparisons keep the first index on ties.
    QDateTime hi(QDate(1, 1, 1), QTime(0, 0), Qt::LocalTime);
    QDateTime lo(QDate(4000, 1, 1), QTime(0, 0), Qt::LocalTime);
    put(latestIndex, -1);
    put(earliestIndex, -1);
    for (int i = 0; i < texts.size(); ++i) {
        if (texts.at(i).isEmpty())
            continue;
        const QDateTime value = record.locale->toDateTime(texts.at(i), pattern);
        if (!value.isValid())
            continue;
        if (value > hi) {
            hi = value;
            put(latestIndex, i);
        }
        if (value < lo) {
            lo = value;
            put(earliestIndex, i);
        }
    }
    put(latest, hi);
    put(earliest, lo);
}

QString dateTextFromDays(int days, const FormatSettings &format)
{
    // Days counted from 1 January of year 0 of the proleptic Gregorian calendar, which
    // QDate numbers as year -1 (it has no year 0).
    const QDate date = QDate(-1, 1, 1).addDays(days);
    return format.locale->toString(date, format.shortDateFormat);
}
