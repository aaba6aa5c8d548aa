/*
 * Exercises the text helpers from textutil.h with Qt Test data-driven slots: each *_data slot
 * fills a table of rows, and the slot of the same name fetches one row at a time and compares the
 * helper's outputs. The tokenizer rows are checked through three entry points (with and without
 * the run output, and the counting form), so all three must agree on the token and the new
 * position. Case conversion outside quotes is checked against fixed rows and also against a
 * template reference that cuts the text at every quote, over seeded random strings. initTestCase
 * runs first and checks digits only when LC_ALL names one of two native-digit locales.
 */
#include <QtTest>
#include <QTextCodec>

#include "textutil.h"

// The string toolbox: tokenizer, splitters, searches and the small helpers.
class TestTextUtil : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tokenizer_data();
    void tokenizer();
    void tokenSequence();
    void countedToken();
    void fields_data();
    void fields();
    void fieldsAppend();
    void tokensAndRuns_data();
    void tokensAndRuns();
    void nameValues_data();
    void nameValues();
    void searches();
    void listSearch_data();
    void listSearch();
    void padAndJoin();
    void positions();
    void controls_data();
    void controls();
    void escapeRoundTrip_data();
    void escapeRoundTrip();
    void unescapeOdd_data();
    void unescapeOdd();
    void outsideQuotes_data();
    void outsideQuotes();
    void outsideQuotesAgainstReference();
    void sortedInsertAndLookups();
    void shortString();
};

// Quote set holding only the apostrophe, for rows where a double quote must be an ordinary
// character.
static const QString apos = QStringLiteral("'");
// Both quote kinds; rows using it show how a quote of one kind behaves inside a part opened by the
// other.
static const QString bothQuotes = QStringLiteral("'\"");

// The runs under ar_EG and fa_IR are there for their native digits: make sure the system
// locale really writes them (Qt takes the locale from LC_ALL without a glibc locale).
void TestTextUtil::initTestCase()
{
    // With any other LC_ALL nothing is checked; if such a locale still wrote 9 as "9", the
    // native-digit unescape row would prove nothing.
    const QByteArray lc = qgetenv("LC_ALL");
    if (lc.startsWith("ar_EG") || lc.startsWith("fa_IR"))
        QVERIFY(QLocale::system().toString(9) != QLatin1String("9"));
}

void TestTextUtil::tokenizer_data()
{
    // start is the position passed in, token and pos are the expected result and updated position
    // (-1 once nothing follows), and run is the delimiter run expected in the run output.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiters");
    QTest::addColumn<QString>("quotes");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("run");

    // clang-format off
    QTest::newRow("run between") << "a;;b" << ";" << bothQuotes << 0 << "a" << 3 << ";;";
    // Starting at 3 skips the run: b reaches the end, so the position becomes -1 and the run
    // output is empty.
    QTest::newRow("last token") << "a;;b" << ";" << bothQuotes << 3 << "b" << -1 << "";
    QTest::newRow("delimiter quoted") << "'x;y';z" << ";" << bothQuotes << 0 << "x;y" << 6 << ";";
    // Text after a closing quote joins the same token: 'ab' followed by cd gives abcd.
    QTest::newRow("text after closing quote") << "'ab'cd" << ";" << bothQuotes << 0 << "abcd" << -1 << "";
    // A doubled quote inside a quoted part yields one quote character.
    QTest::newRow("doubled quote") << "'it''s'" << ";" << bothQuotes << 0 << "it's" << -1 << "";
    QTest::newRow("lone other quote dropped") << "'it\"s'" << ";" << bothQuotes << 0 << "its" << -1 << "";
    // An unclosed quote empties the token and ends the text, also when a delimiter follows it
    // (next row).
    QTest::newRow("unclosed quote") << "'ab" << ";" << bothQuotes << 0 << "" << -1 << "";
    QTest::newRow("unclosed quote before delimiter") << "'a;b" << ";" << bothQuotes << 0 << "" << -1 << "";
    // After a closed part, an opening double quote with nothing after it still empties the whole
    // token, not only its own part.
    QTest::newRow("pending then other quote") << "'a'\"" << ";" << bothQuotes << 0 << "" << -1 << "";
    QTest::newRow("empty text") << "" << ";" << bothQuotes << 0 << "" << -1 << "";
    QTest::newRow("pos at length") << "ab" << ";" << bothQuotes << 2 << "" << -1 << "";
    // A start at the length or below 0 returns an empty token and position -1.
    QTest::newRow("negative pos") << "ab" << ";" << bothQuotes << -3 << "" << -1 << "";
    // The run is reported even though no token follows it; the position is -1 because the run
    // reaches the end.
    QTest::newRow("trailing run") << "ab;;;" << ";" << bothQuotes << 0 << "ab" << -1 << ";;;";
    // A leading delimiter gives an empty token, and the position lands at 1, just past the
    // one-character run.
    QTest::newRow("delimiter first") << ";a" << ";" << bothQuotes << 0 << "" << 1 << ";";
    QTest::newRow("quoted then delimiter") << "'a';b" << ";" << apos << 0 << "a" << 4 << ";";
    QTest::newRow("empty quote") << "'';b" << ";" << apos << 0 << "" << 3 << ";";
    // ' is both a delimiter and a quote here; it acts as a quote, so the ; inside stays part of
    // the token.
    QTest::newRow("char in both sets is a quote") << "'a;b'" << ";'" << apos << 0 << "a;b" << -1 << "";
    // Comma and blank mixed form one run ", ,", so after a the next token starts at 4.
    QTest::newRow("mixed run") << "a, ,b" << ", " << "" << 0 << "a" << 4 << ", ,";
    // clang-format on
}

