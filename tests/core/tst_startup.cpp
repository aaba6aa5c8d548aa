/*
 * Checks the start-up step that runs before the main window. initTestCase saves the locale's short
 * time format and calls startUp() once, and each later test reads the global state it left:
 * application identity, fileCodec, the default QLocale's number options, localeFormat and appDir.
 * Two data-driven tests check helpers on their own. twentyFourHourFormat rewrites hour letters for
 * a 24-hour clock, and storedProgramPath makes a path relative to appDir when the path lies inside
 * it.
 */
#include <QtTest>

#include "appglobals.h"
#include "formatsettings.h"
#include "settingskeys.h"
#include "startup.h"

#include <QTextCodec>

// Start-up before the main window: identity, codecs, default locale, clock format, program
// directory. Runs under the C and the Russian locale, set through the environment.
class TestStartup : public QObject
{
    Q_OBJECT

    QString systemShortTime;

private slots:
    void initTestCase()
    {
        // Read before startUp(), which replaces localeFormat.shortTimeFormat; clockFormat needs
        // the untouched system format to work out the expected 24-hour one.
        systemShortTime = localeFormat.shortTimeFormat;
        startUp();
    }

    void twentyFourHours_data();
    void twentyFourHours();
    void identity();
    void codecs();
    void defaultLocale();
    void clockFormat();
    void programDirectory();
    void storedPaths_data();
    void storedPaths();
};

void TestStartup::twentyFourHours_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("result");
    // clang-format off
    QTest::newRow("h:mm:ss") << "h:mm:ss" << "HH:mm:ss";
    // Only runs of h and H change: each run, of any case mix, becomes capital H and is at least
    // two letters long, so "h" gives "HH" and "hhh" gives "HHH". The AP marker and all other
    // characters pass through as they are.
    QTest::newRow("H:mm") << "H:mm" << "HH:mm";
    QTest::newRow("hh:mm") << "hh:mm" << "HH:mm";
    QTest::newRow("HH:mm:ss") << "HH:mm:ss" << "HH:mm:ss";
    QTest::newRow("am/pm marker stays") << "h:mm AP" << "HH:mm AP";
    QTest::newRow("run of three") << "hhh:mm" << "HHH:mm";
    QTest::newRow("two lone letters") << "H.mm.ss H" << "HH.mm.ss HH";
    QTest::newRow("lone letter last") << "mm h" << "mm HH";
    QTest::newRow("only a letter") << "h" << "HH";
    QTest::newRow("mixed case run") << "hH:mm" << "HH:mm";
    QTest::newRow("no hours") << "mm:ss" << "mm:ss";
    QTest::newRow("empty") << "" << "";
    // clang-format on
}

void TestStartup::twentyFourHours()
{
    QFETCH(QString, format);
    QFETCH(QString, result);
    QCOMPARE(twentyFourHourFormat(format), result);
}

void TestStartup::identity()
{
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Perimonitor"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("OZMIK"));
}

void TestStartup::codecs()
{
    QVERIFY(fileCodec);
    QCOMPARE(fileCodec->name(), QByteArray("windows-1251"));
    // The six Cyrillic letters must come out as exactly six bytes, so fileCodec is a
    // one-byte-per-character code page.
    QCOMPARE(fileCodec->fromUnicode(QString::fromUtf8("Журнал")), QByteArray("\xc6\xf3\xf0\xed\xe0\xeb"));
#ifndef Q_OS_WIN
    // File names on disk stay in the system's code page.
    QVERIFY(QTextCodec::codecForLocale() != fileCodec);
    // One letter becomes two bytes here, so file names go through the locale's codec rather than
    // the one-byte fileCodec.
    QCOMPARE(QFile::encodeName(QString::fromUtf8("ж")), QByteArray("\xd0\xb6"));
#endif
}

