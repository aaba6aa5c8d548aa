#include "dbthread.h"

#include <QDate>

qint64 unitSeconds(int count, int unit)
{
    const qint64 n = count;
    switch (unit) {
    case 0: return n;
    case 1: return n * 60;
    case 2: return n * 3600;
    case 3: return n * 86400;
    default: {
        // Calendar months, counted back from today's local date.
        const QDate today = QDate::currentDate();
        return today.addMonths(-count).daysTo(today) * 86400;
    }
    }
}
