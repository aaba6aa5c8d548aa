/*
 * Keeps one record per page, taken from the tab widget's pages when the manager is made, and
 * removes or reinserts tabs by the page widget's name. Record order is the reference order. Hiding
 * removes the tab but keeps its record. Showing inserts the page before the nearest later record
 * that still has a tab, so the page returns to its former place. Name lookups ignore case, except
 * the child search in pageWidget.
 */
#include "tabpages.h"

#include <QTabWidget>

TabPages::TabPages(QTabWidget *tabs) : tabs(tabs)
{
    for (int i = 0; i < tabs->count(); ++i) {
        TabPage p;
        p.name = tabs->widget(i)->objectName();
        p.text = tabs->tabText(i);
        p.visible = true;
        pages.append(p);
    }
}

TabPages::~TabPages() = default;

int TabPages::indexOfPage(const QString &name) const
{
    for (int i = pages.size() - 1; i >= 0; --i)
        if (pages.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TabPages::tabIndexOf(const QString &name) const
{
    for (int i = tabs->count() - 1; i >= 0; --i)
        if (tabs->widget(i)->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QWidget *TabPages::pageWidget(const QString &name) const
{
    // A removed tab's widget stays a descendant of the tab widget, so it is found here too.
    return tabs->findChild<QWidget *>(name);
}

void TabPages::hidePage(const QString &name)
{
    const int a = indexOfPage(name);
    // An unknown name or an already hidden page does nothing, so a repeated hide changes nothing.
    if (a < 0 || !pages.at(a).visible)
        return;
    if (!pageWidget(name))
        return;
    const int tab = tabIndexOf(name);
    if (tab < 0)
        return;
    tabs->removeTab(tab);
    pages[a].visible = false;
}

void TabPages::showPage(const QString &name)
{
    const int a = indexOfPage(name);
    if (a < 0 || pages.at(a).visible)
        return;
    QWidget *w = pageWidget(name);
    if (!w)
        return;
    int b = -1;
    // Scanning downward leaves b at the lowest visible record after a. For example, with records 0
    // to 3 and records 1 and 2 hidden, showing 1 inserts it before the tab of record 3.
    for (int i = pages.size() - 1; i > a; --i)
        if (pages.at(i).visible)
            b = i;
    // No later page has a tab, so the page goes last.
    if (b < 0) {
        tabs->addTab(w, pages.at(a).text);
    } else {
        const int c = tabIndexOf(pages.at(b).name);
        if (c < 0)
            return;
        tabs->insertTab(c, w, pages.at(a).text);
    }
    pages[a].visible = true;
}

void TabPages::setPageVisible(const QString &name, bool visible)
{
    if (visible)
        showPage(name);
    else
        hidePage(name);
}

void TabPages::setCurrentPage(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= pages.size())
        return;
    QWidget *w = pageWidget(pages.at(pageIndex).name);
    if (!w || tabs->indexOf(w) < 0)
        return;
    tabs->setCurrentWidget(w);
}

void TabPages::setCurrentPage(const QString &name)
{
    const int a = indexOfPage(name);
    if (a >= 0)
        setCurrentPage(a);
}

void TabPages::setCurrentTab(const QString &name)
{
    const int tab = tabIndexOf(name);
    if (tab >= 0)
        tabs->setCurrentIndex(tab);
}

int TabPages::currentPage() const
{
    QWidget *w = tabs->currentWidget();
    if (!w)
        return -1;
    return indexOfPage(w->objectName());
}
