// Refresh control: starting the worker, taking its end, the auto-update timer and the
// one-second status line with the clock on the refresh button.
#include "mainu.h"
#include "mainu_p.h"
#include "mainu_views.h"

#include <QTimer>
#include <QTimerEvent>

#include "choices.h"
#include "dbthread.h"
#include "formatsettings.h"
#include "refreshtext.h"
#include "ui_mainu.h"

namespace {

// The controls whose change would alter a running refresh's input or its views.
QList<QWidget *> refreshLockedControls(Ui_Mainu *ui)
{
    QList<QWidget *> controls{ui->perunit, ui->viewtype, ui->pushButton_5, ui->updnow};
    for (const Swatch &swatch : swatchesOf(*ui))
        controls.append(swatch.widget);
    return controls;
}

} // namespace

void Mainu::startRefresh()
{
    // Once the close has begun the thread object is on its way out: no new run on it.
    if (d->closing || !thread)
        return;
    ui->per->setEnabled(false);
    for (QWidget *w : refreshLockedControls(ui))
        w->setEnabled(false);

    thread->periodCount = periodValue();
    thread->periodUnit = periodUnitIndex();
    thread->odbc = mainSettings.odbc;
    thread->user = mainSettings.user;
    thread->password = mainSettings.password;

    // The worker replaces the tree: a report of the old one is no longer current.
    ++treeGeneration;
    thread->busy = true;
    thread->start(QThread::InheritPriority);
}

void Mainu::on_updnow_clicked()
{
    if (d->closing || thread->isRunning())
        return;
    autoUpdateTimer->stop();
    startRefresh();
}

void Mainu::mtimeout()
{
    if (d->closing || thread->isRunning())
        return;
    // An interval longer than one timer period takes several: wait on until nextUpdate.
    const qint64 left = QDateTime::currentDateTimeUtc().msecsTo(nextUpdate);
    if (ui->updunit->currentIndex() != NoAutoUpdate && left > 0) {
        autoUpdateTimer->start(autoUpdateWait(left));
        return;
    }
    autoUpdateTimer->stop();
    startRefresh();
}

void Mainu::dbthfin()
{
    // At the close the end of a refresh arms no timer and draws nothing.
    if (d->closing)
        return;
    ui->per->setEnabled(ui->perunit->currentIndex() != WholeTablePeriod);
    for (QWidget *w : refreshLockedControls(ui))
        w->setEnabled(true);
    // From now on the tree is one a refresh has filled: the report may be written.
    d->firstRefreshEnded = true;
    refreshViews(false);
    restartAutoUpdate();
    ui->label_5->setText(dateTimeText(localeFormat, QDateTime::currentDateTimeUtc())
                         + QStringLiteral(" (UTC)"));
}

void Mainu::refreshViews(bool keepScene)
{
    if (!started || !thread || thread->busy)
        return;
    if (!dbError)
        drawGraph(keepScene);
    fillTree();
    // The report is written on its own thread; this only starts its job.
    writeHtml();
}

void Mainu::restartAutoUpdate()
{
    if (!started)
        return;
    const qint64 s = unitSeconds(ui->autoupd->value(), ui->updunit->currentIndex());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (ui->updunit->currentIndex() != NoAutoUpdate)
        autoUpdateTimer->start(autoUpdateWait(s * 1000));
    else
        autoUpdateTimer->stop();
    nextUpdate = now.addSecs(s);
}

void Mainu::applyAutoUpdateUnit(int unitIndex)
{
    ui->autoupd->setEnabled(unitIndex != NoAutoUpdate);
    restartAutoUpdate();
}

void Mainu::applyPeriodUnit(int unitIndex)
{
    ui->per->setEnabled(unitIndex != WholeTablePeriod);
}

int Mainu::periodUnitIndex()
{
    return ui->perunit->currentIndex();
}

int Mainu::periodValue()
{
    return ui->per->value();
}

void Mainu::on_autoupd_valueChanged(int)
{
    applyAutoUpdateUnit(ui->updunit->currentIndex());
}

void Mainu::on_updunit_currentIndexChanged(int index)
{
    applyAutoUpdateUnit(index);
}

void Mainu::on_per_valueChanged(int)
{
    applyPeriodUnit(ui->perunit->currentIndex());
}

void Mainu::on_perunit_currentIndexChanged(int index)
{
    applyPeriodUnit(index);
}

void Mainu::on_l3_valueChanged(int value)
{
    if (started)
        ui->scale1->setValue(value);
}

void Mainu::timerEvent(QTimerEvent *)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ui->label_11->setText(refreshStatusText(thread && thread->isRunning(),
                                            ui->updunit->currentIndex() != NoAutoUpdate, now, nextUpdate,
                                            dbError));
    ui->updnow->setText(clockButtonText(localeFormat, now));
}
