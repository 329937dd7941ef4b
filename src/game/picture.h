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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    const QImage& frame_;
};
