// The report's pages: exact mark-up of a main page, a channel page and the error page, the
// column-major grid, page numbering, escaping and the files' code page.
#include "formatsettings.h"
#include "htmlreport.h"
#include "programdir.h"
#include "viewfixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <atomic>
#include <thread>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace {

ChannelEntry channel(const QString &chan, int gapCount, double gapLength, const QVector<CheckEntry> &checks)
{
    ChannelEntry ch;
    ch.chan = chan;
    ch.gapCount = gapCount;
    ch.gapLength = gapLength;
    ch.periodStart = utc(2026, 12, 13, 22, 0, 0);
    ch.periodEnd = utc(2026, 12, 14, 10, 20, 0);
    ch.checks = checks;
    return ch;
}

void addChannel(QVector<StationEntry> &stations, const QString &sta, const QString &lcode,
                const ChannelEntry &ch)
{
    const int i = findStation(stations, sta);
    const int j = findLocation(stations[i], lcode);
    stations[i].locations[j].channels.append(ch);
}

// ARU/00/BHZ: states 1, 0 on one date; ARU/""/HHE: two checks on two dates; OBN/10/LHZ: no checks.
QVector<StationEntry> smallFixture()
{
    QVector<StationEntry> st;
    addChannel(st, "ARU", "00",
               channel("BHZ", 0, 0,
                       {check(utc(2026, 12, 14, 10, 0, 0), 1, utc(2026, 12, 14, 9, 59, 59), 1797242399.5),
                        check(utc(2026, 12, 14, 10, 15, 0), 0)}));
    addChannel(st, "ARU", "",
               channel("HHE", 2, 65,
                       {check(utc(2026, 12, 13, 23, 50, 0), 1, utc(2026, 12, 13, 23, 49, 0), 1797205740.0),
                        check(utc(2026, 12, 14, 0, 5, 0), 3, utc(2026, 12, 14, 0, 10, 0), 1797206100.25)}));
    addChannel(st, "OBN", "10", channel("LHZ", -2, 0, {}));
    return st;
}

const char *const H1 = "<html>\n<head>\n<title>Статистика данных волновых форм</title>\n"
                       "<meta http-equiv=\"content-type\" content=\"text/html; charset=Windows-1251\">\n";
const char *const H2 =
    "<html>\n<head>\n<title>Статистика данных волновых форм</title>\n"
    "<meta http-equiv=\"content-type\" content=\"text/html; charset=Windows-1251\">\n</head>\n<body>\n";
const char *const F = "\n</body>\n</html>";
const char *const BACK = "<a href=\"javascript:history.go(-1)\">Назад</a>";

// The grid of a main page as rows of station codes, "-" for a padding cell.
QStringList gridRows(const QString &page)
{
    QStringList rows;
    int at = 0;
    while ((at = page.indexOf("<tr>\n", at)) >= 0) {
        const int end = page.indexOf("</tr>\n", at);
        const QString row = page.mid(at, end - at);
        QStringList cells;
        static const QRegularExpression cell("<td><b>([^&]*)&nbsp;:</td>|(<td>&nbsp;</td>\n){6}");
        auto it = cell.globalMatch(row);
        while (it.hasNext()) {
            const auto m = it.next();
            cells << (m.captured(1).isEmpty() ? QStringLiteral("-") : m.captured(1));
        }
        rows << cells.join(' ');
        at = end;
    }
    return rows;
}

} // namespace

class tst_htmlreport : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    ReportOptions options;
    QString mainFile() const { return dir.filePath("rep.htm"); }

private slots:
    void initTestCase();
    void init();
    void columnMajorOrder_data();
    void columnMajorOrder();
    void mainPageMarkup();
    void channelPageMarkup();
    void channelPageWithoutPeriod();
    void heads_data();
    void heads();
    void emptyResult();
    void grid_data();
    void grid();
    void onlyNoData();
    void checkGridPadding();
    void errorPage();
    void escapedCodes();
    void percentEncodedLinks();
    void windows1251Bytes();
    void mainFileCannotBeWritten();
    void channelPageCannotBeWritten();
    void mainPageCannotBeRenamed();
    void pagesThatCannotBeWrittenWhole();
    void readerSeesOnlyWholeMainPages();
    void pagesKeepTheirPermissions_data();
    void pagesKeepTheirPermissions();

