// The main window's log: the list on the page "Журнал" and the batched log file.
#include "mainu.h"
#include "ui_mainu.h"

#include "appglobals.h"
#include "logfile.h"
#include "widgethelpers.h"

#include <QCoreApplication>
#include <QListWidgetItem>
#include <QTimer>

// Builds the timestamped line, shows it in the list, and, only while writelog is checked, queues
// it for the file. logFlushAtOnce decides from the queue size whether to write now or to wait for
// the timer.
void Mainu::logg(QString text, char level)
{
    const QString line = logLine(QDateTime::currentDateTime(), QCoreApplication::applicationName(), level,
                                 text);
    // Errors show red and bold and warnings dark yellow and bold. Any other level shows in the
    // list's default colour at normal weight.
    if (level == 'e')
        addLogLine(line, Qt::red, true);
    else if (level == 'w')
        addLogLine(line, Qt::darkYellow, true);
    else
        addLogLine(line, false);

    if (!ui->writelog->isChecked())
        return;
    pendingLog << line;
    // Each queued line restarts the 3000 ms timer, so a steady stream of lines is written 3 s
    // after the last one. Without a timer it is written at once.
    if (!logFlushAtOnce(pendingLog.size())) {
        if (logTimer)
            logTimer->start(3000);
        else
            flushLog();
    } else {
        // Goes through mtimeout2 so the armed timer is stopped before the flush and does not fire
        // again on an emptied queue.
        if (logTimer)
            mtimeout2();
        else
            flushLog();
    }
}

namespace {

// Appends one entry to the log list, bold or of normal weight.
QListWidgetItem *appendLogEntry(QListWidget *list, const QString &line, bool bold)
{
    auto *item = new QListWidgetItem(line, list);
    QFont font = item->font();
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    item->setFont(font);
    return item;
}

} // namespace

void Mainu::addLogLine(const QString &line, Qt::GlobalColor colour, bool bold)
{
    appendLogEntry(ui->log, line, bold)->setForeground(QBrush(colour, Qt::SolidPattern));
}

void Mainu::addLogLine(const QString &line, bool bold)
{
    appendLogEntry(ui->log, line, bold);
}

void Mainu::flushLog()
{
    // A relative name is the program directory's file, not the current directory's.
    const QString failed = writeLogBatch(programFilePath(ui->logfile->text()), ui->limitelog->isChecked(),
                                         ui->logsize->value(), pendingLog, fileCodec);
    // On failure the lines stay queued and the next flush tries them again. The failure text goes
    // to the list only, not through logg, so it never joins the queue it failed to write.
    if (failed.isEmpty())
        pendingLog.clear();
    else
        addLogLine(failed, Qt::darkYellow, true);
}

void Mainu::mtimeout2()
{
    if (logTimer)
        logTimer->stop();
    flushLog();
}

void Mainu::on_pushButton_7_clicked()
{
    QString chosen;
    // The dialog opens at the current log name, resolved against the program directory. The field
    // changes only when a file was chosen.
    if (chooseFileName(QStringLiteral("Выберите имя файла журнала"),
                       QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*.*)"),
                       programFilePath(ui->logfile->text()), 1, chosen))
        ui->logfile->setText(chosen);
}