void TestTextUtil::tokenizer()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiters);
    QFETCH(QString, quotes);
    QFETCH(int, start);
    QFETCH(QString, token);
    QFETCH(int, pos);
    QFETCH(QString, run);

    int p = start;
    // Seeded with junk, so a call that left the run output untouched would fail, including the
    // rows that expect an empty run.
    QString r = QStringLiteral("stale");
    QCOMPARE(nextToken(text, text.size(), p, delimiters, quotes, &r), token);
    QCOMPARE(p, pos);
    QCOMPARE(r, run);

    // Without a run output, and through the counting form, the token and position are the same.
    p = start;
    QCOMPARE(nextToken(text, text.size(), p, delimiters, quotes, nullptr), token);
    QCOMPARE(p, pos);
    p = start;
    // The counting form gets ';' as the character to count and null outputs; only token and
    // position are compared.
    QCOMPARE(nextTokenCounted(text, text.size(), p, delimiters, quotes, QChar(';'), nullptr, nullptr), token);
    QCOMPARE(p, pos);
}

void TestTextUtil::tokenSequence()
{
    // A shorter length stops the tokenizer before the end of the text.
    const QString text = QStringLiteral("ab;cd;ef");
    int pos = 0;
    // Length 5 covers only "ab;cd": after cd the tokenizer stands at that length, so the position
    // becomes -1 and ef is never reached.
    QCOMPARE(nextToken(text, 5, pos, ";", "", nullptr), QString("ab"));
    QCOMPARE(pos, 3);
    QCOMPARE(nextToken(text, 5, pos, ";", "", nullptr), QString("cd"));
    QCOMPARE(pos, -1);
}

void TestTextUtil::countedToken()
{
    const QString text = QStringLiteral("a, ,b,,");
    int pos = 0;
    // count and chars start with junk to show that each call overwrites them.
    int count = -5;
    QString chars = QStringLiteral("stale");
    // After a, the run ", ," holds 2 commas, and chars is expected as ", ": each run character
    // once, in order of first appearance; b starts at 4.
    QCOMPARE(nextTokenCounted(text, text.size(), pos, ", ", "", QChar(','), &count, &chars), QString("a"));
    QCOMPARE(count, 2);
    QCOMPARE(chars, QString(", "));
    QCOMPARE(pos, 4);
    // The run ",," after b reaches the end: count 2, chars "," and position -1.
    QCOMPARE(nextTokenCounted(text, text.size(), pos, ", ", "", QChar(','), &count, &chars), QString("b"));
    QCOMPARE(count, 2);
    QCOMPARE(chars, QString(","));
    QCOMPARE(pos, -1);

    // A token that ends at the end of the text leaves the count at 0.
    pos = 0;
    // No run follows xy, so the count drops to 0 and chars to empty.
    QCOMPARE(nextTokenCounted(QString("xy"), 2, pos, ",", "", QChar(','), &count, &chars), QString("xy"));
    QCOMPARE(count, 0);
    QCOMPARE(chars, QString());
}

void TestTextUtil::fields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // clang-format off
    QTest::newRow("empty text") << "" << QStringList();
    // One delimiter separates two empty fields, while an empty text gives no field at all (row
    // above).
    QTest::newRow("one delimiter") << ";" << QStringList{"", ""};
    QTest::newRow("one field") << "a" << QStringList{"a"};
    // A trailing delimiter adds an empty last field, unlike splitTokensAndRuns, whose trailing
    // blank adds no token.
    QTest::newRow("trailing delimiter") << "a;b;" << QStringList{"a", "b", ""};
    QTest::newRow("leading delimiters") << ";;a" << QStringList{"", "", "a"};
    QTest::newRow("empty between") << "a;;;b" << QStringList{"a", "", "", "b"};
    QTest::newRow("trailing run") << "a;;" << QStringList{"a", "", ""};
    // Both quote kinds protect the delimiter, and "" inside a double-quoted field becomes one
    // double quote.
    QTest::newRow("quoted delimiter") << "'x;y';\"q;\"\"r\"" << QStringList{"x;y", "q;\"r"};
    QTest::newRow("quoted empty field") << "a;'';b" << QStringList{"a", "", "b"};
    // An unclosed quote turns the rest into one empty field: b and c are lost.
    QTest::newRow("unclosed quote ends with empty field") << "a;'b;c" << QStringList{"a", ""};
    // clang-format on
}