private:
    QStringList files() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

void tst_htmlreport::initTestCase()
{
    QVERIFY(dir.isValid());
    // The program runs with 24-hour short times; fix both short formats so that the mark-up
    // below reads the same under every locale (digits and numbers still come from the locale).
    localeFormat.shortDateFormat = "dd.MM.yyyy";
    localeFormat.shortTimeFormat = "HH:mm:ss";
}

void tst_htmlreport::init()
{
    QDir d(dir.path());
    for (const QString &name : d.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        QFileInfo fi(d.filePath(name));
        if (fi.isDir())
            QDir(fi.filePath()).removeRecursively();
        else
            QFile::remove(fi.filePath());
    }
    options = ReportOptions();
    options.htmlFile = mainFile();
    options.htmlBase = dir.filePath("rep");
    options.odbc = "zrd";
    options.colors = defaultColors();
    options.headTags = true;
    options.autoRefresh = true;
    options.refreshSeconds = 900;
    options.mainColumns = 2;
    options.checkColumns = 2;
    options.view = FullView;
    options.choice = YellowWhenMixed;
}

void tst_htmlreport::columnMajorOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QVector<int>>("order");
    // clang-format off
    QTest::newRow("10 in 3") << 10 << 3 << QVector<int>{0, 4, 7, 1, 5, 8, 2, 6, 9, 3};
    QTest::newRow("10 in 4") << 10 << 4 << QVector<int>{0, 3, 6, 8, 1, 4, 7, 9, 2, 5};
    QTest::newRow("5 in 2") << 5 << 2 << QVector<int>{0, 3, 1, 4, 2};
    QTest::newRow("6 in 3") << 6 << 3 << QVector<int>{0, 2, 4, 1, 3, 5};
    QTest::newRow("2 in 5") << 2 << 5 << QVector<int>{0, 1};
    QTest::newRow("3 in 1") << 3 << 1 << QVector<int>{0, 1, 2};
    QTest::newRow("none") << 0 << 3 << QVector<int>{};
    // clang-format on
}

void tst_htmlreport::columnMajorOrder()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(QVector<int>, order);
    QCOMPARE(::columnMajorOrder(count, columns), order);
}

void tst_htmlreport::mainPageMarkup()
{
    QVERIFY(writeReport(smallFixture(), false, QString(), options));
    // 3 channels in 2 columns: BHZ and LHZ in the first row, HHE and a padding cell in the second;
    // pages are numbered in cell order.
    const QString expected =
        QString::fromUtf8(H1)
        + "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"900\">\n</head>\n<body>\n"
          "Статистика данных волновых форм (ODBC: zrd)<br>за период от 13.12.2026 22:00:00 до 14.12.2026 "
          "10:20:00"
          "<br><br>\n<table border=0 cellspacing=2 cellpadding=2>\n"
          "<tr>\n"
          "<td bgcolor=#ffff00>&nbsp;&nbsp;&nbsp;&nbsp;</td>\n<td><b>ARU&nbsp;:</td>\n<td>BHZ&nbsp;:</td>\n"
          "<td>00</td>\n<td><a href=\"rep0.htm\">разрывов: 0</a></td>\n"
          "<td>&nbsp;&nbsp;</td>\n"
          "<td>&nbsp;&nbsp;&nbsp;&nbsp;</td>\n<td><b>OBN&nbsp;:</td>\n<td>LHZ&nbsp;:</td>\n"
          "<td>10</td>\n<td><a href=\"rep1.htm\">в FILELIST нет данных за период</a></td>\n"
          "</tr>\n"
          "<tr>\n"
          "<td bgcolor=#ffff00>&nbsp;&nbsp;&nbsp;&nbsp;</td>\n<td><b>ARU&nbsp;:</td>\n<td>HHE&nbsp;:</td>\n"
          "<td>NULL</td>\n<td><a href=\"rep2.htm\">разрывов: 2, общ. длина: 01:05</a></td>\n"
          "<td>&nbsp;</td>\n<td>&nbsp;</td>\n<td>&nbsp;</td>\n<td>&nbsp;</td>\n<td>&nbsp;</td>\n<td>&nbsp;</"
          "td>\n"
          "</tr>\n"
          "</table>"
        + QString::fromUtf8(F);
    QCOMPARE(readPage(mainFile()), expected);
    QVERIFY(!QFile::exists(dir.filePath("rep3.htm")));
}

