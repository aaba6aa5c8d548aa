// Rounding through the 8-decimal text of a value, duration texts and angle splitting.
#ifndef PERIM_DURATIONS_H
#define PERIM_DURATIONS_H

#include <QChar>
#include <QDateTime>
#include <QString>

// Half away from zero, decided on the digits of floatText(fixedFormat, |value|, 8), so that
// 2.4999999999 (written 2.5) rounds as 2.5 does.
int roundToInt(double value);
qint64 roundToInt64(double value);
// To a multiple of 10^power (power -2: two decimals); not-a-number when the digits do not convert.
double roundToPower(double value, int power);

// The span from one moment to another as 00:SS, MM:SS, HH:MM:SS or DDд HH:MM:SS,
// with "+" or "-" in front when withSign is set.
QString durationText(double fromSeconds, double toSeconds, bool withSign);
QString durationText(const QDateTime& from, const QDateTime& to, bool withSign);

// An angle in degrees as degrees, minutes, seconds and hemisphere letter (N/S or E/W).
void degreesToDms(double value, bool longitude, int* degrees, int* minutes, int* seconds,
                  QChar* hemisphere);

#endif
