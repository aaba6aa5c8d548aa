#include "durations.h"

#include "epochtime.h"
#include "formatsettings.h"
#include "numbers.h"

#include <climits>
#include <cmath>
#include <limits>

namespace {

// Magnitudes from here on no longer fit the 64-bit digit strings.
const double largestMagnitude = 9.2e18;

// The rounded magnitude as a whole number, from the integer digits and the first decimal
// digit of the 8-decimal text t whose point stands at p (or -1).
qint64 roundedWhole(const QString& t, int p)
{
    const QLocale& locale = *localeFormat.locale;
    if (p < 0)
        return locale.toLongLong(t);
    const qint64 n = locale.toLongLong(t.left(p) + t.mid(p + 1, 1));
    return n / 10 + (n % 10 >= 5 ? 1 : 0);
}

QString eightDecimals(double magnitude, int* point)
{
    const QString t = floatText(fixedFormat, magnitude, 8);
    *point = t.indexOf(fixedFormat.decimalPoint);
    return t;
}

QString spanText(qint64 n, const QString& prefix)
{
    auto two = [](qint64 v) { return twoDigits(localeFormat.locale->toString(v)); };
    if (n < 60)
        return prefix + QStringLiteral("00:") + two(n);
    if (n < 3600)
        return prefix + two(n / 60) + QLatin1Char(':') + two(n % 60);
    if (n < 86400)
        return prefix + two(n / 3600) + QLatin1Char(':') + two(n % 3600 / 60) + QLatin1Char(':') + two(n % 60);
    return prefix + two(n / 86400) + QStringLiteral("д ") + two(n % 86400 / 3600) + QLatin1Char(':')
           + two(n % 3600 / 60) + QLatin1Char(':') + two(n % 60);
}

} // namespace

qint64 roundToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (std::fabs(value) >= largestMagnitude)
        return value > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    int p = -1;
    const QString t = eightDecimals(std::fabs(value), &p);
    const qint64 q = roundedWhole(t, p);
    return value < 0 ? -q : q;
}

int roundToInt(double value)
{
    const qint64 q = roundToInt64(value);
    if (q > INT_MAX)
        return INT_MAX;
    if (q < INT_MIN)
        return INT_MIN;
    return int(q);
}

double roundToPower(double value, int power)
{
    if (!std::isfinite(value) || std::fabs(value) >= largestMagnitude)
        return value;
    if (power > 0) {
        const double scale = std::pow(10.0, power);
        return roundToPower(value / scale, 0) * scale;
    }
    const double sign = value < 0 ? -1.0 : 1.0;
    const double magnitude = std::fabs(value);
    int p = -1;
    const QString t = eightDecimals(magnitude, &p);
    if (p < 0) {
        // The fraction vanished at 8 decimals; when it rounded up to a whole, that whole wins.
        const qint64 n = localeFormat.locale->toLongLong(t);
        double whole = 0;
        std::modf(magnitude, &whole);
        return double(n) == whole ? value : sign * double(n);
    }
    if (power == 0)
        return sign * double(roundedWhole(t, p));

    const int k = -power;
    if (t.size() - p - 1 <= k)
        return value;
    const QLocale& locale = *localeFormat.locale;
    const QChar zero = locale.zeroDigit();
    const QChar one(zero.unicode() + 1);
    const QChar two(zero.unicode() + 2);
    QString digits = t.left(p) + t.mid(p + 1, k + 1);
    // An integer part 0: a leading 1 keeps the zeros after it in place.
    const bool replaced = digits.at(0) == zero;
    if (replaced)
        digits[0] = one;
    qint64 n = 0;
    if (!parseInt64(digits, &n))
        return std::numeric_limits<double>::quiet_NaN();
    const qint64 q = n / 10 + (n % 10 >= 5 ? 1 : 0);
    QString text = locale.toString(q);
    if (replaced) {
        if (text.at(0) == one)
            text[0] = zero;
        else if (text.at(0) == two)
            text[0] = one; // the carry reached the integer part
    }
    text.insert(text.size() - k, fixedFormat.decimalPoint);
    bool ok = false;
    const double result = textToFloat(fixedFormat, text, &ok);
    if (!ok)
        return std::numeric_limits<double>::quiet_NaN();
    return sign * result;
}

QString durationText(double fromSeconds, double toSeconds, bool withSign)
{
    const bool forward = toSeconds >= fromSeconds;
    const int n = roundToInt(forward ? toSeconds - fromSeconds : fromSeconds - toSeconds);
    return spanText(n, withSign ? QString(QLatin1Char(forward ? '+' : '-')) : QString());
}

QString durationText(const QDateTime& from, const QDateTime& to, bool withSign)
{
    const bool backward = to < from;
    const qint64 n = backward ? to.secsTo(from) : from.secsTo(to);
    return spanText(n, withSign ? QString(QLatin1Char(backward ? '-' : '+')) : QString());
}

void degreesToDms(double value, bool longitude, int* degrees, int* minutes, int* seconds,
                  QChar* hemisphere)
{
    int d = std::abs(int(value));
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
