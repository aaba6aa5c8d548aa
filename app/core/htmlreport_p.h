#pragma once
// What only the tests and the benchmarks reach of the report's writer.

#include "htmlreport.h"

#include <functional>

struct ReportHooks
{
    // Called on the writing thread before a page's bytes are written and before a page is
    // renamed into place, with the page's place (slow storage can be made to wait there).
    std::function<void(const QString &place)> beforeWrite;
    std::function<void(const QString &place)> beforeRename;
    // How long a report waits for its turn while another writer of the same report holds it.
    int lockWaitMs = 5000;
};

// writeReportPages with the hooks given.
ReportOutcome writeReportPages(const QVector<StationEntry> &stations, bool dbError, const QString &errorText,
                               const ReportOptions &options, ReportControl *control,
                               const ReportHooks &hooks);

// The control of the report that the calling thread writes; null outside a report.
const ReportControl *currentReportControl();

// The count that the next temporary name of this process carries.
void setNextTemporaryCount(quint64 count);
