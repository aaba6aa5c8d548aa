#include "resulttree.h"

namespace {

int appendStation(QVector<StationEntry> &stations, const QString &sta)
{
    StationEntry e;
    e.sta = sta;
    stations.append(e);
    return stations.size() - 1;
}

int appendLocation(StationEntry &station, const QString &lcode)
{
    LocationEntry e;
    e.lcode = lcode;
    station.locations.append(e);
    return station.locations.size() - 1;
}

int appendChannel(LocationEntry &location, const QString &chan, const QDateTime &periodStart,
                  const QDateTime &periodEnd)
{
    ChannelEntry e;
    e.chan = chan;
    e.periodStart = periodStart;
    e.periodEnd = periodEnd;
    location.channels.append(e);
    return location.channels.size() - 1;
}

} // namespace

// The plain searches, for a tree built a few entries at a time; the filer keeps indexes.
int findStation(QVector<StationEntry> &stations, const QString &sta)
{
    for (int i = 0; i < stations.size(); ++i)
        if (stations.at(i).sta == sta)
            return i;
    return appendStation(stations, sta);
}

int findLocation(StationEntry &station, const QString &lcode)
{
    for (int i = 0; i < station.locations.size(); ++i)
        if (station.locations.at(i).lcode == lcode)
            return i;
    return appendLocation(station, lcode);
}

int findChannel(LocationEntry &location, const QString &chan, const QDateTime &periodStart,
                const QDateTime &periodEnd)
{
    for (int i = 0; i < location.channels.size(); ++i)
        if (location.channels.at(i).chan == chan)
            return i;
    return appendChannel(location, chan, periodStart, periodEnd);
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
    // What the tree holds already; the first of equal codes is the one a search finds.
    for (int i = 0; i < stations.size(); ++i) {
        const StationEntry &st = stations.at(i);
        if (!stationIndex.contains(st.sta))
            stationIndex.insert(st.sta, i);
        for (int j = 0; j < st.locations.size(); ++j) {
            const LocationEntry &loc = st.locations.at(j);
            const LocationKey locationKey(i, loc.lcode);
            if (!locationIndex.contains(locationKey))
                locationIndex.insert(locationKey, j);
            for (int k = 0; k < loc.channels.size(); ++k) {
                const ChannelKey channelKey(qMakePair(i, j), loc.channels.at(k).chan);
                if (!channelIndex.contains(channelKey))
                    channelIndex.insert(channelKey, metChannel(i, j, k));
            }
        }
    }
}

CheckFiler::~CheckFiler()
{
    finish();
}

int CheckFiler::metChannel(int station, int location, int channel)
{
    met.push_back(MetChannel{station, location, channel, -1});
    return int(met.size()) - 1;
}

ChannelEntry *CheckFiler::fileCheck(const CheckRow &row)
{
    if (station < 0 || row.sta != sta) {
        const auto found = stationIndex.constFind(row.sta);
        if (found != stationIndex.constEnd()) {
            station = found.value();
        } else {
            station = appendStation(stations, row.sta);
            stationIndex.insert(row.sta, station);
        }
        location = -1;
    }
    StationEntry &st = stations[station];
    if (location < 0 || row.lcode != lcode) {
        // A null and an empty code are equal and hash alike: they share one entry.
        const LocationKey key(station, row.lcode);
        const auto found = locationIndex.constFind(key);
        if (found != locationIndex.constEnd()) {
            location = found.value();
        } else {
            location = appendLocation(st, row.lcode);
            locationIndex.insert(key, location);
        }
        channel = -1;
    }
    LocationEntry &loc = st.locations[location];
    bool newChannel = false;
    if (channel < 0 || row.chan != chan) {
        const ChannelKey key(qMakePair(station, location), row.chan);
        const auto found = channelIndex.constFind(key);
        if (found != channelIndex.constEnd()) {
            channel = found.value();
        } else {
            channel = metChannel(station, location, appendChannel(loc, row.chan, periodStart, periodEnd));
            channelIndex.insert(key, channel);
            newChannel = true;
        }
    }
    sta = row.sta;
    lcode = row.lcode;
    chan = row.chan;

    MetChannel &m = met[channel];
    ChannelEntry &ch = loc.channels[m.channel];
    if (m.gathered < 0) {
        m.gathered = int(gathered.size());
        gathered.emplace_back();
        gathered.back().met = channel;
        gather(gathered.back(), ch);
    }
    Gathered &g = gathered[m.gathered];
    g.arrivedClass.append(momentClass(g, row.check.checktime));
    g.arrived.append(row.check);
    return newChannel ? &ch : nullptr;
}

// Equal moments are those that QDateTime compares equal: valid ones at the same moment since
// the epoch, and every invalid one with every other invalid one.
int CheckFiler::momentClass(Gathered &g, const QDateTime &t)
{
    const bool valid = t.isValid();
    const qint64 key = valid ? t.toMSecsSinceEpoch() : 0;
    if (!valid && g.invalidClass >= 0)
        return g.invalidClass;
    if (valid) {
        const auto found = g.classOf.constFind(key);
        if (found != g.classOf.constEnd())
            return found.value();
    }
    const int c = g.firstHeld.size();
    if (valid)
        g.classOf.insert(key, c);
    else
        g.invalidClass = c;
    g.firstHeld.append(-1);
    return c;
}

// Takes over the checks the channel holds already: they keep their places, and a new check with
// an equal moment goes before the first of them.
void CheckFiler::gather(Gathered &g, const ChannelEntry &entry)
{
    g.held = entry.checks;
    for (int i = 0; i < g.held.size(); ++i) {
        const int c = momentClass(g, g.held.at(i).checktime);
        g.heldClass.append(c);
        if (g.firstHeld.at(c) < 0)
            g.firstHeld[c] = i;
    }
}

void CheckFiler::finish()
{
    for (Gathered &g : gathered) {
        write(g);
        met[g.met].gathered = -1;
    }
    gathered.clear();
}

void CheckFiler::write(Gathered &g)
{
    const MetChannel &m = met.at(g.met);
    QVector<CheckEntry> &checks = stations[m.station].locations[m.location].channels[m.channel].checks;
    const int classes = g.firstHeld.size();
    if (g.held.isEmpty() && classes == g.arrived.size()) { // all moments new and different
        checks = std::move(g.arrived);
        checks.squeeze();
        return;
    }
    // Each new check stands before the checks of its class that came earlier, so a class's new
    // checks come newest first: sorted by class, each class in reverse arrival order.
    QVector<int> begin(classes + 1, 0);
    for (const int c : qAsConst(g.arrivedClass))
        ++begin[c + 1];
    for (int c = 0; c < classes; ++c)
        begin[c + 1] += begin[c];
    QVector<int> order(g.arrived.size());
    QVector<int> next = begin;
    for (int i = g.arrived.size() - 1; i >= 0; --i)
        order[next[g.arrivedClass.at(i)]++] = i;

    QVector<CheckEntry> merged;
    merged.reserve(g.held.size() + g.arrived.size());
    auto putClass = [&](int c) {
        for (int k = begin.at(c); k < begin.at(c + 1); ++k)
            merged.append(g.arrived.at(order.at(k)));
    };
    for (int i = 0; i < g.held.size(); ++i) {
        const int c = g.heldClass.at(i);
        if (g.firstHeld.at(c) == i)
            putClass(c);
        merged.append(g.held.at(i));
    }
    // Moments the channel did not hold before, at the end in order of first arrival.
    for (int c = 0; c < classes; ++c)
        if (g.firstHeld.at(c) < 0)
            putClass(c);
    checks = merged;
}
