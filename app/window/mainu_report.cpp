// The HTML report of the main window: its options come from the widgets, its pages from the
// result tree. writeHtml starts a job that writes the report on the report thread; the window
// takes its result and starts one follow-up when the tree or the options changed meanwhile.
#include "appglobals.h"
#include "choices.h"
#include "htmlreport.h"
#include "mainu.h"
#include "mainu_p.h"
#include "mainu_views.h"
#include "reportjob.h"
#include "reporttexts.h"
#include "ui_mainu.h"

#include <QCoreApplication>
#include <QEvent>

ReportOptions Mainu::reportOptions()
{
    ReportOptions options;
    options.htmlFile = mainSettings.htmlFile;
    options.htmlBase = mainSettings.htmlBase;
    options.odbc = mainSettings.odbc;
    options.view = ui->viewtype->currentIndex();
    options.choice = ui->chcolor->currentIndex();
    options.onlyNoData = ui->onlynodata->isChecked();
    options.headTags = ui->htmhead->isChecked();
    options.mainColumns = ui->clmn1->value();
    options.checkColumns = ui->clmn2->value();
    const int unit = ui->updunit->currentIndex();
    options.autoRefresh = unit != NoAutoUpdate;
    options.refreshSeconds = options.autoRefresh ? unitSeconds(ui->autoupd->value(), unit) : 0;
    options.colors = swatchColorsOf(*ui);
    options.codec = fileCodec;
    return options;
}

ReportInput Mainu::reportInput()
{
    return ReportInput{stations, dbError, errorText, reportOptions(), treeGeneration};
}

void Mainu::writeHtml()
{
    if (!started || !mainSettings.crhtml || htmlOk || !reportRunner || d->closing)
        return;
    // Before the first refresh has ended the tree is empty: its report would replace the good
    // one on disk for the whole first refresh. The stale mark waits for that refresh's end.
    if (!d->firstRefreshEnded)
        return;
    // The tree belongs to a running refresh: its end brings the report.
    if (!thread || thread->busy)
        return;
    if (const ReportInput *running = reportRunner->runningInput()) {
        // A job that has begun runs to its end, and its end brings the one follow-up on the
        // newest input. Changed options make its pages useless: it may stop before its renames.
        if (running->options != reportOptions())
            reportRunner->cancel();
        return;
    }
    reportRunner->start(reportInput());
}

void Mainu::reportFinished(const ReportResult &result)
{
    noteReportOutcome(result);
    if (d->closing || !started || !mainSettings.crhtml || !thread || thread->busy)
        return;
    if (sameReportInput(result.input, reportInput())) {
        switch (result.outcome) {
        case ReportOutcome::Written:
            htmlOk = true;
            return;
        case ReportOutcome::MainPageFailed:
        case ReportOutcome::Busy:
        case ReportOutcome::LockFailed:
            // Stays stale: the next refresh or option change tries again. Trying again at once
            // would loop while the failure lasts.
            return;
        case ReportOutcome::Cancelled:
        case ReportOutcome::BurstStopped:
            // Stopped with nothing (or not all) put in place although its input is current
            // again (an option changed and changed back): write it once more.
            break;
        }
    }
    writeHtml();
}

// What a report could not write is logged once per spell of each kind of failure.
void Mainu::noteReportOutcome(const ReportResult &result)
{
    for (const QString &line : d->reportFailures.take(result.outcome, result.failures))
        logg(line, 'w');
}

void Mainu::finishReportAtClose()
{
    if (!reportRunner)
        return;
    // A job that ended before the close has its result posted: it is taken as during the run
    // (a failure is logged), and with the close begun it starts no follow-up.
    QCoreApplication::sendPostedEvents(reportRunner, QEvent::MetaCall);
    QString warning;
    ReportResult ended;
    switch (reportRunner->finishAtClose(d->reportCloseWaitMs, &ended)) {
    case ReportClose::Cancelled:
        warning = reportCancelledAtCloseText();
        break;
    case ReportClose::BurstStopped:
        warning = reportBurstStoppedAtCloseText();
        break;
    case ReportClose::Abandoned:
        warning = reportAbandonedAtCloseText();
        break;
    case ReportClose::Idle:
    case ReportClose::Finished:
        break;
    }
    // A job that failed while the close waited for it is told as one that failed before.
    noteReportOutcome(ended);
    if (!warning.isEmpty())
        logg(warning, 'w');
}
