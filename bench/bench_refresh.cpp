// Speed of one refresh against its floor.
//
// For each archive size it builds an archive with the generator of the test support library,
// then measures, on the same data source:
//   refresh  the worker's run (connection, row statement, file-list statement per channel,
//            result tree and gap counting), while the GUI thread runs its event loop;
//   floor    the same statements through plain QSqlQuery, every value read, no tree, no gaps;
// and the largest lateness of a 10 ms timer of the GUI thread during the refresh. Each size is
// measured in several rounds, floor and refresh in turn; the line gives the best rounds and
// their ratio, the median rounds and the median of the rounds' ratios, and the median ratio of
// the processor time the two took (close to the wall-clock ratio when neither waits); the line
// after it every round.
// SQLite over ODBC always; PostgreSQL through psqlODBC when PM_PG_PORT is set (tools/bench).
//
// Besides, over SQLite: the whole table ("< всё >") of an archive of a week, 672 checks a channel.
//
//   bench_refresh [hours of archive, default 6] [rounds, default 5]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "archive.h"
#include "benchstats.h"
#include "dbthread.h"
#include "odbcenv.h"
#include "refreshfixture.h"

namespace {

// The rounds of one measurement: wall-clock and processor time of every refresh and floor.
struct Timing
{
    QVector<double> refreshMs, floorMs, refreshCpuMs, floorCpuMs;
    double stallMs = 0;
    int channels = 0;
    bool ok = false;
};

// Processor time of the whole process (every thread), in ms.
double processCpuMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

const int periodHours = 2;

// The worker's run, with the event loop of this thread watched by a 10 ms timer.
bool timeRefresh(const QString &dsn, const QString &user, const QString &password, int unit, double *ms,
                 double *cpuMs, double *stall, int *channels)
{
    RefreshResult r;
    dbthread worker;
    RefreshOutput out;
    QObject receiver;
    setUpWorker(worker, out, r, receiver, dsn, user, password, periodHours, unit);

    QEventLoop loop;
    QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QElapsedTimer sinceTick;
    double worst = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        worst = std::max(worst, sinceTick.nsecsElapsed() / 1e6 - 10.0);
        sinceTick.restart();
    });

    QElapsedTimer t;
    const double cpu = processCpuMs();
    t.start();
    sinceTick.start();
    tick.start();
    worker.busy = true;
    worker.start();
    loop.exec();
    *ms = t.nsecsElapsed() / 1e6;
    *cpuMs = processCpuMs() - cpu;
    tick.stop();
    *stall = worst;
    worker.wait();
    *channels = resultSize(r.stations).channels;
    if (r.dbError)
        std::fprintf(stderr, "refresh failed: %s\n%s\n", qPrintable(r.errorText), qPrintable(r.errorQuery));
    return !r.dbError;
}

