// Speed of filing the rows of one refresh into the result tree, at n and 8n rows, in shapes:
//   plain            one channel, check times ascending, all different (the row statement's order);
//   null first       the same after one row whose check time does not read as one (it sorts first);
//   duplicates       one channel, every row with the same check time;
//   two channels     the rows of two channels of one location taken in turn;
//   two stations     the rows of stations ABC and abc taken in turn (a case-insensitive collation);
//   stations         one row for each of n distinct stations;
//   channels         one row for each of n distinct channels of one location.
// Each shape gives its time at n and at 8n, their ratio (about 8 when the cost grows with the
// rows) and its ratio to the plain case of the same size; the plain case is measured against its
// floor too (the same checks appended to one vector, no tree). The times are processor time,
// which a machine shared with other work disturbs less than the wall clock (the filing waits for
// nothing). Each figure is the median of the rounds; in every round each shape is filed once, the
// shape that goes first turning from round to round.
//
//   bench_filing [rounds, default 7] [n, default 20000]

#include <QCoreApplication>

#include <time.h>

#include <algorithm>
#include <cstdio>

#include "benchstats.h"
#include "resulttree.h"

namespace {

double cpuMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

enum Shape { Plain, NullFirst, Duplicates, TwoChannels, TwoStations, Stations, Channels, ShapeCount };
const char *const shapeNames[] = {"plain",        "null first", "duplicates", "two channels",
                                  "two stations", "stations",   "channels"};

QVector<CheckRow> rowsOf(Shape shape, int count)
{
    const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    QVector<CheckRow> rows(count);
    for (int i = 0; i < count; ++i) {
        CheckRow &r = rows[i];
        r.sta = QStringLiteral("STA");
        r.lcode = QStringLiteral("00");
        r.chan = QStringLiteral("BHZ");
        r.check.checktime = base.addSecs(60 * i);
        switch (shape) {
        case Duplicates:
            r.check.checktime = base;
            break;
        case TwoChannels:
            r.chan = i % 2 ? QStringLiteral("BHN") : QStringLiteral("BHZ");
            r.check.checktime = base.addSecs(60 * (i / 2));
            break;
        case TwoStations:
            r.sta = i % 2 ? QStringLiteral("abc") : QStringLiteral("ABC");
            r.check.checktime = base.addSecs(60 * (i / 2));
            break;
        case Stations:
            r.sta = QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0'));
            break;
        case Channels:
            r.chan = QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0'));
            break;
        default:
            break;
        }
        r.check.maxtime = r.check.checktime;
        r.check.maxitime = i;
        r.check.state = 1;
    }
    if (shape == NullFirst)
        rows[0].check.checktime = QDateTime();
    return rows;
}

double timeFiling(const QVector<CheckRow> &rows)
{
    const QDateTime start(QDate(2025, 12, 1), QTime(0, 0), Qt::UTC), end = start.addDays(60);
    const double started = cpuMs();
    QVector<StationEntry> stations;
    {
        CheckFiler filer(stations, start, end);
        for (const CheckRow &row : rows)
            filer.fileCheck(row);
        filer.finish();
    }
    const double ms = cpuMs() - started;
    if (resultSize(stations).checks != rows.size())
        std::fprintf(stderr, "filing lost checks\n");
    return ms;
}

double timeFloor(const QVector<CheckRow> &rows)
{
    const double started = cpuMs();
    QVector<CheckEntry> checks;
    for (const CheckRow &row : rows)
        checks.append(row.check);
    const double ms = cpuMs() - started;
    if (checks.size() != rows.size())
        std::fprintf(stderr, "floor lost checks\n");
    return ms;
}

struct Timing
{
    double shape[ShapeCount];
    double floor;
};

Timing timeAll(int count, int rounds)
{
    QVector<CheckRow> rows[ShapeCount];
    for (int s = 0; s < ShapeCount; ++s)
        rows[s] = rowsOf(Shape(s), count);
    QVector<double> ms[ShapeCount], floorMs;
    for (int i = 0; i < rounds; ++i) {
        floorMs << timeFloor(rows[Plain]);
        for (int k = 0; k < ShapeCount; ++k) { // which shape goes first turns with the rounds
            const int s = (k + i) % ShapeCount;
            ms[s] << timeFiling(rows[s]);
        }
    }
    Timing timing;
    for (int s = 0; s < ShapeCount; ++s)
        timing.shape[s] = median(ms[s]);
    timing.floor = median(floorMs);
    return timing;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const int n = argc > 2 ? std::max(1, atoi(argv[2])) : 20000;
    std::printf("filing the rows of one refresh, %d rounds: medians at n = %d and 8n = %d rows\n", rounds, n,
                8 * n);
    std::fflush(stdout);
    const Timing small = timeAll(n, rounds);
    const Timing large = timeAll(8 * n, rounds);
    std::printf("%-13s %10s %10s %7s %9s %9s\n", "shape", "n ms", "8n ms", "8n/n", "/plain n", "/plain 8n");
    std::printf("%-13s %10.2f %10.2f %7.2f\n", "floor", small.floor, large.floor, large.floor / small.floor);
    for (int s = 0; s < ShapeCount; ++s)
        std::printf("%-13s %10.2f %10.2f %7.2f %9.2f %9.2f\n", shapeNames[s], small.shape[s], large.shape[s],
                    large.shape[s] / small.shape[s], small.shape[s] / small.shape[Plain],
                    large.shape[s] / large.shape[Plain]);
    std::printf("plain to its floor: %.2f at n, %.2f at 8n\n", small.shape[Plain] / small.floor,
                large.shape[Plain] / large.floor);
    return 0;
}
