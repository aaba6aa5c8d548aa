#include <QtTest>

#include <cmath>

#include "archive.h"
#include "dbthread.h"
#include "epochtime.h"
#include "logfile.h"
#include "odbcenv.h"
#include "refreshfixture.h"
#include "resulttree.h"

// One refresh through QODBC on real drivers: the SQLite3 ODBC driver and PostgreSQL through
// psqlODBC, from the same cases.
class TestRefreshWorker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void edgeRows_data() { backends(); }
    void edgeRows();
    void wholeTable_data() { backends(); }
    void wholeTable();
    void wholeTableEmpty_data() { backends(); }
    void wholeTableEmpty();
    void wholeTableUnreadableTimes_data();
    void wholeTableUnreadableTimes();
    void summerTimeGap_data() { backends(); }
    void summerTimeGap();
    void generatedArchive_data() { backends(); }
    void generatedArchive();
    void failures_data();
    void failures();
    void successClearsError_data() { backends(); }
    void successClearsError();

private:
    void backends();
    bool skipBackend(const QString &kind);
    QString makeDatabase(RefreshBackend &b, const QString &hint, const QStringList &extraSql = QStringList());

    OdbcTestEnv *env = nullptr;
};

namespace {

struct StatisRow
{
    QString sta, chan;
    QVariant lcode;
    QDateTime maxtime;
    QVariant maxitime;
    QDateTime checktime;
    int flags;
};

struct FileRow
{
    QString sta, ch;
    QVariant lcode;
    double tbegin, tqty;
    QVariant sps;
};

bool insertRows(RefreshBackend &b, const QString &dsn, const QVector<StatisRow> &statis,
                const QVector<FileRow> &files, QString *error)
{
    bool ok = false;
    {
        QSqlDatabase db = b.open(dsn, QStringLiteral("fixture"), error);
        if (!db.isOpen())
            return false;
        QSqlQuery q(db);
        ok = q.prepare(QStringLiteral("insert into statis (sta,chan,lcode,maxtime,maxitime,checktime,flags) "
                                      "values (?,?,?,?,?,?,?)"));
        for (int i = 0; ok && i < statis.size(); ++i) {
            const StatisRow &r = statis[i];
            q.addBindValue(r.sta);
            q.addBindValue(r.chan);
            q.addBindValue(r.lcode);
            q.addBindValue(b.timeValue(r.maxtime));
            q.addBindValue(r.maxitime);
            q.addBindValue(b.timeValue(r.checktime));
            q.addBindValue(r.flags);
            ok = q.exec();
        }
        if (ok)
            ok = q.prepare(
                QStringLiteral("insert into filelist (sta,ch,lcode,tbegin,tqty,sps) values (?,?,?,?,?,?)"));
        for (int i = 0; ok && i < files.size(); ++i) {
            const FileRow &f = files[i];
            q.addBindValue(f.sta);
            q.addBindValue(f.ch);
            q.addBindValue(f.lcode);
            q.addBindValue(f.tbegin);
            q.addBindValue(f.tqty);
            q.addBindValue(f.sps);
            ok = q.exec();
        }
        if (!ok && error)
            *error = q.lastError().text();
    }
    OdbcTestEnv::closeConnection(QStringLiteral("fixture"));
    return ok;
}

// Writes the rows into the archive and refreshes the whole table; false, with the reason, when
// the rows cannot be written or the refresh does not end well.
bool refreshWith(RefreshBackend &b, const QString &dsn, const QVector<StatisRow> &statis,
                 const QVector<FileRow> &files, RefreshResult &r, QString *error)
{
    if (!insertRows(b, dsn, statis, files, error))
        return false;
    runRefresh(r, dsn, b.user(), b.password(), 5, 0);
    if (!r.ended || r.dbError) {
        *error = r.ended ? r.errorText + " / " + r.errorQuery : QStringLiteral("the refresh did not end");
        return false;
    }
    return true;
}

QString timeText(const QDateTime &t)
{
    if (t.isNull())
        return QStringLiteral("null");
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + (t.timeSpec() == Qt::UTC ? "Z" : "L");
}

// One line per channel: codes, gaps and its checks (moment, state, data end).
QStringList describe(const QVector<StationEntry> &stations, bool withGaps = true)
{
    QStringList lines;
    for (const StationEntry &s : stations)
        for (const LocationEntry &l : s.locations)
            for (const ChannelEntry &c : l.channels) {
                QString line = s.sta + "|" + l.lcode + "|" + c.chan;
                if (withGaps)
                    line += QStringLiteral(" gaps=%1/%2")
                                .arg(c.gapCount)
                                .arg(c.gapCount >= 0 ? c.gapLength : 0.0, 0, 'f', 3);
                QStringList checks;
                for (const CheckEntry &k : c.checks)
                    checks << timeText(k.checktime) + " s" + QString::number(k.state) + " to "
                                  + timeText(k.maxtime);
                lines << line + " [" + checks.join(", ") + "]";
            }
    return lines;
}

} // namespace