// The same statements on the same data source, every value read, nothing built.
bool timeFloor(const QString &dsn, const QString &user, const QString &password, int unit, double *ms,
               double *cpuMs)
{
    const QString name = QStringLiteral("floor");
    bool ok = false;
    QElapsedTimer t;
    const double cpu = processCpuMs();
    t.start();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(dsn);
        if (db.open(user, password)) {
            QSqlQuery rows(db), files(db);
            rows.setForwardOnly(true);
            files.setForwardOnly(true);
            const QDateTime end = QDateTime::currentDateTimeUtc();
            QDateTime start = end.addSecs(-3600 * periodHours);
            if (unit == 0) {
                ok = rows.exec(
                    QStringLiteral("select sta,chan,lcode,maxtime,maxitime,checktime,flags from statis "
                                   "order by sta,lcode,chan,checktime"));
                ok = ok && files.exec(QStringLiteral("select min(checktime) as mch from statis"))
                     && files.first();
                if (ok) {
                    const QDateTime t = files.value(0).toDateTime();
                    start = QDateTime(t.date(), t.time(), Qt::UTC);
                }
                files.finish();
            } else {
                ok = rows.prepare(
                    QStringLiteral("select sta,chan,lcode,maxtime,maxitime,checktime,flags from statis "
                                   "where checktime>=:checktime order by sta,lcode,chan,checktime"));
                rows.bindValue(QStringLiteral(":checktime"), start);
                ok = ok && rows.exec();
            }
            const double startSeconds = archiveEpochSeconds(start);
            QString prevSta, prevLcode, prevChan, prepared;
            bool first = true;
            double sink = 0;
            while (ok && rows.next()) {
                const QString sta = rows.value(0).toString();
                const QString chan = rows.value(1).toString();
                const QVariant lcode = rows.value(2);
                sink += rows.value(5).toDateTime().time().second();
                sink += rows.value(3).toDateTime().time().second() + rows.value(4).toDouble()
                        + rows.value(6).toInt();
                if (first || sta != prevSta || lcode.toString() != prevLcode || chan != prevChan) {
                    const bool unknown = lcode.isNull() || lcode.toString() == QLatin1String("??");
                    const QString sql = fileListStatement(unknown);
                    if (sql != prepared) {
                        ok = files.prepare(sql);
                        prepared = sql;
                    }
                    int i = 0;
                    files.bindValue(i++, sta);
                    files.bindValue(i++, chan);
                    if (!unknown)
                        files.bindValue(i++, lcode.toString());
                    files.bindValue(i++, startSeconds);
                    ok = ok && files.exec();
                    while (ok && files.next())
                        sink += files.value(0).toDouble() + files.value(1).toDouble()
                                + files.value(2).toDouble();
                    files.finish();
                }
                first = false;
                prevSta = sta;
                prevLcode = lcode.toString();
                prevChan = chan;
            }
            if (!ok)
                std::fprintf(stderr, "floor failed: %s %s\n", qPrintable(rows.lastError().text()),
                             qPrintable(files.lastError().text()));
            if (sink == -1)
                std::puts("");
            rows.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    *ms = t.nsecsElapsed() / 1e6;
    *cpuMs = processCpuMs() - cpu;
    return ok;
}

ArchiveSpec specFor(int channels, int hours)
{
    ArchiveSpec layout;
    layout.locations = 2;
    layout.channels = 3;
    layout.stations = channels / (layout.locations * layout.channels);
    layout.end = QDateTime::currentDateTimeUtc().addSecs(-60);
    layout.hours = hours;
    layout.gapEvery = 7;
    return layout;
}

// Floor and refresh in turn, so that both meet the same load of the machine; which of the
// two goes first alternates. The first reading of a new archive is slower, whoever reads it:
// one floor before the rounds is not counted.
Timing measure(const QString &dsn, const QString &user, const QString &password, int unit, int repetitions)
{
    Timing t;
    double warmMs = 0, warmCpuMs = 0;
    t.ok = timeFloor(dsn, user, password, unit, &warmMs, &warmCpuMs);
    for (int i = 0; i < repetitions && t.ok; ++i) {
        double f = 0, fc = 0, r = 0, rc = 0, stall = 0;
        int n = 0;
        if (i % 2 == 0)
            t.ok = timeFloor(dsn, user, password, unit, &f, &fc)
                   && timeRefresh(dsn, user, password, unit, &r, &rc, &stall, &n);
        else
            t.ok = timeRefresh(dsn, user, password, unit, &r, &rc, &stall, &n)
                   && timeFloor(dsn, user, password, unit, &f, &fc);
        t.floorMs << f;
        t.floorCpuMs << fc;
        t.refreshMs << r;
        t.refreshCpuMs << rc;
        t.stallMs = std::max(t.stallMs, stall);
        t.channels = n;
    }
    return t;
}

// The median of the rounds' ratios of a to b.
double medianRatio(const QVector<double> &a, const QVector<double> &b)
{
    QVector<double> r;
    for (int i = 0; i < a.size() && i < b.size(); ++i)
        r << a.at(i) / b.at(i);
    return median(r);
}

void print(const char *backend, int channels, const Timing &t, const char *period = "2 hours")
{
    std::printf("%-10s %-8s %6d channels (%d read): best: refresh %8.1f ms  floor %8.1f ms  ratio %5.2f  "
                "median: refresh %8.1f ms  floor %8.1f ms  ratio %5.2f  processor time ratio %5.2f  "
                "largest stall %6.1f ms%s\n",
                backend, period, channels, t.channels, best(t.refreshMs), best(t.floorMs),
                best(t.refreshMs) / best(t.floorMs), median(t.refreshMs), median(t.floorMs),
                medianRatio(t.refreshMs, t.floorMs), medianRatio(t.refreshCpuMs, t.floorCpuMs), t.stallMs,
                t.ok ? "" : "  FAILED");
    QString rounds;
    for (int i = 0; i < t.refreshMs.size(); ++i)
        rounds += QStringLiteral("  %1/%2").arg(t.refreshMs.at(i), 0, 'f', 1).arg(t.floorMs.at(i), 0, 'f', 1);
    std::printf("%-10s rounds (refresh/floor, ms):%s\n", "", qPrintable(rounds));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int hours = argc > 1 ? std::max(3, atoi(argv[1])) : 6;
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    OdbcTestEnv env;
    if (!env.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(env.errorString()));
        return 1;
    }
    const int sizes[] = {600, 3000};
    std::printf("archive of %d hours, refresh period %d hours, %d rounds: best and median\n", hours,
                periodHours, repetitions);

    for (int pass = 0; pass < 2; ++pass) {
        const bool pg = pass == 1;
        if (pg && !OdbcTestEnv::hasPostgres()) {
            std::printf("postgres   skipped: PM_PG_PORT is not set\n");
            continue;
        }
        Timing t[2];
        for (int k = 0; k < 2; ++k) {
            const ArchiveGenerator gen(specFor(sizes[k], hours));
            const QString dsn = QStringLiteral("bench%1_%2").arg(pass).arg(sizes[k]);
            QString error;
            if (pg) {
                const QString db = env.createPostgresDatabase(QStringLiteral("bench"), &error);
                bool ok = !db.isEmpty() && env.addPostgresDsn(dsn, db);
                {
                    QSqlDatabase c = OdbcTestEnv::openOdbc(QStringLiteral("fill"), dsn, OdbcTestEnv::pgUser(),
                                                           OdbcTestEnv::pgPassword(), &error);
                    ok = ok && c.isOpen() && gen.write(c, ArchiveDialect::Postgres, &error);
                    if (ok) {
                        QSqlQuery q(c);
                        q.exec(QStringLiteral("analyze"));
                    }
                }
                OdbcTestEnv::closeConnection(QStringLiteral("fill"));
                if (!ok) {
                    std::fprintf(stderr, "cannot build the PostgreSQL archive: %s\n", qPrintable(error));
                    return 1;
                }
            } else {
                const QString file = env.filePath(dsn + QStringLiteral(".db"));
                if (!gen.writeSqliteFile(file, &error) || !env.addSqliteDsn(dsn, file)) {
                    std::fprintf(stderr, "cannot build the SQLite archive: %s\n", qPrintable(error));
                    return 1;
                }
            }
            t[k] = measure(dsn, pg ? OdbcTestEnv::pgUser() : QString(),
                           pg ? OdbcTestEnv::pgPassword() : QString(), 2, repetitions);
            print(pg ? "postgres" : "sqlite", sizes[k], t[k]);
        }
        if (!pg) {
            // The whole table of a week of checks: many checks per channel.
            const ArchiveGenerator gen(specFor(600, 24 * 7));
            const QString dsn = QStringLiteral("bench_week");
            const QString file = env.filePath(dsn + QStringLiteral(".db"));
            QString error;
            if (!gen.writeSqliteFile(file, &error) || !env.addSqliteDsn(dsn, file)) {
                std::fprintf(stderr, "cannot build the SQLite archive: %s\n", qPrintable(error));
                return 1;
            }
            print("sqlite", 600, measure(dsn, QString(), QString(), 0, repetitions), "all, 7 d");
        }
        std::printf("%-10s growth 600 -> 3000 channels: refresh %.2fx, floor %.2fx\n",
                    pg ? "postgres" : "sqlite", median(t[1].refreshMs) / median(t[0].refreshMs),
                    median(t[1].floorMs) / median(t[0].floorMs));
    }
    return 0;
}
