// Geometry of the timeline graph and the scene items made from it.
#include "graphfixture.h"
#include "graphlayout.h"
#include "graphpaint.h"

#include <QBrush>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPen>
#include <QtTest>

#include <cmath>

using namespace graphfixture;

namespace {

// A flattened GraphRect without its height, which rectsOf checks separately.
struct Rect
{
    double x, y, w;
    int state;
    bool stale;
};

// If any rectangle is not 8 high, the whole result is empty, so it cannot match the expected rows
// unless none were expected.
QVector<Rect> rectsOf(const GraphLayout &l)
{
    QVector<Rect> out;
    for (const GraphRect &r : l.rects) {
        if (r.rect.height() != 8)
            return {};
        out.append({r.rect.x(), r.rect.y(), r.rect.width(), r.state, r.stale});
    }
    return out;
}

// Turns the list into text so a failed comparison prints every rectangle, e.g. "(-3600,6,960 s1)"
// or, for a stale one, "(-2640,6,840 s1 grey)".
QString describe(const QVector<Rect> &rects)
{
    QStringList parts;
    for (const Rect &r : rects)
        parts << QStringLiteral("(%1,%2,%3 s%4%5)")
                     .arg(r.x)
                     .arg(r.y)
                     .arg(r.w)
                     .arg(r.state)
                     .arg(r.stale ? " grey" : "");
    return parts.join(' ');
}

QColor colourOfState(int state)
{
    static const QColor colours[] = {Qt::red, Qt::green, Qt::cyan, Qt::blue};
    // The state is clamped to 0..3 first, so -1 gives red and 7 gives blue.
    return colours[qBound(0, state, 3)];
}

} // namespace

// The data columns hold these vectors, so each one must be registered as a metatype.
Q_DECLARE_METATYPE(QVector<StationEntry>)
Q_DECLARE_METATYPE(QVector<Rect>)
Q_DECLARE_METATYPE(QVector<int>)

class tst_graphlayout : public QObject
{
    Q_OBJECT

private slots:
    // In every row maxX lies 20 past the right end of the last bar, or at 20 with no bars: -300 +
    // 960 + 20 = 680 for the fixture, and 30 + 60 + 20 = 110 for a check after now.
    void layout_data()
    {
        QTest::addColumn<QVector<StationEntry>>("stations");
        QTest::addColumn<int>("view");
        QTest::addColumn<qint64>("dxt");
        QTest::addColumn<QVector<Rect>>("rects");
        QTest::addColumn<QVector<int>>("separatorY");
        QTest::addColumn<double>("minX");
        QTest::addColumn<double>("maxX");
        QTest::addColumn<double>("bottom");

        const QDateTime t = now();
        // clang-format off
        QTest::newRow("fixture, all checks, 16 min")
            << tree(t) << 0 << qint64(960)
            << QVector<Rect>{{-3600, 6, 960, 1, false}, {-2640, 6, 840, 1, true}, {-1800, 6, 960, 0, false},
                             {-600, 18, 960, 2, false},
                             {-300, 36, 0, 1, false}, {-300, 36, 960, 0, false},
                             {-7200, 86, 960, 3, false}}
            << QVector<int>{52, 74, 102} << -7200.0 << 680.0 << 102.0;
        // View 1 keeps only the last check of each channel, so four bars remain, each one the
        // width of the limit.
        QTest::newRow("fixture, last check only")
            << tree(t) << 1 << qint64(960)
            << QVector<Rect>{{-1800, 6, 960, 0, false}, {-600, 18, 960, 2, false},
                             {-300, 36, 960, 0, false}, {-7200, 86, 960, 3, false}}
            << QVector<int>{52, 74, 102} << -7200.0 << 680.0 << 102.0;
        // With a limit of 3600, the 1800 s gap up to the next check is less than the limit, so the
        // bar simply stops at that check and no grey part is made.
        QTest::newRow("fixture, limit longer than every step")
            << tree(t) << 0 << qint64(3600)
            << QVector<Rect>{{-3600, 6, 1800, 1, false}, {-1800, 6, 3600, 0, false},
                             {-600, 18, 3600, 2, false},
                             {-300, 36, 0, 1, false}, {-300, 36, 3600, 0, false},
                             {-7200, 86, 3600, 3, false}}
            << QVector<int>{52, 74, 102} << -7200.0 << 3320.0 << 102.0;
        // Two checks 60 s apart with a limit of 60: a step is split only when it is longer than
        // the limit.
        QTest::newRow("step equal to the limit is not split")
            << QVector<StationEntry>{station("S", {location("", {channel("Z", {check(t, 120, 1),
                                                                                   check(t, 60, 1)})})})}
            << 0 << qint64(60)
            << QVector<Rect>{{-120, 6, 60, 1, false}, {-60, 6, 60, 1, false}}
            << QVector<int>{22} << -120.0 << 20.0 << 22.0;
        // x is measured in seconds with fractions; checks 500 ms apart give a first bar 0.5 wide.
        QTest::newRow("sub-second steps")
            << QVector<StationEntry>{station("S", {location("", {channel("Z", {check(t, 10, 1),
                                                                                   check(t.addMSecs(500), 10, 0)})})})}
            << 0 << qint64(1)
            << QVector<Rect>{{-10, 6, 0.5, 1, false}, {-9.5, 6, 1, 0, false}}
            << QVector<int>{22} << -10.0 << 11.5 << 22.0;
        // minX follows the earliest bar even when that bar is right of now (x = 30), so it is not
        // clamped to 0.
        QTest::newRow("checks after now")
            << QVector<StationEntry>{station("S", {location("", {channel("Z", {check(t, -30, 1)})})})}
            << 0 << qint64(60) << QVector<Rect>{{30, 6, 60, 1, false}} << QVector<int>{22} << 30.0 << 110.0
            << 22.0;
        // With no stations, minX is 0 and bottom is 10.
        QTest::newRow("no stations") << QVector<StationEntry>{} << 0 << qint64(960) << QVector<Rect>{}
                                     << QVector<int>{} << 0.0 << 20.0 << 10.0;
        QTest::newRow("stations without checks")
            << QVector<StationEntry>{station("S", {location("", {channel("Z", {})}), location("x", {})}),
                                     station("T", {})}
            << 0 << qint64(960) << QVector<Rect>{} << QVector<int>{28, 38} << 0.0 << 20.0 << 38.0;
        // clang-format on
    }

