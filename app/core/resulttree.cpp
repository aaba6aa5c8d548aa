#include "resulttree.h"

int findStation(QVector<StationEntry> &stations, const QString &sta)
{
    for (int i = 0; i < stations.size(); ++i)
        if (stations.at(i).sta == sta)
            return i;
    StationEntry e;
    e.sta = sta;
    stations.append(e);
    return stations.size() - 1;
}

int findLocation(StationEntry &station, const QString &lcode)
{
    for (int i = 0; i < station.locations.size(); ++i)
        if (station.locations.at(i).lcode == lcode)
            return i;
    LocationEntry e;
    e.lcode = lcode;
    station.locations.append(e);
    return station.locations.size() - 1;
}

int findChannel(LocationEntry &location, const QString &chan, const QDateTime &periodStart,
                const QDateTime &periodEnd)
{
    for (int i = 0; i < location.channels.size(); ++i)
        if (location.channels.at(i).chan == chan)
            return i;
    ChannelEntry e;
    e.chan = chan;
    e.periodStart = periodStart;
    e.periodEnd = periodEnd;
    location.channels.append(e);
    return location.channels.size() - 1;
}

namespace {

// A check goes before the first check with an equal moment, else at the end. A moment later
// than every other has no equal: laterThanAll skips the search.
int placeCheck(QVector<CheckEntry> &checks, const CheckEntry &e, bool laterThanAll)
{
    if (!laterThanAll) {
        for (int i = 0; i < checks.size(); ++i) {
            if (checks.at(i).checktime == e.checktime) {
                checks.insert(i, e);
                return i;
            }
        }
    }
    checks.append(e);
    return checks.size() - 1;
}

} // namespace

int findCheck(QVector<CheckEntry> &checks, const QDateTime &checktime)
{
    CheckEntry e;
    e.checktime = checktime;
    return placeCheck(checks, e, false);
}

CheckFiler::CheckFiler(QVector<StationEntry> &stations, const QDateTime &periodStart,
                       const QDateTime &periodEnd)
    : stations(stations), periodStart(periodStart), periodEnd(periodEnd)
{
}

ChannelEntry *CheckFiler::fileCheck(const CheckRow &row)
{
    if (station < 0 || row.sta != sta) {
        station = findStation(stations, row.sta);
        location = -1;
    }
    StationEntry &st = stations[station];
    if (location < 0 || row.lcode != lcode) {
        location = findLocation(st, row.lcode);
        channel = -1;
    }
    LocationEntry &loc = st.locations[location];
    bool newChannel = false;
    if (channel < 0 || row.chan != chan) {
        const int before = loc.channels.size();
        channel = findChannel(loc, row.chan, periodStart, periodEnd);
        newChannel = loc.channels.size() != before;
        channelChanged(loc.channels.at(channel));
    }
    sta = row.sta;
    lcode = row.lcode;
    chan = row.chan;

    ChannelEntry &ch = loc.channels[channel];
    const QDateTime &t = row.check.checktime;
    placeCheck(ch.checks, row.check, latestKnown && t.isValid() && (!latest.isValid() || t > latest));
    noteMoment(t);
    return newChannel ? &ch : nullptr;
}

void CheckFiler::channelChanged(const ChannelEntry &entry)
{
    latest = QDateTime();
    latestKnown = true;
    for (const CheckEntry &c : entry.checks)
        noteMoment(c.checktime);
}

void CheckFiler::noteMoment(const QDateTime &t)
{
    if (!t.isValid())
        latestKnown = false;
    else if (!latest.isValid() || t > latest)
        latest = t;
}
