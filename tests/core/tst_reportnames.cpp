// The overlap of two reports of one folder: which other reports a report counts as sharing its
// page names, what the log says of them over a spell, and what the sweep leaves them.
#include "formatsettings.h"
#include "reportfiles.h"
#include "reportfixture.h"
#include "reportjob.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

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

QTEST_GUILESS_MAIN(tst_reportnames)
#include "tst_reportnames.moc"
