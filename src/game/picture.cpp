#include "picture.h"

#include <QMouseEvent>
#include <QPainter>

GamePicture::GamePicture(const QImage& frame, QWidget* parent) : QWidget(parent), frame_(frame)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void GamePicture::FrameChanged()
{
    QRegion region(rect());
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->isVisible())
            region -= w->geometry();
    }
    update(region);
}

void GamePicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, frame_);
}

void GamePicture::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(int(event->position().x()), int(event->position().y()));
    QWidget::mouseMoveEvent(event);
}
