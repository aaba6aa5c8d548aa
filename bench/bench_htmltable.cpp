// Speed of the HTML table reader on inputs of about 1 MB of many shapes, each against its floor:
// one plain pass over the same text (every character looked at, the text lower-cased once). A
// reader that reads some part of the text again for every tag or character shows as a ratio
// that grows with the size: the second column gives the same shape at a quarter of the size.
// Then cells of one long text (plain, or entities) at n and at 8n characters, with the ratio
// of the two beside the plain cell's.
//
//   bench_htmltable [characters, default 1048576] [rounds, default 5]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "benchstats.h"
#include "htmltable.h"

namespace {

struct Shape
{
    const char *name;
    QString head, unit, tail;
};

QString build(const Shape &s, int size)
{
    QString text = s.head;
    if (s.unit.isEmpty())
        return text;
    text.reserve(size + s.unit.size() + s.tail.size());
    while (text.size() + s.unit.size() + s.tail.size() <= size)
        text += s.unit;
    return text + s.tail;
}

// Characters that make tags, attributes, quotes and entities, drawn at random.
QString randomText(int size)
{
    const QString alphabet = QStringLiteral("<<>>  tdrTD/=\"'a1&lt;gt\n");
    QRandomGenerator random(7);
    QString text(size, QLatin1Char(' '));
    for (int i = 0; i < size; ++i)
        text[i] = alphabet.at(random.bounded(alphabet.size()));
    return text;
}

double timeRead(const QString &html, int *cells)
{
    QVector<QVector<int>> grid;
    QStringList texts;
    QElapsedTimer t;
    t.start();
    *cells = parseHtmlTable(html, grid, texts);
    return t.nsecsElapsed() / 1e6;
}

double timeFloor(const QString &html)
{
    QElapsedTimer t;
    t.start();
    int angles = 0;
    for (const QChar c : html)
        angles += c == QLatin1Char('<') || c == QLatin1Char('>');
    const QString lower = html.toLower();
    const double ms = t.nsecsElapsed() / 1e6;
    if (angles < 0 || lower.size() != html.size())
        std::puts("");
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int size = argc > 1 ? std::max(1024, atoi(argv[1])) : 1 << 20;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const Shape shapes[] = {
        {"run of <, then >x", QString(), "<", ">x"},
        {"run of <, then a cell", "<tr><td>a</td>", "<", "td>b</td>"},
        {"run of < in every cell", "<tr>", "<td><<<<<<<<<<<<<<<<td>x</td>", QString()},
        {"table of rows", "<table>", "<tr><td>ab</td><td>cd</td></tr>\n", "</table>"},
        {"one long row", "<tr>", "<td>x</td>", QString()},
        {"rows of one cell", QString(), "<tr><td>x", QString()},
        {"rows without cells", QString(), "<tr>", QString()},
        {"end tags", "<tr><td>a", "</td>", QString()},
        {"rowspans in a row", "<tr>", "<td rowspan=1000>x", QString()},
        {"wide colspans", QString(), "<tr><td colspan=65534>x", QString()},
        {"attributes", "<td", " a=b", ">"},
        {"lone =", "<td a", " =", ">"},
        {"unclosed quote", "<tr><td a=\"", "x y ", QString()},
        {"run of > after a tag", "<tr><td>", ">", QString()},
        {"blanks and > after a tag", "<tr><td", " >", "x"},
        {"entities in a cell", "<tr><td>", "&lt;&gt", "</td>"},
        {"text without tags", QString(), "text ", QString()},
        {"unlisted names", QString(), "<b", ">"},
    };
    std::printf("HTML table reader, %d characters, %d rounds: median read, floor and ratio; the ratio at a "
                "quarter of the size\n",
                size, rounds);
    auto measure = [&](const char *name, const QString &html, const QString &quarter) {
        QVector<double> ms, floorMs, qms, qfloorMs;
        int cells = 0, qcells = 0;
        for (int i = 0; i < rounds; ++i) {
            floorMs << timeFloor(html);
            ms << timeRead(html, &cells);
            qfloorMs << timeFloor(quarter);
            qms << timeRead(quarter, &qcells);
        }
        std::printf("%-28s %9.2f ms  floor %7.2f ms  ratio %7.2f   quarter: ratio %7.2f   (%d cells)\n", name,
                    median(ms), median(floorMs), median(ms) / median(floorMs), median(qms) / median(qfloorMs),
                    cells);
        std::fflush(stdout);
    };
    for (const Shape &s : shapes)
        measure(s.name, build(s, size), build(s, size / 4));
    measure("random tag characters", randomText(size), randomText(size / 4));

    // Growth: a cell of one long text at n and at 8n characters, beside a plain cell.
    std::printf(
        "\nOne long cell, n = %d characters: median read at n and at 8n and their ratio (about 8 when "
        "linear), beside the plain cell's\n",
        size);
    auto growth = [&](const Shape &s) {
        const QString html = build(s, size), html8 = build(s, 8 * size);
        QVector<double> ms, ms8;
        int cells = 0;
        for (int i = 0; i < rounds; ++i) {
            ms << timeRead(html, &cells);
            ms8 << timeRead(html8, &cells);
        }
        return std::make_pair(median(ms), median(ms8));
    };
    const Shape plainCell{"plain cell", "<tr><td>", "x", "</td>"};
    const auto plain = growth(plainCell);
    const Shape cellShapes[] = {
        plainCell,
        {"cell of &lt;", "<tr><td>", "&lt;", "</td>"},
        {"cell of &lt;&gt", "<tr><td>", "&lt;&gt", "</td>"},
        {"cell of &amp;lt;", "<tr><td>", "&amp;lt;", "</td>"},
        {"cell of &&lt", "<tr><td>", "&&lt", "</td>"},
        {"cell of & and text", "<tr><td>", "a & b ", "</td>"},
    };
    for (const Shape &s : cellShapes) {
        const auto g = s.name == plainCell.name ? plain : growth(s);
        std::printf("%-28s n %8.2f ms  8n %9.2f ms  ratio %6.2f   plain: ratio %5.2f, 8n %.2fx\n", s.name,
                    g.first, g.second, g.second / g.first, plain.second / plain.first,
                    g.second / plain.second);
        std::fflush(stdout);
    }
    return 0;
}
