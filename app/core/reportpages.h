#pragma once
// The texts of the report's pages: the heads and the footer, the main page's grid of channels,
// a channel's own page and the error page. They are built from the result tree and a small
// options record; nothing here reads a widget or touches a file.

#include "resulttree.h"
#include "viewrules.h"

#include <QHash>
#include <QString>
#include <QVector>

class QTextCodec;
class ReportFiles;

struct ReportOptions
{
    QString htmlFile;             // the main page
    QString htmlBase;             // htmlFile without its extension; page n is htmlBase + n + ".htm"
    QString odbc;                 // data source named in the title line
    int view = FullView;          // viewtype
    int choice = YellowWhenMixed; // chcolor
    bool onlyNoData = false;      // list only channels with a check not in state 1
    bool headTags = false;        // write <html>, <head>, <body> and the refresh tag
    int mainColumns = 1;          // columns of the main grid
    int checkColumns = 1;         // columns of a channel page's check grids
    bool autoRefresh = false;     // auto-update is on: the main page carries a refresh tag
    qint64 refreshSeconds = 0;    // the auto-update interval in seconds
    SwatchColors colors;
    QTextCodec *codec = nullptr; // page code page; windows-1251 when null
};

bool operator==(const ReportOptions &a, const ReportOptions &b);
inline bool operator!=(const ReportOptions &a, const ReportOptions &b)
{
    return !(a == b);
}

// The code page of the pages.
QTextCodec *pageCodec(const ReportOptions &options);

// The item that stands at each position of a grid of count items in columns columns,
// filled column by column: the columns hold consecutive runs of items, the first
// columns one item more when count is not a multiple. Positions are read row by row.
QVector<int> columnMajorOrder(int count, int columns);

// Head of the main page (with the refresh tag), head of a channel page, and the footer;
// all three empty without head tags.
QString mainPageHead(const ReportOptions &options);
QString channelPageHead(const ReportOptions &options);
QString pageFooter(const ReportOptions &options);

// The error page: the main head, the error note and the escaped error text.
QString errorPageText(const QString &errorText, const ReportOptions &options);

// A channel's own page.
QString channelPageText(const QString &sta, const QString &lcode, const ChannelEntry &channel,
                        const ReportOptions &options);

// A channel of the main grid.
struct ListedChannel
{
    const QString *sta;
    const QString *lcode;
    const ChannelEntry *channel;
};

// The channels the main page lists (all, or with onlyNoData those with a check not in state 1),
// in the order of its cells.
QVector<ListedChannel> listedChannels(const QVector<StationEntry> &stations, const ReportOptions &options);

// What the pages of one report share: the options, the fixed texts, and the texts that many
// pages repeat (check times, dates, the period, the colours of the states), each made once.
class PageTexts
{
public:
    explicit PageTexts(const ReportOptions &options);

    // Appends the channel's page.
    void appendChannelPage(QString &page, const ListedChannel &channel);
    // The main page over the cells; numbers holds the page number of each cell, -1 for a cell
    // without a page.
    QString mainPage(const QVector<StationEntry> &stations, const QVector<ListedChannel> &cells,
                     const QVector<int> &numbers, const ReportFiles &files);

private:
    const QString &colorName(const QColor &color);
    const QString &dateTime(const QDateTime &value);
    const QString &dateText(const QDate &date);

    const ReportOptions &options;
    const QString head;
    const QString back;
    const QString footer;
    const int checkColumns;
    CheckTextWriter checkTexts;
    QString stateCells[3];
    QHash<QRgb, QString> colorNames;
    QHash<qint64, QString> dateTimes;
    QHash<qint64, QString> dates;
};
