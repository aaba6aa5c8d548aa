/*
 * Checks the HTML table reader at three levels: nextTag, which reads the text before the next tag
 * and that tag's name and attributes; the helpers for entity decoding, lookups and growing rows;
 * and parseHtmlTable, which fills a grid of cell numbers and a list of cell texts. The data-driven
 * tests seed their outputs with stale values, so each row also shows what the functions overwrite.
 * Grid is registered as a metatype so it can serve as a QTest column.
 */
#include <QtTest>

#include "htmltable.h"

using Grid = QVector<QVector<int>>;
// Without this declaration Grid could not be a column in addColumn or be read back with QFETCH.
Q_DECLARE_METATYPE(Grid)

// The HTML table reader: tag scanner, cell placement and the whole reading.
class TestHtmlTable : public QObject
{
    Q_OBJECT
private slots:
    void scanner_data();
    void scanner();
    void scannerSequence();
    void entities_data();
    void entities();
    void entitiesAgainstReference();
    void lookups();
    void gridRows();
    void tables_data();
    void tables();
};

// The order matters to lookups, which expects td at index 2 and /tr at 3.
static const QVector<QString> fiveTags{"table", "tr", "td", "/tr", "/td"};

// Joins name=value pairs with |, so a tag with no attributes gives an empty string and "a=|b="
// means two attributes with empty values.
static QString attrsText(const HtmlTag &tag)
{
    QStringList parts;
    for (const HtmlTagAttribute &a : tag.attrs)
        parts << a.name + "=" + a.value;
    return parts.join("|");
}

// pos is the place after the tag's '>', moved past blanks but not past further '>' characters, as
// "<tr>  x" giving 6 and "<td>>" giving 4 show; it is -1 once the text is used up. result is false
// when no tag is completed or, with the filter on, when the name is not listed.
void TestHtmlTable::scanner_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("listedOnly");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("textBefore");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("attrs");
    QTest::addColumn<int>("pos");

    // clang-format off
    QTest::newRow("attributes") << "a &lt;b&gt; <td class='x y' rowspan = 2>" << true << true << "a <b> "
                                << "td" << "class=x y|rowspan=2" << -1;
    // Each '<' that does not start a name stays in the text, and the one directly before a name
    // opens the tag; here "x<a" stays as text and the tag ends at 6, so pos is 7.
    QTest::newRow("stray <") << "x<a<td>y" << true << true << "x<a" << "td" << "" << 7;
    QTest::newRow("double >") << "<td>>" << true << true << "" << "td" << "" << 4;
    QTest::newRow("upper case") << "<TD ROWSPAN=3>" << true << true << "" << "td" << "rowspan=3" << -1;
    QTest::newRow("blanks after > skipped") << "<tr>  x" << true << true << "" << "tr" << "" << 6;
    QTest::newRow("closing tag") << "text</td><tr>" << true << true << "text" << "/td" << "" << 9;
    QTest::newRow("quoted > in value") << "<td title=\"a>b\" x>z" << true << true << "" << "td"
                                       << "title=a>b|x=" << 18;
    QTest::newRow("empty value") << "<td a= b>" << true << true << "" << "td" << "a=|b=" << -1;
    QTest::newRow("value after =") << "<td a =b>" << true << true << "" << "td" << "a=b" << -1;
    QTest::newRow("= before any attribute") << "<td =x>" << true << false << "" << "td" << "" << -1;
    QTest::newRow("ends inside tag") << "<td rowspan=2" << true << false << "" << "td" << "rowspan=2" << -1;
    QTest::newRow("ends after name") << "ab<td" << true << false << "ab" << "td" << "" << -1;
    QTest::newRow("unlisted tag") << "<b>bold" << true << false << "" << "b" << "" << 3;
    QTest::newRow("unlisted, no filter") << "<b>bold" << false << true << "" << "b" << "" << 3;
    QTest::newRow("several > after attribute") << "<td a>>>x" << true << true << "" << "td" << "a=" << 6;
    QTest::newRow("strays before a tag") << "x<<a<<td a=1>y" << true << true << "x<<a<" << "td" << "a=1" << 13;
    QTest::newRow("strays before an unlisted tag") << "<a<<b>x" << true << false << "<a<" << "b" << "" << 6;
    QTest::newRow("stray at the name's end") << "<td<>x" << true << false << "<td" << "" << "" << 5;
    QTest::newRow("strays, text ends in the name") << "a<<td" << true << false << "a" << "<td" << "" << -1;
    QTest::newRow("strays, no filter") << "<<td>x" << false << true << "" << "<td" << "" << 5;
    // clang-format on

    // A long run of '<' is read once: every '<' but the last goes to the text before the tag.
    const int n = 1 << 20;
    const QString run(n, QLatin1Char('<'));
    // clang-format off
    QTest::newRow("long run of <, then >") << run + ">x" << true << false << run.left(n - 1) << "" << "" << n + 1;
    QTest::newRow("long run of <, then a tag") << run + "TD>x" << true << true << run.left(n - 1) << "td" << ""
                                               << n + 3;
    // clang-format on
}