void TestTextUtil::fields()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    // Starting with "old" shows that passing true clears the list first; fieldsAppend covers
    // false.
    QStringList list{"old"};
    splitFields(text, ";", bothQuotes, list, true);
    QCOMPARE(list, expected);

    QVector<QString> vector{"old"};
    // The vector form must give exactly the fields of the list form.
    splitFieldsToVector(text, ";", bothQuotes, vector, true);
    QCOMPARE(vector, expected.toVector());
}

void TestTextUtil::fieldsAppend()
{
    QStringList list{"old"};
    // With false the fields are appended after the existing entry.
    splitFields("a;b", ";", "", list, false);
    QCOMPARE(list, (QStringList{"old", "a", "b"}));
    // An empty text appends nothing, not even one empty field.
    splitFields("", ";", "", list, false);
    QCOMPARE(list.size(), 3);
}

void TestTextUtil::tokensAndRuns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tokens");
    QTest::addColumn<QStringList>("runs");

    // clang-format off
    QTest::newRow("trailing blank") << "a b " << QStringList{"a", "b"} << QStringList{" ", " "};
    // Each token is paired with the run after it; the last token gets an empty run when nothing
    // follows.
    QTest::newRow("no trailing blank") << "a b" << QStringList{"a", "b"} << QStringList{" ", ""};
    // A leading run comes with an empty first token.
    QTest::newRow("leading run") << "  a" << QStringList{"", "a"} << QStringList{"  ", ""};
    QTest::newRow("empty") << "" << QStringList() << QStringList();
    // The unclosed 'b adds neither a token nor a run; a keeps its run.
    QTest::newRow("unclosed quote dropped") << "a 'b" << QStringList{"a"} << QStringList{" "};
    // clang-format on
}

void TestTextUtil::tokensAndRuns()
{
    QFETCH(QString, text);
    QFETCH(QStringList, tokens);
    QFETCH(QStringList, runs);

    // t starts non-empty to show it is replaced; r starts empty.
    QVector<QString> t{"old"};
    QVector<QString> r;
    splitTokensAndRuns(text, " ", apos, t, r);
    QCOMPARE(t, tokens.toVector());
    QCOMPARE(r, runs.toVector());
}

void TestTextUtil::nameValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<QStringList>("pairs");

    // clang-format off
    QTest::newRow("name ends in =") << "x=" << false << QStringList{"x", ""};
    // A bare name, like a name ending in = above, gets an empty value, so the output always comes
    // as name, value pairs.
    QTest::newRow("bare name") << "x" << false << QStringList{"x", ""};
    QTest::newRow("pairs") << "a=1 b=2" << false << QStringList{"a", "1", "b", "2"};
    // A free-standing = joins a and 1; b with nothing after it becomes a name with an empty value.
    QTest::newRow("= alone") << "a = 1 b" << false << QStringList{"a", "1", "b", ""};
    QTest::newRow("value begins with =") << "a =1" << false << QStringList{"a", "1"};
    QTest::newRow("name= value") << "a= 1" << false << QStringList{"a", "1"};
    // Without any =, the token after a name is taken as its value.
    QTest::newRow("name then plain token") << "a b" << false << QStringList{"a", "b"};
    QTest::newRow("quoted value") << "dsn=\"my base\" uid=x" << false
                                  << QStringList{"dsn", "my base", "uid", "x"};
    // Only the first = splits; later ones stay inside the value.
    QTest::newRow("value keeps later =") << "k=a=b" << false << QStringList{"k", "a=b"};
    // With upper set, names and values are both upper-cased.
    QTest::newRow("upper case") << "Dsn=Base" << true << QStringList{"DSN", "BASE"};
    QTest::newRow("blanks in a row") << "a=1  b=2" << false << QStringList{"a", "1", "b", "2"};
    // Leading blanks and a trailing line break are skipped.
    QTest::newRow("line break at the end") << " a=1\n" << false << QStringList{"a", "1"};
    // An empty quoted value is kept as an empty string, and b=2 still follows as its own pair.
    QTest::newRow("empty quoted value") << "a= \"\" b=2" << false << QStringList{"a", "", "b", "2"};
    QTest::newRow("empty text") << "" << false << QStringList();
    // clang-format on
}

