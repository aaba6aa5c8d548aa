#pragma once
// Number helpers: rounding through the 8-decimal text, separator-tolerant real conversion,
// integer conversion with validity results, hexadecimal text, angles, percentages, integer
// vectors and texts, value counts and fixed-width fields.

#include <QChar>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class FormatSettings;

// Half away from zero, decided on the digits of floatText(fixedFormat, |value|, 8), so that
// 2.4999999999 (written 2.5) rounds as 2.5 does.
int roundToInt(double value);
qint64 roundToInt64(double value);
// To a multiple of 10^power (power -2: two decimals); not-a-number when the digits do not convert.
double roundToPower(double value, int power);

// The fractional part with the sign of value (modf); the integer part is dropped.
double fractionalPart(double value);

// Real numbers with either '.' or ',' as decimal separator (the other one is turned into
// the record's decimal point before textToFloat reads the text).
double parseLocaleFloat(QString text, bool *ok);
bool parseLocaleFloat(QString text, double *out);
bool isLocaleFloat(QString text);
double parseFloat(QString text, bool *ok, const FormatSettings &format);
// As parseFloat, but a separator that is the first character of the text stays as it is.
bool parseFloatWith(const QString &text, double *out, const FormatSettings &format);

// Integers.
bool parseInt(const QString &text, int *out);
bool parseLocaleInt(const QString &text, int *out);
bool parseIntInRange(const QString &text, int *out, int min, int max);
bool parseInt64(const QString &text, qint64 *out);
uint hexToUInt(const QString &text, bool *ok);
qint64 hexToInt64(const QString &text, bool *ok);
bool isIntegerText(const QString &text);

// Angles and arithmetic.
double dmsToDegrees(int degrees, int minutes, int seconds, QChar hemisphere);
int percentOf(int value, int percent);
double truncateToDecimals(double value, int decimals, double factor);
QString trimFractionZeros(const QString &text);

// Integer vectors.
int maxInt(const QVector<int> &values, bool *found);
int indexOfInt(const QVector<int> &values, int value, int lastIndex);

// Integer texts.
int indexOfIntText(const QStringList &texts, int value);
int indexOfIntText(const QVector<QString> &texts, int value);
void intTextRange(const QStringList &texts, int *max, int *min, int *maxIndex, int *minIndex);

// Value-count table: (value, how often it was counted), in order of first appearance.
void countValue(QVector<QPair<int, int>> &counts, int value);
int indexOfCountValue(const QVector<QPair<int, int>> &counts, int value);
int mostFrequent(const QVector<QPair<int, int>> &counts, int *othersTotal);

// Fixed-width fields: each range is (first position, last position inclusive; a negative
// last position means the end of the text).
bool splitByRanges(const QString &text, QVector<QPair<int, int>> &ranges, QVector<QString> &out, bool trim);