void tst_htmlreport::channelPageMarkup()
{
    QVERIFY(writeReport(smallFixture(), false, QString(), options));
    const QString bhz =
        QString::fromUtf8(H2) + BACK
        + "<br><br>\n"
          "ARU&nbsp;: BHZ&nbsp;: 00 (разрывов: 0)<br>\n"
          "за период от 13.12.2026 22:00:00 до 14.12.2026 10:20:00<br><br>\n"
          "Дата проверки: 14.12.2026<br><br>\n<table border=0 cellspacing=2 cellpadding=2>\n"
          "<tr>\n<td bgcolor=#00ff00>10:00:00 (до 09:59:59.5)</td>\n"
          "<td>&nbsp;</td>\n<td bgcolor=#ff0000><font color=white>10:15:00 (волн. форм нет)</td>\n</tr>\n"
          "</table><br>\n"
        + BACK + F;
    QCOMPARE(readPage(dir.filePath("rep0.htm")), bhz);

    const QString lhz = QString::fromUtf8(H2) + BACK
                        + "<br><br>\n"
                          "OBN&nbsp;: LHZ&nbsp;: 10 (в FILELIST нет данных за период)<br>\n"
                          "за период от 13.12.2026 22:00:00 до 14.12.2026 10:20:00<br><br>\n"
                        + BACK + F;
    QCOMPARE(readPage(dir.filePath("rep1.htm")), lhz);

    // Two dates give two tables; one check in two columns gets one padding cell.
    const QString hhe = QString::fromUtf8(H2) + BACK
                        + "<br><br>\n"
                          "ARU&nbsp;: HHE&nbsp;: NULL (разрывов: 2, общ. длина: 01:05)<br>\n"
                          "за период от 13.12.2026 22:00:00 до 14.12.2026 10:20:00<br><br>\n"
                          "Дата проверки: 13.12.2026<br><br>\n<table border=0 cellspacing=2 cellpadding=2>\n"
                          "<tr>\n<td bgcolor=#00ff00>23:50:00 (до 23:49:00.0)</td>\n"
                          "<td>&nbsp;</td>\n<td>&nbsp;</td>\n</tr>\n"
                          "</table><br>\n"
                          "Дата проверки: 14.12.2026<br><br>\n<table border=0 cellspacing=2 cellpadding=2>\n"
                          "<tr>\n<td bgcolor=#00ffff>00:05:00 (до 00:10:00.2)</td>\n"
                          "<td>&nbsp;</td>\n<td>&nbsp;</td>\n</tr>\n"
                          "</table><br>\n"
                        + BACK + F;
    QCOMPARE(readPage(dir.filePath("rep2.htm")), hhe);

    // The view of the last check: one check, a note, and the colour rule of that view.
    options.view = LastCheckView;
    options.headTags = false;
    QVERIFY(writeReport(smallFixture(), false, QString(), options));
    const QString bhzLast =
        QString::fromUtf8(BACK)
        + "<br><br>\n"
          "ARU&nbsp;: BHZ&nbsp;: 00 (разрывов: 0)<br>\n"
          "за период от 13.12.2026 22:00:00 до 14.12.2026 10:20:00<br>(только последняя проверка)<br>\n"
          "Дата проверки: 14.12.2026<br><br>\n<table border=0 cellspacing=2 cellpadding=2>\n"
          "<tr>\n<td bgcolor=#ff0000><font color=white>10:15:00 (волн. форм нет)</td>\n"
          "<td>&nbsp;</td>\n<td>&nbsp;</td>\n</tr>\n"
          "</table><br>\n"
        + BACK;
    QCOMPARE(readPage(dir.filePath("rep0.htm")), bhzLast);
    // HHE's last check (3) differs from its first (1): still yellow; BHZ's last (0) differs too.
    const QString main = readPage(mainFile());
    QCOMPARE(main.count("<td bgcolor=#ffff00>"), 2);
}

