#include "htmltable.h"

#include "textutil.h"

#include <algorithm>

namespace {

// Spans beyond these are cut; a span of 0 or less counts as 1.
const int maxRowSpan = 1000;
const int maxColumnSpan = 65534;
// The grid's places (rows times columns) at most; a cell that needs more ends the reading.
const qint64 maxGridCells = 4000000;

const QString tagDelimiters = QStringLiteral(" >");
const QString attributeQuotes = QStringLiteral("\"'");

int clampSpan(int span, int limit)
{
    return span < 1 ? 1 : std::min(span, limit);
}

int spanAttribute(const HtmlTag &tag, const char *name)
{
    const int i = indexOfAttribute(tag, QLatin1String(name));
    if (i < 0)
        return 1;
    bool ok = false;
    const int span = tag.attrs.at(i).value.toInt(&ok, 10);
    return ok ? span : 1;
}

// Widens every row to lastColumn = newLast (new entries 0).
void widen(QVector<QVector<int>> &grid, int &lastColumn, int newLast)
{
    if (newLast <= lastColumn)
        return;
    lastColumn = newLast;
    for (QVector<int> &r : grid)
        r.resize(lastColumn + 1);
}

// How a tag read to its end comes out: count > 1 rewinds to the first '>' of the run.
bool finishTag(int &pos, int length, const QString &html, int count, bool listed)
{
    if (count > 1)
        return rewindToFirstTagEnd(pos, length, html, count) && listed;
    return listed;
}

} // namespace

// One pass: "&gt" and "&lt", each with a ';' after it taken along. The same as replacing "&gt;",
// "&gt", "&lt;" and "&lt" in turn over the whole text (no replacement makes a new match), which
// moved the rest of the text again for every thousand matches.
void decodeAngleEntities(QString &text)
{
    const int first = text.indexOf(QLatin1Char('&'));
    if (first < 0)
        return;
    const int n = text.size();
    const QChar *in = text.constData();
    QString out;
    out.reserve(n);
    out.append(in, first);
    for (int i = first; i < n;) {
        const QChar c = in[i];
        if (c == QLatin1Char('&') && i + 2 < n && in[i + 2] == QLatin1Char('t')
            && (in[i + 1] == QLatin1Char('g') || in[i + 1] == QLatin1Char('l'))) {
            out += in[i + 1] == QLatin1Char('g') ? QLatin1Char('>') : QLatin1Char('<');
            i += 3;
            if (i < n && in[i] == QLatin1Char(';'))
                ++i;
        } else {
            out += c;
            ++i;
        }
    }
    text = out;
}

int indexOfAttribute(const HtmlTag &tag, const QString &name)
{
    const QString wanted = name.toLower();
    for (int i = tag.attrs.size() - 1; i >= 0; --i)
        if (tag.attrs.at(i).name.toLower() == wanted)
            return i;
    return -1;
}

