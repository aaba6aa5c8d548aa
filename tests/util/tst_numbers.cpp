/*
 * Checks the number helpers against data-driven rows: rounding to whole numbers and powers of ten,
 * parsing floats, integers and hex from text, degree, percent and truncation arithmetic, trimming
 * of fraction zeros, and searches and counts over int vectors and texts. Each *_data slot supplies
 * rows that QtTest feeds, one at a time, into the slot of the same name through QFETCH. Output
 * parameters start at values the helpers are not expected to produce, so each check proves the
 * helper wrote them. The float parsers are run under fixedFormat and under a record with ',' as
 * its point.
 */
#include <QtTest>

#include <climits>
#include <cmath>

#include "formatsettings.h"
#include "numbers.h"

// Number helpers, rounding through the 8-decimal text among them; the locale-bound routines
// run under a '.' and a ',' locale.
class TestNumbers : public QObject
{
    Q_OBJECT
private slots:
    void toWhole_data();
    void toWhole();
    void toPower_data();
    void toPower();
    void outOfRange();
    void fractions();
    void separatorTolerant_data();
    void separatorTolerant();
    void localeFloat_data();
    void localeFloat();
    void integers_data();
    void integers();
    void hex_data();
    void hex();
    void integerText_data();
    void integerText();
    void arithmetic();
    void fractionZeros_data();
    void fractionZeros();
    void intVectorsAndTexts();
    void valueCounts();
    void ranges();
};

// Each value is checked three ways: roundToInt, roundToInt64 and roundToPower at power 0; halves
// round away from zero, as 2.5 to 3 and -2.5 to -3 show.
void TestNumbers::toWhole_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("rounded");
    QTest::addColumn<double>("powerZero"); // roundToPower(value, 0)

    // clang-format off
    QTest::newRow("2.5") << 2.5 << 3 << 3.0;
    QTest::newRow("-2.5") << -2.5 << -3 << -3.0;
    // Written with 8 decimals the value reads 2.50000000, so it rounds as a half, to 3, and not as
    // a value below the half.
    QTest::newRow("2.4999999999 is written 2.5") << 2.4999999999 << 3 << 3.0;
    // 2.49999 keeps its digits at 8 decimals, stays below the half and rounds to 2.
    QTest::newRow("2.49999") << 2.49999 << 2 << 2.0;
    QTest::newRow("0.5") << 0.5 << 1 << 1.0;
    QTest::newRow("-0.4") << -0.4 << 0 << 0.0;
    QTest::newRow("0.9999999999") << 0.9999999999 << 1 << 1.0;
    QTest::newRow("7.000000001") << 7.000000001 << 7 << 7.000000001; // whole at 8 decimals: kept as it is
    QTest::newRow("-7.5") << -7.5 << -8 << -8.0;
    QTest::newRow("12.5") << 12.5 << 13 << 13.0;
    QTest::newRow("0.7") << 0.7 << 1 << 1.0;
    QTest::newRow("0") << 0.0 << 0 << 0.0;
    // A large value still follows the half rule: 1000000000.5 goes up to 1000000001, which fits in
    // an int.
    QTest::newRow("1e9 + 0.5") << 1e9 + 0.5 << 1000000001 << 1000000001.0;
    // clang-format on
}

void TestNumbers::toWhole()
{
    QFETCH(double, value);
    QFETCH(int, rounded);
    QCOMPARE(roundToInt(value), rounded);
    QCOMPARE(roundToInt64(value), qint64(rounded));
    QFETCH(double, powerZero);
    QCOMPARE(roundToPower(value, 0), powerZero);
}

