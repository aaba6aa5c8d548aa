#include <QtTest>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <limits>
#include <memory>

#include "archive.h"
#include "dbthread.h"
#include "formatsettings.h"
#include "mainu.h"
#include "messagerecorder.h"
#include "odbcenv.h"
#include "programdir.h"
#include "qbuttonframe.h"
#include "refreshfixture.h"
#include "refreshtext.h"
#include "startup.h"
#include "ui_mainu.h"

#if defined(__SANITIZE_ADDRESS__)
// closeWhileRefreshHangs has the window terminate a refresh that waits on a lock, as the window
// does after 10 s: what that worker thread had allocated, and Qt's data of the thread, can never
// be freed. The leak check of a sanitized build leaves those allocations out for this program.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:dbthread::run\nleak:dbthread::dbthread\n";
}
#endif

// The main window's side of a refresh: controls, the auto-update timer, the status line and
// the clock, with the real worker on an SQLite data source over ODBC.
class TestRefreshControl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void controlsDuringAndAfter_data();
    void controlsDuringAndAfter();
    void secondRequestIgnored();
    void statusLine_data();
    void statusLine();
    void longIntervalFiresAtNextUpdate_data();
    void longIntervalFiresAtNextUpdate();
    void unitChangeRearms();
    void scaleMirror();
    void closeWhileRefreshHangs();

private:
    Mainu *open(const QString &dsn, const QString &global);
    bool prepare(const QString &dsn, const QString &user, const QString &password, const QString &global);
    bool waitIdle(Mainu *w);

    std::unique_ptr<OdbcTestEnv> env;
    QString goodDsn;
    std::unique_ptr<ProgramDir> dir;
    MessageRecorder shown; // the window's warnings, caught instead of shown
    std::unique_ptr<Mainu> window;
};

void TestRefreshControl::initTestCase()
{
    Q_INIT_RESOURCE(perimonitor);
    env.reset(new OdbcTestEnv);
    QVERIFY2(env->isValid(), qPrintable(env->errorString()));
    startUp();

    ArchiveSpec layout;
    layout.stations = 2;
    layout.end = QDateTime::currentDateTimeUtc().addSecs(-60);
    layout.hours = 3;
    QString error;
    const QString file = env->filePath("control.db");
    QVERIFY2(ArchiveGenerator(layout).writeSqliteFile(file, &error), qPrintable(error));
    QVERIFY(env->addSqliteDsn("control", file));
    goodDsn = "control";
}

void TestRefreshControl::cleanup()
{
    if (window)
        QVERIFY(waitIdle(window.get()));
    window.reset();
    dir.reset();
}

Mainu *TestRefreshControl::open(const QString &dsn, const QString &global)
{
    if (!prepare(dsn, QString(), QString(), global))
        return nullptr;
    window.reset(new Mainu);
    return window.get();
}

// A program directory of its own whose ini file names the test's data source, with the log on.
bool TestRefreshControl::prepare(const QString &dsn, const QString &user, const QString &password,
                                 const QString &global)
{
    dir.reset(new ProgramDir);
    return dir->writeIni(("writelog=true\n" + global + "\n").toLatin1(),
                         ("user=" + user + "\npassword=" + password + "\n").toLatin1(), dsn.toLatin1());
}

bool TestRefreshControl::waitIdle(Mainu *w)
{
    QElapsedTimer t;
    t.start();
    // Idle: the worker ended and its end reached the window.
    while (t.elapsed() < 30000) {
        if (!w->thread->isRunning() && !w->thread->busy && w->ui->updnow->isEnabled())
            return true;
        QTest::qWait(10);
    }
    return false;
}

static QList<QWidget *> lockedControls(Ui_Mainu *ui)
{
    return {ui->per,     ui->perunit,  ui->viewtype, ui->pushButton_5, ui->updnow,
            ui->c_green, ui->c_yellow, ui->c_red,    ui->c_azure,      ui->c_gray};
}

void TestRefreshControl::controlsDuringAndAfter_data()
{
    QTest::addColumn<int>("periodUnit");
    QTest::addColumn<int>("updateUnit");
    // clang-format off
    QTest::newRow("2 hours, every 15 minutes") << 2 << 1;
    QTest::newRow("whole table, every 15 minutes") << 0 << 1;
    QTest::newRow("3 days, never") << 3 << 0;
    // clang-format on
}

