// Speed of filing the rows of one refresh into the result tree, on rows of one channel:
//   plain       check times ascending, all different (the row statement's order);
//   null first  the same after one row whose check time does not read as one (it sorts first);
//   duplicates  every row with the same check time;
// each against the plain case of the same size, and the plain case against its floor (the same
// checks appended to one vector, no tree). Each figure is the median of the rounds; in every
// round each shape is filed once, the shape that goes first turning from round to round.
//
//   bench_filing [rounds, default 7]

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

#include "benchstats.h"
#include "resulttree.h"

namespace {

enum Shape { Plain, NullFirst, Duplicates, ShapeCount };
const char *const shapeNames[] = {"plain", "null first", "duplicates"};

QVector<CheckRow> rowsOf(Shape shape, int count)
{
    const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    QVector<CheckRow> rows(count);
    for (int i = 0; i < count; ++i) {
        CheckRow &r = rows[i];
        r.sta = QStringLiteral("STA");
        r.lcode = QStringLiteral("00");
        r.chan = QStringLiteral("BHZ");
        r.check.checktime = shape == Duplicates ? base : base.addSecs(60 * i);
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
    QElapsedTimer t;
    t.start();
    QVector<StationEntry> stations;
    {
        CheckFiler filer(stations, start, end);
        for (const CheckRow &row : rows)
            filer.fileCheck(row);
        filer.finish();
    }
    const double ms = t.nsecsElapsed() / 1e6;
    if (stations.value(0).locations.value(0).channels.value(0).checks.size() != rows.size())
        std::fprintf(stderr, "filing lost checks\n");
    return ms;
}

double timeFloor(const QVector<CheckRow> &rows)
{
    QElapsedTimer t;
    t.start();
    QVector<CheckEntry> checks;
    for (const CheckRow &row : rows)
        checks.append(row.check);
    const double ms = t.nsecsElapsed() / 1e6;
    if (checks.size() != rows.size())
        std::fprintf(stderr, "floor lost checks\n");
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    std::printf("filing the rows of one channel, %d rounds: medians\n", rounds);
    for (const int count : {40000, 160000}) {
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
        const double plain = median(ms[Plain]);
        std::printf("%7d rows: plain %8.2f ms (floor %7.2f ms, ratio %5.2f)", count, plain, median(floorMs),
                    plain / median(floorMs));
        for (int s = NullFirst; s < ShapeCount; ++s)
            std::printf("  %s %8.2f ms (ratio to plain %5.2f)", shapeNames[s], median(ms[s]),
                        median(ms[s]) / plain);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
