/*
 * Table-driven QtTest cases for the refresh text helpers: the UTC offset text, the clock on the
 * refresh button, the status line and the auto-update wait. Each `_data` slot adds named rows that
 * QtTest runs one by one through the slot of the same name, which reads them with QFETCH and
 * compares the helper's result to the expected text or number. The clock case depends on the TZ
 * environment variable, so the same rows run once per zone and other zones skip.
 */
#include <QtTest>

#include <limits>

#include "formatsettings.h"
#include "refreshtext.h"

// The status line, the clock on the refresh button and the auto-update wait.
class TestRefreshText : public QObject
{
    Q_OBJECT
private slots:
    void offsetText_data();
    void offsetText();
    void clock_data();
    void clock();
    void status_data();
    void status();
    void wait_data();
    void wait();
};

void TestRefreshText::offsetText_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("UTC+3") << 3 * 3600 << QString("+3ч");
    QTest::newRow("UTC+5:30") << 5 * 3600 + 1800 << QString("+5ч 30м");
    QTest::newRow("UTC+5:45") << 5 * 3600 + 2700 << QString("+5ч 45м");
    QTest::newRow("UTC-5") << -5 * 3600 << QString("-5ч");
    QTest::newRow("UTC-3:30") << -(3 * 3600 + 1800) << QString("-3ч 30м");
    // Under an hour west the expected text carries no minus sign, while zero offset still shows
    // "+0ч".
    QTest::newRow("UTC-0:30") << -1800 << QString("0ч 30м");
    QTest::newRow("UTC") << 0 << QString("+0ч");
    QTest::newRow("UTC+14") << 14 * 3600 << QString("+14ч");
    QTest::newRow("UTC-9:30") << -(9 * 3600 + 1800) << QString("-9ч 30м");
    // clang-format on
}

void TestRefreshText::offsetText()
{
    QFETCH(int, offset);
    QFETCH(QString, text);
    QCOMPARE(clockOffsetText(localeFormat, offset), text);
}

void TestRefreshText::clock_data()
{
    // The test runs under several zones (TZ); each row gives the text for each of them.
    QTest::addColumn<QDateTime>("utc");
    QTest::addColumn<QString>("inUtc");
    QTest::addColumn<QString>("inMoscow");
    QTest::addColumn<QString>("inBerlin");
    const auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    };
    // clang-format off
    QTest::newRow("summer") << at(2026, 7, 1, 11, 5, 9) << "11:05:09 (UTC+0ч)" << "14:05:09 (UTC+3ч)"
                            << "13:05:09 (UTC+2ч)";
    QTest::newRow("winter") << at(2026, 1, 15, 23, 59, 59) << "23:59:59 (UTC+0ч)" << "02:59:59 (UTC+3ч)"
                            << "00:59:59 (UTC+1ч)";
    // Berlin switches to summer time at 01:00 UTC on this Sunday, so 00:59:59 UTC is still +1 and
    // 01:30 UTC is already +2; Moscow stays +3 throughout.
    QTest::newRow("just before summer time") << at(2026, 3, 29, 0, 59, 59) << "00:59:59 (UTC+0ч)"
                                             << "03:59:59 (UTC+3ч)" << "01:59:59 (UTC+1ч)";
    QTest::newRow("summer time begun") << at(2026, 3, 29, 1, 30, 0) << "01:30:00 (UTC+0ч)" << "04:30:00 (UTC+3ч)"
                                       << "03:30:00 (UTC+2ч)";
    // Summer time ends at 01:00 UTC: 00:30 UTC and 01:30 UTC both show 02:30 in Berlin, and only
    // the offset text (+2 or +1) tells the repeated hour apart.
    QTest::newRow("last summer hour") << at(2026, 10, 25, 0, 30, 0) << "00:30:00 (UTC+0ч)" << "03:30:00 (UTC+3ч)"
                                      << "02:30:00 (UTC+2ч)";
    QTest::newRow("repeated hour") << at(2026, 10, 25, 1, 30, 0) << "01:30:00 (UTC+0ч)" << "04:30:00 (UTC+3ч)"
                                   << "02:30:00 (UTC+1ч)";
    // clang-format on
}

