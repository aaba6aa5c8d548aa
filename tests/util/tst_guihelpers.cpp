// Fonts, text colours, child search, eliding and contrast: no widget needed, a QGuiApplication
// for the fonts.
#include <QtTest>
#include <QFontMetrics>

#include "guihelpers.h"

class TestGuiHelpers : public QObject
{
    Q_OBJECT
private slots:
    // Grey at level 114 wants white text and grey at 115 wants black, so the switch lies between
    // them; the pure colours are checked against that line, red at 76 and blue at 28 below it,
    // green at 150 and azure at 178 above it.
    void contrast_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("lum");
        QTest::addColumn<int>("text");
        // clang-format off
        QTest::newRow("grey 114") << QColor(114, 114, 114) << 114 << int(Qt::white);
        QTest::newRow("grey 115") << QColor(115, 115, 115) << 115 << int(Qt::black);
        QTest::newRow("red") << QColor(255, 0, 0) << 76 << int(Qt::white);
        QTest::newRow("blue") << QColor(0, 0, 255) << 28 << int(Qt::white);
        QTest::newRow("green") << QColor(0, 255, 0) << 150 << int(Qt::black);
        QTest::newRow("azure") << QColor(0, 255, 255) << 178 << int(Qt::black);
        QTest::newRow("white") << QColor(255, 255, 255) << 255 << int(Qt::black);
        QTest::newRow("truncated") << QColor(1, 1, 1) << 1 << int(Qt::white);
        // clang-format on
    }
    // The expected text colours are stored as int, so contrastColor's result is cast to int before
    // the comparison.
    void contrast()
    {
        QFETCH(QColor, colour);
        QFETCH(int, lum);
        QFETCH(int, text);
        QCOMPARE(luminance(colour), lum);
        QCOMPARE(int(contrastColor(colour)), text);
    }

    // The letters come back in the fixed order b, i, u, s, and a default font gives an empty
    // string.
    void styleLetters()
    {
        QFont f;
        f.setWeight(QFont::Bold);
        f.setUnderline(true);
        QCOMPARE(fontStyleLetters(f), QString("bu"));
        QFont demi;
        // A weight below QFont::Bold still yields the letter b.
        demi.setWeight(63);
        QCOMPARE(fontStyleLetters(demi), QString("b"));
        QFont all;
        all.setWeight(QFont::Bold);
        all.setItalic(true);
        all.setUnderline(true);
        all.setStrikeOut(true);
        QCOMPARE(fontStyleLetters(all), QString("bius"));
        QCOMPARE(fontStyleLetters(QFont()), QString());

        // Demi-bold comes back as bold; missing letters switch properties off; capitals do not count.
        QPalette pal, base;
        // Passing demi's own letters back sets its weight to exactly QFont::Bold instead of the 63
        // it had.
        styleFontAndPalette(demi, pal, base, "Courier New", 0, "", fontStyleLetters(demi));
        QCOMPARE(demi.weight(), int(QFont::Bold));
        styleFontAndPalette(all, pal, base, "Courier New", 12, "", "xUI");
        QCOMPARE(fontStyleLetters(all), QString());
        QCOMPARE(all.pointSize(), 12);
        QCOMPARE(all.family(), QString("Courier New"));
    }

    // Decimal text is read as one number whose lowest byte is blue, the next green and the next
    // red, as 255, 256 and 16711680 show. A lower-case 0x prefix reads the hex form, and any
    // unreadable text, the upper-case 0X prefix among it, gives the fallback.
    void styleColour_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("expected");
        // This must equal the WindowText colour that styleColour puts in the base palette, since a
        // bad colour text falls back to it.
        const QColor fallback(10, 20, 30);
        // clang-format off
        QTest::newRow("255 is blue") << "255" << QColor(0, 0, 255);
        QTest::newRow("256") << "256" << QColor(0, 1, 0);
        QTest::newRow("red bits") << "16711680" << QColor(255, 0, 0);
        QTest::newRow("hex name") << "0xFF123456" << QColor(0x12, 0x34, 0x56);
        QTest::newRow("bad hex name") << "0x00zzzzzz" << fallback;
        QTest::newRow("not a number") << "abc" << fallback;
        QTest::newRow("empty") << "" << fallback;
        QTest::newRow("0X is decimal text") << "0X00ff0000" << fallback;
        // clang-format on
    }
    void styleColour()
    {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        QPalette base;
        base.setBrush(QPalette::WindowText, QColor(10, 20, 30));
        QPalette pal;
        // Recorded so the last check can show that the Disabled Text colour is left untouched.
        const QColor disabledBefore = pal.color(QPalette::Disabled, QPalette::Text);
        QFont f;
        styleFontAndPalette(f, pal, base, "Liberation Sans", 9, text, "b");
        // Only the Active and Inactive groups are expected to take the colour, and they take it in
        // all three text roles.
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
            for (QPalette::ColorRole r : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
                QCOMPARE(pal.color(g, r), expected);
        QCOMPARE(pal.color(QPalette::Disabled, QPalette::Text), disabledBefore);
    }

    // The search goes down to grandchildren, skips any object that has children of its own, and
    // matches names with case.
    void childByName()
    {
        QObject root;
        QObject *box = new QObject(&root);
        box->setObjectName("box");
        QObject *inside = new QObject(box);
        inside->setObjectName("inside");
        QObject *leaf = new QObject(&root);
        leaf->setObjectName("leaf");
        QCOMPARE(findChildByName(&root, "inside"), inside);
        QCOMPARE(findChildByName(&root, "leaf"), leaf);
        QVERIFY(!findChildByName(&root, "box")); // holds children, so never compared
        QVERIFY(!findChildByName(&root, "LEAF"));
    }

    void elide()
    {
        // Every width below comes from these same metrics, so the checks hold whichever font the
        // system substitutes.
        const QFontMetrics fm(QFont("Liberation Sans", 10));
        // A zero width leaves nothing, and a width far wider than the text returns it unchanged.
        QCOMPARE(elideToWidth("abcdef", 0, fm), QString());
        QCOMPARE(elideToWidth("abc", 10000, fm), QString("abc"));
        // Cut to the width of abcd, the result must be a plain prefix of the text with nothing
        // added, must fit that width, and must still keep at least three characters.
        const QString cut = elideToWidth("abcdefghij", fm.boundingRect("abcd").width(), fm);
        QVERIFY(QString("abcdefghij").startsWith(cut));
        QVERIFY(fm.boundingRect(cut).width() <= fm.boundingRect("abcd").width());
        QVERIFY(cut.size() >= 3);
    }
};

// QTEST_MAIN creates a GUI application object, which QFont and QFontMetrics need.
QTEST_MAIN(TestGuiHelpers)
#include "tst_guihelpers.moc"