void TestRefreshWorker::initTestCase()
{
    env = new OdbcTestEnv;
    QVERIFY2(env->isValid(), qPrintable(env->errorString()));
}

void TestRefreshWorker::backends()
{
    QTest::addColumn<QString>("backend");
    // clang-format off
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("pg");
    // clang-format on
}

bool TestRefreshWorker::skipBackend(const QString &kind)
{
    return kind == QLatin1String("pg") && !OdbcTestEnv::hasPostgres();
}

QString TestRefreshWorker::makeDatabase(RefreshBackend &b, const QString &hint, const QStringList &extraSql)
{
    QString error;
    const QString dsn = b.createDatabase(hint, &error);
    if (dsn.isEmpty()) {
        qWarning("%s", qPrintable(error));
        return QString();
    }
    {
        QSqlDatabase db = b.open(dsn, QStringLiteral("schema"), &error);
        bool ok = db.isOpen() && createArchiveSchema(db, b.dialect(), &error);
        for (const QString &sql : extraSql) {
            QSqlQuery q(db);
            ok = ok && q.exec(sql);
            if (!ok) {
                error = sql + ": " + q.lastError().text();
                break;
            }
        }
        if (!ok) {
            qWarning("%s", qPrintable(error));
            db = QSqlDatabase();
            OdbcTestEnv::closeConnection(QStringLiteral("schema"));
            return QString();
        }
    }
    OdbcTestEnv::closeConnection(QStringLiteral("schema"));
    return dsn;
}

#define BACKEND()                                                                                            \
    QFETCH(QString, backend);                                                                                \
    if (skipBackend(backend))                                                                                \
        QSKIP("PM_PG_PORT is not set");                                                                      \
    RefreshBackend b(*env, backend)

