/*
 * Checks durationText, which turns the span between two moments into a signed or unsigned mm:ss,
 * hh:mm:ss or day-prefixed text, and degreesToDms, which splits decimal degrees into whole
 * degrees, minutes, seconds and a hemisphere letter. spans_data and angles_data build rows that
 * QtTest feeds to spans and angles through QFETCH. dateTimeSpans passes QDateTime pairs instead of
 * seconds and reads TZ to pick its expected text.
 */
#include <QtTest>

#include "durations.h"

// Duration texts and angle splitting.
class TestDurations : public QObject
{
    Q_OBJECT
private slots:
    void spans_data();
    void spans();
    void dateTimeSpans();
    void angles_data();
    void angles();
};

void TestDurations::spans_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("withSign");

    // clang-format off
    QTest::newRow("equal") << 100.0 << 100.0 << "00:00" << "+00:00";
    QTest::newRow("7 s") << 0.0 << 7.0 << "00:07" << "+00:07";
    // Seconds round to the nearest whole one: 59.4 gives 59, while 59.5 gives 60, which carries
    // into the minutes as "01:00".
    QTest::newRow("59.4 s") << 0.0 << 59.4 << "00:59" << "+00:59";
    QTest::newRow("59.5 s") << 0.0 << 59.5 << "01:00" << "+01:00";
    // 3599.5 rounds to 3600 seconds, one whole hour, so the hours field appears and the text
    // switches from mm:ss to hh:mm:ss.
    QTest::newRow("3599.5 s") << 0.0 << 3599.5 << "01:00:00" << "+01:00:00";
    QTest::newRow("3725 s") << 0.0 << 3725.0 << "01:02:05" << "+01:02:05";
    // 90061 = 86400 + 3600 + 60 + 1: one day, hour, minute and second; the day count comes first
    // with the suffix "д".
    QTest::newRow("90061 s") << 0.0 << 90061.0 << "01д 01:01:01" << "+01д 01:01:01";
    // 8640000 / 86400 = 100 days, so the day count is not cut to two digits.
    QTest::newRow("100 days") << 0.0 << 8640000.0 << "100д 00:00:00" << "+100д 00:00:00";
    // When to is earlier than from, the plain text shows the size of the span and only the signed
    // form shows '-'.
    QTest::newRow("negative 65 s") << 1000.0 << 935.0 << "01:05" << "-01:05";
    // A negative span rounds like a positive one: 59.5 seconds backwards still gives "01:00".
    QTest::newRow("negative 59.5 s") << 59.5 << 0.0 << "01:00" << "-01:00";
    QTest::newRow("negative 90061 s") << 90061.0 << 0.0 << "01д 01:01:01" << "-01д 01:01:01";
    // The difference is 3725.5 seconds, which rounds to 3726 = 1 h 2 min 6 s even with epoch-sized
    // operands.
    QTest::newRow("epoch seconds") << 1330560000.25 << 1330563725.75 << "01:02:06" << "+01:02:06";
    // clang-format on
}

void TestDurations::spans()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(QString, plain);
    QFETCH(QString, withSign);
    QCOMPARE(durationText(from, to, false), plain);
    QCOMPARE(durationText(from, to, true), withSign);
}

void TestDurations::dateTimeSpans()
{
    const QDateTime a(QDate(2012, 3, 5), QTime(7, 8, 9), Qt::UTC);
    QCOMPARE(durationText(a, a, true), QString("+00:00"));
    QCOMPARE(durationText(a, a.addSecs(90061), false), QString("01д 01:01:01"));
    QCOMPARE(durationText(a.addSecs(65), a, true), QString("-01:05"));
    QCOMPARE(durationText(a.addSecs(65), a, false), QString("01:05"));
    // Whole seconds only: the milliseconds of the moments do not round up.
    QCOMPARE(durationText(a, a.addMSecs(59900), false), QString("00:59"));

    // The span counts real seconds: the night of the spring change in Berlin is one hour short.
    const QDateTime before(QDate(2012, 3, 25), QTime(1, 0), Qt::LocalTime);
    const QDateTime after(QDate(2012, 3, 25), QTime(4, 0), Qt::LocalTime);
    const bool berlin = qgetenv("TZ") == "Europe/Berlin";
    // Local 01:00 to 04:00 on 25 March 2012 is two real hours under TZ=Europe/Berlin, where 02:00
    // to 03:00 is skipped that night; under any other TZ the test expects three.
    QCOMPARE(durationText(before, after, true), QString(berlin ? "+02:00:00" : "+03:00:00"));
}

void TestDurations::angles_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("longitude");
    QTest::addColumn<int>("degrees");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QChar>("hemisphere");

    // clang-format off
    QTest::newRow("north") << 55.5125 << false << 55 << 30 << 45 << QChar('N');
    // A negative longitude gives 'W' and the split uses the magnitude: 0.25 degree is 15 minutes.
    QTest::newRow("west") << -37.25 << true << 37 << 15 << 0 << QChar('W');
    // Degrees hold the magnitude, so with zero whole degrees the southern side shows only in the
    // letter.
    QTest::newRow("south") << -0.5 << false << 0 << 30 << 0 << QChar('S');
    // Zero counts as east for a longitude and, in the next row, as north for a latitude.
    QTest::newRow("zero longitude") << 0.0 << true << 0 << 0 << 0 << QChar('E');
    QTest::newRow("zero latitude") << 0.0 << false << 0 << 0 << 0 << QChar('N');
    // 0.99999 degree is 3599.964 seconds, which round to 3600, so the carry runs through minutes
    // into degrees: 11 degrees, 0 minutes, 0 seconds.
    QTest::newRow("seconds carry into degrees") << 10.99999 << true << 11 << 0 << 0 << QChar('E');
    // clang-format on
}

void TestDurations::angles()
{
    QFETCH(double, value);
    QFETCH(bool, longitude);
    QFETCH(int, degrees);
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(QChar, hemisphere);

    // The outputs start at -1 and a null QChar, so each compare proves degreesToDms wrote that
    // output.
    int d = -1, m = -1, s = -1;
    QChar h;
    degreesToDms(value, longitude, &d, &m, &s, &h);
    QCOMPARE(d, degrees);
    QCOMPARE(m, minutes);
    QCOMPARE(s, seconds);
    QCOMPARE(h, hemisphere);
}

QTEST_GUILESS_MAIN(TestDurations)
#include "tst_durations.moc"
