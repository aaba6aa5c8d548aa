/*
 * Generates a synthetic archive of two tables, statis (one row per channel and check time) and
 * filelist (one row per data file), for SQLite or PostgreSQL. ArchiveGenerator derives everything
 * from its spec: channels() lists stations by location codes by channel codes plus optional
 * special channels, and checks(), files() and expectedGaps() all work on one grid of file slots of
 * fileSeconds each. write() creates the schema and streams the rows through RowWriter inside one
 * transaction. writeSqliteFile() runs write() on a QSQLITE connection of its own.
 */
#include "archive.h"

#include "sqlscript.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace {

// Both dialects share the schema; only the name of the double type differs (%1).
const char *const kSchema = "create table statis (\n"
                            "  sta varchar(10) not null,\n"
                            "  chan varchar(10) not null,\n"
                            "  lcode varchar(4),\n"
                            "  maxtime timestamp,\n"
                            "  maxitime %1,\n"
                            "  checktime timestamp not null,\n"
                            "  flags integer not null\n"
                            ");\n"
                            "create index statis_checktime on statis (checktime);\n"
                            "create index statis_channel on statis (sta, lcode, chan, checktime);\n"
                            "create table filelist (\n"
                            "  sta varchar(10) not null,\n"
                            "  ch varchar(10) not null,\n"
                            "  lcode varchar(4),\n"
                            "  tbegin %1 not null,\n"
                            "  tqty %1 not null,\n"
                            "  sps %1\n"
                            ");\n"
                            "create index filelist_channel on filelist (sta, ch, lcode, tbegin);\n";

// Default channel codes, used only when channelCodes is empty; from the tenth channel on the names
// become C09, C10 and so on.
const char *const kChannelCodes[] = {"BHZ", "BHN", "BHE", "HHZ", "HHN", "HHE", "LHZ", "LHN", "LHE"};

// A null QString becomes a typed null, so lcode is stored as NULL; an empty but non-null string
// stays empty text.
QVariant textValue(const QString &s)
{
    return s.isNull() ? QVariant(QVariant::String) : QVariant(s);
}

// SQLite gets times as text in archiveTimeText form and PostgreSQL as timestamps; an invalid time
// becomes a null of the type the dialect expects.
QVariant timeValue(const QDateTime &t, ArchiveDialect dialect)
{
    if (!t.isValid())
        return dialect == ArchiveDialect::Sqlite ? QVariant(QVariant::String) : QVariant(QVariant::DateTime);
    return dialect == ArchiveDialect::Sqlite ? QVariant(archiveTimeText(t)) : QVariant(t);
}

// Always returns false, so callers can write return fail(...); error may be null.
bool fail(QString *error, const QString &what, const QSqlError &e)
{
    if (error)
        *error = what + QStringLiteral(": ") + e.text();
    return false;
}

} // namespace

// Fills every %1 in the shared schema with the dialect's double type.
QString archiveSchemaSql(ArchiveDialect dialect)
{
    return QString::fromLatin1(kSchema).arg(
        dialect == ArchiveDialect::Sqlite ? QStringLiteral("double") : QStringLiteral("double precision"));
}

bool createArchiveSchema(QSqlDatabase db, ArchiveDialect dialect, QString *error)
{
    return runSqlScript(db, archiveSchemaSql(dialect), error);
}

// Fixed-width text with milliseconds, so string order matches time order while all years have four
// digits.
QString archiveTimeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

double archiveEpochSeconds(const QDateTime &utc)
{
    return utc.toMSecsSinceEpoch() / 1000.0;
}

// Normalises end to UTC and replaces unset values with defaults; the negated test on sps also
// replaces NaN.
ArchiveGenerator::ArchiveGenerator(const ArchiveSpec &layout) : m_spec(layout)
{
    m_spec.end = m_spec.end.toUTC();
    if (m_spec.checkSeconds <= 0)
        m_spec.checkSeconds = 900;
    if (m_spec.fileSeconds <= 0)
        m_spec.fileSeconds = 600;
    if (!(m_spec.sps > 0))
        m_spec.sps = 100.0;
}

// Rounds hours down to whole check intervals: hours 1 with checkSeconds 900 gives n 4 and a start
// 3600 s before end, with checkSeconds 1000 gives n 3 and 3000 s.
QDateTime ArchiveGenerator::spanStart() const
{
    const qint64 n = qint64(m_spec.hours) * 3600 / m_spec.checkSeconds;
    return m_spec.end.addSecs(-n * m_spec.checkSeconds);
}

