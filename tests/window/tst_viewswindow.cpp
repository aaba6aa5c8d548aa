// The main window's views: swatches and their colour dialog, the tree page, the option
// handlers and the report written from the window's settings and widgets.
#include "appglobals.h"
#include "dbthread.h"
#include "mainfixture.h"
#include "formatsettings.h"
#include "mainu.h"
#include "htmlreport_p.h"
#include "mainu_p.h"
#include "reportjob_p.h"
#include "reportlock.h"
#include "messagerecorder.h"
#include "qbuttonframe.h"
#include "tabpages.h"
#include "ui_mainu.h"
#include "viewfixture.h"

#include <QColorDialog>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QFile>
#include <QFontInfo>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>

namespace {

void addChannel(QVector<StationEntry> &stations, const QString &sta, const QString &lcode,
                const QString &chan, int gapCount, double gapLength, const QVector<CheckEntry> &checks)
{
    const int i = findStation(stations, sta);
    const int j = findLocation(stations[i], lcode);
    const int k = findChannel(stations[i].locations[j], chan, utc(2026, 12, 13, 22, 0, 0),
                              utc(2026, 12, 14, 10, 20, 0));
    ChannelEntry &ch = stations[i].locations[j].channels[k];
    ch.gapCount = gapCount;
    ch.gapLength = gapLength;
    ch.checks = checks;
}

// ARU/00/BHZ: 1, 0; ARU/""/HHE: 1, 3; OBN/10/LHZ: no checks; GRN/00/BHZ: all green.
QVector<StationEntry> fixture()
{
    QVector<StationEntry> st;
    addChannel(st, "ARU", "00", "BHZ", 0, 0,
               {check(utc(2026, 12, 14, 10, 0, 0), 1, utc(2026, 12, 14, 9, 59, 59), 1797242399.5),
                check(utc(2026, 12, 14, 10, 15, 0), 0)});
    addChannel(st, "ARU", "", "HHE", 2, 65,
               {check(utc(2026, 12, 13, 23, 50, 0), 1, utc(2026, 12, 13, 23, 49, 0), 1797205740.0),
                check(utc(2026, 12, 14, 0, 5, 0), 3, utc(2026, 12, 14, 0, 10, 0), 1797206100.25)});
    addChannel(st, "OBN", "10", "LHZ", -2, 0, {});
    addChannel(st, "GRN", "00", "BHZ", 0, 0, {check(utc(2026, 12, 14, 10, 0, 0), 1)});
    return st;
}

QStringList topLines(QTreeWidget *tree)
{
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        lines << tree->topLevelItem(i)->text(0);
    return lines;
}

} // namespace

class tst_viewswindow : public QObject
{
    Q_OBJECT

    QTemporaryDir odbcDir;
    ProgramDir dir;
    Mainu *w = nullptr;
    // What the tests' page hooks share with the report thread; they outlive any job.
    std::atomic<bool> release{true};
    std::atomic<int> jobPages{0};
    std::atomic<int> turns{0};
    std::atomic<bool> writerIsGuiThread{false};
    QStringList mainBeforeRename;
    QString mainFile() const { return dir.path("rep.htm"); }

    // Puts a result into the window as a finished refresh would, with every view stale.
    void loadResult(const QVector<StationEntry> &stations, bool dbError = false,
                    const QString &error = QString())
    {
        ++w->treeGeneration; // as a refresh's start makes a new tree
        w->stations = stations;
        w->dbError = dbError;
        w->errorText = error;
        w->graphOk = false;
        w->treeOk = false;
        w->htmlOk = false;
    }