// Null, empty and "??" location codes, station codes that differ only in case, equal check
// times, null data ends, sps null and 0, nested files and files that end before the period.
void TestRefreshWorker::edgeRows()
{
    BACKEND();
    const QString dsn = makeDatabase(b, "edge");
    QVERIFY(!dsn.isEmpty());

    QDateTime now = QDateTime::currentDateTimeUtc();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const QDateTime start = now.addSecs(-3 * 3600); // the period: 3 hours back
    const double S = archiveEpochSeconds(start);
    const QDateTime t1 = now.addSecs(-2 * 3600), t2 = now.addSecs(-3600), old = now.addSecs(-5 * 3600);
    const double e1 = archiveEpochSeconds(t1);
    const QVariant n = nullText();

    const QVector<StatisRow> statis = {
        {"ABC", "BHZ", "00", t1.addSecs(-60), e1 - 60.25, t1, 1},
        {"ABC", "BHZ", "00", t2.addSecs(-60), e1, t2, 9}, // flags & 7
        {"ABC", "BHZ", "00", t2.addSecs(-30), e1, t2, 2}, // equal check time: stands first
        {"ABC", "BHZ", "00", t2, e1, old, 1},             // before the period
        {"abc", "BHZ", "00", QDateTime(), nullDouble(), t1, 0},
        {"ABC", "HHZ", n, t1, e1, t1, 1}, // null and empty location code merge
        {"ABC", "HHZ", "", t2, e1, t2, 1},
        {"ABC", "HHZ", "", t1.addSecs(-5), e1, t1, 1}, // equal to the other run's check
        {"ABC", "BHZ", "??", t1, e1, t1, 1},
        {"XYZ", "BHZ", "00", t1, e1, t1, 1},
        {"XYZ", "BHN", "00", t1, e1, t1, 1},
        {"XYZ", "LHZ", "00", t1, e1, t1, 3},
    };
    const QVector<FileRow> files = {
        // ABC/00/BHZ: one gap of 600 s; the nested file opens none; the early file ends before the period.
        {"ABC", "BHZ", "00", S - 7200, 599.99, 100.0},
        {"ABC", "BHZ", "00", S - 300, 599.99, 100.0},
        {"ABC", "BHZ", "00", S + 300, 599.99, 100.0},
        {"ABC", "BHZ", "00", S + 1500, 599.99, 100.0},
        {"ABC", "BHZ", "00", S + 1600, 9.99, 100.0},
        {"ABC", "BHZ", "00", S + 2100, 599.99, 100.0},
        {"ABC", "BHZ", "10", S + 5000, 599.99, 100.0}, // another location: not counted
        {"ABC", "BHZ", "", S + 5000, 599.99, 100.0},
        // ABC/??/BHZ: files with a null or "??" location code.
        {"ABC", "BHZ", n, S - 300, 599.99, 100.0},
        {"ABC", "BHZ", "??", S + 400, 599.99, 100.0}, // 100 s after the first
        // ABC/(null, empty)/HHZ: the run that comes first decides.
        {"ABC", "HHZ", n, S - 300, 599.99, 100.0},
        {"ABC", "HHZ", n, S + 310, 599.99, 100.0},
        {"ABC", "HHZ", "", S - 300, 599.99, 100.0},
        {"ABC", "HHZ", "", S + 320, 599.99, 100.0},
        {"ABC", "HHZ", "", S + 1000, 599.99, 100.0},
        // XYZ/00/BHZ: a null sps never ends, even when it began long before.
        {"XYZ", "BHZ", "00", S - 9000, 50, nullDouble()},
        {"XYZ", "BHZ", "00", S + 4000, 10, 1.0},
        // XYZ/00/BHN: gap up to a file with sps 0, none after it.
        {"XYZ", "BHN", "00", S - 300, 599, 1.0},
        {"XYZ", "BHN", "00", S + 600, 10, 0.0},
        {"XYZ", "BHN", "00", S + 3000, 10, 1.0},
        // XYZ/00/LHZ has no files; abc/00/BHZ finds none of ABC's.
    };
    QString error;
    QVERIFY2(insertRows(b, dsn, statis, files, &error), qPrintable(error));

    RefreshResult r;
    runRefresh(r, dsn, b.user(), b.password(), 3, 2);
    QVERIFY(r.ended);
    QVERIFY2(!r.dbError, qPrintable(r.errorText + " / " + r.errorQuery));
    QVERIFY(r.log.isEmpty());
    QVERIFY(!r.graphOk && !r.treeOk && !r.htmlOk);
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("zrdbase")));

    auto check = [](const QDateTime &t, int state, const QDateTime &to) {
        return timeText(t) + " s" + QString::number(state) + " to " + timeText(to);
    };
    // The merged location takes the gaps of the run the database returns first.
    const QString hhzGaps = b.nullsFirst() ? "gaps=1/10.000" : "gaps=2/100.000";
    // The second run's check at t1 stands before the first run's.
    const QString hhzChecks = b.nullsFirst() ? check(t1, 1, t1.addSecs(-5)) + ", " + check(t1, 1, t1) + ", "
                                                   + check(t2, 1, t2)
                                             : check(t1, 1, t1) + ", " + check(t1, 1, t1.addSecs(-5)) + ", "
                                                   + check(t2, 1, t2);
    // Rows with equal check times come in the database's order; the later one stands first.
    const QString a = check(t2, 1, t2.addSecs(-60)), z = check(t2, 2, t2.addSecs(-30));
    QStringList got = describe(r.stations);
    const QString bhz1 = "ABC|00|BHZ gaps=1/600.000 [" + check(t1, 1, t1.addSecs(-60)) + ", " + z + ", " + a
                         + "]";
    const QString bhz2 = "ABC|00|BHZ gaps=1/600.000 [" + check(t1, 1, t1.addSecs(-60)) + ", " + a + ", " + z
                         + "]";
    if (got.value(1) == bhz2)
        got[1] = bhz1;
    const QStringList expected = {
        "ABC||HHZ " + hhzGaps + " [" + hhzChecks + "]",
        bhz1,
        "ABC|??|BHZ gaps=1/100.000 [" + check(t1, 1, t1) + "]",
        "XYZ|00|BHN gaps=1/300.000 [" + check(t1, 1, t1) + "]",
        "XYZ|00|BHZ gaps=0/0.000 [" + check(t1, 1, t1) + "]",
        "XYZ|00|LHZ gaps=-2/0.000 [" + check(t1, 3, t1) + "]",
        "abc|00|BHZ gaps=-2/0.000 [" + check(t1, 0, QDateTime()) + "]",
    };
    QCOMPARE(got, expected);

    // Every channel carries the refresh's period; the start is the end minus 3 hours.
    const ChannelEntry &c = r.stations[0].locations[0].channels[0];
    QCOMPARE(c.periodStart.timeSpec(), Qt::UTC);
    QCOMPARE(c.periodStart.secsTo(c.periodEnd), qint64(3 * 3600));
    QVERIFY(qAbs(c.periodEnd.secsTo(QDateTime::currentDateTimeUtc())) < 60);
    for (const StationEntry &s : r.stations)
        for (const LocationEntry &l : s.locations)
            for (const ChannelEntry &ch : l.channels) {
                QCOMPARE(ch.periodStart, c.periodStart);
                QCOMPARE(ch.periodEnd, c.periodEnd);
            }
    QCOMPARE(r.stations[0].locations[1].channels[0].checks[0].maxitime, e1 - 60.25);
}

