#include <QtTest>

#include <cmath>

#include "durations.h"
#include "epochtime.h"

// Rounding through the 8-decimal text, duration texts and angle splitting.
class TestDurations : public QObject
{
    Q_OBJECT
private slots:
    void toWhole_data();
    void toWhole();
    void toPower_data();
    void toPower();
    void outOfRange();
    void spans_data();
    void spans();
    void dateTimeSpans();
    void angles_data();
    void angles();
};

void TestDurations::toWhole_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("rounded");
    QTest::addColumn<double>("powerZero"); // roundToPower(value, 0)

    QTest::newRow("2.5") << 2.5 << 3 << 3.0;
    QTest::newRow("-2.5") << -2.5 << -3 << -3.0;
    QTest::newRow("2.4999999999 is written 2.5") << 2.4999999999 << 3 << 3.0;
    QTest::newRow("2.49999") << 2.49999 << 2 << 2.0;
    QTest::newRow("0.5") << 0.5 << 1 << 1.0;
    QTest::newRow("-0.4") << -0.4 << 0 << 0.0;
    QTest::newRow("0.9999999999") << 0.9999999999 << 1 << 1.0;
    QTest::newRow("7.000000001") << 7.000000001 << 7 << 7.000000001; // whole at 8 decimals: kept as it is
    QTest::newRow("-7.5") << -7.5 << -8 << -8.0;
    QTest::newRow("12.5") << 12.5 << 13 << 13.0;
    QTest::newRow("0.7") << 0.7 << 1 << 1.0;
    QTest::newRow("0") << 0.0 << 0 << 0.0;
    QTest::newRow("1e9 + 0.5") << 1e9 + 0.5 << 1000000001 << 1000000001.0;
}

void TestDurations::toWhole()
{
    QFETCH(double, value);
    QFETCH(int, rounded);
    QCOMPARE(roundToInt(value), rounded);
    QCOMPARE(roundToInt64(value), qint64(rounded));
    QFETCH(double, powerZero);
    QCOMPARE(roundToPower(value, 0), powerZero);
}

void TestDurations::toPower_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("power");
    QTest::addColumn<double>("rounded");

    QTest::newRow("1.005 at two places") << 1.005 << -2 << 1.01;
    QTest::newRow("-1.005 at two places") << -1.005 << -2 << -1.01;
    QTest::newRow("0.001") << 0.001 << -2 << 0.0;
    QTest::newRow("0.996 carries into the integer part") << 0.996 << -2 << 1.0;
    QTest::newRow("0.015") << 0.015 << -2 << 0.02;
    QTest::newRow("0.0449999999 is written 0.045") << 0.0449999999 << -2 << 0.05;
    QTest::newRow("-2.345") << -2.345 << -2 << -2.35;
    QTest::newRow("1.5 kept") << 1.5 << -2 << 1.5;
    QTest::newRow("9.996") << 9.996 << -2 << 10.0;
    QTest::newRow("3.14159 whole") << 3.14159 << 0 << 3.0;
    QTest::newRow("2.675 at two places") << 2.675 << -2 << 2.68;
    QTest::newRow("123.4565 at three") << 123.4565 << -3 << 123.457;
    QTest::newRow("fraction vanishes") << 7.000000001 << -2 << 7.000000001;
    QTest::newRow("rounds up to a whole at 8 decimals") << 1.9999999999 << -2 << 2.0;
    QTest::newRow("-0.999999999 at 8") << -0.999999999 << -8 << -1.0;
    QTest::newRow("tens") << 1234.0 << 1 << 1230.0;
}

void TestDurations::toPower()
{
    QFETCH(double, value);
    QFETCH(int, power);
    QFETCH(double, rounded);
    QCOMPARE(roundToPower(value, power), rounded);
}

void TestDurations::outOfRange()
{
    QCOMPARE(roundToInt(1e12), INT_MAX);
    QCOMPARE(roundToInt(-1e12), INT_MIN);
    QCOMPARE(roundToInt64(1e12 + 0.5), qint64(1000000000001LL));
    QCOMPARE(roundToInt(qQNaN()), 0);
    QVERIFY(std::isnan(roundToPower(qQNaN(), -2)));
    // More digits than a 64-bit integer holds give not-a-number.
    QVERIFY(std::isnan(roundToPower(1e12 + 0.123, -7)));
}

void TestDurations::spans_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("withSign");

    QTest::newRow("equal") << 100.0 << 100.0 << "00:00" << "+00:00";
    QTest::newRow("7 s") << 0.0 << 7.0 << "00:07" << "+00:07";
    QTest::newRow("59.4 s") << 0.0 << 59.4 << "00:59" << "+00:59";
    QTest::newRow("59.5 s") << 0.0 << 59.5 << "01:00" << "+01:00";
    QTest::newRow("3599.5 s") << 0.0 << 3599.5 << "01:00:00" << "+01:00:00";
    QTest::newRow("3725 s") << 0.0 << 3725.0 << "01:02:05" << "+01:02:05";
    QTest::newRow("90061 s") << 0.0 << 90061.0 << "01д 01:01:01" << "+01д 01:01:01";
    QTest::newRow("100 days") << 0.0 << 8640000.0 << "100д 00:00:00" << "+100д 00:00:00";
    QTest::newRow("negative 65 s") << 1000.0 << 935.0 << "01:05" << "-01:05";
    QTest::newRow("negative 59.5 s") << 59.5 << 0.0 << "01:00" << "-01:00";
    QTest::newRow("negative 90061 s") << 90061.0 << 0.0 << "01д 01:01:01" << "-01д 01:01:01";
    QTest::newRow("epoch seconds") << 1330560000.25 << 1330563725.75 << "01:02:06" << "+01:02:06";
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

    QTest::newRow("north") << 55.5125 << false << 55 << 30 << 45 << QChar('N');
    QTest::newRow("west") << -37.25 << true << 37 << 15 << 0 << QChar('W');
    QTest::newRow("south") << -0.5 << false << 0 << 30 << 0 << QChar('S');
    QTest::newRow("zero longitude") << 0.0 << true << 0 << 0 << 0 << QChar('E');
    QTest::newRow("zero latitude") << 0.0 << false << 0 << 0 << 0 << QChar('N');
    QTest::newRow("seconds carry into degrees") << 10.99999 << true << 11 << 0 << 0 << QChar('E');
}

void TestDurations::angles()
{
    QFETCH(double, value);
    QFETCH(bool, longitude);
    QFETCH(int, degrees);
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(QChar, hemisphere);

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
