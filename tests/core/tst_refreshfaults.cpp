#include <QtTest>

#include <QProcess>
#include <QScopeGuard>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "archive.h"
#include "dbthread.h"
#include "dbopen.h"
#include "odbcenv.h"
#include "refreshfixture.h"
#include "refreshtext.h"

// Faults of the database server a refresh must survive. The tests stop and start the shared
// PostgreSQL server of tools/test, so they run alone (RUN_SERIAL).
class TestRefreshFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void deadServerLoginTimeout();
    void serverStoppedBetweenRefreshes();
    void serverStoppedDuringRefresh();

private:
    bool pgServer(const QString &command);
    QString generatedArchive(int stations, QString *error);

    std::unique_ptr<OdbcTestEnv> env;
};

namespace {
const QString errorNote = QStringLiteral(" <font color=red><b>(ошибка БД)</b></font>");
}

void TestRefreshFaults::initTestCase()
{
    env.reset(new OdbcTestEnv);
    QVERIFY2(env->isValid(), qPrintable(env->errorString()));
}

bool TestRefreshFaults::pgServer(const QString &command)
{
    const QString tool = qEnvironmentVariable("PM_PG_SERVER"), dir = qEnvironmentVariable("PM_PG_DIR");
    if (tool.isEmpty() || dir.isEmpty())
        return false;
    return QProcess::execute(tool, {command, dir}) == 0;
}

// Whatever a test did, the server runs again for the next one.
void TestRefreshFaults::cleanup()
{
    if (OdbcTestEnv::hasPostgres() && !pgServer("status"))
        QVERIFY(pgServer("start"));
}

QString TestRefreshFaults::generatedArchive(int stations, QString *error)
{
    RefreshBackend b(*env, "pg");
    const QString dsn = b.createDatabase("fault", error);
    if (dsn.isEmpty())
        return QString();
    ArchiveSpec layout;
    layout.stations = stations;
    layout.end = QDateTime::currentDateTimeUtc().addSecs(-60);
    layout.hours = 3;
    bool ok = false;
    {
        QSqlDatabase db = b.open(dsn, "gen", error);
        ok = db.isOpen() && ArchiveGenerator(layout).write(db, ArchiveDialect::Postgres, error);
    }
    OdbcTestEnv::closeConnection("gen");
    return ok ? dsn : QString();
}

// A server that takes the connection but never answers: the login gives up after its timeout.
void TestRefreshFaults::deadServerLoginTimeout()
{
    // The kernel completes the handshake into the backlog; nobody ever reads or answers.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(silent >= 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    QVERIFY(::bind(silent, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0);
    QVERIFY(::listen(silent, 4) == 0);
    QVERIFY(::getsockname(silent, reinterpret_cast<sockaddr *>(&addr), &len) == 0);
    const int port = ntohs(addr.sin_port);
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{silent};
    QVERIFY(env->addDsn("silent", OdbcTestEnv::postgresDriverName(),
                        {{"Servername", "127.0.0.1"},
                         {"Port", QString::number(port)},
                         {"Database", "archive"},
                         {"SSLmode", "disable"}}));
    QElapsedTimer t;
    t.start();
    RefreshResult r;
    runRefresh(r, "silent", "postgres", "secret", 2, 2, (loginTimeoutSeconds + 20) * 1000);
    const qint64 ms = t.elapsed();
    QVERIFY2(r.ended, "the refresh did not end");
    QVERIFY2(ms < (loginTimeoutSeconds + 10) * 1000, qPrintable(QString::number(ms)));
    QVERIFY(r.dbError);
    QVERIFY2(
        r.errorText.startsWith("opendb: Couldn't connect to database \"silent\" (connection \"zrdbase\")"),
        qPrintable(r.errorText));
    QVERIFY(!r.errorText.contains("secret"));
    QCOMPARE(r.log.size(), 1);
    QVERIFY(!QSqlDatabase::contains("zrdbase"));
}

