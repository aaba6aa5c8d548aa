// Cell texts to column values, number checks and the entry look-ups.
#include "cellvalue.h"

#include "formatsettings.h"
#include "messagerecorder.h"

#include <QStandardItem>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Builds a QString from UTF-8 source text, so the Cyrillic literals and messages below compare as
// the intended characters.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The sentinel a call must leave alone when it fails.
const QVariant untouched = QVariant(QStringLiteral("untouched"));

} // namespace

// Lets QVariant::Type travel through the data-table columns and QFETCH, which take only registered
// metatypes.
Q_DECLARE_METATYPE(QVariant::Type)

class tst_cellvalue : public QObject
{
    Q_OBJECT
    MessageRecorder shown; // what reached the message hook

private slots:
    // Each row starts with an empty recorder, so the size checks below count only that row's
    // messages.
    void init() { shown.clear(); }

    // Rows for textToVariant with showMessage on: the text, the column type asked for, whether
    // reals may be rounded to integers, the expected return, the value written and the kind named
    // in the warning.
    void cellText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant::Type>("type");
        QTest::addColumn<bool>("roundReals");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("kind"); // kind text of the warning, empty: none

        // The kind texts are spliced into the warning, so the one that appears shows which branch
        // refused the text.
        const QString real = u("вещественное число");
        const QString rounded = u("вещественное число, округлённое до целого");
        const QString date = u("дата в формате \"день.месяц.год\"");
        const QString time = u("время в формате \"час:минута:секунда\"");
        const QString dateTime = u("дата/время в формате \"день.месяц.год час:минута:секунда\"");

