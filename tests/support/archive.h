#pragma once
// The waveform archive as the monitor reads it: schema of the tables statis and filelist, and a
// generator of archives of any size with known gaps.
//
// statis:   one row per check of a channel
//   sta varchar(10), chan varchar(10), lcode varchar(4) (null allowed), maxtime timestamp
//   (end of the data found, null when none), maxitime double (the same as seconds since 1970),
//   checktime timestamp, flags integer (& 7: 0 no data, 1 data present, 2..7 data error)
// filelist: one row per stored waveform file
//   sta varchar(10), ch varchar(10), lcode varchar(4) (null allowed), tbegin double (seconds
//   since 1970), tqty double (length in seconds), sps double (samples per second); a file ends
//   at tbegin + tqty + 1/sps.
// Indexes: statis (checktime), statis (sta, lcode, chan, checktime), filelist (sta, ch, lcode,
// tbegin) for the per-channel file look-up.
//
// All times are UTC. In SQLite date-times are text in the form the SQLite ODBC driver binds a
// QDateTime, "yyyy-MM-dd HH:mm:ss.zzz" (without the milliseconds a stored value compares below
// an equal bound value).
//
// The generated archive (ArchiveSpec):
//   stations S001, S002, ...; location codes "00", "10", "20", ... (or the given list; a null
//   QString stands for SQL null); channels BHZ, BHN, BHE, HHZ, ... (or the given list).
//   Checks every checkSeconds (900) from end - hours back to end: times end, end - 900, ...;
//   the earliest check is spanStart().
//   Files: slots of fileSeconds (600) aligned on multiples of fileSeconds since 1970, from the
//   slot before the one holding spanStart() up to the last slot that is complete at end; each
//   file has tbegin = slot start, tqty = fileSeconds - 1/sps, so consecutive files touch.
//   Gaps: with gapEvery >= 2 the file of slot s is missing in the channel with running number k
//   (ArchiveChannel::index) when (s + k) % gapEvery == 0; missing slots are never adjacent, so
//   each one is a gap of its own of fileSeconds. gapEvery 0 (or 1) leaves no file out.
//   Regular checks: flags 1, maxtime = end of the last file at or before the check.
//   Special channels, one of each per station in its first location code, when asked for:
//     "NOF" no files: flags 0, maxtime and maxitime null, no filelist rows (gap count -2);
//     "ERR" data error: flags 2, 3, ..., 7, 2, ... by check, files as a regular channel;
//     "STP" stopped: checks and files end at end - stoppedHours (flags 1 until then).
//   With specialsOnce each special channel stands on one station only; locationPerStation gives
//   each station one location code, taken in turn from the list; gapChannelEvery > 1 leaves the
//   channels whose index is not a multiple of it without gaps.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

enum class ArchiveDialect { Sqlite, Postgres };

// The create statements of both tables and their indexes, separated by ";\n".
QString archiveSchemaSql(ArchiveDialect dialect);
// Creates the tables and indexes on an open connection.
bool createArchiveSchema(QSqlDatabase db, ArchiveDialect dialect, QString *error = nullptr);
// "yyyy-MM-dd HH:mm:ss.zzz" of the date and time as they stand.
QString archiveTimeText(const QDateTime &t);
// Seconds since 1970 of a UTC moment, milliseconds as fraction.
double archiveEpochSeconds(const QDateTime &utc);

struct ArchiveSpec
{
    int stations = 3;
    int locations = 1;
    int channels = 3;
    QStringList locationCodes; // when not empty: used instead of "00", "10", ...; size gives locations
    QStringList channelCodes;  // when not empty: used instead of BHZ, BHN, ...; size gives channels
    QDateTime end = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    int hours = 24;
    int checkSeconds = 900;
    int fileSeconds = 600;
    double sps = 100.0;
    int gapEvery = 7;
    bool noFilesChannel = false;
    bool dataErrorChannel = false;
    bool stoppedChannel = false;
    int stoppedHours = 3;
    // Layout variants (the demo archive uses them):
    bool locationPerStation = false; // station s has only the location code s % codes
    int gapChannelEvery = 1;         // only channels whose index is a multiple of it get gaps
    bool specialsOnce = false;       // NOF, ERR and STP each on one station (the 2nd, 3rd and
                                     // 4th, modulo the station count) instead of on every station
};

struct ArchiveChannel
{
    enum Kind { Regular, NoFiles, DataError, Stopped };
    QString sta, lcode, chan; // lcode null: SQL null
    Kind kind = Regular;
    int index = 0; // running number over all channels, in generation order
};

struct ArchiveCheck
{
    QDateTime checktime; // UTC
    QDateTime maxtime;   // UTC; invalid: null
    double maxitime = 0; // seconds since 1970; meaningful when maxtime is valid
    int flags = 0;
};

struct ArchiveFile
{
    double tbegin = 0, tqty = 0, sps = 0;
    double end() const { return tbegin + tqty + 1.0 / sps; }
};

struct ArchiveGaps
{
    int count = 0; // -2: no file ends after the period start
    double length = 0;
};

class ArchiveGenerator
{
public:
    explicit ArchiveGenerator(const ArchiveSpec &layout = ArchiveSpec());

    const ArchiveSpec &layout() const { return m_spec; }
    QDateTime spanStart() const;                                        // the earliest check
    QVector<ArchiveChannel> channels() const;                           // in generation order
    QVector<ArchiveCheck> checks(const ArchiveChannel &channel) const;  // ascending
    QVector<ArchiveFile> files(const ArchiveChannel &channel) const;    // ascending tbegin
    bool slotMissing(const ArchiveChannel &channel, qint64 slot) const; // slot = tbegin / fileSeconds
    qint64 checkRows() const;
    qint64 fileRows() const;

    // The gaps a refresh whose period starts at periodStart (seconds since 1970) must find for
    // the channel, derived from the missing slots: a gap before the first file that ends after
    // the period start when that file begins after it, and one gap of fileSeconds for every
    // missing slot between the files.
    ArchiveGaps expectedGaps(const ArchiveChannel &channel, double periodStart) const;

    // Writes schema and rows in one transaction with prepared inserts (the tables must not
    // exist yet). Date-times: text for SQLite, QDateTime (UTC) for PostgreSQL.
    bool write(QSqlDatabase db, ArchiveDialect dialect, QString *error = nullptr) const;
    // Creates (replaces) an SQLite file through QSQLITE and writes the archive into it.
    bool writeSqliteFile(const QString &file, QString *error = nullptr) const;

private:
    qint64 firstSlot() const;
    qint64 lastSlot(const ArchiveChannel &channel) const;
    double stopSeconds(const ArchiveChannel &channel) const;

    ArchiveSpec m_spec;
};
