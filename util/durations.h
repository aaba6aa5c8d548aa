#pragma once
// Duration texts and angle splitting.

#include <QChar>
#include <QDateTime>
#include <QString>

// The span from one moment to another as 00:SS, MM:SS, HH:MM:SS or DDд HH:MM:SS,
// with "+" or "-" in front when withSign is set.
QString durationText(double fromSeconds, double toSeconds, bool withSign);
QString durationText(const QDateTime &from, const QDateTime &to, bool withSign);

// An angle in degrees as degrees, minutes, seconds and hemisphere letter (N/S or E/W).
void degreesToDms(double value, bool longitude, int *degrees, int *minutes, int *seconds, QChar *hemisphere);