    void layout()
    {
        QFETCH(QVector<StationEntry>, stations);
        QFETCH(int, view);
        QFETCH(qint64, dxt);
        QFETCH(QVector<Rect>, rects);
        QFETCH(QVector<int>, separatorY);
        QFETCH(double, minX);
        QFETCH(double, maxX);
        QFETCH(double, bottom);

        const GraphLayout l = layoutGraph(stations, now(), dxt, view);
        const QVector<Rect> got = rectsOf(l);
        // Compares the readable form first, so a mismatch shows both lists in full.
        QCOMPARE(describe(got), describe(rects));
        QCOMPARE(got.size(), rects.size());
        QCOMPARE(l.separatorY, separatorY);
        QCOMPARE(l.minX, minX);
        QCOMPARE(l.maxX, maxX);
        QCOMPARE(l.bottom, bottom);

        // A separator under every station but the last, across the whole drawing.
        QCOMPARE(l.separators.size(), qMax(0, stations.size() - 1));
        for (int s = 0; s < l.separators.size(); ++s)
            QCOMPARE(l.separators[s], QLineF(minX, separatorY[s], maxX, separatorY[s]));

        // Grid lines from maxX leftwards every 120 s while still at or right of minX.
        QVector<QLineF> grid;
        // For the fixture this runs from 680 down to -7120: (680 + 7120) / 120 + 1 = 66 lines.
        for (double x = maxX; x >= minX; x -= 120)
            grid.append(QLineF(x, 0, x, bottom));
        QCOMPARE(l.gridLines, grid);
        // Never empty, because maxX always lies at least 20 to the right of minX in these rows.
        QVERIFY(!l.gridLines.isEmpty());
        QCOMPARE(l.gridLines.first().x1(), maxX);
        QVERIFY(l.gridLines.last().x1() - 120 < minX);
    }

    // The tree is only read: the layout returns the separators, the caller stores them.
    void treeUntouched()
    {
        const QVector<StationEntry> stations = tree(now());
        const GraphLayout l = layoutGraph(stations, now(), 960, 0);
        QCOMPARE(l.separatorY.size(), 3);
        // Every station still has separatorY -1 after the layout; the values exist only in the
        // returned layout.
        for (const StationEntry &s : stations)
            QCOMPARE(s.separatorY, -1);
    }

