#pragma once
// The main window: owner of the settings, the result tree, the worker, the timers,
// the tray icon and the flags that tell the views whether they are up to date.
// Its member functions live in several units (mainu*.cpp), one per concern.

#include <QColor>
#include <QDateTime>
#include <QGraphicsScene>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QVector>
#include <atomic>
#include <memory>

#include "commandline.h"
#include "dbthread.h"
#include "htmlreport.h"
#include "reportjob.h"
#include "resulttree.h"

class QAction;
class QEvent;
class QMenu;
class QTimer;
class QTimerEvent;
class QWidget;
class TabPages;
class Ui_Mainu;
struct MainuPrivate;

// Connection and report settings of the main window.
struct MainSettings
{
    QString odbc;          // ODBC data source
    QString user;          // database user
    QString password;      // database password (kept in the credential store, never in the ini file)
    bool min_tray = false; // hide into the tray when minimised
    bool crhtml = false;   // write the HTML report
    QString htmlFile;      // report main file, "/" separators
    QString htmlBase;      // htmlFile without its extension
    // The read of the store failed: an empty password stands for one not known, and saving it
    // must not remove the stored entry.
    bool passwordUnread = false;
    // The data source and user that password was read or given for.
    QString passwordOdbc, passwordUser;
};

class Mainu : public QMainWindow
{
    Q_OBJECT

public:
    explicit Mainu(QWidget *parent = nullptr);
    ~Mainu() override;

    MainSettings mainSettings;
    CommandLine commandLine;
    QVector<StationEntry> stations;
    int started = 0;
    dbthread *thread = nullptr;
    Ui_Mainu *ui = nullptr;
    QGraphicsScene scene;
    QTimer *autoUpdateTimer = nullptr;
    QTimer *logTimer = nullptr;
    double graphScale = -1.0;
    bool wasMaximized = false;
    QAction *quitAction = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr;
    QTimer *testTimer = nullptr;
    // Credentials of the hidden test pages, kept in memory only and empty unless set:
    // the ODBC test's, and the import's (SQLite test and CSV import).
    QString testOdbcUser, testOdbcPassword;
    QString importUser, importPassword;
    QDateTime nextUpdate;
    TabPages *tabPages = nullptr;
    std::atomic<bool> graphOk{false};
    std::atomic<bool> treeOk{false};
    std::atomic<bool> htmlOk{false};
    std::atomic<bool> dbError{false};
    QString errorText;
    QString errorQuery;
    // The members above that the worker writes, handed to it at its creation.
    RefreshOutput refreshOutput;
    QStringList pendingLog;

private:
    // The window's own state of the run (mainu_p.h).
    friend MainuPrivate &mainuPrivate(Mainu &window);
    const std::unique_ptr<MainuPrivate> d;

public:
    // Report path: sets htmlFile ("/" separators) and htmlBase (without the extension).
    void setHtmlFile(const QString &path);

    // Configuration file: the whole load (construction), the destructor's save (group
    // global and the window geometry) and the settings dialog's save (group database and
    // min_tray, crhtml, htmlfile of group global). passwordEdited: the password was given for
    // the data source and user now in mainSettings; else, when they are another pair than the
    // password's, that pair's own password is read from the store instead.
    void readConfig();
    void writeConfig();
    void writeDatabaseConfig(bool passwordEdited = true);

    // Refresh control, timers and status line.
    void restartAutoUpdate();
    void startRefresh();
    void refreshViews(bool keepScene);
    void applyAutoUpdateUnit(int unitIndex);
    void applyPeriodUnit(int unitIndex);
    int periodUnitIndex();
    int periodValue();

    // State colours and colour swatches.
    QColor stateColor(int state, Qt::GlobalColor *textColor);
    QColor channelColor(const QVector<CheckEntry> &checks, int viewIndex, int choiceIndex,
                        Qt::GlobalColor *textColor);
    void setSwatchColor(QWidget *swatch, const QColor &colour);
    bool chooseSwatchColor(QWidget *swatch);

    // Tree view and the texts it shares with the report.
    void fillTree();
    QString checkText(int station, int location, int channel, int check, bool timeOnly);
    bool anyCheckNotOk(int station, int location, int channel);
    QString gapText(const ChannelEntry &channel);

    // Graph view.
    void drawGraph(bool keepScene);

    // HTML report: writeHtml starts a job on the report thread from the current input, unless
    // one runs (then the running job's end brings one follow-up when its input is no longer
    // current); reportFinished takes a job's result and sets htmlOk when its input is still
    // current. treeGeneration counts the trees: every refresh start makes a new one. At close a
    // running job gets its bounded wait (mainu_p.h).
    void writeHtml();
    ReportOptions reportOptions();
    ReportInput reportInput();
    void reportFinished(const ReportResult &result);
    void noteReportOutcome(const ReportResult &result);
    void finishReportAtClose();
    ReportRunner *reportRunner = nullptr;
    quint64 treeGeneration = 0;

    // Log list and log file.
    void addLogLine(const QString &line, Qt::GlobalColor colour, bool bold);
    void addLogLine(const QString &line, bool bold);
    void flushLog();

public slots:
    void dbthfin();                                               // 0
    void logg(QString text, char level);                          // 1
    void on_viewtype_currentIndexChanged(int index);              // 2
    void on_l3_valueChanged(int value);                           // 3
    void on_per_valueChanged(int value);                          // 4
    void on_autoupd_valueChanged(int value);                      // 5
    void on_perunit_currentIndexChanged(int index);               // 6
    void on_updunit_currentIndexChanged(int index);               // 7
    void on_updnow_clicked();                                     // 8
    void on_pushButton_5_clicked();                               // 9
    void on_pushButton_4_clicked();                               // 10
    void on_pushButton_2_clicked();                               // 11
    void on_pushButton_3_clicked();                               // 12
    void on_scale1_valueChanged(int value);                       // 13
    void hidetimeout();                                           // 14
    void mtimeout();                                              // 15
    void mtimeout2();                                             // 16
    void tout();                                                  // 17
    void scupdated();                                             // 18
    void iconActivated(QSystemTrayIcon::ActivationReason reason); // 19
    void on_tabWidget_currentChanged(int index);                  // 20
    void on_onlynodata_stateChanged(int state);                   // 21
    void on_pushButton_clicked();                                 // 22
    void on_pushButton_6_clicked();                               // 23
    void on_pushButton_7_clicked();                               // 24
    void on_c_green_clicked();                                    // 25
    void on_c_yellow_clicked();                                   // 26
    void on_c_red_clicked();                                      // 27
    void on_c_azure_clicked();                                    // 28
    void on_c_gray_clicked();                                     // 29
    void on_pushButton_8_clicked();                               // 30
    void on_chcolor_currentIndexChanged(int index);               // 31
    void on_pushButton_9_clicked();                               // 32
    void on_pushButton_10_clicked();                              // 33
    void on_pushButton_11_clicked();                              // 34
    void on_htmhead_stateChanged(int state);                      // 35
    void on_pushButton_12_clicked();                              // 36

protected:
    void timerEvent(QTimerEvent *event) override;
    void changeEvent(QEvent *event) override;
};

// The process-wide main window, set at the start of its construction.
extern Mainu *mainWindow;
