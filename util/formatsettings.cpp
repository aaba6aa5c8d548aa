/*
 * Builds FormatSettings records from a QLocale and converts numbers and date-times with them. Each
 * record owns a heap QLocale that neither writes nor accepts group separators; construction,
 * copying and destruction keep exactly one such object per record. floatText and textToFloat
 * handle the fraction with the record's own decimal point and leave whole numbers to the locale.
 * textToFloat reads both halves through localeTextToLongLong, which applies C base prefixes and
 * rejects 64-bit overflow.
 */
#include "formatsettings.h"

#include <cmath>
#include <limits>

namespace {

const QLocale::NumberOptions plainNumbers = QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator;

// 10^0 .. 10^11, indexed by a count of decimal digits.
const double powersOfTen[12] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};

double powerOfTen(int digits)
{
    if (digits >= 0 && digits < 12)
        return powersOfTen[digits];
    return std::pow(10.0, digits);
}

QLocale *newPlainLocale()
{
    // QLocale() takes the process default at this moment, so a record built later follows a later
    // QLocale::setDefault.
    QLocale *locale = new QLocale();
    locale->setNumberOptions(plainNumbers);
    return locale;
}

// Value of one digit character in the given base, or -1.
int digitValue(QChar c, QChar zero, int base)
{
    int v = -1;
    // Decimal digits are measured from the locale's zero digit, and hex letters are ASCII in
    // either case; the final test rejects e.g. '8' and '9' in base 8.
    const int d = c.unicode() - zero.unicode();
    if (d >= 0 && d <= 9)
        v = d;
    else if (base == 16) {
        const ushort u = c.unicode();
        if (u >= 'a' && u <= 'f')
            v = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            v = u - 'A' + 10;
    }
    return v < base ? v : -1;
}

} // namespace