// power is the exponent of ten to round at: -2 keeps two decimals, 0 gives a whole number, 1
// rounds to tens.
void TestNumbers::toPower_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("power");
    QTest::addColumn<double>("rounded");

    // clang-format off
    QTest::newRow("1.005 at two places") << 1.005 << -2 << 1.01;
    QTest::newRow("-1.005 at two places") << -1.005 << -2 << -1.01;
    QTest::newRow("0.001") << 0.001 << -2 << 0.0;
    // At two decimals 0.996 carries: 0.99 plus 0.01 becomes 1.00.
    QTest::newRow("0.996 carries into the integer part") << 0.996 << -2 << 1.0;
    QTest::newRow("0.015") << 0.015 << -2 << 0.02;
    // 0.0449999999 is 0.04500000 at 8 decimals, so it rounds as a half to 0.05 rather than down to
    // 0.04.
    QTest::newRow("0.0449999999 is written 0.045") << 0.0449999999 << -2 << 0.05;
    QTest::newRow("-2.345") << -2.345 << -2 << -2.35;
    QTest::newRow("1.5 kept") << 1.5 << -2 << 1.5;
    // 9.996 carries through both decimals and the units into 10.00.
    QTest::newRow("9.996") << 9.996 << -2 << 10.0;
    QTest::newRow("3.14159 whole") << 3.14159 << 0 << 3.0;
    QTest::newRow("2.675 at two places") << 2.675 << -2 << 2.68;
    QTest::newRow("123.4565 at three") << 123.4565 << -3 << 123.457;
    QTest::newRow("fraction vanishes") << 7.000000001 << -2 << 7.000000001;
    // 1.9999999999 is 2.00000000 at 8 decimals, so the result is 2 even at two places.
    QTest::newRow("rounds up to a whole at 8 decimals") << 1.9999999999 << -2 << 2.0;
    QTest::newRow("-0.999999999 at 8") << -0.999999999 << -8 << -1.0;
    // With power 1 the units are dropped by rounding: 1234 becomes 1230.
    QTest::newRow("tens") << 1234.0 << 1 << 1230.0;
    // clang-format on
}

void TestNumbers::toPower()
{
    QFETCH(double, value);
    QFETCH(int, power);
    QFETCH(double, rounded);
    QCOMPARE(roundToPower(value, power), rounded);
}

// Values beyond int clamp to INT_MAX or INT_MIN, while roundToInt64 holds 1e12 + 0.5 and rounds it
// up to 1000000000001; NaN gives 0 from roundToInt and passes through roundToPower.
void TestNumbers::outOfRange()
{
    QCOMPARE(roundToInt(1e12), INT_MAX);
    QCOMPARE(roundToInt(-1e12), INT_MIN);
    QCOMPARE(roundToInt64(1e12 + 0.5), qint64(1000000000001LL));
    QCOMPARE(roundToInt(qQNaN()), 0);
    QVERIFY(std::isnan(roundToPower(qQNaN(), -2)));
    // More digits than a 64-bit integer holds give not-a-number.
    QVERIFY(std::isnan(roundToPower(1e12 + 0.123, -7)));
}

void TestNumbers::fractions()
{
    // The fractional part keeps the sign of the value: -2.75 yields -0.75, not 0.25.
    QCOMPARE(fractionalPart(-2.75), -0.75);
    QCOMPARE(fractionalPart(3.25), 0.25);
}

// value and ok are parseFloat's result and flag; withValue and withOk are what parseFloatWith
// writes and returns.
void TestNumbers::separatorTolerant_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("withValue"); // parseFloatWith
    QTest::addColumn<bool>("withOk");

    // clang-format off
    QTest::newRow("comma") << "2,5" << 2.5 << true << 2.5 << true;
    QTest::newRow("point") << "2.5" << 2.5 << true << 2.5 << true;
    QTest::newRow("negative comma") << "-0,25" << -0.25 << true << -0.25 << true;
    // A text with both separators, or with two of the same one, is refused; the value returned
    // then is still pinned, 1.0 in both rows.
    QTest::newRow("both separators") << "1.234,5" << 1.0 << false << 1.0 << false;
    QTest::newRow("two commas") << "1,2,3" << 1.0 << false << 1.0 << false;
    // clang-format on
    // A separator in the first place: parseFloat turns it into the point (the empty
    // integer part then fails), parseFloatWith leaves it and fails on the whole text.
    // clang-format off
    QTest::newRow("comma first") << ",5" << 0.5 << false << 0.0 << false;
    QTest::newRow("point first") << ".5" << 0.5 << false << 0.5 << false;
    QTest::newRow("letters") << "abc" << 0.0 << false << 0.0 << false;
    QTest::newRow("whole") << "42" << 42.0 << true << 42.0 << true;
    // A trailing separator is accepted: "7," reads as 7.
    QTest::newRow("trailing comma") << "7," << 7.0 << true << 7.0 << true;
    // clang-format on
}

