/*
 * Converts a count in a unit to seconds.
 */
#include "choices.h"

#include <QDate>

qint64 unitSeconds(int count, int unit)
{
    // Widened before multiplying, so that large counts do not overflow int.
    const qint64 n = count;
    switch (unit) {
    case SecondsUnit:
        return n;
    case MinutesUnit:
        return n * 60;
    case HoursUnit:
        return n * 3600;
    case DaysUnit:
        return n * 86400;
    default: {
        // Calendar months, counted back from today's local date.
        const QDate today = QDate::currentDate();
        // One month back from 1 March gives 28 or 29 days.
        return today.addMonths(-count).daysTo(today) * 86400;
    }
    }
}
