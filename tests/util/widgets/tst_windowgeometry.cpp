#include <QtTest>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include "windowgeometry.h"

class TestWindowGeometry : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    int n = 0;

    // A fresh ini store for each case.
    QString iniPath() { return dir.filePath(QString("geo%1.ini").arg(++n)); }

    static QRect avail() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    static void store(QSettings &s, const QVariantMap &keys)
    {
        s.beginGroup("window");
        for (auto it = keys.begin(); it != keys.end(); ++it)
            s.setValue(it.key(), it.value());
        s.endGroup();
    }

    // The group as it stands in the file: key order and values.
    static QStringList fileLines(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList r;
        for (const QByteArray &l : f.readAll().split('\n'))
            if (!l.trimmed().isEmpty())
                r << QString::fromUtf8(l.trimmed());
        r.sort(); // the ini file keeps its keys sorted
        return r;
    }

private slots:
    // With nothing stored the window opens normal at three quarters of the area, centred.
    void emptyGroup()
    {
        const QRect a = avail();
        QSettings s(iniPath(), QSettings::IniFormat);
        QWidget w;
        restoreWindowGeometry(&w, s, "window", -1, -1);
        QVERIFY(w.isVisible());
        QVERIFY(!w.isMaximized());
        const int ww = (3 * a.width()) / 4, hh = (3 * a.height()) / 4;
        QCOMPARE(w.size(), QSize(ww, hh));
        QCOMPARE(w.pos(), QPoint((a.width() - ww) / 2 + a.left(), (a.height() - hh) / 2 + a.top()));
        QVERIFY(s.childGroups().isEmpty());
    }

    // Stored values that are missing, out of range or odd, on the offscreen screen's area.
    void restoreNormal_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<int>("minWidth");
        QTest::addColumn<int>("ownMinWidth");
        QTest::addColumn<QRect>("expected");
        const QRect a = avail();
        const int L = a.left(), T = a.top(), W = a.width(), H = a.height();
        const int dh = (3 * H) / 4;
        // A width given alone: x centres it, the height is the default.
        const QRect centred((W - 400) / 2 + L, (H - dh) / 2 + T, 400, dh);
        // clang-format off
        QTest::newRow("width alone") << QVariantMap{{"winwidth", 400}} << -1 << 0 << centred;
        QTest::newRow("monitor -3 is screen 0") << QVariantMap{{"monitor", -3}, {"winwidth", 400}} << -1 << 0 << centred;
        QTest::newRow("monitor of no screen") << QVariantMap{{"monitor", 7}, {"winwidth", 400}} << -1 << 0 << centred;
        QTest::newRow("x left of the area") << QVariantMap{{"winx", L - 100}, {"winy", T + 10}, {"winwidth", 300}, {"winheight", 200}}
                                            << -1 << 0 << QRect(L, T + 10, 300, 200);
        QTest::newRow("state in other case") << QVariantMap{{"winstate", "MAX"}, {"winx", 5}, {"winy", 6}, {"winwidth", 300}, {"winheight", 200}}
                                             << -1 << 0 << QRect(5, 6, 300, 200);
        QTest::newRow("other state") << QVariantMap{{"winstate", "maximized"}, {"winx", 5}, {"winy", 6}, {"winwidth", 300}, {"winheight", 200}}
                                     << -1 << 0 << QRect(5, 6, 300, 200);
        // clang-format on
        // Overflowing the right edge: 100 pixels of room for a width of 400; the minimum decides.
        const QVariantMap over{{"winx", L + W - 100}, {"winy", T}, {"winwidth", 400}, {"winheight", 100}};
        // clang-format off
        QTest::newRow("room enough") << over << 50 << 0 << QRect(L + W - 100, T, 100, 100);
        QTest::newRow("caller's minimum") << over << 200 << 150 << QRect(L + W - 200, T, 200, 100);
        QTest::newRow("window's own minimum") << over << -1 << 500 << QRect(L + W - 500, T, 500, 100);
        QTest::newRow("three quarters") << over << -1 << 0 << QRect(L + W - (3 * W) / 4, T, (3 * W) / 4, 100);
        // clang-format on
        // Values no window could have, as a hand-edited file may hold them.
        // clang-format off
        QTest::newRow("huge x and width") << QVariantMap{{"winx", 2147483000}, {"winy", T}, {"winwidth", 2000}, {"winheight", 100}}
                                          << 300 << 0 << QRect(L + W - 300, T, 300, 100);
        QTest::newRow("huge y and height") << QVariantMap{{"winx", L}, {"winy", 2147483000}, {"winwidth", 100}, {"winheight", 2000}}
                                           << -1 << 0 << QRect(L, T + H - (3 * H) / 4, 100, (3 * H) / 4);
        // clang-format on
        // Centred on a width of INT_MIN; the window itself cannot be narrower than nothing.
        // clang-format off
        QTest::newRow("lowest width alone") << QVariantMap{{"winy", T}, {"winwidth", INT_MIN}, {"winheight", 100}} << -1 << 0
                                            << QRect(int((qint64(W) - INT_MIN) / 2 + L), T, 0, 100);
        // clang-format on
    }
    void restoreNormal()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(int, minWidth);
        QFETCH(int, ownMinWidth);
        QFETCH(QRect, expected);
        QSettings s(iniPath(), QSettings::IniFormat);
        store(s, stored);
        QWidget w;
        if (ownMinWidth)
            w.setMinimumWidth(ownMinWidth);
        restoreWindowGeometry(&w, s, "window", minWidth, -1);
        QVERIFY(w.isVisible());
        QVERIFY(!w.isMaximized());
        QCOMPARE(w.size(), expected.size());
        QCOMPARE(w.pos(), expected.topLeft());
    }

    // Save writes the six keys; restore brings the window back where it was.
    void roundTripNormal()
    {
        const QString path = iniPath();
        {
            QWidget w;
            w.resize(300, 200);
            w.move(50, 40);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QSettings s(path, QSettings::IniFormat);
            saveWindowGeometry(&w, s, "window");
            s.sync();
            QCOMPARE(s.status(), QSettings::NoError);
        }
        QCOMPARE(fileLines(path), (QStringList{"[window]", "monitor=0", "winheight=200", "winstate=norm",
                                               "winwidth=300", "winx=50", "winy=40"}));
        QSettings s(path, QSettings::IniFormat);
        QWidget w2;
        restoreWindowGeometry(&w2, s, "window", -1, -1);
        QCOMPARE(w2.size(), QSize(300, 200));
        QCOMPARE(w2.pos(), QPoint(50, 40));
        QVERIFY(!w2.isMaximized());
    }

    void roundTripMaximized()
    {
        const QRect a = avail();
        const QString path = iniPath();
        {
            QWidget w;
            w.resize(300, 200);
            w.move(50, 40);
            w.showMaximized();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTRY_VERIFY(w.isMaximized());
            QSettings s(path, QSettings::IniFormat);
            saveWindowGeometry(&w, s, "window");
        }
        QCOMPARE(fileLines(path),
                 (QStringList{"[window]", "monitor=0", QString("winheight=%1").arg(a.height()),
                              "winstate=max", QString("winwidth=%1").arg(a.width()),
                              QString("winx=%1").arg(a.left()), QString("winy=%1").arg(a.top())}));
        QSettings s(path, QSettings::IniFormat);
        QWidget w2;
        restoreWindowGeometry(&w2, s, "window", -1, -1);
        QVERIFY(w2.isVisible());
        QTRY_VERIFY(w2.isMaximized());
        // Un-maximised it keeps the screen's area it was given before maximising.
        w2.showNormal();
        QTRY_VERIFY(!w2.isMaximized());
        QCOMPARE(w2.size(), a.size());

        // Saved again while maximised, the values do not change.
        w2.showMaximized();
        QTRY_VERIFY(w2.isMaximized());
        const QString again = iniPath();
        {
            QSettings s2(again, QSettings::IniFormat);
            saveWindowGeometry(&w2, s2, "window");
        }
        QCOMPARE(fileLines(again), fileLines(path));
    }
};

QTEST_MAIN(TestWindowGeometry)
#include "tst_windowgeometry.moc"