void TestTextUtil::nameValues()
{
    QFETCH(QString, text);
    QFETCH(bool, upper);
    QFETCH(QStringList, pairs);

    // Three junk entries check that out is replaced, not appended to.
    QVector<QString> out{"old", "stuff", "here"};
    const QString before = text;
    parseNameValues(text, out, upper);
    QCOMPARE(out, pairs.toVector());
    // The input text must come back unchanged.
    QCOMPARE(text, before);
}

void TestTextUtil::searches()
{
    QChar found('z');
    // The result is the first index in the text holding any of the characters (c at 2), and found
    // reports which one.
    QCOMPARE(firstOfAny("ce", "abcde", &found), 2);
    QCOMPARE(found, QChar('c'));
    found = QChar('z');
    // When nothing is found the result is -1 and found keeps its old value.
    QCOMPARE(firstOfAny("xy", "abcde", &found), -1);
    QCOMPARE(found, QChar('z'));

    // The search starts at 1, so the a at 0 is skipped and e at 4 is found.
    QCOMPARE(indexOfAny("ae", "abcde", 1), 4);
    // A start at the text's length finds nothing.
    QCOMPARE(indexOfAny("ae", "abcde", 5), -1);
    QCOMPARE(indexNotOfAny("ab", "abcab", 0), 2);
    QCOMPARE(indexNotOfAny("ab", "abab", 0), -1);
    QCOMPARE(indexNotChar(QChar(' '), "   x", 0), 3);
    QCOMPARE(indexNotChar(QChar(' '), "   ", 0), -1);
    // Start 1 in a one-character text is already past the end.
    QCOMPARE(indexNotChar(QChar(' '), "x", 1), -1);

    // Backward searches: a negative start counts from the end.
    QCOMPARE(lastIndexOfAny(".", "a.b.c", 4), 3);
    QCOMPARE(lastIndexOfAny(".", "a.b.c", 2), 1);
    // -3 in the 5-character text starts at 5 - 3 = 2, so the dot at 1 is found.
    QCOMPARE(lastIndexOfAny(".", "a.b.c", -3), 1);
    // -6 lands before the start, so the result is -1.
    QCOMPARE(lastIndexOfAny(".", "a.b.c", -6), -1);
    QCOMPARE(lastIndexOfAny(".", "abc", 2), -1);
    QCOMPARE(lastIndexNotOfAny(" ", "ab  ", 3), 1);
    // -1 starts at the last character, matching start 3 on the row above.
    QCOMPARE(lastIndexNotOfAny(" ", "ab  ", -1), 1);
    QCOMPARE(lastIndexNotOfAny(" ", "   ", 2), -1);
    // An empty text gives -1 for a negative start too.
    QCOMPARE(lastIndexOfAny(".", "", -1), -1);
}

void TestTextUtil::listSearch_data()
{
    // position 0 means part anywhere in an element, a positive value the 1-based index where part
    // must begin, a negative value a place counted from the element's end; index is the expected
    // element.
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("index");

    const QStringList l{"xab", "abx", "ab"};
    // clang-format off
    QTest::newRow("anywhere") << l << "ab" << 0 << 0;
    // Position 1 means part begins the element, so abx at index 1 is found, not xab.
    QTest::newRow("at 1") << l << "ab" << 1 << 1;
    // Position 2 means part starts at the second character, as in xab.
    QTest::newRow("at 2") << l << "ab" << 2 << 0;
    QTest::newRow("ends element") << l << "ab" << -1 << 0;
    // -2 means part ends one character before the end, as in abx.
    QTest::newRow("one before end") << l << "ab" << -2 << 1;
    QTest::newRow("case-sensitive") << l << "AB" << 0 << -1;
    QTest::newRow("empty list") << QStringList() << "ab" << 0 << -1;
    // clang-format on
    // Only the first occurrence counts: in "abab" part ends the element, but first stands at 0.
    // clang-format off
    QTest::newRow("first occurrence only") << QStringList{"abab"} << "ab" << -1 << -1;
    // The first element fails because its first ab is at 0, so cab at index 1 matches.
    QTest::newRow("second element ends") << QStringList{"abab", "cab"} << "ab" << -1 << 1;
    // clang-format on
}

void TestTextUtil::listSearch()
{
    QFETCH(QStringList, list);
    QFETCH(QString, part);
    QFETCH(int, position);
    QFETCH(int, index);
    QCOMPARE(findInList(&list, part, position), index);
    // A null list pointer yields -1 for every row.
    QCOMPARE(findInList(nullptr, part, position), -1);
}

