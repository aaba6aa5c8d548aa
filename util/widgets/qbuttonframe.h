#pragma once

#include <QFrame>

class QMouseEvent;

// A frame that answers the mouse like a push button: press, release and click are reported
// through signals, and unless the look is fixed the frame shows itself sunken while pressed
// and raised after.
class QButtonFrame : public QFrame
{
    Q_OBJECT
public:
    explicit QButtonFrame(QWidget *parent = nullptr);
    ~QButtonFrame() override;

    // With a fixed look the press and release leave the frame shadow alone.
    void setFixedLook(bool fixed);

signals:
    void mouseDown();
    void mouseUp();
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool fixedLook;
};