void TestNumbers::separatorTolerant()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(bool, ok);
    QFETCH(double, withValue);
    QFETCH(bool, withOk);

    // done starts opposite to the expected flag, so the check after the call proves parseFloat set
    // it.
    bool done = !ok;
    QCOMPARE(parseFloat(text, &done, fixedFormat), value);
    QCOMPARE(done, ok);
    // With a null flag pointer parseFloat still returns the same value.
    QCOMPARE(parseFloat(text, nullptr, fixedFormat), value);

    // out starts at -99, so the check proves parseFloatWith wrote it even when it fails.
    double out = -99;
    QCOMPARE(parseFloatWith(text, &out, fixedFormat), withOk);
    QCOMPARE(out, withValue);

    // A record with ',' as its decimal point treats '.' as the other separator.
    const FormatSettings commaFormat("dd.MM.yyyy", "HH:mm:ss", ',');
    // The comma record must give the same value and flag for every row.
    done = !ok;
    QCOMPARE(parseFloat(text, &done, commaFormat), value);
    QCOMPARE(done, ok);
}

// The locale routines accept either separator but not both; an empty text fails with the value 0.
void TestNumbers::localeFloat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("ok");

    // clang-format off
    QTest::newRow("point") << "3.25" << 3.25 << true;
    QTest::newRow("comma") << "3,25" << 3.25 << true;
    QTest::newRow("both") << "1.234,5" << 1.0 << false;
    QTest::newRow("empty") << "" << 0.0 << false;
    QTest::newRow("negative") << "-12,5" << -12.5 << true;
    // clang-format on
}

void TestNumbers::localeFloat()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(bool, ok);

    bool done = !ok;
    // Three forms of the locale parser must agree: the one returning the value and setting a flag,
    // the one writing through a double pointer and returning the flag, and isLocaleFloat.
    QCOMPARE(parseLocaleFloat(text, &done), value);
    QCOMPARE(done, ok);
    double out = -99;
    QCOMPARE(parseLocaleFloat(text, &out), ok);
    QCOMPARE(out, value);
    QCOMPARE(isLocaleFloat(text), ok);
}

void TestNumbers::integers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    // clang-format off
    QTest::newRow("plain") << "15" << true << 15;
    QTest::newRow("negative") << "-7" << true << -7;
    // A leading zero does not switch to octal: "010" reads as 10.
    QTest::newRow("leading zero is decimal") << "010" << true << 10;
    QTest::newRow("letters") << "12a" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    // One past INT_MAX is refused by the 32-bit parsers, which then write 0 to out.
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("largest") << "2147483647" << true << INT_MAX;
    // clang-format on
}

void TestNumbers::integers()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);

    int out = -99;
    QCOMPARE(parseInt(text, &out), ok);
    QCOMPARE(out, value);
    out = -99;
    QCOMPARE(parseLocaleInt(text, &out), ok);
    QCOMPARE(out, value);
    qint64 out64 = -99;
    // The 64-bit parser accepts every text the 32-bit ones accept, plus 2147483648, which fits in
    // 64 bits; its value is not checked here.
    QCOMPARE(parseInt64(text, &out64), ok || text == "2147483648");
}

void TestNumbers::hex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("value");

    // clang-format off
    QTest::newRow("ff") << "ff" << true << quint64(255);
    QTest::newRow("max 32") << "FFFFFFFF" << true << quint64(4294967295u);
    // Nine hex digits overflow 32 bits; the value column matters for that row only in the 64-bit
    // check.
    QTest::newRow("33 bits") << "1FFFFFFFF" << false << quint64(0x1FFFFFFFFull);
    QTest::newRow("not hex") << "fg" << false << quint64(0);
    // clang-format on
}

void TestNumbers::hex()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(quint64, value);

    bool done = !ok;
    // hexToUInt's value is compared only when the text is accepted; on failure it only has to
    // match what the call without a flag pointer returns.
    const uint u = hexToUInt(text, &done);
    QCOMPARE(done, ok);
    if (ok)
        QCOMPARE(quint64(u), value);
    QCOMPARE(hexToUInt(text, nullptr), u);

    // The 64-bit form takes every case that has hex digits only.
    const bool digitsOnly = text != "fg";
    // For "fg" the 64-bit form returns 0 and clears the flag; done still holds the 32-bit result
    // until this call.
    QCOMPARE(hexToInt64(text, &done), digitsOnly ? qint64(value) : qint64(0));
    QCOMPARE(done, digitsOnly);

    int out = 0;
    // parseIntInRange stores the parsed 15 even though it lies outside 1..10 and returns false;
    // the bounds are inclusive, as 10 passes.
    QVERIFY(!parseIntInRange("15", &out, 1, 10));
    QCOMPARE(out, 15);
    QVERIFY(parseIntInRange("10", &out, 1, 10));
    QVERIFY(!parseIntInRange("x", &out, -5, 5));
}

