#include <QtTest>
#include <QProcess>
#include <QSqlQuery>
#include <QTextCodec>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "archive.h"
#include "mainfixture.h"
#include "mainu.h"
#include "ui_mainu.h"
#include "messages.h"
#include "odbcenv.h"
#include "passwordstore.h"

// The close: nothing starts once it has begun; and quitting while a refresh hangs in the
// database, the window waits 10 s, stops the worker, warns, and still saves its settings and
// writes its last log line.

namespace {

// A warning box in place of the real one: like a modal box it runs an event loop until its OK,
// while it looks at what the close has already put on disk. Meanwhile the window is asked for
// a refresh as its timers and queued calls would ask.
struct WarningBox
{
    static WarningBox *current;
    Mainu *window = nullptr;
    ProgramDir *program = nullptr;
    struct Shown
    {
        QString text;
        int type;
        QByteArray ini;
        QString log;
        bool threadRunning;
        quint64 generationBefore, generationAfter;
        bool autoUpdateArmed;
    };
    QVector<Shown> shown;

    static int show(QWidget *, QString text, int type, int)
    {
        WarningBox &box = *current;
        Mainu *w = box.window;
        Shown seen{text,
                   type,
                   readFileBytes(box.program->ini()),
                   box.program->readText("Perimonitor.log"),
                   false,
                   w->treeGeneration,
                   0,
                   false};
        // What the auto-update timer would find once its time has come, and a click of the refresh
        // button; the tray's two single shots.
        w->nextUpdate = QDateTime::currentDateTimeUtc().addSecs(-1);
        for (const char *slot : {"mtimeout", "on_updnow_clicked", "dbthfin", "hidetimeout", "tout"})
            QMetaObject::invokeMethod(w, slot, Qt::QueuedConnection);
        QEventLoop loop;
        QTimer::singleShot(1500, &loop, &QEventLoop::quit);
        loop.exec();
        seen.threadRunning = w->thread && w->thread->isRunning();
        seen.generationAfter = w->treeGeneration;
        seen.autoUpdateArmed = w->autoUpdateTimer && w->autoUpdateTimer->isActive();
        box.shown << seen;
        return 1024;
    }
};
WarningBox *WarningBox::current = nullptr;

} // namespace

class TestMainShutdown : public QObject
{
    Q_OBJECT
    std::unique_ptr<OdbcTestEnv> env;

public:
    // The databases stay on the throwaway server: dropping them needs the stopped connection gone.
    void leaveDatabases() { (void)env.release(); }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(perimonitor);
        startUp();
        env.reset(new OdbcTestEnv);
        QVERIFY2(env->isValid(), qPrintable(env->errorString()));
    }

    void nothingStartsOnceTheCloseHasBegun_data();
    void nothingStartsOnceTheCloseHasBegun();

    void hangingRefreshIsStopped()
    {
        if (!OdbcTestEnv::hasPostgres())
            QSKIP("PM_PG_PORT is not set");
        QString error;
        const QString db = env->createPostgresDatabase("shutdown", &error);
        QVERIFY2(!db.isEmpty(), qPrintable(error));
        {
            QSqlDatabase c = OdbcTestEnv::openOdbc("setup", OdbcTestEnv::postgresConnectionString(db),
                                                   OdbcTestEnv::pgUser(), OdbcTestEnv::pgPassword(), &error);
            QVERIFY2(c.isOpen(), qPrintable(error));
            QVERIFY2(createArchiveSchema(c, ArchiveDialect::Postgres, &error), qPrintable(error));
        }
        OdbcTestEnv::closeConnection("setup");
        QVERIFY(env->addPostgresDsn("pmhang", db));

        // Another session holds the statistics table, so the worker's statement waits.
        QProcess locker;
        QProcessEnvironment penv = QProcessEnvironment::systemEnvironment();
        penv.insert("PGPASSWORD", OdbcTestEnv::pgPassword());
        locker.setProcessEnvironment(penv);
        locker.start("psql", {"-h", OdbcTestEnv::pgHost(), "-p", OdbcTestEnv::pgPort(), "-U",
                              OdbcTestEnv::pgUser(), "-d", db, "-c",
                              "begin; lock table statis in access exclusive mode; select pg_sleep(300);"});
        QVERIFY(locker.waitForStarted());

        ProgramDir pd;
        const QString key = databasePasswordKey("pmhang", OdbcTestEnv::pgUser());
        QCOMPARE(storePassword(key, OdbcTestEnv::pgPassword()), PasswordStoreStatus::Ok);
        QVERIFY(writeFileBytes(pd.ini(), "[database]\nodbc=pmhang\nuser=" + OdbcTestEnv::pgUser().toUtf8()
                                             + "\n[global]\nautoupd=33\n"));
        WarningBox box;
        box.program = &pd;
        WarningBox::current = &box;
        const MessageFunc previousHook = messageHook;
        messageHook = WarningBox::show;
        {
            QSqlDatabase probe = OdbcTestEnv::openOdbc("probe", OdbcTestEnv::postgresConnectionString(db),
                                                       OdbcTestEnv::pgUser(), OdbcTestEnv::pgPassword(),
                                                       &error);
            QVERIFY2(probe.isOpen(), qPrintable(error));
            auto count = [&](const QString &sql) {
                QSqlQuery q(probe);
                return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
            };
            QTRY_COMPARE_WITH_TIMEOUT(
                count("select count(*) from pg_locks l join pg_class c on c.oid = l.relation "
                      "where c.relname = 'statis' and l.mode = 'AccessExclusiveLock' and l.granted"),
                1, 15000);

            std::unique_ptr<Mainu> w(new Mainu);
            box.window = w.get();
            QTRY_COMPARE_WITH_TIMEOUT(
                count("select count(*) from pg_stat_activity where wait_event_type = 'Lock' and datname = '"
                      + db + "'"),
                1, 20000);
            probe = QSqlDatabase();
            OdbcTestEnv::closeConnection("probe");

            QElapsedTimer clock;
            clock.start();
            w.reset();
            const qint64 took = clock.elapsed();
            QVERIFY2(took >= 9900 && took < 40000, qPrintable(QString::number(took)));
        }
        locker.kill();
        locker.waitForFinished();

        messageHook = previousHook;
        const QString warning = "Поток обращения к БД не завершился в течении 10 секунд и был прерван.";
        QCOMPARE(box.shown.size(), 1);
        const WarningBox::Shown &seen = box.shown.first();
        QCOMPARE(seen.type, 2);
        QCOMPARE(seen.text, warning);
        // While the warning waited for its OK, nothing started a refresh or armed the auto-update.
        QVERIFY(!seen.threadRunning);
        QCOMPARE(seen.generationAfter, seen.generationBefore);
        QVERIFY(!seen.autoUpdateArmed);
        // Before it: the settings saved and the log written to its closing line.
        QVERIFY(seen.ini.contains("autoupd=33"));
        QVERIFY(seen.ini.contains("winstate="));
        QVERIFY(seen.log.contains("[w] " + warning + "#\n"));
        QVERIFY2(seen.log.endsWith("[i] Perimonitor closed#\n"), qPrintable(seen.log.right(200)));
        const QString log = pd.readText("Perimonitor.log");
        QVERIFY(log.contains("[w] " + warning + "#\n"));
        QVERIFY(log.indexOf("[w] " + warning) < log.indexOf("Perimonitor closed#"));
        // The settings were saved all the same.
        QVERIFY(readFileBytes(pd.ini()).contains("autoupd=33"));
        QVERIFY(readFileBytes(pd.ini()).contains("winstate="));
        storePassword(key, QString());
    }
};