void TestRefreshControl::controlsDuringAndAfter()
{
    QFETCH(int, periodUnit);
    QFETCH(int, updateUnit);
    const QDateTime opened = QDateTime::currentDateTimeUtc();
    Mainu *w = open(
        goodDsn,
        QString("autoupd=15\nautoupdunit=%1\nperiod=2\nperiodunit=%2").arg(updateUnit).arg(periodUnit));
    QVERIFY(w);
    Ui_Mainu *ui = w->ui;

    // The first refresh starts at the end of construction.
    QVERIFY(w->thread->busy || w->thread->isRunning());
    for (QWidget *c : lockedControls(ui))
        QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
    QCOMPARE(ui->updunit->isEnabled(), true);
    QCOMPARE(ui->autoupd->isEnabled(), updateUnit != 0);
    QCOMPARE(w->thread->periodUnit, periodUnit);
    QCOMPARE(w->thread->periodCount, 2);
    QCOMPARE(w->thread->odbc, goodDsn);
    QVERIFY(!w->autoUpdateTimer->isActive()); // first armed when the refresh ends

    QVERIFY(waitIdle(w));
    QVERIFY2(!w->dbError, qPrintable(w->errorText));
    QCOMPARE(w->stations.size(), 2);
    for (QWidget *c : lockedControls(ui))
        if (c != ui->per)
            QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
    QCOMPARE(ui->per->isEnabled(), periodUnit != 0);
    // The moment the refresh ended, in UTC whatever the local zone.
    const QDateTime ended = QDateTime::currentDateTimeUtc();
    QStringList moments;
    for (QDateTime t = opened.addSecs(-1); t <= ended.addSecs(1); t = t.addSecs(1))
        moments << dateTimeText(localeFormat, t) + " (UTC)";
    QVERIFY2(moments.contains(ui->label_5->text()),
             qPrintable(ui->label_5->text() + " / " + moments.join(", ")));
    QCOMPARE(w->autoUpdateTimer->isActive(), updateUnit != 0);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (updateUnit != 0) {
        QCOMPARE(w->autoUpdateTimer->interval(), 15 * 60 * 1000);
        QVERIFY(qAbs(now.secsTo(w->nextUpdate) - 900) <= 2);
    }
}

// A click while the worker runs is dropped; so is the timer's.
void TestRefreshControl::secondRequestIgnored()
{
    Mainu *w = open(goodDsn, "autoupd=15\nautoupdunit=1\nperiod=2\nperiodunit=2");
    QVERIFY(w);
    QVERIFY(waitIdle(w));
    QSignalSpy started(w->thread, &QThread::started);
    QSignalSpy finished(w->thread, &QThread::finished);
    w->on_updnow_clicked();
    w->on_updnow_clicked();
    w->mtimeout();
    QVERIFY(!w->autoUpdateTimer->isActive());
    QVERIFY(waitIdle(w));
    QTest::qWait(200);
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 1);
    QVERIFY(w->autoUpdateTimer->isActive());
}

void TestRefreshControl::statusLine_data()
{
    QTest::addColumn<bool>("goodSource");
    QTest::addColumn<int>("updateUnit");
    QTest::addColumn<QString>("status");
    const QString note = " <font color=red><b>(ошибка БД)</b></font>";
    // clang-format off
    QTest::newRow("off") << true << 0 << QString("&lt; отключено &gt;");
    QTest::newRow("off, failed") << false << 0 << "&lt; отключено &gt;" + note;
    QTest::newRow("every 2 hours") << true << 2 << QString("01:59:5");
    QTest::newRow("every 2 hours, failed") << false << 2 << "01:59:5|" + note;
    // clang-format on
}

