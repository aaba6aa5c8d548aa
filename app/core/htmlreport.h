#pragma once
// The HTML report: a main page with a grid of every channel in its channel colour, one page
// per channel with its checks grouped by date, and the error page after a failed refresh.
// This is its writer; the page texts are reportpages.h's, the file names reportfiles.h's.

#include "reportpages.h"

#include <QString>
#include <QVector>

#include <atomic>

// How far the writing of a report went.
enum class ReportOutcome {
    Written,        // every page in place, the main page last
    MainPageFailed, // the main page could not be written or put in place; the old one stays
    Cancelled,      // stopped before its renames: the old report is whole
    BurstStopped,   // stopped between two renames: the old main page stays
    Busy,           // another writer of the same report held it past the wait: nothing written
    LockFailed,     // the writers' lock file stands but could not be had: nothing written
};

// The kinds of trouble a report meets, each logged once per spell of its own.
enum class ReportFailureKind {
    MainPage,     // no report name, or the main page could not be written or put in place
    Busy,         // another writer held the report past the wait
    Lock,         // the lock file could not be opened or locked
    NoLock,       // written without the lock: the file system has none, or no lock file can be made
    ChannelPages, // some channel pages could not be written or put in place
    SharedNames,  // another report of the folder has pages of the same names
};

struct ReportFailure
{
    ReportFailureKind kind;
    QString text; // the line for the log, naming the file and the cause
    // SharedNames: the other report's main page; one failure for each other report.
    QString other;
};

// What reaches a report while another thread writes it. The two stops are cooperative: cancel
// is looked at between two pages until the renames begin, stopBurst between two renames.
struct ReportControl
{
    std::atomic<bool> cancelled{false};
    std::atomic<bool> burstStopped{false};
    // Set by the writer; read only once the report has ended.
    QVector<ReportFailure> failures;
};

// Writes the report: the error page when dbError is set, otherwise the channel pages and the
// main page. Every page goes to a temporary file in the report's folder first; then one burst
// of renames puts them in place over the old pages, the main page last, so that a report
// stopped, failed or killed before the burst leaves the old report whole. Nothing is flushed to
// disk page by page, and each page goes to its file in one write. A channel page that cannot be
// written gets no link and its number passes to the next channel; one that cannot be renamed
// gets no link and keeps its number, so that the other pages keep theirs. A refused rename is
// tried again for about a second, a budget that the whole burst shares; a main page that
// cannot be put in place leaves the old one. No temporary file of its own is left behind.
// Writers of one report take turns: from the start through the burst a report holds the lock
// of reportlock.h on the report's lock file; it waits up to 5 s for it (cancel is looked at
// meanwhile), then gives Busy and writes nothing. Holding it, it starts by removing the dead
// temporary files of the report (reportsweep.h).
ReportOutcome writeReportPages(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
                               const ReportOptions &options, ReportControl *control = nullptr);
// The same, true when the report was written.
bool writeReport(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
                 const ReportOptions &options);
