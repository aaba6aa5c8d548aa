#pragma once
// Reader of HTML tables written with the tags table, tr, td, /tr and /td: a grid of cell
// numbers (rowspan and colspan honoured) and the cell texts.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

struct HtmlTagAttribute
{
    QString name;  // lower case
    QString value; // lower case, without quotes; empty when the attribute has none
};

struct HtmlTag
{
    QString name; // lower case, with a leading '/' for a closing tag
    QList<HtmlTagAttribute> attrs;
};

// Reads the table; grid[row][column] is the number (from 1) of the td that covers the
// place, 0 where none does; cells[n - 1] is the text of cell n. Returns the td count.
// The grid holds at most 4,000,000 places: a cell that needs more ends the reading, and the
// grid and texts keep what was read before it.
int parseHtmlTable(const QString &html, QVector<QVector<int>> &grid, QStringList &cells);

// Reads the text up to the next '<' into textBefore and the tag there into tag; pos moves
// after the tag (-1 at the end of the text). False when there is no tag, the tag is
// malformed or cut off by the end of the text, or it is not one of tagNames (when given).
bool nextTag(const QString &html, int length, int &pos, HtmlTag &tag, QString &textBefore,
             const QVector<QString> &tagNames);

// Numbers the next cell and writes its number into the grid. Spans are cut to 1000 rows and
// 65534 columns; a cell that would take the grid past 4,000,000 places changes nothing.
void placeCell(int &cellCount, bool &newRow, int &column, int &lastColumn, const int &colspan, int &lastRow,
               QVector<QVector<int>> &grid, int &row, int rowspan);
// Appends count rows of lastColumn + 1 zeros; lastRow becomes the new last row's index.
void addGridRows(int count, QVector<QVector<int>> &grid, int lastColumn, int &lastRow);
// Walks back from pos to the '>' that brings count down to 0 and puts pos just after it.
bool rewindToFirstTagEnd(int &pos, int length, const QString &html, int &count);
// "&gt;", "&gt", "&lt;" and "&lt" to '>' and '<'.
void decodeAngleEntities(QString &text);
int indexOfAttribute(const HtmlTag &tag, const QString &name);
int indexOfNoCase(const QVector<QString> &list, const QString &text);