void TestNumbers::integerText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");

    // clang-format off
    QTest::newRow("plus") << "+7" << true;
    QTest::newRow("minus, blanks around") << "  -12  " << true;
    QTest::newRow("digits") << "0042" << true;
    QTest::newRow("blank between digits") << "1 2" << false;
    QTest::newRow("letter after") << "12a" << false;
    QTest::newRow("two signs") << "+-1" << false;
    QTest::newRow("sign alone") << "-" << false;
    QTest::newRow("blanks only") << "   " << false;
    QTest::newRow("empty") << "" << false;
    // A blank between the sign and the digits is accepted.
    QTest::newRow("blank after sign") << "- 5" << true;
    QTest::newRow("point") << "1.0" << false;
    // clang-format on
}

void TestNumbers::integerText()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(isIntegerText(text), number);
}

void TestNumbers::arithmetic()
{
    // The hemisphere letter is matched in either case, 'w' and 'S' making the degrees negative: 10
    // + 30/60 = 10.5 becomes -10.5; any other letter, such as 'x', keeps the sign.
    QCOMPARE(dmsToDegrees(10, 30, 0, 'w'), -10.5);
    QCOMPARE(dmsToDegrees(10, 30, 0, 'S'), -10.5);
    // 55 + 30/60 + 45/3600 = 55.5125.
    QCOMPARE(dmsToDegrees(55, 30, 45, 'N'), 55.5125);
    QCOMPARE(dmsToDegrees(1, 0, 36, 'x'), 1.01);

    // percentOf caps at the whole (150 percent of 200 gives 200) and gives 0 for a negative
    // percent; 50 percent of 7 is 3.5, cut toward zero to 3, and to -3 for -7.
    QCOMPARE(percentOf(200, 150), 200);
    QCOMPARE(percentOf(200, -5), 0);
    QCOMPARE(percentOf(7, 50), 3);
    QCOMPARE(percentOf(-7, 50), -3);

    // truncateToDecimals cuts toward zero rather than rounding: -3.149 becomes -3.14; negative
    // decimals cut whole digits, so -2 turns 1234.5 into 1200.
    QCOMPARE(truncateToDecimals(3.14159, 2, 0), 3.14);
    QCOMPARE(truncateToDecimals(-3.149, 2, 0), -3.14);
    QCOMPARE(truncateToDecimals(1234.5, -2, 0), 1200.0);
    QCOMPARE(truncateToDecimals(7.9, 0, 0), 7.0);
    QCOMPARE(truncateToDecimals(3.14159, 2, 1000), 3.141); // a given factor wins
    QCOMPARE(truncateToDecimals(3.14159, 2, 0.5), 3.14);   // a factor below 1 counts as none
}

// P marks the locale's decimal point in these rows and is replaced in the test slot.
void TestNumbers::fractionZeros_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");

    // clang-format off
    QTest::newRow("some zeros") << "12P500" << "12P5";
    // When every fraction digit is zero the point goes too.
    QTest::newRow("all zeros") << "12P000" << "12";
    QTest::newRow("point last") << "12P" << "12";
    QTest::newRow("no point") << "1200" << "1200";
    QTest::newRow("no zeros") << "0P25" << "0P25";
    // clang-format on
}

void TestNumbers::fractionZeros()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    // The decimal point is the default locale's, here the system locale's.
    const QString point = QLocale().decimalPoint();
    // replace changes the fetched copies in place, so both sides of the comparison carry the
    // locale's point.
    QCOMPARE(trimFractionZeros(text.replace("P", point)), result.replace("P", point));
}

