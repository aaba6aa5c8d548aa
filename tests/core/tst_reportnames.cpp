// The overlap of two reports of one folder: which other reports a report counts as sharing its
// page names (only those whose lock file and main page both stand, a shortened lock name known by
// its report), what the log says of them over a spell, and what the sweep leaves them.
#include "formatsettings.h"
#include "reportfiles.h"
#include "reportfixture.h"
#include "reportjob.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The options of the report whose main page is the file page of folder.
ReportOptions reportAt(const QString &folder, const QString &page)
{
    ReportOptions o = baseOptions(folder);
    o.htmlFile = folder + "/" + page;
    o.htmlBase = htmlBaseOf(o.htmlFile);
    return o;
}

QString sharesNamesLine(const QString &file, const QString &other)
{
    return "Отчёт HTML: страницы отчёта " + QDir::toNativeSeparators(file)
           + " совпадают по именам со страницами отчёта " + QDir::toNativeSeparators(other)
           + "; дайте отчётам другие имена или папки";
}

// Writes the report of options, of two channels (pages 0 and 1), and gives what log logs of it.
QStringList writeAndLog(const ReportOptions &options, ReportFailureLog &log)
{
    ReportControl control;
    const ReportOutcome outcome = writeReportPages(channels(2, "N"), false, QString(), options, &control);
    if (outcome != ReportOutcome::Written)
        return {QStringLiteral("not written: ") + failureTexts(control).join("; ")};
    return log.take(outcome, control.failures);
}

} // namespace

class tst_reportnames : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString folder;
    ReportOptions options;

private slots:
    void initTestCase();
    void init();
    void reportsSharingNames_data();
    void reportsSharingNames();
    void lockWithoutItsReport_data();
    void lockWithoutItsReport();
    void reportJoiningDuringASpell();
    void shortenedLockKnownByItsReport_data();
    void shortenedLockKnownByItsReport();
};

void tst_reportnames::initTestCase()
{
    QVERIFY(dir.isValid());
    localeFormat.shortDateFormat = "dd.MM.yyyy";
    localeFormat.shortTimeFormat = "HH:mm:ss";
}

