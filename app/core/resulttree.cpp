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

int findCheck(QVector<CheckEntry> &checks, const QDateTime &checktime)
{
    CheckEntry e;
    e.checktime = checktime;
    for (int i = 0; i < checks.size(); ++i) {
        if (checks.at(i).checktime == checktime) {
            checks.insert(i, e);
            return i;
        }
    }
    checks.append(e);
    return checks.size() - 1;
}