// The stale attribute and text prove that nextTag replaces both rather than appending to them.
void TestHtmlTable::scanner()
{
    QFETCH(QString, html);
    QFETCH(bool, listedOnly);
    QFETCH(bool, result);
    QFETCH(QString, textBefore);
    QFETCH(QString, name);
    QFETCH(QString, attrs);
    QFETCH(int, pos);

    HtmlTag tag;
    tag.attrs.append(HtmlTagAttribute{"stale", "x"});
    QString text = "stale";
    int p = 0;
    // An empty vector means no filter, so any name counts as found.
    QCOMPARE(nextTag(html, html.size(), p, tag, text, listedOnly ? fiveTags : QVector<QString>()), result);
    QCOMPARE(text, textBefore);
    QCOMPARE(tag.name, name);
    QCOMPARE(attrsText(tag), attrs);
    QCOMPARE(p, pos);
}

void TestHtmlTable::scannerSequence()
{
    // The first call stops at 4, on the second '>', which is then read as plain text by the second
    // call.
    const QString html = "<td>>rest";
    HtmlTag tag;
    QString text;
    int pos = 0;
    QVERIFY(nextTag(html, html.size(), pos, tag, text, fiveTags));
    // No further tag: the rest is the text, the tag stays as it was, pos -1.
    QVERIFY(!nextTag(html, html.size(), pos, tag, text, fiveTags));
    QCOMPARE(text, QString(">rest"));
    QCOMPARE(tag.name, QString("td"));
    QCOMPARE(pos, -1);

    // Starting from -1 with a count of 2, the position is expected to reach 4; from 2 with a count
    // of 1 the call fails and leaves the position as it was.
    int back = -1, count = 2;
    QVERIFY(rewindToFirstTagEnd(back, html.size(), html, count));
    QCOMPARE(back, 4);
    back = 2;
    count = 1;
    QVERIFY(!rewindToFirstTagEnd(back, html.size(), html, count));
    QCOMPARE(back, 2);
}

// Only lower-case &lt and &gt are decoded, each taking at most one following semicolon; other
// entities, &amp; among them, stay, and decoded characters are never read again, so "&&gt;lt;"
// gives "&>lt;" and not a second character.
void TestHtmlTable::entities_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");

    // clang-format off
    QTest::newRow("mixed") << "&lt;&ltx&gt" << "<<x>";
    QTest::newRow("with semicolons") << "a &lt;b&gt; c" << "a <b> c";
    QTest::newRow("case-sensitive") << "&LT;&Gt" << "&LT;&Gt";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("other entities stay") << "&amp;&nbsp;" << "&amp;&nbsp;";
    QTest::newRow("nested: &amp;lt;") << "&amp;lt;" << "&amp;lt;";
    QTest::newRow("nested: &amp;gt") << "&amp;gt" << "&amp;gt";
    QTest::newRow("doubled ampersand") << "&&lt;&&gt" << "&<&>";
    QTest::newRow("entity inside a word") << "&&lt;gt;" << "&<gt;";
    QTest::newRow("decoded text makes no new entity") << "&&gt;lt;" << "&>lt;";
    QTest::newRow("one semicolon taken") << "&lt;;&gt;;" << "<;>;";
    QTest::newRow("cut off") << "&l&g&&" << "&l&g&&";
    QTest::newRow("at the end") << "x&lt" << "x<";
    QTest::newRow("alone") << "&gt;" << ">";
    QTest::newRow("run without semicolons") << "&lt&lt&gt&gt" << "<<>>";
    QTest::newRow("semicolon alone") << ";&;" << ";&;";
    // clang-format on
}