// Period "< всё >": the start is the table's smallest check time; gaps count from it.
void TestRefreshWorker::wholeTable()
{
    BACKEND();
    const QString dsn = makeDatabase(b, "all");
    QVERIFY(!dsn.isEmpty());
    const QDateTime first(QDate(2025, 10, 26), QTime(0, 30, 0), Qt::UTC);
    const double F = archiveEpochSeconds(first);
    const QVector<StatisRow> statis = {
        {"ST1", "BHZ", "00", first, F, first.addSecs(3600), 1},
        {"ST1", "BHZ", "00", first, F, first.addDays(30), 1},
        {"ST2", "BHZ", "00", first, F, first, 1}, // the smallest check time, of another station
    };
    const QVector<FileRow> files = {
        {"ST1", "BHZ", "00", F - 10, 5, 1.0},  // ends before the start: not read
        {"ST1", "BHZ", "00", F + 40, 10, 1.0}, // 40 s after the start
        {"ST1", "BHZ", "00", F + 50, 10, 1.0},   {"ST1", "BHZ", "00", F + 70, 10, 1.0}, // 9 s gap
        {"ST2", "BHZ", "00", F - 100, 200, 1.0},
    };
    RefreshResult r;
    QString error;
    QVERIFY2(refreshWith(b, dsn, statis, files, r, &error), qPrintable(error));
    QCOMPARE(r.stations.size(), 2);
    const ChannelEntry &c1 = r.stations[0].locations[0].channels[0];
    const ChannelEntry &c2 = r.stations[1].locations[0].channels[0];
    QCOMPARE(c1.periodStart, first);
    QCOMPARE(c1.periodStart.timeSpec(), Qt::UTC);
    QCOMPARE(c2.periodStart, first);
    QCOMPARE(c1.gapCount, 2);
    QCOMPARE(c1.gapLength, 49.0);
    QCOMPARE(c2.gapCount, 0);
    QCOMPARE(c1.checks.size(), 2);
    QCOMPARE(c1.checks[1].checktime, first.addDays(30));
}

void TestRefreshWorker::wholeTableEmpty()
{
    BACKEND();
    const QString dsn = makeDatabase(b, "empty");
    QVERIFY(!dsn.isEmpty());
    for (int unit : {0, 2}) {
        RefreshResult r;
        r.dbError = true;
        runRefresh(r, dsn, b.user(), b.password(), 2, unit);
        QVERIFY(r.ended);
        QVERIFY(!r.dbError);
        QVERIFY(r.stations.isEmpty());
        QVERIFY(r.log.isEmpty());
    }
}