int indexOfNoCase(const QVector<QString> &list, const QString &text)
{
    for (int i = 0; i < list.size(); ++i)
        if (QString::compare(list.at(i), text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool rewindToFirstTagEnd(int &pos, int length, const QString &html, int &count)
{
    length = std::min(length, html.size());
    for (int i = pos < 0 || pos >= length ? length - 1 : pos; i >= 0; --i) {
        if (html.at(i) == QLatin1Char('>') && --count == 0) {
            pos = i + 1;
            return true;
        }
    }
    return false;
}

void addGridRows(int count, QVector<QVector<int>> &grid, int lastColumn, int &lastRow)
{
    for (int i = 0; i < count; ++i)
        grid.append(QVector<int>(lastColumn + 1, 0));
    lastRow = grid.size() - 1;
}

bool nextTag(const QString &html, int length, int &pos, HtmlTag &tag, QString &textBefore,
             const QVector<QString> &tagNames)
{
    length = std::min(length, html.size());
    const int start = pos;
    if (start < 0 || start >= length) {
        pos = -1;
        textBefore.clear();
        return false;
    }
    int lt = html.indexOf(QLatin1Char('<'), start);
    if (lt >= length)
        lt = -1;
    pos = lt;
    if (lt < 0) {
        textBefore = html.mid(start, length - start);
        decodeAngleEntities(textBefore);
        return false;
    }
    textBefore = html.mid(start, lt - start);
    decodeAngleEntities(textBefore);

    // The name token is read once. A stray '<' inside it starts the tag anew, and the name read
    // from there is the rest of the same token, ended by the same run of delimiters: the scan
    // moves on to each stray '<' in turn without reading the text after it again.
    int count = 0;
    pos = lt + 1;
    const QString nameToken = nextTokenCounted(html, length, pos, tagDelimiters, QString(), QLatin1Char('>'),
                                               &count, nullptr);
    const int nameEnd = lt + 1
                        + nameToken.size(); // the name token holds no quotes: it is the text as written
    int longestName = 0;
    for (const QString &n : tagNames)
        longestName = std::max(longestName, n.size());
    // A listed name is no longer than the longest of tagNames, which spares the longer ones.
    auto isListed = [&](int from) {
        return tagNames.isEmpty()
               || (nameEnd - from <= longestName
                   && indexOfNoCase(tagNames, html.mid(from, nameEnd - from).toLower()) >= 0);
    };
    bool listed = isListed(lt + 1);
    if (!listed && pos != -1) {
        for (int stray = lt + 1; stray < nameEnd; ++stray) {
            if (html.at(stray) != QLatin1Char('<'))
                continue;
            // A stray '<' inside the name: the text up to it belongs to the text before the tag.
            textBefore += html.midRef(lt, stray - lt);
            lt = stray;
            listed = isListed(lt + 1);
            if (listed)
                break;
        }
    }
    const QString name = html.mid(lt + 1, nameEnd - lt - 1).toLower();

    tag.name = name;
    tag.attrs.clear();
    if (count >= 1)
        return finishTag(pos, length, html, count, listed);
    if (pos == -1)
        return false; // the text ends inside the tag

    bool valuePending = false;
    for (;;) {
        const QString token = nextTokenCounted(html, length, pos, tagDelimiters, attributeQuotes,
                                               QLatin1Char('>'), &count, nullptr)
                                  .toLower();
        const int eq = token.indexOf(QLatin1Char('='));
        if (valuePending) {
            tag.attrs.last().value = token;
            valuePending = false;
        } else if (eq < 0) {
            tag.attrs.append(HtmlTagAttribute{token, QString()});
        } else if (eq > 0) {
            tag.attrs.append(HtmlTagAttribute{token.left(eq), token.mid(eq + 1)});
        } else if (tag.attrs.isEmpty()) {
            return false;
        } else if (token.size() == 1) {
            valuePending = true;
        } else {
            tag.attrs.last().value = token.mid(1);
        }
        if (count >= 1)
            return finishTag(pos, length, html, count, listed);
        if (pos == -1)
            return false;
    }
}

namespace {

// placeCell; false, with nothing changed, when the cell would take the grid past maxGridCells.
bool placeCellWithin(int &cellCount, bool &newRow, int &column, int &lastColumn, int colspanIn, int &lastRow,
                     QVector<QVector<int>> &grid, int &row, int rowspanIn)
{
    const int colspan = clampSpan(colspanIn, maxColumnSpan);
    const int rowspan = clampSpan(rowspanIn, maxRowSpan);

    // The place is found first, on the grid as it stands (places beyond it are free), so that a
    // cell the grid has no room for changes nothing.
    auto taken = [&](int r, int c) { return r <= lastRow && c <= lastColumn && grid[r][c] != 0; };
    int at = -1;         // the cell's first column
    int nextColumn = -1; // where the next cell of the row is tried, when not at `at`
    int cellRow = row;
    int cellColumn = column;

    if (newRow || row < 0) { // a cell before the first row opens one
        cellRow = row + 1;
        cellColumn = 0;
        // Rows opened by earlier rowspans come first, at their first free entry.
        bool found = false;
        for (int r = cellRow; r <= lastRow && !found; ++r) {
            for (int c = 0; c <= lastColumn; ++c) {
                if (grid[r][c] == 0) {
                    cellRow = r;
                    cellColumn = c;
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            cellRow = lastRow + 1;
            cellColumn = 0;
        }
    }

    if (cellColumn > lastColumn) { // past the right edge: the grid grows
        at = cellColumn;
        nextColumn = cellColumn + colspan;
    }

    while (at < 0) {
        // Past the cells (and rowspans) that already cover this row.
        if (taken(cellRow, cellColumn)) {
            int c = cellColumn;
            while (c <= lastColumn && taken(cellRow, c))
                ++c;
            if (c > lastColumn) {
                at = lastColumn + 1;
                nextColumn = at + colspan;
                break;
            }
            cellColumn = c;
        }
        // The whole span must be free; running past the right edge widens the grid.
        bool restart = false;
        for (int c = cellColumn; c < cellColumn + colspan && c <= lastColumn; ++c) {
            if (taken(cellRow, c)) {
                cellColumn = c;
                restart = true;
                break;
            }
        }
        if (!restart)
            at = cellColumn;
    }

    const int newLastRow = std::max(lastRow, cellRow + rowspan - 1);
    const int newLastColumn = std::max(lastColumn, at + colspan - 1);
    if (qint64(newLastRow + 1) * qint64(newLastColumn + 1) > maxGridCells)
        return false;

    ++cellCount;
    newRow = false;
    row = cellRow;
    column = nextColumn >= 0 ? nextColumn : at;
    if (newLastRow > lastRow)
        addGridRows(newLastRow - lastRow, grid, lastColumn, lastRow);
    widen(grid, lastColumn, newLastColumn);
    for (int r = cellRow; r < cellRow + rowspan; ++r)
        for (int c = at; c < at + colspan; ++c)
            grid[r][c] = cellCount;
    return true;
}

} // namespace

void placeCell(int &cellCount, bool &newRow, int &column, int &lastColumn, const int &colspan, int &lastRow,
               QVector<QVector<int>> &grid, int &row, int rowspan)
{
    placeCellWithin(cellCount, newRow, column, lastColumn, colspan, lastRow, grid, row, rowspan);
}

int parseHtmlTable(const QString &html, QVector<QVector<int>> &grid, QStringList &cells)
{
    static const QVector<QString> tagNames{QStringLiteral("table"), QStringLiteral("tr"),
                                           QStringLiteral("td"), QStringLiteral("/tr"),
                                           QStringLiteral("/td")};
    grid.clear();
    cells.clear();
    int cellCount = 0;
    bool newRow = false;
    int column = 0;
    int lastColumn = -1;
    int lastRow = -1;
    int row = -1;

    auto storePending = [&](const QString &text) {
        if (cellCount > 0 && cells.size() != cellCount)
            cells.append(text);
    };

    int pos = 0;
    HtmlTag tag;
    QString text;
    while (pos != -1) {
        const bool tagAhead = html.indexOf(QLatin1Char('<'), pos) >= 0;
        const bool ok = nextTag(html, html.size(), pos, tag, text, tagNames);
        if (!tagAhead) {
            // The text after the last tag: an open cell keeps it.
            storePending(text);
            break;
        }
        if (tag.name == QLatin1String("tr")) {
            storePending(text);
            newRow = true;
        } else if (tag.name == QLatin1String("td")) {
            storePending(text);
            const int rowspan = spanAttribute(tag, "rowspan");
            const int colspan = spanAttribute(tag, "colspan");
            if (!placeCellWithin(cellCount, newRow, column, lastColumn, colspan, lastRow, grid, row, rowspan))
                break; // no room left in the grid
        } else {
            // "/td" too: it stores the text of a cell that has none yet, so a stray or doubled
            // end tag shifts no text.
            storePending(text);
        }
        if (!ok)
            break;
    }
    return cellCount;
}