void TestHtmlTable::entities()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    decodeAngleEntities(text);
    QCOMPARE(text, decoded);
}

// The decoding as first written: four replacements over the whole text in turn (each moved the
// rest of the text again for every thousand matches; the same result).
static void referenceDecode(QString &text)
{
    if (text.isEmpty())
        return;
    // The forms with a semicolon go first so it is removed with the entity, and the inserted < and
    // > hold no '&', so later passes find no new entity in them.
    text.replace("&gt;", ">");
    text.replace("&gt", ">");
    text.replace("&lt;", "<");
    text.replace("&lt", "<");
}

// A fixed seed repeats the same 5000 texts on every run; each text has 0 to 29 characters, and the
// alphabet lists '&' twice so entity starts are common.
void TestHtmlTable::entitiesAgainstReference()
{
    const QString alphabet = QStringLiteral("&&lgt;;a<>");
    QRandomGenerator random(122);
    for (int i = 0; i < 5000; ++i) {
        QString text;
        const int length = random.bounded(30);
        for (int k = 0; k < length; ++k)
            text += alphabet.at(random.bounded(alphabet.size()));
        QString expected = text;
        referenceDecode(expected);
        decodeAngleEntities(text);
        QCOMPARE(text, expected);
    }

    // A long cell of entities through the whole reader: more than a thousand matches.
    QString cell;
    // Odd i adds two matches and even i adds one, the &lt after "&&", so the 5000 pieces hold 7500
    // matches.
    for (int i = 0; i < 5000; ++i)
        cell += i % 2 ? QStringLiteral("&lt;&gt") : QStringLiteral("&amp;lt;&&lt");
    QString expected = cell;
    referenceDecode(expected);
    Grid grid;
    QStringList cells;
    // One cell is read, and the list that held nothing before now holds only its decoded text.
    QCOMPARE(parseHtmlTable("<tr><td>" + cell + "</td></tr>", grid, cells), 1);
    QCOMPARE(cells, QStringList{expected});
}

void TestHtmlTable::lookups()
{
    HtmlTag tag;
    tag.name = "td";
    tag.attrs = {{"rowspan", "2"}, {"class", "x"}, {"rowspan", "3"}};
    // The name is matched without regard to case, and with rowspan present twice the later index,
    // 2, is the one returned.
    QCOMPARE(indexOfAttribute(tag, "rowspan"), 2);
    QCOMPARE(indexOfAttribute(tag, "ROWSPAN"), 2);
    QCOMPARE(indexOfAttribute(tag, "class"), 1);
    QCOMPARE(indexOfAttribute(tag, "colspan"), -1);

    // The match ignores case, and an empty list gives -1 just like an absent name.
    QCOMPARE(indexOfNoCase(fiveTags, "TD"), 2);
    QCOMPARE(indexOfNoCase(fiveTags, "/Tr"), 3);
    QCOMPARE(indexOfNoCase(fiveTags, "th"), -1);
    QCOMPARE(indexOfNoCase({}, "th"), -1);
}

void TestHtmlTable::gridRows()
{
    Grid grid{{1, 2, 3}};
    int lastRow = 0;
    // A one-row grid three wide gains two rows of three zeros, and lastRow ends on index 2, its
    // last row.
    addGridRows(2, grid, 2, lastRow);
    QCOMPARE(grid, (Grid{{1, 2, 3}, {0, 0, 0}, {0, 0, 0}}));
    QCOMPARE(lastRow, 2);
}