void TestTextUtil::padAndJoin()
{
    // true pads on the left, false on the right, up to the given length.
    QCOMPARE(padText("7", '0', 3, true), QString("007"));
    QCOMPARE(padText("7", '0', 3, false), QString("700"));
    // A text already at or past the length is returned as is, never cut.
    QCOMPARE(padText("123", '0', 3, true), QString("123"));
    QCOMPARE(padText("1234", '0', 2, false), QString("1234"));
    QCOMPARE(padText("", ' ', 3, false), QString("   "));
    QCOMPARE(padText("ab", ' ', 0, true), QString("ab"));
    // Zero and negative lengths leave the text as it is.
    QCOMPARE(padText("ab", ' ', -4, false), QString("ab"));
    QCOMPARE(padText(QString(), '0', 0, true), QString(""));
    // Length counts QChar units, and a pad character outside Latin-1 works the same.
    QCOMPARE(padText(QStringLiteral("юг"), QChar(0x2014), 4, true), QStringLiteral("——юг"));

    // Every occurrence is doubled, including ones already doubled.
    QCOMPARE(doubleChar("a'b''", '\''), QString("a''b''''"));
    QCOMPARE(doubleChars("a'\"", "'\""), QString("a''\"\""));
    // A character listed twice in the set is doubled twice, so one quote becomes four.
    QCOMPARE(doubleChars("a'", "''"), QString("a''''"));
    // An empty set leaves the text unchanged.
    QCOMPARE(doubleChars("a'", ""), QString("a'"));

    // The blank is added only when both parts are non-empty.
    QCOMPARE(joinWithSpace("", "x"), QString("x"));
    QCOMPARE(joinWithSpace("x", ""), QString("x"));
    QCOMPARE(joinWithSpace("x", "y"), QString("x y"));
    QCOMPARE(joinList({"a", "b"}, ", ", false), QString("a, b"));
    // true adds the separator after the last item too, yet an empty list still gives an empty
    // string.
    QCOMPARE(joinList({"a"}, ",", true), QString("a,"));
    QCOMPARE(joinList({}, ",", true), QString());
    // Each item is wrapped in the quote character, and quotes inside are doubled.
    QCOMPARE(joinQuoted({"a'b", "c"}, ",", '\'', false), QString("'a''b','c'"));
    QCOMPARE(joinQuoted({"a'b", "c"}, ",", '\'', true), QString("'a''b','c',"));

    // An empty value gives an empty result, not a bare prefix.
    QCOMPARE(withKPrefix(""), QString());
    QCOMPARE(withKPrefix("x"), QString("K=x"));
    // Only an empty text is replaced; "x" comes back as is.
    QCOMPARE(nbspIfEmpty(""), QString("&nbsp"));
    QCOMPARE(nbspIfEmpty("x"), QString("x"));
    QCOMPARE(emptyIf(true, "x"), QString());
    QCOMPARE(emptyIf(false, "x"), QString("x"));
    QCOMPARE(choose(true, "a", "b"), QString("a"));
    QCOMPARE(choose(false, "a", "b"), QString("b"));
}

void TestTextUtil::positions()
{
    QCOMPARE(charAt("abc", 0), QChar('a'));
    // Indices outside the text give a null QChar instead of failing.
    QCOMPARE(charAt("abc", 3), QChar());
    QCOMPARE(charAt("abc", -1), QChar());
    QCOMPARE(charFromEnd("abc", 0), QChar('c'));
    // charFromEnd counts 0 at the last character, so 2 in abc is a.
    QCOMPARE(charFromEnd("abc", 2), QChar('a'));
    QCOMPARE(charFromEnd("abc", 3), QChar());
    QCOMPARE(charFromEnd("abc", -1), QChar());

    // Each case writes piece over text from pos, and result is the expected text.
    struct Case
    {
        const char *text;
        const char *piece;
        int pos;
        const char *result;
    };
    // A negative pos, an empty piece and an empty text all leave the text unchanged.
    const Case cases[] = {
        {"abcdef", "XY", 1, "aXYdef"}, {"abcdef", "XYZ", 4, "abcdXYZ"}, // runs past the end: the text grows
        {"abc", "XY", 3, "abcXY"},                                      // at the end: appended
        {"abc", "XY", 4, "abc"},                                        // beyond the end: unchanged
        {"abc", "XY", -1, "abc"},      {"abc", "", 1, "abc"},           {"", "XY", 0, ""},
    };
    // Each case works on its own copy of the text.
    for (const Case &c : cases) {
        QString t = c.text;
        overwriteAt(t, c.piece, c.pos);
        QCOMPARE(t, QString(c.result));
    }

    QString t = "abcdef";
    // Three characters from 1 (bcd) are removed and X is put in their place.
    replaceAt(t, "X", 1, 3);
    QCOMPARE(t, QString("aXef"));
}

