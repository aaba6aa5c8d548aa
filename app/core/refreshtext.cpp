/*
 * Builds the refresh control's rich texts and the auto-update timer's wait from the clock and the
 * state passed in.
 */
#include "refreshtext.h"

#include <QLocale>
#include <limits>

#include "durations.h"
#include "epochtime.h"
#include "formatsettings.h"

QString refreshStatusText(bool reading, bool autoUpdateOn, const QDateTime &now, const QDateTime &nextUpdate,
                          bool dbError)
{
    if (reading)
        return QStringLiteral("<font color=blue><b>Чтение из БД</b></font>");
    // The brackets are escaped because the status line is rich text, as its font tags show.
    QString text = autoUpdateOn ? durationText(now, nextUpdate, false)
                                : QStringLiteral("&lt; отключено &gt;");
    if (dbError)
        text += QStringLiteral(" <font color=red><b>(ошибка БД)</b></font>");
    return text;
}

int localUtcOffset(const QDateTime &nowUtc)
{
    // One reading of the clock: two readings a millisecond apart would make a western offset
    // lose a second, and the local time of the UTC fields may not exist on a change to summer time.
    return nowUtc.toLocalTime().offsetFromUtc();
}

QString clockOffsetText(const FormatSettings &format, int offsetSeconds)
{
    const QLocale &locale = *format.locale;
    int offset = offsetSeconds;
    // Taken before the sign flip and truncated toward zero, so -1800 gives hours 0 and "0ч" with
    // no minus, then " 30м".
    const int hours = offset / 3600;
    QString text;
    if (offset < 0) {
        text = locale.toString(hours) + QStringLiteral("ч");
        offset = -offset;
    } else {
        text = QStringLiteral("+") + locale.toString(hours) + QStringLiteral("ч");
    }
    // The remainder is taken after the flip, so it is never negative: -12600 gives "-3ч" and 1800
    // left, " 30м". Seconds below a minute are dropped.
    if (offset % 3600 != 0)
        text += QStringLiteral(" ") + twoDigits(locale.toString((offset % 3600) / 60)) + QStringLiteral("м");
    return text;
}

QString clockButtonText(const FormatSettings &format, const QDateTime &nowUtc)
{
    const QDateTime local = nowUtc.toLocalTime();
    return QStringLiteral("Обновить сейчас\n") + format.locale->toString(local.time(), format.shortTimeFormat)
           + QStringLiteral(" (UTC") + clockOffsetText(format, localUtcOffset(nowUtc)) + QStringLiteral(")");
}

int autoUpdateWait(qint64 msLeft)
{
    // An update already due, or overdue, fires at once.
    if (msLeft <= 0)
        return 0;
    // Longer waits are capped: 3000000000 ms gives 2147483647 for this period.
    return int(qMin<qint64>(msLeft, std::numeric_limits<int>::max()));
}