void TestMainShutdown::nothingStartsOnceTheCloseHasBegun_data()
{
    QTest::addColumn<bool>("inTray");
    QTest::newRow("window shown") << false;
    QTest::newRow("window in the tray") << true;
}

// Calls queued before the close (a click, the auto-update timer, the end of a refresh, the tray's
// two single shots) reach the window while the close handles what was posted to it, with every
// object still in place: none of them may start a refresh, arm the auto-update or move the window
// to or from the tray.
void TestMainShutdown::nothingStartsOnceTheCloseHasBegun()
{
    QFETCH(bool, inTray);
    ProgramDir pd;
    // No such data source: a refresh ends at once with its connection error.
    QVERIFY(writeFileBytes(pd.ini(), "[database]\nodbc=pm-no-such-source\n[global]\nautoupd=1\n"));
    std::unique_ptr<Mainu> w(new Mainu);
    QTRY_VERIFY_WITH_TIMEOUT(!w->thread->isRunning() && !w->thread->busy && w->ui->updnow->isEnabled(),
                             20000);
    QCoreApplication::processEvents();
    w->show();
    if (inTray) {
        w->hide();
        w->trayIcon->show();
    }
    w->autoUpdateTimer->stop();
    w->nextUpdate = QDateTime::currentDateTimeUtc().addSecs(-1);

    struct Seen
    {
        bool probed = false;
        bool refreshRunning = false;
        quint64 generation = 0;
        bool autoUpdateArmed = false;
        bool windowHidden = false;
        bool iconVisible = false;
    } seen;
    const quint64 generation = w->treeGeneration;
    for (const char *slot : {"on_updnow_clicked", "mtimeout", "dbthfin", "hidetimeout", "tout"})
        QVERIFY(QMetaObject::invokeMethod(w.get(), slot, Qt::QueuedConnection));
    Mainu *window = w.get();
    QMetaObject::invokeMethod(
        window,
        [window, &seen] {
            seen.probed = true;
            seen.refreshRunning = window->thread->isRunning() || window->thread->busy;
            seen.generation = window->treeGeneration;
            seen.autoUpdateArmed = window->autoUpdateTimer->isActive();
            seen.windowHidden = window->isHidden();
            seen.iconVisible = window->trayIcon->isVisible();
            // A refresh started here would still be running when its thread object goes: let it
            // end, so that the assertions below tell the fault.
            window->thread->wait(20000);
        },
        Qt::QueuedConnection);
    w.reset();

    QVERIFY2(seen.probed, "the close handles the calls posted before it");
    QVERIFY(!seen.refreshRunning);
    QCOMPARE(seen.generation, generation);
    QVERIFY(!seen.autoUpdateArmed);
    QCOMPARE(seen.windowHidden, inTray);
    QCOMPARE(seen.iconVisible, inTray);
    QVERIFY(pd.readText("Perimonitor.log").endsWith("[i] Perimonitor closed#\n"));
}

// The stopped worker leaves its connection behind, half torn down; the clean-up at exit would
// wait on it for ever, so the process ends without it once the tests have reported.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int result = 0;
    {
        TestMainShutdown test;
        result = QTest::qExec(&test, argc, argv);
        test.leaveDatabases();
    }
    fflush(stdout);
    fflush(stderr);
    std::_Exit(result);
}
#include "tst_mainshutdown.moc"
