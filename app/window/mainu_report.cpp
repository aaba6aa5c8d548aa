// The HTML report of the main window: its options come from the widgets, its pages from
// the result tree.
#include "appglobals.h"
#include "choices.h"
#include "htmlreport.h"
#include "mainu.h"
#include "mainu_views.h"
#include "ui_mainu.h"

void Mainu::writeHtml()
{
    if (!started || !mainSettings.crhtml || htmlOk)
        return;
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
    if (writeReport(stations, dbError, errorText, options))
        htmlOk = true;
}
