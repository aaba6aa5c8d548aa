#pragma once
// The HTML report: a main page with a grid of every channel in its channel colour, one page
// per channel with its checks grouped by date, and the error page after a failed refresh.
// The pages are built from the result tree and a small options record; nothing here reads
// a widget.

#include "resulttree.h"
#include "viewrules.h"

#include <QString>
#include <QVector>

#include <atomic>
#include <functional>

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

// How far the writing of a report went.
enum class ReportOutcome {
    Written,        // every page in place, the main page last
    MainPageFailed, // the main page could not be written or put in place; the old one stays
    Cancelled,      // stopped before its renames: the old report is whole
    BurstStopped,   // stopped between two renames: the old main page stays
    Busy,           // another writer of the same report held it past the wait: nothing written
};

// What reaches a report while another thread writes it. The two stops are cooperative: cancel
// is looked at between two pages until the renames begin, stopBurst between two renames.
struct ReportControl
{
    std::atomic<bool> cancelled{false};
    std::atomic<bool> burstStopped{false};
    std::atomic<bool> burst{false}; // the renames have begun
    // Called on the writing thread before a page's bytes are written and before a page is
    // renamed into place, with the page's place (slow storage can be made to wait there).
    std::function<void(const QString &place)> beforeWrite;
    std::function<void(const QString &place)> beforeRename;
    // How long a report waits for its turn while another writer of the same report holds it.
    int lockWaitMs = 5000;
    // Set by the writer for MainPageFailed and Busy: a line for the log naming the file and the
    // cause. Read only once the report has ended.
    QString failure;
};

// Writes the report: the error page when dbError is set, otherwise the channel pages and the
// main page. Every page goes to a temporary file in the report's folder first
// ("<page>.<pid>-<n>.tmp"); then one burst of renames puts them in place over the old pages,
// the main page last, so that a report stopped, failed or killed before the burst leaves the
// old report whole. Nothing is flushed to disk page by page. A channel page that cannot be
// written gets no link and its number passes to the next channel; one that cannot be renamed
// gets no link and keeps its number, so that the other pages keep theirs. A main page whose
// rename is refused is tried again for about a second; when it cannot be put in place, the old
// one stays. No temporary file of its own is left behind.
// Writers of one report take turns: from the start through the burst a report holds an
// exclusive lock of the system on reportLockFile beside the main page, which ends with its
// process; it waits up to lockWaitMs for it (cancel is looked at meanwhile), then gives Busy and
// writes nothing. Holding it, it starts by removing every temporary file of the report's pattern
// but those of this process's reports being written. Where no lock can be had (the lock file
// cannot be made), it writes without one and removes only those whose process no longer runs
// and this process's own of reports that have ended.
ReportOutcome writeReportPages(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
                               const ReportOptions &options, ReportControl *control = nullptr);
// The same, true when the report was written.
bool writeReport(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
                 const ReportOptions &options);

// The lock file of the report whose main page is htmlFile. It is removed as the lock is let go
// (on Windows it stays).
QString reportLockFile(const QString &htmlFile);

// Removes the temporary files of the report's pages (the main page's and those of htmlBase)
// in its folder whose writing process no longer runs, and this process's own but those of its
// reports being written; with turnHeld (the caller holds the report's lock, so no other writer
// of the report runs) every one but those of this process's reports being written. Gives their
// number.
int removeStaleTemporaryFiles(const ReportOptions &options, bool turnHeld = false);

// The process of that id runs (this one does).
bool processRuns(qint64 pid);
