// Requests to end the program while its main thread is held in a system call that never returns
// to the event loop (a save stuck opening a FIFO, a hung network file system): the first waits
// for the event loop, which is to close the program; a second ends it at once, as that signal's
// default does. A signal ignored at start stays ignored, and is no request.

#include "endrequests.h"

#include <QtTest>
#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A forked child that builds EndRequests and then holds its main thread in a read() of a pipe
// that nobody writes. The child is killed and reaped with the object unless it has ended.
class HeldChild
{
public:
    // hangupIgnored: the child starts with SIGHUP ignored, as under nohup.
    explicit HeldChild(bool hangupIgnored)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            // The end signals as a program started from a shell has them (the test library's
            // own handlers and the test run's dispositions are not the program's).
            sigset_t ends;
            sigemptyset(&ends);
            for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
                sigaddset(&ends, number);
                if (::signal(number, number == SIGHUP && hangupIgnored ? SIG_IGN : SIG_DFL) == SIG_ERR)
                    ::_exit(3);
            }
            int held[2];
            if (::sigprocmask(SIG_UNBLOCK, &ends, nullptr) != 0 || ::pipe(held) != 0)
                ::_exit(3);
            EndRequests requests;
            if (::write(ready[1], "1", 1) != 1)
                ::_exit(3);
            char byte = 0;
            const ssize_t got = ::read(held[0], &byte, 1);
            ::_exit(got < 0 ? 4 : 5);
        }
        ::close(ready[1]);
        char byte = 0;
        started = child > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~HeldChild()
    {
        if (child <= 0 || ended)
            return;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }

    // The child runs and holds its EndRequests.
    bool isValid() const { return started; }

    // Sends number; unless last, waits until the child has taken it, so that a signal sent next
    // is heard as one of its own and not merged into this one while it is still pending.
    bool send(int number, bool last)
    {
        if (::kill(child, number) != 0)
            return false;
        if (last)
            return true;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            const QByteArray pending = pendingSignals();
            if (pending.isEmpty()) {
                // No /proc: a child that is not held back takes a signal within this.
                QTest::qSleep(200);
                return true;
            }
            if (!pending.contains(char(number)))
                return true;
            QTest::qSleep(5);
        }
        return false;
    }

    // Waits up to ms for the child to end: true with its wait status once it has.
    bool waitForEnd(int ms, int *status)
    {
        QElapsedTimer waited;
        waited.start();
        do {
            const pid_t seen = ::waitpid(child, status, WNOHANG);
            if (seen == child) {
                ended = true;
                return true;
            }
            if (seen < 0)
                return false;
            QTest::qSleep(5);
        } while (waited.elapsed() < ms);
        return false;
    }

private:
    // The signals pending for the child (its own and its main thread's), from /proc on Linux;
    // empty when that cannot be read, else led by 0.
    QByteArray pendingSignals() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(child));
        if (!status.open(QIODevice::ReadOnly))
            return QByteArray();
        QByteArray pending(1, '\0');
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (!line.startsWith("ShdPnd:") && !line.startsWith("SigPnd:"))
                continue;
            bool ok = false;
            const qulonglong bits = line.mid(7).trimmed().toULongLong(&ok, 16);
            if (!ok)
                return QByteArray();
            for (int number = 1; number <= 64; ++number)
                if (bits & (1ULL << (number - 1)))
                    pending += char(number);
        }
        return pending;
    }

    pid_t child = -1;
    bool started = false;
    bool ended = false;
};

} // namespace

class TestEndRequests : public QObject
{
    Q_OBJECT

private slots:
    // The signals reach the child in this order, each once the one before has been taken; ends
    // is the signal that must end it within a second of the last, 0 when it is to stay.
    void secondRequestEndsAHeldProgram_data()
    {
        QTest::addColumn<QVector<int>>("sent");
        QTest::addColumn<bool>("hangupIgnored");
        QTest::addColumn<int>("ends");
        // clang-format off
        QTest::newRow("SIGTERM, then SIGTERM") << QVector<int>{SIGTERM, SIGTERM} << false << int(SIGTERM);
        QTest::newRow("SIGTERM, then SIGINT") << QVector<int>{SIGTERM, SIGINT} << false << int(SIGINT);
        QTest::newRow("SIGINT, then SIGHUP") << QVector<int>{SIGINT, SIGHUP} << false << int(SIGHUP);
        QTest::newRow("SIGTERM alone") << QVector<int>{SIGTERM} << false << 0;
        QTest::newRow("SIGTERM, then SIGHUP ignored at start") << QVector<int>{SIGTERM, SIGHUP} << true << 0;
        // clang-format on
    }
    void secondRequestEndsAHeldProgram()
    {
        QFETCH(QVector<int>, sent);
        QFETCH(bool, hangupIgnored);
        QFETCH(int, ends);
        HeldChild child(hangupIgnored);
        QVERIFY2(child.isValid(), "the child did not start");
        for (int i = 0; i < sent.size(); ++i)
            QVERIFY2(child.send(sent.at(i), i == sent.size() - 1), "the child did not take a signal");
        int status = 0;
        const bool ended = child.waitForEnd(1000, &status);
        if (ends == 0) {
            QVERIFY2(!ended, qPrintable(QStringLiteral("the child ended (wait status %1)").arg(status)));
            return;
        }
        QVERIFY2(ended, "the child is still held a second after the second request");
        QVERIFY2(WIFSIGNALED(status),
                 qPrintable(QStringLiteral("the child ended with status %1").arg(status)));
        QCOMPARE(WTERMSIG(status), ends);
    }
};

QTEST_GUILESS_MAIN(TestEndRequests)
#include "tst_endrequests.moc"