    // writeHtml, as refreshViews calls it, then the event loop until no job runs (follow-ups
    // included); false when the jobs do not end.
    bool reportWritten()
    {
        w->writeHtml();
        return jobsEnded();
    }
    bool jobsEnded()
    {
        return QTest::qWaitFor([this] { return !w->reportRunner->isRunning(); }, 20000);
    }
    // A refresh of the result ends: its views, then its report's jobs.
    bool cycle(const QVector<StationEntry> &stations)
    {
        loadResult(stations);
        w->dbthfin();
        return jobsEnded();
    }
    // The program starts again in the same directory; true once its first refresh and report ended.
    bool reopen()
    {
        w = new Mainu;
        return QTest::qWaitFor([this] { return firstRefreshEnded(); }, 20000) && jobsEnded();
    }
    // The window has taken the end of its first refresh (which enables the refresh button).
    bool firstRefreshEnded() const
    {
        return !w->thread->isRunning() && !w->thread->busy && w->ui->updnow->isEnabled();
    }
    // Entries of the log list that hold part.
    int logged(const QString &part) const
    {
        int n = 0;
        for (int i = 0; i < w->ui->log->count(); ++i)
            n += w->ui->log->item(i)->text().contains(part) ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void treeLinesAndColours();
    void treeViewOfLastCheck();
    void treeOnlyNoData();
    void treeOnlyWhenCurrentAndStale();
    void treeEmptyAfterDatabaseError();
    void treeFont();
    void treeBuiltWhenItsPageIsShown();
    void nothingRedrawnBeforeStart();
    void scaleSlider();
    void optionSlotsMarkViewsStale_data();
    void optionSlotsMarkViewsStale();
    void swatchColourReachesEveryView();
    void colourDialog_data();
    void colourDialog();
    void helpMessage();
    void reportFromWidgets();
    void reportSettingsOff();
    void reportErrorPage();
    void reportAfterTheOtherViews_data();
    void reportAfterTheOtherViews();
    void reportWrittenWhileTheWindowAnswers();
    void followUpOnNewInput_data();
    void followUpOnNewInput();
    void failedMainPageLeavesReportStale_data();
    void failedMainPageLeavesReportStale();
    void reportFailureLoggedOncePerSpell_data();
    void reportFailureLoggedOncePerSpell();
    void startUpKeepsTheReportUntilTheFirstRefreshEnds();
    void noJobStartsOnceTheCloseHasBegun();
    void closeLogsAReportThatFailed();
    void closeLogsAJobThatFailsWhileItWaits();
    void eachKindOfFailureHasItsSpell();
    void closeDuringLongPageWriting();
};

void tst_viewswindow::initTestCase()
{
    QVERIFY(odbcDir.isValid());
    startTestProgram(odbcDir);
    dir.makeCurrent(); // start-up pointed appDir at the test's own directory
    // Fixed short formats, so that the texts below read the same under every locale.
    localeFormat.shortDateFormat = "dd.MM.yyyy";
    localeFormat.shortTimeFormat = "HH:mm:ss";
    QVERIFY(dir.writeIni("crhtml=true\nhtmlfile=" + mainFile().toUtf8()
                         + "\nautoupdunit=0\nviewtype=0\nchcolor=1\ntab=1\nhtmhead=true\n"));
    w = new Mainu;
    QTRY_VERIFY_WITH_TIMEOUT(!w->thread->isRunning() && !w->thread->busy, 20000);
    QCoreApplication::processEvents();
}

void tst_viewswindow::cleanupTestCase()
{
    delete w;
}

void tst_viewswindow::init()
{
    if (!w)
        QVERIFY(reopen()); // a test that closed the window failed before it started it again
    QTRY_VERIFY_WITH_TIMEOUT(!w->thread->isRunning() && !w->thread->busy, 20000);
    release = true;
    QVERIFY(jobsEnded());
    reportRunnerHooks(*w->reportRunner) = ReportHooks();
    // The report stays off while the widgets are set back, so that their handlers start no job.
    w->mainSettings.crhtml = false;
    w->ui->viewtype->setCurrentIndex(FullView);
    w->ui->chcolor->setCurrentIndex(YellowWhenMixed);
    w->ui->onlynodata->setChecked(false);
    w->ui->htmhead->setChecked(true);
    w->ui->clmn1->setValue(1);
    w->ui->clmn2->setValue(1);
    w->ui->updunit->setCurrentIndex(NoAutoUpdate);
    w->tabPages->setCurrentPage(TreePage);
    w->setHtmlFile(mainFile());
    const QColor defaults[] = {QColor("#00FF00"), QColor("#FFFF00"), QColor("#FF0000"), QColor("#00FFFF"),
                               QColor("#C0C0C0")};
    QWidget *swatches[] = {w->ui->c_green, w->ui->c_yellow, w->ui->c_red, w->ui->c_azure, w->ui->c_gray};
    for (int i = 0; i < 5; ++i)
        w->setSwatchColor(swatches[i], defaults[i]);
    w->mainSettings.crhtml = true;
    QFile::remove(mainFile());
}

void tst_viewswindow::treeLinesAndColours()
{
    loadResult(fixture());
    w->fillTree();
    QVERIFY(w->treeOk);
    QTreeWidget *tree = w->ui->treeWidget;
    QCOMPARE(topLines(tree), (QStringList{"ARU    : BHZ   : 00   (разрывов: 0)",
                                          "ARU    : HHE   : NULL (разрывов: 2, общ. длина: 01:05)",
                                          "OBN    : LHZ   : 10   (в FILELIST нет данных за период)",
                                          "GRN    : BHZ   : 00   (разрывов: 0)"}));
    struct Line
    {
        QString background;
        QColor text;
        QStringList children;
        QStringList childBackgrounds;
    };
    const Line expected[] = {
        {"#ffff00",
         Qt::black,
         {"| 14.12.2026 10:00:00 (до 09:59:59.5)", "| 14.12.2026 10:15:00 (волн. форм нет)"},
         {"#00ff00", "#ff0000"}},
        {"#ffff00",
         Qt::black,
         {"| 13.12.2026 23:50:00 (до 23:49:00.0)", "| 14.12.2026 00:05:00 (до 00:10:00.2)"},
         {"#00ff00", "#00ffff"}},
        {"#c0c0c0", Qt::black, {}, {}},
        {"#00ff00", Qt::black, {"| 14.12.2026 10:00:00 (волн. форм нет)"}, {"#00ff00"}},
    };
    for (int i = 0; i < 4; ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        QCOMPARE(item->data(0, Qt::BackgroundRole).value<QColor>().name(), expected[i].background);
        QCOMPARE(item->data(0, Qt::ForegroundRole).value<QColor>(), expected[i].text);
        QVERIFY(!item->isExpanded());
        QCOMPARE(item->childCount(), expected[i].children.size());
        for (int c = 0; c < item->childCount(); ++c) {
            QTreeWidgetItem *child = item->child(c);
            QCOMPARE(child->text(0), expected[i].children.at(c));
            QCOMPARE(child->data(0, Qt::BackgroundRole).value<QColor>().name(),
                     expected[i].childBackgrounds.at(c));
            const QColor fg = expected[i].childBackgrounds.at(c) == "#ff0000" ? QColor(Qt::white)
                                                                              : QColor(Qt::black);
            QCOMPARE(child->data(0, Qt::ForegroundRole).value<QColor>(), fg);
            QCOMPARE(child->childCount(), 0);
        }
    }
}

void tst_viewswindow::treeViewOfLastCheck()
{
    loadResult(fixture());
    w->ui->viewtype->setCurrentIndex(LastCheckView);
    w->fillTree();
    QTreeWidget *tree = w->ui->treeWidget;
    QCOMPARE(tree->topLevelItemCount(), 4);
    const int children[] = {1, 1, 0, 1};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(tree->topLevelItem(i)->childCount(), children[i]);
    QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QString("| 14.12.2026 10:15:00 (волн. форм нет)"));
    QCOMPARE(tree->topLevelItem(1)->child(0)->text(0), QString("| 14.12.2026 00:05:00 (до 00:10:00.2)"));