void TestRefreshWorker::wholeTableUnreadableTimes_data()
{
    // Check times as SQL literals, stored as they stand; "first" is the earliest time that reads
    // as one. SQLite keeps any value in a column declared timestamp, and in an undeclared one its
    // ODBC driver types a result column by the first row's value.
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("column"); // the declared type of checktime; empty: none
    QTest::addColumn<QStringList>("badTimes");
    QTest::addColumn<QDateTime>("first"); // null: no check time reads as one

    const QDateTime first(QDate(2025, 10, 26), QTime(0, 30, 0), Qt::UTC);
    const QDateTime summerGap(QDate(2026, 3, 29), QTime(2, 30, 0), Qt::UTC); // no such local time in Berlin
    const struct
    {
        const char *name;
        QStringList badTimes;
        bool startKnown;
    } cases[] = {
        {"an integer", {"-5"}, true},
        {"a real", {"3.25"}, true},
        {"an integer and a real", {"-5", "3.25"}, true},
        {"a zero date", {"'0000-00-00 00:00:00'"}, true},
        {"a zero date and a number", {"'0000-00-00 00:00:00'", "-5", "0"}, true},
        {"a text that sorts last", {"'not a time'"}, true},
        {"nothing reads as a time", {"-5", "'0000-00-00 00:00:00'"}, false},
    };
    for (const char *column : {"timestamp", ""}) {
        const char *kind = *column ? "declared timestamp" : "typeless";
        for (const auto &c : cases)
            QTest::addRow("sqlite, %s: %s", kind, c.name)
                << "sqlite" << column << c.badTimes << (c.startKnown ? first : QDateTime());
        QTest::addRow("sqlite, %s: a real, start in a summer-time gap", kind)
            << "sqlite" << column << QStringList{"3.25"} << summerGap;
    }
    // PostgreSQL reads the statement too: a text column there sorts such values first.
    // clang-format off
    QTest::addRow("postgres, text: a zero date and a number")
        << "pg" << "varchar(32)" << QStringList{"'0000-00-00 00:00:00'", "'1'"} << first;
    QTest::addRow("postgres, text: nothing reads as a time")
        << "pg" << "varchar(32)" << QStringList{"'0000-00-00 00:00:00'", "'1'"} << QDateTime();
    // clang-format on
}

// Period "< всё >" on a table whose smallest check time is no date-time: the period starts at
// the earliest check time that reads as one, and every channel counts its gaps from there.
void TestRefreshWorker::wholeTableUnreadableTimes()
{
    QFETCH(QString, column);
    QFETCH(QStringList, badTimes);
    QFETCH(QDateTime, first);
    BACKEND();

    const bool startKnown = first.isValid();
    const double F = startKnown ? archiveEpochSeconds(first) : 0.0;
    QStringList sql;
    if (column != "timestamp")
        sql << "drop table statis"
            << "create table statis (sta varchar(10) not null, chan varchar(10) not null, lcode varchar(4), "
               "maxtime timestamp, maxitime double precision, checktime "
                   + column + ", flags integer not null)"
            << "create index statis_checktime on statis (checktime)";
    QStringList values;
    for (const QString &t : badTimes)
        values << QStringLiteral("('BAD','BHZ','00',null,0,%1,1)").arg(t);
    sql << "insert into statis (sta,chan,lcode,maxtime,maxitime,checktime,flags) values " + values.join(',');
    const QString dsn = makeDatabase(b, "unreadable", sql);
    QVERIFY(!dsn.isEmpty());
    QVector<StatisRow> statis;
    QVector<FileRow> files;
    if (startKnown) {
        statis = {
            {"ST1", "BHZ", "00", first, F, first.addSecs(3600), 1},
            {"ST2", "BHZ", "00", first, F, first, 1},
        };
        files = {
            {"ST1", "BHZ", "00", F + 40, 10, 1.0}, // 40 s after the start
            {"BAD", "BHZ", "00", F + 100, 10, 1.0},
            {"ST2", "BHZ", "00", F - 100, 200, 1.0},
        };
    }
    RefreshResult r;
    QString error;
    QVERIFY2(refreshWith(b, dsn, statis, files, r, &error), qPrintable(error));
    QVERIFY(r.log.isEmpty());
    QStringList got;
    for (const StationEntry &s : r.stations) {
        const ChannelEntry &c = s.locations.at(0).channels.at(0);
        got << QStringLiteral("%1 start=%2 gaps=%3/%4 checks=%5")
                   .arg(s.sta, timeText(c.periodStart))
                   .arg(c.gapCount)
                   .arg(c.gapLength)
                   .arg(c.checks.size());
    }
    const QString start = timeText(first);
    QStringList expected{QStringLiteral("BAD start=%1 gaps=%2 checks=%3")
                             .arg(start, startKnown ? "1/100" : "-1/0")
                             .arg(badTimes.size())};
    if (startKnown)
        expected << "ST1 start=" + start + " gaps=1/40 checks=1"
                 << "ST2 start=" + start + " gaps=0/0 checks=1";
    QCOMPARE(got, expected);
}

