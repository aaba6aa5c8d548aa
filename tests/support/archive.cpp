#include "archive.h"

#include "sqlscript.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace {

const char* const kSqliteSchema =
    "create table statis (\n"
    "  sta varchar(10) not null,\n"
    "  chan varchar(10) not null,\n"
    "  lcode varchar(4),\n"
    "  maxtime timestamp,\n"
    "  maxitime double,\n"
    "  checktime timestamp not null,\n"
    "  flags integer not null\n"
    ");\n"
    "create index statis_checktime on statis (checktime);\n"
    "create index statis_channel on statis (sta, lcode, chan, checktime);\n"
    "create table filelist (\n"
    "  sta varchar(10) not null,\n"
    "  ch varchar(10) not null,\n"
    "  lcode varchar(4),\n"
    "  tbegin double not null,\n"
    "  tqty double not null,\n"
    "  sps double\n"
    ");\n"
    "create index filelist_channel on filelist (sta, ch, lcode, tbegin);\n";

const char* const kPostgresSchema =
    "create table statis (\n"
    "  sta varchar(10) not null,\n"
    "  chan varchar(10) not null,\n"
    "  lcode varchar(4),\n"
    "  maxtime timestamp,\n"
    "  maxitime double precision,\n"
    "  checktime timestamp not null,\n"
    "  flags integer not null\n"
    ");\n"
    "create index statis_checktime on statis (checktime);\n"
    "create index statis_channel on statis (sta, lcode, chan, checktime);\n"
    "create table filelist (\n"
    "  sta varchar(10) not null,\n"
    "  ch varchar(10) not null,\n"
    "  lcode varchar(4),\n"
    "  tbegin double precision not null,\n"
    "  tqty double precision not null,\n"
    "  sps double precision\n"
    ");\n"
    "create index filelist_channel on filelist (sta, ch, lcode, tbegin);\n";

const char* const kChannelCodes[] = {"BHZ", "BHN", "BHE", "HHZ", "HHN", "HHE", "LHZ", "LHN", "LHE"};

QVariant textValue(const QString& s)
{
    return s.isNull() ? QVariant(QVariant::String) : QVariant(s);
}

QVariant timeValue(const QDateTime& t, ArchiveDialect dialect)
{
    if (!t.isValid())
        return dialect == ArchiveDialect::Sqlite ? QVariant(QVariant::String) : QVariant(QVariant::DateTime);
    return dialect == ArchiveDialect::Sqlite ? QVariant(archiveTimeText(t)) : QVariant(t);
}

bool fail(QString* error, const QString& what, const QSqlError& e)
{
    if (error)
        *error = what + QStringLiteral(": ") + e.text();
    return false;
}

} // namespace

QString archiveSchemaSql(ArchiveDialect dialect)
{
    return QString::fromLatin1(dialect == ArchiveDialect::Sqlite ? kSqliteSchema : kPostgresSchema);
}

bool createArchiveSchema(QSqlDatabase db, ArchiveDialect dialect, QString* error)
{
    return runSqlScript(db, archiveSchemaSql(dialect), error);
}

