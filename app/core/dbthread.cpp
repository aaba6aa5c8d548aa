#include "dbthread.h"

#include "dbopen.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "epochtime.h"
#include "gapcount.h"
#include "sqlexec.h"

namespace {

const char connectionName[] = "zrdbase";

// Statistics are stored in UTC; the driver hands date-times back marked as local time.
// Take the date and time as they stand and label them UTC (a local time inside a
// daylight-saving gap would otherwise be invalid).
QDateTime utcLabel(const QVariant &value)
{
    if (value.isNull())
        return QDateTime();
    const QDateTime t = value.toDateTime();
    if (!t.date().isValid())
        return QDateTime();
    return QDateTime(t.date(), t.time(), Qt::UTC);
}

// An empty code must reach the driver as '' and not as NULL.
QString boundText(const QString &text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

} // namespace

dbthread::dbthread(QObject *parent) : QThread(parent) {}

QString fileListStatement(bool anyUnknownLocation)
{
    QString sql = QStringLiteral("select tbegin,tqty,sps from filelist where sta=? and ch=? and ");
    sql += anyUnknownLocation ? QStringLiteral("(lcode is null or lcode='?\?')") : QStringLiteral("lcode=?");
    // No integer division and no division by zero: a file with sps 0 or null never ends.
    sql += QStringLiteral(" and (sps is null or sps=0 or tbegin+tqty+1.0/sps>?) order by tbegin");
    return sql;
}

bool dbthread::resolveOutput()
{
    out = output ? *output : RefreshOutput();
    return out.stations && out.graphOk && out.treeOk && out.htmlOk && out.dbError && out.errorText
           && out.errorQuery;
}

bool dbthread::opendb(QSqlDatabase &db, const QString &source, const QString &user, const QString &password)
{
    if (!out.errorText && !resolveOutput())
        return false;
    if (openDataSource(db, source, user, password, QStringLiteral("opendb"), *out.errorText))
        return true;
    out.errorQuery->clear();
    *out.dbError = true;
    emit logg(*out.errorText, 'e');
    return false;
}

void dbthread::run()
{
    if (!resolveOutput()) {
        busy = false;
        return;
    }

    *out.graphOk = false;
    *out.treeOk = false;
    *out.htmlOk = false;
    out.stations->clear();
    QSqlDatabase *held = nullptr;
    {
        // The connection belongs to this thread: it is added, used and removed here.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QLatin1String(connectionName));
        // A worker that is terminated inside the driver (a statement that never returns) leaves
        // the driver's locks taken. This handle is released only at the normal end, so after a
        // termination the connection is never disconnected: a disconnect, even the one at the
        // program's exit, would wait on those locks for ever.
        held = new QSqlDatabase(db);
        if (opendb(db, odbc, user, password)) {
            refresh(db);
            if (db.isOpen())
                db.close();
        }
    }
    delete held;
    QSqlDatabase::removeDatabase(QLatin1String(connectionName));
    busy = false;
}

void dbthread::fail(const QString &query)
{
    *out.errorQuery = query;
    *out.dbError = true;
    emit logg(*out.errorText, 'e');
    emit logg(*out.errorQuery, 'e');
}

void dbthread::refresh(QSqlDatabase &db)
{
    // The queries are made on the open connection, so that they take its settings.
    QSqlQuery rows(db);
    QSqlQuery second(db);
    rows.setForwardOnly(true);
    second.setForwardOnly(true);

    QString sql = QStringLiteral("select sta,chan,lcode,maxtime,maxitime,checktime,flags from statis ");
    QDateTime periodStart;
    QDateTime periodEnd;
    if (periodUnit == 0) {
        sql += QStringLiteral("order by sta,lcode,chan,checktime");
        periodEnd = QDateTime::currentDateTimeUtc();
        if (!QAct(rows, sql, true, false, out.errorText))
            return fail(rows.lastQuery());
        if (!QAct(second, QStringLiteral("select min(checktime) as mch from statis"), true, false, out.errorText))
            return fail(second.lastQuery());
        if (second.first())
            periodStart = utcLabel(second.value(0));
        second.finish();
    } else {
        sql += QStringLiteral("where checktime>=:checktime ");
        sql += QStringLiteral("order by sta,lcode,chan,checktime");
        if (!QAct(rows, sql, true, true, out.errorText))
            return fail(QStringLiteral("(prepare)") + sql);
        const qint64 seconds = unitSeconds(periodCount, periodUnit);
        periodEnd = QDateTime::currentDateTimeUtc();
        periodStart = periodEnd.addSecs(-seconds);
        rows.bindValue(QStringLiteral(":checktime"), periodStart, QSql::In);
        if (!QAct(rows, QString(), true, true, out.errorText))
            return fail(rows.lastQuery());
    }

    const double startSeconds = periodStart.isNull() ? 0.0 : toEpochSeconds(periodStart);
    QVector<StationEntry> &tree = *out.stations;
    QString prevSta, prevLcode, prevChan;
    int si = -1, li = -1, ci = -1;
    QDateTime latest;
    bool latestKnown = true;
    QString prepared; // the file-list statement the second query holds prepared

    while (rows.next()) {
        const QString sta = rows.value(0).toString();
        const QString chan = rows.value(1).toString();
        const QVariant lcodeValue = rows.value(2);
        const QString lcode = lcodeValue.isNull() ? QString() : lcodeValue.toString();
        const QDateTime checktime = utcLabel(rows.value(5));

        // Rows of one channel are contiguous: look codes up only when they change.
        if (si < 0 || sta != prevSta) {
            si = findStation(tree, sta);
            li = -1;
        }
        StationEntry &station = tree[si];
        if (li < 0 || lcode != prevLcode) {
            li = findLocation(station, lcode);
            ci = -1;
        }
        LocationEntry &location = station.locations[li];
        bool newChannel = false;
        bool channelChanged = false;
        if (ci < 0 || chan != prevChan) {
            channelChanged = true;
            const int before = location.channels.size();
            ci = findChannel(location, chan, periodStart, periodEnd);
            newChannel = location.channels.size() != before;
        }
        ChannelEntry &channel = location.channels[ci];
        if (channelChanged) {
            // Latest moment among the channel's checks, to add later moments without a search.
            latest = QDateTime();
            latestKnown = true;
            for (const CheckEntry &c : channel.checks) {
                if (!c.checktime.isValid())
                    latestKnown = false;
                else if (!latest.isValid() || c.checktime > latest)
                    latest = c.checktime;
            }
        }
        int at;
        if (latestKnown && checktime.isValid() && (!latest.isValid() || checktime > latest)) {
            // Later than every check of the channel: no equal moment exists, so it goes last.
            at = channel.checks.size();
            channel.checks.append(CheckEntry());
            channel.checks[at].checktime = checktime;
        } else {
            at = findCheck(channel.checks, checktime);
        }
        if (!checktime.isValid())
            latestKnown = false;
        else if (!latest.isValid() || checktime > latest)
            latest = checktime;
        CheckEntry &check = channel.checks[at];
        check.maxtime = utcLabel(rows.value(3));
        check.maxitime = rows.value(4).toDouble();
        check.state = rows.value(6).toInt() & 7;

        // Gaps once per channel: a null and an empty location code share one entry but
        // arrive as two runs of rows.
        if (newChannel && !channelGaps(second, channel, sta, chan, lcodeValue, startSeconds, prepared))
            return;

        prevSta = sta;
        prevLcode = lcode;
        prevChan = chan;
    }
    // A row that could not be fetched ends the loop like the last row: it is a failure.
    if (rows.lastError().isValid()) {
        *out.errorText = sqlErrorText(rows.lastError());
        return fail(rows.lastQuery());
    }
    rows.finish();
    *out.dbError = false;
}

bool dbthread::channelGaps(QSqlQuery &files, ChannelEntry &channel, const QString &sta, const QString &chan,
                           const QVariant &lcode, double startSeconds, QString &prepared)
{
    if (channel.periodStart.isNull()) {
        channel.gapCount = -1;
        return true;
    }
    const bool unknown = lcode.isNull() || lcode.toString() == QLatin1String("??");
    const QString sql = fileListStatement(unknown);
    if (prepared != sql) {
        if (!QAct(files, sql, true, true, out.errorText)) {
            prepared.clear();
            fail(QStringLiteral("(prepare)") + sql);
            return false;
        }
        prepared = sql;
    }
    int n = 0;
    files.bindValue(n++, boundText(sta));
    files.bindValue(n++, boundText(chan));
    if (!unknown)
        files.bindValue(n++, boundText(lcode.toString()));
    files.bindValue(n++, startSeconds);
    if (!QAct(files, QString(), true, true, out.errorText)) {
        fail(files.lastQuery());
        return false;
    }
    GapCounter gaps(startSeconds);
    while (files.next())
        gaps.addFile(files.value(0).toDouble(), files.value(1).toDouble(), files.value(2).toDouble());
    if (files.lastError().isValid()) {
        *out.errorText = sqlErrorText(files.lastError());
        fail(files.lastQuery());
        return false;
    }
    files.finish();
    channel.gapCount = gaps.count();
    channel.gapLength = gaps.anyFile() ? gaps.length() : 0.0;
    return true;
}
