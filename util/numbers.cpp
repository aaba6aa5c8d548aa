/*
 * Rounds, parses and scans numbers. The rounding avoids binary arithmetic on fractions:
 * eightDecimals prints the magnitude with 8 decimals through fixedFormat, and roundedWhole or
 * roundToPower then round half up on those digits. They read the digits back as integers with
 * localeFormat's locale, so fixedFormat's digits must be readable by that locale. Float parsing
 * goes through textToFloat after withDecimalPoint has swapped in the record's separator. Integer
 * readers use the default locale with a C-locale fallback, or localeFormat alone. The count
 * helpers keep value/count pairs that are searched linearly.
 */
#include "numbers.h"

#include "formatsettings.h"

#include <QLocale>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// Decimal integer text read by the default locale first, then by the C locale.
int toIntDefaultThenC(const QString &text, bool *ok)
{
    // A text the default locale rejects gets a second try in the C locale; when both fail the
    // result is 0 whatever toInt returned.
    bool done = false;
    int value = QLocale().toInt(text, &done);
    if (!done)
        value = QLocale::c().toInt(text, &done);
    if (ok)
        *ok = done;
    return done ? value : 0;
}

// The text with the first separator that is not the record's decimal point turned into it.
QString withDecimalPoint(QString text, const FormatSettings &format, bool keepLeading)
{
    // Only the first foreign separator changes. With a ',' point, "1.5" becomes "1,5", while
    // "1.000.5" becomes "1,000.5" and is left for textToFloat to accept or reject. keepLeading
    // leaves a separator at index 0 alone, and a text without one is returned as is.
    const QChar other = format.decimalPoint == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    const int at = text.indexOf(other);
    if (at > 0 || (at == 0 && !keepLeading))
        text[at] = format.decimalPoint;
    return text;
}

bool isBlank(QChar c)
{
    // Only the space character counts as a blank; tabs and other white space do not.
    return c == QLatin1Char(' ');
}

template <typename Texts>
int findIntText(const Texts &texts, int value)
{
    for (int i = 0; i < texts.size(); ++i) {
        // Empty texts are skipped without being parsed, so they can never match.
        if (texts.at(i).isEmpty())
            continue;
        bool ok = false;
        const int v = toIntDefaultThenC(texts.at(i), &ok);
        if (ok && v == value)
            return i;
    }
    return -1;
}

// Magnitudes from here on no longer fit the 64-bit digit strings.
const double largestMagnitude = 9.2e18;

// The rounded magnitude as a whole number, from the integer digits and the first decimal
// digit of the 8-decimal text t whose point stands at p (or -1).
qint64 roundedWhole(const QString &t, int p)
{
    const QLocale &locale = *localeFormat.locale;
    if (p < 0)
        return locale.toLongLong(t);
    // The integer digits and the first decimal are joined into one number and rounded half up:
    // "2.50000000" gives n = 25 and 25 / 10 + 1 = 3, while "2.49999999" gives n = 24 and so 2.
    const qint64 n = locale.toLongLong(t.left(p) + t.mid(p + 1, 1));
    return n / 10 + (n % 10 >= 5 ? 1 : 0);
}

QString eightDecimals(double magnitude, int *point)
{
    const QString t = floatText(fixedFormat, magnitude, 8);
    *point = t.indexOf(fixedFormat.decimalPoint);
    return t;
}

} // namespace

qint64 roundToInt64(double value)
{
    // NaN maps to 0; infinities fall into the clamp below.
    if (std::isnan(value))
        return 0;
    if (std::fabs(value) >= largestMagnitude)
        return value > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    int p = -1;
    const QString t = eightDecimals(std::fabs(value), &p);
    const qint64 q = roundedWhole(t, p);
    // Rounding works on the magnitude and the sign is put back afterwards, so halves go away from
    // zero: -2.5 gives -3.
    return value < 0 ? -q : q;
}