// Stored times are UTC: one that falls into a local change to summer time stays valid.
void TestRefreshWorker::summerTimeGap()
{
    BACKEND();
    const QString dsn = makeDatabase(b, "dst");
    QVERIFY(!dsn.isEmpty());
    const QDateTime gap(QDate(2026, 3, 29), QTime(2, 30, 0), Qt::UTC); // no such local time in Berlin
    const QDateTime later(QDate(2026, 3, 29), QTime(3, 30, 0), Qt::UTC);
    const QVector<StatisRow> statis = {
        {"DST", "BHZ", "00", gap.addSecs(-900), archiveEpochSeconds(gap), gap, 1},
        {"DST", "BHZ", "00", gap.addSecs(600), archiveEpochSeconds(later), later, 1},
    };
    const QVector<FileRow> files = {{"DST", "BHZ", "00", archiveEpochSeconds(gap) + 60, 30, 1.0}};
    QString error;
    QVERIFY2(insertRows(b, dsn, statis, files, &error), qPrintable(error));

    RefreshResult r;
    runRefresh(r, dsn, b.user(), b.password(), 1, 0);
    QVERIFY(r.ended);
    QVERIFY2(!r.dbError, qPrintable(r.errorText));
    const ChannelEntry &c = r.stations.value(0).locations.value(0).channels.value(0);
    QCOMPARE(c.periodStart, gap);
    QVERIFY(c.periodStart.isValid());
    QCOMPARE(c.checks.size(), 2);
    QCOMPARE(c.checks[0].checktime, gap);
    QCOMPARE(c.checks[0].maxtime, gap.addSecs(-900));
    QCOMPARE(c.checks[1].maxtime, gap.addSecs(600));
    QCOMPARE(c.checks[1].maxtime.timeSpec(), Qt::UTC);
    QCOMPARE(c.gapCount, 1);
    QCOMPARE(c.gapLength, 60.0);
}

