// Date-time text and the epoch-time routines. The first byte chooses: even, the rest is a text
// for parseDateTimeText; odd, the rest holds doubles for the epoch-second and day-number
// routines. A parsed date-time must be valid, its ordinal date must give its month and day back,
// and (from 1600 to 9999, where the calendars agree) epoch seconds and day numbers must give the
// same date and clock time back.
#include "fuzzing.h"

#include "epochtime.h"

#include <QDateTime>

#include <cmath>
#include <cstring>

namespace {

QString fields(const QDateTime &t)
{
    const QDate d = t.date();
    return QStringLiteral("%1-%2-%3 ").arg(d.year()).arg(d.month()).arg(d.day())
           + t.time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

void checkDate(const QDateTime &t)
{
    const QDate date = t.date();
    const int year = date.year();
    const qint64 ordinal = ordinalDate(year, date.month(), date.day());
    const qint64 dayOfYear = ordinal - qint64(year) * 1000;
    int month = 0, day = 0;
    FUZZ_EXPECT(dayOfYear >= 1 && dayOfYear <= 366 && monthAndDay(int(dayOfYear), year, &month, &day),
                fields(t) + QStringLiteral(": ordinal ") + QString::number(ordinal));
    FUZZ_EXPECT(month == date.month() && day == date.day(), fields(t));

    if (year < 1600 || year > 9999)
        return;
    const QDateTime fromSeconds = fromEpochSeconds(toEpochSeconds(t));
    FUZZ_EXPECT(fromSeconds.date() == date && fromSeconds.time() == t.time(),
                fields(t) + QStringLiteral(" came back from epoch seconds as ") + fields(fromSeconds));
    const QDateTime fromDays = fromDayNumber(dayNumber(t));
    FUZZ_EXPECT(fromDays.date() == date && fromDays.time() == t.time(),
                fields(t) + QStringLiteral(" came back from its day number as ") + fields(fromDays));
}

double takeDouble(FuzzInput &input)
{
    unsigned char bytes[sizeof(double)];
    for (unsigned char &b : bytes)
        b = input.byte();
    double x;
    std::memcpy(&x, bytes, sizeof x);
    return x;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    if ((input.byte() & 1) == 0) {
        const QString text = QString::fromUtf8(input.rest());
        const QDateTime fallback(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
        bool failed = false;
        const QDateTime t = parseDateTimeText(text, &failed, fallback);
        if (failed) {
            FUZZ_EXPECT(t == fallback && t.timeSpec() == Qt::UTC, text);
            return 0;
        }
        FUZZ_EXPECT(t.time().isValid(), text);
        if (t.date().isValid()) {
            FUZZ_EXPECT(t.isValid(), text);
            checkDate(t);
        }
        return 0;
    }

    while (input.left() > 0) {
        const double x = takeDouble(input);
        int year, month, day, hour, minute, second, fraction;
        double seconds, rounded;
        // From 0001-01-01 on (before it the routine is not defined).
        if (calendarFromSeconds(x, &year, &month, &day, &hour, &minute, &seconds) && x >= -62135596800.0)
            FUZZ_EXPECT(QDate(year, month, day).isValid() && hour >= 0 && hour < 24 && minute >= 0
                            && minute < 60 && seconds >= 0 && seconds < 60,
                        QString::number(x, 'g', 17));
        splitEpochSeconds(x, &year, &month, &day, &hour, &minute, &second, &fraction, 3, &rounded);
        const QDateTime fromSeconds = fromEpochSeconds(x);
        if (fromSeconds.isValid())
            checkDate(fromSeconds);
        const QDateTime fromDays = fromDayNumber(x);
        if (fromDays.isValid())
            checkDate(fromDays);
        const double y = toEpochSeconds(fromDays);
        (void)y;
    }
    return 0;
}