    // Last-check colour: the channel takes its last check's colour.
    w->ui->chcolor->setCurrentIndex(LastCheckColor);
    w->fillTree();
    QCOMPARE(tree->topLevelItem(0)->data(0, Qt::BackgroundRole).value<QColor>().name(), QString("#ff0000"));
    QCOMPARE(tree->topLevelItem(0)->data(0, Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    QCOMPARE(tree->topLevelItem(1)->data(0, Qt::BackgroundRole).value<QColor>().name(), QString("#00ffff"));
}

void tst_viewswindow::treeOnlyNoData()
{
    loadResult(fixture());
    w->ui->onlynodata->setChecked(true);
    w->fillTree();
    // GRN (all green) and OBN (no checks at all) go; ARU keeps both its channels.
    QCOMPARE(topLines(w->ui->treeWidget),
             (QStringList{"ARU    : BHZ   : 00   (разрывов: 0)",
                          "ARU    : HHE   : NULL (разрывов: 2, общ. длина: 01:05)"}));
    // A station with one non-green check shows only the location and channel holding it.
    QVector<StationEntry> st;
    addChannel(st, "MIX", "00", "BHZ", 0, 0, {check(utc(2026, 12, 14, 10, 0, 0), 1)});
    addChannel(st, "MIX", "10", "BHZ", 0, 0, {check(utc(2026, 12, 14, 10, 0, 0), 1)});
    addChannel(st, "MIX", "10", "BHN", 0, 0, {check(utc(2026, 12, 14, 10, 0, 0), 2)});
    loadResult(st);
    w->fillTree();
    QCOMPARE(topLines(w->ui->treeWidget), QStringList{"MIX    : BHN   : 10   (разрывов: 0)"});
}

void tst_viewswindow::treeOnlyWhenCurrentAndStale()
{
    loadResult(fixture());
    w->tabPages->setCurrentPage(LogPage);
    w->fillTree();
    QVERIFY(!w->treeOk);
    w->tabPages->setCurrentPage(TreePage);
    w->fillTree();
    QVERIFY(w->treeOk);
    QCOMPARE(w->ui->treeWidget->topLevelItemCount(), 4);
    // Up to date: a new result is not shown until the tree is marked stale.
    w->stations.clear();
    w->fillTree();
    QCOMPARE(w->ui->treeWidget->topLevelItemCount(), 4);
    w->treeOk = false;
    w->fillTree();
    QCOMPARE(w->ui->treeWidget->topLevelItemCount(), 0);
    QVERIFY(w->treeOk);
}

void tst_viewswindow::treeEmptyAfterDatabaseError()
{
    loadResult(fixture());
    w->fillTree();
    QCOMPARE(w->ui->treeWidget->topLevelItemCount(), 4);
    loadResult(fixture(), true, "failed");
    w->fillTree();
    QCOMPARE(w->ui->treeWidget->topLevelItemCount(), 0);
    QVERIFY(!w->treeOk);
}

void tst_viewswindow::treeFont()
{
    const QFont font = w->ui->treeWidget->font();
    QCOMPARE(font.family(), QString("Courier New"));
    QVERIFY2(QFontInfo(font).fixedPitch(), qPrintable(QFontInfo(font).family()));
}

void tst_viewswindow::treeBuiltWhenItsPageIsShown()
{
    w->tabPages->setCurrentPage(LogPage);
    loadResult(fixture());
    QCoreApplication::processEvents();
    QVERIFY(!w->treeOk);
    // Showing the tree page builds it through the tab handler; showing it again does not.
    w->tabPages->setCurrentPage(TreePage);
    QVERIFY(w->treeOk);
    QTreeWidgetItem *first = w->ui->treeWidget->topLevelItem(0);
    QVERIFY(first);
    QCOMPARE(w->ui->treeWidget->topLevelItemCount(), 4);
    w->tabPages->setCurrentPage(LogPage);
    w->tabPages->setCurrentPage(TreePage);
    QCOMPARE(w->ui->treeWidget->topLevelItem(0), first);
}

void tst_viewswindow::nothingRedrawnBeforeStart()
{
    loadResult(fixture());
    w->fillTree();
    QVERIFY(reportWritten());
    w->graphOk = true;
    w->started = 0;
    w->ui->viewtype->setCurrentIndex(LastCheckView);
    w->ui->chcolor->setCurrentIndex(LastCheckColor);
    w->ui->onlynodata->setChecked(true);
    w->ui->htmhead->setChecked(false);
    w->setSwatchColor(w->ui->c_green, QColor(1, 2, 3));
    const bool graph = w->graphOk, tree = w->treeOk, report = w->htmlOk;
    w->started = 1;
    QVERIFY(graph && tree && report);
    QCOMPARE(w->ui->c_green->palette().brush(QPalette::Window).color(), QColor(1, 2, 3));
}

void tst_viewswindow::scaleSlider()
{
    // The slider's handler also runs before the window is complete: it marks the graph stale
    // and mirrors its value into the spin box.
    for (int started : {1, 0}) {
        w->started = started;
        w->graphOk = true;
        const int value = started ? 40 : 70;
        w->ui->scale1->setValue(value);
        const bool graph = w->graphOk;
        const int mirrored = w->ui->l3->value();
        w->started = 1;
        QVERIFY(!graph);
        QCOMPARE(mirrored, value);
    }
}

void tst_viewswindow::optionSlotsMarkViewsStale_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("graph");
    QTest::addColumn<bool>("tree");
    QTest::addColumn<bool>("report");
    // Which views each option makes stale (true: cleared).
    // clang-format off
    QTest::newRow("viewtype") << "viewtype" << true << true << true;
    QTest::newRow("chcolor") << "chcolor" << false << true << true;
    QTest::newRow("onlynodata") << "onlynodata" << false << true << true;
    QTest::newRow("htmhead") << "htmhead" << false << false << true;
    QTest::newRow("clmn1") << "clmn1" << false << false << false;
    // clang-format on
}

void tst_viewswindow::optionSlotsMarkViewsStale()
{
    QFETCH(QString, option);
    QFETCH(bool, graph);
    QFETCH(bool, tree);
    QFETCH(bool, report);
    loadResult(fixture());
    w->graphOk = true;
    w->treeOk = true;
    w->htmlOk = true;
    // Leave the tree page so that nothing redraws, and keep the report off.
    w->tabPages->setCurrentPage(LogPage);
    w->mainSettings.crhtml = false;
    if (option == "viewtype")
        w->ui->viewtype->setCurrentIndex(LastCheckView);
    else if (option == "chcolor")
        w->ui->chcolor->setCurrentIndex(LastCheckColor);
    else if (option == "onlynodata")
        w->ui->onlynodata->setChecked(true);
    else if (option == "htmhead")
        w->ui->htmhead->setChecked(false);
    else
        w->ui->clmn1->setValue(3);
    QCOMPARE(!w->graphOk, graph);
    QCOMPARE(!w->treeOk, tree);
    QCOMPARE(!w->htmlOk, report);
}

void tst_viewswindow::swatchColourReachesEveryView()
{
    QWidget *green = w->ui->c_green;
    const QColor dark(20, 60, 20);
    loadResult(fixture());
    w->fillTree();
    QVERIFY(reportWritten());
    QVERIFY(w->treeOk && w->htmlOk);
    w->setSwatchColor(green, dark);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(green->palette().brush(g, QPalette::Window).color(), dark);
    Qt::GlobalColor text = Qt::black;
    QCOMPARE(w->stateColor(1, &text), dark);
    QCOMPARE(int(text), int(Qt::white));
    QCOMPARE(w->channelColor(fixture()[2].locations[0].channels[0].checks, 0, 1, &text), dark); // GRN
    QCOMPARE(int(text), int(Qt::white));

    // Marked stale and drawn again: make sure both views now carry the new colour.
    w->fillTree();
    QVERIFY(reportWritten());
    QTreeWidgetItem *grn = w->ui->treeWidget->topLevelItem(3);
    QCOMPARE(grn->data(0, Qt::BackgroundRole).value<QColor>(), dark);
    QCOMPARE(grn->data(0, Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    QCOMPARE(grn->child(0)->data(0, Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    const QString page = readPage(w->mainSettings.htmlBase + "0.htm");
    QVERIFY2(page.contains("<td bgcolor=#143c14><font color=white>10:00:00 (до 09:59:59.5)</td>"),
             qPrintable(page));
    QVERIFY(readPage(mainFile()).contains("<td bgcolor=#143c14>&nbsp;&nbsp;&nbsp;&nbsp;</td>\n<td><b>GRN"));
}

void tst_viewswindow::colourDialog_data()
{
    QTest::addColumn<QString>("swatch");
    QTest::addColumn<bool>("accept");
    for (const char *name : {"c_green", "c_yellow", "c_red", "c_azure", "c_gray"}) {
        // clang-format off
        QTest::addRow("%s accepted", name) << name << true;
        QTest::addRow("%s cancelled", name) << name << false;
        // clang-format on
    }
}

void tst_viewswindow::colourDialog()
{
    QFETCH(QString, swatch);
    QFETCH(bool, accept);
    QButtonFrame *frame = w->findChild<QButtonFrame *>(swatch);
    QVERIFY(frame);
    const QColor before = frame->palette().brush(QPalette::Active, QPalette::Window).color();
    const QColor chosen(10, 20, 250);
    loadResult(fixture());
    w->fillTree();
    QVERIFY(reportWritten());
    QColor initial;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        initial = dialog->currentColor();
        if (accept) {
            dialog->setCurrentColor(chosen);
            dialog->accept();
        } else {
            dialog->setCurrentColor(chosen);
            dialog->reject();
        }
    });
    // A click on the swatch reaches its handler through the form's connection by name.
    QTest::mouseClick(frame, Qt::LeftButton);
    QVERIFY(seen);
    QCOMPARE(initial, before);
    const QColor after = frame->palette().brush(QPalette::Active, QPalette::Window).color();
    QCOMPARE(after, accept ? chosen : before);
    // Cancelled: nothing changes; accepted: the tree page is drawn again at once and the report
    // once the event loop has run, and every swatch appears somewhere in the tree of the fixture.
    QVERIFY(w->treeOk);
    QTRY_VERIFY(w->htmlOk);
    bool inTree = false;
    for (int i = 0; i < w->ui->treeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = w->ui->treeWidget->topLevelItem(i);
        inTree |= item->data(0, Qt::BackgroundRole).value<QColor>() == chosen;
        for (int c = 0; c < item->childCount(); ++c)
            inTree |= item->child(c)->data(0, Qt::BackgroundRole).value<QColor>() == chosen;
    }
    QCOMPARE(inTree, accept);
}

void tst_viewswindow::helpMessage()
{
    MessageRecorder shown;
    QTest::mouseClick(w->ui->pushButton_8, Qt::LeftButton);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].type, 3);
    QCOMPARE(shown[0].buttons, 1024);
    QCOMPARE(
        shown[0].text,
        QString("<b>Цвет последней проверки</b><br>Строка \"станция:канал:lcode\" будет выделена тем же "
                "цветом, что и последняя строка подробной статистики для этой \"станция:канал:lcode\". Это "
                "полезно, когда нужно знать текущее состояние данных.<br><br><b>Жёлтый при ошибках или "
                "сплошной</b><br>Если в подробной статистике для \"станция:канал:lcode\" есть НЕзелёные "
                "строки, то строка \"станция:канал:lcode\" будет выделена жёлтым цветом. Если вся подробная "
                "статистика одного цвета, то строка \"станция:канал:lcode\" тоже будет этого цвета."));
}

void tst_viewswindow::reportFromWidgets()
{
    w->ui->clmn1->setValue(3);
    w->ui->clmn2->setValue(2);
    w->ui->autoupd->setValue(15);
    w->ui->updunit->setCurrentIndex(MinutesUnit);
    w->mainSettings.odbc = "zrd&co";
    loadResult(fixture());
    QVERIFY(reportWritten());
    QVERIFY(w->htmlOk);
    const QString main = readPage(mainFile());
    QVERIFY2(main.contains("<META HTTP-EQUIV=\"Refresh\" CONTENT=\"900\">"), qPrintable(main));
    QVERIFY(main.contains("(ODBC: zrd&amp;co)"));
    QCOMPARE(main.count("<tr>\n"), 2);             // 4 channels in 3 columns
    QCOMPARE(main.count("<td>&nbsp;</td>\n"), 12); // two padding cells of six
    QVERIFY(QFile::exists(w->mainSettings.htmlBase + "3.htm"));
    const QString page = readPage(w->mainSettings.htmlBase + "0.htm");
    QVERIFY(page.startsWith("<html>\n"));
    QVERIFY(page.contains("<tr>\n<td bgcolor=#00ff00>10:00:00 (до 09:59:59.5)</td>\n<td>&nbsp;</td>\n"));

    // Up to date: not written again until something marks it stale.
    QFile::remove(mainFile());
    QVERIFY(reportWritten());
    QVERIFY(!QFile::exists(mainFile()));
    // The head tags switch, through its handler.
    w->ui->updunit->setCurrentIndex(NoAutoUpdate);
    w->ui->htmhead->setChecked(false);
    QVERIFY(!w->htmlOk || QFile::exists(mainFile()));
    QVERIFY(reportWritten());
    const QString bare = readPage(mainFile());
    QVERIFY(bare.startsWith("Статистика данных волновых форм (ODBC: zrd&amp;co)<br>за период от "));
    QVERIFY(!bare.contains("<html>") && !bare.contains("Refresh"));
}

void tst_viewswindow::reportSettingsOff()
{
    loadResult(fixture());
    w->mainSettings.crhtml = false;
    QVERIFY(reportWritten());
    QVERIFY(!w->htmlOk);
    QVERIFY(!QFile::exists(mainFile()));
    w->mainSettings.crhtml = true;
    QVERIFY(reportWritten());
    QVERIFY(w->htmlOk);
    QVERIFY(QFile::exists(mainFile()));
}

void tst_viewswindow::reportErrorPage()
{
    loadResult(fixture(), true, "driver said <no> & left");
    QVERIFY(reportWritten());
    QVERIFY(w->htmlOk);
    const QString main = readPage(mainFile());
    QVERIFY(main.contains("Ошибка при обращении к базе данных<br><br>\ndriver said &lt;no&gt; &amp; left"));
    QVERIFY(main.endsWith("\n</body>\n</html>"));
}

void tst_viewswindow::reportAfterTheOtherViews_data()
{
    QTest::addColumn<int>("page");
    // clang-format off
    QTest::newRow("tree page") << 1;
    QTest::newRow("log page") << 3;
    // clang-format on
}

void tst_viewswindow::reportAfterTheOtherViews()
{
    // The end of a refresh draws the current view at once and starts the report's job, whatever
    // page is current; the job's end marks the report up to date.
    QFETCH(int, page);
    w->tabPages->setCurrentPage(page);
    loadResult(fixture());
    w->dbthfin();
    QCOMPARE(bool(w->treeOk), page == 1);
    QVERIFY(w->ui->updnow->isEnabled());
    QVERIFY(w->reportRunner->isRunning());
    QVERIFY(!w->htmlOk);
    QTRY_VERIFY(w->htmlOk);
    QVERIFY(readPage(mainFile()).contains("<td><b>GRN&nbsp;:</td>\n"));
    QVERIFY(QFile::exists(w->mainSettings.htmlBase + "3.htm"));
}

namespace {

// count channels of one check each: enough for a report of many pages.
QVector<StationEntry> manyChannels(const QString &prefix, int count = 40)
{
    QVector<StationEntry> st;
    for (int i = 0; i < count; ++i)
        addChannel(st, prefix + QString::number(100 + i), "00", "BHZ", 0, 0,
                   {check(utc(2026, 12, 14, 10, 0, 0), i % 2)});
    return st;
}

// Removes the report's pages that earlier tests left.
void removePages(const QString &dir)
{
    for (const QString &name : QDir(dir).entryList({"*.htm"}, QDir::Files))
        QFile::remove(dir + QLatin1Char('/') + name);
}

QStringList temporaryFiles(const QString &dir)
{
    return QDir(dir).entryList({"*.tmp"}, QDir::Files | QDir::Hidden);
}

ReportResult resultAt(const QSignalSpy &spy, int i)
{
    return spy.at(i).at(0).value<ReportResult>();
}

} // namespace

void tst_viewswindow::reportWrittenWhileTheWindowAnswers()
{
    // The pages are written on the report's own thread: each page waits until the window's event
    // loop has turned once more, and the report still completes.
    removePages(dir.path());
    turns = 0;
    writerIsGuiThread = false;
    QThread *gui = QThread::currentThread();
    reportRunnerHooks(*w->reportRunner).beforeWrite = [this, gui](const QString &) {
        writerIsGuiThread = writerIsGuiThread || QThread::currentThread() == gui;
        const int seen = turns;
        QElapsedTimer t;
        t.start();
        while (turns == seen && t.elapsed() < 5000)
            QThread::msleep(1);
    };
    QTimer ticker;
    ticker.setInterval(0);
    connect(&ticker, &QTimer::timeout, [this] { ++turns; });
    ticker.start();
    loadResult(manyChannels("S"));
    w->dbthfin();
    QTRY_VERIFY_WITH_TIMEOUT(w->htmlOk, 20000);
    ticker.stop();
    QVERIFY(!writerIsGuiThread);
    QVERIFY2(turns >= 41, qPrintable(QString::number(turns)));
    QVERIFY(readPage(mainFile()).contains("<td><b>S139&nbsp;:</td>\n"));
    QVERIFY(readPage(w->mainSettings.htmlBase + "39.htm").contains("S139&nbsp;: BHZ"));
    QVERIFY(temporaryFiles(dir.path()).isEmpty());
}

void tst_viewswindow::followUpOnNewInput_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("firstOutcome"); // of the job that ran during the change
    // clang-format off
    QTest::newRow("a refresh (never drops the job)") << "refresh" << int(ReportOutcome::Written);
    QTest::newRow("main grid columns (marks nothing stale)") << "clmn1" << int(ReportOutcome::Written);
    QTest::newRow("head tags switched off (cancels)") << "htmhead" << int(ReportOutcome::Cancelled);
    QTest::newRow("a swatch colour (cancels)") << "swatch" << int(ReportOutcome::Cancelled);
    QTest::newRow("head tags off and on again (cancels)") << "htmhead back" << int(ReportOutcome::Cancelled);
    // clang-format on
}

