#pragma once
// The HTML report: a main page with a grid of every channel in its channel colour, one page
// per channel with its checks grouped by date, and the error page after a failed refresh.
// The pages are built from the result tree and a small options record; nothing here reads
// a widget.

#include "resulttree.h"
#include "viewrules.h"

#include <QDeadlineTimer>
#include <QString>
#include <QVector>

#include <memory>

class QTextCodec;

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

// File name of channel page number n.
QString channelPagePath(const QString &htmlBase, int number);

// Writes the report: the error page when dbError is set, otherwise the channel pages and
// then the main page. Every page is written to a temporary file in its folder and put in
// place by one rename over the old page, so a reader never sees a page half written; nothing
// is flushed to disk page by page. Returns false when the main page could not be written or
// put in place (the old one then stays); a channel page that cannot be gets no link and its
// number passes to the next channel. No temporary file is left behind.
bool writeReport(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
                 const ReportOptions &options);

// The same report written a few pages at a time, so that the caller's event loop can run between
// the parts. The writer works on its own copy of the tree and the options. Pages are put in place
// one by one as above, the main page last; a writer dropped before it has finished leaves the
// pages it has put in place and the old main page, and no temporary file.
class ReportWriter
{
public:
    ReportWriter(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
                 const ReportOptions &options);
    ~ReportWriter();
    ReportWriter(const ReportWriter &) = delete;
    ReportWriter &operator=(const ReportWriter &) = delete;

    // Writes pages until the report is finished or the deadline has passed, at least one step
    // (the start, a page, or the main page) a call. True once the report is finished (written,
    // or given up when the main page could not be made).
    bool writeSome(const QDeadlineTimer &deadline);
    // The report is made of this input: the same tree (shared, not merely equal), error state
    // and options.
    bool isFor(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
               const ReportOptions &options) const;
    bool isFinished() const;
    // The main page is in place.
    bool succeeded() const;

private:
    struct State;
    std::unique_ptr<State> d;
};