void TestTextUtil::controls_data()
{
    // dropped is expected from dropControls, which removes control characters anywhere; trimmed
    // from trimControlsRight, which removes them only at the end.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QString>("trimmed");

    // clang-format off
    QTest::newRow("crlf end") << "ab\r\n" << "ab" << "ab";
    QTest::newRow("plain") << "ab" << "ab" << "ab";
    // The literal is split after \x01 so that b is not read as one more hex digit of the escape.
    QTest::newRow("inside") << "\ta\x01" "b\n" << "ab" << "\ta\x01" "b";
    QTest::newRow("only controls") << "\r\n\x1f" << "" << "";
    QTest::newRow("empty") << "" << "" << "";
    // A blank is not a control character, so it stays in both results.
    QTest::newRow("blank is no control") << "a \n" << "a " << "a ";
    // clang-format on
}

void TestTextUtil::controls()
{
    QFETCH(QString, text);
    QFETCH(QString, dropped);
    QFETCH(QString, trimmed);
    QCOMPARE(dropControls(text), dropped);
    QCOMPARE(trimControlsRight(text), trimmed);
}

void TestTextUtil::escapeRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");

    // clang-format off
    QTest::newRow("tab") << "a\tb" << "a@#$9$#@b";
    // Each control character becomes its decimal code between @#$ and $#@, also at the start of
    // the text.
    QTest::newRow("starts with control") << "\x01x" << "@#$1$#@x";
    QTest::newRow("crlf end") << "line\r\n" << "line@#$13$#@@#$10$#@";
    // QChar(0) is appended on its own because a C string literal would end at the nul.
    QTest::newRow("unit separator and nul") << QString("a\x1f") + QChar(0) << "a@#$31$#@@#$0$#@";
    // Text without control characters, Cyrillic included, passes through unchanged.
    QTest::newRow("no controls") << "Журнал 1" << "Журнал 1";
    QTest::newRow("empty") << "" << "";
    // clang-format on
}

void TestTextUtil::escapeRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    // Codes are written and read with C digits whatever the locale.
    QCOMPARE(unescapeControls(escapeControls(text)), text);
    QCOMPARE(escapeControls(text), escaped);
}

void TestTextUtil::unescapeOdd_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");

    // clang-format off
    QTest::newRow("tab") << "a@#$9$#@b" << "a\tb";
    QTest::newRow("first") << "@#$13$#@@#$10$#@x" << "\r\nx";
    // A non-number between the markers is left as written.
    QTest::newRow("not a number") << "@#$x$#@" << "@#$x$#@";
    QTest::newRow("nothing between") << "@#$$#@" << "@#$$#@";
    // Without a closing marker the text stays as it is.
    QTest::newRow("no closing") << "a@#$9" << "a@#$9";
    // A bad code does not stop later ones: 65 still becomes A.
    QTest::newRow("bad then good") << "@#$x$#@-@#$65$#@" << "@#$x$#@-A";
    // Only the low eight bits of the code count: 322 - 256 = 66, which is B.
    QTest::newRow("low eight bits") << "@#$322$#@" << "B";
    // A native digit between the markers is not read as a number; initTestCase checks that such
    // locales really write native digits.
    QTest::newRow("native digits are no code") << QString::fromUtf8("@#$\u0669$#@")
                                               << QString::fromUtf8("@#$\u0669$#@");
    QTest::newRow("plain") << "abc" << "abc";
    // clang-format on
}

void TestTextUtil::unescapeOdd()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(unescapeControls(text), result);
}

