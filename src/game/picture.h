#pragma once
// The widget that shows the finished frame of the game picture.
#include <QImage>
#include <QWidget>
#include <functional>

class GamePicture : public QWidget {
    Q_OBJECT
public:
    GamePicture(const QImage& frame, QWidget* parent);
    std::function<void(int x, int y)> OnMouseMove;
    // A new frame: repaints the picture where it changed and no control lies over it, so
    // the buttons and gauges are not painted again 50 times a second.
    void FrameChanged(const QRegion& changed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    const QImage& frame_;
};
