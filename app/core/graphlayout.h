#pragma once
// The timeline graph as geometry: one row of bars per channel, x in seconds from the moment of
// drawing (negative in the past), y in pixels from the top. Computed without any widget; the main
// window only hands the result to its scene (graphpaint.h).

#include "resulttree.h"

#include <QColor>
#include <QDateTime>
#include <QLineF>
#include <QRectF>
#include <QVector>

// One rectangle of a bar: in the check's state colour, or light grey for the time beyond the
// staleness limit.
struct GraphRect
{
    QRectF rect;
    int state = 0;
    bool stale = false;
};

struct GraphLayout
{
    QVector<GraphRect> rects;   // in drawing order, both parts of a split bar one after another
    QVector<QLineF> separators; // under every station but the last
    QVector<QLineF> gridLines;  // from maxX leftwards every 120 s (or a multiple, see maxGridLines)
    QVector<int> separatorY;    // per station; the last one is the bottom
    double minX = 0.0;
    double maxX = 0.0; // right edge of the bars plus 20
    double bottom = 0.0;
};

// The grid's lines at most: one per pixel column of a scene this wide. Spans of up to
// (maxGridLines - 1) * 120 s (about 91 days) keep a line every 120 s; wider ones are spaced by
// the smallest multiple of 120 s that stays within the bound.
const int maxGridLines = 65536;

// Geometry of the checks of every channel: all checks in view 0, the last one only in view 1.
// staleLimit is in seconds; times are compared as UTC moments.
GraphLayout layoutGraph(const QVector<StationEntry> &stations, const QDateTime &now, qint64 staleLimit,
                        int viewIndex);
