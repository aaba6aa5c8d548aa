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
        if (checks.at(i).checktime == e.checktime) {
            checks.insert(i, e);
            return i;
        }
    }
    checks.append(e);
    return checks.size() - 1;
}

CheckFiler::CheckFiler(QVector<StationEntry> &stations, const QDateTime &periodStart,
                       const QDateTime &periodEnd)
    : stations(stations), periodStart(periodStart), periodEnd(periodEnd)
{
}

CheckFiler::~CheckFiler()
{
    finish();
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
    }
    sta = row.sta;
    lcode = row.lcode;
    chan = row.chan;

    ChannelEntry &ch = loc.channels[channel];
    if (!gathering || station != gatheredStation || location != gatheredLocation
        || channel != gatheredChannel) {
        finish();
        gathering = true;
        gatheredStation = station;
        gatheredLocation = location;
        gatheredChannel = channel;
        gather(ch);
    }
    arrivedClass.append(momentClass(row.check.checktime));
    arrived.append(row.check);
    return newChannel ? &ch : nullptr;
}

// Equal moments are those that QDateTime compares equal: valid ones at the same moment since
// the epoch, and every invalid one with every other invalid one.
int CheckFiler::momentClass(const QDateTime &t)
{
    const bool valid = t.isValid();
    const qint64 key = valid ? t.toMSecsSinceEpoch() : 0;
    if (!valid && invalidClass >= 0)
        return invalidClass;
    if (valid) {
        const auto found = classOf.constFind(key);
        if (found != classOf.constEnd())
            return found.value();
    }
    const int c = firstHeld.size();
    if (valid)
        classOf.insert(key, c);
    else
        invalidClass = c;
    firstHeld.append(-1);
    return c;
}

// Takes over the checks the channel holds already: they keep their places, and a new check with
// an equal moment goes before the first of them.
void CheckFiler::gather(const ChannelEntry &entry)
{
    held = entry.checks;
    for (int i = 0; i < held.size(); ++i) {
        const int c = momentClass(held.at(i).checktime);
        heldClass.append(c);
        if (firstHeld.at(c) < 0)
            firstHeld[c] = i;
    }
}

void CheckFiler::finish()
{
    if (!gathering)
        return;
    gathering = false;
    const int classes = firstHeld.size();
    // Each new check stands before the checks of its class that came earlier, so a class's new
    // checks come newest first: sorted by class, each class in reverse arrival order.
    QVector<int> begin(classes + 1, 0);
    for (const int c : qAsConst(arrivedClass))
        ++begin[c + 1];
    for (int c = 0; c < classes; ++c)
        begin[c + 1] += begin[c];
    QVector<int> order(arrived.size());
    QVector<int> next = begin;
    for (int i = arrived.size() - 1; i >= 0; --i)
        order[next[arrivedClass.at(i)]++] = i;

    QVector<CheckEntry> checks;
    checks.reserve(held.size() + arrived.size());
    auto putClass = [&](int c) {
        for (int k = begin.at(c); k < begin.at(c + 1); ++k)
            checks.append(arrived.at(order.at(k)));
    };
    for (int i = 0; i < held.size(); ++i) {
        const int c = heldClass.at(i);
        if (firstHeld.at(c) == i)
            putClass(c);
        checks.append(held.at(i));
    }
    // Moments the channel did not hold before, at the end in order of first arrival.
    for (int c = 0; c < classes; ++c)
        if (firstHeld.at(c) < 0)
            putClass(c);

    stations[gatheredStation].locations[gatheredLocation].channels[gatheredChannel].checks = checks;
    held.clear();
    arrived.clear();
    heldClass.clear();
    arrivedClass.clear();
    firstHeld.clear();
    classOf.clear();
    invalidClass = -1;
}