// Each cell number counts from 1 in reading order and repeats over every place a span covers; 0
// marks a place no cell covers. Texts lose leading blanks and have entities decoded but keep
// trailing blanks, and an unlisted tag such as <b> or <th> ends the reading while keeping the
// cells before it.
void TestHtmlTable::tables_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("count");
    QTest::addColumn<Grid>("grid");
    QTest::addColumn<QStringList>("cells");

    // clang-format off
    QTest::newRow("rowspan")
        << "<table><tr><td rowspan=2>A</td><td>B</td></tr><tr><td>C</td></tr></table>" << 3
        << Grid{{1, 2}, {1, 3}} << QStringList{"A", "B", "C"};
    QTest::newRow("two by two")
        << "<table>\n<tr><td>a</td><td>b</td></tr>\n<tr><td>c</td><td>d</td></tr>\n</table>" << 4
        << Grid{{1, 2}, {3, 4}} << QStringList{"a", "b", "c", "d"};
    QTest::newRow("colspan") << "<tr><td colspan=2>A</td></tr><tr><td>B</td><td>C</td></tr>" << 3
                             << Grid{{1, 1}, {2, 3}} << QStringList{"A", "B", "C"};
    // B and C go below A's three rows rather than beside it, so the grid stays one column wide and
    // five rows deep.
    QTest::newRow("rowspan below the grid")
        << "<table><tr><td rowspan=3>A</td></tr><tr><td>B</td></tr><tr><td>C</td></tr></table>" << 3
        << Grid{{1}, {1}, {1}, {2}, {3}} << QStringList{"A", "B", "C"};
    QTest::newRow("rowspan in the middle")
        << "<tr><td>a</td><td rowspan=2>b</td><td>c</td><tr><td>d</td><td>e</td>" << 5
        << Grid{{1, 2, 3}, {4, 2, 5}} << QStringList{"a", "b", "c", "d", "e"};
    // d needs two free places side by side; column 1 of the second row is taken by b, so d lands
    // in columns 2 and 3 and column 0 stays 0.
    QTest::newRow("colspan skips a covered place")
        << "<tr><td>a</td><td rowspan=2>b</td><td>c</td><tr><td colspan=2>d</td>" << 4
        << Grid{{1, 2, 3, 0}, {0, 2, 4, 4}} << QStringList{"a", "b", "c", "d"};
    QTest::newRow("short rows are padded") << "<tr><td>a</td><td>b</td><td>c</td><tr><td>d</td>" << 4
                                           << Grid{{1, 2, 3}, {4, 0, 0}} << QStringList{"a", "b", "c", "d"};
    QTest::newRow("entities and blanks") << "<tr><td>  x &lt; y\n z </td></tr>" << 1 << Grid{{1}}
                                         << QStringList{"x < y\n z "};
    QTest::newRow("texts without /td") << "<tr><td>a<td>b<tr><td>c</table>" << 3
                                       << Grid{{1, 2}, {3, 0}} << QStringList{"a", "b", "c"};
    QTest::newRow("open cell at the end") << "<tr><td>a<td>tail" << 2 << Grid{{1, 2}}
                                          << QStringList{"a", "tail"};
    QTest::newRow("unlisted tag ends reading") << "<tr><td>a<b>x</b></td><td>c</td>" << 1 << Grid{{1}}
                                               << QStringList{"a"};
    QTest::newRow("th ends reading") << "<table><tr><th>h</th></tr></table>" << 0 << Grid{}
                                     << QStringList{};
    // A zero, negative, empty or non-numeric span counts as 1.
    QTest::newRow("bad spans count as 1")
        << "<tr><td rowspan=0 colspan=x>a</td><td colspan=-3 rowspan=\"\">b</td></tr>" << 2
        << Grid{{1, 2}} << QStringList{"a", "b"};
    // rowspan stops at 1000 rows and colspan at 65534 columns, so b in the next row lands in
    // column 65535.
    QTest::newRow("row span capped") << "<tr><td rowspan=5000>a</td></tr>" << 1 << Grid(1000, QVector<int>{1})
                                     << QStringList{"a"};
    QTest::newRow("column span capped") << "<tr><td colspan=70000>a</td><td>b</td></tr>" << 2
                                        << Grid{QVector<int>(65534, 1) << 2} << QStringList{"a", "b"};
    QTest::newRow("quoted span") << "<tr><td colspan=\"3\">a</td></tr>" << 1 << Grid{{1, 1, 1}}
                                 << QStringList{"a"};
    QTest::newRow("cell before the first row") << "<table><td>a</td><td>b</td><tr><td>c</td>" << 3
                                               << Grid{{1, 2}, {3, 0}} << QStringList{"a", "b", "c"};
    QTest::newRow("empty") << "" << 0 << Grid{} << QStringList{};
    QTest::newRow("plain text") << "no table here" << 0 << Grid{} << QStringList{};
    // The cut-off second cell is counted and placed in the grid, but no text for it is added to
    // the list.
    QTest::newRow("cut inside a tag") << "<tr><td>a</td><td rows" << 2 << Grid{{1, 2}} << QStringList{"a"};
    QTest::newRow("doubled /td shifts no text") << "<tr><td>A</td></td><td>B</td></tr>" << 2 << Grid{{1, 2}}
                                                << QStringList{"A", "B"};
    QTest::newRow("/td before any cell") << "<table></td><tr><td>A</td></td></tr>" << 1 << Grid{{1}}
                                         << QStringList{"A"};
    QTest::newRow("/td after an open cell's text") << "<tr><td>A<td>B</td></td><td>C" << 3 << Grid{{1, 2, 3}}
                                                   << QStringList{"A", "B", "C"};
    // clang-format on

    // The grid holds at most 4,000,000 places: the cell that would take it past them ends the
    // reading, with the cells before it as they were.
    const Grid full(1000, QVector<int>(4000, 1));
    // clang-format off
    QTest::newRow("grid at its cap") << "<tr><td rowspan=1000 colspan=4000>a</td></tr>" << 1 << full
                                     << QStringList{"a"};
    // The grid is already full, so b would go past the cap and is dropped, leaving the count at 1.
    QTest::newRow("one column past the cap") << "<tr><td rowspan=1000 colspan=4000>a</td><td>b</td></tr>" << 1
                                             << full << QStringList{"a"};
    // clang-format on
    Grid twoRows{QVector<int>(4000, 1), QVector<int>(4000, 0)};
    // b fills the first place of the second row, and the other 3999 places stay 0 because every
    // row keeps the full width.
    twoRows[1][0] = 2;
    // clang-format off
    QTest::newRow("one row past the cap")
        << "<tr><td colspan=4000>a</td><tr><td>b</td><tr><td rowspan=999>c</td><td>d</td>" << 2 << twoRows
        << QStringList{"a", "b"};
    // c's 999 rows starting at the third row would need 1001 rows of 4000, which is 4,004,000
    // places, so c and d are not read. A first cell of 1000 by 4001 is over the cap by itself, so
    // nothing is read at all.
    QTest::newRow("first cell past the cap") << "<tr><td rowspan=1000 colspan=4001>a</td></tr>" << 0 << Grid{}
                                             << QStringList{};
    // clang-format on

    // A run of '<' inside a table: the text before the cell keeps it, the table reads on.
    const QString run(1 << 20, QLatin1Char('<'));
    QTest::newRow("long run of < before a cell")
        << "<tr><td>a</td>" + run + "td>b</td></tr>" << 2 << Grid{{1, 2}} << QStringList{"a", "b"};
    // The last '<' and the '>' make a tag with an empty name, which ends the reading; cell a keeps
    // every '<' but the last as its text.
    QTest::newRow("long run of < ends the reading")
        << "<tr><td>a" + run + ">x<td>b" << 1 << Grid{{1}} << QStringList{"a" + run.left(run.size() - 1)};
}

void TestHtmlTable::tables()
{
    QFETCH(QString, html);
    QFETCH(int, count);
    QFETCH(Grid, grid);
    QFETCH(QStringList, cells);

    // The stale grid and list show that parseHtmlTable replaces its outputs, leaving them empty
    // when no cell is read.
    Grid g{{9}};
    QStringList c{"old"};
    QCOMPARE(parseHtmlTable(html, g, c), count);
    QCOMPARE(g, grid);
    QCOMPARE(c, cells);
}

// This test needs no fonts or windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestHtmlTable)
#include "tst_htmltable.moc"