// The one-second timer writes the status line and the clock.
void TestRefreshControl::statusLine()
{
    QFETCH(bool, goodSource);
    QFETCH(int, updateUnit);
    QFETCH(QString, status);
    Mainu *w = open(goodSource ? goodDsn : QString("no_such_source"),
                    QString("autoupd=2\nautoupdunit=%1\nperiod=2\nperiodunit=2").arg(updateUnit));
    QVERIFY(w);
    QVERIFY(waitIdle(w));
    QCOMPARE(bool(w->dbError), !goodSource);
    QCOMPARE(w->autoUpdateTimer->isActive(), updateUnit != 0);
    w->ui->label_11->clear();
    QTRY_VERIFY_WITH_TIMEOUT(!w->ui->label_11->text().isEmpty(), 3000);
    const QString text = w->ui->label_11->text();
    const QStringList parts = status.split('|');
    QVERIFY2(text.startsWith(parts[0]), qPrintable(text));
    if (parts.size() > 1)
        QVERIFY2(text.endsWith(parts[1]), qPrintable(text));
    else if (!goodSource)
        QCOMPARE(text, status);
    if (goodSource)
        QVERIFY(!text.contains("ошибка"));

    // The clock: local time and its offset from UTC.
    const QString clock = w->ui->updnow->text();
    QVERIFY2(clock.startsWith("Обновить сейчас\n"), qPrintable(clock));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY2(clock.endsWith(" (UTC" + clockOffsetText(localeFormat, now.toLocalTime().offsetFromUtc()) + ")"),
             qPrintable(clock));
    const QByteArray tz = qgetenv("TZ");
    if (tz == "Europe/Moscow")
        QVERIFY(clock.endsWith("(UTC+3ч)"));
    if (tz == "UTC")
        QVERIFY(clock.endsWith("(UTC+0ч)"));
}

// Intervals beyond one timer period (24.8 days) still fire once nextUpdate is reached.
void TestRefreshControl::longIntervalFiresAtNextUpdate_data()
{
    QTest::addColumn<int>("days");
    // clang-format off
    QTest::newRow("30 days") << 30;
    QTest::newRow("9999 days") << 9999;
    // clang-format on
}

void TestRefreshControl::longIntervalFiresAtNextUpdate()
{
    QFETCH(int, days);
    Mainu *w = open(goodDsn, QString("autoupd=%1\nautoupdunit=3\nperiod=2\nperiodunit=2").arg(days));
    QVERIFY(w);
    QVERIFY(waitIdle(w));
    QVERIFY(w->autoUpdateTimer->isActive());
    QCOMPARE(w->autoUpdateTimer->interval(), std::numeric_limits<int>::max());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY(qAbs(now.secsTo(w->nextUpdate) - qint64(days) * 86400) <= 2);

    // One timer period has passed, nextUpdate has not: the timer waits on, no refresh.
    QSignalSpy started(w->thread, &QThread::started);
    QDateTime startedAt;
    connect(
        w->thread, &QThread::started, w->thread,
        [&startedAt] { startedAt = QDateTime::currentDateTimeUtc(); }, Qt::DirectConnection);
    const QDateTime target = QDateTime::currentDateTimeUtc().addMSecs(800);
    w->nextUpdate = target;
    w->mtimeout();
    QVERIFY(w->autoUpdateTimer->isActive());
    QVERIFY(w->autoUpdateTimer->interval() <= 800);
    QVERIFY(!w->thread->isRunning());
    QCOMPARE(started.count(), 0);
    // Once nextUpdate is reached the refresh starts.
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 3000);
    QVERIFY(waitIdle(w));
    QVERIFY2(startedAt >= target, qPrintable(QString::number(target.msecsTo(startedAt))));
    QCOMPARE(w->autoUpdateTimer->interval(), std::numeric_limits<int>::max());
}