void tst_viewswindow::followUpOnNewInput()
{
    // A change while a job writes its pages: the job runs to its end (or, for changed options,
    // may stop before its renames), then exactly one follow-up writes the newest input, and only
    // its end marks the report up to date.
    QFETCH(QString, change);
    QFETCH(int, firstOutcome);
    removePages(dir.path());
    QVERIFY(writeFileBytes(mainFile(), "old"));
    release = false;
    jobPages = 0;
    mainBeforeRename.clear();
    reportRunnerHooks(*w->reportRunner).beforeWrite = [this](const QString &) {
        ++jobPages;
        while (!release)
            QThread::msleep(1);
    };
    reportRunnerHooks(*w->reportRunner).beforeRename = [this](const QString &place) {
        if (place == mainFile())
            mainBeforeRename << readPage(mainFile()).left(300);
    };
    QSignalSpy ended(w->reportRunner, &ReportRunner::finished);
    loadResult(manyChannels("S"));
    w->dbthfin();
    QTRY_VERIFY(jobPages > 0);
    const quint64 firstGeneration = w->treeGeneration;

    if (change == "refresh") {
        // A real refresh; it fails at once (the data source does not exist) and brings the error page.
        w->ui->updnow->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w->thread->isRunning() && !w->thread->busy && w->ui->updnow->isEnabled(),
                                 20000);
        QVERIFY(w->dbError);
    } else if (change == "clmn1") {
        w->ui->clmn1->setValue(2);
    } else if (change == "htmhead") {
        w->ui->htmhead->setChecked(false);
    } else if (change == "htmhead back") {
        // Cancelled, and the options are as the job began before it sees the cancel: its
        // report is still not written, so one on the same input follows.
        w->ui->htmhead->setChecked(false);
        w->ui->htmhead->setChecked(true);
    } else {
        w->setSwatchColor(w->ui->c_green, QColor(1, 2, 3));
    }
    QVERIFY(w->reportRunner->isRunning());
    QVERIFY(!w->htmlOk);
    release = true;
    QVERIFY(jobsEnded());
    QTest::qWait(50);
    QVERIFY(!w->reportRunner->isRunning());

    QCOMPARE(ended.size(), 2);
    QCOMPARE(int(resultAt(ended, 0).outcome), firstOutcome);
    QCOMPARE(resultAt(ended, 0).input.generation, firstGeneration);
    QCOMPARE(int(resultAt(ended, 1).outcome), int(ReportOutcome::Written));
    QCOMPARE(resultAt(ended, 1).input.generation, w->treeGeneration);
    QVERIFY(w->htmlOk);
    const QString main = readPage(mainFile());
    if (change == "refresh") {
        // The first job's report was in place before the error page replaced it.
        QCOMPARE(mainBeforeRename.size(), 2);
        QVERIFY2(mainBeforeRename.at(1).contains("Статистика данных волновых форм (ODBC:"),
                 qPrintable(mainBeforeRename.at(1)));
        QVERIFY(main.contains("Ошибка при обращении к базе данных"));
    } else {
        // A cancelled job put nothing in place: the follow-up met the old main page.
        QCOMPARE(mainBeforeRename.size(), firstOutcome == int(ReportOutcome::Cancelled) ? 1 : 2);
        if (firstOutcome == int(ReportOutcome::Cancelled))
            QCOMPARE(mainBeforeRename.at(0), QString("old"));
        QCOMPARE(main.contains("<html>"), change != "htmhead");
        QCOMPARE(main.contains("bgcolor=#010203"), change == "swatch");
        QCOMPARE(main.count("<tr>\n"), change == "clmn1" ? 20 : 40);
    }
    QVERIFY(temporaryFiles(dir.path()).isEmpty());
}

