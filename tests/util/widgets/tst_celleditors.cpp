// Values of tagged editors and the combo box's entry look-up.
#include "celleditors.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QtTest>

namespace {

// Reads the literal's bytes as UTF-8, which the Cyrillic rows below rely on.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The sentinel a call must leave alone when it fails.
const QVariant untouched = QVariant(QStringLiteral("untouched"));

// Sets the dynamic property "tag" that the editor helpers read; the rows below show which values
// count as tagged.
void tag(QObject *editor, const QVariant &value)
{
    editor->setProperty("tag", value);
}

} // namespace

class tst_celleditors : public QObject
{
    Q_OBJECT

private slots:
    // In these rows a missing tag, 0 and -1 count as untagged and leave the output alone, while 1
    // and the text "2" count as tagged.
    void lineEdit_data()
    {
        QTest::addColumn<QVariant>("tagValue");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QVariant>("value");
        // clang-format off
        QTest::newRow("no tag") << QVariant() << u("abc") << false << untouched;
        QTest::newRow("tag 0") << QVariant(0) << u("abc") << false << untouched;
        QTest::newRow("tag -1") << QVariant(-1) << u("abc") << false << untouched;
        QTest::newRow("tag as text") << QVariant(u("2")) << u("abc") << true << QVariant(u("abc"));
        // Empty text with a tag succeeds and yields a null variant of string type; lineEdit checks
        // nullness and type apart from equality so this exact form is pinned.
        QTest::newRow("empty") << QVariant(1) << QString() << true << QVariant(QVariant::String);
        // clang-format on
    }

    void lineEdit()
    {
        QFETCH(QVariant, tagValue);
        QFETCH(QString, text);
        QFETCH(bool, result);
        QFETCH(QVariant, value);
        QLineEdit edit;
        if (tagValue.isValid())
            tag(&edit, tagValue);
        edit.setText(text);
        // Starting from the sentinel shows whether a failing call left its output unchanged.
        QVariant got = untouched;
        QCOMPARE(lineEditValue(&edit, got), result);
        QCOMPARE(got, value);
        QCOMPARE(got.isNull(), value.isNull());
        QCOMPARE(int(got.type()), int(value.type()));
    }