// Stations are S001, S002…, default location codes 00, 10, 20…; index numbers every channel across
// all stations and is what slotMissing offsets gaps by.
QVector<ArchiveChannel> ArchiveGenerator::channels() const
{
    QVector<ArchiveChannel> out;
    QStringList lcodes = m_spec.locationCodes;
    if (lcodes.isEmpty())
        for (int l = 0; l < m_spec.locations; ++l)
            lcodes << QStringLiteral("%1").arg(l * 10, 2, 10, QLatin1Char('0'));
    QStringList chans = m_spec.channelCodes;
    if (chans.isEmpty())
        for (int c = 0; c < m_spec.channels; ++c)
            chans << (c < 9 ? QString::fromLatin1(kChannelCodes[c])
                            : QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0')));
    int index = 0;
    const int n = m_spec.stations;
    // With specialsOnce each special channel goes to a single station, which % n: with two
    // stations NOF and STP land on S002 and ERR on S001.
    const auto special = [&](int s, int which) { return m_spec.specialsOnce ? s == which % n : true; };
    for (int s = 0; s < n; ++s) {
        const QString sta = QStringLiteral("S%1").arg(s + 1, 3, 10, QLatin1Char('0'));
        for (int l = 0; l < lcodes.size(); ++l) {
            if (m_spec.locationPerStation && l != s % lcodes.size())
                continue;
            for (const QString &chan : chans)
                out.append({sta, lcodes.at(l), chan, ArchiveChannel::Regular, index++});
            // Special channels are added only once per station, on its first kept location.
            if (l != (m_spec.locationPerStation ? s % lcodes.size() : 0))
                continue;
            if (m_spec.noFilesChannel && special(s, 1))
                out.append({sta, lcodes.at(l), QStringLiteral("NOF"), ArchiveChannel::NoFiles, index++});
            if (m_spec.dataErrorChannel && special(s, 2))
                out.append({sta, lcodes.at(l), QStringLiteral("ERR"), ArchiveChannel::DataError, index++});
            if (m_spec.stoppedChannel && special(s, 3))
                out.append({sta, lcodes.at(l), QStringLiteral("STP"), ArchiveChannel::Stopped, index++});
        }
    }
    return out;
}

// A Stopped channel stops producing checks and files stoppedHours before end; every other kind
// runs to end.
double ArchiveGenerator::stopSeconds(const ArchiveChannel &channel) const
{
    const double end = archiveEpochSeconds(m_spec.end);
    return channel.kind == ArchiveChannel::Stopped ? end - m_spec.stoppedHours * 3600.0 : end;
}

// Slot s covers [s*fileSeconds, (s+1)*fileSeconds); starting one slot before the one holding the
// span start means data already exist at the first check. Example: fileSeconds 600, span start at
// epoch 1200 gives floor 2, slot 1.
qint64 ArchiveGenerator::firstSlot() const
{
    return qint64(std::floor(archiveEpochSeconds(spanStart()) / m_spec.fileSeconds)) - 1;
}

// The slot before the one holding the stop, so the last file ends at or before it: a stop at 1500
// with 600 s files gives slot 1, ending at 1200.
qint64 ArchiveGenerator::lastSlot(const ArchiveChannel &channel) const
{
    return qint64(std::floor(stopSeconds(channel) / m_spec.fileSeconds)) - 1;
}

// NoFiles channels miss every slot; gapChannelEvery above 1 keeps gaps to channels whose index it
// divides, and adding the index to the slot staggers where each channel's gaps fall.
bool ArchiveGenerator::slotMissing(const ArchiveChannel &channel, qint64 slot) const
{
    if (channel.kind == ArchiveChannel::NoFiles)
        return true;
    if (m_spec.gapChannelEvery > 1 && channel.index % m_spec.gapChannelEvery != 0)
        return false;
    return m_spec.gapEvery >= 2 && (slot + channel.index) % m_spec.gapEvery == 0;
}

// One check every checkSeconds from the span start while not past end or the channel's stop;
// DataError flags cycle through 2 to 7, NoFiles gets 0, all others 1.
QVector<ArchiveCheck> ArchiveGenerator::checks(const ArchiveChannel &channel) const
{
    QVector<ArchiveCheck> out;
    const QDateTime start = spanStart();
    const double stop = stopSeconds(channel);
    const qint64 first = firstSlot();
    const qint64 last = lastSlot(channel);
    for (int i = 0;; ++i) {
        const QDateTime t = start.addSecs(qint64(i) * m_spec.checkSeconds);
        if (t > m_spec.end || archiveEpochSeconds(t) > stop)
            break;
        ArchiveCheck c;
        c.checktime = t;
        switch (channel.kind) {
        case ArchiveChannel::NoFiles:
            c.flags = 0;
            break;
        case ArchiveChannel::DataError:
            c.flags = 2 + i % 6;
            break;
        default:
            c.flags = 1;
        }
        if (channel.kind != ArchiveChannel::NoFiles) {
            // The data reach the end of the last complete file at the check.
            qint64 s = qMin(qint64(std::floor(archiveEpochSeconds(t) / m_spec.fileSeconds)) - 1, last);
            while (s >= first && slotMissing(channel, s))
                --s;
            if (s >= first) {
                const qint64 endSecs = (s + 1) * m_spec.fileSeconds;
                c.maxtime = QDateTime::fromSecsSinceEpoch(endSecs, Qt::UTC);
                c.maxitime = double(endSecs);
            }
        }
        out.append(c);
    }
    return out;
}

// One file per present slot from firstSlot to lastSlot; tqty is the slot length minus one sample
// interval, 599.99 for 600 s at 100 sps.
QVector<ArchiveFile> ArchiveGenerator::files(const ArchiveChannel &channel) const
{
    QVector<ArchiveFile> out;
    if (channel.kind == ArchiveChannel::NoFiles)
        return out;
    const qint64 last = lastSlot(channel);
    for (qint64 s = firstSlot(); s <= last; ++s) {
        if (slotMissing(channel, s))
            continue;
        ArchiveFile f;
        f.tbegin = double(s * m_spec.fileSeconds);
        f.tqty = m_spec.fileSeconds - 1.0 / m_spec.sps;
        f.sps = m_spec.sps;
        out.append(f);
    }
    return out;
}

// Regenerates every channel and its checks, so it costs as much as producing the rows.
qint64 ArchiveGenerator::checkRows() const
{
    qint64 n = 0;
    for (const ArchiveChannel &c : channels())
        n += checks(c).size();
    return n;
}

qint64 ArchiveGenerator::fileRows() const
{
    qint64 n = 0;
    for (const ArchiveChannel &c : channels())
        n += files(c).size();
    return n;
}

// count -2 means no file ends after periodStart. A leading gap counts when the first such file
// begins after periodStart: with periodStart 1000 and the first file in slot 2 beginning at 1200,
// count 1 and length 200. Then each missing slot strictly between the first and last file adds one
// gap of fileSeconds; missing slots after the last file are not counted.
ArchiveGaps ArchiveGenerator::expectedGaps(const ArchiveChannel &channel, double periodStart) const
{
    ArchiveGaps g;
    // Slots whose file would end after the period start, as the database computes the end.
    const double tqty = m_spec.fileSeconds - 1.0 / m_spec.sps;
    auto slotEnd = [&](qint64 s) { return double(s * m_spec.fileSeconds) + tqty + 1.0 / m_spec.sps; };
    qint64 firstFile = -1, lastFile = -1;
    for (qint64 s = firstSlot(); s <= lastSlot(channel); ++s) {
        if (slotMissing(channel, s) || !(slotEnd(s) > periodStart))
            continue;
        if (firstFile < 0)
            firstFile = s;
        lastFile = s;
    }
    if (firstFile < 0) {
        g.count = -2;
        return g;
    }
    const double firstBegin = double(firstFile * m_spec.fileSeconds);
    if (firstBegin > periodStart) {
        g.count = 1;
        g.length = firstBegin - periodStart;
    }
    for (qint64 s = firstFile + 1; s < lastFile; ++s) {
        if (slotMissing(channel, s)) {
            g.count += 1;
            g.length += m_spec.fileSeconds;
        }
    }
    return g;
}

namespace {

// Inserts rows through prepared statements of `batch` rows each (a server round trip per
// statement is what costs with PostgreSQL; SQLite is fastest with one row per statement).
class RowWriter
{
public:
    // m_full is reused for every full batch and prepared only once.
    RowWriter(QSqlDatabase db, const QString &table, const QString &columns, int width, int batch)
        : m_db(db), m_head(QStringLiteral("insert into %1 (%2) values ").arg(table, columns)), m_table(table),
          m_width(width), m_batch(batch), m_full(db)
    {
    }
    // Rows must carry exactly width values; once batch rows are buffered they are sent.
    bool add(const QVariantList &row, QString *error)
    {
        m_rows += row;
        if (m_rows.size() < m_width * m_batch)
            return true;
        return flush(error);
    }
    // Only a final partial batch gets a one-off statement of its own size. Values are bound by
    // position in buffer order, and the buffer is cleared before exec, so a failed batch's rows
    // are gone.
    bool flush(QString *error)
    {
        const int n = m_rows.size() / m_width;
        if (n == 0)
            return true;
        QSqlQuery rest(m_db);
        QSqlQuery &q = n == m_batch ? m_full : rest;
        if (&q == &rest || !m_prepared) {
            if (!q.prepare(statement(n)))
                return fail(error, QStringLiteral("prepare insert into ") + m_table, q.lastError());
            m_prepared = m_prepared || &q == &m_full;
        }
        for (int i = 0; i < m_rows.size(); ++i)
            q.bindValue(i, m_rows.at(i));
        m_rows.clear();
        if (!q.exec())
            return fail(error, QStringLiteral("insert into ") + m_table, q.lastError());
        return true;
    }

private:
    // Width 3 and two rows give "insert into t (a,b,c) values (?,?,?),(?,?,?)".
    QString statement(int rows) const
    {
        QString one = QStringLiteral("(?");
        for (int i = 1; i < m_width; ++i)
            one += QStringLiteral(",?");
        one += QLatin1Char(')');
        QStringList all;
        for (int i = 0; i < rows; ++i)
            all << one;
        return m_head + all.join(QLatin1Char(','));
    }

    QSqlDatabase m_db;
    QString m_head, m_table;
    int m_width, m_batch;
    QSqlQuery m_full;
    bool m_prepared = false;
    QVariantList m_rows;
};

} // namespace

// Schema and rows go into one transaction, and any failure rolls it back. PostgreSQL sends 200
// rows per statement (1400 bound values for statis), SQLite one.
bool ArchiveGenerator::write(QSqlDatabase db, ArchiveDialect dialect, QString *error) const
{
    if (!db.transaction())
        return fail(error, QStringLiteral("begin transaction"), db.lastError());
    bool ok = createArchiveSchema(db, dialect, error);
    if (ok) {
        const int batch = dialect == ArchiveDialect::Postgres ? 200 : 1;
        RowWriter st(db, QStringLiteral("statis"),
                     QStringLiteral("sta,chan,lcode,maxtime,maxitime,checktime,flags"), 7, batch);
        RowWriter fl(db, QStringLiteral("filelist"), QStringLiteral("sta,ch,lcode,tbegin,tqty,sps"), 6,
                     batch);
        const QVector<ArchiveChannel> all = channels();
        for (int i = 0; ok && i < all.size(); ++i) {
            const ArchiveChannel &ch = all.at(i);
            const QVariant sta(ch.sta), chan(ch.chan), lcode = textValue(ch.lcode);
            for (const ArchiveCheck &c : checks(ch)) {
                ok = st.add({sta, chan, lcode, timeValue(c.maxtime, dialect),
                             c.maxtime.isValid() ? QVariant(c.maxitime) : QVariant(QVariant::Double),
                             timeValue(c.checktime, dialect), c.flags},
                            error);
                if (!ok)
                    break;
            }
            // The check loop's break leaves only that loop, so the file loop tests ok again before
            // adding.
            for (const ArchiveFile &f : files(ch)) {
                if (!ok)
                    break;
                ok = fl.add({sta, chan, lcode, f.tbegin, f.tqty, f.sps}, error);
            }
        }
        // Sends the partial batches still buffered in both writers.
        ok = ok && st.flush(error) && fl.flush(error);
    }
    if (!ok) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        fail(error, QStringLiteral("commit"), db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

// An existing file is removed first so the schema is created on an empty database; the counter
// gives each call a distinct connection name.
bool ArchiveGenerator::writeSqliteFile(const QString &file, QString *error) const
{
    if (QFile::exists(file) && !QFile::remove(file)) {
        if (error)
            *error = QStringLiteral("cannot replace ") + file;
        return false;
    }
    static int counter = 0;
    const QString name = QStringLiteral("pm_archive_writer_%1").arg(++counter);
    bool ok;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ok = db.open();
        if (!ok) {
            if (error)
                *error = db.lastError().text();
        } else {
            // No sync and an in-memory journal trade durability for write speed, acceptable for a
            // generated test file.
            QSqlQuery(db).exec(QStringLiteral("pragma synchronous=off"));
            QSqlQuery(db).exec(QStringLiteral("pragma journal_mode=memory"));
            ok = write(db, ArchiveDialect::Sqlite, error);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
