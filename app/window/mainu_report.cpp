// The HTML report of the main window: its options come from the widgets, its pages from
// the result tree. writeHtml writes it whole; after a refresh or a change of the views the
// report is written in slices from a zero timer, so that the window answers between them.
#include "appglobals.h"
#include "choices.h"
#include "htmlreport.h"
#include "mainu.h"
#include "mainu_views.h"
#include "ui_mainu.h"

#include <QTimer>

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

void Mainu::writeHtml()
{
    if (!started || !mainSettings.crhtml || htmlOk)
        return;
    // A report in slices is overtaken by this whole one.
    htmlWriter.reset();
    if (writeReport(stations, dbError, errorText, reportOptions()))
        htmlOk = true;
}

void Mainu::writeHtmlSlice(qint64 budgetMs)
{
    // The tree belongs to a running refresh: the report waits for that refresh's end.
    if (!started || !mainSettings.crhtml || htmlOk || !thread || thread->busy) {
        htmlWriter.reset();
        return;
    }
    // A report begun on another tree or with other options starts again on the current ones.
    const ReportOptions options = reportOptions();
    if (htmlWriter && !htmlWriter->isFor(stations, dbError, errorText, options))
        htmlWriter.reset();
    if (!htmlWriter)
        htmlWriter.reset(new ReportWriter(stations, dbError, errorText, options));
    const QDeadlineTimer deadline = budgetMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                 : QDeadlineTimer(budgetMs);
    if (htmlWriter->writeSome(deadline)) {
        if (htmlWriter->succeeded())
            htmlOk = true;
        htmlWriter.reset();
    } else {
        htmlTimer->start();
    }
}

void Mainu::finishHtmlReport()
{
    if (!htmlTimer || !htmlTimer->isActive())
        return;
    htmlTimer->stop();
    writeHtmlSlice(-1);
}
