// The main window's construction and destruction, and the report path rule.
#include "mainu.h"
#include "mainu_p.h"
#include "mainu_views.h"
#include "ui_mainu.h"

#include "appglobals.h"
#include "commandline.h"
#include "dbthread.h"
#include "messages.h"
#include "reportfiles.h"
#include "tabpages.h"
#include "tefrm.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMenu>
#include <QTimer>

Mainu *mainWindow = nullptr;

namespace {
const char *const workerStoppedText = "Поток обращения к БД не завершился в течении 10 секунд и был прерван.";
}

Mainu::Mainu(QWidget *parent) : QMainWindow(parent, Qt::WindowFlags()), ui(new Ui_Mainu), d(new MainuPrivate)
{
    ui->setupUi(this);
    tabPages = new TabPages(ui->tabWidget);
    mainWindow = this;
    sqlErrorHook = tefrmMessage;
    readArguments(commandLine);

    started = 0;
    graphOk = false;
    treeOk = false;
    htmlOk = false;
    dbError = false;
    errorText = QString();
    errorQuery = QString();

    QDir().mkpath(appDir + QStringLiteral("system"));

    readConfig();

    graphScale = -1.0;
    wasMaximized = false;

    quitAction = new QAction(QStringLiteral("Выход"), this);
    connect(quitAction, &QAction::triggered, qApp, &QCoreApplication::quit);
    trayMenu = new QMenu(this);
    trayMenu->addAction(quitAction);
    trayIcon = new QSystemTrayIcon(this);
    trayIcon->setContextMenu(trayMenu);
    trayIcon->setIcon(QIcon(QStringLiteral(":/res/_res/qt.ico")));
    trayIcon->setToolTip(QCoreApplication::applicationName());
    connect(trayIcon, &QSystemTrayIcon::activated, this, &Mainu::iconActivated);

    ui->gv->setScene(&scene);

    autoUpdateTimer = new QTimer(this);
    connect(autoUpdateTimer, &QTimer::timeout, this, &Mainu::mtimeout);
    logTimer = new QTimer(this);
    connect(logTimer, &QTimer::timeout, this, &Mainu::mtimeout2);
    reportRunner = new ReportRunner(this);
    connect(reportRunner, &ReportRunner::finished, this, &Mainu::reportFinished);

    connect(ui->gv, &QGraphicsView_m::updated, this, &Mainu::scupdated);

    thread = new dbthread();
    refreshOutput = RefreshOutput{&stations, &graphOk, &treeOk, &htmlOk, &dbError, &errorText, &errorQuery};
    thread->output = &refreshOutput;
    connect(thread, &QThread::finished, this, &Mainu::dbthfin);
    connect(thread, &dbthread::logg, this, &Mainu::logg);

    started = 1;

    tabPages->hidePage(QStringLiteral("tab"));
    tabPages->hidePage(QStringLiteral("tab_3"));
    tabPages->hidePage(QStringLiteral("tab_6"));
    ui->label_12->hide();
    for (const Swatch &swatch : swatchesOf(*ui))
        swatch.widget->setFixedLook(true);

    logg(QStringLiteral("Perimonitor started"), 'i');
    startTimer(1000);
    startRefresh();
}

Mainu::~Mainu()
{
    // From here on no timer or queued call of the window starts a refresh or a report job: the
    // close waits, and the warning below runs an event loop of its own.
    d->closing = true;
    autoUpdateTimer->stop();

    // The settings and the window geometry are saved first: a shutdown that kills the program
    // soon after asking it to end must not find them waiting behind the worker or the report.
    // The save may wait for the credential store in a local event loop; with the close begun,
    // what arrives there (the worker's lines and its end, a report's result) starts nothing.
    writeConfig();

    // A worker that is still reading gets 10 s; after that it is terminated. The wait for the
    // termination is bounded as well, so shutting down and saving the settings never hang.
    bool workerEnded = true;
    bool workerStopped = false;
    if (thread->isRunning() && !thread->wait(10000)) {
        thread->terminate();
        workerEnded = thread->wait(10000);
        workerStopped = true;
        logg(QString::fromUtf8(workerStoppedText), 'w');
    }

    // What the worker sent before it ended (its last log lines, its finished()) is handled
    // now, while the window is whole.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // A report being written gets its time (and its renames as much again); one that cannot
    // finish in it is stopped with the old report whole.
    finishReportAtClose();
    delete reportRunner;
    reportRunner = nullptr;

    if (workerEnded) {
        delete thread;
    } else {
        // Deleting a thread object whose thread still runs aborts the process; the object is
        // left behind, cut off from the window.
        thread->disconnect(this);
    }
    thread = nullptr;
    delete logTimer;
    logTimer = nullptr;
    delete autoUpdateTimer;
    autoUpdateTimer = nullptr;
    delete trayIcon;
    trayIcon = nullptr;
    delete trayMenu;
    trayMenu = nullptr;

    // From here on the window takes no timer or queued call: the warning below runs an event
    // loop of its own.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->unregisterTimers(this);
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);

    delete tabPages;
    tabPages = nullptr;

    logg(QStringLiteral("Perimonitor closed"), 'i');

    // Only now the warning waits for its OK: a close that is never confirmed (a logout) has
    // saved the settings and written the log all the same.
    if (workerStopped)
        messageHook(this, QString::fromUtf8(workerStoppedText), 2, 1024);

    // The widgets go with the QMainWindow part; none of their signals may reach this
    // window's handlers once the form record is gone.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
    delete ui;
    ui = nullptr;
    if (mainWindow == this)
        mainWindow = nullptr;
}

void Mainu::setHtmlFile(const QString &path)
{
    // Backslashes are separators here on every system, as in the saved configuration.
    mainSettings.htmlFile = QDir::fromNativeSeparators(path);
    mainSettings.htmlFile.replace(QLatin1Char('\\'), QLatin1Char('/'));
    mainSettings.htmlBase = htmlBaseOf(mainSettings.htmlFile);
}
