/*
 * Table-driven tests of GapCounter and unitSeconds. Each gaps row makes a counter at a start time,
 * feeds it the files in order through addFile, then compares anyFile, count and, when count is not
 * negative, length. The expected values treat a file as ending one sample period after tbegin +
 * tqty. For example, {990, 20, 1} ends at 1011 and so touches {1011, 4, 1}, which ends at 1016,
 * leaving 9 s before 1025. Units 0 to 3 give exact seconds. Any higher unit counts months, whose
 * length depends on today's date, so those rows give a range of days.
 */
#include <QtTest>

#include <cmath>

#include "choices.h"
#include "gapcount.h"

// Gap counting of one channel's files and the length of a count in a unit.
class TestGapCount : public QObject
{
    Q_OBJECT
private slots:
    void gaps_data();
    void gaps();
    void unitSecondsFixed_data();
    void unitSecondsFixed();
    void unitSecondsMonths_data();
    void unitSecondsMonths();
};

struct File
{
    // tqty is in seconds, as the rows use it; an sps of 0 makes the sample period infinite, so
    // nothing after that file opens a gap.
    double tbegin, tqty, sps;
};
Q_DECLARE_METATYPE(QVector<File>)

void TestGapCount::gaps_data()
{
    const double nullSps = 0.0; // a null sps reaches the counter as 0
    QTest::addColumn<double>("start");
    QTest::addColumn<QVector<File>>("files");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("length");

    // clang-format off
    QTest::newRow("no file") << 1000.0 << QVector<File>{} << -2 << 0.0;
    QTest::newRow("begins before the start, touching, then 9 s gap")
        << 1000.0 << QVector<File>{{990, 20, 1}, {1011, 4, 1}, {1025, 5, 1}} << 1 << 9.0;
    QTest::newRow("first file 30 s after the start") << 1000.0 << QVector<File>{{1030, 10, 1}} << 1 << 30.0;
    QTest::newRow("first file exactly at the start") << 1000.0 << QVector<File>{{1000, 10, 1}} << 0 << 0.0;
    QTest::newRow("first gap then a later gap")
        << 1000.0 << QVector<File>{{1030, 9, 1}, {1050, 10, 1}} << 2 << 40.0;
    QTest::newRow("overlap makes no gap") << 0.0 << QVector<File>{{0, 100, 1}, {50, 100, 1}} << 0 << 0.0;
    QTest::newRow("within 1e-6 s is touching")
        << 0.0 << QVector<File>{{0, 9, 1}, {10.0000009, 5, 1}} << 0 << 0.0;
    QTest::newRow("just over 1e-6 s is a gap")
        << 0.0 << QVector<File>{{0, 9, 1}, {10.00001, 5, 1}} << 1 << 0.00001;
    QTest::newRow("fractional sampling rate")
        << 0.0 << QVector<File>{{0, 10, 0.5}, {13, 1, 0.5}} << 1 << 1.0;
    QTest::newRow("nested file opens no gap")
        << 0.0 << QVector<File>{{0, 99, 1}, {10, 4, 1}, {100, 10, 1}} << 0 << 0.0;
    QTest::newRow("shorter duplicate start opens no gap")
        << 0.0 << QVector<File>{{0, 99, 1}, {0, 9, 1}, {100, 10, 1}} << 0 << 0.0;
    QTest::newRow("gap counted from the largest end")
        << 0.0 << QVector<File>{{0, 99, 1}, {10, 4, 1}, {107, 1, 1}} << 1 << 7.0;
    QTest::newRow("sps 0 ends at infinity") << 0.0 << QVector<File>{{0, 10, 0}, {500, 10, 1}} << 0 << 0.0;
    QTest::newRow("null sps ends at infinity")
        << 0.0 << QVector<File>{{5, 10, nullSps}, {500, 10, 1}, {900, 1, 1}} << 1 << 5.0;
    QTest::newRow("files far before 1970")
        << -3e9 << QVector<File>{{-2e9, 9, 1}, {-2e9 + 20, 5, 1}} << 2 << (1e9 + 10.0);
    // clang-format on
}

