// The tray on a real X server with a window manager and a tray host: minimising with min_tray
// on hides the window behind the tray icon, a click on the icon brings it back as it was.
#include <QProcess>
#include <QSystemTrayIcon>
#include <QtTest>

#include "trayfixture.h"

namespace {
bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

QString windowId(QWidget *w)
{
    return QString::number(w->winId());
}
} // namespace

class tst_tray : public QObject
{
    Q_OBJECT

    TrayFixture fixture;
    Mainu *w = nullptr;

    // Minimises the window as the user does, through the window manager.
    void minimise() { QVERIFY(xdotool({QStringLiteral("windowminimize"), windowId(w)})); }

    void waitInTray()
    {
        QTRY_VERIFY(w->trayIcon->isVisible());
        QTRY_VERIFY(!w->isVisible());
        // The tray host docks the icon at the bottom right of the screen.
        QTRY_VERIFY_WITH_TIMEOUT(w->trayIcon->geometry().isValid() && w->trayIcon->geometry().top() > 600,
                                 10000);
    }

    // A left click on the icon; far enough from any earlier click not to make a double click.
    void clickIcon(const char *button = "1")
    {
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        const QPoint c = w->trayIcon->geometry().center();
        // XTest keeps the order of the motion and the click; --sync would wait for ever when the
        // pointer already stands there.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(c.x()), QString::number(c.y()),
                         QStringLiteral("click"), QString::fromLatin1(button)}));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
                 "runs on the X server of tools/test");
        QString why;
        QVERIFY2(fixture.start(&why), qPrintable(why));
        w = fixture.window;
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    }

    void cleanupTestCase() { fixture.stop(); }

    void init()
    {
        w->trayIcon->hide();
        w->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_VERIFY(!w->isMinimized());
    }

    void roundTrip_data()
    {
        QTest::addColumn<bool>("maximised");
        // clang-format off
        QTest::newRow("maximised comes back maximised") << true;
        QTest::newRow("normal comes back normal") << false;
        // clang-format on
    }

    void roundTrip()
    {
        QFETCH(bool, maximised);
        w->mainSettings.min_tray = true;
        if (maximised)
            w->showMaximized();
        QTRY_COMPARE(w->isMaximized(), maximised);
        QVERIFY(QTest::qWaitForWindowExposed(w));

        minimise();
        waitInTray();
        QCOMPARE(w->wasMaximized, maximised);

        clickIcon();
        QTRY_VERIFY(w->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_VERIFY(!w->trayIcon->isVisible());
        QVERIFY(!w->isMinimized());
        // The window manager reports the mapped window's state in more than one step; under
        // load a normal state can stand for a moment before the maximised one arrives.
        QTRY_COMPARE(w->isMaximized(), maximised);
    }

    // Only a single click restores: a double click, a middle click and the context request
    // leave the window in the tray.
    void otherActivationsLeaveItHidden()
    {
        w->mainSettings.min_tray = true;
        minimise();
        waitInTray();

        clickIcon("2");
        QTest::qWait(300);
        QVERIFY(!w->isVisible());
        for (QSystemTrayIcon::ActivationReason reason :
             {QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Context,
              QSystemTrayIcon::Unknown}) {
            emit w->trayIcon->activated(reason);
            QTest::qWait(50);
            QVERIFY2(!w->isVisible(), qPrintable(QStringLiteral("reason %1").arg(int(reason))));
            QVERIFY(w->trayIcon->isVisible());
        }
        emit w->trayIcon->activated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(w->isVisible());
        QVERIFY(!w->trayIcon->isVisible());
    }

    // With min_tray off the window goes to the task bar and the state it had is not recorded.
    void minTrayOffOnlyMinimises()
    {
        w->mainSettings.min_tray = false;
        w->wasMaximized = true;
        minimise();
        QTRY_VERIFY(w->isMinimized());
        QTest::qWait(300);
        QVERIFY(w->isVisible());
        QVERIFY(!w->trayIcon->isVisible());
        QVERIFY(w->wasMaximized);
    }

    // When the icon is already shown (a test page hid the window), minimising does not hide.
    void iconAlreadyShownOnlyMinimises()
    {
        w->mainSettings.min_tray = true;
        w->trayIcon->show();
        minimise();
        QTRY_VERIFY(w->isMinimized());
        QTest::qWait(300);
        QVERIFY(w->isVisible());
        QVERIFY(w->trayIcon->isVisible());
    }
};

QTEST_MAIN(tst_tray)
#include "tst_tray.moc"
