/*
 * Repaints the view as usual and then signals it, so listeners act after each paint.
 */
#include "graphview.h"

QGraphicsView_m::QGraphicsView_m(QWidget *parent) : QGraphicsView(parent) {}

QGraphicsView_m::~QGraphicsView_m() = default;

void QGraphicsView_m::paintEvent(QPaintEvent *event)
{
    QGraphicsView::paintEvent(event);
    emit updated();
}

#include "moc_graphview.cpp"
