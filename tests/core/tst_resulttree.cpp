#include <QtTest>

#include "resulttree.h"

// The find-or-append operations of the result tree: exact, case-sensitive codes that keep
// their first-seen order, and checks that always append, except before an equal moment.
class TestResultTree : public QObject
{
    Q_OBJECT
private slots:
    void codes_data();
    void codes();
    void nullAndEmptyLocationMerge();
    void existingChannelUnchanged();
    void checks_data();
    void checks();
};

void TestResultTree::codes_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QList<int>>("indexes");
    QTest::addColumn<QStringList>("stored");

    QTest::newRow("new codes append in order")
        << QStringList{"ZZ", "AA", "MM"} << QList<int>{0, 1, 2} << QStringList{"ZZ", "AA", "MM"};
    QTest::newRow("a known code finds its entry")
        << QStringList{"AA", "BB", "AA", "BB", "BB"} << QList<int>{0, 1, 0, 1, 1} << QStringList{"AA", "BB"};
    QTest::newRow("case differs: two entries")
        << QStringList{"ABC", "abc", "Abc", "abc"} << QList<int>{0, 1, 2, 1} << QStringList{"ABC", "abc", "Abc"};
    QTest::newRow("no trimming")
        << QStringList{"AB", "AB ", " AB", "AB"} << QList<int>{0, 1, 2, 0} << QStringList{"AB", "AB ", " AB"};
    QTest::newRow("empty code is a code")
        << QStringList{"", "X", ""} << QList<int>{0, 1, 0} << QStringList{"", "X"};
}

// The same rules hold on every level; each level is checked with the same sequence.
void TestResultTree::codes()
{
    QFETCH(QStringList, codes);
    QFETCH(QList<int>, indexes);
    QFETCH(QStringList, stored);

    QVector<StationEntry> stations;
    StationEntry station;
    LocationEntry location;
    const QDateTime start(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
    const QDateTime end(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    for (int i = 0; i < codes.size(); ++i) {
        QCOMPARE(findStation(stations, codes[i]), indexes[i]);
        QCOMPARE(findLocation(station, codes[i]), indexes[i]);
        QCOMPARE(findChannel(location, codes[i], start, end), indexes[i]);
    }
    QStringList s, l, c;
    for (const StationEntry &e : stations) {
        s << e.sta;
        QVERIFY(e.locations.isEmpty());
    }
    for (const LocationEntry &e : station.locations) {
        l << e.lcode;
        QVERIFY(e.channels.isEmpty());
    }
    for (const ChannelEntry &e : location.channels) {
        c << e.chan;
        QCOMPARE(e.periodStart, start);
        QCOMPARE(e.periodEnd, end);
        QVERIFY(e.checks.isEmpty());
    }
    QCOMPARE(s, stored);
    QCOMPARE(l, stored);
    QCOMPARE(c, stored);
}

void TestResultTree::nullAndEmptyLocationMerge()
{
    StationEntry station;
    QCOMPARE(findLocation(station, QString()), 0);
    QCOMPARE(findLocation(station, QString("")), 0);
    QCOMPARE(findLocation(station, QString("??")), 1);
    QCOMPARE(findLocation(station, QString()), 0);
    QCOMPARE(station.locations.size(), 2);
    QVERIFY(station.locations[0].lcode.isEmpty());
    QCOMPARE(station.locations[1].lcode, QString("??"));
}

void TestResultTree::existingChannelUnchanged()
{
    LocationEntry location;
    const QDateTime s1(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC), e1 = s1.addSecs(7200);
    QCOMPARE(findChannel(location, "BHZ", s1, e1), 0);
    location.channels[0].gapCount = 3;
    location.channels[0].gapLength = 12.5;
    findCheck(location.channels[0].checks, e1);

    QCOMPARE(findChannel(location, "BHZ", QDateTime(), s1.addDays(1)), 0);
    const ChannelEntry &c = location.channels[0];
    QCOMPARE(c.gapCount, 3);
    QCOMPARE(c.gapLength, 12.5);
    QCOMPARE(c.periodStart, s1);
    QCOMPARE(c.periodEnd, e1);
    QCOMPARE(c.checks.size(), 1);

    // A new channel without a period start keeps the null start.
    QCOMPARE(findChannel(location, "BHN", QDateTime(), e1), 1);
    QVERIFY(location.channels[1].periodStart.isNull());
}

void TestResultTree::checks_data()
{
    // Moments are minutes after a base time; the result is the arrival numbers in stored order.
    QTest::addColumn<QList<int>>("minutes");
    QTest::addColumn<QList<int>>("returned");
    QTest::addColumn<QList<int>>("order");

    QTest::newRow("ascending appends") << QList<int>{0, 15, 30} << QList<int>{0, 1, 2} << QList<int>{0, 1, 2};
    QTest::newRow("unordered still appends") << QList<int>{30, 0, 15} << QList<int>{0, 1, 2} << QList<int>{0, 1, 2};
    QTest::newRow("equal pair: later row first")
        << QList<int>{0, 15, 15} << QList<int>{0, 1, 1} << QList<int>{0, 2, 1};
    QTest::newRow("three equal: newest first")
        << QList<int>{15, 15, 15} << QList<int>{0, 0, 0} << QList<int>{2, 1, 0};
    QTest::newRow("equal to an early check goes before it")
        << QList<int>{0, 15, 0} << QList<int>{0, 1, 0} << QList<int>{2, 0, 1};
    QTest::newRow("equal after others keeps the rest in place")
        << QList<int>{0, 15, 30, 15, 45} << QList<int>{0, 1, 2, 1, 4} << QList<int>{0, 3, 1, 2, 4};
}

void TestResultTree::checks()
{
    QFETCH(QList<int>, minutes);
    QFETCH(QList<int>, returned);
    QFETCH(QList<int>, order);

    const QDateTime base(QDate(2024, 3, 31), QTime(0, 30), Qt::UTC);
    QVector<CheckEntry> checks;
    for (int i = 0; i < minutes.size(); ++i) {
        const QDateTime t = base.addSecs(60 * minutes[i]);
        const int at = findCheck(checks, t);
        QCOMPARE(at, returned[i]);
        QCOMPARE(checks.size(), i + 1);
        QCOMPARE(checks[at].checktime, t);
        QVERIFY(checks[at].maxtime.isNull());
        checks[at].maxitime = i; // mark the arrival
    }
    QList<int> got;
    for (const CheckEntry &c : checks)
        got << int(c.maxitime);
    QCOMPARE(got, order);
}

QTEST_GUILESS_MAIN(TestResultTree)
#include "tst_resulttree.moc"
