#pragma once
// The result of one refresh: station -> location code -> channel -> check.
// Plain value records held by value; the worker builds it row by row with the
// find-or-append operations below, the views only read it.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>

#include <vector>

struct CheckEntry
{
    QDateTime checktime; // moment of the check, UTC
    QDateTime maxtime;   // end of the data the check found; null when it found none
    double maxitime = 0.0;
    int state = 0; // flags & 7: 0 no data, 1 data present, 2..7 data error
};
// Its members move by their bytes, so a growing vector of checks moves them in one block.
Q_DECLARE_TYPEINFO(CheckEntry, Q_MOVABLE_TYPE);

struct ChannelEntry
{
    QString chan;
    int gapCount = 0;       // -1: the period has no start; -2: no file ends after the period start
    double gapLength = 0.0; // seconds
    QDateTime periodStart;  // UTC; null when the period has no start
    QDateTime periodEnd;    // UTC moment the refresh began reading
    QVector<CheckEntry> checks;
};

struct LocationEntry
{
    QString lcode; // a null location code is kept as an empty string
    QVector<ChannelEntry> channels;
};

struct StationEntry
{
    QString sta;
    int separatorY = 0; // graph only
    QVector<LocationEntry> locations;
};

// Each returns the index of the entry to fill next, appending a new one when the code is not there.
int findStation(QVector<StationEntry> &stations, const QString &sta);
int findLocation(StationEntry &station, const QString &lcode);
int findChannel(LocationEntry &location, const QString &chan, const QDateTime &periodStart,
                const QDateTime &periodEnd);
// Always adds a check: before the first check with an equal moment, else at the end.
int findCheck(QVector<CheckEntry> &checks, const QDateTime &checktime);

// One row of the statistics: the codes of its channel and its check.
struct CheckRow
{
    QString sta;
    QString lcode; // null and empty alike
    QString chan;
    CheckEntry check;
};

// Files the rows of one refresh into the tree, in the order they are read: station, location
// and channel are found or appended and the row's check is placed where findCheck puts it,
// before the first check with an equal moment, else at the end. The codes are looked up only
// when they change, and then in indexes of the codes met, so neither many codes nor rows of
// several channels taken in turn make the filing seek through the tree. The checks of each
// channel met are gathered with their moments and written into the tree in one go at finish()
// or when the filer ends: a run of equal moments, or a moment without a valid time in front of
// the others, costs no search of the channel's checks and no shifting of them. While a filer
// files, it alone adds entries to the tree.
class CheckFiler
{
public:
    CheckFiler(QVector<StationEntry> &stations, const QDateTime &periodStart, const QDateTime &periodEnd);
    ~CheckFiler();

    // Returns the row's channel when this row appended it (its gaps are still to be counted),
    // else nullptr. The pointer holds until the next row is filed; the channel's checks are in
    // the tree once the filer has finished.
    ChannelEntry *fileCheck(const CheckRow &row);
    // Writes the checks gathered so far into the tree; the filer can go on filing after it.
    void finish();

private:
    // The checks of one channel not yet in the tree: the checks it held before (in the tree's
    // order), then the checks filed since, in arrival order. Equal moments share a class,
    // numbered in order of first appearance.
    struct Gathered
    {
        int met = -1; // in met
        QVector<CheckEntry> held, arrived;
        QVector<int> heldClass, arrivedClass;
        QVector<int> firstHeld;     // per class: index of its first held check, -1 for none
        QHash<qint64, int> classOf; // valid moments, by milliseconds since the epoch
        int invalidClass = -1;      // the class of the invalid moments, once there is one
    };
    struct MetChannel
    {
        int station, location, channel; // its place in the tree
        int gathered;                   // in gathered, -1 when all its checks are in the tree
    };
    typedef QPair<int, QString> LocationKey;            // station, location code
    typedef QPair<QPair<int, int>, QString> ChannelKey; // station, location, channel code

    int metChannel(int station, int location, int channel);
    void gather(Gathered &g, const ChannelEntry &entry);
    static int momentClass(Gathered &g, const QDateTime &t);
    void write(Gathered &g);

    QVector<StationEntry> &stations;
    QDateTime periodStart, periodEnd;
    QString sta, lcode, chan;                      // codes of the previous row
    int station = -1, location = -1, channel = -1; // channel: in met

    QHash<QString, int> stationIndex;
    QHash<LocationKey, int> locationIndex;
    QHash<ChannelKey, int> channelIndex; // in met
    std::vector<MetChannel> met;         // every channel met, in the order met
    std::vector<Gathered> gathered;
};
