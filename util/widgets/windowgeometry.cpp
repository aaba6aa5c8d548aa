#include "windowgeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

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

} // namespace

QVector<QPair<QString, QVariant>> windowGeometryValues(QWidget *window, const QString &group)
{
    const QPoint pos = window->pos();
    const QSize size(window->width(), window->height());
    const WindowGeometryKeys k = windowGeometryKeys(window->windowState() & Qt::WindowMaximized, pos, size,
                                                    availableRects(), primaryScreenNumber(),
                                                    screenNumberAt(pos));
    const QString prefix = group + QLatin1Char('/');
    return {
        {prefix + QStringLiteral("winstate"), k.state},   {prefix + QStringLiteral("winwidth"), k.width},
        {prefix + QStringLiteral("winheight"), k.height}, {prefix + QStringLiteral("winx"), k.x},
        {prefix + QStringLiteral("winy"), k.y},           {prefix + QStringLiteral("monitor"), k.monitor}};
}

void saveWindowGeometry(QWidget *window, QSettings &settings, const QString &group)
{
    for (const auto &value : windowGeometryValues(window, group))
        settings.setValue(value.first, value.second);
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
