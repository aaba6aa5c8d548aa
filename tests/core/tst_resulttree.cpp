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
    void filing_data();
    void filing();
    void filingKeepsPeriodAndFields();
};

void TestResultTree::codes_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QList<int>>("indexes");
    QTest::addColumn<QStringList>("stored");

    // clang-format off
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
    // clang-format on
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

    // clang-format off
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
    // clang-format on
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

namespace {

const QDateTime fileBase(QDate(2024, 3, 31), QTime(0, 30), Qt::UTC);

// "STA|LC|CH|MIN": location "~" is a null code; minutes after fileBase, "x" an invalid moment,
// "e" the start of 1970 UTC.
// The row's arrival number is kept in maxitime, its minutes in state, to find it again.
CheckRow rowOf(const QString &fields, int arrival)
{
    const QStringList f = fields.split('|');
    CheckRow row;
    row.sta = f.at(0);
    row.lcode = f.at(1) == "~" ? QString() : f.at(1);
    row.chan = f.at(2);
    row.check.checktime = f.at(3) == "x"   ? QDateTime()
                          : f.at(3) == "e" ? QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)
                                           : fileBase.addSecs(60 * f.at(3).toInt());
    row.check.maxtime = row.check.checktime.addSecs(-30);
    row.check.maxitime = arrival;
    row.check.state = f.at(3) == "x" ? 7 : f.at(3).toInt() % 8;
    return row;
}

// "STA/LC/CH:arrivals in stored order", channels joined by "; ".
QString treeText(const QVector<StationEntry> &stations)
{
    QStringList lines;
    for (const StationEntry &st : stations)
        for (const LocationEntry &loc : st.locations)
            for (const ChannelEntry &ch : loc.channels) {
                QStringList arrivals;
                for (const CheckEntry &c : ch.checks)
                    arrivals << QString::number(int(c.maxitime));
                lines << st.sta + '/' + loc.lcode + '/' + ch.chan + ':' + arrivals.join(',');
            }
    return lines.join("; ");
}

} // namespace

