// The window geometry's arithmetic: the values saved for a window and the fitting of a stored
// place into a screen's available area, without a window or an application.
#include <QtTest>

#include "windowplace.h"

// Registered so WindowPlace can serve as a Qt Test data column.
Q_DECLARE_METATYPE(WindowPlace)

class TestWindowPlace : public QObject
{
    Q_OBJECT
private slots:
    // Which screen a window is saved on, and with what values.
    void keys_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("primary");
        QTest::addColumn<int>("screenOfPos");
        QTest::addColumn<QString>("expected"); // state w h x y monitor
        // Two screens side by side: 1920x1040 at (0,0), 1280x1024 at (1920,0).
        // clang-format off
        QTest::newRow("normal") << false << QPoint(-50, 20) << 0 << 1 << "norm 640 480 -50 20 1";
        // A normal window is saved with its own size, its position and screenOfPos as monitor,
        // even left of every screen; a maximized one with a frame 8 off screen 0's corner saves
        // that screen's full size and origin.
        QTest::newRow("max, frame outside the corner") << true << QPoint(-8, -8) << 0 << 0 << "max 1920 1040 0 0 0";
        // 1891 is 29 left of screen 1's corner at 1920, close enough, so screen 1 is saved though
        // screenOfPos says 0.
        QTest::newRow("max, 29 off") << true << QPoint(1920 - 29, 29) << 0 << 0 << "max 1280 1024 1920 0 1";
        QTest::newRow("max, 29 off on both axes") << true << QPoint(1949, -29) << 0 << 0 << "max 1280 1024 1920 0 1";
        // 30 off is too far: no screen matches and primary screen 0 is saved, not screenOfPos 1;
        // the row with primary 1 falls back the same way.
        QTest::newRow("max, 30 off") << true << QPoint(1950, 0) << 0 << 1 << "max 1920 1040 0 0 0";
        QTest::newRow("max, 30 off vertically") << true << QPoint(1920, 30) << 0 << 1 << "max 1920 1040 0 0 0";
        QTest::newRow("max, no screen, other primary") << true << QPoint(900, 500) << 1 << 0 << "max 1280 1024 1920 0 1";
        // clang-format on
    }
    void keys()
    {
        QFETCH(bool, maximized);
        QFETCH(QPoint, pos);
        QFETCH(int, primary);
        QFETCH(int, screenOfPos);
        QFETCH(QString, expected);
        const QVector<QRect> screens{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};
        const WindowGeometryKeys k = windowGeometryKeys(maximized, pos, QSize(640, 480), screens, primary,
                                                        screenOfPos);
        QCOMPARE(QString("%1 %2 %3 %4 %5 %6")
                     .arg(k.state)
                     .arg(k.width)
                     .arg(k.height)
                     .arg(k.x)
                     .arg(k.y)
                     .arg(k.monitor),
                 expected);
    }

    void firstScreenWins()
    {
        const QVector<QRect> mirrored{QRect(0, 0, 1024, 768), QRect(0, 0, 1920, 1080)};
        // Both screens share the origin and match; the first in the list is saved though primary
        // and screenOfPos are 1.
        QCOMPARE(windowGeometryKeys(true, QPoint(0, 0), QSize(1, 1), mirrored, 1, 1).monitor, 0);
    }

    void minimum_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("own");
        QTest::addColumn<int>("expected");
        // clang-format off
        QTest::newRow("caller's") << 300 << 500 << 300;
        QTest::newRow("caller's 1") << 1 << 500 << 1;
        // -1, and 0 as well, fall back to the window's own minimum.
        QTest::newRow("window's own") << -1 << 500 << 500;
        // With the window's own minimum also 0, three quarters of the 1920 given is used: 1440.
        QTest::newRow("zero is none") << 0 << 0 << 1440;
        QTest::newRow("three quarters") << -1 << 0 << 1440;
        // clang-format on
    }
    void minimum()
    {
        QFETCH(int, asked);
        QFETCH(int, own);
        QFETCH(int, expected);
        QCOMPARE(effectiveMinimum(asked, own, 1920), expected);
    }

    void fit_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<WindowPlace>("wanted");
        QTest::addColumn<QRect>("expected");
        const QRect a(0, 0, 1920, 1040);
        const QRect b(100, 50, 1280, 1024); // a screen that does not start at (0,0)
        // clang-format off
        QTest::newRow("fits") << a << WindowPlace{100, 50, 800, 600} << QRect(100, 50, 800, 600);
        QTest::newRow("tiny fits") << a << WindowPlace{10, 10, 5, 5} << QRect(10, 10, 5, 5);
        QTest::newRow("exactly the area") << a << WindowPlace{0, 0, 1920, 1040} << QRect(0, 0, 1920, 1040);
        QTest::newRow("left of the area") << a << WindowPlace{-100, 50, 800, 600} << QRect(0, 50, 800, 600);
        // 1500 + 800 passes 1920: the width is cut to 420, still above the minimum 300.
        QTest::newRow("past the right edge") << a << WindowPlace{1500, 50, 800, 600} << QRect(1500, 50, 420, 600);
        // Only 120 are left from 1800, under the 300 minimum: the window moves to 1920 - 300 =
        // 1620 at width 300.
        QTest::newRow("room below the minimum") << a << WindowPlace{1800, 50, 800, 600} << QRect(1620, 50, 300, 600);
        // The width is cut to the area's 1920 and x moved to its left edge.
        QTest::newRow("wider than the area") << a << WindowPlace{-100, 0, 3000, 600} << QRect(0, 0, 1920, 600);
        QTest::newRow("minimum wider than the area") << a << WindowPlace{0, 0, 3000, 600} << QRect(0, 0, 1920, 600);
        QTest::newRow("above the area") << a << WindowPlace{10, -5, 800, 600} << QRect(10, 0, 800, 600);
        // From 900 only 140 remain, under the 200 minimum, so y = 1040 - 200 = 840 at height 200.
        QTest::newRow("past the bottom") << a << WindowPlace{10, 900, 800, 300} << QRect(10, 840, 800, 200);
        QTest::newRow("offset area, left") << b << WindowPlace{50, 60, 400, 300} << QRect(100, 60, 400, 300);
        // Area b ends at 100 + 1280 = 1380: 80 room from 1300, so the window moves to 1380 - 300 =
        // 1080.
        QTest::newRow("offset area, right") << b << WindowPlace{1300, 60, 400, 300} << QRect(1080, 60, 300, 300);
        // From 1000 there are 380 up to 1380, above 300, so the width is just cut to 380.
        QTest::newRow("offset area, right, room enough") << b << WindowPlace{1000, 60, 400, 300} << QRect(1000, 60, 380, 300);
        QTest::newRow("offset area, top") << b << WindowPlace{200, 0, 400, 300} << QRect(200, 50, 400, 300);
        // clang-format on
        // Sums past the int range: the window still ends at the area's edge with the minimum.
        // clang-format off
        QTest::newRow("huge stored values") << a << WindowPlace{2147483000, 0, 2000, 100} << QRect(1620, 0, 300, 100);
        // y and height both near the int maximum give y = 1040 - 200 = 840 with the minimum
        // height, width untouched.
        QTest::newRow("huge stored y and height") << a << WindowPlace{0, 2147483647, 100, 2147483647}
                                                  << QRect(0, 840, 100, 200);
        // clang-format on
    }
    void fit()
    {
        QFETCH(QRect, available);
        QFETCH(WindowPlace, wanted);
        QFETCH(QRect, expected);
        // Every row uses a minimum width of 300 and a minimum height of 200.
        const WindowPlace r = fitWindowPlace(wanted, available, 300, 200);
        QCOMPARE(QRect(r.x, r.y, r.width, r.height), expected);
    }

    void minimumWiderThanArea()
    {
        // The window may then begin left of the area: it ends at the right edge.
        const WindowPlace r = fitWindowPlace(WindowPlace{0, 0, 3000, 100}, QRect(0, 0, 1920, 1040), 2500, 10);
        // The 2500 minimum beats the area's 1920, so x = 1920 - 2500 = -580.
        QCOMPARE(QRect(r.x, r.y, r.width, r.height), QRect(-580, 0, 2500, 100));
    }
};

QTEST_APPLESS_MAIN(TestWindowPlace)
#include "tst_windowplace.moc"