void tst_htmlreport::channelPageWithoutPeriod()
{
    ChannelEntry ch = channel("BHZ", -1, 0, {check(utc(2026, 12, 14, 10, 0, 0), 1)});
    ch.periodStart = QDateTime();
    options.headTags = false;
    const QString page = channelPageText("ARU", "00", ch, options);
    QVERIFY2(page.contains(
                 "(в FILELIST нет данных за период)<br>\nнет статистики до 14.12.2026 10:20:00<br><br>\n"),
             qPrintable(page));
}

void tst_htmlreport::heads_data()
{
    QTest::addColumn<bool>("headTags");
    QTest::addColumn<bool>("autoRefresh");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("head");
    const QString h1 = QString::fromUtf8(H1);
    // clang-format off
    QTest::newRow("15 minutes") << true << true << qint64(900)
                                << h1 + "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"900\">\n</head>\n<body>\n";
    QTest::newRow("one day, no group separator")
        << true << true << qint64(86400) << h1 + "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"86400\">\n</head>\n<body>\n";
    QTest::newRow("never") << true << false << qint64(960) << h1 + "\n</head>\n<body>\n";
    QTest::newRow("no head tags") << false << true << qint64(900) << QString();
    // clang-format on
}

void tst_htmlreport::heads()
{
    QFETCH(bool, headTags);
    QFETCH(bool, autoRefresh);
    QFETCH(qint64, seconds);
    QFETCH(QString, head);
    options.headTags = headTags;
    options.autoRefresh = autoRefresh;
    options.refreshSeconds = seconds;
    QCOMPARE(mainPageHead(options), head);
    QVERIFY(writeReport(smallFixture(), false, QString(), options));
    const QString main = readPage(mainFile());
    QVERIFY(main.startsWith(head + "Статистика данных волновых форм (ODBC: zrd)"));
    const QString page = readPage(dir.filePath("rep0.htm"));
    QCOMPARE(page.contains("Refresh"), false);
    for (const char *tag : {"<html>", "<head>", "<body>", "</html>"}) {
        QCOMPARE(main.contains(tag), headTags);
        QCOMPARE(page.contains(tag), headTags);
    }
    QCOMPARE(page.startsWith(headTags ? QString::fromUtf8(H2) + BACK : QString::fromUtf8(BACK)), true);
    QCOMPARE(main.endsWith(headTags ? QString("</table>") + F : QString("</table>")), true);
}

void tst_htmlreport::emptyResult()
{
    QVERIFY(writeReport({}, false, QString(), options));
    QCOMPARE(readPage(mainFile()), QString::fromUtf8(H1)
                                       + "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"900\">\n</head>\n<body>\n"
                                         "Статистика данных волновых форм (ODBC: zrd)<br><br>\n"
                                         "<table border=0 cellspacing=2 cellpadding=2>\n</table>"
                                       + F);
    QVERIFY(!QFile::exists(dir.filePath("rep0.htm")));
}

void tst_htmlreport::grid_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("rows");
    // clang-format off
    QTest::newRow("3 columns") << 3 << QStringList{"S0 S4 S7", "S1 S5 S8", "S2 S6 S9", "S3 - -"};
    QTest::newRow("4 columns") << 4 << QStringList{"S0 S3 S6 S8", "S1 S4 S7 S9", "S2 S5 - -"};
    QTest::newRow("1 column") << 1
                              << QStringList{"S0", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9"};
    // clang-format on
}

