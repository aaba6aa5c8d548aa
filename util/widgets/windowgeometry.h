#pragma once
// A window's state, size, position and screen kept in a settings group. What is saved and how a
// stored place fits a screen is computed without a widget, in windowplace.h.

#include "windowplace.h"

#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

class QSettings;
class QWidget;

// Writes the window's state, size, position and screen into `group` of `settings`:
// winstate ("norm" or "max"), winwidth, winheight, winx, winy, monitor.
void saveWindowGeometry(QWidget *window, QSettings &settings, const QString &group);
// What saveWindowGeometry writes, each key as "group/key" with its value.
QVector<QPair<QString, QVariant>> windowGeometryValues(QWidget *window, const QString &group);

// Reads the keys that saveWindowGeometry writes (defaults fit the stored screen), keeps a
// normal window inside the screen's available area and shows the window normal or maximised.
// A minimum below 1 means the caller gives none.
void restoreWindowGeometry(QWidget *window, QSettings &settings, const QString &group, int minWidth,
                           int minHeight);
