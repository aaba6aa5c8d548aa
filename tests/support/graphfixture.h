#pragma once
// A small result tree for the graph tests: three stations, a location without channels, a
// channel without checks, a check followed after more than the staleness limit, and two checks
// with the same moment.

#include "resulttree.h"

#include <QDateTime>

namespace graphfixture {

// The moment of drawing the layout tests use.
inline QDateTime now()
{
    return QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
}

inline CheckEntry check(const QDateTime &reference, int secondsBefore, int state)
{
    CheckEntry c;
    c.checktime = reference.addSecs(-secondsBefore);
    c.state = state;
    return c;
}

inline ChannelEntry channel(const QString &name, const QVector<CheckEntry> &checks)
{
    ChannelEntry c;
    c.chan = name;
    c.checks = checks;
    return c;
}

inline LocationEntry location(const QString &lcode, const QVector<ChannelEntry> &channels)
{
    LocationEntry l;
    l.lcode = lcode;
    l.channels = channels;
    return l;
}

inline StationEntry station(const QString &sta, const QVector<LocationEntry> &locations)
{
    StationEntry s;
    s.sta = sta;
    s.separatorY = -1;
    s.locations = locations;
    return s;
}

// Station A: BHZ with checks 3600 s and 1800 s before t (states 1, 0), BHN one check 600 s before
// (state 2); location 00: HHZ with two checks 300 s before (states 1, 0). Station B: LHZ without
// checks. Station C: location 10 without channels, location 20: X 7200 s before (state 3).
inline QVector<StationEntry> tree(const QDateTime &t)
{
    return {
        station("A", {location("", {channel("BHZ", {check(t, 3600, 1), check(t, 1800, 0)}),
                                    channel("BHN", {check(t, 600, 2)})}),
                      location("00", {channel("HHZ", {check(t, 300, 1), check(t, 300, 0)})})}),
        station("B", {location("", {channel("LHZ", {})})}),
        station("C", {location("10", {}), location("20", {channel("X", {check(t, 7200, 3)})})}),
    };
}

} // namespace graphfixture
