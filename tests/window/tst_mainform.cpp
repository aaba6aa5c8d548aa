/*
 * Checks that the Ui_Mainu form builds the window it describes: the object tree and classes,
 * layout margins and items, grid cells, number ranges, texts, colours, tooltips, tab pages, focus
 * order and on-screen placement. FormHost is the window under test. The setupUi call in its
 * constructor builds the form and binds the on_<object>_<signal> slots by name, and each slot only
 * appends its own name to calls, so a test can read which handlers ran and in what order. Most
 * read-only tests share one host made in initTestCase. Tests that click, edit or retranslate build
 * their own FormHost, so the shared one stays exactly as setupUi left it. MarkingTranslator
 * prefixes every text of the "Mainu" context, which lets the retranslate tests tell translated
 * texts from source texts.
 */
#include <QtTest>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTranslator>
#include <QTreeWidget>

#include "ui_mainu.h"

// A window that carries every by-name handler of the form and records which one ran.
class FormHost : public QMainWindow
{
    Q_OBJECT
public:
    // The form's widget pointers live in ui; setupUi fills them, so ui.updnow and the rest are
    // usable only once the constructor has run.
    Ui_Mainu ui;
    // Names of the handlers that ran, appended in call order. Tests clear it before acting and
    // then compare the whole list, so a missing, extra or repeated call fails.
    QStringList calls;

    // setupUi makes every widget a child of this window and binds the on_ slots below to their
    // widgets' signals by name; the window test checks that building the form alone leaves calls
    // empty.
    FormHost() { ui.setupUi(this); }

protected:
    // Qt sends a LanguageChange event to each window when a translator is installed or removed;
    // rerunning retranslateUi on it is what makes the texts follow the new language. The base
    // class runs first so QMainWindow keeps its own handling of every event type.
    void changeEvent(QEvent *e) override
    {
        QMainWindow::changeEvent(e);
        if (e->type() == QEvent::LanguageChange)
            ui.retranslateUi(this);
    }

private slots:
    // Each slot records only its own name and ignores the argument, because tests check which
    // handler ran, not with what value. A slot name must match on_<objectName>_<signal> exactly,
    // or the by-name binding leaves it unconnected and the handlers test fails.
    void on_viewtype_currentIndexChanged(int) { calls << "on_viewtype_currentIndexChanged"; }
    void on_l3_valueChanged(int) { calls << "on_l3_valueChanged"; }
    void on_per_valueChanged(int) { calls << "on_per_valueChanged"; }
    void on_autoupd_valueChanged(int) { calls << "on_autoupd_valueChanged"; }
    void on_perunit_currentIndexChanged(int) { calls << "on_perunit_currentIndexChanged"; }
    void on_updunit_currentIndexChanged(int) { calls << "on_updunit_currentIndexChanged"; }
    void on_updnow_clicked() { calls << "on_updnow_clicked"; }
    void on_pushButton_5_clicked() { calls << "on_pushButton_5_clicked"; }
    void on_pushButton_4_clicked() { calls << "on_pushButton_4_clicked"; }
    void on_pushButton_2_clicked() { calls << "on_pushButton_2_clicked"; }
    void on_pushButton_3_clicked() { calls << "on_pushButton_3_clicked"; }
    void on_scale1_valueChanged(int) { calls << "on_scale1_valueChanged"; }
    void on_tabWidget_currentChanged(int) { calls << "on_tabWidget_currentChanged"; }
    void on_onlynodata_stateChanged(int) { calls << "on_onlynodata_stateChanged"; }
    // Bound to the widget named exactly pushButton, which is a different widget from pushButton_2
    // and the other numbered buttons.
    void on_pushButton_clicked() { calls << "on_pushButton_clicked"; }
    void on_pushButton_6_clicked() { calls << "on_pushButton_6_clicked"; }
    void on_pushButton_7_clicked() { calls << "on_pushButton_7_clicked"; }
    void on_c_green_clicked() { calls << "on_c_green_clicked"; }
    void on_c_yellow_clicked() { calls << "on_c_yellow_clicked"; }
    void on_c_red_clicked() { calls << "on_c_red_clicked"; }
    void on_c_azure_clicked() { calls << "on_c_azure_clicked"; }
    void on_c_gray_clicked() { calls << "on_c_gray_clicked"; }
    void on_pushButton_8_clicked() { calls << "on_pushButton_8_clicked"; }
    // Bound to the combo box chcolor, whose index starts at 1 rather than 0.
    void on_chcolor_currentIndexChanged(int) { calls << "on_chcolor_currentIndexChanged"; }
    void on_pushButton_9_clicked() { calls << "on_pushButton_9_clicked"; }
    void on_pushButton_10_clicked() { calls << "on_pushButton_10_clicked"; }
    void on_pushButton_11_clicked() { calls << "on_pushButton_11_clicked"; }
    void on_htmhead_stateChanged(int) { calls << "on_htmhead_stateChanged"; }
    void on_pushButton_12_clicked() { calls << "on_pushButton_12_clicked"; }
};

// Translates every text of the form's context, so a retranslate shows where each text comes from.
class MarkingTranslator : public QTranslator
{
public:
    // A QTranslator with nothing loaded reports itself empty, and installTranslator then returns
    // false and announces no language change. Reporting non-empty makes installation succeed and
    // trigger the retranslate in FormHost.
    bool isEmpty() const override { return false; }
    // The disambiguation and plural count are ignored, so every text of a context gets the same
    // treatment whatever its comment or number form.
    QString translate(const char *context, const char *source, const char * = nullptr,
                      int = -1) const override
    {
        // A null string means "no translation here", so QCoreApplication::translate moves on to
        // the next translator and finally falls back to the source text; texts from other contexts
        // keep their normal wording.
        if (qstrcmp(context, "Mainu") != 0)
            return QString();
        // For example, the source "ODBC test" comes back as "T:ODBC test", so a retranslated text
        // is recognisable by its prefix.
        return QStringLiteral("T:") + QString::fromUtf8(source);
    }
};

// The expected tooltip of both c_yellow and label_3, kept with its embedded line breaks because
// QCOMPARE needs an exact match.
static const QString yellowTip = QString::fromUtf8("Жёлтый цвет означает, что в статистике для\n"
                                                   "этого раздела (канала и т.д.) есть ошибки или\n"
                                                   "пропуски данных. Чтобы узнать подробности,\n"
                                                   "нужно открыть соотв. раздел.");
// The expected tooltip of both c_azure and label_14, compared byte for byte like the one above.
static const QString azureTip = QString::fromUtf8(
    "Это значит, что при вводе данных в БД ZRD была допущена ошибка,\n"
    "из-за которой максимальное время данных находится в будущем от момента проверки.\n"
    "Чтобы получать верную статистику, эту ошибку нужно исправить.");

// Reads the visible text of a labelled widget so that one data table can hold labels, buttons,
// line edits and group boxes side by side. A group box contributes its title.
static QString textOf(QObject *o)
{
    if (auto l = qobject_cast<QLabel *>(o))
        return l->text();
    if (auto b = qobject_cast<QAbstractButton *>(o))
        return b->text();
    if (auto e = qobject_cast<QLineEdit *>(o))
        return e->text();
    if (auto g = qobject_cast<QGroupBox *>(o))
        return g->title();
    // Any other class yields a marker that never equals an expected text, so a row naming the
    // wrong kind of widget fails instead of passing on an empty string.
    return QStringLiteral("<no text>");
}

// Runs every check against the shared host, except the tests that need a fresh window of their
// own. Methods ending in _data fill rows that QtTest feeds one at a time to the method of the same
// name without the suffix.
class TestMainForm : public QObject
{
    Q_OBJECT
    FormHost *host = nullptr;

    // Looks a child up by object name anywhere under the shared window, cast to T; T defaults to
    // QObject for tests that need no particular class.
    template <class T = QObject>
    T *find(const QString &name)
    {
        // Returns nullptr when no child has that name or the one found is not a T; callers guard
        // with QVERIFY before dereferencing, except where an earlier test has already proved the
        // object exists.
        return host->findChild<T *>(name);
    }

private slots:
    // Runs once before all the tests.
    void initTestCase()
    {
        // The resource collection has to be registered before the first FormHost is built, since
        // the window icon that setupUi loads is read from it; without it the icon check in window
        // would find a null pixmap.
        Q_INIT_RESOURCE(perimonitor);
        // One host serves every read-only test, so those tests must not change its state.
        host = new FormHost;
    }
    // Deleting the window also deletes every widget that setupUi created under it.
    void cleanupTestCase() { delete host; }