void tst_viewswindow::failedMainPageLeavesReportStale_data()
{
    QTest::addColumn<bool>("dbError");
    // clang-format off
    QTest::newRow("report") << false;
    QTest::newRow("error page") << true;
    // clang-format on
}

void tst_viewswindow::failedMainPageLeavesReportStale()
{
    // A folder stands where the main page goes: the channel pages are put in place, the main
    // page is not. The job ends without it and says so once; the report stays stale with no job
    // started again at once (the failure lasts), and the next chance writes the whole report, so
    // the main page links this report's pages.
    QFETCH(bool, dbError);
    QVERIFY(cycle(fixture())); // a report written: the next failure opens a spell
    QVERIFY(w->htmlOk);
    const QString blocked = dir.path("blocked.htm");
    QVERIFY(QDir().mkpath(blocked + "/inside"));
    w->setHtmlFile(blocked);
    const QString warning = "[w] Отчёт HTML не записан: " + QDir::toNativeSeparators(blocked) + ": ";
    const int before = logged(warning);
    QSignalSpy ended(w->reportRunner, &ReportRunner::finished);
    loadResult(fixture(), dbError, "failed");
    w->dbthfin();
    QVERIFY(jobsEnded());
    QTest::qWait(50);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(int(resultAt(ended, 0).outcome), int(ReportOutcome::MainPageFailed));
    QVERIFY(!w->htmlOk);
    QCOMPARE(logged(warning), before + 1);
    w->refreshViews(false);
    QVERIFY(jobsEnded());
    QCOMPARE(ended.size(), 2);
    QVERIFY(!w->htmlOk);
    QCOMPARE(logged(warning), before + 1);
    QVERIFY(QFileInfo(blocked).isDir());
    QVERIFY(temporaryFiles(dir.path()).isEmpty());

    QVERIFY(QDir(blocked).removeRecursively());
    w->refreshViews(false);
    QVERIFY(jobsEnded());
    QCOMPARE(ended.size(), 3);
    QCOMPARE(int(resultAt(ended, 2).outcome), int(ReportOutcome::Written));
    QVERIFY(w->htmlOk);
    const QString main = readPage(blocked);
    if (dbError) {
        QVERIFY(main.contains("Ошибка при обращении к базе данных"));
    } else {
        // Cell n links page n, which is the page of that cell's channel (one column: tree order).
        const char *const stations[] = {"ARU", "ARU", "OBN", "GRN"};
        for (int n = 0; n < 4; ++n) {
            QVERIFY(main.contains(QStringLiteral("<a href=\"blocked%1.htm\">").arg(n)));
            QVERIFY(readPage(dir.path(QStringLiteral("blocked%1.htm").arg(n)))
                        .contains(stations[n] + QString("&nbsp;: ")));
        }
    }
    QVERIFY(temporaryFiles(dir.path()).isEmpty());
    QFile::remove(blocked);
    for (int n = 0; n < 4; ++n)
        QFile::remove(dir.path(QStringLiteral("blocked%1.htm").arg(n)));
}