void TestRefreshText::clock()
{
    QFETCH(QDateTime, utc);
    QFETCH(QString, inUtc);
    QFETCH(QString, inMoscow);
    QFETCH(QString, inBerlin);
    const QByteArray tz = qgetenv("TZ");
    // The expected text is chosen before the skip test; a TZ outside the three zones falls back to
    // inUtc but is then skipped.
    const QString expected = tz == "Europe/Moscow" ? inMoscow : tz == "Europe/Berlin" ? inBerlin : inUtc;
    if (tz != "UTC" && tz != "Europe/Moscow" && tz != "Europe/Berlin")
        QSKIP("runs under TZ=UTC, Europe/Moscow or Europe/Berlin");

    FormatSettings format;
    // A fixed format keeps the expected text independent of the system locale.
    format.shortTimeFormat = QStringLiteral("HH:mm:ss"); // start-up's 24-hour form
    QCOMPARE(clockButtonText(format, utc), QString("Обновить сейчас\n") + expected);
}

void TestRefreshText::status_data()
{
    QTest::addColumn<bool>("reading");
    QTest::addColumn<bool>("autoUpdate");
    QTest::addColumn<int>("secondsLeft");
    QTest::addColumn<bool>("dbError");
    QTest::addColumn<QString>("text");
    // The error note follows the main text in every state except reading, where the rows expect it
    // dropped.
    const QString err = " <font color=red><b>(ошибка БД)</b></font>";
    const QString reading = "<font color=blue><b>Чтение из БД</b></font>";
    // clang-format off
    QTest::newRow("reading") << true << true << 100 << false << reading;
    QTest::newRow("reading after an error") << true << true << 100 << true << reading;
    QTest::newRow("off") << false << false << 100 << false << QString("&lt; отключено &gt;");
    QTest::newRow("off with error") << false << false << 100 << true << "&lt; отключено &gt;" + err;
    QTest::newRow("15 minutes left") << false << true << 900 << false << QString("15:00");
    QTest::newRow("7 s left, error") << false << true << 7 << true << "00:07" + err;
    // 2 * 86400 + 3725 s is 2 days, 1 h, 2 min and 5 s, which gives "02д 01:02:05".
    QTest::newRow("2 days left") << false << true << 2 * 86400 + 3725 << false << QString("02д 01:02:05");
    // A due time 65 s in the past shows as 01:05, the absolute remainder, with no sign.
    QTest::newRow("past: absolute") << false << true << -65 << false << QString("01:05");
    // clang-format on
}

void TestRefreshText::status()
{
    QFETCH(bool, reading);
    QFETCH(bool, autoUpdate);
    QFETCH(int, secondsLeft);
    QFETCH(bool, dbError);
    QFETCH(QString, text);
    const QDateTime now(QDate(2026, 3, 29), QTime(0, 30), Qt::UTC);
    QCOMPARE(refreshStatusText(reading, autoUpdate, now, now.addSecs(secondsLeft), dbError), text);
}

void TestRefreshText::wait_data()
{
    QTest::addColumn<qint64>("left");
    QTest::addColumn<int>("wait");
    // The wait is an int of milliseconds; top (about 24.8 days) is the largest value the helper
    // returns.
    const int top = std::numeric_limits<int>::max();
    // clang-format off
    QTest::newRow("due") << qint64(0) << 0;
    // Due or overdue waits both give 0, so a negative remainder never reaches the timer.
    QTest::newRow("overdue") << qint64(-5000) << 0;
    QTest::newRow("15 minutes") << qint64(900000) << 900000;
    QTest::newRow("one timer period") << qint64(top) << top;
    // 30 days is 2 592 000 000 ms, above top, so it is clamped to top rather than overflowing.
    QTest::newRow("30 days") << qint64(30) * 86400 * 1000 << top;
    QTest::newRow("9999 days") << qint64(9999) * 86400 * 1000 << top;
    // clang-format on
}

void TestRefreshText::wait()
{
    QFETCH(qint64, left);
    QFETCH(int, wait);
    QCOMPARE(autoUpdateWait(left), wait);
}

QTEST_GUILESS_MAIN(TestRefreshText)
#include "tst_refreshtext.moc"
