#pragma once
// The timeline graph's geometry put on the window's scene.

#include "graphlayout.h"

#include <QColor>

#include <functional>

class QGraphicsScene;

// Adds the layout's rectangles (solid, default outline) and lines (default pen) to scene.
void paintGraph(QGraphicsScene &scene, const GraphLayout &layout,
                const std::function<QColor(int)> &stateColour);