void tst_viewswindow::reportFailureLoggedOncePerSpell_data()
{
    QTest::addColumn<QString>("kind");
    // clang-format off
    QTest::newRow("folder missing") << "missing";
    QTest::newRow("a folder where the main page goes") << "folder";
    QTest::newRow("no report name") << "empty";
    // clang-format on
}

void tst_viewswindow::reportFailureLoggedOncePerSpell()
{
    // Ten refreshes in a row that cannot write their report log one warning naming the file and
    // the cause; a report written in between opens a new spell, whose failure logs again. With
    // no report name nothing is written anywhere.
    QFETCH(QString, kind);
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString home = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    removePages(dir.path());
    const QString missing = dir.path("gone/rep.htm");
    QDir(dir.path("gone")).removeRecursively();
    const QString blocked = dir.path("blocked.htm");
    const auto breakReport = [&] {
        if (kind == "missing") {
            w->setHtmlFile(missing);
        } else if (kind == "folder") {
            QDir().mkpath(blocked + "/inside");
            w->setHtmlFile(blocked);
        } else {
            w->setHtmlFile(QString());
        }
    };
    const QString warning = kind == "empty"
                                ? QString("[w] Отчёт HTML не записан: не задано имя файла отчёта.")
                                : "[w] Отчёт HTML не записан: "
                                      + QDir::toNativeSeparators(kind == "missing" ? missing : blocked)
                                      + ": ";
    const QString anyWarning = "[w] Отчёт HTML не записан";

    w->setHtmlFile(mainFile());
    QVERIFY(cycle(fixture()));
    QVERIFY(w->htmlOk);
    const int before = logged(anyWarning);
    const int named = logged(warning);
    const QStringList pages = QDir(dir.path()).entryList(QDir::Files);
    breakReport();
    for (int i = 0; i < 10; ++i) {
        QVERIFY(cycle(fixture()));
        QVERIFY(!w->htmlOk);
    }
    QCOMPARE(logged(anyWarning), before + 1);
    QCOMPARE(logged(warning), named + 1);
    if (kind != "folder") {
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), pages);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    QVERIFY(temporaryFiles(dir.path()).isEmpty());

    w->setHtmlFile(mainFile());
    QVERIFY(cycle(fixture()));
    QVERIFY(w->htmlOk);
    QCOMPARE(logged(anyWarning), before + 1);
    breakReport();
    QVERIFY(cycle(fixture()));
    QVERIFY(cycle(fixture()));
    QCOMPARE(logged(anyWarning), before + 2);

    QVERIFY(QDir::setCurrent(home));
    QDir(blocked).removeRecursively();
    QDir(dir.path("gone")).removeRecursively();
    removePages(dir.path());
}