void TestTextUtil::outsideQuotes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quotes");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");

    // clang-format off
    QTest::newRow("quoted middle") << "ab 'cd' ef" << "'" << "AB 'cd' EF" << "ab 'cd' ef";
    // After an unclosed quote the rest keeps its case.
    QTest::newRow("unclosed") << "ab 'cd" << "'" << "AB 'cd" << "ab 'cd";
    // A part opened by ' closes at ", so c after it is converted again.
    QTest::newRow("any closing quote") << "a 'b\" c" << "'\"" << "A 'b\" C" << "a 'b\" c";
    QTest::newRow("no quotes") << "Привет x" << "'" << "ПРИВЕТ X" << "привет x";
    QTest::newRow("mixed case kept inside") << "Select 'MiX' From" << "'" << "SELECT 'MiX' FROM"
                                            << "select 'MiX' from";
    QTest::newRow("empty text") << "" << "'" << "" << "";
    // An empty quote set converts the whole text, the quotes' contents included.
    QTest::newRow("no quote characters") << "aB 'c'" << "" << "AB 'C'" << "ab 'c'";
    QTest::newRow("only quotes") << "''''" << "'" << "''''" << "''''";
    // The first two quotes form an empty part; the third opens one that never closes.
    QTest::newRow("odd run of quotes") << "'''" << "'" << "'''" << "'''";
    QTest::newRow("adjacent quotes") << "a''b" << "'" << "A''B" << "a''b";
    QTest::newRow("quoted at both ends") << "'Xy'Ab'Cd'" << "'" << "'Xy'AB'Cd'" << "'Xy'ab'Cd'";
    QTest::newRow("two kinds, either closes") << "a\"B'c'D\"e" << "'\"" << "A\"B'C'D\"E" << "a\"B'c'D\"e";
    QTest::newRow("unclosed after pieces") << "ab'cd'ef'Gh" << "'" << "AB'cd'EF'Gh" << "ab'cd'ef'Gh";
    QTest::newRow("quote at the end") << "aB'" << "'" << "AB'" << "ab'";
    // ß upper-cases to SS outside quotes, so the result is longer than the input; the quoted ß
    // stays.
    QTest::newRow("length-changing case") << "straße 'ß' ß" << "'" << "STRASSE 'ß' SS" << "straße 'ß' ß";
    // Characters beyond the BMP, stored as surrogate pairs, are converted outside quotes and kept
    // inside.
    QTest::newRow("beyond the BMP") << "\U00010428'\U00010428'\U00010400" << "'"
                                    << "\U00010400'\U00010428'\U00010400" << "\U00010428'\U00010428'\U00010428";
    // Any character can serve as a quote: x stays x, b between the two keeps its case, a and c are
    // upper-cased.
    QTest::newRow("a letter as quote") << "axbxc" << "x" << "AxbxC" << "axbxc";
    // clang-format on
}

void TestTextUtil::outsideQuotes()
{
    QFETCH(QString, text);
    QFETCH(QString, quotes);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QCOMPARE(upperOutsideQuotes(text, quotes), upper);
    QCOMPARE(lowerOutsideQuotes(text, quotes), lower);
}

// The case change as first written: the text's head is cut off at every quote (quadratic in
// the number of quotes, the same result).
template <bool Upper>
static QString referenceOutsideQuotes(QString text, const QString &quotes)
{
    auto conv = [](const QString &s) { return Upper ? s.toUpper() : s.toLower(); };
    QString out;
    QChar found;
    // a is the first quote; the text before it is converted and the quote kept as found.
    int a = firstOfAny(quotes, text, &found);
    while (a != -1) {
        out += conv(text.left(a));
        out += found;
        // Cutting off the head with the quote lets each next search begin at 0 of the remainder.
        text.remove(0, a + 1);
        // b is the closing quote, which may be any character of quotes, not only the one that
        // opened the part.
        const int b = firstOfAny(quotes, text, &found);
        // With no closing quote the remainder is appended unconverted.
        if (b == -1)
            return out + text;
        // The quoted part is copied without conversion.
        out += text.left(b);
        out += found;
        text.remove(0, b + 1);
        a = firstOfAny(quotes, text, &found);
    }
    // Text after the last closed part, or all of it without quotes, is converted.
    return out + conv(text);
}

void TestTextUtil::outsideQuotesAgainstReference()
{
    // Letters of both cases, ß (two letters in upper case), a pair beyond the BMP (drawn by
    // halves, so lone halves come too) and both quotes.
    const QString alphabet = QString::fromUtf8("aB'\"x Жжß\U00010428");
    const QStringList quoteSets{"'", "'\"", "", "x", "\""};
    // A fixed seed makes every run draw the same texts, so a failure repeats.
    QRandomGenerator random(27);
    for (int i = 0; i < 3000; ++i) {
        const QString quotes = quoteSets.at(random.bounded(quoteSets.size()));
        QString text;
        // Lengths from 0 to 39, so empty texts are drawn too.
        const int length = random.bounded(40);
        for (int k = 0; k < length; ++k)
            text += alphabet.at(random.bounded(alphabet.size()));
        QCOMPARE(upperOutsideQuotes(text, quotes), referenceOutsideQuotes<true>(text, quotes));
        QCOMPARE(lowerOutsideQuotes(text, quotes), referenceOutsideQuotes<false>(text, quotes));
    }

    // Long runs of pieces, both quote kinds, unbalanced at the end.
    QString runs;
    // Pieces alternate between Ab' (two of every three) and cD", so each piece closes or opens a
    // part with either quote kind.
    for (int i = 0; i < 3000; ++i)
        runs += i % 3 ? QStringLiteral("Ab'") : QStringLiteral("cD\"");
    // The final ' opens a part that never closes, so gH keeps its case.
    runs += QStringLiteral("eF'gH");
    QCOMPARE(upperOutsideQuotes(runs, bothQuotes), referenceOutsideQuotes<true>(runs, bothQuotes));
    QCOMPARE(lowerOutsideQuotes(runs, bothQuotes), referenceOutsideQuotes<false>(runs, bothQuotes));
}

