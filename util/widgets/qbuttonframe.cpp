#include "qbuttonframe.h"

#include <QMouseEvent>

QButtonFrame::QButtonFrame(QWidget *parent) : QFrame(parent, Qt::WindowFlags()), fixedLook(false) {}

QButtonFrame::~QButtonFrame() = default;

void QButtonFrame::setFixedLook(bool fixed)
{
    fixedLook = fixed;
}

void QButtonFrame::mousePressEvent(QMouseEvent *event)
{
    if (!fixedLook)
        setFrameShadow(QFrame::Sunken);
    emit mouseDown();
    // The base handling leaves the event unaccepted, so the parent is offered the press too.
    QFrame::mousePressEvent(event);
    grabMouse();
}

void QButtonFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // Released before the signals, so that slots (a modal colour dialog) run without the grab.
    releaseMouse();
    if (!fixedLook)
        setFrameShadow(QFrame::Raised);
    emit mouseUp();
    QFrame::mouseReleaseEvent(event);
    emit clicked();
}

#include "moc_qbuttonframe.cpp"