        // clang-format off
        QTest::newRow("empty for a date") << QString() << QVariant::Date << false << true
                                          << QVariant(QVariant::Int) << QString();
        // This row and the one above accept an empty text for a text column and a date column
        // alike, as a null Int variant rather than a null of the asked type. cellText checks the
        // variant's type, so this is held exactly.
        QTest::newRow("empty for a text") << QString() << QVariant::String << true << true
                                          << QVariant(QVariant::Int) << QString();
        QTest::newRow("real with comma") << u("1,5") << QVariant::Double << false << true
                                         << QVariant(1.5) << QString();
        QTest::newRow("real with point") << u("-1.25") << QVariant::Double << false << true
                                         << QVariant(-1.25) << QString();
        // A failed real leaves the output variant as it was, here the sentinel, and the warning
        // names the plain real kind.
        QTest::newRow("not a real") << u("1.2.3x") << QVariant::Double << false << false << untouched
                                    << real;
        // With roundReals, a real text for an integer column is rounded: 2.6 becomes 3 and -2,6
        // becomes -3.
        QTest::newRow("fraction rounded") << u("2.6") << QVariant::Int << true << true << QVariant(3)
                                          << QString();
        QTest::newRow("comma fraction rounded") << u("-2,6") << QVariant::LongLong << true << true
                                                << QVariant(qlonglong(-3)) << QString();
        // The comma is never a thousands separator here: 1,500 reads as 1.5, which rounds to 2.
        QTest::newRow("group-like comma is a decimal point") << u("1,500") << QVariant::Int << true << true
                                                             << QVariant(2) << QString();
        // Without rounding, an integer column refuses any fraction. Unlike the real, date and time
        // failures, it writes a null of the column type instead of leaving the sentinel, and the
        // warning names the rounded kind even though rounding was off.
        QTest::newRow("fraction without rounding") << u("2.6") << QVariant::Int << false << false
                                                   << QVariant(QVariant::Int) << rounded;
        QTest::newRow("half without rounding") << u("2.5") << QVariant::Int << false << false
                                               << QVariant(QVariant::Int) << rounded;
        QTest::newRow("integer") << u("-17") << QVariant::Int << false << true << QVariant(-17) << QString();
        // 4000000000 fits UInt but not Int, so the asked type decides the range.
        QTest::newRow("unsigned") << u("4000000000") << QVariant::UInt << false << true
                                  << QVariant(4000000000u) << QString();
        QTest::newRow("big integer") << u("9000000000") << QVariant::LongLong << false << true
                                     << QVariant(qlonglong(9000000000LL)) << QString();
        // Being out of range for Int counts as the same refusal as a fraction, with the rounded
        // kind.
        QTest::newRow("int overflow not rounded") << u("9000000000") << QVariant::Int << false << false
                                                  << QVariant(QVariant::Int) << rounded;
        // A negative text for an unsigned column is refused rather than wrapped.
        QTest::newRow("negative unsigned not rounded") << u("-5") << QVariant::UInt << false << false
                                                       << QVariant(QVariant::UInt) << rounded;
        // clang-format on
        // Numbers the library's real reading does not take, but that read as numbers all the same.
        // clang-format off
        QTest::newRow("int past its range, not rounded") << u("3000000000") << QVariant::Int << false << false
                                                         << QVariant(QVariant::Int) << rounded;
        // This value lies past 2^64 - 1, so it fails the ULongLong range and is refused rather
        // than wrapped.
        QTest::newRow("unsigned 64 past its range, not rounded") << u("19446744073709551615")
                                                                 << QVariant::ULongLong << false << false
                                                                 << QVariant(QVariant::ULongLong) << rounded;
        // .4 and 07e77 both read as numbers, yet without rounding each is refused with the rounded
        // kind.
        QTest::newRow("fraction without a whole part, not rounded") << u(".4") << QVariant::Int << false << false
                                                                    << QVariant(QVariant::Int) << rounded;
        QTest::newRow("exponent, not rounded") << u("07e77") << QVariant::Int << false << false
                                               << QVariant(QVariant::Int) << rounded;
        // A word that is no number at all is refused with roundReals on. With it off, as the next
        // two rows show, it is accepted as a null of the column type with no warning, even when
        // the letter follows digits.
        QTest::newRow("word for an int, rounding") << u("abc") << QVariant::Int << true << false
                                                   << QVariant(QVariant::Int) << rounded;
        QTest::newRow("word for an int") << u("abc") << QVariant::ULongLong << false << true
                                         << QVariant(QVariant::ULongLong) << QString();
        QTest::newRow("word for an int, no rounding, no overflow") << u("12x") << QVariant::Int << false
                                                                   << true << QVariant(QVariant::Int)
                                                                   << QString();
        // A String column takes the text unchanged, Cyrillic included.
        QTest::newRow("text") << u("Станция") << QVariant::String << false << true << QVariant(u("Станция"))
                              << QString();
        // 29.02.2024 is a leap day and so a valid date. 31.02.2024 in the next row is not, and it
        // leaves the sentinel.
        QTest::newRow("date") << u("29.02.2024") << QVariant::Date << false << true
                              << QVariant(QDate(2024, 2, 29)) << QString();
        QTest::newRow("impossible date") << u("31.02.2024") << QVariant::Date << false << false << untouched
                                         << date;
        QTest::newRow("time") << u("07:08:09") << QVariant::Time << false << true
                              << QVariant(QTime(7, 8, 9)) << QString();
        // Hour 25 is out of range, so the time is refused with the time kind.
        QTest::newRow("impossible time") << u("25:00:00") << QVariant::Time << false << false << untouched
                                         << time;
        QTest::newRow("date-time") << u("01.03.2024 23:59:58") << QVariant::DateTime << false << true
                                   << QVariant(QDateTime(QDate(2024, 3, 1), QTime(23, 59, 58)))
                                   << QString();
        // A date-time column needs both parts: a date alone is refused, and the warning names the
        // date-time kind.
        QTest::newRow("date-time without time") << u("01.03.2024") << QVariant::DateTime << false << false
                                                << untouched << dateTime;
        // clang-format on
    }

    // The four integer types at and past their bounds, as integer texts and as reals rounded
    // with roundReals: inside the range the value, outside it the warning and a null value,
    // never a wrapped one.
    void integerRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant::Type>("type");
        QTest::addColumn<QVariant>("value"); // a null value: refused

        // Null variants of each type mark the refused rows, and integerRange derives the expected
        // return from their nullness.
        const QVariant refusedInt(QVariant::Int);
        const QVariant refusedUInt(QVariant::UInt);
        const QVariant refusedLong(QVariant::LongLong);
        const QVariant refusedULong(QVariant::ULongLong);

        // clang-format off
        QTest::newRow("int max") << u("2147483647") << QVariant::Int << QVariant(2147483647);
        QTest::newRow("int max + 1") << u("2147483648") << QVariant::Int << refusedInt;
        QTest::newRow("int 3000000000") << u("3000000000") << QVariant::Int << refusedInt;
        QTest::newRow("int min") << u("-2147483648") << QVariant::Int << QVariant(int(-2147483647 - 1));
        QTest::newRow("int min - 1") << u("-2147483649") << QVariant::Int << refusedInt;
        // Reals round half upward. 2147483647.4 gives INT_MAX, while 2147483647.5 would give 2^31
        // and is refused. -2147483648.5 rounds up to INT_MIN, and -2147483648.6 rounds down past
        // it.
        QTest::newRow("int max as real below half") << u("2147483647.4") << QVariant::Int
                                                    << QVariant(2147483647);
        QTest::newRow("int max as real, half up") << u("2147483647.5") << QVariant::Int << refusedInt;
        QTest::newRow("int min as real, half up") << u("-2147483648.5") << QVariant::Int
                                                  << QVariant(int(-2147483647 - 1));
        QTest::newRow("int min as real past half") << u("-2147483648.6") << QVariant::Int << refusedInt;
        QTest::newRow("int far past max as real") << u("90000000000.25") << QVariant::Int << refusedInt;
        // clang-format on

        // clang-format off
        QTest::newRow("uint max") << u("4294967295") << QVariant::UInt << QVariant(4294967295u);
        QTest::newRow("uint max + 1") << u("4294967296") << QVariant::UInt << refusedUInt;
        QTest::newRow("uint -5") << u("-5") << QVariant::UInt << refusedUInt;
        QTest::newRow("uint -1") << u("-1") << QVariant::UInt << refusedUInt;
        QTest::newRow("uint 0") << u("0") << QVariant::UInt << QVariant(0u);
        // -0.5 rounds up to 0, which fits UInt; -0.6 rounds to -1 and is refused.
        QTest::newRow("uint -0.5 rounds to 0") << u("-0.5") << QVariant::UInt << QVariant(0u);
        QTest::newRow("uint -0.6") << u("-0.6") << QVariant::UInt << refusedUInt;
        QTest::newRow("uint max as real") << u("4294967295.4") << QVariant::UInt << QVariant(4294967295u);
        QTest::newRow("uint max as real, half up") << u("4294967295.5") << QVariant::UInt << refusedUInt;
        // clang-format on

        // clang-format off
        QTest::newRow("longlong max") << u("9223372036854775807") << QVariant::LongLong
                                      << QVariant(qlonglong(9223372036854775807LL));
        QTest::newRow("longlong max + 1") << u("9223372036854775808") << QVariant::LongLong << refusedLong;
        QTest::newRow("longlong min") << u("-9223372036854775808") << QVariant::LongLong
                                      << QVariant(qlonglong(-9223372036854775807LL - 1));
        QTest::newRow("longlong min - 1") << u("-9223372036854775809") << QVariant::LongLong << refusedLong;
        // clang-format on
        // Near 2^63 a real has no fraction left: 9223372036854775807.4 is read as 2^63.
        // clang-format off
        QTest::newRow("longlong max as real") << u("9223372036854775807.4") << QVariant::LongLong
                                              << refusedLong;
        // INT64_MIN is a power of two, so the real read for -9223372036854775808.4 is exactly
        // INT64_MIN and is accepted, unlike the maximum above.
        QTest::newRow("longlong min as real") << u("-9223372036854775808.4") << QVariant::LongLong
                                              << QVariant(qlonglong(-9223372036854775807LL - 1));
        // Below 2^63 the fraction is already lost in the double, so these large reals come back as
        // their whole part.
        QTest::newRow("longlong large real") << u("9200000000000000000.4") << QVariant::LongLong
                                             << QVariant(qlonglong(9200000000000000000LL));
        // Halves go toward positive infinity, not away from zero: -2.5 gives -2 and 2.5 gives 3.
        QTest::newRow("longlong -2.5 rounds up") << u("-2.5") << QVariant::LongLong
                                                 << QVariant(qlonglong(-2));
        // clang-format on

        // clang-format off
        QTest::newRow("ulonglong max") << u("18446744073709551615") << QVariant::ULongLong
                                       << QVariant(qulonglong(18446744073709551615ULL));
        QTest::newRow("ulonglong max + 1") << u("18446744073709551616") << QVariant::ULongLong
                                           << refusedULong;
        // -1.5 rounds to -1, which is still negative, so the unsigned column refuses it.
        QTest::newRow("ulonglong -1.5") << u("-1.5") << QVariant::ULongLong << refusedULong;
        QTest::newRow("ulonglong -1") << u("-1") << QVariant::ULongLong << refusedULong;
        QTest::newRow("ulonglong -0.5 rounds to 0") << u("-0.5") << QVariant::ULongLong
                                                    << QVariant(qulonglong(0));
        QTest::newRow("ulonglong large real") << u("9000000000000000000.5") << QVariant::ULongLong
                                              << QVariant(qulonglong(9000000000000000000ULL));
        QTest::newRow("ulonglong 2.5") << u("2.5") << QVariant::ULongLong << QVariant(qulonglong(3));
        // clang-format on
    }

    // Runs each row with showMessage and roundReals both on, so integer texts and reals go through
    // the same range checks.
    void integerRange()
    {
        QFETCH(QString, text);
        QFETCH(QVariant::Type, type);
        QFETCH(QVariant, value);
        // fits comes from the expected value, where null means refused. The return, the null state
        // and the single warning all follow from it.
        const bool fits = !value.isNull();

        // The sentinel shows that a refusal here overwrites the output with a typed null rather
        // than leaving it.
        QVariant got = untouched;
        QCOMPARE(textToVariant(text, type, got, fixedFormat, true, true), fits);
        // Refused or not, the written variant carries the asked type.
        QCOMPARE(int(got.type()), int(type));
        QCOMPARE(got.isNull(), !fits);
        QCOMPARE(got, value);
        QCOMPARE(shown.size(), fits ? 0 : 1);
        // Every integer refusal names the rounded kind, whatever the text.
        if (!fits)
            QCOMPARE(shown[0].text,
                     u("Введённое значение (\"") + text
                         + u("\") не подходит\nдля ячейки этого типа (вещественное число, "
                             "округлённое до целого)!\nИзменение не будет записано в базу данных."));
    }

    // Dates and times are read with the fixed record, so the rows hold on every machine; reals
    // follow the system locale's decimal point but take either separator.
    void cellText()
    {
        QFETCH(QString, text);
        QFETCH(QVariant::Type, type);
        QFETCH(bool, roundReals);
        QFETCH(bool, result);
        QFETCH(QVariant, value);
        QFETCH(QString, kind);

        // Starts from the sentinel so rows that expect it can show that a failed call left the
        // output alone.
        QVariant got = untouched;
        QCOMPARE(textToVariant(text, type, got, fixedFormat, true, roundReals), result);
        // Null state and type are checked alongside equality, so a null of the wrong type, or a
        // value in place of a null, fails the row.
        QCOMPARE(got.isNull(), value.isNull());
        QCOMPARE(got, value);
        if (got.isValid())
            QCOMPARE(int(got.type()), int(value.type()));
        if (kind.isEmpty()) {
            QVERIFY(shown.isEmpty());
        } else {
            QCOMPARE(shown.size(), 1);
            // The warning puts the raw text in quotes and the kind in parentheses.
            QCOMPARE(shown[0].text, u("Введённое значение (\"") + text
                                        + u("\") не подходит\nдля ячейки этого типа (") + kind
                                        + u(")!\nИзменение не будет записано в базу данных."));
            // The recorded type and button values are fixed, so a message shown another way fails
            // here.
            QCOMPARE(shown[0].type, 2);
            QCOMPARE(shown[0].buttons, 1024);
        }
        // Without showMessage the same outcome, silently.
        shown.clear();
        // The second run starts again from the sentinel, so a refusal that keeps the output is
        // checked a second time.
        QVariant quiet = untouched;
        QCOMPARE(textToVariant(text, type, quiet, fixedFormat, false, roundReals), result);
        QCOMPARE(quiet, value);
        QVERIFY(shown.isEmpty());
    }

    // Rows for checkNumberText: which outputs are passed, the expected return and the numbers
    // written, where -1 marks values the test does not check.
    void numberText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("askInteger");
        QTest::addColumn<bool>("askReal");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("integer");
        QTest::addColumn<double>("real");
        // clang-format off
        QTest::newRow("1.5, both asked") << u("1.5") << true << true << false << 0 << 1.5;
        QTest::newRow("1,5, both asked") << u("1,5") << true << true << false << 0 << 1.5;
        QTest::newRow("integer, both") << u("42") << true << true << true << 42 << 42.0;
        QTest::newRow("integer only") << u("-7") << true << false << true << -7 << -1.0;
        QTest::newRow("real only") << u("2,5") << false << true << true << -1 << 2.5;
        // With no outputs asked for, any number passes, integer or real, but a word does not.
        QTest::newRow("neither, real text") << u("2,5") << false << false << true << -1 << -1.0;
        QTest::newRow("neither, word") << u("z") << false << false << false << -1 << -1.0;
        QTest::newRow("word, real asked") << u("z") << false << true << false << -1 << -1.0;
        // clang-format on
    }

    void numberText()
    {
        QFETCH(QString, text);
        QFETCH(bool, askInteger);
        QFETCH(bool, askReal);
        QFETCH(bool, result);
        QFETCH(int, integer);
        QFETCH(double, real);
        // Both outputs start at -1 so an untouched one can be told apart. Passing null for an
        // output drops that demand: only an asked integer makes a real text fail.
        int i = -1;
        double r = -1.0;
        QCOMPARE(checkNumberText(text, askInteger ? &i : nullptr, askReal ? &r : nullptr), result);
        if (askInteger)
            QCOMPARE(i, integer);
        if (askReal && real != -1.0)
            QCOMPARE(r, real);
    }

    // The three look-ups over the same entries (the combo box's is among the editors' tests).
    void lookUps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<int>("expected");
        // clang-format off
        QTest::newRow("exact") << u("Gamma") << true << 2;
        QTest::newRow("other case, ignoring case") << u("ALPHA") << false << 0;
        QTest::newRow("other case, case-sensitive") << u("ALPHA") << true << -5;
        QTest::newRow("cyrillic ignoring case") << u("ЖУК") << false << 3;
        QTest::newRow("first of two equal") << u("beta") << false << 1;
        QTest::newRow("missing") << u("delta") << false << -5;
        QTest::newRow("prefix only") << u("Gam") << false << -5;
        // clang-format on
    }

    void lookUps()
    {
        QFETCH(QString, text);
        QFETCH(bool, caseSensitive);
        QFETCH(int, expected);
        // beta and BETA are equal when case is ignored, so the first of them decides. жук tests
        // Cyrillic case folding.
        const QStringList entries = {u("Alpha"), u("beta"), u("Gamma"), u("жук"), u("BETA")};
        const int role = Qt::UserRole + 3;

        QStandardItemModel model;
        for (const QString &e : entries) {
            // The display text differs from the stored role data, so a match can only come from
            // the role. The second column holds the bare entry and must not be what is found.
            auto *item = new QStandardItem(u("shown ") + e);
            item->setData(e, role);
            model.appendRow({item, new QStandardItem(e)});
        }
        // All three look-ups return the same row, or on a miss the fallback passed in.
        QCOMPARE(rowOfModelData(&model, text, role, caseSensitive, -5), expected);
        QCOMPARE(indexOfText(entries, text, caseSensitive, -5), expected);
        // A real index stands for "not found", so the test can tell the fallback apart from a
        // default invalid index.
        const QModelIndex notFound = model.index(4, 1);
        const QModelIndex found = indexOfModelData(&model, text, role, caseSensitive, notFound);
        if (expected < 0) {
            QCOMPARE(found, notFound);
        } else {
            QCOMPARE(found.row(), expected);
            QCOMPARE(found.column(), 0);
            QCOMPARE(model.itemFromIndex(found), model.item(expected, 0));
        }
    }

    void userValue_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        // clang-format off
        QTest::newRow("first") << 3 << 0;
        QTest::newRow("second") << 7 << 1;
        QTest::newRow("behind a text") << 9 << -1;
        QTest::newRow("missing") << 4 << -1;
        // clang-format on
    }

    void userValue()
    {
        QFETCH(int, value);
        QFETCH(int, expected);
        QStandardItemModel model;
        // 9 sits after an item whose user value is a text, and the row expects -1 for it, so the
        // search does not get past that item.
        const QList<QVariant> data = {3, 7, u("text"), 9};
        for (const QVariant &d : data) {
            auto *item = new QStandardItem(d.toString());
            item->setData(d, Qt::UserRole);
            model.appendRow(item);
        }
        QCOMPARE(rowOfUserValue(&model, value, -1), expected);
    }
};

QTEST_GUILESS_MAIN(tst_cellvalue)
#include "tst_cellvalue.moc"