    void gridBound_data()
    {
        // One channel: an old check, then one at the moment of drawing with a limit of 100 s,
        // so the drawing spans from the old check to 120 s after now.
        QTest::addColumn<QDateTime>("oldest");
        QTest::addColumn<double>("step");

        const QDateTime t = now();
        // With a step of 120, a span of widest gives widest / 120 + 1 = maxGridLines lines.
        const qint64 widest = qint64(maxGridLines - 1) * 120; // the widest span with every line
        // clang-format off
        QTest::newRow("every line, at the bound") << t.addSecs(120 - widest) << 120.0;
        // 120 s more than the widest span would need one line too many at 120, so the expected
        // step doubles to 240.
        QTest::newRow("one line past the bound") << t.addSecs(-widest) << 240.0;
        QTest::newRow("a check of 1970")
            << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)
            << 120.0 * (std::floor((t.toSecsSinceEpoch() + 120) / (120.0 * maxGridLines)) + 1);
        QTest::newRow("a check of the year 1")
            << QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)
            << 120.0 * (std::floor((QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).secsTo(t) + 120)
                                   / (120.0 * maxGridLines)) + 1);
        // clang-format on
    }

    // However far back the oldest check lies, the grid keeps within maxGridLines, its lines a
    // multiple of 120 s apart and covering the drawing from maxX leftwards.
    void gridBound()
    {
        QFETCH(QDateTime, oldest);
        QFETCH(double, step);

        CheckEntry old;
        old.checktime = oldest;
        const QVector<StationEntry> stations{
            station("S", {location("", {channel("Z", {old, check(now(), 0, 1)})})})};
        // A limit of 100 makes the bar of the check at now end at 100, and 20 more gives maxX 120.
        const GraphLayout l = layoutGraph(stations, now(), 100, 0);
        // minX is the offset in seconds from now to the oldest check, a negative number.
        QCOMPARE(l.minX, double(now().secsTo(oldest)));
        QCOMPARE(l.maxX, 120.0);

        QVector<QLineF> grid;
        for (double x = l.maxX; x >= l.minX; x -= step)
            grid.append(QLineF(x, 0, x, l.bottom));
        QVERIFY(grid.size() <= maxGridLines);
        QCOMPARE(l.gridLines.size(), grid.size());
        QCOMPARE(l.gridLines, grid);
        // The step stays a whole multiple of 120 s.
        QCOMPARE(std::fmod(step, 120.0), 0.0);
        QVERIFY(l.gridLines.last().x1() - step < l.minX);
        if (step > 120) // a step of 120 s fewer would be too many lines
            QVERIFY((l.maxX - l.minX) / (step - 120) >= maxGridLines);
    }

    // Grid count of the fixture: from 680 down to -7120.
    void gridOfFixture()
    {
        const GraphLayout l = layoutGraph(tree(now()), now(), 960, 0);
        QCOMPARE(l.gridLines.size(), 66);
        QCOMPARE(l.gridLines.last(), QLineF(-7120, 0, -7120, 102));
    }

    // The scene holds exactly the layout: solid rectangles in the state colours (light grey
    // beyond the limit) with the default outline, then the separators and the grid lines.
    void sceneItems()
    {
        const GraphLayout l = layoutGraph(tree(now()), now(), 960, 0);
        QGraphicsScene scene;
        paintGraph(scene, l, colourOfState);
        // Items with equal Z stack in the order they were added, so ascending order lists the
        // rectangles first, then the separators, then the grid.
        const QList<QGraphicsItem *> items = scene.items(Qt::AscendingOrder);
        QCOMPARE(items.size(), l.rects.size() + l.separators.size() + l.gridLines.size());
        int i = 0;
        for (const GraphRect &r : l.rects) {
            auto *rect = qgraphicsitem_cast<QGraphicsRectItem *>(items[i++]);
            QVERIFY(rect);
            QCOMPARE(rect->rect(), r.rect);
            QCOMPARE(rect->pos(), QPointF());
            QCOMPARE(rect->brush().style(), Qt::SolidPattern);
            // A stale part is light grey whatever its state.
            QCOMPARE(rect->brush().color(), r.stale ? QColor(Qt::lightGray) : colourOfState(r.state));
            QCOMPARE(rect->pen(), QPen());
        }
        QVector<QLineF> lines = l.separators + l.gridLines;
        for (const QLineF &expected : lines) {
            auto *line = qgraphicsitem_cast<QGraphicsLineItem *>(items[i++]);
            QVERIFY(line);
            QCOMPARE(line->line(), expected);
            QCOMPARE(line->pen(), QPen());
        }
        // The grey part of BHZ and the colours of the others.
        QCOMPARE(qgraphicsitem_cast<QGraphicsRectItem *>(items[1])->brush().color(), QColor(Qt::lightGray));
        QCOMPARE(qgraphicsitem_cast<QGraphicsRectItem *>(items[0])->brush().color(), QColor(Qt::green));
        QCOMPARE(qgraphicsitem_cast<QGraphicsRectItem *>(items[2])->brush().color(), QColor(Qt::red));
    }
};

QTEST_MAIN(tst_graphlayout)
#include "tst_graphlayout.moc"
