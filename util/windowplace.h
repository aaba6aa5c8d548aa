#pragma once
// The window geometry's arithmetic, without a widget: the values saved for a window, computed
// from the screens' available rectangles, and the fitting of a stored place into a screen's
// available area (windowgeometry.h applies them to a window).

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

// The values saved for a window, computed from the screens' available rectangles.
struct WindowGeometryKeys
{
    QString state;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    int monitor = 0;
};

// A maximised window is saved as the available rectangle of the first screen whose top-left
// corner lies within 29 pixels of the frame position (else the primary screen); a normal one
// as its client size, frame position and `screenOfPos`.
WindowGeometryKeys windowGeometryKeys(bool maximized, const QPoint &framePos, const QSize &clientSize,
                                      const QVector<QRect> &available, int primary, int screenOfPos);

// The minimum used when a window overflows the available area: the caller's when it is 1 or
// more, else the window's own when that is 1 or more, else three quarters of the available size.
int effectiveMinimum(int asked, int own, int available);

// A window's frame position and client size, as stored or as fitted to a screen. Not a QRect:
// a QRect keeps right and bottom edges, which overflow for some stored values.
struct WindowPlace
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Moves a window that starts left of (above) the available area to its edge, and shrinks one
// that passes its right (bottom) edge to the room left, but not below the minimum: then it is
// moved to end at that edge. Any stored values are taken, without overflow.
WindowPlace fitWindowPlace(const WindowPlace &wanted, const QRect &available, int minWidth, int minHeight);