void TestGapCount::gaps()
{
    QFETCH(double, start);
    QFETCH(QVector<File>, files);
    QFETCH(int, count);
    QFETCH(double, length);

    // Files are added in the row's order, which is not sorted by end, so the nested and
    // duplicate-start rows check that a shorter later file does not pull the end back.
    GapCounter g(start);
    for (const File &f : files)
        g.addFile(f.tbegin, f.tqty, f.sps);
    QCOMPARE(g.anyFile(), !files.isEmpty());
    QCOMPARE(g.count(), count);
    // The allowed error is 1e-6 s for lengths up to 1 s and relative beyond, so the 0.00001 s gap
    // is still told apart from no gap.
    if (count >= 0)
        QVERIFY2(std::fabs(g.length() - length) < 1e-6 * std::max(1.0, std::fabs(length)),
                 qPrintable(QString::number(g.length(), 'g', 17)));
}

void TestGapCount::unitSecondsFixed_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("unit");
    QTest::addColumn<qint64>("seconds");

    // clang-format off
    QTest::newRow("15 minutes") << 15 << 1 << qint64(900);
    QTest::newRow("2 hours") << 2 << 2 << qint64(7200);
    QTest::newRow("16 seconds") << 16 << 0 << qint64(16);
    // 9999 days is 863,913,600 s, about 8.6e11 ms, which is more than an int can hold.
    QTest::newRow("9999 days, past the int ms range") << 9999 << 3 << qint64(9999) * 86400;
    QTest::newRow("zero") << 0 << 3 << qint64(0);
    // clang-format on
}

void TestGapCount::unitSecondsFixed()
{
    QFETCH(int, count);
    QFETCH(int, unit);
    QFETCH(qint64, seconds);
    QCOMPARE(unitSeconds(count, unit), seconds);
}

void TestGapCount::unitSecondsMonths_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("unit");
    QTest::addColumn<qint64>("minDays");
    QTest::addColumn<qint64>("maxDays");

    // clang-format off
    QTest::newRow("1 month") << 1 << 4 << qint64(28) << qint64(31);
    QTest::newRow("12 months") << 12 << 4 << qint64(365) << qint64(366);
    // The minimum and maximum are equal here, so this row expects exactly 1461 days.
    QTest::newRow("48 months") << 48 << 4 << qint64(1461) << qint64(1461);
    // 1000 months is about 83 years, so the expected range is about 30,430 to 30,440 days.
    QTest::newRow("1000 months, no overflow") << 1000 << 4 << qint64(30430) << qint64(30440);
    QTest::newRow("any unit past 3 is months") << 12 << 9 << qint64(365) << qint64(366);
    // clang-format on
}

void TestGapCount::unitSecondsMonths()
{
    QFETCH(int, count);
    QFETCH(int, unit);
    QFETCH(qint64, minDays);
    QFETCH(qint64, maxDays);

    // Today's date is read so that the one-month checks below can work out the expected length
    // themselves.
    const QDate today = QDate::currentDate();
    const qint64 s = unitSeconds(count, unit);
    // A month count always comes back as whole days.
    QCOMPARE(s % 86400, qint64(0));
    QVERIFY2(s >= minDays * 86400 && s <= maxDays * 86400, qPrintable(QString::number(s)));
    // In a month that follows a 31-day month, one month back is 31 days.
    if (count == 1 && today.addMonths(-1).daysInMonth() == 31)
        QCOMPARE(s, qint64(31) * 86400);
    // Up to the 28th, one month back spans exactly the previous month, whatever its length.
    if (count == 1 && today.day() <= 28)
        QCOMPARE(s, qint64(QDate(today.year(), today.month(), 1).addDays(-1).daysInMonth()) * 86400);
    QVERIFY(s > 0);
}

QTEST_GUILESS_MAIN(TestGapCount)
#include "tst_gapcount.moc"
