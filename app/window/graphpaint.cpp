/*
 * Puts a computed graph layout on a scene: the rectangles first, filled by state colour, then the
 * separators and the grid lines over them.
 */
#include "graphpaint.h"

#include <QBrush>
#include <QGraphicsScene>
#include <QPen>

void paintGraph(QGraphicsScene &scene, const GraphLayout &layout,
                const std::function<QColor(int)> &stateColour)
{
    for (const GraphRect &r : layout.rects) {
        // A stale rectangle is light grey whatever its state, and stateColour is called only for
        // the others.
        const QColor colour = r.stale ? QColor(Qt::lightGray) : stateColour(r.state);
        scene.addRect(r.rect, QPen(), QBrush(colour, Qt::SolidPattern));
    }
    for (const QLineF &line : layout.separators)
        scene.addLine(line);
    for (const QLineF &line : layout.gridLines)
        scene.addLine(line);
}
