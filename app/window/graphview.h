#pragma once
#include <QGraphicsView>

class QPaintEvent;

// The view of the graph page: a graphics view that reports every paint of itself.
class QGraphicsView_m : public QGraphicsView
{
    Q_OBJECT
public:
    explicit QGraphicsView_m(QWidget *parent = nullptr);
    ~QGraphicsView_m() override;

signals:
    void updated();

protected:
    void paintEvent(QPaintEvent *event) override;
};
