#pragma once
// Number, date and time conventions of one locale, and the conversions that use them.

#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QString>

class FormatSettings
{
public:
    // Everything from the process default locale of this moment; the record owns a locale
    // object (no group separators written or accepted) that converts all digits.
    FormatSettings();
    // As above, then the short date and time formats and the decimal point are replaced.
    FormatSettings(const QString &dateFormat, const QString &timeFormat, QChar decimalPoint);
    // A copy gets a locale object of its own, built like the default constructor's;
    // the separators, formats and names are copied as by assignment.
    FormatSettings(const FormatSettings &other);
    ~FormatSettings();

    // Copies separators, formats, AM/PM texts and names; the target keeps its own locale object.
    FormatSettings &operator=(const FormatSettings &other);

    // Fills every field but the locale object from the given locale.
    void readLocale(const QLocale &locale);

    // Position of the first character of text not among letters (ignoring case), or -1.
    static int indexOfOther(const QString &letters, const QString &text);

    QChar dateSeparator() const;
    QChar timeSeparator() const;
    void setDateSeparator(QChar separator);
    void setTimeSeparator(QChar separator);

    QLocale *locale;
    QChar groupSeparator;
    QChar decimalPoint;
    QString shortDateFormat;
    QString longDateFormat;
    QString amText;
    QString pmText;
    QString shortTimeFormat;
    QString longTimeFormat;
    QString shortMonthNames[12]; // index 0 = January
    QString longMonthNames[12];
    QString shortDayNames[7]; // index 0 = Monday
    QString longDayNames[7];
};

// The system locale's conventions, for everything shown to the user.
extern FormatSettings localeFormat;
// "dd.MM.yyyy", "HH:mm:ss" and '.', for text that must not depend on the machine.
extern FormatSettings fixedFormat;

// digits left-padded with '0' to width characters (unchanged when already as long).
QString zeroPad(const QString &digits, int width);

// value in the record's short date and short time formats, joined by a blank.
QString dateTimeText(const FormatSettings &format, const QDateTime &value);

// value with at most decimals (0..11) fraction digits, rounded half away from zero,
// without trailing zeros and without group separators.
QString floatText(const FormatSettings &format, double value, short decimals);

// Reads a number written with the record's decimal point; the integer parts follow the
// C rule for their base (0x hexadecimal, a leading 0 octal). ok may be null.
double textToFloat(const FormatSettings &format, const QString &text, bool *ok);

// Integer text by the C rule for its base (0x hexadecimal, leading 0 octal, else decimal),
// with the locale's digits and signs; white space around it is allowed, nothing else.
// A failed conversion gives 0 and false.
qlonglong localeTextToLongLong(const QLocale &locale, const QString &text, bool *ok);