    // Checks the properties setupUi puts on the window itself and what it leaves out.
    void window()
    {
        QCOMPARE(host->objectName(), QString("Mainu"));
        // The exact size the form sets; nothing has shown or resized the shared host before this
        // test runs.
        QCOMPARE(host->size(), QSize(801, 563));
        QCOMPARE(host->font().pointSize(), 10);
        QCOMPARE(host->windowTitle(),
                 QString::fromUtf8("Perimonitor - статистика даных волновых форм в БД ZRD"));
        // The program icon from the built-in resources, readable in its small size.
        QVERIFY(!host->windowIcon().pixmap(16, 16).isNull());
        // The form must install the widget named centralWidget as the main window's central
        // widget, not just create it.
        QCOMPARE(host->centralWidget(), find<QWidget>("centralWidget"));
        // Without a name, findChild matches any object of that type anywhere under the window, so
        // these three prove the form adds no menu bar, status bar or tool bar at all.
        QVERIFY(!host->findChild<QMenuBar *>());
        QVERIFY(!host->findChild<QStatusBar *>());
        QVERIFY(!host->findChild<QToolBar *>());
        // On failure the message lists the handlers that ran while the form was being built.
        QVERIFY2(host->calls.isEmpty(), qPrintable(host->calls.join(',')));

        // A window that already has a name keeps it.
        QMainWindow named;
        // Gives the second window a name before setupUi so the call below can be seen to leave an
        // existing name alone.
        named.setObjectName("other");
        Ui_Mainu ui;
        // A separate Ui_Mainu on a plain QMainWindow, with no by-name slots, still builds.
        ui.setupUi(&named);
        // setupUi assigns "Mainu" only to a window whose name is empty.
        QCOMPARE(named.objectName(), QString("other"));
    }

    // Every object of the form: its class and, for widgets, the parent that holds it.
    void objects_data()
    {
        // Object name to look up; it is also the row tag, so a failure is reported by widget name.
        QTest::addColumn<QString>("name");
        // Exact class name from the meta-object, which a subclass would not match.
        QTest::addColumn<QString>("cls");
        // Name of the widget holding the object: the parent widget for widgets, the widget a
        // layout is installed on for layouts.
        QTest::addColumn<QString>("parent");
        // The tab pages are held by the tab widget's internal stacked widget, which Qt names
        // qt_tabwidget_stackedwidget, not by tabWidget itself.
        const char *rows[][3] = {
            {"centralWidget", "QWidget", "Mainu"},
            {"verticalLayout", "QVBoxLayout", "centralWidget"},
            {"frame_6", "QFrame", "centralWidget"},
            {"horizontalLayout_6", "QHBoxLayout", "frame_6"},
            {"frame_5", "QFrame", "frame_6"},
            {"verticalLayout_3", "QVBoxLayout", "frame_5"},
            {"frame_2", "QFrame", "frame_5"},
            {"gridLayout_7", "QGridLayout", "frame_2"},
            {"label_4", "QLabel", "frame_2"},
            {"label_5", "QLabel", "frame_2"},
            {"updnow", "QPushButton", "frame_2"},
            {"label_10", "QLabel", "frame_2"},
            {"label_11", "QLabel", "frame_2"},
            {"frame_3", "QFrame", "frame_5"},
            {"horizontalLayout_5", "QHBoxLayout", "frame_3"},
            {"groupBox", "QGroupBox", "frame_3"},
            {"horizontalLayout_2", "QHBoxLayout", "groupBox"},
            {"autoupd", "QSpinBox", "groupBox"},
            {"updunit", "QComboBox", "groupBox"},
            {"groupBox_2", "QGroupBox", "frame_3"},
            {"horizontalLayout_3", "QHBoxLayout", "groupBox_2"},
            {"per", "QSpinBox", "groupBox_2"},
            {"perunit", "QComboBox", "groupBox_2"},
            {"groupBox_3", "QGroupBox", "frame_3"},
            {"horizontalLayout_4", "QHBoxLayout", "groupBox_3"},
            {"viewtype", "QComboBox", "groupBox_3"},
            {"frame_4", "QFrame", "frame_6"},
            {"verticalLayout_8", "QVBoxLayout", "frame_4"},
            {"frame", "QFrame", "frame_4"},
            {"gridLayout_6", "QGridLayout", "frame"},
            {"c_green", "QButtonFrame", "frame"},
            {"label_2", "QLabel", "frame"},
            {"c_yellow", "QButtonFrame", "frame"},
            {"label_3", "QLabel", "frame"},
            {"c_red", "QButtonFrame", "frame"},
            {"label_6", "QLabel", "frame"},
            {"c_azure", "QButtonFrame", "frame"},
            {"label_14", "QLabel", "frame"},
            {"c_gray", "QButtonFrame", "frame"},
            {"label_9", "QLabel", "frame"},
            {"pushButton_5", "QPushButton", "frame_4"},
            {"tabWidget", "QTabWidget", "centralWidget"},
            {"tab", "QWidget", "qt_tabwidget_stackedwidget"},
            {"horizontalLayout_11", "QHBoxLayout", "tab"},
            {"frame_15", "QFrame", "tab"},
            {"verticalLayout_7", "QVBoxLayout", "frame_15"},
            {"gv", "QGraphicsView_m", "frame_15"},
            {"frame_9", "QFrame", "frame_15"},
            {"verticalLayout_6", "QVBoxLayout", "frame_9"},
            {"frame_13", "QFrame", "frame_9"},
            {"horizontalLayout_10", "QHBoxLayout", "frame_13"},
            {"label", "QLabel", "frame_13"},
            {"maxdxt", "QSpinBox", "frame_13"},
            {"dxtunit", "QComboBox", "frame_13"},
            {"label_7", "QLabel", "frame_13"},
            {"frame_14", "QFrame", "frame_9"},
            {"horizontalLayout_9", "QHBoxLayout", "frame_14"},
            {"label_8", "QLabel", "frame_14"},
            {"scale1", "QSlider", "frame_14"},
            {"l3", "QSpinBox", "frame_14"},
            {"l4", "QLabel", "frame_14"},
            {"tab_2", "QWidget", "qt_tabwidget_stackedwidget"},
            {"horizontalLayout", "QHBoxLayout", "tab_2"},
            {"treeWidget", "QTreeWidget", "tab_2"},
            {"tab_5", "QWidget", "qt_tabwidget_stackedwidget"},
            {"horizontalLayout_8", "QHBoxLayout", "tab_5"},
            {"frame_8", "QFrame", "tab_5"},
            {"verticalLayout_4", "QVBoxLayout", "frame_8"},
            {"onlynodata", "QCheckBox", "frame_8"},
            {"htmhead", "QCheckBox", "frame_8"},
            {"groupBox_4", "QGroupBox", "frame_8"},
            {"gridLayout_5", "QGridLayout", "groupBox_4"},
            {"chcolor", "QComboBox", "groupBox_4"},
            {"pushButton_8", "QPushButton", "groupBox_4"},
            {"groupBox_5", "QGroupBox", "frame_8"},
            {"gridLayout", "QGridLayout", "groupBox_5"},
            {"label_19", "QLabel", "groupBox_5"},
            {"clmn1", "QSpinBox", "groupBox_5"},
            {"label_20", "QLabel", "groupBox_5"},
            {"clmn2", "QSpinBox", "groupBox_5"},
            {"frame_10", "QFrame", "tab_5"},
            {"verticalLayout_5", "QVBoxLayout", "frame_10"},
            {"frame_12", "QFrame", "frame_10"},
            {"horizontalLayout_7", "QHBoxLayout", "frame_12"},
            {"label_12", "QLabel", "frame_12"},
            {"tab_4", "QWidget", "qt_tabwidget_stackedwidget"},
            {"verticalLayout_2", "QVBoxLayout", "tab_4"},
            {"frame_11", "QFrame", "tab_4"},
            {"gridLayout_4", "QGridLayout", "frame_11"},
            {"writelog", "QCheckBox", "frame_11"},
            {"logfile", "QLineEdit", "frame_11"},
            {"pushButton_7", "QPushButton", "frame_11"},
            {"limitelog", "QCheckBox", "frame_11"},
            {"logsize", "QSpinBox", "frame_11"},
            {"label_15", "QLabel", "frame_11"},
            {"log", "QListWidget", "tab_4"},
            {"tab_3", "QWidget", "qt_tabwidget_stackedwidget"},
            {"pushButton_4", "QPushButton", "tab_3"},
            {"pushButton_3", "QPushButton", "tab_3"},
            {"pushButton_2", "QPushButton", "tab_3"},
            {"lv1", "QListWidget", "tab_3"},
            {"pushButton", "QPushButton", "tab_3"},
            {"pushButton_6", "QPushButton", "tab_3"},
            {"pushButton_9", "QPushButton", "tab_3"},
            {"label_13", "QLabel", "tab_3"},
            {"sql", "QLineEdit", "tab_3"},
            {"tb", "QTableWidget", "tab_3"},
            {"pushButton_12", "QPushButton", "tab_3"},
            {"label_17", "QLabel", "tab_3"},
            {"tab_6", "QWidget", "qt_tabwidget_stackedwidget"},
            {"tb2", "QTableWidget", "tab_6"},
            {"sql2", "QLineEdit", "tab_6"},
            {"pushButton_10", "QPushButton", "tab_6"},
            {"label_16", "QLabel", "tab_6"},
            {"sqodbc", "QLineEdit", "tab_6"},
            {"pushButton_11", "QPushButton", "tab_6"},
            {"csv", "QLineEdit", "tab_6"},
            {"intotbl", "QLineEdit", "tab_6"},
            {"pro", "QLabel", "tab_6"},
        };
        // One row per table entry; QTest::newRow copies the tag, so the local table may go out of
        // scope afterwards.
        for (auto &r : rows)
            // clang-format off
            QTest::newRow(r[0]) << r[0] << r[1] << r[2];
        // clang-format on
    }
    void objects()
    {
        QFETCH(QString, name);
        QFETCH(QString, cls);
        QFETCH(QString, parent);
        // Collects every match rather than the first one, so a name used twice in the form fails
        // the count check.
        const QList<QObject *> all = host->findChildren<QObject *>(name);
        QCOMPARE(all.size(), 1);
        QObject *o = all.first();
        // Compares the exact class name, so a widget of a derived class fails here where a
        // qobject_cast would pass.
        QCOMPARE(QString(o->metaObject()->className()), cls);
        // Widgets are checked through their parent widget, which for a widget inside a layout is
        // the widget the layout manages.
        if (auto wd = qobject_cast<QWidget *>(o)) {
            QVERIFY(wd->parentWidget());
            QCOMPARE(wd->parentWidget()->objectName(), parent);
        } else {
            // A layout is installed on the widget that the table names.
            auto lay = qobject_cast<QLayout *>(o);
            // An object that is neither a widget nor a layout fails here.
            QVERIFY(lay);
            // For a layout, parentWidget is the widget it manages, whether it is installed there
            // directly or nested inside another layout.
            QVERIFY(lay->parentWidget());
            QCOMPARE(lay->parentWidget()->objectName(), parent);
            // Tells a layout installed on the widget apart from one nested inside another layout;
            // every layout in the table must be its widget's own top-level layout.
            QCOMPARE(lay->parentWidget()->layout(), lay);
        }
    }

