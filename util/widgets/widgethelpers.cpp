/*
 * Helpers that act only on the widgets passed in: palette and window-flag changes, combo-box
 * selection by text, creating and sizing table items, a painted arrow in a table cell, moves
 * relative to other widgets, and a modal file chooser. fillTableItems and the three text setters
 * create an item only where a slot is empty. The setters share one template that makes and places
 * the item. Combo lookups ignore case, except setComboText, which matches exactly.
 */
#include "widgethelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPolygon>
#include <QScreen>
#include <QTableWidget>

// ---- palette and window flags

void setPaletteColor(QWidget *widget, const QColor &colour, QPalette::ColorRole role)
{
    // Only the Active and Inactive groups get the brush; the Disabled group keeps its colour.
    QPalette palette = widget->palette();
    const QBrush brush(colour, Qt::SolidPattern);
    palette.setBrush(QPalette::Active, role, brush);
    palette.setBrush(QPalette::Inactive, role, brush);
    widget->setPalette(palette);
}

void copyParentFontAndPalette(QWidget *widget)
{
    // A widget without a parent is left unchanged.
    QWidget *parent = widget->parentWidget();
    if (!parent)
        return;
    widget->setFont(parent->font());
    widget->setPalette(parent->palette());
}

void removeContextHelpButton(QWidget *window)
{
    const Qt::WindowFlags flags = window->windowFlags();
    // Changing the flags re-parents the window, which hides a visible one, so it is done only when
    // the hint is present.
    if (flags & Qt::WindowContextHelpButtonHint)
        window->setWindowFlags(flags & ~Qt::WindowContextHelpButtonHint);
}

// ---- combo boxes

int insertComboTextSorted(QComboBox *box, const QString &text)
{
    const int count = box->count();
    for (int i = 0; i < count; ++i) {
        // Inserts before the first item that sorts after the text, ignoring case; an equal item
        // stays ahead. With items "a" and "c", both "B" and "A" go to index 1.
        if (QString::compare(box->itemText(i), text, Qt::CaseInsensitive) > 0) {
            box->insertItem(i, text);
            return i;
        }
    }
    // No item sorts after the text, so it goes last, at the old count.
    box->addItem(text);
    return count;
}

int selectComboText(QComboBox *box, const QString &text)
{
    // An empty text always clears the selection, even if the box holds an empty item.
    if (!text.isEmpty()) {
        // Scans from the end, so among items that differ only by case the last one is selected.
        for (int i = box->count() - 1; i >= 0; --i) {
            if (QString::compare(box->itemText(i), text, Qt::CaseInsensitive) == 0) {
                box->setCurrentIndex(i);
                return i;
            }
        }
    }
    box->setCurrentIndex(-1);
    return -1;
}

int setComboText(QComboBox *box, const QString &text, bool addMissing, bool sorted)
{
    // Exact, case-sensitive match, unlike selectComboText.
    int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 && addMissing) {
        if (sorted) {
            index = insertComboTextSorted(box, text);
        } else {
            box->addItem(text);
            index = box->count() - 1;
        }
    }
    // With no match and addMissing false, index is -1 and the selection is cleared.
    box->setCurrentIndex(index);
    return index;
}

// ---- table widgets

namespace {

void setDefaultRowHeight(QTableWidget *table)
{
    // Rows are sized from the table's font, not from each item's font.
    const QFontMetrics metrics(table->font());
    table->verticalHeader()->setDefaultSectionSize(metrics.height() + 2);
}

void fitColumnWidth(QTableWidget *table, int column)
{
    const QFontMetrics metrics(table->font());
    // Eight pixels is both the floor and the padding added to each text; a widest text of 60
    // pixels gives 68.
    int width = 8;
    for (int row = table->rowCount() - 1; row >= 0; --row) {
        if (const QTableWidgetItem *item = table->item(row, column))
            width = qMax(width, metrics.horizontalAdvance(item->text()) + 8);
    }
    // A header item's text counts too, so the column is never narrower than its title.
    if (const QTableWidgetItem *header = table->horizontalHeaderItem(column))
        width = qMax(width, metrics.horizontalAdvance(header->text()) + 8);
    table->setColumnWidth(column, width);
}

// The item (a new empty one, placed first, when there is none) with its display text set.
template <typename Place>
QTableWidgetItem *itemWithText(QTableWidgetItem *item, Place place, const QString &text)
{
    if (!item) {
        item = new QTableWidgetItem();
        place(item);
    }
    item->setData(Qt::DisplayRole, text);
    return item;
}

} // namespace

void fitTableColumn(QTableWidget *table, int column)
{
    // A column past the end does nothing, and the row height is left alone as well.
    if (column >= table->columnCount())
        return;
    setDefaultRowHeight(table);
    fitColumnWidth(table, column);
}