    // The integer column picks integer or real parsing; for reals both a comma and a point work as
    // the decimal separator.
    void numberEdit_data()
    {
        QTest::addColumn<int>("tagValue");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("integer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QVariant>("value");
        // clang-format off
        QTest::newRow("untagged") << 0 << u("5") << true << false << untouched;
        QTest::newRow("integer") << 1 << u("-12") << true << true << QVariant(-12);
        // In every row here the result follows the tag alone: "1.5" under integer parsing and "x"
        // as a real still report success but leave the output as it was.
        QTest::newRow("not an integer") << 1 << u("1.5") << true << true << untouched;
        QTest::newRow("real comma") << 1 << u("0,25") << false << true << QVariant(0.25);
        QTest::newRow("real point") << 1 << u("0.25") << false << true << QVariant(0.25);
        QTest::newRow("word") << 3 << u("x") << false << true << untouched;
        // Empty text gives a null Int-typed variant whether or not integer parsing was asked for.
        QTest::newRow("empty real is a null int") << 1 << QString() << false << true << QVariant(QVariant::Int);
        QTest::newRow("empty integer") << 1 << QString() << true << true << QVariant(QVariant::Int);
        // clang-format on
    }

    void numberEdit()
    {
        QFETCH(int, tagValue);
        QFETCH(QString, text);
        QFETCH(bool, integer);
        QFETCH(bool, result);
        QFETCH(QVariant, value);
        QLineEdit edit;
        tag(&edit, tagValue);
        edit.setText(text);
        QVariant got = untouched;
        QCOMPARE(numberEditValue(&edit, got, integer), result);
        QCOMPARE(got, value);
        QCOMPARE(int(got.type()), int(value.type()));
    }

    // 1899-12-30 serves as the zero date: on that day times under 100 ms give a null value, while
    // 100 ms or more, or any other day, give the shown moment.
    void dateTimeEdits_data()
    {
        QTest::addColumn<QDateTime>("shownValue");
        QTest::addColumn<bool>("isNull");
        const QDate zero(1899, 12, 30);
        // clang-format off
        QTest::newRow("zero") << QDateTime(zero, QTime(0, 0)) << true;
        QTest::newRow("zero and 50 ms") << QDateTime(zero, QTime(0, 0, 0, 50)) << true;
        QTest::newRow("zero and 99 ms") << QDateTime(zero, QTime(0, 0, 0, 99)) << true;
        QTest::newRow("zero and 100 ms") << QDateTime(zero, QTime(0, 0, 0, 100)) << false;
        QTest::newRow("zero day, one second") << QDateTime(zero, QTime(0, 0, 1)) << false;
        QTest::newRow("next day") << QDateTime(zero.addDays(1), QTime(0, 0)) << false;
        QTest::newRow("ordinary") << QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10)) << false;
        // clang-format on
    }

    void dateTimeEdits()
    {
        QFETCH(QDateTime, shownValue);
        QFETCH(bool, isNull);
        QDateTimeEdit edit;
        // The format carries milliseconds, and the comparison after setDateTime confirms the
        // editor holds the exact moment the rows depend on.
        edit.setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz"));
        edit.setDateTime(shownValue);
        QCOMPARE(edit.dateTime(), shownValue);
        QVariant got = untouched;
        // Untagged, the call fails and must not touch its output.
        QVERIFY(!dateTimeEditValue(&edit, got));
        QCOMPARE(got, untouched);
        tag(&edit, 1);
        QVERIFY(dateTimeEditValue(&edit, got));
        // Even a null result keeps the DateTime type.
        QCOMPARE(int(got.type()), int(QVariant::DateTime));
        QCOMPARE(got.isNull(), isNull);
        if (!isNull)
            QCOMPARE(got.toDateTime(), shownValue);

        // The same moment from a date editor and a time editor, either of them tagged.
        QDateTimeEdit dateEdit, timeEdit;
        dateEdit.setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        timeEdit.setDisplayFormat(QStringLiteral("HH:mm:ss.zzz"));
        dateEdit.setDate(shownValue.date());
        dateEdit.setTime(QTime(5, 5)); // not used: the time comes from the time editor
        // An arbitrary date on the time editor; matching shownValue shows the date is taken from
        // dateEdit.
        timeEdit.setDate(QDate(2000, 1, 1));
        timeEdit.setTime(shownValue.time());
        QVariant pair = untouched;
        QVERIFY(!dateAndTimeEditValue(&dateEdit, &timeEdit, pair));
        QCOMPARE(pair, untouched);
        // Tagging the time editor alone is enough for the pair to report a value.
        tag(&timeEdit, 1);
        QVERIFY(dateAndTimeEditValue(&dateEdit, &timeEdit, pair));
        QCOMPARE(pair.isNull(), isNull);
        if (!isNull) {
            QCOMPARE(pair.toDateTime(), shownValue);
            // The combined moment is built as local time.
            QCOMPARE(pair.toDateTime().timeSpec(), Qt::LocalTime);
        }
        // With the tag moved to the date editor alone the pair still reports; only nullness is
        // checked here.
        tag(&timeEdit, 0);
        tag(&dateEdit, 1);
        pair = untouched;
        QVERIFY(dateAndTimeEditValue(&dateEdit, &timeEdit, pair));
        QCOMPARE(pair.isNull(), isNull);
    }

    // The entry is found by its data in the role asked for, never by its shown text.
    void comboLookUp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<int>("expected");
        // addItem stores its userData under Qt::UserRole, so data is the role searched in most
        // rows; other is a role no entry sets.
        const int data = Qt::UserRole, other = Qt::UserRole + 3;
        // clang-format off
        QTest::newRow("exact") << u("Gamma") << data << true << 2;
        QTest::newRow("other case, ignoring case") << u("ALPHA") << data << false << 0;
        // -5 is the not-found value passed to the call and returned as it is.
        QTest::newRow("other case, case-sensitive") << u("ALPHA") << data << true << -5;
        // Case folding covers Cyrillic letters too, so the upper-case text finds the lower-case
        // entry at 3.
        QTest::newRow("cyrillic ignoring case") << u("ЖУК") << data << false << 3;
        // Ignoring case, beta matches entries 1 and 4; the lower index is returned.
        QTest::newRow("first of two equal") << u("beta") << data << false << 1;
        QTest::newRow("the shown text is not data") << u("shown Alpha") << data << false << -5;
        QTest::newRow("the display role is the shown text") << u("shown Alpha") << int(Qt::DisplayRole) << true << 0;
        QTest::newRow("a role no entry has") << u("Alpha") << other << false << -5;
        // clang-format on
    }

    void comboLookUp()
    {
        QFETCH(QString, text);
        QFETCH(int, role);
        QFETCH(bool, caseSensitive);
        QFETCH(int, expected);
        QComboBox box;
        // Each entry shows "shown X" and stores X as its data, so display text and data always
        // differ.
        for (const QString &e : {u("Alpha"), u("beta"), u("Gamma"), u("жук"), u("BETA")})
            box.addItem(u("shown ") + e, e);
        QCOMPARE(indexOfComboData(&box, text, role, caseSensitive, -5), expected);
    }
};

QTEST_MAIN(tst_celleditors)
#include "tst_celleditors.moc"