void TestTextUtil::sortedInsertAndLookups()
{
    QStringList list{"a", "C"};
    // The result is the index where the item went: b lands between a and C.
    QCOMPARE(insertSorted(list, "b"), 1);
    QCOMPARE(list, (QStringList{"a", "b", "C"}));
    // b before C and c after it: the order is not plain code-unit order, where C would come before
    // b.
    QCOMPARE(insertSorted(list, "c"), 3);
    QCOMPARE(list, (QStringList{"a", "b", "C", "c"}));
    QCOMPARE(insertSorted(list, "0"), 0);
    QStringList empty;
    // An empty list takes the item at 0.
    QCOMPARE(insertSorted(empty, "x"), 0);

    // Names and values alternate; a appears twice, with 1 and 3.
    const QVector<QString> pairs{"a", "1", "b", "2", "a", "3"};
    QString value = "untouched";
    // The first a wins, giving 1, not 3.
    QVERIFY(lookupPair(pairs, "a", value));
    QCOMPARE(value, QString("1"));
    QVERIFY(lookupPair(pairs, "b", value));
    QCOMPARE(value, QString("2"));
    value = "untouched";
    QVERIFY(!lookupPair(pairs, "1", value)); // values are not names
    // Names are compared with case: A does not find a.
    QVERIFY(!lookupPair(pairs, "A", value));
    // Failed lookups leave value untouched.
    QCOMPARE(value, QString("untouched"));
    // A final name with no value after it is not found.
    QVERIFY(!lookupPair({"a", "1", "c"}, "c", value));

    const QVector<QString> texts{"First Line", "second LINE", "third"};
    int ti = -7;
    // ti starts with junk and is set by every call, -1 when the result is -1.
    QCOMPARE(findWordInTexts(texts, {"line", "first"}, &ti), 1);
    QCOMPARE(ti, 0);
    QCOMPARE(findWordInTexts(texts, {"line"}, &ti), 0);
    QCOMPARE(ti, 1); // the last text holding the word wins
    // LINE finds nothing although "second LINE" holds it as written, while line matched texts of
    // any case above.
    QCOMPARE(findWordInTexts(texts, {"none", "LINE"}, &ti), -1);
    QCOMPARE(ti, -1);
    // The text index output may be null.
    QCOMPARE(findWordInTexts(texts, {"third"}, nullptr), 0);
}

void TestTextUtil::shortString()
{
    // Two single-byte code pages, so each character takes one byte of the record.
    for (const char *name : {"windows-1251", "IBM 866"}) {
        QTextCodec *codec = QTextCodec::codecForName(name);
        QVERIFY(codec);
        char record[256];
        // The record is filled with a marker byte so leftover content would show.
        memset(record, 0x55, sizeof record);

        QString longText;
        for (int i = 0; i < 300; ++i)
            longText += QChar(i % 2 ? 0x0416 : 'a' + i % 26); // 'Ж' and Latin letters
        // 300 characters are cut to 255: the length byte reads 255 and reading back gives the
        // first 255 characters.
        writeShortString(longText, record, codec);
        QCOMPARE(uchar(record[0]), uchar(255));
        QCOMPARE(readShortString(record, codec), longText.left(255));

        writeShortString(QStringLiteral("Журнал"), record, codec);
        // The length byte counts bytes: 6 for the six Cyrillic letters, one byte each.
        QCOMPARE(int(uchar(record[0])), 6);
        QCOMPARE(readShortString(record, codec), QStringLiteral("Журнал"));

        // A null string writes length 0 and reads back empty.
        writeShortString(QString(), record, codec);
        QCOMPARE(int(uchar(record[0])), 0);
        QCOMPARE(readShortString(record, codec), QString());
    }

    // A multi-byte code page keeps the whole characters that fit into 255 bytes.
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    // 257 bytes: the last is a guard that must keep the marker, so nothing may be written past the
    // length byte plus 255.
    char record[257];
    record[256] = 0x55;
    writeShortString(QString(200, QChar(0x0416)), record, utf8);
    // Each Ж takes 2 bytes in UTF-8: 127 of them fill 254 bytes, and a 128th would need 256, so
    // the length byte is 254.
    QCOMPARE(int(uchar(record[0])), 254);
    QCOMPARE(readShortString(record, utf8), QString(127, QChar(0x0416)));
    QCOMPARE(record[256], char(0x55));
}

QTEST_GUILESS_MAIN(TestTextUtil)
#include "tst_textutil.moc"
