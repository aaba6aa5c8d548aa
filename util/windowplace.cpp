/*
 * Computes the values saved for a window and fits a stored place back into a screen's available
 * area. windowGeometryKeys takes a maximised window's saved rectangle from the screen list and a
 * normal window's from its own geometry. fitWindowPlace fits x with width and y with height, each
 * through fitAxis. fitAxis works in 64 bits.
 */
#include "windowplace.h"

#include <cstdlib>

namespace {

// Fits one axis: position p and size s into [start, start + room). In 64 bits: the stored
// values come from a file and may be anything.
void fitAxis(int &p, int &s, int start, int room, int minimum)
{
    qint64 pos = p, size = s;
    const qint64 end = qint64(start) + room;
    if (pos < start)
        pos = start;
    // Only overflow past the end shrinks the window. For example, with start 0, room 1000, pos
    // 900, size 400 and minimum 300, the size of 100 is below 300, so the window moves to 700 with
    // size 300.
    if (pos + size > end) {
        size = end - pos;
        if (size < minimum) {
            pos = end - minimum;
            size = minimum;
        }
    }
    p = int(pos);
    s = int(size);
}

} // namespace

WindowGeometryKeys windowGeometryKeys(bool maximized, const QPoint &framePos, const QSize &clientSize,
                                      const QVector<QRect> &available, int primary, int screenOfPos)
{
    WindowGeometryKeys k;
    if (maximized) {
        k.state = QStringLiteral("max");
        int chosen = -1;
        for (int i = 0; i < available.size(); ++i) {
            const QRect &a = available.at(i);
            if (std::abs(a.left() - framePos.x()) <= 29 && std::abs(a.top() - framePos.y()) <= 29) {
                chosen = i;
                break;
            }
        }
        if (chosen < 0)
            chosen = primary;
        // A primary index outside the list gives a zero rectangle, while monitor still records
        // that index.
        const QRect a = chosen >= 0 && chosen < available.size() ? available.at(chosen) : QRect(0, 0, 0, 0);
        k.width = a.width();
        k.height = a.height();
        k.x = a.left();
        k.y = a.top();
        k.monitor = chosen;
    } else {
        k.state = QStringLiteral("norm");
        k.width = clientSize.width();
        k.height = clientSize.height();
        k.x = framePos.x();
        k.y = framePos.y();
        k.monitor = screenOfPos;
    }
    return k;
}

int effectiveMinimum(int asked, int own, int available)
{
    if (asked >= 1)
        return asked;
    if (own >= 1)
        return own;
    // For example, an available size of 1000 gives 750.
    return (3 * available) / 4;
}

WindowPlace fitWindowPlace(const WindowPlace &wanted, const QRect &available, int minWidth, int minHeight)
{
    WindowPlace r = wanted;
    fitAxis(r.x, r.width, available.left(), available.width(), minWidth);
    fitAxis(r.y, r.height, available.top(), available.height(), minHeight);
    return r;
}