// Changing the count or unit re-arms the timer at once; "< никогда >" stops it.
void TestRefreshControl::unitChangeRearms()
{
    Mainu *w = open(goodDsn, "autoupd=15\nautoupdunit=1\nperiod=2\nperiodunit=2");
    QVERIFY(w);
    QVERIFY(waitIdle(w));
    w->ui->updunit->setCurrentIndex(2);
    QCOMPARE(w->autoUpdateTimer->interval(), 15 * 3600 * 1000);
    QVERIFY(qAbs(QDateTime::currentDateTimeUtc().secsTo(w->nextUpdate) - 15 * 3600) <= 2);
    w->ui->autoupd->setValue(3);
    QCOMPARE(w->autoUpdateTimer->interval(), 3 * 3600 * 1000);
    w->ui->updunit->setCurrentIndex(0);
    QVERIFY(!w->autoUpdateTimer->isActive());
    QVERIFY(!w->ui->autoupd->isEnabled());
    w->ui->updunit->setCurrentIndex(1);
    QVERIFY(w->ui->autoupd->isEnabled());
    QVERIFY(w->autoUpdateTimer->isActive());
    QCOMPARE(w->autoUpdateTimer->interval(), 3 * 60 * 1000);

    w->ui->perunit->setCurrentIndex(0);
    QVERIFY(!w->ui->per->isEnabled());
    w->ui->perunit->setCurrentIndex(4);
    QVERIFY(w->ui->per->isEnabled());
    QCOMPARE(w->periodUnitIndex(), 4);
    w->ui->per->setValue(7);
    QCOMPARE(w->periodValue(), 7);
}

void TestRefreshControl::scaleMirror()
{
    Mainu *w = open(goodDsn, "autoupdunit=0\nperiod=2\nperiodunit=2");
    QVERIFY(w);
    QVERIFY(waitIdle(w));
    const int target = w->ui->scale1->minimum() + 1 == w->ui->scale1->value() ? w->ui->scale1->minimum() + 2
                                                                              : w->ui->scale1->minimum() + 1;
    w->ui->l3->setValue(target);
    QCOMPARE(w->ui->scale1->value(), target);
}

// The window is closed while its refresh waits on a table another session holds locked:
// the window gives the worker 10 s, stops it, logs and shows the warning and saves its settings.
void TestRefreshControl::closeWhileRefreshHangs()
{
    if (!OdbcTestEnv::hasPostgres())
        QSKIP("PM_PG_PORT is not set");
    QString error;
    const QString db = env->createPostgresDatabase("close", &error);
    QVERIFY2(!db.isEmpty(), qPrintable(error));
    QVERIFY(env->addPostgresDsn("closepg", db));
    const QString user = OdbcTestEnv::pgUser(), password = OdbcTestEnv::pgPassword();
    {
        ArchiveSpec layout;
        layout.stations = 2;
        layout.end = QDateTime::currentDateTimeUtc().addSecs(-60);
        layout.hours = 3;
        QSqlDatabase c = OdbcTestEnv::openOdbc("fill", "closepg", user, password, &error);
        QVERIFY2(c.isOpen(), qPrintable(error));
        QVERIFY2(ArchiveGenerator(layout).write(c, ArchiveDialect::Postgres, &error), qPrintable(error));
    }
    OdbcTestEnv::closeConnection("fill");

    TableLock lock;
    QVERIFY2(lock.take("closepg", user, password, "filelist", &error), qPrintable(error));

    QVERIFY(prepare("closepg", user, password, "autoupd=15\nautoupdunit=1\nperiod=2\nperiodunit=2"));
    shown.clear();
    auto w = std::make_unique<Mainu>();
    // Should a check fail, the case still closes the window, once the lock no longer holds
    // its refresh.
    const auto close = qScopeGuard([&] {
        lock.release();
        w.reset();
    });
    QVERIFY2(lock.waitForWaiter(), "the refresh never waited for the lock");

    QElapsedTimer t;
    t.start();
    w.reset();
    const qint64 ms = t.elapsed();
    QVERIFY2(ms >= 9500 && ms < 25000, qPrintable(QString::number(ms)));

    const QString warning = "Поток обращения к БД не завершился в течении 10 секунд и был прерван.";
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, warning);
    QCOMPARE(shown[0].type, 2);
    const QString log = dir->readText("Perimonitor.log");
    QVERIFY2(log.contains("[w] " + warning), qPrintable(log));
    QVERIFY(log.contains("Perimonitor closed"));
    const QString ini = dir->readText("Perimonitor.ini");
    QVERIFY2(ini.contains("logsize="), qPrintable(ini));
    QVERIFY2(ini.contains("[window]"), qPrintable(ini));
}

QTEST_MAIN(TestRefreshControl)
#include "tst_refreshcontrol.moc"
