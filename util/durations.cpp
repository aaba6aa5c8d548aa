/*
 * Formats the time between two moments as clock-style text, and splits an angle into degrees,
 * minutes, seconds and a hemisphere letter. Both durationText overloads reduce their input to a
 * non-negative whole second count and a direction, then spanText picks the shortest layout that
 * fits.
 */
#include "durations.h"

#include "epochtime.h"
#include "formatsettings.h"
#include "numbers.h"

#include <cmath>

namespace {

// n is a non-negative count of seconds, and each field is locale-formatted and then padded to two
// digits. Example: 3725 gives "01:02:05"; 90061 gives "01д 01:01:01".
QString spanText(qint64 n, const QString &prefix)
{
    auto two = [](qint64 v) { return twoDigits(localeFormat.locale->toString(v)); };
    if (n < 60)
        return prefix + QStringLiteral("00:") + two(n);
    if (n < 3600)
        return prefix + two(n / 60) + QLatin1Char(':') + two(n % 60);
    if (n < 86400)
        return prefix + two(n / 3600) + QLatin1Char(':') + two(n % 3600 / 60) + QLatin1Char(':')
               + two(n % 60);
    return prefix + two(n / 86400) + QStringLiteral("д ") + two(n % 86400 / 3600) + QLatin1Char(':')
           + two(n % 3600 / 60) + QLatin1Char(':') + two(n % 60);
}

} // namespace

QString durationText(double fromSeconds, double toSeconds, bool withSign)
{
    const bool forward = toSeconds >= fromSeconds;
    // The difference is rounded to whole seconds after taking its absolute value, so the sign
    // comes only from the comparison above.
    const int n = roundToInt(forward ? toSeconds - fromSeconds : fromSeconds - toSeconds);
    return spanText(n, withSign ? QString(QLatin1Char(forward ? '+' : '-')) : QString());
}

QString durationText(const QDateTime &from, const QDateTime &to, bool withSign)
{
    const bool backward = to < from;
    const qint64 n = backward ? to.secsTo(from) : from.secsTo(to);
    return spanText(n, withSign ? QString(QLatin1Char(backward ? '-' : '+')) : QString());
}

void degreesToDms(double value, bool longitude, int *degrees, int *minutes, int *seconds, QChar *hemisphere)
{
    int d = std::abs(int(value));
    // Seconds are counted from the fraction of a degree alone. Rounding can reach 3600, which
    // carries into the degrees. Example: 10.5 gives 10 degrees, 30 minutes, 0 seconds.
    int s = std::abs(roundToInt(fractionalPart(value) / (1.0 / 3600.0)));
    if (s >= 3600) {
        ++d;
        s = 0;
    }
    if (degrees)
        *degrees = d;
    if (minutes)
        *minutes = s / 60;
    if (seconds)
        *seconds = s % 60;
    if (hemisphere)
        *hemisphere = QLatin1Char(longitude ? (value < 0 ? 'W' : 'E') : (value < 0 ? 'S' : 'N'));
}