void tst_htmlreport::grid()
{
    QFETCH(int, columns);
    QFETCH(QStringList, rows);
    QVector<StationEntry> st;
    for (int i = 0; i < 10; ++i)
        addChannel(st, QStringLiteral("S%1").arg(i), "00",
                   channel("BHZ", 0, 0, {check(utc(2026, 12, 14, 10, 0, 0), 1)}));
    options.mainColumns = columns;
    QVERIFY(writeReport(st, false, QString(), options));
    const QString main = readPage(mainFile());
    QCOMPARE(gridRows(main), rows);
    QCOMPARE(main.count("<tr>\n"), rows.size());
    QCOMPARE(main.count("</tr>\n"), rows.size());
    // Pages follow the cells: the n-th cell links to page n, which holds that cell's station.
    const QStringList cells = rows.join(' ').split(' ');
    int page = 0;
    for (const QString &sta : cells) {
        if (sta == "-")
            continue;
        QVERIFY2(main.contains(QStringLiteral("<td><b>%1&nbsp;:</td>\n<td>BHZ&nbsp;:</td>\n<td>00</td>\n"
                                              "<td><a href=\"rep%2.htm\">")
                                   .arg(sta)
                                   .arg(page)),
                 qPrintable(sta));
        QVERIFY(readPage(dir.filePath(QStringLiteral("rep%1.htm").arg(page)))
                    .contains(QStringLiteral("<br><br>\n%1&nbsp;: BHZ&nbsp;: 00 (").arg(sta)));
        ++page;
    }
    QCOMPARE(page, 10);
    QVERIFY(!QFile::exists(dir.filePath("rep10.htm")));
}

void tst_htmlreport::onlyNoData()
{
    // Channels 1, 4, 6 and 8 have only green checks; the other six have a non-green one.
    QVector<StationEntry> st;
    for (int i = 0; i < 10; ++i) {
        const bool green = i == 1 || i == 4 || i == 6 || i == 8;
        addChannel(st, QStringLiteral("S%1").arg(i), "00",
                   channel("BHZ", 0, 0,
                           {check(utc(2026, 12, 14, 10, 0, 0), 1),
                            check(utc(2026, 12, 14, 10, 15, 0), green ? 1 : 2)}));
    }
    options.mainColumns = 3;
    options.onlyNoData = true;
    QVERIFY(writeReport(st, false, QString(), options));
    const QString main = readPage(mainFile());
    QCOMPARE(gridRows(main), (QStringList{"S0 S3 S7", "S2 S5 S9"}));
    QCOMPARE(main.count("<td>&nbsp;</td>\n"), 0);
    for (int p = 0; p < 6; ++p)
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("rep%1.htm").arg(p))));
    QVERIFY(!QFile::exists(dir.filePath("rep6.htm")));
}

void tst_htmlreport::checkGridPadding()
{
    QVector<CheckEntry> checks;
    for (int i = 0; i < 5; ++i)
        checks << check(utc(2026, 12, 14, 10, i, 0), 1);
    options.headTags = false;
    const QString page = channelPageText("ARU", "00", channel("BHZ", 0, 0, checks), options);
    auto cell = [](int minute) {
        return QStringLiteral("<td bgcolor=#00ff00>10:%1:00 (волн. форм нет)</td>\n")
            .arg(minute, 2, 10, QChar('0'));
    };
    // 5 checks in 2 columns: columns hold 0-2 and 3-4; rows of 2, 2 and 1, then one padding cell.
    const QString table = "<table border=0 cellspacing=2 cellpadding=2>\n"
                          "<tr>\n"
                          + cell(0) + "<td>&nbsp;</td>\n" + cell(3)
                          + "</tr>\n"
                            "<tr>\n"
                          + cell(1) + "<td>&nbsp;</td>\n" + cell(4)
                          + "</tr>\n"
                            "<tr>\n"
                          + cell(2)
                          + "<td>&nbsp;</td>\n<td>&nbsp;</td>\n</tr>\n"
                            "</table><br>\n";
    QVERIFY2(page.contains(table), qPrintable(page));
}

void tst_htmlreport::errorPage()
{
    const QString error = "opendb: Couldn't connect to database <zrd> & \"x\" > y";
    QVERIFY(writeReport(smallFixture(), true, error, options));
    QCOMPARE(readPage(mainFile()),
             QString::fromUtf8(H1)
                 + "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"900\">\n</head>\n<body>\n"
                   "Ошибка при обращении к базе данных<br><br>\n"
                   "opendb: Couldn't connect to database &lt;zrd&gt; &amp; &quot;x&quot; &gt; y"
                 + F);
    QVERIFY(!QFile::exists(dir.filePath("rep0.htm")));
}

