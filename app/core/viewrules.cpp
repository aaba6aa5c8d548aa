/*
 * Turns the check states and channels of the result tree into colours and texts, taking formats
 * from localeFormat and the palette from the caller's SwatchColors. channelViewColor builds on
 * stateViewColor and firstShownCheck. checkEntryText and CheckTextWriter share one layout in
 * composeCheckText; they differ only in how a date-time or a time becomes text, directly or
 * through the writer's per-value caches. anyCheckNotOkIn walks station, location and channel by
 * index.
 */
#include "viewrules.h"

#include "durations.h"
#include "epochtime.h"
#include "formatsettings.h"
#include "guihelpers.h"
#include "numbers.h"
#include "textutil.h"

#include <limits>

ViewColor stateViewColor(const SwatchColors &colors, int state)
{
    ViewColor c;
    if (state == 0)
        c.background = colors.red;
    else if (state == 1)
        c.background = colors.green;
    else
        c.background = colors.azure;
    c.text = contrastColor(c.background);
    return c;
}

int firstShownCheck(int count, int view)
{
    // With no checks in the last-check view the result is -1; channelViewColor returns before
    // using it, and channelPageText clamps it to 0.
    return view == LastCheckView ? count - 1 : 0;
}

ViewColor channelViewColor(const SwatchColors &colors, const QVector<CheckEntry> &checks, int view,
                           int choice)
{
    const int n = checks.size();
    // An empty channel is answered here, before checks.at(m) would read index -1.
    if (n == 0) {
        ViewColor c;
        c.background = colors.gray;
        c.text = contrastColor(c.background);
        return c;
    }
    const int m = n - 1;
    if (choice != YellowWhenMixed)
        return stateViewColor(colors, checks.at(m).state);

    // States are compared, not colours: 2 and 5 differ although both show as data error.
    const int s = checks.at(0).state;
    for (int i = firstShownCheck(n, view); i <= m; ++i) {
        if (checks.at(i).state != s) {
            ViewColor c;
            c.background = colors.yellow;
            c.text = contrastColor(c.background);
            return c;
        }
    }
    return stateViewColor(colors, s);
}

QString locationText(const QString &lcode)
{
    return lcode.isEmpty() ? QStringLiteral("NULL") : lcode;
}

QString channelGapText(const ChannelEntry &channel)
{
    if (channel.gapCount < 0)
        return QStringLiteral("в FILELIST нет данных за период");
    QString text = QStringLiteral("разрывов: ") + localeFormat.locale->toString(channel.gapCount);
    // The length is added only for a nonzero count, so a channel without gaps reads "разрывов: 0"
    // alone.
    if (channel.gapCount != 0)
        text += QStringLiteral(", общ. длина: ") + durationText(channel.gapLength, 0.0, false);
    return text;
}

namespace {

QString timeText(const QTime &value)
{
    return localeFormat.locale->toString(value, localeFormat.shortTimeFormat);
}

// The two callables decide how dates and times become text, so the free function and the caching
// writer produce one and the same layout.
template <typename DateTimeText, typename TimeText>
QString composeCheckText(const CheckEntry &check, bool timeOnly, DateTimeText dateTimeOf, TimeText timeOf)
{
    const QDateTime &t = check.checktime;
    QString text = timeOnly ? timeOf(t.time()) : dateTimeOf(t);
    const QDateTime &e = check.maxtime;
    if (e.isNull())
        return text + QStringLiteral(" (волн. форм нет)");
    // Tenths come from the fraction of maxitime: a fraction of 0.37 gives int(3.7) = 3, and % 10
    // keeps a single digit.
    const int tenths = int(fractionalPart(check.maxitime) * 10.0) % 10;
    text += QStringLiteral(" (до ");
    // The data end shows its time alone when it falls on the check's date, otherwise its full date
    // and time.
    text += t.date() == e.date() ? timeOf(e.time()) : dateTimeOf(e);
    text += QLatin1Char('.');
    text += localeFormat.locale->toString(tenths);
    text += QLatin1Char(')');
    return text;
}

} // namespace

QString checkEntryText(const CheckEntry &check, bool timeOnly)
{
    return composeCheckText(
        check, timeOnly, [](const QDateTime &v) { return dateTimeText(localeFormat, v); }, timeText);
}

QString CheckTextWriter::text(const CheckEntry &check, bool timeOnly)
{
    return composeCheckText(
        check, timeOnly, [this](const QDateTime &v) { return dateTime(v); },
        [this](const QTime &v) { return time(v); });
}

const QString &CheckTextWriter::dateTime(const QDateTime &value)
{
    // Keyed by the fields that the text shows, whatever their time zone label.
    const qint64 key = value.isValid()
                           ? value.date().toJulianDay() * 86400000 + value.time().msecsSinceStartOfDay()
                           : std::numeric_limits<qint64>::min();
    auto it = dateTimes.find(key);
    if (it == dateTimes.end())
        it = dateTimes.insert(key, dateTimeText(localeFormat, value));
    return it.value();
}

const QString &CheckTextWriter::time(const QTime &value)
{
    // Valid times have keys from 0 up, so -1 marks the single entry for an invalid time.
    const int key = value.isValid() ? value.msecsSinceStartOfDay() : -1;
    auto it = times.find(key);
    if (it == times.end())
        it = times.insert(key, timeText(value));
    return it.value();
}

static bool anyNotOk(const ChannelEntry &channel)
{
    for (const CheckEntry &check : channel.checks)
        if (check.state != 1)
            return true;
    return false;
}

static bool anyNotOk(const LocationEntry &location)
{
    for (const ChannelEntry &channel : location.channels)
        if (anyNotOk(channel))
            return true;
    return false;
}

// Indices out of range give false instead of failing, and channel is not looked at when location
// is -1.
bool anyCheckNotOkIn(const QVector<StationEntry> &stations, int station, int location, int channel)
{
    if (station < 0 || station >= stations.size())
        return false;
    const StationEntry &st = stations.at(station);
    if (location < 0) {
        for (const LocationEntry &loc : st.locations)
            if (anyNotOk(loc))
                return true;
        return false;
    }
    if (location >= st.locations.size())
        return false;
    const LocationEntry &loc = st.locations.at(location);
    if (channel < 0)
        return anyNotOk(loc);
    if (channel >= loc.channels.size())
        return false;
    return anyNotOk(loc.channels.at(channel));
}

QString treeChannelLine(const QString &sta, const QString &chan, const QString &location,
                        const QString &gapText)
{
    const QChar blank(QLatin1Char(' '));
    return padText(sta, blank, 6, false) + QStringLiteral(" : ") + padText(chan, blank, 5, false)
           + QStringLiteral(" : ") + padText(location, blank, 4, false) + QStringLiteral(" (") + gapText
           + QLatin1Char(')');
}
