#pragma once
// Epoch seconds, day numbers and date-time helpers.
//
// Epoch seconds: seconds since 1970-01-01 00:00:00 of the date and time fields as they
// stand (no time-zone conversion), milliseconds as the fraction.
// Day numbers: days since 30.12.1899 with the time as the fraction of the day; before that
// date the fraction is subtracted (29.12.1899 06:00 is -1.25).

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

class FormatSettings;
class QSettings;

// Days of each month of a common year, and days of a common year before the first of
// each month; index = month (index 0 unused).
extern const int daysPerMonth[13];
extern const int daysBeforeMonth[13];
// Month names in the genitive ("января" ...); index = month, index 0 empty.
extern const QString genitiveMonthNames[13];

// Epoch seconds.
double epochSeconds(int year, int month, int day, int hour, int minute, double seconds);
double toEpochSeconds(const QDateTime &value);
bool calendarFromSeconds(double seconds, int *year, int *month, int *day, int *hour, int *minute,
                         double *second);
QDateTime fromEpochSeconds(double seconds);
void splitEpochSeconds(double seconds, int *year, int *month, int *day, int *hour, int *minute, int *second,
                       int *fraction, int precision, double *roundedSeconds);
// year × 1000 + the day of the year; 64 bits wide, since beyond ±2147483 years it outgrows an int.
qint64 ordinalDate(int year, int month, int day);
bool monthAndDay(int dayOfYear, int year, int *month, int *day);
void decadeDays(int decade, int year, int month, int *firstDay, int *lastDay);

// Day numbers.
double dayNumber(const QDateTime &value);
double dateTimeToDayNumber(const QDateTime &value);
QDateTime fromDayNumber(double dayNumber);
QDateTime dayNumberToDateTime(double dayNumber);

// Building and splitting.
bool makeDateTime(int year, int month, int day, int hour, int minute, int second, int msec, QDateTime &out);
bool makeTime(int hour, int minute, int second, int msec, QTime &out);
bool makeDate(int year, int month, int day, QDate &out);
bool splitDateTime(const QDateTime &value, int *year, int *month, int *day, int *hour, int *minute,
                   int *second, int *msec);
bool splitDateTime(const QDateTime &value, int *year, int *month, int *day, int *hour, int *minute,
                   double *seconds);
bool splitTime(const QDateTime &value, int *hour, int *minute, int *second, int *msec);
bool splitTime(const QTime &value, int *hour, int *minute, int *second, int *msec);
bool isZeroDate(const QDateTime &value);
bool isZeroDate(const QDate &value);
bool isMidnight(const QDateTime &value);
bool isMidnight(const QTime &value);

// Texts.
QString twoDigits(const QString &digits);
QString utcOffsetText(QDateTime &value);
QString rfcDateTimeText();
QString dateTimeToText(const QDateTime &value);
QDateTime parseDateTimeText(QString text, bool *failed, const QDateTime &fallback);
void dateTimeFieldTexts(int year, int month, int day, int hour, int minute, int second, int msec,
                        QString *yearText, QString *monthText, QString *dayText, QString *hourText,
                        QString *minuteText, QString *secondText, QString *secondsTail,
                        bool pointWithoutTenths);
void writeDateTimeSetting(QSettings &settings, const QString &key, const QDateTime &value);
QDateTime readDateTimeSetting(QSettings &settings, const QString &key, const QDateTime &fallback);
void latestAndEarliest(const QStringList &texts, QDateTime *latest, QDateTime *earliest, int *latestIndex,
                       int *earliestIndex, const FormatSettings *format);
QString dateTextFromDays(int days, const FormatSettings &format);