    // Spacing and margins (left, top, right, bottom; -1 keeps the style's value).
    void layouts_data()
    {
        // Layout name to look up.
        QTest::addColumn<QString>("name");
        // Spacing for box layouts, horizontal spacing for grids.
        QTest::addColumn<int>("spacing");
        // Vertical spacing, read only for grid layouts; box-layout rows repeat the spacing value
        // so that all rows have the same shape.
        QTest::addColumn<int>("vspacing");
        // Four margins in the order left, top, right, bottom.
        QTest::addColumn<QList<int>>("m");
        // One row of the table: name, both spacings and the four margins in the same order.
        struct R
        {
            const char *n;
            int s, vs, l, t, r, b;
        };
        // For example, gridLayout_6 has horizontal spacing 6, vertical spacing 4, top and bottom
        // margins 6, and style margins on the left and right.
        const R rows[] = {
            {"verticalLayout", 0, 0, 8, 8, 8, 8},         {"horizontalLayout_6", 8, 8, 0, 0, 0, 0},
            {"verticalLayout_3", 9, 9, 0, 0, 0, 0},       {"gridLayout_7", 8, 8, 0, 0, 0, 0},
            {"horizontalLayout_5", 6, 6, 0, 0, 0, 0},     {"horizontalLayout_2", 6, 6, 15, 6, 13, 13},
            {"horizontalLayout_3", 6, 6, 15, 6, 13, 13},  {"horizontalLayout_4", 6, 6, 15, 6, 13, 13},
            {"verticalLayout_8", 8, 8, 0, 0, 0, 0},       {"gridLayout_6", 6, 4, -1, 6, -1, 6},
            {"horizontalLayout_11", 6, 6, 0, 0, -1, -1},  {"verticalLayout_7", 9, 9, 0, 0, 0, 0},
            {"verticalLayout_6", 9, 9, 0, 0, 0, 0},       {"horizontalLayout_10", 6, 6, 0, 0, 0, 0},
            {"horizontalLayout_9", 6, 6, 0, 0, 0, 0},     {"horizontalLayout", 6, 6, 11, 11, 11, 11},
            {"horizontalLayout_8", 6, 6, 11, 11, 11, 11}, {"verticalLayout_4", 2, 2, 0, 0, 0, 0},
            {"gridLayout_5", 6, 6, 15, 6, 13, 13},        {"gridLayout", 6, 6, 11, 11, 11, 11},
            {"verticalLayout_5", 6, 6, 0, 0, 0, 0},       {"horizontalLayout_7", 6, 6, 0, 0, 0, 0},
            {"verticalLayout_2", 6, 6, -1, 7, -1, -1},    {"gridLayout_4", 6, 6, 0, 0, 0, 0},
        };
        // Packs the four margins into one list column so that each row stays a single line.
        for (auto &r : rows)
            // clang-format off
            QTest::newRow(r.n) << r.n << r.s << r.vs << QList<int>{r.l, r.t, r.r, r.b};
        // clang-format on
    }
    void layouts()
    {
        QFETCH(QString, name);
        QFETCH(int, spacing);
        QFETCH(int, vspacing);
        QFETCH(QList<int>, m);
        // find returns nullptr for an unknown name or a non-layout object, which the QVERIFY below
        // reports.
        QLayout *lay = find<QLayout>(name);
        QVERIFY(lay);
        // A margin the form leaves to the style is what the style gives the layout's widget.
        QWidget *pw = lay->parentWidget();
        // The default margins are asked of the style with the layout's own widget passed in,
        // because a style may return different margins for different widgets.
        const QMargins def(pw->style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, pw),
                           pw->style()->pixelMetric(QStyle::PM_LayoutTopMargin, nullptr, pw),
                           pw->style()->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, pw),
                           pw->style()->pixelMetric(QStyle::PM_LayoutBottomMargin, nullptr, pw));
        // Each negative entry is replaced by the style value; for verticalLayout_2 with {-1, 7,
        // -1, -1} the expected margins are (style left, 7, style right, style bottom).
        const QMargins want(m[0] < 0 ? def.left() : m[0], m[1] < 0 ? def.top() : m[1],
                            m[2] < 0 ? def.right() : m[2], m[3] < 0 ? def.bottom() : m[3]);
        // The margins are compared as a whole, so a mismatch on any one side fails.
        QCOMPARE(lay->contentsMargins(), want);
        // A grid keeps separate horizontal and vertical spacing, and both are compared.
        if (auto g = qobject_cast<QGridLayout *>(lay)) {
            QCOMPARE(g->horizontalSpacing(), spacing);
            QCOMPARE(g->verticalSpacing(), vspacing);
        } else {
            // A box layout has one spacing value; the vspacing column is not read here.
            QCOMPARE(lay->spacing(), spacing);
        }
    }

    // Items of each layout in order: widgets by name, spacers as "~w x h".
    void layoutItems_data()
    {
        // Layout name to look up.
        QTest::addColumn<QString>("name");
        // Expected items in layout order: a widget by object name, or a spacer as
        // "~<width>x<height> <horizontal policy>/<vertical policy>".
        QTest::addColumn<QStringList>("items");
        // clang-format off
        QTest::newRow("verticalLayout") << "verticalLayout" << QStringList{"frame_6", "tabWidget"};
        QTest::newRow("horizontalLayout_6") << "horizontalLayout_6" << QStringList{"frame_5", "frame_4"};
        // A spacer written as ~0x14 has a size hint of 0 by 14 with a Minimum horizontal and an
        // Expanding vertical policy.
        QTest::newRow("verticalLayout_3") << "verticalLayout_3" << QStringList{"frame_2", "frame_3", "~0x14 Minimum/Expanding"};
        QTest::newRow("horizontalLayout_5") << "horizontalLayout_5" << QStringList{"groupBox", "groupBox_2", "groupBox_3"};
        QTest::newRow("horizontalLayout_2") << "horizontalLayout_2" << QStringList{"autoupd", "updunit"};
        QTest::newRow("horizontalLayout_3") << "horizontalLayout_3" << QStringList{"per", "perunit"};
        QTest::newRow("horizontalLayout_4") << "horizontalLayout_4" << QStringList{"viewtype"};
        QTest::newRow("verticalLayout_8") << "verticalLayout_8" << QStringList{"frame", "pushButton_5"};
        // Here the fixed-width spacer comes before frame_15, so it sits left of the frame.
        QTest::newRow("horizontalLayout_11") << "horizontalLayout_11" << QStringList{"~40x20 Fixed/Minimum", "frame_15"};
        QTest::newRow("verticalLayout_7") << "verticalLayout_7" << QStringList{"~20x40 Minimum/Fixed", "gv", "frame_9"};
        QTest::newRow("verticalLayout_6") << "verticalLayout_6" << QStringList{"frame_13", "frame_14"};
        QTest::newRow("horizontalLayout_10") << "horizontalLayout_10" << QStringList{"label", "maxdxt", "dxtunit", "label_7"};
        QTest::newRow("horizontalLayout_9") << "horizontalLayout_9" << QStringList{"label_8", "scale1", "l3", "l4", "~40x20 Expanding/Minimum"};
        QTest::newRow("horizontalLayout") << "horizontalLayout" << QStringList{"treeWidget"};
        QTest::newRow("horizontalLayout_8") << "horizontalLayout_8" << QStringList{"frame_8", "~40x20 Expanding/Minimum", "frame_10"};
        QTest::newRow("verticalLayout_4") << "verticalLayout_4" << QStringList{"onlynodata", "htmhead", "groupBox_4", "groupBox_5", "~20x40 Minimum/Expanding"};
        QTest::newRow("verticalLayout_5") << "verticalLayout_5" << QStringList{"frame_12", "~20x40 Minimum/Expanding"};
        QTest::newRow("horizontalLayout_7") << "horizontalLayout_7" << QStringList{"~40x20 Expanding/Minimum", "label_12"};
        QTest::newRow("verticalLayout_2") << "verticalLayout_2" << QStringList{"frame_11", "log"};
        // clang-format on
    }
    void layoutItems()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, items);
        QLayout *lay = find<QLayout>(name);
        QVERIFY(lay);
        // QSizePolicy registers Policy as a Qt enum, so valueToKey yields names such as
        // "Expanding" that match the strings in the data table.
        static const QMetaEnum pol = QMetaEnum::fromType<QSizePolicy::Policy>();
        QStringList got;
        // Items that are neither a widget nor a spacer, such as a nested layout, add nothing to
        // the list, so the rows describe only widgets and spacers.
        for (int i = 0; i < lay->count(); ++i) {
            QLayoutItem *it = lay->itemAt(i);
            if (it->widget()) {
                got << it->widget()->objectName();
            } else if (QSpacerItem *sp = it->spacerItem()) {
                // A 40 by 20 spacer that grows sideways prints as "~40x20 Expanding/Minimum".
                got << QString("~%1x%2 %3/%4")
                           .arg(sp->sizeHint().width())
                           .arg(sp->sizeHint().height())
                           .arg(pol.valueToKey(sp->sizePolicy().horizontalPolicy()))
                           .arg(pol.valueToKey(sp->sizePolicy().verticalPolicy()));
            }
        }
        // Comparing whole lists checks both the set of items and their order.
        QCOMPARE(got, items);
    }

    // Cells of the grids: row, column, row span, column span.
    void gridCells_data()
    {
        // Name of the grid layout.
        QTest::addColumn<QString>("grid");
        // Name of the widget that the cell holds.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("cell"); // x = column, y = row, width = column span, height = row span
        // The lambda takes row before column, as a grid does, but stores them in QRect order with
        // the column first; spans default to 1 and each row tag reads "grid/widget".
        auto row = [](const char *g, const char *n, int r, int c, int rs = 1, int cs = 1) {
            // clang-format off
            QTest::newRow(qPrintable(QString("%1/%2").arg(g, n))) << g << n << QRect(c, r, cs, rs);
            // clang-format on
        };
        row("gridLayout_7", "label_4", 0, 0);
        row("gridLayout_7", "label_5", 0, 1);
        // updnow sits at row 0, column 2 with a row span of 2, stored as QRect(2, 0, 1, 2), so it
        // covers both status rows.
        row("gridLayout_7", "updnow", 0, 2, 2, 1);
        row("gridLayout_7", "label_10", 1, 0);
        row("gridLayout_7", "label_11", 1, 1);
        // The swatches and their labels are parallel arrays: swatch i takes row i, column 0, and
        // its label takes row i, column 1.
        const char *sw[] = {"c_green", "c_yellow", "c_red", "c_azure", "c_gray"};
        const char *lb[] = {"label_2", "label_3", "label_6", "label_14", "label_9"};
        for (int i = 0; i < 5; ++i) {
            row("gridLayout_6", sw[i], i, 0);
            row("gridLayout_6", lb[i], i, 1);
        }
        row("gridLayout_5", "chcolor", 0, 0);
        row("gridLayout_5", "pushButton_8", 0, 1);
        row("gridLayout", "label_19", 0, 0);
        row("gridLayout", "clmn1", 0, 1);
        row("gridLayout", "label_20", 1, 0);
        row("gridLayout", "clmn2", 1, 1);
        row("gridLayout_4", "writelog", 0, 0);
        // logfile takes columns 1 to 3 of row 0, so pushButton_7 lands in column 4.
        row("gridLayout_4", "logfile", 0, 1, 1, 3);
        row("gridLayout_4", "pushButton_7", 0, 4);
        row("gridLayout_4", "limitelog", 1, 0);
        row("gridLayout_4", "logsize", 1, 1);
        row("gridLayout_4", "label_15", 1, 2);
    }
    // Checks that each named widget sits in the expected cell of its grid.
    void gridCells()
    {
        QFETCH(QString, grid);
        QFETCH(QString, name);
        QFETCH(QRect, cell);
        auto g = find<QGridLayout>(grid);
        QVERIFY(g);
        // indexOf returns -1 both when the widget belongs to another layout and when find returned
        // nullptr, and either case fails the next check.
        const int idx = g->indexOf(find<QWidget>(name));
        QVERIFY(idx >= 0);
        int r, c, rs, cs;
        // getItemPosition reports row and column with the spans; they are put back into the same
        // QRect order as the data.
        g->getItemPosition(idx, &r, &c, &rs, &cs);
        QCOMPARE(QRect(c, r, cs, rs), cell);
    }
    void gridSpacers()
    {
        // The spacers of the grids: one beside clmn1, one after label_15 over two columns.
        auto spacerAt = [](QGridLayout *g, int row, int col, int *colspan) -> QSpacerItem * {
            // Looks through all items of the grid, because a cell holding a spacer has no name to
            // search for.
            for (int i = 0; i < g->count(); ++i) {
                int r, c, rs, cs;
                g->getItemPosition(i, &r, &c, &rs, &cs);
                // A widget in the same cell is passed over; the first spacer found at that row and
                // column wins.
                if (r == row && c == col && g->itemAt(i)->spacerItem()) {
                    *colspan = cs;
                    return g->itemAt(i)->spacerItem();
                }
            }
            // A null result fails the QVERIFY at the call site before cs is read.
            return nullptr;
        };
        // Starts at 0 so a stale span can never carry over from an earlier lookup.
        int cs = 0;
        // Row 0, column 2 of gridLayout, just right of clmn1 in column 1.
        QSpacerItem *s = spacerAt(find<QGridLayout>("gridLayout"), 0, 2, &cs);
        QVERIFY(s);
        QCOMPARE(s->sizeHint(), QSize(40, 20));
        QCOMPARE(s->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(cs, 1);
        // Row 1, column 3 of gridLayout_4, just right of label_15 in column 2.
        s = spacerAt(find<QGridLayout>("gridLayout_4"), 1, 3, &cs);
        QVERIFY(s);
        QCOMPARE(s->sizeHint(), QSize(468, 18));
        QCOMPARE(s->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(s->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        // A span of 2 covers columns 3 and 4, so the spacer reaches under pushButton_7.
        QCOMPARE(cs, 2);
    }

    void numbers_data()
    {
        // Name of a spin box or slider.
        QTest::addColumn<QString>("name");
        // Lowest allowed value.
        QTest::addColumn<int>("minimum");
        // Highest allowed value.
        QTest::addColumn<int>("maximum");
        // Value set by the form.
        QTest::addColumn<int>("value");
        // Fixed width in pixels, or 0 for a widget whose width is left free.
        QTest::addColumn<int>("fixedWidth"); // 0: not fixed
        // clang-format off
        QTest::newRow("autoupd") << "autoupd" << 1 << 9999 << 16 << 64;
        // per has the same range, starting value and fixed width as autoupd.
        QTest::newRow("per") << "per" << 1 << 9999 << 16 << 64;
        QTest::newRow("maxdxt") << "maxdxt" << 1 << 9999 << 16 << 0;
        // l3 starts at 0 and allows 0 to 100.
        QTest::newRow("l3") << "l3" << 0 << 100 << 0 << 0;
        QTest::newRow("clmn1") << "clmn1" << 1 << 99 << 1 << 0;
        QTest::newRow("clmn2") << "clmn2" << 1 << 99 << 1 << 0;
        QTest::newRow("logsize") << "logsize" << 1 << 9999 << 1 << 0;
        // The only slider in the table, which the test method checks along a separate path.
        QTest::newRow("scale1") << "scale1" << 1 << 100 << 100 << 0;
        // clang-format on
    }
    void numbers()
    {
        QFETCH(QString, name);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(int, fixedWidth);
        QWidget *wd = find<QWidget>(name);
        QVERIFY(wd);
        // Spin boxes are told apart from the slider by cast; l3 is the one spin box drawn without
        // arrow buttons.
        if (auto s = qobject_cast<QSpinBox *>(wd)) {
            QCOMPARE(s->minimum(), minimum);
            QCOMPARE(s->maximum(), maximum);
            QCOMPARE(s->value(), value);
            QCOMPARE(s->buttonSymbols(),
                     name == "l3" ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
        } else {
            // Anything that is neither a spin box nor a slider fails here.
            auto sl = qobject_cast<QSlider *>(wd);
            QVERIFY(sl);
            QCOMPARE(sl->minimum(), minimum);
            QCOMPARE(sl->maximum(), maximum);
            QCOMPARE(sl->value(), value);
            // The handle position must match the value; with no drag in progress the two are
            // equal.
            QCOMPARE(sl->sliderPosition(), value);
            QCOMPARE(sl->orientation(), Qt::Horizontal);
            QCOMPARE(sl->singleStep(), 1);
            QCOMPARE(sl->pageStep(), 10);
            QCOMPARE(sl->tickPosition(), QSlider::TicksAbove);
            QCOMPARE(sl->tickInterval(), 10);
            // The slider's minimum width is fixed at 250 pixels, whatever the fixedWidth column
            // says.
            QCOMPARE(sl->minimumWidth(), 250);
        }
        // A fixed width means the minimum and maximum widths are both that value.
        if (fixedWidth) {
            QCOMPARE(wd->minimumWidth(), fixedWidth);
            QCOMPARE(wd->maximumWidth(), fixedWidth);
        } else {
            // No fixed width means the maximum width is still Qt's unbounded default.
            QCOMPARE(wd->maximumWidth(), QWIDGETSIZE_MAX);
        }
    }

    void lists_data()
    {
        // Combo box name.
        QTest::addColumn<QString>("name");
        // Item texts in order.
        QTest::addColumn<QStringList>("items");
        // Index the form selects.
        QTest::addColumn<int>("current");
        // Turns UTF-8 literals into QStrings so that the Cyrillic item texts compare exactly.
        auto u = [](std::initializer_list<const char *> l) {
            QStringList r;
            for (auto s : l)
                r << QString::fromUtf8(s);
            return r;
        };
        // clang-format off
        QTest::newRow("updunit") << "updunit" << u({"< никогда >", "минут", "часов", "дней"}) << 0;
        QTest::newRow("perunit") << "perunit" << u({"< всё >", "минут", "часов", "дней", "месяцев"}) << 0;
        QTest::newRow("viewtype") << "viewtype" << u({"Полную статистику", "Последнюю проверку"}) << 0;
        QTest::newRow("dxtunit") << "dxtunit" << u({"секунд", "минут", "часов", "дней", "месяцев"}) << 0;
        // chcolor is the one combo box whose selection starts at index 1 instead of 0.
        QTest::newRow("chcolor") << "chcolor" << u({"цвет последней проверки", "жёлтый при ошибках или сплошной"}) << 1;
        // clang-format on
    }
    void lists()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, items);
        QFETCH(int, current);
        // A null result fails here instead of crashing in the loop below.
        auto c = find<QComboBox>(name);
        QVERIFY(c);
        QStringList got;
        // Item texts are read one by one, so both the number of items and their order count.
        for (int i = 0; i < c->count(); ++i)
            got << c->itemText(i);
        QCOMPARE(got, items);
        QCOMPARE(c->currentIndex(), current);
        // Ties the selected index to its text, catching an item list that is right but selected on
        // the wrong entry.
        QCOMPARE(c->currentText(), items.at(current));
    }

    void texts_data()
    {
        // Object name to look up.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // An empty expected text means the widget starts blank; whatever fills it later is outside
        // what setupUi sets.
        const char *rows[][2] = {
            {"label_4", "Время последнего обновления, [ВПО] :"},
            {"label_5", ""},
            {"updnow", "Обновить сейчас"},
            {"label_10", "До следующего авто-обновления осталось"},
            {"label_11", ""},
            {"groupBox", "Авто-обновление каждые..."},
            {"groupBox_2", "Смотреть статистику за ... до [ВПО]"},
            {"groupBox_3", "Выводить..."},
            {"label_2", "Данные есть"},
            {"label_3", "Внимание"},
            {"label_6", "Данных нет"},
            {"label_14", "Ошибка данных"},
            {"label_9", "Неизвестно"},
            {"pushButton_5", "Прочие настройки"},
            {"label", "Если проверка не проводилась более"},
            {"label_7", ", считать, что состояние данных неизвестно (серый)"},
            {"label_8", "Масштаб"},
            {"l4", "%"},
            {"onlynodata", "Выводить только станции\nс ошибками/пропусками"},
            {"htmhead", "Выводить в html-файлы заголовочные\nтэги (<html>, <body> и т.д.)"},
            {"groupBox_4", "Цвет канала для полной статистики"},
            {"pushButton_8", "?"},
            {"groupBox_5", "Количество столбцов в html-файлах"},
            {"label_19", "главном"},
            {"label_20", "2-го уровня"},
            {"label_12", "[html] означает, что эта опция также повлияет\nна вывод в HTML-файл"},
            {"writelog", "Записывать журнал в файл"},
            {"logfile", ""},
            {"pushButton_7", "Выбрать"},
            {"limitelog", "Файл журнала не более"},
            {"label_15", "КБайт"},
            {"pushButton_4", "hide form"},
            {"pushButton_3", "timer show"},
            {"pushButton_2", "create"},
            {"pushButton", "start thread"},
            {"pushButton_6", "check on thread"},
            {"pushButton_9", "Execute SQL on the SQLite database"},
            {"label_13", "TextLabel"},
            {"sql", "select id,s,i,f,d from tbl1"},
            {"pushButton_12", "<- change color"},
            {"label_17", "TextLabel"},
            {"sql2", "select id,s,i,f,d from tbl1"},
            {"pushButton_10", "Execute SQL on the SQLite database"},
            {"label_16", "ODBC"},
            {"sqodbc", "sqlitedb"},
            {"pushButton_11", "Load CSV into the table ->"},
            {"csv", "u:/dbo_SITE.txt"},
            {"intotbl", "site"},
            {"pro", ""},
        };
        // Expected texts pass through fromUtf8 so that the Cyrillic literals compare exactly.
        for (auto &r : rows)
            // clang-format off
            QTest::newRow(r[0]) << r[0] << QString::fromUtf8(r[1]);
        // clang-format on
    }
    void texts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        // Looked up as a plain QObject, since textOf picks the class itself.
        QObject *o = find(name);
        QVERIFY(o);
        // textOf returns its marker for an unsupported class, which fails here.
        QCOMPARE(textOf(o), text);
    }

    // Fonts, frames, size policies and view settings the form applies; every name used here
    // already passed the objects test, so the lookups are not checked for null.
    void looks()
    {
        // Reads whether the named widget's font is bold.
        auto bold = [&](const char *n) { return find<QWidget>(n)->font().bold(); };
        QVERIFY(bold("label_4"));
        QVERIFY(bold("updnow"));
        // updnow is bold at the same point size as the window, 10.
        QCOMPARE(find<QWidget>("updnow")->font().pointSize(), 10);
        QVERIFY(!bold("label_10"));
        // updnow grows vertically, which lets it fill the two grid rows it spans.
        QCOMPARE(find<QWidget>("updnow")->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(find<QWidget>("updnow")->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        // The top area can widen but not grow taller; any extra height goes to the tabs.
        QCOMPARE(find<QWidget>("frame_6")->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(find<QWidget>("frame_6")->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

        // The three value fields are sunken panels, setting them apart from plain labels.
        for (const char *n : {"label_5", "label_11", "pro"}) {
            QCOMPARE(find<QFrame>(n)->frameShape(), QFrame::Panel);
            QCOMPARE(find<QFrame>(n)->frameShadow(), QFrame::Sunken);
        }
        // label_11 is forced to rich text while label_5 keeps automatic detection.
        QCOMPARE(find<QLabel>("label_11")->textFormat(), Qt::RichText);
        QCOMPARE(find<QLabel>("label_5")->textFormat(), Qt::AutoText);
        QCOMPARE(find<QFrame>("frame")->frameShape(), QFrame::Box);
        // The layout frames are drawn without any border; their shadow stays Raised, which the
        // form also sets.
        for (const char *n : {"frame_6", "frame_5", "frame_2", "frame_3", "frame_4", "frame_15", "frame_9",
                              "frame_13", "frame_14", "frame_8", "frame_10", "frame_12", "frame_11"}) {
            QCOMPARE(find<QFrame>(n)->frameShape(), QFrame::NoFrame);
            QCOMPARE(find<QFrame>(n)->frameShadow(), QFrame::Raised);
        }

        // l4 has no frame shape, so its Sunken shadow has no visible effect; the test still pins
        // both values.
        auto l4 = find<QLabel>("l4");
        QCOMPARE(l4->frameShape(), QFrame::NoFrame);
        QCOMPARE(l4->frameShadow(), QFrame::Sunken);
        QCOMPARE(l4->textInteractionFlags(), Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                                 | Qt::LinksAccessibleByMouse | Qt::TextEditable);

        // gv is checked through the QGraphicsView interface, because its real class from the
        // objects table is known here only by name.
        auto gv = find<QGraphicsView>("gv");
        QCOMPARE(gv->alignment(), Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(gv->dragMode(), QGraphicsView::ScrollHandDrag);
        QCOMPARE(gv->viewportUpdateMode(), QGraphicsView::FullViewportUpdate);

        // The tree uses a monospaced 10-point font and a single column.
        auto tree = find<QTreeWidget>("treeWidget");
        QCOMPARE(tree->font().family(), QString("Courier New"));
        QCOMPARE(tree->font().pointSize(), 10);
        QCOMPARE(tree->columnCount(), 1);
        QVERIFY(tree->isHeaderHidden());
        // The header label is set even though the header is hidden.
        QCOMPARE(tree->headerItem()->text(0), QString("Data tree"));
        QCOMPARE(tree->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(find<QWidget>("lv1")->font().family(), QString("Courier"));
        // label_13 fills its own background.
        QVERIFY(find<QWidget>("label_13")->autoFillBackground());
        // The "?" button is fixed at 26 pixels wide.
        QCOMPARE(find<QWidget>("pushButton_8")->minimumWidth(), 26);
        QCOMPARE(find<QWidget>("pushButton_8")->maximumWidth(), 26);

        // All four check boxes start unchecked.
        for (const char *n : {"onlynodata", "htmhead", "writelog", "limitelog"})
            QVERIFY(!find<QCheckBox>(n)->isChecked());
    }

    void swatches_data()
    {
        // Swatch name.
        QTest::addColumn<QString>("name");
        // Expected fill colour.
        QTest::addColumn<QColor>("color");
        // clang-format off
        QTest::newRow("c_green") << "c_green" << QColor(0, 255, 0);
        QTest::newRow("c_yellow") << "c_yellow" << QColor(255, 255, 0);
        QTest::newRow("c_red") << "c_red" << QColor(255, 0, 0);
        QTest::newRow("c_azure") << "c_azure" << QColor(0, 255, 255);
        QTest::newRow("c_gray") << "c_gray" << QColor(128, 128, 128);
        // clang-format on
    }
    void swatches()
    {
        QFETCH(QString, name);
        QFETCH(QColor, color);
        auto f = find<QFrame>(name);
        QVERIFY(f);
        // The class is checked by name because QButtonFrame is known here only through its
        // meta-object, not its header.
        QVERIFY(f->inherits("QButtonFrame"));
        // Every swatch is exactly 16 by 16 pixels.
        QCOMPARE(f->minimumSize(), QSize(16, 16));
        QCOMPARE(f->maximumSize(), QSize(16, 16));
        QCOMPARE(f->frameShape(), QFrame::Box);
        QCOMPARE(f->frameShadow(), QFrame::Plain);
        // The swatch paints its own background, so the Window colour of its palette is what shows.
        QVERIFY(f->autoFillBackground());
        // The colour must be the same in the active, inactive and disabled groups, so a swatch
        // looks the same in every window state.
        for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(f->palette().brush(g, QPalette::Window).style(), Qt::SolidPattern);
            QCOMPARE(f->palette().color(g, QPalette::Window), color);
        }
    }

    void toolTips()
    {
        QStringList withTip;
        // Looks at every widget under the window, including the internal ones Qt creates, so an
        // unexpected tooltip anywhere fails the list check.
        for (QWidget *wd : host->findChildren<QWidget *>())
            if (!wd->toolTip().isEmpty())
                withTip << wd->objectName();
        // findChildren returns tree order, so the names are sorted before they are compared with a
        // fixed list.
        withTip.sort();
        // Only these four widgets may carry a tooltip.
        QCOMPARE(withTip, (QStringList{"c_azure", "c_yellow", "label_14", "label_3"}));
        QCOMPARE(find<QWidget>("c_yellow")->toolTip(), yellowTip);
        QCOMPARE(find<QWidget>("label_3")->toolTip(), yellowTip);
        QCOMPARE(find<QWidget>("c_azure")->toolTip(), azureTip);
        QCOMPARE(find<QWidget>("label_14")->toolTip(), azureTip);
    }

    void pages()
    {
        // Checks the tab pages in the tab widget's order.
        auto tabs = find<QTabWidget>("tabWidget");
        QStringList names, labels;
        for (int i = 0; i < tabs->count(); ++i) {
            names << tabs->widget(i)->objectName();
            labels << tabs->tabText(i);
            // Every page is a plain QWidget and not a subclass.
            QCOMPARE(QString(tabs->widget(i)->metaObject()->className()), QString("QWidget"));
        }
        // Tab order and object-name order differ: tab_5 comes before tab_4, which comes before
        // tab_3.
        QCOMPARE(names, (QStringList{"tab", "tab_2", "tab_5", "tab_4", "tab_3", "tab_6"}));
        QCOMPARE(labels, (QStringList{QString::fromUtf8("График"), QString::fromUtf8("Дерево"),
                                      QString::fromUtf8("Настройки вывода"), QString::fromUtf8("Журнал"),
                                      "Test", "ODBC test"}));
        // The form opens on the second tab, tab_2, not the first.
        QCOMPARE(tabs->currentIndex(), 1);
        QCOMPARE(tabs->currentWidget()->objectName(), QString("tab_2"));
        // The two test pages have no layout, so their widgets keep the fixed geometries checked in
        // testPages.
        QVERIFY(!find<QWidget>("tab_3")->layout());
        QVERIFY(!find<QWidget>("tab_6")->layout());
    }

    // The test pages: fixed geometries, listed in creation order, which is also the focus order.
    void testPages_data()
    {
        // Page name.
        QTest::addColumn<QString>("page");
        // Widgets of the page in creation order.
        QTest::addColumn<QStringList>("names");
        // Expected geometry of each widget, in the same order as the names.
        QTest::addColumn<QList<QRect>>("geometries");
        // clang-format off
        QTest::newRow("tab_3") << "tab_3"
            << QStringList{"pushButton_4", "pushButton_3", "pushButton_2", "lv1", "pushButton", "pushButton_6",
                           "pushButton_9", "label_13", "sql", "tb", "pushButton_12", "label_17"}
            << QList<QRect>{{8, 76, 75, 24}, {8, 40, 75, 24}, {356, 12, 75, 24}, {100, 12, 249, 353},
                            {356, 52, 85, 23}, {448, 52, 109, 23}, {404, 164, 225, 23}, {360, 84, 77, 16},
                            {404, 136, 365, 20}, {160, 196, 609, 169}, {448, 80, 109, 23}, {564, 84, 193, 16}};
        // The tab_6 row, listed in the same way as tab_3.
        QTest::newRow("tab_6") << "tab_6"
            << QStringList{"tb2", "sql2", "pushButton_10", "label_16", "sqodbc", "pushButton_11", "csv", "intotbl", "pro"}
            << QList<QRect>{{160, 196, 609, 169}, {404, 136, 365, 20}, {404, 164, 225, 23}, {160, 168, 46, 13},
                            {212, 164, 113, 20}, {404, 60, 173, 23}, {152, 60, 237, 20}, {588, 60, 113, 20},
                            {404, 32, 173, 21}};
        // clang-format on
    }
    // Checks the widgets of each page: their order, their positions and the order in which they
    // take focus.
    void testPages()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, names);
        QFETCH(QList<QRect>, geometries);
        QWidget *p = find<QWidget>(page);
        QStringList order;
        // children() keeps creation order; non-widget children are left out, so only widgets are
        // compared.
        for (QObject *c : p->children())
            if (c->isWidgetType())
                order << c->objectName();
        QCOMPARE(order, names);
        // Geometry is relative to the page, which is the parent of each widget.
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(find<QWidget>(names.at(i))->geometry(), geometries.at(i));
        // Focus order among the focusable widgets follows creation order.
        QStringList focusable, chain;
        // Only widgets that accept Tab focus join the chain; labels drop out, while buttons,
        // lists, tables and line edits stay.
        for (const QString &n : names)
            if (find<QWidget>(n)->focusPolicy() & Qt::TabFocus)
                focusable << n;
        // The walk starts at the first focusable widget of the page.
        QWidget *wd = find<QWidget>(focusable.first());
        // The focus chain runs through every widget of the window, so the page's widgets come
        // interleaved with others. The loop keeps the first visit of each name and stops once all
        // are found, or after four times the page's widget count.
        for (int i = 0; i < 4 * names.size() && chain.size() < focusable.size();
             ++i, wd = wd->nextInFocusChain())
            if (focusable.contains(wd->objectName()) && !chain.contains(wd->objectName()))
                chain << wd->objectName();
        // The focus chain must visit the focusable widgets in the same order as they were created.
        QCOMPARE(chain, focusable);
    }

    // Every handler is bound to its widget's signal by name, and nothing else reaches it.
    void handlers_data()
    {
        // Sender object name.
        QTest::addColumn<QString>("object");
        // Signal signature as the meta-object stores it.
        QTest::addColumn<QByteArray>("signal");
        const char *rows[][2] = {
            {"viewtype", "currentIndexChanged(int)"},
            {"l3", "valueChanged(int)"},
            {"per", "valueChanged(int)"},
            {"autoupd", "valueChanged(int)"},
            {"perunit", "currentIndexChanged(int)"},
            {"updunit", "currentIndexChanged(int)"},
            {"updnow", "clicked()"},
            {"pushButton_5", "clicked()"},
            {"pushButton_4", "clicked()"},
            {"pushButton_2", "clicked()"},
            {"pushButton_3", "clicked()"},
            {"scale1", "valueChanged(int)"},
            {"tabWidget", "currentChanged(int)"},
            {"onlynodata", "stateChanged(int)"},
            {"pushButton", "clicked()"},
            {"pushButton_6", "clicked()"},
            {"pushButton_7", "clicked()"},
            {"c_green", "clicked()"},
            {"c_yellow", "clicked()"},
            {"c_red", "clicked()"},
            {"c_azure", "clicked()"},
            {"c_gray", "clicked()"},
            {"pushButton_8", "clicked()"},
            {"chcolor", "currentIndexChanged(int)"},
            {"pushButton_9", "clicked()"},
            {"pushButton_10", "clicked()"},
            {"pushButton_11", "clicked()"},
            {"htmhead", "stateChanged(int)"},
            {"pushButton_12", "clicked()"},
        };
        // One row per bound handler; the row tag is the sender's name.
        for (auto &r : rows)
            // clang-format off
            QTest::newRow(r[0]) << r[0] << QByteArray(r[1]);
        // clang-format on
    }
    // Emits each signal directly and checks that exactly its own handler runs.
    void handlers()
    {
        QFETCH(QString, object);
        QFETCH(QByteArray, signal);
        QObject *o = find(object);
        QVERIFY(o);
        // indexOfSignal needs the exact signature, so where a signal is overloaded only the listed
        // form counts.
        const int idx = o->metaObject()->indexOfSignal(signal.constData());
        QVERIFY(idx >= 0);
        // Cleared before the emit, so the list afterwards holds only what this signal caused.
        host->calls.clear();
        QMetaMethod m = o->metaObject()->method(idx);
        // Invoking a signal's meta-method emits it. Signals that take an int get 1, and others get
        // no arguments.
        if (signal.endsWith("(int)"))
            QVERIFY(m.invoke(o, Qt::DirectConnection, Q_ARG(int, 1)));
        else
            QVERIFY(m.invoke(o, Qt::DirectConnection));
        // For example, "tabWidget" with "currentChanged(int)" gives "on_tabWidget_currentChanged".
        const QString slot = "on_" + object + "_" + QString::fromLatin1(signal.left(signal.indexOf('(')));
        // Exactly one entry, so a second connection or a stray handler also fails.
        QCOMPARE(host->calls, QStringList{slot});
    }

    void realInputReachesHandlers()
    {
        // A fresh window, because clicks and selection changes would alter the shared host.
        FormHost h;
        QVERIFY(h.calls.isEmpty());
        // mouseClick presses and releases at the widget's centre, so clicked comes from real mouse
        // input rather than a direct emit.
        QTest::mouseClick(h.ui.updnow, Qt::LeftButton);
        // c_red is a frame-based swatch rather than a button, yet a mouse click on it must reach
        // on_c_red_clicked.
        QTest::mouseClick(h.ui.c_red, Qt::LeftButton);
        // Moving perunit from index 0 to 2 is a real change, so currentIndexChanged fires.
        h.ui.perunit->setCurrentIndex(2);
        // Checking the box changes its state, which fires stateChanged.
        h.ui.onlynodata->setChecked(true);
        // tabWidget starts on index 1, so moving to 3 fires currentChanged.
        h.ui.tabWidget->setCurrentIndex(3);
        // The handlers must run once each, in the order the actions were taken.
        QCOMPARE(h.calls,
                 (QStringList{"on_updnow_clicked", "on_c_red_clicked", "on_perunit_currentIndexChanged",
                              "on_onlynodata_stateChanged", "on_tabWidget_currentChanged"}));
    }

    // A language change runs the retranslate step: every text comes from the context "Mainu",
    // and removing the translation brings back the form's own texts, edited ones included.
    void retranslate()
    {
        // A fresh window, since a retranslate rewrites the texts.
        FormHost h;
        // Replaces the source texts with other values first, so the check after the language
        // change shows that retranslateUi rewrote them.
        h.ui.updnow->setText("12:00:00");
        h.ui.sql->setText("select 1");
        h.ui.groupBox->setTitle("x");
        h.ui.label_3->setToolTip("x");
        h.ui.tabWidget->setTabText(0, "x");
        h.ui.perunit->setItemText(3, "x");
        // These selection changes fire handlers, which is why calls is cleared below.
        h.ui.perunit->setCurrentIndex(2);
        h.ui.updunit->setCurrentIndex(1);
        h.ui.logfile->setText("/var/log/perimonitor.log");
        // Cleared so that only a call caused by the language change could show up at the end.
        h.calls.clear();

        // The translator lives on the stack and is removed again before the test returns.
        MarkingTranslator tr;
        // Succeeds only because MarkingTranslator reports itself as non-empty.
        QVERIFY(qApp->installTranslator(&tr));
        // The language change reaches the window as a posted event, so nothing is retranslated
        // until the event loop runs.
        QCoreApplication::processEvents(); // the language change is posted to the windows
        // The marker MarkingTranslator puts in front of each translated text.
        const QString t = "T:";
        QCOMPARE(h.windowTitle(),
                 t + QString::fromUtf8("Perimonitor - статистика даных волновых форм в БД ZRD"));
        QCOMPARE(h.ui.updnow->text(), t + QString::fromUtf8("Обновить сейчас"));
        // The line edit's starting text also passes through translation, so the edited "select 1"
        // gives way to the marked source query.
        QCOMPARE(h.ui.sql->text(), t + "select id,s,i,f,d from tbl1");
        // tabText(5) gets the marker too, proving that retranslateUi relabels every tab, including
        // the last one.
        QCOMPARE(h.ui.tabWidget->tabText(5), t + "ODBC test");
        QCOMPARE(h.ui.perunit->itemText(3), t + QString::fromUtf8("дней"));
        QCOMPARE(h.ui.label_3->toolTip(), t + yellowTip);
        // The hidden tree header text is retranslated as well.
        QCOMPARE(h.ui.treeWidget->headerItem()->text(0), t + "Data tree");
        // Removing the translator sends a second language change.
        QVERIFY(qApp->removeTranslator(&tr));
        // Runs the second retranslate, which brings back the plain source texts.
        QCoreApplication::processEvents();

        QCOMPARE(h.windowTitle(), QString::fromUtf8("Perimonitor - статистика даных волновых форм в БД ZRD"));
        QCOMPARE(h.ui.updnow->text(), QString::fromUtf8("Обновить сейчас"));
        QCOMPARE(h.ui.sql->text(), QString("select id,s,i,f,d from tbl1"));
        // The group box title edited to "x" before the first language change is back at its source
        // text.
        QCOMPARE(h.ui.groupBox->title(), QString::fromUtf8("Авто-обновление каждые..."));
        QCOMPARE(h.ui.label_3->toolTip(), yellowTip);
        QCOMPARE(h.ui.tabWidget->tabText(0), QString::fromUtf8("График"));
        QCOMPARE(h.ui.perunit->itemText(3), QString::fromUtf8("дней"));
        // The item count staying 5 shows that retranslateUi rewrites the existing items in place
        // instead of appending new ones.
        QCOMPARE(h.ui.perunit->count(), 5);
        // The user's choices and the configured log file outlive a language change.
        QCOMPARE(h.ui.perunit->currentIndex(), 2);
        // updunit keeps index 1 as well, the second selection that was made by hand.
        QCOMPARE(h.ui.updunit->currentIndex(), 1);
        QCOMPARE(h.ui.logfile->text(), QString("/var/log/perimonitor.log"));
        // Neither retranslate may fire any handler; the message lists any that did.
        QVERIFY2(h.calls.isEmpty(), qPrintable(h.calls.join(',')));
    }

    // A retranslate while a page is out of the tab widget leaves that page's label alone.
    void retranslateSkipsRemovedPage()
    {
        // A fresh window, because a tab is removed.
        FormHost h;
        // removeTab only takes the page out of the tab widget; the page object itself stays alive,
        // so its buttons can still be read.
        h.ui.tabWidget->removeTab(h.ui.tabWidget->indexOf(h.ui.tab_3));
        // retranslateUi is called directly here, without waiting for a language change event.
        h.ui.retranslateUi(&h);
        QCOMPARE(h.ui.tabWidget->count(), 5);
        // After the removal tab_6 moves to index 4; it must keep "ODBC test" and not receive the
        // label meant for tab_3.
        QCOMPARE(h.ui.tabWidget->tabText(4), QString("ODBC test"));
        // The widgets on the removed page are still retranslated.
        QCOMPARE(h.ui.pushButton_4->text(), QString("hide form"));
    }

    // The window as laid out: the top area above the tabs, status block left, legend right.
    void layoutReads()
    {
        // A fresh window, so that showing and resizing it does not touch the shared host.
        FormHost h;
        // Layouts only set final geometries once the window is shown.
        h.show();
        // Waits until the window is on screen, so every geometry below comes from a finished
        // layout pass.
        QVERIFY(QTest::qWaitForWindowExposed(&h));
        // Maps a widget's rectangle into window coordinates, so that widgets under different
        // parents can be compared with each other.
        auto geo = [&](QWidget *wd) { return QRect(wd->mapTo(&h, QPoint(0, 0)), wd->size()); };
        // Computes the top area and the tab widget once, since several checks below use them.
        const QRect top = geo(h.ui.frame_6), tabs = geo(h.ui.tabWidget);
        // The top area ends above the tabs, so the two never overlap.
        QVERIFY(top.bottom() < tabs.top());
        // The 8 pixels match verticalLayout's margins; with no menu bar, the central widget starts
        // at the window's origin.
        QCOMPARE(top.left(), 8);
        QCOMPARE(top.top(), 8);
        // The tabs get more height than the top area, whose vertical policy is Fixed.
        QVERIFY(tabs.height() > top.height());
        // The status block sits left of the legend with no overlap.
        QVERIFY(geo(h.ui.frame_5).right() < geo(h.ui.frame_4).left());
        // horizontalLayout_6 has no margins, so the legend column ends at the top area's right
        // edge.
        QCOMPARE(geo(h.ui.frame_4).right(), top.right());
        // The refresh button takes the height of both rows.
        const QRect b = geo(h.ui.updnow);
        // The button starts at or above the first status row and ends at or below the second, so
        // it covers both.
        QVERIFY(b.top() <= geo(h.ui.label_4).top());
        QVERIFY(b.bottom() >= geo(h.ui.label_10).bottom());
        // The button sits right of the value fields.
        QVERIFY(b.left() > geo(h.ui.label_5).right());
        // Three group boxes side by side under the status rows.
        QVERIFY(geo(h.ui.groupBox).right() < geo(h.ui.groupBox_2).left());
        QVERIFY(geo(h.ui.groupBox_2).right() < geo(h.ui.groupBox_3).left());
        QVERIFY(geo(h.ui.frame_2).bottom() < geo(h.ui.frame_3).top());
        // Legend: five swatches stacked, labels to their right, the settings button below.
        QWidget *sw[] = {h.ui.c_green, h.ui.c_yellow, h.ui.c_red, h.ui.c_azure, h.ui.c_gray};
        // Labels in the same order as the swatches, so index i pairs each swatch with its label.
        QLabel *lb[] = {h.ui.label_2, h.ui.label_3, h.ui.label_6, h.ui.label_14, h.ui.label_9};
        for (int i = 0; i < 5; ++i) {
            // The 16 by 16 limits hold after layout, so no swatch is stretched.
            QCOMPARE(sw[i]->size(), QSize(16, 16));
            QVERIFY(geo(sw[i]).right() < geo(lb[i]).left());
            // From the second swatch on, each one sits below the one before it.
            if (i)
                QVERIFY(geo(sw[i - 1]).bottom() < geo(sw[i]).top());
        }
        // The settings button sits below the legend frame.
        QVERIFY(geo(h.ui.frame).bottom() < geo(h.ui.pushButton_5).top());

        // Screenshots are taken only when PM_FORM_SHOT is set; its value is the start of the file
        // names.
        if (!qEnvironmentVariableIsEmpty("PM_FORM_SHOT")) {
            // Starts with index 1, the tab already showing, and then goes through the rest.
            for (int i : {1, 0, 2, 3, 4, 5}) {
                h.ui.tabWidget->setCurrentIndex(i);
                // The short wait lets the newly chosen page repaint before it is grabbed.
                QTest::qWait(50);
                // Saves one image per tab; a value of "shot" gives names such as "shot-1.png",
                // suffixed with the tab index.
                h.grab().save(qEnvironmentVariable("PM_FORM_SHOT") + QString("-%1.png").arg(i));
            }
        }
    }
};

// QTEST_MAIN creates the application object that the widgets need and runs every private slot of
// TestMainForm in order. The moc include below is needed because both Q_OBJECT classes are
// declared in this file.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