void TestStartup::defaultLocale()
{
    const QLocale locale;
    // startUp() keeps the system locale's name for the default locale and changes only its number
    // options.
    QCOMPARE(locale.name(), QLocale::system().name());
    QCOMPARE(locale.numberOptions(),
             QLocale::NumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator));
    QCOMPARE(locale.toString(1234567), QStringLiteral("1234567"));
    // ok starts true so the check below proves that toInt cleared it; RejectGroupSeparator makes a
    // grouped number fail to read.
    bool ok = true;
    locale.toInt(QStringLiteral("1") + locale.groupSeparator() + QStringLiteral("234"), &ok);
    QVERIFY(!ok);
    QCOMPARE(locale.toInt(QStringLiteral("1234"), &ok), 1234);
    QVERIFY(ok);
}

void TestStartup::clockFormat()
{
    // The current format must equal the system short format run through twentyFourHourFormat,
    // using the copy saved before startUp().
    QCOMPARE(localeFormat.shortTimeFormat, twentyFourHourFormat(systemShortTime));
    // Only the short time format of the locale record changes.
    QCOMPARE(fixedFormat.shortTimeFormat, QStringLiteral("HH:mm:ss"));
    QCOMPARE(localeFormat.longTimeFormat, QLocale::system().timeFormat(QLocale::LongFormat));
    const QDateTime evening(QDate(2012, 3, 5), QTime(19, 5, 9), Qt::UTC);
    const QString text = dateTimeText(localeFormat, evening);
    // 19:05 must appear under any locale, since a 12-hour format would give 7:05 instead.
    QVERIFY2(text.contains(QStringLiteral("19:05")), qPrintable(text));
    if (QLocale::system().language() == QLocale::Russian)
        QCOMPARE(localeFormat.shortTimeFormat, QStringLiteral("HH:mm"));
}

void TestStartup::programDirectory()
{
    const QString dir = QCoreApplication::applicationDirPath();
    QVERIFY(!dir.endsWith(QLatin1Char('/')));
    // appDir is the program directory with exactly one trailing slash, so file names can be
    // appended to it directly, as the next line does.
    QCOMPARE(appDir, dir + QLatin1Char('/'));
    QVERIFY(QFileInfo::exists(appDir + QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

// With the program directory /opt/pm/.
void TestStartup::storedPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("stored");
    // clang-format off
    QTest::newRow("file in the directory") << "/opt/pm/Perimonitor.log" << "Perimonitor.log";
    QTest::newRow("file in a sub-folder") << "/opt/pm/rep/2024/r.htm" << "rep/2024/r.htm";
    QTest::newRow("cyrillic") << "/opt/pm/отчёты/статистика.htm" << "отчёты/статистика.htm";
    // Dot segments and doubled slashes are resolved before the comparison, and backslashes count
    // as separators. A path whose dot segments lead out of the directory is kept exactly as given.
    QTest::newRow("dot segments inside") << "/opt/pm/./logs/../x.log" << "x.log";
    QTest::newRow("dot segments leading out") << "/opt/pm/../x.log" << "/opt/pm/../x.log";
    QTest::newRow("backslashes") << "\\opt\\pm\\rep\\r.htm" << "rep/r.htm";
    QTest::newRow("doubled slash") << "/opt/pm//r.htm" << "r.htm";
    QTest::newRow("elsewhere") << "/srv/reports/r.htm" << "/srv/reports/r.htm";
    // The directory must match as whole segments, so a sibling sharing its first letters stays
    // absolute. The directory itself, having no relative part, also stays unchanged.
    QTest::newRow("sibling with the same start") << "/opt/pm-copy/r.htm" << "/opt/pm-copy/r.htm";
    QTest::newRow("the directory itself") << "/opt/pm/" << "/opt/pm/";
    QTest::newRow("relative stays") << "logs/x.log" << "logs/x.log";
    QTest::newRow("relative leading out stays") << "../x.log" << "../x.log";
    QTest::newRow("empty") << "" << "";
    // clang-format on
}

void TestStartup::storedPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, stored);
    const QString saved = appDir;
    appDir = QStringLiteral("/opt/pm/");
    const QString result = storedProgramPath(path);
    // appDir is restored before QCOMPARE, because QCOMPARE returns on failure; otherwise the fixed
    // directory would stay in place for later rows and for programDirectory.
    appDir = saved;
    QCOMPARE(result, stored);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