// The two records are built here in this order before main, and destroyed at exit in reverse.
FormatSettings localeFormat;
FormatSettings fixedFormat(QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm:ss"), QLatin1Char('.'));

FormatSettings::FormatSettings() : locale(newPlainLocale())
{
    readLocale(*locale);
}

FormatSettings::FormatSettings(const QString &dateFormat, const QString &timeFormat, QChar decimalPoint)
    : FormatSettings()
{
    shortDateFormat = dateFormat;
    shortTimeFormat = timeFormat;
    this->decimalPoint = decimalPoint;
}

// Delegating gives the copy its own locale object; if it shared other's pointer, both destructors
// would delete it.
FormatSettings::FormatSettings(const FormatSettings &other) : FormatSettings()
{
    *this = other;
}

FormatSettings::~FormatSettings()
{
    delete locale;
}

FormatSettings &FormatSettings::operator=(const FormatSettings &other)
{
    if (this == &other)
        return *this;
    groupSeparator = other.groupSeparator;
    decimalPoint = other.decimalPoint;
    shortDateFormat = other.shortDateFormat;
    longDateFormat = other.longDateFormat;
    amText = other.amText;
    pmText = other.pmText;
    shortTimeFormat = other.shortTimeFormat;
    longTimeFormat = other.longTimeFormat;
    for (int i = 0; i < 12; ++i) {
        shortMonthNames[i] = other.shortMonthNames[i];
        longMonthNames[i] = other.longMonthNames[i];
    }
    for (int i = 0; i < 7; ++i) {
        shortDayNames[i] = other.shortDayNames[i];
        longDayNames[i] = other.longDayNames[i];
    }
    return *this;
}

void FormatSettings::readLocale(const QLocale &from)
{
    groupSeparator = from.groupSeparator();
    decimalPoint = from.decimalPoint();
    shortDateFormat = from.dateFormat(QLocale::ShortFormat);
    longDateFormat = from.dateFormat(QLocale::LongFormat);
    amText = from.amText();
    pmText = from.pmText();
    shortTimeFormat = from.timeFormat(QLocale::ShortFormat);
    longTimeFormat = from.timeFormat(QLocale::LongFormat);
    for (int i = 0; i < 12; ++i) {
        // QLocale numbers months and days from 1 (day 1 is Monday), while the arrays start at 0.
        shortMonthNames[i] = from.monthName(i + 1, QLocale::ShortFormat);
        longMonthNames[i] = from.monthName(i + 1, QLocale::LongFormat);
    }
    for (int i = 0; i < 7; ++i) {
        shortDayNames[i] = from.dayName(i + 1, QLocale::ShortFormat);
        longDayNames[i] = from.dayName(i + 1, QLocale::LongFormat);
    }
}

int FormatSettings::indexOfOther(const QString &letters, const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (!letters.contains(text.at(i), Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

QChar FormatSettings::dateSeparator() const
{
    // With "dd.MM.yyyy" the first other character is at index 2, so the separator is '.'; a format
    // made only of those letters has none.
    const int i = indexOfOther(QStringLiteral("dmyDMY"), shortDateFormat);
    return i < 0 ? QChar() : shortDateFormat.at(i);
}

QChar FormatSettings::timeSeparator() const
{
    const int i = indexOfOther(QStringLiteral("hmszapHMSZAP"), shortTimeFormat);
    return i < 0 ? QChar() : shortTimeFormat.at(i);
}

void FormatSettings::setDateSeparator(QChar separator)
{
    const QChar old = dateSeparator();
    // Every occurrence is replaced, so "dd.MM.yyyy" with '/' becomes "dd/MM/yyyy"; a format
    // without a separator stays unchanged.
    if (!old.isNull())
        shortDateFormat.replace(old, separator, Qt::CaseSensitive);
}

void FormatSettings::setTimeSeparator(QChar separator)
{
    const QChar old = timeSeparator();
    if (!old.isNull())
        shortTimeFormat.replace(old, separator, Qt::CaseSensitive);
}

QString zeroPad(const QString &digits, int width)
{
    if (digits.size() >= width)
        return digits;
    return QString(width - digits.size(), QLatin1Char('0')) + digits;
}

QString dateTimeText(const FormatSettings &format, const QDateTime &value)
{
    return format.locale->toString(value, format.shortDateFormat + QLatin1Char(' ') + format.shortTimeFormat);
}

QString floatText(const FormatSettings &format, double value, short decimals)
{
    const QLocale &locale = *format.locale;
    // Infinity and NaN have no integer part to split, so the locale writes them as they are.
    if (!std::isfinite(value))
        return locale.toString(value);
    if (decimals < 0)
        decimals = 0;
    else if (decimals > 11)
        decimals = 11;

    double integerPart = 0;
    const double fraction = std::modf(value, &integerPart);
    const double scale = powersOfTen[decimals];
    // The fraction's magnitude is scaled and rounded half up; a carry moves into the integer part,
    // e.g. 2.9996 with 3 decimals gives f = 1000, and the text is "3".
    qint64 f = static_cast<qint64>(std::fabs(fraction) * scale + 0.5);
    if (f == static_cast<qint64>(scale)) {
        integerPart += value < 0 ? -1.0 : 1.0;
        f = 0;
    }

    QString text;
    // Integer parts beyond 64 bits are written without a fraction of their own anyway.
    if (std::fabs(integerPart) < 9.2e18)
        text = locale.toString(static_cast<qint64>(integerPart));
    else
        text = locale.toString(integerPart, 'f', 0);
    // A negative value above -1 has an integer part of zero, whose text carries no sign, so the
    // sign is put back: -0.5 with 1 decimal becomes "-0" and then "-0.5".
    if (value < 0 && integerPart == 0 && f != 0)
        text = QString(locale.negativeSign()) + locale.zeroDigit();
    if (f == 0)
        return text;

    int zeros = 0;
    // f is non-zero here, so the loop ends. Trailing zeros are stripped and counted so that
    // padding restores the leading ones: 1.05 with 3 decimals gives f = 50, then 5 with one zero,
    // padded to "05", giving "1.05".
    while (f % 10 == 0) {
        f /= 10;
        ++zeros;
    }
    return text + format.decimalPoint + zeroPad(locale.toString(f), decimals - zeros);
}

qlonglong localeTextToLongLong(const QLocale &locale, const QString &text, bool *ok)
{
    if (ok)
        *ok = false;
    int begin = 0;
    int end = text.size();
    while (begin < end && text.at(begin).isSpace())
        ++begin;
    while (end > begin && text.at(end - 1).isSpace())
        --end;
    if (begin == end)
        return 0;

    bool negative = false;
    const QChar first = text.at(begin);
    if (first == locale.negativeSign()) {
        negative = true;
        ++begin;
    } else if (first == locale.positiveSign()) {
        ++begin;
    }
    if (begin == end)
        return 0;

    const QChar zero = locale.zeroDigit();
    int base = 10;
    // A leading zero digit selects octal unless 'x' or 'X' follows; hexadecimal then needs at
    // least one digit, and a lone "0" reads as octal zero.
    if (text.at(begin) == zero) {
        if (begin + 1 < end
            && (text.at(begin + 1) == QLatin1Char('x') || text.at(begin + 1) == QLatin1Char('X'))) {
            base = 16;
            begin += 2;
            if (begin == end)
                return 0;
        } else {
            base = 8;
        }
    }

    // Accumulate as a negative number so that the most negative value fits.
    const qlonglong minimum = std::numeric_limits<qlonglong>::min();
    qlonglong result = 0;
    for (int i = begin; i < end; ++i) {
        const int d = digitValue(text.at(i), zero, base);
        if (d < 0)
            return 0;
        // This test keeps result * base - d from going below the 64-bit minimum; any overflow
        // fails the whole conversion with 0.
        if (result < (minimum + d) / base)
            return 0;
        result = result * base - d;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so its digits without a minus sign fail here.
        if (result == minimum)
            return 0;
        result = -result;
    }
    if (ok)
        *ok = true;
    return result;
}

double textToFloat(const FormatSettings &format, const QString &text, bool *ok)
{
    const QLocale &locale = *format.locale;
    bool done = false;
    const int point = text.indexOf(format.decimalPoint, 0, Qt::CaseSensitive);
    // With no decimal point, or with one as the last character ("12."), the text is read as a
    // whole number.
    if (point < 0 || point == text.size() - 1) {
        const qlonglong whole = localeTextToLongLong(locale, point < 0 ? text : text.left(point), &done);
        if (ok)
            *ok = done;
        return double(whole);
    }

    const QString integerText = text.left(point);
    const double i = double(localeTextToLongLong(locale, integerText, &done));
    bool fractionDone = false;

    const int k = text.size() - point - 1;
    int start = point + 1;
    const QChar zero(QLatin1Char('0'));
    bool nonZeroFollows = false;
    for (int j = start; j < text.size(); ++j) {
        if (text.at(j) != zero) {
            nonZeroFollows = true;
            break;
        }
    }
    if (nonZeroFollows) {
        // Leading zeros are skipped so that the fraction is not read as octal, while k still
        // counts them: "1.05" gives 5 / 10^2 = 0.05. An all-zero fraction is kept whole and reads
        // as 0.
        while (text.at(start) == zero)
            ++start;
    }
    const double g = double(localeTextToLongLong(locale, text.mid(start), &fractionDone)) / powerOfTen(k);
    if (ok)
        *ok = done && fractionDone;

    // The sign is taken from the text because "-0.5" has an integer part of 0 that cannot carry
    // it; for "-1.5", i is -1 and g is subtracted, giving -1.5.
    const bool negative = integerText.trimmed().startsWith(locale.negativeSign());
    return negative ? i - g : i + g;
}