void tst_reportnames::init()
{
    folder = dir.path() + "/" + QTest::currentTestFunction() + "-" + QString(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    options = baseOptions(folder);
}

void tst_reportnames::reportsSharingNames_data()
{
    QTest::addColumn<QString>("main");       // this report's main page
    QTest::addColumn<QString>("other");      // the other report's, written before
    QTest::addColumn<QString>("sharedPage"); // a page name of both; empty when they share none
    // clang-format off
    QTest::newRow("a base and a number") << "zrd_statis.htm" << "zrd_statis2.htm" << "zrd_statis2.htm";
    QTest::newRow("a base and a number, the longer") << "zrd_statis2.htm" << "zrd_statis.htm" << "zrd_statis2.htm";
    QTest::newRow("a base and a number, other extension") << "rep.htm" << "rep1.html" << "rep10.htm";
    QTest::newRow("one base, two main pages") << "rep.htm" << "rep.html" << "rep0.htm";
    QTest::newRow("a main page that is page 0") << "rep.htm" << "rep0.htm" << "rep0.htm";
    QTest::newRow("a base that begins with the other") << "zrd_stat.htm" << "zrd_statis.htm" << "";
    QTest::newRow("a base, a zero and more") << "rep.htm" << "rep0.html" << "";
    QTest::newRow("a base and a letter") << "rep.htm" << "repx.htm" << "";
    // Names compare as the system compares them.
#ifdef Q_OS_WIN
    QTest::newRow("a base and a number, another case") << "Zrd_statis.htm" << "zrd_statis2.htm" << "zrd_statis2.htm";
#else
    QTest::newRow("a base and a number, another case") << "Zrd_statis.htm" << "zrd_statis2.htm" << "";
#endif
    // clang-format on
}

void tst_reportnames::reportsSharingNames()
{
    // Two reports of one folder whose pages share names cannot both be whole: each writer says so
    // once per spell, naming the other (whose lock file stays between its reports), and leaves the
    // temporary files of the shared names to the hour's rule, since their writer may take the
    // other lock. Reports that share no name say nothing.
    QFETCH(QString, main);
    QFETCH(QString, other);
    QFETCH(QString, sharedPage);
    const auto optionsOf = [this](const QString &page) {
        ReportOptions o = options;
        o.htmlFile = folder + "/" + page;
        o.htmlBase = folder + "/" + page.left(page.lastIndexOf('.'));
        return o;
    };
    const ReportOptions others = optionsOf(other);
    options = optionsOf(main);
    QVERIFY(writeReport(channels(2, "O"), false, QString(), others));
    const QString shared = sharedPage + "." + ReportFiles::thisMachine() + "-" + QString::number(deadPid())
                           + "-5.tmp";
    if (!sharedPage.isEmpty())
        QVERIFY(writeFileBytes(folder + "/" + shared, "a page of the other"));
    ReportFailureLog log;
    QStringList logged;
    for (int round = 0; round < 2; ++round) {
        ReportControl control;
        const ReportOutcome outcome = writeReportPages(channels(3, "N"), false, QString(), options, &control);
        QCOMPARE(int(outcome), int(ReportOutcome::Written));
        logged << log.take(outcome, control.failures);
    }
    if (sharedPage.isEmpty()) {
        QCOMPARE(logged, QStringList());
    } else {
        QCOMPARE(logged,
                 QStringList("Отчёт HTML: страницы отчёта " + QDir::toNativeSeparators(options.htmlFile)
                             + " совпадают по именам со страницами отчёта "
                             + QDir::toNativeSeparators(others.htmlFile)
                             + "; дайте отчётам другие имена или папки"));
        QVERIFY(QFile::exists(folder + "/" + shared));
    }
    QVERIFY(QFile::exists(folder + "/" + other + ".lock"));
    QCOMPARE(readPage(options.htmlFile).count("<a href"), 3);
}

void tst_reportnames::lockWithoutItsReport_data()
{
    QTest::addColumn<QString>("main");  // this report's main page
    QTest::addColumn<QString>("other"); // the report whose lock file is left
    QTest::addColumn<QString>("how");   // what became of that report
    // clang-format off
    QTest::newRow("a lock file alone") << "zrd_statis.htm" << "zrd_statis" << "never written";
    QTest::newRow("a report renamed") << "zrd_statis.html" << "zrd_statis.htm" << "renamed";
    QTest::newRow("a report removed") << "zrd_statis.htm" << "zrd_statis2.htm" << "removed";
    // clang-format on
}

void tst_reportnames::lockWithoutItsReport()
{
    // A lock file whose main page does not stand (a report renamed or removed, or a lock file of
    // no report) is no other report: no line at any report, and the sweep removes the dead
    // temporary files of the names that report would have shared.
    QFETCH(QString, main);
    QFETCH(QString, other);
    QFETCH(QString, how);
    options = reportAt(folder, main);
    const ReportOptions others = reportAt(folder, other);
    if (how == "never written") {
        QVERIFY(writeFileBytes(folder + "/" + other + ".lock", QByteArray()));
    } else {
        QVERIFY(writeReport(channels(3, "O"), false, QString(), others));
        QVERIFY(how == "renamed" ? QFile::rename(others.htmlFile, options.htmlFile)
                                 : QFile::remove(others.htmlFile));
    }
    QVERIFY(QFile::exists(folder + "/" + other + ".lock"));
    // Page 2 of both, left by a writer of this machine that no longer runs.
    const QString dead = folder + "/zrd_statis2.htm." + ReportFiles::thisMachine() + "-"
                         + QString::number(deadPid()) + "-5.tmp";
    QVERIFY(writeFileBytes(dead, "half a page"));
    ReportFailureLog log;
    QStringList logged;
    for (int round = 0; round < 2; ++round)
        logged << writeAndLog(options, log);
    QCOMPARE(logged, QStringList());
    QVERIFY(!QFile::exists(dead));
    QCOMPARE(readPage(options.htmlFile).count("<a href"), 2);
}

void tst_reportnames::reportJoiningDuringASpell()
{
    // A report that begins to share names while a spell of that failure lasts is named once too;
    // one named is not named again in the spell, and a spell that ended starts afresh.
    options = reportAt(folder, "zrd_statis.htm");
    const ReportOptions second = reportAt(folder, "zrd_statis2.htm");
    const ReportOptions third = reportAt(folder, "zrd_statis3.htm");
    QVERIFY(writeReport(channels(2, "O"), false, QString(), second));
    ReportFailureLog log;
    QCOMPARE(writeAndLog(options, log), QStringList(sharesNamesLine(options.htmlFile, second.htmlFile)));
    QVERIFY(writeReport(channels(2, "P"), false, QString(), third));
    QCOMPARE(writeAndLog(options, log), QStringList(sharesNamesLine(options.htmlFile, third.htmlFile)));
    QCOMPARE(writeAndLog(options, log), QStringList());
    // Both gone: the spell ends; the second back: named again.
    QVERIFY(QFile::remove(second.htmlFile) && QFile::remove(third.htmlFile));
    QCOMPARE(writeAndLog(options, log), QStringList());
    QVERIFY(writeReport(channels(2, "O"), false, QString(), second));
    QCOMPARE(writeAndLog(options, log), QStringList(sharesNamesLine(options.htmlFile, second.htmlFile)));
}

void tst_reportnames::shortenedLockKnownByItsReport_data()
{
    // Bases of one length, main pages "<base>.htm" and "<base>.html": one base, so the channel
    // pages are the same ("<base>10.htm" of 253 bytes among them).
    QTest::addColumn<int>("baseLength");
    QTest::newRow("both lock names shortened") << 247;
    QTest::newRow("one lock name shortened") << 246;
}

void tst_reportnames::shortenedLockKnownByItsReport()
{
    // A lock whose name passes the limit on a name is "<first part>~<digest>.lock": the other
    // report is known by it all the same, on both sides.
    QFETCH(int, baseLength);
    const QString base(baseLength, 'r');
    const ReportOptions first = reportAt(folder, base + ".htm");
    const ReportOptions second = reportAt(folder, base + ".html");
    const ReportFiles secondFiles(second.htmlFile, second.htmlBase);
    QVERIFY(QFileInfo(secondFiles.lockFile()).fileName().contains('~'));
    QCOMPARE(QFileInfo(ReportFiles(first.htmlFile, first.htmlBase).lockFile()).fileName().contains('~'),
             baseLength == 247);
    QVERIFY(ReportFiles::nameLength(QFileInfo(secondFiles.channelPage(10)).fileName())
            <= ReportFiles::nameLimit());
    ReportFailureLog firstLog;
    ReportFailureLog secondLog;
    QCOMPARE(writeAndLog(first, firstLog), QStringList());
    QCOMPARE(writeAndLog(second, secondLog), QStringList(sharesNamesLine(second.htmlFile, first.htmlFile)));
    QCOMPARE(writeAndLog(first, firstLog), QStringList(sharesNamesLine(first.htmlFile, second.htmlFile)));
    // Gone with its main page, whatever the lock's name.
    QVERIFY(QFile::remove(first.htmlFile));
    QCOMPARE(writeAndLog(second, secondLog), QStringList());
}

QTEST_GUILESS_MAIN(tst_reportnames)
#include "tst_reportnames.moc"