int roundToInt(double value)
{
    const qint64 q = roundToInt64(value);
    // Results outside int are clamped to INT_MAX or INT_MIN rather than wrapped.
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
        // A positive power shifts the value down, rounds it to a whole and shifts it back: with
        // power 2, 1250 becomes 12.5, rounds to 13 and returns 1300.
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

    // k is the number of decimals kept. When the 8-decimal text has no more than k digits after
    // the point, there is nothing to round and the value is returned as it came.
    const int k = -power;
    if (t.size() - p - 1 <= k)
        return value;
    const QLocale &locale = *localeFormat.locale;
    const QChar zero = locale.zeroDigit();
    const QChar one(zero.unicode() + 1);
    const QChar two(zero.unicode() + 2);
    // digits holds the integer part and k + 1 decimals, the last of which decides the rounding.
    // For 3.14159 with power -2, t is "3.14159000" and digits is "3141"; q is 314, and the point
    // goes back before the last two digits to give "3.14".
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
    // For 0.0456 at power -2, digits "0045" becomes "1045" and q is 105; the '1' goes back to '0'
    // to give "0.05". For 0.996, q is 200; its '2' becomes '1', giving 1.00.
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

// std::modf keeps the sign, so -2.75 gives -0.75.
double fractionalPart(double value)
{
    double whole = 0;
    return std::modf(value, &whole);
}

double parseLocaleFloat(QString text, bool *ok)
{
    // keepLeading is false here, so with a ',' point ".5" turns into ",5"; parseFloatWith leaves a
    // leading separator as written.
    return textToFloat(localeFormat, withDecimalPoint(std::move(text), localeFormat, false), ok);
}

bool parseLocaleFloat(QString text, double *out)
{
    bool ok = false;
    const double value = parseLocaleFloat(std::move(text), &ok);
    if (out)
        *out = value;
    return ok;
}

bool isLocaleFloat(QString text)
{
    bool ok = false;
    parseLocaleFloat(std::move(text), &ok);
    return ok;
}

double parseFloat(QString text, bool *ok, const FormatSettings &format)
{
    return textToFloat(format, withDecimalPoint(std::move(text), format, false), ok);
}

bool parseFloatWith(const QString &text, double *out, const FormatSettings &format)
{
    bool ok = false;
    const double value = textToFloat(format, withDecimalPoint(text, format, true), &ok);
    if (out)
        *out = value;
    return ok;
}

bool parseInt(const QString &text, int *out)
{
    bool ok = false;
    const int value = toIntDefaultThenC(text, &ok);
    if (out)
        *out = value;
    return ok;
}

bool parseLocaleInt(const QString &text, int *out)
{
    bool ok = false;
    const int value = localeFormat.locale->toInt(text, &ok);
    // A failed parse writes 0 into out, not whatever toInt returned.
    if (out)
        *out = ok ? value : 0;
    return ok;
}

bool parseIntInRange(const QString &text, int *out, int min, int max)
{
    int value = 0;
    // out receives the parsed value even when it lies outside min..max; only the return value
    // reports the range check.
    const bool ok = parseLocaleInt(text, &value);
    if (out)
        *out = value;
    return ok && value >= min && value <= max;
}

bool parseInt64(const QString &text, qint64 *out)
{
    bool ok = false;
    const qint64 value = localeFormat.locale->toLongLong(text, &ok);
    if (out)
        *out = ok ? value : 0;
    return ok;
}

uint hexToUInt(const QString &text, bool *ok)
{
    return text.toUInt(ok, 16);
}

qint64 hexToInt64(const QString &text, bool *ok)
{
    return text.toLongLong(ok, 16);
}

// Blanks and at most one sign may come, in any order, before the first digit, so " - 5" passes.
// After the digits only blanks may follow, so "12 3" and "5-" fail. A digit string of any length
// passes.
bool isIntegerText(const QString &text)
{
    const int n = text.size();
    int i = 0;
    bool signSeen = false;
    for (;; ++i) {
        if (i == n)
            return false; // empty, blanks only, or a sign alone
        const QChar c = text.at(i);
        if (isBlank(c))
            continue;
        if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            if (signSeen)
                return false;
            signSeen = true;
            continue;
        }
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            break;
        return false;
    }
    while (i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'))
        ++i;
    for (; i < n; ++i)
        if (!isBlank(text.at(i)))
            return false;
    return true;
}

double dmsToDegrees(int degrees, int minutes, int seconds, QChar hemisphere)
{
    // Only 'S' and 'W', in either case, negate the result; any other hemisphere character leaves
    // it positive. 10°30'0" gives 10.5.
    const double value = degrees + minutes / 60.0 + seconds / 3600.0;
    const ushort h = hemisphere.unicode();
    return h == 'S' || h == 's' || h == 'W' || h == 'w' ? -value : value;
}

int percentOf(int value, int percent)
{
    // percent is clamped to 0..100 and the product is truncated toward zero: percentOf(7, 50) is 3
    // and percentOf(-7, 50) is -3.
    if (percent < 0)
        percent = 0;
    else if (percent > 100)
        percent = 100;
    return int(std::trunc(double(value) * percent / 100.0));
}

double truncateToDecimals(double value, int decimals, double factor)
{
    // A factor whose integer part is 0 is replaced by 10^decimals, so truncateToDecimals(2.789, 2,
    // 0) gives 2.78.
    if (std::trunc(factor) == 0.0)
        factor = std::pow(10.0, decimals);
    return std::trunc(value * factor) / factor;
}

QString trimFractionZeros(const QString &text)
{
    // This uses the default QLocale's point, not localeFormat, and compares against a literal '0':
    // "2.500" gives "2.5" and "3.000" gives "3".
    const QChar point = QLocale().decimalPoint();
    const int p = text.indexOf(point);
    if (p < 0)
        return text;
    int n = text.size();
    while (n > p + 1 && text.at(n - 1) == QLatin1Char('0'))
        --n;
    if (n == p + 1)
        n = p;
    return text.left(n);
}

int maxInt(const QVector<int> &values, bool *found)
{
    int best = INT_MIN;
    for (const int v : values)
        if (v > best)
            best = v;
    // found is false for an empty vector, and also when every value is INT_MIN.
    if (found)
        *found = best > INT_MIN;
    return best;
}

int indexOfInt(const QVector<int> &values, int value, int lastIndex)
{
    // A negative or too-large lastIndex searches the whole vector; otherwise the search stops at
    // lastIndex, which is itself included.
    if (lastIndex < 0 || lastIndex >= values.size())
        lastIndex = values.size() - 1;
    for (int i = 0; i <= lastIndex; ++i)
        if (values.at(i) == value)
            return i;
    return -1;
}

int indexOfIntText(const QStringList &texts, int value)
{
    return findIntText(texts, value);
}

int indexOfIntText(const QVector<QString> &texts, int value)
{
    return findIntText(texts, value);
}

void intTextRange(const QStringList &texts, int *max, int *min, int *maxIndex, int *minIndex)
{
    int hi = INT_MIN;
    int lo = INT_MAX;
    int hiAt = -1;
    int loAt = -1;
    for (int i = 0; i < texts.size(); ++i) {
        if (texts.at(i).isEmpty())
            continue;
        bool ok = false;
        const int v = toIntDefaultThenC(texts.at(i), &ok);
        if (!ok)
            continue;
        // On ties the first index wins. When no text is readable, max stays INT_MIN, min stays
        // INT_MAX and both indexes are -1.
        if (hiAt < 0 || v > hi) {
            hi = v;
            hiAt = i;
        }
        if (loAt < 0 || v < lo) {
            lo = v;
            loAt = i;
        }
    }
    if (max)
        *max = hi;
    if (min)
        *min = lo;
    if (maxIndex)
        *maxIndex = hiAt;
    if (minIndex)
        *minIndex = loAt;
}

void countValue(QVector<QPair<int, int>> &counts, int value)
{
    const int i = indexOfCountValue(counts, value);
    if (i >= 0)
        ++counts[i].second;
    else
        counts.append(qMakePair(value, 1));
}

int indexOfCountValue(const QVector<QPair<int, int>> &counts, int value)
{
    for (int i = 0; i < counts.size(); ++i)
        if (counts.at(i).first == value)
            return i;
    return -1;
}

int mostFrequent(const QVector<QPair<int, int>> &counts, int *othersTotal)
{
    // Entries with a count of 0 or less are never chosen and ties go to the earliest. othersTotal
    // is written only when an entry is chosen, and it sums every other entry's count.
    int best = -1;
    for (int i = 0; i < counts.size(); ++i)
        if (counts.at(i).second > 0 && (best < 0 || counts.at(i).second > counts.at(best).second))
            best = i;
    if (best >= 0 && othersTotal) {
        int total = 0;
        for (int i = 0; i < counts.size(); ++i)
            if (i != best)
                total += counts.at(i).second;
        *othersTotal = total;
    }
    return best;
}

bool splitByRanges(const QString &text, QVector<QPair<int, int>> &ranges, QVector<QString> &out, bool trim)
{
    const int last = text.size() - 1;
    // Ranges are inclusive, and a negative end is written back into ranges as the last index. out
    // is not cleared on entry, so on success the pieces follow its earlier contents. A range past
    // the end clears out and returns false, but ends already rewritten stay rewritten.
    for (QPair<int, int> &range : ranges) {
        if (range.second < 0)
            range.second = last;
        if (range.first > last || range.second > last) {
            out.clear();
            return false;
        }
        const QString piece = text.mid(range.first, range.second - range.first + 1);
        out.append(trim ? piece.trimmed() : piece);
    }
    return true;
}