void TestResultTree::filing_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QString>("newChannels"); // per row: 1 when the row appended its channel

    // clang-format off
    QTest::newRow("query order, one channel")
        << QStringList{"A|00|BHZ|0", "A|00|BHZ|15", "A|00|BHZ|30"} << "A/00/BHZ:0,1,2" << "100";
    QTest::newRow("query order, channels and stations")
        << QStringList{"A|00|BHN|0", "A|00|BHZ|0", "A|10|BHZ|0", "B|00|BHZ|0", "B|00|BHZ|5"}
        << "A/00/BHN:0; A/00/BHZ:1; A/10/BHZ:2; B/00/BHZ:3,4" << "11110";
    QTest::newRow("equal times: later row first")
        << QStringList{"A|00|BHZ|0", "A|00|BHZ|15", "A|00|BHZ|15", "A|00|BHZ|15"} << "A/00/BHZ:0,3,2,1"
        << "1000";
    QTest::newRow("duplicate rows")
        << QStringList{"A|00|BHZ|5", "A|00|BHZ|5"} << "A/00/BHZ:1,0" << "10";
    QTest::newRow("earlier than the latest: appended")
        << QStringList{"A|00|BHZ|30", "A|00|BHZ|0", "A|00|BHZ|15"} << "A/00/BHZ:0,1,2" << "100";
    QTest::newRow("equal to an early check: before it")
        << QStringList{"A|00|BHZ|0", "A|00|BHZ|30", "A|00|BHZ|0", "A|00|BHZ|45"} << "A/00/BHZ:2,0,1,3"
        << "1000";
    QTest::newRow("null and empty location: one entry, one new channel")
        << QStringList{"A|~|BHZ|0", "A|~|BHZ|15", "A||BHZ|15", "A||BHZ|30"} << "A//BHZ:0,2,1,3" << "1000";
    QTest::newRow("empty location first, then null")
        << QStringList{"A||BHZ|10", "A|~|BHZ|5", "A|~|BHZ|10"} << "A//BHZ:2,0,1" << "100";
    QTest::newRow("channel met again after another")
        << QStringList{"A|00|BHZ|0", "A|00|BHZ|30", "A|00|BHN|10", "A|00|BHZ|30", "A|00|BHZ|40"}
        << "A/00/BHZ:0,3,1,4; A/00/BHN:2" << "10100";
    QTest::newRow("station met again after another")
        << QStringList{"A|00|BHZ|0", "A|00|BHZ|30", "B|00|BHZ|10", "A|00|BHZ|30", "B|00|BHZ|10"}
        << "A/00/BHZ:0,3,1; B/00/BHZ:4,2" << "10100";
    QTest::newRow("location met again after another")
        << QStringList{"A|00|BHZ|10", "A|10|BHZ|20", "A|00|BHZ|10"} << "A/00/BHZ:2,0; A/10/BHZ:1" << "110";
    QTest::newRow("codes differing in case")
        << QStringList{"ABC|00|BHZ|0", "abc|00|BHZ|0", "ABC|00|BHZ|0", "ABC|00|bhz|0"}
        << "ABC/00/BHZ:2,0; ABC/00/bhz:3; abc/00/BHZ:1" << "1101";
    QTest::newRow("invalid moments: searched, never appended past an equal")
        << QStringList{"A|00|BHZ|0", "A|00|BHZ|x", "A|00|BHZ|15", "A|00|BHZ|x", "A|00|BHZ|15"}
        << "A/00/BHZ:0,3,1,4,2" << "10000";
    QTest::newRow("invalid moment first")
        << QStringList{"A|00|BHZ|x", "A|00|BHZ|10", "A|00|BHZ|10"} << "A/00/BHZ:0,2,1" << "100";
    QTest::newRow("no rows") << QStringList{} << "" << "";
    QTest::newRow("invalid moments first, then ascending")
        << QStringList{"A|00|BHZ|x", "A|00|BHZ|x", "A|00|BHZ|0", "A|00|BHZ|5", "A|00|BHZ|10"}
        << "A/00/BHZ:1,0,2,3,4" << "10000";
    QTest::newRow("all moments equal")
        << QStringList{"A|00|BHZ|5", "A|00|BHZ|5", "A|00|BHZ|5", "A|00|BHZ|5", "A|00|BHZ|5"}
        << "A/00/BHZ:4,3,2,1,0" << "10000";
    QTest::newRow("runs of equal moments, ascending")
        << QStringList{"A|00|BHZ|0", "A|00|BHZ|0", "A|00|BHZ|5", "A|00|BHZ|5", "A|00|BHZ|5", "A|00|BHZ|9"}
        << "A/00/BHZ:1,0,4,3,2,5" << "100000";
    QTest::newRow("unordered with equal moments")
        << QStringList{"A|00|BHZ|9", "A|00|BHZ|0", "A|00|BHZ|9", "A|00|BHZ|5", "A|00|BHZ|0", "A|00|BHZ|5"}
        << "A/00/BHZ:2,0,4,1,5,3" << "100000";
    QTest::newRow("equal moments across channel runs")
        << QStringList{"A|00|BHZ|5", "A|00|BHZ|x", "A|00|BHN|5", "A|00|BHZ|x", "A|00|BHZ|5", "A|00|BHZ|7"}
        << "A/00/BHZ:4,0,3,1,5; A/00/BHN:2" << "101000";
    // An invalid moment and the start of 1970 are compared the way QDateTime compares them.
    QTest::newRow("invalid moments and the epoch")
        << QStringList{"A|00|BHZ|e", "A|00|BHZ|x", "A|00|BHZ|0", "A|00|BHZ|e", "A|00|BHZ|x"}
        << QString() << "10000";
    // clang-format on

    // Longer mixed sequences of a few moments, invalid ones among them, over three channels
    // that come back again: the tree must be the one of the plain search.
    QRandomGenerator random(20);
    const QStringList moments{"0", "0", "1", "2", "3", "x", "e", "4"};
    const QStringList channels{"A|00|BHZ", "A|00|BHZ", "A||BHN", "A|~|BHN", "B|00|BHZ"};
    for (int n = 0; n < 12; ++n) {
        QStringList rows;
        QString channel = channels.at(0);
        for (int i = 0; i < 300; ++i) {
            if (random.bounded(10) == 0)
                channel = channels.at(random.bounded(channels.size()));
            rows << channel + '|' + moments.at(random.bounded(n % 2 ? 3 : moments.size()));
        }
        QTest::addRow("mixed sequence %d", n) << rows << QString() << QString();
    }

    // Rows of several channels taken in turn, as a server's case-insensitive collation or any
    // other order gives them: codes differing in case, null and empty location codes.
    const QStringList turns{"A|00|BHZ", "A|00|BHN", "ABC|00|BHZ", "abc|00|BHZ",
                            "A||BHZ",   "A|~|BHZ",  "A|~|bhz"};
    for (int n = 0; n < 8; ++n) {
        QStringList rows;
        const int kinds = 2 + n % 6;
        for (int i = 0; i < 400; ++i) {
            const int k = n < 2 ? i % kinds : random.bounded(kinds);
            rows << turns.at((k + n) % turns.size()) + '|' + moments.at(random.bounded(moments.size()));
        }
        QTest::addRow("channels in turn %d", n) << rows << QString() << QString();
    }
    {
        QStringList rows;
        for (int i = 0; i < 300; ++i)
            rows << QStringLiteral("ABC|00|BHZ|%1").arg(i / 2) << QStringLiteral("abc|00|BHZ|%1").arg(i / 2);
        QTest::newRow("two stations in turn") << rows << QString() << QString();
    }

    // Many codes on one level, met again in any order, with location codes null, empty and set.
    for (int n = 0; n < 4; ++n) {
        QStringList rows;
        for (int i = 0; i < 2000; ++i) {
            const int code = random.bounded(700);
            const QString lc = QStringList{"00", "", "~", "10"}.at(random.bounded(n < 2 ? 1 : 4));
            const QString moment = moments.at(random.bounded(moments.size()));
            if (n % 2 == 0) // many stations
                rows << QStringLiteral("%1%2|%3|BHZ|%4")
                            .arg(code % 2 ? 's' : 'S')
                            .arg(code / 2)
                            .arg(lc, moment);
            else // many channels of one station
                rows << QStringLiteral("A|%1|%2%3|%4")
                            .arg(lc)
                            .arg(code % 2 ? 'c' : 'C')
                            .arg(code / 2)
                            .arg(moment);
        }
        QTest::addRow("many codes %d", n) << rows << QString() << QString();
    }
}