void tst_htmlreport::escapedCodes()
{
    QVector<StationEntry> st;
    addChannel(st, "<b>A&B", "\"0", channel("<i>", 0, 0, {check(utc(2026, 12, 14, 10, 0, 0), 1)}));
    options.odbc = "a<b>&\"c\"";
    options.mainColumns = 1;
    QVERIFY(writeReport(st, false, QString(), options));
    const QString main = readPage(mainFile());
    QVERIFY2(main.contains("(ODBC: a&lt;b&gt;&amp;&quot;c&quot;)"), qPrintable(main));
    QVERIFY2(
        main.contains("<td><b>&lt;b&gt;A&amp;B&nbsp;:</td>\n<td>&lt;i&gt;&nbsp;:</td>\n<td>&quot;0</td>\n"),
        qPrintable(main));
    QVERIFY(!main.contains("<b>A&B") && !main.contains("<i>"));
    const QString page = readPage(dir.filePath("rep0.htm"));
    QVERIFY2(page.contains("<br><br>\n&lt;b&gt;A&amp;B&nbsp;: &lt;i&gt;&nbsp;: &quot;0 ("), qPrintable(page));
}

void tst_htmlreport::percentEncodedLinks()
{
    options.htmlFile = dir.filePath("отчёт 1.htm");
    options.htmlBase = dir.filePath("отчёт 1");
    options.mainColumns = 1;
    QVERIFY(writeReport(smallFixture(), false, QString(), options));
    const QString main = readPage(options.htmlFile);
    QVERIFY2(main.contains("<a href=\"%D0%BE%D1%82%D1%87%D1%91%D1%82%201"
                           "0.htm\">"),
             qPrintable(main));
    QVERIFY(QFile::exists(dir.filePath("отчёт 10.htm")));
}