void fitTableColumns(QTableWidget *table)
{
    // Updates are suspended while every column is measured, so nothing repaints between columns.
    table->setUpdatesEnabled(false);
    setDefaultRowHeight(table);
    for (int column = table->columnCount() - 1; column >= 0; --column)
        fitColumnWidth(table, column);
    table->setUpdatesEnabled(true);
}

void resetTableToOneRow(QTableWidget *table)
{
    // Rows after the first are dropped. The first row's cells keep their items with the text
    // cleared, or get new empty ones.
    table->setRowCount(1);
    for (int column = 0; column < table->columnCount(); ++column) {
        if (QTableWidgetItem *item = table->item(0, column))
            item->setData(Qt::DisplayRole, QString());
        else
            table->setItem(0, column, new QTableWidgetItem(QString()));
    }
}

void fillTableItems(QTableWidget *table)
{
    // Header items are made only for visible headers.
    if (table->horizontalHeader()->isVisible()) {
        for (int column = table->columnCount() - 1; column >= 0; --column) {
            if (!table->horizontalHeaderItem(column))
                table->setHorizontalHeaderItem(column, new QTableWidgetItem(QString()));
        }
    }
    const bool rowHeaders = table->verticalHeader()->isVisible();
    for (int row = table->rowCount() - 1; row >= 0; --row) {
        // Afterwards every cell in range has an item, so item() returns a pointer for each one.
        if (rowHeaders && !table->verticalHeaderItem(row))
            table->setVerticalHeaderItem(row, new QTableWidgetItem(QString()));
        for (int column = table->columnCount() - 1; column >= 0; --column) {
            if (!table->item(row, column))
                table->setItem(row, column, new QTableWidgetItem(QString()));
        }
    }
}

QTableWidgetItem *setCellText(QTableWidget *table, int row, int column, const QString &text)
{
    if (row < 0 || row >= table->rowCount() || column < 0 || column >= table->columnCount())
        return nullptr;
    // The lambda places a newly made item only; the table takes ownership of it.
    return itemWithText(
        table->item(row, column), [&](QTableWidgetItem *item) { table->setItem(row, column, item); }, text);
}

QTableWidgetItem *setHeaderText(QTableWidget *table, int column, const QString &text)
{
    if (column < 0 || column >= table->columnCount())
        return nullptr;
    return itemWithText(
        table->horizontalHeaderItem(column),
        [&](QTableWidgetItem *item) { table->setHorizontalHeaderItem(column, item); }, text);
}

QTableWidgetItem *setRowHeaderText(QTableWidget *table, int row, const QString &text)
{
    if (row < 0 || row >= table->rowCount())
        return nullptr;
    return itemWithText(
        table->verticalHeaderItem(row),
        [&](QTableWidgetItem *item) { table->setVerticalHeaderItem(row, item); }, text);
}

void drawCellArrow(QTableWidget *table, QPainter *painter, int column, int row, bool down)
{
    // A null table or a cell outside the table draws nothing.
    if (!table || column < 0 || column >= table->columnCount() || row < 0 || row >= table->rowCount())
        return;
    // The cell must be more than two pixels wide and high.
    if (table->columnWidth(column) <= 2 || table->rowHeight(row) <= 2)
        return;

    // Cell edges are summed from the first column and row, without any scroll offset. With columns
    // 50 and 40 wide and rows 20 high, cell (1,1) gives right 86, top 24, side 12, so the triangle
    // spans x 74 to 86 and y 24 to 36.
    int right = 0;
    for (int c = 0; c <= column; ++c)
        right += table->columnWidth(c);
    right -= 4;
    int top = 0;
    for (int r = 0; r < row; ++r)
        top += table->rowHeight(r);
    top += 4;
    const int side = table->rowHeight(row) - 8;
    const int left = right - side;
    const int bottom = top + side;
    const int middle = (left + right) / 2;

    // The painter is not saved or restored, so the caller gets it back with this white pen and red
    // brush.
    QPen pen = painter->pen();
    pen.setWidth(1);
    pen.setColor(Qt::white);
    painter->setPen(pen);
    QBrush brush = painter->brush();
    brush.setStyle(Qt::SolidPattern);
    brush.setColor(Qt::red);
    painter->setBrush(brush);

    QPen greyPen = pen;
    greyPen.setColor(Qt::darkGray);
    // Up arrow: the apex is at the top middle, the base is drawn white and both slanted edges dark
    // grey.
    if (!down) {
        const QPoint points[3] = {QPoint(right, bottom), QPoint(left, bottom), QPoint(middle, top)};
        painter->drawPolygon(points, 3, Qt::OddEvenFill);
        painter->drawLine(right, bottom, left, bottom);
        painter->setPen(greyPen);
        painter->drawLine(left, bottom, middle, top);
        painter->drawLine(middle, top, right, bottom);
    } else {
        // Down arrow: the apex is at the bottom middle, the right slant stays white, and the top
        // edge and left slant are grey.
        const QPoint points[3] = {QPoint(right, top), QPoint(left, top), QPoint(middle, bottom)};
        painter->drawPolygon(points, 3, Qt::OddEvenFill);
        painter->drawLine(right, top, middle, bottom);
        painter->setPen(greyPen);
        painter->drawLine(right, top, left, top);
        painter->drawLine(left, top, middle, bottom);
    }
}

