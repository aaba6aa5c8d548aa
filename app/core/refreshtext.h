#pragma once
// Texts of the refresh control: the status line and the clock on the refresh button,
// and the wait of the auto-update timer.

#include <QDateTime>
#include <QString>

class FormatSettings;

// The status line: reading, else the time left to the next auto-update (or "off"),
// followed by the error note while the last refresh failed.
QString refreshStatusText(bool reading, bool autoUpdateOn, const QDateTime &now, const QDateTime &nextUpdate,
                          bool dbError);

// Offset of local time from UTC at the UTC moment, in whole seconds, positive east of Greenwich.
int localUtcOffset(const QDateTime &nowUtc);

// "+3ч", "-5ч", "+5ч 30м", "-3ч 30м", "0ч 30м" for -0:30; numbers by the record's locale.
QString clockOffsetText(const FormatSettings &format, int offsetSeconds);

// "Обновить сейчас", a line break, the local time of the UTC moment in the record's short
// time format and, in parentheses, "UTC" with the offset text.
QString clockButtonText(const FormatSettings &format, const QDateTime &nowUtc);

// One timer period of a wait of msLeft milliseconds: a single Qt timer holds at most
// 2147483647 ms, so longer waits take several periods.
int autoUpdateWait(qint64 msLeft);