// An archive of the generator: the worker finds the gaps the generator left.
void TestRefreshWorker::generatedArchive()
{
    BACKEND();
    QString error;
    const QString dsn = b.createDatabase("gen", &error);
    QVERIFY2(!dsn.isEmpty(), qPrintable(error));
    ArchiveSpec layout;
    layout.stations = 4;
    layout.locations = 2;
    layout.channels = 3;
    layout.end = QDateTime::currentDateTimeUtc().addSecs(-60);
    layout.hours = 6;
    layout.gapEvery = 5;
    layout.noFilesChannel = true;
    layout.dataErrorChannel = true;
    layout.stoppedChannel = true;
    const ArchiveGenerator gen(layout);
    {
        QSqlDatabase db = b.open(dsn, QStringLiteral("gen"), &error);
        QVERIFY2(db.isOpen(), qPrintable(error));
        QVERIFY2(gen.write(db, b.dialect(), &error), qPrintable(error));
    }
    OdbcTestEnv::closeConnection(QStringLiteral("gen"));

    RefreshResult r;
    runRefresh(r, dsn, b.user(), b.password(), 4, 2);
    QVERIFY(r.ended);
    QVERIFY2(!r.dbError, qPrintable(r.errorText + " / " + r.errorQuery));

    int channels = 0;
    for (const StationEntry &s : r.stations)
        for (const LocationEntry &l : s.locations)
            for (const ChannelEntry &c : l.channels) {
                ++channels;
                const double startSeconds = toEpochSeconds(c.periodStart);
                bool found = false;
                for (const ArchiveChannel &a : gen.channels()) {
                    if (a.sta != s.sta || a.lcode != l.lcode || a.chan != c.chan)
                        continue;
                    found = true;
                    const ArchiveGaps g = gen.expectedGaps(a, startSeconds);
                    const QString what = s.sta + "/" + l.lcode + "/" + c.chan;
                    QVERIFY2(c.gapCount == g.count,
                             qPrintable(what + QString(" %1 %2").arg(c.gapCount).arg(g.count)));
                    if (g.count > 0)
                        QVERIFY2(std::fabs(c.gapLength - g.length) < 1e-3, qPrintable(what));
                    int inPeriod = 0;
                    for (const ArchiveCheck &k : gen.checks(a))
                        if (k.checktime >= c.periodStart)
                            ++inPeriod;
                    QCOMPARE(c.checks.size(), inPeriod);
                }
                QVERIFY(found);
            }
    QCOMPARE(channels, gen.channels().size());
}

// Every failure: its texts, its log lines, the tree it leaves; the connection always goes.
void TestRefreshWorker::failures_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("unit");
    for (const char *be : {"sqlite", "pg"}) {
        const QString kind = QString::fromLatin1(be);
        // clang-format off
        QTest::addRow("%s: no data source", be) << kind << "nosource" << 2;
        QTest::addRow("%s: unknown data source", be) << kind << "unknown" << 2;
        QTest::addRow("%s: no table statis", be) << kind << "nostatis" << 2;
        QTest::addRow("%s: no table statis, whole table", be) << kind << "nostatis" << 0;
        QTest::addRow("%s: no table filelist", be) << kind << "nofilelist" << 2;
        QTest::addRow("%s: no table filelist, whole table", be) << kind << "nofilelist" << 0;
        // clang-format on
    }
    // clang-format off
    QTest::addRow("pg: wrong password") << "pg" << "password" << 2;
    // clang-format on
}