void TestRefreshFaults::serverStoppedBetweenRefreshes()
{
    if (!OdbcTestEnv::hasPostgres())
        QSKIP("PM_PG_PORT is not set");
    QString error;
    const QString dsn = generatedArchive(3, &error);
    QVERIFY2(!dsn.isEmpty(), qPrintable(error));
    const QString user = OdbcTestEnv::pgUser(), password = OdbcTestEnv::pgPassword();
    const QDateTime now = QDateTime::currentDateTimeUtc();

    RefreshResult r;
    runRefresh(r, dsn, user, password, 2, 2);
    QVERIFY2(r.ended && !r.dbError, qPrintable(r.errorText));
    QCOMPARE(r.stations.size(), 3);
    QCOMPARE(refreshStatusText(false, true, now, now.addSecs(900), r.dbError), QString("15:00"));

    QVERIFY(pgServer("stop"));
    runRefresh(r, dsn, user, password, 2, 2);
    QVERIFY(r.ended);
    QVERIFY(r.dbError);
    QVERIFY2(r.errorText.startsWith("opendb: Couldn't connect to database \"" + dsn + "\""),
             qPrintable(r.errorText));
    QVERIFY(r.errorQuery.isEmpty());
    QVERIFY(r.stations.isEmpty());
    QVERIFY(!QSqlDatabase::contains("zrdbase"));
    QCOMPARE(refreshStatusText(false, true, now, now.addSecs(900), r.dbError), "15:00" + errorNote);
    QCOMPARE(refreshStatusText(false, false, now, now, r.dbError), "&lt; отключено &gt;" + errorNote);

    QVERIFY(pgServer("start"));
    runRefresh(r, dsn, user, password, 2, 2);
    QVERIFY(r.ended);
    QVERIFY2(!r.dbError, qPrintable(r.errorText));
    QCOMPARE(r.stations.size(), 3);
    QCOMPARE(refreshStatusText(false, true, now, now.addSecs(900), r.dbError), QString("15:00"));
}

// The file-list statements wait on a table another session holds locked; the server stops
// under them. The refresh takes the failure path and keeps the rows read so far.
void TestRefreshFaults::serverStoppedDuringRefresh()
{
    if (!OdbcTestEnv::hasPostgres())
        QSKIP("PM_PG_PORT is not set");
    QString error;
    const QString dsn = generatedArchive(200, &error);
    QVERIFY2(!dsn.isEmpty(), qPrintable(error));
    const QString user = OdbcTestEnv::pgUser(), password = OdbcTestEnv::pgPassword();

    TableLock lock;
    QVERIFY2(lock.take(dsn, user, password, "filelist", &error), qPrintable(error));

    RefreshResult r;
    dbthread worker;
    RefreshOutput out;
    QObject receiver;
    setUpWorker(worker, out, r, receiver, dsn, user, password, 2, 2);
    worker.busy = true;
    worker.start();
    // Should a check fail, the case still ends its worker, once the lock no longer holds it.
    const auto stop = qScopeGuard([&] {
        lock.release();
        endWorker(worker, 30000);
    });

    // Wait until the worker's statement waits for the lock.
    QVERIFY2(lock.waitForWaiter(), "the refresh never waited for the lock");
    QVERIFY(worker.isRunning());
    QVERIFY(worker.busy);

    QVERIFY(pgServer("stop"));
    QVERIFY2(worker.wait(30000), "the refresh hangs after the server stopped");
    QCoreApplication::processEvents();
    QVERIFY(!worker.busy);
    QVERIFY(r.dbError);
    QVERIFY(!r.errorText.isEmpty());
    QCOMPARE(r.errorQuery, fileListStatement(false));
    QCOMPARE(r.log.size(), 2);
    QCOMPARE(r.log[0], qMakePair(r.errorText, 'e'));
    QCOMPARE(r.log[1], qMakePair(r.errorQuery, 'e'));
    // The first row of the first channel was read before the wait.
    QCOMPARE(r.stations.size(), 1);
    QCOMPARE(r.stations[0].locations[0].channels.size(), 1);
    QVERIFY(!QSqlDatabase::contains("zrdbase"));
}

QTEST_GUILESS_MAIN(TestRefreshFaults)
#include "tst_refreshfaults.moc"
