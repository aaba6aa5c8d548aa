#pragma once

#include <QString>
#include <QVector>

class QTabWidget;
class QWidget;

// One page of a managed tab widget, as it was when the manager was made.
struct TabPage
{
    QString name;        // object name of the page widget
    QString text;        // tab label
    bool visible = true; // the page has a tab in the tab widget
};

// Hides and shows the pages of a tab widget by the page widget's object name; a page shown
// again goes back to its former place among the others. Record indexes never change, tab
// indexes do as pages before them come and go.
class TabPages
{
public:
    explicit TabPages(QTabWidget *tabs);
    ~TabPages();

    int indexOfPage(const QString &name) const;     // record by name, case ignored, last one wins; -1
    int tabIndexOf(const QString &name) const;      // present tab by name, case ignored, last one wins; -1
    QWidget *pageWidget(const QString &name) const; // descendant of the tab widget, exact name

    void hidePage(const QString &name);
    void showPage(const QString &name);
    void setPageVisible(const QString &name, bool visible);

    void setCurrentPage(int pageIndex);
    void setCurrentPage(const QString &name);
    void setCurrentTab(const QString &name);
    int currentPage() const;

    QVector<TabPage> pages;
    QTabWidget *tabs;
};
