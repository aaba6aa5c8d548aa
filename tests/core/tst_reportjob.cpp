// The report's job: what makes its input current, the temporary files and the one burst of
// renames (main page last), stopping before or during the burst, the removal of a dead process's
// temporary files, a kill in the middle of the writing, and the runner's close bounds.
#include "formatsettings.h"
#include "htmlreport_p.h"
#include "ordinaryuser.h"
#include "programdir.h"
#include "reportfiles.h"
#include "reportfixture.h"
#include "reportjob_p.h"
#include "reportlock.h"
#include "reportlock_p.h"
#include "reportsweep.h"
#include "viewfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#include <sys/file.h>

namespace {
std::atomic<bool> noLocks{false};
} // namespace

// The system's flock(2), unless a test makes the file system one without locks.
extern "C" int flock(int fd, int operation) noexcept
{
    if (noLocks) {
        errno = ENOLCK;
        return -1;
    }
    using Flock = int (*)(int, int);
    static const auto system = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
    return system(fd, operation);
}
#endif

Q_DECLARE_METATYPE(LockTry)

namespace {

// What a report does, in order: "write PLACE" and "rename PLACE", PLACE a file name.
struct Trace
{
    std::mutex lock;
    QStringList events;
    void add(const char *what, const QString &place)
    {
        std::lock_guard<std::mutex> hold(lock);
        events << QString::fromLatin1(what) + QLatin1Char(' ') + QFileInfo(place).fileName();
    }
};

// The child of killDuringPageWriting: writes a report of 40 channels into folder, each page
// taking 50 ms, and says so on standard output once it has written some.
int writeSlowly(const QString &folder)
{
    ReportControl control;
    ReportHooks hooks;
    int pages = 0;
    hooks.beforeWrite = [&](const QString &) {
        if (++pages == 6) {
            std::puts("writing");
            std::fflush(stdout);
        }
        QThread::msleep(50);
    };
    writeReportPages(channels(40, "K"), false, QString(), baseOptions(folder), &control, hooks);
    return control.failures.isEmpty() ? 0 : 1;
}

// Starts this test program as another process that writes a report into folder slowly; true once
// it says it writes its pages.
bool startSlowWriter(QProcess &child, const QString &folder)
{
    child.start(QCoreApplication::applicationFilePath(), {"--write-slowly", folder});
    return child.waitForStarted() && child.waitForReadyRead(20000)
           && child.readLine().trimmed() == QByteArray("writing");
}

// A try's name, for the message of a comparison that fails.
QByteArray tryName(LockTry got)
{
    switch (got) {
    case LockTry::Got:
        return "Got";
    case LockTry::HeldByAnother:
        return "HeldByAnother";
    case LockTry::Passing:
        return "Passing";
    case LockTry::NoLocks:
        return "NoLocks";
    case LockTry::CannotMake:
        return "CannotMake";
    case LockTry::CannotOpen:
        return "CannotOpen";
    }
    return QByteArray::number(int(got));
}

#ifdef Q_OS_UNIX
int socketAtLock = -1;

// A socket of this process bound at path, as a server leaves one.
bool bindSocket(const QString &path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (name.size() >= int(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    socketAtLock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    return socketAtLock >= 0
           && ::bind(socketAtLock, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
}
#endif

} // namespace

class tst_reportjob : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString folder;
    ReportOptions options;
    Files oldReport;

    // An earlier report of 12 channels "O…" in place.
    void writeOldReport()
    {
        QVERIFY(writeReport(channels(12, "O"), false, QString(), options));
        oldReport = folderFiles(folder);
        QCOMPARE(oldReport.size(), 14); // the pages and the lock file, which stays
    }

private slots:
    void initTestCase();
    void init();
    void inputCurrent_data();
    void inputCurrent();
    void allPagesWrittenBeforeTheBurst();
    void cancelledBeforeTheBurst_data();
    void cancelledBeforeTheBurst();
    void burstStopped();
    void renameFailureInTheBurst_data();
    void renameFailureInTheBurst();
    void mainPageWrittenThroughItsOwnFile();
    void linkAtATemporaryNameNotRenamed_data();
    void linkAtATemporaryNameNotRenamed();
    void mainPageRenameRetried_data();
    void mainPageRenameRetried();
    void staleTemporaryFiles_data();
    void staleTemporaryFiles();
    void namesOfTheReport_data();
    void namesOfTheReport();
    void nameWithALineBreak();
    void temporaryNamesFitTheFileSystem_data();
    void temporaryNamesFitTheFileSystem();
    void countsPast31Bits();
    void anotherReportKeepsItsPages();
    void runningJobKeepsItsFiles();
    void killDuringPageWriting();
    void writersTakeTurns();
    void busyWhileAnotherWrites_data();
    void busyWhileAnotherWrites();
    void runnerTakesOneJobAtATime();
    void runnerAtClose_data();
    void runnerAtClose();
    void abandonedPoolFreedOnceItsJobEnds();
    void lockFileThatCannotBeOpened_data();
    void lockFileThatCannotBeOpened();
    void passingErrorOfTheLock_data();
    void passingErrorOfTheLock();
    void fifoWithoutTheRightToWrite();
    void writtenWithoutLocks();
    void failedOpenOnWindows_data();
    void failedOpenOnWindows();
    void channelPagesNotWrittenAreSaid();
    void channelPageRenameRetried();
};

void tst_reportjob::initTestCase()
{
    QVERIFY(dir.isValid());
    localeFormat.shortDateFormat = "dd.MM.yyyy";
    localeFormat.shortTimeFormat = "HH:mm:ss";
}

void tst_reportjob::init()
{
    folder = dir.path() + "/" + QTest::currentTestFunction() + "-" + QString(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    options = baseOptions(folder);
}

void tst_reportjob::inputCurrent_data()
{
    QTest::addColumn<QString>("change");
    for (const char *field : {"nothing", "generation", "htmlFile", "htmlBase", "odbc", "view", "choice",
                              "onlyNoData", "headTags", "mainColumns", "checkColumns", "autoRefresh",
                              "refreshSeconds", "green", "yellow", "red", "azure", "gray", "codec"})
        QTest::newRow(field) << QString::fromLatin1(field);
}

void tst_reportjob::inputCurrent()
{
    // Each field that goes into the pages, changed alone, makes a job's input no longer current.
    QFETCH(QString, change);
    ReportInput job{channels(2, "S"), false, QString(), options, 7};
    job.options.codec = QTextCodec::codecForName("windows-1251");
    ReportInput now = job;
    ReportOptions &o = now.options;
    const QColor other(1, 2, 3);
    if (change == "generation")
        now.generation = 8;
    else if (change == "htmlFile")
        o.htmlFile = folder + "/other.htm";
    else if (change == "htmlBase")
        o.htmlBase = folder + "/other";
    else if (change == "odbc")
        o.odbc = "zrd2";
    else if (change == "view")
        o.view = LastCheckView;
    else if (change == "choice")
        o.choice = LastCheckColor;
    else if (change == "onlyNoData")
        o.onlyNoData = true;
    else if (change == "headTags")
        o.headTags = false;
    else if (change == "mainColumns")
        o.mainColumns = 4;
    else if (change == "checkColumns")
        o.checkColumns = 3;
    else if (change == "autoRefresh")
        o.autoRefresh = true;
    else if (change == "refreshSeconds")
        o.refreshSeconds = 60;
    else if (change == "green")
        o.colors.green = other;
    else if (change == "yellow")
        o.colors.yellow = other;
    else if (change == "red")
        o.colors.red = other;
    else if (change == "azure")
        o.colors.azure = other;
    else if (change == "gray")
        o.colors.gray = other;
    else if (change == "codec")
        o.codec = QTextCodec::codecForName("UTF-8");
    QCOMPARE(sameReportInput(job, now), change == "nothing");
    QCOMPARE(job.options == now.options, change == "nothing" || change == "generation");
}

void tst_reportjob::allPagesWrittenBeforeTheBurst()
{
    // Every page goes to its temporary file first; then the renames come in one burst, the
    // channel pages in cell order and the main page last. Until the burst the old report stands.
    writeOldReport();
    Trace trace;
    bool oldWholeAtBurst = false;
    ReportControl control;
    ReportHooks hooks;
    hooks.beforeWrite = [&](const QString &place) { trace.add("write", place); };
    hooks.beforeRename = [&](const QString &place) {
        if (trace.events.last().startsWith("write"))
            // The old pages and lock file, and the temporary files.
            oldWholeAtBurst = folderFiles(folder).size() == 14 + 11 && QFile::exists(folder + "/rep.htm.lock")
                              && readFileBytes(options.htmlFile) == oldReport.value("rep.htm");
        trace.add("rename", place);
    };
    QCOMPARE(writeReportPages(channels(10, "N"), false, QString(), options, &control, hooks),
             ReportOutcome::Written);
    QStringList expected;
    for (int n = 0; n < 10; ++n)
        expected << QStringLiteral("write rep%1.htm").arg(n);
    expected << "write rep.htm";
    for (int n = 0; n < 10; ++n)
        expected << QStringLiteral("rename rep%1.htm").arg(n);
    expected << "rename rep.htm";
    QCOMPARE(trace.events, expected);
    QVERIFY(oldWholeAtBurst);
    QVERIFY(temporaryFiles(folder).isEmpty());
    QCOMPARE(readFileBytes(folder + "/rep.htm.lock"), QByteArray());
    QVERIFY(readPage(options.htmlFile).contains("<td><b>N109&nbsp;:</td>"));
    // Pages of the old report beyond the new ones stay, as designed.
    QCOMPARE(readFileBytes(folder + "/rep11.htm"), oldReport.value("rep11.htm"));
}

void tst_reportjob::cancelledBeforeTheBurst_data()
{
    QTest::addColumn<bool>("dbError");
    QTest::addColumn<QString>("at"); // the page whose writing sees the cancel
    // clang-format off
    QTest::newRow("at the first page") << false << "rep0.htm";
    QTest::newRow("half way") << false << "rep5.htm";
    QTest::newRow("at the main page") << false << "rep.htm";
    QTest::newRow("error page") << true << "rep.htm";
    // clang-format on
}

void tst_reportjob::cancelledBeforeTheBurst()
{
    // Cancelled while it writes its temporary files: no rename at all, the old report byte for
    // byte, and no temporary file.
    QFETCH(bool, dbError);
    QFETCH(QString, at);
    writeOldReport();
    ReportControl control;
    ReportHooks hooks;
    int renames = 0;
    hooks.beforeWrite = [&](const QString &place) {
        if (QFileInfo(place).fileName() == at)
            control.cancelled = true;
    };
    hooks.beforeRename = [&](const QString &) { ++renames; };
    QCOMPARE(writeReportPages(channels(10, "N"), dbError, "failed", options, &control, hooks),
             ReportOutcome::Cancelled);
    QCOMPARE(renames, 0);
    QCOMPARE(folderFiles(folder), oldReport);
}

void tst_reportjob::burstStopped()
{
    // Stopped between two renames: the pages renamed so far are new, the rest and the main page
    // old, and the temporary files of the rest are gone.
    writeOldReport();
    ReportControl control;
    ReportHooks hooks;
    int renames = 0;
    hooks.beforeRename = [&](const QString &) {
        if (++renames == 3)
            control.burstStopped = true;
    };
    QCOMPARE(writeReportPages(channels(10, "N"), false, QString(), options, &control, hooks),
             ReportOutcome::BurstStopped);
    const Files now = folderFiles(folder);
    QCOMPARE(now.keys(), oldReport.keys());
    for (const QString &name : now.keys()) {
        const bool renamed = name == "rep0.htm" || name == "rep1.htm" || name == "rep2.htm";
        QVERIFY2((now.value(name) == oldReport.value(name)) != renamed, qPrintable(name));
    }
}

void tst_reportjob::renameFailureInTheBurst_data()
{
    QTest::addColumn<int>("blocked"); // the page that cannot be renamed
    QTest::newRow("first") << 0;
    QTest::newRow("middle") << 2;
    QTest::newRow("last") << 5;
}

void tst_reportjob::renameFailureInTheBurst()
{
    // A page that cannot be renamed in the burst (a folder stands in its place, as a page a reader
    // holds open on Windows) costs its own link only: every other page goes to the place its link
    // names, and the old pages of other numbers stay as they were.
    QFETCH(int, blocked);
    writeOldReport();
    const QString blockedName = QStringLiteral("rep%1.htm").arg(blocked);
    QVERIFY(QFile::remove(folder + "/" + blockedName));
    QVERIFY(QDir(folder).mkdir(blockedName));
    options.mainColumns = 1;
    ReportControl control;
    ReportHooks hooks;
    QCOMPARE(writeReportPages(channels(6, "N"), false, QString(), options, &control, hooks),
             ReportOutcome::Written);
    // Said, with the page and the cause.
    QCOMPARE(control.failures.size(), 1);
    QCOMPARE(int(control.failures.at(0).kind), int(ReportFailureKind::ChannelPages));
    const QString said = "Отчёт HTML: не записаны страницы каналов: 1 из 6; первая: "
                         + QDir::toNativeSeparators(folder + "/" + blockedName) + ": ";
    QVERIFY2(control.failures.at(0).text.startsWith(said) && control.failures.at(0).text.size() > said.size(),
             qPrintable(control.failures.at(0).text));
    const QString main = readPage(options.htmlFile);
    QCOMPARE(main.count("<a href"), 5);
    for (int n = 0; n < 6; ++n) {
        const QString name = QStringLiteral("rep%1.htm").arg(n);
        QCOMPARE(main.contains("<a href=\"" + name + "\">"), n != blocked);
        if (n != blocked)
            QVERIFY2(readPage(folder + "/" + name).contains(QStringLiteral("N%1&nbsp;: BHZ").arg(100 + n)),
                     qPrintable(name));
    }
    QVERIFY(QFileInfo(folder + "/" + blockedName).isDir());
    for (int n = 6; n < 12; ++n) {
        const QString name = QStringLiteral("rep%1.htm").arg(n);
        QCOMPARE(readFileBytes(folder + "/" + name), oldReport.value(name));
    }
    QVERIFY(temporaryFiles(folder).isEmpty());
}

void tst_reportjob::mainPageWrittenThroughItsOwnFile()
{
    // The main page is written again when a channel page cannot be put in place. A link put at
    // its temporary name between the two writes (by anyone who may write into the folder) is not
    // written through: the file of the user it points at stays as it was.
    writeOldReport();
    QVERIFY(QFile::remove(folder + "/rep1.htm"));
    QVERIFY(QDir(folder).mkdir("rep1.htm"));
    const QString victim = dir.path() + "/victim.txt";
    const QByteArray victimBytes = "the user's own file, outside the report\n";
    QVERIFY(writeFileBytes(victim, victimBytes));
    ReportControl control;
    ReportHooks hooks;
    int mainWrites = 0;
    QString replaced;
    hooks.beforeWrite = [&](const QString &place) {
        if (QFileInfo(place).fileName() != "rep.htm" || ++mainWrites != 2)
            return;
        const QStringList mainTemporary = QDir(folder).entryList({"rep.htm.*.tmp"}, QDir::Files);
        QCOMPARE(mainTemporary.size(), 1);
        replaced = folder + "/" + mainTemporary.at(0);
        QVERIFY(QFile::remove(replaced));
        QVERIFY(QFile::link(victim, replaced));
    };
    writeReportPages(channels(3, "N"), false, QString(), options, &control, hooks);
    QCOMPARE(mainWrites, 2);
    QVERIFY(!replaced.isEmpty());
    QCOMPARE(readFileBytes(victim), victimBytes);
    QVERIFY(temporaryFiles(folder).isEmpty());
}

void tst_reportjob::linkAtATemporaryNameNotRenamed_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("hard");
    QTest::newRow("main page, symbolic link") << "rep.htm" << false;
    QTest::newRow("main page, hard link") << "rep.htm" << true;
    QTest::newRow("channel page, symbolic link") << "rep1.htm" << false;
    QTest::newRow("channel page, hard link") << "rep1.htm" << true;
}

void tst_reportjob::linkAtATemporaryNameNotRenamed()
{
#ifndef Q_OS_UNIX
    QSKIP("links are made here with the POSIX calls");
#else
    // Just before a page's rename its temporary file is moved aside and a link to a file of the
    // user is put at its name. That name is no longer the file written: the page stays out (its
    // old page stays) and is said as any page not put in place, the main page too, and the
    // user's file becomes no page and stays as it was.
    QFETCH(QString, page);
    QFETCH(bool, hard);
    options.mainColumns = 1;
    writeOldReport();
    const QString victim = dir.path() + "/" + QTest::currentDataTag() + ".txt";
    const QByteArray victimBytes = "the user's own file, outside the report\n";
    QVERIFY(writeFileBytes(victim, victimBytes));
    ReportControl control;
    ReportHooks hooks;
    QString swapped;
    hooks.beforeRename = [&](const QString &place) {
        if (QFileInfo(place).fileName() != page || !swapped.isEmpty())
            return;
        const QStringList temporary = QDir(folder).entryList({page + ".*.tmp"}, QDir::Files);
        QCOMPARE(temporary.size(), 1);
        swapped = folder + "/" + temporary.at(0);
        QVERIFY(QFile::rename(swapped, victim + ".moved"));
        if (hard)
            QVERIFY(::link(QFile::encodeName(victim).constData(), QFile::encodeName(swapped).constData())
                    == 0);
        else
            QVERIFY(QFile::link(victim, swapped));
    };
    const ReportOutcome outcome = writeReportPages(channels(3, "N"), false, QString(), options, &control,
                                                   hooks);
    QVERIFY(!swapped.isEmpty());
    const bool main = page == "rep.htm";
    QCOMPARE(int(outcome), int(main ? ReportOutcome::MainPageFailed : ReportOutcome::Written));
    const QString cause = "временный файл страницы заменён другим файлом";
    const QString path = QDir::toNativeSeparators(folder + "/" + page);
    QCOMPARE(failureTexts(control),
             QStringList(main ? "Отчёт HTML не записан: " + path + ": " + cause
                              : "Отчёт HTML: не записаны страницы каналов: 1 из 3; первая: " + path + ": "
                                    + cause));
    QCOMPARE(int(control.failures.at(0).kind),
             int(main ? ReportFailureKind::MainPage : ReportFailureKind::ChannelPages));
    // The old page stays, a file of its own; the user's file is as it was.
    QVERIFY(!QFileInfo(folder + "/" + page).isSymLink());
    QCOMPARE(readFileBytes(folder + "/" + page), oldReport.value(page));
    QCOMPARE(readFileBytes(victim), victimBytes);
    struct stat status;
    QVERIFY(::stat(QFile::encodeName(victim).constData(), &status) == 0);
    QCOMPARE(int(status.st_nlink), 1); // the link at the temporary name went, as the file would
    QVERIFY(temporaryFiles(folder).isEmpty());
    if (!main) {
        const QString mainPage = readPage(options.htmlFile);
        QCOMPARE(mainPage.count("<a href"), 2);
        QVERIFY(!mainPage.contains("rep1.htm"));
        QVERIFY(readPage(folder + "/rep2.htm").contains("N102&nbsp;: BHZ"));
    }
#endif
}

void tst_reportjob::mainPageRenameRetried_data()
{
    QTest::addColumn<int>("refused"); // attempts refused; -1: every one
    QTest::addColumn<int>("stopAt");  // the attempt before which the burst is stopped; 0: none
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("attempts");
    // clang-format off
    QTest::newRow("refused once") << 1 << 0 << int(ReportOutcome::Written) << 2;
    QTest::newRow("refused three times") << 3 << 0 << int(ReportOutcome::Written) << 4;
    QTest::newRow("refused every time") << -1 << 0 << int(ReportOutcome::MainPageFailed) << 7;
    QTest::newRow("stopped while retried") << -1 << 2 << int(ReportOutcome::BurstStopped) << 2;
    // clang-format on
}

void tst_reportjob::mainPageRenameRetried()
{
    // The main page's rename is refused after the channel pages were put in place (a folder stands
    // in its place for a while, as a reader holding it open on Windows): it is tried again for a
    // short while. Put in place, it links the new pages; never put in place, the old one stays, the
    // failure names the main page, and no temporary file is left.
    QFETCH(int, refused);
    QFETCH(int, stopAt);
    QFETCH(int, outcome);
    QFETCH(int, attempts);
    writeOldReport();
    ReportControl control;
    ReportHooks hooks;
    int tried = 0;
    hooks.beforeRename = [&](const QString &place) {
        if (place != options.htmlFile)
            return;
        ++tried;
        if (tried == stopAt)
            control.burstStopped = true;
        if (tried == 1) {
            QVERIFY(QFile::rename(options.htmlFile, folder + "/aside"));
            QVERIFY(QDir(folder).mkdir("rep.htm"));
        } else if (tried == refused + 1) {
            QVERIFY(QDir(folder).rmdir("rep.htm"));
        }
    };
    QCOMPARE(int(writeReportPages(channels(10, "N"), false, QString(), options, &control, hooks)), outcome);
    QCOMPARE(tried, attempts);
    QVERIFY(temporaryFiles(folder).isEmpty());
    if (outcome == int(ReportOutcome::Written)) {
        QVERIFY(control.failures.isEmpty());
        const QString main = readPage(options.htmlFile);
        QCOMPARE(main.count("<a href"), 10);
        QVERIFY(main.contains("<td><b>N109&nbsp;:</td>"));
        return;
    }
    QVERIFY(QFileInfo(options.htmlFile).isDir());
    if (outcome == int(ReportOutcome::MainPageFailed)) {
        QCOMPARE(control.failures.size(), 1);
        const QString failure = control.failures.at(0).text;
        QVERIFY2(
            failure.startsWith("Отчёт HTML не записан: " + QDir::toNativeSeparators(options.htmlFile) + ": "),
            qPrintable(failure));
        QVERIFY(failure.size() > QString("Отчёт HTML не записан: " + options.htmlFile + ": ").size());
    }
    QCOMPARE(readFileBytes(folder + "/aside"), oldReport.value("rep.htm"));
}

void tst_reportjob::staleTemporaryFiles_data()
{
    QTest::addColumn<QString>("pattern"); // %1 stands for the machine, %2 for the process id
    QTest::addColumn<QString>("writer");  // "dead" (another process), "self" (this one's id, not made
                                          // by it) or "left" (made by this process, left behind)
    QTest::addColumn<QString>("machine"); // "this" or "other"
    QTest::addColumn<bool>("turnHeld");
    QTest::addColumn<int>("ageMinutes"); // since it was last written
    QTest::addColumn<bool>("removed");
    // clang-format off
    QTest::newRow("main page, this machine, turn held") << "rep.htm.%1-%2-3.tmp" << "dead" << "this" << true << 0 << true;
    QTest::newRow("channel page, this machine, turn held") << "rep17.htm.%1-%2-12.tmp" << "dead" << "this" << true << 0 << true;
    // Without the turn nothing vouches that its writer has ended.
    QTest::newRow("this machine, no turn") << "rep17.htm.%1-%2-12.tmp" << "dead" << "this" << false << 50 << false;
    QTest::newRow("this machine, no turn, untouched an hour") << "rep17.htm.%1-%2-12.tmp" << "dead" << "this" << false << 61 << true;
    // The lock of another machine may be its own (NFS with local locks): only an hour vouches.
    QTest::newRow("another machine, turn held") << "rep.htm.%1-%2-3.tmp" << "dead" << "other" << true << 50 << false;
    QTest::newRow("another machine, untouched an hour") << "rep.htm.%1-%2-3.tmp" << "dead" << "other" << true << 61 << true;
    // This process's id in another pid namespace: not this process's own.
    QTest::newRow("this process's id, not its own, no turn") << "rep.htm.%1-%2-3.tmp" << "self" << "this" << false << 0 << false;
    QTest::newRow("this process's id, not its own, turn held") << "rep.htm.%1-%2-3.tmp" << "self" << "this" << true << 0 << true;
    QTest::newRow("this process's own, left behind, no turn") << "rep.htm.%1-%2-3.tmp" << "left" << "this" << false << 0 << true;
    // Names of an older version name no machine.
    QTest::newRow("no machine, turn held") << "rep.htm.%2-3.tmp" << "dead" << "this" << true << 0 << false;
    QTest::newRow("no machine, untouched an hour") << "rep.htm.%2-3.tmp" << "dead" << "this" << true << 61 << true;
    // Another report's, however long untouched.
    QTest::newRow("another report beginning with the base") << "repx.htm.%1-%2-3.tmp" << "dead" << "this" << true << 120 << false;
    QTest::newRow("another report, digits and more") << "rep17a.htm.%1-%2-3.tmp" << "dead" << "this" << true << 120 << false;
    QTest::newRow("another report's main page") << "rep.html.%1-%2-3.tmp" << "dead" << "this" << true << 120 << false;
    QTest::newRow("not a page") << "rep17.txt.%1-%2-3.tmp" << "dead" << "this" << true << 120 << false;
    QTest::newRow("not the pattern") << "rep.htm.%2.tmp" << "dead" << "this" << true << 120 << false;
    // A neighbour rep0.htm's pages are rep00.htm, rep01.htm…: never this report's page 0 or 1.
    QTest::newRow("a page number with a leading zero") << "rep01.htm.%1-%2-3.tmp" << "dead" << "this" << true << 0 << false;
    // clang-format on
}

void tst_reportjob::staleTemporaryFiles()
{
    // The sweep at a report's start removes a temporary file of the report only when its writer
    // has surely ended: this process's own left behind; with the turn held, one of another
    // process of this machine; any other one once nothing has written it for an hour.
    QFETCH(QString, pattern);
    QFETCH(QString, writer);
    QFETCH(QString, machine);
    QFETCH(bool, turnHeld);
    QFETCH(int, ageMinutes);
    QFETCH(bool, removed);
    const qint64 pid = writer == "dead" ? deadPid() : QCoreApplication::applicationPid();
    const QString host = machine == "this" ? ReportFiles::thisMachine() : QStringLiteral("0badf00d");
    QVERIFY(host != QStringLiteral("0badf00d") || machine == "other");
    const QString name = QString(pattern).replace("%1", host).replace("%2", QString::number(pid));
    const QString path = folder + "/" + name;
    QVERIFY(writeFileBytes(path, "half a page"));
    const ReportFiles files(options.htmlFile, options.htmlBase);
    if (writer == "left") {
        OwnTemporaryFiles::add(files.folder() + "/" + name);
        OwnTemporaryFiles::leave(files.folder() + "/" + name);
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(now.addSecs(-60 * ageMinutes), QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(sweepTemporaryFiles(files, turnHeld, now), removed ? 1 : 0);
    QCOMPARE(QFile::exists(path), !removed);
    if (turnHeld) {
        // A report holding its turn sweeps alike, and leaves the file or writes beside it.
        QVERIFY(writeFileBytes(path, "half a page"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(now.addSecs(-60 * ageMinutes), QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(writeReport(channels(2, "N"), false, QString(), options));
        QCOMPARE(QFile::exists(path), !removed);
        QCOMPARE(folderFiles(folder).size(), removed ? 4 : 5);
    }
}

void tst_reportjob::namesOfTheReport_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    const QString m = ReportFiles::thisMachine();
    // clang-format off
    QTest::newRow("main page") << "rep.htm" << int(ReportFiles::Kind::MainPage);
    QTest::newRow("channel page") << "rep0.htm" << int(ReportFiles::Kind::ChannelPage);
    QTest::newRow("channel page 1234") << "rep1234.htm" << int(ReportFiles::Kind::ChannelPage);
    QTest::newRow("lock file") << "rep.htm.lock" << int(ReportFiles::Kind::LockFile);
    QTest::newRow("main page's temporary") << "rep.htm." + m + "-12-3.tmp" << int(ReportFiles::Kind::Temporary);
    QTest::newRow("channel page's temporary") << "rep5.htm." + m + "-12-3.tmp" << int(ReportFiles::Kind::Temporary);
    QTest::newRow("an older temporary") << "rep5.htm.12-3.tmp" << int(ReportFiles::Kind::Temporary);
    QTest::newRow("base alone") << "rep.htm.htm" << int(ReportFiles::Kind::Foreign);
    QTest::newRow("base and no number") << "rep.htm" "l" << int(ReportFiles::Kind::Foreign);
    QTest::newRow("another report that begins with the base") << "report.htm" << int(ReportFiles::Kind::Foreign);
    QTest::newRow("its channel page") << "report7.htm" << int(ReportFiles::Kind::Foreign);
    QTest::newRow("its temporary") << "repx.htm." + m + "-12-3.tmp" << int(ReportFiles::Kind::Foreign);
    QTest::newRow("digits and a letter") << "rep1a.htm" << int(ReportFiles::Kind::Foreign);
    QTest::newRow("a shorter report") << "re.htm" << int(ReportFiles::Kind::Foreign);
    QTest::newRow("another lock") << "rep0.htm.lock" << int(ReportFiles::Kind::Foreign);
    QTest::newRow("temporary of the lock") << "rep.htm.lock." + m + "-12-3.tmp" << int(ReportFiles::Kind::Foreign);
    // The number exactly as the writer writes it.
    QTest::newRow("leading zeros") << "rep007.htm" << int(ReportFiles::Kind::Foreign);
    QTest::newRow("zero twice") << "rep00.htm" << int(ReportFiles::Kind::Foreign);
    QTest::newRow("a leading zero") << "rep01.htm" << int(ReportFiles::Kind::Foreign);
    QTest::newRow("a leading zero, temporary") << "rep01.htm." + m + "-12-3.tmp" << int(ReportFiles::Kind::Foreign);
    QTest::newRow("Arabic-Indic digit") << QString("rep") + QChar(0x0661) + ".htm" << int(ReportFiles::Kind::Foreign);
    QTest::newRow("full-width digit") << QString("rep") + QChar(0xff11) + ".htm" << int(ReportFiles::Kind::Foreign);
    QTest::newRow("a number past int") << "rep99999999999.htm" << int(ReportFiles::Kind::Foreign);
    // clang-format on
}

void tst_reportjob::namesOfTheReport()
{
    // A name belongs to the report only when it is exactly its main page, its base, digits and
    // ".htm", one of those with a temporary suffix, or its lock file.
    QFETCH(QString, name);
    QFETCH(int, kind);
    const ReportFiles files(folder + "/rep.htm", folder + "/rep");
    QCOMPARE(int(files.classify(name).kind), kind);
}

void tst_reportjob::nameWithALineBreak()
{
    // A report whose name holds a line break knows its own temporary files, and the sweep of its
    // turn removes those of a writer that has ended. Its lock file is absolute like them.
    const QString name = QStringLiteral("re\np");
    const ReportFiles files(folder + "/" + name + ".htm", folder + "/" + name);
    QVERIFY(QFileInfo(files.lockFile()).isAbsolute());
    QCOMPARE(files.lockFile(), files.folder() + "/" + name + ".htm.lock");
    const ReportFiles relative(name + ".htm", name);
    QVERIFY(QFileInfo(relative.lockFile()).isAbsolute());
    for (const int number : {-1, 3}) {
        const QString own = QFileInfo(files.temporaryFile(number, 7)).fileName();
        QCOMPARE(int(files.classify(own).kind), int(ReportFiles::Kind::Temporary));
        const QString dead = QString(own).replace("-" + QString::number(QCoreApplication::applicationPid())
                                                      + "-",
                                                  "-" + QString::number(deadPid()) + "-");
        QVERIFY(dead != own);
        QVERIFY(writeFileBytes(folder + "/" + dead, "half a page"));
    }
    QCOMPARE(sweepTemporaryFiles(files, true, QDateTime::currentDateTimeUtc()), 2);
    QVERIFY(temporaryFiles(folder).isEmpty());
}

void tst_reportjob::temporaryNamesFitTheFileSystem_data()
{
    QTest::addColumn<int>("length"); // of the main page's name
    QTest::newRow("short") << 7;
    QTest::newRow("room for no suffix") << 246;
    QTest::newRow("at the limit") << 255;
    QTest::newRow("at the limit, Cyrillic") << -250;
}

void tst_reportjob::temporaryNamesFitTheFileSystem()
{
    // A report whose page names fit the file system gets temporary names that fit, and that the
    // sweep knows as its own: every page is written and linked, none is left behind.
    QFETCH(int, length);
    const bool cyrillic = length < 0;
    length = qAbs(length);
    // Page 10 has two characters more than the main page: its name fits too.
    QString base = cyrillic ? QString(length / 2 - 5, QChar(0x0416)) + "r" : QString(length - 6, 'r');
    if (cyrillic)
        base += "rrr";
    options.htmlFile = folder + "/" + base + ".htm";
    options.htmlBase = folder + "/" + base;
    options.mainColumns = 1;
    const ReportFiles files(options.htmlFile, options.htmlBase);
    QVERIFY(ReportFiles::nameLength(QFileInfo(files.channelPage(10)).fileName()) <= ReportFiles::nameLimit());
    for (int number : {-1, 0, 10}) {
        const QString name = QFileInfo(files.temporaryFile(number, 18446744073709551615ull)).fileName();
        QVERIFY2(ReportFiles::nameLength(name) <= ReportFiles::nameLimit(), qPrintable(name));
        QCOMPARE(int(files.classify(name).kind), int(ReportFiles::Kind::Temporary));
        QCOMPARE(files.classify(name).machine, ReportFiles::thisMachine());
    }
    ReportControl control;
    QCOMPARE(writeReportPages(channels(11, "N"), false, QString(), options, &control),
             ReportOutcome::Written);
    QVERIFY(control.failures.isEmpty());
    QCOMPARE(readPage(options.htmlFile).count("<a href"), 11);
    QVERIFY(readPage(files.channelPage(10)).contains("N110&nbsp;: BHZ"));
    QVERIFY(temporaryFiles(folder).isEmpty());
}

void tst_reportjob::countsPast31Bits()
{
    // The temporary names' count goes on past 2^31 into names the sweep still knows.
    setNextTemporaryCount(quint64(1) << 31);
    QStringList seen;
    ReportControl control;
    ReportHooks hooks;
    hooks.beforeRename = [&](const QString &) {
        if (seen.isEmpty())
            seen = temporaryFiles(folder);
    };
    QCOMPARE(writeReportPages(channels(3, "N"), false, QString(), options, &control, hooks),
             ReportOutcome::Written);
    QCOMPARE(seen.size(), 4);
    const ReportFiles files(options.htmlFile, options.htmlBase);
    for (const QString &name : seen) {
        QVERIFY2(name.contains(QRegularExpression("-214748364[89]\\.tmp$|-214748365[01]\\.tmp$")),
                 qPrintable(name));
        QCOMPARE(int(files.classify(name).kind), int(ReportFiles::Kind::Temporary));
    }
    QVERIFY(temporaryFiles(folder).isEmpty());
}

void tst_reportjob::anotherReportKeepsItsPages()
{
    // Another process writes "rep.htm" (slowly) while this one writes "re.htm" and "repx.htm" into
    // the same folder, each report with its own lock: neither sweep touches the other's
    // temporary files, and the other's report is whole with every link.
    QProcess child;
    QVERIFY(startSlowWriter(child, folder));
    const QStringList childFiles = temporaryFiles(folder);
    QVERIFY(childFiles.size() >= 6);
    for (const char *other : {"re", "repx"}) {
        ReportOptions o = options;
        o.htmlFile = folder + "/" + other + ".htm";
        o.htmlBase = folder + "/" + other;
        QVERIFY(writeReport(channels(3, "P"), false, QString(), o));
    }
    for (const QString &name : childFiles)
        QVERIFY2(QFile::exists(folder + "/" + name), qPrintable(name));
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(readPage(options.htmlFile).count("<a href"), 40);
    QVERIFY(temporaryFiles(folder).isEmpty());
}

void tst_reportjob::runningJobKeepsItsFiles()
{
    // A report of this process sweeps no temporary file of another report of this process still
    // being written, though both are of its pattern: page 0 of "rep" is the main page of "rep0".
    ReportRunner runner;
    std::atomic<bool> release{false};
    std::atomic<int> pages{0};
    reportRunnerHooks(runner).beforeWrite = [&](const QString &) {
        if (++pages == 4)
            while (!release)
                QThread::msleep(1);
    };
    QSignalSpy ended(&runner, &ReportRunner::finished);
    QVERIFY(runner.start(ReportInput{channels(6, "N"), false, QString(), options, 1}));
    QTRY_COMPARE(int(pages), 4);
    const QStringList running = temporaryFiles(folder);
    QCOMPARE(running.size(), 5); // the main page and pages 0 to 3
    ReportOptions other = options;
    other.htmlFile = folder + "/rep0.htm";
    other.htmlBase = folder + "/rep0";
    QVERIFY(writeReport(channels(2, "M"), false, QString(), other));
    for (const QString &name : running)
        QVERIFY2(QFile::exists(folder + "/" + name), qPrintable(name));
    release = true;
    QVERIFY(ended.wait(20000));
    QVERIFY(ended.at(0).at(0).value<ReportResult>().outcome == ReportOutcome::Written);
    QVERIFY(temporaryFiles(folder).isEmpty());
    QVERIFY(readPage(folder + "/rep0.htm").contains("N100&nbsp;: BHZ"));
}

void tst_reportjob::killDuringPageWriting()
{
    // A process killed while it writes the pages leaves the old report whole, its temporary files
    // and its lock file, whose lock died with it; the next report takes the lock at once and
    // removes them.
    writeOldReport();
    QProcess child;
    QVERIFY(startSlowWriter(child, folder));
    const qint64 pid = child.processId();
    ReportControl control;
    ReportHooks hooks;
    hooks.lockWaitMs = 0;
    // The child holds the lock while it writes.
    QCOMPARE(writeReportPages(channels(3, "N"), false, QString(), options, &control, hooks),
             ReportOutcome::Busy);
    control.failures.clear();
    ::kill(pid_t(pid), SIGKILL);
    QVERIFY(child.waitForFinished(20000));
    const QStringList left = temporaryFiles(folder);
    QVERIFY2(left.size() >= 6, qPrintable(left.join(' ')));
    for (const QString &name : left)
        QVERIFY2(name.contains(QStringLiteral(".%1-%2-").arg(ReportFiles::thisMachine()).arg(pid)),
                 qPrintable(name));
    Files now = folderFiles(folder);
    for (const QString &name : left)
        now.remove(name);
    QVERIFY(now.contains("rep.htm.lock"));
    QCOMPARE(now, oldReport);

    QCOMPARE(writeReportPages(channels(3, "N"), false, QString(), options, &control, hooks),
             ReportOutcome::Written);
    QVERIFY(control.failures.isEmpty());
    QVERIFY(temporaryFiles(folder).isEmpty());
    QCOMPARE(readFileBytes(folder + "/rep.htm.lock"), QByteArray());
}

void tst_reportjob::writersTakeTurns()
{
    // Another process writes the report (slowly): a writer of this process waits for its turn,
    // and begins its pages only once the other's report is whole in place.
    writeOldReport();
    QProcess child;
    QVERIFY(startSlowWriter(child, folder));
    ReportControl control;
    ReportHooks hooks;
    hooks.lockWaitMs = 20000;
    QString mainAtFirstWrite;
    hooks.beforeWrite = [&](const QString &) {
        if (mainAtFirstWrite.isNull())
            mainAtFirstWrite = readPage(options.htmlFile);
    };
    QCOMPARE(writeReportPages(channels(3, "P"), false, QString(), options, &control, hooks),
             ReportOutcome::Written);
    QVERIFY2(mainAtFirstWrite.contains("<td><b>K139&nbsp;:</td>"), qPrintable(mainAtFirstWrite.left(400)));
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitCode(), 0);
    const QString main = readPage(options.htmlFile);
    QVERIFY(main.contains("<td><b>P102&nbsp;:</td>") && !main.contains("K1"));
    QVERIFY(readPage(folder + "/rep39.htm").contains(QRegularExpression("K1[0-9][0-9]&nbsp;: BHZ")));
    QVERIFY(temporaryFiles(folder).isEmpty());
    QVERIFY(QFile::exists(folder + "/rep.htm.lock"));
}

void tst_reportjob::busyWhileAnotherWrites_data()
{
    QTest::addColumn<bool>("cancel"); // cancelled while it waits, else the wait runs out
    QTest::newRow("wait runs out") << false;
    QTest::newRow("cancelled") << true;
}

void tst_reportjob::busyWhileAnotherWrites()
{
    // While another process holds the report past the wait, a writer of this process gives Busy
    // (or Cancelled, cancelled while it waits) and touches nothing: not the report, not the other's
    // temporary files, whatever process id they carry (one of another pid namespace can be an id
    // that no process here has).
    QFETCH(bool, cancel);
    writeOldReport();
    QProcess child;
    QVERIFY(startSlowWriter(child, folder));
    const QString foreign =
        QStringLiteral("rep7.htm.%1-%2-5.tmp").arg(ReportFiles::thisMachine()).arg(deadPid());
    QVERIFY(writeFileBytes(folder + "/" + foreign, "a page of the other"));
    const QStringList childFiles = temporaryFiles(folder);
    ReportControl control;
    ReportHooks hooks;
    hooks.lockWaitMs = cancel ? 20000 : 300;
    int writes = 0;
    hooks.beforeWrite = [&](const QString &) { ++writes; };
    std::thread canceller;
    if (cancel)
        canceller = std::thread([&control] {
            QThread::msleep(200);
            control.cancelled = true;
        });
    const ReportOutcome outcome = writeReportPages(channels(3, "P"), false, QString(), options, &control,
                                                   hooks);
    if (canceller.joinable())
        canceller.join();
    QCOMPARE(int(outcome), int(cancel ? ReportOutcome::Cancelled : ReportOutcome::Busy));
    QCOMPARE(writes, 0);
    if (cancel)
        QVERIFY(control.failures.isEmpty());
    else
        QCOMPARE(failureTexts(control),
                 QStringList("Отчёт HTML не записан: " + QDir::toNativeSeparators(folder + "/rep.htm.lock")
                             + ": этот отчёт пишет другая копия программы"));
    for (const QString &name : childFiles)
        QVERIFY2(QFile::exists(folder + "/" + name), qPrintable(name));
    QCOMPARE(readFileBytes(options.htmlFile), oldReport.value("rep.htm"));
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(readPage(options.htmlFile).contains("<td><b>K139&nbsp;:</td>"));
    // Its turn come, the next report sweeps what the other left of its pattern.
    QVERIFY(QFile::exists(folder + "/" + foreign));
    QVERIFY(writeReport(channels(3, "P"), false, QString(), options));
    QVERIFY(temporaryFiles(folder).isEmpty());
}

void tst_reportjob::runnerTakesOneJobAtATime()
{
    // A job runs on the runner's thread from its own input; a second start while it runs is
    // refused; its end comes as one signal with its input and outcome.
    ReportRunner runner;
    std::atomic<bool> release{false};
    QThread *writer = nullptr;
    reportRunnerHooks(runner).beforeWrite = [&](const QString &) {
        writer = QThread::currentThread();
        while (!release)
            QThread::msleep(1);
    };
    QSignalSpy ended(&runner, &ReportRunner::finished);
    ReportInput input{channels(3, "N"), false, QString(), options, 5};
    QVERIFY(runner.start(input));
    input.stations.clear(); // the job holds its own copy
    QVERIFY(runner.isRunning());
    QVERIFY(runner.runningInput() && runner.runningInput()->generation == 5);
    QVERIFY(!runner.start(input));
    release = true;
    QVERIFY(ended.wait(20000));
    QCOMPARE(ended.size(), 1);
    const ReportResult result = ended.at(0).at(0).value<ReportResult>();
    QVERIFY(result.outcome == ReportOutcome::Written);
    QCOMPARE(result.input.generation, quint64(5));
    QVERIFY(!runner.isRunning());
    QVERIFY(writer && writer != QThread::currentThread());
    QVERIFY(readPage(options.htmlFile).contains("<td><b>N102&nbsp;:</td>"));
}

void tst_reportjob::runnerAtClose_data()
{
    QTest::addColumn<int>("writeMs");  // each page's writing
    QTest::addColumn<int>("renameMs"); // each rename
    QTest::addColumn<int>("close");    // ReportClose
    QTest::addColumn<bool>("newMain"); // the new main page is in place afterwards
    QTest::addColumn<int>("pages");
    // A bound of 500 ms.
    // clang-format off
    QTest::newRow("ends within the bound") << 2 << 0 << int(ReportClose::Finished) << true << 20;
    QTest::newRow("pages cannot be written in time") << 60 << 0 << int(ReportClose::Cancelled) << false << 20;
    // Its renames held (-2) until the close has told the job to stop after the first bound.
    QTest::newRow("burst completes in the second bound") << 0 << -2 << int(ReportClose::Finished) << true << 20;
    QTest::newRow("burst outlasts the second bound") << 0 << 10 << int(ReportClose::BurstStopped) << false << 150;
    // A rename that does not return (-1) until the close has given up on it.
    QTest::newRow("answers neither wait") << 0 << -1 << int(ReportClose::Abandoned) << false << 20;
    // clang-format on
}

void tst_reportjob::runnerAtClose()
{
    // At close a running job gets the bound; one still writing its pages is then cancelled, one in
    // its burst gets the bound again and is stopped between two renames after it. Either way the
    // old main page stays unless the report was put in place, and no temporary file is left.
    QFETCH(int, writeMs);
    QFETCH(int, renameMs);
    QFETCH(int, close);
    QFETCH(bool, newMain);
    QFETCH(int, pages);
    const int bound = 500;
    writeOldReport();
    ReportRunner runner;
    std::atomic<bool> inBurst{false};
    std::atomic<bool> released{false};
    reportRunnerHooks(runner).beforeWrite = [&](const QString &) { QThread::msleep(writeMs); };
    reportRunnerHooks(runner).beforeRename = [&](const QString &) {
        inBurst = true;
        if (renameMs >= 0)
            QThread::msleep(renameMs);
        else if (renameMs == -2)
            while (!currentReportControl()->cancelled)
                QThread::msleep(1);
        else
            while (!released)
                QThread::msleep(5);
    };
    QSignalSpy ended(&runner, &ReportRunner::finished);
    QVERIFY(runner.start(ReportInput{channels(pages, "N"), false, QString(), options, 1}));
    if (renameMs != 0)
        QTRY_VERIFY(inBurst);
    QElapsedTimer t;
    t.start();
    QCOMPARE(int(runner.finishAtClose(bound)), close);
    const qint64 took = t.elapsed();
    released = true;
    QVERIFY(!runner.isRunning());
    // Within the first bound plus a page, and never past the second bound.
    QVERIFY2(took < 2 * bound + 100, qPrintable(QString::number(took)));
    if (close != int(ReportClose::Finished) || renameMs != 0)
        QVERIFY2(took >= bound - 20, qPrintable(QString::number(took)));
    // The job left running ends once its rename returns, with nothing of its own left behind.
    QTRY_VERIFY(temporaryFiles(folder).isEmpty());
    QCOMPARE(readFileBytes(options.htmlFile) != oldReport.value("rep.htm"), newMain);
    if (close == int(ReportClose::Cancelled))
        QCOMPARE(folderFiles(folder), oldReport);
    QVERIFY(temporaryFiles(folder).isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(ended.size(), 0);
}

void tst_reportjob::abandonedPoolFreedOnceItsJobEnds()
{
#ifndef Q_OS_LINUX
    QSKIP("counts the process's threads in /proc");
#else
    // A runner let go while its job answers nothing leaves that job its thread; once the job
    // ends, the thread and its pool go.
    const auto threads = [] {
        return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    QTest::qWait(200); // the threads of the tests before have ended
    const int before = threads();
    auto *runner = new ReportRunner;
    std::atomic<bool> release{false};
    std::atomic<bool> writing{false};
    reportRunnerHooks(*runner).beforeWrite = [&](const QString &) {
        writing = true;
        while (!release)
            QThread::msleep(2);
    };
    QVERIFY(runner->start(ReportInput{channels(3, "N"), false, QString(), options, 1}));
    QTRY_VERIFY(writing);
    QCOMPARE(int(runner->finishAtClose(50)), int(ReportClose::Abandoned));
    delete runner;
    QVERIFY(threads() > before);
    release = true;
    QTRY_COMPARE(threads(), before);
    QVERIFY(temporaryFiles(folder).isEmpty());
#endif
}

void tst_reportjob::lockFileThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("standing");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a dangling symbolic link") << "dangling link";
    QTest::newRow("a symbolic link to a file") << "link";
#ifdef Q_OS_UNIX
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a socket") << "socket";
#endif
}

void tst_reportjob::lockFileThatCannotBeOpened()
{
    // A lock file stands but cannot be opened as one: the report is not written, and says so at
    // once, never waiting the 5 s of a lock held by another. A link at its place is not followed:
    // nothing is made at its target.
    QFETCH(QString, standing);
    writeOldReport();
    const QString lock = folder + "/rep.htm.lock";
    const QString target = folder + "/target";
    QVERIFY(QFile::remove(lock));
    if (standing == "folder")
        QVERIFY(QDir(folder).mkdir("rep.htm.lock"));
    else if (standing == "dangling link")
        QVERIFY(QFile::link(target, lock));
#ifdef Q_OS_UNIX
    else if (standing == "fifo")
        QVERIFY(::mkfifo(QFile::encodeName(lock).constData(), 0666) == 0);
    else if (standing == "socket")
        QVERIFY(bindSocket(lock));
#endif
    else
        QVERIFY(writeFileBytes(target, "x") && QFile::link(target, lock));
    const Files before = folderFiles(folder);
    ReportControl control;
    QElapsedTimer took;
    took.start();
    QCOMPARE(int(writeReportPages(channels(3, "N"), false, QString(), options, &control)),
             int(ReportOutcome::LockFailed));
    QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(control.failures.size(), 1);
    QCOMPARE(int(control.failures.at(0).kind), int(ReportFailureKind::Lock));
    const QString said = "Отчёт HTML не записан: " + QDir::toNativeSeparators(lock) + ": ";
    QVERIFY2(control.failures.at(0).text.startsWith(said) && control.failures.at(0).text.size() > said.size(),
             qPrintable(control.failures.at(0).text));
    QCOMPARE(folderFiles(folder), before);
    QCOMPARE(QFileInfo::exists(target), standing == "link");
    QFile::remove(lock);
    QDir(folder).rmdir("rep.htm.lock");
#ifdef Q_OS_UNIX
    if (socketAtLock >= 0)
        ::close(socketAtLock);
    socketAtLock = -1;
#endif
}

void tst_reportjob::fifoWithoutTheRightToWrite()
{
#ifndef Q_OS_UNIX
    QSKIP("FIFOs and user ids are POSIX");
#else
    // A FIFO at the lock's place that this user may read but not write (root's, of mode 444): the
    // lock is refused at once as no lock file, never waiting for a writer of the FIFO.
    const QString lock = folder + "/rep.htm.lock";
    QVERIFY(::mkfifo(QFile::encodeName(lock).constData(), 0444) == 0);
    QVERIFY(::chmod(QFile::encodeName(lock).constData(), 0444) == 0);
    QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther));
    const QByteArray seen = runAsOrdinaryUser(
        folder,
        [&lock] {
            ReportLock taken;
            const ReportLock::Taken got = taken.take(lock, 300, [] { return false; });
            return QByteArray::number(int(got)) + ' ' + taken.errorText().toUtf8();
        },
        5000);
    QCOMPARE(seen, QByteArray::number(int(ReportLock::Failed)) + ' ');
#endif
}

void tst_reportjob::writtenWithoutLocks()
{
#ifndef Q_OS_LINUX
    QSKIP("flock is made to fail through the dynamic linker");
#else
    // A file system without locks (flock fails with ENOLCK): the report is written all the same
    // and says that it went on without the lock.
    noLocks = true;
    ReportControl control;
    const ReportOutcome outcome = writeReportPages(channels(3, "N"), false, QString(), options, &control);
    noLocks = false;
    QCOMPARE(int(outcome), int(ReportOutcome::Written));
    QCOMPARE(failureTexts(control), QStringList("Отчёт HTML пишется без блокировки: "
                                                + QDir::toNativeSeparators(folder + "/rep.htm.lock") + ": "
                                                + qt_error_string(ENOLCK)));
    QCOMPARE(int(control.failures.at(0).kind), int(ReportFailureKind::NoLock));
    QCOMPARE(readPage(options.htmlFile).count("<a href"), 3);
    QVERIFY(temporaryFiles(folder).isEmpty());
#endif
}

void tst_reportjob::failedOpenOnWindows_data()
{
    using namespace WindowsCode;
    QTest::addColumn<quint32>("openError");
    QTest::addColumn<quint32>("attributes");
    QTest::addColumn<quint32>("attributesError");
    QTest::addColumn<LockTry>("taken");
    const quint32 archive = 0x20; // a plain file's attributes
    const quint32 unread = invalidFileAttributes;
    QTest::newRow("a file that refuses this user")
        << errorAccessDenied << archive << errorSuccess << LockTry::CannotOpen;
    QTest::newRow("a file pending deletion")
        << errorAccessDenied << unread << errorAccessDenied << LockTry::Passing;
    QTest::newRow("a file a scanner holds")
        << errorSharingViolation << unread << errorSharingViolation << LockTry::Passing;
    QTest::newRow("a file a scanner holds, its attributes read")
        << errorSharingViolation << archive << errorSuccess << LockTry::Passing;
    QTest::newRow("no file and no right to make one")
        << errorAccessDenied << unread << errorFileNotFound << LockTry::CannotMake;
    QTest::newRow("no file") << errorFileNotFound << unread << errorFileNotFound << LockTry::CannotMake;
    QTest::newRow("no folder") << errorPathNotFound << unread << errorPathNotFound << LockTry::CannotMake;
    QTest::newRow("no file and a full disk")
        << errorDiskFull << unread << errorFileNotFound << LockTry::CannotMake;
    QTest::newRow("no file and an error that goes by")
        << errorSharingViolation << unread << errorFileNotFound << LockTry::Passing;
    QTest::newRow("a folder") << errorAccessDenied << fileAttributeDirectory << errorSuccess
                              << LockTry::CannotOpen;
    QTest::newRow("a folder a scanner holds")
        << errorSharingViolation << fileAttributeDirectory << errorSuccess << LockTry::CannotOpen;
    QTest::newRow("a reparse point") << errorSharingViolation << (fileAttributeReparsePoint | archive)
                                     << errorSuccess << LockTry::CannotOpen;
    QTest::newRow("a file the system cannot reach")
        << errorCantAccessFile << archive << errorSuccess << LockTry::CannotOpen;
    QTest::newRow("a file the system cannot reach, its attributes refused")
        << errorCantAccessFile << unread << errorAccessDenied << LockTry::CannotOpen;
}

void tst_reportjob::failedOpenOnWindows()
{
    // Windows' reading of a failed open of the lock file, from the open's error and the read of
    // the attributes at the place. A file whose attributes read but that refuses this user is
    // refused at once; a file pending deletion or one a scanner holds refuses its attributes too
    // and is tried again; only "not found" means that nothing stands, and then only an error
    // that says no file can be made lets the report go on without the lock; a folder or a
    // reparse point is never the lock file.
    QFETCH(quint32, openError);
    QFETCH(quint32, attributes);
    QFETCH(quint32, attributesError);
    QFETCH(LockTry, taken);
    QCOMPARE(tryName(failedLockOpenOnWindows(openError, attributes, attributesError)), tryName(taken));
}

void tst_reportjob::channelPagesNotWrittenAreSaid()
{
#ifndef Q_OS_UNIX
    QSKIP("the file size limit of the process is a POSIX facility");
#else
    // Channel pages that cannot be written (a file size limit lets the large ones fail) cost their
    // links, and the report says how many of how many, with the first and its cause.
    QVector<StationEntry> st = channels(5, "N");
    for (int n : {1, 3}) {
        QVector<CheckEntry> &checks = st[n].locations[0].channels[0].checks;
        for (int i = 0; i < 200; ++i)
            checks << check(utc(2026, 12, 14, 0, 0, 0).addSecs(60 * i), 1);
    }
    options.mainColumns = 1;
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = 4096;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    ReportControl control;
    const ReportOutcome outcome = writeReportPages(st, false, QString(), options, &control);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    QCOMPARE(int(outcome), int(ReportOutcome::Written));
    QCOMPARE(readPage(options.htmlFile).count("<a href"), 3);
    QCOMPARE(control.failures.size(), 1);
    QCOMPARE(int(control.failures.at(0).kind), int(ReportFailureKind::ChannelPages));
    // N101's page would have been page 1; it passed its number on.
    const QString said = "Отчёт HTML: не записаны страницы каналов: 2 из 5; первая: "
                         + QDir::toNativeSeparators(folder + "/rep1.htm") + ": ";
    QVERIFY2(control.failures.at(0).text.startsWith(said) && control.failures.at(0).text.size() > said.size(),
             qPrintable(control.failures.at(0).text));
    QVERIFY(temporaryFiles(folder).isEmpty());
#endif
}

void tst_reportjob::passingErrorOfTheLock_data()
{
    QTest::addColumn<int>("freedAfterMs");
    QTest::addColumn<int>("taken");
    QTest::newRow("gone within the wait") << 200 << int(ReportLock::Held);
    QTest::newRow("lasting past the wait") << -1 << int(ReportLock::Failed);
}

void tst_reportjob::passingErrorOfTheLock()
{
#ifndef Q_OS_UNIX
    QSKIP("descriptor limits are POSIX");
#else
    // Every descriptor of the process in use: the lock file's open fails with EMFILE, an error
    // that goes by once one is closed. The lock is tried again until the wait ends; it is no
    // file system without locks, so no report is written beside the lock's holder.
    QFETCH(int, freedAfterMs);
    QFETCH(int, taken);
    rlimit saved;
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = 128;
    QVERIFY(setrlimit(RLIMIT_NOFILE, &limit) == 0);
    QVector<int> filler;
    for (int fd; (fd = ::dup(0)) >= 0;)
        filler << fd;
    const auto freeAll = [&filler] {
        for (const int fd : qAsConst(filler))
            ::close(fd);
        filler.clear();
    };
    // The descriptors come free between two tries, once freedAfterMs have passed.
    QElapsedTimer waited;
    waited.start();
    const auto freedInTime = [&] {
        if (freedAfterMs >= 0 && waited.elapsed() >= freedAfterMs)
            freeAll();
        return false;
    };
    ReportLock lock;
    const ReportLock::Taken got = lock.take(folder + "/rep.htm.lock", 1000, freedInTime);
    const qint64 ms = waited.elapsed();
    freeAll();
    setrlimit(RLIMIT_NOFILE, &saved);
    QCOMPARE(int(got), taken);
    QVERIFY2(ms >= (freedAfterMs >= 0 ? freedAfterMs : 1000), qPrintable(QString::number(ms)));
    if (taken == ReportLock::Failed)
        QCOMPARE(lock.errorText(), qt_error_string(EMFILE));
    QCOMPARE(lock.held(), taken == ReportLock::Held);
#endif
}

void tst_reportjob::channelPageRenameRetried()
{
    // A channel page's rename refused for a while (a folder at its place, as a page a reader holds
    // open on Windows) is tried again from the burst's budget, and keeps its link.
    options.mainColumns = 1;
    writeOldReport();
    QVERIFY(QFile::remove(folder + "/rep2.htm"));
    QVERIFY(QDir(folder).mkdir("rep2.htm"));
    ReportControl control;
    ReportHooks hooks;
    int tried = 0;
    hooks.beforeRename = [&](const QString &place) {
        if (QFileInfo(place).fileName() == "rep2.htm" && ++tried == 3)
            QVERIFY(QDir(folder).rmdir("rep2.htm"));
    };
    QCOMPARE(writeReportPages(channels(6, "N"), false, QString(), options, &control, hooks),
             ReportOutcome::Written);
    QCOMPARE(tried, 3);
    QVERIFY(control.failures.isEmpty());
    QCOMPARE(readPage(options.htmlFile).count("<a href"), 6);
    QVERIFY(readPage(folder + "/rep2.htm").contains("N102&nbsp;: BHZ"));
    QVERIFY(temporaryFiles(folder).isEmpty());
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--write-slowly") == 0) {
        QCoreApplication app(argc, argv);
        return writeSlowly(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    tst_reportjob test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportjob.moc"
