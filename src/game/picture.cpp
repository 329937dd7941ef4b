#include "picture.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <cstring>

GamePicture::GamePicture(const QImage& frame, QWidget* parent) : QWidget(parent), frame_(frame)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void GamePicture::FrameChanged(const QRegion& changed)
{
    QRegion region = changed & rect();
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->isVisible())
            region -= w->geometry();
    }
    update(region);
}

void GamePicture::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // The frame's pixels are opaque 0xFFRRGGBB, which is what a 32-bit backing store holds
    // too: copy the rows straight in. Qt's own image drawing hands a picture this large to
    // its thread pool, which costs more in wake-ups than the copy itself.
    QPaintDevice* device = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    auto* store = device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    const QPoint offset = p.deviceTransform().map(QPoint(0, 0));
    if (store && p.deviceTransform().type() <= QTransform::TxTranslate && store->devicePixelRatio() == 1 &&
        (store->format() == QImage::Format_RGB32 || store->format() == QImage::Format_ARGB32_Premultiplied) &&
        frame_.format() == QImage::Format_RGB32) {
        p.end();
        const QRect bounds = rect() & frame_.rect();
        for (const QRect& r : event->region()) {
            const QRect src = r & bounds;
            const QRect dst = src.translated(offset) & store->rect();
            if (dst.isEmpty())
                continue;
            const QPoint from = dst.topLeft() - offset;
            for (int y = 0; y < dst.height(); ++y)
                std::memcpy(store->scanLine(dst.top() + y) + dst.left() * 4,
                            frame_.constScanLine(from.y() + y) + from.x() * 4, size_t(dst.width()) * 4);
        }
        return;
    }
    p.drawImage(0, 0, frame_);
}

void GamePicture::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(int(event->position().x()), int(event->position().y()));
    QWidget::mouseMoveEvent(event);
}
