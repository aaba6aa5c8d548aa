#include "windowgeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <cstdlib>

namespace {

int primaryScreenNumber()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const int n = screens.indexOf(QGuiApplication::primaryScreen());
    return n < 0 ? 0 : n;
}

QVector<QRect> availableRects()
{
    QVector<QRect> r;
    for (QScreen *s : QGuiApplication::screens())
        r << s->availableGeometry();
    return r;
}

// The available rectangle of a screen number; a number that names no screen gives the primary's.
QRect availableRect(int number)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (number >= 0 && number < screens.size())
        return screens.at(number)->availableGeometry();
    if (QScreen *p = QGuiApplication::primaryScreen())
        return p->availableGeometry();
    return QRect(0, 0, 0, 0);
}

// The screen that holds a point; a point on no screen means the primary screen.
int screenNumberAt(const QPoint &p)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const int n = screens.indexOf(QGuiApplication::screenAt(p));
    return n < 0 ? primaryScreenNumber() : n;
}

// Fits one axis: position p and size s into [start, start + room). In 64 bits: the stored
// values come from a file and may be anything.
void fitAxis(int &p, int &s, int start, int room, int minimum)
{
    qint64 pos = p, size = s;
    const qint64 end = qint64(start) + room;
    if (pos < start)
        pos = start;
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
    return (3 * available) / 4;
}

WindowPlace fitWindowPlace(const WindowPlace &wanted, const QRect &available, int minWidth, int minHeight)
{
    WindowPlace r = wanted;
    fitAxis(r.x, r.width, available.left(), available.width(), minWidth);
    fitAxis(r.y, r.height, available.top(), available.height(), minHeight);
    return r;
}

void saveWindowGeometry(QWidget *window, QSettings &settings, const QString &group)
{
    const QPoint pos = window->pos();
    const QSize size(window->width(), window->height());
    const WindowGeometryKeys k = windowGeometryKeys(window->windowState() & Qt::WindowMaximized, pos, size,
                                                    availableRects(), primaryScreenNumber(),
                                                    screenNumberAt(pos));
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("winstate"), k.state);
    settings.setValue(QStringLiteral("winwidth"), k.width);
    settings.setValue(QStringLiteral("winheight"), k.height);
    settings.setValue(QStringLiteral("winx"), k.x);
    settings.setValue(QStringLiteral("winy"), k.y);
    settings.setValue(QStringLiteral("monitor"), k.monitor);
    settings.endGroup();
}

void restoreWindowGeometry(QWidget *window, QSettings &settings, const QString &group, int minWidth,
                           int minHeight)
{
    settings.beginGroup(group);
    int monitor = settings.value(QStringLiteral("monitor"), primaryScreenNumber()).toInt();
    if (monitor < 0)
        monitor = 0;
    const QRect a = availableRect(monitor);
    const int L = a.left(), T = a.top(), W = a.width(), H = a.height();
    const int w = settings.value(QStringLiteral("winwidth"), (3 * W) / 4).toInt();
    const int h = settings.value(QStringLiteral("winheight"), (3 * H) / 4).toInt();
    // The stored sizes may be anything: the centring is taken in 64 bits (the result fits).
    const int x = settings.value(QStringLiteral("winx"), int((qint64(W) - w) / 2 + L)).toInt();
    const int y = settings.value(QStringLiteral("winy"), int((qint64(H) - h) / 2 + T)).toInt();
    const QString state = settings.value(QStringLiteral("winstate"), QStringLiteral("norm")).toString();
    settings.endGroup();

    // The size and position are set before the window is shown. Under X11 a window manager
    // frames a window only after it is shown: a move straight after showing would place the
    // client area where the frame belongs, and the window would climb by its title bar at
    // every start.
    if (state == QLatin1String("max")) {
        window->resize(w, h);
        window->move(x, y);
        window->showMaximized();
        return;
    }
    const WindowPlace r = fitWindowPlace(WindowPlace{x, y, w, h}, a,
                                         effectiveMinimum(minWidth, window->minimumSize().width(), W),
                                         effectiveMinimum(minHeight, window->minimumSize().height(), H));
    window->resize(r.width, r.height);
    window->move(r.x, r.y);
    window->showNormal();
}