void tst_viewswindow::startUpKeepsTheReportUntilTheFirstRefreshEnds()
{
    // Start-up hides the graph page, which changes the current page and refreshes the views before
    // the first refresh has filled the tree. The good report on disk stays until that refresh
    // ends, and its end writes the report of its own result (here the error page).
    removePages(dir.path());
    QVERIFY(cycle(fixture()));
    const QByteArray good = readFileBytes(mainFile());
    QVERIFY(good.contains("<td><b>GRN&nbsp;:</td>\n"));
    delete w;
    w = nullptr;
    w = new Mainu;
    const bool jobAtStart = w->reportRunner->isRunning();
    const QByteArray atStart = readFileBytes(mainFile());
    QSignalSpy ended(w->reportRunner, &ReportRunner::finished);
    QVERIFY(!jobAtStart);
    QCOMPARE(atStart, good);
    QTRY_VERIFY_WITH_TIMEOUT(firstRefreshEnded(), 20000);
    QVERIFY(jobsEnded());
    QTest::qWait(50);
    QCOMPARE(ended.size(), 1);
    QVERIFY(resultAt(ended, 0).input.dbError);
    QCOMPARE(resultAt(ended, 0).input.generation, w->treeGeneration);
    QCOMPARE(int(resultAt(ended, 0).outcome), int(ReportOutcome::Written));
    QVERIFY(w->htmlOk);
    QVERIFY(readPage(mainFile()).contains("Ошибка при обращении к базе данных"));
}

void tst_viewswindow::noJobStartsOnceTheCloseHasBegun()
{
    // A refresh that ends as the close begins: the close handles its end, and starts no report
    // job for it. The old report stays as it was, with no temporary file.
    removePages(dir.path());
    QVERIFY(cycle(manyChannels("O", 10)));
    QMap<QString, QByteArray> old;
    for (const QString &name : QDir(dir.path()).entryList({"*.htm"}, QDir::Files))
        old.insert(name, readFileBytes(dir.path(name)));
    QCOMPARE(old.size(), 11);
    jobPages = 0;
    reportRunnerHooks(*w->reportRunner).beforeWrite = [this](const QString &) { ++jobPages; };
    loadResult(manyChannels("C", 50));
    QVERIFY(QMetaObject::invokeMethod(w, "dbthfin", Qt::QueuedConnection));
    delete w;
    w = nullptr;
    QCOMPARE(jobPages.load(), 0);
    QMap<QString, QByteArray> now;
    for (const QString &name : QDir(dir.path()).entryList({"*.htm"}, QDir::Files))
        now.insert(name, readFileBytes(dir.path(name)));
    QCOMPARE(now, old);
    QVERIFY(temporaryFiles(dir.path()).isEmpty());
    QVERIFY(reopen());
}