void TestRefreshWorker::failures()
{
    QFETCH(QString, kind);
    QFETCH(int, unit);
    BACKEND();

    QString dsn, user = b.user(), password = b.password();
    if (kind == "unknown") {
        dsn = "no_such_source";
    } else if (kind != "nosource") {
        dsn = makeDatabase(b, "fail");
        QVERIFY(!dsn.isEmpty());
        QString error;
        const QDateTime t = QDateTime::currentDateTimeUtc().addSecs(-600);
        QVERIFY2(insertRows(b, dsn, {{"ST1", "BHZ", "00", t, 1.0, t, 1}, {"ST1", "BHN", "00", t, 1.0, t, 1}},
                            {}, &error),
                 qPrintable(error));
        const QString table = kind == "nostatis" ? "statis" : kind == "nofilelist" ? "filelist" : QString();
        if (!table.isEmpty()) {
            QSqlDatabase db = b.open(dsn, "drop", &error);
            QVERIFY2(db.isOpen(), qPrintable(error));
            QSqlQuery q(db);
            QVERIFY2(q.exec("drop table " + table), qPrintable(q.lastError().text()));
            q = QSqlQuery();
            db = QSqlDatabase();
            OdbcTestEnv::closeConnection("drop");
        }
        if (kind == "password")
            password += "-wrong";
    }

    RefreshResult r;
    r.errorQuery = "left from before";
    runRefresh(r, dsn, user, password, 2, unit);
    QVERIFY(r.ended);
    QVERIFY(r.dbError);
    QVERIFY(!r.graphOk && !r.treeOk && !r.htmlOk);
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("zrdbase")));
    // Each text makes one entry of one line in the log, its closing '#' on that line; only its
    // line breaks (and the blanks after them) differ from the text.
    const QDateTime at(QDate(2026, 12, 14), QTime(10, 15, 0), Qt::LocalTime);
    const auto withoutBlanks = [](QString text) { return text.remove(QRegularExpression("\\s")); };
    for (const auto &line : r.log) {
        QCOMPARE(line.second, 'e');
        const QString entry = logLine(at, "Perimonitor", 'e', line.first);
        const QString prefix = "10:15:00 14.12.2026 #[Perimonitor][e] ";
        QVERIFY2(!entry.contains('\n') && !entry.contains('\r'), qPrintable(entry));
        QVERIFY2(entry.startsWith(prefix) && entry.endsWith('#'), qPrintable(entry));
        QCOMPARE(withoutBlanks(entry.mid(prefix.size()).chopped(1)), withoutBlanks(line.first));
    }

    const QString rowStatement = unit == 0 ? "select sta,chan,lcode,maxtime,maxitime,checktime,flags from "
                                             "statis order by sta,lcode,chan,checktime"
                                           : "select sta,chan,lcode,maxtime,maxitime,checktime,flags from "
                                             "statis where checktime>=:checktime "
                                             "order by sta,lcode,chan,checktime";
    if (kind == "nosource") {
        QCOMPARE(r.errorText, QString("opendb: ODBC data source is not specified"));
        QCOMPARE(r.errorQuery, QString());
        QCOMPARE(r.log.size(), 1);
        QCOMPARE(r.log[0].first, r.errorText);
        QVERIFY(r.stations.isEmpty());
    } else if (kind == "unknown" || kind == "password") {
        const QString prefix = "opendb: Couldn't connect to database \"" + dsn
                               + "\" (connection \"zrdbase\"). Error message: ";
        QVERIFY2(r.errorText.startsWith(prefix), qPrintable(r.errorText));
        QVERIFY2(r.errorText.size() > prefix.size(), qPrintable(r.errorText));
        QVERIFY(!r.errorText.contains(b.password()) || b.password().isEmpty());
        QCOMPARE(r.errorQuery, QString());
        QCOMPARE(r.log.size(), 1);
        QCOMPARE(r.log[0].first, r.errorText);
        QVERIFY(r.stations.isEmpty());
        // psqlODBC ends the server's refusal with a line break: the case the log must take.
        if (kind == "password")
            QVERIFY2(r.errorText.endsWith('\n'), qPrintable(r.errorText));
    } else if (kind == "nostatis") {
        QVERIFY2(r.errorText.contains("statis"), qPrintable(r.errorText));
        // Preparing fails where the driver checks the statement at once, else running it does.
        QVERIFY2(r.errorQuery == rowStatement || (unit != 0 && r.errorQuery == "(prepare)" + rowStatement),
                 qPrintable(r.errorQuery));
        QCOMPARE(r.log.size(), 2);
        QCOMPARE(r.log[0].first, r.errorText);
        QCOMPARE(r.log[1].first, r.errorQuery);
        QVERIFY(r.stations.isEmpty());
    } else if (kind == "nofilelist") {
        QVERIFY2(r.errorText.contains("filelist"), qPrintable(r.errorText));
        const QString files = fileListStatement(false);
        QVERIFY2(r.errorQuery == files || r.errorQuery == "(prepare)" + files, qPrintable(r.errorQuery));
        QCOMPARE(r.log.size(), 2);
        QCOMPARE(r.log[1].first, r.errorQuery);
        // The rows read so far stay: the first row of the first channel.
        QCOMPARE(describe(r.stations, false).size(), 1);
        QCOMPARE(r.stations[0].locations[0].channels[0].chan, QString("BHN"));
    }
}

void TestRefreshWorker::successClearsError()
{
    BACKEND();
    const QString dsn = makeDatabase(b, "clear");
    QVERIFY(!dsn.isEmpty());
    RefreshResult r;
    runRefresh(r, QString(), QString(), QString(), 2, 2);
    QVERIFY(r.dbError);
    runRefresh(r, dsn, b.user(), b.password(), 2, 2);
    QVERIFY(r.ended);
    QVERIFY(!r.dbError);
    // The error texts of the failure stay for the log reader.
    QCOMPARE(r.errorText, QString("opendb: ODBC data source is not specified"));
}

QTEST_GUILESS_MAIN(TestRefreshWorker)
#include "tst_refreshworker.moc"