void tst_htmlreport::windows1251Bytes()
{
    QVERIFY(writeReport(smallFixture(), false, QString(), options));
    for (const QString &name : {QStringLiteral("rep.htm"), QStringLiteral("rep0.htm")}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // "Статистика" in windows-1251, and no UTF-8 lead bytes of Cyrillic.
        QVERIFY(bytes.contains(QByteArray("\xD1\xF2\xE0\xF2\xE8\xF1\xF2\xE8\xEA\xE0")));
        QVERIFY(!bytes.contains('\xD0'));
        QVERIFY(!bytes.contains("\r\n"));
    }
    QFile f(dir.filePath("rep0.htm"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains(QByteArray("\xCD\xE0\xE7\xE0\xE4"))); // "Назад"
}

void tst_htmlreport::mainFileCannotBeWritten()
{
    QFile old(mainFile());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old page");
    old.close();
    options.htmlFile = dir.filePath("missing/rep.htm");
    options.htmlBase = dir.filePath("missing/rep");
    QVERIFY(!writeReport(smallFixture(), false, QString(), options));
    QVERIFY(!writeReport(smallFixture(), true, "error", options));
    QVERIFY(!QFile::exists(dir.filePath("missing")));
    // A page that is written replaces the old one only when complete; the old one is untouched here.
    QCOMPARE(readPage(mainFile()), QString("old page"));
}

void tst_htmlreport::channelPageCannotBeWritten()
{
    // A directory stands where page 1 would go: its page is written but cannot be put in place,
    // so the second cell gets no link; the third keeps page 2, which its link names.
    QVERIFY(QDir(dir.path()).mkdir("rep1.htm"));
    options.mainColumns = 1;
    QVERIFY(writeReport(smallFixture(), false, QString(), options));
    const QString main = readPage(mainFile());
    QVERIFY(main.contains("<td><a href=\"rep0.htm\">разрывов: 0</a></td>\n"));
    QVERIFY(main.contains("<td>NULL</td>\n<td>разрывов: 2, общ. длина: 01:05</td>\n"));
    QVERIFY(
        main.contains("<td>10</td>\n<td><a href=\"rep2.htm\">в FILELIST нет данных за период</a></td>\n"));
    QCOMPARE(main.count("<a href"), 2);
    QVERIFY(readPage(dir.filePath("rep2.htm")).contains("OBN&nbsp;: LHZ&nbsp;: 10 ("));
    // The page's temporary file could not be renamed over the directory: it is gone too.
    QCOMPARE(files(), (QStringList{"rep.htm", "rep.htm.lock", "rep0.htm", "rep1.htm", "rep2.htm"}));
    QVERIFY(QFileInfo(dir.filePath("rep1.htm")).isDir());
}

void tst_htmlreport::mainPageCannotBeRenamed()
{
    // A directory stands where the main page goes: the channel pages are written, the main page
    // counts as one that could not be opened, and its temporary file is removed.
    QVERIFY(QDir(dir.path()).mkdir("rep.htm"));
    QVERIFY(!writeReport(smallFixture(), false, QString(), options));
    QVERIFY(!writeReport(smallFixture(), true, "error", options));
    QCOMPARE(files(), (QStringList{"rep.htm", "rep.htm.lock", "rep0.htm", "rep1.htm", "rep2.htm"}));
    QVERIFY(QFileInfo(mainFile()).isDir());
}

void tst_htmlreport::pagesThatCannotBeWrittenWhole()
{
#ifndef Q_OS_UNIX
    QSKIP("the file size limit of the process is a POSIX facility");
#else
    // A file size limit of the process lets a large page fail in the middle of its writing.
    // ARU/00/BHZ gets 200 checks, a page far above the limit; the other pages stay below it.
    QVector<StationEntry> st = smallFixture();
    QVector<CheckEntry> many;
    for (int i = 0; i < 200; ++i)
        many << check(utc(2026, 12, 14, 0, 0, 0).addSecs(60 * i), 1,
                      utc(2026, 12, 14, 0, 0, 0).addSecs(60 * i - 5), 1797206400.0 + 60 * i);
    st[0].locations[0].channels[0].checks = many;
    options.mainColumns = 1;
    // Old pages of an earlier report: page 2 is the one no channel of this report reaches.
    for (const char *name : {"rep.htm", "rep2.htm"})
        QVERIFY(writeFileBytes(dir.filePath(name), "old page"));
    const auto limited = [&](rlim_t bytes, bool dbError) {
        rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool written = writeReport(st, dbError, "error", options);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        return written;
    };
    QVERIFY(limited(4096, false));
    // BHZ's page could not be written: no link, and HHE and LHZ take pages 0 and 1.
    const QString main = readPage(mainFile());
    QVERIFY2(main.contains("<td>00</td>\n<td>разрывов: 0</td>\n"), qPrintable(main));
    QVERIFY(
        main.contains("<td>NULL</td>\n<td><a href=\"rep0.htm\">разрывов: 2, общ. длина: 01:05</a></td>\n"));
    QVERIFY(
        main.contains("<td>10</td>\n<td><a href=\"rep1.htm\">в FILELIST нет данных за период</a></td>\n"));
    QVERIFY(readPage(dir.filePath("rep0.htm")).contains("ARU&nbsp;: HHE&nbsp;: NULL ("));
    QCOMPARE(readPage(dir.filePath("rep2.htm")), QString("old page"));
    QCOMPARE(files(), (QStringList{"rep.htm", "rep.htm.lock", "rep0.htm", "rep1.htm", "rep2.htm"}));

    // Below the size of the main page itself: it is not put in place, the old one stays.
    QVERIFY(writeFileBytes(mainFile(), "old page"));
    QVERIFY(!limited(512, false));
    QVERIFY(!limited(64, true));
    QCOMPARE(readPage(mainFile()), QString("old page"));
    QCOMPARE(files(), (QStringList{"rep.htm", "rep.htm.lock", "rep0.htm", "rep1.htm", "rep2.htm"}));
#endif
}

void tst_htmlreport::readerSeesOnlyWholeMainPages()
{
    // Two results whose main pages differ, written in turn while another thread reads the main
    // page as a browser does: every read finds one of the two pages, whole.
    QVector<StationEntry> first, second;
    for (int i = 0; i < 300; ++i) {
        const QString sta = QStringLiteral("S%1").arg(i, 3, 10, QChar('0'));
        addChannel(first, sta, "00", channel("BHZ", i % 3, 60, {check(utc(2026, 12, 14, 10, 0, 0), 1)}));
        addChannel(second, sta, "00", channel("BHZ", -2, 0, {check(utc(2026, 12, 14, 10, 0, 0), 0)}));
    }
    options.mainColumns = 3;
    QByteArray pages[2];
    for (int k = 0; k < 2; ++k) {
        QVERIFY(writeReport(k ? second : first, false, QString(), options));
        QFile f(mainFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        pages[k] = f.readAll();
    }
    QVERIFY(pages[0] != pages[1]);

    std::atomic<bool> stop{false};
    int reads = 0, missing = 0, torn = 0;
    std::thread reader([&] {
        while (!stop) {
            QFile f(mainFile());
            if (!f.open(QIODevice::ReadOnly)) {
                ++missing;
                continue;
            }
            const QByteArray bytes = f.readAll();
            ++reads;
            if (bytes != pages[0] && bytes != pages[1])
                ++torn;
        }
    });
    bool written = true;
    for (int round = 0; round < 20; ++round)
        written = writeReport(round % 2 ? first : second, false, QString(), options) && written;
    stop = true;
    reader.join();
    QVERIFY(written);
    QVERIFY(reads > 0);
    QCOMPARE(missing, 0);
    QCOMPARE(torn, 0);
}

void tst_htmlreport::pagesKeepTheirPermissions_data()
{
    // What stands at page 1's name before the report: a regular file of mode "mode", or a
    // symbolic link to one ("linked"). "kept" is page 1's mode afterwards, -1 for the mode of any
    // new file.
    QTest::addColumn<bool>("linked");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("kept");
    QTest::newRow("page 0604") << false << 0604 << 0604;
    QTest::newRow("set-user-ID and set-group-ID file 6777") << false << 06777 << 0777;
    QTest::newRow("set-user-ID file 4755") << false << 04755 << 0755;
    QTest::newRow("sticky file 1640") << false << 01640 << 0640;
    QTest::newRow("link to a set-user-ID file 4755") << true << 04755 << -1;
    QTest::newRow("link to a file 0604") << true << 0604 << -1;
}

void tst_htmlreport::pagesKeepTheirPermissions()
{
#ifndef Q_OS_UNIX
    QSKIP("POSIX file modes");
#else
    // A new page gets the mode of any new file; a page that replaces another keeps the old
    // page's permission bits, as a page rewritten in place would, but never a set-user-ID,
    // set-group-ID or sticky bit, and never the mode of a link's target.
    QFETCH(bool, linked);
    QFETCH(int, mode);
    QFETCH(int, kept);
    QVERIFY(writeFileBytes(dir.filePath("fresh"), "x"));
    struct stat fresh;
    QCOMPARE(::stat(QFile::encodeName(dir.filePath("fresh")).constData(), &fresh), 0);
    QVERIFY(QFile::remove(dir.filePath("fresh")));
    const QString old = linked ? dir.filePath("program") : dir.filePath("rep1.htm");
    QVERIFY(writeFileBytes(old, "old page"));
    QCOMPARE(::chmod(QFile::encodeName(old).constData(), mode_t(mode)), 0);
    if (linked)
        QVERIFY(QFile::link(old, dir.filePath("rep1.htm")));
    QVERIFY(writeReport(smallFixture(), false, QString(), options));
    const auto status = [&](const char *name, struct stat &st) {
        return ::lstat(QFile::encodeName(dir.filePath(name)).constData(), &st) == 0;
    };
    // In octal, as modes are read; "none" for a name that stands for nothing.
    const auto octal = [](int bits) { return QString::number(bits, 8); };
    const auto modeOf = [&](const char *name) {
        struct stat st;
        return status(name, st) ? octal(int(st.st_mode & 07777)) : QStringLiteral("none");
    };
    struct stat page;
    QVERIFY(status("rep1.htm", page));
    QVERIFY(S_ISREG(page.st_mode));
    QCOMPARE(modeOf("rep1.htm"), octal(kept < 0 ? int(fresh.st_mode & 07777) : kept));
    QVERIFY(readFileBytes(dir.filePath("rep1.htm")) != "old page");
    if (linked) {
        // The link was replaced, not written through.
        QCOMPARE(modeOf("program"), octal(mode));
        QCOMPARE(readFileBytes(old), QByteArray("old page"));
    }
    QCOMPARE(modeOf("rep.htm"), octal(int(fresh.st_mode & 07777)));
    QCOMPARE(modeOf("rep0.htm"), octal(int(fresh.st_mode & 07777)));
#endif
}

QTEST_GUILESS_MAIN(tst_htmlreport)
#include "tst_htmlreport.moc"