// The filer's shortcuts (codes looked up only when they change and then in its indexes, the
// checks of every channel gathered until finish) give the tree that the plain find-or-append of
// every row gives.
void TestResultTree::filing()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, tree);
    QFETCH(QString, newChannels);

    const QDateTime start = fileBase.addSecs(-3600), end = fileBase.addSecs(3600);
    QVector<StationEntry> filed;
    CheckFiler filer(filed, start, end);
    QString opened;
    QHash<QString, int> openedBy; // channel -> the row that appended it
    for (int i = 0; i < rows.size(); ++i) {
        const CheckRow row = rowOf(rows.at(i), i);
        ChannelEntry *channel = filer.fileCheck(row);
        opened += channel ? '1' : '0';
        if (channel) {
            QCOMPARE(channel->chan, row.chan);
            QCOMPARE(channel->periodStart, start);
            QCOMPARE(channel->periodEnd, end);
            channel->gapCount = i; // what the worker sets at once
            openedBy.insert(row.sta + '/' + row.lcode + '/' + row.chan, i);
        }
    }
    filer.finish();
    if (!tree.isNull())
        QCOMPARE(treeText(filed), tree);
    if (!newChannels.isNull())
        QCOMPARE(opened, newChannels);

    QVector<StationEntry> searched;
    for (int i = 0; i < rows.size(); ++i) {
        const CheckRow row = rowOf(rows.at(i), i);
        StationEntry &st = searched[findStation(searched, row.sta)];
        LocationEntry &loc = st.locations[findLocation(st, row.lcode)];
        ChannelEntry &ch = loc.channels[findChannel(loc, row.chan, start, end)];
        ch.checks[findCheck(ch.checks, row.check.checktime)].maxitime = i;
    }
    QCOMPARE(treeText(searched), treeText(filed));

    // Finishing after every row gives the same tree, with the tree complete after each one.
    QVector<StationEntry> stepwise;
    CheckFiler stepper(stepwise, start, end);
    for (int i = 0; i < rows.size(); ++i) {
        stepper.fileCheck(rowOf(rows.at(i), i));
        stepper.finish();
        int checks = 0;
        for (const StationEntry &st : stepwise)
            for (const LocationEntry &loc : st.locations)
                for (const ChannelEntry &ch : loc.channels)
                    checks += ch.checks.size();
        QCOMPARE(checks, i + 1);
    }
    QCOMPARE(treeText(stepwise), treeText(searched));

    // A filer that goes on from a tree another filer filled finds the codes and checks there.
    QVector<StationEntry> continued;
    QString continuedOpened;
    const int half = rows.size() / 2;
    for (const auto &part : {qMakePair(0, half), qMakePair(half, rows.size())}) {
        CheckFiler next(continued, start, end);
        for (int i = part.first; i < part.second; ++i)
            continuedOpened += next.fileCheck(rowOf(rows.at(i), i)) ? '1' : '0';
    }
    QCOMPARE(treeText(continued), treeText(searched));
    QCOMPARE(continuedOpened, opened);

    // A filer that ends without finish() leaves the tree complete too.
    QVector<StationEntry> ended;
    {
        CheckFiler scoped(ended, start, end);
        for (int i = 0; i < rows.size(); ++i)
            scoped.fileCheck(rowOf(rows.at(i), i));
    }
    QCOMPARE(treeText(ended), treeText(searched));

    // The channel handed back is the one in the tree.
    for (const StationEntry &st : filed)
        for (const LocationEntry &loc : st.locations)
            for (const ChannelEntry &ch : loc.channels)
                QCOMPARE(ch.gapCount, openedBy.value(st.sta + '/' + loc.lcode + '/' + ch.chan, -1));
}

