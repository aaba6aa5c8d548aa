#include "dbthread.h"

#include "choices.h"
#include "dbopen.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "epochtime.h"
#include "gapcount.h"
#include "sqlexec.h"

namespace {

const char connectionName[] = "zrdbase";
const char rowStatement[] = "select sta,chan,lcode,maxtime,maxitime,checktime,flags from statis ";
const char rowOrder[] = "order by sta,lcode,chan,checktime";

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

// The table's check times in order, each as a text, only those that may read as a date-time.
const char readableTimesStatement[] =
    "select cast(checktime as char(64)) from statis "
    "where cast(checktime as char(64)) like '____-__-__%' order by checktime";

// A fixed-length text comes back padded with blanks.
QString withoutTrailingBlanks(QString text)
{
    int n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    text.truncate(n);
    return text;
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

    Period period;
    const bool selected = periodUnit == WholeTablePeriod ? selectWholeTable(rows, second, period)
                                                         : selectPeriod(rows, period);
    if (!selected || !fileRows(rows, second, period))
        return;
    rows.finish();
    *out.dbError = false;
}

bool dbthread::selectWholeTable(QSqlQuery &rows, QSqlQuery &second, Period &period)
{
    const QString sql = QLatin1String(rowStatement) + QLatin1String(rowOrder);
    period.end = QDateTime::currentDateTimeUtc();
    if (!QAct(rows, sql, true, false, out.errorText)) {
        fail(rows.lastQuery());
        return false;
    }
    // The period starts at the first check of the table.
    if (!QAct(second, QStringLiteral("select min(checktime) as mch from statis"), true, false,
              out.errorText)) {
        fail(second.lastQuery());
        return false;
    }
    QVariant first;
    if (second.first())
        first = second.value(0);
    second.finish();
    period.start = utcLabel(first);
    if (first.isNull() || period.start.isValid())
        return true;

    // The smallest value does not read as a date-time (a number or a text in a typeless column,
    // a zero date): such values sort first, so the start is the first value in order that does.
    // Each value is read as its own text: a driver may type a typeless result column by its first
    // row (SQLite's then reads every later text as the number it begins with). Values without the
    // shape of a date at their start ("yyyy-MM-dd"; numbers) are passed over by the server.
    if (!QAct(second, QLatin1String(readableTimesStatement), true, false, out.errorText)) {
        fail(second.lastQuery());
        return false;
    }
    while (!period.start.isValid() && second.next())
        period.start = utcLabel(withoutTrailingBlanks(second.value(0).toString()));
    if (second.lastError().isValid()) {
        *out.errorText = sqlErrorText(second.lastError());
        fail(second.lastQuery());
        return false;
    }
    second.finish();
    return true;
}

bool dbthread::selectPeriod(QSqlQuery &rows, Period &period)
{
    const QString sql = QLatin1String(rowStatement) + QStringLiteral("where checktime>=:checktime ")
                        + QLatin1String(rowOrder);
    if (!QAct(rows, sql, true, true, out.errorText)) {
        fail(QStringLiteral("(prepare)") + sql);
        return false;
    }
    const qint64 seconds = unitSeconds(periodCount, periodUnit);
    period.end = QDateTime::currentDateTimeUtc();
    period.start = period.end.addSecs(-seconds);
    rows.bindValue(QStringLiteral(":checktime"), period.start, QSql::In);
    if (!QAct(rows, QString(), true, true, out.errorText)) {
        fail(rows.lastQuery());
        return false;
    }
    return true;
}

bool dbthread::fileRows(QSqlQuery &rows, QSqlQuery &files, const Period &period)
{
    const double startSeconds = period.start.isNull() ? 0.0 : toEpochSeconds(period.start);
    // The filer writes the last channel's checks into the tree when it ends, on every path.
    CheckFiler filer(*out.stations, period.start, period.end);
    QString prepared; // the file-list statement the file query holds prepared

    while (rows.next()) {
        CheckRow row;
        row.sta = rows.value(0).toString();
        row.chan = rows.value(1).toString();
        const QVariant lcode = rows.value(2);
        row.lcode = lcode.isNull() ? QString() : lcode.toString();
        row.check.checktime = utcLabel(rows.value(5));
        row.check.maxtime = utcLabel(rows.value(3));
        row.check.maxitime = rows.value(4).toDouble();
        row.check.state = rows.value(6).toInt() & 7;

        // Gaps once per channel: a null and an empty location code share one entry but
        // arrive as two runs of rows.
        ChannelEntry *newChannel = filer.fileCheck(row);
        if (newChannel && !channelGaps(files, *newChannel, row.sta, row.chan, lcode, startSeconds, prepared))
            return false;
    }
    // A row that could not be fetched ends the loop like the last row: it is a failure.
    if (rows.lastError().isValid()) {
        *out.errorText = sqlErrorText(rows.lastError());
        fail(rows.lastQuery());
        return false;
    }
    return true;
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
