// End to end: the real program on a generated archive, on the X server of the test run with a
// window manager. It must make its first refresh, write the report with the gap counts the
// archive was made with, close on a window manager's close request and leave its closing log
// line and its saved settings behind. A request to end it from outside closes it the same way.

#include "archive.h"
#include "odbcenv.h"
#include "privatestore.h"
#include "programdir.h"

#include <QtTest>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTextCodec>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

class TestEndToEnd : public QObject
{
    Q_OBJECT

    static QString run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(10000);
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

    // A copy of the program in dir, so that its ini, log and report go there.
    static bool copyProgram(const ProgramDir &dir, QString &program)
    {
        program = dir.path("Perimonitor");
        return QFile::copy(qEnvironmentVariable("PM_BINARY_DIR") + "/app/Perimonitor", program)
               && QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The test's own handling of a signal, which the program inherits, for the object's life.
    struct Disposition
    {
        Disposition(int number, void (*handler)(int)) : number(number)
        {
            ::sigaction(number, nullptr, &before);
            ::signal(number, handler);
        }
        ~Disposition() { ::sigaction(number, &before, nullptr); }
        const int number;
        struct sigaction before = {};
    };

    // The program under a file size limit, with SIGXFSZ at its default action and not blocked
    // whatever the test run does with it: only the program itself may keep a write past the
    // limit from killing it. A child that cannot be set so ends before it runs the program.
    class SizeLimitedProcess : public QProcess
    {
    public:
        explicit SizeLimitedProcess(rlim_t bytes) : bytes(bytes) {}

    protected:
        void setupChildProcess() override
        {
            sigset_t fileSize;
            sigemptyset(&fileSize);
            sigaddset(&fileSize, SIGXFSZ);
            const rlimit limit{bytes, bytes};
            if (::signal(SIGXFSZ, SIG_DFL) == SIG_ERR || ::sigprocmask(SIG_UNBLOCK, &fileSize, nullptr) != 0
                || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(125);
        }

    private:
        const rlim_t bytes;
    };

    static QStringList logLines(const QString &log)
    {
        return QString::fromLatin1(readFileBytes(log)).split('\n', Qt::SkipEmptyParts);
    }

    // Empty when the log's last line is the close's; else what it holds.
    static QString unclosedLog(const QStringList &lines)
    {
        if (lines.isEmpty())
            return QStringLiteral("an empty log");
        if (lines.last().trimmed().endsWith(QStringLiteral("#[Perimonitor][i] Perimonitor closed#")))
            return QString();
        return lines.last();
    }

    // Starts the copy program of dir and waits until its log says it has started.
    static bool startProgram(QProcess &proc, const ProgramDir &dir, const QString &program)
    {
        proc.setProcessChannelMode(QProcess::ForwardedChannels);
        proc.start(program, QStringList());
        if (!proc.waitForStarted())
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!readFileBytes(dir.path("Perimonitor.log")).contains("Perimonitor started#")) {
            if (waited.elapsed() > 30000 || proc.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(50);
        }
        return true;
    }

private slots:
    void firstRefreshReportAndClose()
    {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb" || qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the X server of tools/test");
        OdbcTestEnv env;
        QVERIFY2(env.isValid(), qPrintable(env.errorString()));

        // Program directory of its own.
        ProgramDir dir;
        QVERIFY(dir.isValid());
        QString program;
        QVERIFY(copyProgram(dir, program));

        // Avoid a file-slot boundary between our expectation and the program's refresh.
        qint64 now = QDateTime::currentSecsSinceEpoch();
        if (600 - now % 600 < 20) {
            QTest::qWait(int(600 - now % 600 + 2) * 1000);
            now = QDateTime::currentSecsSinceEpoch();
        }

        ArchiveSpec layout;
        layout.stations = 4;
        layout.channels = 3;
        layout.locationCodes = QStringList{QStringLiteral(""), QStringLiteral("?\?")};
        layout.locationPerStation = true;
        layout.end = QDateTime::fromSecsSinceEpoch(now - now % 900, Qt::UTC);
        layout.hours = 6;
        layout.gapEvery = 5;
        layout.gapChannelEvery = 2;
        layout.noFilesChannel = layout.dataErrorChannel = true;
        layout.specialsOnce = true;
        const ArchiveGenerator gen(layout);
        QString error;
        QVERIFY2(gen.writeSqliteFile(dir.path("zrd.db"), &error), qPrintable(error));
        QVERIFY(env.addSqliteDsn(QStringLiteral("zrd"), dir.path("zrd.db"), OdbcTestEnv::System));

        QVERIFY(writeFileBytes(dir.ini(), "[global]\ncrhtml=true\n"));

        const double periodStart = double(now - 7200);
        QProcess proc;
        proc.setProcessChannelMode(QProcess::ForwardedChannels);
        proc.start(program, QStringList());
        QVERIFY(proc.waitForStarted());

        const QString report = dir.path("zrd_statis.htm");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(report), 60000);
        QTest::qWait(500);
        QFile f(report);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString page = QTextCodec::codecForName("windows-1251")->toUnicode(f.readAll());

        // One table row per channel: colour cell, station, channel, location, gap text.
        QRegularExpression row(QStringLiteral(
            "<td "
            "bgcolor=(#[0-9a-f]{6})>[^\\n]*</td>\\s*<td><b>([^&<]*)&nbsp;:</td>\\s*<td>([^&<]*)&nbsp;:</td>"
            "\\s*<td>([^<]*)</td>\\s*<td>(?:<a href=\"[^\"]*\">)?([^<]*)"));
        QHash<QString, QPair<QString, QString>> shown;
        for (auto it = row.globalMatch(page); it.hasNext();) {
            const auto m = it.next();
            shown.insert(m.captured(2) + "|" + m.captured(3) + "|" + m.captured(4),
                         {m.captured(1), m.captured(5)});
        }
        const auto channels = gen.channels();
        QCOMPARE(shown.size(), channels.size());
        int withGaps = 0;
        for (const ArchiveChannel &c : channels) {
            const QString key = c.sta + "|" + c.chan + "|"
                                + (c.lcode.isEmpty() ? QStringLiteral("NULL") : c.lcode);
            QVERIFY2(shown.contains(key), qPrintable(key));
            const ArchiveGaps g = gen.expectedGaps(c, periodStart);
            const QString text = shown.value(key).second;
            if (g.count == -2) {
                QCOMPARE(text, QStringLiteral("в FILELIST нет данных за период"));
            } else {
                QVERIFY2(text.startsWith(QStringLiteral("разрывов: %1").arg(g.count)),
                         qPrintable(key + ": " + text));
                withGaps += g.count > 0;
            }
            // Last-check view, "yellow when mixed": the last check's colour, or yellow when it
            // differs from the state of the channel's first check in the period.
            int first = -1, last = -1;
            for (const ArchiveCheck &k : gen.checks(c)) {
                if (double(k.checktime.toSecsSinceEpoch()) < periodStart)
                    continue;
                if (first < 0)
                    first = k.flags & 7;
                last = k.flags & 7;
            }
            const QString expectedColour = last != first ? QStringLiteral("#ffff00")
                                           : last == 0   ? QStringLiteral("#ff0000")
                                           : last == 1   ? QStringLiteral("#00ff00")
                                                         : QStringLiteral("#00ffff");
            QVERIFY2(shown.value(key).first == expectedColour,
                     qPrintable(key + ": " + shown.value(key).first));
        }
        QVERIFY(withGaps > 0);

        // Close as a window manager does: WM_DELETE_WINDOW through wmctrl (openbox runs).
        // The report can be written before the window is mapped: wait for it to show.
        // The search runs once a turn and its answer is kept: the window manager may still be
        // reparenting the window, and a second search in the same turn can come back empty.
        QString win;
        const auto findWindow = [&] {
            if (win.isEmpty())
                win = run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(proc.processId())})
                          .section('\n', 0, 0);
            return !win.isEmpty();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(findWindow(), "no window of the program", 20000);
        QTest::qWait(300);
        QProcess::execute("wmctrl", {"-i", "-c", win});
        QVERIFY2(proc.waitForFinished(30000), "the program did not end on the close request");
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 0);

        QFile log(dir.path("Perimonitor.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QTextCodec::codecForName("windows-1251")
                                      ->toUnicode(log.readAll())
                                      .split('\n', Qt::SkipEmptyParts);
        QVERIFY2(unclosedLog(lines).isEmpty(), qPrintable(unclosedLog(lines)));
        QVERIFY(lines.first().contains(QStringLiteral("Perimonitor started")));

        QSettings saved(dir.ini(), QSettings::IniFormat);
        saved.setIniCodec("windows-1251");
        QCOMPARE(saved.value("global/autoupd").toInt(), 15);
        QCOMPARE(saved.value("global/period").toInt(), 2);
        QCOMPARE(saved.value("global/tab").toInt(), 1);
        QVERIFY(saved.contains("window/winwidth"));
        QVERIFY(saved.value("database/password").toString().isEmpty());
    }

    // SIGTERM (a shutdown, kill), SIGINT and SIGHUP close the program as its window's close does:
    // the settings, the window geometry and "Perimonitor closed" are written, and it exits 0. So
    // does the end of the session bus, on which the desktop's bus library raises SIGTERM (a bus
    // of the test's own, with its credential store, that the test ends).
    void endRequestCloses_data()
    {
        QTest::addColumn<int>("signalNumber");
        // clang-format off
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("the session bus ends") << 0;
        // clang-format on
    }
    void endRequestCloses()
    {
        QFETCH(int, signalNumber);
        OdbcTestEnv env;
        QVERIFY2(env.isValid(), qPrintable(env.errorString()));
        ProgramDir dir;
        QVERIFY(dir.isValid());
        QString program;
        QVERIFY(copyProgram(dir, program));
        QVERIFY(writeFileBytes(dir.ini(), "[global]\nautoupd=7\n"));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The store's own service on the bus, which the program's bus library stays connected
        // to; it ends with the bus.
        std::unique_ptr<PrivateStore> store;
        if (signalNumber == 0) {
            QVERIFY(QDir().mkpath(dir.path("store")));
            store.reset(new PrivateStore(dir.path("store")));
            QVERIFY2(store->isValid(), qPrintable(store->errorString()));
            environment.insert("DBUS_SESSION_BUS_ADDRESS", store->busAddress());
        }

        // A signal ignored by the test run (SIGINT of a job in the background of a shell without
        // job control) would stay ignored in the program, as it should; here it is to be heard.
        if (signalNumber != 0)
            ::signal(signalNumber, SIG_DFL);
        QProcess proc;
        proc.setProcessEnvironment(environment);
        QVERIFY2(startProgram(proc, dir, program), "the program did not start");
        const QString log = dir.path("Perimonitor.log");
        QTest::qWait(500);
        if (signalNumber != 0) {
            QCOMPARE(::kill(pid_t(proc.processId()), signalNumber), 0);
        } else {
            QVERIFY(store->endBus());
        }
        QVERIFY2(proc.waitForFinished(30000), "the program did not end on the request");
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 0);

        const QStringList lines = logLines(log);
        QVERIFY2(unclosedLog(lines).isEmpty(), qPrintable(unclosedLog(lines)));
        QSettings saved(dir.ini(), QSettings::IniFormat);
        QCOMPARE(saved.value("global/autoupd").toInt(), 7);
        QVERIFY(saved.contains("global/c_green"));
        QVERIFY(saved.contains("window/winwidth"));
    }

    // A signal ignored when the program starts (SIGHUP under nohup) stays ignored: it neither
    // closes the program nor ends it; SIGTERM still closes it as its window's close does.
    void ignoredHangupStaysIgnored()
    {
        OdbcTestEnv env;
        QVERIFY2(env.isValid(), qPrintable(env.errorString()));
        ProgramDir dir;
        QVERIFY(dir.isValid());
        QString program;
        QVERIFY(copyProgram(dir, program));
        QVERIFY(writeFileBytes(dir.ini(), "[global]\nautoupd=7\n"));
        const Disposition hangup(SIGHUP, SIG_IGN);
        const Disposition term(SIGTERM, SIG_DFL);
        QProcess proc;
        QVERIFY2(startProgram(proc, dir, program), "the program did not start");
        const QString log = dir.path("Perimonitor.log");
        QTest::qWait(500);
        QCOMPARE(::kill(pid_t(proc.processId()), SIGHUP), 0);
        QVERIFY2(!proc.waitForFinished(2000), "SIGHUP, ignored at start, ended the program");
        QVERIFY(!readFileBytes(log).contains("Perimonitor closed#"));
        QCOMPARE(::kill(pid_t(proc.processId()), SIGTERM), 0);
        QVERIFY2(proc.waitForFinished(30000), "the program did not end on SIGTERM");
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 0);
        const QStringList lines = logLines(log);
        QVERIFY2(unclosedLog(lines).isEmpty(), qPrintable(unclosedLog(lines)));
    }

    // A request to end the program while a refresh is held by the database (another session
    // holds the archive's file locked): the settings and the window geometry are written at once,
    // not after the close's 10 s wait for the refresh; a second request ends the program at once,
    // as the signal's default does, unless that signal was ignored at start (it stays ignored).
    void closeUnderHeldRefresh_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("hangupIgnored");
        // clang-format off
        QTest::newRow("SIGTERM, then SIGTERM") << int(SIGTERM) << int(SIGTERM) << false;
        QTest::newRow("SIGTERM, then SIGINT") << int(SIGTERM) << int(SIGINT) << false;
        QTest::newRow("SIGINT, then SIGHUP") << int(SIGINT) << int(SIGHUP) << false;
        QTest::newRow("SIGTERM, then SIGHUP ignored at start") << int(SIGTERM) << int(SIGHUP) << true;
        // clang-format on
    }
    void closeUnderHeldRefresh()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, hangupIgnored);
        OdbcTestEnv env;
        QVERIFY2(env.isValid(), qPrintable(env.errorString()));
        ProgramDir dir;
        QVERIFY(dir.isValid());
        QString program;
        QVERIFY(copyProgram(dir, program));
        ArchiveSpec layout;
        layout.stations = 1;
        layout.channels = 1;
        layout.hours = 1;
        layout.end = QDateTime::currentDateTimeUtc();
        const QString archive = dir.path("zrd.db");
        QString error;
        QVERIFY2(ArchiveGenerator(layout).writeSqliteFile(archive, &error), qPrintable(error));
        // The driver waits up to two minutes for a locked file.
        QVERIFY(env.addDsn(QStringLiteral("zrd"), OdbcTestEnv::sqliteDriverName(),
                           {{QStringLiteral("Database"), archive},
                            {QStringLiteral("NoCreat"), QStringLiteral("1")},
                            {QStringLiteral("Timeout"), QStringLiteral("120000")}},
                           OdbcTestEnv::System));
        QVERIFY(writeFileBytes(dir.ini(), "[global]\nautoupd=7\n"));

        // Another session holds the archive in an exclusive transaction while its input is open.
        QProcess holder;
        holder.start("python3", {"-c",
                                 "import sqlite3, sys\n"
                                 "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                 "c.execute('begin exclusive')\n"
                                 "print('locked', flush=True)\n"
                                 "sys.stdin.read()\n",
                                 archive});
        QVERIFY2(holder.waitForStarted(), "no python3");
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += holder.readAllStandardOutput()).contains("locked"), 10000);
        struct Release
        {
            QProcess &holder;
            ~Release()
            {
                holder.closeWriteChannel();
                if (!holder.waitForFinished(5000))
                    holder.kill();
            }
        } release{holder};

        const Disposition firstDefault(first, SIG_DFL), secondDefault(second, SIG_DFL);
        const Disposition hangup(SIGHUP, hangupIgnored ? SIG_IGN : SIG_DFL);
        QProcess proc;
        QVERIFY2(startProgram(proc, dir, program), "the program did not start");
        const QString log = dir.path("Perimonitor.log");
        QTest::qWait(1000);
        QVERIFY(!readFileBytes(dir.ini()).contains("c_green"));

        QElapsedTimer asked;
        asked.start();
        QCOMPARE(::kill(pid_t(proc.processId()), first), 0);
        const auto saved = [&] {
            const QByteArray ini = readFileBytes(dir.ini());
            return ini.contains("c_green=") && ini.contains("winwidth=");
        };
        // Waited for past the close's 10 s wait for the refresh, so that settings written only
        // after it fail the bound below and not this wait.
        QTRY_VERIFY_WITH_TIMEOUT(saved(), 15000);
        const qint64 savedAfter = asked.elapsed();
        QVERIFY2(
            savedAfter < 3000,
            qPrintable(QStringLiteral("the settings were written %1 ms after the request").arg(savedAfter)));
        QCOMPARE(proc.state(), QProcess::Running); // the close waits for the refresh
        QVERIFY(!readFileBytes(log).contains("Perimonitor closed#"));

        QCOMPARE(::kill(pid_t(proc.processId()), second), 0);
        if (hangupIgnored) {
            QVERIFY2(!proc.waitForFinished(1000), "SIGHUP, ignored at start, ended the program");
            QCOMPARE(::kill(pid_t(proc.processId()), SIGTERM), 0);
        }
        QElapsedTimer again;
        again.start();
        // As long: a program that ends only after the close's waits fails the bound below, not
        // this wait.
        const bool ended = proc.waitForFinished(15000);
        const qint64 endedAfter = again.elapsed();
        QVERIFY2(ended, "a second request did not end the program");
        QVERIFY2(endedAfter < 2000,
                 qPrintable(QStringLiteral("a second request ended the program after %1 ms, not at once")
                                .arg(endedAfter)));
        QCOMPARE(proc.exitStatus(), QProcess::CrashExit);
        QSettings ini(dir.ini(), QSettings::IniFormat);
        QCOMPARE(ini.value("global/autoupd").toInt(), 7);
    }

    // SIGTERM while the start waits for a credential store that does not answer (its process
    // stopped): the log says that the program's end cut the wait short, not that the store did
    // not answer in time, and the program closes as its window's close does.
    void endCutsTheStartsStoreWaitShort()
    {
        OdbcTestEnv env;
        QVERIFY2(env.isValid(), qPrintable(env.errorString()));
        ProgramDir dir;
        QVERIFY(dir.isValid());
        QString program;
        QVERIFY(copyProgram(dir, program));
        QVERIFY(writeFileBytes(dir.ini(), "[global]\nautoupd=7\n"));
        QVERIFY(QDir().mkpath(dir.path("store")));
        PrivateStore store(dir.path("store"));
        QVERIFY2(store.isValid(), qPrintable(store.errorString()));
        QVERIFY(store.pause());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", store.busAddress());
        const Disposition term(SIGTERM, SIG_DFL);
        QProcess proc;
        proc.setProcessEnvironment(environment);
        proc.setProcessChannelMode(QProcess::ForwardedChannels);
        proc.start(program, QStringList());
        QVERIFY(proc.waitForStarted());
        // The start's read waits 5 s for the store.
        QTest::qWait(1500);
        QCOMPARE(::kill(pid_t(proc.processId()), SIGTERM), 0);
        QVERIFY2(proc.waitForFinished(30000), "the program did not end on the request");
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 0);
        const QString log =
            QTextCodec::codecForName("windows-1251")->toUnicode(readFileBytes(dir.path("Perimonitor.log")));
        QVERIFY2(
            log.contains(QStringLiteral("пароль базы данных не прочитан: the wait for the credential store "
                                        "was cut short by the program's end#")),
            qPrintable(log));
        QVERIFY(!log.contains("did not answer"));
        const QStringList lines = log.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(unclosedLog(lines).isEmpty(), qPrintable(unclosedLog(lines)));
    }

    // A write past the file size limit (ulimit -f) fails and is said; it does not end the
    // program. Here the close's save fails, for an ini that is bigger than the limit, while the
    // log stays below it: the program closes as its window's close does, logs why the settings
    // were not written and leaves the old file whole, and no lock of it behind.
    void fileSizeLimitFailsTheSaveOnly()
    {
        OdbcTestEnv env;
        QVERIFY2(env.isValid(), qPrintable(env.errorString()));
        ProgramDir dir;
        QVERIFY(dir.isValid());
        QString program;
        QVERIFY(copyProgram(dir, program));
        const rlim_t limit = 8192;
        QByteArray ini = "[global]\nautoupd=7\n[kept]\n";
        for (int i = 0; ini.size() <= int(limit) + 4096; ++i)
            ini += "key" + QByteArray::number(i) + "=value " + QByteArray::number(i) + "\n";
        QVERIFY(writeFileBytes(dir.ini(), ini));
        const Disposition term(SIGTERM, SIG_DFL);
        SizeLimitedProcess proc(limit);
        QVERIFY2(startProgram(proc, dir, program), "the program did not start");
        const QString log = dir.path("Perimonitor.log");
        QTest::qWait(500);
        QCOMPARE(::kill(pid_t(proc.processId()), SIGTERM), 0);
        QVERIFY2(proc.waitForFinished(30000), "the program did not end on the request");
        // A crash's exit code is the signal's number (SIGXFSZ: the limit killed it).
        QVERIFY2(proc.exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("the program was killed by signal %1").arg(proc.exitCode())));
        QCOMPARE(proc.exitCode(), 0);

        const QStringList lines = QTextCodec::codecForName("windows-1251")
                                      ->toUnicode(readFileBytes(log))
                                      .split('\n', Qt::SkipEmptyParts);
        QVERIFY2(unclosedLog(lines).isEmpty(), qPrintable(unclosedLog(lines)));
        QVERIFY(QFileInfo(log).size() < qint64(limit));
        const QString said = QStringLiteral("Файл настроек не записан: ")
                             + QDir::toNativeSeparators(dir.ini()) + QStringLiteral(": File too large#");
        QVERIFY2(lines.filter(said).size() == 1, qPrintable(lines.join('\n')));
        QCOMPARE(readFileBytes(dir.ini()), ini);
        QVERIFY(!QFile::exists(dir.ini() + QStringLiteral(".lock")));
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
