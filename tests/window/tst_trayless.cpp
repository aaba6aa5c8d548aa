// A desktop without a system tray (offscreen): minimising never hides the window, whatever
// min_tray says, since nothing could bring it back.
#include <QSystemTrayIcon>
#include <QtTest>

#include "trayfixture.h"

// Runs where no tray host exists, on the single window the fixture starts. Each case sets min_tray
// and wasMaximized itself before acting, because they share that one window.
class tst_trayless : public QObject
{
    Q_OBJECT

    TrayFixture fixture;
    Mainu *w = nullptr;

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(fixture.start(&why), qPrintable(why));
        w = fixture.window;
        // Later cases rest on this. If a tray were available, hiding the window on minimise would
        // be correct behaviour.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    }

    void cleanupTestCase() { fixture.stop(); }

    void minimisingStaysMinimised_data()
    {
        QTest::addColumn<bool>("minTray");
        QTest::addColumn<bool>("maximised");
        // clang-format off
        QTest::newRow("min_tray on, maximised") << true << true;
        QTest::newRow("min_tray on, normal") << true << false;
        QTest::newRow("min_tray off, maximised") << false << true;
        // clang-format on
    }

    void minimisingStaysMinimised()
    {
        QFETCH(bool, minTray);
        QFETCH(bool, maximised);
        w->mainSettings.min_tray = minTray;
        if (maximised)
            w->showMaximized();
        else
            w->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // wasMaximized is set to the opposite of the shown state. If minimising recorded the
        // state, the final compare would see the change.
        w->wasMaximized = !maximised;
        w->showMinimized();
        // The fixed wait gives any hide that reacts to the state change time to happen before the
        // window is checked.
        QTest::qWait(200);
        QVERIFY(w->isMinimized());
        QVERIFY(w->isVisible());
        QVERIFY(!w->trayIcon->isVisible());
        QCOMPARE(w->wasMaximized, !maximised);
    }

    // Restoring follows the state recorded before the window went to the tray.
    void restoreFollowsRecordedState_data()
    {
        QTest::addColumn<bool>("wasMaximized");
        // clang-format off
        QTest::newRow("maximised") << true;
        QTest::newRow("normal") << false;
        // clang-format on
    }

    // Calls tout directly after putting the window by hand into the state the tray leaves: hidden,
    // with the icon shown. min_tray is off, which shows the restore does not depend on it.
    void restoreFollowsRecordedState()
    {
        QFETCH(bool, wasMaximized);
        w->mainSettings.min_tray = false;
        w->hide();
        w->trayIcon->show();
        w->wasMaximized = wasMaximized;
        w->tout();
        QVERIFY(w->isVisible());
        QCOMPARE(w->isMaximized(), wasMaximized);
        QVERIFY(!w->isMinimized());
        QVERIFY(!w->trayIcon->isVisible());
    }

    void languageChangeSetsFormTexts()
    {
        const QString title = w->windowTitle();
        // The title the window sets in its own language. Overwriting it and sending LanguageChange
        // shows that retranslation sets it again.
        QCOMPARE(title, QStringLiteral("Perimonitor - статистика даных волновых форм в БД ZRD"));
        w->setWindowTitle(QStringLiteral("x"));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(w, &change);
        QCOMPARE(w->windowTitle(), title);
    }
};

QTEST_MAIN(tst_trayless)
#include "tst_trayless.moc"
