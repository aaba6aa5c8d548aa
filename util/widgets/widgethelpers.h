#pragma once
// Free routines over widgets shared by windows and dialogs: palettes, fonts, combo boxes,
// table cells, placement and a file-name chooser. None of them keeps state. The routines of
// the same kind that need no widget (font style and text colours, child search, eliding,
// luminance) are the widget-free library's, in guihelpers.h.

#include "guihelpers.h"

#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

class QComboBox;
class QPainter;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

// Palette, font and window flags.
void setPaletteColor(QWidget *widget, const QColor &colour, QPalette::ColorRole role);
void copyParentFontAndPalette(QWidget *widget);
void removeContextHelpButton(QWidget *window);

// Combo boxes.
int insertComboTextSorted(QComboBox *box, const QString &text);
int selectComboText(QComboBox *box, const QString &text);
int setComboText(QComboBox *box, const QString &text, bool addMissing, bool sorted);

// Table widgets. The cell and header routines return null for a position outside the table.
void fitTableColumn(QTableWidget *table, int column);
void fitTableColumns(QTableWidget *table);
void resetTableToOneRow(QTableWidget *table);
void fillTableItems(QTableWidget *table);
QTableWidgetItem *setCellText(QTableWidget *table, int row, int column, const QString &text);
QTableWidgetItem *setHeaderText(QTableWidget *table, int column, const QString &text);
QTableWidgetItem *setRowHeaderText(QTableWidget *table, int row, const QString &text);
void drawCellArrow(QTableWidget *table, QPainter *painter, int column, int row, bool down);

// Placement.
void centreVertically(QWidget *widget, QWidget *reference);
void centreWindow(QWidget *widget, QWidget *reference);
void fitToWidget(QWidget *container, QWidget *widget, bool fromX, bool fromY, int rightMargin);

// Over a list of widgets, in list order.
void setParentAll(const QList<QWidget *> &widgets, QWidget *parent);
void setVisibleAll(const QList<QWidget *> &widgets, bool visible);
void setEnabledAll(const QList<QWidget *> &widgets, bool enabled);
void setLeftAll(const QList<QWidget *> &widgets, int x);
void setWidthAll(const QList<QWidget *> &widgets, int width);
void stackBelow(const QList<QWidget *> &widgets, int gap);
void chainRightOf(const QList<QWidget *> &widgets, int gap);

// Files. Modal file dialog; true with the chosen file in chosen when the user accepted.
bool chooseFileName(const QString &caption, const QString &filters, const QString &currentFile,
                    int filterNumber, QString &chosen);
