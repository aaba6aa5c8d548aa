// Window geometry on a real X server with a window manager: the frame a window gets is known
// only once the manager has framed it, so this is where a position can creep from start to start.
#include <QtTest>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

#include "mainfixture.h"
#include "mainu.h"
#include "windowgeometry.h"

class TestWindowGeometryWm : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QTemporaryDir odbcDir;
    int n = 0;

    static QString iniPath(QTemporaryDir &d, int &n) { return d.filePath(QString("wm%1.ini").arg(++n)); }

    // The group as it reached the disk (settings objects on one path share a cache): state,
    // width, height, x, y, monitor.
    static QString keys(const QString &path)
    {
        QMap<QString, QString> values;
        bool inWindow = false;
        for (const QByteArray &raw : readFileBytes(path).split('\n')) {
            const QString line = QString::fromLatin1(raw.trimmed());
            if (line.startsWith('['))
                inWindow = line == "[window]";
            else if (inWindow && line.contains('='))
                values.insert(line.section('=', 0, 0), line.section('=', 1));
        }
        QStringList out;
        for (const char *key : {"winstate", "winwidth", "winheight", "winx", "winy", "monitor"})
            out << values.value(key, "<missing>");
        return out.join(' ');
    }

    // Waits until the window manager has framed the window (its title bar stands above the
    // client area) and the frame has come to rest.
    static bool framedAndAtRest(QWidget &w, bool maximized)
    {
        if (!QTest::qWaitForWindowExposed(&w))
            return false;
        if (!QTest::qWaitFor([&] { return w.frameGeometry().top() < w.geometry().top(); }, 5000))
            return false;
        if (maximized && !QTest::qWaitFor([&] { return w.isMaximized(); }, 5000))
            return false;
        QRect frame;
        for (int quiet = 0; quiet < 3;) {
            QTest::qWait(100);
            quiet = w.frameGeometry() == frame ? quiet + 1 : 0;
            frame = w.frameGeometry();
        }
        return true;
    }

    // One start and close of a window: restore, let the window manager frame it, save.
    static bool startAndClose(const QString &path, bool maximized)
    {
        QWidget w;
        w.setWindowTitle(QStringLiteral("geometry"));
        {
            QSettings s(path, QSettings::IniFormat);
            restoreWindowGeometry(&w, s, "window", -1, -1);
        }
        if (!framedAndAtRest(w, maximized))
            return false;
        QSettings s(path, QSettings::IniFormat);
        saveWindowGeometry(&w, s, "window");
        s.sync();
        return s.status() == QSettings::NoError;
    }

    static void storeKeys(const QString &path, const QString &state, const QRect &r)
    {
        QSettings s(path, QSettings::IniFormat);
        s.beginGroup("window");
        s.setValue("winstate", state);
        s.setValue("winwidth", r.width());
        s.setValue("winheight", r.height());
        s.setValue("winx", r.x());
        s.setValue("winy", r.y());
        s.setValue("monitor", 0);
    }
    static QString expectedKeys(const QString &state, const QRect &r)
    {
        return QString("%1 %2 %3 %4 %5 0").arg(state).arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    }

    // Three starts and closes on one ini file. Empty when each left the keys as expected, else
    // what the first start that did not saved.
    static QString threeStarts(const QString &path, const QString &expected,
                               const std::function<bool()> &startAndClose)
    {
        for (int start = 1; start <= 3; ++start) {
            if (!startAndClose())
                return QString("start %1: the window was not framed").arg(start);
            if (keys(path) != expected)
                return QString("start %1: %2").arg(start).arg(keys(path));
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
                 "runs on the X server of tools/test");
        startTestProgram(odbcDir);
    }

    // Save, restore and save again keep what was stored, start after start; a maximised window
    // comes back maximised.
    void staysPut_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QRect>("stored"); // winx, winy, winwidth, winheight
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        // clang-format off
        QTest::newRow("inside the area") << "norm" << QRect(200, 150, 600, 400);
        QTest::newRow("at the area's corner") << "norm" << QRect(a.left(), a.top(), 500, 300);
        QTest::newRow("small") << "norm" << QRect(333, 211, 220, 130);
        QTest::newRow("maximised") << "max" << a;
        // clang-format on
    }
    void staysPut()
    {
        QFETCH(QString, state);
        QFETCH(QRect, stored);
        const QString path = iniPath(dir, n);
        storeKeys(path, state, stored);
        const QString changed = threeStarts(path, expectedKeys(state, stored),
                                            [&] { return startAndClose(path, state == "max"); });
        QCOMPARE(changed, QString());
    }

    // The program's own window: restored while it is built, saved when it is destroyed.
    void mainWindowStaysPut_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QRect>("stored");
        // clang-format off
        QTest::newRow("normal") << "norm" << QRect(120, 90, 1000, 600);
        QTest::newRow("maximised") << "max" << QGuiApplication::primaryScreen()->availableGeometry();
        // clang-format on
    }
    void mainWindowStaysPut()
    {
        QFETCH(QString, state);
        QFETCH(QRect, stored);
        ProgramDir pd;
        QVERIFY(pd.writeIni());
        storeKeys(pd.ini(), state, stored);
        const QString changed = threeStarts(pd.ini(), expectedKeys(state, stored), [&] {
            std::unique_ptr<Mainu> w(new Mainu);
            return framedAndAtRest(*w, state == "max");
        });
        QCOMPARE(changed, QString());
    }
};

QTEST_MAIN(TestWindowGeometryWm)
#include "tst_windowgeometry_wm.moc"