void TestNumbers::intVectorsAndTexts()
{
    bool found = true;
    // Empty input gives INT_MIN with found false; input holding only INT_MIN also reports not
    // found, so found tells whether some value exceeds INT_MIN.
    QCOMPARE(maxInt({}, &found), INT_MIN);
    QVERIFY(!found);
    QCOMPARE(maxInt({INT_MIN, INT_MIN}, &found), INT_MIN);
    QVERIFY(!found);
    QCOMPARE(maxInt({-3, 8, 2}, &found), 8);
    QVERIFY(found);
    QCOMPARE(maxInt({-3}, nullptr), -3);

    const QVector<int> v{1, 5, 5};
    QCOMPARE(indexOfInt(v, 5, 0), -1);
    QCOMPARE(indexOfInt(v, 5, -1), 1);
    QCOMPARE(indexOfInt(v, 5, 1), 1);
    QCOMPARE(indexOfInt(v, 5, 99), 1);
    QCOMPARE(indexOfInt(v, 7, -1), -1);
    QCOMPARE(indexOfInt({}, 7, -1), -1);

    const QStringList texts{"", "x", "12", "-4", "12", "30"};
    // Texts are read as integers; the first "12", at index 2, wins over the one at index 4, and
    // the vector overload gives the same answers.
    QCOMPARE(indexOfIntText(texts, 12), 2);
    QCOMPARE(indexOfIntText(texts.toVector(), -4), 3);
    QCOMPARE(indexOfIntText(texts, 0), -1); // neither the empty text nor "x" counts as 0

    int max = 0, min = 0, maxAt = 0, minAt = 0;
    // Over the texts that read as integers, the maximum 30 is at index 5 and the minimum -4 at
    // index 3; the other texts are passed over.
    intTextRange(texts, &max, &min, &maxAt, &minAt);
    QCOMPARE(max, 30);
    QCOMPARE(min, -4);
    QCOMPARE(maxAt, 5);
    QCOMPARE(minAt, 3);
    // With no number at all the maximum stays INT_MIN, the minimum INT_MAX, and both positions are
    // -1.
    intTextRange({"", "a"}, &max, &min, &maxAt, &minAt);
    QCOMPARE(max, INT_MIN);
    QCOMPARE(min, INT_MAX);
    QCOMPARE(maxAt, -1);
    QCOMPARE(minAt, -1);
    // A null position pointer is allowed; with equal values the first index is kept for the
    // minimum.
    intTextRange({"7", "7"}, &max, &min, nullptr, &minAt);
    QCOMPARE(minAt, 0);
}

void TestNumbers::valueCounts()
{
    // counts holds (value, count) pairs in the order the values are first seen.
    QVector<QPair<int, int>> counts;
    QCOMPARE(indexOfCountValue(counts, 3), -1);
    int others = -1;
    QCOMPARE(mostFrequent(counts, &others), -1);
    QCOMPARE(others, -1);

    countValue(counts, 3);
    QCOMPARE(indexOfCountValue(counts, 3), 0); // a table of one entry
    for (int v : {9, 3, 9, 4, 9, 4, 4, 9, 4, 9, 4})
        countValue(counts, v);
    // 3 is counted once before the loop and once inside it, so 2; 9 and 4 appear five times each.
    QCOMPARE(counts, (QVector<QPair<int, int>>{{3, 2}, {9, 5}, {4, 5}}));
    QCOMPARE(indexOfCountValue(counts, 4), 2); // held only by the last entry
    // 9 and 4 tie at 5 and the earlier entry, index 1, wins; others is the rest of the total: 2 +
    // 5 + 5 = 12, minus 5, gives 7.
    QCOMPARE(mostFrequent(counts, &others), 1);
    QCOMPARE(others, 7);

    const QVector<QPair<int, int>> zeros{{1, 0}, {2, 0}};
    // Entries whose counts are all zero give no most frequent value.
    QCOMPARE(mostFrequent(zeros, &others), -1);
}

void TestNumbers::ranges()
{
    // Ranges are inclusive start and end indices; an end of -1 runs to the last character and is
    // rewritten in place, here to 5. The pieces are appended after what out already held.
    QVector<QPair<int, int>> r{{0, 1}, {2, -1}};
    QVector<QString> out{"kept"};
    QVERIFY(splitByRanges("ABCDEF", r, out, false));
    QCOMPARE(out, (QVector<QString>{"kept", "AB", "CDEF"}));
    QCOMPARE(r.at(1), qMakePair(2, 5));

    // A range past the end of the text fails and clears out, earlier entries included.
    QVector<QPair<int, int>> bad{{0, 1}, {4, 9}};
    QVERIFY(!splitByRanges("ABCDEF", bad, out, false));
    QVERIFY(out.isEmpty());

    // With trimming on, the pieces " a  " and "b  " come back as "a" and "b".
    QVector<QPair<int, int>> padded{{0, 3}, {4, -1}};
    QVERIFY(splitByRanges(" a  b  ", padded, out, true));
    QCOMPARE(out, (QVector<QString>{"a", "b"}));
}

QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