void TestResultTree::filingKeepsPeriodAndFields()
{
    const QDateTime start(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC), end = start.addSecs(7200);
    QVector<StationEntry> stations;
    CheckFiler filer(stations, start, end);
    CheckRow row = rowOf("A|00|BHZ|5", 0);
    row.check.maxitime = 12.75;
    row.check.state = 4;
    QVERIFY(filer.fileCheck(row));
    row.check.maxtime = QDateTime();
    QVERIFY(!filer.fileCheck(row));
    filer.finish();

    const ChannelEntry &ch = stations.at(0).locations.at(0).channels.at(0);
    QCOMPARE(ch.periodStart, start);
    QCOMPARE(ch.periodEnd, end);
    QCOMPARE(ch.checks.size(), 2);
    QVERIFY(ch.checks.at(0).maxtime.isNull()); // the later row stands first
    QCOMPARE(ch.checks.at(1).checktime, fileBase.addSecs(300));
    QCOMPARE(ch.checks.at(1).maxtime, fileBase.addSecs(270));
    QCOMPARE(ch.checks.at(1).maxitime, 12.75);
    QCOMPARE(ch.checks.at(1).state, 4);

    // A refresh without a period start keeps it null.
    QVector<StationEntry> whole;
    CheckFiler noStart(whole, QDateTime(), end);
    noStart.fileCheck(row);
    noStart.finish();
    QVERIFY(whole.at(0).locations.at(0).channels.at(0).periodStart.isNull());
}

QTEST_GUILESS_MAIN(TestResultTree)
#include "tst_resulttree.moc"