// ---- placement

void centreVertically(QWidget *widget, QWidget *reference)
{
    // Only y changes, so that the middles line up; both widgets' y values are taken in their own
    // parents' coordinates.
    widget->move(widget->x(), reference->y() + (reference->height() - widget->height()) / 2);
}

void centreWindow(QWidget *widget, QWidget *reference)
{
    QRect area;
    // The area comes from the parent, else the reference, else the primary screen's available
    // area; with none of these the widget stays where it is.
    if (QWidget *parent = widget->parentWidget()) {
        area = QRect(parent->x(), parent->y(), parent->width(), parent->height());
    } else if (reference) {
        area = QRect(reference->x(), reference->y(), reference->width(), reference->height());
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    widget->move(area.x() + (area.width() - widget->width()) / 2,
                 area.y() + (area.height() - widget->height()) / 2);
}

void fitToWidget(QWidget *container, QWidget *widget, bool fromX, bool fromY, int rightMargin)
{
    // With fromX the width runs from the widget's left edge to the container's right edge, less
    // the margin: container 400, x 100 and margin 10 give 290. Without fromX the margin is
    // ignored.
    const int width = fromX ? container->width() - widget->x() - rightMargin : container->width();
    const int height = fromY ? container->height() - widget->y() : container->height();
    widget->resize(width, height);
}

// ---- lists of widgets

void setParentAll(const QList<QWidget *> &widgets, QWidget *parent)
{
    for (QWidget *w : widgets)
        w->setParent(parent);
}

void setVisibleAll(const QList<QWidget *> &widgets, bool visible)
{
    for (QWidget *w : widgets)
        w->setVisible(visible);
}

void setEnabledAll(const QList<QWidget *> &widgets, bool enabled)
{
    for (QWidget *w : widgets)
        w->setEnabled(enabled);
}

void setLeftAll(const QList<QWidget *> &widgets, int x)
{
    for (QWidget *w : widgets)
        w->move(x, w->y());
}

void setWidthAll(const QList<QWidget *> &widgets, int width)
{
    for (QWidget *w : widgets)
        w->resize(width, w->height());
}

void stackBelow(const QList<QWidget *> &widgets, int gap)
{
    // The first widget stays put; each next one goes gap pixels under the one before it and keeps
    // its own x.
    for (int i = 1; i < widgets.size(); ++i) {
        const QWidget *previous = widgets.at(i - 1);
        widgets.at(i)->move(widgets.at(i)->x(), previous->y() + previous->height() + gap);
    }
}

void chainRightOf(const QList<QWidget *> &widgets, int gap)
{
    // Each widget keeps its own y and starts gap pixels after the right edge of the one before it.
    for (int i = 1; i < widgets.size(); ++i) {
        const QWidget *previous = widgets.at(i - 1);
        widgets.at(i)->move(previous->x() + previous->width() + gap, widgets.at(i)->y());
    }
}

// ---- files

bool chooseFileName(const QString &caption, const QString &filters, const QString &currentFile,
                    int filterNumber, QString &chosen)
{
    QString startDir;
    // The start folder is taken only from a current file that exists on disk; otherwise an empty
    // folder is passed.
    if (QFile::exists(currentFile))
        startDir = QFileInfo(currentFile).path();

    QFileDialog dialog(QApplication::activeWindow(), caption, startDir, filters);
    // Filters are split on the same ";;" separator the dialog uses.
    const QStringList parts = filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    if (!parts.isEmpty()) {
        // Numbers count from 1; below 1 picks the first filter, past the end the last.
        const int index = qBound(1, filterNumber, parts.size()) - 1;
        dialog.selectNameFilter(parts.at(index));
    }
    // The current file is preselected even when it does not exist.
    dialog.selectFile(currentFile);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    // An accepted dialog with no selected file still returns false and leaves chosen unchanged.
    if (files.isEmpty())
        return false;
    chosen = files.first();
    return true;
}