QString archiveTimeText(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

double archiveEpochSeconds(const QDateTime& utc)
{
    return utc.toMSecsSinceEpoch() / 1000.0;
}

ArchiveGenerator::ArchiveGenerator(const ArchiveSpec& spec) : m_spec(spec)
{
    m_spec.end = m_spec.end.toUTC();
    if (m_spec.checkSeconds <= 0)
        m_spec.checkSeconds = 900;
    if (m_spec.fileSeconds <= 0)
        m_spec.fileSeconds = 600;
    if (!(m_spec.sps > 0))
        m_spec.sps = 100.0;
}

QDateTime ArchiveGenerator::spanStart() const
{
    const qint64 n = qint64(m_spec.hours) * 3600 / m_spec.checkSeconds;
    return m_spec.end.addSecs(-n * m_spec.checkSeconds);
}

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
            chans << (c < 9 ? QString::fromLatin1(kChannelCodes[c]) : QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0')));
    int index = 0;
    for (int s = 0; s < m_spec.stations; ++s) {
        const QString sta = QStringLiteral("S%1").arg(s + 1, 3, 10, QLatin1Char('0'));
        for (int l = 0; l < lcodes.size(); ++l) {
            for (const QString& chan : chans)
                out.append({sta, lcodes.at(l), chan, ArchiveChannel::Regular, index++});
            if (l != 0)
                continue;
            if (m_spec.noFilesChannel)
                out.append({sta, lcodes.at(l), QStringLiteral("NOF"), ArchiveChannel::NoFiles, index++});
            if (m_spec.dataErrorChannel)
                out.append({sta, lcodes.at(l), QStringLiteral("ERR"), ArchiveChannel::DataError, index++});
            if (m_spec.stoppedChannel)
                out.append({sta, lcodes.at(l), QStringLiteral("STP"), ArchiveChannel::Stopped, index++});
        }
    }
    return out;
}

double ArchiveGenerator::stopSeconds(const ArchiveChannel& channel) const
{
    const double end = archiveEpochSeconds(m_spec.end);
    return channel.kind == ArchiveChannel::Stopped ? end - m_spec.stoppedHours * 3600.0 : end;
}

qint64 ArchiveGenerator::firstSlot() const
{
    return qint64(std::floor(archiveEpochSeconds(spanStart()) / m_spec.fileSeconds)) - 1;
}

qint64 ArchiveGenerator::lastSlot(const ArchiveChannel& channel) const
{
    return qint64(std::floor(stopSeconds(channel) / m_spec.fileSeconds)) - 1;
}

bool ArchiveGenerator::slotMissing(const ArchiveChannel& channel, qint64 slot) const
{
    if (channel.kind == ArchiveChannel::NoFiles)
        return true;
    return m_spec.gapEvery >= 2 && (slot + channel.index) % m_spec.gapEvery == 0;
}

QVector<ArchiveCheck> ArchiveGenerator::checks(const ArchiveChannel& channel) const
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

QVector<ArchiveFile> ArchiveGenerator::files(const ArchiveChannel& channel) const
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

qint64 ArchiveGenerator::checkRows() const
{
    qint64 n = 0;
    for (const ArchiveChannel& c : channels())
        n += checks(c).size();
    return n;
}

qint64 ArchiveGenerator::fileRows() const
{
    qint64 n = 0;
    for (const ArchiveChannel& c : channels())
        n += files(c).size();
    return n;
}

ArchiveGaps ArchiveGenerator::expectedGaps(const ArchiveChannel& channel, double periodStart) const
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

bool ArchiveGenerator::write(QSqlDatabase db, ArchiveDialect dialect, QString* error) const
{
    if (!db.transaction())
        return fail(error, QStringLiteral("begin transaction"), db.lastError());
    auto rollback = [&](bool) { db.rollback(); return false; };
    if (!createArchiveSchema(db, dialect, error))
        return rollback(false);

    QSqlQuery st(db);
    if (!st.prepare(QStringLiteral("insert into statis (sta,chan,lcode,maxtime,maxitime,checktime,flags) "
                                   "values (?,?,?,?,?,?,?)")))
        return rollback(fail(error, QStringLiteral("prepare statis insert"), st.lastError()));
    QSqlQuery fl(db);
    if (!fl.prepare(QStringLiteral("insert into filelist (sta,ch,lcode,tbegin,tqty,sps) values (?,?,?,?,?,?)")))
        return rollback(fail(error, QStringLiteral("prepare filelist insert"), fl.lastError()));

    for (const ArchiveChannel& ch : channels()) {
        const QVariant sta(ch.sta), chan(ch.chan), lcode = textValue(ch.lcode);
        for (const ArchiveCheck& c : checks(ch)) {
            st.bindValue(0, sta);
            st.bindValue(1, chan);
            st.bindValue(2, lcode);
            st.bindValue(3, timeValue(c.maxtime, dialect));
            st.bindValue(4, c.maxtime.isValid() ? QVariant(c.maxitime) : QVariant(QVariant::Double));
            st.bindValue(5, timeValue(c.checktime, dialect));
            st.bindValue(6, c.flags);
            if (!st.exec())
                return rollback(fail(error, QStringLiteral("insert into statis"), st.lastError()));
        }
        for (const ArchiveFile& f : files(ch)) {
            fl.bindValue(0, sta);
            fl.bindValue(1, chan);
            fl.bindValue(2, lcode);
            fl.bindValue(3, f.tbegin);
            fl.bindValue(4, f.tqty);
            fl.bindValue(5, f.sps);
            if (!fl.exec())
                return rollback(fail(error, QStringLiteral("insert into filelist"), fl.lastError()));
        }
    }
    st.finish();
    fl.finish();
    if (!db.commit())
        return rollback(fail(error, QStringLiteral("commit"), db.lastError()));
    return true;
}

bool ArchiveGenerator::writeSqliteFile(const QString& file, QString* error) const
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
            QSqlQuery(db).exec(QStringLiteral("pragma synchronous=off"));
            QSqlQuery(db).exec(QStringLiteral("pragma journal_mode=memory"));
            ok = write(db, ArchiveDialect::Sqlite, error);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