void tst_viewswindow::closeLogsAReportThatFailed()
{
    // The close takes the result of a job that failed before it as the run does: it is logged.
    QVERIFY(cycle(fixture()));
    QVERIFY(w->htmlOk);
    const QString missing = dir.path("gone/rep.htm");
    QDir(dir.path("gone")).removeRecursively();
    w->setHtmlFile(missing);
    loadResult(fixture());
    w->dbthfin();
    QVERIFY(w->reportRunner->isRunning());
    QThread::msleep(300);       // the job fails at once; its result waits in the event queue
    w->setHtmlFile(mainFile()); // the path the close saves
    delete w;
    w = nullptr;
    QVERIFY(dir.readText("Perimonitor.log")
                .contains("[w] Отчёт HTML не записан: " + QDir::toNativeSeparators(missing) + ": "));
    QVERIFY(reopen());
}

void tst_viewswindow::closeLogsAJobThatFailsWhileItWaits()
{
    // A job held in its main page's writing until the close has begun, then failing (a folder
    // comes to stand where its main page goes) while the close waits for it: it is logged.
    QVERIFY(cycle(fixture()));
    QVERIFY(w->htmlOk);
    const QString held = dir.path("held/rep.htm");
    QDir(dir.path("held")).removeRecursively();
    QVERIFY(QDir().mkpath(dir.path("held")));
    w->setHtmlFile(held);
    MainuPrivate *const state = &mainuPrivate(*w);
    std::atomic<bool> closeSeen{false};
    reportRunnerHooks(*w->reportRunner).beforeWrite = [&, state](const QString &place) {
        if (place != held)
            return;
        while (!state->closing)
            QThread::msleep(1);
        closeSeen = true;
        QDir().mkpath(held + "/inside");
    };
    loadResult(fixture());
    w->dbthfin();
    QVERIFY(w->reportRunner->isRunning());
    w->setHtmlFile(mainFile()); // the path the close saves
    delete w;
    w = nullptr;
    QVERIFY(closeSeen);
    QVERIFY(dir.readText("Perimonitor.log")
                .contains("[w] Отчёт HTML не записан: " + QDir::toNativeSeparators(held) + ": "));
    QDir(dir.path("held")).removeRecursively();
    QVERIFY(reopen());
}

void tst_viewswindow::eachKindOfFailureHasItsSpell()
{
    // Another copy holds the report's lock at every refresh: that is said once. A failure of
    // another kind meanwhile is said too, once; a report written ends both spells.
    QVERIFY(cycle(fixture()));
    QVERIFY(w->htmlOk);
    reportRunnerHooks(*w->reportRunner).lockWaitMs = 100;
    const QString busy = "[w] Отчёт HTML не записан: " + QDir::toNativeSeparators(mainFile() + ".lock")
                         + ": этот отчёт пишет другая копия программы";
    const QString missing = dir.path("gone/rep.htm");
    QDir(dir.path("gone")).removeRecursively();
    const QString gone = "[w] Отчёт HTML не записан: " + QDir::toNativeSeparators(missing) + ": ";
    const int busyBefore = logged(busy);
    const int goneBefore = logged(gone);
    {
        ReportLock other;
        QCOMPARE(int(other.take(mainFile() + ".lock", 0, [] { return false; })), int(ReportLock::Held));
        for (int i = 0; i < 3; ++i)
            QVERIFY(cycle(fixture()));
        QCOMPARE(logged(busy), busyBefore + 1);
        w->setHtmlFile(missing);
        for (int i = 0; i < 3; ++i)
            QVERIFY(cycle(fixture()));
        QCOMPARE(logged(gone), goneBefore + 1);
        w->setHtmlFile(mainFile());
        QVERIFY(cycle(fixture()));
        QCOMPARE(logged(busy), busyBefore + 1);
        QVERIFY(!w->htmlOk);
    }
    QVERIFY(cycle(fixture()));
    QVERIFY(w->htmlOk);
    {
        ReportLock other;
        QCOMPARE(int(other.take(mainFile() + ".lock", 0, [] { return false; })), int(ReportLock::Held));
        QVERIFY(cycle(fixture()));
        QCOMPARE(logged(busy), busyBefore + 2);
    }
    w->setHtmlFile(missing);
    QVERIFY(cycle(fixture()));
    QCOMPARE(logged(gone), goneBefore + 2);
    w->setHtmlFile(mainFile());
    reportRunnerHooks(*w->reportRunner).lockWaitMs = 5000;
}

void tst_viewswindow::closeDuringLongPageWriting()
{
    // Closing while a job's pages cannot be written within the bound: the close waits the bound,
    // not the pages; the job is cancelled, the old report stays whole with no temporary file, and
    // a warning is logged. (The last test: it ends the test's window.)
    removePages(dir.path());
    loadResult(manyChannels("O", 10));
    QVERIFY(reportWritten());
    QVERIFY(w->htmlOk);
    QMap<QString, QByteArray> old;
    for (const QString &name : QDir(dir.path()).entryList({"*.htm"}, QDir::Files))
        old.insert(name, readFileBytes(dir.path(name)));
    QCOMPARE(old.size(), 11);

    const int bound = 500;
    mainuPrivate(*w).reportCloseWaitMs = bound;
    reportRunnerHooks(*w->reportRunner).beforeWrite = [](const QString &) {
        QThread::msleep(30);
    }; // 200 pages: 6 s
    loadResult(manyChannels("N", 200));
    w->dbthfin();
    QVERIFY(w->reportRunner->isRunning());
    QElapsedTimer t;
    t.start();
    delete w;
    w = nullptr;
    const qint64 took = t.elapsed();
    // It waited the bound, then did not wait for the pages (the rest of the close, the save of the
    // settings to the credential store included, takes its own time).
    QVERIFY2(took >= bound && took < 3000, qPrintable(QString::number(took)));
    QMap<QString, QByteArray> now;
    for (const QString &name : QDir(dir.path()).entryList({"*.htm"}, QDir::Files))
        now.insert(name, readFileBytes(dir.path(name)));
    QCOMPARE(now, old);
    QVERIFY(temporaryFiles(dir.path()).isEmpty());
    QVERIFY(dir.readText("Perimonitor.log").contains("Отчёт HTML не был записан за 10 секунд и был прерван"));
}

QTEST_MAIN(tst_viewswindow)
#include "tst_viewswindow.moc"
